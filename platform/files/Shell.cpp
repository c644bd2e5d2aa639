#include "platform/files/Shell.h"

#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <signal.h>

namespace {

bool startDetached(const QString& program, const QStringList& arguments) {
  return QProcess::startDetached(program, arguments);
}

ShellRunner& runner() {
  static ShellRunner r = startDetached;
  return r;
}

// Detached, so a program still running when the caller stops waiting is left alone; the
// process id tells when it has ended.
bool startAndWait(const QString& program, const QStringList& arguments, const std::function<bool()>& keepWaiting) {
  qint64 pid = 0;
  if (!QProcess::startDetached(program, arguments, QString(), &pid) || pid <= 0) return false;
  while (::kill(static_cast<pid_t>(pid), 0) == 0) {
    if (keepWaiting && !keepWaiting()) break;
    QThread::msleep(50);
  }
  return true;
}

WaitingRunner& waitingRunner() {
  static WaitingRunner r = startAndWait;
  return r;
}

}  // namespace

ShellRunner SetShellRunner(ShellRunner r) {
  ShellRunner old = std::move(runner());
  runner() = r ? std::move(r) : ShellRunner(startDetached);
  return old;
}

WaitingRunner SetWaitingRunner(WaitingRunner r) {
  WaitingRunner old = std::move(waitingRunner());
  waitingRunner() = r ? std::move(r) : WaitingRunner(startAndWait);
  return old;
}

bool ShellRunElevated(const QString& program, const QStringList& arguments, const std::function<bool()>& keepWaiting) {
  if (program.isEmpty()) return false;
  return waitingRunner()(QStringLiteral("pkexec"), QStringList{program} + arguments, keepWaiting);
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
