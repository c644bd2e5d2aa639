/*
 * Sets up what the whole module shares: one database connection, the active language and the grid
 * toolkit's translated texts. The constructor fills the connection with design-time parameters,
 * hooks its connect event, creates the two language objects and loads the translation file when
 * there is one. On connecting, the hook masks the secret binds, enables the application role, runs
 * the NLS procedure and sets the company, in that order. Code elsewhere asks IdiomaAtivo for the
 * language, which goes through the global pointer to the dispatcher.
 */
#include "module/framework/U_DataModule_Library.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <memory>

#include "platform/data/DBTables.h"
#include "platform/sqlengine/Engine.h"
#include "platform/rtl/SysUtils.h"

TDataModule_Library* DataModule_Library = nullptr;

// ---------------------------------------------------------------- language dispatcher

TsiLangDispatcher::TsiLangDispatcher(TComponent* AOwner)
    : TComponent(AOwner),
      langNames_{QStringLiteral("Portuguese"), QStringLiteral("Spanish"), QStringLiteral("English")} {}

void TsiLangDispatcher::SetActiveLanguage(int language) {
  activeLanguage_ = (language >= 1 && language <= NumOfLanguages()) ? language : 1;
}

// ---------------------------------------------------------------- localizer

TcxLocalizer::TcxLocalizer(TComponent* AOwner) : TComponent(AOwner) {}

// Parses into a local list and swaps it in at the end, so a file that cannot be opened leaves the
// texts loaded before untouched. Loading selects the first language but does not activate the
// localizer.
void TcxLocalizer::LoadFromFile(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly))
    throw Exception(QStringLiteral("Não foi possível abrir o arquivo %1").arg(fileName));
  const QByteArray bytes = file.readAll();
  // The toolkit's files come in UTF-8 or in the Windows code page.
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString text = utf8(bytes);
  // Bytes that are not valid UTF-8 set the error flag; the whole file is then read again as
  // Latin-1, which accepts every byte.
  if (utf8.hasError()) text = QString::fromLatin1(bytes);
  // A byte order mark left in front would keep the first line from being recognised as a section
  // header.
  if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);

  std::vector<Language> languages;
  for (QString line : text.split(QLatin1Char('\n'))) {
    // Trimming also drops the carriage return of Windows line ends.
    line = line.trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char(';'))) continue;
    if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
      languages.push_back({line.mid(1, line.size() - 2).trimmed(), {}});
      continue;
    }
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    // Splitting at the first "=" lets a text contain that sign itself. Lines without a name, and
    // lines before the first section, are skipped.
    if (eq <= 0 || languages.empty()) continue;
    QString value = line.mid(eq + 1).trimmed();
    // The length check keeps a single quote character from counting as both the opening and the
    // closing one.
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
      value = value.mid(1, value.size() - 2);
    // When a name is repeated within a section, the last text wins.
    languages.back().texts[line.left(eq).trimmed()] = value;
  }
  languages_ = std::move(languages);
  fileName_ = fileName;
  languageIndex_ = languages_.empty() ? -1 : 0;
}

QString TcxLocalizer::LanguageName(int index) const {
  return index >= 0 && index < LanguageCount() ? languages_[size_t(index)].name : QString();
}

void TcxLocalizer::SetLanguageIndex(int index) {
  // With two languages, 5 becomes 1 and -3 becomes 0. An empty list keeps -1, since clamp needs an
  // upper bound not below the lower one.
  languageIndex_ = languages_.empty() ? -1 : std::clamp(index, 0, LanguageCount() - 1);
}

QString TcxLocalizer::Translate(const QString& name, const QString& fallback) const {
  // An index of -1 means no language is loaded, so the list must not be accessed.
  if (!active_ || languageIndex_ < 0) return fallback;
  const auto& texts = languages_[size_t(languageIndex_)].texts;
  const auto it = texts.find(name);
  return it == texts.end() ? fallback : it->second;
}

// ---------------------------------------------------------------- data module

namespace {

// The design-time settings of the Oracle driver; DBSync replaces them by the host's.
const QStringList kParametrosProjeto = {
    QStringLiteral("NET PROTOCOL=TNS"),
    QStringLiteral("OPEN MODE=READ/WRITE"),
    QStringLiteral("SCHEMA CACHE SIZE=8"),
    QStringLiteral("LANGDRIVER=BLLT1PT0"),
    QStringLiteral("SQLQRYMODE=SERVER"),
    QStringLiteral("SQLPASSTHRU MODE=SHARED AUTOCOMMIT"),
    QStringLiteral("SCHEMA CACHE TIME=-1"),
    QStringLiteral("MAX ROWS=-1"),
    QStringLiteral("BATCH COUNT=200"),
    QStringLiteral("ENABLE SCHEMA CACHE=FALSE"),
    QStringLiteral("SCHEMA CACHE DIR="),
    QStringLiteral("ENABLE BCD=FALSE"),
    QStringLiteral("ENABLE INTEGERS=FALSE"),
    QStringLiteral("LIST SYNONYMS=NONE"),
    QStringLiteral("ROWSET SIZE=20"),
    QStringLiteral("BLOBS TO CACHE=6144"),
    QStringLiteral("BLOB SIZE=8192"),
    QStringLiteral("DEFAULT COMPANY=1"),
    QStringLiteral("SERVER NAME="),
    QStringLiteral("USER NAME="),
    QStringLiteral("PASSWORD="),
};

// A role password goes into the statement text, so only a plain Oracle word is accepted.
bool SenhaPapelValida(const QString& senha) {
  // all_of is true for an empty range, so an empty password has to be refused separately.
  if (senha.isEmpty()) return false;
  return std::all_of(senha.begin(), senha.end(), [](QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           c == u'_' || c == u'$' || c == u'#';
  });
}

}  // namespace

