#pragma once
// Handing a file to the desktop's program (xdg-open) or to the print queue (lp), and running a
// program with raised rights (pkexec). Programs run with argument lists, never through a
// shell, so a file name or a parameter cannot become a command.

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
// Starts the program with the arguments, not waiting for it; whether it started.
bool ShellRun(const QString& program, const QStringList& arguments);
// Prints on the named queue (empty: the default one).
bool ShellPrint(const QString& path, const QString& printer = QString());

// Starts a program and waits for it: false when it cannot be started; otherwise calls
// keepWaiting about every 50 ms until the program ends or keepWaiting answers false, then
// true. keepWaiting is where the caller processes its events.
using WaitingRunner = std::function<bool(const QString& program, const QStringList& arguments,
                                         const std::function<bool()>& keepWaiting)>;
// As SetShellRunner, for the programs that are waited for.
WaitingRunner SetWaitingRunner(WaitingRunner runner);

// Runs the program and waits as WaitingRunner says.
bool ShellRunAndWait(const QString& program, const QStringList& arguments, const std::function<bool()>& keepWaiting);
// The same with raised rights, through pkexec (which asks the user to authenticate).
bool ShellRunElevated(const QString& program, const QStringList& arguments, const std::function<bool()>& keepWaiting);
