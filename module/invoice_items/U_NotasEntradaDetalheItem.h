#pragma once
// The goods item editor ("Detalhes Item Entrada - Suprimentos"): one row of the header's
// Q_Item_Entrada. It shows what fits the item and the company's country, keeps the goods value,
// total, unit price, stock quantity and unit stock cost in step, and looks up materials, units
// and warehouses. The tax pages' own rules hang on the operations named after them.
#include "module/framework/C_DetailGrid2.h"

#include <QHash>
#include <QString>

#include "platform/rtl/Variant.h"

#include <functional>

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
class TDBRadioGroup;
class TDataSource;
class TField;
class TColumn;
struct TCellLook;
class TButton;
class TPopupMenu;
class TMenuItem;
class TF_NotasEntradaDetalheItemObjetoCustoDetalhe;
class TAbaReformaTributaria;
class TStoredProc;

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
  virtual void chkLiberadoICMSClick(TObject* Sender);
  virtual void chkliberadifaliqClick(TObject* Sender);
  virtual void configurarCamposMonofasicos(const QString& final);
  virtual void chkPossuiContribuicaoClick(TObject* Sender);
  virtual void prc_liberadoIBSCBS(TObject* Sender, bool foco, bool validar);
  virtual void Verifica_Rateio();
  // The batches are kept on a live invoice that is no transfer.
  bool MostraLote();
  void AbreLote();
  virtual void CalculaDifalItem();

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
  TDBEdit* DBEditValorTotal = nullptr;  // VALOR_TOTAL

  // Stock
  TGroupBox* GroupBox4 = nullptr;  // Estoque
  TDBCheckBox* cbIcms = nullptr;  // the credit boxes
  TDBCheckBox* cbIpi = nullptr;
  TDBCheckBox* cbPis = nullptr;
  TDBCheckBox* cbCofins = nullptr;
  TDBCheckBox* CBICMSST = nullptr;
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
  // (the ICMS, ICMS ST, IPI, PIS/COFINS and ISS pages: see the taxation block below)
  TDBCheckBox* chkliberadifaliq = nullptr;
  TPageControl* PageControlRetencao = nullptr;
  TTabSheet* tbPrincipal = nullptr;
  TTabSheet* tbAdicional = nullptr;
  TDBCheckBox* chkPossuiContribuicao = nullptr;  // "Possui Retenção da Contribuição Previdenciária"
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
  // ---------------------------------------------------------------- taxation of the item
  // The situation codes, the one routine that recomputes the taxes, the release and credit
  // boxes, the enter/exit family of the tax and value edits and the PIS/COFINS credit.
  virtual void verifica_situacao(const QString& situacao_icms, const QString& situacao_ipi,
                                 const QString& situacao_pis_cofins, bool pergunta = false, bool atualiza_base = false,
                                 bool atualiza_valor_imposto = false, bool atualiza_base_ipi = false,
                                 bool atualiza_valor_ipi = false, bool atualiza_base_pis_cofins = false,
                                 bool atualiza_base_iss = false, bool atualiza_valor_pis = false,
                                 bool atualiza_valor_cofins = false, bool atualiza_valor_iss = false,
                                 bool atualiza_valor_desoneracao = false);
  virtual void atualizarIcmsDestacado();
  void deduzirBasePisCofins(double ValorMercadoria, double Despesas, double Descontos, double Outros);
  void DBEdit23Enter(TObject* Sender);
  void b_STributariaClick(TObject* Sender);
  virtual void DBEdit23Exit(TObject* Sender);
  void DBEdit38Enter(TObject* Sender);
  void SpeedButton11Click(TObject* Sender);
  virtual void DBEdit38Exit(TObject* Sender);
  void DBEdit51Enter(TObject* Sender);
  void b_sit_pis_cofinsClick(TObject* Sender);
  virtual void DBEdit51Exit(TObject* Sender);
  void cbIcmsClick(TObject* Sender);
  void cbIpiClick(TObject* Sender);
  void cbPisClick(TObject* Sender);
  void cbCofinsClick(TObject* Sender);
  void CBICMSSTClick(TObject* Sender);
  // Unticks a ticked release box (its click recomputes) or refreshes the looks of an unticked one.
  void DesmarcaOuAtualiza(TDBCheckBox* caixa);
  // The PIS/COFINS credit boxes by the code's tax type and average-cost flag.
  void CaixasPisCofinsPorCodigo(bool desabilita);
  void edtIcmsDiferidoExit(TObject* Sender);
  void DbEdtValorAproveitamentoICMSSTExit(TObject* Sender);
  void DBLCBFormatoICMSSTCloseUp(TObject* Sender);
  void DBEdit49Exit(TObject* Sender);
  void b_base_creditoClick(TObject* Sender);
  void DBEdit50Exit(TObject* Sender);
  void b_tipo_creditoClick(TObject* Sender);
  // What the CFOP, relief, DIFAL, monophasic and IBS/CBS rules of the item fill in.
  virtual void DBEdit22Exit(TObject* Sender);
  virtual void configurarCamposDesoneracao(TDBEdit* Aliquota, TDBEdit* Valor, double RegimeEspecial);
  virtual void calcularDesoneracao();
  virtual void atualizarDifal();
  virtual void calcularDiferencialAliquota();
  virtual void validarSituacaoMonofasica();
  virtual void carregarDadosMonofasicos();
  virtual void configurarRotulosMonofasicos(bool Monofasico);
  virtual void calcularIcmsMonofasico();
  virtual void DesmarcaLiberacoesIBSCBS(TObject* Sender);

  TDBEdit* DBEdit22 = nullptr;  // CODIGO_NATUREZA_OPERACAO
  TDBEdit* DBEdit24 = nullptr;  // NCM_ITEM
  TSpeedButton* b_STributaria = nullptr;
  TDBText* DBTextSituacaoICMS = nullptr;
  TDBEdit* DBEdit18 = nullptr;  // ICMS (rate)
  TDBEdit* DBEdit20 = nullptr;  // REDUCAO_ICMS
  TDBEdit* edtIcmsDiferido = nullptr;
  TDBEdit* DBEdit37 = nullptr;  // ALIQUOTA_ICMS_INTERNO
  TDBEdit* DBEdit45 = nullptr;  // DIFERENCIAL_ALIQUOTA
  TGroupBox* gbAproveitamentoCredito = nullptr;
  TDBEdit* DbEdtBaseCalculoAproveitamentoICMSST = nullptr;
  TDBEdit* DbEdtAliquotaAproveitamentoICMSST = nullptr;
  TDBEdit* DBEditReducaoICMSST = nullptr;
  TDBEdit* DbEdtValorAproveitamentoICMSST = nullptr;
  TDBEdit* DBEditAnulacaoProporcional = nullptr;
  TGroupBox* gbSemAproveitamentoCredito = nullptr;
  TDBLookupComboBox* DBLCBFormatoICMSST = nullptr;
  TDataSource* DS_FormatoICMSST = nullptr;
  TDBEdit* DBEditBaseICMSSTRetido = nullptr;
  TDBEdit* DBEditAliquotaICMSSTRetido = nullptr;
  TDBEdit* DBEditReducaoICMSSTRetido = nullptr;
  TDBEdit* DbEdtValorSAproveitamentoICMSST = nullptr;
  // Earlier names of the same edits, still read by the item's save checks.
  TDBEdit* DBEditValorST = nullptr;  // DbEdtValorAproveitamentoICMSST
  TDBEdit *DBEditAliquotaICMS = nullptr, *DBEditReducaoICMS = nullptr;  // DBEdit18, DBEdit20
  TDBEdit *DBEditAliquotaIPI = nullptr, *DBEditValorIPI = nullptr;       // DBEdit21, DBEdit48
  TDBEdit *DBEditValorPIS = nullptr, *DBEditValorCOFINS = nullptr;       // DBEdit56, DBEdit57
  TDBEdit *DBEditBaseST = nullptr, *DBEditAliquotaST = nullptr;  // the two edits above the ST credit value
  TSpeedButton* SpeedButton11 = nullptr;
  TDBText* DBTextSituacaoIPI = nullptr;
  TDBEdit* DBEdit47 = nullptr;  // BASE_CALCULO_IPI
  TDBEdit* DBEdit21 = nullptr;  // IPI (rate)
  TDBEdit* DBEdit48 = nullptr;  // VALOR_IPI_NFE
  TSpeedButton* b_sit_pis_cofins = nullptr;
  TDBText* DBTextSituacaoPisCofins = nullptr;
  TDBEdit* DBEdit52 = nullptr;  // BASE_CALCULO_PIS
  TDBEdit* Edt_BaseCalculoCofins = nullptr;
  TDBEdit* DBEdit53 = nullptr;  // ALIQUOTA_PERCENTUAL_PIS
  TDBEdit* DBEdit54 = nullptr;  // ALIQUOTA_PERCENTUAL_COFINS
  TDBEdit* DBEdit56 = nullptr;  // VALOR_PIS_NFE
  TDBEdit* DBEdit57 = nullptr;  // VALOR_COFINS_NFE
  TDBEdit* DBEdit49 = nullptr;  // CODIGO_BASE_CREDITO
  TSpeedButton* b_base_credito = nullptr;
  TDBText* DBText14 = nullptr;
  TDBEdit* DBEdit50 = nullptr;  // CODIGO_TIPO_CREDITO
  TSpeedButton* b_tipo_credito = nullptr;
  TDBText* DBText15 = nullptr;
  TDBEdit* DBEdit58 = nullptr;  // BASE_CALCULO_ISS
  TDBEdit* DBEdit59 = nullptr;  // ALIQUOTA_ISS
  TDBEdit* DBEdit60 = nullptr;  // VALOR_ISS
  TDBCheckBox* chkLiberadaBaseICMS = nullptr;
  TDBCheckBox* chkLiberadoICMS = nullptr;
  TDBCheckBox* chkLiberadaValorDesoneracao = nullptr;
  TDBCheckBox* chkLiberadoIPI = nullptr;
  TDBCheckBox* chkLiberadoPIS = nullptr;
  TDBCheckBox* chkLiberadoCOFINS = nullptr;
  TDBCheckBox* chkLiberadoISS = nullptr;
  TDBEdit* DBEdit4 = nullptr;   // BASE_CALCULO_ICMS
  TDBEdit* DBEdit5 = nullptr;   // VALOR_ICMS_NFE
  TDBEdit* DBEdit23 = nullptr;  // ICMS situation code
  TDBEdit* DBEdit38 = nullptr;  // IPI situation code
  TDBEdit* DBEdit51 = nullptr;  // PIS/COFINS situation code
  TDBEdit* DBEdit25 = nullptr;  // ALIQUOTA_DESONERACAO
  TDBEdit* DBEdit26 = nullptr;  // VALOR_DESONERACAO
  TDBEdit* Edt_ValorIcmsDestacadoNfe = nullptr;
  TDBCheckBox* chkBasePautaICMS = nullptr;
  TDBCheckBox* chkBasePautaICMSST = nullptr;

  // Last register values read by verifica_situacao, and the relief's results.
  int V_Codigo_TipoTributacao = 0, V_Diferimento = 0, V_CodigoTipoReducao = 0;
  QString V_CodigoSituacaoTributaria;
  double V_Valor_ICMS = 0, V_Valor_Desonerado = 0;
  // Old/new pairs of the exit family (the ones above serve it too).
  double aliq_IPI_Old = 0, aliq_IPI_New = 0, base_ipi_old = 0, base_ipi_New = 0;
  double aliq_Desoneracao_Old = 0, aliq_Desoneracao_New = 0;
  double base_pis_cofins_old = 0, base_pis_cofins_new = 0, aliq_pis_old = 0, aliq_pis_new = 0;
  double aliq_cofins_old = 0, aliq_cofins_new = 0, Base_Calculo_Cofins_old = 0, Base_Calculo_Cofins_new = 0;
  double base_iss_old = 0, base_iss_new = 0, aliq_iss_old = 0, aliq_iss_new = 0;
  double aliq_icms_interno_old = 0, aliq_icms_interno_new = 0;

