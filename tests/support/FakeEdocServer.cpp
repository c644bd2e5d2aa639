/*
 * Runs a local HTTP or HTTPS server that stands in for the services a test talks to. Impl::Atender
 * records each request and looks for the longest scripted rule; when none fits, the document book
 * answers the /ManagerAPIWeb/ paths from documents, lots and states it keeps between calls. One
 * mutex guards rules, requests and book, since the library's threads answer while the test scripts
 * and reads. The constructor returns once the server is running, and the destructor stops it
 * before joining its thread.
 */
#include "support/FakeEdocServer.h"
#include "support/EsquemaTx2.h"
#include "support/PdfTeste.h"
#include "EsquemaFakeDFe.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace tavrotest {

namespace {

// A scripted answer: metodo is compared exactly, while Atender matches alvo from the start of the
// path and query.
struct Regra {
  std::string metodo, alvo;
  RespostaFalsa resposta;
};

// A self-signed certificate for 127.0.0.1, valid for a day.
std::pair<X509*, EVP_PKEY*> Certificado() {
  // Both the key and the certificate belong to the caller, who must free them.
  EVP_PKEY* chave = EVP_RSA_gen(2048);
  X509* x = X509_new();
  ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
  // Starting 60 seconds in the past keeps a client whose clock runs slightly behind from finding
  // the certificate not yet valid.
  X509_gmtime_adj(X509_getm_notBefore(x), -60);
  X509_gmtime_adj(X509_getm_notAfter(x), 86400);
  X509_set_pubkey(x, chave);
  X509_NAME* nome = X509_get_subject_name(x);
  X509_NAME_add_entry_by_txt(nome, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  // Issuer and subject being the same name is what makes it self-signed. The name is copied, so
  // its entry has to be added before this call.
  X509_set_issuer_name(x, nome);
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
  // The text's first letter selects the extension. The alternative name lets a client that
  // connects by IP address match the certificate, and CA:TRUE lets one that loads it as its
  // authority verify the server with it.
  for (const char* ext : {"IP:127.0.0.1", "critical,CA:TRUE"}) {
    const int nid = ext[0] == 'I' ? NID_subject_alt_name : NID_basic_constraints;
    if (X509_EXTENSION* e = X509V3_EXT_conf_nid(nullptr, &ctx, nid, ext)) {
      X509_add_ext(x, e, -1);
      X509_EXTENSION_free(e);
    }
  }
  // The signature covers all the fields, so it has to come after the last extension.
  X509_sign(x, chave, EVP_sha256());
  return {x, chave};
}

// Accepts both line endings and adds no empty line for a final newline: "a\r\nb\n" gives "a" and
// "b". Blank lines in between are kept.
std::vector<std::string> Linhas(const std::string& texto) {
  std::vector<std::string> r;
  std::size_t inicio = 0;
  while (inicio < texto.size()) {
    std::size_t fim = texto.find('\n', inicio);
    if (fim == std::string::npos) fim = texto.size();
    std::string l = texto.substr(inicio, fim - inicio);
    if (!l.empty() && l.back() == '\r') l.pop_back();
    r.push_back(l);
    inicio = fim + 1;
  }
  return r;
}

// Bytes are compared one by one. The casts matter for accented text, whose bytes can be negative
// as plain char, which tolower does not accept.
bool ComecaSemCaixa(const std::string& texto, const std::string& prefixo) {
  if (texto.size() < prefixo.size()) return false;
  for (std::size_t i = 0; i < prefixo.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(texto[i])) != std::tolower(static_cast<unsigned char>(prefixo[i]))) return false;
  return true;
}

// The value of `nome` in a query string or a form, decoded; empty when absent.
std::string Parametro(const std::vector<std::pair<std::string, std::string>>& pares, const std::string& nome) {
  // Prefix plus equal length amounts to equality without regard to case, so "chaveNota" finds
  // "ChaveNota". The first match wins, and an absent name looks the same as an empty value.
  for (const auto& [n, v] : pares)
    if (ComecaSemCaixa(n, nome) && n.size() == nome.size()) return v;
  return {};
}

std::vector<std::pair<std::string, std::string>> ParesDaConsulta(const std::string& consulta) {
  // "Filtro=chave=<key>": only the first "=" of each pair separates name and value.
  std::vector<std::pair<std::string, std::string>> r;
  std::size_t inicio = 0;
  while (inicio <= consulta.size()) {
    // The minimum turns "not found" into the end of the text; the start then moves past the end
    // and the loop stops.
    const auto fim = std::min(consulta.find('&', inicio), consulta.size());
    const std::string par = consulta.substr(inicio, fim - inicio);
    const auto igual = par.find('=');
    if (!par.empty())
      r.emplace_back(httplib::detail::decode_url(par.substr(0, igual), false),
                     igual == std::string::npos ? std::string() : httplib::detail::decode_url(par.substr(igual + 1), false));
    inicio = fim + 1;
  }
  return r;
}

std::string Agora() {
  const std::time_t t = std::time(nullptr);
  char buf[32];
  std::strftime(buf, sizeof buf, "%d/%m/%Y %H:%M:%S", std::localtime(&t));
  return buf;
}

// Sent in place of an empty body when a consultation finds nothing.
const char kNenhum[] = "Nenhum registro encontrado";

}  // namespace

// Header names are compared without regard to case, as HTTP asks. The first match wins, and an
// absent header reads as empty.
std::string PedidoRecebido::cabecalho(const std::string& nome) const {
  for (const auto& [n, v] : cabecalhos)
    if (n.size() == nome.size() && std::equal(n.begin(), n.end(), nome.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        }))
      return v;
  return {};
}

int PortaFechada() {
  // Port 0 makes the system choose a free port, which getsockname reads back. The socket never
  // listens and is closed at once, so a connection is refused as long as no other program takes
  // the port.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  ::close(fd);
  return ntohs(a.sin_port);
}

// The mutex is not recursive. Impressao, Livro and EnvioCalado take it themselves, so they must be
// called without it; Processar, Campo and the event and lot methods run with it already held.
struct FakeEdocServer::Impl {
  std::unique_ptr<httplib::Server> server;
  int porta = 0;
  bool https = false;
  std::string pem;
  mutable std::mutex m;
  std::vector<Regra> regras;
  std::vector<PedidoRecebido> pedidos;
  std::thread thread;
  // The document book.
  bool livro = false;
  // The lot is still taken in and kept: only the answer to its "envia" request is lost.
  bool envioSemResposta = false;
  // What becomes of a lot: Processar settles its documents at once, Perder keeps none of them, and
  // otherwise they stay RECEBIDA until a "resolve" request.
  DestinoLote destino = DestinoLote::Processar;
  // The outcome chosen beforehand for a key; Processar uses the default one for a key that has no
  // entry.
  std::map<std::string, SituacaoLivro> situacoes;
  // Discarding a document only marks it, and lookups then treat it as unknown. Sending its key
  // again starts a new entry.
  std::map<std::string, DocumentoLivro> documentos;
  std::map<long long, std::vector<std::string>> lotes;  // keys in the lot's order
  // The text of each lot as posted, for TextoDoLote.
  std::map<long long, std::string> textos;
  std::map<std::string, std::string> recusas;  // key -> motive of a refused cancellation
  // One counter serves every kind of document and event, so no two numbers in one server are
  // equal. The first protocol of an authorised NF-e is 135260000000001.
  long long protocolos = 0;
  std::vector<FakeEdocServer::ImpressaoLivro> impressoes;
  std::string base;  // this fake's own address, for the PDF links

