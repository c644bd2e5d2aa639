// The host started as a user starts it on a machine without a display.
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/sqlengine/Engine.h"
#include "suite/database/Database.h"
#include "tests/support/OdbcDriver.h"

namespace {

// exitCode stays -1 when the program timed out or crashed, a value no normal exit gives on Unix.
struct Outcome {
  int exitCode = -1;
  QString out;
  QString err;
};

// Drops the display variables and a platform plugin chosen in the calling shell, so the host has
// to find out by itself that there is no display. The rest of the environment, PATH included, is
// inherited.
QProcessEnvironment headless() {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove(QStringLiteral("DISPLAY"));
  env.remove(QStringLiteral("WAYLAND_DISPLAY"));
  env.remove(QStringLiteral("QT_QPA_PLATFORM"));
  return env;
}

Outcome run(const QString& program, const QStringList& args, const QProcessEnvironment& env, int timeoutMs) {
  QProcess p;
  p.setProcessEnvironment(env);
  p.start(program, args);
  Outcome r;
  // waitForFinished also returns false for a program that could not be started, so that case ends
  // here too, with the same text.
  if (!p.waitForFinished(timeoutMs)) {
    p.kill();
    // Waits for the killed process to end, so that p is not destroyed while it still runs.
    p.waitForFinished();
    r.err = QStringLiteral("timed out");
    return r;
  }
  // exitCode() means nothing after a crash, hence the -1.
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
  r.err = QString::fromLocal8Bit(p.readAllStandardError());
  return r;
}

// The ASSERT leaves only this helper: a caller goes on after a missing picture, with the failure
// recorded. The size checks turn down an image that loads but is too small to be a screen.
void expectPng(const QString& path) {
  QImage image;
  ASSERT_TRUE(image.load(path, "PNG")) << path.toStdString();
  EXPECT_GT(image.width(), 100);
  EXPECT_GT(image.height(), 100);
}

}  // namespace

// Two starts share one database path. The first goes through the script and takes its settings
// from the environment, with ten minutes to finish; the second calls the executable with options
// and gets two.
TEST(Host, RunScriptWithoutDisplayWritesTheFirstScreenAndReusesTheDatabase) {
  QTemporaryDir dir;
  const QString db = dir.filePath(QStringLiteral("demo.db"));
  const QString shot = dir.filePath(QStringLiteral("first.png"));
  QProcessEnvironment env = headless();
  env.insert(QStringLiteral("BUILD_DIR"), QStringLiteral(TAVRO_BUILD_DIR));
  env.insert(QStringLiteral("TAVRO_DATABASE"), db);
  env.insert(QStringLiteral("TAVRO_SCREENSHOT"), shot);
  const QString script = QStringLiteral(TAVRO_SOURCE "/scripts/run");

  const Outcome first = run(QStringLiteral("bash"), {script}, env, 600000);
  ASSERT_EQ(first.exitCode, 0) << first.out.toStdString() << first.err.toStdString();
  EXPECT_TRUE(first.out.contains(QStringLiteral("no display"))) << first.out.toStdString();
  EXPECT_TRUE(QFile::exists(db));
  expectPng(shot);
  {
    // The first screen lists today's book entries: the new demo has closed invoices booked today.
    auto c = suite::database::openDatabase(db.toStdString(), false);
    // trunc(sysdate) is today at midnight, so the equality counts only rows whose data_livro has
    // no time of day.
    auto hoje = c->query("select count(*) from tavro_mat.nota_entrada where situacao = 'F' and data_livro = trunc(sysdate)");
    ASSERT_TRUE(hoje->next());
    EXPECT_GT(hoje->value(0).asInt(), 0);
  }

  // The second start opens the database the first one created.
  QFile::remove(shot);
  // The old picture is gone and the block above has closed its connection, so the image checked
  // below can only come from this run.
  const Outcome second = run(QStringLiteral(TAVRO_HOST_EXE),
                         {QStringLiteral("--database"), db, QStringLiteral("--screenshot"), shot}, headless(), 120000);
  ASSERT_EQ(second.exitCode, 0) << second.err.toStdString();
  expectPng(shot);
}

TEST(Host, FileThatIsNotADatabaseGivesAMessageAndStatusOne) {
  QTemporaryDir dir;
  const QString bogus = dir.filePath(QStringLiteral("notas.db"));
  {
    // The inner block closes the file, which puts its bytes on disk before the host reads them.
    // They are 29 times 200, or 5800, well past the 100-byte header of an SQLite file, so there is
    // a full header to turn down.
    QFile f(bogus);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("isto nao e um banco de dados\n").repeated(200));
  }
  const QString shot = dir.filePath(QStringLiteral("x.png"));
  const Outcome r = run(QStringLiteral(TAVRO_HOST_EXE),
                    {QStringLiteral("--database"), bogus, QStringLiteral("--screenshot"), shot}, headless(), 120000);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.err.contains(QStringLiteral("não é um banco de dados"))) << r.err.toStdString();
  EXPECT_TRUE(r.err.contains(bogus)) << r.err.toStdString();
  EXPECT_FALSE(QFile::exists(shot));
}

