// The routing buttons.
// Not built yet: after the checks and the login each action ends with its red line and the
// button frame's row.
#include "module/integrations/monitoramento/U_IntegracaoMonitoramentoViagens.h"

namespace {

QString Despacho(TF_IntegracaoMonitoramentoViagens& f, double AIdAPI, const QString& AIntegracao, const QString& nome) {
  if (!f.ValidaParametrizacao(AIdAPI, AIntegracao)) return {};
  const QString login = AIntegracao == QLatin1String("A") ? QStringLiteral("SMP") : QStringLiteral("Authenticate");
  if (!f.Autenticacao(AIdAPI, login)) return {};
  f.NaoInstalada(nome, login);
}

}  // namespace

QString TF_IntegracaoMonitoramentoViagens::OperacaoEnviaPedido(double AIdAPI, const QString& AIntegracao) {
  return Despacho(*this, AIdAPI, AIntegracao, QStringLiteral("OperacaoEnviaPedido"));
}

QString TF_IntegracaoMonitoramentoViagens::OperacaoEnviaCarga(double AIdAPI, const QString& AIntegracao) {
  return Despacho(*this, AIdAPI, AIntegracao, QStringLiteral("OperacaoEnviaCarga"));
}

QString TF_IntegracaoMonitoramentoViagens::OperacaoRoteirizadorRetorno(double AIdAPI, const QString& AIntegracao) {
  return Despacho(*this, AIdAPI, AIntegracao, QStringLiteral("OperacaoRoteirizadorRetorno"));
}
