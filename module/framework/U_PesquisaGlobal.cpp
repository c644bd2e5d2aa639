/*
 * Builds modal search dialogs over a query whose rows fill a read-only grid, where the user picks
 * one row. One kind binds the typed text to the WordSearch parameter of its statement and, on OK,
 * copies the chosen row so it can be read after the query closes. The other wraps a statement and
 * rewrites the lines between two marker lines, so a condition and an order can each be replaced
 * without touching the other. The free functions build the SQL fragments and the controls both
 * kinds share, and a title click can also rewrite the order of a grid's own statement.
 */
#include "module/framework/U_PesquisaGlobal.h"

#include "module/framework/U_TextoSQL.h"
#include "module/framework/U_PesquisaGlobal_p.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

// Starts null and is not set by the constructor, so whoever creates the form has to assign it.
TF_PesquisaGlobal* F_PesquisaGlobal = nullptr;

namespace pesquisa {

// Doubles each single quote so a typed quote cannot end the literal: O'Neil becomes 'O''Neil'.
QString Literal(const QString& valor) {
  QString v = valor;
  v.replace(QLatin1Char('\''), QLatin1String("''"));
  return QLatin1Char('\'') + v + QLatin1Char('\'');
}

// Quoting lets a column name hold spaces or reserved words; a double quote inside it is doubled,
// as Literal does with single ones. SQL takes a quoted name literally, so its case has to match
// the column's.
QString Identificador(const QString& nome) {
  QString n = nome;
  n.replace(QLatin1Char('"'), QLatin1String("\"\""));
  return QLatin1Char('"') + n + QLatin1Char('"');
}

// Builds the right-hand side of a condition, with a trailing space so more text can follow. The
// value is trimmed first: " ab " with "Contendo" gives LIKE '%ab%'. A % or _ inside the value
// stays a wildcard in the LIKE forms, and the comparisons quote the value too, even when it is a
// number.
QString Predicado(const QString& operador, const QString& valor) {
  const QString v = valor.trimmed();
  if (operador == QLatin1String("Contendo")) return QLatin1String("LIKE ") + Literal(QLatin1Char('%') + v + QLatin1Char('%')) + QLatin1Char(' ');
  if (operador == QLatin1String("Iniciado")) return QLatin1String("LIKE ") + Literal(v + QLatin1Char('%')) + QLatin1Char(' ');
  if (operador == QLatin1String("Finalizado")) return QLatin1String("LIKE ") + Literal(QLatin1Char('%') + v) + QLatin1Char(' ');
  // The operator goes into the statement as it is: only the words of the list are taken.
  static const QStringList comparacoes = {QStringLiteral("="),  QStringLiteral("<"), QStringLiteral("<="),
                                          QStringLiteral(">"),  QStringLiteral(">="), QStringLiteral("<>")};
  // An unknown operator, the empty text included, raises before any SQL is built from it.
  if (!comparacoes.contains(operador)) throw Exception(QStringLiteral("Operador de pesquisa inválido: %1").arg(operador));
  return operador + QLatin1Char(' ') + Literal(v) + QLatin1Char(' ');
}

// Folds column and value the same way, so the comparison ignores case: NOME, "Iniciado", "ana" and
// Maiusculas give WHERE Upper("NOME") LIKE 'ANA%'. Identico leaves both as they are.
QString LinhaWhere(const QString& campo, const QString& operador, const QString& valor, Caixa caixa) {
  const QString coluna = Identificador(campo);
  switch (caixa) {
    case Caixa::Maiusculas:
      return QLatin1String("WHERE Upper(") + coluna + QLatin1String(") ") + Predicado(operador, valor.toUpper());
    case Caixa::Minusculas:
      return QLatin1String("WHERE Lower(") + coluna + QLatin1String(") ") + Predicado(operador, valor.toLower());
    case Caixa::Identico:
      break;
  }
  return QLatin1String("WHERE ") + coluna + QLatin1Char(' ') + Predicado(operador, valor);
}

namespace {
int UltimaLinhaCom(const TStringList& sql, const QString& marcador) { return textosql::UltimaLinha(sql, marcador); }
}  // namespace

void TrocaCondicao(TStringList& sql, const QString& linhaWhere) {
  int where = UltimaLinhaCom(sql, MarcadorWhere);
  const int orderBy = UltimaLinhaCom(sql, MarcadorOrderBy);
  // Without a WHERE marker the condition goes just before the ORDER BY marker, or at the end if
  // that is absent too; nothing is deleted in either case.
  if (where < 0) where = orderBy >= 0 ? orderBy : sql.Count();
  const int fim = orderBy > where ? orderBy : (orderBy >= 0 ? where : sql.Count());
  // Deleting from the last line down keeps the indexes still to be visited valid.
  for (int i = fim - 1; i >= where; --i) sql.Delete(i);
  sql.Insert(where, MarcadorWhere);
  sql.Insert(where + 1, linhaWhere);
}

// Cuts everything from the ORDER BY marker to the end before writing the new order, so the order
// has to stay the last part of the statement. The condition above the marker is untouched. No
// direction is written, which SQL takes as ascending.
void TrocaOrdem(TStringList& sql, const QString& campo) {
  const int orderBy = UltimaLinhaCom(sql, MarcadorOrderBy);
  if (orderBy >= 0)
    while (sql.Count() > orderBy) sql.Delete(sql.Count() - 1);
  sql.Add(MarcadorOrderBy);
  sql.Add(QLatin1String("ORDER BY ") + Identificador(campo));
}

// Adds the text line by line, because the marker functions work on line indexes. An empty text
// still adds one blank line.
void AdicionaLinhas(TStringList& sql, const QString& texto) {
  TStringList linhas;
  linhas.SetText(texto);
  if (linhas.Count() == 0) sql.Add(QString());
  for (int i = 0; i < linhas.Count(); ++i) sql.Add(linhas[i]);
}

// Remembers the cursor in use, so a nested instance puts back the hourglass and the outermost one
// the original. The destructor also runs when a query raises, so the hourglass does not stay on.
Ampulheta::Ampulheta() : anterior_(Screen->Cursor()) { Screen->SetCursor(crHourGlass); }
Ampulheta::~Ampulheta() { Screen->SetCursor(TCursor(anterior_)); }

}  // namespace pesquisa

