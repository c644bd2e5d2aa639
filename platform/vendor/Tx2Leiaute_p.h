#pragma once
// The TX2 writer over a layout table, shared by the CT-e and MDF-e converters.
#include <pugixml.hpp>

#include <QString>
#include <QStringList>

#include <vector>

#include "platform/vendor/CTeXml.h"
#include "platform/vendor/Tx2.h"

namespace vendor::cte {

// The header's fields and then each block by its name into `base`, the element at
// `caminhoBase` of the layout, every element in schema order, the layout's fixed values added.
// `ignorados`: ids the text carries for the component itself. A field or block without a place
// is refused naming it, `documento` and `versao`.
void EscreverTx2(pugi::xml_node base, const QString& caminhoBase, const Leiaute& leiaute, const tx2::Bloco& cabecalho,
                 const std::vector<const tx2::Bloco*>& blocos, const QStringList& ignorados, const QString& documento,
                 const QString& versao);

}  // namespace vendor::cte
