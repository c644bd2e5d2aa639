/*
 * Builds and runs the form that edits one item of an incoming invoice, with controls and queries
 * created in code and bound to the current row of MainTable. Field exits read the row with Numero
 * and write it with Preenche, in a chain: quantity and price give the merchandise value, that
 * gives the item total, and Valor_Unitario spreads the cost of the linked invoices over the stock
 * quantity. PassosDoShow takes the old values that later exits compare with, so it has to run
 * before the user edits. Closing is refused while Verifica_Rateio aborts or the batch total
 * differs from the stock quantity.
 */
#include "module/invoice_items/U_NotasEntradaDetalheItem.h"

#include <QHash>

#include <cmath>
#include <tuple>

#include "module/framework/U_HabilitaControles.h"
#include "module/framework/U_PesquisaGlobal.h"
#include "module/framework/U_PesquisaGlobal5.h"
#include "module/framework/U_TAVRO.h"
#include "module/incoming_invoices/U_FuncoesNotaEntrada.h"
#include "module/incoming_invoices/U_NotasEntradaAbas.h"
#include "module/incoming_invoices/U_NotasEntradaDetalhe.h"
#include "module/invoice_items/U_NotasEntradaDetalheItem_p.h"
#include "module/invoice_items/U_NotasEntradaDetalheItemIbsCbs.h"
#include "platform/rtl/DateTime.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Menus.h"

using namespace abas;
using namespace itemabas;

// Set outside the constructor; the destructor clears it when it still points to the form being
// destroyed.
TF_NotasEntradaDetalheItem* F_NotasEntradaDetalheItem = nullptr;

