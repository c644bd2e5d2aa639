/*
 * Lets the user edit criterion rows in a form and turns them into a WHERE part for a query.
 * Q_Criterio holds the rows, one control per column edits the current row, and Filtro drives the
 * whole path: it loads the query's field names, shows the form, has MontaLinhas turn the rows into
 * statement lines, tries them on QryTeste and then rewrites and reopens the caller's query. The
 * marker lines written into the statement let a later call find the previous WHERE part and
 * replace it. A bad value ends the call through an EAbort exception; other errors in building or
 * testing the statement show a box and leave OK false.
 */
#include "module/framework/C_FiltroGlobal2.h"

#include "module/framework/U_TextoSQL.h"
#include "module/framework/C_BarraFerramentas.h"
#include "module/framework/C_FiltroGlobal.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

namespace {

// These two operators decide how many values a row has: none for NULO, two for ENTRE, one for the
// others. Comparacao and the edit handlers both test them, so the spelling must stay in step with
// the items of DBComboBox2.
const QString kNulo = QStringLiteral("NULO");
const QString kEntre = QStringLiteral("ENTRE");

// The last line other than the first that holds `marcador`; -1 when none.
int UltimaLinha(const QStringList& linhas, const QString& marcador) { return textosql::UltimaLinha(linhas, marcador, 1); }

// Abort raises EAbort after the box, so control never comes back to the caller. Filtro passes that
// exception on without showing a second box.
[[noreturn]] void ValorInvalido(const QString& mensagem) {
  MessageDlg(mensagem, mtError, mbOK);
  Abort();
}

// Returns only when the text was accepted; otherwise ValorInvalido leaves by exception. Callers
// can therefore join the result straight into the statement without checking it.
QString Valor(filtro::Tipo tipo, const QString& texto) {
  QString literal;
  if (!filtro::Literal(tipo, texto, literal))
    ValorInvalido(tipo == filtro::Tipo::Data ? QStringLiteral("Data Inválida!\n\rFormato válido : DD/MM/AAAA")
                                             : QStringLiteral("Valor numérico inválido!"));
  return literal;
}

// The operator and value of one criterion row; false for an operator the dialog does not know.
bool Comparacao(const QString& operador, filtro::Tipo tipo, const QString& v1, const QString& v2, QString& sql) {
  // Operators that take one value and differ in the symbol alone. MAIOR IGUAL with 5 on a numeric
  // column gives ">= 5".
  static const struct {
    const char* nome;
    const char* sql;
  } simples[] = {{"IGUAL", "="}, {"DIFERENTE", "<>"}, {"MAIOR", ">"}, {"MAIOR IGUAL", ">="}, {"MENOR", "<"},
                 {"MENOR IGUAL", "<="}};
  for (const auto& s : simples)
    if (operador == QLatin1String(s.nome)) {
      sql = QLatin1String(s.sql) + QLatin1Char(' ') + Valor(tipo, v1);
      return true;
    }
  // A pattern is text whatever the column's kind; the database compares the column as text.
  const auto like = [&](const QString& padrao) { return QStringLiteral("LIKE ") + Valor(filtro::Tipo::Texto, padrao); };
  // The wildcard is added before the text becomes a literal, so it ends up inside the quotes. With
  // AB the patterns are AB% for INICIADO, %AB for FINALIZADO and %AB% for CONTENDO.
  if (operador == QLatin1String("INICIADO")) sql = like(v1 + QLatin1Char('%'));
  else if (operador == QLatin1String("FINALIZADO")) sql = like(QLatin1Char('%') + v1);
  else if (operador == QLatin1String("CONTENDO")) sql = like(QLatin1Char('%') + v1 + QLatin1Char('%'));
  else if (operador == kEntre) sql = QStringLiteral("BETWEEN ") + Valor(tipo, v1) + QStringLiteral(" AND ") + Valor(tipo, v2);
  else if (operador == QLatin1String("DENTRO")) {
    // For DENTRO, VALOR1 carries the whole comma-separated list and VALOR2 is not read.
    QString lista;
    if (!filtro::ListaLiteral(tipo, v1, lista)) ValorInvalido(QStringLiteral("Lista de valores inválida!"));
    sql = QStringLiteral("IN (") + lista + QLatin1Char(')');
  } else if (operador == kNulo) sql = QStringLiteral("IS NULL ");
  else return false;
  return true;
}

// Buttons are created at left 0, so a second one in a plain panel has to be moved by the caller,
// as nbDelete is: 32 puts it two pixels past the 30 wide nbInsert.
TSpeedButton* BotaoFiltroGlobal2(TComponent* owner, TWinControl* parent, const char* name, const QString& caption, int w) {
  auto* b = new TSpeedButton(owner);
  b->SetName(QString::fromLatin1(name));
  b->SetParent(parent);
  b->SetCaption(caption);
  b->SetBounds(0, 0, w, 24);
  return b;
}

// FieldByName raises when the column is missing, so the result can be used without a null check.
TField* CampoFiltroGlobal2(TDataSet& ds, const char* nome) { return ds.FieldByName(QString::fromLatin1(nome)); }

}  // namespace

