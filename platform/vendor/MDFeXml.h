#pragma once
// MDF-e 3.00 XML from TX2 text, written by one layout table in schema order (MDFeLeiaute.cpp)
// with the road modal inside infModal, and the table's early check at conversion (element
// order, required elements, occurrences, the patterns of the values, the key). The last word is
// the published schema's (Esquema.h), on the signed MDF-e the component sends.
#include <QByteArray>
#include <QString>

#include "platform/vendor/CTeXml.h"

namespace vendor::mdfe {

inline constexpr const char* kNamespace = "http://www.portalfiscal.inf.br/mdfe";

// The component's table (the manual's annex and the road modal's, in schema order).
const cte::Leiaute& LeiauteMDFe();

struct MDFeConvertido {
  QString chave;
  QString idLote;
  QByteArray xml;  // <MDFe xmlns=...><infMDFe ...>...</infMDFe><infMDFeSupl>...</infMDFeSupl></MDFe>, unsigned
};

// The MDF-e of the text ("incluirenviMDFe" with idLote, versao and the header, then the group
// blocks). A text of another versao, a second manifest, a field or a block without a place in
// the layout are refused naming them. `tpEmis`, when not empty, replaces the text's emission
// type (and re-keys the manifest). `urlQrCode`: the consultation address of the QR code.
MDFeConvertido ConverterTx2(const QString& tx2, const QString& tpEmis, const QString& urlQrCode);

// Refuses an MDF-e that breaks the layout, naming the manifest, the element and the reason;
// the key is checked against the identification.
void ValidarMDFe(const QByteArray& xml);

}  // namespace vendor::mdfe
