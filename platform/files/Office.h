#pragma once
// The office suite's headless program (LibreOffice) for what only it can do: turning a filled
// document into PDF, or a .doc/.rtf template into .odt. Each run has a time limit and is killed
// when it passes it, so nothing is left running; tests replace the runner.

#include <QString>
#include <QStringList>
#include <functional>

// Runs the program to its end, or kills it after timeoutMs; true when it ended by itself with
// exit code 0.
using OfficeRunner = std::function<bool(const QString& program, const QStringList& arguments, int timeoutMs)>;
// Replaces the runner (tests); an empty one restores the real one. Returns the previous one.
OfficeRunner SetOfficeRunner(OfficeRunner runner);

// The configured path when it is an executable file, else "soffice" or "libreoffice" on the
// PATH; empty when there is none.
QString FindOfficeProgram(const QString& configured);
// True when the program runs and answers "--version".
bool OfficeAnswers(const QString& program);
// Converts `input` to `format` ("pdf", "odt") into `outDir`, headless, with its own profile in
// `profileDir`; the path written, empty when the program failed or wrote nothing.
QString ConvertWithOffice(const QString& program, const QString& input, const QString& format,
                          const QString& outDir, const QString& profileDir, int timeoutMs);

// Jobs waiting in a print queue (empty: the default one); 0 when that cannot be told.
using QueueCounter = std::function<int(const QString& queue)>;
QueueCounter SetQueueCounter(QueueCounter counter);
int PrintQueueJobs(const QString& queue);
