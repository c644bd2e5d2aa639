#pragma once
// The outside services both e-document managers call around a send: the card-payment checkout,
// the bank-slip form, the slip-registration service, the trip-monitoring form and SOAP service
// and the meat traceability. Each is installed by the unit of its own service (the slip form and
// the registration client as the default, which a test may override and give back with
// nullptr); each is required, so the module does not start without it.
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TComponent;
class TDataSet;
class TQuery;
class TRichEdit;

class ICheckoutCartao {
public:
  virtual ~ICheckoutCartao() = default;
  // Both answer "OK" or the error text; neither raises.
  virtual QString ConsultarPagamentoCheckoutOrderNumber(const QString& AIdPedido, QString& AJsonRetorno) = 0;
  virtual QString CapturarTransacao(const QString& AIdPedido, QString& AJsonRetorno) = 0;
};
using TCriaCheckoutCartao = std::function<std::unique_ptr<ICheckoutCartao>()>;
void RegistrarCheckoutCartao(TCriaCheckoutCartao cria);
// Null when none is installed.
std::unique_ptr<ICheckoutCartao> NovoCheckoutCartao();

// The bank-slip form as the slips after authorisation use it (`TF_eDocImpressaoBoleto`):
// created for one run as the application's global instance, configured, asked to generate,
// then released with its queries closed.
class IGeracaoBoletos {
public:
  virtual ~IGeracaoBoletos() = default;
  virtual void Configurar(double Empresa, int EnviaBoletoApenasSeNaoExistir, int NotaDevolucao) = 0;
  // Operacao: 0 send, 1 re-send, 2 view (the form's TOperacaoBoleto).
  virtual bool GerenciarGeracaoBoleto(int Operacao, bool Enviar, bool SomenteLinhaDigitavel, bool SomenteGerado) = 0;
  // The duplicates of the invoices of key 8 in the form's own layout, previewed; false when
  // there is none.
  virtual bool VisualizarDuplicatas() = 0;
  // The stored slip of a title, viewed or printed.
  virtual bool ImprimeBoletoGerado(double SequencialTitulo, bool Visualizar) = 0;
  // The newest stored slip PDF of a title in the temporary folder; empty when none.
  virtual QString carregarBoleto(double SequencialTitulo) { return {}; }
  // The files merged and opened or printed; false when nothing was.
  virtual bool ImprimeBoletosGerados(const QStringList& Boletos) { return false; }
};
using TCriaGeracaoBoletos = std::function<std::unique_ptr<IGeracaoBoletos>()>;
void RegistrarGeracaoBoletos(TCriaGeracaoBoletos cria);
// The slip form's unit installs itself here at start-up; gives back the one it replaces.
TCriaGeracaoBoletos RegistrarGeracaoBoletosPadrao(TCriaGeracaoBoletos cria);
// The registered one, else the default.
std::unique_ptr<IGeracaoBoletos> NovaGeracaoBoletos();

// The trip-monitoring form on one load (FormShow, then its send): true when the trip was
// invoiced; `retorno` gets the text of its memo.
class IViagemFormulario {
public:
  virtual ~IViagemFormulario() = default;
  virtual bool EnviarViagemFormulario(TComponent* dono, int codigo_empresa, double romaneio, QString& retorno) = 0;
};
using TCriaViagemFormulario = std::function<std::unique_ptr<IViagemFormulario>()>;
void RegistrarViagemFormulario(TCriaViagemFormulario cria);
std::unique_ptr<IViagemFormulario> NovaViagemFormulario();

// The trip of a romaneio at the SOAP trip-monitoring service.
class IViagemSoap {
public:
  virtual ~IViagemSoap() = default;
  // The message, the protocol (-1 when none came back).
  virtual QString EnviarViagemMonitoramento(int codigo_empresa, double romaneio, bool manterXml, int& protocolo) = 0;
  // Cancels a sent trip: the message, the result (-1 when the service did not answer).
  virtual QString CancelarViagemMonitoramento(int codigo_empresa, double romaneio, double protocolo, bool manterXml,
                                              int& resultado) = 0;
};
using TCriaViagemSoap = std::function<std::unique_ptr<IViagemSoap>()>;
void RegistrarViagemSoap(TCriaViagemSoap cria);
std::unique_ptr<IViagemSoap> NovaViagemSoap();

// The traceability XML of the romaneio's orders; gives back the XML sent.
class IRastreabilidade {
public:
  virtual ~IRastreabilidade() = default;
  virtual QString EnviarRomaneioSafeTrace(int codigo_empresa, double romaneio, bool manterXml) = 0;
};
using TCriaRastreabilidade = std::function<std::unique_ptr<IRastreabilidade>()>;
void RegistrarRastreabilidade(TCriaRastreabilidade cria);
std::unique_ptr<IRastreabilidade> NovaRastreabilidade();

// The client of the slip-registration service, for both managers. Both write their own
// outcome; neither raises for a title the service refuses.
class IRegistroBoletos {
public:
  virtual ~IRegistroBoletos() = default;
  // Registers each title of `titulos` (with its slip data), storing its integration id and
  // remittance kind; each title's outcome in green or red in `log` (none: boxes, and the
  // refused titles raise).
  virtual void IncluiBoletosPlugBoleto(TComponent* form, TQuery& titulos, TQuery& observacoes, TRichEdit* log) = 0;
  // Asks the state and slip PDF of each title and stores the PDF with the origin, the
  // program's rule and the justification.
  virtual void ConsultaBoletosPlugBoleto(TComponent* form, TDataSet& titulos, const QString& origem,
                                         const QString& programa, const QString& justificativa, TRichEdit* log) = 0;
};
using TCriaRegistroBoletos = std::function<std::unique_ptr<IRegistroBoletos>()>;
void RegistrarRegistroBoletos(TCriaRegistroBoletos cria);
void RegistrarRegistroBoletosPadrao(TCriaRegistroBoletos cria);
// The registered one, else the default.
std::unique_ptr<IRegistroBoletos> NovoRegistroBoletos();
