// The exports as the host drives them: hand-over of the connection and its parameters,
// the first screen with its clock check, and shut-down.
#include <algorithm>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "module/edoc_control/U_ControleTipoDocumento.h"
#include "module/entry/test_entry_support.h"
#include "module/framework/U_DataModule_Library.h"
#include "module/framework/U_Erro.h"
#include "module/framework/U_PesquisaGlobal.h"
#include "module/framework/U_PesquisaGlobal2.h"
#include "module/framework/U_PesquisaGlobal5.h"
#include "module/framework/U_PesquisaGlobal5Report.h"
#include "module/framework/U_TAVRO.h"
#include "module/incoming_invoices/U_NotasEntrada.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/SysUtils.h"

using namespace entrytest;

namespace {

// One tavro_session row to insert. The order goes to n_value, the column the hand-over sorts by,
// so the array order in a test need not match the order of the resulting parameters.
struct Row {
  const char* name;
  const char* value;
  int order;
};

// Copies the parameter lines as they stand, duplicates included, so a test can compare content and
// order at once. It dereferences DataModule_Library, so a hand-over must have run first.
QStringList Linhas() {
  QStringList out;
  const TStringList& p = DataModule_Library->Database1->Params();
  for (int i = 0; i < p.Count(); ++i) out << p[i];
  return out;
}

class EntryTest : public ModuleTest {
protected:
  // The rows only wait in the table. They become parameters at the next hand-over, which also
  // deletes the marked ones.
  void Insere(const std::vector<Row>& rows) {
    for (const Row& r : rows) {
      sqlengine::Binds b;
      b.set("N", sqlengine::Value::text(r.name));
      b.set("V", sqlengine::Value::text(r.value));
      b.set("O", sqlengine::Value::integer(r.order));
      Exec("insert into tavro.tavro_session (name, c_value, n_value) values (:n, :v, :o)", b);
    }
  }
};

}  // namespace

TEST_F(EntryTest, HandOverTurnsMarkedRowsIntoParameterLinesInOrderAndConsumesThem) {
  // The order values are shuffled on purpose: the two K rows arrive as 6 then 5 and must come out
  // as first, second. The marker counts only in upper case at the start of the name, but is then
  // removed wherever it occurs, so "*BDE*A*BDE*B" gives "AB".
  Insere({{"*BDE*LANGUAGE", "2", 7},
          {"*BDE*USER NAME", "abc", 1},
          {"*BDE*A*BDE*B", "x", 2},
          {"X*BDE*NOT", "kept", 3},
          {"*bde*LOWER", "kept", 4},
          {"*BDE*K", "second", 6},
          {"*BDE*K", "first", 5}});
  Sync();
  EXPECT_EQ(Linhas(), (QStringList{"USER NAME=abc", "AB=x", "K=first", "K=second", "LANGUAGE=2"}));
  // With duplicate names the lookup returns the earlier line, here the row with order 5.
  EXPECT_EQ(DataModule_Library->Database1->Params().Values("K"), "first");
  // The two survivors are X*BDE*NOT and *bde*LOWER. The next count is 0 only because the like
  // comparison is case-sensitive.
  EXPECT_EQ(Scalar("select count(*) from tavro.tavro_session").asInt(), 2);
  EXPECT_EQ(Scalar("select count(*) from tavro.tavro_session where name like '*BDE*%'").asInt(), 0);
  EXPECT_EQ(DataModule_Library->siLangDispatcher_Main->ActiveLanguage(), 2);
}

TEST_F(EntryTest, LanguageParameterPicksTheDispatcherLanguage) {
  const struct {
    const char* value;  // nullptr: no row
    // Only 1, 2 and 3 select a language. Text, an empty value, a missing row and the out-of-range
    // 9 all end at 1.
    int language;
  } cases[] = {{"1", 1}, {"2", 2}, {"3", 3}, {"abc", 1}, {"", 1}, {nullptr, 1}, {"9", 1}};
  // Each hand-over consumes its row, so no round sees the value of the one before. The nullptr
  // case depends on that.
  for (const auto& c : cases) {
    if (c.value) Insere({{"*BDE*LANGUAGE", c.value, 1}});
    Sync();
    EXPECT_EQ(DataModule_Library->siLangDispatcher_Main->ActiveLanguage(), c.language)
        << (c.value ? c.value : "(none)");
  }
}

