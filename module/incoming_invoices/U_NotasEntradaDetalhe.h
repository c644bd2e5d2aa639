#pragma once
// The invoice header editor, opened by the browse on its current row (Q_Nota_Entrada through
// DS_Nota_Entrada). It decides which tabs and panels an invoice shows by its origin, category
// and company country, fills the name columns when a code field is left, writes the audit
// line of a renumbered invoice and validates the invoice's taxes at close.
#include "module/framework/C_DetailGrid2.h"
#include "module/framework/U_RetornoEdoc.h"
#include "platform/rtl/Variant.h"

#include <QString>

#include <memory>

class TPageControl;
class TTabSheet;
class TDBEdit;
class TDBDateEdit;
class TDBMemo;
class TDBComboBox;
class TDBText;
class TSpeedButton;
class TQuery;
class TDataSource;
class TDataSet;
class TLabel;
class TPanel;
class TGroupBox;
class TDBGrid;
class TField;
class TButton;
class TPopupMenu;
class TMenuItem;
class TUpdateSQL;
class TDBLookupComboBox;
class TColumn;
class TEdit;
class TF_NotasEntradaDetalheTributacao;
class TF_NotasEntradaDetalheOutraTributacao;
class TF_NotasEntradaFrete;
class TF_NotasEntradaDetalheCusto;
class TF_NotasEntradaDetalheItem;

class TF_NotasEntradaDetalhe : public TF_DetailGrid2 {
public:
  explicit TF_NotasEntradaDetalhe(TComponent* AOwner = nullptr);
  ~TF_NotasEntradaDetalhe() override;
  QString ClassName() const override { return QStringLiteral("TF_NotasEntradaDetalhe"); }

  void FormShow(TObject* Sender) override;
  void FormClose(TObject* Sender, TCloseAction& Action) override;
  void B_GravaClick(TObject* Sender) override;
  void Grava() override;
  void B_NovoClick(TObject* Sender) override;

  // The browse's emission-date check against purchase orders runs only when this is true.
  bool validar_emissao_compra();
  // Fills Q_ContaContabil for the commitment under the unified chart of accounts.
  void verifica_conta_contabil(double codigo_empenho);
  bool usuario_autorizado_alterar_notas();
  // Tells the database session whether the invoice being edited is a supplies invoice.
  void SetarNotaSuprimento(bool v_nota_suprimento);
  void MostraFolders();
  void Valida_UF_Destino();
  void ExibeChaveAcesso();
  void ExibeNotaEnergiaEletrica();
  void ExibePlacaVeiculo(bool exibe);
  // Refuses, with the error box, an NCM the fiscal classification register does not hold.
  void validaNcm(const QString& ncm);
  // Refuses the close while the cost distribution misses the invoice's value.
  void VerificaTotalDistribuicao();
  void PageControl1Change(TObject* Sender);
  // Enabled state of the summary's (hidden) add and delete entries.
  void HabilitaDesabilitaTributacao();

