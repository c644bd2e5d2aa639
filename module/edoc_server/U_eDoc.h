#pragma once
// The e-document manager of the companies whose MENSAGEIRO is "M": one form per use, on the
// documents of one business object (an NF-e, a cattle purchase order, the romaneios a
// caller lists), every tax-authority operation through the document server's client.
#include "module/edoc_control/U_ControleTipoDocumento.h"
#include "module/edoc_control/U_CupomEdoc.h"
#include "module/framework/C_SingleForm.h"
#include "platform/ui/Graphics.h"

#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

class TQuery;
class TDataSet;
class TDataSource;
class TDBGrid;
class TPageControl;
class TTabSheet;
class TPanel;
class TGroupBox;
class TLabel;
class TButton;
class TComboBox;
class TCheckBox;
class TRichEdit;
class TMemo;
class TTimer;
class TStringList;
class TppReport;
namespace cartafrete {
class TCartaFrete;
class TAbastecimentoViagem;
struct TGerenciador;
}  // namespace cartafrete
class Variant;
class TUpdateSQL;
class TPopupMenu;
class TMenuItem;
class TControl;
struct TRetornoManager;
struct TXMLAverbacao;

namespace edoc {
class TClienteEdoc;
}

// The stock-reclassification webhook of the integrations, installed by their unit at start-up.
class IReclassificacaoWebhook {
public:
  virtual ~IReclassificacaoWebhook() = default;
  // "OK" when posted (or nothing to post), else the error text.
  virtual QString Post_Reclassificacao(const QString& AId_Reclassificacao, const QString& AOperacao,
                                       const QString& ATipoReclassificacao, const QString& AJsonRetorno) = 0;
};
using TCriaReclassificacaoWebhook = std::function<std::unique_ptr<IReclassificacaoWebhook>()>;
void RegistrarReclassificacaoWebhook(TCriaReclassificacaoWebhook cria);

// What the cancellation dialog hands to the manager before each document is cancelled; kept
// until the module unloads.
struct TDadosCancelamento {
  QString justificativa, motivo;
  int reimprime = 0, id_recepcao_produto = 0, sequencial_pedido_destino = 0;
  bool cancelamento_nota = false;
  // The dialog's choice for several documents read with a reader: each row's own reception.
  bool variosDocumentosComLeitor = false;
  // The lines logged after an NF-e or NFS-e, a CT-e and an MDF-e cancellation.
  QString mensagemNFe, mensagemCTe, mensagemMDFe;
};
void dadosCancelamento(const QString& justificativa, const QString& motivo, int reimprime, int id_recepcao_produto,
                       int sequencial_pedido_destino, bool cancelamento_nota);
TDadosCancelamento& DadosCancelamento();

class TF_eDoc : public TF_Single_Form5, public IImplementsEdoc {
public:
  explicit TF_eDoc(TComponent* AOwner = nullptr);
  ~TF_eDoc() override;
  QString ClassName() const override { return QStringLiteral("TF_eDoc"); }

  // ---- IImplementsEdoc
  void parametroControleDataFaturamento(int pParametroDataFaturamento, const QString& pDataFaturamento,
                                        int pCodigoEmpresa) override;
  void gerenciarRomaneio() override;
  void gerenciarCTe() override;
  void gerenciarMDFe() override;
  void gerenciarViagem() override;
  void gerenciarNFSe(int id_nota_fiscal) override;
  void gerenciarOrdemCompra(int id_ordem_compra) override;
  TNFe gerenciarNFe(int id_nota_fiscal) override;
  void fncSetIdentificador(const QString& pIdentificador) override;
  void fncSetEmitenteCTe(double pEmitente) override;
  TQuery* selecionarNFe() override;
  TQuery* selecionarCTe() override;
  void parametroControleCTe(double vEmitente_CTe) { FEmitente_CTe = vEmitente_CTe; }

  // ---- form
  void FormCreate(TObject* Sender) override;
  void FormShow(TObject* Sender) override;

  // ---- client of the document server
  void setarParametrosEDoc(const Variant& cnpj);
  edoc::TClienteEdoc& Cliente() { return *cliente_; }

  // ---- services of the form
  void exibirLog(const QString& texto, TColor cor);
  void Registra_Log_Retorno(const QString& form, const QString& action, const QString& obs);
  void HabilitarControleContingenciaEPEC(bool Habilitar);
  TQuery* documentoAtual() const;
  bool permiteContingenciaFSDA(double codigo_empresa);
  void desabilitarItemCombo(TComboBox* combo, int indice, bool desabilitar);
  bool ItemDesabilitado(TComboBox* combo, int indice) const;
  bool apuracaoSigSifFechada(int id_ordem_compra_gado);
  void enviarReclassificacaoWebhook(const QString& AId_Reclassificacao, const QString& AOperacao);

  // The motive list from the parameters: every non-blank item, none selected.
  void carregarMotivosContingencia();
  void carregarMotivosContingencia(const QString& lista);

  // ---- service status, emission mode and contingency
  // An emission mode as the mode box gives it: 1 Normal, 4 EPEC, 5 FS-DA, 6 SVC-AN, 7 SVC-RS.
  using TFormaEmissao = edoc::TFormaEmissaoEdoc;
  QString validarStatus(const QString& retorno);
  void alterarModoNFe(const QString& modo);
  void validarModo(const QString& retorno);
  TFormaEmissao obterFormaEmissao() const;
  QString obterMotivoContingencia() const;
  // Stores the mode on the NF-e with the motive selected at that moment.
  void setarFormaEmissaoNFe(double idNota, int formaEmissao);
  void aplicarFormaEmissao(TNFe& nfe);
  void carregarModosNFe();
  void consultarStatusServico();
  void TrataIndicadoresContingencia(const TFormaEmissao& Forma_Emissao);
  void comboModoChange(TObject* Sender);
  void comboModoCloseUp(TObject* Sender);
  // The look of one item while the combo is owner-drawn: background and text colours.
  std::pair<TColor, TColor> comboModoDrawItem(int indice, bool selecionado) const;
  void btnAtualizaStatusClick(TObject* Sender);
  void TimerAtualizaStatusTimer(TObject* Sender);
  void TimerStandByTimer(TObject* Sender);
  // The routines the point-of-sale paths use, without touching the form.
  QString ConsultaFormaEmissaoNFE();
  QString ConsultaFormaEmissaoNFCE();
  QString ConsultarStatusNFeParametros();
  TStatusNFCe ValidarStatusNFeParametros(const QString& retorno) const;
  // The technical notes' environment letter, P or H, of the caption; P while it is empty.
  QString letraAmbiente();
  // The MDF-e gates' letter: the caption's, else the server's status record (`status`); P when
  // neither says.
  QString letraAmbienteServidor(const QString& status);
  // The payment group's environment: the caption, else the one of the server's "nfce/status"
  // answer; empty when neither says.
  QString ambientePagamento();
  // Selects the box's item of the server's mode word (NORMAL, FSDA, SVCAN...), as the last known.
  void selecionarModoServidor(const QString& modo);
  // Reads the NF-e mode the server is in and shows it in the box.
  void mostrarModoServidor();
  int modoAnterior_ = 0;
  void AlterarModoNFeParametros(const QString& modo);
  void SetarModoManagerNFCe(const QString& modo);
  bool verificarManagerAtivoNFCe();

