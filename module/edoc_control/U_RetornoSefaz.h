#pragma once
// Readers of the tax authority's XML replies as the in-process components return them, the
// map from its status codes to the document-state letters, the recognition of contingency
// answers shared by both managers, and small text routines.
#include <QString>

#include "module/framework/U_RetornoEdoc.h"
#include "platform/rtl/DateTime.h"

// Each reader replaces the record as a whole. Text that is not well-formed XML raises the
// parser's error and leaves the record untouched, as does a text without a root element.
// A missing root cStat/xMotivo or tpEvento leaves its field empty.
void LerRetornoSefaz(const QString& aXml, TRetornoManager& aRetorno);
void LerRetornoProtocolo(const QString& aXml, TRetornoManager& aRetorno);
void LerRetornoEventoCTe(const QString& aXml, TRetornoManager& aRetorno);
void LerRetornoConsulta(const QString& aXml, TRetornoManager& aRetorno);
void LerRetornoRecibo(const QString& aXml, int aQuantidade, TRetornoRecibo& aRecibo);
void LerRetornoEvento(const QString& aXml, TRetornoManager& aRetorno);
void LerRetornoInutilizacao(const QString& aXml, TRetornoManager& aRetorno);
// Raises "656 - Consumo Indevido" when the reply's root status is 656.
void LerRetornoEventos(const QString& aXml, TRetEventos& aEventos);

QString SituacaoPorCodigoRetorno(int aCodigo);
// The strict conversion the callers make: an empty or non-numeric code raises a Portuguese
// message naming the field (cStat).
int CodigoRetornoInteiro(const QString& aCodigo);
QString SituacaoEventoPorCodigoRetorno(int aCodigo);
QString FormatarDataHoraRetorno(const QString& aDataHora);
QString FormatarDataHoraEvento(TDateTime aDataHora, const QString& aFuso);
// An event's date and time for the authority from the database server's clock (its local wall
// time): the wall time of the document's state as yyyy-mm-dd"T"hh:nn:ss and the state's offset
// then, so that a server kept on another zone still dates the event at the true instant.
struct THoraEvento {
  QString dataHora, fuso;
  QString Completa() const { return dataHora + fuso; }
};
THoraEvento HoraEventoEstado(TDateTime aServidor, const QString& aUF);
QString ExtrairTextoEntre(const QString& aTexto, const QString& aInicio, const QString& aFim);
QString DescricaoTipoEvento(const QString& aTipoEvento);

// Whether an answer (or its reason) is the contingency answer of the emission mode in force
// ("FS-DA", "CONTINGENCIA", "DPEC", "EPEC"; any other never).
bool RetornoDeContingencia(const QString& aTexto, const QString& aModo);
// What both managers do to a read result afterwards: the EPEC 468 advice and, for a
// recognised answer, the contingency code, state P and the mode's texts.
void AplicarRetornoContingencia(TRetornoManager& aRetorno, const QString& aModo, bool aReconhecido);