  // Taxes, freight and cost tabs: the buttons open the line editors on the header's datasets.
  void b_update_tributacaoClick(TObject* Sender);
  void b_adiciona_outros_impostosClick(TObject* Sender);
  void b_del_tributacaoClick(TObject* Sender);
  void b_modifica_freteClick(TObject* Sender);
  void b_AdicionaCustoClick(TObject* Sender);
  void b_ModificaCustoClick(TObject* Sender);
  void b_ExcluiCustoClick(TObject* Sender);
  void Q_Grid_TributacaoBeforePost(TDataSet* DataSet);
  void Q_Grid_TributacaoAfterOpen(TDataSet* DataSet);
  void Q_Outra_TributacaoAfterOpen(TDataSet* DataSet);
  void Q_Frete_NotaAfterOpen(TDataSet* DataSet);
  void Q_Outra_TributacaoAfterInsert(TDataSet* DataSet);
  void Q_Outra_TributacaoBeforePost(TDataSet* DataSet);
  void Q_DistribuicaoCustoAfterInsert(TDataSet* DataSet);
  void Q_DistribuicaoCustoAfterScroll(TDataSet* DataSet);
  void Q_DistribuicaoCustoBeforePost(TDataSet* DataSet);
  // The split-table panel: choose a table, apply it.
  void SpeedButton11Click(TObject* Sender);
  void SpeedButton12Click(TObject* Sender);
  // The free-text items editor's commit step: the loose-livestock taxation.
  void GeraTributacaoGadoAvulsa(int Operacao);
  // Invoice totals: the discount exit and what the item editors call after their work.
  void DBEdit39Exit(TObject* Sender);
  void Valor_Total();
  void rateioValor();
  void AtualizaTotaisNota(int tipo);
  void SOMAICMSST();
  void CalculaValores();
  void AtualizaValorNota();
  void TabSheet2Show(TObject* Sender);
  void DBGrid3TitleClick(TColumn* Column);
  void DBGrid9TitleClick(TColumn* Column);
  // The items tab: modify the current item in its editor, and the item dataset's events.
  void b_modifica_itemClick(TObject* Sender);
  void DBGrid3DblClick(TObject* Sender);
  void Modifica3Click(TObject* Sender);
  void Q_Item_EntradaAfterOpen(TDataSet* DataSet);
  void Q_Item_EntradaAfterInsert(TDataSet* DataSet);
  void Q_Item_EntradaBeforePost(TDataSet* DataSet);
  void Q_Item_EntradaAfterPost(TDataSet* DataSet);
  void Q_Item_EntradaAfterScroll(TDataSet* DataSet);
  void DS_Item_EntradaDataChange(TObject* Sender, TField* Field);
  // Tab in the observation memos moves to the next control.
  void DBMemo1KeyPress(TObject* Sender, char16_t& Key);
  void DBMemoOBSLivroKeyPress(TObject* Sender, char16_t& Key);

  // Exit handlers of the code fields and the search buttons beside them.
  void DBEdit1Exit(TObject* Sender);
  void DBEdit5Exit(TObject* Sender);
  void DBEdit28Exit(TObject* Sender);
  void DBEdit52Exit(TObject* Sender);
  void DBEdit17Exit(TObject* Sender);
  void DBEdit19Exit(TObject* Sender);
  void DBEdit22Exit(TObject* Sender);
  void DBEdtModeloDocumentoExit(TObject* Sender);
  void DBEdit32Exit(TObject* Sender);
  void DBEdit50Exit(TObject* Sender);
  void DBEdit46Exit(TObject* Sender);
  void DBEdit47Exit(TObject* Sender);
  void DBETimbradoExit(TObject* Sender);
  void b_fornecedorClick(TObject* Sender);
  void b_empresaClick(TObject* Sender);
  void b_categoriaClick(TObject* Sender);
  void SpeedButton10Click(TObject* Sender);
  void b_modalidadeClick(TObject* Sender);
  void btnCidadeOrigemClick(TObject* Sender);
  void btnCidadeDestinoClick(TObject* Sender);
  void B_ModeloDocumentoClick(TObject* Sender);
  void SpeedButton5Click(TObject* Sender);
  void SpeedButton9Click(TObject* Sender);
  void SpeedButton8Click(TObject* Sender);
  void SpeedButton6Click(TObject* Sender);
  void SpeedButton7Click(TObject* Sender);

  void Q_Titulo_PagarAfterOpen(TDataSet* DataSet);
  void DS_Titulo_PagarStateChange(TDataSource* Sender);

  // Top panel
  TPanel* PanelTopo = nullptr;
  TLabel* LabelFornecedor = nullptr;
  TDBEdit* DBEdit1 = nullptr;  // CGC_FORNECEDOR or CGC_CLIENTE
  TSpeedButton* b_fornecedor = nullptr;
  TDBText* DBTextParceiro = nullptr;
  TDBEdit* DBEdit5 = nullptr;  // CODIGO_EMPRESA
  TSpeedButton* b_empresa = nullptr;
  TDBText* DBTextEmpresa = nullptr;
  TDBEdit* DBEdit28 = nullptr;  // SEQUENCIAL_CATEGORIA_ENTRADA
  TSpeedButton* b_categoria = nullptr;
  TDBText* DBTextCategoria = nullptr;
  TDBEdit* DBEdit4 = nullptr;  // NOTA_ENTRADA
  TDBEdit* DBEdit25 = nullptr;  // DOCUMENTO
  TLabel* LabelA = nullptr;
  TDBEdit* DBEdit30 = nullptr;  // NUMERO_COMPLEMENTO
  TDBEdit* DBEdit32 = nullptr;  // ID_PROPRIEDADE_RURAL
  TSpeedButton* SpeedButton5 = nullptr;
  TDBText* DBTextPropriedade = nullptr;
  TGroupBox* GrSituacao = nullptr;
  TDBText* DBTextSituacao = nullptr;
  TDBText* DBTextSenha = nullptr;
  TDBEdit* DBEdit_ChaveAcessoNFe = nullptr;
  TPanel* PnlControleTimbrado = nullptr;
  TDBEdit* DBETimbrado = nullptr;
  TDBText* DBTextValidade = nullptr;
  TDBComboBox* DBComboFormaPagamento = nullptr;

