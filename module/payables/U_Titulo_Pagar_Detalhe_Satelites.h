#pragma once
// The forms the payable detail opens for the rows of a title: cost split, payment modality,
// installments, occurrences and attachments. The detail creates them once and reuses them.
#include "module/framework/C_DetailGrid2.h"

#include "module/payables/U_Titulo_Pagar_Detalhe_Custo.h"

#include "module/payment_modalities/U_Titulo_Pagar_Detalhe_Modalidade.h"
#include "module/payables/U_Titulo_Pagar_Anexos.h"
#include "module/payables/U_Titulo_Pagar_Ocorrencias.h"

// Its screen lives in U_Titulo_Pagar_Parcelas.h.
class TF_GerarParcelasContasPagar;

extern TF_Titulo_Pagar_Detalhe_Modalidade* F_Titulo_Pagar_Detalhe_Modalidade;
extern TF_GerarParcelasContasPagar* F_GerarParcelasContasPagar;
