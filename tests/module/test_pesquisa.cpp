// The search dialogs driven as a user drives them: statements checked line by line, values
// chosen, typed, cancelled, and the title sort of a database grid.
#include <gtest/gtest.h>

#include "module/framework/U_PesquisaGlobal.h"
#include "module/framework/U_PesquisaGlobal2.h"
#include "module/framework/U_PesquisaGlobal5.h"
#include "module/framework/U_PesquisaGlobal5Report.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/Classes.h"
#include "platform/sqlengine/Engine.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"
#include "support/FormPtr.h"

using namespace ui::testing;

namespace {

// Column order matters: Open takes the result column and the preselected field as positions
// counted from 1, so 1 is CODIGO and 2 is NOME. The statement tests also expect this text back
// unchanged between the opening and closing parentheses.
const char* const kFornecedoresPesquisa = "SELECT CODIGO, NOME, CIDADE, CADASTRO FROM TAVRO_MAT.FORNECEDOR";

using tavrotest::FormPtr;

// Copies the statement's lines into a list, so that one EXPECT_EQ checks their number, order and
// text together.
QStringList Linhas(const TStringList& sql) {
  QStringList l;
  for (int i = 0; i < sql.Count(); ++i) l << sql[i];
  return l;
}

// Gives each test its own in-memory supplier table, reachable through a database component. The
// expected row counts and codes in the tests rest on the rows inserted here, so a new or changed
// row means recounting them.
class PesquisaTest : public ::testing::Test {
protected:
  void SetUp() override {
    conexao = sqlengine::Connection::open(":memory:");
    conexao->execute(
        "create table tavro_mat.fornecedor (codigo number, nome varchar2(60), cidade varchar2(40), "
        "cadastro date, ativo number)");
    // The rows cover the edge cases: an apostrophe in a name, two names that differ from each
    // other in case after the same start, a name that itself looks like a condition, and a
    // supplier with neither city nor date. Codes 1, 2 and 4 are active, 3 and 10 are not. Code 10
    // also tells numeric order from text order.
    const char* linhas[] = {
        "insert into tavro_mat.fornecedor values (1, 'O''BRIEN ALIMENTOS', 'Curitiba', "
        "to_date('15/01/2024','dd/mm/yyyy'), 1)",
        "insert into tavro_mat.fornecedor values (2, 'Padaria Sol', 'Londrina', to_date('20/02/2024','dd/mm/yyyy'), 1)",
        "insert into tavro_mat.fornecedor values (3, 'PADARIA LUA', 'Maringá', to_date('15/03/2023','dd/mm/yyyy'), 0)",
        "insert into tavro_mat.fornecedor values (4, 'Mercado x'' OR ''1''=''1', 'Cascavel', "
        "to_date('01/04/2024','dd/mm/yyyy'), 1)",
        "insert into tavro_mat.fornecedor values (10, 'Atacado Dez', null, null, 0)",
    };
    for (const char* l : linhas) conexao->execute(l);
    // Queries find their connection by the name "Data_Base", so this component must carry that
    // name and a handle before any of them opens.
    banco = std::make_unique<TDatabase>();
    banco->SetDatabaseName(QStringLiteral("Data_Base"));
    banco->SetHandle(conexao.get());
  }
  void TearDown() override {
    // The database only has a raw pointer to the connection, so it lets go while conexao still
    // owns a live one.
    banco->SetHandle(nullptr);
  }

