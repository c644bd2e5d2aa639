#pragma once
// Registers a CT-e's cargo insurance (or cancels the registration) with the insurer's service:
// the CT-e's XML and the insurer's web-service settings from the database, the call, and the
// reply read into a record. Refusals come back in the record; transport, SOAP and XML errors
// are raised for the caller.
#include <QString>

#include "platform/rtl/SysUtils.h"

// What is sent. retorno: 1 a row with the web service, 0 a row without it, -1 no row.
struct TEnvioAverbacao {
  bool utilizaWebService = false;
  QString usuario, senha, codAtm;
  QString xmlCte, xmlCteCancel;
  int retorno = -1;
};

enum class TTipoRetorno { trAverbado, trErroAverbacao, trTeste, trNaoUtilizaWebService, trNaoPossuiSeguradora };

// The reply, fields in the service's order.
struct TXMLAverbacao {
  QString XML, NumDoc, SerieDoc, FilialDoc, CNPJEmissor, DataAverbacao, HoraAverbacao, ProtocoloAverbacao, CodigoErro,
      ValorEnviado, ValorEsperado, Limite, DescCompletaErro;
  TTipoRetorno tipoRetorno = TTipoRetorno::trErroAverbacao;
};

// Only a normal CT-e (tipo_cte 0) whose insurance row is the issuer's (responsible 4) and not
// yet cancelled ("C").
TEnvioAverbacao CarregarDadosAverbacao(double pIdCTe);
// Free of the database: raises on a text that is no XML or whose root has none of AVERBADO,
// TESTE and ERRO.
TXMLAverbacao LerRetornoAverbacao(const QString& retorno);
// A CT-e whose document to register (its XML, or its cancellation's) is missing or is no CT-e XML:
// nothing is sent to the insurer.
class ESemDocumentoAverbacao : public Exception {
public:
  using Exception::Exception;
};
// pOperacao 0 registers, 1 cancels; raises ESemDocumentoAverbacao before sending a request
// without its document.
TXMLAverbacao AverbarCTe(int pOperacao, double pIdCTe);
