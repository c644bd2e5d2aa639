// The header's livestock lines: their tab and grid, the dataset with its update statements,
// formats and events, and "Modifica" opening the line editor. A saved line is written at once
// and the invoice's summarised taxation regenerated in the same transaction, then the
// header's totals of the kind.
#include "module/framework/U_TAVRO.h"
#include "module/incoming_invoices/U_NotasEntradaAbas.h"
#include "module/incoming_invoices/U_NotasEntradaDetalhe.h"
#include "module/invoice_items/U_NotasEntradaItemAnimal.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Menus.h"

using namespace abas;

namespace {

// The row's columns: the expression and the name the editor knows it by (none: the column's).
struct Coluna {
  // The text goes unchanged into both the select list and the GROUP BY, so it must be valid in
  // both places: an aggregate or a subselect here would make the statement fail.
  const char* expressao;
  // Needed where the expression is not a plain column, or where joined tables share a column name.
  // G.DESCRICAO keeps the bare name DESCRICAO, which the grid uses for the product, so the other
  // descriptions carry names of their own.
  const char* nome;
};
// Adding an entry extends both the select list and the grouping. A field that kAlteracao takes its
// value from must be present here under that same name, since the update statement's parameters
// are filled from the dataset's fields by name. Two entries change what a save stores: NCM falls
// back to the NF-e item's code and ICMS_DIFERIDO to 0, so a line stored with nulls there gets
// those values written back on its next save.
const Coluna kColunas[] = {
    {"I.ID_ITEM_ESPECIE_NOTA", nullptr},
    {"I.SEQUENCIAL_NOTA_ENTRADA", nullptr},
    {"I.ID_ESPECIE_GADO", nullptr},
    {"G.DESCRICAO", nullptr},
    {"I.CODIGO_UNIDADE_MEDIDA", nullptr},
    {"U.DESCRICAO", "DESC_UNIDADE_MEDIDA"},
    {"I.QUANTIDADE", nullptr},
    {"I.VALOR_UNITARIO", nullptr},
    {"I.VALOR_TOTAL", nullptr},
    {"I.QUANTIDADE * I.VALOR_UNITARIO", "\"TOTAL DOS PRODUTOS\""},
    {"I.CODIGO_NATUREZA_OPERACAO", nullptr},
    {"NO.NOME", "DESCRICAO_NATUREZA_OPERACAO"},
    {"I.CODIGO_SITUACAO_TRIBUTARIA", nullptr},
    {"ST.DESCRICAO", "DESCRICAO_SITUACAO_TRIBUTARIA"},
    {"I.ALIQUOTA_ICMS", nullptr},
    {"I.BASE_CALCULO_ICMS", nullptr},
    {"I.REDUCAO_BASE_ICMS", nullptr},
    {"I.VALOR_ICMS_NFE", nullptr},
    {"NVL(I.ICMS_DIFERIDO, 0)", "ICMS_DIFERIDO"},
    {"I.BASE_CALCULO_ICMS_ST", nullptr},
    {"I.ALIQUOTA_ICMS_ST", nullptr},
    {"I.VALOR_ICMS_ST", nullptr},
    {"I.SITUACAO_TRIBUTARIA_IPI", nullptr},
    {"SI.DESCRICAO", "DESCRICAO_SITUACAO_IPI"},
    {"I.BASE_CALCULO_IPI", nullptr},
    {"I.ALIQUOTA_IPI_NFE", nullptr},
    {"I.VALOR_IPI_NFE", nullptr},
    {"I.CODIGO_BASE_CREDITO_PISCOFINS", nullptr},
    {"BC.DESCRICAO", "DESCRICAO_BASE_CREDITO"},
    {"I.CODIGO_TIPO_CREDITO_PISCOFINS", nullptr},
    {"TC.DESCRICAO", "DESCRICAO_TIPO_CREDITO"},
    {"I.SITUACAO_TRIBUTARIA_PIS", nullptr},
    {"SP.DESCRICAO", "DESCRICAO_SITUACAO_PIS_COFINS"},
    {"I.BASE_CALCULO_PIS", nullptr},
    {"I.ALIQUOTA_PERCENTUAL_PIS", nullptr},
    {"I.ALIQUOTA_PERCENTUAL_COFINS", nullptr},
    {"I.VALOR_PIS_NFE", nullptr},
    {"I.VALOR_COFINS_NFE", nullptr},
    {"I.CRED_PRESUMIDO_PISCOFINS", nullptr},
    {"NVL(I.NCM, INF.NCM)", "NCM"},
    {"I.CST_IBS_CBS", nullptr},
    {"SIB.DESCRICAO", "DESCRICAO_CST_IBSCBS"},
    {"I.ID_CCLASSTRIB_IBS_CBS", nullptr},
    {"CT.CCLASS_TRIB", "CLASSIFICACAO_TRIB_IBSCBS"},
    {"CT.NOME_CCLASS_TRIB", "DESC_CCLASS_TRIB"},
    {"I.BASE_CALCULO_IBS_CBS", nullptr},
    {"I.VALOR_IBS", nullptr},
    {"I.VALOR_CBS", nullptr},
    {"I.VALOR_IBS_UF", nullptr},
    {"I.VALOR_IBS_MUN", nullptr},
    {"I.VALOR_DIFERIMENTO_IBS_UF", nullptr},
    {"I.VALOR_DIFERIMENTO_IBS_MUN", nullptr},
    {"I.VALOR_DIFERIMENTO_CBS", nullptr},
    {"I.VALOR_IBS_UF_DEVOLVIDO", nullptr},
    {"I.VALOR_IBS_MUN_DEVOLVIDO", nullptr},
    {"I.VALOR_CBS_DEVOLVIDO", nullptr},
    {"I.ALIQUOTA_IBS_UF", nullptr},
    {"I.ALIQUOTA_REDUCAO_IBS_UF", nullptr},
    {"I.PERC_DIFERIMENTO_IBS_UF", nullptr},
    {"I.ALIQUOTA_EFETIVA_IBS_UF", nullptr},
    {"I.ALIQUOTA_IBS_MUN", nullptr},
    {"I.ALIQUOTA_REDUCAO_IBS_MUN", nullptr},
    {"I.PERC_DIFERIMENTO_IBS_MUN", nullptr},
    {"I.ALIQUOTA_EFETIVA_IBS_MUN", nullptr},
    {"I.ALIQUOTA_CBS", nullptr},
    {"I.ALIQUOTA_REDUCAO_CBS", nullptr},
    {"I.PERC_DIFERIMENTO_CBS", nullptr},
    {"I.ALIQUOTA_EFETIVA_CBS", nullptr},
    {"NVL(I.LIBERADO_BASE_CALCULO_IBS_CBS, 0)", "LIBERADO_BASE_CALCULO_IBS_CBS"},
    {"NVL(I.LIBERADO_DIFERIMENTO_IBS_UF, 0)", "LIBERADO_DIFERIMENTO_IBS_UF"},
    {"NVL(I.LIBERADO_VALOR_IBS_UF, 0)", "LIBERADO_VALOR_IBS_UF"},
    {"NVL(I.LIBERADO_DIFERIMENTO_IBS_MUN, 0)", "LIBERADO_DIFERIMENTO_IBS_MUN"},
    {"NVL(I.LIBERADO_VALOR_IBS_MUN, 0)", "LIBERADO_VALOR_IBS_MUN"},
    {"NVL(I.LIBERADO_DIFERIMENTO_CBS, 0)", "LIBERADO_DIFERIMENTO_CBS"},
    {"NVL(I.LIBERADO_VALOR_CBS, 0)", "LIBERADO_VALOR_CBS"},
    {"CID.ID_CIDADE", "ID_CIDADE_EMPRESA"},
    {"E.UF", "UF_EMPRESA"},
    {"E.ID_CNAE", "ID_CNAE_EMPRESA"},
    {"ENT.ID_ENTIDADE", "ENTIDADE_FORNECEDOR"},
    {"NVL(CAT.DEVOLUCAO, 0)", "DEVOLUCAO"},
    {"M.ID_CLASSIFICACAO_FISCAL", nullptr},
    {"N.DATA_EMISSAO", nullptr},
};

// Kind, invoice, category and NF-e item are required; the rest only describes the line.
// Every selected column is grouped, so a register holding a code twice shows the line once.
QString ConsultaLinhas() {
  // Both lists grow in one pass over kColunas, so the select list and the GROUP BY cannot drift
  // apart; Oracle refuses a selected column that is neither grouped nor aggregated.
  QString lista, grupo;
  for (const Coluna& c : kColunas) {
    const QString e = QString::fromLatin1(c.expressao);
    // The separator is put in front of an entry once the list has text, so none is left trailing.
    // The name is added to the select list alone: the deferred ICMS entry gives
    // "NVL(I.ICMS_DIFERIDO, 0) ICMS_DIFERIDO" here and "NVL(I.ICMS_DIFERIDO, 0)" in the grouping,
    // where an alias has no place.
    lista += (lista.isEmpty() ? QString() : QStringLiteral(",\n       ")) + e +
             (c.nome ? QStringLiteral(" ") + QString::fromLatin1(c.nome) : QString());
    grupo += (grupo.isEmpty() ? QString() : QStringLiteral(",\n          ")) + e;
  }
  // The invoice number is the one parameter of the statement, bound when the lines are opened. The
  // inner joins decide which lines appear, while a missing tax code, company, supplier or material
  // only leaves its columns null. Ordering by the line's key keeps the grid's order the same from
  // one opening to the next.
  return QStringLiteral("SELECT /*PRG# 6774*/ ") + lista +
         QStringLiteral(
             "\n  FROM TAVRO_PEC.ITEM_ESPECIE_NOTA I\n"
             " INNER JOIN TAVRO_PEC.ESPECIE_GADO G ON G.ID_ESPECIE_GADO = I.ID_ESPECIE_GADO\n"
             " INNER JOIN TAVRO_MAT.NOTA_ENTRADA N ON N.SEQUENCIAL_NOTA_ENTRADA = I.SEQUENCIAL_NOTA_ENTRADA\n"
             " INNER JOIN TAVRO_MAT.CATEGORIA_NOTA_ENTRADA CAT ON CAT.SEQUENCIAL_CATEGORIA_ENTRADA = "
             "N.SEQUENCIAL_CATEGORIA_ENTRADA\n"
             " INNER JOIN TAVRO_NFE.ITEM_NOTA INF ON INF.ID_ITEM_NOTA = I.ID_ITEM_NOTA\n"
             "  LEFT JOIN TAVRO_MAT.UNIDADE_MEDIDA U ON U.CODIGO_UNIDADE_MEDIDA = I.CODIGO_UNIDADE_MEDIDA\n"
             "  LEFT JOIN TAVRO_MAT.NATUREZA_OPERACAO NO ON NO.CODIGO_NATUREZA_OPERACAO = I.CODIGO_NATUREZA_OPERACAO\n"
             "  LEFT JOIN TAVRO_FIS.SITUACAO_TRIBUTARIA ST ON ST.CODIGO_SITUACAO_TRIBUTARIA = I.CODIGO_SITUACAO_TRIBUTARIA\n"
             "  LEFT JOIN TAVRO_FIS.SITUACAO_TRIBUTARIA_IPI SI ON SI.CODIGO_SITUACAO_IPI = I.SITUACAO_TRIBUTARIA_IPI\n"
             "  LEFT JOIN TAVRO_FIS.BASE_CREDITO_PIS_COFINS BC ON BC.CODIGO_CREDITO = I.CODIGO_BASE_CREDITO_PISCOFINS\n"
             "  LEFT JOIN TAVRO_FIS.TIPO_CREDITO_PIS_COFINS TC ON TC.CODIGO_CREDITO = I.CODIGO_TIPO_CREDITO_PISCOFINS\n"
             "  LEFT JOIN TAVRO_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS SP ON SP.CODIGO_SITUACAO_PIS_COFINS = "
             "I.SITUACAO_TRIBUTARIA_PIS\n"
             "  LEFT JOIN TAVRO_FIS.SITUACAO_TRIBUTARIA_IBSCBS SIB ON SIB.CODIGO_SIT_TRIBUTARIA_IBSCBS = I.CST_IBS_CBS\n"
             "  LEFT JOIN TAVRO_FIS.CCLASSTRIB CT ON CT.ID_CCLASSTRIB = I.ID_CCLASSTRIB_IBS_CBS\n"
             "  LEFT JOIN TAVRO_FIS.EMPRESA E ON E.CODIGO_EMPRESA = N.CODIGO_EMPRESA\n"
             "  LEFT JOIN TAVRO_FIN.CIDADE CID ON CID.ID_CIDADE = E.ID_CIDADE\n"
             "  LEFT JOIN TAVRO_VEN.ENTIDADE ENT ON ENT.CODIGO_ENTIDADE = N.CODIGO_FORNECEDOR\n"
             "  LEFT JOIN TAVRO_VEN.PRODUTO P ON P.SEQUENCIAL_PRODUTO = G.SEQUENCIAL_PRODUTO\n"
             "  LEFT JOIN TAVRO_MAT.MATERIAL M ON M.CODIGO_MATERIAL = P.CODIGO_MATERIAL\n"
             " WHERE I.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n"
             " GROUP BY ") +
         grupo + QStringLiteral("\n ORDER BY I.ID_ITEM_ESPECIE_NOTA");
}

// Column = :parameter pairs of the modify statement, in its order; the ICMS code is written to
// both ICMS columns and the PIS code to both PIS/COFINS columns.
const std::pair<const char*, const char*> kAlteracao[] = {
    {"ID_ESPECIE_GADO", nullptr}, {"QUANTIDADE", nullptr}, {"VALOR_UNITARIO", nullptr}, {"VALOR_TOTAL", nullptr},
    {"ALIQUOTA_ICMS", nullptr}, {"CODIGO_SITUACAO_TRIBUTARIA", nullptr},
    {"SITUACAO_TRIBUTARIA_ICMS", "CODIGO_SITUACAO_TRIBUTARIA"}, {"CODIGO_UNIDADE_MEDIDA", nullptr},
    {"CODIGO_NATUREZA_OPERACAO", nullptr}, {"BASE_CALCULO_ICMS", nullptr}, {"REDUCAO_BASE_ICMS", nullptr},
    {"VALOR_ICMS_NFE", nullptr}, {"BASE_CALCULO_ICMS_ST", nullptr}, {"ALIQUOTA_ICMS_ST", nullptr},
    {"VALOR_ICMS_ST", nullptr}, {"SITUACAO_TRIBUTARIA_IPI", nullptr}, {"BASE_CALCULO_IPI", nullptr},
    {"ALIQUOTA_IPI_NFE", nullptr}, {"VALOR_IPI_NFE", nullptr}, {"CODIGO_BASE_CREDITO_PISCOFINS", nullptr},
    {"CODIGO_TIPO_CREDITO_PISCOFINS", nullptr}, {"SITUACAO_TRIBUTARIA_PIS", nullptr},
    {"SITUACAO_TRIBUTARIA_COFINS", "SITUACAO_TRIBUTARIA_PIS"}, {"BASE_CALCULO_PIS", nullptr},
    {"ALIQUOTA_PERCENTUAL_PIS", nullptr}, {"ALIQUOTA_PERCENTUAL_COFINS", nullptr}, {"VALOR_PIS_NFE", nullptr},
    {"VALOR_COFINS_NFE", nullptr}, {"CRED_PRESUMIDO_PISCOFINS", nullptr}, {"NCM", nullptr},
    {"ICMS_DIFERIDO", nullptr}, {"BASE_CALCULO_IBS_CBS", nullptr}, {"VALOR_IBS", nullptr}, {"VALOR_CBS", nullptr},
    {"VALOR_IBS_UF", nullptr}, {"VALOR_IBS_MUN", nullptr}, {"VALOR_DIFERIMENTO_IBS_UF", nullptr},
    {"VALOR_DIFERIMENTO_IBS_MUN", nullptr}, {"VALOR_DIFERIMENTO_CBS", nullptr}, {"ALIQUOTA_IBS_UF", nullptr},
    {"ALIQUOTA_REDUCAO_IBS_UF", nullptr}, {"PERC_DIFERIMENTO_IBS_UF", nullptr}, {"ALIQUOTA_EFETIVA_IBS_UF", nullptr},
    {"ALIQUOTA_IBS_MUN", nullptr}, {"ALIQUOTA_REDUCAO_IBS_MUN", nullptr}, {"PERC_DIFERIMENTO_IBS_MUN", nullptr},
    {"ALIQUOTA_EFETIVA_IBS_MUN", nullptr}, {"ALIQUOTA_CBS", nullptr}, {"ALIQUOTA_REDUCAO_CBS", nullptr},
    {"PERC_DIFERIMENTO_CBS", nullptr}, {"ALIQUOTA_EFETIVA_CBS", nullptr}, {"LIBERADO_BASE_CALCULO_IBS_CBS", nullptr},
    {"LIBERADO_DIFERIMENTO_IBS_UF", nullptr}, {"LIBERADO_VALOR_IBS_UF", nullptr},
    {"LIBERADO_DIFERIMENTO_IBS_MUN", nullptr}, {"LIBERADO_VALOR_IBS_MUN", nullptr},
    {"LIBERADO_DIFERIMENTO_CBS", nullptr}, {"LIBERADO_VALOR_CBS", nullptr}};

// Turns kAlteracao into one UPDATE that writes the listed columns whether or not they were edited.
// A pair without a second name takes the parameter of its own column, as in "QUANTIDADE =
// :QUANTIDADE"; a pair with one borrows another field, as in "SITUACAO_TRIBUTARIA_ICMS =
// :CODIGO_SITUACAO_TRIBUTARIA". Borrowing keeps the twin columns equal after a save, even if they
// differed before it.
QString Alteracao() {
  QString sql = QStringLiteral("UPDATE /*PRG# 6774*/ TAVRO_PEC.ITEM_ESPECIE_NOTA SET\n");
  bool primeiro = true;
  for (const auto& [coluna, origem] : kAlteracao) {
    sql += (primeiro ? QStringLiteral("  ") : QStringLiteral(",\n  ")) + QString::fromLatin1(coluna) +
           QStringLiteral(" = :") + QString::fromLatin1(origem ? origem : coluna);
    primeiro = false;
  }
  // The OLD_ prefix asks the update object for the field's value from before the edit, so the
  // statement finds the row as it is stored. The key keeps the update to a single line.
  return sql + QStringLiteral("\n WHERE ID_ITEM_ESPECIE_NOTA = :OLD_ID_ITEM_ESPECIE_NOTA");
}

// Fields whose change makes the open line editor compute the IBS/CBS again.
const char* const kMudamIBSCBS[] = {"VALOR_TOTAL", "VALOR_PIS_NFE", "VALOR_COFINS_NFE", "VALOR_ICMS_NFE"};

// The masks change only how a number is shown; the field keeps its full value. With
// "##,###,##0.00" the value 1234.5 shows two decimals and a thousands separator, and 0 shows as
// zero rather than blank. The reduction and the PIS/COFINS rates get four decimals, because two
// would hide part of a rate such as 1.65 with further digits.
const FormatoLinha kFormatos[] = {
    {"##,###,##0.00",
     {"VALOR_UNITARIO", "VALOR_TOTAL", "QUANTIDADE", "ALIQUOTA_ICMS", "ICMS_DIFERIDO", "BASE_CALCULO_ICMS",
      "VALOR_ICMS_NFE", "BASE_CALCULO_ICMS_ST", "ALIQUOTA_ICMS_ST", "VALOR_ICMS_ST", "ALIQUOTA_IPI_NFE",
      "VALOR_IPI_NFE", "BASE_CALCULO_IPI", "BASE_CALCULO_PIS", "CRED_PRESUMIDO_PISCOFINS", "VALOR_PIS_NFE",
      "VALOR_COFINS_NFE"}},
    {"##,###,##0.0000", {"REDUCAO_BASE_ICMS", "ALIQUOTA_PERCENTUAL_PIS", "ALIQUOTA_PERCENTUAL_COFINS"}},
    {"###,###,##0.00",
     {"BASE_CALCULO_IBS_CBS", "VALOR_IBS", "VALOR_CBS", "VALOR_IBS_UF", "VALOR_IBS_MUN", "VALOR_DIFERIMENTO_IBS_UF",
      "VALOR_DIFERIMENTO_IBS_MUN", "VALOR_DIFERIMENTO_CBS", "ALIQUOTA_IBS_UF", "ALIQUOTA_REDUCAO_IBS_UF",
      "PERC_DIFERIMENTO_IBS_UF", "ALIQUOTA_EFETIVA_IBS_UF", "ALIQUOTA_IBS_MUN", "ALIQUOTA_REDUCAO_IBS_MUN",
      "PERC_DIFERIMENTO_IBS_MUN", "ALIQUOTA_EFETIVA_IBS_MUN", "ALIQUOTA_CBS", "ALIQUOTA_REDUCAO_CBS",
      "PERC_DIFERIMENTO_CBS", "ALIQUOTA_EFETIVA_CBS"}},
};

}  // namespace