// Controls come first, then their events, then the queries and data sources, because each group
// uses pointers set by the one before. The queries are released from their smart pointers into
// plain members, so the destructor has to delete each of them.
TF_NotasEntradaDetalheItem::TF_NotasEntradaDetalheItem(TComponent* AOwner) : TF_DetailGrid2(AOwner) {
  SetName(QStringLiteral("F_NotasEntradaDetalheItem"));
  SetCaption(QStringLiteral("Detalhes Item Entrada - Suprimentos"));
  SetBounds(0, 0, 900, 660);
  auto* corpo = Cria<TPanel>(this, this, "PanelCorpo", 0, 37, 900, 620);
  corpo->SetAlign(alClient);

  // Material, remittance invoice and the supplier's code, side by side.
  GroupBox3 = Cria<TGroupBox>(this, corpo, "GroupBox3", 4, 2, 890, 62);
  GroupBox3->SetCaption(QStringLiteral("Material"));
  pnlCodigoMaterial = Cria<TPanel>(this, GroupBox3, "pnlCodigoMaterial", 4, 16, 470, 42);
  DBEdit1 = Edita(this, pnlCodigoMaterial, "DBEdit1", QStringLiteral("Código"), 4, 2, 80);
  b_fornecedor = BotaoPesquisa(this, pnlCodigoMaterial, "b_fornecedor", DBEdit1, true);
  DBTextMaterial = Cria<TDBText>(this, pnlCodigoMaterial, "DBTextMaterial", 114, 20, 350, 17);
  pnlNotaSaida = Cria<TPanel>(this, GroupBox3, "pnlNotaSaida", 478, 16, 120, 42);
  DBEditNotaSaida = Edita(this, pnlNotaSaida, "DBEditNotaSaida", QStringLiteral("Nota Remessa"), 4, 2, 100);
  // Starts at the same left position as pnlNotaSaida; PassosDoShow moves it to the right of
  // whichever panel is the last one visible.
  pnlFabricante = Cria<TPanel>(this, GroupBox3, "pnlFabricante", 478, 16, 200, 42);
  Rotulo(this, pnlFabricante, QStringLiteral("Código Fabricante"), 4, 2, 150);
  Edit1 = Cria<TEdit>(this, pnlFabricante, "Edit1", 4, 17, 180, 21);

  Panel1 = Cria<TPanel>(this, corpo, "Panel1", 4, 66, 890, 42);
  DBEdit11 = Edita(this, Panel1, "DBEdit11", QStringLiteral("Almoxarifado"), 4, 2, 60);
  b_almoxarifado = BotaoPesquisa(this, Panel1, "b_almoxarifado", DBEdit11, true);
  DBTextAlmoxarifado = Cria<TDBText>(this, Panel1, "DBTextAlmoxarifado", 94, 20, 330, 17);
  CheckBox1 = Cria<TCheckBox>(this, Panel1, "CheckBox1", 440, 18, 130, 17);
  CheckBox1->SetCaption(QStringLiteral("Aplicação Direta"));
  CheckBox1->OnClick = [this](TObject* s) { CheckBox1Click(s); };

  PageControl1 = Cria<TPageControl>(this, corpo, "PageControl1", 4, 110, 890, 505);
  TabSheet1 = Pagina(this, PageControl1, "TabSheet1", QStringLiteral("Entrada"));
  TabSheet2 = Pagina(this, PageControl1, "TabSheet2", QStringLiteral("Distribuição Financeira"));
  TabSheet3 = Pagina(this, PageControl1, "TabSheet3", QStringLiteral("Lote Validade"));
  b_ModificaLote = Cria<TSpeedButton>(this, TabSheet3, "b_ModificaLote", 4, 4, 80, 25);
  b_ModificaLote->SetCaption(QStringLiteral("Modifica"));

  // Quantities and values
  Panel5 = Cria<TPanel>(this, TabSheet1, "Panel5", 2, 2, 560, 140);
  // The label and its edit are created apart, not through Edita, so that PassosDoShow can hide
  // both when the invoice category does not use box quantities.
  Label23 = Rotulo(this, Panel5, QStringLiteral("Quantidade Caixas / Peças"), 4, 2, 160);
  DBEdit19 = Cria<TDBEdit>(this, Panel5, "DBEdit19", 4, 17, 90, 21);
  DBEdit13 = Edita(this, Panel5, "DBEdit13", QStringLiteral("Quantidade"), 170, 2, 90);
  Rotulo(this, Panel5, QStringLiteral("Unid. Compra"), 266, 2, 90);
  DBLookupComboBox1 = Cria<TDBLookupComboBox>(this, Panel5, "DBLookupComboBox1", 266, 17, 90, 21);
  DBEdit2 = Edita(this, Panel5, "DBEdit2", QStringLiteral("Qtde. Estoque"), 362, 2, 90, 95);
  Rotulo(this, Panel5, QStringLiteral("Unid. Estoque"), 458, 2, 95);
  DBLookupComboBox2 = Cria<TDBLookupComboBox>(this, Panel5, "DBLookupComboBox2", 458, 17, 90, 21);
  DBEdit3 = Edita(this, Panel5, "DBEdit3", QStringLiteral("Valor Unitário"), 4, 46, 100);
  DBEdit12 = Edita(this, Panel5, "DBEdit12", QStringLiteral("% Desconto"), 110, 46, 70);
  DBEdit17 = Edita(this, Panel5, "DBEdit17", QStringLiteral("Valor Desconto"), 186, 46, 90);
  DBEdit14 = Edita(this, Panel5, "DBEdit14", QStringLiteral("Valor Mercadoria"), 282, 46, 100);
  DBEdit15 = Edita(this, Panel5, "DBEdit15", QStringLiteral("Valor IPI"), 388, 46, 80);
  DBEdit16 = Edita(this, Panel5, "DBEdit16", QStringLiteral("Valor Frete"), 474, 46, 80);
  DBEditValorTotal = Edita(this, Panel5, "DBEditValorTotal", QStringLiteral("Valor Total"), 4, 90, 100);

  // Stock: credits and the stock discount and addition, with the unit cost they give.
  GroupBox4 = Cria<TGroupBox>(this, TabSheet1, "GroupBox4", 566, 2, 316, 166);
  GroupBox4->SetCaption(QStringLiteral("Estoque"));
  cbIcms = Caixa(this, GroupBox4, "cbIcms", QStringLiteral("ICMS(-)"), 8, 18, 70);
  cbIpi = Caixa(this, GroupBox4, "cbIpi", QStringLiteral("IPI(+)"), 82, 18, 60);
  cbPis = Caixa(this, GroupBox4, "cbPis", QStringLiteral("PIS(-)"), 146, 18, 60);
  cbCofins = Caixa(this, GroupBox4, "cbCofins", QStringLiteral("COFINS(-)"), 210, 18, 90);
  CBICMSST = Caixa(this, GroupBox4, "CBICMSST", QStringLiteral("ICMS ST(+)"), 8, 38, 90);
  LabelDesconto = Rotulo(this, GroupBox4, QStringLiteral("Desconto (% / Valor)"), 8, 58, 140);
  DBEdit6 = Cria<TDBEdit>(this, GroupBox4, "DBEdit6", 8, 73, 60, 21);
  DBEdit7 = Cria<TDBEdit>(this, GroupBox4, "DBEdit7", 72, 73, 80, 21);
  LabelAcrescimo = Rotulo(this, GroupBox4, QStringLiteral("Acréscimo (% / Valor)"), 160, 58, 140);
  DBEdit8 = Cria<TDBEdit>(this, GroupBox4, "DBEdit8", 160, 73, 60, 21);
  DBEdit9 = Cria<TDBEdit>(this, GroupBox4, "DBEdit9", 224, 73, 80, 21);
  LabelCustoMedio = Rotulo(this, GroupBox4, QStringLiteral("Custo Médio Unitário"), 8, 116, 140);
  DBEdit10 = Cria<TDBEdit>(this, GroupBox4, "DBEdit10", 150, 113, 120, 21);
  // The average unit cost is a result: Valor_Unitario writes it from the whole chain of invoices,
  // so typing here would be overwritten at the next exit.
  DBEdit10->SetReadOnly(true);
  DBEdit10->SetColor(clMenu);

  // Tax pages; page 5 is the one of countries that charge VAT.
  PageControl2 = Cria<TPageControl>(this, TabSheet1, "PageControl2", 2, 172, 880, 300);
  tsICMS = Pagina(this, PageControl2, "tsICMS", QStringLiteral("ICMS"));
  tsICMSST = Pagina(this, PageControl2, "tsICMSST", QStringLiteral("ICMS ST"));
  tsIPI = Pagina(this, PageControl2, "tsIPI", QStringLiteral("IPI"));
  tsPISCOFINS = Pagina(this, PageControl2, "tsPISCOFINS", QStringLiteral("PIS/COFINS"));
  tsISS = Pagina(this, PageControl2, "tsISS", QStringLiteral("ISS"));
  // Has to stay the sixth page: PassosDoShow activates it by index 5. A page added before it would
  // shift that index.
  tsIVA = Pagina(this, PageControl2, "tsIVA", QStringLiteral("IVA"));
  tsDIFAL = Pagina(this, PageControl2, "tsDIFAL", QStringLiteral("DIFAL"));
  tsMonofasica = Pagina(this, PageControl2, "tsMonofasica", QStringLiteral("Tributação Monofásica"));
  tsIBSCBS = Pagina(this, PageControl2, "tsIBSCBS", QStringLiteral("IBS/CBS"));
  tsRetencao = Pagina(this, PageControl2, "tsRetencao", QStringLiteral("Previdência"));

  // Runs before the events are wired, since the page builders create controls used further down,
  // such as DBEdit5.
  CriaPaginasImpostos();
  CriaPaginaDifal();
  // The table is passed as a function, so it is read when the tab needs it and not fixed at
  // construction, when MainTable may still be null.
  AbaReforma = new TAbaReformaTributaria(this, tsIBSCBS, TTipoItemReforma::Mercadoria,
                                         [this] { return static_cast<TDataSet*>(MainTable); },
                                         v_liberado_executar_calculo_reforma, vValidarConfiguracaoReforma);
  CriaPaginaPrevidencia();

  // Exits of the values (they run when the focus passes, and on a new row).
  const auto total = [this](TObject* s) {
    Valor_Total_Item(s);
    Valor_Total(s);
    Valor_Unitario(s);
  };
  DBEdit3->OnExit = total;
  DBEdit17->OnExit = total;
  DBEdit12->OnExit = total;
  // A merchandise value typed by hand must not go through Valor_Total_Item, which would replace it
  // with quantity times price. Instead Valor_Unitario_Item works backwards and fills the price if
  // there is none yet.
  DBEdit14->OnExit = [this](TObject* s) {
    Valor_Total(s);
    Valor_Unitario(s);
    Valor_Unitario_Item(s);
  };
  for (TDBEdit* e : {DBEdit15, DBEdit16})
    e->OnExit = [this](TObject* s) {
      Valor_Total(s);
      Valor_Unitario(s);
    };
  // The stock discount and addition change the unit cost but not what the invoice charges, so the
  // item total is left alone.
  for (TDBEdit* e : {DBEdit6, DBEdit7, DBEdit8, DBEdit9}) e->OnExit = [this](TObject* s) { Valor_Unitario(s); };
  // In spite of its name, DBEdit2Enter runs when the focus leaves the purchase quantity or its
  // unit: it converts that quantity before the user reaches the stock quantity in DBEdit2.
  DBEdit13->OnExit = [this](TObject* s) { DBEdit2Enter(s); };
  DBLookupComboBox1->OnExit = [this](TObject* s) { DBEdit2Enter(s); };
  DBEdit2->OnExit = [this](TObject* s) { DBEdit2Exit(s); };
  DBLookupComboBox2->OnExit = [this](TObject* s) { DBLookupComboBox2Exit(s); };
  DBEdit5->OnExit = [this](TObject* s) {
    Valor_Unitario(s);
    atualizarIcmsDestacado();
  };
  // A value the tax routines write shows in the edit and must reach the highlighted copy too.
  DBEdit5->OnChange = [this](TObject*) { atualizarIcmsDestacado(); };
  DBEdit1->OnExit = [this](TObject* s) { DBEdit1Exit(s); };
  Edit1->OnExit = [this](TObject* s) { Edit1Exit(s); };
  DBEdit11->OnExit = [this](TObject* s) { DBEdit11Exit(s); };
  b_fornecedor->OnClick = [this](TObject* s) { b_fornecedorClick(s); };
  b_almoxarifado->OnClick = [this](TObject* s) { b_almoxarifadoClick(s); };

  // Unit lists and the queries of the cost walk.
  Q_Unidade = Consulta(QStringLiteral(
      "SELECT /*PRG# 6775*/ C.UNIDADE_MEDIDA_CONVERSAO CODIGO_UNIDADE_MEDIDA, U.DESCRICAO\n"
      "  FROM TAVRO_MAT.CONVERSAO_UNIDADE C, TAVRO_MAT.UNIDADE_MEDIDA U\n"
      " WHERE C.CODIGO_MATERIAL = :codigo_material AND U.CODIGO_UNIDADE_MEDIDA = C.UNIDADE_MEDIDA_CONVERSAO\n"
      " ORDER BY 1")).release();
  DS_Unidade = new TDataSource();
  DS_Unidade->SetDataSet(Q_Unidade);
  // Stock units come from two places: units declared equivalent to the material and its conversion
  // units. DBLookupComboBox1 offers the conversion units alone.
  Q_UndEquivalente = Consulta(QStringLiteral(
      "SELECT /*PRG# 6775*/ X.CODIGO_UNIDADE_MEDIDA, X.DESCRICAO FROM (\n"
      "SELECT E.CODIGO_UNIDADE_MEDIDA, U.DESCRICAO FROM TAVRO_MAT.UNIDADE_EQUIVALENTE E, TAVRO_MAT.UNIDADE_MEDIDA U\n"
      " WHERE E.CODIGO_MATERIAL = :codigo_material AND U.CODIGO_UNIDADE_MEDIDA = E.CODIGO_UNIDADE_MEDIDA\n"
      "UNION ALL\n"
      "SELECT C.UNIDADE_MEDIDA_CONVERSAO, U.DESCRICAO FROM TAVRO_MAT.CONVERSAO_UNIDADE C, TAVRO_MAT.UNIDADE_MEDIDA U\n"
      " WHERE C.CODIGO_MATERIAL = :codigo_material AND U.CODIGO_UNIDADE_MEDIDA = C.UNIDADE_MEDIDA_CONVERSAO) X\n"
      " ORDER BY 1")).release();
  DS_UndEquivalente = new TDataSource();
  DS_UndEquivalente->SetDataSet(Q_UndEquivalente);
  // Key and list field are the same column, so the combo shows the unit's code and stores that
  // same code in the row.
  for (auto [combo, ds] : {std::pair{DBLookupComboBox1, DS_Unidade}, std::pair{DBLookupComboBox2, DS_UndEquivalente}}) {
    combo->SetListSource(ds);
    combo->SetKeyField(QStringLiteral("CODIGO_UNIDADE_MEDIDA"));
    combo->SetListField(QStringLiteral("CODIGO_UNIDADE_MEDIDA"));
  }
  // One step forward in the chain: finds an invoice that names the given one, by number and
  // series, as the invoice it complements. The partner compared is the customer for a return and
  // the supplier otherwise. The outer join keeps invoices without a category, which then count as
  // no return.
  Q_NF_Complementar = Consulta(QStringLiteral(
      "SELECT /*PRG# 6775*/ NE2.SEQUENCIAL_NOTA_ENTRADA, NE2.CODIGO_EMPRESA, NE2.NOTA_ENTRADA, NE2.SERIE,\n"
      "       NE2.CODIGO_FORNECEDOR, NE2.CODIGO_CLIENTE,\n"
      "       DECODE(NVL(C2.DEVOLUCAO, 0), 0, NE2.CODIGO_FORNECEDOR, NE2.CODIGO_CLIENTE) COD_CLI_FOR,\n"
      "       NVL(C2.DEVOLUCAO, 0) DEVOLUCAO\n"
      "  FROM TAVRO_MAT.NOTA_ENTRADA NE, TAVRO_MAT.NOTA_ENTRADA NE2, TAVRO_MAT.CATEGORIA_NOTA_ENTRADA C2\n"
      " WHERE NE.SEQUENCIAL_NOTA_ENTRADA = :sequencial_nota_entrada AND NE.CODIGO_EMPRESA = :empresa\n"
      "   AND NE2.NOTA_COMPLEMENTO = NE.NOTA_ENTRADA AND NE2.SERIE_COMPLEMENTO = NE.SERIE\n"
      "   AND C2.SEQUENCIAL_CATEGORIA_ENTRADA(+) = NE2.SEQUENCIAL_CATEGORIA_ENTRADA\n"
      "   AND :cli_for = DECODE(:devolucao, 0, NE2.CODIGO_FORNECEDOR, NE2.CODIGO_CLIENTE)")).release();
  // The step in the other direction: from a complement to the invoice it names. It returns the
  // same column names as Q_NF_Complementar, because the walk in Valor_Unitario reads both queries
  // with one piece of code.
  Q_NF_Origem = Consulta(QStringLiteral(
      "SELECT /*PRG# 6775*/ NE.SEQUENCIAL_NOTA_ENTRADA, NE.CODIGO_EMPRESA, NE.NOTA_ENTRADA, NE.SERIE,\n"
      "       DECODE(NVL(C.DEVOLUCAO, 0), 0, NE.CODIGO_FORNECEDOR, NE.CODIGO_CLIENTE) COD_CLI_FOR,\n"
      "       NVL(C.DEVOLUCAO, 0) DEVOLUCAO\n"
      "  FROM TAVRO_MAT.NOTA_ENTRADA NE2, TAVRO_MAT.NOTA_ENTRADA NE, TAVRO_MAT.CATEGORIA_NOTA_ENTRADA C\n"
      " WHERE NE2.SEQUENCIAL_NOTA_ENTRADA = :sequencial_nota_entrada AND NE2.CODIGO_EMPRESA = :empresa\n"
      "   AND NE2.NOTA_COMPLEMENTO = NE.NOTA_ENTRADA AND NE2.SERIE_COMPLEMENTO = NE.SERIE\n"
      "   AND NE.CODIGO_EMPRESA = NE2.CODIGO_EMPRESA\n"
      "   AND C.SEQUENCIAL_CATEGORIA_ENTRADA(+) = NE.SEQUENCIAL_CATEGORIA_ENTRADA\n"
      "   AND :cli_for = DECODE(:devolucao, 0, NE.CODIGO_FORNECEDOR, NE.CODIGO_CLIENTE)")).release();
  // The invoice's amounts carry the suffix _NOTA, the names that Valor_Unitario also fills in the
  // row being edited. CustoItemNota can therefore read a stored item and the edited one alike.
  Q_NF_Item = Consulta(QStringLiteral(
      "SELECT /*PRG# 6775*/ I.*, N.CODIGO_INDICE, N.DATA_EMISSAO, N.CODIGO_EMPRESA CODIGO_EMPRESA_NOTA,\n"
      "       N.TOTAL_PRODUTOS TOTAL_PRODUTOS_NOTA, N.DESCONTOS DESCONTOS_NOTA,\n"
      "       N.DESPESAS_ACESSORIAS DESPESAS_ACESSORIAS_NOTA, N.FRETE FRETE_NOTA\n"
      "  FROM TAVRO_MAT.ITEM_ENTRADA I, TAVRO_MAT.NOTA_ENTRADA N\n"
      " WHERE I.SEQUENCIAL_NOTA_ENTRADA = :sequencial_nota_entrada AND I.CODIGO_MATERIAL = :codigo_material\n"
      "   AND N.SEQUENCIAL_NOTA_ENTRADA = I.SEQUENCIAL_NOTA_ENTRADA")).release();
  Q_Bloqueado = Consulta(QStringLiteral(
      "SELECT /*PRG# 6775*/ TAVRO.VERIFICA_BLOQUEIO( :CODIGO_MATERIAL, 'M' ) BLOQUEADO FROM DUAL")).release();
  // Own batches, and the quantities of batches a transfer moved into the item.
  Q_LoteValidade = Consulta(QStringLiteral(
      "SELECT /*PRG# 6775*/ L.ID_LOTE_VALIDADE, L.SEQUENCIAL_ITEM_ENTRADA, L.SEQUENCIAL_PRODUTO, L.QUANTIDADE,\n"
      "       L.DATA_VALIDADE, L.NUMERO_LOTE_FABRICA, L.DOCUMENTO, L.REFERENCIA, L.ID_ITEM_COMPRA,\n"
      "       L.ID_DEVOLUCAO_CLIENTE_ITEM, L.ETIQUETA_IMPRESSA, P.CODIGO_PRODUTO, P.DESCRICAO,\n"
      "       U.DESCRICAO DESCRICAO_UNIDADE_MEDIDA\n"
      "  FROM TAVRO_MAT.LOTE_VALIDADE L, TAVRO_VEN.PRODUTO P, TAVRO_MAT.UNIDADE_MEDIDA U\n"
      " WHERE L.SEQUENCIAL_ITEM_ENTRADA = :SEQUENCIAL_ITEM_ENTRADA\n"
      "   AND P.SEQUENCIAL_PRODUTO(+) = L.SEQUENCIAL_PRODUTO AND U.CODIGO_UNIDADE_MEDIDA(+) = P.CODIGO_UNIDADE_MEDIDA\n"
      "   AND NOT EXISTS (SELECT 1 FROM TAVRO_MAT.LOTE_VALIDADE_TRANSFERENCIA T\n"
      "                    WHERE T.ID_LOTE_VALIDADE = L.ID_LOTE_VALIDADE\n"
      "                      AND T.SEQUENCIAL_ITEM_ENTRADA = L.SEQUENCIAL_ITEM_ENTRADA)\n"
      "UNION ALL\n"
      "SELECT L.ID_LOTE_VALIDADE, NVL(L.SEQUENCIAL_ITEM_ENTRADA, T.SEQUENCIAL_ITEM_ENTRADA), L.SEQUENCIAL_PRODUTO,\n"
      "       T.QUANTIDADE, L.DATA_VALIDADE, L.NUMERO_LOTE_FABRICA, L.DOCUMENTO, L.REFERENCIA, L.ID_ITEM_COMPRA,\n"
      "       L.ID_DEVOLUCAO_CLIENTE_ITEM, L.ETIQUETA_IMPRESSA, P.CODIGO_PRODUTO, P.DESCRICAO,\n"
      "       U.DESCRICAO DESCRICAO_UNIDADE_MEDIDA\n"
      "  FROM TAVRO_MAT.LOTE_VALIDADE_TRANSFERENCIA T, TAVRO_MAT.LOTE_VALIDADE L, TAVRO_VEN.PRODUTO P,\n"
      "       TAVRO_MAT.UNIDADE_MEDIDA U\n"
      " WHERE T.SEQUENCIAL_ITEM_ENTRADA = :SEQUENCIAL_ITEM_ENTRADA AND L.ID_LOTE_VALIDADE = T.ID_LOTE_VALIDADE\n"
      "   AND P.SEQUENCIAL_PRODUTO(+) = L.SEQUENCIAL_PRODUTO AND U.CODIGO_UNIDADE_MEDIDA(+) = P.CODIGO_UNIDADE_MEDIDA"))
                       .release();
  // With cached updates, changes in the grid stay in memory until they are applied, and then go
  // through the statements of Upd_LoteValidade. The query is a union, so the database could not
  // update it directly.
  Q_LoteValidade->SetCachedUpdates(true);
  Upd_LoteValidade = new TUpdateSQL;
  Upd_LoteValidade->SetName(QStringLiteral("Upd_LoteValidade"));
  Upd_LoteValidade->InsertSQL().SetText(QStringLiteral(
      "INSERT /*PRG# 6775*/ INTO TAVRO_MAT.LOTE_VALIDADE (ID_LOTE_VALIDADE, SEQUENCIAL_ITEM_ENTRADA,\n"
      "  SEQUENCIAL_PRODUTO, QUANTIDADE, DATA_VALIDADE, NUMERO_LOTE_FABRICA, DOCUMENTO, REFERENCIA)\n"
      "VALUES (:ID_LOTE_VALIDADE, :SEQUENCIAL_ITEM_ENTRADA, :SEQUENCIAL_PRODUTO, :QUANTIDADE, :DATA_VALIDADE,\n"
      "  :NUMERO_LOTE_FABRICA, :DOCUMENTO, :REFERENCIA)"));
  // The OLD_ prefix takes the value the field had when the row was read, so the delete finds the
  // stored batch even if the column was changed in memory.
  Upd_LoteValidade->DeleteSQL().SetText(QStringLiteral(
      "DELETE /*PRG# 6775*/ FROM TAVRO_MAT.LOTE_VALIDADE WHERE ID_LOTE_VALIDADE = :OLD_ID_LOTE_VALIDADE"));
  Q_LoteValidade->SetUpdateObject(Upd_LoteValidade);
  DS_LoteValidade = new TDataSource();
  DS_LoteValidade->SetDataSet(Q_LoteValidade);
  // Totals the same rows as the batch grid, each converted by its product first, so that products
  // kept in different units can be added. The NOT EXISTS keeps a batch with a transfer into this
  // item from counting twice. Without batches the NVL gives 0, and FormClose compares that with
  // the stock quantity.
  Q_TotalLote = Consulta(QStringLiteral(
      "SELECT /*PRG# 6775*/ NVL(SUM(Tavro_VEN.PKG_CONTA_CORRENTE_PRODUTO.QUANTIDADE_CONVERTIDA(X.SEQUENCIAL_PRODUTO,\n"
      "       X.QUANTIDADE)), 0) TOTAL\n"
      "  FROM (SELECT L.SEQUENCIAL_PRODUTO, L.QUANTIDADE FROM TAVRO_MAT.LOTE_VALIDADE L\n"
      "         WHERE L.SEQUENCIAL_ITEM_ENTRADA = :SEQUENCIAL_ITEM_ENTRADA\n"
      "           AND NOT EXISTS (SELECT 1 FROM TAVRO_MAT.LOTE_VALIDADE_TRANSFERENCIA T\n"
      "                            WHERE T.ID_LOTE_VALIDADE = L.ID_LOTE_VALIDADE\n"
      "                              AND T.SEQUENCIAL_ITEM_ENTRADA = L.SEQUENCIAL_ITEM_ENTRADA)\n"
      "        UNION ALL\n"
      "        SELECT L.SEQUENCIAL_PRODUTO, T.QUANTIDADE\n"
      "          FROM TAVRO_MAT.LOTE_VALIDADE_TRANSFERENCIA T, TAVRO_MAT.LOTE_VALIDADE L\n"
      "         WHERE T.SEQUENCIAL_ITEM_ENTRADA = :SEQUENCIAL_ITEM_ENTRADA\n"
      "           AND L.ID_LOTE_VALIDADE = T.ID_LOTE_VALIDADE) X")).release();
  DBGrid2 = Cria<TDBGrid>(this, TabSheet3, "DBGrid2", 4, 34, 870, 400);
  Rotulo(this, TabSheet3, QStringLiteral("Total do Lote"), 660, 442, 90);
  DS_TotalLote = new TDataSource();
  DS_TotalLote->SetDataSet(Q_TotalLote);
  DBTextTotalLote = Cria<TDBText>(this, TabSheet3, "DBTextTotalLote", 754, 442, 120, 17);
  Liga(DS_TotalLote, {{DBTextTotalLote, "TOTAL"}});
  DBGrid2->SetDataSource(DS_LoteValidade);
  // The two loops below address these columns by position, so a column that is added or moved
  // means adjusting their ranges.
  for (auto [campo, titulo, largura] :
       {std::tuple{"ID_LOTE_VALIDADE", "Id", 60}, std::tuple{"CODIGO_PRODUTO", "Produto", 80},
        std::tuple{"DESCRICAO", "Descrição", 180}, std::tuple{"DESCRICAO_UNIDADE_MEDIDA", "Unidade", 80},
        std::tuple{"QUANTIDADE", "Quantidade", 90}, std::tuple{"DATA_VALIDADE", "Validade", 90},
        std::tuple{"NUMERO_LOTE_FABRICA", "Lote Fábrica", 100}, std::tuple{"DOCUMENTO", "Documento", 90},
        std::tuple{"REFERENCIA", "Referência", 90}}) {
    TColumn* coluna = DBGrid2->Columns()->Add();
    coluna->SetFieldName(QString::fromLatin1(campo));
    coluna->Title()->SetCaption(QString::fromUtf8(titulo));
    coluna->SetWidth(largura);
  }
  // Positions 0 to 2 are the id, product and description, which are looked up and not typed.
  for (int i = 0; i < 3; ++i) DBGrid2->Columns()->Items(i)->SetReadOnly(true);
  // Positions 7 and 8 are Documento and Referência: they stay in the data and are still saved with
  // an inserted batch, but are not shown.
  for (int i = 7; i < 9; ++i) DBGrid2->Columns()->Items(i)->SetVisible(false);
  // Created without a statement here; FormCreate gives it the text.
  qryDief = Consulta(QString()).release();
  // The empty first entry lets the user clear the format.
  Q_FormatoICMSSTRetido = Consulta(QStringLiteral(
      "SELECT /*PRG# 6775*/ NULL CODIGO, NULL DESCRICAO FROM DUAL\n"
      "UNION ALL\n"
      "SELECT CODIGO, DESCRICAO FROM TAVRO_FIS.VW_FORMATO_ICMS_ST_RETIDO")).release();
  CriaLotesEDistribuicao();
  // Last on purpose: the creation step works on the controls and queries made above, and
  // FormCreate uses qryDief.
  DoCreate();
}

