#pragma once
// What the fake's services of every document kind share.
#include <map>
#include <string>

#include <QByteArray>
#include <pugixml.hpp>

namespace fakesefaz {

// The authority's clock, in its written form with the Brasília offset.
std::string agora();
// A node written out as it stands, without indentation.
std::string xmlDe(const pugi::xml_node& n);
// A gzip member unpacked; ok false when it is not one whole.
std::string gunzip(const QByteArray& dados, bool& ok);
// The eight digits that name a company across its branches.
// The SOAP 1.2 answer of `servico`: its result element named by `metodos` (else `padrao`), in the
// service's namespace under `wsdl`.
std::string EnvelopeServico(const std::map<std::string, std::string>& metodos, const std::string& padrao,
                            const std::string& wsdl, const std::string& servico, const std::string& corpo);
inline std::string cnpjBase(const std::string& s) { return s.substr(0, 8); }

}  // namespace fakesefaz
