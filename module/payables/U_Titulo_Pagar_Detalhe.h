#pragma once
// The payable title's detail: the header (company, local company, species, number, supplier,
// origin), the document's dates and values with the net value, the cost split, favoured party,
// payment modalities, payment history, occurrences, attachments, linked invoices, conversions,
// advances and the cancellation and approval histories. It edits the browse's Q_TituloPagar;
// which controls the user may touch follows the title's origin, approval state and opening.
// Also the payment-date dialog's company queries, as far as the browse reaches them.
#include "module/framework/C_DetailGrid2.h"
#include "module/framework/C_Filter.h"
#include "platform/ui/Forms.h"

#include <memory>

class TQuery;
class Variant;
class TUpdateSQL;
class TDataSource;
class TDataSet;
class TField;
class TSpeedButton;
class TToolButton;
class TDBRadioGroup;
class TDBEdit;
class TDBDateEdit;
class TDBMemo;
class TDBComboBox;
class TDBText;
class TDBGrid;
class TLabel;
class TButton;
class TPanel;
class TGroupBox;
class TEdit;
class TPageControl;
class TTabSheet;
class TPopupMenu;
class TMenuItem;
class TppReport;

class TF_Titulo_Pagar_Detalhe : public TF_DetailGrid2 {
public:
  explicit TF_Titulo_Pagar_Detalhe(TComponent* AOwner = nullptr);
  ~TF_Titulo_Pagar_Detalhe() override;
  QString ClassName() const override { return QStringLiteral("TF_Titulo_Pagar_Detalhe"); }

  void FormCreate(TObject* Sender) override;
  void FormShow(TObject* Sender) override;
  void FormClose(TObject* Sender, TCloseAction& Action) override;
  void B_GravaClick(TObject* Sender) override;
  void B_NovoClick(TObject* Sender) override;
  void Grava() override;
  void FormDestroy(TObject* Sender);
  // Inside the save: unlinks the invoices the origin choice gave up.
  void Desvincula(int Operacao);
  void Desvinculado();

  // Posts, applies and settles the cache of MainTable inside the open transaction (one of its
  // own when none is open), then puts the record back in edit; on error back in edit, raised.
  void Gravar(TQuery* MainTable);
  void PageControl1Change(TObject* Sender);
  void SpeedButton1Click(TObject* Sender);
  void SpeedButton2Click(TObject* Sender);
  void SpeedButton3Click(TObject* Sender);
  // The occurrences page: its statements and events, opening, and the add and delete buttons.
  void PreparaOcorrencias();
  void AbreOcorrencias();
  void b_add_ocorrenciaClick(TObject* Sender);
  void b_del_ocorrenciaClick(TObject* Sender);
  // The favoured party, contract, enrolment and sales order: searches and exits.
  void PreparaFavorecido();
  void btnFavorecidoClick(TObject* Sender);
  void edtFavorecidoExit(TObject* Sender);
  void B_ContratoClick(TObject* Sender);
  void DBEdit18Exit(TObject* Sender);
  void b_MatriculaClick(TObject* Sender);
  void btnOrdemVendaClick(TObject* Sender);
  void edtOrdemExpExit(TObject* Sender);
  // The currency, linked documents and payment history: statements and events, the queries
  // opened with the title, the value, exchange and discount-kind exits and the printout.
  void PreparaHistorico();
  void AbreHistorico();
  void DBEdit7Exit(TObject* Sender);
  void DBComboBox1Exit(TObject* Sender);
  void b_imprimirClick(TObject* Sender);
  TppReport* RB_Relatorio = nullptr;
  TMenuItem* MenuItem6 = nullptr;
  // The attachments page: statements and events, opening, enabling and the three buttons.
  void PreparaAnexos();
  void AbreAnexos();
  void HabilitaAnexos();
  void B_AdicionaAnexosClick(TObject* Sender);
  void B_ModificaAnexosClick(TObject* Sender);
  void B_ExcluiAnexosClick(TObject* Sender);
  // Refreshes the cached title from the stored row without writing it back.
  void RecarregaTitulo();
  // Payments of the title made without a modality row (reversals subtract).
  double TotalBaixadoSemModalidade();
  // The payment-modality rows: their statements and events, opening with the title's amounts,
  // and the tab's add, modify and delete.
  void PreparaModalidades();
  void AbreModalidades();
  void AdicionaModalidade();
  void ModificaModalidade();
  void ExcluiModalidade();
  // The title's incoming invoice is closed: its modality rows are only looked at.
  bool v_nota_entrada_fechado = false;
  void AjustaFechamentoCambio();
  void LocalCobrancaPadrao();
  void MostraOrdemVenda();
  QString CifraIndice(double Codigo);
  double CotacaoIndiceHoje(double Indice);
  void MostraPaineisMoeda(bool Estrangeira);
  static QString TrocaSimbolosArquivo(const QString& Texto);

