#pragma once
// The authority's own check of what it receives: libxml2's validator over the published
// schemas read from the source tree (platform/vendor/schemas/nfe), never the components'.
#include <string>

namespace fakesefaz {

// The root schema of a message by its root element ("enviNFe" -> "enviNFe_v4.00.xsd"); an
// event by its type (EPEC, cancellation, any other). Empty when the message has none.
std::string EsquemaDaMensagem(const std::string& raiz, const std::string& tpEvento);

// The validator's first message for `xml` against `arquivo`; empty when it is valid.
std::string FalhaDeEsquema(const std::string& xml, const std::string& arquivo);

}  // namespace fakesefaz