TEST(Host, NotifyOpensTheComposerForDemoCustomers) {
  QTemporaryDir dir;
  const QString db = dir.filePath(QStringLiteral("demo.db"));
  const QString shot = dir.filePath(QStringLiteral("notify.png"));
  // No file exists at db yet, so this run also covers making the database. The test checks the
  // status and that a picture came out, not what it shows.
  const Outcome r = run(QStringLiteral(TAVRO_HOST_EXE),
                        {QStringLiteral("--database"), db, QStringLiteral("--notify"), QStringLiteral("--screenshot"), shot},
                        headless(), 120000);
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  expectPng(shot);
}

TEST(Host, PayablesOptionWritesTheBrowseAfterItsFirstSearch) {
  QTemporaryDir dir;
  const QString db = dir.filePath(QStringLiteral("demo.db"));
  const QString shot = dir.filePath(QStringLiteral("titulos.png"));
  const Outcome r = run(QStringLiteral(TAVRO_HOST_EXE),
                        {QStringLiteral("--database"), db, QStringLiteral("--titulos-pagar"), QStringLiteral("--screenshot"), shot},
                        headless(), 120000);
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  expectPng(shot);
  // Keeps the picture for a person to look at when the variable names a directory. QFile::copy
  // does not overwrite, so an older picture of that name stays until it is removed.
  if (const char* destino = std::getenv("TAVRO_SCREENSHOT_DIR"))
    QFile::copy(shot, QString::fromLocal8Bit(destino) + QStringLiteral("/host_titulos_pagar.png"));
}

// An ODBC configuration of the test's own: `sources` is the text of its odbc.ini.
QProcessEnvironment withOdbc(const QTemporaryDir& dir, const QString& sources) {
  auto write = [&](const QString& name, const QString& text) {
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
  };
  const QString driver = odbc_test::driverLibrary();
  // With no driver installed the file is still written, only empty, so tests that need just an
  // unknown data source can run without one.
  write(QStringLiteral("odbcinst.ini"),
        driver.isEmpty() ? QString() : QStringLiteral("[TavroSQLite]\nDriver=%1\n").arg(driver));
  write(QStringLiteral("odbc.ini"), sources);
  QProcessEnvironment env = headless();
  // ODBCSYSINI points the driver manager at this directory for odbcinst.ini and ODBCINI at the
  // odbc.ini beside it, so the machine's own sources play no part. The environment holds only
  // paths: dir must outlive the run.
  env.insert(QStringLiteral("ODBCSYSINI"), dir.path());
  env.insert(QStringLiteral("ODBCINI"), dir.filePath(QStringLiteral("odbc.ini")));
  env.insert(QStringLiteral("TAVRO_PASSWORD"), QStringLiteral("segredo42"));
  return env;
}

TEST(Host, AServerThatCannotBeReachedGivesAMessageNamingItAndStatusOne) {
  QTemporaryDir dir;
  const QString shot = dir.filePath(QStringLiteral("x.png"));
  // The empty odbc.ini defines no NAO_HA, so connecting fails at the driver manager, with no
  // server or driver needed.
  const Outcome r = run(QStringLiteral(TAVRO_HOST_EXE),
                        {QStringLiteral("--data-source"), QStringLiteral("DSN=NAO_HA"), QStringLiteral("--user"),
                         QStringLiteral("tavro"), QStringLiteral("--screenshot"), shot},
                        withOdbc(dir, QString()), 60000);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.err.contains(QStringLiteral("Não foi possível conectar à fonte de dados \"DSN=NAO_HA\" como tavro")))
      << r.err.toStdString();
  // Both streams are searched, since the password from withOdbc must not show up in either.
  EXPECT_FALSE((r.err + r.out).contains(QStringLiteral("segredo42"))) << r.err.toStdString();
  EXPECT_FALSE(QFile::exists(shot));

  // A password among the arguments is refused before anything runs.
  const Outcome argument = run(QStringLiteral(TAVRO_HOST_EXE),
                               {QStringLiteral("--data-source"), QStringLiteral("DSN=NAO_HA;PWD=outra")},
                               withOdbc(dir, QString()), 60000);
  // Status 2 tells refused arguments from a connection that failed, which gives 1. The message has
  // to name the variable to use instead.
  EXPECT_EQ(argument.exitCode, 2);
  EXPECT_TRUE(argument.err.contains(QStringLiteral("TAVRO_PASSWORD"))) << argument.err.toStdString();
}

TEST(Host, AServerIsNeverGivenTheDemo) {
  if (odbc_test::driverLibrary().isEmpty()) GTEST_SKIP() << "SQLite ODBC driver (libsqliteodbc) not installed";
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("servidor.db"));
  const Outcome r = run(QStringLiteral(TAVRO_HOST_EXE),
                        {QStringLiteral("--data-source"), QStringLiteral("DSN=VAZIO"), QStringLiteral("--screenshot"),
                         dir.filePath(QStringLiteral("x.png"))},
                        withOdbc(dir, QStringLiteral("[VAZIO]\nDriver=TavroSQLite\nDatabase=%1\n").arg(file)), 60000);
  // The stand-in cannot run the suite's log-in blocks: the host stops there, having made nothing.
  EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
  EXPECT_TRUE(r.err.contains(QStringLiteral("Não foi possível iniciar a sessão na fonte de dados \"DSN=VAZIO\"")))
      << r.err.toStdString();
  // QFileInfo gives size 0 for a missing file as well as an empty one, and SQLite leaves a new
  // file at zero bytes until its first write, so both outcomes pass.
  EXPECT_EQ(QFileInfo(file).size(), 0) << "no table was made on the server";
}