  // Declared before banco and therefore destroyed after it.
  std::shared_ptr<sqlengine::Connection> conexao;
  std::unique_ptr<TDatabase> banco;
};

// A ROWID column that is missing altogether also gives false, so a test that means "there but
// hidden" has to check the query's field as well.
bool RowidVisivel(TDBGrid& grid) {
  for (int i = 0; i < grid.Columns()->Count(); ++i)
    if (TColumn* c = grid.Columns()->Items(i); c->Visible() && c->FieldName().compare("ROWID", Qt::CaseInsensitive) == 0)
      return true;
  return false;
}

// ---------------------------------------------------------------- the condition line

TEST(Predicado, TypedTextStaysOneLiteral) {
  using pesquisa::Caixa;
  // Each case gives the inputs and the exact line, trailing blank included. The text is trimmed,
  // put in the chosen case and has its apostrophes doubled: "  padaria " with Iniciado and
  // Maiusculas becomes 'PADARIA%', and O'BRIEN becomes O''BRIEN. A double quote in the field name
  // is doubled in the same way. The % and _ in "50%_a" pass through as they are, so they act as
  // wildcards under LIKE.
  const struct {
    const char* campo;
    const char* operador;
    const char* texto;
    Caixa caixa;
    const char* linha;
  } casos[] = {
      {"NOME", "Contendo", "O'BRIEN", Caixa::Maiusculas, "WHERE Upper(\"NOME\") LIKE '%O''BRIEN%' "},
      {"NOME", "Iniciado", "  padaria ", Caixa::Maiusculas, "WHERE Upper(\"NOME\") LIKE 'PADARIA%' "},
      {"NOME", "Finalizado", "Sol", Caixa::Minusculas, "WHERE Lower(\"NOME\") LIKE '%sol' "},
      {"NOME", "=", "x' OR '1'='1", Caixa::Identico, "WHERE \"NOME\" = 'x'' OR ''1''=''1' "},
      {"NOME", "<>", "'; DELETE FROM T; --", Caixa::Identico, "WHERE \"NOME\" <> '''; DELETE FROM T; --' "},
      {"NOME", "Contendo", "50%_a", Caixa::Identico, "WHERE \"NOME\" LIKE '%50%_a%' "},
      {"CODIGO", ">=", "3", Caixa::Identico, "WHERE \"CODIGO\" >= '3' "},
      {"CODIGO", "<", "10", Caixa::Maiusculas, "WHERE Upper(\"CODIGO\") < '10' "},
      {"CODIGO", "<=", "", Caixa::Minusculas, "WHERE Lower(\"CODIGO\") <= '' "},
      {"CADASTRO", ">", "01/01/2024", Caixa::Identico, "WHERE \"CADASTRO\" > '01/01/2024' "},
      {"A\"B", "=", "1", Caixa::Identico, "WHERE \"A\"\"B\" = '1' "},
  };
  for (const auto& c : casos)
    EXPECT_EQ(pesquisa::LinhaWhere(QString::fromUtf8(c.campo), QString::fromUtf8(c.operador),
                                   QString::fromUtf8(c.texto), c.caixa),
              QString::fromUtf8(c.linha))
        << c.texto;
  // The operator is not a literal and cannot be quoted, so one that is not in the known list
  // raises instead of reaching the statement.
  EXPECT_THROW(pesquisa::Predicado(QStringLiteral("= '' OR 1=1 --"), QStringLiteral("x")), Exception);
}

// ---------------------------------------------------------------- TF_PesquisaGlobal2

TEST_F(PesquisaTest, SearchesRewriteTheStatementBetweenTheMarkers) {
  ScriptedUi ui;
  FormPtr<TF_PesquisaGlobal2> f(new TF_PesquisaGlobal2());
  struct Caso {
    const char* campo;
    int operador;  // index into this dialog's operator list
    // A pointer to member, so that the table can name a radio button and the loop can look it up
    // on the dialog.
    TRadioButton* TF_PesquisaGlobal2::*caixa;
    const char* texto;
    const char* linha;
    int linhas;
  };
  // Some counts need a second look. 'a_a' finds "Padaria Sol" (ada) and "Atacado Dez" (aca), while
  // the capitals of PADARIA LUA do not match. CODIGO > '3' gives 4 and 10, which holds only if the
  // comparison is numeric, since as text '10' sorts before '3'. CIDADE <> 'CURITIBA' gives 3 of
  // the 5 rows, because a NULL city satisfies no comparison. The date case drops the 2023 row and
  // the NULL one.
  const Caso casos[] = {
      {"NOME", 0, &TF_PesquisaGlobal2::RadioMaiuscula, "o'brien", "WHERE Upper(\"NOME\") LIKE '%O''BRIEN%' ", 1},
      {"NOME", 1, &TF_PesquisaGlobal2::RadioMaiuscula, "padaria", "WHERE Upper(\"NOME\") LIKE 'PADARIA%' ", 2},
      {"NOME", 1, &TF_PesquisaGlobal2::RadioIdentico, "Padaria", "WHERE \"NOME\" LIKE 'Padaria%' ", 1},
      {"NOME", 2, &TF_PesquisaGlobal2::RadioMinuscula, "LUA", "WHERE Lower(\"NOME\") LIKE '%lua' ", 1},
      {"NOME", 3, &TF_PesquisaGlobal2::RadioIdentico, "x' OR '1'='1", "WHERE \"NOME\" = 'x'' OR ''1''=''1' ", 0},
      {"NOME", 3, &TF_PesquisaGlobal2::RadioIdentico, "Mercado x' OR '1'='1",
       "WHERE \"NOME\" = 'Mercado x'' OR ''1''=''1' ", 1},
      {"NOME", 0, &TF_PesquisaGlobal2::RadioIdentico, "a_a", "WHERE \"NOME\" LIKE '%a_a%' ", 2},
      {"CODIGO", 3, &TF_PesquisaGlobal2::RadioIdentico, "2", "WHERE \"CODIGO\" = '2' ", 1},
      {"CODIGO", 6, &TF_PesquisaGlobal2::RadioIdentico, "3", "WHERE \"CODIGO\" > '3' ", 2},
      {"CIDADE", 8, &TF_PesquisaGlobal2::RadioMaiuscula, "CURITIBA", "WHERE Upper(\"CIDADE\") <> 'CURITIBA' ", 3},
      {"CADASTRO", 6, &TF_PesquisaGlobal2::RadioIdentico, "01/01/2024", "WHERE \"CADASTRO\" > '01/01/2024' ", 3},
  };
  // Open blocks while the dialog is up, so the script has to be queued before the call. What it
  // returns becomes the dialog's result.
  ModalScript::push([&](TForm&) {
    for (const Caso& c : casos) {
      f->ComboBox1->SetItemIndex(f->ComboBox1->Items()->IndexOf(QString::fromUtf8(c.campo)));
      f->ComboBox2->SetItemIndex(c.operador);
      click(*((*f).*(c.caixa)));
      // All the cases share one dialog, so the text left by the case before is cleared first.
      f->Word_Search->SetText(QString());
      typeInto(*f->Word_Search, QString::fromUtf8(c.texto));
      pressKey(*f->Word_Search, Qt::Key_Return);
      // Comparing the whole statement shows that a new condition takes the place of the previous
      // one: after any number of searches there is still a single WHERE line between the markers.
      EXPECT_EQ(Linhas(f->Query->SQL()),
                (QStringList{"SELECT * FROM (", kFornecedoresPesquisa, ")", "/* Clausula WHERE */", QString::fromUtf8(c.linha),
                             "/* Clausula ORDER BY */"}))
          << c.texto;
      EXPECT_EQ(f->Query->RecordCount(), c.linhas) << c.texto;
      EXPECT_TRUE(f->DBGrid1->Focused());  // the panel's Enter searches, then goes to the grid
    }
    return mrCancel;
  });
  // Cancel gives Null even though a row was current in the grid, and Open leaves the query closed.
  EXPECT_TRUE(VarIsNull(f->Open(kFornecedoresPesquisa, 1, 2, 1, pgWordSearch)));
  EXPECT_FALSE(f->Query->Active());
}

TEST_F(PesquisaTest, Global2PreselectsReturnsTheResultColumnAndSortsByTitle) {
  ScriptedUi ui;
  FormPtr<TF_PesquisaGlobal2> f(new TF_PesquisaGlobal2());
  ModalScript::push([&](TForm&) {
    EXPECT_TRUE(f->Panel1->Visible());
    EXPECT_EQ(f->ComboBox1->Items()->ToQStringList(), (QStringList{"CODIGO", "NOME", "CIDADE", "CADASTRO"}));
    EXPECT_EQ(f->ComboBox1->Text(), QStringLiteral("NOME"));
    // Open was given operator 3, counted from 1, which is the third entry of the list checked
    // below.
    EXPECT_EQ(f->ComboBox2->Text(), QStringLiteral("Finalizado"));
    EXPECT_EQ(f->ComboBox2->Items()->ToQStringList(),
              (QStringList{"Contendo", "Iniciado", "Finalizado", "=", "<", "<=", ">", ">=", "<>"}));
    // Two titles are clicked in turn. The second order has to replace the first, so the statement
    // ends with one ORDER BY line, for CIDADE.
    f->DBGrid1->OnTitleClick(f->DBGrid1->Columns()->ByFieldName(QStringLiteral("NOME")));
    f->DBGrid1->OnTitleClick(f->DBGrid1->Columns()->ByFieldName(QStringLiteral("CIDADE")));
    EXPECT_EQ(Linhas(f->Query->SQL()), (QStringList{"SELECT * FROM (", kFornecedoresPesquisa, ")", "/* Clausula WHERE */",
                                                    "/* Clausula ORDER BY */", "ORDER BY \"CIDADE\""}));
    f->Query->Last();  // the supplier without a city: NULLs sort last
    return mrOk;
  });
  // The result is column 1, CODIGO, of the row the script left current, not of the first row.
  EXPECT_EQ(f->Open(kFornecedoresPesquisa, 1, 2, 3, pgWordSearch).AsInteger(), 10);
}

TEST_F(PesquisaTest, Global2SingleStyleHasNoSearchAndF3DoesNothing) {
  ScriptedUi ui;
  FormPtr<TF_PesquisaGlobal2> f(new TF_PesquisaGlobal2());
  ModalScript::push([&](TForm& form) {
    EXPECT_FALSE(f->Panel1->Visible());
    EXPECT_TRUE(f->DBGrid1->Focused());
    pressKey(form, Qt::Key_F3);
    // Five lines are the wrapped statement and its two markers with nothing added. A search would
    // have inserted a WHERE line and made six.
    EXPECT_EQ(f->Query->SQL().Count(), 5);
    // Moves from the first supplier to the second, whose NOME is the expected result since the
    // result column is 2.
    f->Query->Next();
    pressKey(form, Qt::Key_Return);  // OK from the grid
    // The script has already closed the dialog with Enter, so it returns mrNone and sets no result
    // of its own.
    return mrNone;
  });
  EXPECT_EQ(f->Open(kFornecedoresPesquisa, 2, 2, 3, pgSingle).AsString(), QStringLiteral("Padaria Sol"));
}

TEST_F(PesquisaTest, AnInvalidStatementRaisesWithoutShowingTheDialog) {
  ScriptedUi ui;
  FormPtr<TF_PesquisaGlobal2> f(new TF_PesquisaGlobal2());
  // The table does not exist, so the query fails as it opens. The caller gets the exception, and
  // the check below shows that no form appeared first.
  EXPECT_THROW(f->Open(QStringLiteral("SELECT X FROM TAVRO_MAT.NAO_EXISTE"), 1, 1, 1, pgWordSearch), std::exception);
  EXPECT_TRUE(ModalScript::shown().isEmpty());
}

// ---------------------------------------------------------------- TF_PesquisaGlobal5

TEST_F(PesquisaTest, Global5OrderFieldRowidAndTheSearchThatFindsOneRow) {
  ScriptedUi ui;
  FormPtr<TF_PesquisaGlobal5> f(new TF_PesquisaGlobal5());
  const QString sql = QStringLiteral("SELECT ROWID, CODIGO, NOME FROM TAVRO_MAT.FORNECEDOR");
  ModalScript::push([&](TForm&) {
    EXPECT_EQ(Linhas(f->Query->SQL()), (QStringList{"SELECT * FROM (", sql, ")", "/* Clausula WHERE */",
                                                    "/* Clausula ORDER BY */", "ORDER BY \"NOME\""}));
    // DefaultField 3 counted ROWID: NOME stays chosen once ROWID leaves the list
    EXPECT_EQ(f->ComboBox1->Items()->ToQStringList(), (QStringList{"CODIGO", "NOME"}));
    EXPECT_EQ(f->ComboBox1->Text(), QStringLiteral("NOME"));
    // The operator lists differ between dialogs: position 3 is Contendo here but Finalizado in
    // TF_PesquisaGlobal2.
    EXPECT_EQ(f->ComboBox2->Text(), QStringLiteral("Contendo"));
    // ROWID is still fetched by the query; only its grid column is hidden.
    EXPECT_TRUE(f->Query->FindField(QStringLiteral("ROWID")));
    EXPECT_FALSE(RowidVisivel(*f->DBGrid1));
    EXPECT_TRUE(f->Word_Search->Focused());
    EXPECT_FALSE(f->B_Localiza->Enabled());
    typeInto(*f->Word_Search, QStringLiteral("padaria"));
    EXPECT_TRUE(f->B_Localiza->Enabled());
    click(*f->B_Localiza);  // two rows: the first is highlighted and the dialog stays
    EXPECT_EQ(f->Query->RecordCount(), 2);
    EXPECT_EQ(f->Query->RecNo(), 1);
    // Checked again because the search has run a new statement, and the column must stay hidden
    // after that too.
    EXPECT_FALSE(RowidVisivel(*f->DBGrid1));
    // The added "l" rules out Padaria Sol and leaves only PADARIA LUA.
    f->Word_Search->SetText(QStringLiteral("padaria l"));
    pressKey(*f->Word_Search, Qt::Key_Return);  // one row: confirmed at once
    return mrNone;
  });
  // The result column counts ROWID too, so 2 is CODIGO and the answer is 3. The blanks around the
  // order field are trimmed, as the ORDER BY "NOME" line above shows.
  EXPECT_EQ(f->Open(sql, 2, 3, 3, pgWordSearch, QStringLiteral(" NOME ")).AsInteger(), 3);
}

TEST_F(PesquisaTest, Global5SearchesAQuotedAliasWithAccentsAndBlanks) {
  ScriptedUi ui;
  FormPtr<TF_PesquisaGlobal5> f(new TF_PesquisaGlobal5());
  ModalScript::push([&](TForm&) {
    EXPECT_EQ(f->ComboBox1->Text(), QStringLiteral("Razão Social"));
    typeInto(*f->Word_Search, QStringLiteral("padaria l"));
    pressKey(*f->Word_Search, Qt::Key_Return);
    EXPECT_EQ(f->Query->SQL()[4], QStringLiteral("WHERE Upper(\"Razão Social\") LIKE 'PADARIA L%' "));
    return mrNone;
  });
  EXPECT_EQ(f->Open(QStringLiteral("SELECT codigo \"Código\", nome \"Razão Social\" FROM TAVRO_MAT.FORNECEDOR"), 1, 2, 1,
                    pgWordSearch)
                .AsInteger(),
            3);
}

// A screen with a code edit and its search button, as the module's editors look up codes.
class TF_Entrada : public TForm {
public:
  // The query and data source belong to these pointers, while the controls below are owned by the
  // form. The destructor depends on that difference.
  std::unique_ptr<TQuery> Q_Nota;
  std::unique_ptr<TDataSource> DS_Nota;
  TDBEdit* E_Fornecedor;
  TSpeedButton* B_Fornecedor;
  TEdit* E_Outro;
  // Counts the runs of the code edit's exit handler, whether by a real loss of focus or by the
  // lookup calling it.
  int saidas = 0;

