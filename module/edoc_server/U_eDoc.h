#pragma once
// The e-document manager of the companies whose MENSAGEIRO is "M": one form per use, on the
// documents of one business object (an NF-e, a cattle purchase order, the romaneios a
// caller lists), every tax-authority operation through the document server's client.
#include "module/edoc_control/U_ControleTipoDocumento.h"
#include "module/framework/C_SingleForm.h"
#include "platform/ui/Graphics.h"

#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <set>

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
class Variant;
struct TRetornoManager;
namespace edoc {
class TClienteEdoc;
}

// The stock-reclassification webhook of the integrations, installed by their unit; without it a
// post that is due fails with "Função ainda não instalada.".
class IReclassificacaoWebhook {
public:
  virtual ~IReclassificacaoWebhook() = default;
  // "OK" when posted (or nothing to post), else the error text.
  virtual QString Post_Reclassificacao(const QString& AId_Reclassificacao, const QString& AOperacao,
                                       const QString& ATipoReclassificacao, const QString& AJsonRetorno) = 0;
};
using TCriaReclassificacaoWebhook = std::function<std::unique_ptr<IReclassificacaoWebhook>()>;
void RegistrarReclassificacaoWebhook(TCriaReclassificacaoWebhook cria);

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

  // The motive list from the parameters: every non-blank piece, none selected.
  void carregarMotivosContingencia();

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
  QString extrairXMLProc(const QString& retorno) const;
  void atualizarNumeracaoNFe(TQuery& query);
  static int obterEmpresaNotaFiscal(double id_nota_fiscal);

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
  void aplicarRetornoNFe(TRetornoManager& r, bool permiteReenvio);
  void setarSituacaoNFeProcessamento(double id);
  void setarSituacaoNFeAutorizada(const TRetornoManager& r);
  void setarSituacaoNFeDenegada(double id);
  void setarSituacaoNFeDigitacao(double id);
  void gravarXMLNFe(const TRetornoManager& r);
  void validarRegraTransportadora(double id);
  void setarFormaEmissaoNFe(double id, int forma, const QString& motivo);
  qint64 gerarNumeroLote();
  bool verificaSelecaoEnvio(const QString& operacao);
  void reselecionarDocumentos(TDataSet* documentos);
  // The selected emission mode: its code and name.
  std::pair<int, QString> obterFormaEmissao() const;
  QString obterMotivoContingencia() const;
  TQuery* Q_NFeSelecionada() const { return selecao_.get(); }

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
  double FEmitente_CTe = 0;
  bool FSemControle = false;
  QString FSQLPlugBoleto;
  bool utilizaSistemaMonitoramento = false;
  bool utilizaIntegracaoSafeTrace = false;
  bool V_ValidaSigSifApuracaoFechamentoAbate = false;
  bool V_ExistGuiaRecolhimento = false;
  bool vPermiteContigenciaFSDA = false;

  // ---- components
  TQuery *Q_Parametros, *Q_ParametrosVendas, *Q_ParametrosPlugBoleto, *Q_NFe, *Q_NotasDestinadas, *Q_OrdemCompra,
      *Q_Romaneio, *Q_Cte, *Q_Viagem, *Q_NFSe, *Q_MDFe;
  TDataSource *DS_NFe, *DS_NotasDestinadas, *DS_OrdemCompra, *DS_Romaneio, *DS_Cte, *DS_Viagem;
  TPageControl* PageControl1;
  TTabSheet *TabSheetNFe, *TabSheetCTe, *TabSheetNFSe, *TabSheetRomaneio, *TabSheetOrdemCompra, *TabSheetViagem,
      *TabSheetMDFe, *TabSheetDFe;
  TDBGrid *DBTVOrdemCompra, *DBTVRomaneio, *cxGridDBTViagem, *cxGridDBTCTeAvulso;
  TGroupBox* GroupBoxCancelamento;
  TPanel *Panel1, *Panel4, *Pnl_Impressao, *pnlVerificaCertificado, *pnlAlerta, *pnlStatusComunicacaoManager;
  TLabel *lblOperacoes, *lblExtras, *lblImpressao, *lblInfoCertificado, *lblDataCertificado, *lblInfoDataCertificado,
      *lblAmbiente, *lblScan, *lblSefaz, *lblAlerta;
  TButton *btnEnvia, *btnResolve, *btnCancela, *btnImprime, *btnPreview, *btnReenvia, *btnExporta, *btnInutiliza,
      *btnDocumentos, *btnCertificados, *btnComprovante, *btnEncerra, *btnMonitoramento, *btnTermoCompromisso,
      *btnObservacoesRomaneio, *btnObservacoesCompraGado, *btnAtualizaStatus, *btnAlerta;
  TButton *b_SelecionarTodos, *b_DesmarcarTodos, *b_InverterSelecao, *btnExportarExcel;
  TButton *btnImprimeFormulario, *btnIntegral, *btnFormulario, *btnComprovanteImpressao, *btnDocumentosImpressao;
  TGroupBox *GroupBoxEdoc, *GroupBoxMotivoContingencia, *GroupBoxProgresso;
  TComboBox *comboModo, *comboMotivo, *comboImpressora;
  TCheckBox* chkUtilizarGerenciador;
  TRichEdit* RichProgresso;
  TMemo* MemoMensagemFalhaComunicacao;
  TTimer *TimerStandBy, *TimerStatus;

private:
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
  // 1 or 0 marks every row of the page shown, -1 inverts.
  void Selecionar(int valor);
  std::unique_ptr<edoc::TClienteEdoc> cliente_;
  std::unique_ptr<TQuery> selecao_;
  std::map<const TComboBox*, std::set<int>> desabilitados_;
  struct Dados;
  std::unique_ptr<Dados> dados_;
};

// The newest manager form, while it exists.
extern TF_eDoc* F_eDoc;

// Makes the manager for the factory: frees the previous one (closed by then) first.
IImplementsEdoc* CriarTF_eDoc(TComponent* Owner);
