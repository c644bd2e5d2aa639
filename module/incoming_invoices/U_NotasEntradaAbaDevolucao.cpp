// The header's customer-return lines: their tab and grid, the dataset with its update statement,
// formats and events, the save gate and the commit at once after a post, "Modifica" opening the
// line editor and the invoice's values settled after it closes; and qrNotaRef, the documents
// the invoice refers to.
#include <QRegularExpression>

#include "module/framework/U_TAVRO.h"
#include "module/incoming_invoices/U_FuncoesNotaEntrada.h"
#include "module/incoming_invoices/U_NotasEntradaAbas.h"
#include "module/incoming_invoices/U_NotasEntradaDetalhe.h"
#include "module/invoice_items/U_NotasEntradaItemDevolucao.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Menus.h"

using namespace abas;

namespace {

// Written by the modify statement, in its order, with the field each takes its value from.
struct Coluna {
  // Target column of the UPDATE; when no other source is named, it is also the parameter's name
  // and a column that Consulta reads.
  const char* coluna;
  const char* valor;  // nullptr: the column's own field
  // Wraps the parameter in ROUND(…, 2), so the database stores two decimals whatever the field
  // holds: 10.456 is stored as 10.46.
  bool arredonda = false;
};
// This list feeds two statements. Alteracao writes each entry; Consulta reads those without a
// source of their own, except NCM and VALOR_TOTAL, which it computes. A new plain entry is
// therefore both read and written, while one with a source in the second place is only written
// unless Consulta is also told to read it.
const Coluna kColunas[] = {
    {"ID_DEVOLUCAO_CLIENTE_ITEM", nullptr}, {"ID_DEVOLUCAO_CLIENTE_NOTA", nullptr}, {"SEQUENCIAL_PRODUTO", nullptr},
    {"QUANTIDADE", nullptr}, {"VALOR_UNITARIO", nullptr}, {"CODIGO_ALMOXARIFADO", nullptr}, {"PESO", nullptr},
    {"CODIGO_NATUREZA_OPERACAO", nullptr}, {"SITUACAO_TRIBUTARIA_ICMS", nullptr}, {"ALIQUOTA_ICMS_NFE", nullptr},
    {"BASE_CALCULO_ICMS", nullptr}, {"REDUCAO_BASE_ICMS", nullptr}, {"VALOR_ICMS_NFE", nullptr},
    {"BASE_CALCULO_ICMS_ST", nullptr}, {"ALIQUOTA_ICMS_ST", nullptr}, {"ALIQUOTA_REDUCAO_ICMS_ST", nullptr},
    {"VALOR_ICMS_ST", nullptr}, {"SITUACAO_TRIBUTARIA_IPI", nullptr}, {"ALIQUOTA_IPI_NFE", nullptr},
    {"BASE_CALCULO_IPI", nullptr}, {"VALOR_IPI_NFE", nullptr}, {"SITUACAO_TRIBUTARIA_PIS", nullptr},
    {"SITUACAO_TRIBUTARIA_COFINS", "SITUACAO_TRIBUTARIA_PIS"}, {"ALIQUOTA_PERCENTUAL_PIS", nullptr},
    {"ALIQUOTA_PERCENTUAL_COFINS", nullptr}, {"BASE_CALCULO_PIS", nullptr}, {"BASE_CALCULO_COFINS", "BASE_CALCULO_PIS"},
    {"VALOR_PIS_NFE", nullptr}, {"VALOR_COFINS_NFE", nullptr}, {"VALOR_FRETE", nullptr}, {"VALOR_SEGURO", nullptr},
    {"ALIQUOTA_DESCONTO_ICMS_ISENTO", nullptr}, {"VALOR_DESCONTO_ICMS_ISENTO", nullptr, true},
    {"BASE_ICMS_ISENTAS_OUTRAS", nullptr, true}, {"CODIGO_BASE_CREDITO", nullptr}, {"CODIGO_TIPO_CREDITO", nullptr},
    {"NCM", nullptr}, {"ICMS_DIFERIDO", nullptr},
    // What the line's recalculation and the IBS/CBS tab compute, kept with it.
    {"VALOR_TOTAL", nullptr}, {"MODALIDADE_ICMS", nullptr}, {"BASE_REDUCAO", nullptr}};
// Read and written under the same name, so adding a column here is enough for both statements,
// provided the table has it.
const char* const kReforma[] = {
    "BASE_CALCULO_IBS_CBS", "VALOR_IBS", "VALOR_CBS", "VALOR_IBS_UF", "VALOR_IBS_MUN", "VALOR_DIFERIMENTO_IBS_UF",
    "VALOR_DIFERIMENTO_IBS_MUN", "VALOR_DIFERIMENTO_CBS", "ALIQUOTA_IBS_UF", "ALIQUOTA_REDUCAO_IBS_UF",
    "PERC_DIFERIMENTO_IBS_UF", "ALIQUOTA_EFETIVA_IBS_UF", "ALIQUOTA_IBS_MUN", "ALIQUOTA_REDUCAO_IBS_MUN",
    "PERC_DIFERIMENTO_IBS_MUN", "ALIQUOTA_EFETIVA_IBS_MUN", "ALIQUOTA_CBS", "ALIQUOTA_REDUCAO_CBS",
    "PERC_DIFERIMENTO_CBS", "ALIQUOTA_EFETIVA_CBS", "CST_IBS_CBS", "ID_CCLASSTRIB_IBS_CBS",
    "LIBERADO_BASE_CALCULO_IBS_CBS", "LIBERADO_DIFERIMENTO_IBS_UF", "LIBERADO_VALOR_IBS_UF",
    "LIBERADO_DIFERIMENTO_IBS_MUN", "LIBERADO_VALOR_IBS_MUN", "LIBERADO_DIFERIMENTO_CBS", "LIBERADO_VALOR_CBS"};
// The line's own columns read besides those written.
const char* const kLidas[] = {"AGREGAR_IPI_ICMS", "ID_ITEM_NOTA",       "VENDA_ORGAO_PUBLICO",   "DESCONTO_PROMOCIONAL",
                              "DESCONTO_CONCEDIDO", "VALOR_UNITARIO_PAUTA", "MARGEM_LUCRO", "ANULACAO_PROPORCIONAL",
                              "DATA_EMISSAO"};

// Builds the UPDATE from kColunas followed by kReforma. The COFINS code and base take the PIS
// parameters, as in "BASE_CALCULO_COFINS = :BASE_CALCULO_PIS", so after a save the two taxes share
// them whatever was stored before.
QString Alteracao() {
  QString sql = QStringLiteral("UPDATE /*PRG# 6774*/ TAVRO_VEN.DEVOLUCAO_CLIENTE_ITEM SET\n");
  bool primeiro = true;
  // Captures the text and the first-entry flag by reference, so the two loops below continue one
  // list and the comma between the last entry of kColunas and the first of kReforma comes out
  // right.
  const auto poe = [&](const char* coluna, const QString& valor) {
    sql += (primeiro ? QStringLiteral("  ") : QStringLiteral(",\n  ")) + QString::fromLatin1(coluna) + QStringLiteral(" = ") +
           valor;
    primeiro = false;
  };
  for (const Coluna& c : kColunas) {
    const QString valor = QStringLiteral(":") + QString::fromLatin1(c.valor ? c.valor : c.coluna);
    // Only the assigned value is rounded. The discount for exempt ICMS becomes
    // "VALOR_DESCONTO_ICMS_ISENTO = ROUND(:VALOR_DESCONTO_ICMS_ISENTO, 2)", while an unmarked
    // column receives its parameter as it is.
    poe(c.coluna, c.arredonda ? QStringLiteral("ROUND(") + valor + QStringLiteral(", 2)") : valor);
  }
  for (const char* c : kReforma) poe(c, QStringLiteral(":") + QString::fromLatin1(c));
  // The key is among the columns being set, so the row is sought by the value the key had before
  // the edit.
  return sql + QStringLiteral("\n WHERE ID_DEVOLUCAO_CLIENTE_ITEM = :OLD_ID_DEVOLUCAO_CLIENTE_ITEM");
}

// Assembles the select list from the shared lists and adds the computed and descriptive columns as
// fixed text. It shares its name with abas::Consulta, which takes an SQL text; the call without
// arguments means this one.
QString Consulta() {
  QString colunas;
  // Each column ends in a comma, which is correct only because the fixed text that follows always
  // supplies further columns.
  const auto poe = [&colunas](const char* c) { colunas += QStringLiteral("       DI.") + QString::fromLatin1(c) + QStringLiteral(",\n"); };
  // NCM and VALOR_TOTAL are left out because the fixed text selects them under the same names, and
  // a second copy would give the dataset two columns of one name. Entries that borrow their value
  // are skipped here and read by the next loop.
  for (const Coluna& c : kColunas)
    if (!c.valor && qstrcmp(c.coluna, "NCM") != 0 && qstrcmp(c.coluna, "VALOR_TOTAL") != 0) poe(c.coluna);
  // The stored COFINS code and base are read as they are in the table, though a save overwrites
  // them with the PIS ones.
  for (const char* c : {"SITUACAO_TRIBUTARIA_COFINS", "BASE_CALCULO_COFINS"}) poe(c);
  for (const char* c : kLidas) poe(c);
  for (const char* c : kReforma) poe(c);
  // The total is worked out at each opening, not read from the stored column. For a product sold
  // in KG with weight 12.5, quantity 2 and unit price 8, it is 12.5 * 8 = 100.00; with another
  // unit, or a null or zero weight, it is 2 * 8 = 16.00. The NCM falls back to the NF-e item's
  // code, and that item is joined loosely, so a line without one still appears. The customer comes
  // from the return and, failing that, from the incoming invoice.
  return QStringLiteral("SELECT /*PRG# 6774*/\n") + colunas +
         QStringLiteral(
             "       ROUND(CASE WHEN PR.CODIGO_UNIDADE_MEDIDA = 'KG' AND NVL(DI.PESO, 0) <> 0 THEN DI.PESO\n"
             "                  ELSE DI.QUANTIDADE END * DI.VALOR_UNITARIO, 2) VALOR_TOTAL,\n"
             "       PR.CODIGO_PRODUTO, PR.DESCRICAO_FATURAMENTO DESCRICAO_PRODUTO, PR.CODIGO_UNIDADE_MEDIDA,\n"
             "       CF.CODIGO_CLASSIFICACAO_FISCAL CLASSIFICACAO_FISCAL, PR.ID_CLASSIFICACAO_FISCAL, PR.CODIGO_MATERIAL,\n"
             "       PR.TIPO_FRETE, NS.NOTA_SAIDA, M.UTILIZA_LOTE_VALIDADE, DN.ID_DEVOLUCAO_CLIENTE,\n"
             "       NO.NOME DESCRICAO_NATUREZA_OPERACAO,\n"
             "       ST.DESCRICAO DESCRICAO_SITUACAO_TRIBUTARIA, ST.CODIGO_TIPO_TRIBUTACAO CODIGO_TIPO_TRIBUTACAO_ICMS,\n"
             "       NVL(ST.SUBSTITUICAO_TRIBUTARIA, 0) SUBSTITUICAO_TRIBUTARIA,\n"
             "       SI.DESCRICAO DESCRICAO_SITUACAO_IPI, SI.CODIGO_TIPO_TRIBUTACAO CODIGO_TIPO_TRIBUTACAO_IPI,\n"
             "       SP.DESCRICAO DESCRICAO_SITUACAO_PIS, SP.CODIGO_TIPO_TRIBUTACAO CODIGO_TIPO_TRIBUTACAO_PIS,\n"
             "       SC.DESCRICAO DESCRICAO_SITUACAO_COFINS,\n"
             "       SC.CODIGO_TIPO_TRIBUTACAO CODIGO_TIPO_TRIBUTACAO_COFINS,\n"
             "       BC.DESCRICAO DESCRICAO_BASE_CREDITO, TC.DESCRICAO DESCRICAO_TIPO_CREDITO,\n"
             "       NVL(DI.NCM, INF.NCM) NCM,\n"
             "       DI.ID_CCLASSTRIB_IBS_CBS CLASSIFICACAO_TRIB_IBSCBS,\n"
             "       (SELECT S.DESCRICAO FROM TAVRO_FIS.SITUACAO_TRIBUTARIA_IBSCBS S\n"
             "         WHERE S.CODIGO_SIT_TRIBUTARIA_IBSCBS = DI.CST_IBS_CBS) DESCRICAO_CST_IBSCBS,\n"
             "       (SELECT CT.NOME_CCLASS_TRIB FROM TAVRO_FIS.CCLASSTRIB CT\n"
             "         WHERE CT.ID_CCLASSTRIB = DI.ID_CCLASSTRIB_IBS_CBS) DESC_CCLASS_TRIB,\n"
             "       CID.ID_CIDADE id_cidade_empresa, E.UF uf_empresa, E.ID_CNAE id_cnae_empresa,\n"
             "       C.ID_ENTIDADE entidade_fornecedor\n"
             "  FROM TAVRO_VEN.DEVOLUCAO_CLIENTE DC\n"
             " INNER JOIN TAVRO_VEN.DEVOLUCAO_CLIENTE_NOTA DN ON DN.ID_DEVOLUCAO_CLIENTE = DC.ID_DEVOLUCAO_CLIENTE\n"
             " INNER JOIN TAVRO_VEN.DEVOLUCAO_CLIENTE_ITEM DI ON DI.ID_DEVOLUCAO_CLIENTE_NOTA = DN.ID_DEVOLUCAO_CLIENTE_NOTA\n"
             " INNER JOIN TAVRO_VEN.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = DI.SEQUENCIAL_PRODUTO\n"
             " INNER JOIN TAVRO_MAT.MATERIAL M ON M.CODIGO_MATERIAL = PR.CODIGO_MATERIAL\n"
             " INNER JOIN TAVRO_MAT.NOTA_SAIDA NS ON NS.SEQUENCIAL_NOTA_SAIDA = DN.SEQUENCIAL_NOTA_SAIDA\n"
             "  LEFT JOIN TAVRO_MAT.NATUREZA_OPERACAO NO ON NO.CODIGO_NATUREZA_OPERACAO = DI.CODIGO_NATUREZA_OPERACAO\n"
             "  LEFT JOIN TAVRO_FIS.SITUACAO_TRIBUTARIA ST ON ST.CODIGO_SITUACAO_TRIBUTARIA = DI.SITUACAO_TRIBUTARIA_ICMS\n"
             "  LEFT JOIN TAVRO_FIS.SITUACAO_TRIBUTARIA_IPI SI ON SI.CODIGO_SITUACAO_IPI = DI.SITUACAO_TRIBUTARIA_IPI\n"
             "  LEFT JOIN TAVRO_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS SP ON SP.CODIGO_SITUACAO_PIS_COFINS = DI.SITUACAO_TRIBUTARIA_PIS\n"
             "  LEFT JOIN TAVRO_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS SC\n"
             "         ON SC.CODIGO_SITUACAO_PIS_COFINS = DI.SITUACAO_TRIBUTARIA_COFINS\n"
             "  LEFT JOIN TAVRO_FIS.BASE_CREDITO_PIS_COFINS BC ON BC.CODIGO_CREDITO = DI.CODIGO_BASE_CREDITO\n"
             "  LEFT JOIN TAVRO_FIS.TIPO_CREDITO_PIS_COFINS TC ON TC.CODIGO_CREDITO = DI.CODIGO_TIPO_CREDITO\n"
             "  LEFT JOIN TAVRO_NFE.ITEM_NOTA INF ON INF.ID_ITEM_NOTA = DI.ID_ITEM_NOTA\n"
             "  LEFT JOIN TAVRO_FIS.CLASSIFICACAO_FISCAL CF ON CF.ID_CLASSIFICACAO_FISCAL = PR.ID_CLASSIFICACAO_FISCAL\n"
             "  LEFT JOIN TAVRO_MAT.NOTA_ENTRADA N ON N.SEQUENCIAL_NOTA_ENTRADA = DC.SEQUENCIAL_NOTA_ENTRADA\n"
             "  LEFT JOIN TAVRO_FIS.EMPRESA E ON E.CODIGO_EMPRESA = N.CODIGO_EMPRESA\n"
             "  LEFT JOIN TAVRO_FIN.CIDADE CID ON CID.ID_CIDADE = E.ID_CIDADE\n"
             "  LEFT JOIN TAVRO_FIN.CLIENTE C ON C.CODIGO_CLIENTE = NVL(DC.CODIGO_CLIENTE, N.CODIGO_CLIENTE)\n"
             " WHERE DC.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n"
             // The sold item of the same product: filters, never repeats a line.
             "   AND EXISTS (SELECT 1 FROM TAVRO_VEN.ITEM_SAIDA_PRODUTO IP\n"
             "                WHERE IP.SEQUENCIAL_NOTA_SAIDA = DN.SEQUENCIAL_NOTA_SAIDA\n"
             "                  AND IP.SEQUENCIAL_PRODUTO = DI.SEQUENCIAL_PRODUTO)\n"
             " ORDER BY DI.ID_DEVOLUCAO_CLIENTE_ITEM, PR.DESCRICAO_FATURAMENTO");
}

// The NF-e the invoice's own NF-e returns, the settled invoice of the livestock settlement this
// invoice gives back, and the outgoing invoices of reversed settlements.
const QString kNotaRef = QStringLiteral(
    "SELECT /*PRG# 6774*/ NF.DATA_EMISSAO\n"
    "  FROM TAVRO_MAT.NOTA_ENTRADA N, TAVRO_NFE.NOTA_FISCAL_DEVOLUCAO D, TAVRO_NFE.NOTA_FISCAL NF\n"
    " WHERE N.SEQUENCIAL_NOTA_ENTRADA = :sequencial_nota_entrada AND D.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL\n"
    "   AND NF.ID_NOTA_FISCAL = D.ID_NOTA_FISCAL_DEVOLVIDA\n"
    "UNION ALL\n"
    "SELECT NE.DATA_EMISSAO\n"
    "  FROM TAVRO_PEC.ACERTO A, TAVRO_PEC.ACERTO_NOTA_FISCAL AN, TAVRO_MAT.NOTA_ENTRADA NE\n"
    " WHERE A.SEQUENCIAL_NOTA_DEVOLUCAO = :sequencial_nota_entrada AND AN.ID_ACERTO = A.ID_ACERTO\n"
    "   AND NE.SEQUENCIAL_NOTA_ENTRADA = AN.SEQUENCIAL_NOTA_ENTRADA\n"
    "UNION ALL\n"
    "SELECT NS.DATA_EMISSAO\n"
    "  FROM TAVRO_PEC.ACERTO_NOTAS_ESTORNADAS AE, TAVRO_MAT.NOTA_SAIDA NS\n"
    " WHERE AE.SEQUENCIAL_NOTA_ENTRADA = :sequencial_nota_entrada AND NS.SEQUENCIAL_NOTA_SAIDA = AE.SEQUENCIAL_NOTA_SAIDA");

// Fields whose change makes the open line editor compute the IBS/CBS again.
const char* const kMudamIBSCBS[] = {"VALOR_TOTAL", "VALOR_FRETE", "DESPESAS_ACESSORIAS", "VALOR_DESCONTO",
                                    "VALOR_PIS_NFE", "VALOR_COFINS_NFE", "VALOR_ICMS_NFE", "DIFAL_VALOR_ICMS_DESTINO",
                                    "DIFAL_VALOR_COMBATE_POBREZA", "VICMSMONORETEN", "VALOR_ISS"};

// The leading comma turns on the thousands separator, so ",0.00" shows 1234567.5 grouped and with
// two decimals. Quantities, freight and the PIS/COFINS rates show four decimals and weights three.
// The masks affect display only.
const FormatoLinha kFormatos[] = {
    {",0.00",
     {"VALOR_TOTAL", "VALOR_UNITARIO", "ALIQUOTA_ICMS_NFE", "BASE_CALCULO_ICMS", "REDUCAO_BASE_ICMS", "VALOR_ICMS_NFE",
      "BASE_CALCULO_ICMS_ST", "ALIQUOTA_ICMS_ST", "ALIQUOTA_REDUCAO_ICMS_ST", "VALOR_ICMS_ST", "ALIQUOTA_IPI_NFE",
      "BASE_CALCULO_IPI", "VALOR_IPI_NFE", "VALOR_SEGURO", "BASE_CALCULO_PIS", "VALOR_PIS_NFE", "VALOR_COFINS_NFE"}},
    {"###,###,##0.0000", {"QUANTIDADE"}},
    {",0.000", {"PESO"}},
    {",0.0000", {"VALOR_FRETE", "ALIQUOTA_PERCENTUAL_PIS", "ALIQUOTA_PERCENTUAL_COFINS", "ICMS_DIFERIDO"}},
};


}  // namespace

