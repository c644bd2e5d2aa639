#pragma once
// The cargo-insurance registration runs both managers share: each CT-e of a query registered
// (or, cancelled, its registration cancelled) with the insurer, its answer logged and stored on
// the CT-e's, the trip orders' and the carrying MDF-e's insurance rows.
#include <functional>

#include <QString>

#include "platform/ui/Graphics.h"

class TDataSet;
struct TXMLAverbacao;

namespace edocseg {

// The cancelled CT-e whose registration's cancellation is still due (ID_CTE).
const QString& ConsultaCtePendenteAverbacaoSeguro();
// Each row (ID_CTE, SITUACAO, NUMERO_DOCUMENTO) from the first: AverbarCTe, the log lines, the store.
void ProcessarAverbacaoCTe(TDataSet& query, const std::function<void(const QString&, TColor)>& exibirLog, bool erro001SemGravar = false);
void GravarRetornoAverbacao(const TXMLAverbacao& r, bool cancelamento, double id_cte);

}  // namespace edocseg
