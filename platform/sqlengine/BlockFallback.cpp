// Until the block interpreter is linked in, anonymous blocks are refused with Oracle's error.
#include "platform/sqlengine/Engine.h"
#include "platform/sqlengine/plsql/Block.h"

namespace sqlengine::plsql {

__attribute__((weak)) int64_t runBlock(Connection&, const std::string&, Binds&) {
  throw Error(6550, "line 1, column 1:\nPLS-00201: anonymous blocks are not available");
}

}  // namespace sqlengine::plsql