// Builds the livestock tab in an order its parts depend on: the dataset, update object and data
// source first, then the tab's grid, which shows that source, then the menu, which needs the grid
// and the button, and last the line editor, which is bound to the same source. LiberaItensAnimal
// takes the data side and the editor down again.
void TF_NotasEntradaDetalhe::CriaItensAnimal() {
  // The query, update object and source pointers are filled by this call, so it has to come before
  // the statements and events set on them below.
  CriaLinhas("Q_ItemEspecieNota", "Upd_ItemEspecieNota", ConsultaLinhas(), Q_ItemEspecieNota, Upd_ItemEspecieNota,
             DS_ItemEspecieNota);
  Upd_ItemEspecieNota->ModifySQL().SetText(Alteracao());
  // Deletes by the stored key, as the modify statement does. Both texts are set because the query
  // joins many tables, and the update object has to be told which single table a change belongs
  // to.
  Upd_ItemEspecieNota->DeleteSQL().SetText(QStringLiteral(
      "DELETE /*PRG# 6774*/ FROM TAVRO_PEC.ITEM_ESPECIE_NOTA WHERE ID_ITEM_ESPECIE_NOTA = :OLD_ID_ITEM_ESPECIE_NOTA"));
  Q_ItemEspecieNota->AfterOpen = [this](TDataSet* d) { Q_ItemEspecieNotaAfterOpen(d); };
  // Runs before the row leaves edit state, so an Abort raised inside cancels the post: AfterPost
  // does not run, nothing is written and the typed values stay in the editor.
  Q_ItemEspecieNota->BeforePost = [this](TDataSet* d) { Q_ItemEspecieNotaBeforePost(d); };
  Q_ItemEspecieNota->AfterPost = [this](TDataSet* d) { Q_ItemEspecieNotaAfterPost(d); };
  // The handler ignores its sender, hence the nullptr; what matters is the field, which tells the
  // handler whether the change concerns the IBS/CBS values.
  DS_ItemEspecieNota->OnDataChange = [this](TDataSource*, TField* f) { DS_ItemEspecieNotaDataChange(nullptr, f); };

  SpeedButton3 = AbaDeLinhas(this, TabSheet8, "SpeedButton3", "DBGridEspecie", DBGridEspecie, DS_ItemEspecieNota,
                             "VALOR_TOTAL",
                             {{"DESCRICAO", "Produto", 300}, {"CODIGO_UNIDADE_MEDIDA", "Unid", 40},
                              {"QUANTIDADE", "Quantidade", 90}, {"VALOR_UNITARIO", "Valor Unitário", 110},
                              {"VALOR_TOTAL", "Valor Total", 120}, {"ALIQUOTA_ICMS", "Alíquota ICMS", 100}});
  SpeedButton3->OnClick = [this](TObject* s) { SpeedButton3Click(s); };
  PopupMenuAnimal = new TPopupMenu(this);
  PopupMenuAnimal->SetName(QStringLiteral("PopupMenuAnimal"));
  auto* modifica = new TMenuItem(this);
  modifica->SetName(QStringLiteral("ModificaAnimal"));
  modifica->SetCaption(QStringLiteral("Modifica"));
  modifica->SetShortCut(ShortCut(VK_RETURN, 0));
  // The menu item and its Enter shortcut go through the button, so the three ways in share
  // SpeedButton3Click and its checks.
  modifica->OnClick = [this](TObject*) { SpeedButton3->Click(); };
  PopupMenuAnimal->Items()->Add(modifica);
  DBGridEspecie->SetPopupMenu(PopupMenuAnimal);
  // The controls were added to a tab that already exists, so its alignment is worked out again
  // once they are in place.
  TabSheet8->Realign();

  // The form has Application as owner, not this window, so it would outlive the window if
  // LiberaItensAnimal did not delete it.
  F_NotasEntradaDetalheItemEspecie = new TF_NotasEntradaDetalheItemEspecie(Application);
  F_NotasEntradaDetalheItemEspecie->LigaDados(DS_ItemEspecieNota);
  // The editor works on this very query, not on a copy, so a post made from the editor runs the
  // BeforePost and AfterPost set above.
  F_NotasEntradaDetalheItemEspecie->MainTable = Q_ItemEspecieNota;
}