  // Header fields: the company check, the exits and the searches.
  void VerificaEmpresaPermitida(const Variant& CodigoEmpresa, TWinControl* Controle);
  void Calcula_Valor_Liquido();
  double ValorLiquidoCalculado();
  // The number as stored: symbols become ".", accented vowels plain ones.
  static QString NormalizaNumero(const QString& Texto);
  void DBEdit20Exit(TObject* Sender);
  void DBEdit13Exit(TObject* Sender);
  void DBEdit15Exit(TObject* Sender);
  void DBEdit2Exit(TObject* Sender);
  void DBEdit10Exit(TObject* Sender);
  void DBEdit4Exit(TObject* Sender);
  void DBEdit1Exit(TObject* Sender);
  void DBDateEdit2Exit(TObject* Sender);
  void DBDateEdit3Exit(TObject* Sender);
  void LimiteDesconto(TObject* Sender);
  void dbMultaPercExit(TObject* Sender);
  void dbMoraPercExit(TObject* Sender);
  void DBEdit12Exit(TObject* Sender);
  void DBEdit9Exit(TObject* Sender);
  void DBEdit16Exit(TObject* Sender);
  void AdrockDBCalcEdit4Exit(TObject* Sender);
  void b_EmpresaClick(TObject* Sender);
  void B_LocalClick(TObject* Sender);
  void b_FornecedorClick(TObject* Sender);
  void B_EspecieClick(TObject* Sender);
  void b_BancoClick(TObject* Sender);
  void b_indiceClick(TObject* Sender);

  // Control states and the origin choice.
  void RegrasDeEstado();        // the rules of the show before the conversion page
  void RegrasFinaisDeEstado();  // the rules after it
  void AtivaDesativaControle();
  void habilita_origem_previsao();
  void desabilita_origem_avulso();
  void AjustaDataEmissao();
  void RG_OrigemEnter(TObject* Sender);
  void RG_OrigemClick(TObject* Sender);
  void RG_OrigemChange(TObject* Sender);
  void RG_OrigemExit(TObject* Sender);
  // Enables or disables one origin button (0 to 7 with "Acadêmico", else 0 to 6).
  void BotaoOrigem(int Posicao, bool Habilita);
  bool BotaoOrigemHabilitado(int Posicao) const;

  // Rebuilds the cost split of an invoice-linked title from the invoice's distribution. Inside
  // a save it runs after the title's update, in the save's transaction behind a savepoint.
  void GeraCustoTituloPagar();
  // The rebuild a save asked for, once the title is applied (called inside its transaction).
  void GeraCustoPendente();
  // The cost tab: its statements and events, the three buttons, the user's right to act on
  // the split (0 add, 1 change, 2 delete; aborts with a box) and the split-table panel.
  void PreparaCustos();
  void AbreCustos();
  void ReabreTotalCusto();
  bool VerificaPermissaoDistribuicao(int Acao);
  void b_adicionaClick(TObject* Sender);
  void b_modificaClick(TObject* Sender);
  void b_excluiClick(TObject* Sender);
  void SpeedButton4Click(TObject* Sender);
  void SpeedButton5Click(TObject* Sender);
  void Q_Custo_Titulo_PagarBeforePost(TDataSet* DataSet);
  void Q_Custo_Titulo_PagarBeforeDelete(TDataSet* DataSet);
  // Refuses with the box a split change of an invoice title after the invoice cost start.
  void TravaNotaCusto(bool Alterou);
  TDBText* DBTextDistribuido = nullptr;
  TDBText* DBTextADistribuir = nullptr;
  TLabel* lblTabela = nullptr;
  TDataSource* DS_Total_Custo = nullptr;
  TDataSource* DS_Custo_Titulo_Pagar = nullptr;
  // Aborts with a box when the stored split does not add up to the title's value, to the cent,
  // for a species that requires the split.
  void Verifica_Rateio();
  // Stores the title, opens the installment dialog and goes on editing the last one generated.
  void b_parcelaClick(TObject* Sender);
  // The origin letter of each item of RG_Origem as built, in order.
  QString LetraOrigem(int item) const;
  int ItemOrigem(const QString& caption) const;

