#pragma once
// The installation's print routines, put into the registry when it is first used.
#include <QString>

#include <map>

#include "module/printing/U_Rel_Nota_Avulsa_Certificado.h"

namespace printing {
void RegistraRotinasInstalacao(std::map<QString, TRotinaCertificado>& rotinas);
}
