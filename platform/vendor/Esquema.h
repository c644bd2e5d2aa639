#pragma once
// The tax authority's published NF-e schemas (schemas/nfe), embedded in the library, and
// libxml2's validator over them. Each root schema is parsed once per process; its includes
// and imports come from the embedded set, never from disk or the network.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace vendor::esquema {

// One fault the validator found: where (the element's path from the root, with the position
// of repeated elements) and what (the validator's own message).
struct Falha {
  QString caminho;
  QString mensagem;
  QString documento;  // the access key of the NFe it lies in, or empty
};

// Every fault of `xml` against the root schema `arquivo` ("enviNFe_v4.00.xsd"); empty when
// the message is valid. A message that is not XML gives one fault at "/".
std::vector<Falha> Verificar(const QByteArray& xml, const QString& arquivo);

// Refuses `xml` with an Exception in Portuguese when it is not valid: the document (its key,
// or `documento` when the fault lies outside any NF-e), the element's path and the message.
void Validar(const QByteArray& xml, const QString& arquivo, const QString& documento);

// The embedded text of one schema file; empty when there is none of that name.
QByteArray Texto(const QString& arquivo);
QStringList Arquivos();

}  // namespace vendor::esquema