namespace {

using pesquisa::Cria;

// Name, caption, size and the query with its source, as every search dialog has them.
void PreparaDialogo(TForm* form, const QString& name, int width, int height, TQuery& query, TDataSource& source) {
  form->SetName(name);
  form->SetCaption(QStringLiteral("Pesquisa "));
  form->SetBounds(0, 0, width, height);
  form->SetPosition(poScreenCenter);
  // The form sees keys before the focused control does, which the menu shortcuts rely on.
  form->SetKeyPreview(true);
  query.SetName(QStringLiteral("Query"));
  query.SetDatabaseName(QStringLiteral("Data_Base"));
  source.SetName(QStringLiteral("DataSource1"));
  source.SetDataSet(&query);
}

TPanel* PainelBarra(TForm* form) {
  auto* p = Cria<TPanel>(form, "Panel_ToolBar", form);
  p->SetAlign(alTop);
  p->SetHeight(34);
  p->SetBevelOuter(bvNone);
  return p;
}

TSpeedButton* BotaoBarra(TForm* form, TPanel* barra, const char* name, const QString& caption, int left) {
  return pesquisa::Botao<TSpeedButton>(form, name, barra, caption, left, 4, 80, 26);
}

// The read-only grid of the rows; a double click confirms.
void PreparaGrade(TDBGrid* grade, TDataSource& source, TSpeedButton* ok) {
  grade->SetAlign(alClient);
  grade->SetDataSource(&source);
  grade->SetReadOnly(true);
  // Selecting whole rows and leaving out the cell editor makes the grid a list to choose from.
  grade->SetOptions((grade->Options() | dgRowSelect) & ~dgEditing);
  // Goes through the button's Click, so the handler may be bound later, as CriaMenus does.
  grade->OnDblClick = [ok](TObject*) { ok->Click(); };
}

// The form owns the item; the menu only shows it.
TMenuItem* Item(TForm* form, TPopupMenu* menu, const char* name, const QString& caption, TShortCut sc) {
  auto* item = new TMenuItem(form);
  item->SetName(QString::fromLatin1(name));
  item->SetCaption(caption);
  item->SetShortCut(sc);
  menu->Items()->Add(item);
  return item;
}

// The form's and the grid's menu (search, OK, cancel) and the search panel's (find); OK and
// cancel end the dialog. The caller binds the two searches.
template <class Dialogo>
void CriaMenus(Dialogo& f, const QString& pesquisar, const QString& localizar) {
  // The handlers and menus use B_OK, B_Cancela, DBGrid1 and Panel1, so the constructors create
  // those before calling this.
  f.PopupMenu1 = new TPopupMenu(&f);
  f.PopupMenu1->SetName(QStringLiteral("PopupMenu1"));
  f.Pesquisar1 = Item(&f, f.PopupMenu1, "Pesquisar1", pesquisar, VK_F3);
  f.OK1 = Item(&f, f.PopupMenu1, "OK1", QStringLiteral("OK"), VK_RETURN);
  f.Cancela1 = Item(&f, f.PopupMenu1, "Cancela1", QStringLiteral("Cancela"), VK_ESCAPE);
  f.OK1->OnClick = [&f](TObject*) { f.B_OK->Click(); };
  f.Cancela1->OnClick = [&f](TObject*) { f.B_Cancela->Click(); };
  f.DBGrid1->SetPopupMenu(f.PopupMenu1);
  f.SetPopupMenu(f.PopupMenu1);

  f.PopupMenu2 = new TPopupMenu(&f);
  f.PopupMenu2->SetName(QStringLiteral("PopupMenu2"));
  // Return is the shortcut in both menus: on the search panel it searches, while in the form's and
  // the grid's menu it confirms.
  f.Localizar1 = Item(&f, f.PopupMenu2, "Localizar1", localizar, VK_RETURN);
  f.Panel1->SetPopupMenu(f.PopupMenu2);

  // Setting a modal result is what ends ShowModal; Open tells a choice from a cancel by it.
  f.B_OK->OnClick = [&f](TObject*) { f.SetModalResult(mrOk); };
  f.B_Cancela->OnClick = [&f](TObject*) { f.SetModalResult(mrCancel); };
}

}  // namespace

