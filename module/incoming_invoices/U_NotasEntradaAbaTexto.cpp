// The header's free-text lines: their tab and grid, the dataset with its update statements,
// formats and events, and "Modifica" opening the line editor, whose save regenerates the
// invoice's taxation in its transaction and then the header's totals of the kind.
#include "module/framework/U_TAVRO.h"
#include "module/incoming_invoices/U_NotasEntradaAbas.h"
#include "module/incoming_invoices/U_NotasEntradaDetalhe.h"
#include "module/invoice_items/U_NotasEntradaItemTexto.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Menus.h"

using namespace abas;

namespace {

// Written by the modify statement, in its order; the reform's columns only there.
const char* const kColunas[] = {
    "ID_ITEM_DESCRICAO_NOTA", "SEQUENCIAL_NOTA_ENTRADA", "DESCRICAO", "VALOR_UNITARIO", "QUANTIDADE", "ALIQUOTA_ICMS",
    "CODIGO_UNIDADE_MEDIDA", "PESO", "VALOR_TOTAL_ITEM", "REDUCAO_ICMS", "ALIQUOTA_IPI", "VALOR_IPI",
    "CODIGO_SITUACAO_TRIBUTARIA", "VALOR_ICMS_NFE", "SITUACAO_TRIBUTARIA_IPI", "SITUACAO_TRIBUTARIA_PIS",
    "BASE_CALCULO_PIS", "ALIQUOTA_PERCENTUAL_PIS", "VALOR_PIS_NFE", "SITUACAO_TRIBUTARIA_COFINS", "BASE_CALCULO_COFINS",
    "ALIQUOTA_PERCENTUAL_COFINS", "VALOR_COFINS_NFE", "ID_CLASSIFICACAO_FISCAL", "CODIGO_TIPO_CREDITO_PISCOFINS",
    "CODIGO_BASE_CREDITO_PISCOFINS", "CRED_PRESUMIDO_PISCOFINS", "ICMS_DIFERIDO"};
// The names serve twice, as columns and as bind parameters, so each one must have a field of
// kConsulta to take its value from. NCM is read as NVL(I.NCM, INF.NCM), so a line without a code
// of its own is saved with the one of its ITEM_NOTA row.
const char* const kReforma[] = {
    "NCM", "BASE_CALCULO_IBS_CBS", "VALOR_IBS", "VALOR_CBS", "VALOR_IBS_UF", "VALOR_IBS_MUN",
    "VALOR_DIFERIMENTO_IBS_UF", "VALOR_DIFERIMENTO_IBS_MUN", "VALOR_DIFERIMENTO_CBS", "ALIQUOTA_IBS_UF",
    "ALIQUOTA_REDUCAO_IBS_UF", "PERC_DIFERIMENTO_IBS_UF", "ALIQUOTA_EFETIVA_IBS_UF", "ALIQUOTA_IBS_MUN",
    "ALIQUOTA_REDUCAO_IBS_MUN", "PERC_DIFERIMENTO_IBS_MUN", "ALIQUOTA_EFETIVA_IBS_MUN", "ALIQUOTA_CBS",
    "ALIQUOTA_REDUCAO_CBS", "PERC_DIFERIMENTO_CBS", "ALIQUOTA_EFETIVA_CBS", "CST_IBS_CBS", "ID_CCLASSTRIB_IBS_CBS",
    "LIBERADO_BASE_CALCULO_IBS_CBS", "LIBERADO_DIFERIMENTO_IBS_UF", "LIBERADO_VALOR_IBS_UF",
    "LIBERADO_DIFERIMENTO_IBS_MUN", "LIBERADO_VALOR_IBS_MUN", "LIBERADO_DIFERIMENTO_CBS", "LIBERADO_VALOR_CBS"};

// The value written to a column: IPI's value comes from the field the line reads it into.
QString Origem(const char* coluna) {
  return QString::fromLatin1(qstrcmp(coluna, "VALOR_IPI") == 0 ? "valor_ipi" : coluna);
}

// Builds the UPDATE text by passing both column lists through one lambda. The first entry gives
// "ID_ITEM_DESCRICAO_NOTA = :ID_ITEM_DESCRICAO_NOTA", the following ones are preceded by a comma
// and a line break, and the IPI value comes out as "VALOR_IPI = :valor_ipi" because Origem swaps
// the parameter name.
QString Alteracao() {
  QString sql = QStringLiteral("UPDATE /*PRG# 6774*/ TAVRO_PEC.ITEM_DESCRICAO_NOTA SET\n");
  bool primeiro = true;
  // The flag is captured by reference and so survives from the first loop into the second; that is
  // what puts the comma between the last name of kColunas and the first of kReforma.
  const auto poe = [&](const char* c) {
    sql += (primeiro ? QStringLiteral("  ") : QStringLiteral(",\n  ")) + QString::fromLatin1(c) + QStringLiteral(" = :") +
           Origem(c);
    primeiro = false;
  };
  for (const char* c : kColunas) poe(c);
  for (const char* c : kReforma) poe(c);
  // The key is itself in the SET list, so the row is found by the OLD_ parameter, which carries
  // the value the field had before the edit.
  return sql + QStringLiteral("\n WHERE ID_ITEM_DESCRICAO_NOTA = :OLD_ID_ITEM_DESCRICAO_NOTA");
}

// Fills the column list and the value list in the same pass, so position n of one belongs to
// position n of the other; anything added to one list alone would shift the values against the
// columns.
QString Insercao() {
  QString colunas, valores;
  for (const char* c : kColunas) {
    colunas += (colunas.isEmpty() ? QString() : QStringLiteral(", ")) + QString::fromLatin1(c);
    valores += (valores.isEmpty() ? QStringLiteral(":") : QStringLiteral(", :")) + Origem(c);
  }
  return QStringLiteral("INSERT /*PRG# 6774*/ INTO TAVRO_PEC.ITEM_DESCRICAO_NOTA (") + colunas +
         QStringLiteral(")\nVALUES (") + valores + QStringLiteral(")");
}

// "Valor Total" is computed, not stored: unit price times weight for the unit 'KG', times quantity
// for other units. Ten pieces weighing 250 at 8.00 give 2000.00 in KG and 80.00 otherwise. The
// join to ITEM_NOTA is an inner one, so a line without that row is not listed, while the other
// joins are outer and just leave their descriptions null. ST_PIS_COFINS is looked up by the PIS
// code, which Q_ItemNotaServicoBeforePost also copies to COFINS. The LIBERADO flags read 0 when
// null.
const QString kConsulta = QStringLiteral(
    "SELECT /*PRG# 6774*/ I.ID_ITEM_DESCRICAO_NOTA, I.SEQUENCIAL_NOTA_ENTRADA, SUBSTR(I.DESCRICAO, 1, 250) DESCRICAO,\n"
    "       I.CODIGO_UNIDADE_MEDIDA, U.DESCRICAO DESCRICAO_UNIDADE_MEDIDA, I.QUANTIDADE, I.PESO, I.VALOR_UNITARIO,\n"
    "       (SELECT SUM(T.QUANTIDADE) FROM TAVRO_PEC.ITEM_DESCRICAO_NOTA T\n"
    "         WHERE T.SEQUENCIAL_NOTA_ENTRADA = I.SEQUENCIAL_NOTA_ENTRADA) QUANTIDADE_TOTAL,\n"
    "       CASE WHEN I.CODIGO_UNIDADE_MEDIDA = 'KG' THEN I.VALOR_UNITARIO * I.PESO\n"
    "            ELSE I.VALOR_UNITARIO * I.QUANTIDADE END \"Valor Total\",\n"
    "       I.VALOR_TOTAL_ITEM, I.CODIGO_NATUREZA_OPERACAO, NO.NOME NOME_NATUREZA_OPERACAO,\n"
    "       I.CODIGO_SITUACAO_TRIBUTARIA, ST.DESCRICAO DESCRICAO_SITUACAO_TRIBUTARIA, I.ALIQUOTA_ICMS, I.REDUCAO_ICMS,\n"
    "       I.VALOR_ICMS_NFE, I.ICMS_DIFERIDO, I.ALIQUOTA_IPI aliquota_ipi, I.VALOR_IPI_NFE valor_ipi,\n"
    "       I.SITUACAO_TRIBUTARIA_IPI, SI.DESCRICAO DESCRICAO_SITUACAO_IPI,\n"
    "       I.ID_CLASSIFICACAO_FISCAL, CF.CODIGO_CLASSIFICACAO_FISCAL,\n"
    "       SUBSTR(CF.DESCRICAO, 1, 250) DESCRICAO_CLASSIFICACAO_FISCAL,\n"
    "       I.CODIGO_BASE_CREDITO_PISCOFINS, BC.DESCRICAO DESC_BASE_CREDITO_PC,\n"
    "       I.CODIGO_TIPO_CREDITO_PISCOFINS, TC.DESCRICAO DESC_TIPO_CREDITO_PC,\n"
    "       I.SITUACAO_TRIBUTARIA_PIS, I.SITUACAO_TRIBUTARIA_COFINS, SP.DESCRICAO ST_PIS_COFINS,\n"
    "       I.BASE_CALCULO_PIS, I.ALIQUOTA_PERCENTUAL_PIS, I.VALOR_PIS_NFE, I.BASE_CALCULO_COFINS,\n"
    "       I.ALIQUOTA_PERCENTUAL_COFINS, I.VALOR_COFINS_NFE, I.CRED_PRESUMIDO_PISCOFINS,\n"
    "       NVL(I.NCM, INF.NCM) NCM,\n"
    "       I.CST_IBS_CBS, I.ID_CCLASSTRIB_IBS_CBS, I.ID_CCLASSTRIB_IBS_CBS CLASSIFICACAO_TRIB_IBSCBS,\n"
    "       (SELECT S.DESCRICAO FROM TAVRO_FIS.SITUACAO_TRIBUTARIA_IBSCBS S\n"
    "         WHERE S.CODIGO_SIT_TRIBUTARIA_IBSCBS = I.CST_IBS_CBS) DESCRICAO_CST_IBSCBS,\n"
    "       (SELECT CT.NOME_CCLASS_TRIB FROM TAVRO_FIS.CCLASSTRIB CT\n"
    "         WHERE CT.ID_CCLASSTRIB = I.ID_CCLASSTRIB_IBS_CBS) DESC_CCLASS_TRIB,\n"
    "       I.BASE_CALCULO_IBS_CBS, I.VALOR_IBS, I.VALOR_CBS, I.VALOR_IBS_UF, I.VALOR_IBS_MUN,\n"
    "       I.VALOR_DIFERIMENTO_IBS_UF, I.VALOR_DIFERIMENTO_IBS_MUN, I.VALOR_DIFERIMENTO_CBS,\n"
    "       I.VALOR_IBS_UF_DEVOLVIDO, I.VALOR_IBS_MUN_DEVOLVIDO, I.VALOR_CBS_DEVOLVIDO,\n"
    "       I.ALIQUOTA_IBS_UF, I.ALIQUOTA_REDUCAO_IBS_UF, I.PERC_DIFERIMENTO_IBS_UF, I.ALIQUOTA_EFETIVA_IBS_UF,\n"
    "       I.ALIQUOTA_IBS_MUN, I.ALIQUOTA_REDUCAO_IBS_MUN, I.PERC_DIFERIMENTO_IBS_MUN, I.ALIQUOTA_EFETIVA_IBS_MUN,\n"
    "       I.ALIQUOTA_CBS, I.ALIQUOTA_REDUCAO_CBS, I.PERC_DIFERIMENTO_CBS, I.ALIQUOTA_EFETIVA_CBS,\n"
    "       NVL(I.LIBERADO_BASE_CALCULO_IBS_CBS, 0) LIBERADO_BASE_CALCULO_IBS_CBS,\n"
    "       NVL(I.LIBERADO_DIFERIMENTO_IBS_UF, 0) LIBERADO_DIFERIMENTO_IBS_UF,\n"
    "       NVL(I.LIBERADO_VALOR_IBS_UF, 0) LIBERADO_VALOR_IBS_UF,\n"
    "       NVL(I.LIBERADO_DIFERIMENTO_IBS_MUN, 0) LIBERADO_DIFERIMENTO_IBS_MUN,\n"
    "       NVL(I.LIBERADO_VALOR_IBS_MUN, 0) LIBERADO_VALOR_IBS_MUN,\n"
    "       NVL(I.LIBERADO_DIFERIMENTO_CBS, 0) LIBERADO_DIFERIMENTO_CBS,\n"
    "       NVL(I.LIBERADO_VALOR_CBS, 0) LIBERADO_VALOR_CBS,\n"
    "       N.DATA_EMISSAO, CID.ID_CIDADE id_cidade_empresa, E.UF uf_empresa, E.ID_CNAE id_cnae_empresa,\n"
    "       NVL(F.ID_ENTIDADE, C.ID_ENTIDADE) entidade_fornecedor, CAT.DEVOLUCAO\n"
    "  FROM TAVRO_PEC.ITEM_DESCRICAO_NOTA I\n"
    " INNER JOIN TAVRO_NFE.ITEM_NOTA INF ON INF.ID_ITEM_NOTA = I.ID_ITEM_NOTA\n"
    "  LEFT JOIN TAVRO_MAT.UNIDADE_MEDIDA U ON U.CODIGO_UNIDADE_MEDIDA = I.CODIGO_UNIDADE_MEDIDA\n"
    "  LEFT JOIN TAVRO_MAT.NATUREZA_OPERACAO NO ON NO.CODIGO_NATUREZA_OPERACAO = I.CODIGO_NATUREZA_OPERACAO\n"
    "  LEFT JOIN TAVRO_FIS.SITUACAO_TRIBUTARIA ST ON ST.CODIGO_SITUACAO_TRIBUTARIA = I.CODIGO_SITUACAO_TRIBUTARIA\n"
    "  LEFT JOIN TAVRO_FIS.SITUACAO_TRIBUTARIA_IPI SI ON SI.CODIGO_SITUACAO_IPI = I.SITUACAO_TRIBUTARIA_IPI\n"
    "  LEFT JOIN TAVRO_FIS.CLASSIFICACAO_FISCAL CF ON CF.ID_CLASSIFICACAO_FISCAL = I.ID_CLASSIFICACAO_FISCAL\n"
    "  LEFT JOIN TAVRO_FIS.BASE_CREDITO_PIS_COFINS BC ON BC.CODIGO_CREDITO = I.CODIGO_BASE_CREDITO_PISCOFINS\n"
    "  LEFT JOIN TAVRO_FIS.TIPO_CREDITO_PIS_COFINS TC ON TC.CODIGO_CREDITO = I.CODIGO_TIPO_CREDITO_PISCOFINS\n"
    "  LEFT JOIN TAVRO_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS SP ON SP.CODIGO_SITUACAO_PIS_COFINS = I.SITUACAO_TRIBUTARIA_PIS\n"
    "  LEFT JOIN TAVRO_MAT.NOTA_ENTRADA N ON N.SEQUENCIAL_NOTA_ENTRADA = I.SEQUENCIAL_NOTA_ENTRADA\n"
    "  LEFT JOIN TAVRO_MAT.CATEGORIA_NOTA_ENTRADA CAT ON CAT.SEQUENCIAL_CATEGORIA_ENTRADA = N.SEQUENCIAL_CATEGORIA_ENTRADA\n"
    "  LEFT JOIN TAVRO_FIS.EMPRESA E ON E.CODIGO_EMPRESA = N.CODIGO_EMPRESA\n"
    "  LEFT JOIN TAVRO_FIN.CIDADE CID ON CID.ID_CIDADE = E.ID_CIDADE\n"
    "  LEFT JOIN TAVRO_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = N.CODIGO_FORNECEDOR\n"
    "  LEFT JOIN TAVRO_FIN.CLIENTE C ON C.CODIGO_CLIENTE = N.CODIGO_CLIENTE\n"
    " WHERE I.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n"
    " ORDER BY I.ID_ITEM_DESCRICAO_NOTA");

// Fields whose change makes the open line editor compute the IBS/CBS again.
const char* const kMudamIBSCBS[] = {"VALOR_TOTAL_ITEM", "VALOR_PIS_NFE", "VALOR_COFINS_NFE", "VALOR_ICMS_NFE"};

// Names are matched to the fields by AplicaFormatos, which passes over those the dataset lacks.
// "Valor Total" is the quoted alias of kConsulta, blank included. Weights show three decimals
// where the other masks show two.
const FormatoLinha kFormatos[] = {
    {"##,###,##0.00",
     {"QUANTIDADE", "VALOR_UNITARIO", "ALIQUOTA_ICMS", "REDUCAO_ICMS", "ALIQUOTA_IPI", "ALIQUOTA_PERCENTUAL_PIS",
      "ALIQUOTA_PERCENTUAL_COFINS", "ICMS_DIFERIDO"}},
    {"##,###,##0.000", {"PESO"}},
    {",0.00", {"Valor Total", "BASE_CALCULO_PIS", "VALOR_ICMS_NFE", "VALOR_IPI", "VALOR_PIS_NFE", "VALOR_COFINS_NFE"}},
    {"###,###,##0.00",
     {"BASE_CALCULO_IBS_CBS", "VALOR_IBS", "VALOR_CBS", "VALOR_IBS_UF", "VALOR_IBS_MUN", "VALOR_DIFERIMENTO_IBS_UF",
      "VALOR_DIFERIMENTO_IBS_MUN", "VALOR_DIFERIMENTO_CBS", "ALIQUOTA_IBS_UF", "ALIQUOTA_REDUCAO_IBS_UF",
      "PERC_DIFERIMENTO_IBS_UF", "ALIQUOTA_EFETIVA_IBS_UF", "ALIQUOTA_IBS_MUN", "ALIQUOTA_REDUCAO_IBS_MUN",
      "PERC_DIFERIMENTO_IBS_MUN", "ALIQUOTA_EFETIVA_IBS_MUN", "ALIQUOTA_CBS", "ALIQUOTA_REDUCAO_CBS",
      "PERC_DIFERIMENTO_CBS", "ALIQUOTA_EFETIVA_CBS"}},
};

}  // namespace

