#pragma once
// Installs the trip-monitoring form as the manager's send of a monitored load.
#include "module/entry/Exports.h"

void RegistraMonitoramentoViagens();

// The host's option: the form on screen for one load (or its picture at Screenshot).
TAVRO_EXPORT int TavroMonitoramento(int Empresa, double Romaneio, const char* Screenshot);