  TPageControl* PageControl1 = nullptr;
  TTabSheet* TabSheet1 = nullptr;
  TTabSheet* TabSheet2 = nullptr;
  TTabSheet* TabSheet7 = nullptr;
  TTabSheet* TabSheet8 = nullptr;
  TTabSheet* TabSheet4 = nullptr;
  TTabSheet* TabSheet10 = nullptr;
  TTabSheet* TabSheet3 = nullptr;
  TTabSheet* TabSheet5 = nullptr;
  TTabSheet* TabSheet9 = nullptr;

  // Dados tab
  TDBMemo* DBMemo1 = nullptr;
  TGroupBox* GrComplemento = nullptr;
  TPanel* PnlTransportadora = nullptr;
  TDBEdit* DBEdit52 = nullptr;  // SEQUENCIAL_TRANSPORTADORA
  TSpeedButton* SpeedButton10 = nullptr;
  TDBText* DBTextTransportadora = nullptr;
  TLabel* LabelModalidade = nullptr;
  TDBEdit* DBEdit17 = nullptr;  // CODIGO_MODALIDADE_TRANSPORTE
  TSpeedButton* b_modalidade = nullptr;
  TDBText* DBTextModalidade = nullptr;
  TLabel* LabelPlaca = nullptr;
  TDBEdit* DBEditPlaca = nullptr;
  TDBEdit* DBEditUFPlaca = nullptr;
  TDBEdit* DBEdit19 = nullptr;  // ORIGEM_FRETE
  TSpeedButton* btnCidadeOrigem = nullptr;
  TDBText* DBTextCidadeOrigem = nullptr;
  TDBEdit* DBEdit22 = nullptr;  // DESTINO_FRETE
  TSpeedButton* btnCidadeDestino = nullptr;
  TDBText* DBTextCidadeDestino = nullptr;
  TLabel* LabelModalidadeFrete = nullptr;
  TDBLookupComboBox* DBLookupComboBoxFrete = nullptr;  // TIPO_FRETE
  TPanel* PnlComplemento = nullptr;
  TLabel* LabelOrdemCompra = nullptr;
  TDBEdit* DBEdit51 = nullptr;  // ID_ORDEM_COMPRA_GADO
  TSpeedButton* SpeedButton9 = nullptr;
  TPanel* Panel3 = nullptr;
  TDBDateEdit* DBDateEdit3 = nullptr;  // DATA_ENTRADA
  TDBDateEdit* DBDateEdit4 = nullptr;  // DATA_EMISSAO
  TDBEdit* DBEditEspecie = nullptr;  // ESPECIE
  TDBEdit* DBEdit44 = nullptr;  // SERIE
  TDBEdit* DBEdit37 = nullptr;  // TOTAL_PRODUTOS
  TDBEdit* DBEditServico = nullptr;  // VALOR_SERVICO
  TDBEdit* DBEditFrete = nullptr;  // FRETE
  TDBEdit* DBEditDespesas = nullptr;  // DESPESAS_ACESSORIAS
  TDBEdit* DBEditIPI = nullptr;  // VALOR_IPI
  TDBEdit* DBEdit48 = nullptr;  // SUBSTITUICAO_ICMS
  TDBEdit* DBEdit39 = nullptr;  // DESCONTOS
  TDBEdit* DBEditPesoBruto = nullptr;  // PESO_BRUTO
  TDBEdit* DBEditPesoLiquido = nullptr;  // PESO_LIQUIDO
  TDBEdit* DBEditEspecieVolumes = nullptr;  // ESPECIE_VOLUMES
  TDBEdit* DBEdit42 = nullptr;  // VALOR_TOTAL
  TDBEdit* DBEdtModeloDocumento = nullptr;
  TSpeedButton* B_ModeloDocumento = nullptr;
  TDBText* DBTextModeloDocumento = nullptr;  // DESCRICAO_MODELO_DOCUMENTO
  TDBEdit* DBEdit50 = nullptr;  // CODIGO_INDICE
  TSpeedButton* SpeedButton8 = nullptr;
  TDBText* DBTextIndice = nullptr;
  TDBComboBox* DBComboUF = nullptr;
  TLabel* LabelUFDestino = nullptr;
  TDBComboBox* DBComboUFDestino = nullptr;
  TPanel* pnlReformaTributaria = nullptr;
  TDBEdit* DBEditBaseIBSCBS = nullptr;
  TDBEdit* DBEditIBSUF = nullptr;
  TDBEdit* DBEditIBSMun = nullptr;
  TDBEdit* DBEditIBS = nullptr;
  TDBEdit* DBEditCBS = nullptr;
  TPanel* pnlEmpenho = nullptr;
  TLabel* LabelEmpenho = nullptr;
  TDBEdit* DBEdit46 = nullptr;  // CODIGO_EMPENHO
  TSpeedButton* SpeedButton6 = nullptr;
  TDBText* DBTextEmpenho = nullptr;
  TDBEdit* DBEdit47 = nullptr;  // CODIGO_OBJETO_CUSTO
  TSpeedButton* SpeedButton7 = nullptr;
  TDBText* DBTextObjetoCusto = nullptr;
  TPanel* pnlNotaEnergiaEletrica = nullptr;
  TDBLookupComboBox* DBLookupComboBoxTipoLigacao = nullptr;
  TDBLookupComboBox* DBLookupComboBoxGrupoTensao = nullptr;
  TDBMemo* DBMemoOBSLivro = nullptr;
  TDBGrid* DBGrid3 = nullptr;
  TDBGrid* DBGrid10 = nullptr;  // items of service and freight categories
  // Impostos
  TGroupBox* GrIcmsIpi = nullptr;
  TDBGrid* DBGrid4 = nullptr;  // tax summary
  TButton* b_update_tributacao = nullptr;
  TPopupMenu* PopupMenu9 = nullptr;
  TMenuItem* Modificar1 = nullptr;
  TMenuItem* Adicionar1 = nullptr;
  TMenuItem* Excluir1 = nullptr;
  TGroupBox* GrOutrosImpostos = nullptr;
  TDBGrid* DBGrid5 = nullptr;  // other taxes
  TButton* b_adiciona_outros_impostos = nullptr;
  TButton* b_modifica_outros_impostos = nullptr;
  TButton* b_del_tributacao = nullptr;
  TPopupMenu* PopupMenu7 = nullptr;
  TMenuItem* Modifica5 = nullptr;
  TMenuItem* Adiciona5 = nullptr;
  TMenuItem* Exclui5 = nullptr;
  // Rateio de Frete
  TDBGrid* DBGrid6 = nullptr;
  TButton* b_modifica_frete = nullptr;
  // Financeiro
  TDBGrid* DBGrid9 = nullptr;  // cost distribution
  TButton* b_AdicionaCusto = nullptr;
  TButton* b_ModificaCusto = nullptr;
  TButton* b_ExcluiCusto = nullptr;
  TPopupMenu* PopupMenu10 = nullptr;
  TDBText* DBTextValorNota = nullptr;
  TDBText* DBTextDistribuido = nullptr;
  TDBText* DBTextADistribuir = nullptr;
  TPanel* Panel19 = nullptr;  // "Tabela": distribution by a split table
  TEdit* Edit2 = nullptr;
  TLabel* Label39 = nullptr;
  TSpeedButton* SpeedButton11 = nullptr;
  TSpeedButton* SpeedButton12 = nullptr;
  TQuery* Q_validaAlteracaoDistribuicao = nullptr;
  // The line editors of the tabs, created with the header.
  TF_NotasEntradaDetalheTributacao* F_NotasEntradaDetalheTributacao = nullptr;
  TF_NotasEntradaDetalheOutraTributacao* F_NotasEntradaDetalheOutraTributacao = nullptr;
  TF_NotasEntradaFrete* F_NotasEntradaFrete = nullptr;
  TF_NotasEntradaDetalheCusto* F_NotasEntradaDetalheCusto = nullptr;
  TButton* b_modifica_item = nullptr;  // "Modifica" of the items tab
  TSpeedButton* SpeedButton1 = nullptr;  // the same on the second items tab
  TPopupMenu* PopupMenu3 = nullptr;
  TMenuItem* Adiciona3 = nullptr;
  TMenuItem* Modifica3 = nullptr;
  TMenuItem* Exclui3 = nullptr;
  TUpdateSQL* Upd_Item_Entrada = nullptr;