  // A one-page PDF whose page names the key.
  static std::string PdfDe(const std::string& chave) { return PdfDeUmaPagina("DANFE " + chave); }

  // The exception the server answers a print of an NF-e, CT-e or MDF-e it does not hold, empty
  // when it holds it (the caller holds the lock).
  std::string ImpressaoDesconhecida(const std::string& tipo, const std::string& chave) const {
    const bool cte = tipo == "cte", mdfe = tipo == "mdfe";
    // Other kinds, such as nfce or nfse, are not looked up, so they print even when the book does
    // not hold them.
    if (tipo != "nfe" && !cte && !mdfe) return {};
    const auto d = documentos.find(chave);
    // The kind has to agree too: an NF-e has both flags false, so the key of a CT-e asked for as
    // "nfe" counts as unknown.
    if (d != documentos.end() && !d->second.descartado && d->second.cte == cte && d->second.mdfe == mdfe) return {};
    if (cte) return "EXCEPTION|EspdManCTeException|CTe " + chave + " não encontrado no Manager eDoc";
    if (mdfe) return "EXCEPTION|EspdManMDFeException|MDFe " + chave + " não encontrado no Manager eDoc";
    return "EXCEPTION|EspdManNFeException|NFe " + chave + " não encontrada no Manager eDoc";
  }

  // The print paths of every kind; false when the request is none of them.
  bool EnvioCalado(const PedidoRecebido& p) {
    // Takes the lock itself, so Atender calls it only after Livro has released it.
    std::lock_guard<std::mutex> l(m);
    const std::string fim = "/envia";
    // Looks at the ending alone, so it covers the "envia" path of every kind.
    return envioSemResposta && p.metodo == "POST" && p.caminho.size() > fim.size() &&
           p.caminho.compare(p.caminho.size() - fim.size(), fim.size(), fim) == 0;
  }
  // Claims only a GET of "/ManagerAPIWeb/<kind>/imprime" while the book is on; false passes the
  // request on to Livro. The answer is a refusal, a PDF link or "OK", and only the last is
  // recorded as a print.
  bool Impressao(const PedidoRecebido& p, std::string& corpo) {
    const std::string prefixo = "/ManagerAPIWeb/";
    if (!livro || p.metodo != "GET" || p.caminho.rfind(prefixo, 0) != 0) return false;
    const std::string resto = p.caminho.substr(prefixo.size());
    const auto barra = resto.find('/');
    if (barra == std::string::npos || resto.substr(barra + 1) != "imprime") return false;
    const std::string tipo = resto.substr(0, barra);
    const auto pares = ParesDaConsulta(p.consulta);
    const std::string chave = Parametro(pares, "ChaveNota");
    std::string url;
    for (const auto& [n, v] : pares)
      if (ComecaSemCaixa(n, "url") && n.size() == 3) url = v;
    std::lock_guard<std::mutex> l(m);
    if (const std::string recusa = ImpressaoDesconhecida(tipo, chave); !recusa.empty()) {
      corpo = recusa;
      return true;
    }
    if (url == "1") {
      // A service note has no key at this point, so its RPS number names the PDF. The link leads
      // back to this server, where Atender makes the page.
      const std::string nome = chave.empty() ? Parametro(pares, "NumRPS") : chave;
      corpo = base + "/pdf/" + nome + ".pdf";
      return true;
    }
    // The printer name as the server reads a query value ("+" a blank).
    std::string impressora;
    // Read from the raw query because ParesDaConsulta leaves "+" alone, while here it has to
    // become a blank: "Impressora=Laser+Sala" gives "Laser Sala". The marker is 11 characters
    // long.
    const auto inicio = p.consulta.find("Impressora=");
    if (inicio != std::string::npos) {
      const auto fim = p.consulta.find('&', inicio);
      impressora = httplib::detail::decode_url(p.consulta.substr(inicio + 11, fim == std::string::npos ? fim : fim - inicio - 11), true);
    }
    impressoes.push_back({tipo, chave, impressora});
    corpo = "OK";
    return true;
  }

  // Gives the document the state its key is set to (the caller holds the lock).
  void Processar(DocumentoLivro& d) {
    const auto s = situacoes.find(d.chave);
    SituacaoLivro sit = s == situacoes.end() ? SituacaoLivro{} : s->second;
    // The text for a CT-e, and the one for an MDF-e below, replaces the default only when no state
    // was set for the key; a scripted motive is kept as it is.
    if (s == situacoes.end() && d.cte) sit.motivo = "Autorizado o uso do CT-e";
    d.palavra = sit.palavra;
    d.motivo = d.mdfe && s == situacoes.end() ? "Autorizado o uso do MDF-e" : sit.motivo;
    d.codigo = sit.codigo;
    const std::string agora = Agora();
    // A denial is a decision of the authority as well, so it gets a protocol and a date like an
    // authorisation. Words outside these three, such as a rejection, leave both fields untouched.
    const bool valida = d.palavra == "AUTORIZADA" || d.palavra == "CANCELADA" || d.palavra == "DENEGADA";
    if (valida) {
      d.protocolo = std::to_string(135260000000000LL + ++protocolos);
      d.dataAutorizacao = agora;
    }
    // A manifest is finished here, since the branches below would take anything that is not a CT-e
    // for an NF-e.
    if (d.mdfe) {
      ProcessarMDFe(d, agora);
      return;
    }
    // A cancelled document was authorised first, so it keeps the authorised XML and gets the
    // cancellation's XML besides.
    if ((d.palavra == "AUTORIZADA" || d.palavra == "CANCELADA") && d.cte)
      d.xml = "<cteProc versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/cte\"><CTe><infCte Id=\"CTe" + d.chave +
              "\" versao=\"4.00\"><ide><nCT>" + d.numero + "</nCT><serie>" + d.serie + "</serie></ide></infCte></CTe>"
              "<protCTe versao=\"4.00\"><infProt><chCTe>" + d.chave + "</chCTe><dhRecbto>" + agora + "</dhRecbto><nProt>" +
              d.protocolo + "</nProt><cStat>100</cStat></infProt></protCTe></cteProc>";
    else if (d.palavra == "AUTORIZADA" || d.palavra == "CANCELADA")
      d.xml = "<nfeProc versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><NFe><infNFe Id=\"NFe" + d.chave +
              "\" versao=\"4.00\"><ide><nNF>" + d.numero + "</nNF><serie>" + d.serie + "</serie></ide><infAdic><infCpl>" +
              sit.infCpl + "</infCpl></infAdic></infNFe></NFe><protNFe versao=\"4.00\"><infProt><chNFe>" + d.chave +
              "</chNFe><dhRecbto>" + agora + "</dhRecbto><nProt>" + d.protocolo + "</nProt><cStat>100</cStat></infProt>"
              "</protNFe></nfeProc>";
    if (d.palavra == "CANCELADA" && d.cte) {
      // The cancellation takes a number of its own: a first document set to CANCELADA has protocol
      // 135260000000001 and cancellation 135260000000002.
      d.protocoloCancelamento = std::to_string(135260000000000LL + ++protocolos);
      d.dataCancelamento = agora;
      d.xmlCancelamento = "<procEventoCTe versao=\"4.00\"><eventoCTe><infEvento><chCTe>" + d.chave +
                          "</chCTe><tpEvento>110111</tpEvento></infEvento></eventoCTe><retEventoCTe><infEvento><nProt>" +
                          d.protocoloCancelamento + "</nProt></infEvento></retEventoCTe></procEventoCTe>";
    } else if (d.palavra == "CANCELADA") {
      d.protocoloCancelamento = std::to_string(135260000000000LL + ++protocolos);
      d.dataCancelamento = agora;
      d.xmlCancelamento = "<procCancNFe versao=\"1.00\"><evento><infEvento><chNFe>" + d.chave +
                          "</chNFe><tpEvento>110111</tpEvento></infEvento></evento><retEvento><infEvento><nProt>" +
                          d.protocoloCancelamento + "</nProt></infEvento></retEvento></procCancNFe>";
    }
  }