// Takes things apart from the outside in: controls let go of their data source, then the source is
// deleted, then the queries. In another order a control or source could still point to a deleted
// object.
TF_NotasEntradaDetalheItem::~TF_NotasEntradaDetalheItem() {
  LiberaCfopMonofasicaIva();
  LiberaLotesEDistribuicao();
  LiberaDifalEPrevidencia();
  for (TDBLookupComboBox* c : {DBLookupComboBox1, DBLookupComboBox2}) c->SetListSource(nullptr);
  delete DS_Unidade;
  delete DS_UndEquivalente;
  DBLCBFormatoICMSST->SetListSource(nullptr);
  delete DS_FormatoICMSST;
  DBGrid2->SetDataSource(nullptr);
  delete DS_LoteValidade;
  // Binding to a null source detaches the text before DS_TotalLote is deleted.
  Liga(nullptr, {{DBTextTotalLote, "TOTAL"}});
  delete DS_TotalLote;
  // The query must drop its update object before that object is deleted, because the query itself
  // lives until the loop below.
  Q_LoteValidade->SetUpdateObject(nullptr);
  delete Upd_LoteValidade;
  for (TQuery* q : {Q_Unidade, Q_UndEquivalente, Q_NF_Complementar, Q_NF_Origem, Q_NF_Item, Q_Bloqueado, qryDief,
                    Q_FormatoICMSSTRetido, Q_LoteValidade, Q_TotalLote})
    delete q;
  // Compares first, so destroying one instance does not clear the pointer to another one.
  if (F_NotasEntradaDetalheItem == this) F_NotasEntradaDetalheItem = nullptr;
}

