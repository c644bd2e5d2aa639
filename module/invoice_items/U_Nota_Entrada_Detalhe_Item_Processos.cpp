/*
 * Shows and edits the administrative or judicial processes tied to one item of an incoming
 * invoice, each with the amount not withheld because of it. The constructor builds the toolbar,
 * the query with its update statements and the grid; FormShow then binds the item, company and
 * type and loads the rows. Adding a row appends it and opens the process search, which fills the
 * row or cancels it. Posting checks the amount and writes the row to the database at once, so
 * there is no separate save step for the whole list. The total of the amounts can be read from the
 * form while the query is open.
 */
#include "module/invoice_items/U_Nota_Entrada_Detalhe_Item_Processos.h"

#include "module/framework/U_PesquisaGlobal5.h"
#include "module/framework/U_TAVRO.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/Dialogs.h"

namespace {

// The form owns the button and frees it; the toolbar of the base form is only its visual parent
// and must already exist.
TSpeedButton* Botao(TF_Nota_Entrada_Detalhe_Item_Processos* f, const char* nome, const QString& titulo) {
  auto* b = new TSpeedButton(f);
  b->SetName(QString::fromLatin1(nome));
  b->SetParent(f->ToolBar1);
  b->SetCaption(titulo);
  b->SetFlat(true);
  return b;
}

bool EmEdicaoItemProcessos(const TDataSet& d) { return d.State() == dsEdit || d.State() == dsInsert; }

}  // namespace