  // The manifest's XML and, cancelled or closed, its event's data.
  void ProcessarMDFe(DocumentoLivro& d, const std::string& agora) {
    // A closed manifest keeps its authorised XML, as a cancelled one does.
    if (d.palavra == "AUTORIZADA" || d.palavra == "CANCELADA" || d.palavra == "ENCERRADA")
      d.xml = "<mdfeProc versao=\"3.00\" xmlns=\"http://www.portalfiscal.inf.br/mdfe\"><MDFe><infMDFe Id=\"MDFe" + d.chave +
              "\" versao=\"3.00\"><ide><nMDF>" + d.numero + "</nMDF><serie>" + d.serie + "</serie></ide></infMDFe></MDFe>"
              "<protMDFe versao=\"3.00\"><infProt><chMDFe>" + d.chave + "</chMDFe><dhRecbto>" + agora + "</dhRecbto><nProt>" +
              d.protocolo + "</nProt><cStat>100</cStat></infProt></protMDFe></mdfeProc>";
    if (d.palavra == "CANCELADA") {
      // Events of a manifest start from another base but share the counter: a first manifest set
      // to CANCELADA has protocol 135260000000001 and cancellation 935260000000002.
      d.protocoloCancelamento = std::to_string(935260000000000LL + ++protocolos);
      d.dataCancelamento = agora;
      d.xmlCancelamento = "<procCancMDFe versao=\"3.00\"><eventoMDFe><infEvento><chMDFe>" + d.chave +
                          "</chMDFe><tpEvento>110111</tpEvento></infEvento></eventoMDFe><retEventoMDFe><infEvento><nProt>" +
                          d.protocoloCancelamento + "</nProt></infEvento></retEventoMDFe></procCancMDFe>";
    }
    if (d.palavra == "ENCERRADA") {
      d.protocoloEncerramento = std::to_string(935260000000000LL + ++protocolos);
      d.dataEncerramento = agora;
    }
  }

  // Gives one column of a consultation. Names are compared in lower case, and an unknown one gives
  // empty text, so the columns after it keep their places.
  std::string Campo(const DocumentoLivro& d, const std::string& campo) const {
    // Empty text stays empty, so a document without XML does not show an empty CDATA section. The
    // "xml" field goes out without this wrapping.
    static const auto cdata = [](const std::string& x) { return x.empty() ? x : "<![CDATA[" + x + "]]>"; };
    std::string c = campo;
    std::transform(c.begin(), c.end(), c.begin(), [](unsigned char ch) { return char(std::tolower(ch)); });
    if (c == "nprotenvio") return d.protocolo;
    if (c == "chave") return d.chave;
    if (c == "cstat") return d.codigo;
    if (c == "xmotivo" || c == "motivo") return d.motivo;
    if (c == "situacao") return d.palavra;
    if (c == "envemail") return "N";
    if (c == "dtcancelamento") return d.dataCancelamento;
    if (c == "dtautorizacao") return d.dataAutorizacao;
    if (c == "nnf" || c == "nct" || c == "numero" || c == "nmdf") return d.numero;
    if (c == "emailtomador") return {};
    if (c == "xmlcteautorizado") return cdata(d.xml);
    if (c == "xmlctecancelamento") return cdata(d.xmlCancelamento);
    if (c == "dtencerramento") return d.dataEncerramento;
    if (c == "nprotenc") return d.protocoloEncerramento;
    // Lot 0 stands for no lot, as with a CT-e sent without idLote, and is shown as empty.
    if (c == "nlote") return d.lote ? std::to_string(d.lote) : std::string();
    if (c == "xml") return d.xml;
    if (c == "serie") return d.serie;
    if (c == "nprotcanc") return d.protocoloCancelamento;
    if (c == "xmldestinatario") return cdata(d.xml);
    if (c == "xmlcancdestinatario") return cdata(d.xmlCancelamento);
    return {};
  }