TF_PesquisaGlobal::TF_PesquisaGlobal(TComponent* AOwner)
    : TForm(AOwner), Query(std::make_unique<TQuery>()), DataSource1(std::make_unique<TDataSource>()) {
  PreparaDialogo(this, QStringLiteral("F_PesquisaGlobal"), 560, 400, *Query, *DataSource1);

  Panel_ToolBar = PainelBarra(this);
  B_OK = BotaoBarra(this, Panel_ToolBar, "B_OK", QStringLiteral("&OK"), 4);
  B_Cancela = BotaoBarra(this, Panel_ToolBar, "B_Cancela", QStringLiteral("&Cancela"), 86);
  B_Pesquisa = BotaoBarra(this, Panel_ToolBar, "B_Pesquisa", QStringLiteral("&Pesquisar"), 168);
  B_Pesquisa->SetSearchGlyph();
  B_Tabela = BotaoBarra(this, Panel_ToolBar, "B_Tabela", QStringLiteral("&Tabela"), 250);
  B_Tabela->SetVisible(false);

  Panel1 = Cria<TPanel>(this, "Panel1", this);
  Panel1->SetAlign(alTop);
  Panel1->SetHeight(56);
  Word_Search = Cria<TEdit>(this, "Word_Search", Panel1);
  Word_Search->SetBounds(8, 6, 300, 21);
  Word_Search->SetText(QStringLiteral("%"));
  Label1 = Cria<TLabel>(this, "Label1", Panel1);
  Label1->SetCaption(QStringLiteral("Modo de Pesquisa:"));
  Label1->SetBounds(8, 34, 100, 16);
  const auto radio = [this](const char* name, const QString& caption, const QString& hint, int left) {
    auto* r = Cria<TRadioButton>(this, name, Panel1);
    r->SetCaption(caption);
    r->SetHint(hint);
    r->SetShowHint(true);
    r->SetBounds(left, 32, 100, 18);
    return r;
  };
  RadioConteudo = radio("RadioConteudo", QStringLiteral("Conteúdo"),
                        QStringLiteral("Considera o conteúdo do campo para executar a pesquisa"), 110);
  RadioIniciado = radio("RadioIniciado", QStringLiteral("Iniciado por"),
                        QStringLiteral("Considera o início do campo para executar a pesquisa"), 210);
  RadioFinalizado = radio("RadioFinalizado", QStringLiteral("Finalizado por"),
                          QStringLiteral("Considera o final do campo para executar a pesquisa"), 310);
  RadioConteudo->SetChecked(true);

  DBGrid1 = Cria<TDBGrid>(this, "DBGrid1", this);
  PreparaGrade(DBGrid1, *DataSource1, B_OK);
  DBGrid1->OnTitleClick = [this](TColumn* Column) { OrdenaGridPeloTitulo(DBGrid1, Column); };

  CriaMenus(*this, QStringLiteral("&Pesquisar"), QStringLiteral("&Localizar"));
  Pesquisar1->OnClick = [this](TObject* s) { B_PesquisaClick(s); };
  // Moves the focus to the grid after the search, so the arrow keys choose a row and the next
  // Return confirms it.
  Localizar1->OnClick = [this](TObject* s) {
    B_PesquisaClick(s);
    if (DBGrid1->CanFocus()) DBGrid1->SetFocus();
  };

  B_Pesquisa->OnClick = [this](TObject* s) { B_PesquisaClick(s); };
  OnShow = [this](TObject* s) { FormShow(s); };
  // Runs last, when the controls and handlers are already in place.
  DoCreate();
}