// Two pairs of columns are easy to confuse. The ones ending in _ITEM (VALOR_UNITARIO_ITEM,
// PERCENTUAL_DESCONTO_ITEM, VALOR_DESCONTO_ITEM) are the supplier's price and discount.
// VALOR_UNITARIO, PERCENTUAL_DESCONTO and VALOR_DESCONTO belong to the stock cost.
void TF_NotasEntradaDetalheItem::LigaDados(TDataSource* itens) {
  Liga(itens, {{DBEdit1, "CODIGO_MATERIAL"}, {DBTextMaterial, "NOME_MATERIAL"}, {DBEditNotaSaida, "NOTA_REMESSA"},
               {DBEdit11, "CODIGO_ALMOXARIFADO"}, {DBTextAlmoxarifado, "NOME_ALMOXARIFADO"},
               {DBEdit19, "QUANTIDADE_CAIXA"}, {DBEdit13, "QUANTIDADE_CONVERSAO"},
               {DBLookupComboBox1, "CODIGO_UNIDADE_MEDIDA"}, {DBEdit2, "QUANTIDADE_UND"},
               {DBLookupComboBox2, "UNIDADE_ENTRADA"}, {DBEdit3, "VALOR_UNITARIO_ITEM"},
               {DBEdit12, "PERCENTUAL_DESCONTO_ITEM"}, {DBEdit17, "VALOR_DESCONTO_ITEM"}, {DBEdit14, "VALOR_MERCADORIA"},
               {DBEdit15, "VALOR_IPI"}, {DBEdit16, "VALOR_FRETE"}, {DBEditValorTotal, "VALOR_TOTAL"},
               {cbIcms, "CREDITA_ICMS"}, {cbIpi, "CREDITA_IPI"}, {cbPis, "CREDITA_PIS"},
               {cbCofins, "CREDITA_COFINS"}, {CBICMSST, "CREDITA_ICMS_ST"},
               {DBEdit6, "PERCENTUAL_DESCONTO"}, {DBEdit7, "VALOR_DESCONTO"}, {DBEdit8, "PERCENTUAL_ACRESCIMO"},
               {DBEdit9, "VALOR_ACRESCIMO"}, {DBEdit10, "VALOR_UNITARIO"}});
  LigaImpostos(itens);
  LigaCfopMonofasicaIva(itens);
  LigaDifalEPrevidencia(itens);
}

// ---------------------------------------------------------------- row helpers

TField* TF_NotasEntradaDetalheItem::Campo(const char* nome) const {
  // Gives null when there is no table or no such column. Callers that use the result directly,
  // such as those reading CODIGO_MATERIAL, depend on the column being in the item query.
  return MainTable ? MainTable->FindField(QString::fromLatin1(nome)) : nullptr;
}

double TF_NotasEntradaDetalheItem::Numero(const char* nome) const { return abas::NumeroDe(MainTable, nome); }

bool TF_NotasEntradaDetalheItem::EmEdicao() const { return abas::EmEdicao(MainTable); }

// Preenche does not change the table's state, so a method that writes calls this first, unless it
// has checked the state itself as Valor_Unitario does.
void TF_NotasEntradaDetalheItem::PoeEmEdicao() {
  if (!EmEdicao()) MainTable->Edit();
}

// A column that the query lacks is skipped without an error. This lets optional columns be written
// freely, but a misspelt name loses the value silently.
void TF_NotasEntradaDetalheItem::Preenche(const char* nome, const Variant& v) {
  if (TField* f = Campo(nome)) f->SetValue(v);
}

// The box quantity comes first when the category uses it; otherwise that edit is hidden and the
// purchase quantity takes the focus.
void TF_NotasEntradaDetalheItem::FocaQuantidade() { Foca(DBEdit19->Visible() ? DBEdit19 : DBEdit13); }

// ---------------------------------------------------------------- values and unit cost

double TF_NotasEntradaDetalheItem::Redonda(int casasDecimais, double VR) {
  // The rounding is done by the database, so each call costs a query. Qtde_Old is taken with this
  // method too, which keeps the later comparisons consistent.
  auto q = Consulta(QStringLiteral("select /*PRG #1757*/ round(:valor,:casas_decimais) valor from dual"));
  q->ParamByName(QStringLiteral("valor")).SetAsFloat(VR);
  q->ParamByName(QStringLiteral("casas_decimais")).SetAsInteger(casasDecimais);
  q->Open();
  return q->Fields()[0]->AsFloat();
}

// Rounds locally, with halves going to the even digit: with two places 0.125 becomes 12.5, then
// 12, giving 0.12, while 0.375 becomes 37.5, then 38, giving 0.38. Redonda leaves the rule for
// halves to the database, so the two are not interchangeable.
double TF_NotasEntradaDetalheItem::RedondaValores(unsigned char Casas, double Vr) {
  const double escala = std::pow(10.0, Casas);
  return std::nearbyint(Vr * escala) / escala;  // the default rounding mode ties to even
}

void TF_NotasEntradaDetalheItem::Valor_Total_Item(TObject*) {
  const double g = Redonda(2, Numero("QUANTIDADE_CONVERSAO") * Numero("VALOR_UNITARIO_ITEM"));
  const double perc = Numero("PERCENTUAL_DESCONTO_ITEM");
  // A percentage wins over a discount given as an amount; the amount counts only while the
  // percentage is zero.
  const double d = perc != 0 ? perc * g / 100 : Numero("VALOR_DESCONTO_ITEM");
  // Without quantity or price there is nothing to compute, and returning here keeps a merchandise
  // value that was typed directly.
  if (g == 0) return;
  PoeEmEdicao();
  Preenche("VALOR_MERCADORIA", g - d);
}

// The item discount is already out of VALOR_MERCADORIA and is not taken again. Freight is not part
// of this total; the unit cost uses the invoice's freight instead. For example, 100.00 of goods,
// 10.00 of IPI and 5.00 of ICMS ST give 115.00.
void TF_NotasEntradaDetalheItem::Valor_Total(TObject*) {
  PoeEmEdicao();
  // At the column's two places: a total that did not change reads as unchanged.
  Preenche("VALOR_TOTAL", std::round((Numero("VALOR_MERCADORIA") + Numero("VALOR_IPI") + Numero("VALOR_ICMS_ST")) * 100) / 100);
}

// Finds the price from the merchandise value, the reverse of Valor_Total_Item. It acts only when
// there is a value and no price yet, so a typed price is never replaced.
void TF_NotasEntradaDetalheItem::Valor_Unitario_Item(TObject*) {
  const double mercadoria = Numero("VALOR_MERCADORIA");
  if (mercadoria <= 0 || Numero("VALOR_UNITARIO_ITEM") > 0) return;
  const double perc = Numero("PERCENTUAL_DESCONTO_ITEM");
  // The discount is put back to reach the gross value. With 90.00 and 10 percent the gross is 90 /
  // 0.9 = 100.00, and 4 units then give a price of 25.00. With no percentage, 90.00 plus a
  // discount of 10.00 gives the same 100.00.
  const double bruto = perc <= 0 ? mercadoria + Numero("VALOR_DESCONTO_ITEM") : mercadoria / ((100 - perc) / 100);
  const double quantidade = Numero("QUANTIDADE_CONVERSAO");
  if (quantidade == 0) return;
  PoeEmEdicao();
  Preenche("VALOR_UNITARIO_ITEM", bruto / quantidade);
}

// Converts the purchase quantity into the stock quantity with the factor of the material and unit:
// 3 units with a factor of 12 give 36. The values and the cost are then recomputed whether or not
// a conversion took place.
void TF_NotasEntradaDetalheItem::DBEdit2Enter(TObject* Sender) {
  const double quantidade = Numero("QUANTIDADE_CONVERSAO");
  // Qtde_Old holds the quantity at the time of the show, rounded to the same 4 places. While it is
  // unchanged the stored stock quantity stays, including one the user corrected by hand earlier.
  if (quantidade != 0 && Redonda(4, quantidade) != Qtde_Old) {
    auto q = Consulta(QStringLiteral(
        "select /*PRG# 6775*/ Tavro_mat.f_fator_conversao_compra(:cod_material, :unidade) fator from dual"));
    q->ParamByName(QStringLiteral("cod_material")).SetValue(Campo("CODIGO_MATERIAL")->Value());
    q->ParamByName(QStringLiteral("unidade")).SetValue(Campo("CODIGO_UNIDADE_MEDIDA")->Value());
    q->Open();
    // Kept in a member and not just written to the row, because DBEdit2Exit needs the converted
    // quantity again.
    Qtde_Conv = q->Fields()[0]->AsFloat() * quantidade;
    PoeEmEdicao();
    Preenche("QUANTIDADE_UND", Qtde_Conv);
  }
  Valor_Total_Item(Sender);
  Valor_Unitario(Sender);
}

// Checks the stock quantity when the user leaves it. It restores the conversion in one case,
// refuses a quantity that is not positive, and then recomputes the values.
void TF_NotasEntradaDetalheItem::DBEdit2Exit(TObject* Sender) {
  double inteira = 0;
  // modf returns the fractional part. A conversion with a fraction gives way to the quantity on
  // screen, while a whole one is kept for the test below.
  if (std::modf(Qtde_Conv, &inteira) > 0) Qtde_Conv = Numero("QUANTIDADE_UND");
  // A stock quantity equal to the changed purchase quantity is taken as not converted. With 3
  // bought and a factor of 12, a stock quantity of 3 is put back to 36.
  if (Redonda(4, Numero("QUANTIDADE_CONVERSAO")) != Qtde_Old && Numero("QUANTIDADE_UND") == Numero("QUANTIDADE_CONVERSAO")) {
    PoeEmEdicao();
    Preenche("QUANTIDADE_UND", Qtde_Conv);
    Valor_Unitario(Sender);
  }
  QString tipo;
  // If the lookup fails the type stays empty, so the material is treated like any other and must
  // have a positive quantity.
  try {
    tipo = VarToStr(BuscaValorCampo(QStringLiteral("Tavro_mat.material /*PRG #1757*/"), QStringLiteral("tipo_material"),
                                    QStringLiteral("codigo_material"), QString(), Campo("CODIGO_MATERIAL")->Value()));
  } catch (const std::exception&) {
  }
  // Materials of type S may have no stock quantity; for the others zero or less is refused.
  if (Numero("QUANTIDADE_UND") <= 0 && tipo != QLatin1String("S")) {
    MessageDlg(QStringLiteral("Quantidade de estoque deve ser maior que ZERO !"), mtError, mbOK);
    Foca(DBEdit13);
    // Raises the silent EAbort, so neither the code below nor the caller's next steps run after
    // the message.
    Abort();
  }
  Valor_Total_Item(Sender);
  Valor_Unitario(Sender);
}

