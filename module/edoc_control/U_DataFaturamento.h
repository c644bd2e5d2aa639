#pragma once
// The billing-date check both NF-e managers run before a send, a resolve or a cancellation
// of romaneio documents sent in the normal mode.
#include <QString>

namespace edoc {

// Refuses (error box, then a silent stop) when the billing date chosen on the main screen is
// not open or closed for the company, or the invoice's exit date is another day. Both dates
// are texts in dd/mm/yyyy; a time after the exit date is ignored.
void validarDataFaturamento(const QString& dataFaturamento, const QString& dataSaida, int codigoEmpresa);

}  // namespace edoc