  // The book's answer to a request no rule took; false when the book has nothing to say.
  bool Livro(const PedidoRecebido& p, std::string& corpo) {
    const bool cte = p.caminho.rfind("/ManagerAPIWeb/cte/", 0) == 0;
    const bool mdfe = p.caminho.rfind("/ManagerAPIWeb/mdfe/", 0) == 0;
    // Coupons: the NFC-e paths keep them in the same book as the NF-e.
    const bool nfce = p.caminho.rfind("/ManagerAPIWeb/nfce/", 0) == 0;
    // Whatever is not a CT-e, MDF-e or NFC-e path is tried as NF-e; the prefix test below then
    // turns away paths of other kinds.
    const std::string base = cte    ? "/ManagerAPIWeb/cte/"
                             : mdfe ? "/ManagerAPIWeb/mdfe/"
                             : nfce ? "/ManagerAPIWeb/nfce/"
                                    : "/ManagerAPIWeb/nfe/";
    // This path names no kind, so it has to be handled before the prefix test. The print is
    // recorded without asking whether the book holds the key.
    if (livro && p.metodo == "POST" && p.caminho == "/ManagerAPIWeb/printmanager") {
      std::lock_guard<std::mutex> l(m);
      impressoes.push_back({"printmanager", Parametro(p.campos, "chave"), {}});
      corpo = "OK";
      return true;
    }
    if (!livro || p.caminho.rfind(base, 0) != 0) return false;
    const std::string acao = p.caminho.substr(base.size());
    // Held until the answer is complete, so a request sees and changes the book as a whole. The
    // methods called from here must not lock again.
    std::lock_guard<std::mutex> l(m);
    if (mdfe && p.metodo == "POST" && acao == "envia") return EnviaMDFe(p, corpo);
    if (cte && p.metodo == "POST" && acao == "envia") {
      // A lot of the layouts before 4.00 (idLote) or one CT-e of 4.00, each from its incluirCTe.
      const std::string texto = Parametro(p.campos, "arquivo");
      // One CT-e of 4.00 is made into its XML and checked against the published schema before
      // the authority gets it, as the server does; a refusal keeps nothing.
      if (texto.find("idLote=") == std::string::npos && texto.find("versao_2=4.00") != std::string::npos) {
        const QString tx2 = QString::fromStdString(texto);
        if (const std::string falha = esquematx2::FalhaCTe(tx2); !falha.empty()) {
          // The marker takes 8 characters and the 44 of the key follow; without it the message
          // simply carries no key.
          const qsizetype i = tx2.indexOf(QStringLiteral("id_3=CTe"));
          corpo = "EXCEPTION|EspdManCTeException|215 - Rejeicao: Falha no schema XML [CT-e " +
                  (i < 0 ? QString() : tx2.mid(i + 8, 44)).toStdString() + ": " + falha + "]";
          return true;
        }
      }
      long long lote = 0;
      std::vector<std::string> chaves;
      std::string chave, numero, serie;
      // Stores the CT-e gathered so far. Clearing chave at the end makes a further call do
      // nothing, so the first "incluirCTe", which comes before any key, stores nothing.
      auto guarda = [&] {
        if (chave.empty() || destino == DestinoLote::Perder) return;
        chaves.push_back(chave);
        DocumentoLivro& d = documentos[chave];
        // A key sent again starts from an empty entry, which also undoes an earlier discard or
        // cancellation.
        d = DocumentoLivro{};
        d.cte = true;
        d.chave = chave;
        d.lote = lote;
        d.numero = numero;
        d.serie = serie;
        if (destino == DestinoLote::Processar) {
          Processar(d);
        } else {
          d.palavra = "RECEBIDA";
          d.motivo = "Lote recebido com sucesso";
          d.codigo = "103";
        }
        chave.clear();
      };
      // "incluirCTe" opens a block and so closes the one before it. With keys A and B, A is stored
      // at the second marker and B by the call after the loop.
      for (const std::string& linha : Linhas(texto)) {
        if (ComecaSemCaixa(linha, "idLote=")) lote = std::atoll(linha.c_str() + 7);
        else if (linha == "incluirCTe") guarda();
        else if (ComecaSemCaixa(linha, "id_3=CTe")) chave = linha.substr(8);
        else if (ComecaSemCaixa(linha, "nCT_12=")) numero = linha.substr(7);
        else if (ComecaSemCaixa(linha, "serie_11=")) serie = linha.substr(9);
      }
      guarda();
      if (chaves.empty() && lote == 0) {
        corpo = "EXCEPTION|EspdManCTeException|Nenhum CT-e no arquivo enviado";
        return true;
      }
      // A single CT-e without idLote is not filed under a lot, so TextoDoLote has nothing for it
      // and a "lote=" filter does not find it; its key does.
      if (destino != DestinoLote::Perder && lote != 0) {
        lotes[lote] = chaves;
        textos[lote] = texto;
      }
      corpo = "OK";
      return true;
    }
    // Serves NF-e and NFC-e alike, since the other two kinds have returned above.
    if (p.metodo == "POST" && acao == "envia") {
      const std::string texto = Parametro(p.campos, "arquivo");
      long long lote = 0;
      std::vector<std::string> chaves;
      std::string numero, serie;
      // Here a block is closed by its own SALVAR line, so the document is built from the last key
      // and from the number and series read up to that line.
      auto guarda = [&] {
        if (chaves.empty() || destino == DestinoLote::Perder) return;
        DocumentoLivro& d = documentos[chaves.back()];
        d = DocumentoLivro{};
        d.chave = chaves.back();
        d.lote = lote;
        d.numero = numero;
        d.serie = serie;
        if (destino == DestinoLote::Processar) {
          Processar(d);
        } else {
          d.palavra = "RECEBIDA";
          d.motivo = "Lote recebido com sucesso";
          d.codigo = "103";
        }
      };
      // Each offset is the length of its marker: "ID_A03=NFCE" has 11 characters and "ID_A03=NFe"
      // 10, so both leave the bare key. SALVAR needs the whole line, so longer words that begin
      // with it do not close a block.
      for (const std::string& linha : Linhas(texto)) {
        if (ComecaSemCaixa(linha, "NumLote=")) lote = std::atoll(linha.c_str() + 8);
        else if (ComecaSemCaixa(linha, "ID_A03=NFCE")) chaves.push_back(linha.substr(11));
        else if (ComecaSemCaixa(linha, "ID_A03=NFe")) chaves.push_back(linha.substr(10));
        else if (ComecaSemCaixa(linha, "nNF_B08=")) numero = linha.substr(8);
        else if (ComecaSemCaixa(linha, "serie_B07=")) serie = linha.substr(10);
        else if (ComecaSemCaixa(linha, "SALVAR") && linha.size() == 6) guarda();
      }
      // With Perder the sender still reads "OK" but the lot is not kept, so the loss shows only
      // when it is consulted.
      if (destino != DestinoLote::Perder) {
        lotes[lote] = chaves;
        textos[lote] = texto;
      }
      corpo = "OK";
      return true;
    }
    const auto pares = ParesDaConsulta(p.consulta);
    if (p.metodo == "GET" && acao == "consulta") {
      const std::string filtro = Parametro(pares, "Filtro");
      std::vector<std::string> chaves;
      if (ComecaSemCaixa(filtro, "lote=")) {
        // "lote=5001" is read from position 5 as 5001. An unknown lot gives no keys, and so the
        // text for no records.
        const auto lote = lotes.find(std::atoll(filtro.c_str() + 5));
        if (lote != lotes.end()) chaves = lote->second;
      } else if (ComecaSemCaixa(filtro, "chave=")) {
        // "chave=<key>+and+situacao=AUTORIZADA": the key up to the condition that follows.
        const std::string resto = filtro.substr(6);
        // For "3526+and+situacao=AUTORIZADA" the first "+" is at 4, so the key is "3526". Without
        // a condition, the whole rest is the key.
        const auto fim = resto.find_first_of("+ ");
        chaves.push_back(resto.substr(0, fim));
        if (fim != std::string::npos && resto.find("situacao=AUTORIZADA") != std::string::npos) {
          const auto d = documentos.find(chaves.back());
          // The condition is applied by dropping the key, so a document in another state is
          // answered like one that does not exist.
          if (d == documentos.end() || d->second.palavra != "AUTORIZADA") chaves.clear();
        }
      }
      std::vector<std::string> campos;
      const std::string lista = Parametro(pares, "Campos");
      // An empty list still yields one empty field name, so each document found gets a line even
      // then.
      for (std::size_t i = 0; i <= lista.size();) {
        const auto fim = std::min(lista.find(',', i), lista.size());
        campos.push_back(lista.substr(i, fim - i));
        i = fim + 1;
      }
      for (const std::string& chave : chaves) {
        const auto d = documentos.find(chave);
        // Unknown and discarded keys are passed over, so a lot can give fewer lines than it has
        // keys.
        if (d == documentos.end() || d->second.descartado) continue;
        std::string linha;
        // Columns are joined by "|" in the order they were asked for: "cStat,nNF" gives "100|5001"
        // for number 5001 with code 100.
        for (std::size_t i = 0; i < campos.size(); ++i) linha += (i ? "|" : "") + Campo(d->second, campos[i]);
        corpo += linha + "\r\n";
      }
      if (corpo.empty()) corpo = kNenhum;
      return true;
    }
    // A POST carries the key in its form and a GET in its query; d and conhecido serve the actions
    // below.
    const std::string chave = p.metodo == "POST" ? Parametro(p.campos, "chaveNota") : Parametro(pares, "ChaveNota");
    const auto d = documentos.find(chave);
    const bool conhecido = d != documentos.end() && !d->second.descartado;
    if (p.metodo == "POST" && acao == "resolve") {
      if (!conhecido) {
        corpo = mdfe ? "EXCEPTION|EspdManMDFeException|MDFe " + chave + " não encontrado no Manager eDoc"
                : cte ? "EXCEPTION|EspdManCTeException|CTe " + chave + " não encontrado no Manager eDoc"
                      : "EXCEPTION|EspdManNFeException|NFe " + chave + " não encontrada no Manager eDoc";
        return true;
      }
      // Only a received document is settled, so repeating "resolve" changes nothing and uses no
      // further protocol.
      if (d->second.palavra == "RECEBIDA") Processar(d->second);
      corpo = "OK";
      return true;
    }
    if (p.metodo == "POST" && acao == "descarta") {
      // An unknown key is answered "OK" as well, so discarding twice does no harm.
      if (conhecido) d->second.descartado = true;
      corpo = "OK";
      return true;
    }
    if (mdfe && p.metodo == "POST" && (acao == "cancela" || acao == "encerra" || acao == "inccond"))
      return EventoMDFe(p, acao, corpo);
    // Has to precede the general cancellation below, which would answer with the texts and XML of
    // an NF-e.
    if (cte && p.metodo == "POST" && acao == "cancela") return CancelaCTe(p, corpo);
    if (p.metodo == "POST" && acao == "cancela") {
      const std::string ch = Parametro(p.campos, "ChaveNota");
      const auto c = documentos.find(ch);
      if (c == documentos.end() || c->second.descartado) {
        corpo = "EXCEPTION|EspdManNFeException|NFe " + ch + " não encontrada no Manager eDoc";
        return true;
      }
      const auto r = recusas.find(ch);
      // A scripted refusal is looked at before the state, so it wins in any state. An empty motive
      // counts as none, which lets a test lift a refusal by setting it to empty text.
      if (r != recusas.end() && !r->second.empty()) {
        // A refusal starts with "OK" just like a success; only the last part tells them apart.
        corpo = "OK|" + ch + "|" + r->second;
        return true;
      }
      if (c->second.palavra != "AUTORIZADA") {
        corpo = "EXCEPTION|EspdManNFeException|NFe " + ch + " não está autorizada";
        return true;
      }
      const std::string agora = Agora();
      DocumentoLivro& doc = c->second;
      doc.palavra = "CANCELADA";
      doc.motivo = "Cancelamento de NF-e homologado";
      doc.codigo = "101";
      doc.protocoloCancelamento = std::to_string(135260000000000LL + ++protocolos);
      doc.dataCancelamento = agora;
      doc.xmlCancelamento = "<procCancNFe versao=\"1.00\"><evento><infEvento><chNFe>" + doc.chave +
                            "</chNFe><tpEvento>110111</tpEvento><detEvento><xJust>" + Parametro(p.campos, "Justificativa") +
                            "</xJust></detEvento></infEvento></evento><retEvento><infEvento><nProt>" +
                            doc.protocoloCancelamento + "</nProt></infEvento></retEvento></procCancNFe>";
      corpo = "OK|" + ch + "|Cancelamento de NF-e homologado";
      return true;
    }
    if (p.metodo == "POST" && acao == "email") {
      corpo = "Email enviado com sucesso";
      return true;
    }
    // The book keeps nothing of the voided range: only the protocol counter moves on.
    if (p.metodo == "POST" && acao == "inutiliza") {
      // The NF-e's answer carries its text after a comma; the CT-e's after the code.
      corpo = std::to_string(135260000000000LL + ++protocolos) + "|102|Inutilizacao de numero homologado";
      if (!cte)
        corpo += ", Faixa " + Parametro(p.campos, "NFIni") + " a " + Parametro(p.campos, "NFFin") + " inutilizada";
      return true;
    }
    // Serves the stored XML of any kind. A known document without XML, such as a rejected one,
    // gets the same exception as an unknown key.
    if (p.metodo == "GET" && acao == "xml") {
      corpo = conhecido && !d->second.xml.empty() ? d->second.xml
                                                  : "EXCEPTION|EspdManNFeException|XML da NFe " + chave + " não encontrado";
      return true;
    }
    // The request goes back to Atender, which answers it as an unknown command.
    return false;
  }

