#pragma once
// Two sessions on one database, as a host that opens the point of sale's connection apart: the
// fixture's connection is moved to a file at `arquivo` (its rows kept) and a second connection
// is opened on the same file.
#include <memory>
#include <string>

#include "platform/sqlengine/Engine.h"

namespace tavrotest {

// `db` is replaced by a connection on the file; the second connection is returned.
std::shared_ptr<sqlengine::Connection> SegundaConexao(std::shared_ptr<sqlengine::Connection>& db, const std::string& arquivo);

}  // namespace tavrotest
