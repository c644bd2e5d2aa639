// Calling the stored programs of the registry.
#include "platform/sqlengine/Internal.h"
#include "platform/sqlengine/Translate.h"

namespace sqlengine {

namespace {
void completeArguments(const Program& p, std::vector<Value>& args) {
  auto wrong = [&] {
    return Error(6553, "PLS-306: wrong number or types of arguments in call to '" +
                           p.name.substr(p.name.rfind('.') + 1) + "'");
  };
  if (args.size() > p.params.size()) throw wrong();
  for (size_t k = args.size(); k < p.params.size(); ++k) {
    const Param& prm = p.params[k];
    if (!prm.defaultValue && !prm.out) throw wrong();
    args.push_back(prm.defaultValue ? *prm.defaultValue : Value{});
  }
}
}  // namespace

Value callProgram(Connection& connection, const Program& program, std::vector<Value>& args) {
  completeArguments(program, args);
  CallContext ctx{connection, connection.session(), args};
  if (program.kind == Program::Kind::TableFunction || !program.body)
    throw Error(6553, "PLS-221: '" + program.name + "' is not a procedure or is undefined");
  return program.body(ctx);
}

Rows callTableProgram(Connection& connection, const Program& program, std::vector<Value>& args) {
  completeArguments(program, args);
  CallContext ctx{connection, connection.session(), args};
  if (!program.tableBody) throw Error(6553, "PLS-221: '" + program.name + "' is not a procedure or is undefined");
  return program.tableBody(ctx);
}

}  // namespace sqlengine