private:
  void CriaPaginasImpostos();
  void LigaImpostos(TDataSource* itens);
  void LigaEventosImpostos();
  void IniciaParesImpostos();
  void PadroesPisCofins(bool mudou, const std::function<void()>& recalcula);

public:
  // What the show remembers of the row
  double valor_total_Old = 0, valor_total_New = 0;
  double desconto_Old = 0, desconto_New = 0;
  double qtde_caixas_Old = 0, qtde_caixas_New = 0;
  double base_Old = 0, base_New = 0;
  double aliq_Old = 0, aliq_New = 0;
  double aliq_red_Old = 0, aliq_red_New = 0;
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

  // ---- CFOP, monophasic fuels, IVA and remittance note
  void DBEdit22Enter(TObject* Sender);
  void b_cfopClick(TObject* Sender);
  // A row of Tavro_Mat.OBSERVACAO_IMPOSTO for the CFOP and tax (3 PIS, 4 COFINS), of the company or of every one.
  bool possuiObservacaoImposto(const Variant& Empresa, const QString& Cfop, int Imposto);
  void operacaoStDiefPadrao(const Variant& ComST, const Variant& SemST);
  void configurarAbaMonofasica(bool Visivel);
  void configurarIcmsDestacado(int TipoTributacao);
  void CkB_Libera_qBCMonoRetenClick(TObject* Sender);
  void DBEditRubroEnter(TObject* Sender);
  void DBEditRubroExit(TObject* Sender);
  void B_RubroClick(TObject* Sender);
  void DBEditBaseIVAEnter(TObject* Sender);
  void DBEditBaseIVAExit(TObject* Sender);
  void DBEditAliquotaIVAEnter(TObject* Sender);
  void DBEditAliquotaIVAExit(TObject* Sender);
  void DBEditImpostoIVAExit(TObject* Sender);
  void edtNotaRemessaExit(TObject* Sender);
  void btnNotaRemessaClick(TObject* Sender);
  TSpeedButton* b_cfop = nullptr;
  TDBLookupComboBox* lkpcb_Dief = nullptr;  // OPERACAO_ST_DIEF, listed by qryDief
  TDataSource* DS_Dief = nullptr;
  TQuery* Q_BaseCreditoCFOP = nullptr;  // the smallest credit base and type configured for the CFOP
  TLabel *Label24 = nullptr, *Label25 = nullptr, *Label5 = nullptr, *Label12 = nullptr;  // ICMS page captions
  TGroupBox* GrB_ICMSRetencao = nullptr;  // "ICMS sujeito a Retenção"
  TGroupBox* GrB_ICMSRetido = nullptr;    // "ICMS Retido Anteriormente"
  TDBEdit *BEdt_qBCMonoReten = nullptr, *BEdt_adRemICMSReten = nullptr, *Edt_vICMSMonoReten = nullptr;
  TDBEdit* Edt_PercentualDestino = nullptr;
  TDBRadioGroup* RdG_MotivoReducaoAdRem = nullptr;
  TDBEdit *Edt_qBCMonoRet = nullptr, *Edt_adRemICMSRet = nullptr, *Edt_vICMSMonoRet = nullptr;
  TDBCheckBox *CkB_Libera_qBCMonoReten = nullptr, *CkB_LiberavICMSMonoReten = nullptr;
  TDBCheckBox *CkB_LiberaqBCMonoRet = nullptr, *CkB_LiberavICMSMonoRet = nullptr;
  TDBEdit *DBEditRubro = nullptr, *DBEditAliquotaIVA = nullptr, *DBEditBaseIVA = nullptr, *DBEditImpostoIVA = nullptr;
  TDBEdit *DBEditInciso = nullptr, *DBEditCasilla = nullptr;
  TSpeedButton* B_Rubro = nullptr;
  TDBText* DBText20 = nullptr;
  TDBEdit* edtNotaRemessa = nullptr;  // NOTA_REMESSA (DBEditNotaSaida is the same edit)
  TSpeedButton* btnNotaRemessa = nullptr;
  double Cfop_Old = 0;
  double qBCMonoReten_Old = 0, qBCMonoReten_New = 0, adRemICMSReten_Old = 0, adRemICMSReten_New = 0;
  double qBCMonoRet_Old = 0, qBCMonoRet_New = 0, adRemICMSRet_Old = 0, adRemICMSRet_New = 0;
  double PercentualDestino_Old = 0, PercentualDestino_New = 0;
  double Valor_Icms_Destacado_Nfe_Old = 0, Valor_Icms_Destacado_Nfe_New = 0;
  double vICMSMonoReten_Old = 0, vICMSMonoReten_New = 0, vICMSMonoRet_Old = 0, vICMSMonoRet_New = 0;