// Hands back three new, linked objects through the reference parameters and leaves the query
// closed. The caller still has to supply the update statements and events, then open it with
// AbreLinhas, and in the end give the same three pointers to LiberaLinhas.
void abas::CriaLinhas(const char* nome, const char* atualiza, const QString& sql, TQuery*& q, TUpdateSQL*& upd,
                      TDataSource*& ds) {
  q = new TQuery;
  q->SetName(QString::fromLatin1(nome));
  q->SetDatabaseName(QStringLiteral("Data_Base"));
  q->SQL().SetText(sql);
  // With cached updates a post stays in memory until the updates are applied, and it is the
  // statements of the update object that then write it.
  q->SetCachedUpdates(true);
  upd = new TUpdateSQL;
  upd->SetName(QString::fromLatin1(atualiza));
  q->SetUpdateObject(upd);
  ds = new TDataSource;
  ds->SetDataSet(q);
}

// The query is dereferenced here and all three pointers come back null, so this runs once for each
// CriaLinhas, while the grid still exists.
void abas::LiberaLinhas(TDBGrid* grade, TDataSource*& ds, TUpdateSQL*& upd, TQuery*& q) {
  grade->SetDataSource(nullptr);
  delete ds;
  ds = nullptr;
  // The query lets go of the update object first, so it does not hold a pointer to a deleted one
  // while it is being destroyed itself.
  q->SetUpdateObject(nullptr);
  delete upd;
  upd = nullptr;
  delete q;
  q = nullptr;
}

