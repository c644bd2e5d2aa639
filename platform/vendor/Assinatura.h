#pragma once
// XML signatures as the NF-e manual prescribes: enveloped, C14N 1.0, RSA-SHA1, SHA-1 digest,
// the signer's certificate in KeyInfo, the Signature right after the signed element.
#include <QByteArray>
#include <QString>

namespace vendor {

class CertificadoA1;

// Signs every element named `elemento` (infNFe, infEvento, infInut) of the text by its Id
// attribute. Raises Exception when the text is not XML, has no such element or signing fails.
QByteArray AssinarXml(const QByteArray& xml, const QString& elemento, const CertificadoA1& cert);

// Checks the signature of every element named `elemento`: the reference names the element's
// Id, the algorithms are the prescribed ones, the digest and the value match the certificate
// in KeyInfo. Gives that certificate's tax id (of the last signature). Raises Exception with
// the reason otherwise.
QString VerificarAssinatura(const QByteArray& xml, const QString& elemento);

}  // namespace vendor
