#pragma once
// The point-of-sale coupons through the document server, free of any manager form: the server
// settings of a terminal, the coupon's log, its TX2 and send as NFC-e or NF-e, the answer
// reader and the state writers, consultation, resolve, discard, cancellation, voiding, e-mail,
// the server's prints and the XML, the service status and modes, the terminals' emission type
// and the CF-e SAT coupons. Every coupon read and write runs on the point-of-sale connection.
// Both managers hold one and lend it their client, status label and progress log.
#include <QString>

#include <functional>
#include <memory>

#include "module/edoc_control/U_ControleTipoDocumento.h"
#include "platform/rtl/DateTime.h"
#include "platform/ui/Graphics.h"

class TRichEdit;
class TComboBox;
class TQuery;
struct TRetornoManager;

// A status answer of the document server read into a record (0 Normal, 1 FS-DA, 2 DPEC,
// 3 SCAN, 4 SVC-AN or EPEC, 5 SVC-RS).
struct TStatusNFCe {
  QString Ambiente, SitScan, SitSefaz;
  int Modo = 0;
};

namespace edoc {

class TClienteEdoc;

// An emission mode as a mode box gives it: 1 Normal, other codes contingency modes.
struct TFormaEmissaoEdoc {
  short codigo = 1;
  QString descricao;
  QString MotivoContingencia;
};

// The server's NumeroAutomatico setting for "NFCE", "NFE", "CTE" or "MDFE" (any other kind
// asks nothing and gives empty).
QString obterNumeroAutomatico(TClienteEdoc& cliente, const QString& tipo);
// Raises the refusal when the server numbers documents of that kind by itself.
void verificarNumeracaoAutomatica(TClienteEdoc& cliente, const QString& tipo);

// An access key: 44 digits (the only name a coupon's file is saved or fetched under).
bool chaveValida(const QString& chave);

// What the manager holding the coupon routines lends them.
struct TManagerCupom {
  TClienteEdoc* cliente = nullptr;
  std::function<QString()> ambiente;                      // the status label's text
  std::function<void(const QString&, bool vermelho)> log;  // a line of the progress log
  std::function<void()> limparLog;                        // before a coupon goes as NF-e
  // Shows an expired certificate the NF-e status names; true when it does.
  std::function<bool(const QString&)> certificadoVencido;
};

// A manager form's loan: its status label `lblAmbiente`, progress log `RichProgresso` with
// `exibirLog`, and the certificate check given.
template <class TForm>
TManagerCupom ManagerCupomDoFormulario(TForm& f, TClienteEdoc& cliente, std::function<bool(const QString&)> certificado) {
  TManagerCupom m;
  m.cliente = &cliente;
  m.ambiente = [&f] { return f.lblAmbiente->Caption(); };
  m.log = [&f](const QString& texto, bool vermelho) { f.exibirLog(texto, vermelho ? clRed : clBlack); };
  m.limparLog = [&f] {
    if (f.RichProgresso) f.RichProgresso->Lines()->Clear();
  };
  m.certificadoVencido = std::move(certificado);
  return m;
}

class TCupomEdoc {
public:
  using TFormaEmissao = TFormaEmissaoEdoc;

  explicit TCupomEdoc(TManagerCupom manager);
  virtual ~TCupomEdoc();
  TCupomEdoc(const TCupomEdoc&) = delete;
  TCupomEdoc& operator=(const TCupomEdoc&) = delete;

  TClienteEdoc& Cliente() { return *manager_.cliente; }

  // ---- settings, log and lookups
  void setarParametrosEDocNFCe(int empresa, TTipoConexao tipoConexao, double Sequencial_PDV,
                               TOrigemEnvio_Log Origem_Envio_log);
  TQuery* Q_Parametros_NFCe_DBE();
  void RegistrarLogNFCe(const QString& Ocorrencia, TRichEdit* mmFita, double idCupom);
  double GerarNFCeNumeroLote(TTipoEnvioNFCe TipoEnvio);
  QString obterDescricaoSituacaoNFCe(const QString& situacao);
  TDateTime fDataServidor();
  TDateTime ServerDate();
  bool existeFechamentoCaixa(double idCupom);

  // ---- state writers
  void setarSituacaoNFCeAutorizada(const TRetornoManager& r);
  void setarSituacaoNFCeDenegada(double idCupom);
  void setarSituacaoNFCeDigitacao(double idCupom);
  void setarSituacaoNFCeProcessamento(double idCupom);
  static void setarSituacaoNFCeNaoTransmitida(double idCupom);
  void setarProtocoloCancelamentoNFCe(double idCupom, const QString& protocolo);
  void GravarXMLRetornoSefaz(const QString& XMLEnvio_RetornadoSEFAZ, const QString& RetornoSEFAZ, double id_cupom);
  void setarSituacaoCupomCancelado(const QString& data, const QString& motivo, const QString& usuario, double idCupom);
  void atualizarDataEmissaoCupom(double idCupom);
  bool validarSituacaoNFCe(double idCupom, const QString& operacao, const TFormaEmissao& forma);
  void TratarRejeicaoManagerNFCe(const QString& retorno, double idCupom);

  // ---- answers
  void interpretarRetornoNFCe(const QString& linha, double idCupom, TRetornoManager& r);
  void consultarNFCePorChave(const QString& chave, double idCupom, TTipoEnvioNFCe TipoEnvio, TRetornoManager& r);
  TRetornoManager tratarRetornoContingenciaNFCe(const QString& chave, const QString& resposta, const QString& modo,
                                                TTipoEnvioNFCe TipoEnvio, double idCupom);
  void aplicarRetornoNFCe(TRetornoManager& r, TRichEdit* mmFita, TTipoEnvioNFCe TipoEnvio);