TEST_F(EntryTest, SecondHandOverWithoutRowsEmptiesTheParametersAndFallsBackToPortuguese) {
  Insere({{"*BDE*LANGUAGE", "3", 1}, {"*BDE*DEFAULT COMPANY", "4", 2}});
  Sync();
  ASSERT_EQ(DataModule_Library->siLangDispatcher_Main->ActiveLanguage(), 3);
  // The first hand-over deleted its rows, so this one reads none. The old lines must be dropped
  // rather than kept, which takes the language from 3 back to 1.
  Sync();
  EXPECT_TRUE(Linhas().isEmpty());
  EXPECT_EQ(DataModule_Library->siLangDispatcher_Main->ActiveLanguage(), 1);
}

TEST_F(EntryTest, AdoptedConnectionServesTheRoutinesWithoutTheAfterConnectStatements) {
  Insere({{"*BDE*USER NAME", "TAVRO", 1}});
  DBSync(nullptr, db.get(), nullptr);
  // The list is compared whole: the read comes before the delete, and no role, NLS or company
  // statement may appear, since an adopted connection is already set up by the host.
  EXPECT_EQ(Statements(), (std::vector<std::string>{
                              "select * from tavro.tavro_session where name like '*BDE*%' order by n_value",
                              "delete tavro.tavro_session where name like '*BDE*%'"}));
  EXPECT_EQ(UsuarioBanco(), "TAVRO");
}

TEST_F(EntryTest, SessionReadErrorReachesTheHostWithTheHandleAdoptedAndTheParametersKept) {
  // An empty in-memory database has no tavro_session, so the hand-over's first select fails.
  auto semTabela = sqlengine::Connection::open(":memory:");
  EXPECT_THROW(DBSync(nullptr, semTabela.get(), nullptr), EDatabaseError);
  ASSERT_NE(DataModule_Library, nullptr);
  EXPECT_EQ(DataModule_Library->Database1->Handle(), semTabela.get());
  // No row supplied these two lines. They were in the data module before the read, so their
  // presence shows that a failed read does not clear the parameters.
  EXPECT_TRUE(Linhas().contains("NET PROTOCOL=TNS"));
  EXPECT_TRUE(Linhas().contains("DEFAULT COMPANY=1"));
}

TEST_F(EntryTest, StartUpCreatesTheSharedObjectsInOrderAndLibExitFreesAllButTheReportSearch) {
  Sync();
  // Listed in creation order. An owner appends each new component to its list, so rising component
  // indexes under Application prove that order.
  const std::vector<TComponent*> expected = {F_PesquisaGlobal, F_PesquisaGlobal2, F_PesquisaGlobal5,
                                             F_PesquisaGlobal5Report, F_Erro, DataModule_Library};
  std::vector<int> positions;
  for (TComponent* c : expected) {
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Owner(), Application);
    positions.push_back(c->ComponentIndex());
  }
  EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
  EXPECT_EQ(FormatSettings.ShortDateFormat, "dd/mm/yyyy");
  EXPECT_EQ(DataModule_Library->Database1->DatabaseName(), "Data_Base");
  Exec("insert into tavro_fis.empresa (codigo_empresa, razao_social, cgc, uf) values (1, 'Tavro', '12.345.678/0001-90', 'MS')");
  Exec("insert into tavro_nfe.parametros (codigo_empresa, mensageiro) values (1, 'M')");
  CarregarParametrosEdoc(1);
  // Must hold before LibExit, otherwise the empty values checked afterwards would prove nothing.
  ASSERT_EQ(ParametrosEdoc().MENSAGEIRO, "M");

  LibExit();
  EXPECT_TRUE(ParametrosEdoc().MENSAGEIRO.isEmpty());  // the unloaded module forgets the company
  EXPECT_TRUE(ParametrosEdoc().CNPJ.isEmpty());
  EXPECT_EQ(F_PesquisaGlobal, nullptr);
  EXPECT_EQ(F_PesquisaGlobal2, nullptr);
  EXPECT_EQ(F_PesquisaGlobal5, nullptr);
  EXPECT_EQ(F_Erro, nullptr);
  EXPECT_EQ(DataModule_Library, nullptr);
  EXPECT_NE(F_PesquisaGlobal5Report, nullptr);
}

