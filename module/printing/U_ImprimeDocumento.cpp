/*
 * Lets the user choose a document model by number, builds a dialog from the parameters stored for
 * it, and previews or prints the model with the values typed. Leaving the number box validates the
 * number and builds the inputs; the buttons then load the model and go to the report path for type
 * R or to the editor path for the others. The report path releases old datasets, creates one per
 * stored statement, loads the design, assigns the dialog values and lays it out. Datasets, data
 * sources and row sources live in maps keyed by an upper-case prefix and name, and must be
 * released in dependency order. Input controls carry the parameter's own name, which is how binds
 * find their values.
 */
#include "module/printing/U_ImprimeDocumento.h"

#include <QDir>
#include <QPrinter>
#include <QThread>
#include <algorithm>

#include "module/framework/U_PesquisaGlobal5.h"
#include "module/framework/U_TAVRO.h"
#include "module/printing/U_ImprimeDocumento_p.h"
#include "module/printing/U_Printing_p.h"
#include "platform/files/Folders.h"
#include "platform/report/DataSetRowSource.h"
#include "platform/report/Layout.h"
#include "platform/report/LayoutJson.h"
#include "platform/report/Render.h"
#include "platform/report/Report.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

TF_ImprimeDocumento* F_ImprimeDocumento = nullptr;

namespace imprimedoc {

// Lists the statements that feed the document; those marked as searches are left out and are read
// by ComandoPesquisa. The outer join keeps statements that have no master, whose master name comes
// back empty. Sorting by the master's id with null as 0 puts these main statements first, so they
// already exist when CriaConsultas links details to them.
std::vector<Comando> Comandos(int modelo) {
  TQuery q;
  q.SetDatabaseName(QStringLiteral("Data_Base"));
  q.SQL().SetText(QStringLiteral(
      "SELECT Q.NOME, Q.COMANDO_SQL, M.NOME NOME_MASTER\n"
      "  FROM TAVRO.MODELO_DOCUMENTO_QUERY Q, TAVRO.MODELO_DOCUMENTO_QUERY M\n"
      " WHERE M.ID_MODELO_DOCUMENTO_QUERY (+) = Q.ID_QUERY_MASTER\n"
      "   AND Q.ID_MODELO_DOCUMENTO = :ID_MODELO_DOCUMENTO\n"
      "   AND NVL(Q.PESQUISA,0) = 0\n"
      " ORDER BY NVL(Q.ID_QUERY_MASTER,0), Q.ID_MODELO_DOCUMENTO_QUERY"));
  q.ParamByName(QStringLiteral("ID_MODELO_DOCUMENTO")).SetAsInteger(modelo);
  q.Open();
  std::vector<Comando> out;
  for (; !q.Eof(); q.Next())
    out.push_back({q.FieldByName(QStringLiteral("NOME"))->AsString(), q.FieldByName(QStringLiteral("COMANDO_SQL"))->AsString(),
                   q.FieldByName(QStringLiteral("NOME_MASTER"))->AsString()});
  return out;
}

// Closing first makes the next open run the statement again with the new values. A parameter with
// no master field of its name is left alone, which is how a detail keeps values that came from the
// dialog.
void VinculaMestre(TQuery& detalhe, TQuery& mestre) {
  detalhe.Close();
  for (TParam& p : detalhe.Params())
    if (TField* f = mestre.FindField(p.Name())) p.AssignField(f);
}

namespace {

// The rows of a run-time dataset for the report: opened when first read; a detail statement
// takes its bind values from its master's current row each time its rows are read.
class FonteConsulta : public rpt::RowSource {
public:
  // Holds a reference to the query and a bare pointer to its master and owns neither, so both must
  // outlive this object.
  FonteConsulta(TQuery& q, TQuery* master) : q_(q), master_(master), rows_(q) {}
  int FieldCount() const override { return aberto().FieldCount(); }
  QString FieldName(int i) const override { return aberto().Fields().Fields(i)->FieldName(); }
  rpt::FieldKind FieldType(int i) const override { return rpt::FieldKindOf(aberto().Fields().Fields(i)->DataType()); }
  QString DisplayLabel(int i) const override { return rows_.DisplayLabel(i); }
  QString DisplayFormat(int i) const override { return rows_.DisplayFormat(i); }
  // For a detail, binding closes the query, so each call runs it again for the master's current
  // row. A main statement that is already open is only rewound, not run again.
  void First() override {
    if (master_) VinculaMestre(q_, *master_);
    if (!q_.Active()) q_.Open();
    rows_.First();
  }
  // A query not opened yet counts as ended, so asking this before First does not touch the
  // database.
  bool Eof() const override { return !q_.Active() || rows_.Eof(); }
  void Next() override { rows_.Next(); }
  Variant Value(int i) const override { return rows_.Value(i); }
  QString Text(int i) const override { return rows_.Text(i); }
  QByteArray Bytes(int i) const override { return rows_.Bytes(i); }

private:
  // Field names and types are known only once the query is open, yet the interface asks for them
  // through const methods; hence the cast. First runs only while the query is closed, so reading
  // the metadata midway does not move the current row.
  TQuery& aberto() const {
    if (!q_.Active()) const_cast<FonteConsulta*>(this)->First();
    return q_;
  }
  TQuery& q_;
  TQuery* master_;
  rpt::DataSetRowSource rows_;
};

}  // namespace

std::unique_ptr<rpt::RowSource> NovaFonteConsulta(TQuery& q, TQuery* master) {
  return std::make_unique<FonteConsulta>(q, master);
}

}  // namespace imprimedoc