// Makes the data objects, then the tab's controls, then the line editor, because each later part
// is attached to an earlier one. The queries, the update object and the data source are created
// without an owner, so LiberaItensDevolucao has to delete them.
void TF_NotasEntradaDetalhe::CriaItensDevolucao() {
  Q_Item_Devolucao = new TQuery;
  Q_Item_Devolucao->SetName(QStringLiteral("Q_Item_Devolucao"));
  Q_Item_Devolucao->SetDatabaseName(QStringLiteral("Data_Base"));
  Q_Item_Devolucao->SQL().SetText(Consulta());
  // With cached updates a post stays in memory until AfterPost applies it. This is also what lets
  // a query over many tables be edited, with the update object supplying the statement for the one
  // table that is written.
  Q_Item_Devolucao->SetCachedUpdates(true);
  Upd_Item_Devolucao = new TUpdateSQL;
  Upd_Item_Devolucao->SetName(QStringLiteral("Upd_Item_Devolucao"));
  Upd_Item_Devolucao->ModifySQL().SetText(Alteracao());
  Upd_Item_Devolucao->DeleteSQL().SetText(QStringLiteral(
      "DELETE /*PRG# 6774*/ FROM TAVRO_VEN.DEVOLUCAO_CLIENTE_ITEM WHERE ID_DEVOLUCAO_CLIENTE_ITEM = "
      ":OLD_ID_DEVOLUCAO_CLIENTE_ITEM"));
  // Until this link is made, ApplyUpdates would have no statements to send the changes with.
  Q_Item_Devolucao->SetUpdateObject(Upd_Item_Devolucao);
  Q_Item_Devolucao->AfterOpen = [this](TDataSet* d) { Q_Item_DevolucaoAfterOpen(d); };
  Q_Item_Devolucao->BeforePost = [this](TDataSet* d) { Q_Item_DevolucaoBeforePost(d); };
  Q_Item_Devolucao->AfterPost = [this](TDataSet* d) { Q_Item_DevolucaoAfterPost(d); };
  DS_Item_Devolucao = new TDataSource;
  DS_Item_Devolucao->SetDataSet(Q_Item_Devolucao);
  DS_Item_Devolucao->OnDataChange = [this](TDataSource*, TField* f) { DS_Item_DevolucaoDataChange(nullptr, f); };
  // Only prepared here. DataNotaReferenciada returns Null for as long as nobody has bound the
  // invoice number and opened it.
  qrNotaRef = new TQuery;
  qrNotaRef->SetName(QStringLiteral("qrNotaRef"));
  qrNotaRef->SetDatabaseName(QStringLiteral("Data_Base"));
  qrNotaRef->SQL().SetText(kNotaRef);

  auto* rodape = Cria<TPanel>(this, TabSheet4, "Panel_ItensDevolucao", 0, 370, 880, 32);
  // The bar takes the bottom of the tab and the grid, aligned to the client area, fills what is
  // left; the sizes given at creation are only starting values.
  rodape->SetAlign(alBottom);
  b_modifica_item_devolucao = Cria<TSpeedButton>(this, rodape, "b_modifica_item_devolucao", 4, 4, 80, 25);
  b_modifica_item_devolucao->SetCaption(QStringLiteral("Modifica"));
  b_modifica_item_devolucao->SetHint(QStringLiteral("Modifica registro "));
  b_modifica_item_devolucao->OnClick = [this](TObject* s) { b_modifica_item_devolucaoClick(s); };
  DBGrid8 = Cria<TDBGrid>(this, TabSheet4, "DBGrid8", 0, 0, 880, 370);
  DBGrid8->SetAlign(alClient);
  // Values are changed in the line editor, not in the cells: the checks in BeforePost are handed
  // that form's controls.
  DBGrid8->SetReadOnly(true);
  struct Titulo {
    const char* campo;
    const char* titulo;
    int largura;
  };
  for (const Titulo& c : {Titulo{"CODIGO_PRODUTO", "Produto", 70}, Titulo{"DESCRICAO_PRODUTO", "Descrição", 280},
                          Titulo{"QUANTIDADE", "Quantidade", 90}, Titulo{"PESO", "Peso", 90},
                          Titulo{"CODIGO_UNIDADE_MEDIDA", "Unid", 40}, Titulo{"VALOR_UNITARIO", "Valor Unitário", 100},
                          Titulo{"VALOR_TOTAL", "Valor Total", 110}}) {
    TColumn* coluna = DBGrid8->Columns()->Add();
    coluna->SetFieldName(QString::fromLatin1(c.campo));
    // Captions are decoded as UTF-8 because some hold accented letters, such as "Descrição"; read
    // as Latin-1 they would show broken characters. Field names are plain ASCII, so either
    // decoding suits them.
    coluna->Title()->SetCaption(QString::fromUtf8(c.titulo));
    coluna->SetWidth(c.largura);
    // qstrcmp compares the text and returns 0 when equal; comparing the pointers would not be
    // reliable.
    if (qstrcmp(c.campo, "VALOR_TOTAL") == 0) coluna->SetColor(TColor(14286077));
  }
  DBGrid8->SetDataSource(DS_Item_Devolucao);
  PopupMenu8 = new TPopupMenu(this);
  PopupMenu8->SetName(QStringLiteral("PopupMenu8"));
  MenuItem4 = new TMenuItem(this);
  MenuItem4->SetName(QStringLiteral("MenuItem4"));
  MenuItem4->SetCaption(QStringLiteral("&Modifica"));
  MenuItem4->SetShortCut(ShortCut(VK_RETURN, 0));
  // Enter, the menu item and the double click below press the same button, so the checks in
  // b_modifica_item_devolucaoClick cover them too.
  MenuItem4->OnClick = [this](TObject*) { b_modifica_item_devolucao->Click(); };
  PopupMenu8->Items()->Add(MenuItem4);
  DBGrid8->SetPopupMenu(PopupMenu8);
  DBGrid8->OnDblClick = [this](TObject*) { b_modifica_item_devolucao->Click(); };
  TabSheet4->Realign();

  F_NotasEntradaDetalheItemDevolucao = new TF_NotasEntradaDetalheItemDevolucao(Application);
  F_NotasEntradaDetalheItemDevolucao->LigaDados(DS_Item_Devolucao);
  // A post made in the editor acts on this query and so passes through the events set above.
  F_NotasEntradaDetalheItemDevolucao->MainTable = Q_Item_Devolucao;
}

