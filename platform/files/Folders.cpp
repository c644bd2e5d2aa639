#include "platform/files/Folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#include "platform/rtl/SysUtils.h"

namespace {

QString withSlash(const QString& p) {
  if (p.isEmpty() || p.endsWith(u'/')) return p;
  return p + u'/';
}

}  // namespace

QString TempDirectory() { return withSlash(QDir::tempPath()); }

QString NewTempFileName(const QString& prefix, const QString& suffix) {
  QTemporaryFile f(TempDirectory() + prefix + QStringLiteral("XXXXXX") + suffix);
  f.setAutoRemove(false);
  if (!f.open())
    throw Exception(QStringLiteral("Não foi possível criar um arquivo temporário em %1").arg(TempDirectory()));
  return f.fileName();
}

QString ExecutableDirectory() {
  if (QCoreApplication::instance()) return withSlash(QCoreApplication::applicationDirPath());
  return withSlash(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(u'/', 0, -2));
}

QString SpecialFolderPath(SpecialFolder folder) {
  auto loc = [](QStandardPaths::StandardLocation l) {
    return withSlash(QStandardPaths::writableLocation(l));
  };
  switch (folder) {
    case SpecialFolder::Home: return loc(QStandardPaths::HomeLocation);
    case SpecialFolder::Documents: return loc(QStandardPaths::DocumentsLocation);
    case SpecialFolder::Desktop: return loc(QStandardPaths::DesktopLocation);
    case SpecialFolder::Downloads: return loc(QStandardPaths::DownloadLocation);
    case SpecialFolder::Pictures: return loc(QStandardPaths::PicturesLocation);
    case SpecialFolder::AppData: return loc(QStandardPaths::AppDataLocation);
    case SpecialFolder::CommonAppData: return loc(QStandardPaths::GenericDataLocation);
    case SpecialFolder::Temp: return TempDirectory();
  }
  return {};
}

QString SpecialFolderPath(int csidl) {
  switch (csidl) {
    case 0x0000: case 0x0010: return SpecialFolderPath(SpecialFolder::Desktop);
    case 0x0005: case 0x002E: return SpecialFolderPath(SpecialFolder::Documents);
    case 0x0027: return SpecialFolderPath(SpecialFolder::Pictures);
    case 0x001A: case 0x001C: return SpecialFolderPath(SpecialFolder::AppData);
    case 0x0023: return SpecialFolderPath(SpecialFolder::CommonAppData);
    case 0x0028: return SpecialFolderPath(SpecialFolder::Home);
    default: return {};
  }
}

bool ForceDirectories(const QString& path) { return !path.isEmpty() && QDir().mkpath(path); }