// The casts give the fields their type and size, which an empty result could not show otherwise.
// OPERADOR at 15 has room for the longest operator name, MAIOR IGUAL with 11 characters, and
// CONECTOR at 2 fits OU.
QString SqlCriterioFiltro() {
  return QStringLiteral(
      "SELECT CAST(NULL AS VARCHAR2(2)) CONECTOR, CAST(NULL AS VARCHAR2(30)) CAMPO, "
      "CAST(NULL AS VARCHAR2(15)) OPERADOR, CAST(NULL AS VARCHAR2(40)) VALOR1, "
      "CAST(NULL AS VARCHAR2(40)) VALOR2 FROM DUAL WHERE 1 = 0");
}

void PreparaAtualizacaoCriterio(TUpdateSQL& upd) {
  upd.InsertSQL().Add(QStringLiteral("/* inserido para permitir inserir */"));
  upd.ModifySQL().Add(QStringLiteral("/* inserido para permitir alterar */"));
  upd.DeleteSQL().Add(QStringLiteral("/* inserido para permitir excluir */"));
}

// Reopening `para` first drops the rows it held. When `de` is closed the function stops there,
// leaving `para` open without copied rows.
void CopiaCriterios(TQuery& de, TQuery& para) {
  para.Close();
  para.Open();
  if (!de.Active()) return;
  // Posts a pending edit in `de`, so the row being typed is copied with its latest values.
  de.CheckBrowseMode();
  de.First();
  while (!de.Eof()) {
    para.Append();
    const int n = std::min(de.FieldCount(), para.FieldCount());
    // Fields are paired by position up to the shorter list. In the column order of
    // SqlCriterioFiltro, OPERADOR comes before VALOR1 and VALOR2, so a change handler that clears
    // the values when the operator is set runs before the copied values arrive. Moving OPERADOR
    // after them would lose values.
    for (int i = 0; i < n; ++i) para.Fields()[i]->SetValue(de.Fields()[i]->Value());
    para.Post();
    de.Next();
  }
  para.First();
}