// Server clock fixed at 12:00; the workstation's clock moves around it.
namespace {
// RelogioLocal reads this variable at each call, so a test moves the workstation's clock by
// assigning it, with no new SetClock.
TDateTime gLocal;
TDateTime RelogioLocal() { return gLocal; }
const TDateTime kMeioDia = EncodeDateTime(2026, 12, 15, 12, 0, 0, 0);
}  // namespace

TEST_F(EntryTest, ModalOpeningChecksTheClocksAtThreeHoursEitherWay) {
  db->setClock([] { return double(kMeioDia); });
  Sync();
  SetClock(&RelogioLocal);
  // The limit is inclusive and symmetric around 12:00: 15:00 and 09:00 are exactly three hours
  // away and open, while 15:01 and 08:59 are 181 minutes away and are refused.
  const struct {
    int hour, minute;
    bool opens;
  } cases[] = {{15, 0, true}, {15, 1, false}, {9, 0, true}, {8, 59, false}, {12, 0, true}};
  const QString aviso = "Data/hora do servidor é muito diferente do computador local.";
  for (const auto& c : cases) {
    gLocal = EncodeDateTime(2026, 12, 15, c.hour, c.minute, 0, 0);
    // Both recorders accumulate, so without clearing them a case would see the boxes and forms of
    // earlier ones.
    boxes.shown.clear();
    modals.forms.clear();
    Ex_F_NotasEntrada(nullptr, true);
    SCOPED_TRACE(QString("%1:%2").arg(c.hour).arg(c.minute).toStdString());
    EXPECT_EQ(F_NotasEntrada, nullptr);  // freed in both cases
    if (c.opens) {
      EXPECT_TRUE(boxes.shown.empty());
      EXPECT_EQ(modals.forms, (std::vector<QString>{"TF_NotasEntrada"}));
    } else {
      ASSERT_EQ(boxes.shown.size(), 1u);
      EXPECT_EQ(boxes.shown[0].text, aviso);
      EXPECT_EQ(boxes.shown[0].icon, ui::BoxIcon::Warning);
      EXPECT_EQ(boxes.shown[0].buttons, (QList<int>{mrOk}));
      EXPECT_TRUE(modals.forms.empty());
    }
  }
}

TEST_F(EntryTest, NonModalOpeningShowsTheBrowseWithoutTheClockCheck) {
  db->setClock([] { return double(kMeioDia); });
  Sync();
  // A TDateTime counts in days, so this is 48 hours ahead, far beyond what the modal opening
  // accepts.
  gLocal = kMeioDia + 2.0;
  SetClock(&RelogioLocal);
  Ex_F_NotasEntrada(nullptr, false);
  EXPECT_TRUE(boxes.shown.empty());
  ASSERT_NE(F_NotasEntrada, nullptr);
  EXPECT_TRUE(F_NotasEntrada->Visible());
  EXPECT_EQ(F_NotasEntrada->Owner(), Application);
  F_NotasEntrada->Close();
  // A non-modal form outlives the call that opened it. Freeing it here also resets the global
  // pointer, so no later test finds an old browse.
  FreeAndNil(F_NotasEntrada);
}