// Recomputes QUANTIDADE from the stock quantity when its unit changes. QUANTIDADE_UND itself is
// left as it is.
void TF_NotasEntradaDetalheItem::DBLookupComboBox2Exit(TObject* Sender) {
  auto q = Consulta(QStringLiteral(
      "select /*PRG# 6775*/ Tavro_MAT.PKG_CONTA_CORRENTE_ESTOQUE.QUANTIDADE_CONVERTIDA(:material, :quantidade, :unidade) "
      "quantidade from dual"));
  q->ParamByName(QStringLiteral("material")).SetValue(Campo("CODIGO_MATERIAL")->Value());
  q->ParamByName(QStringLiteral("quantidade")).SetAsFloat(Numero("QUANTIDADE_UND"));
  q->ParamByName(QStringLiteral("unidade")).SetValue(Campo("UNIDADE_ENTRADA")->Value());
  q->Open();
  PoeEmEdicao();
  // When the conversion yields no value, the purchase quantity is stored in place of a null.
  Preenche("QUANTIDADE", q->IsEmpty() || q->Fields()[0]->IsNull() ? Campo("QUANTIDADE_CONVERSAO")->Value()
                                                                  : q->Fields()[0]->Value());
  Valor_Total_Item(Sender);
}

// The cost of one item row with its invoice's amounts; `quantidade` takes its stock quantity.
double TF_NotasEntradaDetalheItem::CustoItemNota(TQuery& linha, double& quantidade, bool editada) {
  // A column that is missing or null counts as zero, so rows of both sources can be read without
  // further checks.
  const auto n = [&linha](const char* nome) {
    const TField* f = linha.FindField(QString::fromLatin1(nome));
    return f && !f->IsNull() ? f->AsFloat() : 0.0;
  };
  // Adds to the caller's total and does not replace it: Valor_Unitario passes the same variable
  // for each invoice of the chain.
  quantidade += n("QUANTIDADE_UND");
  const double mercadoria = n("VALOR_MERCADORIA");
  const double totalNota = n("TOTAL_PRODUTOS_NOTA");
  // The item's share of the invoice in percent, measured before the item discount. With 90.00 of
  // goods, a discount of 10.00 and invoice products of 1000.00 the share is 10, so an invoice
  // freight of 50.00 puts 5.00 on this item. An invoice total of zero gives no share and avoids
  // the division.
  const double s = totalNota != 0 ? (mercadoria + n("VALOR_DESCONTO_ITEM")) * 100 / totalNota : 0;
  const double dN = n("DESCONTOS_NOTA") * s / 100;
  const double aN = n("DESPESAS_ACESSORIAS_NOTA") * s / 100;
  const double fN = n("FRETE_NOTA") * s / 100;
  // As with the item discount, the percentage is used when there is one and the amount otherwise.
  // The same goes for the addition on the next line.
  const double d = n("PERCENTUAL_DESCONTO") != 0 ? n("PERCENTUAL_DESCONTO") * mercadoria / 100 : n("VALOR_DESCONTO");
  const double a = n("PERCENTUAL_ACRESCIMO") != 0 ? n("PERCENTUAL_ACRESCIMO") * mercadoria / 100 : n("VALOR_ACRESCIMO");
  const double cI = n("CREDITA_IPI") == 1 ? n("IPI") * mercadoria / 100 : 0;
  double cC = 0;
  // The ICMS credit is computed from the rate, after the discounts and with the addition. A base
  // of 100.00 with a reduction of 20 percent becomes 80.00, and a rate of 18 percent gives a
  // credit of 14.40.
  if (n("CREDITA_ICMS") == 1) {
    const double x = mercadoria - dN - d + a;
    const double b = x - x * n("REDUCAO_ICMS") / 100;
    cC = b != 0 ? n("ICMS") * b / 100 : x * n("ICMS") / 100;
  }
  // PIS and COFINS credits use the amounts stored in the row, not a rate.
  const double pis = n("CREDITA_PIS") == 1 ? n("VALOR_PIS_NFE") : 0;
  const double cofins = n("CREDITA_COFINS") == 1 ? n("VALOR_COFINS_NFE") : 0;
  // Has to come before the DIFAL is read below, so the sum sees what it leaves in the edited row.
  // Items of the other invoices are used as they were stored.
  if (editada) CalculaDifalItem();
  const double difal = n("CREDITA_DIFERENCIAL_ALIQUOTA") == 1 ? n("VALOR_DIFERENCIAL_ALIQUOTA") : 0;
  // The item discount is added back because the share of the invoice's discounts is subtracted.
  // With 90.00 of goods, an item discount of 10.00 and a share of 10.00 in the invoice discounts,
  // the result is 90.00; without adding it back the discount would count twice.
  return mercadoria + n("VALOR_DESCONTO_ITEM") + n("VALOR_IPI") - cI - cC - pis - cofins + a - d - dN + aN + fN +
         n("VALOR_ICMS_ST") + difal;
}

// Works out the stock unit cost over a chain of complementary invoices. It first moves forward to
// the last complement, then walks back to the origin, adding the cost and quantity of this
// material on the way. If B complements A and C complements B, editing B sums C, B and A.
void TF_NotasEntradaDetalheItem::Valor_Unitario(TObject*) {
  // Does nothing while the row is only being viewed, so looking at an item does not change its
  // cost.
  if (!MainTable || !MainTable->Active() || !EmEdicao()) return;
  const Variant i0 = ValorNota("SEQUENCIAL_NOTA_ENTRADA");
  Variant nota = i0, empresa = ValorNota("CODIGO_EMPRESA");
  int devolucao = Inteiro(BuscaValorCampo(QStringLiteral("Tavro_Mat.Categoria_Nota_Entrada"),
                                          QStringLiteral("nvl(Devolucao,0)"), QStringLiteral("sequencial_categoria_entrada"),
                                          QString(), ValorNota("SEQUENCIAL_CATEGORIA_ENTRADA")));
  // A return is made out to a customer and other entries to a supplier, so the category decides
  // which code identifies the partner.
  Variant parceiro = devolucao != 0 ? ValorNota("CODIGO_CLIENTE") : ValorNota("CODIGO_FORNECEDOR");
  const auto chave = [](const Variant& v) { return VarToStr(v); };
  // Moves the four captured values to the next invoice in the direction of the given query. When
  // there is none it returns false and leaves them as they were, so the caller still stands on the
  // last invoice found.
  const auto segue = [&](TQuery& q) {
    q.Close();
    q.ParamByName(QStringLiteral("sequencial_nota_entrada")).SetValue(nota);
    q.ParamByName(QStringLiteral("empresa")).SetValue(empresa);
    q.ParamByName(QStringLiteral("cli_for")).SetValue(parceiro);
    q.ParamByName(QStringLiteral("devolucao")).SetAsInteger(devolucao);
    q.Open();
    if (q.IsEmpty()) return false;
    nota = q.FieldByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"))->Value();
    empresa = q.FieldByName(QStringLiteral("CODIGO_EMPRESA"))->Value();
    parceiro = q.FieldByName(QStringLiteral("COD_CLI_FOR"))->Value();
    devolucao = q.FieldByName(QStringLiteral("DEVOLUCAO"))->AsInteger();
    return true;
  };
  // Forward to the last complement; a chain that comes back to an invoice already seen stops.
  QStringList vistas{chave(nota)};
  for (;;) {
    // segue overwrites the four values before it is known whether the invoice was already visited,
    // so they are saved to step back out of a loop.
    const auto antes = std::make_tuple(nota, empresa, parceiro, devolucao);
    if (!segue(*Q_NF_Complementar)) break;
    if (vistas.contains(chave(nota))) {
      std::tie(nota, empresa, parceiro, devolucao) = antes;
      break;
    }
    vistas << chave(nota);
  }
  double custo = 0, quantidade = 0;
  QStringList somadas;
  for (;;) {
    // The backward walk needs its own list of visited invoices, since the forward one already
    // holds the invoices it is about to pass through. Without it a circular chain would never end
    // and would add costs again.
    if (somadas.contains(chave(nota))) break;
    somadas << chave(nota);
    // Other invoices are read from the database. The current one comes from MainTable, because its
    // values may not be saved yet.
    if (chave(nota) != chave(i0)) {
      Q_NF_Item->Close();
      Q_NF_Item->ParamByName(QStringLiteral("sequencial_nota_entrada")).SetValue(nota);
      Q_NF_Item->ParamByName(QStringLiteral("codigo_material")).SetValue(Campo("CODIGO_MATERIAL")->Value());
      Q_NF_Item->Open();
      // An invoice of the chain that lacks this material adds neither cost nor quantity.
      if (!Q_NF_Item->IsEmpty()) custo += CustoItemNota(*Q_NF_Item, quantidade, false);
    } else {
      // Copies the invoice's current amounts into the row under the names CustoItemNota reads.
      // This must precede the call, or the shares would be worked out from older amounts.
      Preenche("CODIGO_EMPRESA", ValorNota("CODIGO_EMPRESA"));
      Preenche("TOTAL_PRODUTOS_NOTA", ValorNota("TOTAL_PRODUTOS"));
      Preenche("DESCONTOS_NOTA", ValorNota("DESCONTOS"));
      Preenche("DESPESAS_ACESSORIAS_NOTA", ValorNota("DESPESAS_ACESSORIAS"));
      Preenche("FRETE_NOTA", ValorNota("FRETE"));
      custo += CustoItemNota(*MainTable, quantidade, true);
    }
    if (!segue(*Q_NF_Origem)) break;
  }
  // Without any quantity the unit cost is the full cost, and the division stays valid. A
  // complement that brings value but no quantity raises the cost of the others: 100.00 for 10
  // units plus 20.00 gives 12.00 each.
  if (quantidade == 0) quantidade = 1;
  // Kept at the column's seven places, so an unchanged item reads as unchanged.
  Preenche("VALOR_UNITARIO", std::round(custo / quantidade * 1e7) / 1e7);
}

// ---------------------------------------------------------------- material, units, warehouse

void TF_NotasEntradaDetalheItem::AbreUnidades() {
  // Both lists depend on the material, so they are reopened on each show and whenever the material
  // changes.
  for (TQuery* q : {Q_Unidade, Q_UndEquivalente}) {
    q->Close();
    q->ParamByName(QStringLiteral("codigo_material")).SetValue(Campo("CODIGO_MATERIAL")->Value());
    q->Open();
  }
}

// Errors of the database function reach the caller; both callers catch them and leave the unit
// that is already in the row.
Variant TF_NotasEntradaDetalheItem::UnidadeCompra() const {
  auto q = Consulta(QStringLiteral(
      "select /*PRG# 6775*/ Tavro_MAT.F_UNIDADE_COMPRA(:sequencial_nota_entrada, :codigo_material) unidade from dual"));
  q->ParamByName(QStringLiteral("sequencial_nota_entrada")).SetValue(ValorNota("SEQUENCIAL_NOTA_ENTRADA"));
  q->ParamByName(QStringLiteral("codigo_material")).SetValue(Campo("CODIGO_MATERIAL")->Value());
  q->Open();
  return q->Fields()[0]->Value();
}