namespace {

using imprimedoc::kAdvertencia;
using printing::Controle;

// Text that is not a number gives 0, as does an empty box, while " 12 " gives 12.
int IdDe(const QString& texto) { return StrToIntDef(texto.trimmed(), 0); }

// Upper case makes the map lookups ignore case: RBpp_ with Itens gives RBPP_ITENS. Storing,
// finding and erasing must go through the same folding, or entries would be missed.
QString Chave(const QString& prefixo, const QString& nome) { return (prefixo + nome).toUpper(); }

// MontaParametros gives an edit mask to date inputs and to no other kind, so a mask is what marks
// a date box.
bool EhCaixaData(const TWinControl* c) {
  auto* m = dynamic_cast<const TMaskEdit*>(c);
  return m && !m->EditMask().isEmpty();
}

// A date box's date; Null when nothing valid is typed.
Variant DataDaCaixa(const TWinControl* c) {
  TDateTime d;
  // The static cast relies on the caller having tested the control with EhCaixaData first.
  const QString t = static_cast<const TMaskEdit*>(c)->Text().trimmed();
  if (!TryStrToDate(t, d)) return Null();
  return Variant(d);
}

// An untouched date box still returns the slashes of its mask, so its text is not empty; having no
// digit is what shows that nothing was typed.
bool SemDigitos(const QString& s) {
  for (QChar ch : s)
    if (ch.isDigit()) return false;
  return true;
}

// A value typed as text into a parameter of its type: a number or a date read from the text,
// Null when nothing is typed.
void AtribuiTexto(TParam& p, const QString& texto) {
  // The parameter's declared type decides how the text is read, so the type has to be set before
  // this is called. Text that does not convert throws: AtribuiParametros lets that stop the run,
  // while CriaConsultas swallows it for a stored default.
  switch (p.DataType()) {
    case ftFloat: case ftCurrency: case ftBCD: case ftInteger: case ftSmallint: case ftLargeint: {
      if (texto.trimmed().isEmpty()) {
        p.SetValue(Null());
        return;
      }
      double v = 0;
      if (!TryStrToFloat(texto.trimmed(), v))
        throw EConvertError(QStringLiteral("'%1' não é um valor numérico válido").arg(texto));
      // Integer parameter types are filled through a float too, so one parse covers every numeric
      // kind.
      p.SetAsFloat(v);
      return;
    }
    case ftDate: case ftDateTime: {
      TDateTime d;
      if (texto.trimmed().isEmpty() || SemDigitos(texto)) {
        p.SetValue(Null());
        return;
      }
      if (!TryStrToDate(texto.trimmed(), d))
        throw EConvertError(QStringLiteral("'%1' não é uma data válida").arg(texto));
      p.SetAsDateTime(d);
      return;
    }
    // Text types and parameters of unknown type take the text untouched, including an empty one,
    // which is not turned into Null here.
    default:
      p.SetAsString(texto);
  }
}

}  // namespace

TF_ImprimeDocumento::TF_ImprimeDocumento(TComponent* AOwner)
    : TF_Print_Form5(AOwner), p_(std::make_unique<Proprios>()) {
  SetName(QStringLiteral("F_ImprimeDocumento"));
  SetCaption(QStringLiteral("Impressão de Documentos"));
  // The wait is kept in a replaceable function. Negative values are raised to 0 because the cast
  // to unsigned would turn -1 into an enormous sleep.
  Aguardar = [](int ms) { QThread::msleep(static_cast<unsigned long>(std::max(ms, 0))); };
  SetBounds(0, 0, 560, 145);
  // These pointers are just shortcuts to objects held by p_, so they must not be deleted on their
  // own.
  Q_Reports = &p_->Q_Reports;
  qryParametros = &p_->qryParametros;
  Q_Reports->SetName(QStringLiteral("Q_Reports"));
  Q_Reports->SetDatabaseName(QStringLiteral("Data_Base"));
  // The user's right to the model is tested with EXISTS, so the row comes back once even when
  // several groups give access. No row means that the model does not exist or that the user has no
  // access to it; executa treats the two alike.
  Q_Reports->SQL().SetText(QStringLiteral(
      "SELECT MODELO.* FROM TAVRO.MODELO_DOCUMENTO MODELO\n"
      " WHERE MODELO.ID_MODELO_DOCUMENTO = :ID_MODELO_DOCUMENTO\n"
      "   AND EXISTS (SELECT 1 FROM TAVRO.GRUPO_DOCUMENTO_PASTA PASTA, TAVRO.GRUPO_DOCUMENTO_USUARIO GRUPO\n"
      "                WHERE PASTA.ID_GRUPO_DOCUMENTO_PASTA = MODELO.ID_GRUPO_DOCUMENTO_PASTA\n"
      "                  AND PASTA.ID_GRUPO_DOCUMENTO = GRUPO.ID_GRUPO_DOCUMENTO\n"
      "                  AND GRUPO.USUARIO LIKE TRIM(USER))"));
  qryParametros->SetName(QStringLiteral("qryParametros"));
  qryParametros->SetDatabaseName(QStringLiteral("Data_Base"));
  // Internal parameters are left out, so they never get an input; CriaConsultas reads them
  // separately. The model's type gets an alias because the parameter rows have a TIPO column of
  // their own.
  qryParametros->SQL().SetText(QStringLiteral(
      "SELECT MODELO_DOCUMENTO_PARAMETRO.*, MODELO_DOCUMENTO.TIPO TIPO_MODELO\n"
      "  FROM TAVRO.MODELO_DOCUMENTO_PARAMETRO, TAVRO.MODELO_DOCUMENTO\n"
      " WHERE MODELO_DOCUMENTO.ID_MODELO_DOCUMENTO = MODELO_DOCUMENTO_PARAMETRO.ID_MODELO_DOCUMENTO\n"
      "   AND MODELO_DOCUMENTO_PARAMETRO.ID_MODELO_DOCUMENTO = :ID_MODELO_DOCUMENTO\n"
      "   AND NVL(MODELO_DOCUMENTO_PARAMETRO.PARAMETRO_INTERNO,0) = 0\n"
      " ORDER BY MODELO_DOCUMENTO_PARAMETRO.ORDEM"));

  auto* painel = Controle<TPanel>(this, this, "pnlDocumento", 0, 0, 560, 40);
  painel->SetAlign(alTop);
  painel->SetCaption({});
  painel->SetBevelOuter(bvNone);
  printing::Rotulo(this, painel, QStringLiteral("Documento"), 8, 12)->SetName(QStringLiteral("lblTituloDocumento"));
  edtDocumento = Controle<TEdit>(this, painel, "edtDocumento", 104, 9, 80, 21);
  btnDocumento = Controle<TSpeedButton>(this, painel, "btnDocumento", 186, 8, 23, 22);
  btnDocumento->SetSearchGlyph();
  btnDocumento->SetFlat(true);
  lblDocumento = printing::Rotulo(this, painel, QStringLiteral("<Nenhum>"), 214, 12);
  lblDocumento->SetName(QStringLiteral("lblDocumento"));
  lblDocumento->SetAutoSize(false);
  lblDocumento->SetBounds(214, 12, 340, 17);
  lblDocumento->Font()->SetStyle(fsBold);
  lblDocumento->Font()->SetColor(clNavy);
  gbParametros = Controle<TGroupBox>(this, this, "gbParametros", 0, 40, 560, 25);
  gbParametros->SetAlign(alTop);
  gbParametros->SetCaption(QStringLiteral("Parâmetros"));
  // Tab from the model number lands here (the number is left, the dialog built) and goes on
  // to the first parameter.
  gbParametros->SetTabStop(true);

  B_Visualiza->OnClick = [this](TObject* s) { B_VisualizaClick(s); };
  // Both buttons share one handler, which tells them apart by the sender.
  B_Imprime->OnClick = [this](TObject* s) { B_VisualizaClick(s); };
  btnDocumento->OnClick = [this](TObject* s) { btnDocumentoClick(s); };
  edtDocumento->OnEnter = [this](TObject* s) { edtDocumentoEnter(s); };
  edtDocumento->OnChange = [this](TObject* s) { edtDocumentoChange(s); };
  edtDocumento->OnExit = [this](TObject* s) { edtDocumentoExit(s); };
  edtDocumento->OnKeyDown = [this](TObject* s, Word& k, TShiftState sh) { edtDocumentoKeyDown(s, k, sh); };
  gbParametros->OnEnter = [this](TObject* s) { gbParametrosEnter(s); };
  OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
  DoCreate();
}