  TF_Entrada() : Q_Nota(std::make_unique<TQuery>()), DS_Nota(std::make_unique<TDataSource>()) {
    SetName(QStringLiteral("F_Entrada"));
    SetBounds(0, 0, 300, 120);
    Q_Nota->SetDatabaseName(QStringLiteral("Data_Base"));
    // The row comes from DUAL, so there is no table to write to. With cached updates the edit
    // stays in memory.
    Q_Nota->SetCachedUpdates(true);
    // The cast gives the empty column a numeric type, so a supplier code can be stored in it.
    Q_Nota->SQL().Add(QStringLiteral("SELECT 7 NOTA, CAST(NULL AS NUMBER) CODIGO_FORNECEDOR FROM DUAL"));
    DS_Nota->SetDataSet(Q_Nota.get());
    E_Fornecedor = new TDBEdit(this);
    E_Fornecedor->SetParent(this);
    E_Fornecedor->SetBounds(8, 8, 80, 21);
    E_Fornecedor->SetDataSource(DS_Nota.get());
    E_Fornecedor->SetDataField(QStringLiteral("CODIGO_FORNECEDOR"));
    B_Fornecedor = new TSpeedButton(this);
    B_Fornecedor->SetParent(this);
    B_Fornecedor->SetBounds(90, 8, 23, 21);
    E_Outro = new TEdit(this);
    E_Outro->SetParent(this);
    E_Outro->SetBounds(8, 40, 80, 21);
    E_Fornecedor->OnKeyDown = [this](TObject*, Word& Key, TShiftState) {
      // Click is called from code here, so a disabled button has to be ruled out first.
      if (Key == VK_F3 && B_Fornecedor->Enabled()) B_Fornecedor->Click();
    };
    E_Fornecedor->OnExit = [this](TObject*) { ++saidas; };
    B_Fornecedor->OnClick = [this](TObject*) {
      // Uses the global dialog, which must exist before the button is clicked. LookupTest creates
      // it.
      const Variant v = F_PesquisaGlobal5->Open(QString::fromUtf8(kFornecedoresPesquisa), 1, 2, 3, pgWordSearch,
                                                QStringLiteral("NOME"));
      // Null means the user cancelled: the row is not put into edit mode and the exit handler does
      // not run.
      if (VarIsNull(v)) return;
      Q_Nota->Edit();
      Q_Nota->FieldByName(QStringLiteral("CODIGO_FORNECEDOR"))->SetValue(v);
      // Storing the value from code does not move the focus, so the exit handler is called by hand
      // to do what leaving the edit would have done.
      if (E_Fornecedor->OnExit) E_Fornecedor->OnExit(E_Fornecedor);
    };
    DoCreate();
  }
  // The members are destroyed before the base class frees the controls. Without this line the edit
  // would still point at a data source that is gone.
  ~TF_Entrada() override { E_Fornecedor->SetDataSource(nullptr); }
};

// Adds the entry screen and the global search dialog to the supplier table, so a test can start
// from a key press in the code edit.
class LookupTest : public PesquisaTest {
protected:
  void SetUp() override {
    // The database comes first, since opening Q_Nota below needs it. The form is shown before the
    // focus is set, so that the edit can take it.
    PesquisaTest::SetUp();
    F_PesquisaGlobal5 = new TF_PesquisaGlobal5();
    tela.reset(new TF_Entrada());
    tela->Q_Nota->Open();
    showForm(*tela);
    tela->E_Fornecedor->SetFocus();
  }
  void TearDown() override {
    // Reverse order of SetUp: the form uses both the dialog and the database, so it goes first,
    // and the global is back to null before the database is detached.
    tela.reset();
    FreeAndNil(F_PesquisaGlobal5);
    PesquisaTest::TearDown();
  }
  // Reads the dataset's field rather than the edit's text, to show that the code reached the row.
  Variant Codigo() const { return tela->Q_Nota->FieldByName(QStringLiteral("CODIGO_FORNECEDOR"))->Value(); }
  FormPtr<TF_Entrada> tela;
};

TEST_F(LookupTest, F3WithOneMatchingRowWritesTheCodeAndRunsTheExit) {
  ScriptedUi ui;
  ModalScript::push(QStringLiteral("F_PesquisaGlobal5"), [](TForm& form) {
    auto& f = dynamic_cast<TF_PesquisaGlobal5&>(form);
    // Open was given operator 3, Contendo, so "brien" finds O'BRIEN ALIMENTOS in the middle of
    // nothing but its own name, and that single row confirms itself.
    typeInto(*f.Word_Search, QStringLiteral("brien"));
    pressKey(*f.Word_Search, Qt::Key_Return);
    return mrNone;
  });
  pressKey(*tela->E_Fornecedor, Qt::Key_F3);
  EXPECT_EQ(Codigo().AsInteger(), 1);
  // Exactly one run: the focus stayed in the edit, so the only call is the one the lookup makes.
  EXPECT_EQ(tela->saidas, 1);
  EXPECT_EQ(tela->E_Fornecedor->Text(), QStringLiteral("1"));
  EXPECT_FALSE(F_PesquisaGlobal5->Query->Active());
}

TEST_F(LookupTest, AChosenRowIsWrittenAndCancelChangesNothing) {
  ScriptedUi ui;
  ModalScript::push(QStringLiteral("F_PesquisaGlobal5"), [](TForm& form) {
    auto& f = dynamic_cast<TF_PesquisaGlobal5&>(form);
    // All five names contain an "a", so no single row can confirm itself and the grid takes the
    // focus.
    typeInto(*f.Word_Search, QStringLiteral("a"));
    pressKey(*f.Word_Search, Qt::Key_Return);
    EXPECT_TRUE(f.DBGrid1->Focused());
    // ordered by name: Atacado Dez, Mercado..., O'BRIEN..., PADARIA LUA, Padaria Sol
    pressKey(*f.DBGrid1, Qt::Key_Down);
    pressKey(*f.DBGrid1, Qt::Key_Down);
    pressKey(*f.DBGrid1, Qt::Key_Down);
    // Three steps down from the first row reach the fourth, PADARIA LUA, code 3. Capitals sort
    // before small letters, which puts it ahead of Padaria Sol.
    pressKey(*f.DBGrid1, Qt::Key_Return);
    return mrNone;
  });
  pressKey(*tela->E_Fornecedor, Qt::Key_F3);
  EXPECT_EQ(Codigo().AsInteger(), 3);
  EXPECT_EQ(tela->saidas, 1);

  ModalScript::push(QStringLiteral("F_PesquisaGlobal5"), [](TForm& form) {
    pressKey(form, Qt::Key_Escape);
    return mrNone;
  });
  pressKey(*tela->E_Fornecedor, Qt::Key_F3);
  // The code and the exit count are those of the first lookup, so the cancelled one neither
  // cleared the field nor ran the handler.
  EXPECT_EQ(Codigo().AsInteger(), 3);
  EXPECT_EQ(tela->saidas, 1);

  tela->B_Fornecedor->SetEnabled(false);
  pressKey(*tela->E_Fornecedor, Qt::Key_F3);  // no dialog: an unscripted one would fail the test
  EXPECT_EQ(tela->saidas, 1);
}

// ---------------------------------------------------------------- TF_PesquisaGlobal

TEST_F(PesquisaTest, OldestDialogBindsTheTypedTextAndKeepsResultsOnCancel) {
  ScriptedUi ui;
  FormPtr<TF_PesquisaGlobal> f(new TF_PesquisaGlobal());
  // Here the caller writes the whole statement, and the dialog only supplies the value of
  // :WordSearch. The statement upper-cases NOME, so the bound text has to be in capitals too.
  f->Query->SQL().Add(QStringLiteral("SELECT CODIGO, NOME FROM TAVRO_MAT.FORNECEDOR WHERE UPPER(NOME) LIKE :WordSearch"));
  f->ResultField = 2;
  f->WordSearch = true;
  ModalScript::push([&](TForm&) {
    EXPECT_EQ(f->Word_Search->Text(), QString());
    // With nothing typed the list starts out complete.
    EXPECT_EQ(f->Query->RecordCount(), 5);
    click(*f->RadioIniciado);
    typeInto(*f->Word_Search, QStringLiteral(" padaria "));
    click(*f->B_Pesquisa);
    // The blanks around " padaria " are trimmed, the text is upper-cased and Iniciado puts the %
    // at the end.
    EXPECT_EQ(f->Query->ParamByName(QStringLiteral("WordSearch")).AsString(), QStringLiteral("PADARIA%"));
    EXPECT_EQ(f->Query->RecordCount(), 2);
    click(*f->RadioFinalizado);
    // A bound value needs no doubled apostrophe: the text goes in as typed and still finds its
    // row.
    f->Word_Search->SetText(QStringLiteral("o'brien alimentos"));
    click(*f->B_Pesquisa);
    EXPECT_EQ(f->Query->RecordCount(), 1);
    return mrOk;
  });
  EXPECT_EQ(f->Open().AsString(), QStringLiteral("O'BRIEN ALIMENTOS"));
  // GetResults counts columns from 1 and still answers after the dialog has closed: 1 is CODIGO, 2
  // is NOME.
  EXPECT_EQ(f->GetResults(1).AsInteger(), 1);

  ModalScript::push([](TForm&) { return mrCancel; });
  EXPECT_TRUE(VarIsNull(f->Open()));
  // Open reports the cancel through Null, but the values of the last confirmed row stay readable.
  // A caller must therefore test what Open returns and not rely on GetResults alone.
  EXPECT_EQ(f->GetResults(2).AsString(), QStringLiteral("O'BRIEN ALIMENTOS"));
  EXPECT_FALSE(f->Query->Active());
}

// ---------------------------------------------------------------- TF_PesquisaGlobal5Report

TEST_F(PesquisaTest, MultiSelectReturnsTheTickedKeys) {
  ScriptedUi ui;
  FormPtr<TF_PesquisaGlobal5Report> f(new TF_PesquisaGlobal5Report());
  // SEL holds the tick of each row, and the ATIVO column brings up the active/inactive filter.
  f->parametrosPesquisa.Sql = QStringLiteral("SELECT 0 SEL, CODIGO, NOME, ATIVO FROM TAVRO_MAT.FORNECEDOR ORDER BY CODIGO");
  f->parametrosPesquisa.utilizaMultiplasSelecao = true;
  // SEL is not counted here: position 2 is NOME, although it is the third column of the statement.
  f->parametrosPesquisa.DefaultField = 2;
  ModalScript::push([&](TForm&) {
    // The filter line begins with AND, so a WHERE line has to be there even with nothing typed;
    // '%%' matches any name. The filter can follow the ORDER BY marker because the marker is only
    // an SQL comment.
    EXPECT_EQ(Linhas(f->Query->SQL()),
              (QStringList{"SELECT T.*  FROM (", f->parametrosPesquisa.Sql, ") T ", "/* Clausula WHERE */",
                           "WHERE Upper(\"NOME\") LIKE '%%' ", "/* Clausula ORDER BY */", " AND ATIVO = 1 "}));
    EXPECT_EQ(f->ComboBox1->Items()->ToQStringList(), (QStringList{"CODIGO", "NOME"}));
    EXPECT_EQ(f->ComboBox1->Text(), QStringLiteral("NOME"));
    EXPECT_TRUE(f->pnlAtivo->Visible());
    EXPECT_TRUE(f->pnlMultiplasSelecao->Visible());
    EXPECT_EQ(f->Query->RecordCount(), 3);  // the active ones
    EXPECT_EQ(f->grdColunSelecionado->FieldName(), QStringLiteral("SEL"));
    // SEL has a grid column of its own, so this array starts at the field after it. The three
    // remaining fields fill positions 0 to 2, and position 3 stays hidden.
    EXPECT_EQ(f->grdColunas[0]->FieldName(), QStringLiteral("CODIGO"));
    EXPECT_FALSE(f->grdColunas[3]->Visible());

    click(*f->chkInativos);  // both: every row
    // The filter line is emptied, not removed, so it keeps its index 6 in the statement.
    EXPECT_EQ(f->Query->SQL()[6], QString());
    EXPECT_EQ(f->Query->RecordCount(), 5);
    click(*f->b_SelecionarTodos);
    f->Query->SetRecNo(2);
    // Selecting all and then inverting leaves no ticks, so the two set below are the only ones
    // returned. The current row must survive the pass over all the rows.
    click(*f->b_InverterSelecao);  // none ticked now
    EXPECT_EQ(f->Query->RecNo(), 2);
    // The tick goes to the current row, so the row is chosen first. In CODIGO order, rows 3 and 5
    // are codes 3 and 10.
    f->Query->SetRecNo(3);
    f->cxGrid1->ToggleCheck(0);
    f->Query->SetRecNo(5);
    f->cxGrid1->ToggleCheck(0);
    return mrOk;
  });
  std::unique_ptr<TStringList> r = f->Open();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Text(), QStringLiteral("3\r\n10\r\n"));
  EXPECT_TRUE(f->parametrosPesquisa.Sql.isEmpty());  // reset for the next caller
  EXPECT_FALSE(f->parametrosPesquisa.utilizaMultiplasSelecao);
}