  // ---- TX2 and send
  void gerarNFCe(TNFCe& nfce, TRichEdit* mmFita);
  void gravarTX2NFCe(const TNFCe& nfce);
  bool EnviarNFCe(double idCupom, TRichEdit* mmFita, const TFormaEmissao& FormaEmissaoSelecionada, TTipoEnvioNFCe TipoEnvio);
  // The send of one coupon as an NFC-e (teNFCE) or as an NF-e (any other kind); never raises.
  void enviarCupom(TRichEdit* mmFita, const TFormaEmissao& FormaEmissao, TRetornoManager& r, TTipoEnvioNFCe TipoEnvio,
                   double idCupom);
  bool ReenviarNFCe(double idCupom, TRichEdit* mmFita, const TFormaEmissao& FormaEmissaoSelecionada, const QString& UserName,
                    TTipoEnvioNFCe TipoEnvio, int docPendente);

  // ---- after the send
  TRetornoManager ConsultarNFCe(double id_Cupom, const QString& chave_Acesso, TRichEdit* mmFita, TTipoEnvioNFCe TipoEnvio);
  QString ResolverNFCe(double id_cupom, const QString& chave_Acesso, TRichEdit* mmFita, TTipoEnvioNFCe TipoEnvio);
  void DescartarNFCe(double id_cupom, const QString& chave_Acesso, TRichEdit* mmFita, TTipoEnvioNFCe TipoEnvio);
  void CancelarNFCe(double id_Cupom, const QString& chave_Acesso, const QString& Justificativa, TRichEdit* mmFita,
                    const QString& UserName, TTipoEnvioNFCe TipoEnvio);
  TRetornoManager InutilizarNFCe(const QString& Serie, const QString& NotaIni, const QString& NotaFin, const QString& motivo,
                                 bool MostrarExcecao, TTipoEnvioNFCe TipoEnvio);
  QString enviarEmailDocumento(const QString& destinatarios, const QString& chave, bool nfe);
  void EnviarEmailNFCe(double idCupom, const QString& Emails, const QString& Chave_Acesso, TRichEdit* mmFita,
                       TTipoEnvioNFCe TipoEnvio);
  QString ImprimirNFe_NFCeManagerEdoc(const QString& ID_CUPOM, const QString& chave_acesso, TTipoEnvioNFCe TipoEnvio,
                                      const QString& TipoImpressao);
  void ImprimirNFCe(const QString& chave_acesso, TRichEdit* mmFita);
  void PreviewNFCe(const QString& chave_acesso, TRichEdit* mmFita);
  void RecuperarXMLNFCe(const QString& chave_acesso, TRichEdit* mmFita, double id_Cupom, TTipoEnvioNFCe TipoEnvio);
  void CarregarMotivosContingenciaNFCe(TComboBox* Combo);

  // ---- status, modes and the terminals' emission type
  static TStatusNFCe ValidarStatusNFCe(const QString& retorno);
  static TStatusNFCe ValidarStatusNFeParametros(const QString& retorno);
  TStatusNFCe ConsultarStatusNFCe(TRichEdit* mmFita);
  TStatusNFCe ConsultarStatusNFe(TRichEdit* mmFita);
  QString ConsultaFormaEmissaoNFE();
  QString ConsultaFormaEmissaoNFCE();
  void AlterarModoNFeParametros(const QString& modo);
  void SetarModoManagerNFCe(const QString& modo);
  bool verificarManagerAtivoNFCe();
  void AtualizarTipoEmissaoPDVs(const QString& TipoEmissao, TTipoConexao TipoConexao, double Codigo_Empresa,
                                const QString& Motivo_Contingencia, TDateTime Data_Contingencia);
  void InserirLogTipoEmissao(double SequencialPDV, const QString& TipoEmissao, double IdUsuario, double CodigoEmpresa,
                             const QString& Motivo, const QString& Usuario, const QString& ContingenciaForma,
                             TTipoConexao TipoConexao);

  // ---- CF-e SAT
  virtual TRetornoManager EnviarCFeSAT(double id_Cupom, TRichEdit* mmFita, const TFormaEmissao& FormaEmissaoSelecionada,
                                       TTipoEnvioNFCe TipoEnvio);
  bool ReenviarCFe(double idCupom, TRichEdit* mmFita, const TFormaEmissao& FormaEmissaoSelecionada, const QString& UserName,
                   TTipoEnvioNFCe TipoEnvio);
  void CancelarCFe(double id_Cupom, const QString& chave_Acesso, const QString& Justificativa, TRichEdit* mmFita,
                   const QString& UserName, TTipoEnvioNFCe TipoEnvio);

  // One coloured line through the coupon log (id 0: the tape only); the tape back to black.
  void Linha(TRichEdit* fita, double id, const QString& texto, TColor cor = clBlack);

  TTipoConexao FtipoConexao = tcDBE;
  TOrigemEnvio_Log fOrigemEnvioNota = oePDV;
  // Whether the last send or resolve failed with the server's stand-by exception.
  bool exceptionStandBy = false;

protected:
  // The cancellation both kinds share: only an authorised coupon, in one transaction of the
  // point-of-sale connection, never after the till's closing; `cancelar` cancels outside (the
  // coupon's cancellation row given) and gives the answer, C when cancelled.
  void cancelarCupom(double id, const QString& Justificativa, TRichEdit* fita, const QString& UserName, const QString& palavra,
                     const QString& aviso, const std::function<TRetornoManager(TQuery&)>& cancelar);
  // After the resolve's post, with its elapsed milliseconds.
  virtual void aposPostResolve(TRichEdit* mmFita, qint64 milissegundos);

private:
  TManagerCupom manager_;
  TClienteEdoc* cliente_;
  struct Dados;
  std::unique_ptr<Dados> dados_;
};

}  // namespace edoc
