#pragma once
// CT-e 4.00 XML from TX2 text, written by one layout table in schema order (CTeLeiaute.cpp),
// and the table's early check at conversion (element order, required elements, occurrences,
// the patterns of the values, the key), which names the TX2 field. The last word is the
// published schema's (Esquema.h), on the signed CT-e the component sends.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace vendor::cte {

inline constexpr const char* kNamespace = "http://www.portalfiscal.inf.br/cte";

// One line of a layout: the element's path from the root ("CTe/infCte/ide/cUF"; "@x" an
// attribute), its occurrences, the pattern of its value (empty for a group) and, in the
// component's table, the TX2 ids it is written from ("cUF_5"), or the block that opens it
// ("#InfNFe"), or a value written whenever its group is ("=90").
struct Linha {
  QString caminho;
  int minimo = 0, maximo = 1;  // maximo 0: unbounded
  QString padrao;
  QStringList ids;
};
using Leiaute = std::vector<Linha>;

// "caminho|min|max|padrão|ids" lines; "#" comments and blank lines skipped.
Leiaute LerLeiaute(const QString& texto);
// The component's table.
const Leiaute& LeiauteCTe();

// Every fault of the CT-e (the CTe element, or the first one inside the message) against the
// layout, each "path: reason"; empty when it conforms.
QStringList VerificarLeiaute(const QByteArray& xml, const Leiaute& leiaute);

struct CTeConvertido {
  QString chave;
  QByteArray xml;  // <CTe xmlns=...><infCte ...>...</infCte><infCTeSupl>...</infCTeSupl></CTe>, unsigned
};

// The CT-e of the text ("incluirCTe" ... "salvarCTe" and the group blocks after it). A text of
// another versao is refused naming it; a field without a place in the layout is refused naming
// it. `tpEmis`, when not empty, replaces the text's emission type (and the key's digit and
// check digit with it). `urlQrCode`: the consultation address of the QR code.
CTeConvertido ConverterTx2(const QString& tx2, const QString& tpEmis, const QString& urlQrCode);

// Refuses a CT-e that breaks the layout, naming the CT-e, the element and the reason.
void ValidarCTe(const QByteArray& xml);

// The key's check digit (modulus 11 over the first 43 digits).
int DigitoChave(const QString& chave43);

}  // namespace vendor::cte