// Takes things down from user to used: the editor first, then the grid's link, the data source,
// the update object and finally the query they rest on. Reversing this would leave a live object
// pointing at a deleted one. The menu belongs to this form, which frees it.
void TF_NotasEntradaDetalhe::LiberaItensDevolucao() {
  delete F_NotasEntradaDetalheItemDevolucao;
  F_NotasEntradaDetalheItemDevolucao = nullptr;
  DBGrid8->SetDataSource(nullptr);
  delete DS_Item_Devolucao;
  DS_Item_Devolucao = nullptr;
  // Unhooked before the update object is deleted, so the query does not keep a pointer to freed
  // memory while it is itself being destroyed.
  Q_Item_Devolucao->SetUpdateObject(nullptr);
  delete Upd_Item_Devolucao;
  Upd_Item_Devolucao = nullptr;
  delete Q_Item_Devolucao;
  Q_Item_Devolucao = nullptr;
  delete qrNotaRef;
  qrNotaRef = nullptr;
}

// The query is closed before the parameter changes, because a new value takes effect only when it
// is opened again. Opening fires AfterOpen, which sets the display masks on the new fields.
void TF_NotasEntradaDetalhe::AbreItensDevolucao(const Variant& nota) {
  Q_Item_Devolucao->Close();
  Q_Item_Devolucao->ParamByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")).SetValue(nota);
  Q_Item_Devolucao->Open();
}

