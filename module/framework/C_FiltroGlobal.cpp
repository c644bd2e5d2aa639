/*
 * Lets the user build a WHERE condition and a sort order for a query and returns the resulting
 * command. The filtro helpers turn typed values into SQL literals and check the free text of the
 * condition. Filtro loads the fields and parameter values of the query, then shows the dialog or,
 * when hidden, goes straight to B_OKClick. That handler checks the memo, joins it with
 * CONDICAO_EXTRA, wraps SQL_MAINTABLE through Comando and tries the command on Query1 without
 * fetching rows. Only a trial that succeeds sets mrOk; a failed one shows a message and aborts.
 */
#include "module/framework/C_FiltroGlobal.h"

#include "module/framework/C_BarraFerramentas.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

#include <QDate>
#include <QRegularExpression>

// ---------------------------------------------------------------- literals

namespace filtro {

// The field's class decides how a typed value is written in SQL. A null field, or one that is
// neither date nor numeric, is treated as text.
Tipo TipoDoCampo(const TField* campo) {
  if (!campo) return Tipo::Texto;
  if (dynamic_cast<const TDateTimeField*>(campo)) return Tipo::Data;
  if (dynamic_cast<const TNumericField*>(campo)) return Tipo::Numero;
  return Tipo::Texto;
}

namespace {

// Accepts an optional sign, digits and at most one decimal part, written with comma or point.
// "-1,5" becomes -1.5, while "1.234,56", ".5" and an empty value are refused. The literal is
// written only on success.
bool NumeroFiltroGlobal(const QString& valor, QString& literal) {
  static const QRegularExpression numero(QStringLiteral("^[+-]?[0-9]+([.,][0-9]+)?$"));
  const QString v = valor.trimmed();
  if (!numero.match(v).hasMatch()) return false;
  literal = QString(v).replace(QLatin1Char(','), QLatin1Char('.'));
  return true;
}

// Day and month may have one digit but the year needs four: "5/3/2024" becomes
// TO_DATE('05/03/2024', 'DD/MM/YYYY'), while "5/3/24" is refused.
bool DataFiltroGlobal(const QString& valor, QString& literal) {
  static const QRegularExpression data(QStringLiteral("^([0-9]{1,2})/([0-9]{1,2})/([0-9]{4})$"));
  const auto m = data.match(valor.trimmed());
  if (!m.hasMatch()) return false;
  // QDate refuses days a month does not have (31/02).
  const QDate d(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
  if (!d.isValid()) return false;
  // The mask says the separator the text has: the engine matches separators exactly.
  literal = QStringLiteral("TO_DATE('") + d.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral("', 'DD/MM/YYYY')");
  return true;
}

}  // namespace

// Returns false when the value does not fit the type, leaving the literal untouched. Numbers and
// dates go out unquoted or as a TO_DATE call.
bool Literal(Tipo tipo, const QString& valor, QString& literal) {
  switch (tipo) {
    case Tipo::Numero: return NumeroFiltroGlobal(valor, literal);
    case Tipo::Data: return DataFiltroGlobal(valor, literal);
    case Tipo::Texto: break;
  }
  // Text cannot fail: inner quotes are doubled and the whole is quoted, so D'Avila becomes
  // 'D''Avila' and an empty value becomes ''. Blanks at the ends are kept.
  literal = QLatin1Char('\'') + QString(valor).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
  return true;
}

// Splits a comma-separated list and turns its items into literals of one type; a single bad item
// refuses the whole list. As text, the input A, 'B,C' gives 'A', 'B,C', because a comma inside
// quotes belongs to the item. The result is assigned only after the last item has passed.
bool ListaLiteral(Tipo tipo, const QString& lista, QString& literal) {
  QStringList itens;
  QString atual;
  bool entreAspas = false, citado = false;
  // Ends the current item, at a comma or at the end of the list. Unquoted items are trimmed and
  // may not be empty, so "1,,2" and "1," fail; a quoted item keeps its blanks and may be empty
  // when the type is text.
  const auto fecha = [&]() -> bool {
    const QString item = citado ? atual : atual.trimmed();
    if (!citado && item.isEmpty()) return false;
    QString l;
    if (!Literal(tipo, item, l)) return false;
    itens << l;
    atual.clear();
    citado = false;
    return true;
  };
  for (int i = 0; i < lista.size(); ++i) {
    const QChar c = lista[i];
    if (entreAspas) {
      if (c == QLatin1Char('\'')) {
        // Two quotes in a row inside a quoted item stand for one, and the extra step skips the
        // second: 'O''X' is read as O'X.
        if (i + 1 < lista.size() && lista[i + 1] == QLatin1Char('\'')) {
          atual += c;
          ++i;
        } else {
          entreAspas = false;
        }
      } else {
        atual += c;
      }
    } else if (c == QLatin1Char('\'')) {
      // A quoted item is the whole item: nothing but blanks around it.
      if (citado || !atual.trimmed().isEmpty()) return false;
      // Only blanks can have been collected before the opening quote, and they are dropped so they
      // do not become part of the item.
      atual.clear();
      entreAspas = citado = true;
    } else if (c == QLatin1Char(',')) {
      if (!fecha()) return false;
    } else if (citado) {
      // After the closing quote only blanks may come before the next comma, so 'A'B is refused.
      if (!c.isSpace()) return false;
    } else {
      atual += c;
    }
  }
  // An open quote at the end refuses the list. Otherwise the last item still has to be closed,
  // since no comma follows it; an empty list fails here too.
  if (entreAspas || !fecha()) return false;
  literal = itens.join(QLatin1String(", "));
  return true;
}

// Returns a message for the first problem found, or an empty string when there is none. Quoted
// pieces are skipped whole, so the semicolon in 'a;b' is accepted. Column names and operators are
// not looked at here; the trial run in B_OKClick leaves those to the database.
QString ProblemaCriterio(const QString& criterio) {
  int parenteses = 0;
  for (int i = 0; i < criterio.size(); ++i) {
    const QChar c = criterio[i];
    // At the last character the look-ahead is a null QChar, which matches neither comment sign.
    const QChar proximo = i + 1 < criterio.size() ? criterio[i + 1] : QChar();
    if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
      const int fim = int(criterio.indexOf(c, i + 1));
      if (fim < 0) return QStringLiteral("Aspas sem fechamento no critério.");
      i = fim;  // a doubled quote reopens at once and is read as the next quoted piece
    } else if (c == QLatin1Char(';')) {
      return QStringLiteral("O critério não pode conter ponto e vírgula.");
    } else if ((c == QLatin1Char('-') && proximo == QLatin1Char('-')) ||
               (c == QLatin1Char('/') && proximo == QLatin1Char('*'))) {
      return QStringLiteral("O critério não pode conter comentários.");
    } else if (c == QLatin1Char('(')) {
      ++parenteses;
    } else if (c == QLatin1Char(')')) {
      // The depth is tested at every closing parenthesis and not just at the end. The text A=1) OR
      // (B=2 has equal counts but would close the parenthesis B_OKClick puts around the condition,
      // so it is refused at depth -1.
      if (--parenteses < 0) return QStringLiteral("Parênteses sem abertura no critério.");
    }
  }
  if (parenteses > 0) return QStringLiteral("Parênteses sem fechamento no critério.");
  return {};
}

// Quotes a column name so that blanks or reserved words in it do not break the statement. A quote
// inside is doubled: A"B becomes "A""B".
QString Identificador(const QString& nome) {
  return QLatin1Char('"') + QString(nome).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

}  // namespace filtro

// ---------------------------------------------------------------- the dialog

namespace {

// The platform's Exception carries its own text; other exceptions have their what() bytes read as
// UTF-8.
QString MensagemFiltroGlobal(const std::exception& e) {
  if (const auto* ex = dynamic_cast<const Exception*>(&e)) return ex->Message();
  return QString::fromUtf8(e.what());
}

TSpeedButton* BotaoFiltroGlobal(TComponent* owner, TWinControl* parent, const char* name, const QString& caption,
                    const QString& hint, int left, int top, int width = 60) {
  auto* b = new TSpeedButton(owner);
  b->SetName(QString::fromLatin1(name));
  b->SetParent(parent);
  b->SetCaption(caption);
  b->SetHint(hint);
  b->SetShowHint(!hint.isEmpty());
  b->SetBounds(left, top, width, 24);
  return b;
}

TListBox* ListaFiltroGlobal(TComponent* owner, TWinControl* parent, const char* name, int left, int top, int w, int h) {
  auto* l = new TListBox(owner);
  l->SetName(QString::fromLatin1(name));
  l->SetParent(parent);
  l->SetBounds(left, top, w, h);
  return l;
}

void RotuloFiltroGlobal(TComponent* owner, TWinControl* parent, const QString& caption, int left, int top) {
  auto* l = new TLabel(owner);
  l->SetParent(parent);
  l->SetCaption(caption);
  l->SetBounds(left, top, 150, 15);
}

// Inserts keeping the list in alphabetical order, as a sorted list box does.
void InsereOrdenado(TListBox* lista, const QString& item) {
  // Items that compare equal are passed over, so a duplicate lands after the existing one.
  // Inserting C into A, B, D stops at index 2; a name greater than the rest, or an empty list,
  // ends with an insert at Count.
  TControlStrings* itens = lista->Items();
  int i = 0;
  while (i < itens->Count() && itens->Strings(i).compare(item, Qt::CaseInsensitive) <= 0) ++i;
  itens->Insert(i, item);
}

// Compares whole items without regard to case, the same comparison InsereOrdenado uses for its
// order.
bool TemItem(const TListBox* lista, const QString& item) {
  for (int i = 0; i < lista->Items()->Count(); ++i)
    if (lista->Items()->Strings(i).compare(item, Qt::CaseInsensitive) == 0) return true;
  return false;
}

// Marks a descending item in the sort list. The leading blank matters: it makes CommaText quote
// the item, and the pattern in B_OKClick looks for that blank.
const QString kDescFiltroGlobal = QStringLiteral(" desc");

}  // namespace

// Creates both pages in code and then connects the handlers. The dialog has no field list until
// Filtro is called with a query.
TF_FiltroGlobal::TF_FiltroGlobal(TComponent* AOwner) : TForm(AOwner), Query1(std::make_unique<TQuery>()) {
  SetName(QStringLiteral("F_FiltroGlobal"));
  SetCaption(QStringLiteral("Filtro"));
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetBounds(0, 0, 520, 380);
  Query1->SetName(QStringLiteral("Query1"));
  Query1->SetDatabaseName(QStringLiteral("Data_Base"));

  Panel_ToolBar = barra::Painel(this, 34);
  ToolBar1 = barra::Barra(this, Panel_ToolBar, alClient, 0, 26, false);
  // Left and top are 0 because ToolBar1->Arrange() sets the places of the bar's buttons.
  B_OK = BotaoFiltroGlobal(this, ToolBar1, "B_OK", QStringLiteral("&OK"), {}, 0, 0, 70);
  B_Cancela = BotaoFiltroGlobal(this, ToolBar1, "B_Cancela", QStringLiteral("&Cancela"), {}, 0, 0, 70);
  ToolBar1->Arrange();

  PageControl1 = new TPageControl(this);
  PageControl1->SetName(QStringLiteral("PageControl1"));
  PageControl1->SetParent(this);
  PageControl1->SetAlign(alClient);
  TabSheet1 = new TTabSheet(this);
  TabSheet1->SetName(QStringLiteral("TabSheet1"));
  TabSheet1->SetCaption(QStringLiteral("Critério de Seleção"));
  TabSheet1->SetPageControl(PageControl1);
  TabSheet2 = new TTabSheet(this);
  TabSheet2->SetName(QStringLiteral("TabSheet2"));
  TabSheet2->SetCaption(QStringLiteral("Classificação"));
  TabSheet2->SetPageControl(PageControl1);

  RotuloFiltroGlobal(this, TabSheet1, QStringLiteral("Campos disponíveis"), 8, 4);
  ListFieldWhere = ListaFiltroGlobal(this, TabSheet1, "ListFieldWhere", 8, 20, 160, 190);
  RotuloFiltroGlobal(this, TabSheet1, QStringLiteral("Critério"), 176, 4);
  MemoWhere = new TMemo(this);
  MemoWhere->SetName(QStringLiteral("MemoWhere"));
  MemoWhere->SetParent(TabSheet1);
  MemoWhere->SetBounds(176, 20, 320, 100);
  MemoWhere->SetScrollBars(ssVertical);
  SpeedButton1 = BotaoFiltroGlobal(this, TabSheet1, "SpeedButton1", QStringLiteral("&Limpar"), {}, 176, 124, 70);
  SpeedButton2 = BotaoFiltroGlobal(this, TabSheet1, "SpeedButton2", QStringLiteral("&Restaurar"), {}, 250, 124, 70);

  GroupBox1 = new TGroupBox(this);
  GroupBox1->SetName(QStringLiteral("GroupBox1"));
  GroupBox1->SetParent(TabSheet1);
  GroupBox1->SetCaption(QStringLiteral("Operadores"));
  GroupBox1->SetBounds(176, 152, 320, 110);
  B_Igual = BotaoFiltroGlobal(this, GroupBox1, "B_Igual", QStringLiteral("="), QStringLiteral("Igual"), 8, 18, 34);
  B_Diferente = BotaoFiltroGlobal(this, GroupBox1, "B_Diferente", QStringLiteral("<>"), QStringLiteral("Diferente"), 44, 18, 34);
  B_Menor = BotaoFiltroGlobal(this, GroupBox1, "B_Menor", QStringLiteral("<"), QStringLiteral("Menor"), 80, 18, 34);
  B_Maior = BotaoFiltroGlobal(this, GroupBox1, "B_Maior", QStringLiteral(">"), QStringLiteral("Maior"), 116, 18, 34);
  B_MenorIgual = BotaoFiltroGlobal(this, GroupBox1, "B_MenorIgual", QStringLiteral("<="), QStringLiteral("Menor ou Igual"), 152, 18, 34);
  B_MaiorIgual = BotaoFiltroGlobal(this, GroupBox1, "B_MaiorIgual", QStringLiteral(">="), QStringLiteral("Maior ou Igual"), 188, 18, 34);
  B_Iniciado = BotaoFiltroGlobal(this, GroupBox1, "B_Iniciado", QStringLiteral("Iniciado por"), {}, 8, 46, 96);
  B_Contendo = BotaoFiltroGlobal(this, GroupBox1, "B_Contendo", QStringLiteral("Contendo"), {}, 108, 46, 96);
  B_Finalizado = BotaoFiltroGlobal(this, GroupBox1, "B_Finalizado", QStringLiteral("Finalizado por"), {}, 208, 46, 96);
  B_Periodo = BotaoFiltroGlobal(this, GroupBox1, "B_Periodo", QStringLiteral("Período"), {}, 8, 76, 96);
  B_E = BotaoFiltroGlobal(this, GroupBox1, "B_E", QStringLiteral("E"), {}, 108, 76, 34);
  B_OU = BotaoFiltroGlobal(this, GroupBox1, "B_OU", QStringLiteral("OU"), {}, 144, 76, 34);
  B_AbreParenteses = BotaoFiltroGlobal(this, GroupBox1, "B_AbreParenteses", QStringLiteral("("), QStringLiteral("Abre Parênteses"), 180, 76, 34);
  B_FechaParenteses = BotaoFiltroGlobal(this, GroupBox1, "B_FechaParenteses", QStringLiteral(")"), QStringLiteral("Fecha Parênteses"), 216, 76, 34);

  RotuloFiltroGlobal(this, TabSheet2, QStringLiteral("Campos disponíveis"), 8, 4);
  ListFieldOrder = ListaFiltroGlobal(this, TabSheet2, "ListFieldOrder", 8, 20, 180, 220);
  RotuloFiltroGlobal(this, TabSheet2, QStringLiteral("Classificar por"), 300, 4);
  ListFieldOrderSelect = ListaFiltroGlobal(this, TabSheet2, "ListFieldOrderSelect", 300, 20, 180, 220);
  B_adiciona = BotaoFiltroGlobal(this, TabSheet2, "B_adiciona", QStringLiteral("&Adiciona >>"), {}, 196, 60, 96);
  B_Remove = BotaoFiltroGlobal(this, TabSheet2, "B_Remove", QStringLiteral("<< &Remove"), {}, 196, 90, 96);
  ckDesc = new TCheckBox(this);
  ckDesc->SetName(QStringLiteral("ckDesc"));
  ckDesc->SetParent(TabSheet2);
  ckDesc->SetCaption(QStringLiteral("Decrescente"));
  ckDesc->SetBounds(196, 120, 96, 20);
  PageControl1->SetActivePage(TabSheet1);

  B_OK->OnClick = [this](TObject* s) { B_OKClick(s); };
  B_Cancela->OnClick = [this](TObject* s) { B_CancelaClick(s); };
  B_adiciona->OnClick = [this](TObject* s) { B_adicionaClick(s); };
  B_Remove->OnClick = [this](TObject* s) { B_RemoveClick(s); };
  ListFieldOrder->OnDblClick = [this](TObject* s) { B_adicionaClick(s); };
  ListFieldOrderSelect->OnDblClick = [this](TObject* s) { B_RemoveClick(s); };
  SpeedButton1->OnClick = [this](TObject*) { MemoWhere->SetText(QString()); };
  // Brings back the condition the memo held when Filtro was last called, not the one before the
  // latest button press.
  SpeedButton2->OnClick = [this](TObject*) { MemoWhere->SetText(StrWhere); };

  // Title and operator are copied into each handler, so the handlers do not depend on this local
  // lambda once the constructor has returned.
  const auto comparacao = [this](TSpeedButton* b, const char* titulo, const char* op) {
    b->OnClick = [this, t = QString::fromUtf8(titulo), o = QString::fromLatin1(op)](TObject*) {
      Acrescenta(Expressao(t, o));
    };
  };
  comparacao(B_Igual, "Valor igual a", "=");
  comparacao(B_Diferente, "Diferente de", "<>");
  comparacao(B_Menor, "Menor que", "<");
  comparacao(B_Maior, "Maior que", ">");
  comparacao(B_MenorIgual, "Menor ou igual a", "<=");
  comparacao(B_MaiorIgual, "Maior ou igual a", ">=");
  B_Iniciado->OnClick = [this](TObject*) { Acrescenta(ExpressaoLike(1)); };
  B_Contendo->OnClick = [this](TObject*) { Acrescenta(ExpressaoLike(2)); };
  B_Finalizado->OnClick = [this](TObject*) { Acrescenta(ExpressaoLike(3)); };
  B_Periodo->OnClick = [this](TObject*) {
    TField* campo = CampoSelecionado();
    if (!campo) {
      MessageDlg(QStringLiteral("Selecione um campo disponível!"), mtError, mbOK);
      return;
    }
    const filtro::Tipo tipo = filtro::TipoDoCampo(campo);
    const QString inicial = InputBox(QStringLiteral("Valor Inicial"), QStringLiteral("Valor Inicial"), {}).trimmed();
    const QString final_ = InputBox(QStringLiteral("Valor Final"), QStringLiteral("Valor Final"), {}).trimmed();
    QString a, b;
    // Both limits must be valid before anything is added, so the memo never receives half a range.
    // An empty limit fails for numbers and dates. Text does not fail, which is why the message
    // only tells date from number.
    if (!filtro::Literal(tipo, inicial, a) || !filtro::Literal(tipo, final_, b)) {
      MessageDlg(tipo == filtro::Tipo::Data ? QStringLiteral("Data Inválida!\n\rEstilo válido : DD/MM/AAAA")
                                            : QStringLiteral("Valor numérico inválido!"),
                 mtError, mbOK);
      Abort();
    }
    Acrescenta(QLatin1Char(' ') + filtro::Identificador(campo->FieldName()) + QStringLiteral(" BETWEEN ") + a +
               QStringLiteral(" AND ") + b);
  };
  // Acrescenta joins texts without a separator, so the pieces bring their own blanks. Pressing
  // "=", "E" and ">" can build: "NOME" = 'ANA' AND "ID" > 5.
  B_E->OnClick = [this](TObject*) { Acrescenta(QStringLiteral(" AND ")); };
  B_OU->OnClick = [this](TObject*) { Acrescenta(QStringLiteral(" OR ")); };
  B_AbreParenteses->OnClick = [this](TObject*) { Acrescenta(QStringLiteral(" ( ")); };
  B_FechaParenteses->OnClick = [this](TObject*) { Acrescenta(QStringLiteral(" ) ")); };
  // DoCreate stands last so that whatever it sets off finds the controls and handlers in place.
  DoCreate();
}

TF_FiltroGlobal::~TF_FiltroGlobal() = default;

// Returns null when nothing is selected, when Filtro has not yet set MTable, or when the query has
// no field of that name. Callers must test the result.
TField* TF_FiltroGlobal::CampoSelecionado() const {
  const int i = ListFieldWhere->ItemIndex();
  if (i < 0 || !MTable) return nullptr;
  return MTable->FindField(ListFieldWhere->Items()->Strings(i));
}

void TF_FiltroGlobal::Acrescenta(const QString& texto) {
  if (texto.isEmpty()) return;
  MemoWhere->SetText(MemoWhere->Text() + texto);
}

// Returns one comparison with a leading blank, such as "ID" >= 10, or an empty string when no
// field is selected or no value is given; Acrescenta ignores the empty string. A value of the
// wrong type shows a message and aborts, so the memo stays as it was.
QString TF_FiltroGlobal::Expressao(const QString& titulo, const QString& operador) {
  const QString valor = InputBox(titulo, titulo, {}).trimmed();
  TField* campo = CampoSelecionado();
  if (!campo) {
    MessageDlg(QStringLiteral("Selecione um campo disponível!"), mtError, mbOK);
    return {};
  }
  if (valor.isEmpty()) return {};
  const filtro::Tipo tipo = filtro::TipoDoCampo(campo);
  QString literal;
  if (!filtro::Literal(tipo, valor, literal)) {
    MessageDlg(tipo == filtro::Tipo::Data ? QStringLiteral("Data Inválida!\n\rEstilo válido : DD/MM/AAAA")
                                          : QStringLiteral("Valor numérico inválido!"),
               mtError, mbOK);
    Abort();
  }
  return QLatin1Char(' ') + filtro::Identificador(campo->FieldName()) + QLatin1Char(' ') + operador +
         QLatin1Char(' ') + literal;
}

// Takes 1 for starts with, 2 for contains and 3 for ends with; another number gives an empty
// string. With the value ana these produce 'ana%', '%ana%' and '%ana'. Unlike Expressao, it throws
// when no field is selected, before asking for a value.
QString TF_FiltroGlobal::ExpressaoLike(int opcao) {
  TField* campo = CampoSelecionado();
  if (!campo) throw Exception(QStringLiteral("Nenhum campo foi selecionado !"));
  static const char* const titulos[] = {"Iniciado por", "Contendo", "Finalizado por"};
  if (opcao < 1 || opcao > 3) return {};
  const QString titulo = QString::fromUtf8(titulos[opcao - 1]);
  const QString valor = InputBox(titulo, titulo, {}).trimmed();
  if (valor.isEmpty()) return {};
  const QString padrao = opcao == 1 ? valor + QLatin1Char('%')
                         : opcao == 2 ? QLatin1Char('%') + valor + QLatin1Char('%')
                                      : QLatin1Char('%') + valor;
  QString literal;
  // The pattern is written as text whatever the field's type, and the result is not tested because
  // a text literal cannot fail.
  filtro::Literal(filtro::Tipo::Texto, padrao, literal);
  return QLatin1Char(' ') + filtro::Identificador(campo->FieldName()) + QStringLiteral(" like ") + literal;
}

void TF_FiltroGlobal::B_adicionaClick(TObject*) {
  const int i = ListFieldOrder->ItemIndex();
  if (i < 0) return;
  const QString item = ListFieldOrder->Items()->Strings(i);
  ListFieldOrder->Items()->Delete(i);
  // Add keeps the order of selection, which is the sort priority. The field leaves the available
  // list, so it cannot be chosen twice.
  ListFieldOrderSelect->Items()->Add(ckDesc->Checked() ? item + kDescFiltroGlobal : item);
}

void TF_FiltroGlobal::B_RemoveClick(TObject*) {
  const int i = ListFieldOrderSelect->ItemIndex();
  if (i < 0) return;
  QString item = ListFieldOrderSelect->Items()->Strings(i);
  // The mark is cut off so that the plain field name returns to the available list, back in its
  // alphabetical place.
  if (item.endsWith(kDescFiltroGlobal, Qt::CaseInsensitive)) item.chop(kDescFiltroGlobal.size());
  ListFieldOrderSelect->Items()->Delete(i);
  InsereOrdenado(ListFieldOrder, item);
}

// Needs a non-null query, since its parameters are read at once. Returns the new command on OK and
// the query's present SQL text on cancel; it does not change the query itself. In hidden mode a
// refused criterion leaves through the abort in B_OKClick instead of returning.
QString TF_FiltroGlobal::Filtro(TQuery*& MainTable, bool Oculto) {
  MTable = MainTable;
  // The old values are dropped first, so a second call does not try its command with the
  // parameters of an earlier query.
  ParametersValues.clear();
  ParametersCount = MTable->ParamCount();
  for (const TParam& p : MTable->Params()) ParametersValues.push_back({p.Value(), p.Name(), int(p.DataType())});

  ListFieldWhere->Items()->Clear();
  ListFieldOrder->Items()->Clear();
  for (TField* f : MTable->Fields()) {
    const QString nome = f->FieldName();
    InsereOrdenado(ListFieldWhere, nome);
    // The chosen sort fields survive from an earlier call, so a field already among them, plain or
    // descending, is not offered again.
    if (!TemItem(ListFieldOrderSelect, nome) && !TemItem(ListFieldOrderSelect, nome + kDescFiltroGlobal))
      InsereOrdenado(ListFieldOrder, nome);
  }
  StrWhere = MemoWhere->Text();

  if (Oculto) {
    B_OKClick(this);
    return ResultCommand;
  }
  if (ShowModal() == mrOk) return ResultCommand;
  return MTable->SQL().Text();
}

// Wraps the base statement as a subquery, so the condition can name the columns of its result,
// calculated ones included. With condition ("ID" = 5) and order ID the result is SELECT * FROM (
// base ) X where ("ID" = 5), then the marker and order by ID.
QString TF_FiltroGlobal::Comando(const QString& condicao, const QString& ordem, bool teste) const {
  QString s = QStringLiteral("SELECT * FROM ( ") + SQL_MAINTABLE + QStringLiteral(") X");
  // The condition must arrive in parentheses, because AND binds tighter than OR: without them, A
  // or B and 1 = 0 would still return the rows of A. The false test lets the database check the
  // statement without returning rows.
  if (!condicao.isEmpty()) s += QStringLiteral(" where ") + condicao + (teste ? QStringLiteral(" and 1 = 0") : QString());
  else if (teste) s += QStringLiteral(" where 1 = 0");
  if (!ordem.isEmpty()) s += filtro::MarcadorOrderBy + QStringLiteral(" order by ") + ordem;
  return s;
}

void TF_FiltroGlobal::B_OKClick(TObject*) {
  const QString erro = QStringLiteral("Erro no filtro!\rVerifique se o CRITÉRIO DE SELEÇÃO não possui erros.\r");
  // The trimmed copies only decide whether a part is blank; the command gets the texts as they
  // were entered.
  const QString memo = MemoWhere->Text().trimmed();
  const QString extra = CONDICAO_EXTRA.trimmed();
  // The memo is the user's own condition: it may say anything one condition can say, and
  // nothing that ends the statement or hides the rest of it.
  if (const QString problema = filtro::ProblemaCriterio(MemoWhere->Text()); !problema.isEmpty()) {
    MessageDlg(erro + problema, mtError, mbOK);
    Abort();
  }
  QString condicao;
  // Both parts get their own parentheses, so an OR in the user's text cannot loosen the extra
  // condition: (A or B) AND (C).
  if (!memo.isEmpty() && !extra.isEmpty())
    condicao = QLatin1Char('(') + MemoWhere->Text() + QStringLiteral(") AND (") + CONDICAO_EXTRA + QLatin1Char(')');
  else if (!memo.isEmpty())
    condicao = QLatin1Char('(') + MemoWhere->Text() + QLatin1Char(')');
  else if (!extra.isEmpty())
    condicao = QLatin1Char('(') + CONDICAO_EXTRA + QLatin1Char(')');

  QString ordem;
  if (ListFieldOrderSelect->Items()->Count() > 0) {
    TStringList itens;
    for (int i = 0; i < ListFieldOrderSelect->Items()->Count(); ++i) itens.Add(ListFieldOrderSelect->Items()->Strings(i));
    static const QRegularExpression descFechado(QStringLiteral(" (desc)\""), QRegularExpression::CaseInsensitiveOption);
    // CommaText puts quotes around an item with a blank, which would make desc part of the name.
    // The replacement moves the quote: ID,"NOME desc" becomes ID,"NOME" desc.
    ordem = itens.CommaText().trimmed().replace(descFechado, QStringLiteral("\" \\1"));
  }

  // The command is stored before the trial. After a failed trial ResultCommand holds the refused
  // text, but Filtro does not return it, since the abort leaves before mrOk is set.
  ResultCommand = Comando(condicao, ordem, false);
  Query1->Close();
  Query1->SQL().Clear();
  Query1->SQL().Add(Comando(condicao, ordem, true));
  try {
    for (const TParametroFiltro& p : ParametersValues) {
      // Parameters are matched by name after the new text is in place, and one that Query1 does
      // not have is skipped. Type and value are the ones Filtro read from the caller's query.
      if (TParam* q = Query1->Params().FindParam(p.Nome)) {
        q->SetDataType(TFieldType(p.Tipo));
        q->SetValue(p.Valor);
      }
    }
    // Opening makes the database check syntax, column names and parameters; the query is closed at
    // once because its rows are not needed.
    Query1->Open();
    Query1->Close();
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception& e) {
    Query1->Close();
    MessageDlg(erro + MensagemFiltroGlobal(e), mtError, mbOK);
    // Aborting skips mrOk, so a shown dialog stays open with the memo intact for another try.
    Abort();
  }
  SetModalResult(mrOk);
}

void TF_FiltroGlobal::B_CancelaClick(TObject*) { SetModalResult(mrCancel); }
