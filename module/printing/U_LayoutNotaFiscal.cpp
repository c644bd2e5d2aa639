/*
 * Lists the rows of LAYOUT_NOTA_FISCAL in a browse screen, edits a row's description in a detail
 * form and opens the report designer on the row's stored design. The detail binds to the browse
 * form's MainTable through LigaDados, so both work on the same current row. The design itself
 * stays out of that dataset: btnAbrirArquivoClick reads LAYOUT with its own query, and SalvaLayout
 * writes it back by the id remembered at opening. A pending row is therefore stored before the
 * designer opens. Apart from this, AtribuiPropriedadesImpressora creates the browse form without
 * showing it, to define a paper form on a printer.
 */
#include "module/printing/U_LayoutNotaFiscal.h"

#include <vector>

#include "module/edoc_control/impressao/SQL_NotaFiscalImpressao.h"
#include "module/framework/U_Controles.h"
#include "module/framework/U_Designer.h"
#include "module/framework/U_Preview.h"
#include "module/framework/U_TAVRO.h"
#include "platform/data/DBTables.h"
#include "platform/report/LayoutJson.h"
#include "platform/report/Printers.h"
#include "platform/report/Report.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

TF_LayoutNotaFiscal* F_LayoutNotaFiscal = nullptr;

using abas::Cria;
using abas::Rotulo;

namespace {

// The order counts: btnAbrirArquivoClick pairs index 0 with the invoice query, 1 with the items
// and 2 with the withholdings.
const char* const kPipelines[] = {"RBpp_NotaFiscal", "RBpp_ItemNota", "RBpp_Imprime_Comprovante_Retencao"};

// The vector owns the query and the caller keeps a plain pointer. That pointer survives the
// vector's growth, because growing moves the unique_ptr and not the query.
TQuery* ConsultaLayoutNotaFiscal(std::vector<std::unique_ptr<TQuery>>& dono, const char* nome, const QString& sql) {
  auto* q = dono.emplace_back(std::make_unique<TQuery>()).get();
  q->SetName(QString::fromLatin1(nome));
  q->SetDatabaseName(QStringLiteral("Data_Base"));
  q->SQL().SetText(sql);
  return q;
}

TDataSource* FonteLayoutNotaFiscal(std::vector<std::unique_ptr<TDataSource>>& dono, const char* nome, TDataSet* ds) {
  auto* s = dono.emplace_back(std::make_unique<TDataSource>()).get();
  s->SetName(QString::fromLatin1(nome));
  s->SetDataSet(ds);
  return s;
}

}  // namespace

// ---------------------------------------------------------------- detail

struct TF_LayoutNotaFiscalDetalhe::Proprios {
  double id = 0;  // the row the designer is open on
  std::vector<std::unique_ptr<TQuery>> consultas;
  // Declared after the queries so that it is destroyed before them: no data source outlives the
  // dataset it points to.
  std::vector<std::unique_ptr<TDataSource>> fontes;
};