// Gives the issue date of a document the invoice refers to, or Null when the query is missing,
// closed or without rows, so callers must be ready for Null. Although const, it moves the cursor
// of qrNotaRef.
Variant TF_NotasEntradaDetalhe::DataNotaReferenciada() const {
  if (!qrNotaRef || !qrNotaRef->Active() || qrNotaRef->IsEmpty()) return Null();
  qrNotaRef->First();
  // Reads by position, which holds while the date stays the first column in each branch of
  // kNotaRef. If the union yields several documents, only the row the cursor stands on counts.
  return qrNotaRef->Fields()[0]->Value();
}

void TF_NotasEntradaDetalhe::Q_Item_DevolucaoAfterOpen(TDataSet* DataSet) {
  AplicaFormatos(DataSet, kFormatos);
}

// The gate of a save, and the order matters: the CFOP is accepted first, since the checks of the
// credit base and credit type depend on it. The tax situations of ICMS, IPI and PIS follow. Only
// then is the product's key looked up from the code on the line, so the stored key follows the
// code, and the NCM is checked last. An Abort at any step cancels the post, and nothing is
// written.
void TF_NotasEntradaDetalhe::Q_Item_DevolucaoBeforePost(TDataSet* DataSet) {
  // The checks receive this form's controls by reference, so the editor must exist whenever a line
  // is posted.
  TF_NotasEntradaDetalheItemDevolucao& e = *F_NotasEntradaDetalheItemDevolucao;
  const double cfop = CfopNumero(TextoDe(DataSet, "CODIGO_NATUREZA_OPERACAO"));
  // 1 to 7: each refusal has shown its message.
  if (!ValidaCFOPEntrada(cfop)) Abort();
  VerificaIcmsDiferido(DataSet);
  if (!ValidaBaseCreditoCFOP(*e.DBText14, cfop, NumeroDe(DataSet, "CODIGO_BASE_CREDITO"))) Abort();
  if (!ValidaTipoCreditoCFOP(*e.DBText15, cfop, NumeroDe(DataSet, "CODIGO_TIPO_CREDITO"))) Abort();
  if (!ValidaSituacaoTributariaICMS(TextoDe(DataSet, "SITUACAO_TRIBUTARIA_ICMS"), true, *e.DBEdtAliquotaICMS,
                                    vnotaTransferenciaICMS, *e.DBEdtValorICMS, nullptr, QString(), V_PossuiRegimeEspecial))
    Abort();
  if (!ValidaSituacaoTributariaIPI(TextoDe(DataSet, "SITUACAO_TRIBUTARIA_IPI"), true, *e.DBEdtAliquotaIPI,
                                   *e.DBEdtValorImpostoIPI, nullptr))
    Abort();
  if (!ValidaSituacaoTributariaPisCofins(TextoDe(DataSet, "SITUACAO_TRIBUTARIA_PIS"), true, *e.DBEdit53, *e.DBEdit56,
                                         *e.DBEdit54, *e.DBEdit57, nullptr, nullptr))
    Abort();
  // 8, 9
  DataSet->FieldByName(QStringLiteral("SEQUENCIAL_PRODUTO"))
      ->SetValue(BuscaValorCampo(QStringLiteral("TAVRO_VEN.Produto"), QStringLiteral("Sequencial_Produto"),
                                 QStringLiteral("codigo_produto"), QString(),
                                 DataSet->FieldByName(QStringLiteral("CODIGO_PRODUTO"))->Value()));
  validaNcm(TextoDe(DataSet, "NCM"));
}

