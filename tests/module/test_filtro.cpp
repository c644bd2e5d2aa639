// The filter dialogs as a user drives them: the wrapped statement with its marker lines and
// its "1 = 0" test, the operator buttons, the criteria grid's lines for every operator, and
// typed values that stay literals of their column's kind.
#include <gtest/gtest.h>

#include "module/framework/C_Filter5.h"
#include "module/framework/C_FiltroGlobal.h"
#include "module/framework/C_FiltroGlobal2.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/Classes.h"
#include "platform/sqlengine/Engine.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"
#include "support/FormPtr.h"

using namespace ui::testing;

namespace {

using tavrotest::FormPtr;

// The :ATIVO parameter must be bound before this is opened. With ATIVO = 1 the fixture's table
// gives four rows, and row 5 stays out of each count below.
const QString kInterno = QStringLiteral(
    "SELECT CODIGO, NOME, VALOR, CADASTRO FROM TAVRO_MAT.PRODUTO_FILTRO WHERE ATIVO = :ATIVO");

// Gives each test its own in-memory database, a named TDatabase over it and one query that the
// dialogs read and, in the grid version, rewrite.
class FiltroTest : public ::testing::Test {
protected:
  void SetUp() override {
    conexao = sqlengine::Connection::open(":memory:");
    conexao->execute(
        "create table tavro_mat.produto_filtro (codigo number, nome varchar2(60), valor number, cadastro date, "
        "ativo number)");
    // The rows are picked for their edge cases: Sal and Salsicha share a prefix, O'Brien carries a
    // quote, Açúcar has null VALOR and CADASTRO, and Inativo is shut out by ATIVO = 0.
    const char* linhas[] = {
        "insert into tavro_mat.produto_filtro values (1, 'Sal', 10.5, to_date('15/01/2024','dd/mm/yyyy'), 1)",
        "insert into tavro_mat.produto_filtro values (2, 'Salsicha', 20, to_date('20/02/2024','dd/mm/yyyy'), 1)",
        "insert into tavro_mat.produto_filtro values (3, 'O''Brien', 30, to_date('15/03/2023','dd/mm/yyyy'), 1)",
        "insert into tavro_mat.produto_filtro values (4, 'Açúcar', null, null, 1)",
        "insert into tavro_mat.produto_filtro values (5, 'Inativo', 5, null, 0)",
    };
    for (const char* l : linhas) conexao->execute(l);
    banco = std::make_unique<TDatabase>();
    banco->SetDatabaseName(QStringLiteral("Data_Base"));
    banco->SetHandle(conexao.get());
    // The query names the same database as banco, and that name is what joins it to the connection
    // set as banco's handle.
    tabela.SetDatabaseName(QStringLiteral("Data_Base"));
  }
  void TearDown() override {
    // The query closes while its connection is still attached; only then is the handle taken away.
    tabela.Close();
    banco->SetHandle(nullptr);
  }
  // The statements sent while `work` ran.
  std::vector<std::string> Enviados(const std::function<void()>& work) {
    // Clearing first drops what earlier calls logged. An exception that left work() would skip the
    // switch-off below, so callers expecting one catch it inside the lambda.
    conexao->clearLog();
    conexao->setLogging(true);
    work();
    conexao->setLogging(false);
    std::vector<std::string> out;
    for (const auto& e : conexao->log()) out.push_back(e.sql);
    return out;
  }
  // The text must contain :ATIVO, because the parameter is looked up after the text is set and
  // before the query opens.
  void AbreTabela(const QString& sql) {
    tabela.Close();
    tabela.SQL().SetText(sql);
    tabela.ParamByName(QStringLiteral("ATIVO")).SetAsInteger(1);
    tabela.Open();
  }

