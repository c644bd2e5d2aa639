#pragma once
// The hooks the module's units install into one another when the library loads (a service's
// factory, a manager's creator, a dialog's operation): each registry names the ones it cannot
// do without, and start-up refuses to go on while one is missing, so an unregistered hook
// fails the first test that starts the module instead of reaching the user as a message.
#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

namespace ganchos {

// Raised by Verificar; its text names every missing hook.
class EGanchoAusente : public std::logic_error {
public:
  using std::logic_error::logic_error;
};

// Declares the hook `nome` required; `instalado` tells whether it is set now. Meant for a
// registry's static initialiser: `const bool k = ganchos::Requerer("...", [] { ... });`.
bool Requerer(const QString& nome, std::function<bool()> instalado);
// The required hooks not set now, in the order they were declared.
QStringList Ausentes();
// Raises EGanchoAusente when any required hook is missing.
void Verificar();
// Raises EGanchoAusente naming `nome`: a use of a hook Verificar would have refused.
[[noreturn]] void Falta(const QString& nome);
// The same as a log line's text, for a step that goes on with the next row.
QString Ausente(const QString& nome);

}  // namespace ganchos