void TF_NotasEntradaDetalheItem::b_fornecedorClick(TObject*) {
  Foca(DBEdit1);
  const Variant fornecedor = ValorNota("CODIGO_FORNECEDOR");
  QString sql;
  // The search is limited to the supplier only when the setting is on and the invoice has one. An
  // invoice without a supplier, such as one made out to a customer, offers the whole list of
  // materials.
  if (Inteiro(ValorConfiguracao(QStringLiteral("utiliza_material_fornecedor"))) == 1 && !VarIsNull(fornecedor)) {
    const QString f = QString::number(Inteiro(fornecedor));
    // A material linked to no supplier is offered too; one linked only to others is not.
    sql = QStringLiteral(
              "SELECT /*PRG# 6775*/ * FROM (SELECT M.NOME_MATERIAL \"Nome\", M.CODIGO_MATERIAL \"Código\",\n"
              "       MF.CODIGO_MATERIAL_FORNECEDOR \"Código Fornecedor\"\n"
              "  FROM TAVRO_MAT.MATERIAL M, TAVRO_MAT.MATERIAL_FORNECEDOR MF\n"
              " WHERE MF.CODIGO_MATERIAL(+) = M.CODIGO_MATERIAL\n"
              "   AND NVL(MF.CODIGO_FORNECEDOR, %1) = %1)")
              .arg(f);
  } else {
    sql = QStringLiteral(
        "SELECT /*PRG# 6775*/ M.NOME_MATERIAL \"Nome\", M.CODIGO_MATERIAL \"Código\" FROM TAVRO_MAT.MATERIAL M");
  }
  TDBGrid* grade = F_PesquisaGlobal5->DBGrid1;
  // The blocked marks are remembered for one opening of the dialog, so a material blocked since
  // the last search shows correctly.
  bloqueados_.clear();
  grade->OnGetCellColor = [this](TObject* s, TColumn* c, bool sel, TCellLook& look) { CorGridPesquisa(s, c, sel, look); };
  Variant escolhido;
  // The search dialog is shared and its grid would keep a handler that points to this form. The
  // handler is therefore removed after an error as well as after a normal return.
  try {
    escolhido = F_PesquisaGlobal5->Open(sql, 2, 1, 1, pgWordSearch);
  } catch (...) {
    grade->OnGetCellColor = nullptr;
    throw;
  }
  grade->OnGetCellColor = nullptr;
  // No choice, or a material field that is read-only, leaves the row as it is.
  if (!VarIsNull(escolhido) && !Campo("CODIGO_MATERIAL")->ReadOnly()) Escolhido(MainTable, DBEdit1, escolhido);
}

// Blocked materials in red; the check runs once per listed row while the dialog is open.
void TF_NotasEntradaDetalheItem::CorGridPesquisa(TObject* Sender, TColumn*, bool Selected, TCellLook& Look) {
  auto* grade = dynamic_cast<TDBGrid*>(Sender);
  // The selected row keeps white text, which stays readable on the highlight, even when the
  // material is blocked.
  if (Selected && grade && grade->Focused()) {
    Look.FontColor = clWhite;
    return;
  }
  TDataSet* lista = grade && grade->DataSource() ? grade->DataSource()->DataSet() : nullptr;
  const TField* codigo = lista ? lista->FindField(QStringLiteral("Código")) : nullptr;
  if (!codigo) return;
  const QString chave = codigo->AsString();
  // The grid asks for colours at each repaint, so the answer is looked up by code here first and
  // the database is queried only for a code not yet seen.
  auto it = bloqueados_.find(chave);
  if (it == bloqueados_.end()) {
    Q_Bloqueado->Close();
    Q_Bloqueado->ParamByName(QStringLiteral("CODIGO_MATERIAL")).SetValue(codigo->Value());
    Q_Bloqueado->Open();
    it = bloqueados_.insert(chave, Q_Bloqueado->Fields()[0]->AsString() == QLatin1String("B"));
  }
  if (*it) Look.FontColor = clRed;
}

void TF_NotasEntradaDetalheItem::DBEdit1Exit(TObject*) {
  // Passing through the field without a change must not overwrite the row with the material's
  // defaults, so an empty code or an unmodified row ends here.
  if (Vazio(Campo("CODIGO_MATERIAL")) || !DadosAlterados(MainTable)) return;
  const Variant material = Campo("CODIGO_MATERIAL")->Value();
  const auto busca = [&material](const char* coluna) {
    return BuscaValorCampo(QStringLiteral("Tavro_MAT.Material"), QString::fromLatin1(coluna),
                           QStringLiteral("Codigo_Material"), QString(), material);
  };
  PoeEmEdicao();
  Preenche("NOME_MATERIAL", busca("Nome_Material"));
  Preenche("UNIDADE_ENTRADA", busca("Codigo_Unidade_Medida"));
  Preenche("ID_CLASSIFICACAO_FISCAL", busca("ID_CLASSIFICACAO_FISCAL"));
  // The purchase unit is optional: if its lookup fails the row keeps the previous one and the rest
  // of the exit goes on.
  try {
    Preenche("CODIGO_UNIDADE_MEDIDA", UnidadeCompra());
  } catch (const std::exception&) {
  }
  AbreUnidades();
  // The focus moves on only when the entry page is showing, since the quantity edit cannot be
  // reached on another page.
  if (PageControl1->ActivePage() == TabSheet1) FocaQuantidade();
}

// Finds the material by the supplier's own code. Whether or not it is found, the typed code is
// stored and the units are read again for the material then in the row.
void TF_NotasEntradaDetalheItem::Edit1Exit(TObject*) {
  const QString texto = Edit1->Text();
  if (texto.isEmpty()) return;
  auto q = Consulta(QStringLiteral(
      "SELECT /*PRG# 6775*/ M.NOME_MATERIAL NOME, M.CODIGO_MATERIAL FROM TAVRO_MAT.MATERIAL M, TAVRO_MAT.MATERIAL_FORNECEDOR MF\n"
      " WHERE MF.CODIGO_MATERIAL = M.CODIGO_MATERIAL AND MF.CODIGO_FORNECEDOR = :codigo_fornecedor\n"
      "   AND MF.CODIGO_MATERIAL_FORNECEDOR = :codigo_material_fornecedor"));
  q->ParamByName(QStringLiteral("codigo_fornecedor")).SetValue(ValorNota("CODIGO_FORNECEDOR"));
  q->ParamByName(QStringLiteral("codigo_material_fornecedor")).SetAsString(texto);
  q->Open();
  PoeEmEdicao();
  if (!q->IsEmpty()) {
    // When the material may not be changed, the code typed still goes to the row but the material
    // stays.
    if (!Campo("CODIGO_MATERIAL")->ReadOnly()) {
      Preenche("NOME_MATERIAL", q->FieldByName(QStringLiteral("NOME"))->Value());
      Preenche("CODIGO_MATERIAL", q->FieldByName(QStringLiteral("CODIGO_MATERIAL"))->Value());
    }
    Preenche("CODIGO_MATERIAL_FORNECEDOR", texto);
    FocaQuantidade();
  } else {
    MessageDlg(QStringLiteral("Código Material Fornecedor não Cadastrado !"), mtError, mbOK);
    Foca(DBEdit1);
  }
  Preenche("UNIDADE_ENTRADA", BuscaValorCampo(QStringLiteral("Tavro_MAT.Material"), QStringLiteral("Codigo_Unidade_Medida"),
                                              QStringLiteral("Codigo_Material"), QString(),
                                              Campo("CODIGO_MATERIAL")->Value()));
  Preenche("CODIGO_MATERIAL_FORNECEDOR", texto);
  try {
    Preenche("CODIGO_UNIDADE_MEDIDA", UnidadeCompra());
  } catch (const std::exception&) {
  }
  AbreUnidades();
}

void TF_NotasEntradaDetalheItem::b_almoxarifadoClick(TObject*) {
  // The search returns the second column, the warehouse code, and lists only warehouses of the
  // current company.
  Foca(DBEdit11);
  F_PesquisaGlobal->Query->SQL().SetText(
      QStringLiteral("SELECT /*PRG# 6775*/ nome \"Nome\", Codigo_Almoxarifado \"Código\" FROM Tavro_MAT.v_Almoxarifado "
                     "WHERE Codigo_Empresa = ") +
      Empresa());
  F_PesquisaGlobal->ResultField = 2;
  F_PesquisaGlobal->WordSearch = false;
  Escolhido(MainTable, DBEdit11, F_PesquisaGlobal->Open());
}

void TF_NotasEntradaDetalheItem::DBEdit11Exit(TObject*) {
  if (Numero("CODIGO_ALMOXARIFADO") == 0) return;
  const Variant nome = BuscaValorCampo(QStringLiteral("Tavro_MAT.v_Almoxarifado"), QStringLiteral("Nome"),
                                       QStringLiteral("Codigo_Almoxarifado"), QString(),
                                       Campo("CODIGO_ALMOXARIFADO")->Value());
  // Edit mode is needed in both outcomes, as an unknown warehouse is cleared from the row and a
  // known one has its name filled in.
  PoeEmEdicao();
  if (VarIsNull(nome) || VarToStr(nome).isEmpty()) {
    MessageDlg(QStringLiteral("Almoxarifado não cadastrado ou inativo no Sistema !"), mtError, mbOK);
    Campo("CODIGO_ALMOXARIFADO")->Clear();
    Abort();
  }
  Preenche("NOME_ALMOXARIFADO", nome);
}

// A material can have several products; the one with the lowest sequence is used. Zero means that
// it has none.
double TF_NotasEntradaDetalheItem::SequencialProdutoMaterial(double CodigoMaterial) {
  auto q = Consulta(QStringLiteral(
      "SELECT /*PRG# 6775*/ SEQUENCIAL_PRODUTO FROM TAVRO_VEN.PRODUTO WHERE CODIGO_MATERIAL = :codigo_material "
      "ORDER BY SEQUENCIAL_PRODUTO"));
  q->ParamByName(QStringLiteral("codigo_material")).SetAsFloat(CodigoMaterial);
  q->Open();
  return q->IsEmpty() ? 0 : q->Fields()[0]->AsFloat();
}

// Equal units give the stock quantity: the fuel's quantity base must not come out zero.
double TF_NotasEntradaDetalheItem::QuantidadeUnidadeTributavel(double CodigoMaterial) {
  // Converts the stock quantity into the unit in which the product is taxed. Both codes are
  // compared in capitals, and a pair that is not listed returns the quantity unchanged.
  const QString t = UnidadeTributavelProduto(SequencialProdutoMaterial(CodigoMaterial)).toUpper();
  const QString u = Campo("CODIGO_UNIDADE_MEDIDA") ? Campo("CODIGO_UNIDADE_MEDIDA")->AsString().toUpper() : QString();
  const double q = Numero("QUANTIDADE_UND");
  if (u == t) return q;
  // For example, 2500 KG give 2.5 TON, and 2 KG give 2000 G in the next case. Zero or negative
  // quantities give zero in these conversions.
  if (t == QLatin1String("TON") && u == QLatin1String("KG")) return q > 0 ? q / 1000 : 0;
  if (t == QLatin1String("G") && u == QLatin1String("KG")) return q > 0 ? q * 1000 : 0;
  if (t == QLatin1String("KG") && u == QLatin1String("MC")) return q > 0 ? q : 0;
  return q;
}

