// tavro-host: the suite's host application, on the embedded database or on a server reached
// through ODBC. It opens the database, leaves its connection parameters in the session table,
// loads the module at run time and hands the connection over, then opens the incoming-invoices
// workspace.

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "platform/odbc/Odbc.h"
#include "platform/sqlengine/Engine.h"
#include "suite/host/Database.h"
#include "suite/host/Module.h"

namespace {

// The command line after parsing. The form switches are independent flags, and main settles which
// one wins when several are given.
struct Options {
  QString database;
  QString dataSource;  // an ODBC data source instead of the embedded database
  QString user;
  int language = 1;
  QString screenshot;
  bool nonModal = false;
  bool notify = false;
  bool payables = false;
  bool loading = false;  // the romaneio loading report
  bool stubs = false;    // the driver's stub list
  QString monitoramento;  // the company of the trip-monitoring form; the load is the first argument
  bool roteirizacao = false;  // that form in the routing setting
  bool documents = false;  // the document models' printer
  bool layouts = false;    // the invoice print layouts
};

// Looks for an X11 or Wayland display in the environment. A variable that is set but empty counts
// as no display.
bool hasDisplay() {
  return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// The screenshot mode must work on a machine without a display: pick the offscreen
// platform before the QApplication exists, unless the caller chose one.
void choosePlatform(int argc, char** argv) {
  bool screenshot = false;
  // The raw arguments are scanned because the parser runs only after the QApplication exists.
  // Matching the start of the word accepts both "--screenshot FILE" and "--screenshot=FILE".
  for (int i = 1; i < argc; ++i)
    if (QByteArray(argv[i]).startsWith("--screenshot")) screenshot = true;
  if ((screenshot || !hasDisplay()) && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
}

// TAVRO_DATABASE wins when it is not empty. Otherwise the file lies under the user's shared data
// folder, on Linux usually ~/.local/share/tavro/demo.db, and OpenDatabase makes the folders when
// needed.
QString defaultDatabase() {
  const QString env = qEnvironmentVariable("TAVRO_DATABASE");
  if (!env.isEmpty()) return env;
  return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
      .filePath(QStringLiteral("tavro/demo.db"));
}

// The server's password: from TAVRO_PASSWORD, or typed on the terminal without echo. Never an
// argument, which every user of the machine can read in the process list.
QString serverPassword(const QString& dataSource, const QString& user) {
  // The test is for set, not for non-empty: an empty TAVRO_PASSWORD is taken as the answer and
  // suppresses the prompt, which helps sources that need no password.
  if (qEnvironmentVariableIsSet("TAVRO_PASSWORD")) return qEnvironmentVariable("TAVRO_PASSWORD");
  // Without a terminal nobody can answer, so the password is left empty instead of reading a line
  // from a pipe.
  if (!isatty(STDIN_FILENO)) return {};
  // The prompt goes to stderr because stdout is kept for the path of a written image, which a
  // script may capture.
  std::fprintf(stderr, "Senha de %s em %s: ", user.isEmpty() ? "(usuário da fonte)" : user.toLocal8Bit().constData(),
               dataSource.toLocal8Bit().constData());
  std::fflush(stderr);
  termios saved{};
  // If the settings cannot be read they are not changed either, since there would be nothing to
  // restore afterwards.
  const bool tty = tcgetattr(STDIN_FILENO, &saved) == 0;
  if (tty) {
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // TCSAFLUSH also throws away keys typed before the prompt, so they do not end up in the
    // password.
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  }
  std::string line;
  std::getline(std::cin, line);
  // Echo must come back before the function returns, or the user's shell would be left without it.
  if (tty) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
  // The Enter key was not echoed either, so the line is ended by hand.
  std::fprintf(stderr, "\n");
  return QString::fromLocal8Bit(line.c_str());
}

// The user reads the message in a box when there is a screen, and always on stderr.
int fail(const QString& message, int status = 1) {
  std::fprintf(stderr, "tavro-host: %s\n", message.toLocal8Bit().constData());
  // On the offscreen and minimal platforms nobody could close a message box, and the modal call
  // would wait forever.
  const QString platform = QGuiApplication::platformName();
  if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal"))
    QMessageBox::critical(nullptr, QStringLiteral("Tavro"), message);
  // Returned so that main can write "return fail(...)". Status 2 is used for mistakes on the
  // command line and 1 for failures at run time.
  return status;
}

}  // namespace

// Runs in fixed stages: options, database sessions, module, hand-over, then one form. A failure in
// any stage ends the program through fail. The two sessions must be ready before DBSync, because
// the module receives them as they are.
int main(int argc, char** argv) {
  // Qt reads QT_QPA_PLATFORM while the QApplication is being built, so a later choice would have
  // no effect.
  choosePlatform(argc, argv);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("tavro-host"));

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Tavro: notas de entrada sobre o banco de demonstração"));
  parser.addHelpOption();
  const QCommandLineOption databaseOpt(QStringLiteral("database"),
                                       QStringLiteral("Arquivo do banco de dados (criado na primeira vez)."),
                                       QStringLiteral("FILE"), defaultDatabase());
  const QCommandLineOption languageOpt(QStringLiteral("language"),
                                       QStringLiteral("Idioma: 1 português, 2 espanhol, 3 inglês."),
                                       QStringLiteral("N"), QStringLiteral("1"));
  const QCommandLineOption screenshotOpt(QStringLiteral("screenshot"),
                                         QStringLiteral("Grava a primeira tela em PNG e termina."),
                                         QStringLiteral("FILE"));
  const QCommandLineOption nonModalOpt(QStringLiteral("non-modal"),
                                       QStringLiteral("Abre a tela sem modo modal."));
  const QCommandLineOption notifyOpt(QStringLiteral("notify"),
                                     QStringLiteral("Abre o compositor de notificações para alguns clientes."));
  const QCommandLineOption payablesOpt(QStringLiteral("titulos-pagar"),
                                       QStringLiteral("Abre os títulos a pagar em vez das notas de entrada."));
  const QCommandLineOption loadingOpt(QStringLiteral("romaneio-carregamento"),
                                      QStringLiteral("Abre o romaneio para carregamento em vez das notas de entrada."));
  const QCommandLineOption stubsOpt(QStringLiteral("canhotos"),
                                    QStringLiteral("Abre a relação de canhotos do motorista em vez das notas de entrada."));
  const QCommandLineOption monitoringOpt(
      QStringLiteral("monitoramento"),
      QStringLiteral("Abre o monitoramento de viagem da empresa para o romaneio dado como argumento."),
      QStringLiteral("EMPRESA"));
  const QCommandLineOption routingOpt(
      QStringLiteral("roteirizacao"),
      QStringLiteral("Com --monitoramento, abre o formulário para a roteirização (envio de pedidos e carga, retorno e "
                     "cancelamento de rotas)."));
  const QCommandLineOption documentsOpt(QStringLiteral("documentos"),
                                        QStringLiteral("Abre a impressão de documentos em vez das notas de entrada."));
  const QCommandLineOption layoutsOpt(QStringLiteral("layouts-nota"),
                                      QStringLiteral("Abre os layouts de nota fiscal em vez das notas de entrada."));
  const QCommandLineOption dataSourceOpt(
      QStringLiteral("data-source"),
      QStringLiteral("Fonte de dados ODBC do servidor Oracle, por exemplo DSN=TAVRO, em vez do banco embutido. "
                     "A senha vem da variável TAVRO_PASSWORD ou é pedida no terminal."),
      QStringLiteral("ODBC"));
  const QCommandLineOption userOpt(QStringLiteral("user"), QStringLiteral("Usuário do servidor (com --data-source)."),
                                   QStringLiteral("NOME"));
  parser.addOptions({databaseOpt, dataSourceOpt, userOpt, languageOpt, screenshotOpt, nonModalOpt, notifyOpt, payablesOpt,
                     loadingOpt, stubsOpt, monitoringOpt, routingOpt, documentsOpt, layoutsOpt});
  parser.addPositionalArgument(QStringLiteral("ROMANEIO"), QStringLiteral("O romaneio, com --monitoramento."));
  // Handles --help and unknown options itself by ending the process, so the code below sees only
  // arguments the parser accepted.
  parser.process(app);

  Options opt;
  opt.database = parser.value(databaseOpt);
  opt.dataSource = parser.value(dataSourceOpt).trimmed();
  // Accepts the name in the form ServerName writes it: "odbc:DSN=TAVRO" becomes "DSN=TAVRO".
  if (opt.dataSource.startsWith(QStringLiteral("odbc:"), Qt::CaseInsensitive)) opt.dataSource = opt.dataSource.mid(5);
  opt.user = parser.value(userOpt);
  opt.screenshot = parser.value(screenshotOpt);
  opt.nonModal = parser.isSet(nonModalOpt);
  opt.notify = parser.isSet(notifyOpt);
  opt.payables = parser.isSet(payablesOpt);
  opt.loading = parser.isSet(loadingOpt);
  opt.stubs = parser.isSet(stubsOpt);
  opt.monitoramento = parser.value(monitoringOpt);
  opt.roteirizacao = parser.isSet(routingOpt);
  opt.documents = parser.isSet(documentsOpt);
  opt.layouts = parser.isSet(layoutsOpt);
  bool ok = false;
  // A text such as "pt" makes ok false and is refused before any database is opened or created.
  opt.language = parser.value(languageOpt).toInt(&ok);
  if (!ok) return fail(QStringLiteral("Idioma inválido: %1").arg(parser.value(languageOpt)), 2);

  std::shared_ptr<sqlengine::Connection> connection;
  std::shared_ptr<sqlengine::Connection> pontoVenda;  // the coupons' session on the same database
  try {
    // An empty data source means the embedded database. Both branches end with two prepared
    // sessions, but the parameters are written through the first one only.
    if (opt.dataSource.isEmpty()) {
      // This must come before OpenPointOfSale, which expects the file to be there with its schema.
      connection = host::OpenDatabase(opt.database);
      host::PrepareSession(*connection, host::kDefaultCompany);
      host::WriteSessionParameters(*connection, host::SessionParameters(opt.database, *connection, opt.language));
      pontoVenda = host::OpenPointOfSale(opt.database, host::kDefaultCompany);
    } else {
      // Checked before the password is asked for and before any connection is made, so a refused
      // command line has no effect on the server.
      if (odbc::hasPassword(opt.dataSource.toStdString()))
        return fail(QStringLiteral("A senha não vai na linha de comando: use a variável TAVRO_PASSWORD ou "
                                   "digite-a quando for pedida."),
                    2);
      // A server holds the installation's data: nothing is created or filled on it.
      const QString password = serverPassword(opt.dataSource, opt.user);
      connection = host::OpenServer(opt.dataSource, opt.user, password);
      // Separate from the outer handler so that errors after a successful login also name the data
      // source; OpenServer already puts it in its own message.
      try {
        host::PrepareSession(*connection, host::kDefaultCompany, qEnvironmentVariable("TAVRO_ROLE_PASSWORD"));
        host::WriteSessionParameters(
            *connection, host::SessionParameters(host::ServerName(opt.dataSource), *connection, opt.language, password));
        pontoVenda = host::OpenServer(opt.dataSource, opt.user, password);
        // The role, language settings and company belong to a session, so the second login does
        // not inherit them from the first.
        host::PrepareSession(*pontoVenda, host::kDefaultCompany, qEnvironmentVariable("TAVRO_ROLE_PASSWORD"));
      } catch (const std::exception& e) {
        return fail(QStringLiteral("Não foi possível iniciar a sessão na fonte de dados \"%1\": %2")
                        .arg(host::ServerName(opt.dataSource).mid(5), QString::fromUtf8(e.what())));
      }
    }
  } catch (const std::exception& e) {
    return fail(QString::fromUtf8(e.what()));
  }

  // Declared after the connections and therefore destroyed before them, so the sessions outlive
  // the Module object that was given pointers to them.
  std::unique_ptr<host::Module> module;
  try {
    module = host::Module::Load(QCoreApplication::applicationDirPath());
  } catch (const std::exception& e) {
    return fail(QStringLiteral("Não foi possível carregar o módulo: %1").arg(QString::fromUtf8(e.what())));
  }

  // The module reports failures of the hand-over as exceptions; the host shows them and
  // stops, as the suite does when a module cannot start.
  try {
    // The module gets bare pointers and the host keeps ownership. The main session is handed over
    // first, then the one for the point of sale, and both before any form is opened.
    module->DBSync(nullptr, connection.get(), nullptr);
    module->DBSyncPontoVenda(pontoVenda.get());
    // Notification is tested first, so it wins over monitoring and over the form switches.
    if (opt.notify) {
      // With --screenshot the composer is written to the file instead of shown.
      const QByteArray shot = opt.screenshot.toUtf8();
      const int rc = module->Notify(shot.isEmpty() ? nullptr : shot.constData());
      // LibExit runs before the result is examined, so the module is shut down whether or not the
      // image was written.
      module->LibExit();
      if (rc != 0) return fail(QStringLiteral("Não foi possível gravar a imagem %1").arg(opt.screenshot));
      if (!shot.isEmpty()) std::printf("%s\n", shot.constData());
      return 0;
    }
    if (!opt.monitoramento.isEmpty()) {
      bool ok = false;
      const int empresa = opt.monitoramento.toInt(&ok);
      // With no argument, value(0) is an empty string and converts to 0, which the next test
      // refuses just as it does text that is not a number. "--monitoramento 1 4520" opens load
      // 4520 of company 1.
      const double romaneio = parser.positionalArguments().value(0).toDouble();
      if (!ok || romaneio <= 0) return fail(QStringLiteral("Use --monitoramento EMPRESA ROMANEIO"), 2);
      const QByteArray shot = opt.screenshot.toUtf8();
      // Both entries have the same signature, so the routing switch changes only the function
      // called. Without --monitoramento the switch is not looked at.
      const auto abre = opt.roteirizacao ? module->Roteirizacao : module->Monitoramento;
      if (!abre) return fail(QStringLiteral("O módulo não oferece o monitoramento de viagem"));
      const int rc = abre(empresa, romaneio, shot.isEmpty() ? nullptr : shot.constData());
      module->LibExit();
      if (rc != 0) return fail(QStringLiteral("Não foi possível abrir o monitoramento de viagem"));
      if (!shot.isEmpty()) std::printf("%s\n", shot.constData());
      return 0;
    }
    // The first flag set in this order wins, and with none the incoming invoices open: payables
    // and stubs together give the payables.
    const auto open = opt.payables  ? module->Ex_F_Titulo_Pagar
                      : opt.loading ? module->Ex_F_Rel_Expedicao
                      : opt.stubs   ? module->Ex_F_RRelacaoCanhotoMotorista
                      : opt.documents ? module->Ex_F_ImprimeDocumento
                      : opt.layouts ? module->Ex_F_LayoutNotaFiscal
                                    : module->Ex_F_NotasEntrada;
    if (!opt.screenshot.isEmpty()) {
      // Opened non-modal because a modal call would not return until the form was closed, and the
      // picture could not be taken.
      open(nullptr, false);
      const int rc = module->Screenshot(opt.screenshot.toUtf8().constData());
      module->LibExit();
      if (rc != 0) return fail(QStringLiteral("Não foi possível gravar a imagem %1").arg(opt.screenshot));
      // The path is printed only after a successful write, so output on stdout tells a script that
      // the image is there.
      std::printf("%s\n", opt.screenshot.toLocal8Bit().constData());
      return 0;
    }
    if (opt.nonModal) {
      // The non-modal call returns at once, so the host runs the event loop itself; by default Qt
      // ends it when the last window closes. In the modal case the call itself waits.
      open(nullptr, false);
      app.exec();
    } else {
      open(nullptr, true);
    }
    // Reached once the user has finished with the form, while both connections are still open.
    module->LibExit();
  } catch (const std::exception& e) {
    return fail(QStringLiteral("Erro na entrega da conexão ao módulo: %1").arg(QString::fromUtf8(e.what())));
  }
  return 0;
}