  // Datasets of the invoice
  TQuery* Q_Item_Entrada = nullptr;
  TDataSource* DS_Item_Entrada = nullptr;
  TQuery* Q_ItemEspecieNota = nullptr;
  TDataSource* DS_ItemEspecieNota = nullptr;
  TDBGrid* DBGridEspecie = nullptr;
  TQuery* Q_Titulo_Pagar = nullptr;
  TQuery* Q_Vencimentos_Nota = nullptr;
  TDataSource* ds_vencimentos_nota = nullptr;
  TQuery* Q_UF_Destino = nullptr;
  TQuery* Q_UF = nullptr;
  TQuery* Q_Parametros = nullptr;
  TQuery* Q_ModalidadeFrete = nullptr;
  TDataSource* DS_ModalidadeFrete = nullptr;
  TQuery* qryTipoLigacao = nullptr;
  TDataSource* dsTipoLigacao = nullptr;
  TQuery* qryGrupoTensao = nullptr;
  TDataSource* dsGrupoTensao = nullptr;
  TQuery* Q_ContaContabil = nullptr;
  TQuery* Q_Grid_Tributacao = nullptr;
  TDataSource* DS_Grid_Tributacao = nullptr;
  TUpdateSQL* UPD_grid_Tributacao = nullptr;
  TQuery* Q_Outra_Tributacao = nullptr;
  TDataSource* DS_Outra_Tributacao = nullptr;
  TUpdateSQL* Upd_Outra_Tributacao = nullptr;
  TQuery* Q_Frete_Nota = nullptr;
  TDataSource* DS_Frete_Nota = nullptr;
  TUpdateSQL* Upd_Frete_Nota = nullptr;
  TUpdateSQL* Upd_DistribuicaoCusto = nullptr;
  TQuery* Q_DistribuicaoCusto = nullptr;
  TDataSource* DS_DistribuicaoCusto = nullptr;
  TQuery* Q_Total_Custo = nullptr;
  TDataSource* DS_Total_Custo = nullptr;

