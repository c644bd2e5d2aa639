#pragma once
// The tax authority's published NF-e, CT-e and MDF-e schemas (schemas/nfe, cte, mdfe), embedded
// in the library, and libxml2's validator over them. Each root schema is parsed once per
// process; its includes and imports come from its own package, never from disk or the network.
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
  QString documento;  // the access key of the NFe, CTe or MDFe it lies in, or empty
  QString modelo;     // "NF-e", "CT-e" or "MDF-e" with that key
};

// Every fault of `xml` against the root schema `arquivo` ("enviNFe_v4.00.xsd",
// "cte_v4.00.xsd"); empty when the message is valid. A message that is not XML gives one fault
// at "/". The groups a CT-e or MDF-e root schema leaves open are checked too, each against its
// own schema of the package: the modal inside `infModal` (`rodo` against the road modal's, ...)
// and the event inside `detEvento` (`evCancCTe` against evCancCTe_v4.00.xsd, ...); an open
// group without a published schema is a fault.
std::vector<Falha> Verificar(const QByteArray& xml, const QString& arquivo);

// Refuses `xml` with an Exception in Portuguese when it is not valid: the document (its kind
// and key, or `documento` when the fault lies outside any document), the element's path and
// the message.
void Validar(const QByteArray& xml, const QString& arquivo, const QString& documento);

// The embedded text of one schema file of a package ("nfe", "cte", "mdfe"); empty when there
// is none of that name. A bare name is looked up in the NF-e package.
QByteArray Texto(const QString& arquivo, const QString& pacote = QStringLiteral("nfe"));
QStringList Arquivos(const QString& pacote = QStringLiteral("nfe"));

}  // namespace vendor::esquema