TF_ImprimeDocumento::~TF_ImprimeDocumento() {
  // Closing the editor may throw, and an exception leaving a destructor would end the program, so
  // it is swallowed here.
  try {
    FechaEditor();
  } catch (...) {
  }
  // The global is cleared only when it points to this form, so destroying another instance leaves
  // it valid.
  if (F_ImprimeDocumento == this) F_ImprimeDocumento = nullptr;
}

void TF_ImprimeDocumento::FormCreate(TObject* Sender) {
  TF_Print_Form5::FormCreate(Sender);
  // The user's own temporary folder: nothing planted under a template's name is written through.
  DiretorioTemp = PrivateTempDirectory();
}

// The datasets are found through the number in the box, so they are released while that number can
// still be read.
void TF_ImprimeDocumento::FormClose(TObject*, TCloseAction&) {
  LiberaConsultas(IdDe(edtDocumento->Text()));
  FechaEditor();
}

// ---------------------------------------------------------------- choosing the model

void TF_ImprimeDocumento::btnDocumentoClick(TObject*) {
  edtDocumento->SetFocus();
  const Variant v = F_PesquisaGlobal5->Open(
      QStringLiteral("SELECT MODELO.ID_MODELO_DOCUMENTO \"Código\", MODELO.DESCRICAO \"Descrição\"\n"
                     "  FROM TAVRO.MODELO_DOCUMENTO MODELO, TAVRO.GRUPO_DOCUMENTO_PASTA PASTA,\n"
                     "       TAVRO.GRUPO_DOCUMENTO_USUARIO GRUPO\n"
                     " WHERE MODELO.ID_GRUPO_DOCUMENTO_PASTA = PASTA.ID_GRUPO_DOCUMENTO_PASTA\n"
                     "   AND PASTA.ID_GRUPO_DOCUMENTO = GRUPO.ID_GRUPO_DOCUMENTO\n"
                     "   AND GRUPO.USUARIO LIKE TRIM(USER)"),
      1, 1, 2, pgWordSearch);
  // A null result means that nothing was picked; the number and its dialog stay as they were.
  if (VarIsNull(v)) return;
  edtDocumento->SetText(VarToStr(v));
  // Setting the text does not leave the box, so the exit handler is called directly to look the
  // model up and build its dialog.
  edtDocumentoExit(edtDocumento);
}

void TF_ImprimeDocumento::edtDocumentoEnter(TObject*) { NovoDocumento.clear(); }
void TF_ImprimeDocumento::edtDocumentoChange(TObject*) { NovoDocumento = edtDocumento->Text(); }

// Tab (9) and Enter (13) run the exit logic before the focus moves, so the inputs already exist
// when it goes on. The real exit that follows finds the same number and returns at once.
void TF_ImprimeDocumento::edtDocumentoKeyDown(TObject*, Word& Key, TShiftState) {
  if (Key == 9 || Key == 13) edtDocumentoExit(edtDocumento);
}

