#pragma once
// The e-document manager of the companies whose MENSAGEIRO is not "M": one modal form per
// use that signs and sends through the in-process components (NF-e, CT-e, MDF-e, NFC-e)
// and reaches the document server only for the server-side operations.
#include "module/edoc_control/U_ControleTipoDocumento.h"
#include "module/framework/C_SingleForm.h"
#include "platform/rtl/DateTime.h"
#include "platform/ui/Graphics.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <utility>

class TQuery;
namespace cartafrete {
class TCartaFrete;
class TAbastecimentoViagem;
}  // namespace cartafrete
namespace edocimp {
class ComprovanteEntrega;
class RelacaoCanhotos;
}
class TDataSet;
class TDataSource;
class TDBGrid;
class TDBText;
class TPageControl;
class TTabSheet;
class TPanel;
class TGroupBox;
class TLabel;
class TButton;
class TComboBox;
class TRichEdit;
class TMemo;
class TTimer;
class TPopupMenu;
class TMenuItem;
class TColumn;
class TppReport;
struct TCellLook;
struct TRetornoManager;
class TF_eDocNFeCancelamento;
namespace edoc {
class TClienteEdoc;
class TCupomEdoc;
}
namespace edoc::nfse {
class TServicoNFSe;
}
class TF_eDoc;
struct TStatusNFCe;
namespace vendor {
class TComponenteDFe;
class TComponenteNFe;
class TComponenteCTe;
class TComponenteMDFe;
class TComponenteNFCe;
}  // namespace vendor
class TStringList;

// An emission mode as the mode box gives it.
struct TFormaEmissao {
  short codigo = 0;
  QString descricao;
  QString MotivoContingencia;
};


class TF_eDoc_Nativo : public TF_Single_Form5, public IImplementsEdoc {
public:
  explicit TF_eDoc_Nativo(TComponent* AOwner = nullptr);
  ~TF_eDoc_Nativo() override;
  QString ClassName() const override { return QStringLiteral("TF_eDoc_Nativo"); }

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
  TDBGrid* gridAtiva() const;

  // ---- form
  void FormCreate(TObject* Sender) override;
  void FormShow(TObject* Sender) override;
  void FormClose(TObject* Sender, TCloseAction& Action);
  void PageControl1Change(TObject* Sender);
  void configuraAbaAtiva();
  // The closed MDF-e of the shipping list's master list or of the trip on the MDF-e tab,
  // shown when there is one.
  void habilitaEdocViagem(int sequencial_romaneio, int id_cte_viagem);
  // The CT-e of the shipping list on the trip tab, shown when there is one.
  void habilitaEdoc_Nfe_Cte(int sequencial_romaneio);
  // The trip of the shipping list's orders, when one has its CT-e: remembered and shown.
  void carregarViagemRomaneio(int SequencialRomaneio);
  // Off the shipping-list tab, another trip's row loads that trip's MDF-e.
  void Q_ViagemAfterScroll(TDataSet* DataSet);

  // ---- shared services of the form
  void exibirLog(const QString& texto, TColor cor);
  TQuery* queryDocumentoAtual() const;
  void abreParametros();
  void habilitaBotoes(bool Habilitar, bool ManterExtras);
  bool abaCTeAtiva() const;
  static double tipoDocumentoNota(double IdNota);
  static double empresaNota(double IdNota);
  static QString GetNomeDiretorioTemp();
  void carregaMotivosContingencia(const QString& Motivos);
  void selecionaImpressora();
  void validaException(const QString& retorno) const;
  static bool validaExceptionSemRetornarExcecao(const QString& retorno);
  // The document-server client from Q_Parametros; a blank setting stops the operation.
  void configurarClienteEdoc();
  edoc::TClienteEdoc& Cliente() { return *cliente_; }

  // ---- modes, service status, certificate, preferences
  void carregaModosNFe();
  void carregaModosCTe();
  void carregaModosMDFe();
  void consultarStatusServicoNFe();
  void consultarStatusServicoCTe();
  void consultarStatusServicoMDFe();
  void consultarStatusServicoNFCe();
  // The "Atualiza" button: the status of the tab shown; errors go to the log in red.
  void atualizarStatusFacade();
  // Both servers' NF-e status with the button's cool-down; nothing in FS-DA or EPEC.
  void consultarStatusNFe();
  // The CT-e and MDF-e status with the button's cool-down.
  void atualizarStatusCTe();
  void atualizarStatusMDFe();
  void VerificaVencimentoCertificado(const QString& tipo);
  bool verificaCertificadoVencido(const QString& retorno);
  void exibirFalhaComunicacao(bool Exibir, const QString& texto);
  void carregaPreferenciasUsuario();
  void cmbImpressorasCloseUp(TObject* Sender);
  void exibirAmbiente();

  // ---- emission mode, EPEC control, point-of-sale connection
  // The mode by the text the box shows: "FS-DA" 5, "SVC-AN" 6, "SVC-RS" 7, "EPEC" 4, else 1 "Normal".
  TFormaEmissao obterFormaEmissao() const;
  QString motivoContingencia() const;
  static bool permiteContingenciaFSDA(double codigo_empresa);
  // Arms TimerStandBy by the company's EPEC parameters; a missing interval warns and aborts.
  void HabilitarControleContingenciaEPEC(bool Habilitar);
  // In the normal mode with the EPEC control: the strip of NF-e still in EPEC.
  void TrataIndicadoresContingencia(const TFormaEmissao& Forma_Emissao);
  // SYSDATE over the point-of-sale connection; fDataServidor says "Erro ao buscar a Data Servidor".
  static TDateTime ServerDate();
  static TDateTime fDataServidor();
  static double empresaCupom(double IdCupom);