// Builds the page in docking order: the bar takes the bottom, then the grid fills what is left.
// The grid comes back through `grade` and the button as the result, still without a click handler,
// which the caller attaches.
TSpeedButton* abas::AbaDeLinhas(TComponent* dono, TTabSheet* aba, const char* botao, const char* nomeGrade,
                                TDBGrid*& grade, TDataSource* ds, const char* total,
                                std::initializer_list<ColunaLinha> colunas) {
  auto* rodape = Cria<TPanel>(dono, aba, (QByteArray("Panel_") + nomeGrade).constData(), 0, 370, 880, 32);
  rodape->SetAlign(alBottom);
  auto* b = Cria<TSpeedButton>(dono, rodape, botao, 4, 4, 80, 25);
  b->SetCaption(QStringLiteral("Modifica"));
  b->SetHint(QStringLiteral("Modifica registro "));
  grade = Cria<TDBGrid>(dono, aba, nomeGrade, 0, 0, 880, 370);
  grade->SetAlign(alClient);
  grade->SetReadOnly(true);
  for (const ColunaLinha& c : colunas) {
    TColumn* coluna = grade->Columns()->Add();
    coluna->SetFieldName(QString::fromLatin1(c.campo));
    coluna->Title()->SetCaption(QString::fromUtf8(c.titulo));
    coluna->SetWidth(c.largura);
    // The total column is recognised by its field name, so `total` has to be spelled exactly as in
    // `colunas`; a name that matches no column simply colours none.
    if (qstrcmp(c.campo, total) == 0) coluna->SetColor(TColor(14286077));
  }
  grade->SetDataSource(ds);
  return b;
}

