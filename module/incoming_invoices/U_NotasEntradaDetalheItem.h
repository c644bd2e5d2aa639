#pragma once
// The goods item editor ("Detalhes Item Entrada - Suprimentos"): one row of the header's
// Q_Item_Entrada. It shows what fits the item and the company's country, keeps the goods value,
// total, unit price, stock quantity and unit stock cost in step, and looks up materials, units
// and warehouses. The tax pages' own rules hang on the operations named after them.
#include "module/framework/C_DetailGrid2.h"

#include <QHash>
#include <QString>

class QObject;
class TUpdateSQL;
class TDBGrid;
class TPanel;
class TGroupBox;
class TPageControl;
class TTabSheet;
class TDBEdit;
class TDBText;
class TEdit;
class TLabel;
class TCheckBox;
class TDBCheckBox;
class TDBLookupComboBox;
class TDataSource;
class TField;
class TColumn;
struct TCellLook;
class TButton;
class TPopupMenu;
class TMenuItem;
class TF_NotasEntradaDetalheItemObjetoCustoDetalhe;

class TF_NotasEntradaDetalheItem : public TF_DetailGrid2 {
public:
  explicit TF_NotasEntradaDetalheItem(TComponent* AOwner = nullptr);
  ~TF_NotasEntradaDetalheItem() override;
  QString ClassName() const override { return QStringLiteral("TF_NotasEntradaDetalheItem"); }

  // Every control on the header's item data source.
  void LigaDados(TDataSource* itens);

  void FormCreate(TObject* Sender) override;
  void FormShow(TObject* Sender) override;
  void FormClose(TObject* Sender, TCloseAction& Action) override;
  void B_GravaClick(TObject* Sender) override;
  void CheckBox1Click(TObject* Sender);
  void HabilitaRetencaoPrevidenciaria(bool Habilita);

  // Values and unit cost
  double Redonda(int casasDecimais, double VR);
  static double RedondaValores(unsigned char Casas, double Vr);
  void Valor_Total_Item(TObject* Sender);
  void Valor_Total(TObject* Sender);
  void Valor_Unitario_Item(TObject* Sender);
  void Valor_Unitario(TObject* Sender);
  void DBEdit2Enter(TObject* Sender);  // the purchase quantity's exit: the stock quantity from it
  void DBEdit2Exit(TObject* Sender);
  void DBLookupComboBox2Exit(TObject* Sender);

  // Material, units and warehouse
  void b_fornecedorClick(TObject* Sender);
  void CorGridPesquisa(TObject* Sender, TColumn* Column, bool Selected, TCellLook& Look);
  void DBEdit1Exit(TObject* Sender);
  void Edit1Exit(TObject* Sender);
  void b_almoxarifadoClick(TObject* Sender);
  void DBEdit11Exit(TObject* Sender);
  double SequencialProdutoMaterial(double CodigoMaterial);
  double QuantidadeUnidadeTributavel(double CodigoMaterial);
  void AbreUnidades();

  // Operations the tax pages fill; here they keep the show's order.
  virtual void configurarDief(const QString& operacao, const QString& tipo_natureza, double valor_icms_st);
  virtual void verifica_situacao(const QString& icms, const QString& ipi, const QString& pis_cofins,
                                 bool atualiza_base = false, bool atualiza_valor_imposto = false);
  virtual void chkLiberadoICMSClick(TObject* Sender);
  virtual void chkliberadifaliqClick(TObject* Sender);
  virtual void atualizarIcmsDestacado();
  virtual void configurarCamposMonofasicos(const QString& final);
  virtual void chkPossuiContribuicaoClick(TObject* Sender);
  virtual void prc_liberadoIBSCBS(QObject* Sender, bool foco, bool validar);
  virtual void Verifica_Rateio();
  // The batches are kept on a live invoice that is no transfer.
  bool MostraLote();
  void AbreLote();
  virtual void CalculaDifalItem();
  virtual void DBEdit23Exit(TObject* Sender);
  virtual void DBEdit38Exit(TObject* Sender);
  virtual void DBEdit51Exit(TObject* Sender);

