#pragma once
// The host's entries to the shipping reports: the romaneio loading report and the driver's
// stub list, modally or not (a non-modal screen stays until LibExit; TavroScreenshot grabs it).
#include "module/entry/Exports.h"

TAVRO_EXPORT void Ex_F_Rel_Expedicao(void* Application, bool Modal);
TAVRO_EXPORT void Ex_F_RRelacaoCanhotoMotorista(void* Application, bool Modal);
// The document models' printer, for a model number typed or chosen.
TAVRO_EXPORT void Ex_F_ImprimeDocumento(void* Application, bool Modal);
// The invoice print layouts with their designer.
TAVRO_EXPORT void Ex_F_LayoutNotaFiscal(void* Application, bool Modal);