// ---------------------------------------------------------------- show, save and close

void TF_NotasEntradaDetalheItem::FormCreate(TObject* Sender) {
  TF_DetailGrid2::FormCreate(Sender);
  // Rows come from the database: the item form adds none.
  B_Novo->SetVisible(false);
  Novo1->SetVisible(false);
  // The empty choice shows the text "NULL"; none at all for an exit's CFOP.
  qryDief->SQL().SetText(QStringLiteral(
      "SELECT NULL CODIGO, 'NULL' DESCRITIVO FROM DUAL WHERE :P_OPERACAO = 'E'\n"
      "UNION ALL\n"
      "SELECT CODIGO, CODIGO || ' - ' || DESCRICAO DESCRITIVO\n"
      "  FROM TAVRO_FIS.V_OP_ST_DIEF_ENTRADA\n"
      " WHERE :P_OPERACAO = 'E'\n"
      "   AND ((:P_TIPO = 'DE' AND ((:P_VALOR > 0 AND CODIGO = 1) OR (:P_VALOR = 0 AND CODIGO IN (3, 4, 5))))\n"
      "     OR (:P_TIPO = 'FE' AND ((:P_VALOR > 0 AND CODIGO = 1) OR (:P_VALOR = 0 AND CODIGO IN (2, 3, 4, 5)))))"));
  // The events are wired before the pages below are created, since those replace some of them.
  LigaEventosImpostos();
  // After the tax pages' events: the monophasic page takes over the highlighted ICMS's pair.
  CriaCfop();
  CriaMonofasica();
  CriaIva();
  CriaRemessa();
}

void TF_NotasEntradaDetalheItem::CheckBox1Click(TObject*) { TabSheet2->SetTabVisible(CheckBox1->Checked()); }

// Switches between the Brazilian tax pages and the single VAT page. With VAT the credits, stock
// discount and addition disappear, so the unit cost moves to the top of its group and the group
// shrinks from 166 to 45.
void TF_NotasEntradaDetalheItem::LayoutDoPais(bool iva) {
  for (TControl* c : std::initializer_list<TControl*>{cbIcms, cbIpi, cbPis, cbCofins,
                                                      CBICMSST, LabelDesconto, LabelAcrescimo, DBEdit6, DBEdit7,
                                                      DBEdit8, DBEdit9})
    c->SetVisible(!iva);
  LabelCustoMedio->SetTop(iva ? 19 : 116);
  DBEdit10->SetTop(iva ? 15 : 113);
  GroupBox4->SetHeight(iva ? 45 : 166);
  for (TTabSheet* t : {tsICMS, tsICMSST, tsIPI, tsPISCOFINS, tsISS}) t->SetTabVisible(!iva);
  tsIVA->SetTabVisible(iva);
  PageControl2->SetActivePage(iva ? tsIVA : tsICMS);
}

void TF_NotasEntradaDetalheItem::FormShow(TObject* Sender) {
  // 1: whatever happens in the show, the reform's rules are checked at its end.
  v_liberado_executar_calculo_reforma = false;
  vValidarConfiguracaoReforma = true;
  // A local object whose destructor does the final work, so it runs when FormShow ends normally
  // and also when one of its steps raises an error.
  struct AoFim {
    TF_NotasEntradaDetalheItem& f;
    ~AoFim() {
      f.v_liberado_executar_calculo_reforma = true;
      const auto texto = [this](const char* n) { return f.Campo(n) ? f.Campo(n)->AsString() : QString(); };
      // An exception that left a destructor would end the program, so failures of the rule check
      // are dropped here.
      try {
        ValidaRegrasReformaTributaria(texto("UF_EMPRESA"), texto("ID_CIDADE_EMPRESA"), texto("ID_CNAE_EMPRESA"),
                                      texto("ID_CLASSIFICACAO_FISCAL"), TDateTime(f.Numero("DATA_EMISSAO")),
                                      texto("ENTIDADE_FORNECEDOR"), int(f.Numero("DEVOLUCAO")));
      } catch (...) {
      }
    }
  } aoFim{*this};
  // Runs before the inherited show, because it chooses FirstTabField and enables or locks the
  // controls.
  PassosDoShow();
  TF_DetailGrid2::FormShow(Sender);  // 10: the first control takes the focus
}

// The numbers in the comments name the steps, which do not run strictly in that order. Several
// steps depend on earlier ones, such as the snapshots on the loaded row and the layout on the
// country, so take care when moving one.
void TF_NotasEntradaDetalheItem::PassosDoShow() {
  const QString cst = Campo("CODIGO_SITUACAO_TRIBUTARIA") ? Campo("CODIGO_SITUACAO_TRIBUTARIA")->AsString() : QString();
  // 2
  V_TributacaoMonofasica = TributacaoMonofasica(cst);
  Old_SituacaoTributariaIcms_015 = cst == QLatin1String("015");
  // 3, 4
  TabSheet1->SetEnabled(true);
  PageControl1->SetActivePage(TabSheet1);
  configurarDief(VarToStr(Campo("OPERACAO") ? Campo("OPERACAO")->Value() : Null()),
                 VarToStr(Campo("TIPO_NATUREZA") ? Campo("TIPO_NATUREZA")->Value() : Null()), Numero("VALOR_ICMS_ST"));
  Q_FormatoICMSSTRetido->Close();
  Q_FormatoICMSSTRetido->Open();
  // 5
  DBEdit1->SetEnabled(true);
  // The warehouse of an item that already exists is locked; only a new row may choose it.
  if (MainTable->State() != dsInsert) {
    Libera(DBEdit11, false);
    b_almoxarifado->SetEnabled(false);
  }
  // 6
  const Variant categoria = ValorNota("SEQUENCIAL_CATEGORIA_ENTRADA");
  const auto daCategoria = [&categoria](const char* coluna) {
    return Inteiro(BuscaValorCampo(QStringLiteral("Tavro_mat.categoria_nota_entrada"), QString::fromLatin1(coluna),
                                   QStringLiteral("sequencial_categoria_entrada"), QString(), categoria));
  };
  const bool caixas = daCategoria("utiliza_quantidade_caixa") == 1;
  Label23->SetVisible(caixas);  // 16, ahead so the first control is known
  DBEdit19->SetVisible(caixas);
  if (Inteiro(ValorConfiguracao(QStringLiteral("compra_grade"))) != 1) {
    Libera(DBEdit1, true);
    b_fornecedor->SetEnabled(true);
    // The first field follows what is visible: boxes when the category uses them, otherwise the
    // purchase quantity.
    FirstTabField = caixas ? DBEdit19 : DBEdit13;
  } else if (MainTable->State() != dsInsert) {
    Libera(DBEdit1, false);
    b_fornecedor->SetEnabled(false);
    FirstTabField = DBEdit11;
  }
  // 7
  if (Vazio(Campo("ALIQUOTA_ESTADO_ORIGEM")) && Numero("ALIQUOTAESTADOORIGEM") > 0) {
    // Fills the origin state's rate from the similarly named column only when the row has none, so
    // a stored rate is not overwritten.
    PoeEmEdicao();
    Preenche("ALIQUOTA_ESTADO_ORIGEM", Numero("ALIQUOTAESTADOORIGEM"));
  }
  // 8
  valor_total_Old = valor_total_New = Numero("VALOR_MERCADORIA");
  // Each Old/New pair starts equal, so nothing counts as changed until an exit writes a new value.
  // They must be set again on each show, or values of the previous item would be compared.
  desconto_Old = desconto_New = Numero("PERCENTUAL_DESCONTO_ITEM");
  qtde_caixas_Old = qtde_caixas_New = Numero("QUANTIDADE_CAIXA");
  base_Old = base_New = Numero("BASE_CALCULO_ICMS");
  aliq_Old = aliq_New = Numero("ICMS");
  aliq_red_Old = aliq_red_New = Numero("REDUCAO_ICMS");
  IniciaParesImpostos();
  sit_trib_Old = sit_trib_New = cst;
  sitTribIPIOld = sitTribIPINew = Campo("SITUACAO_TRIBUTARIA_IPI") ? Campo("SITUACAO_TRIBUTARIA_IPI")->AsString() : QString();
  sit_trib_pis_cofins_old = sit_trib_pis_cofins_new =
      Campo("SITUACAO_TRIBUTARIA_PIS") ? Campo("SITUACAO_TRIBUTARIA_PIS")->AsString() : QString();
  vBase_IBSCBS_old = vBase_IBSCBS_new = Numero("BASE_CALCULO_IBS_CBS");
  // -1 stands for an item without a tax situation, which keeps it apart from a type code of 0.
  V_CodigoTipoTributacao = sit_trib_Old.trimmed().isEmpty() ? -1 : int(Numero("CODIGO_TIPO_TRIBUTACAO"));
  configurarIcmsDestacado(V_CodigoTipoTributacao);
  // 9
  if (MainTable->State() == dsEdit) verifica_situacao(sit_trib_Old, sitTribIPIOld, sit_trib_pis_cofins_old);
  // 11
  if (Vazio(Campo("UTILIZACAO"))) {
    PoeEmEdicao();
    Preenche("UTILIZACAO", QStringLiteral("C"));
  }
  // 12
  AbreUnidades();
  // Rounded to 4 places, as DBEdit2Enter and DBEdit2Exit do, so that an untouched quantity
  // compares as equal.
  Qtde_Old = Redonda(4, Numero("QUANTIDADE_CONVERSAO"));
  // 13, 14, 17
  AbreDistribuicao();
  LoteValidadeCompra = 0;
  CheckBox1->SetChecked(Numero("APLICACAO_DIRETA") == 1);
  // Set after the check box, whose click handler looks at the box alone; here the category can
  // also bring up the distribution page.
  TabSheet2->SetTabVisible(daCategoria("objeto_custo_item_nota_entrada") != 0 || CheckBox1->Checked());
  // 15
  const bool lote = MostraLote();
  TabSheet3->SetTabVisible(lote);
  if (lote) AbreLote();
  ClickAdiciona = false;
  // 18
  const bool recebida = VarToStr(ValorNota("ORIGEM")) == QLatin1String("R");
  // An invoice whose origin is R can be looked at but not edited on these panels.
  for (TWinControl* c : {static_cast<TWinControl*>(Panel1), static_cast<TWinControl*>(TabSheet1),
                         static_cast<TWinControl*>(TabSheet2)})
    c->SetEnabled(!recebida);
  b_ModificaLote->SetEnabled(!recebida);
  // 20
  MontaAlteracaoLote();
  // 19
  plano_contas_unificado = Inteiro(ValorConfiguracao(QStringLiteral("plano_contas_unificado")));
  // 21, 24
  const TField* pais = F_NotasEntrada && F_NotasEntrada->Q_ConfigTavro
                           ? F_NotasEntrada->Q_ConfigTavro->FindField(QStringLiteral("CODIGO_PAIS_EMPRESA"))
                           : nullptr;
  const bool iva = pais && pais->AsInteger() == 5860;
  // Picks the page by position: 5 is tsIVA and 0 is tsICMS. LayoutDoPais hides the unsuitable
  // pages later.
  PageControl2->SetActivePageIndex(iva ? 5 : 0);
  // 22: what the database brought is not retyped here
  for (TControl* c : {static_cast<TControl*>(GroupBox3), static_cast<TControl*>(Panel1), static_cast<TControl*>(Panel5)})
    HabilitaControles(c, false);
  // 23
  configurarCamposDesoneracao(DBEdit25, DBEdit26, F_NotasEntradaDetalhe ? F_NotasEntradaDetalhe->V_PossuiRegimeEspecial : 0);
  // Each handler is called by hand so that the fields it governs match the box as loaded, without
  // waiting for a click.
  for (TDBCheckBox* b : {chkLiberadaBaseICMS, chkLiberadoICMS, chkLiberadoIPI, chkLiberadoPIS, chkLiberadoCOFINS,
                         chkLiberadoISS})
    chkLiberadoICMSClick(b);
  chkliberadifaliqClick(chkliberadifaliq);
  chkLiberadoICMSClick(chkLiberadaValorDesoneracao);
  // An empty or refused code ends its own exit only, not the show.
  for (auto saida : {&TF_NotasEntradaDetalheItem::DBEdit23Exit, &TF_NotasEntradaDetalheItem::DBEdit38Exit,
                     &TF_NotasEntradaDetalheItem::DBEdit51Exit}) {
    try {
      (this->*saida)(nullptr);
    } catch (const EAbort&) {
    }
  }
  LayoutDoPais(iva);
  // 25
  configurarAbaDifal();
  atualizarIcmsDestacado();
  pnlNotaSaida->SetVisible(F_NotasEntradaDetalhe && F_NotasEntradaDetalhe->vRealizaApontamentoRetornoNotaRemessa == 1);
  // The note is the user's to name: the save refuses the item without it.
  if (pnlNotaSaida->Visible()) HabilitaControles(pnlNotaSaida, true);
  if (pnlNotaSaida->Visible()) pnlNotaSaida->SetLeft(pnlCodigoMaterial->Left() + pnlCodigoMaterial->Width() + 4);
  const TWinControl* ultimo = pnlNotaSaida->Visible() ? static_cast<TWinControl*>(pnlNotaSaida) : pnlCodigoMaterial;
  // Keeps a gap of 4 after the last visible panel. Beside the material panel that is 4 + 470 + 4 =
  // 478; with the remittance note shown, 478 + 120 + 4 = 602.
  pnlFabricante->SetLeft(ultimo->Left() + ultimo->Width() + 4);
  // 26
  const bool pauta = Inteiro(BuscaValorCampo(QStringLiteral("Tavro_mat.categoria_nota_entrada"),
                                             QStringLiteral("solicitar_boletim_ocorrencia"),
                                             QStringLiteral("sequencial_categoria_entrada"), QString(), categoria)) == 1;
  for (TDBCheckBox* b : {chkBasePautaICMS, chkBasePautaICMSST}) {
    // These boxes are for information: they appear when the category asks for them and stay
    // disabled.
    b->SetVisible(pauta);
    b->SetEnabled(false);
  }
  // 27
  const bool desoneracao = chkLiberadaValorDesoneracao->Checked();
  DBEdit26->SetColor(desoneracao ? kLiberado : clBtnFace);
  DBEdit26->Font()->SetColor(desoneracao ? clBlack : TColor(0x808080));
  // 28
  const bool monofasica = ProdutoTributacaoMonofasica(QStringLiteral("P"), SequencialProdutoMaterial(Numero("CODIGO_MATERIAL"))) == 1;
  configurarAbaMonofasica(monofasica);
  // 29
  totalizarRetencaoPrevidenciaria();
  PageControlRetencao->SetActivePage(tbPrincipal);
  chkPossuiContribuicaoClick(chkPossuiContribuicao);
  // Releasing the withholding makes sense only for an item with a contribution, so both boxes
  // follow that one.
  for (TDBCheckBox* b : {chkLiberaRetencaoPrincipal, chkLiberaRetencaoAdicional})
    b->SetEnabled(chkPossuiContribuicao->Checked());
  // 30: the reform's tab from its start on, read against the workstation's clock
  AbaReforma->Mostra();
}