QString SenhaPapelAplicacao(const TDatabase& database) {
  const QString parametro = database.Params().Values(QStringLiteral("ROLE PASSWORD"));
  if (!parametro.isEmpty()) return parametro;
  return qEnvironmentVariable("TAVRO_ROLE_PASSWORD");
}

TDataModule_Library::TDataModule_Library(TComponent* AOwner, const QString& hostFolder)
    : TComponent(AOwner),
      hostFolder_(hostFolder.isEmpty() ? QCoreApplication::applicationDirPath() : hostFolder) {
  SetName(QStringLiteral("DataModule_Library"));
  // Driver ORACLE, session "Default", no login prompt: the only driver and session there are.
  database1_ = std::make_unique<TDatabase>();
  Database1 = database1_.get();
  Database1->SetDatabaseName(QStringLiteral("Data_Base"));
  Database1->Params().SetText(kParametrosProjeto.join(QLatin1Char('\n')));
  // Hooked up during construction, so the first connection made afterwards already gets its role
  // and company.
  Database1->AfterConnect = [this](TDatabase* sender) { Database1AfterConnect(sender); };

  siLangDispatcher_Main = new TsiLangDispatcher(this);
  siLangDispatcher_Main->SetName(QStringLiteral("siLangDispatcher_Main"));
  cxLocalizer = new TcxLocalizer(this);
  cxLocalizer->SetName(QStringLiteral("cxLocalizer"));

  DataModuleCreate(this);
}

// Defined here and not in the header, because unique_ptr needs the complete TDatabase type, which
// the header only declares.
TDataModule_Library::~TDataModule_Library() = default;

void TDataModule_Library::DataModuleCreate(TObject* Sender) {
  const QString arquivo = QDir(hostFolder_).filePath(QStringLiteral("traducaodevexpress.ini"));
  if (!QFileInfo::exists(arquivo)) return;  // the toolkit keeps its built-in texts
  cxLocalizer->LoadFromFile(arquivo);
  // Loading has selected index 0; this moves to the second section, or stays on the only one when
  // the file has a single language.
  cxLocalizer->SetLanguageIndex(1);
  cxLocalizer->SetActive(true);
}

void MascaraSegredos(TDatabase& database) {
  // The module's statements carry these secrets as binds: their values never reach the log.
  if (sqlengine::Connection* c = database.Connection())
    c->setSecretBinds({"SENHA", "SENHA_CERTIFICADO", "PASSWORD", "CLIENT_SECRET", "ACCESS_TOKEN"});
}

void TDataModule_Library::Database1AfterConnect(TDatabase* Sender) {
  TDatabase* database = Sender ? Sender : Database1;

  // Comes before the first statement of the session, so the masking is already in force when they
  // run.
  MascaraSegredos(*database);

  // Checked before the statement is built, because the password is joined to it as plain text and
  // not passed as a bind.
  const QString senha = SenhaPapelAplicacao(*database);
  if (!SenhaPapelValida(senha))
    throw EDatabaseError(QStringLiteral(
        "A senha do papel TAVRO_USER não está configurada ou é inválida (parâmetro ROLE PASSWORD "
        "da conexão ou variável TAVRO_ROLE_PASSWORD)."));

  auto q = std::make_unique<TQuery>();
  q->SetDatabaseName(QStringLiteral("Data_Base"));
  q->SQL().Add(QStringLiteral("SET ROLE TAVRO_USER IDENTIFIED BY ") + senha);
  try {
    q->ExecSQL();
  } catch (const std::exception& e) {
    // The password must not travel in the error text shown to the user.
    QString texto = QString::fromUtf8(e.what());
    texto.replace(senha, QStringLiteral("********"));
    throw EDatabaseError(texto);
  }

  // The same query object is reused; the role is already enabled when the two procedure calls run.
  q->SQL().Clear();
  q->SQL().Add(QStringLiteral("BEGIN TAVRO.SET_NLS_PARAMETERS; END;"));
  q->ExecSQL();

  q->SQL().Clear();
  q->SQL().Add(QStringLiteral("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(:empresa); END;"));
  // A DEFAULT COMPANY that is missing or not a number counts as company 1.
  q->ParamByName(QStringLiteral("empresa"))
      .SetAsFloat(StrToFloatDef(database->Params().Values(QStringLiteral("DEFAULT COMPANY")), 1));
  q->ExecSQL();
}

// Changes the company of the current session only. The number is not stored here, so after a
// reconnect Database1AfterConnect applies DEFAULT COMPANY again.
void TDataModule_Library::SetEmpresa(double Empresa) {
  auto q = std::make_unique<TQuery>();
  q->SetDatabaseName(QStringLiteral("Data_Base"));
  q->SQL().Add(QStringLiteral("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(:empresa); END;"));
  q->ParamByName(QStringLiteral("empresa")).SetAsFloat(Empresa);
  q->ExecSQL();
}

int IdiomaAtivo() {
  const int language = DataModule_Library && DataModule_Library->siLangDispatcher_Main
                           ? DataModule_Library->siLangDispatcher_Main->ActiveLanguage()
                           : 1;
  // The limit of three is fixed here and does not follow the dispatcher's list, so callers can
  // rely on 1 to 3 even if names are added there.
  return language >= 1 && language <= 3 ? language : 1;
}