  // ---- server configuration, certificate and service checks
  QString retornaModoCTe();
  void VerificaVencimentoCertificado(const QString& tipo);
  QString obterNumeroAutomatico(const QString& tipo);
  // Raises the refusal when the server numbers documents of that kind by itself.
  void verificarNumeracaoAutomatica(const QString& tipo);
  void configurarImpressaoUnidadeTributada();
  bool verificarServicoParalisado(const QString& retorno);
  static QString extrairProcEventoCTe(const QString& retorno);

  // ---- services across document kinds
  void carregarModoManager();
  void exibirFalhaComunicacao(bool mostrar, const QString& texto);
  bool verificarCertificadoVencido(const QString& retorno);
  bool existeGuiaRecolhimentoICMS(double id_ordem_compra_gado, double codigo_empresa);
  void gravarTX2NFe(int id_nota_fiscal, const TStringList& tx2);
  void gravarTX2NFe(int id_nota_fiscal, const QString& texto);
  // The NF-e's TX2 from the database into nfe.NFe and its row; raises on the refusals.
  void gerarNFe(TNFe& nfe);
  // The CT-e's TX2 from the database into cte.CTe and its row; raises on a blank key.
  void gerarTX2CTe(TCTe& cte);
  // The next lot number, with the envelope lines for the company's layouts before 4.00.
  double gerarLoteCTe(TStringList& lote);
  QString extrairXMLProc(const QString& retorno) const;
  void atualizarNumeracaoNFe(TQuery& query);
  static int obterEmpresaNotaFiscal(double id_nota_fiscal);

  // ---- technical notes of an MDF-e
  // The MDF-e's company and model ("58" when it has none); false when there is no such MDF-e.
  static bool obterEmpresaModeloMDFe(int id_mdfe, int& empresa, QString& modelo);
  // The note's date for the MDF-e's company and model in the environment of the page; 01/01/2021
  // for an MDF-e not found.
  TDateTime obterVigenciaNotaTecnicaMDFe(const QString& nota, double versao, int id_mdfe);
  // In force: its date after 01/01/2021 and not after the server's date.
  bool notaTecnicaVigente(const QString& nota, double versao, int id_mdfe);
  bool notaTecnica2021001Vigente(int id_mdfe);

  // ---- lookups and shared routines
  void obterEmailsDestinatarios(int id_nota_fiscal, QString& destinatarios, QString& numero, QString& transportadoras);
  void incluirEmailNFe(TNFe& nfe);
  void incluirEmailNFSe(TNFe& nfse);
  void incluirEmailCTe(TCTe& cte);
  void exibirRetornoDocumento(const TRetornoManager& retorno, const QString& prefixo);
  void habilitaBotoes(bool habilitar, bool manterDocumentos);
  static QString obterModeloNFe(int id_nota_fiscal);
  static int obterTipoDocumentoNFe(int id_nota_fiscal);
  static QString obterCnpjIntermediadorNFe(int id_nota_fiscal);
  static QString GetNomeDiretorioTemp();
  // One TX2 line name=value for every non-null column of the current row but the last (the key).
  static void adicionarTags(TStringList& tx2, const TDataSet& q);
  void incluirExportacaoItem(TStringList& tx2, int id_item_nota);
  static int documentoEmitidoForaSistema(int id_cte);
  void setarSituacaoCTeProcessamento(int id_cte);
  // Gives the incoming items back the retained ICMS-ST an undone outgoing invoice used.
  void restaurarIcmsStRetido(const QString& sequencialNotaSaida);
  void validarDataFaturamento(const QString& dataFaturamento, const QString& dataSaida, int codigoEmpresa);

  // ---- NF-e send, consultation and resolution
  void btnEnviaClick(TObject* Sender);
  void btnResolveClick(TObject* Sender);
  void enviarNFeSelecionadas(TQuery* selecao);
  void enviarLoteNFe(TQuery& selecao, TRetornoManager& r);
  void reenviarNFe(const QString& id, const QString& chave, TRetornoManager& r);
  void consultarNFe(const QString& chave, double id, TRetornoManager& r);
  void interpretarRetornoNFe(const QString& linha, double id, TRetornoManager& r);
  void resolverNFe(double id, const QString& chave, TRetornoManager& r);
  void resolverNFeFacade(TQuery* Q_Notas);
  void descartarNFe(const QString& chave);
  // True when an EPEC re-send took the document and logged its own line.
  bool aplicarRetornoNFe(TRetornoManager& r, bool permiteReenvio);
  void setarSituacaoNFeProcessamento(double id);
  void setarSituacaoNFeAutorizada(const TRetornoManager& r);
  void setarSituacaoNFeDenegada(double id);
  void setarSituacaoNFeDigitacao(double id);
  void gravarXMLNFe(const TRetornoManager& r);
  // The cancellation on the row: the event's XML, the package's write and then, in replication
  // mode, XML, protocol, C and date, all in one transaction.
  void setarSituacaoNFeCancelada(double id_nota_fiscal, const QString& chave_acesso,
                                 const QString& numero_protocolo_cancelamento, const QString& data_cancelamento);
  // The database side of a cancellation, without a commit of its own.
  void cancelarNFeBanco(double id_nota_fiscal, const QString& data_cancelamento);
  void cancelarCTeBanco(double id_cte, const QString& data_cancelamento);
  void validarRegraTransportadora(double id);
  qint64 gerarNumeroLote();
  bool verificaSelecaoEnvio(const QString& operacao);
  void reselecionarDocumentos(TDataSet* documentos);
  // Reopens the current grid and ticks these NF-e again (with `soEstes`, only these).
  void reselecionarDocumentos(const std::set<int>& ids, bool soEstes = false);
  // By the page shown: MDF-e, CT-e (or trip) or NF-e.
  void consultarDocumentoPorChave(const QString& chave, double id, TRetornoManager& r);
  void consultarCTePorChave(const QString& chave, double id, TRetornoManager& r);
  void consultarMDFe(const QString& chave, double id, TRetornoManager& r);
  // The contingency rules over an answer, read by this manager's reader.
  TRetornoManager tratarRetornoContingencia(double id, const QString& chave, const QString& resposta, const QString& modo,
                                            bool consultar);