  // Top: material and warehouse
  TGroupBox* GroupBox3 = nullptr;  // Material
  TPanel* pnlCodigoMaterial = nullptr;
  TDBEdit* DBEdit1 = nullptr;  // CODIGO_MATERIAL
  TSpeedButton* b_fornecedor = nullptr;
  TDBText* DBTextMaterial = nullptr;
  TPanel* pnlNotaSaida = nullptr;
  TDBEdit* DBEditNotaSaida = nullptr;
  TPanel* pnlFabricante = nullptr;
  TEdit* Edit1 = nullptr;  // "Código Fabricante"
  TPanel* Panel1 = nullptr;
  TDBEdit* DBEdit11 = nullptr;  // CODIGO_ALMOXARIFADO
  TSpeedButton* b_almoxarifado = nullptr;
  TDBText* DBTextAlmoxarifado = nullptr;
  TCheckBox* CheckBox1 = nullptr;  // "Aplicação Direta"

  TPageControl* PageControl1 = nullptr;
  TTabSheet* TabSheet1 = nullptr;  // Entrada
  TTabSheet* TabSheet2 = nullptr;  // Distribuição Financeira
  TTabSheet* TabSheet3 = nullptr;  // Lote Validade
  TSpeedButton* b_ModificaLote = nullptr;

  // Quantities and values
  TPanel* Panel5 = nullptr;
  TLabel* Label23 = nullptr;
  TDBEdit* DBEdit19 = nullptr;  // QUANTIDADE_CAIXA
  TDBEdit* DBEdit13 = nullptr;  // QUANTIDADE_CONVERSAO
  TDBLookupComboBox* DBLookupComboBox1 = nullptr;  // CODIGO_UNIDADE_MEDIDA
  TDBEdit* DBEdit2 = nullptr;  // QUANTIDADE_UND
  TDBLookupComboBox* DBLookupComboBox2 = nullptr;  // UNIDADE_ENTRADA
  TDBEdit* DBEdit3 = nullptr;   // VALOR_UNITARIO_ITEM
  TDBEdit* DBEdit12 = nullptr;  // PERCENTUAL_DESCONTO_ITEM
  TDBEdit* DBEdit17 = nullptr;  // VALOR_DESCONTO_ITEM
  TDBEdit* DBEdit14 = nullptr;  // VALOR_MERCADORIA
  TDBEdit* DBEdit15 = nullptr;  // VALOR_IPI
  TDBEdit* DBEdit16 = nullptr;  // VALOR_FRETE
  TDBEdit* DBEdit18 = nullptr;  // VALOR_TOTAL

  // Stock
  TGroupBox* GroupBox4 = nullptr;  // Estoque
  TDBCheckBox* chkCreditaICMS = nullptr;
  TDBCheckBox* chkCreditaIPI = nullptr;
  TDBCheckBox* chkCreditaPIS = nullptr;
  TDBCheckBox* chkCreditaCOFINS = nullptr;
  TDBCheckBox* chkCreditaICMSST = nullptr;
  TLabel* LabelDesconto = nullptr;
  TLabel* LabelAcrescimo = nullptr;
  TDBEdit* DBEdit6 = nullptr;  // PERCENTUAL_DESCONTO
  TDBEdit* DBEdit7 = nullptr;  // VALOR_DESCONTO
  TDBEdit* DBEdit8 = nullptr;  // PERCENTUAL_ACRESCIMO
  TDBEdit* DBEdit9 = nullptr;  // VALOR_ACRESCIMO
  TLabel* LabelCustoMedio = nullptr;
  TDBEdit* DBEdit10 = nullptr;  // VALOR_UNITARIO

