// The browse bases as a user meets them: the title sort of every member of the family, the
// rights of the screen on the buttons, the filter that restricts the rows, the listing button,
// and the re-read of the current row.
#include <gtest/gtest.h>

#include "module/framework/C_Consult_Form5.h"
#include "module/framework/C_EntryGrid2.h"
#include "module/framework/C_EntryGrid5.h"
#include "module/framework/C_Filter.h"
#include "module/framework/C_Filter5.h"
#include "module/framework/C_FiltroGlobal.h"
#include "module/framework/C_FiltroGlobal2.h"
#include "module/framework/U_DataModule_Library.h"
#include "module/framework/U_Preview.h"
#include "module/framework/U_TAVRO.h"
#include "platform/report/Layout.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/Classes.h"
#include "platform/sqlengine/Engine.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"
#include "suite/database/Database.h"
#include "support/DemoCache.h"

using namespace ui::testing;

#include <type_traits>
#include "support/FormPtr.h"

namespace {

using tavrotest::FormPtr;

// The statement carries no WHERE, no ORDER BY and no marker comment, so each test can append its
// own clause and know the exact text it started from.
const QString kFornecedores = QStringLiteral("SELECT CODIGO_FORNECEDOR, RAZAO_SOCIAL, UF FROM TAVRO_MAT.FORNECEDOR");

// A browse of each family over the demo suppliers, with its grid.
class TF_Fornecedores2 : public TF_EntryGrid2 {
public:
  // The query, the grid and MainTable are all in place before DoCreate, which comes last. The name
  // matches the form name that SetUp and Direitos use, apart from case.
  TF_Fornecedores2() : TF_EntryGrid2(nullptr) {
    SetName(QStringLiteral("F_Fornecedores"));
    SetCaption(QStringLiteral("Fornecedores"));
    Q.SetDatabaseName(QStringLiteral("Data_Base"));
    Q.SQL().Add(kFornecedores);
    // With cached updates an edit stays in the dataset until it is applied, which is what lets the
    // re-read test ask UpdatesPending.
    Q.SetCachedUpdates(true);
    DS.SetDataSet(&Q);
    Grade = new TDBGrid(this);
    Grade->SetParent(this);
    Grade->SetAlign(alClient);
    Grade->SetDataSource(&DS);
    // The grid's event only forwards to the member, so calling OnTitleClick from a test takes the
    // same path as a click on the title.
    Grade->OnTitleClick = [this](TColumn* c) { OnCliqueTitulo(c); };
    MainTable = &Q;
    DoCreate();
  }
  // Q and DS are members and die before the base class, while the grid is owned by the form and
  // lives on into the base destructor. Detaching it here keeps it from reaching a data source that
  // is already gone.
  ~TF_Fornecedores2() override { Grade->SetDataSource(nullptr); }
  // Declared before DS, so DS is destroyed first and never points at a dead query.
  TQuery Q;
  TDataSource DS;
  TDBGrid* Grade;
};

class TF_Fornecedores5 : public TF_EntryGrid5 {
public:
  // Unlike the older browse, this base brings its own query and data source. The descendant only
  // adds the statement and the grid, and hands the grid over as cxGridTV before DoCreate.
  TF_Fornecedores5() : TF_EntryGrid5(nullptr) {
    SetName(QStringLiteral("F_Fornecedores"));
    SetCaption(QStringLiteral("Fornecedores"));
    MainTable->SQL().Add(kFornecedores);
    Grade = new TDBGrid(this);
    Grade->SetParent(this);
    Grade->SetAlign(alClient);
    Grade->SetDataSource(DS_MainTable.get());
    cxGridTV = Grade;
    DoCreate();
  }
  // Detaches the grid while both it and the data source of the base still exist.
  ~TF_Fornecedores5() override { Grade->SetDataSource(nullptr); }
  TDBGrid* Grade;
};

class BrowseTest : public ::testing::Test {
protected:
  // The session is told which form it is working for, then the connection is published as
  // "Data_Base". Queries that carry that database name run on it, so this has to happen before a
  // form or a query is opened.
  void SetUp() override {
    conexao = tavrotest::DemoDatabase();
    conexao->execute("BEGIN TAVRO.PKG_TAVRO.SET_FORM('F_FORNECEDORES'); END;");
    banco = std::make_unique<TDatabase>();
    banco->SetDatabaseName(QStringLiteral("Data_Base"));
    banco->SetHandle(conexao.get());
  }
  // TDatabase holds a plain pointer to the connection, so the handle is cleared before either of
  // them is released.
  void TearDown() override { banco->SetHandle(nullptr); }
  // The flags take rights away: 1 denies, 0 allows, so Direitos(1, 0, 0) leaves B_Novo disabled.
  // The table is emptied first, so exactly one row is in force. Call it before the form is
  // created, as the tests do.
  void Direitos(int noInsert, int noUpdate, int noDelete) {
    sqlengine::Binds b;
    b.set("I", sqlengine::Value::integer(noInsert));
    b.set("U", sqlengine::Value::integer(noUpdate));
    b.set("D", sqlengine::Value::integer(noDelete));
    conexao->execute("delete from tavro.permissao_form");
    conexao->execute("insert into tavro.permissao_form values ('TAVRO', 'F_FORNECEDORES', :I, :U, :D)", b);
  }
  // Counts straight on the connection, independent of any browse, so a test can compare a filtered
  // RecordCount with it. The condition is pasted into the SQL as it stands. The next() call is
  // needed to reach the single result row.
  int Conta(const std::string& condicao) {
    auto c = conexao->query("select count(*) from tavro_mat.fornecedor where " + condicao);
    c->next();
    return int(c->value(0).asInt());
  }
  // Returns the statements that ran during work, in log order. Clearing first drops what was
  // logged earlier. Work that is expected to throw must catch inside its own lambda, otherwise
  // logging is not switched off and no list is returned.
  std::vector<std::string> Enviados(const std::function<void()>& work) {
    conexao->clearLog();
    conexao->setLogging(true);
    work();
    conexao->setLogging(false);
    std::vector<std::string> out;
    for (const auto& e : conexao->log()) out.push_back(e.sql);
    return out;
  }