  bool v_AlterouQuery = false;
  bool v_ConfirmaAlteracao = false;
  int GERAR_ITEM_ENTRADA = 0;
  QString flag;
  bool titulo = false;
  bool alterou_tributacao = false;
  int numero_antigo = 0;
  QString Log_Tavro;
  QString Usuario;
  QString SQL;
  Variant Result;
  double dif_mercadoria = 0;
  double new_descontos = 0;
  double old_descontos = 0;
  double vnotaTransferenciaICMS = 0;
  double V_PossuiRegimeEspecial = 0;
  int plano_contas_unificado = 0;
  int vRealizaApontamentoRetornoNotaRemessa = 0;
  int v_devolucao = 0;
  // The IBS/CBS recalculation of the item editor opened last.
  TProcRecalcIBSCBS vRecalculaIBSCBS;

private:
  TField* Campo(const char* nome) const;
  bool EmEdicao() const;
  void PoeEmEdicao();
  bool Devolucao() const;
  QString Origem() const;
  void LigaCampos();
  // The tabs' editors, panel and dataset events (built last in the constructor, freed first).
  void CriaAbas();
  void CriaItens();
  void LiberaItens();
  void LiberaAbas();
  void RegraDataCusto();
  void GravaCabecalho();
  std::shared_ptr<void> abas_;
  QString categoria_ao_entrar_;
};

extern TF_NotasEntradaDetalhe* F_NotasEntradaDetalhe;
