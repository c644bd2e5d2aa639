// The PathFind loading confirmation and the trip's release.
// Not built yet: each operation ends with its red line and the frame's row.
#include "module/integrations/monitoramento/U_IntegracaoMonitoramentoViagens.h"


bool TF_IntegracaoMonitoramentoViagens::ConfirmarCarregamento(double, const QString& ARecurso) {
  NaoInstalada(QStringLiteral("ConfirmarCarregamento"), ARecurso);
}

bool TF_IntegracaoMonitoramentoViagens::LiberarViagem(double, const QString& ARecurso) {
  NaoInstalada(QStringLiteral("LiberarViagem"), ARecurso);
}

bool TF_IntegracaoMonitoramentoViagens::ConsultarLiberacaoViagem(double, const QString& ARecurso) {
  NaoInstalada(QStringLiteral("ConsultarLiberacaoViagem"), ARecurso);
}