  // ---- CT-e and trip pages: selection, checks, send, states, status and mode
  void Q_CteAfterOpen(TDataSet* DataSet);
  void selecionarCTeAvulso();
  void selecionarCTeViagem();
  // "E" send, "R" resolve: every failing check shows its warning.
  bool validarSelecaoCTe(const QString& operacao);
  // The CT-e's checks on its vehicle and header rows, in the log.
  bool validarTagsCTe(const QString& numero, int id_cte);
  void enviarCTe(TQuery* selecao);
  void enviarLoteCTe(TQuery& selecao, TRetornoManager& r);
  void aplicarSituacaoCTe(TRetornoManager& r, bool resolvendo);
  void gravarXMLCTe(const TRetornoManager& r);
  void descartarCTe(const QString& chave);
  void setarSituacaoCTeAutorizado(const TRetornoManager& r);
  void setarSituacaoCTeDigitacao(double id_cte);
  void setarSituacaoCTeDenegado(double id_cte);
  // tipo "R" (applied from a consultation) also runs the package's cancellation.
  void setarSituacaoCTeCancelado(double id_cte, const QString& chave_acesso, const QString& tipo);
  QString obterXMLCancelamentoCTe(const QString& chave);
  void exibirResultadoCTe(const TRetornoManager& r);
  // Reopens the page shown and ticks the CT-e of `query` again.
  void reselecionarCTe(TDataSet* query);
  void processarAverbacaoSeguro(TQuery& selecao, bool status);
  void consultarStatusCTe();
  void validarStatusCTe(const QString& retorno);
  void carregarModosCTe();
  TFormaEmissao obterFormaEmissaoCTe() const;
  void setarFormaEmissaoCTe(TCTe& cte);
  // The load's CT-e trip (its CT-e replace the trip page's).
  void verificarViagemRomaneio(int sequencial_romaneio);
  void habilitaEdoc_Nfe_Cte();
  int v_id_viagem_romaneio = 0, v_sequencial_romaneio_viagem = 0, v_sequencial_viagem_selecionada = 0;
  // ---- the trip page's own buttons, the CT-e grids' ticks and the bar of each page (U_eDocViagem.cpp)
  void PageControl1Change(TObject* Sender);
  // The action bar, modes and status of the page turned to (trip, load, manifests).
  void ajustarBotoesPagina();
  void btnDesfazerFaturamentoCTeClick(TObject* Sender);
  void desfazerFaturamentoCTe(int p_id_viagem, int p_id_cte);
  void btnObservacoesViagemClick(TObject* Sender);
  void verificaSelecaoObservacaoCTe(TQuery& query);
  void cxGridDBTViagemSelPropertiesEditValueChanged(TObject* Sender);
  void cxGridDBTCTeAvulsoSelPropertiesEditValueChanged(TObject* Sender);
  TButton *btnDesfazerFaturamentoCTe = nullptr, *btnObservacoesViagem = nullptr;
  TQuery *Q_CTeSelecionado = nullptr, *Q_VerificaFat_NFe_CTe = nullptr, *Q_buscaNotaporCte = nullptr;
  // ---- CT-e resolve, mode change, cancellation, XML export and e-mail (U_eDocCTeOperacoes.cpp)
  void resolverSelecaoCTe(TQuery* selecao);
  void resolverCTe(double id, const QString& chave, TRetornoManager& r);
  void alterarModoCTe(const QString& modo);
  // The cStat of the answer; 101 and 135 record the protocol (no commit of its own).
  QString validaRetornoCancelamentoCTe(const QString& retorno, double id_cte);
  void exportarXMLCTe(const QString& chave, const QString& pasta);
  void cancelarCTe(double id_cte);
  static bool cteTituloRecebido(double id_cte);
  void verificaSelecaoExportaXMLCTe(TQuery& query);
  void verificaSelecaoReenviarEmailCTe(TQuery& query);
  void gerenciaReenvioEmailsCte(TQuery& query);
  void enviarEmailCTe(const QString& chave, const QString& nome, const QString& numero, double id_entidade);
  // The CT-e branch of "Cancela": the dialog, the loop, then the insurance run.
  void cancelarCTeFacade();
  // ---- cargo insurance of the CT-e (U_eDocAverbacao.cpp)
  void btnAverbarSeguroClick(TObject* Sender);
  void averbarCTes(TQuery& query);
  void gravarAverbacao(const TXMLAverbacao& retorno, bool cancelamento, double id_cte);
  TQuery* selecionarCTeAverbacaoPendente();
  TButton *btnAverbarSeguro = nullptr, *btnAverbarSeguroManual = nullptr;
  TQuery* Q_CtePendenteAverbacaoSeguro = nullptr;
  // ---- MDF-e page (U_eDocMDFe.cpp): selection, status and mode, send, resolve, states
  TDBGrid* cxGridDBTVMDFe = nullptr;
  TQuery* Q_MDFeSelecionado = nullptr;
  TQuery* Q_VerificaFatVia_MDFe = nullptr;
  // The romaneio and trip pages: the manifests of the load or trip take the MDF-e page's
  // grid (nothing ticked), which then shows.
  void verificarMDFeViagem(const Variant& sequencial_romaneio, const Variant& id_viagem);
  void habilitaEdocViagem(const Variant& sequencial_romaneio, const Variant& id_viagem);
  TQuery* selecionarMDFe();
  void Q_MDFeAfterOpen(TDataSet* DataSet);
  void marcarTodosMDFe(int valor);
  void inverterSelecaoMDFe();
  void restaurarSelecaoMDFe(TQuery* selecao);
  void carregarModosMDFe();
  // 1 "NORMAL" or 2 "CONTINGENCIA" by the mode box's item.
  TFormaEmissao obterFormaEmissaoMDFe() const;
  void consultarStatusMDFe();
  void validarStatusMDFe(const QString& retorno);
  void alterarModoMDFe(const QString& modo);
  double obterNumeroLoteMDFe();
  void setarFormaEmissaoMDFe(TMDFe& mdfe, const QString& motivo);
  void gerarTX2MDFe(TMDFe& mdfe, double numeroLote);
  void enviarMDFeSelecionados(TQuery* selecao);
  bool validarSelecaoMDFe(const QString& operacao);
  TRetornoManager enviarLoteMDFe(TQuery& selecao);
  void resolverMDFeFacade(TQuery* selecao);
  TRetornoManager resolverMDFe(double id_mdfe, const QString& chave);
  void aplicarSituacaoMDFe(TRetornoManager& r, bool descartar);
  void gravarXMLMDFe(const TRetornoManager& r);
  void descartarMDFe(const QString& chave);
  QString obterXMLCancelamentoMDFe(const QString& chave);
  void exibirResultadoMDFe(const TRetornoManager& r);
  void setarSituacaoMDFeProcessamento(double id_mdfe);
  void setarSituacaoMDFeAutorizado(const TRetornoManager& r);
  void setarSituacaoMDFeCancelado(const QString& chave, double id_mdfe);
  void setarSituacaoMDFeDenegado(double id_mdfe);
  void setarSituacaoMDFeDigitacao(double id_mdfe);
  void setarSituacaoMDFeEncerrado(const TRetornoManager& r);
  // ---- MDF-e events (U_eDocMDFeEventos.cpp): closure, new driver, cancellation, e-mail, XML, observations
  TButton *btnInserirCondutor = nullptr, *btnObservacaoMDFe = nullptr;
  void btnEncerraClick(TObject* Sender);
  void encerrarFacade();
  void encerrarMDFeSelecionados(TQuery* selecao);
  void encerrarMDFe(double id_mdfe);
  void btnInserirCondutorClick(TObject* Sender);
  // The staff code of the driver picked in the search; Null when the search was left.
  Variant pesquisarCondutorMDFe();
  void inserirCondutorMDFe(TQuery* selecao);
  void gravarCondutorMDFe(double id_mdfe, const TQuery& condutor);
  void verificaSelecaoCancelamentoMDFe(TQuery& query);
  void cancelarMDFeSelecionados(TQuery* selecao);
  void cancelarMDFe(double id_mdfe);
  // The answer's status code; anything but "135" raises the answer's message.
  QString validaRetornoCancelamentoMDFe(const QString& retorno, double id_mdfe);
  void verificaSelecaoReenviarEmailMDFe(TQuery& query);
  void gerenciaReenvioEmailsMDFe(TQuery& query);
  void enviarEmailMDFe(const QString& chave, double id_mdfe, const QString& numero);
  void verificaSelecaoExportaXMLMDFe(TQuery& query);
  void exportarXMLMDFe(const QString& chave, const QString& pasta);
  void btnObservacaoMDFeClick(TObject* Sender);
  void verificaSelecaoObservacaoMDFe(TQuery& query);
  void criarBotoesMDFe();