// Sets up everything the text lines need, but opens nothing; AbreItensTexto does that once the
// invoice is known. TabSheet7 and DBGrid4 must already exist, which is why the constructor calls
// this after creating the pages and after CriaAbas and CriaItens.
void TF_NotasEntradaDetalhe::CriaItensTexto() {
  CriaLinhas("Q_ItemNotaServico", "Upd_ItemNota", kConsulta, Q_ItemNotaServico, Upd_ItemNota, DS_ItemNotaServico);
  Upd_ItemNota->ModifySQL().SetText(Alteracao());
  Upd_ItemNota->InsertSQL().SetText(Insercao());
  Upd_ItemNota->DeleteSQL().SetText(QStringLiteral(
      "DELETE /*PRG# 6774*/ FROM TAVRO_PEC.ITEM_DESCRICAO_NOTA WHERE ID_ITEM_DESCRICAO_NOTA = :OLD_ID_ITEM_DESCRICAO_NOTA"));
  Q_ItemNotaServico->AfterOpen = [this](TDataSet* d) { Q_ItemNotaServicoAfterOpen(d); };
  Q_ItemNotaServico->BeforePost = [this](TDataSet* d) { Q_ItemNotaServicoBeforePost(d); };
  // The handler ignores its first argument, so null is passed in place of the data source; the
  // changed field is what matters to it.
  DS_ItemNotaServico->OnDataChange = [this](TDataSource*, TField* f) { DS_ItemNotaServicoDataChange(nullptr, f); };

  SpeedButton2 = AbaDeLinhas(this, TabSheet7, "SpeedButton2", "DBGrid7", DBGrid7, DS_ItemNotaServico, "Valor Total",
                             {{"DESCRICAO", "Produto", 260}, {"CODIGO_UNIDADE_MEDIDA", "Unid", 40}, {"PESO", "Peso", 80},
                              {"QUANTIDADE", "Quantidade", 80}, {"VALOR_UNITARIO", "Valor Unitário", 90},
                              {"Valor Total", "Valor Total", 100}, {"ALIQUOTA_ICMS", "Alíquota ICMS", 100},
                              {"REDUCAO_ICMS", "Redução ICMS", 100}});
  SpeedButton2->OnClick = [this](TObject* s) { SpeedButton2Click(s); };
  // Only the button opens a line: the grid's menu offers no modify here.
  auto* menu = new TPopupMenu(this);
  menu->SetName(QStringLiteral("PopupMenuTexto"));
  auto* modifica = new TMenuItem(this);
  modifica->SetName(QStringLiteral("ModificaTexto"));
  modifica->SetCaption(QStringLiteral("&Modifica"));
  modifica->SetEnabled(false);
  menu->Items()->Add(modifica);
  DBGrid7->SetPopupMenu(menu);
  TabSheet7->Realign();
  DBGrid4->OnDblClick = [this](TObject* s) { DBGrid4DblClick(s); };

  // One editor is built with the header and reused for line after line. It works on the same data
  // source and query as the grid, so it edits whichever row the grid stands on.
  F_NotasEntradaDetalheItemNota = new TF_NotasEntradaDetalheItemNota(Application);
  F_NotasEntradaDetalheItemNota->LigaDados(DS_ItemNotaServico);
  F_NotasEntradaDetalheItemNota->MainTable = Q_ItemNotaServico;
}

