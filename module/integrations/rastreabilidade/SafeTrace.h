#pragma once
// Meat traceability (Safe Trace): the data classes of a load's traced orders and their boxes'
// origins, the builder that fills them from the database, the send that stores the documents
// and hands them to the outside library, and the coloured log line.
#include <QByteArray>
#include <QString>

#include <memory>

#include "platform/net/Soap.h"
#include "platform/ui/Graphics.h"

class TRichEdit;

namespace safetrace {

using TObjeto = std::unique_ptr<net::soap::TRemotable>;

// The five classes, fields in their document order.
const net::soap::Classe& ClasseRomaneio();
const net::soap::Classe& ClassePedido();
const net::soap::Classe& ClasseCaixa();
const net::soap::Classe& ClasseLoteDesossa();
const net::soap::Classe& ClasseEntrada();

// The service's SOAP interface: declared and registered, never called (the documents travel
// through the outside library). Its namespace is the setting TAVRO_SAFETRACE_NAMESPACE.
class LeitorCarnesWS {
public:
  virtual ~LeitorCarnesWS() = default;
  virtual QString xml(const QString& xml, const QString& codigoEmpresa, const QString& senha) = 0;
};
void RegistrarLeitorCarnesWS();

// A new romaneio of the load's traced orders (all with SequencialPedido 0). Any failure is
// raised as "Erro na geração dos dados de Integração Safe Trace: " + its text.
TObjeto CriarRomaneioSafeTrace(double SequencialRomaneio, double SequencialPedido);
void MontarRomaneioSafeTrace(net::soap::TRemotable& Romaneio, double SequencialRomaneio, double SequencialPedido);

// Sends the load's traced orders; raises on failure (see the folder's README). XML stays as given.
void EnviarRomaneioSafeTrace(QString& XML, bool Gravar, double CodigoEmpresa, double SequencialRomaneio);
void GravarXMLSafeTrace(const net::soap::TRemotable& Romaneio, double SequencialRomaneio);
void EnviarPedidoSafeTrace(const QString& URL, const QString& Usuario, const QString& Senha, double SequencialRomaneio,
                           double SequencialPedido, QString& Resposta);
// Calls envioXML of the library beside the host; the texts in Latin-1.
void ChamarEnvioXML(const QByteArray& URL, const QByteArray& XML, const QByteArray& Usuario, const QByteArray& Senha,
                    QString& Resposta);
void AtualizarEnvioSafeTrace(const QString& Situacao, double SequencialRomaneio);
void AtualizarSituacaoSafeTrace(const QString& Situacao, double SequencialRomaneio);
void NotificarFalhaSafeTrace(const QString& Destinatario, const QString& Resposta, double SequencialRomaneio,
                             double IdAutoTexto, double CodigoEmpresa);
void ExibirLogSafeTrace(TRichEdit& Log, const QString& Texto, TColor Cor);

// The platform's file name of the library ("libDLLSafeTrace.so").
QString ArquivoBiblioteca();

// Registers the interface and installs the send into the document-server manager (start-up).
void RegistrarSafeTrace();

}  // namespace safetrace