  // Declared before banco, so the connection outlives the TDatabase that points at it.
  std::shared_ptr<sqlengine::Connection> conexao;
  std::unique_ptr<TDatabase> banco;
};

// ---------------------------------------------------------------- the title sort family

using Membro = std::function<void(TDBGrid*, TColumn*)>;

// Runs each sorting member on a fresh query, clicks the same title three times and compares the
// whole statement, line by line, after each click. A changed space or marker therefore fails, and
// so does a second click that piles up clauses instead of replacing them.
TEST_F(BrowseTest, TitleSortOfEveryMemberByteExact) {
  const QString semMarca = kFornecedores;
  // Line breaks matter here: the text splits into three lines, and the marker line of its own is
  // what the expected lists below look for.
  const QString comWhere = kFornecedores + "\r\n/* Clausula WHERE */\r\nWHERE UF IS NOT NULL";
  const QString O = QStringLiteral("/* Clausula ORDER BY */");
  const QString W = QStringLiteral("/* Clausula WHERE */");
  const QString por = QStringLiteral("ORDER BY \"RAZAO_SOCIAL\"");
  // Opening of the derived table that some members put around the statement; its closing line is
  // ") X".
  const QString wrap = "SELECT * FROM (" + kFornecedores;

  // These forms are never shown and only lend their members. The statement that changes belongs to
  // the query behind the clicked column's grid, not to the form's own query.
  FormPtr<TF_Fornecedores2> b2(new TF_Fornecedores2());
  FormPtr<TF_Fornecedores5> b5(new TF_Fornecedores5());
  FormPtr<TF_Consult_Form5> consulta(new TF_Consult_Form5());
  // cliques holds the expected lines after the first, second and third click. OnCliqueTitulo wraps
  // a statement without markers, but with markers it keeps the statement and replaces the old
  // ORDER BY UF; it also alternates ASC and DESC, as CliqueTituloCxGrid does. CliqueTituloGrid
  // wraps once, with the old order left inside, and its later clicks change nothing.
  // TF_EntryGrid5.CliqueTitulo never wraps: it adds the marker lines that are not there yet.
  const struct {
    const char* membro;
    Membro ordena;
    QString sql;
    QStringList cliques[3];
  } casos[] = {
      {"OnCliqueTitulo", [&](TDBGrid*, TColumn* c) { b2->OnCliqueTitulo(c); }, semMarca,
       {{wrap, ") X", O, por + " ASC /* ORDER ASC */"},
        {wrap, ") X", O, por + " DESC /* ORDER DESC */"},
        {wrap, ") X", O, por + " ASC /* ORDER ASC */"}}},
      {"OnCliqueTitulo", [&](TDBGrid*, TColumn* c) { b2->OnCliqueTitulo(c); }, comWhere + "\r\n" + O + "\r\nORDER BY UF",
       {{kFornecedores, W, "WHERE UF IS NOT NULL", O, por + " ASC /* ORDER ASC */"},
        {kFornecedores, W, "WHERE UF IS NOT NULL", O, por + " DESC /* ORDER DESC */"},
        {kFornecedores, W, "WHERE UF IS NOT NULL", O, por + " ASC /* ORDER ASC */"}}},
      {"CliqueTituloGrid", [](TDBGrid* g, TColumn* c) { CliqueTituloGrid(g, c); }, kFornecedores + " ORDER BY UF",
       {{wrap + " ORDER BY UF", ") X", O, por}, {wrap + " ORDER BY UF", ") X", O, por}, {wrap + " ORDER BY UF", ") X", O, por}}},
      {"TF_EntryGrid5.CliqueTitulo", [&](TDBGrid*, TColumn* c) { b5->CliqueTitulo(c); }, semMarca,
       {{semMarca, W, O, por}, {semMarca, W, O, por}, {semMarca, W, O, por}}},
      {"TF_EntryGrid5.CliqueTitulo", [&](TDBGrid*, TColumn* c) { b5->CliqueTitulo(c); }, comWhere,
       {{kFornecedores, W, "WHERE UF IS NOT NULL", O, por},
        {kFornecedores, W, "WHERE UF IS NOT NULL", O, por},
        {kFornecedores, W, "WHERE UF IS NOT NULL", O, por}}},
      {"CliqueTituloCxGrid", [&](TDBGrid* g, TColumn* c) { b5->CliqueTituloCxGrid(g, c); }, comWhere,
       {{kFornecedores, W, "WHERE UF IS NOT NULL", O, por + " ASC"},
        {kFornecedores, W, "WHERE UF IS NOT NULL", O, por + " DESC"},
        {kFornecedores, W, "WHERE UF IS NOT NULL", O, por + " ASC"}}},
      {"TF_Consult_Form5.CliqueTitulo", [&](TDBGrid*, TColumn* c) { consulta->CliqueTitulo(c); }, comWhere,
       {{kFornecedores, W, "WHERE UF IS NOT NULL", W, O, por},
        {kFornecedores, W, "WHERE UF IS NOT NULL", W, O, por},
        {kFornecedores, W, "WHERE UF IS NOT NULL", W, O, por}}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.membro);
    // A new query for each case, so neither the text nor the sort direction of the previous case
    // carries over.
    TQuery q;
    q.SetDatabaseName(QStringLiteral("Data_Base"));
    q.SQL().SetText(c.sql);
    q.Open();
    TDataSource ds;
    ds.SetDataSet(&q);
    // Declared after q and ds, so the form and its grid are destroyed before them.
    FormPtr<TForm> form(new TForm());
    TDBGrid* grade = new TDBGrid(form.get());
    grade->SetParent(form.get());
    grade->SetDataSource(&ds);
    for (const QStringList& esperado : c.cliques) {
      // Looked up again on every pass, because the previous click changed the statement and the
      // dataset under the grid.
      TColumn* coluna = grade->Columns()->ByFieldName(QStringLiteral("RAZAO_SOCIAL"));
      // The selected column and the argument are the same one, so the expected text holds
      // whichever of the two a member goes by.
      grade->SetSelectedIndex(coluna->Index());
      c.ordena(grade, coluna);
      EXPECT_EQ(q.SQL().ToQStringList(), esperado);
      // The member has to leave the query open again; the row loop below cannot run on a closed
      // one.
      ASSERT_TRUE(q.Active());
    }
    // The rows come in the order asked for last.
    QString anterior;
    // The number of clicks must stay odd: the alternating members go ASC, DESC, ASC and end
    // ascending like the others, so one check serves all cases. The empty first value sorts before
    // any name, and equal names are allowed.
    for (q.First(); !q.Eof(); q.Next()) {
      const QString nome = q.FieldByName("RAZAO_SOCIAL")->AsString();
      EXPECT_LE(anterior.compare(nome), 0);
      anterior = nome;
    }
    grade->SetDataSource(nullptr);
  }
}

// The statement ends in an ORDER BY without a marker line. The member does not wrap or recognise
// it and appends a second ORDER BY, which the database refuses.
TEST_F(BrowseTest, LineFamilyOnAStatementWithItsOwnOrderFailsAtTheDatabase) {
  FormPtr<TF_Fornecedores5> b5(new TF_Fornecedores5());
  TQuery q;
  q.SetDatabaseName(QStringLiteral("Data_Base"));
  q.SQL().SetText(kFornecedores + " ORDER BY UF");
  q.Open();
  TDataSource ds;
  ds.SetDataSet(&q);
  FormPtr<TForm> form(new TForm());
  TDBGrid* grade = new TDBGrid(form.get());
  grade->SetParent(form.get());
  grade->SetDataSource(&ds);
  EXPECT_ANY_THROW(b5->CliqueTitulo(grade->Columns()->ByFieldName(QStringLiteral("UF"))));
  // The failed sort does not put the old text back: the query keeps the statement that was
  // refused.
  EXPECT_EQ(q.SQL().ToQStringList(),
            QStringList({kFornecedores + " ORDER BY UF", "/* Clausula WHERE */", "/* Clausula ORDER BY */", "ORDER BY \"UF\""}));
  // The cursor must be back to the default even when the sort leaves by an exception.
  EXPECT_EQ(Screen->Cursor(), crDefault);
  grade->SetDataSource(nullptr);
}

// ---------------------------------------------------------------- rights

TEST_F(BrowseTest, RightsOnTheButtonsOfEachFamily) {
  // No right denied, then each one denied alone, then all three, so a button that follows the
  // wrong flag shows up.
  const struct {
    int noInsert, noUpdate, noDelete;
    bool novo;
    // Caption of the change button in the older browse only. Without the update right it turns
    // from "&Altera" into "&Visualiza"; the newer browse keeps "&Altera" in every case.
    const char* altera2;
    bool exclui;
  } casos[] = {
      {0, 0, 0, true, "&Altera", true},
      {1, 0, 0, false, "&Altera", true},
      {0, 1, 0, true, "&Visualiza", true},
      {0, 0, 1, true, "&Altera", false},
      {1, 1, 1, false, "&Visualiza", false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(testing::Message() << c.noInsert << c.noUpdate << c.noDelete);
    // Written before the two forms are created, so both start from this case's rights.
    Direitos(c.noInsert, c.noUpdate, c.noDelete);
    FormPtr<TF_Fornecedores2> b2(new TF_Fornecedores2());
    showForm(*b2);
    EXPECT_EQ(b2->B_Novo->Enabled(), c.novo);
    EXPECT_EQ(b2->Novo1->Enabled(), c.novo);
    EXPECT_EQ(b2->B_Altera->Caption(), QString::fromLatin1(c.altera2));
    EXPECT_EQ(b2->B_Exclui->Enabled(), c.exclui);
    EXPECT_EQ(b2->Exclui1->Enabled(), c.exclui);
    // Nothing here opens the query by hand; showing the form has to do it.
    EXPECT_TRUE(b2->Q.Active());
    EXPECT_GT(b2->Q.RecordCount(), 0);

    FormPtr<TF_Fornecedores5> b5(new TF_Fornecedores5());
    showForm(*b5);
    EXPECT_EQ(b5->B_Novo->Enabled(), c.novo);
    EXPECT_EQ(b5->B_Altera->Caption(), QStringLiteral("&Altera"));
    // Denying the update does not disable the button in the newer browse; only an empty result
    // does, as checked below.
    EXPECT_TRUE(b5->B_Altera->Enabled());
    EXPECT_EQ(b5->B_Exclui->Enabled(), c.exclui);
    EXPECT_TRUE(b5->Imprime1->Enabled());
    // No rows: change, delete and print go off whatever the rights.
    b5->MainTable->Close();
    // 1 = 0 is false for every row, so the query opens but is empty. The buttons have to follow
    // the reopening alone, as nothing else is called.
    b5->MainTable->SQL().SetText(kFornecedores + " WHERE 1 = 0");
    b5->MainTable->Open();
    // Insert still depends on its right alone, since a new row can be added to an empty browse.
    EXPECT_EQ(b5->B_Novo->Enabled(), c.novo);
    EXPECT_FALSE(b5->B_Altera->Enabled());
    EXPECT_FALSE(b5->B_Exclui->Enabled());
    EXPECT_FALSE(b5->B_Print->Enabled());
    EXPECT_FALSE(b5->Altera1->Enabled());
  }
  // Creating a browse arms the audit log.
  EXPECT_TRUE(LogAuditoriaArmado());
}

// ---------------------------------------------------------------- filter, sort and print over demo rows

TEST_F(BrowseTest, OlderBrowseSortsFiltersAndKeepsTheOrderForTheFilter) {
  ScriptedUi ui;
  // Only insert is denied; sorting, filtering and printing must work regardless.
  Direitos(1, 0, 0);
  FormPtr<TF_Fornecedores2> b(new TF_Fornecedores2());
  showForm(*b);
  EXPECT_FALSE(b->B_Novo->Enabled());
  const int todos = b->Q.RecordCount();
  // With three rows or fewer, the filter on codes up to 3 might cut nothing and prove nothing.
  ASSERT_GT(todos, 3);

  // A click on a title sorts the rows.
  b->Grade->OnTitleClick(b->Grade->Columns()->ByFieldName(QStringLiteral("RAZAO_SOCIAL")));
  // The remembered field keeps its quotes here, while the filter dialog and the filtered statement
  // below show it without them.
  EXPECT_EQ(b->ULTIMO_ORDER_BY_Filtro, QStringLiteral("\"RAZAO_SOCIAL\""));
  // The smallest name, asked directly of the database, must be the first row after an ascending
  // sort.
  auto primeiro = conexao->query("select min(razao_social) from tavro_mat.fornecedor");
  primeiro->next();
  b->Q.First();
  EXPECT_EQ(b->Q.FieldByName("RAZAO_SOCIAL")->AsString().toStdString(), primeiro->value(0).asText());

  // The filter starts from the initial statement and offers the sorted field as the order.
  ModalScript::push([&](TForm& f) {
    // A cast to a reference throws if another form comes up, so the wrong dialog cannot pass
    // unnoticed.
    auto& dialogo = dynamic_cast<TF_FiltroGlobal&>(f);
    EXPECT_EQ(dialogo.ListFieldOrderSelect->Items()->ToQStringList(), QStringList({"RAZAO_SOCIAL"}));
    dialogo.MemoWhere->SetText(QStringLiteral("CODIGO_FORNECEDOR <= 3"));
    dialogo.B_OK->Click();
    return mrNone;
  });
  b->B_FiltroClick(nullptr);
  EXPECT_EQ(b->Q.RecordCount(), Conta("codigo_fornecedor <= 3"));
  EXPECT_EQ(b->GetCriterioFiltro(), QStringLiteral("CODIGO_FORNECEDOR <= 3"));
  // The condition is bracketed inside an outer select, the marker follows the bracket with no line
  // break, and the order of the last title click is kept. Text() ends the last line with a break
  // too.
  EXPECT_EQ(b->Q.SQL().Text(), "SELECT * FROM ( " + kFornecedores +
                                   "\r\n) X where (CODIGO_FORNECEDOR <= 3)/* Clausula ORDER BY */ order by RAZAO_SOCIAL\r\n");

  // Cancelling, or confirming the same filter, runs nothing.
  ModalScript::push([](TForm&) { return mrCancel; });
  EXPECT_TRUE(Enviados([&] { b->Filtro1->Click(); }).empty());
  ModalScript::push([](TForm& f) {
    dynamic_cast<TF_FiltroGlobal&>(f).B_OK->Click();
    return mrNone;
  });
  const auto enviados = Enviados([&] { b->B_FiltroClick(nullptr); });
  ASSERT_EQ(enviados.size(), 1u);  // only the dialog's test
  // A condition that is never true lets the database check the statement without returning rows.
  // The browse's own query is not run again, because the filter did not change.
  EXPECT_NE(enviados[0].find("1 = 0"), std::string::npos);

  // An extra condition without the dialog.
  b->AplicaFiltro(QStringLiteral("UF IS NOT NULL"));
  EXPECT_EQ(b->ULTIMA_CONDICAO_EXTRA, QStringLiteral("UF IS NOT NULL"));
  // The extra condition is added to the dialog's filter and does not replace it: both have to
  // hold.
  EXPECT_EQ(b->Q.RecordCount(), Conta("codigo_fornecedor <= 3 and uf is not null"));

  // Without a grid to list nothing happens; with one its listing is previewed.
  const auto mostrados = ModalScript::shown().size();
  b->B_PrintClick(nullptr);
  EXPECT_EQ(ModalScript::shown().size(), mostrados);
  // B_PrintClick lists the grid that Grid points to. Until this line it was unset, which is why
  // the first call showed no form.
  b->Grid = b->Grade;
  ModalScript::push([](TForm& f) {
    EXPECT_EQ(f.ClassName(), QStringLiteral("TF_Preview"));
    return mrCancel;
  });
  b->B_PrintClick(nullptr);
  EXPECT_EQ(ModalScript::shown().size(), mostrados + 1);
}

TEST_F(BrowseTest, NewerBrowseFiltersByCriteriaThatLastUntilTheFormCloses) {
  ScriptedUi ui;
  FormPtr<TF_Fornecedores5> b(new TF_Fornecedores5());
  showForm(*b);
  // Queues the script first, because the click on B_Filtro returns only after the dialog has
  // closed. For the same reason the script may hold linhas by reference.
  const auto filtra = [&](const std::function<void(TF_FiltroGlobal2&)>& linhas) {
    ModalScript::push([&](TForm& f) {
      auto& dialogo = dynamic_cast<TF_FiltroGlobal2&>(f);
      linhas(dialogo);
      dialogo.B_OK->Click();
      return mrNone;
    });
    b->B_Filtro->Click();
  };
  // Only the operator and the value are filled in: the inserted row already stands on
  // CODIGO_FORNECEDOR. It is not posted here either, so confirming with B_OK has to post it.
  filtra([](TF_FiltroGlobal2& d) {
    EXPECT_TRUE(d.Q_Criterio->IsEmpty());
    d.nbInsert->Click();
    d.Q_Criterio->FieldByName("OPERADOR")->SetAsString(QStringLiteral("MENOR IGUAL"));
    d.Q_Criterio->FieldByName("VALOR1")->SetAsString(QStringLiteral("3"));
  });
  EXPECT_EQ(b->MainTable->RecordCount(), Conta("codigo_fornecedor <= 3"));
  // The operator name becomes its SQL sign and the value of a numeric column goes in without
  // quotes: "MENOR IGUAL" with 3 gives "CODIGO_FORNECEDOR" <= 3.
  EXPECT_EQ(b->MainTable->SQL().ToQStringList(),
            QStringList({kFornecedores, "/* Clausula WHERE */", "WHERE ", "  \"CODIGO_FORNECEDOR\" <= 3"}));
  // The criteria are kept by the browse, not by the dialog, whose pointer is null again once it
  // has closed.
  EXPECT_EQ(b->Q_Criterio_Filtro2->RecordCount(), 1);
  EXPECT_EQ(b->F_FiltroGlobal2, nullptr);

  // The next filter starts from the kept row.
  filtra([](TF_FiltroGlobal2& d) {
    ASSERT_EQ(d.Q_Criterio->RecordCount(), 1);
    EXPECT_EQ(d.Q_Criterio->FieldByName("VALOR1")->AsString(), QStringLiteral("3"));
    d.Q_Criterio->Append();
    d.Q_Criterio->FieldByName("CAMPO")->SetAsString(QStringLiteral("UF"));
    d.Q_Criterio->FieldByName("OPERADOR")->SetAsString(QStringLiteral("NULO"));
    d.Q_Criterio->Post();
  });
  // "NULO" needs no value, and the two rows are joined by AND.
  EXPECT_EQ(b->MainTable->RecordCount(), Conta("codigo_fornecedor <= 3 and uf is null"));
  EXPECT_EQ(b->Q_Criterio_Filtro2->RecordCount(), 2);

  // "Imprime" previews the listing of the view.
  ModalScript::push([](TForm& f) {
    EXPECT_EQ(f.ClassName(), QStringLiteral("TF_Preview"));
    return mrCancel;
  });
  b->Imprime1->Click();

  // The listing's title is in the active language.
  TDataModule_Library idiomas;
  // The global points at a local object here, so it is set back to null after the print and before
  // that object goes out of scope.
  DataModule_Library = &idiomas;
  idiomas.siLangDispatcher_Main->SetActiveLanguage(2);
  QString titulo;
  ModalScript::push([&](TForm& f) {
    auto& preview = dynamic_cast<TF_Preview&>(f);
    // Rendered explicitly, so that the document has a first page to read the title from.
    preview.ppViewer1->RenderPages();
    for (const rpt::Item& item : preview.ppViewer1->Document()->pages.at(0).items)
      if (item.text.startsWith(QStringLiteral("List"))) titulo = item.text;
    return mrCancel;
  });
  b->Imprime1->Click();
  DataModule_Library = nullptr;
  EXPECT_EQ(titulo, QStringLiteral("Listado") + b->Caption());

  // Closing forgets the criteria.
  b->Close();
  // The criteria dataset belongs to the form, which still exists here; closing the form closes the
  // dataset.
  EXPECT_FALSE(b->Q_Criterio_Filtro2->Active());
}

TEST_F(BrowseTest, CurrentRowReadAgainWithoutWritingIt) {
  FormPtr<TF_Fornecedores2> b(new TF_Fornecedores2());
  showForm(*b);
  ASSERT_TRUE(b->Q.Locate(QStringLiteral("CODIGO_FORNECEDOR"), Variant(2)));
  // Changes the row behind the browse's back, on the connection, so the open query still holds the
  // old name until it is read again.
  conexao->execute("update tavro_mat.fornecedor set razao_social = 'Nome Novo' where codigo_fornecedor = 2");
  const auto enviados = Enviados([&] { b->AtualizaValueFields(QStringLiteral("CODIGO_FORNECEDOR")); });
  EXPECT_EQ(b->Q.FieldByName("RAZAO_SOCIAL")->AsString(), QStringLiteral("Nome Novo"));
  // The new values are put into the current row without counting as an edit, so a later apply has
  // nothing to send for it.
  EXPECT_FALSE(b->Q.UpdatesPending());
  EXPECT_EQ(b->Q.State(), dsBrowse);
  ASSERT_EQ(enviados.size(), 2u);
  // Only the current row is fetched, by its key. The key value travels as a bind, but the column
  // name is part of the text, hence the check on the name at the end of this test.
  EXPECT_EQ(enviados[0], ("SELECT * FROM ( " + kFornecedores + "\r\n )\n WHERE CODIGO_FORNECEDOR = :pChaveUnica").toStdString());
  // The only update sent goes to DUAL and changes nothing, so the supplier row itself is not
  // written.
  EXPECT_EQ(enviados[1], "UPDATE DUAL SET DUMMY = DUMMY");
  // No update object may stay attached to the query after the call.
  EXPECT_EQ(b->Q.UpdateObject(), nullptr);
  // A name that is not a column of the browse is refused before any SQL.
  EXPECT_TRUE(Enviados([&] { EXPECT_ANY_THROW(b->AtualizaValueFields(QStringLiteral("1=1 OR X"))); }).empty());
}

// ---------------------------------------------------------------- Enter

// Two edits with a memo between them and a grid of three columns, on any of the bases.
template <class Base>
class TTelaEnter : public Base {
public:
  // The base is a template parameter, so inherited members are reached through this->. The
  // controls are created in the order E1, M, E2, G, which is also the order in which Enter is
  // expected to move between them.
  TTelaEnter() : Base(nullptr) {
    this->SetKeyPreview(true);  // the newer browse leaves it to the descendant
    const auto edit = [this](int top) {
      auto* e = new TEdit(this);
      e->SetParent(this);
      e->SetBounds(10, top, 120, 21);
      return e;
    };
    E1 = edit(45);
    M = new TMemo(this);
    M->SetParent(this);
    M->SetBounds(10, 70, 200, 40);
    E2 = edit(115);
    Q.SetDatabaseName(QStringLiteral("Data_Base"));
    // One row and three columns, enough to see Enter step through the grid and come back to the
    // first column.
    Q.SQL().Add(QStringLiteral("select 1 a, 2 b, 3 c from dual"));
    Q.Open();
    DS.SetDataSet(&Q);
    G = new TDBGrid(this);
    G->SetParent(this);
    G->SetBounds(220, 45, 160, 100);
    G->SetDataSource(&DS);
    // Only this base needs a statement for its own query. For the other bases the branch is
    // discarded at compile time, so they need not have such a member.
    if constexpr (std::is_same_v<Base, TF_EntryGrid5>) this->MainTable->SQL().Add(QStringLiteral("select 1 a from dual"));
    this->DoCreate();
  }
  // The grid outlives DS and Q, as in the browses above, and is detached first.
  ~TTelaEnter() override { G->SetDataSource(nullptr); }
  TEdit *E1, *E2;
  TMemo* M;
  TDBGrid* G;
  TQuery Q;
  TDataSource DS;
};

// memoGuardaEnter says whether Enter stays in the memo; gradeAndaColunas whether it steps through
// the grid's columns instead of leaving the grid. An edit passes the focus on in every base.
template <class Base>
void EnterNaTela(bool memoGuardaEnter, bool gradeAndaColunas) {
  FormPtr<TTelaEnter<Base>> t(new TTelaEnter<Base>());
  SCOPED_TRACE(t->ClassName().toStdString());
  showForm(*t);
  t->E1->SetFocus();
  pressKey(*t->E1, Qt::Key_Return);
  EXPECT_TRUE(t->M->Focused());
  pressKey(*t->M, Qt::Key_Return);
  EXPECT_EQ(t->M->Focused(), memoGuardaEnter);
  // Focus is set directly, because where it stands after the memo differs from base to base.
  t->G->SetFocus();
  pressKey(*t->G, Qt::Key_Return);
  if (gradeAndaColunas) {
    EXPECT_TRUE(t->G->Focused());
    // With three columns the index goes from 0 to 1 on the first Enter, then to 2, and wraps to 0
    // on the third.
    EXPECT_EQ(t->G->SelectedIndex(), 1);
    pressKey(*t->G, Qt::Key_Return);
    pressKey(*t->G, Qt::Key_Return);
    EXPECT_EQ(t->G->SelectedIndex(), 0);
  } else {
    EXPECT_FALSE(t->G->Focused());
  }
}

// Of the four bases, only TFilter keeps Enter in the memo and only TF_EntryGrid2 lets it leave the
// grid.
TEST_F(BrowseTest, EnterOnEachBase) {
  EnterNaTela<TFilter>(true, true);
  EnterNaTela<TFilter5>(false, true);
  EnterNaTela<TF_EntryGrid2>(false, false);
  EnterNaTela<TF_EntryGrid5>(false, true);
}

}  // namespace