  // ---- the mode box and the mode switches
  // A pick that lands on a disabled entry goes back to the last accepted one (kept in Tag).
  void comboModoChange(TObject* Sender);
  // The refused FS-DA entry, else the question and the switch of the tab's component.
  void comboModoCloseUp(TObject* Sender);
  // A pick from the list: the change, then the close of the list.
  void comboModoSelect(TObject* Sender);
  // Background and text colour of one entry of the drawn box.
  std::pair<TColor, TColor> comboModoDrawItem(int indice, bool selecionado) const;
  // Marks the entry disabled (once) while FS-DA is not permitted and the permission has been read.
  void desabilitaItemModo(TComboBox* combo, int indice, bool desabilitar);
  bool itemModoDesabilitado(int indice) const;
  void pintaModos();
  void alterarModoFacade();
  void alterarModoNFe(const QString& descricao);
  void alterarModoMDFe(const QString& descricao);
  // Second entry "CONTINGENCIA" (2), else "NORMAL" (1).
  TFormaEmissao obterFormaEmissaoMDFe() const;
  // The CT-e mode by the entry's name: "FS-DA" 5, "SVC-RS" 7, "SVC-SP" 8, "EPEC" 2, "NFF" 3, else 1.
  TFormaEmissao obterFormaEmissaoCTe() const;
  void alterarModoCTe(const QString& descricao);
  bool abaMDFeAtiva() const;
  void btnContingenciaClick(TObject* Sender);
  void validarModo(const QString& retorno);
  static void setarFormaEmissao(double id_nota, int forma_emissao, const QString& justificativa);

  // ---- replies and document states
  static QString descricaoSituacaoNFe(const QString& situacao);
  // The read reply (raw code in `situacao`, reason in `descricaoSituacao`) as a result record.
  static TRetornoManager normalizarRetorno(const TRetornoManager& lido, double id_documento);
  static TRetornoManager interpretarRetornoContingencia(double id_documento, const TRetornoManager& lido, bool,
                                                        const QString& descricaoFormaEmissao);
  static void setarSituacaoNFeProcessamento(double id);
  // Writes only for the letter "A".
  static void setarSituacaoNFeAutorizada(double id, const QString& situacao, const QString& protocolo,
                                         const QString& dataAutorizacao);
  static void setarSituacaoNFeDigitacao(double id);
  static void setarSituacaoNFeDenegada(double id);
  static void setarSituacaoNFeImpressa(double id);
  void aplicarSituacaoNFe(const TRetornoManager& retorno, bool reenvio);
  void exibirRetorno(const TRetornoManager& retorno, const QString& tipo);
  // The consultation reader; a reply it refuses that holds "cStat" is read between the tags.
  static TRetornoManager lerRetornoSincrono(const QString& retorno, double id_documento);
  TRetornoManager consultarNFe(const QString& chave, double id_documento);
  // Applies and logs one result; an error goes to the log in red.
  TRetornoManager resolverNFe(double id, const QString& chave, const TRetornoManager& retorno);
  static void Registra_Log_Retorno(const QString& form, const QString& action, const QString& obs);
  // The single re-send of an EPEC document still in processing (filled by the send).
  std::function<void(const QString& id, const QString& chave)> ReenviarNFe;
  // A lot of one for an NF-e issued in EPEC (filled by the send).
  std::function<void(double id)> TransmitirLoteNFe;
  // What follows a resolve: slips, card sales and the outside services' steps.
  std::function<void(TQuery* notas)> AposResolverNFe;
  static void gravarArquivoNFe(double id, const QString& xml);
  static void gravarNumeroRecibo(double id, const QString& recibo);
  // Checks the selection before a send ("E") or a resolve ("R"); each refusal warns.
  bool verificaSelecaoOperacao(const QString& operacao);
  void remarcaSelecaoNFe(TQuery* Q_Notas);
  void resolverNFeFacade(TQuery* Q_Notas);
  void btnResolveClick(TObject* Sender);

  // ---- sending NF-e (U_eDoc_NativoEnvio.cpp)
  void btnEnviaClick(TObject* Sender);
  // Checks, the lot, the steps after it; an error re-marks the selection and goes to the log in red.
  void enviarNFeSelecionadas(TQuery* Q_Selecao);
  // Stamps, builds, converts, signs and sends the lot and applies its replies; the last result.
  TRetornoManager transmitirLoteNFe(TQuery* Q_Selecao);
  // One document again on its own; its replies never send it again.
  TRetornoManager reenviarNFe(const QString& id, const QString& chave);
  void enviar_nfeEpec_completo(TQuery* q_notas);
  static void gravarArquivoTX2(const TNFe& nfe);
  // The NF-e as TX2 for the component, its text stored on the document.
  TNFe gerarTX2NFe(double id_nota);
  void atualizarNumeracaoDocumento(TQuery* Lista);
  void gravarImpressora();
  // A document-server status answer into the labels and the mode box; the mode's text.
  QString validarStatus(const QString& retorno);
  // The billing date of the shipping list's NF-e in the normal mode; a refusal warns and aborts.
  void verificaDataFaturamentoRomaneio();
  static void validarDataFaturamento(const QString& dataFaturamento, const QString& dataSaida, int codigoEmpresa);
  // The waits between receipt queries (milliseconds); tests replace it.
  std::function<void(int)> Aguardar;
  // Steps of other kinds around a send, filled where they are built; empty ones are skipped.
  struct TPassosEnvio {
    std::function<bool()> RemessaContaOrdemSemChave;          // the shipping list lacks the buyer's sale key
    std::function<void(TQuery*)> AntesTransmitirRomaneio;     // supplier pre-authorisation, card sales check
    std::function<void(TQuery*)> AposTransmitirRomaneio;      // supplier billing and slips, card sales update
    std::function<void(TQuery*)> GerarBoletosEnvio;
    std::function<void(double id_nota)> ValePallet;           // preview of the pallet vouchers
    std::function<void()> EnviarXMLViagemMonitoramento;
    std::function<void()> EnviarXMLSafeTrace;
    std::function<void(TQuery*)> IntegracaoMonitoramento;     // the trip-monitoring integration
    std::function<void(TQuery*)> EnviarEmailTransportadora;
    std::function<void(TQuery*)> ArquivosEmbarque;            // the customers' shipping files
    std::function<void(TQuery*)> EmailBoletos;
  } Passos;