void TF_NotasEntradaDetalheItem::B_GravaClick(TObject* Sender) {
  // Totals and cost are worked out again here, so the save does not depend on an exit having run.
  // The total comes first, in the same order as in the exits.
  Valor_Total(Sender);
  Valor_Unitario(Sender);
  // An item with the contribution needs both its tax type and its service type. Returning before
  // the inherited save leaves the row unsaved and open for correction.
  if (chkPossuiContribuicao->Checked() && (Numero("CODIGO_TIPO_IMPOSTO") == 0 || Numero("CODIGO_TIPO_SERVICO") == 0)) {
    MessageDlg(QStringLiteral("Atenção! Esta Nota exige que seja informado o Tipo Imposto e Tipo Serviço do item da "
                              "Nota de Entrada!"),
               mtWarning, mbOK);
    return;
  }
  TF_DetailGrid2::B_GravaClick(Sender);
}

// Batches apply when the item's material uses expiry batches and the invoice is not a transfer,
// with neither C nor R as its situation. PassosDoShow and FormClose both ask this, so the page is
// shown under the same rule that checks it.
bool TF_NotasEntradaDetalheItem::MostraLote() {
  const QString situacao = VarToStr(ValorNota("SITUACAO"));
  return Campo("UTILIZA_LOTE_VALIDADE") && Campo("UTILIZA_LOTE_VALIDADE")->AsString() == QLatin1String("S") &&
         Inteiro(ValorNota("TRANSFERENCIA")) == 0 && situacao != QLatin1String("C") && situacao != QLatin1String("R");
}

void TF_NotasEntradaDetalheItem::AbreLote() {
  const Variant item = Campo("SEQUENCIAL_ITEM_ENTRADA") ? Campo("SEQUENCIAL_ITEM_ENTRADA")->Value() : Null();
  // Grid and total are opened for the same item, so the total shown belongs to the rows listed.
  for (TQuery* q : {Q_LoteValidade, Q_TotalLote}) {
    q->Close();
    q->ParamByName(QStringLiteral("SEQUENCIAL_ITEM_ENTRADA")).SetValue(item);
    q->Open();
  }
  // Set after each opening, because the result's field has to exist before it can be formatted.
  Q_TotalLote->Fields()[0]->SetDisplayFormat(QStringLiteral("###,###,##0.000"));
  b_ModificaLote->SetEnabled(!Q_LoteValidade->IsEmpty() && VarToStr(ValorNota("ORIGEM")) != QLatin1String("R"));
}

// Checks that can keep the form open come first, and the inherited close runs only after they
// pass. A refusal sets caNone and returns at once.
void TF_NotasEntradaDetalheItem::FormClose(TObject* Sender, TCloseAction& Action) {
  const Variant categoria = ValorNota("SEQUENCIAL_CATEGORIA_ENTRADA");
  if (Inteiro(BuscaValorCampo(QStringLiteral("Tavro_mat.categoria_nota_entrada"),
                              QStringLiteral("objeto_custo_item_nota_entrada"),
                              QStringLiteral("sequencial_categoria_entrada"), QString(), categoria)) == 1 ||
      CheckBox1->Checked())
    try {
      Verifica_Rateio();
    } catch (const EAbort&) {
      Action = caNone;
      return;
    }
  if (MostraLote()) {
    // Read again from the database, because batches may have been saved since the page was opened.
    Q_TotalLote->Close();
    Q_TotalLote->Open();
    // The quantities are floating point, so a tiny difference is accepted: 0.1 + 0.2 is not
    // exactly 0.3 but must count as equal.
    if (std::abs(Q_TotalLote->Fields()[0]->AsFloat() - Numero("QUANTIDADE_UND")) > 1e-9) {
      MessageDlg(QStringLiteral("Quantidade da Nota divergente da Quantidade do Lote!"), mtError, mbOK);
      // Puts the row back in edit mode so the user can correct the quantity right away.
      PoeEmEdicao();
      Action = caNone;
      return;
    }
    if (Q_LoteValidade->State() == dsEdit || Q_LoteValidade->State() == dsInsert) Q_LoteValidade->Post();
    // Batches left with a quantity of zero do not change the total just checked, so they are
    // removed from the database at this point.
    auto limpa = Consulta(QStringLiteral("DELETE /*PRG# 6775*/ FROM TAVRO_MAT.LOTE_VALIDADE\n"
                                         " WHERE SEQUENCIAL_ITEM_ENTRADA = :SEQUENCIAL_ITEM_ENTRADA AND QUANTIDADE = 0"));
    limpa->ParamByName(QStringLiteral("SEQUENCIAL_ITEM_ENTRADA")).SetValue(Campo("SEQUENCIAL_ITEM_ENTRADA")->Value());
    limpa->ExecSQL();
  }
  TF_DetailGrid2::FormClose(Sender, Action);
  V_TributacaoMonofasica = false;
}

// Enables or locks the social security page as a whole. The click handlers are taken away as well
// as the controls disabled, and they are created again when the page is released.
void TF_NotasEntradaDetalheItem::HabilitaRetencaoPrevidenciaria(bool Habilita) {
  btnTipoImposto->OnClick = Habilita ? TNotifyEvent([this](TObject* s) { btnTipoImpostoClick(s); }) : nullptr;
  btnTipoServico->OnClick = Habilita ? TNotifyEvent([this](TObject* s) { btnTipoServicoClick(s); }) : nullptr;
  lblPrevProcessoPrincipal->OnClick =
      Habilita ? TNotifyEvent([this](TObject* s) { lblPrevProcessoPrincipalClick(s); }) : nullptr;
  lblPrevProcessoAdicional->OnClick =
      Habilita ? TNotifyEvent([this](TObject* s) { lblPrevProcessoAdicionalClick(s); }) : nullptr;
  // The loop reaches only the direct children of each container, so a panel nested deeper has to
  // be added to this list.
  for (TWinControl* pai : {static_cast<TWinControl*>(pnlPrevClient), static_cast<TWinControl*>(pnlTotalPrev),
                           static_cast<TWinControl*>(tbPrincipal), static_cast<TWinControl*>(tbAdicional)})
    for (int i = 0; i < pai->ControlCount(); ++i) {
      TControl* c = pai->Controls(i);
      c->SetEnabled(Habilita);
      // Edits with Tag 1 are the ones the user may type in, so they alone change colour and
      // read-only state; the others are just enabled or disabled.
      if (auto* e = dynamic_cast<TDBEdit*>(c); e && e->Tag() == 1) {
        e->SetColor(Habilita ? clWhite : clBtnFace);
        e->SetReadOnly(!Habilita);
      }
    }
}

// ---------------------------------------------------------------- what the tax pages fill