// Order matters: the old model's datasets are released by its old number before AntigoDocumento is
// overwritten, and the old inputs are removed before new ones with possibly equal names are made.
void TF_ImprimeDocumento::edtDocumentoExit(TObject*) {
  NovoDocumento = edtDocumento->Text();
  // An unchanged number returns early, which keeps the values the user has already typed into the
  // parameters.
  if (NovoDocumento == AntigoDocumento) return;
  LiberaConsultas(IdDe(AntigoDocumento));
  FechaEditor();
  AntigoDocumento = NovoDocumento;
  LimpaParametros();
  if (NovoDocumento.trimmed().isEmpty()) return;
  // The lookup repeats the group conditions, so a model outside the user's groups is reported as
  // not found.
  const Variant descricao = BuscaValorCampo(
      QStringLiteral("TAVRO.MODELO_DOCUMENTO MODELO, TAVRO.GRUPO_DOCUMENTO_PASTA PASTA, TAVRO.GRUPO_DOCUMENTO_USUARIO GRUPO"),
      QStringLiteral("MODELO.DESCRICAO"), QStringLiteral("MODELO.ID_MODELO_DOCUMENTO"),
      QStringLiteral("MODELO.ID_GRUPO_DOCUMENTO_PASTA = PASTA.ID_GRUPO_DOCUMENTO_PASTA AND PASTA.ID_GRUPO_DOCUMENTO = "
                     "GRUPO.ID_GRUPO_DOCUMENTO AND GRUPO.USUARIO LIKE TRIM(USER)"),
      Variant(NovoDocumento.trimmed()));
  if (VarIsNull(descricao)) {
    // Not a loaded model: leaving the box again looks it up again.
    AntigoDocumento.clear();
    lblDocumento->SetCaption(QStringLiteral("<Nenhum>"));
    MessageDlg(QStringLiteral("Atenção! Documento não localizado. Por favor verifique."), mtWarning, mbOK);
    // Abort leaves by exception, so neither the building of the dialog nor the caller's next step
    // runs; preencheControles, for one, does not go on to fill values.
    Abort();
  }
  lblDocumento->SetCaption(VarToStr(descricao));
  MontaParametros(IdDe(NovoDocumento));
}

// A group box is also entered when one of its children takes the focus. The test passes the focus
// on only when the box itself holds it, so clicking on the third input does not throw the user
// back to the first.
void TF_ImprimeDocumento::gbParametrosEnter(TObject*) {
  if (ActiveControl() == gbParametros) SelectNext(gbParametros, true, true);
}

// ---------------------------------------------------------------- the dialog

void TF_ImprimeDocumento::LimpaParametros() {
  while (gbParametros->ComponentCount() > 0) delete gbParametros->Components(gbParametros->ComponentCount() - 1);
  // Returns to the same heights the constructor set, 25 and 145. MontaParametros only adds to the
  // current heights, so without this reset each new model would make the form taller.
  gbParametros->SetHeight(25);
  SetHeight(145);
}

// Makes one row per parameter: a label, an input chosen by type and, when a search is set, a
// button and a description. The names are a contract with the rest of the form: lbl, psq and
// lblPsq before the parameter's name, and the bare name for the input. All are owned by the group
// box, which is how LimpaParametros finds and deletes them.
void TF_ImprimeDocumento::MontaParametros(int Id) {
  qryParametros->Close();
  qryParametros->ParamByName(QStringLiteral("ID_MODELO_DOCUMENTO")).SetAsInteger(Id);
  qryParametros->Open();
  // The group box grows for every row, but the form stops short of the screen. With a screen 768
  // high the limit is 698, so a form of 680 would not take another 25.
  const int limite = Screen->Height() - 70;
  auto cresce = [&](int d) {
    gbParametros->SetHeight(gbParametros->Height() + d);
    if (limite >= Height() + d) SetHeight(Height() + d);
  };
  int y = 0;
  for (qryParametros->First(); !qryParametros->Eof(); qryParametros->Next()) {
    const QString nome = qryParametros->FieldByName(QStringLiteral("NOME"))->AsString();
    // Folded to upper case, so the input chosen does not depend on how the type was capitalised.
    // CriaConsultas compares the stored text exactly, so the two readings can differ for the same
    // row.
    const QString tipo = qryParametros->FieldByName(QStringLiteral("TIPO"))->AsString().toUpper();
    const int tamanho = qryParametros->FieldByName(QStringLiteral("TAMANHO"))->AsInteger();
    const int ordem = qryParametros->FieldByName(QStringLiteral("ORDEM"))->AsInteger();
    const bool pesquisa = qryParametros->FieldByName(QStringLiteral("PESQUISA_DESCRICAO"))->AsInteger() == 1;
    cresce(25);
    y += 25;
    auto* rotulo = new TLabel(gbParametros);
    rotulo->SetName(QStringLiteral("lbl") + nome);
    rotulo->SetParent(gbParametros);
    rotulo->SetAutoSize(false);
    rotulo->SetAlignment(taRightJustify);
    rotulo->SetBounds(2, y + 3, 100, 13);
    rotulo->SetCaption(qryParametros->FieldByName(QStringLiteral("LABEL"))->AsString());

    // A type that matches none of the branches leaves this null; the parameter then shows a label
    // with no input and no search button.
    TWinControl* entrada = nullptr;
    const bool lista = tipo == QLatin1String("LISTA DE VALORES");
    // The accented word needs a Unicode literal; as a Latin-1 string the bytes of the source would
    // not compare equal.
    if (tipo == QLatin1String("CARACTER") || tipo == QStringLiteral("NUMÉRICO")) {
      auto* e = new TEdit(gbParametros);
      e->SetText(qryParametros->FieldByName(QStringLiteral("VALOR_DEFAULT"))->AsString());
      entrada = e;
    } else if (tipo == QLatin1String("DATA")) {
      auto* e = new TMaskEdit(gbParametros);
      e->SetEditMask(QStringLiteral("!99/99/9999;1;_"));
      e->SetText(DateToStr(Date()));
      entrada = e;
    } else if (lista) {
      auto* m = new TMemo(gbParametros);
      m->SetScrollBars(ssVertical);
      m->SetHint(QStringLiteral("Pressione Ctrl+ENTER para adicionar itens"));
      m->SetShowHint(true);
      m->OnKeyDown = [this](TObject* s, Word& k, TShiftState sh) { ListaValoresKeyDown(s, k, sh); };
      entrada = m;
    }
    if (entrada) {
      entrada->SetName(nome);
      entrada->SetParent(gbParametros);
      entrada->SetBounds(104, y, tamanho, lista ? 50 : 21);
      // For a list the tag is later the key under which its lines are written to the IN-list
      // table, so two lists of a model need different ORDEM values.
      entrada->SetTag(ordem);
    }
    // A memo is 50 high against 21 for a box, so it takes a second step. With the first row at 25
    // it spans 25 to 75, y becomes 50, and the next row starts at 75.
    if (lista) {
      y += 25;
      cresce(28);
    }
    if (!pesquisa || !entrada) continue;
    auto* botao = new TSpeedButton(gbParametros);
    botao->SetName(QStringLiteral("psq") + nome);
    botao->SetParent(gbParametros);
    botao->SetFlat(true);
    botao->SetSearchGlyph();
    botao->SetBounds(106 + tamanho, y, 23, 22);
    botao->SetTag(ordem);
    // A list gathers several values, so it gets no description label and no lookup on leaving; its
    // search adds lines instead.
    if (lista) {
      botao->OnClick = [this](TObject* s) { PesquisaListaValoresClick(s); };
      continue;
    }
    auto* descricao = new TLabel(gbParametros);
    descricao->SetName(QStringLiteral("lblPsq") + nome);
    descricao->SetParent(gbParametros);
    descricao->SetCaption(QString());
    descricao->SetAutoSize(true);
    descricao->SetAlignment(taLeftJustify);
    descricao->Font()->SetColor(clNavy);
    descricao->Font()->SetStyle(fsBold);
    descricao->SetLeft(131 + tamanho);
    descricao->SetTop(y + 3);
    descricao->SetTag(ordem);
    botao->OnClick = [this](TObject* s) { PesquisaParametroClick(s); };
    // A date box looks its description up on leaving, as a text box does.
    entrada->OnExit = [this](TObject* s) { ParametroExit(s); };
    entrada->OnKeyDown = [this](TObject* s, Word& k, TShiftState sh) { ParametroKeyDown(s, k, sh); };
  }
}