  // ---- documents, slips and the steps around a send (U_eDoc_NativoPassos.cpp,
  // U_eDoc_NativoDocumentos.cpp)
  // The form's own steps into Passos and AposResolverNFe.
  void configurarPassos();
  // "PG" when the default account is bound to the registration service, else its TIPO_REMESSA,
  // "SM" when empty.
  QString tipoRemessaContaPadrao();
  // The slips of the authorised documents of Lista by the module's own path; never raises.
  void gerarBoletosNotas(TQuery* Lista, int Operacao);
  bool verificarHomologacaoBoletos();
  // The pending-slips question: false only for "Cancela" (2); `resposta` gets 6, 7 or 2.
  bool confirmarBoletosPendentes(int* resposta);
  void registrarBoletosPlugBoleto();
  void imprimirBoletosRegistrados();
  void gerarNossoNumeroTitulo(int sequencial_titulo_receber);
  void reabrirNotasPlugBoleto();
  void reabrirParametrosPlugBoleto();
  void fecharConsultasPlugBoleto();
  void validarPreAutorizacoesSupplierPay();
  void enviarFaturamentoSupplierPay();
  void solicitarBoletosSupplierPay();
  void consultarPagamentosCartao();
  void capturarTransacoesCartao();
  // The shipping list is an account-and-order remittance still without the buyer's sale key.
  bool romaneioSemChaveAdquirente(int SequencialRomaneio);
  static int parametroCredPresumido(int codigo_empresa);
  void gerarBoletosEnvio(TQuery* Lista);
  void enviarXMLViagemMonitoramento();
  void enviarXMLSafeTrace();
  void enviarIntegracaoMonitoramento();
  void btnDocumentosClick(TObject* Sender);
  void btnGerarBoletoClick(TObject* Sender);
  // The trip tab's CT-e: their billing undone in the database, their observations edited.
  void btnDesfazerFaturamentoCTeClick(TObject* Sender);
  void btnObservacoesViagemClick(TObject* Sender);
  void desfazerFaturamentoCTe(int IdViagem, int IdCTe);
  void verificaSelecaoObservacoesCTe(TQuery* Selecao);
  void BtnMonitoramentoClick(TObject* Sender);
  void btnExportaRomaneioExcelClick(TObject* Sender);
  void btnTermoCompromissoClick(TObject* Sender);
  void previewValePallet(double id_nota_fiscal);
  // The CT-e and MDF-e companions of "Documentos" (the freight-letter dialog); empty: not installed.
  std::function<void()> DocumentosCTe;

  // ---- the freight letter and the trip's refuelling orders (U_eDoc_NativoCartaFrete.cpp)
  // Called by the CT-e documents dialog through the global instance: printed (true) or previewed.
  void imprimeCartaFrete(bool p_imprimir);
  void previewAbastecimentoViagem(bool p_imprimir);
  // After the documents dialog: the incoming invoices of the letters of its last run.
  void geraNotaEntradaCartaFrete();
  void registraEmissaoCartaFrete(double sequencial_carta_frete);
  void reimprimeCartaFrete(bool p_imprimir);
  void imprimeSegundaViaCartaFrete(bool p_imprimir);
  void verificaCabecalhoCartaFrete();
  void exibeCabecalhoCartaFrete();
  void ppCartaFreteBeforePrint();
  cartafrete::TCartaFrete& cartaFrete();
  cartafrete::TAbastecimentoViagem& abastecimento();
  // `FORMATO` of a customer's shipping-file layout into `Formato`; empty when it does not exist.
  static void formatoLayoutArquivo(QString& Formato, double IdLayout);
  QString sql_impressao_duplicata;
  struct TDocumentos;
  TDocumentos& documentos();

  // ---- e-mail and XML export (U_eDoc_NativoEmail.cpp)
  void enviarEmailDestinatario(const QString& chave, bool exibir, const QString& xml, double codigo_empresa,
                               const QString& nome_dest, const QString& numero, double id_entidade_dest);
  // Walk from the current row; a document out of A and C is listed in the warning and aborts.
  void verificaSelecaoExportaXml(TQuery* Q_Selecao);
  void verificaSelecaoReenviarEmail(TQuery* Q_Selecao, bool pEnviandoAposAutorizacao);
  void gerenciaReenvioemails(TQuery* Q_Selecao, bool pEnviandoAposAutorizacao);
  void gerenciaExportacao(TQuery* Q_Selecao, const QString& caminho);
  // The stored XML of the document as <folder>/<key's digits>.xml.
  void recuperarXML(const QString& chave, const QString& caminho, double id);
  void exportarXmlFacade();
  void reenviarEmailFacade();
  void btnExportaClick(TObject* Sender);
  void btnReenviaClick(TObject* Sender);

  // ---- carrier e-mail and the customers' shipping files (U_eDoc_NativoExpedicao.cpp)
  // The selection's shipping lists told to their carriers, each selected authorised invoice
  // with its XML and DANFE.
  void EnviarEmailTransportadora(TQuery* Q_Selecao);
  // The shipping-file e-mail of one address; sets vExisteAutoTexto.
  void enviarEmailArquivoExpedicao(const QString& Arquivo, const QString& Destinatario, double CodigoEmpresa,
                                   const QString& NaoUsado, const QString& Chave);
  void enviarArquivosExpedicao(TQuery* Q_Selecao);
  void gerarArquivoExpedicao(TDataSet& campos, const QString& numero_documento, double codigo_empresa,
                             const QString& nome_dest, double id_layout, double id_nota_fiscal, double id_entidade_dest);
  bool vExisteAutoTexto = false;
  int vArquivoExpedicaoGerado = 0;  // 1 after the last NF-e's file was produced

