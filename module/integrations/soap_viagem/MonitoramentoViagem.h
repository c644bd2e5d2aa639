#pragma once
// The trip of a romaneio at the older SOAP trip-monitoring service (layout "R"): the send that
// builds the trip from the database and keeps readable copies of request and answer on the
// romaneio, the cancel, and the coloured log line. None raises: the outcome is in Mensagem.
#include <QString>

#include "platform/net/Soap.h"
#include "platform/ui/Graphics.h"

class TRichEdit;

namespace soapviagem {

// Protocolo: the service's trip number, or -1 when it did not answer. With Gravar the outcome
// is stored on the romaneio ("A" with the protocol, "P" for a refusal).
void EnviarViagemMonitoramento(QString& XMLEnvio, QString& XMLRetorno, int& Protocolo, double CodigoEmpresa,
                               double SequencialRomaneio, bool Gravar, QString& Mensagem);
// Cancels the trip the service numbered IdViagem; with Gravar an accepted cancel marks the
// romaneio numbered by Identificador "C".
void CancelarViagemMonitoramento(int IdViagem, const QString& Identificador, const QString& Cnpj, double CodigoEmpresa,
                                 QString& XMLRetorno, int& Protocolo, bool Gravar, QString& Mensagem);

// Fills an empty Viagem from the romaneio, its transhipment loads, deliveries, invoices and items.
void MontarViagemMonitoramento(net::soap::TRemotable& Viagem, double SequencialRomaneio);
void GravarEnvioMonitoramento(const QString& XMLEnvio, const QString& XMLRetorno, int Protocolo,
                              double SequencialRomaneio);
void GravarCancelamentoMonitoramento(int Protocolo, double SequencialRomaneio);

void ExibirLogMonitoramento(TRichEdit& Log, const QString& Texto, TColor Cor);

// Registers the SOAP contracts and installs the send and cancel into the document-server
// manager (start-up).
void RegistrarMonitoramentoSoap();

}  // namespace soapviagem
