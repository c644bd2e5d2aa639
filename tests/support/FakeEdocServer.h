#pragma once
// A scripted peer on 127.0.0.1 for every outside service, over http or https: each method
// (GET, POST, PUT, PATCH, DELETE) and path (with an optional query prefix, or as a path
// prefix) gives an answer with its status and headers, a delay or a dropped connection, and
// every request is recorded (method, path, query, headers, body, form fields, cookie).
// With its document book on, the NF-e lots it is sent are kept and answered as a server
// would; scripted rules still win.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace httplib {
class Server;
}

namespace tavrotest {

struct PedidoRecebido;

struct RespostaFalsa {
  std::string corpo;
  int status = 200;
  std::string tipo = "text/plain; charset=utf-8";
  std::chrono::milliseconds atraso{0};
  bool derrubar = false;  // closes the connection without an answer
  std::vector<std::pair<std::string, std::string>> cabecalhos{};  // answer headers
  bool prefixo = false;  // the rule's path also serves every path that starts with it
  // Headers the request must carry with these values (Authorization, an application code);
  // a request without them is answered 401.
  std::vector<std::pair<std::string, std::string>> exige{};
  // When set, the answer is made from the request (a peer that reads what it is sent).
  std::function<RespostaFalsa(const PedidoRecebido&)> gerar{};
};

struct PedidoRecebido {
  std::string metodo, caminho, consulta, corpo, cookie;
  std::vector<std::pair<std::string, std::string>> campos;  // form fields, decoded, in order
  std::vector<std::pair<std::string, std::string>> cabecalhos;  // request headers as received
  std::string cabecalho(const std::string& nome) const;  // ignoring case; empty when absent
  std::string alvo() const { return consulta.empty() ? caminho : caminho + "?" + consulta; }
};

// What the book does with the lots posted to nfe/envia.
enum class DestinoLote {
  Processar,  // each NF-e gets the state set for its key, AUTORIZADA by default
  Pendente,   // kept unfinished ("RECEBIDA"); a resolve settles it as Processar would
  Perder,     // answered OK and forgotten: the server never got it
};

// The state the book gives one NF-e when its lot is processed.
struct SituacaoLivro {
  std::string palavra = "AUTORIZADA", motivo = "Autorizado o uso da NF-e", codigo = "100";
  std::string infCpl;  // extra text inside the nfeProc's infCpl
};

// One NF-e the book holds.
struct DocumentoLivro {
  std::string chave, palavra, motivo, codigo, protocolo, dataAutorizacao, dataCancelamento, protocoloCancelamento,
      numero, serie, xml, xmlCancelamento;
  long long lote = 0;
  bool descartado = false;
  bool cte = false;  // posted to cte/envia: its XML is a cteProc
  // An MDF-e (from mdfe/envia) and what its closing left.
  bool mdfe = false;
  std::string dataEncerramento, protocoloEncerramento;
  // The MDF-e's events: the cancellation's justification and each new driver ("name;CPF"), with
  // the detail of the event the server made of it (evIncCondutorMDFe).
  std::string justificativa;
  std::vector<std::string> condutores, eventosCondutor;
};

// A port on 127.0.0.1 where nothing listens.
int PortaFechada();

// An HTTPS server for 127.0.0.1 with a self-signed certificate made now, valid for a day; `pem`
// gets the certificate's file, for the clients to trust. `dono` tells the files apart.
std::unique_ptr<httplib::Server> ServidorHttpsLocal(const void* dono, std::string& pem);

class FakeEdocServer {
public:
  // https: a certificate for 127.0.0.1 made at start, written to CertificadoPem().
  explicit FakeEdocServer(bool https = false, int porta = 0);
  ~FakeEdocServer();
  FakeEdocServer(const FakeEdocServer&) = delete;
  FakeEdocServer& operator=(const FakeEdocServer&) = delete;

  int Porta() const;
  std::string Base() const;  // "http://127.0.0.1:<porta>"
  // The certificate's PEM file (https only), for the clients to trust.
  const std::string& CertificadoPem() const;

  // `alvo` is a path, optionally followed by "?" and the start of the query; the longest
  // rule that matches a request wins. Unscripted requests get 404.
  void Responder(const std::string& metodo, const std::string& alvo, RespostaFalsa resposta);
  void Esquecer();  // drops every rule and every recorded request
  std::vector<PedidoRecebido> Pedidos() const;

  // The document book: nfe/envia (and mdfe/envia, one answer line per manifest) keeps each lot by its NumLote with its documents' keys; the lot
  // and by-key consultations answer in the order of their Campos; resolve, descarta, xml and
  // xmlcancdestinatario act on it; cancela cancels an authorised NF-e; email answers that it was sent. An unknown key reads "Nenhum registro encontrado".
  // nfce/envia keeps coupons by their "ID_A03=NFCE" key on the same book, with its consultations
  // ("Ordem=handle desc" and the XML of an authorised one), resolve, descarta, cancela and email;
  // nfe/inutiliza and nfce/inutiliza answer the voiding's protocol, "|102|" and its motive;
  // printmanager records a print of the key named by its field "chave".
  // cte/envia keeps a lot by its idLote (or one CT-e of layout 4.00, without a lot) with the
  // keys of its incluirCTe blocks; the CT-e's consultations, descarta, resolve and xml act
  // on the same book.
  void Livro(bool ligado);
  void DestinoDosLotes(DestinoLote destino);
  // The book keeps what is posted to any "envia" as it would, and drops the connection without
  // the answer: the client never learns the lot arrived.
  void EnviosSemResposta(bool ligado);
  void Situacao(const std::string& chave, SituacaoLivro situacao);
  std::map<std::string, DocumentoLivro> Documentos() const;
  // nfe/cancela of this key is refused with this motive (the NF-e stays authorised); empty:
  // cancelled with a protocol, a date and the event's XML.
  void RecusarCancelamento(const std::string& chave, const std::string& motivo);
  // Puts an NF-e in the book as the server would hold it after its lot (AUTORIZADA by default).
  // With `cte`, a CT-e (its XML a cteProc of that number); cte/cancela answers it
  // "protocol|135|motive", or "|220|motive" when its cancellation is refused.
  void Conhecer(const std::string& chave, const std::string& palavra = "AUTORIZADA", bool cte = false,
                const std::string& numero = "");
  // The same for an MDF-e. Its cancela, encerra and inccond answer protocol|135|message for an
  // authorised one (the cancellation of a key refused with RecusarCancelamento answers
  // "|" + the motive, which carries its own code: "573|Rejeição: ..."); encerra leaves it
  // ENCERRADA for the next consultation.
  void ConhecerMDFe(const std::string& chave, const std::string& palavra = "AUTORIZADA", const std::string& numero = {});
  // The book's print paths (nfe, nfse, cte, mdfe "/imprime"): a PDF request (url=1) answers the
  // address of a one-page PDF of the key served by this fake; any other is a server-side print,
  // recorded here. A key the book does not hold as a document of that kind (NF-e, CT-e, MDF-e)
  // is an exception answer naming it.
  struct ImpressaoLivro {
    std::string tipo, chave, impressora;
  };
  std::vector<ImpressaoLivro> Impressoes() const;
  // The decoded text of a lot the book took, empty when it has none of that number.
  std::string TextoDoLote(long long lote) const;
  // Blocks until the server stops (the tool's loop).
  void Aguardar();

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tavrotest