// The editor goes first because it is bound to the data source and the query that LiberaLinhas is
// then given to release. The pointer is cleared so that nothing mistakes the deleted form for a
// live one.
void TF_NotasEntradaDetalhe::LiberaItensAnimal() {
  delete F_NotasEntradaDetalheItemEspecie;
  F_NotasEntradaDetalheItemEspecie = nullptr;
  LiberaLinhas(DBGridEspecie, DS_ItemEspecieNota, Upd_ItemEspecieNota, Q_ItemEspecieNota);
}

void TF_NotasEntradaDetalhe::AbreItensAnimal(const Variant& nota) {
  AbreLinhas(Q_ItemEspecieNota, nota);
}

// Runs at each opening, since fields that a query creates for itself are made anew when it opens
// and would come without their masks.
void TF_NotasEntradaDetalhe::Q_ItemEspecieNotaAfterOpen(TDataSet* DataSet) { AplicaFormatos(DataSet, kFormatos); }

// The gate of a save: the NCM is checked first, then the deferred ICMS, then the presence of the
// CFOP. It uses a control of the line editor, so a post on this dataset needs that form to exist.
void TF_NotasEntradaDetalhe::Q_ItemEspecieNotaBeforePost(TDataSet* DataSet) {
  // FindField gives null for a missing field where FieldByName would raise an error; in that case
  // the check receives an empty code.
  TField* ncm = DataSet->FindField(QStringLiteral("NCM"));
  validaNcm(ncm ? ncm->AsString() : QString());
  VerificaIcmsDiferido(DataSet);
  if (Vazio(DataSet->FieldByName(QStringLiteral("CODIGO_NATUREZA_OPERACAO")))) {
    MessageDlg(QStringLiteral("Atenção! Não é possível gravar sem informar o \"CFOP\", verifique. !"), mtError, mbOK);
    // The focus has to move before Abort, which leaves the method by a silent exception. The user
    // has then seen one message and stands on the CFOP control of the editor.
    Foca(F_NotasEntradaDetalheItemEspecie->DBEdit18);
    Abort();
  }
}

