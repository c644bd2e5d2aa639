#pragma once
// What the SOAP fakes read and write of an envelope: names without their prefix, a child by its
// local name, the elements of a list, text escaped for an element.

#include <pugixml.hpp>

#include <string>

namespace tavrotest::soapxml {

inline std::string Local(const char* nome) {
  const std::string n(nome);
  const auto p = n.find(':');
  return p == std::string::npos ? n : n.substr(p + 1);
}

inline pugi::xml_node Filho(const pugi::xml_node& n, const std::string& nome) {
  for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element && Local(c.name()) == nome) return c;
  return {};
}

inline int Contar(const pugi::xml_node& lista) {
  int n = 0;
  for (pugi::xml_node c = lista.first_child(); c; c = c.next_sibling()) n += c.type() == pugi::node_element;
  return n;
}

inline std::string Escapar(const std::string& t) {
  std::string r;
  for (char c : t) {
    if (c == '<') r += "&lt;";
    else if (c == '&') r += "&amp;";
    else if (c == '>') r += "&gt;";
    else r += c;
  }
  return r;
}

}  // namespace tavrotest::soapxml