TF_FiltroGlobal2::TF_FiltroGlobal2(TComponent* AOwner)
    : TForm(AOwner),
      Q_Criterio(std::make_unique<TQuery>()),
      Upd_Criterio(std::make_unique<TUpdateSQL>()),
      DS_Criterio(std::make_unique<TDataSource>()),
      QryTeste(std::make_unique<TQuery>()) {
  SetName(QStringLiteral("F_FiltroGlobal2"));
  SetCaption(QStringLiteral("Filtro"));
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetBounds(0, 0, 600, 330);

  Q_Criterio->SetName(QStringLiteral("Q_Criterio"));
  Q_Criterio->SetDatabaseName(QStringLiteral("Data_Base"));
  Q_Criterio->SQL().Add(SqlCriterioFiltro());
  // Posted rows stay in the query's cache. Nothing here applies them, so the criteria live as long
  // as the query stays open.
  Q_Criterio->SetCachedUpdates(true);
  Upd_Criterio->SetName(QStringLiteral("Upd_Criterio"));
  PreparaAtualizacaoCriterio(*Upd_Criterio);
  Q_Criterio->SetUpdateObject(Upd_Criterio.get());
  Q_Criterio->AfterInsert = [this](TDataSet*) { Q_CriterioAfterInsert(); };
  // The operator's field, however it changes, decides which values the row keeps.
  Q_Criterio->AfterOpen = [this](TDataSet*) {
    // The query builds its fields when it opens, so the handler is attached after each opening and
    // not once in the constructor.
    CampoFiltroGlobal2(*Q_Criterio, "OPERADOR")->OnChange = [this](TField*) { DBComboBox2Change(DBComboBox2); };
  };
  DS_Criterio->SetName(QStringLiteral("DS_Criterio"));
  DS_Criterio->SetDataSet(Q_Criterio.get());
  QryTeste->SetName(QStringLiteral("QryTeste"));
  QryTeste->SetDatabaseName(QStringLiteral("Data_Base"));

  Panel_ToolBar = barra::Painel(this, 34);
  ToolBar1 = barra::Barra(this, Panel_ToolBar, alClient, 0, 0, false);
  B_OK = BotaoFiltroGlobal2(this, ToolBar1, "B_OK", QStringLiteral("&OK"), 70);
  B_Cancela = BotaoFiltroGlobal2(this, ToolBar1, "B_Cancela", QStringLiteral("&Cancela"), 70);
  ToolBar1->Arrange();

  Panel2 = new TPanel(this);
  Panel2->SetName(QStringLiteral("Panel2"));
  Panel2->SetParent(this);
  Panel2->SetAlign(alTop);
  Panel2->SetHeight(40);
  const auto rotulo = [this](const QString& caption, int left) {
    auto* l = new TLabel(this);
    l->SetParent(Panel2);
    l->SetCaption(caption);
    l->SetBounds(left, 20, 120, 15);
  };
  rotulo(QStringLiteral("Critério de Seleção"), 8);
  rotulo(QStringLiteral("Campo"), 60);
  rotulo(QStringLiteral("Operador"), 250);
  rotulo(QStringLiteral("Valor"), 370);
  DBNavigator1 = new TPanel(this);
  DBNavigator1->SetName(QStringLiteral("DBNavigator1"));
  DBNavigator1->SetParent(Panel2);
  DBNavigator1->SetBounds(520, 4, 64, 26);
  DBNavigator1->SetBevelOuter(bvNone);
  nbInsert = BotaoFiltroGlobal2(this, DBNavigator1, "nbInsert", QStringLiteral("+"), 30);
  nbInsert->SetHint(QStringLiteral("Inserir"));
  nbDelete = BotaoFiltroGlobal2(this, DBNavigator1, "nbDelete", QStringLiteral("-"), 30);
  nbDelete->SetLeft(32);
  nbDelete->SetHint(QStringLiteral("Excluir"));
  // Insert fires AfterInsert, which fills in the connector, the operator and possibly the field.
  nbInsert->OnClick = [this](TObject*) { Q_Criterio->Insert(); };
  // Deletes without asking, as the navigator was set to.
  nbDelete->OnClick = [this](TObject*) {
    if (Q_Criterio->Active() && !Q_Criterio->IsEmpty()) Q_Criterio->Delete();
  };

  // The row being edited, one control per column.
  Panel_Linha = new TPanel(this);
  Panel_Linha->SetName(QStringLiteral("Panel_Linha"));
  Panel_Linha->SetParent(this);
  Panel_Linha->SetAlign(alTop);
  Panel_Linha->SetHeight(30);
  Panel_Linha->SetBevelOuter(bvNone);
  const auto combo = [this](const char* name, const char* campo, int left, int width) {
    auto* c = new TDBComboBox(this);
    c->SetName(QString::fromLatin1(name));
    c->SetParent(Panel_Linha);
    c->SetBounds(left, 4, width, 21);
    c->SetStyle(csDropDownList);
    c->SetDataSource(DS_Criterio.get());
    c->SetDataField(QString::fromLatin1(campo));
    return c;
  };
  DBComboBox3 = combo("DBComboBox3", "CONECTOR", 8, 48);
  DBComboBox3->Items()->Add(QStringLiteral("E"));
  DBComboBox3->Items()->Add(QStringLiteral("OU"));
  DBComboBox1 = combo("DBComboBox1", "CAMPO", 60, 184);
  DBComboBox2 = combo("DBComboBox2", "OPERADOR", 250, 114);
  DBComboBox2->SetSorted(true);
  // These names are stored in the row and compared literally in Comparacao. A name added here
  // without a branch there makes MontaLinhas throw, and one longer than 15 characters would not
  // fit the OPERADOR column.
  for (const char* op : {"CONTENDO", "DENTRO", "DIFERENTE", "ENTRE", "FINALIZADO", "IGUAL", "INICIADO", "MAIOR",
                         "MAIOR IGUAL", "MENOR", "MENOR IGUAL", "NULO"})
    DBComboBox2->Items()->Add(QString::fromLatin1(op));
  const auto edit = [this](const char* name, const char* campo, int left) {
    auto* e = new TDBEdit(this);
    e->SetName(QString::fromLatin1(name));
    e->SetParent(Panel_Linha);
    e->SetBounds(left, 4, 106, 21);
    e->SetDataSource(DS_Criterio.get());
    e->SetDataField(QString::fromLatin1(campo));
    return e;
  };
  DBEdit1 = edit("DBEdit1", "VALOR1", 370);
  DBEdit2 = edit("DBEdit2", "VALOR2", 480);

  DBCtrlGrid1 = new TDBGrid(this);
  DBCtrlGrid1->SetName(QStringLiteral("DBCtrlGrid1"));
  DBCtrlGrid1->SetParent(this);
  DBCtrlGrid1->SetAlign(alClient);
  DBCtrlGrid1->SetReadOnly(true);
  DBCtrlGrid1->SetDataSource(DS_Criterio.get());

  B_OK->OnClick = [this](TObject* s) { B_OKClick(s); };
  B_Cancela->OnClick = [this](TObject* s) { B_CancelaClick(s); };
  DBEdit1->OnClick = [this](TObject* s) { DBEdit1Click(s); };
  DBEdit2->OnClick = [this](TObject* s) { DBEdit2Click(s); };
  DBEdit2->OnDblClick = [this](TObject* s) { DBEdit2Click(s); };
  // Entering by keyboard must refresh the read-only state too, because the operator may have
  // changed since the last click.
  DBEdit2->OnEnter = [this](TObject* s) { DBEdit2Click(s); };
  DoCreate();
}

