#pragma once
// The authority's schema step for CT-e 4.00 and MDF-e 3.00: what it receives, validated with
// libxml2 against the published packages read from the source tree (platform/vendor/schemas/cte
// and mdfe), never the components' embedded copy. The root schema goes by the message's root
// element; the groups the root schemas leave open (the modal in infModal, the event's detail in
// detEvento) against their own schemas.
#include <pugixml.hpp>

#include "FakeSefaz.h"

#include <string>
#include <vector>

namespace fakesefaz {

// The schema step of a CT-e or MDF-e service before anything else: true, with `resposta` the
// 215 rejection, when the message inside `dados` (the document itself, unpacked, for the
// reception; one that does not unpack is left to the service) fails. The call's `esquemas` gets
// the files checked; on a failure its `corpo` gets the message and `esquema` the validator's text.
bool RecusaPorEsquemaDFe(const std::string& servico, const pugi::xml_node& dados, bool mdfe, Chamada& chamada,
                         std::string& resposta);

// The validator's first message for `xml` of the package ("cte" or "mdfe"), with the element
// it names; empty when the message is valid. `esquemas`, when given, gets each file checked.
std::string FalhaDeEsquemaDFe(const std::string& xml, const std::string& pacote,
                              std::vector<std::string>* esquemas = nullptr);

// The authority's schema rejection of a message of `servico`: its reply element with cStat 215
// and the validator's text in xMotivo.
std::string RejeicaoDeEsquemaDFe(const std::string& servico, const std::string& pacote, const std::string& falha);

}  // namespace fakesefaz