  // Tax pages
  TPageControl* PageControl2 = nullptr;
  TTabSheet* tsICMS = nullptr;
  TTabSheet* tsICMSST = nullptr;
  TTabSheet* tsIPI = nullptr;
  TTabSheet* tsPISCOFINS = nullptr;
  TTabSheet* tsISS = nullptr;
  TTabSheet* tsIVA = nullptr;
  TTabSheet* tsDIFAL = nullptr;
  TTabSheet* tsMonofasica = nullptr;
  TTabSheet* tsIBSCBS = nullptr;
  TTabSheet* tsRetencao = nullptr;
  TDBEdit* DBEditCFOP = nullptr;
  TDBEdit* DBEdit23 = nullptr;  // ICMS situation code
  TDBEdit* DBEdit4 = nullptr;   // BASE_CALCULO_ICMS
  TDBEdit* DBEditAliquotaICMS = nullptr;
  TDBEdit* DBEditReducaoICMS = nullptr;
  TDBEdit* DBEdit5 = nullptr;  // VALOR_ICMS_NFE
  TDBEdit* Edt_ValorIcmsDestacadoNfe = nullptr;
  TDBEdit* DBEdit25 = nullptr;  // ALIQUOTA_DESONERACAO
  TDBEdit* DBEdit26 = nullptr;  // VALOR_DESONERACAO
  TDBCheckBox* chkLiberadaBaseICMS = nullptr;
  TDBCheckBox* chkLiberadoICMS = nullptr;
  TDBCheckBox* chkLiberadaValorDesoneracao = nullptr;
  TDBCheckBox* chkBasePautaICMS = nullptr;
  TDBCheckBox* chkBasePautaICMSST = nullptr;
  TDBEdit* DBEditBaseST = nullptr;
  TDBEdit* DBEditAliquotaST = nullptr;
  TDBEdit* DBEditValorST = nullptr;
  TDBEdit* DBEdit38 = nullptr;  // IPI situation code
  TDBEdit* DBEditBaseIPI = nullptr;
  TDBEdit* DBEditAliquotaIPI = nullptr;
  TDBEdit* DBEditValorIPI = nullptr;
  TDBCheckBox* chkLiberadoIPI = nullptr;
  TDBEdit* DBEdit51 = nullptr;  // PIS/COFINS situation code
  TDBEdit* DBEditValorPIS = nullptr;
  TDBEdit* DBEditValorCOFINS = nullptr;
  TDBCheckBox* chkLiberadoPIS = nullptr;
  TDBCheckBox* chkLiberadoCOFINS = nullptr;
  TDBEdit* DBEditBaseISS = nullptr;
  TDBEdit* DBEditAliquotaISS = nullptr;
  TDBEdit* DBEditValorISS = nullptr;
  TDBCheckBox* chkLiberadoISS = nullptr;
  TDBEdit* DBEditBaseDifal = nullptr;
  TDBEdit* DBEditValorDifal = nullptr;
  TDBCheckBox* chkliberadifaliq = nullptr;
  TDBEdit* edtBaseIBSCBS = nullptr;
  TDBEdit* edtValorCBS = nullptr;
  TDBEdit* edtValorIBSUF = nullptr;
  TDBEdit* edtValorIBSMun = nullptr;
  TPageControl* PageControlRetencao = nullptr;
  TTabSheet* tbPrincipal = nullptr;
  TTabSheet* tbAdicional = nullptr;
  TCheckBox* chkPossuiContribuicao = nullptr;  // "Possui Retenção da Contribuição Previdenciária"
  TDBEdit* DBEditTipoImposto = nullptr;
  TDBEdit* DBEditTipoServico = nullptr;
  TDBCheckBox* chkLiberaRetencaoPrincipal = nullptr;
  TDBCheckBox* chkLiberaRetencaoAdicional = nullptr;

  // Lists and look-ups
  TQuery* Q_Unidade = nullptr;
  TDataSource* DS_Unidade = nullptr;
  TQuery* Q_UndEquivalente = nullptr;
  TDataSource* DS_UndEquivalente = nullptr;
  TQuery* Q_NF_Complementar = nullptr;
  TQuery* Q_NF_Origem = nullptr;
  TQuery* Q_NF_Item = nullptr;
  TQuery* Q_Bloqueado = nullptr;
  TQuery* Q_LoteValidade = nullptr;  // the item's own and transferred batches
  TDataSource* DS_LoteValidade = nullptr;
  TUpdateSQL* Upd_LoteValidade = nullptr;
  TQuery* Q_TotalLote = nullptr;  // in the material's stock unit
  TDBGrid* DBGrid2 = nullptr;
  TDataSource* DS_TotalLote = nullptr;
  TDBText* DBTextTotalLote = nullptr;
  TQuery* qryDief = nullptr;                // DIEF operations of the CFOP and ST value
  TQuery* Q_FormatoICMSSTRetido = nullptr;  // formats of the ST withheld without credit