// The editor goes before the dataset because it is bound to DS_ItemNotaServico and holds
// Q_ItemNotaServico as its main table.
void TF_NotasEntradaDetalhe::LiberaItensTexto() {
  delete F_NotasEntradaDetalheItemNota;
  F_NotasEntradaDetalheItemNota = nullptr;
  LiberaLinhas(DBGrid7, DS_ItemNotaServico, Upd_ItemNota, Q_ItemNotaServico);
}

// Called by FormShow for origins F and E when AUTOMATICA is zero; the other kinds have their own
// datasets.
void TF_NotasEntradaDetalhe::AbreItensTexto(const Variant& nota) {
  AbreLinhas(Q_ItemNotaServico, nota);
}

void TF_NotasEntradaDetalhe::Q_ItemNotaServicoAfterOpen(TDataSet* DataSet) {
  AplicaFormatos(DataSet, kFormatos);
}

// Last check before a line is posted. The NCM is verified first, then COFINS takes the tax
// situation of PIS, then the deferred ICMS must lie between 0 and 100. Because the copy precedes
// the ICMS check, a line refused for 120% already has the COFINS situation replaced in its edit
// buffer.
void TF_NotasEntradaDetalhe::Q_ItemNotaServicoBeforePost(TDataSet* DataSet) {
  TField* ncm = DataSet->FindField(QStringLiteral("NCM"));
  validaNcm(ncm ? ncm->AsString() : QString());
  DataSet->FieldByName(QStringLiteral("SITUACAO_TRIBUTARIA_COFINS"))
      ->SetValue(DataSet->FieldByName(QStringLiteral("SITUACAO_TRIBUTARIA_PIS"))->Value());
  VerificaIcmsDiferido(DataSet);
}

