// The SMP risk-management service's buttons.
// Not built yet: each ends with its red line and the frame's row.
#include "module/integrations/monitoramento/U_IntegracaoMonitoramentoViagens.h"

void TF_IntegracaoMonitoramentoViagens::btnApisulEnviaClick(TObject*) { NaoInstalada(QStringLiteral("btnApisulEnviaClick"), QStringLiteral("SMP")); }

void TF_IntegracaoMonitoramentoViagens::btnApisulCancelaClick(TObject*) { NaoInstalada(QStringLiteral("btnApisulCancelaClick"), QStringLiteral("SMP")); }

void TF_IntegracaoMonitoramentoViagens::btnApisulBuscaClick(TObject*) { NaoInstalada(QStringLiteral("btnApisulBuscaClick"), QStringLiteral("SMP")); }
