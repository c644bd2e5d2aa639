// Calling the stored programs of the registry.
#include "platform/sqlengine/Internal.h"
#include "platform/sqlengine/Translate.h"

namespace sqlengine {

namespace {
// Brings args to one value per parameter, in place, so that a body can index each parameter
// without checking the count. Beyond the values given, a parameter takes its default, an OUT
// parameter without one takes an empty Value, and a missing input is an error.
void completeArguments(const Program& p, std::vector<Value>& args) {
  // A name without a dot stays whole in the message, because npos + 1 wraps to 0.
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

const Program* findProgram(ConnectionImplBase& c, const std::string& name) {
  if (const Program* p = c.registry.find(name)) return p;
  const std::map<std::string, std::string>& synonyms = c.catalog.synonyms;
  if (synonyms.empty()) return nullptr;
  // The first part (or the schema and the first part) may be a synonym.
  std::string through = upperAscii(name);
  // The limit ends a circle of synonyms: A for B and B for A gives null after eight rounds.
  for (int hops = 0; hops < 8; ++hops) {
    const std::string* target = nullptr;
    size_t cut = 0;
    const size_t dot1 = through.find('.');
    const size_t dot2 = dot1 == std::string::npos ? std::string::npos : through.find('.', dot1 + 1);
    if (dot1 != std::string::npos) {
      auto it = synonyms.find(through.substr(0, dot2));
      // cut marks where the kept tail begins: for S.PKG.RUN the key is S.PKG and cut is 5. With
      // two parts the whole name is the key and no tail remains.
      if (it != synonyms.end()) target = &it->second, cut = dot2 == std::string::npos ? through.size() : dot2;
    }
    const std::string first = through.substr(0, dot1);
    // The order is the precedence: the session user's synonym hides one of TAVRO, which hides a
    // public one.
    for (const std::string& owner : {c.session.user, std::string("TAVRO"), std::string("PUBLIC")}) {
      if (target) break;
      auto it = synonyms.find(owner + "." + first);
      if (it != synonyms.end()) target = &it->second, cut = first.size();
    }
    if (!target) return nullptr;
    // If PUBLIC.PKG stands for HR.PKG, then PKG.RUN has cut 3 and becomes HR.PKG.RUN.
    through = *target + through.substr(cut);
    if (const Program* p = c.registry.find(through)) return p;
  }
  return nullptr;
}

Value callProgram(Connection& connection, const Program& program, std::vector<Value>& args) {
  // Done before the kind is checked, so a wrong argument count is reported first.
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