// The cast gives null both when no component has the name and when it is not a windowed control,
// so callers can pass any bind name and test the result.
TWinControl* TF_ImprimeDocumento::ControleParametro(const QString& nome) const {
  return dynamic_cast<TWinControl*>(gbParametros->FindComponent(nome));
}

// ---------------------------------------------------------------- searches

QString TF_ImprimeDocumento::ComandoPesquisa(int Id, const QString& Nome) {
  TQuery q;
  q.SetDatabaseName(QStringLiteral("Data_Base"));
  q.SQL().SetText(QStringLiteral(
      "SELECT Q.COMANDO_SQL\n"
      "  FROM TAVRO.MODELO_DOCUMENTO_QUERY Q, TAVRO.MODELO_DOCUMENTO_PARAMETRO P\n"
      " WHERE Q.ID_MODELO_DOCUMENTO_QUERY = P.ID_MODELO_DOCUMENTO_QUERY\n"
      "   AND upper(P.NOME) = upper(:NOME)\n"
      "   AND P.ID_MODELO_DOCUMENTO = :ID_MODELO_DOCUMENTO"));
  q.ParamByName(QStringLiteral("NOME")).SetAsString(Nome);
  q.ParamByName(QStringLiteral("ID_MODELO_DOCUMENTO")).SetAsInteger(Id);
  q.Open();
  // An empty text means that the parameter has no search statement. ParametroExit stops on it
  // before trying to open anything.
  return q.IsEmpty() ? QString() : q.Fields().Fields(0)->AsString();
}

// The statement's binds named as a control of the dialog take its value: a text box's text,
// a date box's date, a memo's first line.
void TF_ImprimeDocumento::vinculaControles(TQuery& q, const QString& exceto) {
  for (TParam& p : q.Params()) {
    // The named exception is skipped so that a control with the same name cannot overwrite a value
    // the caller binds itself.
    if (!exceto.isEmpty() && p.Name().compare(exceto, Qt::CaseInsensitive) == 0) continue;
    TWinControl* c = ControleParametro(p.Name());
    if (!c) continue;
    // The order of the tests counts: date boxes and memos are edits as well, so the general edit
    // branch must come last or a date would be bound as text.
    if (EhCaixaData(c)) {
      p.SetValue(DataDaCaixa(c));
    } else if (auto* m = dynamic_cast<TCustomMemo*>(c)) {
      p.SetAsString(m->Lines()->Count() ? m->Lines()->Strings(0) : QString());
    } else if (auto* e = dynamic_cast<TCustomEdit*>(c)) {
      p.SetAsString(e->Text());
    }
  }
}

namespace {

// The search dialog's binds for one search, cleared however it ends.
struct BindsDaPesquisa {
  explicit BindsDaPesquisa(TParams valores) { F_PesquisaGlobal5->Valores = std::move(valores); }
  // Clearing in the destructor also covers a search that throws. Otherwise the next user of the
  // shared dialog, such as the model search, would inherit these binds.
  ~BindsDaPesquisa() { F_PesquisaGlobal5->Valores.Clear(); }
};


}  // namespace

void TF_ImprimeDocumento::PesquisaParametroClick(TObject* Sender) { pesquisa(Sender, 1, 2, false); }

// A list's search also puts every list of the dialog under its key first, so its lookup sees them.
void TF_ImprimeDocumento::PesquisaListaValoresClick(TObject* Sender) { pesquisa(Sender, 2, 3, true); }

// Serves both kinds of search button: the list version appends the chosen value to the memo, the
// other replaces the text. The numeric arguments are handed on to the search dialog unchanged.
void TF_ImprimeDocumento::pesquisa(TObject* Sender, int campo, int operador, bool listas) {
  auto* botao = static_cast<TSpeedButton*>(Sender);
  // Dropping the three letters psq from the button's name leaves the parameter's name, and so its
  // input. Renaming the buttons would break this.
  TWinControl* alvo = ControleParametro(botao->Name().mid(3));
  if (!alvo) return;
  const QString sql = ComandoPesquisa(IdDe(edtDocumento->Text()), alvo->Name());
  // The other parameters reach the lookup as bound values.
  TQuery binds;
  // This query is never opened; setting its text makes it list the statement's parameters, which
  // are then filled from the controls and handed to the dialog.
  binds.SQL().SetText(sql);
  vinculaControles(binds);
  if (listas) listasParaClausulaIn();
  Variant v;
  {
    BindsDaPesquisa b(binds.Params());
    v = F_PesquisaGlobal5->Open(sql, 1, campo, operador, pgWordSearch);
  }
  if (!VarIsNull(v)) {
    if (auto* m = dynamic_cast<TCustomMemo*>(alvo)) {
      m->Lines()->Add(VarToStr(v));
    } else if (auto* e = dynamic_cast<TCustomEdit*>(alvo)) {
      e->SetText(VarToStr(v));
      // Setting the text by code does not fire the exit event, so the description is refreshed by
      // a direct call.
      ParametroExit(alvo);
    }
  }
  alvo->SetFocus();
}