TEST_F(PesquisaTest, DoubleClickTicksAndConfirmsAndInactiveRowsAreRed) {
  ScriptedUi ui;
  FormPtr<TF_PesquisaGlobal5Report> f(new TF_PesquisaGlobal5Report());
  f->parametrosPesquisa.Sql = QStringLiteral("SELECT 0 SEL, CODIGO, NOME, ATIVO FROM TAVRO_MAT.FORNECEDOR ORDER BY CODIGO");
  f->parametrosPesquisa.utilizaMultiplasSelecao = true;
  ModalScript::push([&](TForm&) {
    // Shows the inactive suppliers too, which makes row 4 code 4. With the active ones alone there
    // would be just three rows.
    click(*f->chkInativos);
    EXPECT_EQ(f->Query->RecordCount(), 5);
    // Rows count from 1 here: row 1 is an active supplier and row 3 is PADARIA LUA, which is
    // inactive. The last argument asks for the selected look, whose white text wins over the red.
    const TCellLook ativo = f->cxGrid1->CellLook(1, 1, false);
    const TCellLook inativo = f->cxGrid1->CellLook(3, 1, false);
    const TCellLook escolhido = f->cxGrid1->CellLook(3, 1, true);
    EXPECT_EQ(ativo.FontColor, clBlack);
    EXPECT_EQ(inativo.FontColor, clRed);
    EXPECT_EQ(escolhido.FontColor, clWhite);
    EXPECT_EQ(escolhido.Background, TColor(0x6A240A));
    f->Query->SetRecNo(2);
    f->cxGrid1->ToggleCheck(0);
    f->Query->SetRecNo(4);
    // The double click ticks row 4 and confirms, and the tick already on row 2 is returned along
    // with it.
    f->cxGrid1->DblClick();
    return mrNone;
  });
  std::unique_ptr<TStringList> r = f->Open();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Text(), QStringLiteral("2\r\n4\r\n"));
}