// The line goes to the database at once, since the summary is built from the stored lines; the
// regeneration commits nothing, so the save's commit or rollback covers line and summary.
void TF_NotasEntradaDetalhe::Q_ItemEspecieNotaAfterPost(TDataSet*) {
  // Sends the pending row through the modify statement. It must come before the procedure call
  // below, which would otherwise summarise the line's former values.
  Q_ItemEspecieNota->ApplyUpdates();
  // Marks the row as settled in the dataset's cache, so that a later ApplyUpdates does not send it
  // a second time. It does not commit the database transaction.
  Q_ItemEspecieNota->CommitUpdates();
  auto q = abas::Consulta(QStringLiteral(
      "BEGIN /*PRG# 6774*/ tavro_mat.pkg_tributacao_entrada.gera_tributacao_resumida("
      "p_sequencial_nota_entrada => :sequencial_nota_entrada); END;"));
  q->ParamByName(QStringLiteral("sequencial_nota_entrada")).SetValue(Campo("SEQUENCIAL_NOTA_ENTRADA")->Value());
  q->ExecSQL();
}

// Does nothing until SpeedButton3Click has set vRecalculaIBSCBS, so opening the lines for the
// first time starts no calculation. The two false values ask the editor neither to move the focus
// nor to validate, as this runs while the user is still typing.
void TF_NotasEntradaDetalhe::DS_ItemEspecieNotaDataChange(TObject*, TField* Field) {
  if (vRecalculaIBSCBS && Entre(Field, kMudamIBSCBS)) vRecalculaIBSCBS(nullptr, false, false);
}

void TF_NotasEntradaDetalhe::SpeedButton3Click(TObject*) {
  // The menu and the Enter key call Click() from code, so the button's state is tested here as
  // well as by the button itself.
  if (!SpeedButton3->Enabled()) return;
  // With no line to edit, the silent exception ends the whole action, including the totals at the
  // end.
  if (!Q_ItemEspecieNota->Active() || Q_ItemEspecieNota->IsEmpty()) Abort();
  TF_NotasEntradaDetalheItemEspecie& item = *F_NotasEntradaDetalheItemEspecie;
  // Must be set before the editor opens, because edits made there reach
  // DS_ItemEspecieNotaDataChange. The customer-return tab sets the same member, so each click
  // redirects the recalculation to its own editor. The lambda holds a reference to the form and
  // may be called only while that form exists.
  vRecalculaIBSCBS = [&item](TObject* s, bool foco, bool validar) { item.prc_liberadoIBSCBS(s, foco, validar); };
  TQuery* tabela = Q_ItemEspecieNota;
  item.AlteraRegistro(tabela);
  // Runs once AlteraRegistro has returned, when a saved line is already in the database. The
  // outcome of the edit is not looked at, so the totals are also refreshed after a cancelled one.
  AtualizaTotaisNota(2);
}