TF_LayoutNotaFiscalDetalhe::TF_LayoutNotaFiscalDetalhe(TComponent* AOwner)
    : TF_DetailGrid5(AOwner), p_(std::make_unique<Proprios>()) {
  SetName(QStringLiteral("F_LayoutNotaFiscalDetalhe"));
  SetCaption(QStringLiteral("Detalhes Layout Nota Fiscal"));
  SetBounds(0, 0, 470, 170);
  auto* painel = Cria<TPanel>(this, this, "PanelDados", 0, 37, 470, 130);
  painel->SetAlign(alClient);
  painel->SetCaption({});
  Rotulo(this, painel, QStringLiteral("Código"), 8, 10);
  DBEdit1 = Cria<TDBEdit>(this, painel, "DBEdit1", 8, 26, 80, 21);
  DBEdit1->SetReadOnly(true);
  DBEdit1->SetColor(clBtnFace);
  DBEdit1->SetTabStop(false);
  Rotulo(this, painel, QStringLiteral("Descrição"), 98, 10);
  DBEdit2 = Cria<TDBEdit>(this, painel, "DBEdit2", 98, 26, 356, 21);
  DBEdit2->SetCharCase(ecUpperCase);
  DBEdit2->SetMaxLength(40);
  btnAbrirArquivo = Cria<TButton>(this, painel, "btnAbrirArquivo", 8, 60, 110, 27);
  btnAbrirArquivo->SetCaption(QStringLiteral("A&brir Arquivo"));
  btnAbrirArquivo->OnClick = [this](TObject* s) { btnAbrirArquivoClick(s); };

  // These two start without text. btnAbrirArquivoClick gives them the edocsql statements at each
  // opening.
  Q_NotaFiscal = ConsultaLayoutNotaFiscal(p_->consultas, "Q_NotaFiscal", {});
  Q_ItemNota = ConsultaLayoutNotaFiscal(p_->consultas, "Q_ItemNota", {});
  Q_Imprime_Comprovante_Retencao =
      ConsultaLayoutNotaFiscal(p_->consultas, "Q_Imprime_Comprovante_Retencao",
               QStringLiteral("SELECT R.ID_RELACIONAMENTO_RETENCAO_IVA, R.ID_NOTA_FISCAL, R.DESCRICAO_IMPOSTO,\n"
                              "       R.BASE_CALCULO, R.ALIQUOTA, R.VALOR_RETIDO\n"
                              "  FROM TAVRO_FIS.RETENCAO_IVA_NOTA R\n"
                              " WHERE R.ID_RELACIONAMENTO_RETENCAO_IVA = :ID_RELACIONAMENTO_RETENCAO_IVA\n"
                              " ORDER BY R.ID_RETENCAO_IVA_NOTA"));
  Q_Layout = ConsultaLayoutNotaFiscal(p_->consultas, "Q_Layout",
                      QStringLiteral("SELECT L.ID_LAYOUT_NOTA_FISCAL, L.DESCRICAO, L.LAYOUT\n"
                                     "  FROM TAVRO_FIS.LAYOUT_NOTA_FISCAL L\n"
                                     " WHERE L.DESCRICAO = :NOME"));
  DS_NotaFiscal = FonteLayoutNotaFiscal(p_->fontes, "DS_NotaFiscal", Q_NotaFiscal);
  DS_ItemNota = FonteLayoutNotaFiscal(p_->fontes, "DS_ItemNota", Q_ItemNota);
  DS_Imprime_Comprovante_Retencao = FonteLayoutNotaFiscal(p_->fontes, "DS_Imprime_Comprovante_Retencao", Q_Imprime_Comprovante_Retencao);
  // Comes last, so that whatever the form's creation runs finds the controls, queries and sources
  // in place.
  DoCreate();
}

TF_LayoutNotaFiscalDetalhe::~TF_LayoutNotaFiscalDetalhe() {
  // The data source is the browse form's, received in LigaDados, so the edits let go of it before
  // they are destroyed.
  for (TDBEdit* e : {DBEdit1, DBEdit2}) e->SetDataSource(nullptr);
}

// Called by the browse form's FormCreate with its DS_MainTable. From then on, typing here changes
// the current row of the browse list.
void TF_LayoutNotaFiscalDetalhe::LigaDados(TDataSource* linhas) {
  abas::Liga(linhas, {{DBEdit1, "ID_LAYOUT_NOTA_FISCAL"}, {DBEdit2, "DESCRICAO"}});
}

void TF_LayoutNotaFiscalDetalhe::FormShow(TObject* Sender) {
  // Set before the base's FormShow so that the base finds it. DBEdit1 is read-only and out of the
  // tab order, which leaves the description as the first field to type in.
  FirstTabField = DBEdit2;
  TF_DetailGrid5::FormShow(Sender);
}

