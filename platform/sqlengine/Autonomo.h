#pragma once
// Work that commits apart from the caller's open transaction (an autonomous transaction).
#include <functional>

namespace sqlengine {

class Connection;

// Runs `work` (statements on `c`) as an autonomous transaction: what it writes is committed
// apart from the caller's open transaction, needs no lock the caller holds and stays when the
// caller rolls back; a failure takes it back and raises again. Over another server the work
// runs as it is (that server's own connection is the caller's business).
void autonomous(Connection& c, const std::function<void()>& work);

}  // namespace sqlengine