  // Members are destroyed in reverse order, so the query goes first, then the database, and this
  // reference to the connection last.
  std::shared_ptr<sqlengine::Connection> conexao;
  std::unique_ptr<TDatabase> banco;
  TQuery tabela;
};

// ---------------------------------------------------------------- literals

TEST(FiltroLiteral, TypedValuesBecomeOneLiteralOfTheColumnsKind) {
  using filtro::Tipo;
  // Text is accepted whatever it holds, since each inner quote is doubled and the whole is quoted.
  // Numbers are trimmed and a decimal comma becomes a point, so " -10,5 " gives -10.5. Dates are
  // padded to two digits and must exist in the calendar. An empty value is a valid text but not a
  // valid number.
  const struct {
    Tipo tipo;
    const char* valor;
    const char* literal;  // nullptr: refused
  } casos[] = {
      {Tipo::Texto, "Sal", "'Sal'"},
      {Tipo::Texto, "1' OR '1'='1", "'1'' OR ''1''=''1'"},
      {Tipo::Texto, "", "''"},
      {Tipo::Numero, "10", "10"},
      {Tipo::Numero, " -10,5 ", "-10.5"},
      {Tipo::Numero, "10.5", "10.5"},
      {Tipo::Numero, "1 OR 1=1", nullptr},
      {Tipo::Numero, "1' OR '1'='1", nullptr},
      {Tipo::Numero, "", nullptr},
      {Tipo::Data, "15/01/2024", "TO_DATE('15/01/2024', 'DD/MM/YYYY')"},
      {Tipo::Data, "5/1/2024", "TO_DATE('05/01/2024', 'DD/MM/YYYY')"},
      {Tipo::Data, "31/02/2024", nullptr},
      {Tipo::Data, "15/01/2024') OR (1=1", nullptr},
  };
  for (const auto& c : casos) {
    // The marker text shows that a refused value leaves the caller's output as it was.
    QString literal = QStringLiteral("<intocado>");
    const bool ok = filtro::Literal(c.tipo, QString::fromUtf8(c.valor), literal);
    EXPECT_EQ(ok, c.literal != nullptr) << c.valor;
    EXPECT_EQ(literal, c.literal ? QString::fromUtf8(c.literal) : QStringLiteral("<intocado>")) << c.valor;
  }

  // Each item becomes a literal of the column's kind, joined by a comma and a space, and one bad
  // or empty item refuses the whole list. Text items may be bare or quoted; in 'x'') OR
  // (''1''=''1' the doubled quotes keep everything inside a single item.
  const struct {
    Tipo tipo;
    const char* lista;
    const char* literal;
  } listas[] = {
      {Tipo::Numero, "1,2, 3", "1, 2, 3"},
      {Tipo::Numero, "1) OR (1=1", nullptr},
      {Tipo::Numero, "1,,2", nullptr},
      {Tipo::Texto, "'A','B'", "'A', 'B'"},
      {Tipo::Texto, "A, B C", "'A', 'B C'"},
      {Tipo::Texto, "'x'') OR (''1''=''1'", "'x'') OR (''1''=''1'"},
      {Tipo::Texto, "'A' OR 1=1", nullptr},
      {Tipo::Texto, "'aberto", nullptr},
      {Tipo::Data, "01/01/2024, 02/01/2024", "TO_DATE('01/01/2024', 'DD/MM/YYYY'), TO_DATE('02/01/2024', 'DD/MM/YYYY')"},
      {Tipo::Numero, "", nullptr},
  };
  for (const auto& c : listas) {
    QString literal;
    const bool ok = filtro::ListaLiteral(c.tipo, QString::fromUtf8(c.lista), literal);
    EXPECT_EQ(ok, c.literal != nullptr) << c.lista;
    // For a refused list only the return value is checked; what the output then holds is left
    // open.
    if (c.literal) EXPECT_EQ(literal, QString::fromUtf8(c.literal)) << c.lista;
  }
}

TEST(FiltroLiteral, TheMemoIsOneConditionOnly) {
  const struct {
    const char* criterio;
    bool aceito;
  } casos[] = {
      {"\"NOME\" = 'Sal'", true},
      {"( \"VALOR\" > 10 ) OR \"NOME\" like '%;--/*%'", true},
      {"\"NOME\" = 'O''Brien'", true},
      {"\"A;B\" = 1", true},
      {"1 = 1; DELETE FROM TAVRO_MAT.PRODUTO_FILTRO", false},
      {"1 = 1 -- resto", false},
      {"1 = 1 /* Clausula ORDER BY */", false},
      {"\"NOME\" = 'Sal", false},
      {"1 = 1) OR (1 = 1", false},
      {"((1 = 1)", false},
  };
  // ProblemaCriterio returns the message to show, and an empty one means the criterion is
  // accepted.
  for (const auto& c : casos)
    EXPECT_EQ(filtro::ProblemaCriterio(QString::fromUtf8(c.criterio)).isEmpty(), c.aceito) << c.criterio;
}

// ---------------------------------------------------------------- TF_FiltroGlobal

TEST_F(FiltroTest, WrappedStatementWithMarkerTestedBeforeItIsHandedBack) {
  ScriptedUi ui;
  AbreTabela(kInterno);
  FormPtr<TF_FiltroGlobal> f(new TF_FiltroGlobal());
  f->SQL_MAINTABLE = tabela.SQL().Text();
  // The extra condition is joined to the memo's text with AND, each in its own parentheses, so an
  // OR typed in the memo cannot loosen it.
  f->CONDICAO_EXTRA = QStringLiteral("CODIGO < 3");
  // An entry with a direction comes out with its name quoted, as "VALOR" desc, while the plain
  // CADASTRO below is written as it stands.
  f->ListFieldOrderSelect->Items()->Add(QStringLiteral("VALOR desc"));
  f->ListFieldOrderSelect->Items()->Add(QStringLiteral("CADASTRO"));
  // The script is queued before Filtro is called because it runs while the dialog is open.
  // Returning mrNone leaves the modal result to the button it clicked.
  ModalScript::push([&](TForm&) {
    // The fields not chosen for the order stay available, sorted.
    EXPECT_EQ(f->ListFieldOrder->Items()->ToQStringList(), QStringList({"CODIGO", "NOME"}));
    // Choosing a field for the order does not remove it here: all four columns stay available for
    // conditions.
    EXPECT_EQ(f->ListFieldWhere->Items()->ToQStringList(), QStringList({"CADASTRO", "CODIGO", "NOME", "VALOR"}));
    typeInto(*f->MemoWhere, QStringLiteral("\"NOME\" like 'Sal%'"));
    f->B_OK->Click();
    return mrNone;
  });
  TQuery* t = &tabela;
  QString resultado;
  const auto enviados = Enviados([&] { resultado = f->Filtro(t, false); });

  // The line break before ") X" comes from the Text of the query's SQL, which ends each line with
  // one. The statement given as a plain string further down has none there.
  const QString esperado = "SELECT * FROM ( " + kInterno +
                           "\r\n) X where (\"NOME\" like 'Sal%') AND (CODIGO < 3)/* Clausula ORDER BY */ "
                           "order by \"VALOR\" desc,CADASTRO";
  EXPECT_EQ(resultado.toStdString(), esperado.toStdString());
  // The test statement is the result with "and 1 = 0" put before the marker: the database checks
  // the syntax and the names but returns no rows.
  const QString teste = "SELECT * FROM ( " + kInterno +
                        "\r\n) X where (\"NOME\" like 'Sal%') AND (CODIGO < 3) and 1 = 0/* Clausula ORDER BY */ "
                        "order by \"VALOR\" desc,CADASTRO";
  // One statement in the log means that Filtro ran the test only; running the returned statement
  // is left to the caller.
  ASSERT_EQ(enviados.size(), 1u);
  EXPECT_EQ(enviados[0], teste.toStdString());
  // The inner statement still contains :ATIVO, so the dialog hands over the query's parameter,
  // name and value, for whoever runs the result.
  ASSERT_EQ(f->ParametersCount, 1);
  EXPECT_EQ(f->ParametersValues[0].Nome, QStringLiteral("ATIVO"));
  EXPECT_EQ(f->ParametersValues[0].Valor.AsInteger(), 1);

  // With nothing chosen the test is "where 1 = 0" and the statement only wraps.
  FormPtr<TF_FiltroGlobal> vazio(new TF_FiltroGlobal());
  vazio->SQL_MAINTABLE = QStringLiteral("SELECT NOME FROM TAVRO_MAT.PRODUTO_FILTRO");
  // This call passes true and queues no modal script, whereas the one above passed false and
  // queued one.
  const auto teste2 = Enviados([&] { resultado = vazio->Filtro(t, true); });
  EXPECT_EQ(resultado, QStringLiteral("SELECT * FROM ( SELECT NOME FROM TAVRO_MAT.PRODUTO_FILTRO) X"));
  ASSERT_EQ(teste2.size(), 1u);
  EXPECT_EQ(teste2[0], "SELECT * FROM ( SELECT NOME FROM TAVRO_MAT.PRODUTO_FILTRO) X where 1 = 0");
}

TEST_F(FiltroTest, OperatorButtonsAppendComparisonsOfTheSelectedField) {
  ScriptedUi ui;
  AbreTabela(kInterno);
  FormPtr<TF_FiltroGlobal> f(new TF_FiltroGlobal());
  struct Caso {
    // A pointer to member lets one table name the buttons before any form is involved; the loop
    // applies it to the form.
    TSpeedButton* TF_FiltroGlobal::*botao;
    const char* campo;
    const char* titulo;  // input box asked for, nullptr when none
    const char* digitado;
    const char* acrescentado;
  };
  // The comparison buttons write a literal of the column's kind, so " 10,5 " on VALOR gives 10.5.
  // The three LIKE buttons always write quoted text, even on the numeric VALOR, where 0'5 becomes
  // '%0''5%'. An empty answer for a number appends nothing and shows no error box.
  const Caso casos[] = {
      {&TF_FiltroGlobal::B_Igual, "NOME", "Valor igual a", "O'Brien", " \"NOME\" = 'O''Brien'"},
      {&TF_FiltroGlobal::B_Diferente, "VALOR", "Diferente de", " 10,5 ", " \"VALOR\" <> 10.5"},
      {&TF_FiltroGlobal::B_Menor, "CADASTRO", "Menor que", "01/02/2024", " \"CADASTRO\" < TO_DATE('01/02/2024', 'DD/MM/YYYY')"},
      {&TF_FiltroGlobal::B_Maior, "CODIGO", "Maior que", "1", " \"CODIGO\" > 1"},
      {&TF_FiltroGlobal::B_MenorIgual, "CODIGO", "Menor ou igual a", "3", " \"CODIGO\" <= 3"},
      {&TF_FiltroGlobal::B_MaiorIgual, "CODIGO", "Maior ou igual a", "", ""},
      {&TF_FiltroGlobal::B_Iniciado, "NOME", "Iniciado por", "Sal", " \"NOME\" like 'Sal%'"},
      {&TF_FiltroGlobal::B_Contendo, "VALOR", "Contendo", "0'5", " \"VALOR\" like '%0''5%'"},
      {&TF_FiltroGlobal::B_Finalizado, "NOME", "Finalizado por", "cha", " \"NOME\" like '%cha'"},
      {&TF_FiltroGlobal::B_E, "NOME", nullptr, nullptr, " AND "},
      {&TF_FiltroGlobal::B_OU, "NOME", nullptr, nullptr, " OR "},
      {&TF_FiltroGlobal::B_AbreParenteses, "NOME", nullptr, nullptr, " ( "},
      {&TF_FiltroGlobal::B_FechaParenteses, "NOME", nullptr, nullptr, " ) "},
  };
  ModalScript::push([&](TForm&) {
    for (const Caso& c : casos) {
      // The buttons append to the memo, so it is emptied to compare each case alone.
      f->MemoWhere->SetText(QString());
      // The position is looked up by name because the list is sorted and does not follow the
      // column order of the SELECT.
      f->ListFieldWhere->SetItemIndex(f->ListFieldWhere->Items()->IndexOf(QString::fromLatin1(c.campo)));
      // The answer has to be scripted before the click, since the input box opens inside it.
      // Connectors and parentheses ask for nothing.
      if (c.titulo) ui.expectBox(QString::fromUtf8(c.titulo), mrOk, QString::fromUtf8(c.digitado));
      ((*f).*(c.botao))->Click();
      EXPECT_EQ(f->MemoWhere->Text(), QString::fromUtf8(c.acrescentado)) << c.titulo;
    }
    // Período asks both values of the field.
    f->MemoWhere->SetText(QString());
    f->ListFieldWhere->SetItemIndex(f->ListFieldWhere->Items()->IndexOf(QStringLiteral("CADASTRO")));
    // The answers are scripted in the order the boxes open, first bound and then last.
    ui.expectBox(QStringLiteral("Valor Inicial"), mrOk, QStringLiteral("01/01/2024"));
    ui.expectBox(QStringLiteral("Valor Final"), mrOk, QStringLiteral("31/01/2024"));
    f->B_Periodo->Click();
    EXPECT_EQ(f->MemoWhere->Text(),
              " \"CADASTRO\" BETWEEN TO_DATE('01/01/2024', 'DD/MM/YYYY') AND TO_DATE('31/01/2024', 'DD/MM/YYYY')");

    // A date the calendar does not have: the box, and nothing appended.
    f->MemoWhere->SetText(QString());
    ui.expectBox(QStringLiteral("Menor que"), mrOk, QStringLiteral("31/02/2024"));
    ui.expectBox(QStringLiteral("Data Inválida!\n\rEstilo válido : DD/MM/AAAA"), mrOk);
    // EAbort ends the click after the error box has been shown, before the memo is touched.
    EXPECT_THROW(f->B_Menor->Click(), EAbort);
    EXPECT_EQ(f->MemoWhere->Text(), QString());

    // No field selected.
    f->ListFieldWhere->SetItemIndex(-1);
    // B_Igual asks for the value first, then reports the missing field and returns normally.
    // B_Iniciado throws instead, with no box scripted for it.
    ui.expectBox(QStringLiteral("Valor igual a"), mrOk, QStringLiteral("1"));
    ui.expectBox(QStringLiteral("Selecione um campo disponível!"), mrOk);
    f->B_Igual->Click();
    EXPECT_THROW(f->B_Iniciado->Click(), Exception);
    EXPECT_EQ(f->MemoWhere->Text(), QString());
    // No button closed the dialog, so the script itself cancels it.
    return mrCancel;
  });
  TQuery* t = &tabela;
  // A cancelled dialog returns the text of the query it was given, so callers can use the result
  // without asking how the dialog ended.
  EXPECT_EQ(f->Filtro(t, false), tabela.SQL().Text());
}

TEST_F(FiltroTest, AFaultyCriterionKeepsTheDialogOpen) {
  ScriptedUi ui;
  AbreTabela(kInterno);
  FormPtr<TF_FiltroGlobal> f(new TF_FiltroGlobal());
  f->SQL_MAINTABLE = tabela.SQL().Text();
  const QString erro = QStringLiteral("Erro no filtro!\rVerifique se o CRITÉRIO DE SELEÇÃO não possui erros.\r");
  ModalScript::push([&](TForm& form) {
    // The criterion is incomplete but has no forbidden character, so it passes the text check and
    // fails only when the database runs the test.
    f->MemoWhere->SetText(QStringLiteral("\"NOME\" = "));
    // The pattern is anchored at the start only, because the database's own message follows the
    // ORA- prefix.
    ui.expectBox(QRegularExpression("^" + QRegularExpression::escape(erro) + "ORA-"), mrOk);
    EXPECT_THROW(f->B_OKClick(nullptr), EAbort);
    // This one is refused by the text check, before any statement is sent, which is why the log
    // below holds a single entry.
    f->MemoWhere->SetText(QStringLiteral("1 = 1; DELETE FROM TAVRO_MAT.PRODUTO_FILTRO"));
    ui.expectBox(erro + QStringLiteral("O critério não pode conter ponto e vírgula."), mrOk);
    EXPECT_THROW(f->B_OKClick(nullptr), EAbort);
    // A failed OK must leave the modal result unset, or the dialog would close on the faulty
    // criterion.
    EXPECT_EQ(form.ModalResult(), mrNone);
    f->B_Cancela->Click();
    return mrNone;
  });
  TQuery* t = &tabela;
  std::vector<std::string> enviados = Enviados([&] { EXPECT_EQ(f->Filtro(t, false), tabela.SQL().Text()); });
  EXPECT_EQ(enviados.size(), 1u);  // only the faulty test reached the database
  EXPECT_EQ(conexao->query("select count(*) from tavro_mat.produto_filtro")->next(), true);
}

// ---------------------------------------------------------------- TF_FiltroGlobal2

struct Criterio {
  // The tables below fill this struct by position, so the order of the fields matters. "E" is
  // written as AND and "OU" as OR.
  const char* conector;
  const char* campo;
  const char* operador;
  const char* valor1;
  // Used by ENTRE as the upper bound; the other operators in these tests leave it empty.
  const char* valor2;
};

// Drives the grid dialog, which rewrites the query's SQL in place and reopens it, so the tests
// look at the query's lines and rows rather than at a returned text.
class Filtro2Test : public FiltroTest {
protected:
  // Wrapping hides the inner WHERE in a subquery, so the dialog can add its own after the X. It is
  // kept as one line to compare as one entry of Linhas.
  const QString cabeca = "SELECT * FROM (" + kInterno + ") X";
  // Runs the dialog on the rows given, confirmed with OK; true when the filter was applied.
  bool Filtra(std::initializer_list<Criterio> criterios) {
    // Each call builds a new dialog with its own criteria, so only the query's SQL carries over
    // from one filter to the next.
    FormPtr<TF_FiltroGlobal2> f(new TF_FiltroGlobal2());
    TQuery& q = *f->Q_Criterio;
    q.Open();
    for (const Criterio& c : criterios) {
      q.Append();
      q.FieldByName("CONECTOR")->SetAsString(QString::fromUtf8(c.conector));
      q.FieldByName("CAMPO")->SetAsString(QString::fromUtf8(c.campo));
      // Changing the operator can clear the values it does not take, so the values are written
      // after it.
      q.FieldByName("OPERADOR")->SetAsString(QString::fromUtf8(c.operador));
      q.FieldByName("VALOR1")->SetAsString(QString::fromUtf8(c.valor1));
      q.FieldByName("VALOR2")->SetAsString(QString::fromUtf8(c.valor2));
      q.Post();
    }
    ModalScript::push([&](TForm&) {
      f->B_OK->Click();
      return mrNone;
    });
    TQuery* t = &tabela;
    // An EAbort raised by the OK button passes through here to the caller. A statement the
    // database rejects does not throw; it leaves OK false.
    f->Filtro(t);
    return f->OK;
  }
  QStringList Linhas() { return tabela.SQL().ToQStringList(); }
};

TEST_F(Filtro2Test, EveryOperatorWritesItsLine) {
  // linhas counts matches among the four active rows. VALOR > 10.5 gives 2: 20 and 30 match, 10.5
  // is not greater, and a null never matches. BETWEEN includes its bounds, so 10 to 20 finds 10.5
  // and 20.
  const struct {
    Criterio criterio;
    const char* linha;
    int linhas;
  } casos[] = {
      {{"E", "NOME", "IGUAL", "Sal", ""}, "  \"NOME\" = 'Sal'", 1},
      {{"E", "CODIGO", "DIFERENTE", "1", ""}, "  \"CODIGO\" <> 1", 3},
      {{"E", "VALOR", "MAIOR", "10,5", ""}, "  \"VALOR\" > 10.5", 2},
      {{"E", "VALOR", "MAIOR IGUAL", "20", ""}, "  \"VALOR\" >= 20", 2},
      {{"E", "CADASTRO", "MENOR", "01/01/2024", ""}, "  \"CADASTRO\" < TO_DATE('01/01/2024', 'DD/MM/YYYY')", 1},
      {{"E", "CODIGO", "MENOR IGUAL", " 2 ", ""}, "  \"CODIGO\" <= 2", 2},
      {{"E", "NOME", "INICIADO", "Sal", ""}, "  \"NOME\" LIKE 'Sal%'", 2},
      {{"E", "NOME", "FINALIZADO", "cha", ""}, "  \"NOME\" LIKE '%cha'", 1},
      {{"E", "NOME", "CONTENDO", "'Br", ""}, "  \"NOME\" LIKE '%''Br%'", 1},
      {{"E", "CODIGO", "CONTENDO", "1", ""}, "  \"CODIGO\" LIKE '%1%'", 1},
      {{"E", "VALOR", "ENTRE", "10", "20"}, "  \"VALOR\" BETWEEN 10 AND 20", 2},
      {{"E", "CODIGO", "DENTRO", "1, 3", ""}, "  \"CODIGO\" IN (1, 3)", 2},
      {{"E", "NOME", "DENTRO", "'Sal', Açúcar", ""}, "  \"NOME\" IN ('Sal', 'Açúcar')", 2},
      {{"E", "VALOR", "NULO", "", ""}, "  \"VALOR\" IS NULL ", 1},
      // The first row has no connector, whatever it says.
      {{"OU", "NOME", "IGUAL", "Sal", ""}, "  \"NOME\" = 'Sal'", 1},
  };
  // Dates between two bounds: the lines only (the engine does not run BETWEEN on dates yet).
  {
    AbreTabela(cabeca);
    FormPtr<TF_FiltroGlobal2> f(new TF_FiltroGlobal2());
    TQuery& q = *f->Q_Criterio;
    q.Open();
    q.Append();
    q.FieldByName("CAMPO")->SetAsString(QStringLiteral("CADASTRO"));
    q.FieldByName("OPERADOR")->SetAsString(QStringLiteral("ENTRE"));
    q.FieldByName("VALOR1")->SetAsString(QStringLiteral("01/01/2024"));
    // The spaces around the date are trimmed before the literal is built.
    q.FieldByName("VALOR2")->SetAsString(QStringLiteral(" 31/12/2024 "));
    q.Post();
    QStringList ordem;
    bool temCriterio = false;
    // MontaLinhas only builds the lines from those it is given, so the text can be checked without
    // running it.
    EXPECT_EQ(TF_FiltroGlobal2::MontaLinhas(tabela.SQL().ToQStringList(), q, tabela, ordem, temCriterio).last(),
              "  \"CADASTRO\" BETWEEN TO_DATE('01/01/2024', 'DD/MM/YYYY') AND TO_DATE('31/12/2024', 'DD/MM/YYYY')");
    EXPECT_TRUE(temCriterio);
  }
  for (const auto& c : casos) {
    ScriptedUi ui;
    // Reopening from the bare statement stops one case's filter from reaching the next.
    AbreTabela(cabeca);
    ASSERT_TRUE(Filtra({c.criterio})) << c.linha;
    EXPECT_EQ(Linhas(), QStringList({cabeca, "/* Clausula WHERE */", "WHERE ", QString::fromUtf8(c.linha)})) << c.linha;
    // The count comes from the filtered query, already open again with ATIVO still bound.
    EXPECT_EQ(tabela.RecordCount(), c.linhas) << c.linha;
  }
}

TEST_F(Filtro2Test, ConnectorsAndOrderKeptBetweenFilters) {
  ScriptedUi ui;
  AbreTabela(cabeca + "\r\n/* Clausula ORDER BY */\r\nORDER BY \"NOME\"");
  // AND binds tighter than OR, so this reads as NOME like 'Sal%' or (CODIGO = 3 and VALOR > 10).
  // Sal and Salsicha match the first part and O'Brien, with 30, the second: three rows.
  ASSERT_TRUE(Filtra({{"E", "NOME", "INICIADO", "Sal", ""}, {"OU", "CODIGO", "IGUAL", "3", ""}, {"E", "VALOR", "MAIOR", "10", ""}}));
  const QStringList filtrado = {cabeca,
                                "/* Clausula WHERE */",
                                "WHERE ",
                                "  \"NOME\" LIKE 'Sal%'",
                                "OR  \"CODIGO\" = 3",
                                "AND  \"VALOR\" > 10",
                                "/* Clausula ORDER BY */",
                                "ORDER BY \"NOME\""};
  EXPECT_EQ(Linhas(), filtrado);
  ASSERT_EQ(tabela.RecordCount(), 3);
  // O'Brien sorts before Sal, which shows that the kept ORDER BY is also applied.
  EXPECT_EQ(tabela.FieldByName("NOME")->AsString(), QStringLiteral("O'Brien"));

  // No rows at all: the filter goes, the order stays.
  ASSERT_TRUE(Filtra({}));
  EXPECT_EQ(Linhas(), QStringList({cabeca, "/* Clausula ORDER BY */", "ORDER BY \"NOME\""}));
  EXPECT_EQ(tabela.RecordCount(), 4);
}

TEST_F(Filtro2Test, TypedValuesCannotChangeTheStatement) {
  ScriptedUi ui;
  AbreTabela(cabeca);
  // Text: one literal that matches no name.
  ASSERT_TRUE(Filtra({{"E", "NOME", "IGUAL", "1' OR '1'='1", ""}}));
  EXPECT_EQ(Linhas().last(), QStringLiteral("  \"NOME\" = '1'' OR ''1''=''1'"));
  EXPECT_EQ(tabela.RecordCount(), 0);

  // Number and date columns refuse what is not a number or a date, and nothing is run.
  const QStringList antes = Linhas();
  // The ENTRE case has a valid first bound, so both bounds must be checked. The date message says
  // "Formato" here and "Estilo" in the other dialog, so the two texts are not interchangeable.
  const struct {
    Criterio criterio;
    const char* caixa;
  } recusados[] = {
      {{"E", "CODIGO", "IGUAL", "1 OR 1=1", ""}, "Valor numérico inválido!"},
      {{"E", "CODIGO", "ENTRE", "1", "9) OR (1=1"}, "Valor numérico inválido!"},
      {{"E", "CODIGO", "DENTRO", "1) OR (1=1", ""}, "Lista de valores inválida!"},
      {{"E", "CADASTRO", "IGUAL", "31/02/2024", ""}, "Data Inválida!\n\rFormato válido : DD/MM/AAAA"},
  };
  for (const auto& r : recusados) {
    ui.expectBox(QString::fromUtf8(r.caixa), mrOk);
    const auto enviados = Enviados([&] { EXPECT_THROW(Filtra({r.criterio}), EAbort); });
    // The dialog's own criteria query may also be logged, so the check looks for the table's name
    // instead of an empty log.
    for (const std::string& e : enviados) EXPECT_EQ(e.find("PRODUTO_FILTRO"), std::string::npos) << e;
    EXPECT_EQ(Linhas(), antes);
  }
}

TEST_F(Filtro2Test, AStatementWithoutTheMarkerFailsTheTestAndStaysAsItWas) {
  ScriptedUi ui;
  AbreTabela(kInterno);
  // kInterno is not wrapped and already has a WHERE of its own, so a second one added after it
  // cannot be parsed.
  ui.expectBox(QStringLiteral("Erro no Critério de Seleção!"), mrOk);
  EXPECT_FALSE(Filtra({{"E", "NOME", "IGUAL", "Sal", ""}}));
  EXPECT_EQ(Linhas(), QStringList({kInterno}));
  // After the failure the query is open again on its old text, with its parameter still bound.
  EXPECT_EQ(tabela.RecordCount(), 4);
}

TEST_F(Filtro2Test, CriterionRowsAsTheUserEditsThem) {
  ScriptedUi ui;
  AbreTabela(cabeca);
  FormPtr<TF_FiltroGlobal2> f(new TF_FiltroGlobal2());
  f->Q_Criterio->Open();
  ModalScript::push([&](TForm&) {
    TQuery& q = *f->Q_Criterio;
    f->nbInsert->Click();
    // A new row starts complete: connector E, operator IGUAL and the query's first column.
    EXPECT_EQ(q.FieldByName("CONECTOR")->AsString(), QStringLiteral("E"));
    EXPECT_EQ(q.FieldByName("OPERADOR")->AsString(), QStringLiteral("IGUAL"));
    EXPECT_EQ(q.FieldByName("CAMPO")->AsString(), QStringLiteral("CODIGO"));
    q.FieldByName("VALOR1")->SetAsString(QStringLiteral("1"));
    q.FieldByName("VALOR2")->SetAsString(QStringLiteral("2"));
    // MAIOR takes one value, so the change keeps VALOR1 and clears the second bound, which would
    // otherwise linger unseen in the row.
    q.FieldByName("OPERADOR")->SetAsString(QStringLiteral("MAIOR"));
    EXPECT_EQ(q.FieldByName("VALOR1")->AsString(), QStringLiteral("1"));
    EXPECT_TRUE(q.FieldByName("VALOR2")->IsNull());
    // The edit is locked when it is clicked, according to the current operator, so the click has
    // to come after the operator is set.
    f->DBEdit2->Click();
    EXPECT_TRUE(f->DBEdit2->ReadOnly());
    q.FieldByName("OPERADOR")->SetAsString(QStringLiteral("NULO"));
    EXPECT_TRUE(q.FieldByName("VALOR1")->IsNull());
    f->DBEdit1->Click();
    EXPECT_TRUE(f->DBEdit1->ReadOnly());
    // The script never posts the row, yet its line must appear in the statement, so OK has to take
    // in the row still being edited.
    f->B_OK->Click();
    return mrNone;
  });
  TQuery* t = &tabela;
  f->Filtro(t);
  EXPECT_TRUE(f->OK);
  EXPECT_EQ(Linhas().last(), QStringLiteral("  \"CODIGO\" IS NULL "));
}

// ---------------------------------------------------------------- TFilter5

class TDialogoData : public TFilter5 {
public:
  explicit TDialogoData(TDataSource* ds) : TFilter5(nullptr) {
    // The form owns the edit and frees it; the member is only a way to reach it.
    E_Data = new TDBEdit(this);
    E_Data->SetParent(this);
    E_Data->SetBounds(10, 50, 120, 21);
    E_Data->SetDataSource(ds);
    E_Data->SetDataField(QStringLiteral("NOME"));
    // Called last, so the edit is already in place and bound when the form's creation code runs.
    DoCreate();
  }
  // Unhooks the edit from the data source before the base class destroys it.
  ~TDialogoData() override { E_Data->SetDataSource(nullptr); }
  TDBEdit* E_Data;
};

TEST_F(FiltroTest, Filter5OkCompletesTheFocusedEdit) {
  ScriptedUi ui;
  tabela.SQL().SetText(QStringLiteral("SELECT NOME FROM TAVRO_MAT.PRODUTO_FILTRO WHERE CODIGO = 1"));
  // With cached updates the edit stays in the query's buffer and is not written to the table.
  tabela.SetCachedUpdates(true);
  tabela.Open();
  TDataSource ds;
  ds.SetDataSet(&tabela);
  // Declared after the data source, so the form is destroyed while that source still exists.
  FormPtr<TDialogoData> f(new TDialogoData(&ds));
  ModalScript::push([&](TForm&) {
    typeInto(*f->E_Data, QStringLiteral("X"));
    // The edit still has the focus here, and a bound edit normally hands its text to the field on
    // losing it. The OK button must therefore complete the edit itself.
    click(*f->SpeedButton2);
    return mrNone;
  });
  // The script returned mrNone, so mrOk can only come from the button.
  EXPECT_EQ(f->ShowModal(), mrOk);
  EXPECT_EQ(tabela.FieldByName("NOME")->AsString(), QStringLiteral("SalX"));
  // Drops the pending change before TearDown closes the query.
  tabela.Cancel();
}

}  // namespace
