/*
 * Finds the folders the program works with and creates temporary folders and files. Folder paths
 * come back with a closing slash, so callers can append a file name directly, and an empty result
 * means the folder is not known. The private temporary folders are built one inside the other,
 * each created and then checked for type, owner and permissions before its path is handed out; a
 * failed check raises an Exception.
 */
#include "platform/files/Folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#include "platform/rtl/SysUtils.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// An empty path stays empty: adding the slash would turn an unknown folder into the root.
QString withSlash(const QString& p) {
  if (p.isEmpty() || p.endsWith(u'/')) return p;
  return p + u'/';
}

// Creates `path` owner-only when missing and checks what stands there without following a link.
QString PastaPrivada(const QString& path) {
  const QByteArray nativo = QFile::encodeName(path);
  // A folder left by an earlier run is accepted here, and the checks below decide whether it can
  // be used.
  if (::mkdir(nativo.constData(), 0700) != 0 && errno != EEXIST)
    throw Exception(QStringLiteral("Não foi possível criar a pasta temporária %1: %2")
                        .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
  struct stat st {};
  if (::lstat(nativo.constData(), &st) != 0)
    throw Exception(QStringLiteral("Não foi possível ler a pasta temporária %1: %2")
                        .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
  if (S_ISLNK(st.st_mode))
    throw Exception(QStringLiteral("A pasta temporária %1 é um atalho para outro lugar; nada foi gravado nela.").arg(path));
  if (!S_ISDIR(st.st_mode))
    throw Exception(QStringLiteral("%1 não é uma pasta; nada foi gravado nela.").arg(path));
  if (st.st_uid != ::geteuid())
    throw Exception(QStringLiteral("A pasta temporária %1 pertence a outro usuário; nada foi gravado nela.").arg(path));
  // The mask covers the group's and the others' bits: 0700 passes, while 0750 leaves 050 and is
  // refused.
  if ((st.st_mode & 077) != 0)
    throw Exception(
        QStringLiteral("A pasta temporária %1 pode ser lida ou alterada por outros usuários; nada foi gravado nela.").arg(path));
  return withSlash(path);
}

}  // namespace

QString TempDirectory() { return withSlash(QDir::tempPath()); }

// The user id in the name gives each user a separate folder, since the temporary directory may be
// shared.
QString PrivateTempDirectory() {
  return PastaPrivada(TempDirectory() + QStringLiteral("tavro-") + QString::number(qulonglong(::geteuid())));
}

QString PrivateTempSubdirectory(const QString& name) {
  // Only the part after the last slash counts: "a/b" gives "b", while "a/" gives an empty name and
  // is refused. This keeps the folder directly inside the private one.
  const QString nome = QFileInfo(name).fileName();
  if (nome.isEmpty() || nome == QLatin1String(".") || nome == QLatin1String(".."))
    throw Exception(QStringLiteral("Nome de pasta temporária inválido: %1").arg(name));
  return PastaPrivada(PrivateTempDirectory() + nome);
}

QString NewTempFileName(const QString& prefix, const QString& suffix) {
  QTemporaryFile f(TempDirectory() + prefix + QStringLiteral("XXXXXX") + suffix);
  // The file must outlive this object, which keeps the name reserved. The caller receives an
  // existing empty file and has to delete it.
  f.setAutoRemove(false);
  if (!f.open())
    throw Exception(QStringLiteral("Não foi possível criar um arquivo temporário em %1").arg(TempDirectory()));
  return f.fileName();
}

QString ExecutableDirectory() {
  if (QCoreApplication::instance()) return withSlash(QCoreApplication::applicationDirPath());
  // Without an application object the path comes from the running process; section drops the last
  // part, so "/opt/x/app" gives "/opt/x".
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

// Some folders answer to two numbers; a number not listed gives an empty string.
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

// Creates missing parents too, and an already existing folder counts as success.
bool ForceDirectories(const QString& path) { return !path.isEmpty() && QDir().mkpath(path); }