// Query and DataSource1 are members, so C++ destroys them before the TForm base; the grid has to
// be detached here, while both still exist.
TF_PesquisaGlobal::~TF_PesquisaGlobal() {
  // The grid goes with the form's components; it must not outlive its source, and it
  // repaints its titles while it leaves the form.
  DBGrid1->SetDataSource(nullptr);
  DBGrid1->Columns()->Clear();
}

// Turns the typed text into a LIKE pattern and reruns the query: "ana" with RadioIniciado gives
// ANA%. An empty text gives %% or %, which matches every value that is not null. Only the typed
// text is upper-cased; folding the column is left to the statement.
void TF_PesquisaGlobal::B_PesquisaClick(TObject*) {
  pesquisa::Ampulheta ampulheta;
  const QString texto = Word_Search->Text().trimmed().toUpper();
  QString valor;
  if (RadioIniciado->Checked()) valor = texto + QLatin1Char('%');
  else if (RadioFinalizado->Checked()) valor = QLatin1Char('%') + texto;
  else valor = QLatin1Char('%') + texto + QLatin1Char('%');
  // The value travels as a parameter, so quotes in it need no doubling, but the statement has to
  // declare WordSearch.
  TParam& p = Query->ParamByName(QStringLiteral("WordSearch"));
  p.SetDataType(ftString);
  p.SetAsString(valor);
  Query->Close();
  Query->Open();
}

// With WordSearch set, the emptied box makes the first search list everything. Otherwise the panel
// and its F3 item are off, and the statement runs with its parameters as they already stand.
void TF_PesquisaGlobal::FormShow(TObject*) {
  Word_Search->SetText(QString());
  Pesquisar1->SetEnabled(WordSearch);
  Panel1->SetVisible(WordSearch);
  if (WordSearch) {
    Word_Search->SetFocus();
    B_PesquisaClick(this);
  } else {
    Query->Close();
    Query->Open();
    DBGrid1->SetFocus();
  }
}