  // What the show remembers of the row
  double valor_total_Old = 0, valor_total_New = 0;
  double perc_desconto_Old = 0, perc_desconto_New = 0;
  double qtde_caixa_Old = 0, qtde_caixa_New = 0;
  double base_Old = 0, base_New = 0;
  double aliquota_Old = 0, aliquota_New = 0;
  double reducao_Old = 0, reducao_New = 0;
  QString sit_trib_Old, sit_trib_New, sitTribIPIOld, sitTribIPINew, sit_trib_pis_cofins_old, sit_trib_pis_cofins_new;
  double vBase_IBSCBS_old = 0, vBase_IBSCBS_new = 0;
  double Qtde_Conv = 0;
  double Qtde_Old = 0;
  bool V_TributacaoMonofasica = false;
  bool Old_SituacaoTributariaIcms_015 = false;
  int V_CodigoTipoTributacao = 0;
  int plano_contas_unificado = 0;
  int LoteValidadeCompra = 0;
  bool ClickAdiciona = false;
  bool v_liberado_executar_calculo_reforma = false;
  bool vValidarConfiguracaoReforma = false;

  // ---- Batches with validity, the cost-object split and the controls the save gate names
  void PageControl1Change(TObject* Sender);
  void b_ModificaLoteClick(TObject* Sender);
  void DBGrid2ColExit(TColumn* Column);
  void Q_LoteValidadeBeforePost(TDataSet* DataSet);
  void Q_LoteValidadeAfterPost(TDataSet* DataSet);
  void Q_LoteValidadeAfterOpen(TDataSet* DataSet);
  void Q_TotalLoteAfterOpen(TDataSet* DataSet);
  void MontaAlteracaoLote();  // the batch modify statement by the invoice's origin
  void b_modify_obj_custo_empenhoClick(TObject* Sender);
  void DBGrid1DblClick(TObject* Sender);
  void Modifica1Click(TObject* Sender);
  void Q_Objeto_Custo_EmpenhoAfterOpen(TDataSet* DataSet);
  void Q_Objeto_Custo_EmpenhoBeforePost(TDataSet* DataSet);
  void Q_Total_CustoAfterOpen(TDataSet* DataSet);
  void AbreDistribuicao();  // the item's shares and their totals
  // A control of the form by its name (the tax pages build most of them).
  TControl* ControleGate(const char* nome) const;
  TQuery* Q_Objeto_Custo_Empenho = nullptr;
  TUpdateSQL* UPD_Objeto_Custo_Empenho = nullptr;
  TDataSource* DS_Objeto_Custo_Empenho = nullptr;
  TQuery* Q_Total_Custo = nullptr;
  TDataSource* DS_Total_Custo = nullptr;
  TDBGrid* DBGrid1 = nullptr;
  TButton* b_modify_obj_custo_empenho = nullptr;
  TPopupMenu* PopupMenu1 = nullptr;
  TMenuItem* Modifica1 = nullptr;
  TF_NotasEntradaDetalheItemObjetoCustoDetalhe* F_NotasEntradaDetalheItemObjetoCustoDetalhe = nullptr;
  TDataSource* DS_FormatoICMSSTRetido = nullptr;  // list of the format combo made for the gate

private:
  void CriaLotesEDistribuicao();
  void CriaControlesGate();
  void LiberaLotesEDistribuicao();
  bool movendoColuna_ = false;

private:
  TField* Campo(const char* nome) const;
  double Numero(const char* nome) const;
  bool EmEdicao() const;
  void PoeEmEdicao();
  void Preenche(const char* nome, const Variant& v);
  double CustoItemNota(TQuery& linha, double& quantidade, bool editada);
  Variant UnidadeCompra() const;
  void FocaQuantidade();
  void LayoutDoPais(bool iva);
  void PassosDoShow();
  QHash<QString, bool> bloqueados_;  // materials checked while the search is open
};

extern TF_NotasEntradaDetalheItem* F_NotasEntradaDetalheItem;