  // The MDF-e's events, of an authorised manifest only: the cancellation (protocol, 135 and the
  // message, or the refusal set for its key), the closure (ENCERRADA on the next consultation)
  // and the new driver (kept on the manifest).
  bool EventoMDFe(const PedidoRecebido& p, const std::string& acao, std::string& corpo) {
    const std::string ch = Parametro(p.campos, "ChaveNota");
    const auto c = documentos.find(ch);
    // A key that belongs to another kind of document is unknown here.
    if (c == documentos.end() || c->second.descartado || !c->second.mdfe) {
      corpo = "EXCEPTION|EspdManMDFeException|MDFe " + ch + " não encontrado no Manager eDoc";
      return true;
    }
    DocumentoLivro& d = c->second;
    // Scripted refusals concern the cancellation alone; a closure or a new driver is judged by the
    // state only. The empty part before "|" tells that no protocol was given.
    if (acao == "cancela") {
      const auto r = recusas.find(ch);
      if (r != recusas.end() && !r->second.empty()) {
        corpo = "|" + r->second;
        return true;
      }
    }
    // Cancelling and closing both change the word, so a second event after either of them ends
    // here.
    if (d.palavra != "AUTORIZADA") {
      corpo = "EXCEPTION|EspdManMDFeException|MDFe " + ch + " não está autorizado";
      return true;
    }
    // The number is taken before the driver's data is checked, so a rejected inclusion leaves a
    // gap in the sequence.
    const std::string protocolo = std::to_string(935260000000000LL + ++protocolos);
    if (acao == "cancela") {
      d.palavra = "CANCELADA";
      d.codigo = "135";
      d.motivo = "Evento registrado e vinculado a MDF-e";
      d.protocoloCancelamento = protocolo;
      d.dataCancelamento = Agora();
      d.justificativa = Parametro(p.campos, "Justificativa");
      d.xmlCancelamento = "<procCancMDFe versao=\"3.00\"><eventoMDFe><infEvento><chMDFe>" + d.chave +
                          "</chMDFe><tpEvento>110111</tpEvento></infEvento></eventoMDFe><retEventoMDFe><infEvento><nProt>" +
                          protocolo + "</nProt></infEvento></retEventoMDFe></procCancMDFe>";
      corpo = protocolo + "|135|Evento registrado e vinculado a MDF-e";
    } else if (acao == "encerra") {
      d.palavra = "ENCERRADA";
      d.codigo = "135";
      d.motivo = "Encerramento de MDF-e homologado";
      d.protocoloEncerramento = protocolo;
      d.dataEncerramento = Agora();
      corpo = protocolo + "|135|Evento registrado e vinculado a MDF-e";
    } else {
      // The server makes the authority's event of the request: its detail passes the published
      // schema of the driver's inclusion, or the authority's rejection comes back.
      std::string nome;
      // Escapes the two characters that would break an element's text, so a name such as "A & B"
      // reaches the schema check as well-formed XML.
      for (char ch : Parametro(p.campos, "NomeCondutor"))
        nome += ch == '&' ? std::string("&amp;") : ch == '<' ? std::string("&lt;") : std::string(1, ch);
      const std::string detalhe = "<evIncCondutorMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\"><descEvento>Inclusao "
                                  "Condutor</descEvento><condutor><xNome>" + nome + "</xNome><CPF>" +
                                  Parametro(p.campos, "CPFCondutor") + "</CPF></condutor></evIncCondutorMDFe>";
      const std::string falha = fakesefaz::FalhaDeEsquemaDFe(detalhe, "mdfe");
      if (!falha.empty()) {
        corpo = "EXCEPTION|EspdManMDFeException|215 - Rejeicao: Falha no schema XML [" + falha + "]";
        return true;
      }
      // Kept only once the schema has accepted it, as "name;CPF" with the name as posted; the
      // escaped form is in the event's XML.
      d.condutores.push_back(Parametro(p.campos, "NomeCondutor") + ";" + Parametro(p.campos, "CPFCondutor"));
      d.eventosCondutor.push_back(detalhe);
      corpo = protocolo + "|135|Evento registrado e vinculado a MDF-e";
    }
    return true;
  }

