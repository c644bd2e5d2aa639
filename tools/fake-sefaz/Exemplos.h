#pragma once
// The fake authority's example NF-e: the builders' own golden TX2 texts (tests/module/edoc_server/
// golden and tests/module/edoc_components/golden), read from the source tree, optionally under
// another number so that a lot of several documents, or a second send, has keys of its own.
#include <QString>
#include <QStringList>

namespace fakesefaz {

struct OpcoesExemplo {
  QString golden = QStringLiteral("venda.tx2");  // a file name of either golden folder
  QString nNF;  // empty: the golden's own number
  QString cNF;  // empty: the new number, left-padded to eight digits (the builders' rule)
};

// The NF-e 4.00 goldens of both builders (the coupons', CT-e's, MDF-e's and the 3.10 layout's
// texts left out), by file name.
QStringList GoldensNFe();
// The golden's text with CR LF line ends, as the component is handed it; raises when missing.
QString Golden(const QString& nome);
// The document under another number and code: nNF, cNF, the key of ID_A03 and its digit cDV.
QString Renumerar(const QString& tx2, const QString& nNF, const QString& cNF = QString());
// The key of the (first) document of the text.
QString ChaveTx2(const QString& tx2);

QString Tx2Exemplo(const OpcoesExemplo& o);
// One lot's text: `documentos` copies of the golden numbered from `primeiro` on.
QString LoteExemplo(const QString& golden, int documentos, int primeiro);
QString ChaveExemplo(const OpcoesExemplo& o);
// A CT-e text as the manager writes it for a row in EPEC: emission type 4 (`tpEmis_15`), the
// key of `id_3` with that digit and its check digit (`cDV_16`), and `extra` lines after the type.
QString CTeEmEpec(QString tx2, const QString& extra = {});

}  // namespace fakesefaz