TEST(EntryLocalizer, TranslationFileBesideTheHostActivatesTheLocalizer) {
  const struct {
    const char* content;  // nullptr: no file
    bool active;
    int index;
    // The index is the position of section 1046 among the file's sections: second of three gives
    // 1, alone gives 0. Without a file it is -1 and the default text passed to Translate comes
    // back.
    const char* grouping;  // translation of one toolkit text
  } cases[] = {
      {nullptr, false, -1, "Group"},
      {"[1033]\nsGroup=\"Group\"\n[1046]\nsGroup=\"Agrupar\"\n[3082]\nsGroup=\"Agrupar por\"\n", true, 1, "Agrupar"},
      {"[1046]\nsGroup=\"Agrupamento\"\n", true, 0, "Agrupamento"},
  };
  for (const auto& c : cases) {
    QTemporaryDir dir;
    if (c.content) {
      // The file object ends with this block, which closes and flushes it before the data module
      // reads the directory.
      QFile f(QDir(dir.path()).filePath("traducaodevexpress.ini"));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(c.content);
    }
    TDataModule_Library dm(nullptr, dir.path());
    EXPECT_EQ(dm.cxLocalizer->Active(), c.active);
    EXPECT_EQ(dm.cxLocalizer->LanguageIndex(), c.index);
    EXPECT_EQ(dm.cxLocalizer->Translate("sGroup", "Group"), c.grouping);
  }
}