// F3 presses the search button belonging to the input. An input without one is not found by name,
// and the key does nothing.
void TF_ImprimeDocumento::ParametroKeyDown(TObject* Sender, Word& Key, TShiftState) {
  if (Key != VK_F3) return;
  if (auto* b = dynamic_cast<TSpeedButton*>(gbParametros->FindComponent(QStringLiteral("psq") +
                                                                       static_cast<TComponent*>(Sender)->Name())))
    b->Click();
}

void TF_ImprimeDocumento::ListaValoresKeyDown(TObject* Sender, Word& Key, TShiftState Shift) {
  ParametroKeyDown(Sender, Key, Shift);
}

// Looks up the description of a typed code by running the parameter's own search statement limited
// to that code. An empty box clears the description and goes no further.
void TF_ImprimeDocumento::ParametroExit(TObject* Sender) {
  auto* caixa = dynamic_cast<TCustomEdit*>(static_cast<TComponent*>(Sender));
  if (!caixa) return;
  auto* rotulo = dynamic_cast<TLabel*>(gbParametros->FindComponent(QStringLiteral("lblPsq") + caixa->Name()));
  const QString texto = EhCaixaData(caixa) && SemDigitos(caixa->Text()) ? QString() : caixa->Text().trimmed();
  if (texto.isEmpty()) {
    if (rotulo) rotulo->SetCaption(QString());
    return;
  }
  const QString sql = ComandoPesquisa(IdDe(edtDocumento->Text()), caixa->Name());
  if (sql.trimmed().isEmpty()) return;
  TQuery q;
  q.SetDatabaseName(QStringLiteral("Data_Base"));
  q.SQL().SetText(sql);
  vinculaControles(q);
  // This first open serves only to learn the name of the first column, which the outer condition
  // below needs.
  q.Open();
  const QString coluna = q.Fields().Fields(0)->FieldName();
  q.Close();
  // The typed text is bound, never pasted into the statement.
  const QString valor = QStringLiteral("PSQ_VALOR_DIGITADO");
  // The stored statement becomes a subquery and its first column is compared as text with what was
  // typed. A numeric 7 converts to '7', so typing 007 finds nothing.
  q.SQL().SetText(QStringLiteral("SELECT * FROM (") + sql + QStringLiteral(") WHERE to_char(") +
                  pesquisa::Identificador(coluna) + QStringLiteral(") = :") + valor);
  // Replacing the SQL text gives the query a new parameter list, so the other binds have to be
  // filled a second time.
  vinculaControles(q, valor);
  q.ParamByName(valor).SetAsString(texto);
  q.Open();
  // The description is the second column of the search; a statement with one column, or no
  // matching row, blanks the label.
  const QString descricao = q.IsEmpty() || q.FieldCount() < 2 ? QString() : q.Fields().Fields(1)->AsString();
  if (rotulo) rotulo->SetCaption(descricao);
}

// ---------------------------------------------------------------- datasets of the model

TQuery* TF_ImprimeDocumento::Consulta(const QString& nome) const {
  // Expects the name with its prefix and returns null when there is no such dataset. The map keeps
  // ownership, so the pointer is good only until LiberaConsultas runs.
  auto it = p_->consultas.find(nome.toUpper());
  return it == p_->consultas.end() ? nullptr : it->second.get();
}

// Makes a dataset and a data source for each statement, plus a row source when the engine is R.
// Parameters get their type and stored default here; AtribuiParametros later overwrites those that
// have an input in the dialog.
void TF_ImprimeDocumento::CriaConsultas(const QString& Motor, int Id) {
  struct Param {
    QString nome, tipo;
    Variant padrao;
    bool interno;
  };
  std::vector<Param> params;
  {
    TQuery q;
    q.SetDatabaseName(QStringLiteral("Data_Base"));
    q.SQL().SetText(QStringLiteral(
        "SELECT NOME, TIPO, VALOR_DEFAULT, NVL(PARAMETRO_INTERNO,0) PARAMETRO_INTERNO\n"
        "  FROM TAVRO.MODELO_DOCUMENTO_PARAMETRO WHERE ID_MODELO_DOCUMENTO = :ID_MODELO_DOCUMENTO"));
    q.ParamByName(QStringLiteral("ID_MODELO_DOCUMENTO")).SetAsInteger(Id);
    q.Open();
    for (; !q.Eof(); q.Next())
      params.push_back({q.FieldByName(QStringLiteral("NOME"))->AsString(), q.FieldByName(QStringLiteral("TIPO"))->AsString(),
                        q.FieldByName(QStringLiteral("VALOR_DEFAULT"))->Value(),
                        q.FieldByName(QStringLiteral("PARAMETRO_INTERNO"))->AsInteger() != 0});
  }
  for (const imprimedoc::Comando& c : imprimedoc::Comandos(Id)) {
    auto q = std::make_unique<TQuery>();
    q->SetName(QStringLiteral("RBqry_") + c.nome);
    q->SetDatabaseName(QStringLiteral("DATA_BASE"));
    q->SQL().SetText(c.sql);
    for (const Param& pr : params) {
      // The try covers one parameter at a time: a default that does not convert leaves that
      // parameter without it and the remaining ones are still processed.
      try {
        TParam* alvo = nullptr;
        for (TParam& p : q->Params())
          if (p.Name().compare(pr.nome, Qt::CaseInsensitive) == 0) {
            alvo = &p;
            break;
          }
        // A model's parameters are shared by its statements, and not every statement uses each of
        // them.
        if (!alvo) continue;
        // Only the stored texts exactly as written type a parameter.
        if (pr.tipo == QLatin1String("Caracter")) alvo->SetDataType(ftString);
        else if (pr.tipo == QStringLiteral("Numérico")) alvo->SetDataType(ftFloat);
        else if (pr.tipo == QLatin1String("Data")) alvo->SetDataType(ftDateTime);
        // Internal parameters are typed but their stored default is not applied.
        if (pr.interno) continue;
        if (VarIsNull(pr.padrao)) alvo->SetValue(Null());
        else if (alvo->DataType() == ftUnknown) alvo->SetValue(pr.padrao);
        else AtribuiTexto(*alvo, VarToStr(pr.padrao));
      } catch (const std::exception&) {
      }
    }
    // Ownership moves to the map on the next line, but the object stays at the same address, so
    // this pointer remains good for the data source and row source below.
    TQuery* bruto = q.get();
    p_->consultas[Chave(QStringLiteral("RBqry_"), c.nome)] = std::move(q);
    auto ds = std::make_unique<TDataSource>();
    ds->SetDataSet(bruto);
    p_->fontes[Chave(QStringLiteral("RBds_"), c.nome)] = std::move(ds);
    // The master is looked up among the datasets made so far, which is why the order given by
    // Comandos matters. If it is not found, the source gets no master and is read as a main
    // statement.
    if (Motor == QLatin1String("R"))
      p_->pipelines[Chave(QStringLiteral("RBpp_"), c.nome)] =
          imprimedoc::NovaFonteConsulta(*bruto, c.master.isEmpty() ? nullptr : Consulta(QStringLiteral("RBqry_") + c.master));
  }
}