// Shows the dialog and gives the value of column ResultField of the chosen row, or Null when it is
// cancelled or there is no row.
Variant TF_PesquisaGlobal::Open() {
  pesquisa::FechaAoSair fecha{*Query};
  if (ShowModal() != mrOk || !Query->Active() || Query->IsEmpty()) return Null();
  // Gathers the row in a local list first, so a field that fails to read leaves Results as it was.
  std::vector<Variant> linha;
  for (int i = 0; i < Query->FieldCount(); ++i) linha.push_back(Query->Fields()[i]->Value());
  Results = std::move(linha);
  return GetResults(ResultField);
}

// Columns count from 1: index 1 reads Results[0], and 0 or an index past the end gives Null.
Variant TF_PesquisaGlobal::GetResults(int index) const {
  if (index < 1 || index > int(Results.size())) return Null();
  return Results[size_t(index - 1)];
}

// Rewrites the statement behind the grid to sort by the clicked column, keeping its condition.
// From "select * from T where A=1 order by B", a click on C gives where A=1 order by "C" ASC, with
// the direction also noted in an SQL comment. Grids not fed by a TQuery are left alone.
void OrdenaGridPeloTitulo(TDBGrid*& Grid, TColumn* Column) {
  auto* query = Grid ? dynamic_cast<TQuery*>(Grid->DataSet()) : nullptr;
  if (!query || !Column) return;
  pesquisa::Ampulheta ampulheta;

  // The old text and parameters are kept to restore the query if the new statement fails.
  const TStringList antigo = query->SQL();
  TParams parametros;
  for (const TParam& p : query->Params()) parametros.AddParam(p);

  QString s = antigo.Text();
  // Drops the line break that ends the text, so the new order continues the last line and the old
  // order compares without it.
  if (s.endsWith(QLatin1String("\r\n"))) s.chop(2);
  else if (s.endsWith(QLatin1Char('\n'))) s.chop(1);

  const int where = textosql::Procura(s, QStringLiteral("where"), Qt::CaseInsensitive);
  const int orderBy = textosql::Procura(s, QStringLiteral("order by"), Qt::CaseInsensitive);
  int corte = int(s.size());
  if (where >= 0) corte = where;
  if (orderBy >= 0 && orderBy < corte) corte = orderBy;

  QString novo = s.left(corte);
  if (where >= 0) {
    // Skips the 5 letters of "where" and the separator after them; the order below likewise skips
    // 8 letters and one.
    const int inicio = where + 6;
    const int fim = orderBy > where ? orderBy : int(s.size());
    novo += QLatin1String(" where ") + s.mid(inicio, fim - inicio).trimmed();
  }
  const QString ordemAntiga = orderBy >= 0 ? s.mid(orderBy + 9) : QString();

  // The name is copied now because closing the query can rebuild the grid's columns.
  const QString campo = pesquisa::Identificador(Column->FieldName());
  // Finds only an ascending order written by an earlier click, comment included, so clicks on the
  // same title alternate between ASC and DESC.
  const QString direcao = s.contains(QLatin1String(" order by ") + campo + QLatin1String(" ASC /* ORDER ASC */"))
                              ? QStringLiteral(" DESC /* ORDER DESC */")
                              : QStringLiteral(" ASC /* ORDER ASC */");
  if (ordemAntiga != campo) novo += QLatin1String(" order by ") + campo + direcao;

  query->SQL().SetText(novo);
  // Goes after the text change, since setting the SQL can rebuild the parameter list.
  query->Params().AssignValues(parametros);
  try {
    query->Close();
    query->Open();
  } catch (const EAbort&) {
    // An abort is a silent cancel and must not show the error box.
    throw;
  } catch (const std::exception&) {
    MessageDlg(QStringLiteral("Erro no filtro!"), mtError, mbOK);
    query->SQL() = antigo;
    query->Params().AssignValues(parametros);
    query->Open();
    // The old rows are back by now; Abort stops the caller's work without a second message.
    Abort();
  }
}

// ---------------------------------------------------------------- dialogs over a wrapped statement