private:
  void CriaCfop();
  void CriaMonofasica();
  void CriaIva();
  void CriaRemessa();
  void LigaCfopMonofasicaIva(TDataSource* itens);
  void LiberaCfopMonofasicaIva();
  bool refrescandoDifal_ = false;

public:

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

public:
  // ---------------------------------------------------------------- IBS/CBS of the item
  TAbaReformaTributaria* AbaReforma = nullptr;  // the tab "IBS/CBS"

  // ---------------------------------------------------------------- ICMS relief
  bool possuiBeneficioIcms(const QString& CST, double Empresa);
  void codigoAjusteDesoneracao(const QString& UF, QString& Codigo, double Categoria);

  // ---------------------------------------------------------------- DIFAL
  void atualizarDiferencialAliquota();
  void calcularDifalPartilha();
  void configurarAbaDifal();
  void Edt_AliquotaEstadoOrigemEnter(TObject* Sender);
  void Edt_AliquotaEstadoOrigemExit(TObject* Sender);
  void DBEditbasedifExit(TObject* Sender);
  void cbxDifAliquotaClick(TObject* Sender);
  void btnCalculoDifalClick(TObject* Sender);
  void tbDifalShow(TObject* Sender);
  void edtDifaValorCombatePobrezaExit(TObject* Sender);
  double aliq_estado_origem_old = 0, aliq_estado_origem_new = 0;
  TTabSheet* tbDifal = nullptr;  // the page "DIFAL" (tsDIFAL)
  TGroupBox* gbDiferencialAliquota = nullptr;
  TDBEdit* Edt_AliquotaEstadoOrigem = nullptr;
  TDBEdit* DBEditbasedif = nullptr;
  TDBEdit* Edt_ValorDiferencialAliquota = nullptr;
  TDBCheckBox* cbxDifAliquota = nullptr;
  TGroupBox* gbDifalPartilha = nullptr;
  TDBEdit *edtDifaBaseCalcUFTermino = nullptr, *edtDifaAliquotaUFDestino = nullptr, *edtAliquotaReducaoUfDest = nullptr,
          *edtDifaPercentualPartilha = nullptr, *edtDifaAliquotaInterEstadual = nullptr,
          *edtDifaValorICMSInicio = nullptr, *edtDifaValorICMSDestino = nullptr, *edtDifaPercentualPobreza = nullptr,
          *edtDifaValorCombatePobreza = nullptr;
  TButton* btnCalculoDifal = nullptr;

  // ---------------------------------------------------------------- social-security withholding
  void calcularRetencaoPrevidenciaria();
  void totalizarRetencaoPrevidenciaria();
  void abrirProcessosRetencao(int Tipo, const QString& Campo, double CodigoEmpresa, double SequencialItemEntrada);
  static void tipoProcessoRetencao(int Tipo, QString& Texto);
  void edtTipoImpostoExit(TObject* Sender);
  void edtTipoServicoExit(TObject* Sender);
  void btnTipoImpostoClick(TObject* Sender);
  void btnTipoServicoClick(TObject* Sender);
  void chkLiberaRetencaoPrincipalClick(TObject* Sender);
  void chkLiberaRetencaoAdicionalClick(TObject* Sender);
  void lblPrevProcessoPrincipalClick(TObject* Sender);
  void lblPrevProcessoAdicionalClick(TObject* Sender);
  TPanel* pnlPrevClient = nullptr;
  TPanel* pnlTotalPrev = nullptr;
  TDBEdit *edtTipoImposto = nullptr, *edtTipoServico = nullptr;
  TSpeedButton *btnTipoImposto = nullptr, *btnTipoServico = nullptr;
  TDBText *txtTipoImposto = nullptr, *txtTipoServico = nullptr;
  TDBEdit *edtPrevBaseCalculo = nullptr, *edtPrincipalAliq = nullptr, *edtPrincipalRetApurada = nullptr,
          *edtPrincipalSub = nullptr, *edtPrincipalRetido = nullptr, *edtPrincipalTotal = nullptr;
  TDBEdit *edt15Anos = nullptr, *edt20anos = nullptr, *edt25Anos = nullptr, *edtAliq15Anos = nullptr,
          *edtAliq20Anos = nullptr, *edtAliq25Anos = nullptr, *edtAdicionalApurada = nullptr,
          *edtValorProcessoAdicional = nullptr, *edtAdicionalTotal = nullptr, *edtTotalGeralPrevidencia = nullptr;
  TLabel *lblPrevProcessoPrincipal = nullptr, *lblPrevProcessoAdicional = nullptr;
  TStoredProc* spCalcularImpostosPrevidencia = nullptr;

private:
  void CriaPaginaDifal();
  void CriaPaginaPrevidencia();
  void LigaDifalEPrevidencia(TDataSource* itens);
  void LigaPrevidencia(TDataSource* itens);
  void LiberaDifalEPrevidencia();
};

extern TF_NotasEntradaDetalheItem* F_NotasEntradaDetalheItem;
