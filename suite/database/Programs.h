#pragma once
// Stand-ins for the suite's stored programs (packages, functions, procedures) that the
// module calls: session NLS, current company and form, screen and company rights, error
// messages, due-date releases.
#include <optional>
#include <string>

namespace sqlengine {
class Registry;
}

namespace suite::database {

// Registers every stand-in; registering twice replaces them with the same programs.
void registerPrograms(sqlengine::Registry& registry);

// The user's message in a database error text: the text of an ORA-20000..20999 without
// its prefix and the call-stack lines after it, a Portuguese sentence for the common
// Oracle errors, nothing for anything else. (TAVRO.PKG_ERRO.MENSAGEM_PKG)
std::optional<std::string> userMessage(const std::string& oracleText);

}  // namespace suite::database
