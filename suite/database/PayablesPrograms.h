#pragma once
// Stand-ins of the suite's payable-title programs: index rates, a title's updated, paid and
// open values and its description.
namespace sqlengine {
class Registry;
}

namespace suite::database {

void registerPayablesPrograms(sqlengine::Registry& registry);
// The receipts' net value of a title and the texts joining a payee's selected titles.
void registerReceiptPrograms(sqlengine::Registry& registry);

}  // namespace suite::database
