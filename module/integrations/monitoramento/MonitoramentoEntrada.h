#pragma once
// Installs the trip-monitoring form as the manager's send of a monitored load.
#include "module/entry/Exports.h"

void RegistraMonitoramentoViagens();

// The host's option: the form on screen for one load (or its picture at Screenshot).
TAVRO_EXPORT int TavroMonitoramento(int Empresa, double Romaneio, const char* Screenshot);
// The same form in the routing setting: the four routing buttons, the company's orders ready for
// routing under IN-list key 1, its default freight modality and the load's vehicle.
TAVRO_EXPORT int TavroRoteirizacao(int Empresa, double Romaneio, const char* Screenshot);