// DS_Criterio is a member and is destroyed before the TForm base, which frees the controls.
// Cutting the links here keeps the controls from reaching a data source that is already gone.
TF_FiltroGlobal2::~TF_FiltroGlobal2() {
  // The controls go with the form's components; they must not outlive their source.
  DBCtrlGrid1->SetDataSource(nullptr);
  for (TDataAware* c : std::initializer_list<TDataAware*>{DBComboBox3, DBComboBox1, DBComboBox2, DBEdit1, DBEdit2})
    c->SetDataSource(nullptr);
}

// Gives a new row its starting values. Setting OPERADOR fires its OnChange, so DBComboBox2Change
// also runs at this point; the row is already in insert state and needs no Edit call.
void TF_FiltroGlobal2::Q_CriterioAfterInsert() {
  CampoFiltroGlobal2(*Q_Criterio, "CONECTOR")->SetAsString(QStringLiteral("E"));
  CampoFiltroGlobal2(*Q_Criterio, "OPERADOR")->SetAsString(QStringLiteral("IGUAL"));
  // The first field of the filtered query is used just when the combo shows no field.
  if (DBComboBox1->Text().isEmpty()) CampoFiltroGlobal2(*Q_Criterio, "CAMPO")->SetAsString(CampoDefault);
}

namespace {

// An empty name stands for a closed query. It equals neither NULO nor ENTRE, so the edit handlers
// then leave DBEdit1 writable and make DBEdit2 read-only.
QString Operador(TQuery& q) { return q.Active() ? CampoFiltroGlobal2(q, "OPERADOR")->AsString() : QString(); }

}  // namespace

