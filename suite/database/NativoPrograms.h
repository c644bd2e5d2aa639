#pragma once
// Stand-ins the in-process manager's NF-e builder calls: whether the consumption-tax reform
// is in force on a date.
namespace sqlengine {
class Registry;
}

namespace suite::database {

void registerNativoPrograms(sqlengine::Registry& registry);

}  // namespace suite::database
