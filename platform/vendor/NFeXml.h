#pragma once
// NF-e 4.00 XML from TX2 text, the lot that carries it, and the checks the authority's schema
// makes (element order, required elements, the patterns and sizes of the values, the access
// key). Every refusal is an Exception whose Portuguese message names the document and the
// field.
#include <QByteArray>
#include <QString>

#include <vector>

namespace vendor::nfe {

inline constexpr const char* kNamespace = "http://www.portalfiscal.inf.br/nfe";

struct NFeConvertida {
  QString chave;   // the 44 digits of the access key
  QByteArray xml;  // <NFe xmlns=...><infNFe ...>...</infNFe></NFe>, unsigned
  // Lines of the text that are settings, not layout fields (printer, e-mail lines).
  std::vector<std::pair<QString, QString>> ajustes;
};

// Every document of the text ("INCLUIR" ... "SALVAR"), converted and checked. `ignorarModo`,
// when given, tells whether the text asks for the normal service ("ignorarmodo=true").
std::vector<NFeConvertida> ConverterTx2(const QString& tx2, bool* ignorarModo = nullptr);

// The enviNFe lot of the given NFe elements (signed or not).
QByteArray MontarLote(const std::vector<QByteArray>& nfes, const QString& idLote, bool sincrono);

// Checks one NFe element (an NFe root, or the first NFe of an enviNFe lot or an nfeProc)
// against the layout and its access key against the identification fields.
void ValidarNFe(const QByteArray& xml);

// The access key's check digit (modulus 11 over the first 43 digits).
int DigitoChave(const QString& chave43);

}  // namespace vendor::nfe