// Drops values the new operator does not use. Going from ENTRE with 1 and 9 to IGUAL keeps 1 and
// clears 9; going to NULO clears both. Clearing a value does not touch OPERADOR, so the handler
// does not trigger itself.
void TF_FiltroGlobal2::DBComboBox2Change(TObject*) {
  if (!Q_Criterio->Active()) return;
  if (Q_Criterio->State() == dsBrowse) {
    if (Q_Criterio->IsEmpty()) return;
    // Fields can be changed only in edit or insert state, so a row that is merely being browsed is
    // put into edit first.
    Q_Criterio->Edit();
  }
  const QString op = Operador(*Q_Criterio);
  if (op == kNulo) CampoFiltroGlobal2(*Q_Criterio, "VALOR1")->Clear();
  if (op != kEntre) CampoFiltroGlobal2(*Q_Criterio, "VALOR2")->Clear();
}

void TF_FiltroGlobal2::DBEdit1Click(TObject*) { DBEdit1->SetReadOnly(Operador(*Q_Criterio) == kNulo); }

void TF_FiltroGlobal2::DBEdit2Click(TObject*) { DBEdit2->SetReadOnly(Operador(*Q_Criterio) != kEntre); }

// Only closes the form. The rows are read and tested in Filtro once ShowModal returns, so an
// invalid criterion is reported after the dialog has closed.
void TF_FiltroGlobal2::B_OKClick(TObject*) {
  SetModalResult(mrOk);
}

void TF_FiltroGlobal2::B_CancelaClick(TObject*) { SetModalResult(mrCancel); }

// Expects `criterios` open with its edits posted, and leaves it past the last row. Without rows
// the result has no marker and no WHERE, and `temCriterio` stays false.
QStringList TF_FiltroGlobal2::MontaLinhas(const QStringList& kept, TQuery& criterios, TQuery& tabela,
                                          QStringList& ordem, bool& temCriterio) {
  QStringList linhas = kept;
  ordem.clear();
  if (const int o = UltimaLinha(linhas, filtro::MarcadorOrderBy); o >= 0) {
    ordem = linhas.mid(o);
    linhas = linhas.mid(0, o);
  }
  if (const int w = UltimaLinha(linhas, filtro::MarcadorWhere); w >= 0) linhas = linhas.mid(0, w);

  temCriterio = false;
  criterios.First();
  while (!criterios.Eof()) {
    if (!temCriterio) {
      // The marker gets a line of its own so that UltimaLinha can find it when the statement is
      // filtered again.
      linhas << filtro::MarcadorWhere << QStringLiteral("WHERE ");
    }
    const QString conector = CampoFiltroGlobal2(criterios, "CONECTOR")->AsString();
    const QString campo = CampoFiltroGlobal2(criterios, "CAMPO")->AsString().trimmed();
    const QString operador = CampoFiltroGlobal2(criterios, "OPERADOR")->AsString();
    // The kind comes from the column of the filtered query, because the criterion row stores its
    // values as text whatever the column is.
    const filtro::Tipo tipo = filtro::TipoDoCampo(tabela.FindField(campo));
    QString comparacao;
    if (!Comparacao(operador, tipo, CampoFiltroGlobal2(criterios, "VALOR1")->AsString().trimmed(),
                    CampoFiltroGlobal2(criterios, "VALOR2")->AsString().trimmed(), comparacao))
      throw EDatabaseError(QStringLiteral("Operador desconhecido: ") + operador);
    // The first row's connector is ignored, and any connector other than OU counts as AND. A
    // second row with OU, ID, MAIOR and 5 on a numeric column gives OR "ID" > 5.
    const QString ligacao = !temCriterio ? QString()
                            : conector == QLatin1String("OU") ? QStringLiteral("OR")
                                                              : QStringLiteral("AND");
    linhas << ligacao + QStringLiteral("  ") + filtro::Identificador(campo) + QLatin1Char(' ') + comparacao;
    temCriterio = true;
    criterios.Next();
  }
  return linhas;
}