  // ---- NFS-e page (U_eDocNFSe.cpp): selection, RPS, send, answers, resolve, discard, status, e-mail
  TDBGrid* cxGridNFSeDBTb = nullptr;
  void Q_NFSeAfterOpen(TDataSet* DataSet);
  TQuery* selecionarNFSe();
  // After the form closes, the mode box holds "Normal" alone.
  void carregarModosNFSe();
  // The RPS of rNFe.id_nota into rNFe.NFe, stored on its row.
  void gerarNFSe(TNFe& rNFe);
  void adicionarImpressoraEdoc(TStringList& tx2, int codigo_empresa);
  void enviarNFSeSelecionadas(TQuery* selecao);
  void enviarLoteNFSe(TQuery& selecao);
  void interpretarRetornoNFSe(const QString& linha, TRetornoManager& r);
  void aplicarRetornoNFSe(TRetornoManager& r);
  QString consultarNFSeExistente(const QString& cnpj, const QString& rps, const QString& serie);
  void descartarNFSe(double id_nota_fiscal);
  void obterHandleNFSe(double id_nota_fiscal, QString& handle);
  void resolverNFSeSelecionadas(TQuery* selecao);
  void resolverNFSe(TQuery& selecao);
  void atualizarStatusNFSe();
  void gerenciaReenvioemailsNFSe(TQuery& query);
  void verificaSelecaoReenviarEmailNFSe(TQuery& query);
  void enviarEmailNFSe(const QString& chave, double id_nota_fiscal, double id_entidade, const QString& numero,
                       const QString& nome);

  // ---- around the send on the romaneio page: card payments, credit service, outside services
  void consultarPagamentosCartao();
  void capturarPagamentosCartao();
  void validarPreAutorizacoesSupplierPay();
  void enviarFaturamentoSupplierPay();
  void solicitarBoletosSupplierPay();
  void cancelarSupplierPay(double id_nota_fiscal);
  void enviarViagensMonitoramento();
  void cancelarViagensMonitoramento();
  void enviarRomaneiosSafeTrace();