  // ---- printing and preview (U_eDoc_NativoImpressao.cpp)
  TQuery* selecionarMDFe();
  // From the current row: every document authorised or issued in contingency, else a warning.
  void verificaSelecaoAutorizada(TQuery* Q_Selecao);
  void imprimeFacade();
  void previewFacade();
  void previewNFe();
  void previewNFSe();
  void previewCTe();
  void previewMDFe();
  // The imported incoming document of the DFe tab by vTipo: "Imprimir", "Visualizar", "Exportar".
  void executarOperacaoDFe();
  QString vTipo;
  static void setarXmlCTe(double id_cte, const QString& xml);
  static void setarXmlMDFe(double id_mdfe, const QString& xml);
  void btnImprimeClick(TObject* Sender);
  void btnPreviewClick(TObject* Sender);
  // Checks the selection is authorised, then each document's certificate and guide dialog.
  void BtnCertificadosClick(TObject* Sender);
  // The print panel's "Imprime": the invoices on pre-printed paper through their category's layout.
  void btnImprimeNotaClick(TObject* Sender);
  struct TImpressaoNativo;
  TImpressaoNativo& impressao();
  // The delivery receipt, made at the first and kept with the form (its logo loads once).
  edocimp::ComprovanteEntrega& comprovanteEntrega();
  // The stub list, the one both managers print.
  edocimp::RelacaoCanhotos& relacaoCanhotos();

  // ---- cancellation writes
  // What the cancellation dialog captured for the next cancellation.
  struct TInfoCancelamento {
    QString justificativa;
    int reimprime = 0;
    QString motivo;
    double id_recepcao_fisica = 0;
    double sequencia_pedido_destino = 0;
    bool vVariosDocumentosComLeitor = false;
  } InfoCancelamento;
  void cancelarNFeBanco(double id, const QString& dataCancelamento);
  void setarSituacaoNFeCancelada(double id, const QString& protocolo, const QString& dataCancelamento,
                                 const QString& xml);

  // ---- cancellation, voiding, observations, undoing a billing (U_eDoc_NativoCancelamento.cpp,
  // U_eDoc_NativoFaturamento.cpp)
  void btnCancelaClick(TObject* Sender);
  void cancelarFacade();
  void verificaSelecaoCancelamento(TQuery* Q_Selecao);
  void gerenciaCancelamento(TQuery* Q_Selecao);
  void cancelarNFe(double id);
  void cancelarNotaImpressa(double id);
  void InformacoesDoCancelamento(TObject* dialogo);
  void dadosCancelamento(const QString& justificativa, const QString& motivo, bool confirmado, double pedidoDestino,
                         double recepcaoFisica, int reimprime);
  TRetornoManager validaRetornoCancelamento(const TRetornoManager& retorno);
  void cancelarImpressao(int pImprime);
  void habilitaControlesImpressao(bool Habilitar, bool HabilitarCasoException);
  void BtnCancelaIntegralClick(TObject* Sender);
  void BtnCancelaFormularioClick(TObject* Sender);
  void btnInutilizaClick(TObject* Sender);
  void inutilizarFacade();
  TRetornoManager InutilizarNFe(const QString& aAno, const QString& aCNPJCPF, const QString& aModelo, const QString& aSerie,
                                const QString& aNFIni, const QString& aNFFin, const QString& aJustificativa);
  void btnObservacoesCompraGadoClick(TObject* Sender);
  void btnObservacoesRomaneioClick(TObject* Sender);
  void observacoes();
  void verificaSelecaoObservacoes(TQuery* Q_Selecao);
  void btnDesfazerClick(TObject* Sender);
  // The ticked rows of the shipping-list (counting its re-deliveries) or purchase-order grid
  // into key 1.
  void registrarSelecaoRomaneio();
  void registrarSelecaoOrdemCompra();
  void verificaSelecaoFaturamento(TQuery* Q_Selecao);
  static void liberarControleICMSSTRetido(double sequencialNotaSaida);
  static void excluirControleICMSSTRetido(double sequencialNotaSaida);
  void registrarSelecaoGrade(TDBGrid* g, TQuery* q);
  static bool romaneioPossuiItemContaCorrente(double SequencialRomaneio);
  static void enviarReclassificacaoEstoque(const QString& AId_Reclassificacao, const QString& AOperacao);
  static bool VerificaBO(double id_nota_fiscal);
  static int geraDocumentoSemValidadeFiscal(double id_nota_fiscal);
  static bool titulosReceberBaixados();
  static bool existeTituloSemBoleto();
  static bool existeTituloCTeRecebido(double id_cte);
  // The situation description of the MDF-e that holds the document and is neither D nor C.
  static bool documentoVinculadoMDFe(double id_nota_fiscal, double id_cte, QString* descricao);
  // The credit service's billing of an NF-e cancelled after its authorisation.
  void cancelarFaturamentoSupplierPay(double id_nota_fiscal);
  // The monitoring service's trips of the cancelled NF-e's shipping lists.
  void cancelarIntegracaoViagem();
  bool vCancelamentoConfirmado = false;  // the dialog's OK, kept past its release
  TF_eDocNFeCancelamento* FDialogoCancelamento = nullptr;  // while a cancellation runs
  QString vUltimoRetornoCancelamento;

