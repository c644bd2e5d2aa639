/*
 * Defines the global pointer to the payment modality form, initially null.
 */
#include "module/payables/U_Titulo_Pagar_Detalhe_Satelites.h"

#include "platform/ui/Dialogs.h"

TF_Titulo_Pagar_Detalhe_Modalidade* F_Titulo_Pagar_Detalhe_Modalidade = nullptr;

