// The Ravex trip, its deliveries and invoices.
// Not built yet: each operation ends with its red line and the frame's row.
#include "module/integrations/monitoramento/U_IntegracaoMonitoramentoViagens.h"


bool TF_IntegracaoMonitoramentoViagens::localizarViagemFaturadaIdentificador(double, const QString& ARecurso) {
  NaoInstalada(QStringLiteral("localizarViagemFaturadaIdentificador"), ARecurso);
}

bool TF_IntegracaoMonitoramentoViagens::enviarViagemFaturada(double, const QString& ARecurso) {
  NaoInstalada(QStringLiteral("enviarViagemFaturada"), ARecurso);
}

bool TF_IntegracaoMonitoramentoViagens::localizarEntrega(double, const QString& ARecurso) {
  NaoInstalada(QStringLiteral("localizarEntrega"), ARecurso);
}

bool TF_IntegracaoMonitoramentoViagens::enviarEntrega(double, const QString& ARecurso) {
  NaoInstalada(QStringLiteral("enviarEntrega"), ARecurso);
}

bool TF_IntegracaoMonitoramentoViagens::enviarNotasFiscais(double, const QString& ARecurso) {
  NaoInstalada(QStringLiteral("enviarNotasFiscais"), ARecurso);
}

bool TF_IntegracaoMonitoramentoViagens::enviarItensNotasFiscais(double, const QString& ARecurso) {
  NaoInstalada(QStringLiteral("enviarItensNotasFiscais"), ARecurso);
}
