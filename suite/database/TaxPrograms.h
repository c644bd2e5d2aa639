#pragma once
// Stand-ins of the item tax programs: DIFAL base and value, the monophasic fuel check, and the
// IBS/CBS of the consumption-tax reform with its rule check.
namespace sqlengine {
class Registry;
}

namespace suite::database {

void registerTaxPrograms(sqlengine::Registry& registry);
// The goods item editor's conversions, purchase unit and blocked check.
void registerItemPrograms(sqlengine::Registry& registry);
// The social-security withholding of an item.
void registerRetencaoPrograms(sqlengine::Registry& registry);

}  // namespace suite::database