  // A CT-e cancellation: "protocol|135|motive" for an authorised CT-e, "|cStat|motive" refused.
  bool CancelaCTe(const PedidoRecebido& p, std::string& corpo) {
    const std::string ch = Parametro(p.campos, "ChaveNota");
    const auto c = documentos.find(ch);
    if (c == documentos.end() || c->second.descartado) {
      corpo = "EXCEPTION|EspdManCTeException|CTe " + ch + " não encontrado no Manager eDoc";
      return true;
    }
    const auto r = recusas.find(ch);
    // As with an NF-e, the scripted refusal comes before the state, and an empty motive means none
    // is set.
    if (r != recusas.end() && !r->second.empty()) {
      corpo = "|220|" + r->second;
      return true;
    }
    if (c->second.palavra != "AUTORIZADA") {
      corpo = "|218|Rejeição: CT-e já está cancelado na base de dados da SEFAZ";
      return true;
    }
    // The authorised XML and protocol stay on the document; the cancellation only adds its own
    // beside them.
    DocumentoLivro& doc = c->second;
    doc.palavra = "CANCELADA";
    doc.motivo = "Evento registrado e vinculado a CT-e";
    doc.codigo = "135";
    doc.protocoloCancelamento = std::to_string(135260000000000LL + ++protocolos);
    doc.dataCancelamento = Agora();
    doc.xmlCancelamento = "<procEventoCTe versao=\"4.00\"><eventoCTe><infEvento><chCTe>" + doc.chave +
                          "</chCTe><tpEvento>110111</tpEvento><detEvento><evCancCTe><xJust>" +
                          Parametro(p.campos, "Justificativa") + "</xJust></evCancCTe></detEvento></infEvento></eventoCTe>"
                          "<retEventoCTe><infEvento><nProt>" + doc.protocoloCancelamento +
                          "</nProt></infEvento></retEventoCTe></procEventoCTe>";
    corpo = doc.protocoloCancelamento + "|135|Evento registrado e vinculado a CT-e";
    return true;
  }

  // An MDF-e lot ("idLote=", each block's "id_3=MDFe" key closed by "salvarenviMDFe"): one answer
  // line per manifest, the lot, its key and the reception's text.
  bool EnviaMDFe(const PedidoRecebido& p, std::string& corpo) {
    // Runs under the lock taken by Livro. The whole text is checked before the loop touches the
    // book, which is what keeps a refused lot from being stored in part.
    const std::string texto = Parametro(p.campos, "arquivo");
    // The server makes each manifest's XML and checks it against the published schema before
    // the authority gets it: a lot with one that fails is refused whole, nothing kept.
    if (const std::string falha = esquematx2::FalhaLoteMDFe(QString::fromStdString(texto)); !falha.empty()) {
      // A key that is not the concatenation of its fields is the authority's own refusal.
      const bool chaveErrada = falha.find("não confere com a chave de acesso") != std::string::npos ||
                               falha.find("dígito verificador não confere") != std::string::npos;
      // The code depends on two phrases in the text that FalhaLoteMDFe returns; if they are
      // reworded there, a wrong key is answered with 215 instead of 502.
      corpo = chaveErrada ? "EXCEPTION|EspdManMDFeException|502 - Rejeição: Erro na Chave de Acesso - Campo Id não "
                            "corresponde à concatenação dos campos correspondentes [" + falha + "]"
                          : "EXCEPTION|EspdManMDFeException|215 - Rejeicao: Falha no schema XML [" + falha + "]";
      return true;
    }
    long long lote = 0;
    std::string chave, numero, serie;
    std::vector<std::string> chaves;
    // Number and series have to come before "salvarenviMDFe", which stores the manifest, and
    // idLote before the first block, as each answer line already carries the lot.
    for (const std::string& linha : Linhas(texto)) {
      if (ComecaSemCaixa(linha, "idLote=")) lote = std::atoll(linha.c_str() + 7);
      else if (ComecaSemCaixa(linha, "id_3=MDFe")) chave = linha.substr(9);
      else if (ComecaSemCaixa(linha, "nMDF_10=")) numero = linha.substr(8);
      else if (ComecaSemCaixa(linha, "serie_9=")) serie = linha.substr(8);
      else if (linha == "salvarenviMDFe" && !chave.empty()) {
        chaves.push_back(chave);
        corpo += std::to_string(lote) + "|" + chave + "|Lote recebido com sucesso\r\n";
        // The answer line is written in any case, so with Perder the sender reads that the lot was
        // received while the book holds nothing of it.
        if (destino != DestinoLote::Perder) {
          DocumentoLivro& d = documentos[chave];
          d = DocumentoLivro{};
          d.chave = chave;
          d.lote = lote;
          d.numero = numero;
          d.serie = serie;
          d.mdfe = true;
          if (destino == DestinoLote::Processar) {
            Processar(d);
          } else {
            d.palavra = "RECEBIDA";
            d.motivo = "Lote recebido com sucesso";
            d.codigo = "103";
          }
        }
        // Without this, a second closing line would answer and list the same manifest again.
        chave.clear();
      }
    }
    if (destino != DestinoLote::Perder) {
      // A lot number used again replaces the earlier list of keys, while the documents of the
      // earlier lot stay in the book.
      lotes[lote] = chaves;
      textos[lote] = texto;
    }
    if (corpo.empty()) corpo = "OK";
    return true;
  }

