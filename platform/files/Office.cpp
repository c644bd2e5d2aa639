/*
 * Runs the office program and counts print jobs through two replaceable functions, each kept in a
 * function-local static that starts as the real one. ConvertWithOffice and OfficeAnswers go
 * through runner() to runWithLimit, which blocks until the process ends or its time is up;
 * PrintQueueJobs goes through counter() to countJobs.
 */
#include "platform/files/Office.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace {

bool runWithLimit(const QString& program, const QStringList& arguments, int timeoutMs) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(program, arguments);
  if (!p.waitForStarted(10000)) return false;
  if (!p.waitForFinished(timeoutMs)) {
    p.kill();
    // Waits, for a limited time, for the killed process to be gone before the QProcess is
    // destroyed.
    p.waitForFinished(5000);
    return false;
  }
  return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

OfficeRunner& runner() {
  static OfficeRunner r = runWithLimit;
  return r;
}

// "lpstat -o" prints one line per job, so the non-blank lines are counted.
int countJobs(const QString& queue) {
  QProcess p;
  QStringList args{QStringLiteral("-o")};
  if (!queue.isEmpty()) args << queue;
  p.start(QStringLiteral("lpstat"), args);
  if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return 0;
  int n = 0;
  for (const QByteArray& line : p.readAllStandardOutput().split('\n'))
    if (!line.trimmed().isEmpty()) ++n;
  return n;
}

QueueCounter& counter() {
  static QueueCounter c = countJobs;
  return c;
}

}  // namespace

OfficeRunner SetOfficeRunner(OfficeRunner r) {
  OfficeRunner old = std::move(runner());
  // An empty function is swapped for the real one, since calling an empty std::function throws.
  runner() = r ? std::move(r) : OfficeRunner(runWithLimit);
  return old;
}

QString FindOfficeProgram(const QString& configured) {
  const QFileInfo fi(configured.trimmed());
  if (!configured.trimmed().isEmpty() && fi.isFile() && fi.isExecutable()) return fi.absoluteFilePath();
  for (const char* name : {"soffice", "libreoffice"}) {
    const QString found = QStandardPaths::findExecutable(QLatin1String(name));
    if (!found.isEmpty()) return found;
  }
  return {};
}

bool OfficeAnswers(const QString& program) {
  return !program.isEmpty() && runner()(program, {QStringLiteral("--version")}, 30000);
}

QString ConvertWithOffice(const QString& program, const QString& input, const QString& format, const QString& outDir,
                          const QString& profileDir, int timeoutMs) {
  if (program.isEmpty()) return {};
  const QFileInfo in(input);
  // Must match the name the converter picks itself: just the last suffix changes, so
  // "nota.v2.docx" becomes "nota.v2.pdf".
  const QString out = QDir(outDir).filePath(in.completeBaseName() + u'.' + format);
  // A file left from an earlier run would otherwise pass the check at the end as this run's
  // result.
  QFile::remove(out);
  // The input travels as an absolute path, so no file name reads as an option.
  const QStringList args{QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profileDir).toString(),
                         QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--convert-to"),
                         format, QStringLiteral("--outdir"), outDir, in.absoluteFilePath()};
  if (!runner()(program, args, timeoutMs)) return {};
  // Exit code 0 alone is not taken as success; the file must be there and hold something.
  return QFileInfo(out).isFile() && QFileInfo(out).size() > 0 ? out : QString();
}

QueueCounter SetQueueCounter(QueueCounter c) {
  QueueCounter old = std::move(counter());
  counter() = c ? std::move(c) : QueueCounter(countJobs);
  return old;
}

int PrintQueueJobs(const QString& queue) { return counter()(queue); }