  // true: the title is opened for change; false: the read-only view.
  bool AtivaOuDesativa = true;
  // Set by the invoice header while it changes one of its due dates; the close clears it.
  bool vencimentoDaNota = false;
  int oldOrigem = -1;
  QString sql_baixa;
  int gerou_parcela = 0;
  bool altera_distribuicao = false;
  int plano_contas_unificado = 0;
  // Set while the title is an advance paid to the supplier.
  bool AdiantamentoFornecedorDetalhe = false;

  // Header
  TPanel* Panel1 = nullptr;
  TDBText* DBText1 = nullptr;
  TDBEdit* DBEdit20 = nullptr;
  TSpeedButton* b_Empresa = nullptr;
  TDBText* DBTextEmpresa = nullptr;
  TDBEdit* DBEdit13 = nullptr;
  TSpeedButton* B_Local = nullptr;
  TDBText* DBTextLocal = nullptr;
  TDBEdit* DBEdit15 = nullptr;
  TSpeedButton* B_Especie = nullptr;
  TDBText* DBTextEspecie = nullptr;
  TDBEdit* DBEdit1 = nullptr;
  TDBEdit* DBEdit2 = nullptr;
  TSpeedButton* b_Fornecedor = nullptr;
  TDBText* DBTextFornecedor = nullptr;
  TDBText* DBTextCNPJ = nullptr;
  TLabel* Label40 = nullptr;
  TDBEdit* DBEdit18 = nullptr;
  TSpeedButton* B_Contrato = nullptr;
  TLabel* lblDocumento = nullptr;
  TDBEdit* dbdtDocumento = nullptr;
  TSpeedButton* b_Matricula = nullptr;
  TDBRadioGroup* RG_Origem = nullptr;
  TLabel* Label32 = nullptr;
  TLabel* Label45 = nullptr;
  TDBText* DBText28 = nullptr;
  // Tool bar
  TToolButton* ToolButton1 = nullptr;
  TSpeedButton* b_parcela = nullptr;

  TPageControl* PageControl1 = nullptr;
  TTabSheet* TabSheet1 = nullptr;
  TTabSheet* TabSheet2 = nullptr;
  TTabSheet* tbFavorecido = nullptr;
  TTabSheet* TabSheet4 = nullptr;
  TTabSheet* TabSheet3 = nullptr;
  TTabSheet* TabSheet5 = nullptr;
  TTabSheet* tabAnexos = nullptr;
  TTabSheet* TabSheet6 = nullptr;
  TTabSheet* TabSheet7 = nullptr;
  TTabSheet* tbs_Conversao = nullptr;
  TTabSheet* tabTitulosAdiantamento = nullptr;
  TTabSheet* tbHistoricoCancelamentoBaixa = nullptr;
  TTabSheet* tbsHistoricoAprovacao = nullptr;

  // Documento
  TLabel* Label6 = nullptr;
  TDBDateEdit* DBDateEdit1 = nullptr;
  TDBDateEdit* DBDateEdit2 = nullptr;
  TDBDateEdit* DBDateEdit3 = nullptr;
  TDBEdit* DBEdit7 = nullptr;
  TDBEdit* DBEdit11 = nullptr;
  TDBEdit* DBEdit4 = nullptr;
  TSpeedButton* b_indice = nullptr;
  TDBText* DBTextIndice = nullptr;
  TDBEdit* DBEdit10 = nullptr;
  TSpeedButton* b_Banco = nullptr;
  TDBText* DBTextBanco = nullptr;
  TDBEdit* DBEdit8 = nullptr;
  TDBEdit* dbMultaPerc = nullptr;
  TDBEdit* DBEdit9 = nullptr;
  TDBEdit* dbMoraPerc = nullptr;
  TDBEdit* DBEdit12 = nullptr;
  TDBEdit* DBEdit14 = nullptr;
  TDBEdit* AdrockDBCalcEdit4 = nullptr;
  TDBComboBox* DBComboBox1 = nullptr;
  TDBDateEdit* DBDateEdit4 = nullptr;
  TDBEdit* DBEdit16 = nullptr;
  TDBEdit* dbEdtTaxaBoleto = nullptr;
  TDBText* DBTextAtualizado = nullptr;
  TDBText* DBTextLiquido = nullptr;
  TDBText* DBTextAbatimento = nullptr;
  TDBText* DBText32 = nullptr;
  TGroupBox* gbUsuarios = nullptr;
  TPanel* pnlFechamentoCambio = nullptr;
  TDBDateEdit* DBDateFechamentoCambio = nullptr;
  TDBEdit* DBEditFechamentoCambio = nullptr;
  TPageControl* pgcObservacao = nullptr;
  TDBMemo* edmObservacao = nullptr;
  TDBMemo* edmObservacaoPagEletronico = nullptr;
  TPanel* pnlOrdemVenda = nullptr;
  TDBEdit* edtOrdemExp = nullptr;
  TLabel* lbl_ordem_venda = nullptr;