// Runs after CriaConsultas, since it fills the datasets made there. A parameter without an input
// of its name keeps the default it already had.
void TF_ImprimeDocumento::AtribuiParametros(const QString&, int Id) {
  for (const imprimedoc::Comando& c : imprimedoc::Comandos(Id)) {
    TQuery* q = Consulta(QStringLiteral("RBqry_") + c.nome);
    if (!q) continue;
    // An open query would go on showing rows fetched with the old values; closing it makes the
    // next read run again.
    q->Close();
    for (TParam& p : q->Params()) {
      TWinControl* controle = ControleParametro(p.Name());
      if (!controle) continue;
      // Date parameters are handled first so that the value comes from the date box as a date. If
      // the input is a plain box its text is parsed, and text that is no date throws.
      if (p.DataType() == ftDateTime || p.DataType() == ftDate) {
        if (EhCaixaData(controle)) p.SetValue(DataDaCaixa(controle));
        else if (auto* e = dynamic_cast<TCustomEdit*>(controle)) AtribuiTexto(p, e->Text());
      } else if (auto* m = dynamic_cast<TCustomMemo*>(controle)) {
        // The whole text of the memo is assigned here, unlike vinculaControles, which takes its
        // first line.
        AtribuiTexto(p, m->Lines()->Text());
      } else if (auto* e = dynamic_cast<TCustomEdit*>(controle)) {
        AtribuiTexto(p, e->Text());
      }
    }
  }
  // The lists must be in the table before the report opens its datasets, for statements that read
  // them by key.
  listasParaClausulaIn();
}

// Each list of the dialog under its key (its ORDEM) of the IN-list table, one row per line.
void TF_ImprimeDocumento::listasParaClausulaIn() {
  for (int i = 0; i < gbParametros->ComponentCount(); ++i) {
    auto* m = dynamic_cast<TCustomMemo*>(gbParametros->Components(i));
    if (!m) continue;
    // Clearing the key first drops the lines of an earlier run. A list left empty therefore ends
    // with no rows under its key.
    LimpaClausulaIn(m->Tag());
    for (int l = 0; l < m->Lines()->Count(); ++l) InsereClausulaIn(m->Tag(), Variant(m->Lines()->Strings(l)));
  }
}

// The maps are emptied by the names the model's statements have in the database, so the number
// must be the one the datasets were created for. Erasing a key that is absent does nothing, so it
// can be called when nothing has been built.
void TF_ImprimeDocumento::LiberaConsultas(int Id) {
  p_->relatorio.reset();  // its design reads the row sources released below
  for (const imprimedoc::Comando& c : imprimedoc::Comandos(Id)) {
    // Row sources and data sources refer to the query, so they are erased before it in each round.
    p_->pipelines.erase(Chave(QStringLiteral("RBpp_"), c.nome));
    if (!c.master.isEmpty()) p_->fontes.erase(Chave(QStringLiteral("rbMasterDs_"), c.master));
    p_->fontes.erase(Chave(QStringLiteral("RBds_"), c.nome));
    p_->consultas.erase(Chave(QStringLiteral("RBqry_"), c.nome));
  }
}

// ---------------------------------------------------------------- report models

void TF_ImprimeDocumento::MontaRelatorio() {
  // Needs Q_Reports open on the model's row, as executa leaves it, and the row sources already
  // made by CriaConsultas.
  p_->relatorio = std::make_unique<TppReport>();
  rpt::Report& r = p_->relatorio->Design();
  rpt::LoadLayout(r, imprimedoc::BytesDo(Q_Reports->FieldByName(QStringLiteral("MODELO"))));
  // Removing the five characters of the prefix turns RBPP_ITENS into ITENS, the name the design is
  // given. The report receives bare pointers, so it has to be released before the row sources.
  for (const auto& [chave, fonte] : p_->pipelines) r.SetSource(chave.mid(5), fonte.get());
}

