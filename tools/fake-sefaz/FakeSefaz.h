#pragma once
// A stand-in for the tax authority's NF-e 4.00 web services on 127.0.0.1 over TLS, for tests
// and for trying the components by hand. It demands a client certificate from the test CA,
// checks the SOAP 1.2 envelope and action, every message against the published schemas, the signatures and that the
// certificate's CNPJ is the issuer's, and answers from a script.
#include <QString>

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace fakesefaz {

// Certificates made for a run: a CA, the server's (127.0.0.1) and the company's A1.
struct Pki {
  QString pasta;
  QString ca;            // PEM of the CA (the chain a client verifies the server with)
  QString servidorCert;  // PEM
  QString servidorChave; // PEM
  QString a1;            // PKCS#12 of the company
  QString a1Vencido;     // PKCS#12 whose validity ended
  QString a1OutroCnpj;   // PKCS#12 of another company
  QString senha;         // of the PKCS#12 files
  QString cnpj;          // of the company's certificate
};

// Makes the files in `pasta` (created when missing).
Pki GerarPki(const QString& pasta, const QString& cnpj, const QString& senha);

struct Chamada {
  std::string servico;   // "NFeAutorizacao4", ...
  std::string acao;      // the SOAP action received
  std::string resposta;  // the cStat answered (or "TEMPO", "MALFORMADA")
  std::string corpo;     // the message received (inside nfeDadosMsg)
  std::string esquema;   // the schema validator's message, empty when the message was valid
  std::string esquemas;  // the schema files it was checked against, space-separated, in order; empty when none
  std::string autorizador;  // the authoriser the address stands for ("SP", "SVRS", "SVCAN", "AN", ...); empty at a bare `Url`
};

class Autoridade {
public:
  explicit Autoridade(const Pki& pki);
  ~Autoridade();
  int Porta() const;
  // The address of a service as `autorizador` (a state's own, "SVRS", "SVCAN", "AN", ...): it serves
  // only the states that authoriser serves. Without one, a bare address of every state.
  std::string Url(const std::string& servico, const std::string& autorizador = {}) const;

  // The next answers of a service, one per call: a status code, "TEMPO" (answers after
  // `demoraMs`) or "MALFORMADA". Without a script: 103/104 with 100 for the lot, 100 for the
  // synchronous send, 100 for the consultation, 135 for events, 102 for voiding, 107 for
  // status. For the lot receipt the code is the one of its protocols.
  void Roteiro(const std::string& servico, std::deque<std::string> respostas);
  void SetDemora(int ms) { demoraMs_ = ms; }
  // A key the authority authorised before this run (the demo's authorised documents): NF-e, CT-e
  // or MDF-e by its model, with its protocol (empty: a new one) and receipt time (empty: an hour ago,
  // an NFC-e ten minutes: still in their cancellation time).
  void Conhecer(const std::string& chave, const std::string& protocolo = {}, const std::string& dhRecbto = {});
  // A key whose EPEC the contingency authoriser registered before this run (the demo's NF-e and
  // CT-e waiting in EPEC): its NF-e or CT-e of emission type 4 is authorised when it comes.
  void ConhecerEPEC(const std::string& chave);
  // Documents emitted more than `dias` before are refused (228): the manuals' 30 days unless set;
  // 0 sets no limit (a test of a document whose date is fixed). Every new authority starts at 30.
  void SetAtrasoEmissao(long long dias);
  // Events of a key it never authorised (217), of another issuer (574) or state (250) refused, and
  // the manifests' business rules applied; on by default.
  void SetBaseEstrita(bool estrita);
  // Requests of a state the authoriser reached does not serve refused (226, 250, 289); on by default.
  void SetEstadoEstrito(bool estrito);
  // The registration time written in the events a consultation brings (empty: now).
  void SetDataEvento(std::string texto);

  std::vector<Chamada> Chamadas() const;
  // INI lines of a component configuration that points at this server (its answer time-out
  // half the delay of "TEMPO").
  // `cadeiaEmail`: the chain of the mail server, when it has one of its own.
  QString Configuracao(const QString& dirEnvio, const QString& dirDestinatario, const QString& cadeiaEmail = {}) const;

private:
  struct Interno;
  std::unique_ptr<Interno> d_;
  int demoraMs_ = 4000;
};

}  // namespace fakesefaz
