#pragma once
// The meat-traceability service on 127.0.0.1 as the traceability library reaches it: POST
// /safetrace/envio with the document; records the address, the document, the content type, the
// user and only whether a password came (never the password); answers its script.
#include <QByteArray>

#include <memory>
#include <string>
#include <vector>

namespace tavrotest {

class FakeSafeTrace {
public:
  struct Chamada {
    std::string caminho, usuario, tipo;
    QByteArray documento;
    bool senha = false;
  };
  // tls: HTTPS with a certificate for 127.0.0.1 of its own, written to CertificadoPem().
  explicit FakeSafeTrace(bool tls = false);
  ~FakeSafeTrace();
  // The next answers' body (ISO-8859-1) and status; "Documento recebido", 200 until told.
  void Responder(const std::string& corpoLatin1, int status = 200);
  std::vector<Chamada> Chamadas() const;
  std::string Endereco() const;  // the service's URL, as the sales parameters hold it
  const std::string& CertificadoPem() const;  // tls only: the file for the clients to trust

private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

}  // namespace tavrotest