  // ---- CT-e (U_eDoc_NativoCTe.cpp, U_eDoc_NativoCTeOperacoes.cpp)
  // True for an empty text or one of the 28 codes (by the position of its first occurrence).
  static bool ufValida(const QString& uf);
  // The CT-e's TX2 into cte.CTe, its key rewritten, the text stored in ARQUIVO_TX2.
  void gerarTX2CTe(TCTe& cte);
  // Vehicle and ICMS fields; every error a red line; false when there was one.
  bool validarTagsCTe(const QString& chave, double id_cte);
  static void setarTX2CTe(const TCTe& cte);
  static void setarSituacaoCTeProcessamento(double id_cte);
  static void setarSituacaoCTeDigitacao(double id_cte);
  static void setarSituacaoCTeDenegado(double id_cte);
  static void setarSituacaoCTeAutorizado(const TRetornoManager& r);
  static void setarSituacaoCTeCancelado(double id_cte, const QString& chave_acesso, const QString& tipo,
                                        const std::shared_ptr<TStringList>& pXmlCancelamento, const QString& pDataCancelamento);
  QString validaRetornoCancelamentoCTe(const QString& p_numero_protocolo, const QString& p_codigo_retorno_sefaz,
                                       const QString& p_mensagem_cancelamento, const QString& p_justificativa_cancelamento,
                                       double id_cte, const QString& pDataCancelamento);
  void setarFormaEmissaoCTe(TCTe& cte);
  void aplicarSituacaoCTe(const TRetornoManager& r, bool digitacao);
  static double documentoEmitidoForaSistemaCTe(double id_cte);
  bool validaOperacaoCTe(const QString& operacao);
  void enviarCTe(TQuery* sel);
  void transmitirCTe(TQuery* sel, TRetornoManager& retorno);
  // The synchronous reply of one CT-e read, its XML stored, its state applied and logged.
  TRetornoManager aplicarRespostaEnvioCTe(const TCTe& cte, const QString& resposta, const QString& modo);
  void resolverCTeFacade(TQuery* sel);
  void resolverCTe(double id_cte, const QString& chave, TRetornoManager& retorno);
  // A CT-e sent in EPEC, its EPEC registered, to the normal authoriser with the key and
  // emission type it went with (Resolve in the normal mode).
  void transmitirCTeEPEC(double id_cte, const QString& chave, TRetornoManager& retorno);
  void consultarCTe(const QString& chave, TRetornoManager& retorno, double id_cte);
  void exibirRetornoCTe(const TRetornoManager& r);
  void remarcaSelecaoCTe(TQuery* sel);
  void ordenarGradeCTe(TDBGrid* grade, TColumn* coluna);
  QString retornaModoCTe();
  void btnAverbarSeguroClick(TObject* Sender);
  void averbarSeguroCTe(TQuery* sel);
  void processarAverbacaoCTe(TQuery* q);
  TQuery* selecionarCTeAverbacaoPendente();
  void verificaSelecaoExportaXMLCTe(TQuery* sel);
  void verificaSelecaoReenviarEmailCTe(TQuery* sel, bool pEnviandoAposAutorizacao);
  void gerenciaReenvioEmailsCte(TQuery* sel, bool pEnviandoAposAutorizacao);
  void enviarEmailCTe(const QString& chave, bool exibir, const QString& xml, double codigo_empresa, const QString& nome,
                      const QString& numero, double id_entidade);
  void gravaArquivoXmlCTe(const QString& nome, const QString& pasta, const QString& xml);
  void verificaSelecaoCancelamentoCTe(TQuery* sel);
  static void cancelarCTeBanco(double id_cte, const QString& dataCancelamento);
  void cancelarFacadeCTe();
  // The cancellation dialog of the current document's company, open while `cancelar` runs.
  void comDialogoCancelamento(const std::function<void()>& cancelar);
  void gerenciaCancelamentoCTe(TQuery* sel);
  void cancelarCTe(double id_cte);
  void prcInutilizarCTe();

  // ---- MDF-e (U_eDoc_NativoMDFe.cpp, U_eDoc_NativoMDFeEventos.cpp)
  TDateTime dataVigenciaNotaTecnicaMDFe(const QString& nota, double versao, int id_mdfe);
  bool notaTecnicaVigenteMDFe(const QString& nota, double versao, int id_mdfe);
  bool notaTecnica2021001VigenteMDFe(int id_mdfe);
  // The manifest's TX2 into mdfe.MDFe with the lot number, its key rewritten, the text stored.
  void gerarTX2MDFe(TMDFe& mdfe, double numeroLote);
  static void setarTX2MDFe(const TMDFe& mdfe);
  static double proximoLoteMDFe();
  void setarFormaEmissaoMDFe(TMDFe& mdfe);
  static void setarSituacaoMDFeProcessamento(double id);
  static void setarSituacaoMDFeAutorizado(const TRetornoManager& r);
  static void setarSituacaoMDFeDenegado(double id);
  static void setarSituacaoMDFeCancelado(double id, const std::shared_ptr<TStringList>& xml, const QString& dataCancelamento);
  static void setarSituacaoMDFeDigitacao(double id);
  static void setarSituacaoMDFeEncerrado(const TRetornoManager& r);
  void aplicarSituacaoMDFe(const TRetornoManager& r, bool digitacao);
  void exibirRetornoMDFe(const TRetornoManager& r);
  bool validaOperacaoMDFe(const QString& operacao);
  void enviarMDFe(TQuery* sel);
  void transmitirMDFe(TQuery* sel, TRetornoManager& retorno);
  void consultarMDFe(const QString& chave, TRetornoManager& retorno, double id);
  void resolverMDFeFacade(TQuery* sel);
  void resolverMDFe(double id, const QString& chave, TRetornoManager& retorno);
  void remarcaSelecaoMDFe(TQuery* sel);
  void verificaSelecaoCancelamentoMDFe(TQuery* sel);
  void cancelarFacadeMDFe();
  void cancelarMDFe(TQuery* sel);
  void cancelarEventoMDFe(double id);
  QString validaRetornoCancelamentoMDFe(const QString& p_numero_protocolo, const QString& p_codigo_retorno_sefaz,
                                        const QString& p_mensagem_cancelamento, const QString& p_justificativa_cancelamento,
                                        double id_mdfe, const QString& pDataCancelamento);
  void btnEncerraClick(TObject* Sender);
  void encerrarFacade();
  void encerrarMDFes(TQuery* sel);
  void encerrarMDFe(double id);
  void btnInserirCondutorClick(TObject* Sender);
  void inserirCondutorMDFe();
  Variant pesquisarCondutorMDFe();
  void gravarCondutorMDFe(TQuery* condutor, double id);
  void verificaSelecaoObservacaoMDFe(TQuery* sel);
  void btnObservacaoMDFeClick(TObject* Sender);
  void verificaSelecaoExportaXMLMDFe(TQuery* sel);
  void gravaArquivoXmlMDFe(const QString& nome, const QString& pasta, const QString& xml);
  void verificaSelecaoReenviarEmailMDFe(TQuery* sel, bool pEnviandoAposAutorizacao);
  void gerenciaReenvioEmailsMDFe(TQuery* sel, bool pEnviandoAposAutorizacao);
  void enviarEmailMDFe(const QString& chave, double id, double codigo_empresa, const QString& numero, const QString& xml,
                       bool exibir);
  // ---- NFS-e through the document server (U_eDoc_NativoNFSe.cpp)
  void gerarNFSe(TNFe& nfse);
  void enviarLoteNFSe(TQuery* sel);
  void enviarNFSe(TQuery* sel);
  void resolverNFSe(TQuery* sel);
  void resolverNFSeSelecionadas(TQuery* sel);
  QString consultarNFSePorHandle(const QString& handle);
  QString consultarNFSePorIntegracao(double id);
  QString consultarNFSePorRps(const QString& rps, const QString& serie);
  QString consultarNFSeExistente(const QString& linha);
  QString handleNFSe(double id);
  void descartarNFSe(double id);
  TRetornoManager lerRetornoNFSe(const QString& resposta);
  void aplicarRetornoNFSe(TRetornoManager& r);
  static bool NFSeLocalizada(const QString& resposta);
  // The ticked rows of the NFS-e grid under key 1, Q_NFeSelecionada reopened over them.
  TQuery* selecionarNFSe();
  bool NFSeVisivel() const;
  void prepararModosNFSe();
  void atualizarStatusNFSe();
  void enviarEmailNFSe(double id, const QString& nome, const QString& numero, double id_entidade);
  void gerenciaReenvioemailsNFSe(TQuery* sel);
  void verificaSelecaoReenviarEmailNFSe(TQuery* sel);
  void gerenciaEnvioemailsNFSe(TQuery* sel);
  // The NFS-e's XML from the server into <folder>/<number>.xml, as it came.
  void recuperarXMLNFSe(const QString& caminho, double id);