rpt::Document TF_ImprimeDocumento::LayoutRelatorio() {
  if (!p_->relatorio) return {};
  rpt::Report& r = p_->relatorio->Design();
  rpt::RowSource* linhas = nullptr;
  if (r.source.isEmpty()) {
    // A design that names no source walks the first main statement.
    for (const imprimedoc::Comando& c : imprimedoc::Comandos(IdDe(edtDocumento->Text())))
      if (c.master.isEmpty()) {
        linhas = r.Source(c.nome);
        break;
      }
  }
  // The row source stays null when the design names its own, or when the model has no main
  // statement.
  return rpt::LayoutReport(r, linhas);
}

// The sequence is fixed: release, create, load the design, assign values. The values may come
// after the design because a dataset is first opened when the layout reads it.
void TF_ImprimeDocumento::VisualizaRelatorio(int Id) {
  LiberaConsultas(Id);
  CriaConsultas(QStringLiteral("R"), Id);
  MontaRelatorio();
  AtribuiParametros(QStringLiteral("R"), Id);
  const auto preview = std::make_unique<TF_Preview>(this);
  // The preview gets a function and not a finished document, so the report and its datasets must
  // stay alive until Execute returns; executa releases them after that.
  preview->Execute([this] { return LayoutRelatorio(); });
}

void TF_ImprimeDocumento::ImprimeRelatorio(int Id) {
  LiberaConsultas(Id);
  CriaConsultas(QStringLiteral("R"), Id);
  MontaRelatorio();
  AtribuiParametros(QStringLiteral("R"), Id);
  // Cancelling the print dialog returns before the layout, so the datasets are not read for
  // nothing.
  if (!PrintDialog1->Execute()) return;
  const rpt::Document doc = LayoutRelatorio();
  QString erro;
  QPrinter& impressora = PrintDialog1->Printer();
  // A copy count below 1 is raised to 1. A failed print becomes an exception carrying the
  // printer's message.
  if (!rpt::PrintDocument(doc, impressora.printerName(), std::max(1, impressora.copyCount()), &erro))
    throw Exception(QStringLiteral("Não foi possível imprimir: %1").arg(erro));
}

// ---------------------------------------------------------------- the buttons

void TF_ImprimeDocumento::B_VisualizaClick(TObject* Sender) {
  TF_Print_Form5::B_VisualizaClick(Sender);
  executa(Sender, Sender == B_Visualiza);
}

// Common path of the two buttons and of the calls without a dialog. It requires a number in the
// box, loads the model's row and branches on its type.
void TF_ImprimeDocumento::executa(TObject* Sender, bool visualiza) {
  if (edtDocumento->Text().trimmed().isEmpty()) {
    Application->MessageBox(QStringLiteral("Informe um modelo antes !!!"), kAdvertencia, MB_OK | MB_ICONWARNING);
    return;
  }
  const int id = IdDe(edtDocumento->Text());
  QString tipo;
  try {
    Q_Reports->Close();
    Q_Reports->ParamByName(QStringLiteral("ID_MODELO_DOCUMENTO")).SetAsInteger(id);
    Q_Reports->Open();
    // Throwing here sends an empty result through the same handler as a database error, so both
    // show one message.
    if (Q_Reports->IsEmpty()) throw Exception(QStringLiteral("modelo %1 não encontrado").arg(id));
    tipo = Q_Reports->FieldByName(QStringLiteral("TIPO"))->AsString();
  } catch (const std::exception&) {
    Application->MessageBox(QStringLiteral("Problemas ao buscar o modelo. Verifique o cadastro de modelos!"), kAdvertencia,
                            MB_OK | MB_ICONERROR);
    // A number the box refused (or never looked up) is no model of the user's: nothing of it runs.
    if (AntigoDocumento.trimmed().isEmpty() || IdDe(AntigoDocumento) != id) return;
  }
  // Releases the datasets on every way out of the rest of the function, including an exception
  // from the layout or the printer. Its own errors are swallowed because a destructor may run
  // while another exception is on its way.
  struct Libera {
    TF_ImprimeDocumento& f;
    int id;
    ~Libera() {
      try {
        f.LiberaConsultas(id);
      } catch (...) {
      }
    }
  } libera{*this, id};
  // Only the exact text R goes to the report engine; any other type goes to the editor path.
  if (visualiza) {
    if (tipo == QLatin1String("R")) VisualizaRelatorio(id);
    else VisualizaEditor(Sender, id);
  } else {
    if (tipo == QLatin1String("R")) ImprimeRelatorio(id);
    else ImprimeEditor(Sender, id);
  }
}

// Plays the part of the user: enters the number, lets the dialog be built and fills the inputs
// from the values given.
void TF_ImprimeDocumento::preencheControles(double ID, const TParams& Params) {
  // The number arrives as a double, and FloatToStr writes 12.0 as 12, which the lookup and IdDe
  // can read.
  edtDocumento->SetText(FloatToStr(ID));
  // Must come before the loop, since this call creates the inputs. If the same model is already
  // loaded, its dialog is kept and the values below overwrite what was there.
  edtDocumentoExit(edtDocumento);
  for (const TParam& p : Params) {
    // A value whose name matches no input is ignored, as happens with internal parameters.
    TWinControl* c = ControleParametro(p.Name());
    if (!c) continue;
    if (EhCaixaData(c)) {
      // A null date empties the box, replacing today's date that MontaParametros puts there.
      static_cast<TMaskEdit*>(c)->SetText(VarIsNull(p.Value()) ? QString() : DateToStr(p.AsDateTime()));
    } else if (auto* m = dynamic_cast<TCustomMemo*>(c)) {
      m->Lines()->SetText(p.AsString());
    } else if (auto* e = dynamic_cast<TCustomEdit*>(c)) {
      e->SetText(p.AsString());
    }
  }
}

// The mode is fixed by the method, so Sender need not be one of the form's buttons; it is passed
// on for the editor path.
void TF_ImprimeDocumento::VisualizaDocumentoSemTela(double ID, const TParams& Params, TObject* Sender) {
  preencheControles(ID, Params);
  executa(Sender, true);
}

void TF_ImprimeDocumento::ImprimeDocumentoSemTela(double ID, const TParams& Params, TObject* Sender) {
  preencheControles(ID, Params);
  executa(Sender, false);
}
