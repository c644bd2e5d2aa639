#pragma once
// Cancels at the monitoring service the sent trips of the shipping lists of the selected NF-e
// (key 1 of TAVRO.CLAUSULA_IN) that no longer hold a pending or approved invoice; both managers
// call it after an NF-e cancellation. `log` gets the progress lines with their colours.
#include <QString>

#include <functional>

#include "platform/ui/Graphics.h"

void CancelarViagensMonitoramentoSelecao(int codigo_empresa, const std::function<void(const QString&, TColor)>& log);