  // Distribuição Financeira
  TDBGrid* DBGrid2 = nullptr;
  TSpeedButton* b_adiciona = nullptr;
  TSpeedButton* b_modifica = nullptr;
  TSpeedButton* b_exclui = nullptr;
  TPanel* Panel12 = nullptr;
  TEdit* Edit2 = nullptr;
  TSpeedButton* SpeedButton4 = nullptr;
  TSpeedButton* SpeedButton5 = nullptr;
  // Favorecido
  TDBEdit* edtFavorecido = nullptr;
  TLabel* lblCNPJ = nullptr;
  TDBEdit* edtCGCFavorecido = nullptr;
  TSpeedButton* btnFavorecido = nullptr;
  TSpeedButton* btnOrdemVenda = nullptr;
  // Modalidade Pagamento
  TDBGrid* DBGrid3 = nullptr;
  TSpeedButton* SpeedButton1 = nullptr;
  TSpeedButton* SpeedButton2 = nullptr;
  TSpeedButton* SpeedButton3 = nullptr;
  TPopupMenu* PopupMenu3 = nullptr;
  TMenuItem* MenuItem1 = nullptr;
  TMenuItem* MenuItem2 = nullptr;
  TMenuItem* MenuItem3 = nullptr;
  // Histórico Pagamento
  TDBGrid* DBGrid1 = nullptr;
  TPanel* pLegenda = nullptr;
  TPanel* pMoedaNacional = nullptr;
  TPanel* pCotacao = nullptr;
  TPanel* pMoedaEstrangeira = nullptr;
  TPanel* Panel3 = nullptr;
  TLabel* lbMoedaNacional = nullptr;
  TLabel* lbMoedaEstrangeira = nullptr;
  TLabel* LbEstrangeira1 = nullptr;
  // The national column: its label is lbMoedaNacional, its title value DBText10; the
  // payment-history printout drops its national line when the page hides both.
  TDBText* DBText10 = nullptr;
  TDBText* DBText27 = nullptr;
  TDBText* DBText41 = nullptr;
  TLabel* LbEstrangeira2 = nullptr;
  TDBText* DBText15 = nullptr;
  TDBText* DBText43 = nullptr;
  TLabel* Label42 = nullptr;
  TDBText* DBText11 = nullptr;
  TDBText* DBText35 = nullptr;
  TDBText* DBText42 = nullptr;
  TSpeedButton* b_imprimir = nullptr;
  // Ocorrências, Anexos
  TDBGrid* DBGrid4 = nullptr;
  TSpeedButton* b_add_ocorrencia = nullptr;
  TSpeedButton* b_del_ocorrencia = nullptr;
  TDBGrid* cxGridAnexos = nullptr;
  TSpeedButton* B_AdicionaAnexos = nullptr;
  TSpeedButton* B_ModificaAnexos = nullptr;
  TSpeedButton* B_ExcluiAnexos = nullptr;
  TMenuItem* AdicionaAnexo1 = nullptr;
  TMenuItem* ModificaAnexo1 = nullptr;
  TMenuItem* ExcluiAnexo1 = nullptr;
  // Nota Entrada / Compensação
  TGroupBox* gbNotaEntrada = nullptr;
  TDBGrid* cxGrid2 = nullptr;
  TSpeedButton* b_vencimentos = nullptr;
  TSpeedButton* b_anexos_nota = nullptr;
  // The same buttons by their names in the attachments' and due dates' rules.
  TSpeedButton* B_AnexosNotaEntrada = nullptr;
  TSpeedButton* SpeedButton6 = nullptr;
  TGroupBox* gbTipoBaixa = nullptr;
  TDBGrid* DBGridTipoBaixa = nullptr;
  TPanel* p_Total = nullptr;
  // Histories, conversions, advances
  TDBGrid* DBGrid6 = nullptr;
  TDBGrid* dbg_Origem = nullptr;
  TDBGrid* dbg_Destino = nullptr;
  TDBGrid* DBGrid7 = nullptr;
  TDBGrid* DBGridCancelamento = nullptr;
  TDBGrid* DBGridAprovacao = nullptr;