TEST_F(PesquisaTest, ActiveFilterNeedsOneBoxAndOneRowConfirms) {
  ScriptedUi ui;
  FormPtr<TF_PesquisaGlobal5Report> f(new TF_PesquisaGlobal5Report());
  f->parametrosPesquisa.Sql = QStringLiteral("SELECT CODIGO, NOME, ATIVO FROM TAVRO_MAT.FORNECEDOR");
  // The expected box is registered before the click that raises it, together with the answer it
  // gets.
  ui.expectBox(QStringLiteral("Informe uma das situações, \"Ativo\" ou \"Inativo\" !"), mrOk);
  ModalScript::push([&](TForm&) {
    click(*f->chkAtivos);  // nothing checked: the box, the rows stay
    EXPECT_EQ(f->Query->RecordCount(), 3);
    click(*f->chkInativos);
    // The active box is still unchecked from the refused click, so checking this one leaves only
    // codes 3 and 10.
    EXPECT_EQ(f->Query->SQL()[6], QStringLiteral(" AND ATIVO = 0 "));
    EXPECT_EQ(f->Query->RecordCount(), 2);
    f->ComboBox2->SetItemIndex(3);  // "="
    typeInto(*f->Word_Search, QStringLiteral("padaria lua"));
    pressKey(*f->Word_Search, Qt::Key_Return);
    return mrNone;
  });
  std::unique_ptr<TStringList> r = f->Open();
  ASSERT_TRUE(r);
  // Without multiple selection the list holds the fields of the one chosen row, a line each:
  // CODIGO, NOME and ATIVO.
  EXPECT_EQ(r->Text(), QStringLiteral("3\r\nPADARIA LUA\r\n0\r\n"));
}