// Written at once inside the save's transaction, then settled: the base operation finds nothing left.
void TF_NotasEntradaDetalhe::Q_Item_DevolucaoAfterPost(TDataSet*) {
  Q_Item_Devolucao->ApplyUpdates();
  // Clears the applied row from the cache; without it the row would still count as pending and be
  // sent again by the next ApplyUpdates.
  Q_Item_Devolucao->CommitUpdates();
}

// Quiet until the editor has been opened once through "Modifica", which sets the callback. Some
// names in the list, such as VALOR_ISS, are not selected by Consulta, so on this dataset they
// trigger nothing.
void TF_NotasEntradaDetalhe::DS_Item_DevolucaoDataChange(TObject*, TField* Field) {
  if (vRecalculaIBSCBS && Entre(Field, kMudamIBSCBS)) vRecalculaIBSCBS(nullptr, false, false);
}

void TF_NotasEntradaDetalhe::b_modifica_item_devolucaoClick(TObject*) {
  // Tested here because Enter, the menu and the double click call Click() from code, also at times
  // when the button is disabled.
  if (!b_modifica_item_devolucao->Enabled()) return;
  // Without an open dataset and a current line there is nothing to edit; Abort ends the action
  // silently, before the editor opens or the values are calculated.
  if (!Q_Item_Devolucao->Active() || Q_Item_Devolucao->IsEmpty()) Abort();
  TF_NotasEntradaDetalheItemDevolucao& item = *F_NotasEntradaDetalheItemDevolucao;
  // Set before the editor opens so that changes made there are recalculated by this form and not
  // by the livestock one, which uses the same member. It holds a reference, so it is valid only
  // until LiberaItensDevolucao deletes the form.
  vRecalculaIBSCBS = [&item](TObject* s, bool foco, bool validar) { item.prc_liberadoIBSCBS(s, foco, validar); };
  item.AlteraRegistro(Q_Item_Devolucao);
  // Waits for AlteraRegistro to return, so a line saved in the editor is already applied. It runs
  // after a cancelled edit as well, as the result is not examined.
  CalculaValores();
}