  // ---- after a lot: bank slips of the authorised NF-e, expedition files, trip monitoring
  void gerenciarBoletosNFe(TQuery& query);
  // operacao: 0 send, 1 re-send, 2 view (the slip form's TOperacaoBoleto).
  void gerarBoletosNFe(TQuery& query, int operacao);
  bool verificarHomologacaoBoletos();
  // "SM" (no remittance), "PM", "PA" or "PG" (the slip-registration service).
  QString obterTipoRemessa();
  static bool devolucaoEntradaBoleto(double codigo_empresa);
  void enviarArquivoExpedicaoEmail(TQuery& query);
  // ---- slip registration with the slip-registration service (remittance kinds PM, PA, PG)
  void incluirBoletosPlugBoleto();
  void imprimirBoletosRegistrados();
  // The pause before the registered slips are asked for (milliseconds); tests replace it.
  std::function<void(int)> Aguardar;
  // In its own transaction; a failure is rolled back and ignored.
  void gerarNossoNumero(double sequencial_titulo_receber);
  void reabrirNotasPlugBoleto();
  void restaurarSQLPlugBoleto();
  void fecharQueriesPlugBoleto();
  // The stored slip of the title opened for viewing through the slip form.
  void abrirBoletoRegistrado(double sequencial_titulo_receber);
  // "Documentos": the duplicates, the slips of the selected NF-e's invoices, by remittance kind.
  void btnDocumentosClick(TObject* Sender);
  // The company's commitment-term model printed for the romaneios of the ticked NF-e.
  void btnTermoCompromissoClick(TObject* Sender);
  // No receivable title of the outgoing invoices of key 9 is still open.
  static bool semTitulosEmAberto();
  // Queues to each carrier of the romaneios of the authorised NF-e the list of its invoices.
  void EnviarEmailTransportadora(TQuery& query);
  void enviarMonitoramentoViagem();
  int FcontrolaExibicaoMSGExpedicao = 0;
  // The company monitors its trips with a layout "T" or "A" (the send after a lot).
  bool monitoramentoAposLote();
  // Queues one e-mail with the expedition file `arquivo` attached for `destinatario`.
  void gerarNotificacaoArquivoExpedicao(const QString& arquivo, const QString& destinatario, double codigo_empresa,
                                        const QString& numero_documento, const QString& chave);
  bool vExisteAutoTexto = false;
  // A point-of-sale coupon back to "B" (not transmitted), on the point-of-sale connection.
  static void setarSituacaoNFCeNaoTransmitida(double idCupom);
  TQuery* Q_NFeSelecionada() const { return selecao_.get(); }
  // The selection of the documents already under key 1, read again.
  TQuery* reabrirSelecaoNFe();
  // The EPEC strip's button: the EPEC dialog, in the normal mode only.
  void btnContingenciaClick(TObject* Sender);

  // ---- facades: the operation of the page shown
  bool abaMDFeAtiva() const;
  bool abaCTeAtiva() const;
  bool abaNFSeAtiva() const;
  void enviarFacade();
  void resolverFacade();
  void atualizarStatusFacade();
  void alterarModoFacade();
  void inutilizarFacade();
  void exportarXmlFacade();
  void reenviarEmailFacade();
  void cancelarFacade();

  // ---- printing and preview of the auxiliary documents (U_eDocImpressao.cpp)
  void imprimeFacade();
  void previewFacade();
  void previewNFe();
  void previewNFSe();
  void previewCTe();
  void previewMDFe();
  // Export ("Exportar"), preview ("Visualizar") or print ("Imprimir") of the imported invoice's
  // document, by `vTipo`.
  void processarDocumentoImportado();
  QString vTipo;
  // The printer of the server-side prints; empty for the server's default.
  QString impressoraServidor() const;
  // The NF-e conference report (`Relatorio`), for its callers and checks.
  TppReport& relatorioConferencia();
  // The pallet voucher of the NF-e previewed, four copies; false when it has none.
  bool previewValePallet(double id_nota_fiscal);
  // How many times the reports loaded the company's logo (once per report object).
  int logosCarregados();
  // The conference DACTE of the CT-e left under keys 5 and 25, set by the CT-e report's unit.
  std::function<void()> previewDacteConferencia;

  // ---- the user's printer preference, the form's close, the access key's pop-up and the
  // romaneio grid's export (U_eDocPreferencias.cpp)
  void criarPreferenciaImpressao();
  void carregarPreferenciaImpressao();
  void CheckUtilizaImpressaoEdocClick(TObject* Sender);
  void carregarImpressorasEdoc();
  void ComboBoxImpressorasCloseUp(TObject* Sender);
  void Q_UsuarioPreferenciasAfterInsert(TDataSet* DataSet);
  void Q_UsuarioPreferenciasAfterPost(TDataSet* DataSet);
  void salvarPreferenciaImpressao();
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  void FormClose(TObject* Sender, TCloseAction& Action);
  // The printer the document server prints on: the chosen one while the box is ticked and
  // the choice is not the list's first entry; empty for the server's default.
  QString obterImpressoraEdoc() const;
  void DBText4Click(TObject* Sender);
  void CopiarChaveAcesso1Click(TObject* Sender);
  void btnExportaRomaneioExcelClick(TObject* Sender);
  // Some order of the romaneio sold lots from an entry stock row whose product's material has an
  // EFD item type.
  static bool romaneioPossuiTipoItemEFD(int sequencial_romaneio);
  TQuery* Q_UsuarioPreferencias = nullptr;
  TUpdateSQL* UPD_UsuarioPreferencias = nullptr;
  TPopupMenu* ppChaveAcesso = nullptr;
  TMenuItem* CopiarChaveAcesso1 = nullptr;
  TControl *DBText4 = nullptr, *DBText18 = nullptr;

  // ---- delivery receipts and the stub list (U_eDocComprovantes.cpp)
  void btnComprovanteClick(TObject* Sender);
  void imprimeComprovante(int linhas, bool visualizar);
  void imprimirRelacaoCanhotos(bool visualizar);
  static int documentoSemValidadeFiscal(double id_nota_fiscal);
  // The receipt report (`ppComprovante`) and the stub list (`ppCanhotos`).
  TppReport& relatorioComprovante();
  TppReport& relatorioCanhotos();

  // ---- the freight letter of subcontracted CT-e and its incoming invoice (U_eDocCartaFrete.cpp)
  // The letters of the selected CT-e, printed (true) or previewed; first prints are registered.
  void imprimeCartaFrete(bool p_imprimir);
  // The incoming invoices of the letters of the last print run (first prints, and reprints of
  // letters still without one).
  void geraNotaEntradaCartaFrete();
  TppReport& relatorioCartaFrete();
  TQuery* Q_CartaFrete();
  TQuery* Q_CartaFreteImpressa();
  // The CT-e documents dialog of "Documentos" on the CT-e, trip and MDF-e pages (the CT-e ids
  // under key 16); set by the dialog's unit.
  std::function<void()> imprimirDocumentosCTe;

  // ---- the fuel orders of the trips of the selected CT-e (U_eDocCartaFrete.cpp)
  // Printed on the application's printer without a dialog (true) or previewed with the action
  // buttons off; the CT-e go under key 5. Nothing found: a warning, nothing printed.
  void previewAbastecimentoViagem(bool p_imprimir);
  TppReport& relatorioAbastecimento();
  TQuery* Q_CTE_Viagem_Abastecimento();

