#pragma once
// The suite's schema as far as the module sees it: tables, views and sequences of the
// schemas TAVRO, TAVRO_MAT, TAVRO_FIS, TAVRO_FIN, TAVRO_VEN, TAVRO_RH, TAVRO_NFE...
#include <string>
#include <vector>

#include "suite/database/Programs.h"  // createSchema registers them

namespace sqlengine {
class Connection;
}

namespace suite::database {

// Creates every table, sequence, index and view on an empty database, in one transaction.
// Registers the stored-program stand-ins first, since views call them. Throws
// sqlengine::Error naming the script whose statement failed; nothing is left created then.
void createSchema(sqlengine::Connection& connection);

// Paths of the embedded scripts in loading order ("TAVRO/CONFIG_TAVRO.sql", ...).
std::vector<std::string> schemaScripts();

}  // namespace suite::database