// The three keys are only stored here. They reach the query in FormShow, and new rows take the
// item and type from the same members, so an added row matches the filter it was loaded with.
TF_Nota_Entrada_Detalhe_Item_Processos::TF_Nota_Entrada_Detalhe_Item_Processos(TComponent* AOwner,
                                                                               double pCodigoEmpresa,
                                                                               const QString& pTipo,
                                                                               double pSequencialItemEntrada)
    : TF_Single_Form5(AOwner),
      FCodigoEmpresa(pCodigoEmpresa),
      FTipo(pTipo),
      FSequencialItemEntrada(pSequencialItemEntrada) {
  SetName(QStringLiteral("F_Nota_Entrada_Detalhe_Item_Processos"));
  SetCaption(QStringLiteral("Valores não retidos por Processos Administrativos/Judiciais"));
  SetBounds(0, 0, 860, 360);
  btnAdiciona = Botao(this, "btnAdiciona", QStringLiteral("Adiciona"));
  btnExclui = Botao(this, "btnExclui", QStringLiteral("Exclui   "));
  btnProcesso = Botao(this, "btnProcesso", QStringLiteral("Processo"));
  btnProcesso->SetSearchGlyph();
  btnAdiciona->OnClick = [this](TObject* s) { btnAdicionaClick(s); };
  btnExclui->OnClick = [this](TObject* s) { btnExcluiClick(s); };
  btnProcesso->OnClick = [this](TObject* s) { btnProcessoClick(s); };
  ToolBar1->Arrange();

  qryItemProcesso = std::make_unique<TQuery>();
  qryItemProcesso->SetName(QStringLiteral("qryItemProcesso"));
  qryItemProcesso->SetDatabaseName(QStringLiteral("Data_Base"));
  // The left joins keep rows that have no process yet, and the WHERE clause lets them through. For
  // the others, the process must belong to the company's head company: if company 12 is listed in
  // FILIAL as a branch of 3 with COLIGADA null or 0, processes of 3 are shown. Without such a row
  // MIN gives null and NVL falls back to 12 itself.
  qryItemProcesso->SQL().SetText(QStringLiteral(
      "SELECT /*PRG# 6775*/ P.ID_ITEM_ENTRADA_PROCESSO, P.SEQUENCIAL_ITEM_ENTRADA, P.TIPO,\n"
      "       P.ID_REINF_PROCESSO_SUSPENSAO, P.VALOR, RP.NUMERO_PROCESSO, TP.DESCRICAO DESCRICAO_TIPO_PROCESSO,\n"
      "       S.CODIGO_SUSPENSAO, IND.DESCRICAO DESCRICAO_INDICATIVO_SUSPENSAO, S.DATA_DECISAO\n"
      "  FROM TAVRO_MAT.ITEM_ENTRADA_PROCESSO P\n"
      "  LEFT JOIN TAVRO_FIS.REINF_PROCESSO_SUSPENSAO S ON S.ID_REINF_PROCESSO_SUSPENSAO = P.ID_REINF_PROCESSO_SUSPENSAO\n"
      "  LEFT JOIN TAVRO_FIS.REINF_PROCESSO RP ON RP.ID_REINF_PROCESSO = S.ID_REINF_PROCESSO\n"
      "  LEFT JOIN TAVRO_FIS.V_REINF_INDICATIVO_SUSPENSAO IND ON IND.CODIGO = S.CODIGO_INDICATIVO_SUSPENSAO\n"
      "  LEFT JOIN TAVRO_FIS.V_REINF_TIPO_PROCESSO TP ON TP.CODIGO = RP.CODIGO_TIPO_PROCESSO\n"
      " WHERE P.SEQUENCIAL_ITEM_ENTRADA = :sequencial_item_entrada AND P.TIPO = :tipo\n"
      "   AND (RP.ID_REINF_PROCESSO IS NULL OR RP.CODIGO_EMPRESA = NVL((SELECT MIN(F.CODIGO_EMPRESA)\n"
      "          FROM TAVRO_FIS.FILIAL F WHERE F.CODIGO_EMPRESA_FILIAL = :codigo_empresa AND NVL(F.COLIGADA, 0) = 0),\n"
      "        :codigo_empresa))\n"
      " ORDER BY P.ID_ITEM_ENTRADA_PROCESSO"));
  // The query joins several tables, so edits are held in the cache and written by the statements
  // of updItemProcesso. These name only columns of ITEM_ENTRADA_PROCESSO; the joined columns are
  // for display and are never saved.
  qryItemProcesso->SetCachedUpdates(true);
  updItemProcesso = std::make_unique<TUpdateSQL>();
  updItemProcesso->InsertSQL().SetText(QStringLiteral(
      "INSERT /*PRG# 6775*/ INTO TAVRO_MAT.ITEM_ENTRADA_PROCESSO (ID_ITEM_ENTRADA_PROCESSO, SEQUENCIAL_ITEM_ENTRADA,\n"
      "  TIPO, ID_REINF_PROCESSO_SUSPENSAO, VALOR)\n"
      "VALUES (:ID_ITEM_ENTRADA_PROCESSO, :SEQUENCIAL_ITEM_ENTRADA, :TIPO, :ID_REINF_PROCESSO_SUSPENSAO, :VALOR)"));
  // The OLD_ prefix takes the key as it was before the edit. Only the process and the amount can
  // change; item and type stay as inserted.
  updItemProcesso->ModifySQL().SetText(QStringLiteral(
      "UPDATE /*PRG# 6775*/ TAVRO_MAT.ITEM_ENTRADA_PROCESSO SET ID_REINF_PROCESSO_SUSPENSAO = :ID_REINF_PROCESSO_SUSPENSAO,\n"
      "  VALOR = :VALOR WHERE ID_ITEM_ENTRADA_PROCESSO = :OLD_ID_ITEM_ENTRADA_PROCESSO"));
  updItemProcesso->DeleteSQL().SetText(QStringLiteral(
      "DELETE /*PRG# 6775*/ FROM TAVRO_MAT.ITEM_ENTRADA_PROCESSO WHERE ID_ITEM_ENTRADA_PROCESSO = :OLD_ID_ITEM_ENTRADA_PROCESSO"));
  qryItemProcesso->SetUpdateObject(updItemProcesso.get());
  // Every change reaches the database at once.
  const auto aplica = [this](TDataSet*) {
    // ApplyUpdates sends the cached change and CommitUpdates then clears it from the cache, so
    // that it is not sent again with the next one. If the first raises, the second is not reached
    // and the change stays pending.
    qryItemProcesso->ApplyUpdates();
    qryItemProcesso->CommitUpdates();
  };
  qryItemProcesso->AfterPost = aplica;
  qryItemProcesso->AfterDelete = aplica;
  qryItemProcesso->OnNewRecord = [this](TDataSet* d) { qryItemProcessoNewRecord(d); };
  qryItemProcesso->BeforePost = [this](TDataSet* d) { qryItemProcessoBeforePost(d); };
  qryItemProcesso->AfterOpen = [this](TDataSet* d) { qryItemProcessoAfterOpen(d); };
  dsItemProcesso = std::make_unique<TDataSource>();
  dsItemProcesso->SetDataSet(qryItemProcesso.get());

  grdProcessos = new TDBGrid(this);
  grdProcessos->SetName(QStringLiteral("grdProcessos"));
  grdProcessos->SetParent(this);
  grdProcessos->SetAlign(alClient);
  grdProcessos->SetDataSource(dsItemProcesso.get());
  grdProcessos->SetShowFooter(true);
  struct Coluna {
    const char* campo;
    const char* titulo;
    int largura;
  };
  const Coluna colunas[] = {{"NUMERO_PROCESSO", "Processo", 170},
                            {"DESCRICAO_TIPO_PROCESSO", "Tipo", 100},
                            {"CODIGO_SUSPENSAO", "Código Indicativo", 110},
                            {"DESCRICAO_INDICATIVO_SUSPENSAO", "Indicativo de Suspensão", 230},
                            {"DATA_DECISAO", "Data Decisão", 90},
                            {"VALOR", "Valor Retido", 100}};
  for (const Coluna& c : colunas) {
    TColumn* coluna = grdProcessos->Columns()->Add();
    coluna->SetFieldName(QString::fromLatin1(c.campo));
    coluna->Title()->SetCaption(QString::fromUtf8(c.titulo));
    coluna->SetWidth(c.largura);
    // All columns start read-only because the process data comes from the search; VALOR alone is
    // opened for typing below.
    coluna->SetReadOnly(true);
  }
  // Index 5 is VALOR, the last entry of colunas. Adding or moving a column before it means
  // changing this number as well.
  TColumn* valor = grdProcessos->Columns()->Items(5);
  valor->SetReadOnly(false);
  valor->SetColor(clInfoBk);
  valor->SetFooterKind(fkSum);
  valor->SetFooterFormat(QStringLiteral("R$ ,0.00"));
}

