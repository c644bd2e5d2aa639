#pragma once
// What the fake's services of every document kind share.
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
inline std::string cnpjBase(const std::string& s) { return s.substr(0, 8); }

}  // namespace fakesefaz
