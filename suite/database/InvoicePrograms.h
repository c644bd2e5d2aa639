#pragma once
// Stand-ins of the invoice programs the header's tabs and totals call: the spread of the
// invoice's discount, expenses and freight over its items, the split-table distribution, the
// tax summary of free-text items and of every item table, and a customer return's totals.
namespace sqlengine {
class Registry;
}

namespace suite::database {

void registerInvoicePrograms(sqlengine::Registry& registry);

// The tax lines of every item table of the invoice bound as :nota, as the summary is generated
// from them: CFOP, rate, base, value and tax kind (1 ICMS, 2 IPI, 3 PIS, 4 COFINS, 11 ISS).
const char* itemTaxLines();

}  // namespace suite::database