TF_Nota_Entrada_Detalhe_Item_Processos::~TF_Nota_Entrada_Detalhe_Item_Processos() {
  // The query, update object and data source are members and are destroyed before the base class
  // frees the grid, so the grid must let go of the data source first. The next line cuts the link
  // from the query to its update object for the same reason.
  grdProcessos->SetDataSource(nullptr);
  qryItemProcesso->SetUpdateObject(nullptr);
}

void TF_Nota_Entrada_Detalhe_Item_Processos::FormShow(TObject* Sender) {
  TF_Single_Form5::FormShow(Sender);
  qryItemProcesso->Close();
  // The query is closed before the keys are bound, so showing the form again reloads the rows.
  qryItemProcesso->ParamByName(QStringLiteral("sequencial_item_entrada")).SetAsFloat(FSequencialItemEntrada);
  qryItemProcesso->ParamByName(QStringLiteral("codigo_empresa")).SetAsFloat(FCodigoEmpresa);
  qryItemProcesso->ParamByName(QStringLiteral("tipo")).SetAsString(FTipo);
  qryItemProcesso->Open();
}

void TF_Nota_Entrada_Detalhe_Item_Processos::qryItemProcessoAfterOpen(TDataSet* DataSet) {
  // The 0 in the mask means that the dots are not stored: the field holds digits only.
  // 12345678920208260100 is shown as 1234567.89.2020.8.26.0100. FindField lets a missing field
  // pass without an error.
  if (TField* f = DataSet->FindField(QStringLiteral("NUMERO_PROCESSO")))
    f->SetEditMask(QStringLiteral("9999999\\.99\\.9999\\.9\\.99\\.9999;0;_"));
  if (TField* f = DataSet->FindField(QStringLiteral("VALOR"))) f->SetDisplayFormat(QStringLiteral("R$ ,0.00"));
}

