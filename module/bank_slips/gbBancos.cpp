/*
 * Holds the map from class name to factory behind the bank dispatch: banks register in it, and
 * each dispatched call looks up its factory there and gets a fresh instance, or an exception with
 * the caller's message.
 */
#include "module/bank_slips/gbBancos.h"

#include "module/bank_slips/gbCobranca.h"

namespace {

// Created on first use, so registration works even while other static objects are still being
// constructed.
std::map<QString, TgbFabricaBanco>& registro() {
  static std::map<QString, TgbFabricaBanco> r;
  return r;
}

}  // namespace

void RegisterClass(const QString& ClassName, TgbFabricaBanco Fabrica) {
  registro()[ClassName] = std::move(Fabrica);
}

// The pointer stays valid as the map grows; registering the same name again replaces the factory
// it points to.
const TgbFabricaBanco* GetClass(const QString& ClassName) {
  const auto it = registro().find(ClassName);
  return it == registro().end() ? nullptr : &it->second;
}

QString CodigoBancoDespacho(const QString& Codigo) { return Formatar(Codigo, 3, false, u'0'); }

namespace gbBancos_p {

std::unique_ptr<TgbBancoClasse> Instancia(const QString& Codigo, const QString& CodigoMensagem,
                                          const QString& MsgSemClasse) {
  const TgbFabricaBanco* fabrica = GetClass(QStringLiteral("TgbBanco") + Codigo);
  // An empty factory counts as a missing class.
  if (!fabrica || !*fabrica) throw Exception(MsgSemClasse.arg(CodigoMensagem));
  return (*fabrica)();
}

void SemOperacao(const QString& CodigoMensagem, const QString& MsgSemOperacao) {
  throw Exception(MsgSemOperacao.arg(CodigoMensagem));
}

void ErroConversao(const QString& CodigoMensagem, const QString& Mensagem) {
  // A bank operation that asks the slip for another bank rule is named once.
  const QString prefixo = QStringLiteral("Banco %1: ").arg(CodigoMensagem);
  throw EConvertError(Mensagem.startsWith(prefixo) ? Mensagem : prefixo + Mensagem);
}

}  // namespace gbBancos_p
