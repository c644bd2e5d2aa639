#pragma once
// Stand-ins the NF-e builders call: technical-note dates and the GTIN check digit.
#include <string>

namespace sqlengine {
class Registry;
}

namespace suite::database {

void registerNfePrograms(sqlengine::Registry& registry);

// Whether a GTIN-8/12/13/14 has a valid check digit (GS1 mod 10).
bool gtinValido(const std::string& gtin);

}  // namespace suite::database