  // ---- "Documentos": the voucher, the missing stubs, the NFS-e e-mails (U_eDocDocumentos.cpp)
  // The unused vouchers of the NF-e's customer's return occurrences; false when none.
  bool previewVoucher(double id_nota_fiscal);
  // The invoices of the romaneios' customers whose stub is overdue; false when none or off.
  bool previewCanhotosPendentes();
  TppReport& relatorioVoucher();
  TppReport& relatorioCanhotosPendentes();
  // One e-mail per NFS-e of `query` through the server's NFS-e mail.
  void gerenciaEnvioemailsNFSe(TQuery& query);

  // ---- operations on the selection
  TDBGrid* gridAtiva() const;
  void verificaSelecaoExportaXml(TQuery& query);
  void verificaSelecaoReenviarEmail(TQuery& query);
  void verificaSelecaoCancelamento(TQuery& query);
  void verificaSelecaoCancelamentoCTe(TQuery& query);
  void verificaSelecaoObservacoes(TQuery& query);
  void verificaSelecaoAutorizada(TQuery& query);
  void verificaSelecaoFaturamento(TQuery& query);
  void gerenciaExportacao(TQuery& query, const QString& caminho);
  void gerenciaReenvioemails(TQuery& query);
  void gerenciaCancelamento(TQuery& query);
  void gerenciaCancelamentoCTe(TQuery& query);
  void gerenciaObservacoes(TQuery&) {}
  // The observations editor over the first selected NF-e's text.
  void observacoes();
  // The editor over the observations row of one document (the other ids Null), in its situation.
  void editarObservacoes(const QString& situacao, const Variant& id_nota_fiscal, const Variant& id_cte,
                         const Variant& id_mdfe);
  void Q_RomaneioAfterOpen(TDataSet* DataSet);
  // "Desfazer Faturamento" of the romaneio page: each ticked order's invoicing undone in its own
  // transaction, its retained ICMS-ST given back.
  void btnDesfazerClick(TObject* Sender);
  int excluirControleIcmsStRetido(const QString& sequencialNotaSaida);
  QString obterXmlCancelamentoDestinatario(const QString& chave);

  // ---- cancellation, e-mail and XML of authorised NF-e at the server
  void cancelarNFe(const QString& chave, double id);
  TRetornoManager validaRetornoCancelamento(const QString& retorno, double id_nota, const QString& chave_acesso);
  void enviarEmailNFe(const QString& chave, const QString& nome, const QString& numero, double id_entidade);
  void exportarXMLDocumento(const QString& chave, const QString& pasta, double id);
  // The server's XML of a document by its key (tipo: "nfe", "mdfe") saved as pasta/key.xml.
  void exportarXMLChave(const QString& tipo, const QString& chave, const QString& pasta);
  // One e-mail of a document to one address through the server's tipo/email; the answer.
  QString postarEmail(const QString& tipo, const QString& destinatario, const QString& chave, const QString& assunto,
                      const QString& texto);
  // The first MDF-e listing the document (one id 0) is neither in typing nor cancelled; its
  // situation's words in `descricao`.
  bool existeMDFeAtivoDocumento(double id_cte, double id_nota_fiscal, QString* descricao = nullptr);
  // The print panel's "Integral" (0) and "Formulário" (1).
  void cancelarImpressao(int pImprime);
  void habilitaControlesImpressao(bool habilitar, bool habilitarCasoException);
  void cancelarNotaFormulario(double id);
  // The outgoing invoice of the NF-e belongs to an order with a return-occurrence report.
  static bool VerificaBO(int AID_NFe);
  void verificarDataFaturamentoRomaneio();
  // The flag the cancellation check hands to the cancellation dialog ("1": an outgoing document).
  QString vNotaSaidaCancelamento;
  // "Documentos": the duplicate statement chosen by the company's line of business, for the
  // installation's duplicate layouts.
  QString sql_impressao_duplicata;
  int V_QtdeReentradaSelecionado = 0;
  int v_sequencial_romaneio_selecionado = 0;

  // ---- selection on the grid pages
  void b_SelecionarTodosClick(TObject* Sender);
  void b_DesmarcarTodosClick(TObject* Sender);
  void b_InverterSelecaoClick(TObject* Sender);
  void marcarOrdemCompra(int valor);
  void marcarRomaneio(int valor);
  void marcarViagem(int valor);
  void marcarCTe(int valor);
  void inverterOrdemCompra();
  void inverterRomaneio();
  void inverterViagem();
  void inverterCTe();

  // ---- state (the Part's fields)
  QString vIdentificador;
  int vParametroDataFaturamento = 0;
  QString vDataFaturamento;
  int vCodigoEmpresa = 0;
  // The company this manager works for: vCodigoEmpresa, else its current document's.
  int empresaGerenciador() const;
  double FEmitente_CTe = 0;
  bool FSemControle = false;
  QString FSQLPlugBoleto;
  bool utilizaSistemaMonitoramento = false;
  bool utilizaIntegracaoSafeTrace = false;
  bool V_ValidaSigSifApuracaoFechamentoAbate = false;
  bool V_ExistGuiaRecolhimento = false;
  bool vPermiteContigenciaFSDA = false;
  // The pallet-voucher preview of an NF-e after a send, set by the voucher report's unit; a
  // failure there never stops the send.
  std::function<void(double id_nota)> visualizarValePallet;