  TQuery* Q_Custo_Titulo_Pagar = nullptr;
  TUpdateSQL* Upd_Custo_Titulo_Pagar = nullptr;
  TQuery* Q_Total_Custo = nullptr;
  TQuery* Q_Titulo_Modalidade = nullptr;
  TUpdateSQL* Upd_Titulo_Modalidade = nullptr;
  TQuery* Q_Total_Modalidade = nullptr;
  TDataSource* DS_Titulo_Modalidade = nullptr;
  TQuery* Q_HistoricoOcorrencia = nullptr;
  TQuery* Q_TituloPagarAnexos = nullptr;
  TQuery* Q_NotaEntrada = nullptr;
  TQuery* Q_Total = nullptr;
  TQuery* Q_TipoBaixa = nullptr;
  TQuery* Q_TitulosAdiantamento = nullptr;
  TQuery* Q_Conversao = nullptr;
  TQuery* Q_ConversaoOrigem = nullptr;
  TQuery* Q_ConversaoDestino = nullptr;
  TQuery* Q_Cotacao = nullptr;
  TQuery* Q_Aux = nullptr;
  TQuery* Q_Baixa = nullptr;
  TQuery* Q_ConfigTavro = nullptr;
  TQuery* Q_Resumo = nullptr;
  TQuery* Q_ValorAtualizado = nullptr;
  TQuery* Q_HistoricoCancelamentoPagFor = nullptr;
  TQuery* Q_HistoricoCancelamento = nullptr;
  TQuery* Q_HistoricoAprovacao = nullptr;
  TQuery* Q_Parametros = nullptr;

  struct Proprios;

private:
  std::unique_ptr<Proprios> proprios_;
};

class TMaskEdit;
class TppReport;

// The payment date asked before a receipt and the receipts' queries and reports.
class TF_Titulo_Pagar_DataPagamento : public TFilter {
public:
  explicit TF_Titulo_Pagar_DataPagamento(TComponent* AOwner = nullptr);
  ~TF_Titulo_Pagar_DataPagamento() override;
  QString ClassName() const override { return QStringLiteral("TF_Titulo_Pagar_DataPagamento"); }

  void B_OKClick(TObject* Sender) override;
  // The date of `data_pagamento` when it is a date from 1970 up to ten years ahead, else Null.
  Variant DataDoRecibo() const;
  // Reopens `Q_Recibo` with the date and, for the layouts that ask it, only the titles paid then.
  void AbreRecibo(bool pelaData);

  TQuery* Q_Empresa_Report = nullptr;
  TQuery* Q_Firma = nullptr;
  TQuery* Q_Recibo = nullptr;
  TQuery* Q_Pagamento = nullptr;
  TQuery* Q_Recibo_layoutA = nullptr;
  TMaskEdit* data_pagamento = nullptr;
  QString v_lista_valor_liquidado = QStringLiteral("N");
  TppReport* ppReport1 = nullptr;
  TppReport* ppReport2 = nullptr;
  TppReport* ppReport3 = nullptr;
  TppReport* ppReport4 = nullptr;
  TppReport* ppReport5 = nullptr;
  TppReport* ppRLayout_F = nullptr;

private:
  struct Proprios;
  Proprios* proprios_ = nullptr;
};

extern TF_Titulo_Pagar_Detalhe* F_Titulo_Pagar_Detalhe;
extern TF_Titulo_Pagar_DataPagamento* F_Titulo_Pagar_DataPagamento;