void TF_Nota_Entrada_Detalhe_Item_Processos::qryItemProcessoNewRecord(TDataSet* DataSet) {
  // The key is drawn from the sequence as soon as the row is appended, because the insert
  // statement needs it and later updates and deletes find the row by it. A cancelled row leaves a
  // gap in the numbers.
  DataSet->FieldByName(QStringLiteral("ID_ITEM_ENTRADA_PROCESSO"))
      ->SetAsFloat(ProximaSequencia(QStringLiteral("TAVRO_MAT.SQ_ITEM_ENTRADA_PROCESSO")));
  DataSet->FieldByName(QStringLiteral("SEQUENCIAL_ITEM_ENTRADA"))->SetAsFloat(FSequencialItemEntrada);
  DataSet->FieldByName(QStringLiteral("TIPO"))->SetAsString(FTipo);
}

// The amount is required only once a process is chosen: a process with null, 0 or a negative
// amount is refused, while a row without a process passes. Abort raises a silent exception that
// stops the post, so the code after Post in btnAdicionaClick and B_SairClick does not run either.
void TF_Nota_Entrada_Detalhe_Item_Processos::qryItemProcessoBeforePost(TDataSet* DataSet) {
  const TField* valor = DataSet->FieldByName(QStringLiteral("VALOR"));
  const TField* processo = DataSet->FieldByName(QStringLiteral("NUMERO_PROCESSO"));
  if ((valor->IsNull() || valor->AsFloat() <= 0) && !processo->AsString().trimmed().isEmpty()) {
    MessageDlg(QStringLiteral("O valor retido não foi informado"), mtError, mbOK);
    Abort();
  }
}

void TF_Nota_Entrada_Detalhe_Item_Processos::btnAdicionaClick(TObject*) {
  // A pending row is posted first. If its amount is refused, no new row is appended and the search
  // does not open.
  if (EmEdicaoItemProcessos(*qryItemProcesso)) qryItemProcesso->Post();
  qryItemProcesso->Append();
  btnProcessoClick(btnProcesso);
}