// Stores a pending row, rebuilds the report from the stored design and shows the designer modally.
// A new ppReport is made at each click, so changes left unsaved in an earlier session are dropped
// with the old one.
void TF_LayoutNotaFiscalDetalhe::btnAbrirArquivoClick(TObject*) {
  // A new or edited row is stored first: the design is saved onto it.
  if (MainTable->State() == dsInsert || MainTable->State() == dsEdit) {
    ExecutaOnExit();
    if (MainTable->FieldByName(QStringLiteral("DESCRICAO"))->AsString().trimmed().isEmpty()) {
      MessageDlg(QStringLiteral("É necessário preencher o campo Descrição! Por favor, verifique!"), mtError, mbOK);
      return;
    }
    Grava();
    Altera();
  }
  // Read after the storing step because the browse form's BeforePost trims and upper-cases it: "
  // nota a " becomes "NOTA A", and Q_Layout looks the row up by this text.
  const QString descricao = MainTable->FieldByName(QStringLiteral("DESCRICAO"))->AsString();
  // Covers a row that was not in insert or edit state, for which the check above does not run.
  if (descricao.trimmed().isEmpty()) {
    MessageDlg(QStringLiteral("É necessário preencher o campo Descrição! Por favor, verifique!"), mtError, mbOK);
    return;
  }

  ppReport = std::make_unique<TppReport>();
  rpt::Report& r = ppReport->Design();
  r.name = descricao;
  r.printer = kImpressoraLayout;  // a stored design brings its own

  // The manager's invoice queries, text and parameters.
  Q_NotaFiscal->Close();
  Q_ItemNota->Close();
  Q_NotaFiscal->SQL().SetText(edocsql::kNotaFiscal);
  Q_ItemNota->SQL().SetText(edocsql::kItemNota);
  // Comes after SetText, since the parameters belong to the statement just set.
  for (TQuery* q : {Q_NotaFiscal, Q_ItemNota}) q->ParamByName(QStringLiteral("ID_NOTA_FISCAL")).SetDataType(ftInteger);
  Q_Imprime_Comprovante_Retencao->ParamByName(QStringLiteral("ID_RELACIONAMENTO_RETENCAO_IVA")).SetDataType(ftInteger);
  // The preview shows the latest authorised NF-e and its withholdings.
  const Variant nota = BuscaValorCampo(QStringLiteral("TAVRO_NFE.NOTA_FISCAL"), QStringLiteral("MAX(ID_NOTA_FISCAL)"),
                                       QStringLiteral("SITUACAO"), QString(), Variant(QStringLiteral("A")));
  // MAX gives null when no invoice has the status asked for. The queries then run for invoice 0
  // instead of a null id.
  for (TQuery* q : {Q_NotaFiscal, Q_ItemNota})
    q->ParamByName(QStringLiteral("ID_NOTA_FISCAL")).SetAsInteger(VarIsNull(nota) ? 0 : VarToStr(nota).toInt());
  Q_Imprime_Comprovante_Retencao->Close();
  Q_Imprime_Comprovante_Retencao->ParamByName(QStringLiteral("ID_RELACIONAMENTO_RETENCAO_IVA")).SetAsInteger(0);

  Q_Layout->Close();
  Q_Layout->ParamByName(QStringLiteral("NOME")).SetAsString(descricao);
  Q_Layout->Open();
  // Remembered for SalvaLayout, which updates by this id and so does not depend on the description
  // or on where MainTable stands by then.
  p_->id = Q_Layout->FieldByName(QStringLiteral("ID_LAYOUT_NOTA_FISCAL"))->AsFloat();
  // A row whose LAYOUT is still null keeps the blank report made above, with its default printer.
  // The text goes back to bytes as Latin-1, the reverse of what SalvaLayout does.
  if (!Q_Layout->IsEmpty() && !Q_Layout->FieldByName(QStringLiteral("LAYOUT"))->IsNull())
    rpt::LoadLayout(r, Q_Layout->FieldByName(QStringLiteral("LAYOUT"))->AsString().toLatin1());
  // Set a second time because loading may bring in the name the design was saved under, and the
  // description can have changed since.
  r.name = descricao;
  Q_Layout->Close();  // nothing stays open on the layout row while the user designs

  TppDesigner designer(this);
  ppDesigner = &designer;
  // Clears ppDesigner on each way out, an exception from ShowModal included. It is declared after
  // the designer, so it runs before the designer is destroyed and the pointer does not dangle.
  struct Fim {
    TppDesigner*& d;
    ~Fim() { d = nullptr; }
  } fim{ppDesigner};
  designer.SetReport(ppReport.get());
  designer.AddPipeline(QString::fromLatin1(kPipelines[0]), Q_NotaFiscal);
  designer.AddPipeline(QString::fromLatin1(kPipelines[1]), Q_ItemNota);
  designer.AddPipeline(QString::fromLatin1(kPipelines[2]), Q_Imprime_Comprovante_Retencao);
  // Saving happens while ShowModal is still running, so SalvaLayout relies on ppReport and p_->id
  // staying as they were set above.
  designer.OnSaveReport = [this] { return SalvaLayout(); };
  designer.ShowModal();
}

// Returns false just when no report has been opened yet. A database error leaves as an exception,
// not as false.
bool TF_LayoutNotaFiscalDetalhe::SalvaLayout() {
  if (!ppReport) return false;
  TQuery q;
  q.SetDatabaseName(QStringLiteral("Data_Base"));
  q.SQL().SetText(QStringLiteral("UPDATE TAVRO_FIS.LAYOUT_NOTA_FISCAL SET LAYOUT = :LAYOUT\n"
                                 " WHERE ID_LAYOUT_NOTA_FISCAL = :ID_LAYOUT_NOTA_FISCAL"));
  TParam& blob = q.ParamByName(QStringLiteral("LAYOUT"));
  blob.SetDataType(ftBlob);
  // Latin-1 maps each byte to one character, so the saved bytes survive the trip through QString
  // unchanged.
  blob.SetValue(Variant(QString::fromLatin1(rpt::SaveLayout(ppReport->Design()))));
  q.ParamByName(QStringLiteral("ID_LAYOUT_NOTA_FISCAL")).SetAsFloat(p_->id);
  TDatabase& db = q.Database();
  // When a transaction is already running the update joins it, and commit or rollback is left to
  // whoever began it.
  const bool propria = !db.InTransaction();
  if (propria) db.StartTransaction();
  try {
    q.ExecSQL();
    if (propria) db.Commit();
  } catch (...) {
    // Rolls back just a transaction begun here, and only if it is still open. The error then goes
    // on to the caller.
    if (propria && db.InTransaction()) db.Rollback();
    throw;
  }
  return true;
}

