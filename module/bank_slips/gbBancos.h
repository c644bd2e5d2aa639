#pragma once
// The bank classes: each is registered by its name ("TgbBanco" + three-digit code) with a
// factory, and lists its operations by name. Nothing calls a bank class directly: the slip
// looks the class up, makes an instance for one call and asks it for the operation.

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <variant>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"

class TgbTitulo;
class TgbCobranca;
class TStringList;

using TOpNomeBanco = std::function<QString()>;
using TOpTitulo = std::function<QString(TgbTitulo& ATitulo)>;
using TOpFormatarBoleto =
    std::function<void(TgbTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                       QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco)>;
using TOpArquivo = std::function<bool(TgbCobranca& ACobranca, TStringList& Linhas)>;
using TOpDataJuliano = std::function<int(TDateTime Data)>;
using TgbMetodo =
    std::variant<TOpNomeBanco, TOpTitulo, TOpFormatarBoleto, TOpArquivo, TOpDataJuliano>;
using TgbMetodos = std::map<QString, TgbMetodo>;

// A bank class: holds no state; its published operations by name.
class TgbBancoClasse {
 public:
  virtual ~TgbBancoClasse() = default;
  virtual QString ClassName() const = 0;
  virtual const TgbMetodos& Metodos() const = 0;
  // The operation of that name and kind; nullptr when the class lacks it.
  template <class Op>
  const Op* MethodAddress(const QString& Nome) const {
    const auto it = Metodos().find(Nome);
    return it == Metodos().end() ? nullptr : std::get_if<Op>(&it->second);
  }
};

using TgbFabricaBanco = std::function<std::unique_ptr<TgbBancoClasse>()>;

// Registers (or replaces) the class of that name; nothing is unregistered.
void RegisterClass(const QString& ClassName, TgbFabricaBanco Fabrica);
// The factory registered under that name, or nullptr.
const TgbFabricaBanco* GetClass(const QString& ClassName);

// Registers the 34 bank classes, in the order the module has always loaded them.
void RegistraClassesBancos();

// The bank dispatch: the class "TgbBanco" + Codigo (three digits), an instance, the operation
// Operacao. Without the class the call fails with MsgSemClasse, without the operation with
// MsgSemOperacao, each with CodigoMensagem in place of "%1". A check-digit routine's
// conversion error leaves it naming the bank and the value.
template <class Op, class... Args>
auto ChamaBanco(const QString& Codigo, const QString& CodigoMensagem, const QString& Operacao,
                const QString& MsgSemClasse, const QString& MsgSemOperacao, Args&&... args);

// The slip's bank code brought to three digits, as the dispatch looks it up.
QString CodigoBancoDespacho(const QString& Codigo);

namespace gbBancos_p {
std::unique_ptr<TgbBancoClasse> Instancia(const QString& Codigo, const QString& CodigoMensagem,
                                          const QString& MsgSemClasse);
[[noreturn]] void SemOperacao(const QString& CodigoMensagem, const QString& MsgSemOperacao);
[[noreturn]] void ErroConversao(const QString& CodigoMensagem, const QString& Mensagem);
}  // namespace gbBancos_p

template <class Op, class... Args>
auto ChamaBanco(const QString& Codigo, const QString& CodigoMensagem, const QString& Operacao,
                const QString& MsgSemClasse, const QString& MsgSemOperacao, Args&&... args) {
  const std::unique_ptr<TgbBancoClasse> banco =
      gbBancos_p::Instancia(Codigo, CodigoMensagem, MsgSemClasse);
  const Op* op = banco->template MethodAddress<Op>(Operacao);
  if (!op || !*op) gbBancos_p::SemOperacao(CodigoMensagem, MsgSemOperacao);
  try {
    return (*op)(std::forward<Args>(args)...);
  } catch (const EConvertError& e) {
    gbBancos_p::ErroConversao(CodigoMensagem, e.Message());
  }
}
