#include "platform/files/Shell.h"

#include <QFileInfo>
#include <QProcess>

namespace {

bool startDetached(const QString& program, const QStringList& arguments) {
  return QProcess::startDetached(program, arguments);
}

ShellRunner& runner() {
  static ShellRunner r = startDetached;
  return r;
}

}  // namespace

ShellRunner SetShellRunner(ShellRunner r) {
  ShellRunner old = std::move(runner());
  runner() = r ? std::move(r) : ShellRunner(startDetached);
  return old;
}

// Absolute paths start with "/", so no file name reads as an option.
bool ShellOpen(const QString& path) {
  const QFileInfo fi(path);
  if (!fi.isFile()) return false;
  return runner()(QStringLiteral("xdg-open"), {fi.absoluteFilePath()});
}

bool ShellPrint(const QString& path, const QString& printer) {
  const QFileInfo fi(path);
  if (!fi.isFile()) return false;
  QStringList args;
  if (!printer.isEmpty()) args << QStringLiteral("-d") << printer;
  args << QStringLiteral("--") << fi.absoluteFilePath();
  return runner()(QStringLiteral("lp"), args);
}