  // The exception of a command the server does not have, named by the kind its path names.
  static std::string ComandoDesconhecido(const PedidoRecebido& p) {
    // The caller has checked that the path starts with this prefix; on a shorter path substr would
    // throw.
    const std::string resto = p.caminho.substr(std::strlen("/ManagerAPIWeb/"));
    const std::string tipo = resto.substr(0, resto.find('/'));
    // "/ManagerAPIWeb/cte/x" is answered by EspdManCTeException; a kind not listed here is named
    // like an NF-e.
    const std::string nome = tipo == "cte" ? "CTe" : tipo == "mdfe" ? "MDFe" : tipo == "nfse" ? "NFSe" : tipo == "nfce" ? "NFCe" : "NFe";
    return "EXCEPTION|EspdMan" + nome + "Exception|Comando " + p.metodo + " " + p.caminho +
           " não reconhecido pelo Manager eDoc";
  }

  // Records the request, then tries the rules, the PDF links, the book, the unknown-command answer
  // and at last 404. Rules come before the book, so a test can script one path and leave the
  // others to it.
  void Atender(const httplib::Request& req, httplib::Response& res) {
    PedidoRecebido p;
    p.metodo = req.method;
    p.caminho = req.path;
    // Cut from the raw target, so the query stays encoded and each reader decides how to treat
    // "+".
    const auto q = req.target.find('?');
    p.consulta = q == std::string::npos ? std::string() : req.target.substr(q + 1);
    p.corpo = req.body;
    p.cookie = req.get_header_value("Cookie");
    for (const auto& [n, v] : req.headers) p.cabecalhos.emplace_back(n, v);
    // Form bodies turn "+" into a blank, unlike the query's pairs. Only the start of the content
    // type is compared, so a charset after it does no harm.
    if (req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0) {
      // In the body's order.
      std::size_t inicio = 0;
      while (inicio <= req.body.size()) {
        const auto fim = std::min(req.body.find('&', inicio), req.body.size());
        const std::string par = req.body.substr(inicio, fim - inicio);
        const auto igual = par.find('=');
        if (!par.empty())
          p.campos.emplace_back(httplib::detail::decode_url(par.substr(0, igual), true),
                                igual == std::string::npos ? std::string()
                                                           : httplib::detail::decode_url(par.substr(igual + 1), true));
        inicio = fim + 1;
      }
    }
    RespostaFalsa resposta;
    bool achou = false;
    {
      // Covers only the recording and the choice of rule. It has to end before Impressao and
      // Livro, which take the same mutex, and before a generator or a delay, so a slow answer does
      // not hold up other requests.
      std::lock_guard<std::mutex> l(m);
      pedidos.push_back(p);
      std::size_t melhor = 0;
      const std::string alvo = p.alvo();
      // The longest target wins, and of equal ones the later. A target "/a/b" takes "/a/b" and
      // "/a/b?x=1", but "/a/bc" only with prefixo. A target that has a "?" itself may be
      // continued, so "/a?x=1" takes "/a?x=1&y=2".
      for (const Regra& r : regras)
        if (r.metodo == req.method && alvo.rfind(r.alvo, 0) == 0 && r.alvo.size() >= melhor &&
            (alvo.size() == r.alvo.size() || r.alvo.find('?') != std::string::npos || alvo[r.alvo.size()] == '?' ||
             r.resposta.prefixo)) {
          melhor = r.alvo.size();
          resposta = r.resposta;
          achou = true;
        }
    }
    std::string doLivro;
    if (!achou && livro && p.metodo == "GET" && p.caminho.rfind("/pdf/", 0) == 0 && p.caminho.size() > 9) {
      res.status = 200;
      // Drops the 5 characters of "/pdf/" and the 4 of ".pdf": "/pdf/123.pdf" has 12, so substr(5,
      // 3) gives "123".
      res.set_content(PdfDe(p.caminho.substr(5, p.caminho.size() - 9)), "application/pdf");
      return;
    }
    if (!achou && (Impressao(p, doLivro) || Livro(p, doLivro))) {
      // Asked after the book has done its work, so the client loses the answer to a lot that did
      // arrive.
      if (EnvioCalado(p)) {
        res.set_content_provider(1024, "text/plain", [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
        return;
      }
      res.status = 200;
      res.set_content(doLivro, "text/plain; charset=utf-8");
      return;
    }
    if (!achou && p.caminho.rfind("/ManagerAPIWeb/", 0) == 0) {
      // The server answers a command it does not know with its exception, which the managers'
      // readers show; a wrong address is never taken for an empty answer.
      res.status = 200;
      res.set_content(ComandoDesconhecido(p), "text/plain; charset=utf-8");
      return;
    }
    if (!achou) {
      res.status = 404;
      res.set_content("sem resposta roteirizada para " + p.alvo(), "text/plain");
      return;
    }
    if (resposta.gerar) resposta = resposta.gerar(p);
    // Comes before the credentials and the drop, so a 401 or a lost connection is late as well.
    if (resposta.atraso.count() > 0) std::this_thread::sleep_for(resposta.atraso);
    // The value has to be equal character by character; a missing header reads as empty and so
    // fails against any other value.
    for (const auto& [nome, valor] : resposta.exige)
      if (p.cabecalho(nome) != valor) {
        res.status = 401;
        res.set_content("{\"message\":\"Credenciais ausentes ou inválidas\"}", "application/json");
        return;
      }
    if (resposta.derrubar) {
      // Promises a body and sends none: the client sees the connection drop.
      res.set_content_provider(1024, "text/plain", [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
      return;
    }
    res.status = resposta.status;
    for (const auto& [n, v] : resposta.cabecalhos) res.set_header(n, v);
    res.set_content(resposta.corpo, resposta.tipo);
  }
};

// Writes the certificate, without its key, to a temporary file that a client can load to verify
// the server. The process id and the owner's address keep the names of servers living at the same
// time apart. Removing the file is left to the caller, who gets its path in pem.
std::unique_ptr<httplib::Server> ServidorHttpsLocal(const void* dono, std::string& pem) {
  auto [x, chave] = Certificado();
  const auto arquivo = std::filesystem::temp_directory_path() /
                       ("tavro-edoc-" + std::to_string(::getpid()) + "-" + std::to_string(reinterpret_cast<std::uintptr_t>(dono)) + ".pem");
  if (FILE* f = std::fopen(arquivo.c_str(), "w")) {
    PEM_write_X509(f, x);
    std::fclose(f);
  }
  pem = arquivo.string();
  auto servidor = std::make_unique<httplib::SSLServer>(x, chave);
  // The server's TLS context holds its own references by now, so these two are released here.
  X509_free(x);
  EVP_PKEY_free(chave);
  return servidor;
}

// A positive port is asked for as it is, and the constructor throws when it is taken; otherwise
// the system picks a free one.
FakeEdocServer::FakeEdocServer(bool https, int porta) : impl_(std::make_unique<Impl>()) {
  impl_->https = https;
  if (https) {
    impl_->server = ServidorHttpsLocal(this, impl_->pem);
  } else {
    impl_->server = std::make_unique<httplib::Server>();
  }
  auto atender = [this](const httplib::Request& req, httplib::Response& res) { impl_->Atender(req, res); };
  impl_->server->Get(".*", atender);
  // Read by hand: the library refuses form bodies above 8 KB, and a lot of NF-e is one large field.
  const auto comCorpo = [this](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& ler) {
    // The request comes as const and without its body, so a copy is filled from the reader and
    // Atender finds the body where it does for a GET. Returning true asks the reader for the next
    // piece.
    httplib::Request lido = req;
    ler([&lido](const char* dados, std::size_t n) {
      lido.body.append(dados, n);
      return true;
    });
    impl_->Atender(lido, res);
  };
  impl_->server->Post(".*", comCorpo);
  impl_->server->Put(".*", comCorpo);
  impl_->server->Patch(".*", comCorpo);
  impl_->server->Delete(".*", comCorpo);
  impl_->porta = porta > 0 ? (impl_->server->bind_to_port("127.0.0.1", porta) ? porta : -1)
                           : impl_->server->bind_to_any_port("127.0.0.1");
  if (impl_->porta <= 0) throw std::runtime_error("não foi possível abrir a porta do servidor falso");
  // Set before the thread starts, because the print links read it while answering. It needs the
  // port, so it cannot come before the bind.
  impl_->base = Base();
  // The port is already bound, so the thread only has to accept. The wait below makes sure that a
  // test's first request, or an early stop(), meets a running server.
  impl_->thread = std::thread([this] { impl_->server->listen_after_bind(); });
  while (!impl_->server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// stop() ends the listening loop, without which join would wait for ever. The server holds a
// handler that uses this object, so its thread has to end before the members go.
FakeEdocServer::~FakeEdocServer() {
  impl_->server->stop();
  if (impl_->thread.joinable()) impl_->thread.join();
  if (!impl_->pem.empty()) std::filesystem::remove(impl_->pem);
}

int FakeEdocServer::Porta() const { return impl_->porta; }

std::string FakeEdocServer::Base() const {
  return std::string(impl_->https ? "https" : "http") + "://127.0.0.1:" + std::to_string(impl_->porta);
}

const std::string& FakeEdocServer::CertificadoPem() const { return impl_->pem; }

// Rules are added and never replaced; a second one for the same method and target wins because
// Atender prefers the later of equal length.
void FakeEdocServer::Responder(const std::string& metodo, const std::string& alvo, RespostaFalsa resposta) {
  std::lock_guard<std::mutex> l(impl_->m);
  impl_->regras.push_back({metodo, alvo, std::move(resposta)});
}

// Clears the rules, including those installed by other fakes on this server, and the recorded
// requests. The book, with its documents, lots and states, stays.
void FakeEdocServer::Esquecer() {
  std::lock_guard<std::mutex> l(impl_->m);
  impl_->regras.clear();
  impl_->pedidos.clear();
}

// Returns a copy, so the test can go through it while further requests arrive.
std::vector<PedidoRecebido> FakeEdocServer::Pedidos() const {
  std::lock_guard<std::mutex> l(impl_->m);
  return impl_->pedidos;
}

// Turning the book off only stops it from answering; its contents are there when it is turned on
// again.
void FakeEdocServer::Livro(bool ligado) {
  std::lock_guard<std::mutex> l(impl_->m);
  impl_->livro = ligado;
}

void FakeEdocServer::EnviosSemResposta(bool ligado) {
  std::lock_guard<std::mutex> l(impl_->m);
  impl_->envioSemResposta = ligado;
}

void FakeEdocServer::DestinoDosLotes(DestinoLote destino) {
  std::lock_guard<std::mutex> l(impl_->m);
  impl_->destino = destino;
}

// Takes effect when the key is next processed, by an "envia" or a "resolve"; a document already
// settled keeps its state.
void FakeEdocServer::Situacao(const std::string& chave, SituacaoLivro situacao) {
  std::lock_guard<std::mutex> l(impl_->m);
  impl_->situacoes[chave] = std::move(situacao);
}

// Applies to later cancellations of this key in all kinds; an empty motive lifts the refusal.
void FakeEdocServer::RecusarCancelamento(const std::string& chave, const std::string& motivo) {
  std::lock_guard<std::mutex> l(impl_->m);
  impl_->recusas[chave] = motivo;
}

std::map<std::string, DocumentoLivro> FakeEdocServer::Documentos() const {
  std::lock_guard<std::mutex> l(impl_->m);
  return impl_->documentos;
}

// Puts a document in the book as if it had been sent earlier, without a lot, and replaces an entry
// with the same key.
void FakeEdocServer::Conhecer(const std::string& chave, const std::string& palavra, bool cte, const std::string& numero) {
  std::lock_guard<std::mutex> l(impl_->m);
  DocumentoLivro& d = impl_->documentos[chave];
  d = DocumentoLivro{};
  d.chave = chave;
  d.cte = cte;
  d.numero = numero;
  // The word is stored for the key as well, so sending the same key later leads to the same state.
  impl_->situacoes[chave].palavra = palavra;
  impl_->Processar(d);
}

void FakeEdocServer::ConhecerMDFe(const std::string& chave, const std::string& palavra, const std::string& numero) {
  std::lock_guard<std::mutex> l(impl_->m);
  DocumentoLivro& d = impl_->documentos[chave];
  d = DocumentoLivro{};
  d.chave = chave;
  d.numero = numero;
  d.serie = "1";
  d.mdfe = true;
  impl_->situacoes[chave].palavra = palavra;
  // Needed because the line above creates an entry for the key, and Processar supplies the
  // manifest's own text only for a key without one.
  impl_->situacoes[chave].motivo = "Autorizado o uso do MDF-e";
  impl_->Processar(d);
}

std::vector<FakeEdocServer::ImpressaoLivro> FakeEdocServer::Impressoes() const {
  std::lock_guard<std::mutex> l(impl_->m);
  return impl_->impressoes;
}

// Gives empty text for a number that was never sent and for a lot taken in while the destination
// was Perder.
std::string FakeEdocServer::TextoDoLote(long long lote) const {
  std::lock_guard<std::mutex> l(impl_->m);
  const auto t = impl_->textos.find(lote);
  return t == impl_->textos.end() ? std::string() : t->second;
}

// Blocks until the server's loop ends. The thread is then joined, and the destructor's joinable()
// check keeps it from being joined twice.
void FakeEdocServer::Aguardar() {
  if (impl_->thread.joinable()) impl_->thread.join();
}

}  // namespace tavrotest