// OK becomes true only when MTable was reopened with the new statement. After Cancel or a failed
// test MTable keeps its statement and stays as it was.
void TF_FiltroGlobal2::Filtro(TQuery*& MTable) {
  DBComboBox1->Items()->Clear();
  for (TField* f : MTable->Fields()) DBComboBox1->Items()->Add(f->FieldName());
  CampoDefault = MTable->FieldCount() > 0 ? MTable->Fields()[0]->FieldName() : QString();
  ParametersValues.clear();
  // Saved now because the values are needed twice later: for QryTeste, which has parameters of its
  // own, and for MTable after its text has been replaced.
  for (const TParam& p : MTable->Params()) ParametersValues.push_back(p.Value());
  const QStringList kept = MTable->SQL().ToQStringList();
  // Opened only when closed, so rows entered in an earlier call on the same form are offered
  // again.
  if (!Q_Criterio->Active()) Q_Criterio->Open();
  Q_Criterio->First();
  OK = false;

  // Empties the saved values on every way out of the function, including the early returns and the
  // exceptions.
  struct Limpa {
    std::vector<Variant>& v;
    ~Limpa() { v.clear(); }
  } limpa{ParametersValues};

  if (ShowModal() != mrOk) {
    OK = false;
    return;
  }
  OK = false;
  // Moves text still sitting in the focused control into the record; CheckBrowseMode then posts
  // the row. MontaLinhas would otherwise miss the last thing typed.
  if (Q_Criterio->State() == dsEdit || Q_Criterio->State() == dsInsert) Q_Criterio->UpdateRecord();
  Q_Criterio->CheckBrowseMode();

  QStringList ordem;
  bool temCriterio = false;
  QStringList linhas;
  try {
    linhas = MontaLinhas(kept, *Q_Criterio, *MTable, ordem, temCriterio);
  } catch (const EAbort&) {
    // EAbort means ValorInvalido has already shown its box, so it goes on to the caller. This
    // handler has to stand before the general one, which would show another message.
    throw;
  } catch (const std::exception&) {
    MessageDlg(QStringLiteral("Erro no Critério de Seleção!"), mtError, mbOK);
    return;
  }

  // Values are put back by position, stopping at the shorter of the two lists. This must run after
  // the statement text is set and before the query opens.
  const auto parametros = [this](TQuery& q) {
    TParams& ps = q.Params();
    for (int i = 0; i < ps.Count() && i < int(ParametersValues.size()); ++i) ps[i].SetValue(ParametersValues[size_t(i)]);
  };
  bool passou = false;
  QryTeste->Close();
  QryTeste->SQL().Clear();
  for (const QString& l : linhas) QryTeste->SQL().Add(l);
  // MontaLinhas writes a WHERE only when there is a criterion, so the extra condition either
  // continues it or starts one.
  QryTeste->SQL().Add(temCriterio ? QStringLiteral("AND 1 = 0") : QStringLiteral("WHERE 1 = 0"));
  try {
    parametros(*QryTeste);
    QryTeste->Open();
    passou = QryTeste->Active();
  } catch (const std::exception&) {
    // A statement the database rejects is an expected outcome of the test, so the exception
    // becomes the same message as a criterion error.
    passou = false;
  }
  QryTeste->Close();

  if (!passou) {
    MessageDlg(QStringLiteral("Erro no Critério de Seleção!"), mtError, mbOK);
    return;
  }
  // MTable is touched only from here on, after the test has passed.
  MTable->Close();
  MTable->SQL().Clear();
  // `ordem` still begins with its marker line, so the next call can separate it again.
  for (const QString& l : linhas + ordem) MTable->SQL().Add(l);
  parametros(*MTable);
  MTable->Open();
  // Set last, so an exception from Open leaves it false.
  OK = true;
}