  // ---- components
  TQuery *Q_Parametros, *Q_ParametrosVendas, *Q_ParametrosPlugBoleto, *Q_NFe, *Q_NotasDestinadas, *Q_OrdemCompra,
      *Q_Romaneio, *Q_Cte, *Q_Viagem, *Q_NFSe, *Q_MDFe;
  TDataSource *DS_NFe, *DS_NotasDestinadas, *DS_OrdemCompra, *DS_Romaneio, *DS_Cte, *DS_Viagem;
  // The observation text of a document by kind ("ne", "ns", "ct", "mdf"); edited, never applied.
  TQuery* Q_Observacoes;
  TDataSource* DS_Observacoes;
  TPageControl* PageControl1;
  TTabSheet *TabSheetNFe, *TabSheetCTe, *TabSheetNFSe, *TabSheetRomaneio, *TabSheetOrdemCompra, *TabSheetViagem,
      *TabSheetMDFe, *TabSheetDFe;
  TDBGrid *DBTVOrdemCompra, *DBTVRomaneio, *cxGridDBTViagem, *cxGridDBTCTeAvulso;
  TGroupBox* GroupBoxCancelamento;
  TPanel *Panel1, *Panel4, *Pnl_Impressao, *pnlVerificaCertificado, *pnlAlerta, *pnlStatusComunicacaoManager;
  TLabel *lblOperacoes, *lblExtras, *lblImpressao, *lblInfoCertificado, *lblDataCertificado, *lblInfoDataCertificado,
      *lblAmbiente, *lblScan, *lblSefaz, *lblTextoDocumentosPendentes;
  TButton *btnEnvia, *btnResolve, *btnCancela, *btnImprime, *btnPreview, *btnReenvia, *btnExporta, *btnInutiliza,
      *btnDocumentos, *btnCertificados, *btnComprovante, *btnEncerra, *btnMonitoramento, *btnTermoCompromisso,
      *btnObservacoesRomaneio, *btnObservacoesCompraGado, *btnAtualizaStatus, *btnContingencia;
  TButton *b_SelecionarTodos, *b_DesmarcarTodos, *b_InverterSelecao, *btnExportarExcel, *btnDesfazer;
  TButton *btnImprimeFormulario, *btnIntegral, *btnFormulario, *btnComprovanteImpressao, *btnDocumentosImpressao;
  TGroupBox *GroupBoxEdoc, *GroupBoxMotivoContingencia, *GroupBoxProgresso;
  TComboBox *comboModo, *ComboBoxMotivoContingencia, *ComboBoxImpressoras;
  TCheckBox* CheckUtilizaImpressaoEdoc;
  TRichEdit* RichProgresso;
  TMemo* MemoMensagemFalhaComunicacao;
  TTimer *TimerStandBy, *TimerAtualizaStatus;
  TPanel* pnlAlertaVermelho;
  // The NF-e page's authorisation row ("Protocolo", "Feito por"), hidden by the print panel's
  // cancellation in favour of the cancellation group.
  TPanel* PnlProtocolo = nullptr;

  TQuery *Q_NotasPlugBoleto, *Q_NotaSaidaPlugBoleto, *Q_SolicitaPlugBoleto, *Q_Obs_Bancos;

