#pragma once
// Handing a file to the desktop's program (xdg-open) or to the print queue (lp). Programs run
// with argument lists, never through a shell, so a file name cannot become a command.

#include <QString>
#include <QStringList>
#include <functional>

// Starts a program without waiting; true when it started.
using ShellRunner = std::function<bool(const QString& program, const QStringList& arguments)>;
// Replaces how programs are started (tests record the calls); an empty runner restores the
// real one. Returns the previous runner.
ShellRunner SetShellRunner(ShellRunner runner);

// False when the file does not exist; otherwise whether the program could be started.
bool ShellOpen(const QString& path);
// Prints on the named queue (empty: the default one).
bool ShellPrint(const QString& path, const QString& printer = QString());
