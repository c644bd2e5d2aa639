// The Trafegus records, the trip's insertion and its effectivation.
// Not built yet: each operation ends with its red line and the frame's row.
#include "module/integrations/monitoramento/U_IntegracaoMonitoramentoViagens.h"


bool TF_IntegracaoMonitoramentoViagens::EnviarMotorista(double, const QString& ARecurso) {
  NaoInstalada(QStringLiteral("EnviarMotorista"), ARecurso);
}

bool TF_IntegracaoMonitoramentoViagens::EnviarAjudante(double, const QString& ARecurso) {
  NaoInstalada(QStringLiteral("EnviarAjudante"), ARecurso);
}

bool TF_IntegracaoMonitoramentoViagens::EnviarVeiculoTrafegus(double, const QString& ARecurso) {
  NaoInstalada(QStringLiteral("EnviarVeiculoTrafegus"), ARecurso);
}

bool TF_IntegracaoMonitoramentoViagens::BuscarTransportador(double, const QString& ARecurso) {
  NaoInstalada(QStringLiteral("BuscarTransportador"), ARecurso);
}

bool TF_IntegracaoMonitoramentoViagens::AtualizarViagem(double, const QString& ARecurso) {
  NaoInstalada(QStringLiteral("AtualizarViagem"), ARecurso);
}

bool TF_IntegracaoMonitoramentoViagens::InserirViagem(double, const QString& ARecurso) {
  NaoInstalada(QStringLiteral("InserirViagem"), ARecurso);
}