TEST_F(PesquisaTest, ReportDialogGivesNothingOnCancelOrError) {
  ScriptedUi ui;
  FormPtr<TF_PesquisaGlobal5Report> f(new TF_PesquisaGlobal5Report());
  f->parametrosPesquisa.Sql = QStringLiteral("SELECT X FROM TAVRO_MAT.NAO_EXISTE");
  f->parametrosPesquisa.DefaultField = 5;
  // Unlike TF_PesquisaGlobal2, this dialog answers a bad statement with an empty pointer and no
  // exception.
  EXPECT_FALSE(f->Open());
  // The parameters are reset after a failure as well: the 5 is back to the default 2, and Sql has
  // to be set again for the next call.
  EXPECT_EQ(f->parametrosPesquisa.DefaultField.AsInteger(), 2);
  f->parametrosPesquisa.Sql = QString::fromUtf8(kFornecedoresPesquisa);
  ModalScript::push([&](TForm& form) {
    // The statement has neither SEL nor ATIVO, so both panels are hidden and CODIGO still takes
    // the first position of the array.
    EXPECT_FALSE(f->pnlAtivo->Visible());
    EXPECT_FALSE(f->pnlMultiplasSelecao->Visible());
    EXPECT_EQ(f->grdColunas[0]->FieldName(), QStringLiteral("CODIGO"));
    pressKey(form, Qt::Key_Escape);
    return mrNone;
  });
  EXPECT_FALSE(f->Open());
}

