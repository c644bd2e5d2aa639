#pragma once
// "Comprovantes" of the in-process manager: the delivery receipts of the selected NF-e, the
// stub list, the driver's stub control and the loading list, as the receipts dialog ticks them.
#include <QString>

class TF_eDoc_Nativo;

namespace nativo {

// The button: refuses documents out of A and C (issued with validity), then the dialog.
void btnComprovanteClick(TF_eDoc_Nativo& f);

// The receipts of the NF-e under key 1, `linhas` item lines a page (the receipt uses 13).
void imprimeComprovante(TF_eDoc_Nativo& f, int linhas, bool Visualiza);

// The stub list of the NF-e of the selection (key 13), the one both managers print.
void imprimirRelacaoCanhotos(TF_eDoc_Nativo& f, bool Visualizar);

}  // namespace nativo
