#pragma once
// The events of one NF-e asked of the company's in-process NF-e component and stored in
// TAVRO_NFE.NOTA_FISCAL_EVENTOS, for the event query of the incoming-invoices browse.
#include <QString>

// Boxes it shows itself: "Erro ao executar consulta:" with the reason, and "Nenhum registro
// encontrado." when the reply has no event; both give -1. Otherwise the number of events
// stored; an event whose protocol the invoice already has is skipped. An event date that does
// not read raises, leaving the events stored before it.
int LocalizarEventosNFeComponente(double pIdNotaFiscal, int pCodigoEmpresa, const QString& pChaveAcesso);