  // ---- point-of-sale coupons (U_eDoc_NativoCupom.cpp): the operations offered to a
  // point-of-sale caller, on the document server's coupon routines (the point-of-sale
  // connection of Global_Library), in the order and with the arguments they are declared.
  void setarParametrosEDocNFCe(int empresa, TTipoConexao tipoConexao, double Sequencial_PDV, TOrigemEnvio_Log Origem_Envio_log);
  bool EnviarNFCe(double idCupom, TRichEdit* mmFita, const TFormaEmissao& FormaEmissaoSelecionada, TTipoEnvioNFCe TipoEnvio);
  bool ReenviarNFCe(double idCupom, TRichEdit* mmFita, const TFormaEmissao& FormaEmissaoSelecionada, const QString& UserName,
                    TTipoEnvioNFCe TipoEnvio, int docPendente);
  TRetornoManager ConsultarNFCe(double id_Cupom, const QString& chave_Acesso, TRichEdit* mmFita, TTipoEnvioNFCe TipoEnvio);
  QString ResolverNFCe(double id_cupom, const QString& chave_Acesso, TRichEdit* mmFita, TTipoEnvioNFCe TipoEnvio);
  void DescartarNFCe(double id_cupom, const QString& chave_Acesso, TRichEdit* mmFita, TTipoEnvioNFCe TipoEnvio);
  void CancelarNFCe(double id_Cupom, const QString& chave_Acesso, const QString& Justificativa, TRichEdit* mmFita,
                    const QString& UserName, TTipoEnvioNFCe TipoEnvio);
  TRetornoManager InutilizarNFCe(const QString& Serie, const QString& NotaIni, const QString& NotaFin, const QString& motivo,
                                 bool MostrarExcecao, TTipoEnvioNFCe TipoEnvio);
  void EnviarEmailNFCe(double idCupom, const QString& Emails, const QString& Chave_Acesso, TRichEdit* mmFita,
                       TTipoEnvioNFCe TipoEnvio);
  void ImprimirNFCe(const QString& chave_acesso, TRichEdit* mmFita);
  void PreviewNFCe(const QString& chave_acesso, TRichEdit* mmFita);
  QString ImprimirNFe_NFCeManagerEdoc(const QString& ID_CUPOM, const QString& chave_acesso, TTipoEnvioNFCe TipoEnvio,
                                      const QString& TipoImpressao);
  void RecuperarXMLNFCe(const QString& chave_acesso, TRichEdit* mmFita, double id_Cupom, TTipoEnvioNFCe TipoEnvio);
  TStatusNFCe ConsultarStatusNFCe(TRichEdit* mmFita);
  TStatusNFCe ConsultarStatusNFe(TRichEdit* mmFita);
  TStatusNFCe ValidarStatusNFCe(const QString& retorno);
  bool verificarManagerAtivoNFCe();
  void CarregarMotivosContingenciaNFCe(TComboBox* Combo);
  double GerarNFCeNumeroLote(TTipoEnvioNFCe TipoEnvio);
  void RegistrarLogNFCe(const QString& Ocorrencia, TRichEdit* mmFita, double idCupom);
  void GravarXMLRetornoSefaz(const QString& XMLEnvio_RetornadoSEFAZ, const QString& RetornoSEFAZ, double id_cupom);
  void TratarRejeicaoManagerNFCe(const QString& retorno, double idCupom);
  // The server's answer read as a contingency acceptance of the mode word; `nfe` 1 for a coupon
  // sent as NF-e.
  TRetornoManager interpretarRetornoContingenciaNFCe(const QString& resposta, const QString& modo, int nfe, double idCupom);
  // Empty: a CF-e is sent by the SAT client, not by this form.
  void EnviarCFeSAT(double id_Cupom, TRichEdit* mmFita, const TFormaEmissao& FormaEmissaoSelecionada, TTipoEnvioNFCe TipoEnvio);
  bool ReenviarCFe(double idCupom, TRichEdit* mmFita, const TFormaEmissao& FormaEmissaoSelecionada, const QString& UserName,
                   TTipoEnvioNFCe TipoEnvio);
  void CancelarCFe(double id_Cupom, const QString& chave_Acesso, const QString& Justificativa, TRichEdit* mmFita,
                   const QString& UserName, TTipoEnvioNFCe TipoEnvio);
  // The emission modes and status a point-of-sale caller reads and sets.
  QString ConsultaFormaEmissaoNFCE();
  QString ConsultaFormaEmissaoNFE();
  void SetarModoManagerNFCe(const QString& modo);
  void AlterarModoNFeParametros(const QString& modo);
  void AtualizarTipoEmissaoPDVs(const QString& TipoEmissao, TTipoConexao TipoConexao, double Codigo_Empresa,
                                const QString& Motivo_Contingencia, TDateTime Data_Contingencia);
  void InserirLogTipoEmissao(double SequencialPDV, const QString& TipoEmissao, double IdUsuario, double CodigoEmpresa,
                             const QString& Motivo, const QString& Usuario, const QString& ContingenciaForma,
                             TTipoConexao TipoConexao);
  // The server's automatic numbering of the kind ("NFE", "NFCE"...): "1" when on; "NFSE" asks nothing.
  QString numeroAutomaticoServidor(const QString& tipo);
  // Empty: the print entry keeps the printer it has.
  void nomeImpressoraManager(QString& Impressora) const;
  static double categoriaPedidoCupom(double id_cupom);

