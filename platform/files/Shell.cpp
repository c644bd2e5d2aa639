#include "platform/files/Shell.h"

#include <QFile>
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

// A detached program is reaped by whoever adopted it, maybe late: a zombie has ended.
bool running(qint64 pid) {
  if (::kill(static_cast<pid_t>(pid), 0) != 0) return false;
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return true;
  const QByteArray line = stat.readAll();
  const qsizetype close = line.lastIndexOf(')');  // the name may hold blanks and parentheses
  return close < 0 || close + 2 >= line.size() || line[close + 2] != 'Z';
}

// Detached, so a program still running when the caller stops waiting is left alone; the
// process id tells when it has ended.
bool startAndWait(const QString& program, const QStringList& arguments, const std::function<bool()>& keepWaiting) {
  qint64 pid = 0;
  if (!QProcess::startDetached(program, arguments, QString(), &pid) || pid <= 0) return false;
  while (running(pid)) {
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

bool ShellRunAndWait(const QString& program, const QStringList& arguments, const std::function<bool()>& keepWaiting) {
  if (program.isEmpty()) return false;
  return waitingRunner()(program, arguments, keepWaiting);
}

bool ShellRunElevated(const QString& program, const QStringList& arguments, const std::function<bool()>& keepWaiting) {
  if (program.isEmpty()) return false;
  return ShellRunAndWait(QStringLiteral("pkexec"), QStringList{program} + arguments, keepWaiting);
}

// Absolute paths start with "/", so no file name reads as an option.
bool ShellOpen(const QString& path) {
  const QFileInfo fi(path);
  if (!fi.isFile()) return false;
  return runner()(QStringLiteral("xdg-open"), {fi.absoluteFilePath()});
}

bool ShellRun(const QString& program, const QStringList& arguments) { return runner()(program, arguments); }

bool ShellPrint(const QString& path, const QString& printer) {
  const QFileInfo fi(path);
  if (!fi.isFile()) return false;
  QStringList args;
  if (!printer.isEmpty()) args << QStringLiteral("-d") << printer;
  args << QStringLiteral("--") << fi.absoluteFilePath();
  return runner()(QStringLiteral("lp"), args);
}
