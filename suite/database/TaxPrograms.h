#pragma once
// Stand-ins of the item tax programs: DIFAL base and value, and the monophasic fuel check.
namespace sqlengine {
class Registry;
}

namespace suite::database {

void registerTaxPrograms(sqlengine::Registry& registry);

}  // namespace suite::database