  // ---- what the NF-e builder reads of the form and the database
  // The first letter of the environment caption, upper-cased; "P" when it is empty.
  QString letraAmbiente() const;
  // The user's preferred printer when the preference is neither 0 nor 1; empty otherwise.
  QString impressoraEdoc() const;
  static int reformaTributariaAtiva(double id_nota_fiscal);
  static int naoEnviaTransportadora(int codigo_empresa);
  static void validarRegraTransportadora(double id_nota);
  static void registrarChaveReferenciada(const QString& chave);  // key 33
  static void limparChavesReferenciadas();
  static QString modeloDocumentoNFe(double id_nota);

  // ---- selection
  void b_SelecionarTodosClick(TObject* Sender);
  void b_DesmarcarTodosClick(TObject* Sender);
  void b_InverterSelecaoClick(TObject* Sender);
  void marcaTodosOrdemCompra(int Marca);
  void marcaTodosRomaneio(int Marca);
  void marcaTodosViagem(int Marca);
  void marcaTodosCTe(int Marca);
  void marcaTodosMDFe(int Marca);
  void inverteSelecaoOrdemCompra();
  void inverteSelecaoRomaneio();
  void inverteSelecaoViagem();
  void inverteSelecaoCTe();
  void inverteSelecaoMDFe();

  // ---- small handlers
  void DBText4Click(TObject* Sender);
  void CopiarChaveAcesso1Click(TObject* Sender);
  // The pending-slips cell: red with the image when above 0; true when the image is drawn.
  bool DBTVRomaneioCustomDrawCell(TColumn* Column, TCellLook& Look);
  void TimerAtualizaStatusTimer(TObject* Sender);
  void TimerStandByTimer(TObject* Sender);
  void Visi(TDataSet* DataSet);

  // ---- state
  QString vIdentificador;
  int vParametroDataFaturamento = 0;
  QString vDataFaturamento;
  int vCodigoEmpresa = 0;
  // The company this manager works for: vCodigoEmpresa, else its current document's.
  int empresaGerenciador() const;
  double FEmitente_CTe = 0;
  bool FIs_NFCe = false;
  int FIntervaloConsultaSefaz = 5000;
  int FNumeroTentativas = 2;
  QString FNomeImpressora;
  QString ServerURL;
  QString delimitador;
  bool FSemControle = false;
  QString FSQLPlugBoleto;
  bool utilizaSistemaMonitoramento = false;
  bool utilizaIntegracaoSafeTrace = false;
  bool V_ValidaSigSifApuracaoFechamentoAbate = false;
  bool V_ExistGuiaRecolhimento = false;
  bool vPermiteContigenciaFSDA = false;
  bool vPermissaoFSDALida = false;  // the show reads it after the entries built their lists
  int V_QtdeReentradaSelecionado = 0;
  int v_sequencial_romaneio_viagem = 0, v_sequencial_viagem_selecionada = 0, v_sequencial_romaneio_selecionado = 0,
      v_id_viagem_romaneio = 0;
  QString Caminho_Logo, Caminho_RTM;
  // Whether the last coupon send or resolve failed with the server's stand-by exception.
  bool exceptionStandBy = false;

  // ---- components
  std::unique_ptr<vendor::TComponenteNFe> spdNFe;
  std::unique_ptr<vendor::TComponenteCTe> spdCTe;
  std::unique_ptr<vendor::TComponenteMDFe> spdMDFe;
  std::unique_ptr<vendor::TComponenteNFCe> spdNFCe;