void TF_NotasEntradaDetalhe::DS_ItemNotaServicoDataChange(TObject*, TField* Field) {
  // The callback is empty until SpeedButton2Click fills it, so changes before the first editing do
  // nothing. Entre answers false for a null field, so a notification that names no field does not
  // start a calculation either.
  if (vRecalculaIBSCBS && Entre(Field, kMudamIBSCBS)) vRecalculaIBSCBS(nullptr, false, false);
}

// Opens the editor on the current line. Both callbacks are set before AlteraRegistro, since fields
// can change and the commit can run while the editor is at work; the header's totals are refreshed
// after it returns.
void TF_NotasEntradaDetalhe::SpeedButton2Click(TObject*) {
  if (!SpeedButton2->Enabled()) return;
  // Without a current line there is nothing to edit: Abort leaves through a silent exception, so
  // nothing below it runs.
  if (!Q_ItemNotaServico->Active() || Q_ItemNotaServico->IsEmpty()) Abort();
  TF_NotasEntradaDetalheItemNota& item = *F_NotasEntradaDetalheItemNota;
  item.DBEdit1->SetEnabled(false);
  item.OnCommit = [this](int operacao) { GeraTributacaoGadoAvulsa(operacao); };
  // The function is kept by the header beyond this call. Capturing by reference holds because
  // `item` names the editor object itself, which lives until LiberaItensTexto, and not a local
  // copy.
  vRecalculaIBSCBS = [&item](TObject* s, bool foco, bool validar) { item.prc_liberadoIBSCBS(s, foco, validar); };
  TQuery* tabela = Q_ItemNotaServico;
  item.AlteraRegistro(tabela);
  AtualizaTotaisNota(1);
}

// The double click goes through the button, so it obeys the same switch; FormShow turns that
// button off when `paraguai` is true.
void TF_NotasEntradaDetalhe::DBGrid4DblClick(TObject*) {
  if (b_update_tributacao->Enabled()) b_update_tributacao->Click();
}