void TF_Nota_Entrada_Detalhe_Item_Processos::btnProcessoClick(TObject*) {
  const Variant id = F_PesquisaGlobal5->Open(
      QStringLiteral(
          "SELECT /*PRG# 6775*/ S.ID_REINF_PROCESSO_SUSPENSAO \"ID\", P.NUMERO_PROCESSO \"Numero Processo\",\n"
          "       IND.DESCRICAO \"Indicativo Suspensão\",\n"
          "       DECODE(P.CODIGO_TIPO_PROCESSO, 1, 'Administrativo', 2, 'Judicial') \"Tipo Processo\",\n"
          "       P.INICIO_VALIDADE \"Inicio Validade\", P.FIM_VALIDADE \"Fim Validade\"\n"
          "  FROM TAVRO_FIS.REINF_PROCESSO_SUSPENSAO S\n"
          " INNER JOIN TAVRO_FIS.REINF_PROCESSO P ON P.ID_REINF_PROCESSO = S.ID_REINF_PROCESSO\n"
          "  LEFT JOIN TAVRO_FIS.V_REINF_INDICATIVO_SUSPENSAO IND ON IND.CODIGO = S.CODIGO_INDICATIVO_SUSPENSAO"),
      1, 2, 1, pgWordSearch);
  // Closing the search without a choice discards the row just appended by btnAdicionaClick. On an
  // existing row in edit it also drops the changes not yet posted.
  if (VarIsNull(id)) {
    if (EmEdicaoItemProcessos(*qryItemProcesso)) qryItemProcesso->Cancel();
    return;
  }
  // The search gives back only the id, so the columns shown in the grid are read again for that
  // id.
  auto q = std::make_unique<TQuery>();
  q->SetDatabaseName(QStringLiteral("Data_Base"));
  q->SQL().SetText(QStringLiteral(
      "SELECT /*PRG# 6775*/ P.NUMERO_PROCESSO, DECODE(P.CODIGO_TIPO_PROCESSO, 1, 'Administrativo', 2, 'Judicial') TIPO,\n"
      "       S.CODIGO_SUSPENSAO, IND.DESCRICAO, S.DATA_DECISAO\n"
      "  FROM TAVRO_FIS.REINF_PROCESSO_SUSPENSAO S\n"
      " INNER JOIN TAVRO_FIS.REINF_PROCESSO P ON P.ID_REINF_PROCESSO = S.ID_REINF_PROCESSO\n"
      "  LEFT JOIN TAVRO_FIS.V_REINF_INDICATIVO_SUSPENSAO IND ON IND.CODIGO = S.CODIGO_INDICATIVO_SUSPENSAO\n"
      " WHERE S.ID_REINF_PROCESSO_SUSPENSAO = :id"));
  q->ParamByName(QStringLiteral("id")).SetValue(id);
  q->Open();
  // A row just appended stays in insert mode; only a row at rest is put in edit. Nothing is posted
  // here, because the user still has to type the amount.
  if (!EmEdicaoItemProcessos(*qryItemProcesso)) qryItemProcesso->Edit();
  TDataSet& d = *qryItemProcesso;
  d.FieldByName(QStringLiteral("ID_REINF_PROCESSO_SUSPENSAO"))->SetValue(id);
  // Matched by position with the columns of the SELECT above: the fourth, IND.DESCRICAO, goes to
  // DESCRICAO_INDICATIVO_SUSPENSAO. Both lists must keep the same order. If the id gives no row,
  // the five fields become null.
  const char* destinos[] = {"NUMERO_PROCESSO", "DESCRICAO_TIPO_PROCESSO", "CODIGO_SUSPENSAO",
                            "DESCRICAO_INDICATIVO_SUSPENSAO", "DATA_DECISAO"};
  for (int i = 0; i < 5; ++i)
    d.FieldByName(QString::fromLatin1(destinos[i]))->SetValue(q->IsEmpty() ? Null() : q->Fields()[i]->Value());
}

void TF_Nota_Entrada_Detalhe_Item_Processos::btnExcluiClick(TObject*) {
  if (qryItemProcesso->IsEmpty()) return;
  // AfterDelete applies the change, so the row leaves the database immediately.
  qryItemProcesso->Delete();
  if (grdProcessos->CanFocus()) grdProcessos->SetFocus();
}

void TF_Nota_Entrada_Detalhe_Item_Processos::B_SairClick(TObject* Sender) {
  // A changed row is posted before the base class handles the exit; a refused amount aborts here
  // and the base handler is not reached.
  if (qryItemProcesso->State() == dsEdit && qryItemProcesso->Modified()) qryItemProcesso->Post();
  TF_Single_Form5::B_SairClick(Sender);
}

// Adds up VALOR by walking the rows, with null as 0: 100, null and 50.5 give 150.5. A closed query
// gives 0. The walk moves the cursor of the same query the grid shows and leaves it at the end.
double TF_Nota_Entrada_Detalhe_Item_Processos::valorTotalDosProcessos() {
  double total = 0;
  if (!qryItemProcesso->Active()) return 0;
  qryItemProcesso->First();
  while (!qryItemProcesso->Eof()) {
    const TField* v = qryItemProcesso->FieldByName(QStringLiteral("VALOR"));
    total += v->IsNull() ? 0 : v->AsFloat();
    qryItemProcesso->Next();
  }
  return total;
}
