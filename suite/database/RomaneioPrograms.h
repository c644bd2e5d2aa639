#pragma once
// Stand-ins of the shipping programs the loading report calls: the romaneio's agents and
// observations, the boxes it shipped and the shipment stock calculation.
namespace sqlengine {
class Registry;
}

namespace suite::database {

void registerRomaneioPrograms(sqlengine::Registry& registry);

}  // namespace suite::database
