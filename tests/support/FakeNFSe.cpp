/*
 * Scripts the NFS-e paths of a FakeEdocServer on top of an in-memory book of notes. The
 * constructor registers one handler per path; each takes the mutex of the shared state, reads its
 * input from the form fields, the body, the query or the path, and answers from the book or
 * changes it. The handlers hold the state by shared pointer, so it outlives the LivroNFSe object
 * for as long as the server keeps them. A note gets its state, handle and protocol in one step
 * when it is sent or made known, so a scripted situation has to be set before the RPS arrives.
 */
#include "support/FakeNFSe.h"

#include <httplib.h>

#include <cstring>
#include <mutex>
#include <sstream>
#include <vector>

namespace tavrotest {

// The book behind the handlers and the public methods. Its own methods take no lock: the caller
// must already hold m, and locking again inside them would deadlock because std::mutex is not
// recursive.
struct LivroNFSe::Estado {
  mutable std::mutex m;
  // Keyed by integration id, so sending the same id again replaces the note, with its flags and
  // e-mail count.
  std::map<std::string, NFSeLivro> notas;
  // Integration id -> state word and reason, looked up by processar.
  std::map<std::string, std::pair<std::string, std::string>> situacoes;
  int proximo = 1;

  // Handles are not keys, so this walks the whole book. The pointer leads into the map and is for
  // use while the lock is held; an unknown handle gives null.
  NFSeLivro* porHandle(const std::string& h) {
    for (auto& [id, n] : notas)
      if (n.handle == h) return &n;
    return nullptr;
  }
  // Number and series must both match. A query without a series passes an empty one, which finds
  // only notes whose series is empty too.
  NFSeLivro* porRps(const std::string& rps, const std::string& serie) {
    for (auto& [id, n] : notas)
      if (n.rps == rps && n.serie == serie) return &n;
    return nullptr;
  }
  // Turns a received RPS into a processed note; id and rps must be filled in first. With no
  // script, RPS 12 as the first note becomes AUTORIZADA with handle H1 and protocol NFSE12. A
  // scripted word other than AUTORIZADA or CANCELADA leaves protocol and dates empty.
  void processar(NFSeLivro& n) {
    const auto s = situacoes.find(n.id);
    n.palavra = s == situacoes.end() ? "AUTORIZADA" : s->second.first;
    // The server gives the authorised RPS a reason of its own.
    n.motivo = s == situacoes.end() ? "Nota Fiscal de Serviço autorizada" : s->second.second;
    n.handle = "H" + std::to_string(proximo++);
    // A cancelled note was authorised earlier, so it carries the authorisation data as well as the
    // cancellation data below.
    if (n.palavra == "AUTORIZADA" || n.palavra == "CANCELADA") {
      n.protocolo = "NFSE" + n.rps;
      n.dataAutorizacao = "12/01/2026 10:00:00";
    }
    if (n.palavra == "CANCELADA") {
      n.dataCancelamento = "13/01/2026 11:00:00";
      n.protocoloCancelamento = "CANC" + n.rps;
    }
  }
  // Eleven fields by position: empty ones keep their separators, so the RPS number stays ninth
  // even when no cancellation date exists.
  static std::string linha(const NFSeLivro& n) {
    return n.protocolo + "|" + n.id + "|" + n.motivo + "|" + n.palavra + "|0||" + n.dataCancelamento + "|" +
           n.dataAutorizacao + "|" + n.rps + "|" + n.serie + "|" + n.protocoloCancelamento;
  }
};

namespace {

// The flag true also turns "+" into a space, as form encoding requires.
std::string Decodificar(const std::string& s) { return httplib::detail::decode_url(s, true); }

// The name is compared with its case: resolve reads "Handle" while descarta reads "handle". An
// absent field gives an empty string.
std::string Campo(const PedidoRecebido& p, const std::string& nome) {
  for (const auto& [n, v] : p.campos)
    if (n == nome) return v;
  return {};
}

// The values of the filter "Filtro=a=1+and+b=2", decoded.
std::map<std::string, std::string> Filtro(const std::string& consulta) {
  std::map<std::string, std::string> r;
  const auto f = consulta.find("Filtro=");
  if (f == std::string::npos) return r;
  std::string resto = consulta.substr(f + 7);
  // Without a "&", find gives npos and substr keeps the whole rest.
  resto = resto.substr(0, resto.find('&'));
  std::size_t i = 0;
  // For "handle=H1+and+serie=2" the separator is found at 9, so the first pair is "handle=H1" and
  // the next search starts at 14; the last pair ends at 21 and i becomes 26, which ends the loop.
  while (i <= resto.size()) {
    auto fim = resto.find("+and+", i);
    if (fim == std::string::npos) fim = resto.size();
    const std::string par = resto.substr(i, fim - i);
    const auto igual = par.find('=');
    // Decoding comes after the splitting, so an encoded separator inside a value stays part of the
    // value.
    if (igual != std::string::npos) r[par.substr(0, igual)] = Decodificar(par.substr(igual + 1));
    i = fim + 5;
  }
  return r;
}

// The value of a TX2 line "nome=valor" of one block.
std::string Valor(const std::vector<std::string>& bloco, const std::string& nome) {
  // The "=" belongs to the compared prefix, so a name that merely begins another name does not
  // match its line.
  for (const auto& l : bloco)
    if (l.rfind(nome + "=", 0) == 0) return l.substr(nome.size() + 1);
  return {};
}

}  // namespace

LivroNFSe::LivroNFSe(FakeEdocServer& servidor) : estado_(std::make_shared<Estado>()) {
  auto e = estado_;
  const std::string base = "/ManagerAPIWeb/nfse/";
  RespostaFalsa envia;
  // Reads the posted "arquivo" line by line: what stands between INCLUIRRPS and SALVARRPS forms
  // one note, and lines outside a block are ignored. Each block adds an answer line, such as
  // "H1|RPS 12 recebido".
  envia.gerar = [e](const PedidoRecebido& p) {
    std::lock_guard<std::mutex> l(e->m);
    std::istringstream texto(Campo(p, "arquivo"));
    std::string linha, resposta;
    std::vector<std::string> bloco;
    bool dentro = false;
    while (std::getline(texto, linha)) {
      // getline removes only the line feed; with the carriage return left on, the block markers
      // would not compare equal.
      if (!linha.empty() && linha.back() == '\r') linha.pop_back();
      if (linha == "INCLUIRRPS") {
        dentro = true;
        bloco.clear();
      } else if (linha == "SALVARRPS") {
        dentro = false;
        NFSeLivro n;
        n.id = Valor(bloco, "idIntegracao");
        // The number and the series can each come under either of two field names; the second is
        // read when the first is absent or empty.
        n.rps = Valor(bloco, "NumeroRps").empty() ? Valor(bloco, "Numerort") : Valor(bloco, "NumeroRps");
        n.serie = Valor(bloco, "SerieRps").empty() ? Valor(bloco, "codigoseriert") : Valor(bloco, "SerieRps");
        e->processar(n);
        e->notas[n.id] = n;
        resposta += n.handle + "|RPS " + n.rps + " recebido\r\n";
      } else if (dentro) {
        bloco.push_back(linha);
      }
    }
    return RespostaFalsa{resposta};
  };
  servidor.Responder("POST", base + "envia", envia);
  RespostaFalsa resolve;
  // Answers OK for an unknown handle too, unlike descarta and email.
  resolve.gerar = [e](const PedidoRecebido& p) {
    std::lock_guard<std::mutex> l(e->m);
    if (NFSeLivro* n = e->porHandle(Campo(p, "Handle"))) n->resolvida = true;
    return RespostaFalsa{"OK"};
  };
  servidor.Responder("POST", base + "resolve", resolve);
  RespostaFalsa descarta;
  // The note stays in the book with a flag, so Notas() still shows it while the consultation
  // treats it as unknown.
  descarta.gerar = [e](const PedidoRecebido& p) {
    std::lock_guard<std::mutex> l(e->m);
    NFSeLivro* n = e->porHandle(Campo(p, "handle"));
    if (!n) return RespostaFalsa{"EXCEPTION|EspdManNFSeHandleNotFoundException|Handle não encontrado"};
    n->descartada = true;
    return RespostaFalsa{"OK"};
  };
  servidor.Responder("POST", base + "descarta", descarta);
  RespostaFalsa email;
  email.gerar = [e](const PedidoRecebido& p) {
    std::lock_guard<std::mutex> l(e->m);
    const std::string texto = Decodificar(p.corpo);
    const auto h = texto.find("Handle=");
    // The handle runs from the 7 characters of "Handle=" to the next carriage return; if none
    // follows, the length is larger than the rest and substr stops at the end.
    const std::string handle = h == std::string::npos ? std::string() : texto.substr(h + 7, texto.find('\r', h) - h - 7);
    NFSeLivro* n = e->porHandle(handle);
    if (!n) return RespostaFalsa{"EXCEPTION|EspdManNFSeHandleNotFoundException|Handle não encontrado"};
    ++n->emails;
    return RespostaFalsa{"Email enviado com sucesso"};
  };
  servidor.Responder("POST", base + "email", email);
  RespostaFalsa consulta;
  consulta.prefixo = true;
  consulta.gerar = [e](const PedidoRecebido& p) {
    std::lock_guard<std::mutex> l(e->m);
    const auto f = Filtro(p.consulta);
    // The "&" in the pattern makes it match only when handle is the last field asked for and
    // another parameter follows.
    const bool soHandle = p.consulta.find("Campos=handle&") != std::string::npos;
    const NFSeLivro* n = nullptr;
    // The first filter present decides: handle, then number with series, then integration id. The
    // id is counted before at(), which would throw on an unknown one.
    if (f.count("handle")) n = e->porHandle(f.at("handle"));
    else if (f.count("nrps")) n = e->porRps(f.at("nrps"), f.count("serie") ? f.at("serie") : std::string());
    else if (f.count("idintegracao") && e->notas.count(f.at("idintegracao"))) n = &e->notas.at(f.at("idintegracao"));
    if (n && n->descartada) n = nullptr;
    if (soHandle) return RespostaFalsa{n ? n->handle : "Nenhum"};
    return RespostaFalsa{n ? Estado::linha(*n) + "\r\n" : "Nenhum registro encontrado"};
  };
  servidor.Responder("GET", base + "consulta", consulta);
  // Cancellation: the NFS-e of the integration id, cancelled at once; the delimited answer's
  // third field on is the message.
  RespostaFalsa cancela;
  // Only an AUTORIZADA note can be cancelled, so a second cancellation of the same id gets the
  // exception line.
  cancela.gerar = [e](const PedidoRecebido& p) {
    std::lock_guard<std::mutex> l(e->m);
    const auto it = e->notas.find(Campo(p, "IDIntegracao"));
    if (it == e->notas.end() || it->second.descartada)
      return RespostaFalsa{"EXCEPTION|EspdManNFSeException|NFS-e " + Campo(p, "IDIntegracao") + " não encontrada no Manager eDoc"};
    NFSeLivro& n = it->second;
    if (n.palavra != "AUTORIZADA")
      return RespostaFalsa{"EXCEPTION|EspdManNFSeException|NFS-e " + n.id + " não está autorizada"};
    n.palavra = "CANCELADA";
    n.dataCancelamento = "13/01/2026 11:00:00";
    n.protocoloCancelamento = "CANC" + n.rps;
    return RespostaFalsa{n.protocoloCancelamento + "|135|Cancelamento de NFS-e homologado"};
  };
  servidor.Responder("POST", base + "cancela", cancela);
  // XML export: the address of the RPS's XML file, which the same server hands out.
  const std::string porta = std::to_string(servidor.Porta());
  RespostaFalsa exporta;
  // The port was copied as text when the constructor ran, so the server must have its port by
  // then.
  exporta.gerar = [e, porta](const PedidoRecebido& p) {
    std::lock_guard<std::mutex> l(e->m);
    const std::string texto = Decodificar(p.corpo);
    const auto i = texto.find("NInicial=");
    const std::string rps = i == std::string::npos ? std::string() : texto.substr(i + 9, texto.find_first_of("\r\n&", i) - i - 9);
    // The number alone decides here; the series is not compared.
    for (const auto& [id, n] : e->notas)
      if (n.rps == rps && !n.descartada) return RespostaFalsa{"http://127.0.0.1:" + porta + "/nfse/xml/" + rps + ".xml"};
    return RespostaFalsa{"EXCEPTION|EspdManNFSeException|Nenhuma NFS-e de número " + rps + " no Manager eDoc"};
  };
  servidor.Responder("POST", base + "exportaxml", exporta);
  RespostaFalsa xml;
  xml.prefixo = true;
  xml.gerar = [e](const PedidoRecebido& p) {
    std::lock_guard<std::mutex> l(e->m);
    // Strips the 10 characters of the prefix and the 4 of ".xml": "/nfse/xml/12.xml" leaves "12".
    const std::string rps = p.caminho.substr(std::strlen("/nfse/xml/"), p.caminho.size() - std::strlen("/nfse/xml/") - 4);
    for (const auto& [id, n] : e->notas)
      if (n.rps == rps)
        return RespostaFalsa{"<?xml version=\"1.0\" encoding=\"UTF-8\"?><Rps><Numero>" + n.rps + "</Numero><Serie>" + n.serie +
                             "</Serie><Protocolo>" + n.protocolo + "</Protocolo><Situacao>" + n.palavra + "</Situacao></Rps>"};
    RespostaFalsa nada{"arquivo não encontrado"};
    nada.status = 404;
    return nada;
  };
  servidor.Responder("GET", "/nfse/xml/", xml);
}

// Takes effect at the next sending of this id; a note already in the book keeps its state.
void LivroNFSe::Situacao(const std::string& id, const std::string& palavra, const std::string& motivo) {
  std::lock_guard<std::mutex> l(estado_->m);
  estado_->situacoes[id] = {palavra, motivo};
}

// Leaves the word as the script for this id as well, so a later sending gets the same state. The
// reason is stored empty, which replaces the default text even for AUTORIZADA.
void LivroNFSe::Conhecer(const std::string& id, const std::string& rps, const std::string& serie,
                         const std::string& palavra) {
  std::lock_guard<std::mutex> l(estado_->m);
  estado_->situacoes[id] = {palavra, {}};
  NFSeLivro n;
  n.id = id;
  n.rps = rps;
  n.serie = serie;
  estado_->processar(n);
  estado_->notas[id] = n;
}

// Returns a copy made under the lock, so a test can read it while the server goes on answering.
std::map<std::string, NFSeLivro> LivroNFSe::Notas() const {
  std::lock_guard<std::mutex> l(estado_->m);
  return estado_->notas;
}

}  // namespace tavrotest
