#pragma once
// The shared data module: the module's one database connection `Database1` ("Data_Base"),
// the language dispatcher and the grid toolkit's localizer. Created at start-up, freed by
// LibExit.
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <vector>

#include "platform/ui/Controls.h"

class TDatabase;

// The language every translated form follows: 1 Portuguese, 2 Spanish, 3 English.
class TsiLangDispatcher : public TComponent {
public:
  explicit TsiLangDispatcher(TComponent* AOwner = nullptr);
  QStringList LangNames() const { return langNames_; }
  int NumOfLanguages() const { return int(langNames_.size()); }
  int ActiveLanguage() const { return activeLanguage_; }
  // A number outside the list selects the first language.
  void SetActiveLanguage(int language);

private:
  QStringList langNames_;
  int activeLanguage_ = 1;
};

// The grid toolkit's texts from a translation file: one [section] per language, lines
// Name=Text. Inactive until a file is loaded and activated.
class TcxLocalizer : public TComponent {
public:
  explicit TcxLocalizer(TComponent* AOwner = nullptr);
  // Reads the languages of an INI file; raises Exception when it cannot be read.
  void LoadFromFile(const QString& fileName);
  QString FileName() const { return fileName_; }
  int LanguageCount() const { return int(languages_.size()); }
  QString LanguageName(int index) const;
  int LanguageIndex() const { return languageIndex_; }
  // Indexes count from 0; beyond the last language the last one is taken.
  void SetLanguageIndex(int index);
  bool Active() const { return active_; }
  void SetActive(bool active) { active_ = active; }
  // The text for a toolkit resource in the chosen language; `fallback` while inactive or
  // when the file has no translation for it.
  QString Translate(const QString& name, const QString& fallback) const;

private:
  struct Language {
    QString name;
    std::map<QString, QString> texts;
  };
  std::vector<Language> languages_;
  QString fileName_;
  int languageIndex_ = -1;
  bool active_ = false;
};

class TDataModule_Library : public TComponent {
public:
  // `hostFolder` is where the host's executable lies (the application's folder when empty);
  // the translation file of the localizer is read from there.
  explicit TDataModule_Library(TComponent* AOwner = nullptr, const QString& hostFolder = QString());
  ~TDataModule_Library() override;
  QString ClassName() const override { return QStringLiteral("TDataModule_Library"); }

  TDatabase* Database1 = nullptr;  // owned by the data module
  TsiLangDispatcher* siLangDispatcher_Main = nullptr;
  TcxLocalizer* cxLocalizer = nullptr;

  void DataModuleCreate(TObject* Sender);
  void Database1AfterConnect(TDatabase* Sender);
  void SetEmpresa(double Empresa);

  QString HostFolder() const { return hostFolder_; }
  // Where the libraries and files beside the host are looked for (tests point it elsewhere).
  void SetHostFolder(const QString& folder) { hostFolder_ = folder; }

private:
  std::unique_ptr<TDatabase> database1_;
  QString hostFolder_;
};

extern TDataModule_Library* DataModule_Library;

// The binds whose values never reach the statement log of the database's connection.
void MascaraSegredos(TDatabase& database);

// The language the screens are translated to: 1 Portuguese (also without the data module), 2 Spanish, 3 English.
int IdiomaAtivo();

// The password of the application role TAVRO_USER: the connection's parameter
// "ROLE PASSWORD", else the environment variable TAVRO_ROLE_PASSWORD. Never logged.
QString SenhaPapelAplicacao(const TDatabase& database);
