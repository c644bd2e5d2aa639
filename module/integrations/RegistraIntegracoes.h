#pragma once
// Installs the integrations' services into the e-document managers (called at start-up).
void RegistraIntegracoes();