TPesquisaSql::TPesquisaSql(TComponent* AOwner, const QString& name, const QStringList& operadores, bool localiza)
    : TForm(AOwner), Query(std::make_unique<TQuery>()), DataSource1(std::make_unique<TDataSource>()) {
  PreparaDialogo(this, name, 640, 420, *Query, *DataSource1);

  Panel_ToolBar = PainelBarra(this);
  B_OK = BotaoBarra(this, Panel_ToolBar, "B_OK", QStringLiteral("&OK"), 4);
  B_Cancela = BotaoBarra(this, Panel_ToolBar, "B_Cancela", QStringLiteral("&Cancela"), 86);
  // Only one of the two buttons exists, and botaoPesquisa_ points to it, so later code need not
  // know which.
  botaoPesquisa_ = localiza ? BotaoBarra(this, Panel_ToolBar, "B_Localiza", QStringLiteral("&Localizar"), 168)
                            : BotaoBarra(this, Panel_ToolBar, "B_Pesquisa", QStringLiteral("&Pesquisar"), 168);
  botaoPesquisa_->SetSearchGlyph();
  if (localiza) {
    botaoPesquisa_->SetHint(QStringLiteral("Localiza um registro"));
    botaoPesquisa_->SetShowHint(true);
  }
  B_Tabela = BotaoBarra(this, Panel_ToolBar, "B_Tabela", QStringLiteral("&Tabela"), 250);
  B_Tabela->SetVisible(false);

  Panel1 = Cria<TPanel>(this, "Panel1", this);
  Panel1->SetAlign(alTop);
  Panel1->SetHeight(58);
  Label1 = Cria<TLabel>(this, "Label1", Panel1);
  Label1->SetCaption(QStringLiteral("Campo"));
  Label1->SetBounds(8, 4, 120, 14);
  ComboBox1 = Cria<TComboBox>(this, "ComboBox1", Panel1);
  ComboBox1->SetStyle(csDropDownList);
  ComboBox1->SetBounds(8, 20, 150, 21);
  Label2 = Cria<TLabel>(this, "Label2", Panel1);
  Label2->SetCaption(QStringLiteral("Operador"));
  Label2->SetBounds(164, 4, 90, 14);
  ComboBox2 = Cria<TComboBox>(this, "ComboBox2", Panel1);
  ComboBox2->SetStyle(csDropDownList);
  ComboBox2->SetBounds(164, 20, 90, 21);
  ComboBox2->Items()->Assign(operadores);
  Word_Search = Cria<TEdit>(this, "Word_Search", Panel1);
  Word_Search->SetBounds(260, 20, 200, 21);
  const auto radio = [this](const char* n, const QString& caption, int top) {
    auto* r = Cria<TRadioButton>(this, n, Panel1);
    r->SetCaption(caption);
    r->SetBounds(470, top, 110, 17);
    return r;
  };
  RadioMaiuscula = radio("RadioMaiuscula", QStringLiteral("&Maiúsculas"), 2);
  RadioMinuscula = radio("RadioMinuscula", QStringLiteral("Mi&núsculas"), 20);
  RadioIdentico = radio("RadioIdentico", QStringLiteral("&Idêntico"), 38);
  RadioMaiuscula->SetChecked(true);

  DBGrid1 = Cria<TDBGrid>(this, "DBGrid1", this);
  PreparaGrade(DBGrid1, *DataSource1, B_OK);

  CriaMenus(*this, localiza ? QStringLiteral("&Localizar") : QStringLiteral("&Pesquisar"),
            localiza ? QStringLiteral("Localizar") : QStringLiteral("&Localizar"));
  Pesquisar1->OnClick = [this](TObject*) { Pesquisa(); };
  Localizar1->OnClick = [this](TObject*) {
    Pesquisa();
    // A search may itself close the dialog by setting a modal result; the focus moves only while
    // it stays open.
    if (ModalResult() == mrNone && DBGrid1->CanFocus()) DBGrid1->SetFocus();
  };

  botaoPesquisa_->OnClick = [this](TObject*) { Pesquisa(); };
  if (localiza) {
    // The button stays disabled until something is typed, and again whenever the box is emptied.
    botaoPesquisa_->SetEnabled(false);
    Word_Search->OnChange = [this](TObject*) { botaoPesquisa_->SetEnabled(!Word_Search->Text().isEmpty()); };
  }
}