// ---------------------------------------------------------------- browse

TF_LayoutNotaFiscal::TF_LayoutNotaFiscal(TComponent* AOwner) : TF_EntryGrid5(AOwner) {
  SetName(QStringLiteral("F_LayoutNotaFiscal"));
  SetCaption(QStringLiteral("Layout Nota Fiscal"));
  SetBounds(0, 0, 560, 400);
  // LAYOUT is neither selected here nor named in the update texts below, so storing a description
  // cannot overwrite a design.
  MainTable->SQL().SetText(QStringLiteral("SELECT L.ID_LAYOUT_NOTA_FISCAL, L.DESCRICAO\n"
                                          "  FROM TAVRO_FIS.LAYOUT_NOTA_FISCAL L\n"
                                          " ORDER BY L.ID_LAYOUT_NOTA_FISCAL"));
  UPD_MainTable->InsertSQL().SetText(QStringLiteral("INSERT INTO TAVRO_FIS.LAYOUT_NOTA_FISCAL (ID_LAYOUT_NOTA_FISCAL, DESCRICAO)\n"
                                                    "VALUES (:ID_LAYOUT_NOTA_FISCAL, :DESCRICAO)"));
  // The OLD_ prefix takes the key as it was before the edit, so the row is found by its stored id.
  UPD_MainTable->ModifySQL().SetText(QStringLiteral("UPDATE TAVRO_FIS.LAYOUT_NOTA_FISCAL SET DESCRICAO = :DESCRICAO\n"
                                                    " WHERE ID_LAYOUT_NOTA_FISCAL = :OLD_ID_LAYOUT_NOTA_FISCAL"));
  UPD_MainTable->DeleteSQL().SetText(QStringLiteral("DELETE FROM TAVRO_FIS.LAYOUT_NOTA_FISCAL\n"
                                                    " WHERE ID_LAYOUT_NOTA_FISCAL = :OLD_ID_LAYOUT_NOTA_FISCAL"));
  // Gives each posted description one form, without outer blanks and in capitals, whatever was
  // typed. The designer's lookup by description depends on it.
  MainTable->BeforePost = [this](TDataSet*) {
    TField* d = MainTable->FieldByName(QStringLiteral("DESCRICAO"));
    d->SetAsString(d->AsString().trimmed().toUpper());
  };
  // The id is drawn when the row is inserted, not when it is posted, so an abandoned insert uses
  // up a number.
  MainTable->AfterInsert = [this](TDataSet*) {
    MainTable->FieldByName(QStringLiteral("ID_LAYOUT_NOTA_FISCAL"))
        ->SetAsFloat(ProximaSequencia(QStringLiteral("TAVRO_FIS.SQ_LAYOUT_NOTA_FISCAL")));
  };

  DBGrid1 = Cria<TDBGrid>(this, this, "DBGrid1", 0, 0, 100, 100);
  DBGrid1->SetAlign(alClient);
  DBGrid1->SetDataSource(DS_MainTable.get());
  DBGrid1->SetReadOnly(true);
  DBGrid1->SetOptions((DBGrid1->Options() & ~dgEditing) | dgRowSelect);
  const struct {
    const char* campo;
    const char* titulo;
    int largura;
  } colunas[] = {{"ID_LAYOUT_NOTA_FISCAL", "Código", 80}, {"DESCRICAO", "Descrição", 420}};
  for (const auto& c : colunas) {
    TColumn* col = DBGrid1->Columns()->Add();
    col->SetFieldName(QString::fromLatin1(c.campo));
    // The titles hold accented letters in UTF-8. The field names are plain ASCII, for which
    // Latin-1 is enough.
    col->Title()->SetCaption(QString::fromUtf8(c.titulo));
    col->SetWidth(c.largura);
  }
  DBGrid1->OnDblClick = [this](TObject* s) { B_AlteraClick(s); };
  Grid = DBGrid1;
  B_Localiza->SetVisible(false);
  B_Pesquisa_Principal->SetVisible(false);
  B_Print->SetVisible(false);
  DoCreate();
}