  TQuery *Q_NFe, *Q_NotasDestinadas, *Q_Cte, *Q_NFSe, *Q_Romaneio, *Q_OrdemCompra, *Q_Viagem, *Q_MDFe, *Q_Parametros,
      *Q_ParametrosVendas, *Q_NFeSelecionada, *Q_CTeSelecionado, *Q_UsuarioPreferencias, *Q_ParametrosPlugBoleto, *Q_NotasPlugBoleto,
      *Q_NotaSaidaPlugBoleto, *Q_VerificaFat_NFe_CTe, *Q_SolicitaPlugBoleto, *Q_Obs_Bancos, *Q_Documentos_Financeiros;
  TDataSource *DS_NFe, *DS_NotasDestinadas, *DS_Cte, *DS_NFSe, *DS_Romaneio, *DS_OrdemCompra, *DS_Viagem, *DS_MDFe;
  TPageControl* PageControl1;
  TTabSheet *TabSheetNFe, *TabSheetCTe, *TabSheetNFSe, *TabSheetRomaneio, *TabSheetOrdemCompra, *TabSheetViagem,
      *TabSheetMDFe, *TabSheetDFe;
  TDBGrid *cxGridDBTCTeAvulso, *cxGridNFSeDBTb, *DBTVRomaneio, *DBTVOrdemCompra, *cxGridDBTViagem, *cxGridDBTVMDFe;
  TDBText *DBText4, *DBText18;
  TGroupBox *GroupCancelamento, *GroupBoxProgresso, *GroupBoxEdoc, *GroupBoxMotivoContingencia;
  TPanel *Panel1, *Panel4, *Pnl_Impressao, *pnlVerificaCertificado, *pnlAlerta, *pnlStatusComunicacaoManager;
  TLabel *lblOperacoes, *LblDanfeDacte, *lblExtras, *lblAmbiente, *lblSefaz, *Label22, *lblScan, *lblInfoCertificado,
      *lblInfoDataCertificado, *lblTextoDocumentosPendentes, *lblImpressoras;
  TButton *btnEnvia, *btnResolve, *btnCancela, *btnImprime, *btnPreview, *btnReenvia, *btnExporta, *btnInutiliza,
      *btnDocumentos, *BtnCertificados, *btnComprovante, *btnEncerra, *BtnMonitoramento, *btnTermoCompromisso,
      *btnGerarBoleto, *btnAtualizaStatus, *btnContingencia;
  TButton *b_SelecionarTodos, *b_DesmarcarTodos, *b_InverterSelecao, *btnExportaRomaneioExcel;
  TButton *btnObservacoesRomaneio, *btnDesfazer, *btnObservacoesCompraGado, *btnDesfazerFaturamentoCTe,
      *btnObservacoesViagem, *btnAverbarSeguro, *btnAverbarSeguroManual, *btnObservacaoMDFe, *btnInserirCondutor;
  TButton *btnImprimeNota, *BtnCancelaIntegral, *BtnCancelaFormulario, *btnComprovantePy, *btnDocumentosPy;
  TComboBox *comboModo, *ComboBoxMotivoContingencia, *cmbImpressoras;
  TRichEdit* RichProgresso;
  TMemo* MemoMensagemFalhaComunicacao;
  TPopupMenu* ppChaveAcesso;
  TMenuItem* CopiarChaveAcesso1;
  TTimer *TimerAtualizaStatus, *TimerStandBy;

private:
  // The document server's NFS-e routines on this form's client, log and writers.
  edoc::nfse::TServicoNFSe servicoNFSe(TQuery* remarcar);
  // The coupon routines both managers use, on this form's client, label and log, made at the
  // first coupon operation; where this form's coupon rules differ they are its own.
  edoc::TCupomEdoc& cupomEdoc();
  void atualizarStatusComponente(const std::function<void()>& consulta, vendor::TComponenteDFe& componente);
  void abreParametrosSeFechados();
  // Resolves the whole lot of the current row's receipt; false when the rows go one by one.
  bool resolverLoteNFe(TQuery* Q_Notas);
  void gravarXmlDestinatarioSeVazio(double id, const QString& chave, const QString& arquivo_nfe);
  bool NotaImportada() const;
  int UtilizaNFe() const;
  void LerConfiguracoes();
  void PrepararAba(TTabSheet* aba);
  void LayoutSemNFe();
  void LayoutComNFe(int altura);
  // Parameters of the current document's company, the certificate strip of the kind and the
  // contingency reasons.
  void PrepararDocumento(const QString& tipoCertificado);
  // The operation buttons of the MDF-e tab.
  void BotoesMDFe();
  // Parameters, certificate, reasons, CT-e modes and status, environment of the CT-e component.
  void PrepararCTe();
  void PosicionarImpressao(const QString& legenda);
  bool MostrarModal();
  void PreencherResultado(TNFe& r) const;
  // Walks the rows the grid shows: `Marca` 1 or 0 marks them, -1 inverts; `limite` > 0
  // stops after that many rows.
  void MarcarGrade(TDBGrid* grade, TQuery* q, const QString& chave, int Marca, bool reabrir, int limite);
  void Selecionar(int Marca);
  std::unique_ptr<edoc::TClienteEdoc> cliente_;
  std::unique_ptr<edoc::TCupomEdoc> cupomEdoc_;  // after the client it borrows
  // Printing: the template defaulted once, an NF-e's XML (stored or received), one PDF.
  QString modeloDanfe();
  QString xmlNFe(TQuery& q);
  QString baixarPdfNFSe(TQuery& q);
  QString exportarDanfe(TQuery& q);
  void mostrarConferencia(TppReport& relatorio);
  std::shared_ptr<TImpressaoNativo> impressao_;
  std::shared_ptr<TDocumentos> documentos_;
  std::shared_ptr<cartafrete::TCartaFrete> cartaFrete_;
  std::shared_ptr<cartafrete::TAbastecimentoViagem> abastecimento_;
  struct Dados;
  std::unique_ptr<Dados> dados_;
};

// The newest manager while it exists: cleared when that form is freed.
extern TF_eDoc_Nativo* F_eDoc_Nativo;

// The factory's creator: a new form owned by `Owner`, its components configured for the
// company loaded last (and the carrier for CT-e and MDF-e).
IImplementsEdoc* CriarTF_eDoc_Nativo(TComponent* Owner, int pTransportadora);