TPesquisaSql::~TPesquisaSql() {
  DBGrid1->SetDataSource(nullptr);
  // The grid repaints its titles while it leaves the form: no column may be gone by then.
  DBGrid1->Columns()->Clear();
}

QString TPesquisaSql::Predicado(const QString& operador, const QString& valor) const {
  return pesquisa::Predicado(operador, valor);
}

// Upper case applies when neither of the other two buttons is checked.
QString TPesquisaSql::LinhaWhereEscolhida() const {
  const pesquisa::Caixa caixa = RadioMinuscula->Checked() ? pesquisa::Caixa::Minusculas
                                : RadioIdentico->Checked() ? pesquisa::Caixa::Identico
                                                           : pesquisa::Caixa::Maiusculas;
  return pesquisa::LinhaWhere(ComboBox1->Text(), ComboBox2->Text(), Word_Search->Text(), caixa);
}

// Only opens: its callers close the query before they change the SQL.
void TPesquisaSql::Reabre() { Query->Open(); }

// Lays the statement out as opening line, inner lines, closing line, WHERE marker and ORDER BY
// marker. TrocaCondicao and TrocaOrdem depend on the two markers coming last and in that order.
void TPesquisaSql::EmbrulhaSql(const QString& sql, const QString& abre, const QString& fecha) {
  TStringList& linhas = Query->SQL();
  linhas.Clear();
  linhas.Add(abre);
  pesquisa::AdicionaLinhas(linhas, sql);
  linhas.Add(fecha);
  linhas.Add(pesquisa::MarcadorWhere);
  linhas.Add(pesquisa::MarcadorOrderBy);
}

// The query has to be open when the panel is shown, as the field list comes from its columns. The
// list is filled before the selection, since campo and operador are positions counted from 1. The
// result repeats visivel so the caller can branch on it.
bool TPesquisaSql::PreparaPainel(bool visivel, int campo, int operador) {
  Panel1->SetVisible(visivel);
  Pesquisar1->SetEnabled(visivel);
  if (visivel) {
    PreencheCampos();
    SelecionaItem(ComboBox1, campo);
    SelecionaItem(ComboBox2, operador);
  }
  return visivel;
}

// Applies the condition chosen in the panel; an order set earlier by a title click is kept.
void TPesquisaSql::AplicaCondicao() {
  Query->Close();
  pesquisa::TrocaCondicao(Query->SQL(), LinhaWhereEscolhida());
  Reabre();
}

void TPesquisaSql::OrdenaPeloTitulo(TColumn* Column) {
  // Closing the query rebuilds the grid's columns: the name is read first.
  const QString campo = Column ? Column->FieldName() : QString();
  // A column without a field would produce an ORDER BY on an empty name.
  if (campo.isEmpty()) return;
  pesquisa::Ampulheta ampulheta;
  Query->Close();
  pesquisa::TrocaOrdem(Query->SQL(), campo);
  Reabre();
}

void TPesquisaSql::PreencheCampos() {
  ComboBox1->Items()->BeginUpdate();
  ComboBox1->Items()->Clear();
  for (int i = 0; i < Query->FieldCount(); ++i) ComboBox1->Items()->Add(Query->Fields()[i]->FieldName());
  ComboBox1->Items()->EndUpdate();
}

// Reads the current row directly, so the query has to be still open; a closed or empty query, or a
// column outside 1 to FieldCount, gives Null.
Variant TPesquisaSql::ValorColuna(int coluna) const {
  if (!Query->Active() || Query->IsEmpty() || coluna < 1 || coluna > Query->FieldCount()) return Null();
  return Query->Fields()[coluna - 1]->Value();
}

// Positions count from 1, so 1 selects index 0. A position outside the list, such as 0, leaves the
// selection as it is.
void TPesquisaSql::SelecionaItem(TComboBox* combo, int item) {
  if (item >= 1 && item <= combo->Items()->Count()) combo->SetItemIndex(item - 1);
}