TF_LayoutNotaFiscal::~TF_LayoutNotaFiscal() {
  // The data source is inherited and ends with the base class, so the grid is detached first.
  if (DBGrid1) DBGrid1->SetDataSource(nullptr);
  // Another instance may be the global one, as during AtribuiPropriedadesImpressora. Its pointer
  // must survive the end of this form.
  if (F_LayoutNotaFiscal == this) F_LayoutNotaFiscal = nullptr;
}

void TF_LayoutNotaFiscal::FormCreate(TObject* Sender) {
  TF_EntryGrid5::FormCreate(Sender);
  F_LayoutNotaFiscalDetalhe = new TF_LayoutNotaFiscalDetalhe(this);
  F_LayoutNotaFiscalDetalhe->LigaDados(DS_MainTable.get());
}

// Reopens the query on each showing, so the list has the rows as stored now.
void TF_LayoutNotaFiscal::FormShow(TObject* Sender) {
  TF_EntryGrid5::FormShow(Sender);
  MainTable->Close();
  MainTable->Open();
}

void TF_LayoutNotaFiscal::FormDestroy(TObject* Sender) {
  TF_EntryGrid5::FormDestroy(Sender);
  // Deletes the detail ahead of its owner and nulls the pointer, so it is not used afterwards.
  FreeAndNil(F_LayoutNotaFiscalDetalhe);
}

void TF_LayoutNotaFiscal::B_NovoClick(TObject*) {
  TQuery* t = MainTable.get();
  F_LayoutNotaFiscalDetalhe->NovoRegistro(t);
}

// Also reached by a double click on the grid, where the list may be empty. Without a current row
// the detail is not opened.
void TF_LayoutNotaFiscal::B_AlteraClick(TObject* Sender) {
  TF_EntryGrid5::B_AlteraClick(Sender);
  if (!MainTable->Active() || MainTable->IsEmpty()) return;
  TQuery* t = MainTable.get();
  F_LayoutNotaFiscalDetalhe->AlteraRegistro(t);
}

void TF_LayoutNotaFiscal::B_ExcluiClick(TObject* Sender) {
  TF_EntryGrid5::B_ExcluiClick(Sender);
  if (!MainTable->Active() || MainTable->IsEmpty()) return;
  TQuery* t = MainTable.get();
  F_LayoutNotaFiscalDetalhe->ExcluiRegistro(t, true, mrNo);
}

void TF_LayoutNotaFiscal::SetCustomForm(const QString& FormName, int ax, int ay) {
  SetCustomForm(FormName, ax, ay, QString());
}

// With no printer installed it returns quietly and defines nothing. An empty Impressora means the
// application's printer, or the first installed one when the application has none.
void TF_LayoutNotaFiscal::SetCustomForm(const QString& FormName, int ax, int ay, const QString& Impressora) {
  const QStringList impressoras = rpt::InstalledPrinters();
  if (impressoras.isEmpty()) return;
  const QString aplicacao = rpt::ApplicationPrinter().isEmpty() ? impressoras.front() : rpt::ApplicationPrinter();
  const QString atual = Impressora.isEmpty() ? aplicacao : Impressora;
  QString erro;
  // Centimetres become micrometres: 18 * 10000 = 180000, which is 180 mm. The last step below runs
  // only after the form has been defined, because a refusal raises here.
  if (!rpt::DefinePaperForm(atual, {FormName, ax * 10000, ay * 10000}, &erro)) throw Exception(erro);
  // The application's printer stays the one whose settings now carry the form.
  if (atual == aplicacao && rpt::SelectedPaperForm(atual)) rpt::SetApplicationPrinter(atual);
}

void AtribuiPropriedadesImpressora(const QString& impressora) {
  // A layout screen the user has open is the global one again afterwards.
  const std::unique_ptr<TF_LayoutNotaFiscal> f = std::make_unique<TF_LayoutNotaFiscal>(nullptr);
  // Declared after f, so it is undone first, even if SetCustomForm raises. The global then points
  // to the earlier form when f is destroyed, and f's destructor leaves it alone.
  struct Volta {
    TF_LayoutNotaFiscal* anterior;
    ~Volta() { F_LayoutNotaFiscal = anterior; }
  } volta{F_LayoutNotaFiscal};
  F_LayoutNotaFiscal = f.get();
  F_LayoutNotaFiscal->SetCustomForm(QStringLiteral("Custom"), 18, 18, impressora);
}