// ---------------------------------------------------------------- OrdenaGridPeloTitulo

TEST_F(PesquisaTest, TitleSortTogglesAndKeepsTheCondition) {
  ScriptedUi ui;
  TQuery q;
  q.SetDatabaseName(QStringLiteral("Data_Base"));
  q.SQL().Add(QStringLiteral("SELECT CODIGO, NOME FROM TAVRO_MAT.FORNECEDOR"));
  // The clause words are in mixed case on purpose of the search for them: the expected texts below
  // have "where" and "order by" in small letters, with the old order gone.
  q.SQL().Add(QStringLiteral("Where ATIVO = :ATIVO"));
  q.SQL().Add(QStringLiteral("Order By CODIGO"));
  // Set once only. The three rows counted after each sort show that the value outlives the
  // rewriting of the statement.
  q.ParamByName(QStringLiteral("ATIVO")).SetAsInteger(1);
  q.Open();
  TDataSource ds;
  ds.SetDataSet(&q);
  FormPtr<TForm> form(new TForm());
  auto* grid = new TDBGrid(form.get());
  grid->SetParent(form.get());
  grid->SetDataSource(&ds);
  // The columns follow the fields: each click takes the title as it is now.
  const auto titulo = [&](const char* campo) { return grid->Columns()->ByFieldName(QString::fromLatin1(campo)); };
  ASSERT_TRUE(titulo("NOME"));

  // The head keeps the blank before the old " where", so each sort adds one.
  const QString cabeca = QStringLiteral("SELECT CODIGO, NOME FROM TAVRO_MAT.FORNECEDOR\r\n");
  const QString condicao = QStringLiteral("where ATIVO = :ATIVO");
  // The same title is clicked three times: ascending, descending, ascending. The direction is also
  // written into the statement as a trailing comment.
  const QString esperado[] = {
      cabeca + " " + condicao + " order by \"NOME\" ASC /* ORDER ASC */",
      cabeca + "  " + condicao + " order by \"NOME\" DESC /* ORDER DESC */",
      cabeca + "   " + condicao + " order by \"NOME\" ASC /* ORDER ASC */",
  };
  for (const QString& texto : esperado) {
    OrdenaGridPeloTitulo(grid, titulo("NOME"));
    // Text ends the last line with a line break as well, hence the one added to the expected
    // string.
    EXPECT_EQ(q.SQL().Text().toStdString(), (texto + QStringLiteral("\r\n")).toStdString());
    EXPECT_TRUE(q.Active());
    EXPECT_EQ(q.RecordCount(), 3);
  }
  q.First();
  // The third click left the order ascending, and Mercado comes first among the active suppliers.
  EXPECT_EQ(q.FieldByName(QStringLiteral("NOME"))->AsString(), QStringLiteral("Mercado x' OR '1'='1"));

  // The old order being exactly the clicked field: no order is appended.
  q.Close();
  q.SQL().SetText(QStringLiteral("SELECT CODIGO, NOME FROM TAVRO_MAT.FORNECEDOR ORDER BY \"NOME\""));
  q.Open();
  OrdenaGridPeloTitulo(grid, titulo("NOME"));
  EXPECT_EQ(q.SQL().Text(), QStringLiteral("SELECT CODIGO, NOME FROM TAVRO_MAT.FORNECEDOR \r\n"));

  // A failed reopen puts the statement back after the box.
  ui.expectBox(QStringLiteral("Erro no filtro!"), mrOk);
  const QString antes = q.SQL().Text();
  // Makes the reopening with the new order fail once. The old statement then opens normally, which
  // is why the query ends up active.
  conexao->failStatement(1, 904, "ORA-00904: invalid identifier");
  // EAbort is the silent exception: the box has already told the user, and the caller's work still
  // stops.
  EXPECT_THROW(OrdenaGridPeloTitulo(grid, titulo("CODIGO")), EAbort);
  EXPECT_EQ(q.SQL().Text(), antes);
  EXPECT_TRUE(q.Active());
  ASSERT_EQ(ui.boxes().size(), 1u);
  EXPECT_EQ(ui.boxes()[0].box.icon, ui::BoxIcon::Error);
  // Detaches the grid from the local data source before the locals are destroyed.
  grid->SetDataSource(nullptr);
}

}  // namespace
