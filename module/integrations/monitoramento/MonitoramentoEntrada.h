#pragma once
// Installs the trip-monitoring form as the manager's send of a monitored load.
void RegistraMonitoramentoViagens();