TEST_F(EntryTest, AfterConnectEnablesTheRoleThenNlsThenTheDefaultCompany) {
  const struct {
    const char* company;  // nullptr: no DEFAULT COMPANY line
    // The comma is the decimal separator, so "2,5" is bound as 2.5. Text that is no number and a
    // missing line both give company 1.
    double bound;
  } cases[] = {{"4", 4}, {"2,5", 2.5}, {"abc", 1}, {nullptr, 1}};
  for (const auto& c : cases) {
    Insere({{"*BDE*ROLE PASSWORD", "Segr3do", 1}});
    if (c.company) Insere({{"*BDE*DEFAULT COMPANY", c.company, 2}});
    Sync();
    // Called directly because adopting a connection does not trigger it.
    DataModule_Library->Database1AfterConnect(DataModule_Library->Database1);
    const auto sql = Statements();
    ASSERT_EQ(sql.size(), 3u);
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(sql[0].rfind("SET ROLE TAVRO_USER IDENTIFIED BY ", 0), 0u) << sql[0];
    EXPECT_EQ(sql[0].find("Segr3do"), std::string::npos) << "password in the statement log";
    EXPECT_EQ(sql[1], "BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    EXPECT_EQ(sql[2], "BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(:empresa); END;");
    EXPECT_EQ(db->log()[2].binds.at("EMPRESA"), sqlengine::Value::number(c.bound));
  }
  // After the connection the module's secret binds are masked in the log.
  sqlengine::Binds b;
  // The statement writes the bind in lower case, but the log is keyed by the upper-case name.
  b.set("SENHA_CERTIFICADO", sqlengine::Value::text("Cert1ficado"));
  db->query("select :senha_certificado from dual", b);
  EXPECT_EQ(db->log().back().binds.at("SENHA_CERTIFICADO").asText(), "****");
}

TEST_F(EntryTest, RolePasswordComesFromTheEnvironmentAndNeverFromOutsideText) {
  Sync();
  TDataModule_Library& dm = *DataModule_Library;
  // No ROLE PASSWORD row was handed over, so the environment variable is the source.
  qputenv("TAVRO_ROLE_PASSWORD", "Amb1ente");
  EXPECT_NO_THROW(dm.Database1AfterConnect(dm.Database1));
  EXPECT_EQ(Statements().size(), 3u);

  // The password becomes part of the SET ROLE text, so an empty value, blanks, a semicolon or a
  // quote must be refused before a statement is built.
  const char* refused[] = {"", "x; drop table tavro.log_tavro", "a b", "p'w"};
  for (const char* senha : refused) {
    qputenv("TAVRO_ROLE_PASSWORD", senha);
    db->clearLog();
    try {
      dm.Database1AfterConnect(dm.Database1);
      ADD_FAILURE() << senha;
    } catch (const std::exception& e) {
      // Searching for an empty string succeeds in any text, so the empty case would fail this
      // check without meaning anything.
      if (*senha) {
        EXPECT_EQ(std::string(e.what()).find(senha), std::string::npos);
      }
    }
    EXPECT_TRUE(db->log().empty()) << senha;
  }
  // The environment belongs to the whole process. A leftover value would supply a password to
  // later tests that expect none, such as the nullptr case of EntryOwnConnection.
  qunsetenv("TAVRO_ROLE_PASSWORD");
}

TEST(EntryOwnConnection, DatasetWithoutAHandleConnectsThroughAfterConnectAndGetsItsErrors) {
  QTemporaryDir dir;
  const struct {
    const char* rolePassword;  // nullptr: no ROLE PASSWORD line
    const char* errorPart;
  } cases[] = {{"Segr3do", "SET_NLS_PARAMETERS"}, {nullptr, "TAVRO_ROLE_PASSWORD"}};
  for (const auto& c : cases) {
    TDataModule_Library dm(nullptr, dir.path());
    dm.Database1->Params().SetValues("SERVER NAME", QDir(dir.path()).filePath("proprio.db"));
    if (c.rolePassword) dm.Database1->Params().SetValues("ROLE PASSWORD", c.rolePassword);
    TQuery q;
    // The query finds its database by this name, which is how opening it makes the data module's
    // Database1 connect by itself.
    q.SetDatabaseName("Data_Base");
    q.SQL().Add("select 1 from dual");
    try {
      q.Open();
      ADD_FAILURE() << "opened without the suite's programs";
    } catch (const std::exception& e) {
      // A fresh file has no stored programs: the role passes, the NLS call fails.
      EXPECT_NE(std::string(e.what()).find(c.errorPart), std::string::npos) << e.what();
      EXPECT_EQ(std::string(e.what()).find("Segr3do"), std::string::npos);
    }
    // An error raised after connecting must not leave a half-prepared session open.
    EXPECT_FALSE(dm.Database1->Connected());
  }
}

TEST_F(EntryTest, ErrorsOfHandlersReachTheErrorDialogAfterTheHandOver) {
  Sync();
  Application->Guard([] { throw Exception("Falha ao gravar"); });
  // Abort raises the silent exception, so it must neither open a second dialog nor replace the
  // message of the first error.
  Application->Guard([] { Abort(); });
  EXPECT_EQ(F_Erro->sMensagemTecnica, "Falha ao gravar");
  EXPECT_EQ(std::count(modals.forms.begin(), modals.forms.end(), QString("TF_Erro")), 1);
}

TEST_F(EntryTest, ScreenshotGrabsTheOpenBrowse) {
  Sync();
  QTemporaryDir dir;
  const QString png = QDir(dir.path()).filePath("tela.png");
  EXPECT_EQ(TavroScreenshot(png.toUtf8().constData()), 1);  // nothing open yet
  // Opened non-modally so that the form is still on screen when the call returns and can be
  // grabbed.
  Ex_F_NotasEntrada(nullptr, false);
  ASSERT_EQ(TavroScreenshot(png.toUtf8().constData()), 0);
  QImage image(png);
  // The picture covers the form alone, at its own size.
  EXPECT_EQ(image.size(), QSize(F_NotasEntrada->Width(), F_NotasEntrada->Height()));
  FreeAndNil(F_NotasEntrada);
}

TEST_F(EntryTest, RefusedRoleKeepsThePasswordOutOfTheErrorText) {
  Insere({{"*BDE*ROLE PASSWORD", "Segr3do", 1}});
  Sync();
  // A server that echoes the statement in its error.
  db->setFaultHook([](const std::string& sql, int64_t) {
    // The echoed statement carries the password, so the error text has to be cleaned before it
    // reaches the caller, while the ORA-01979 code must survive to tell the cause.
    if (sql.rfind("SET ROLE", 0) == 0) throw sqlengine::Error(1979, "invalid password for role: " + sql);
  });
  try {
    DataModule_Library->Database1AfterConnect(DataModule_Library->Database1);
    ADD_FAILURE() << "role accepted";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("ORA-01979"), std::string::npos) << e.what();
    EXPECT_EQ(std::string(e.what()).find("Segr3do"), std::string::npos) << e.what();
  }
  db->setFaultHook(nullptr);
  // The refused SET ROLE is itself logged, hence one statement instead of the usual three.
  EXPECT_EQ(Statements().size(), 1u);  // nothing runs after the refused role
}