  // ---- point-of-sale coupons (U_eDocCupom.cpp, U_eDocCupomOperacoes.cpp): the NFC-e and the
  // coupon as NF-e, for the point-of-sale programs; every coupon query on their connection.
  void setarParametrosEDocNFCe(int empresa, TTipoConexao tipoConexao, double Sequencial_PDV,
                               TOrigemEnvio_Log Origem_Envio_log);
  bool EnviarNFCe(double idCupom, TRichEdit* mmFita, const TFormaEmissao& FormaEmissaoSelecionada, TTipoEnvioNFCe TipoEnvio);
  QString ResolverNFCe(double id_cupom, const QString& chave_Acesso, TRichEdit* mmFita, TTipoEnvioNFCe TipoEnvio);
  TRetornoManager ConsultarNFCe(double id_Cupom, const QString& chave_Acesso, TRichEdit* mmFita, TTipoEnvioNFCe TipoEnvio);
  void CancelarNFCe(double id_Cupom, const QString& chave_Acesso, const QString& Justificativa, TRichEdit* mmFita,
                    const QString& UserName, TTipoEnvioNFCe TipoEnvio);
  void DescartarNFCe(double id_cupom, const QString& chave_Acesso, TRichEdit* mmFita, TTipoEnvioNFCe TipoEnvio);
  TRetornoManager InutilizarNFCe(const QString& Serie, const QString& NotaIni, const QString& NotaFin, const QString& motivo,
                                 bool MostrarExcecao, TTipoEnvioNFCe TipoEnvio);
  void EnviarEmailNFCe(double idCupom, const QString& Emails, const QString& Chave_Acesso, TRichEdit* mmFita,
                       TTipoEnvioNFCe TipoEnvio);
  void ImprimirNFCe(const QString& chave_acesso, TRichEdit* mmFita);
  void PreviewNFCe(const QString& chave_acesso, TRichEdit* mmFita);
  QString ImprimirNFe_NFCeManagerEdoc(const QString& ID_CUPOM, const QString& chave_acesso, TTipoEnvioNFCe TipoEnvio,
                                      const QString& TipoImpressao);
  void RecuperarXMLNFCe(const QString& chave_acesso, TRichEdit* mmFita, double id_Cupom, TTipoEnvioNFCe TipoEnvio);
  void CarregarMotivosContingenciaNFCe(TComboBox* Combo);
  TStatusNFCe ConsultarStatusNFCe(TRichEdit* mmFita);
  TStatusNFCe ConsultarStatusNFe(TRichEdit* mmFita);
  TStatusNFCe ValidarStatusNFCe(const QString& retorno) const;
  double GerarNFCeNumeroLote(TTipoEnvioNFCe TipoEnvio);
  void RegistrarLogNFCe(const QString& Ocorrencia, TRichEdit* mmFita, double idCupom);
  void enviarCupomComoNFCe(TRichEdit* mmFita, const TFormaEmissao& FormaEmissao, TRetornoManager& r, TTipoEnvioNFCe TipoEnvio,
                           double idCupom);
  void enviarCupomComoNFe(TRichEdit* mmFita, const TFormaEmissao& FormaEmissao, TRetornoManager& r, TTipoEnvioNFCe TipoEnvio,
                          double idCupom);
  void consultarNFCePorChave(const QString& chave, double idCupom, TTipoEnvioNFCe TipoEnvio, TRetornoManager& r);
  void interpretarRetornoNFCe(const QString& linha, double idCupom, TRetornoManager& r);
  void aplicarRetornoNFCe(TRetornoManager& r, TRichEdit* mmFita, TTipoEnvioNFCe TipoEnvio);
  void setarSituacaoNFCeAutorizada(const TRetornoManager& r);
  void setarSituacaoNFCeDenegada(double idCupom);
  void setarSituacaoNFCeDigitacao(double idCupom);
  void setarSituacaoNFCeProcessamento(double idCupom);
  void setarProtocoloCancelamentoNFCe(double idCupom, const QString& protocolo);
  bool validarSituacaoNFCe(double idCupom, const QString& operacao, const TFormaEmissao& forma);
  bool existeFechamentoCaixa(double idCupom);
  void gerarNFCe(TNFCe& nfce, TRichEdit* mmFita);
  void gravarTX2NFCe(const TNFCe& nfce);
  void GravarXMLRetornoSefaz(const QString& XMLEnvio_RetornadoSEFAZ, const QString& RetornoSEFAZ, double id_cupom);
  void setarSituacaoCupomCancelado(const QString& data, const QString& motivo, const QString& usuario, double idCupom);
  TDateTime fDataServidor();
  TDateTime ServerDate();
  void atualizarDataEmissaoCupom(double idCupom);
  TRetornoManager tratarRetornoContingenciaNFCe(const QString& chave, const QString& resposta, const QString& modo,
                                                TTipoEnvioNFCe TipoEnvio, double idCupom);
  QString obterDescricaoSituacaoNFCe(const QString& situacao);
  void AtualizarTipoEmissaoPDVs(const QString& TipoEmissao, TTipoConexao TipoConexao, double Codigo_Empresa,
                                const QString& Motivo_Contingencia, TDateTime Data_Contingencia);
  void InserirLogTipoEmissao(double SequencialPDV, const QString& TipoEmissao, double IdUsuario, double CodigoEmpresa,
                             const QString& Motivo, const QString& Usuario, const QString& ContingenciaForma,
                             TTipoConexao TipoConexao);
  // The coupon re-send after asking the server, and the rejections that reopen the offline
  // contingency (U_eDocCupomOperacoes.cpp).
  bool ReenviarNFCe(double idCupom, TRichEdit* mmFita, const TFormaEmissao& FormaEmissaoSelecionada, const QString& UserName,
                    TTipoEnvioNFCe TipoEnvio, int docPendente);
  void TratarRejeicaoManagerNFCe(const QString& retorno, double idCupom);
  // CF-e SAT coupons through the point of sale's fiscal-manager service (U_eDocCupomSAT.cpp).
  TRetornoManager EnviarCFeSAT(double id_Cupom, TRichEdit* mmFita, const TFormaEmissao& FormaEmissaoSelecionada,
                               TTipoEnvioNFCe TipoEnvio);
  bool ReenviarCFe(double idCupom, TRichEdit* mmFita, const TFormaEmissao& FormaEmissaoSelecionada, const QString& UserName,
                   TTipoEnvioNFCe TipoEnvio);
  void CancelarCFe(double id_Cupom, const QString& chave_Acesso, const QString& Justificativa, TRichEdit* mmFita,
                   const QString& UserName, TTipoEnvioNFCe TipoEnvio);
  // The e-mail of an NF-e (nfe) or NFC-e by key; the answer unchecked.
  QString enviarEmailDocumento(const QString& destinatarios, const QString& chave, bool nfe);
  // The point of sale's parameter row (Q_Parametros_NFCe_DBE).
  TQuery* Q_Parametros_NFCe_DBE();
  // The coupon routines, lent this form's client, status label and progress log.
  edoc::TCupomEdoc& CupomEdoc();

private:
  void CriarQueriesPlugBoleto();
  bool NotaImportada() const;
  int UtilizaNFe() const;
  void AbrirParametros();
  void PreencherResultado(TNFe& r) const;
  void MarcarGrid(TQuery* q, const QString& campo, int valor, bool reabrir, int limite);
  void Mostrar();
  // The recipient lines of an NF-e or NFS-e; false when there is no address at all.
  static bool AdicionarDestinatarios(TStringList& tx2, const QString& dest, const QString& transp);
  void LayoutImpressao();  // a company without NF-e: the printed-invoice panel
  void LayoutServidor(int altura);
  void AbrirServidorNFe();
  void criarPaginasCTe();
  void criarAverbacaoCTe();
  void PrepararPaginaCTe(bool viagem);
  void criarBotoesViagem();
  // The print label's caption and place; without "Preview" the print button takes its place.
  void posicionarImpressao(const QString& rotulo, bool noLugarDoPreview);
  // Key 1 from the grid ticked, and the buttons by the kind of the last CT-e of the selection.
  void aplicarMarcacaoCTe(bool viagem);
  void AbrirServidorCTe(TQuery* pagina);
  std::vector<std::unique_ptr<TQuery>> consultasCTe_;
  // 1 or 0 marks every row of the page shown, -1 inverts.
  void Selecionar(int valor);
  std::unique_ptr<edoc::TClienteEdoc> cliente_;
  std::unique_ptr<edoc::TCupomEdoc> cupomEdoc_;  // after the client it borrows
  std::unique_ptr<TQuery> selecao_;
  std::map<const TComboBox*, std::set<int>> desabilitados_;
  struct Dados;
  std::unique_ptr<Dados> dados_;
  // The MDF-e page's own components, made with the page (U_eDocMDFe.cpp).
  void criarPaginaMDFe();
  struct DadosMDFe;
  std::shared_ptr<DadosMDFe> mdfe_;
  // The NFS-e page's own components, made with the page (U_eDocNFSe.cpp).
  void criarPaginaNFSe();
  struct DadosNFSe;
  std::shared_ptr<DadosNFSe> nfse_;
  struct Impressao;
  Impressao& impressao();
  struct Comprovantes;
  Comprovantes& comprovantes();
  cartafrete::TGerenciador gerenciadorCartaFrete();
  cartafrete::TCartaFrete& cartaFrete();
  std::shared_ptr<cartafrete::TCartaFrete> cartaFrete_;
  struct Documentos;
  Documentos& documentos();
  std::shared_ptr<Documentos> documentos_;
  cartafrete::TAbastecimentoViagem& abastecimento();
  std::shared_ptr<cartafrete::TAbastecimentoViagem> abastecimento_;
  std::shared_ptr<Comprovantes> comprovantes_;
  int idEntidadePreferencia_ = 0;
  // During an MDF-e send, the environment letter asked once for the lot's gates; empty
  // otherwise.
  QString letraAmbienteEnvioMDFe_;
  bool enviandoMDFe_ = false;
  std::shared_ptr<TUpdateSQL> updPreferencias_;
  std::shared_ptr<TQuery> qPreferencias_;
  std::shared_ptr<Impressao> impressao_;
  // The PDF the server renders at `caminho`, downloaded into the temporary folder as nome.pdf.
  QString baixarPdf(const QString& caminho, const QString& nome);
  // The downloaded files merged as prefixo + date and time; empty when none came.
  QString juntarBaixados(const TStringList& arquivos, const QString& prefixo);
  void mostrarConferencia(TppReport& relatorio);
};

// The newest manager form, while it exists.
extern TF_eDoc* F_eDoc;

// Makes the manager for the factory: frees the previous one (closed by then) first.
IImplementsEdoc* CriarTF_eDoc(TComponent* Owner);
