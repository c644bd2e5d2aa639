/*
 * Runs an HTTPS server on the loopback address that answers the SEFAZ web services for NF-e, CT-e
 * and MDF-e. A request passes in turn the checks of address, SOAP action, envelope and scripted
 * transport faults, then the schema and the service's own rules. What survives is answered with
 * the next scripted code or the default, and the call is recorded for Chamadas. NF-e answers are
 * built in Interno; the others come from ServicoCTe and ServicoMDFe. Books, scripts, receipts and
 * counters are shared by the server's threads and guarded by one mutex.
 */
#include "FakeSefaz.h"
#include "Comum.h"

#include <httplib.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <pugixml.hpp>

#include <QDateTime>
#include <algorithm>
#include <atomic>
#include <cctype>
#include <set>
#include <thread>

#include "platform/rtl/SysUtils.h"
#include "platform/vendor/Assinatura.h"
#include "platform/vendor/Certificado.h"
#include "EsquemaFake.h"
#include "EsquemaFakeDFe.h"
#include "FakeSefazCTe.h"
#include "FakeSefazMDFe.h"
#include "Regras.h"

namespace fakesefaz {

namespace {

const char* const kNfe = "http://www.portalfiscal.inf.br/nfe";
// Stem of three things: the expected SOAP action, the namespace of the request's data element and
// that of the reply. The service's name is appended to it.
const char* const kWsdl = "http://www.portalfiscal.inf.br/nfe/wsdl/";

// The list also decides which NF-e services exist: a name outside it gets 404, and Configuracao
// writes addresses for exactly these.
const std::map<std::string, std::string>& metodos() {
  static const std::map<std::string, std::string> m = {{"NFeAutorizacao4", "nfeAutorizacaoLote"},
                                                       {"NFeRetAutorizacao4", "nfeRetAutorizacaoLote"},
                                                       {"NFeConsultaProtocolo4", "nfeConsultaNF"},
                                                       {"NFeRecepcaoEvento4", "nfeRecepcaoEvento"},
                                                       {"NFeInutilizacao4", "nfeInutilizacaoNF"},
                                                       {"NFeStatusServico4", "nfeStatusServicoNF"}};
  return m;
}

std::string motivo(const std::string& c) {
  static const std::map<std::string, std::string> m = {
      {"100", "Autorizado o uso da NF-e"},
      {"101", "Cancelamento de NF-e homologado"},
      {"102", "Inutilizacao de numero homologado"},
      {"103", "Lote recebido com sucesso"},
      {"104", "Lote processado"},
      {"105", "Lote em processamento"},
      {"107", "Servico em Operacao"},
      {"110", "Uso Denegado"},
      {"128", "Lote de Evento Processado"},
      {"135", "Evento registrado e vinculado a NF-e"},
      {"204", "Rejeicao: Duplicidade de NF-e"},
      {"226", "Rejeicao: Codigo da UF do Emitente diverge da UF autorizadora"},
      {"228", "Rejeicao: Data de Emissao muito atrasada"},
      {"248", "Rejeicao: UF do Recibo diverge da UF autorizadora"},
      {"289", "Rejeicao: Codigo da UF informada diverge da UF solicitada"},
      {"491", "Rejeicao: O tpEvento informado invalido"},
      {"236", "Rejeicao: Chave de Acesso com digito verificador invalido"},
      {"250", "Rejeicao: UF diverge da UF autorizadora"},
      {"420", "Rejeicao: Cancelamento para NF-e ja cancelada"},
      {"501", "Rejeicao: Prazo de cancelamento superior ao previsto na Legislacao"},
      {"502", "Rejeicao: Erro na Chave de Acesso - Campo Id nao corresponde a concatenacao dos campos correspondentes"},
      {"539", "Rejeicao: Duplicidade de NF-e com diferenca na Chave de Acesso"},
      {"468", "Rejeicao: NF-e com Tipo Emissao = 4, sem EPEC correspondente"},
      {"572", "Rejeicao: Erro Atributo ID do evento nao corresponde a concatenacao dos campos (\"ID\" + tpEvento + chNFe + nSeqEvento)"},
      {"573", "Rejeicao: Duplicidade de evento"},
      {"574", "Rejeicao: O autor do evento diverge do emissor da NF-e"},
      {"577", "Rejeicao: A data do evento nao pode ser menor que a data de emissao da NF-e"},
      {"578", "Rejeicao: A data do evento nao pode ser maior que a data do processamento"},
      {"613", "Rejeicao: Chave de Acesso difere da existente em BD"},
      {"703", "Rejeicao: Data-Hora de Emissao posterior ao horario de recebimento"},
      {"213", "Rejeicao: CNPJ-Base do Emitente difere do CNPJ-Base do Certificado Digital"},
      {"215", "Rejeicao: Falha no schema XML"},
      {"217", "Rejeicao: NF-e nao consta na base de dados da SEFAZ"},
      {"225", "Rejeicao: Falha no Schema XML da NFe"},
      {"297", "Rejeicao: Assinatura difere do calculado"},
      {"301", "Uso Denegado: Irregularidade fiscal do emitente"},
      {"656", "Rejeicao: Consumo Indevido"}};
  // A scripted code outside the table still gets an answer, with the bare word as its reason.
  auto it = m.find(c);
  return it == m.end() ? "Rejeicao" : it->second;
}

// "soap:Body" and "Body" both give "Body", so clients may choose their own prefix.
std::string local(const pugi::xml_node& n) {
  const std::string s = n.name();
  const auto p = s.find(':');
  return p == std::string::npos ? s : s.substr(p + 1);
}

// Returns a null node when there is none. pugixml accepts a null node as the parent, so calls can
// be nested without a test in between.
pugi::xml_node filhoLocal(const pugi::xml_node& n, const char* nome) {
  for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element && local(c) == nome) return c;
  return {};
}

// The NF-e services all answer in nfeResultMsg, whereas EnvelopeServico names the result after the
// method.
std::string envelope(const std::string& servico, const std::string& corpo) {
  return std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\">"
                     "<soap:Body><nfeResultMsg xmlns=\"") +
         kWsdl + servico + "\">" + corpo + "</nfeResultMsg></soap:Body></soap:Envelope>";
}

// razao is put in as it stands, so it must hold no XML markup.
std::string falha(const std::string& razao) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\">"
         "<soap:Body><soap:Fault><soap:Code><soap:Value>soap:Sender</soap:Value></soap:Code><soap:Reason><soap:Text "
         "xml:lang=\"pt-BR\">" +
         razao + "</soap:Text></soap:Reason></soap:Fault></soap:Body></soap:Envelope>";
}

// The rules an NF-e's own fields answer to: its key and its emission date.
std::string RegrasDaNFe(const pugi::xml_node& inf) {
  const pugi::xml_node ide = inf.child("ide"), emi = inf.child("emit");
  const std::string id = inf.attribute("Id").value();
  // An issuer that is a person has a CPF in place of the CNPJ.
  const std::string cnpj = emi.child("CNPJ") ? emi.child_value("CNPJ") : emi.child_value("CPF");
  return RegrasDoDocumento(id.size() > 3 ? id.substr(3) : id,
                           {ide.child_value("cUF"), ide.child_value("dhEmi"), cnpj, ide.child_value("mod"),
                            ide.child_value("serie"), ide.child_value("nNF"), ide.child_value("tpEmis"),
                            ide.child_value("cNF"), ide.child_value("cDV")},
                           "703");
}

}  // namespace

// Holds what the server's threads share. The methods here do not take m: the caller must hold it
// from the moment autorizador is set until the answer is built, or another request could change
// the authoriser halfway. As m is not recursive, a method that locked it again would hang.
struct Autoridade::Interno {
  Pki pki;
  std::unique_ptr<httplib::SSLServer> servidor;
  std::thread fio;
  int porta = 0;
  mutable std::mutex m;
  // One queue of codes per service, used up from the front; an empty queue means the default
  // answer.
  std::map<std::string, std::deque<std::string>> roteiro;
  std::vector<Chamada> chamadas;
  Livro livro;  // every NF-e authorised, with its protocol and events
  std::map<std::string, std::string> cancelamentosRoteirados;  // key -> protocol of a scripted 101
  std::map<std::string, std::vector<std::string>> recibos;  // nRec -> keys
  std::map<std::string, std::string> autorizadorDoRecibo;  // nRec -> the authoriser that gave it
  std::string autorizador;  // the one the request being answered reached (empty: the bare address)
  std::set<std::string> epecs;  // NF-e keys whose EPEC (110140) was registered
  // Incremented before use, so the first protocol given is 135000000000001. Authorisations, events
  // and voided ranges draw from the same counter, which keeps their protocols distinct.
  long long protocolo = 135000000000000;
  // When not empty, replaces the registration time of the cancellation that a consultation tells
  // of; the book itself keeps its own.
  std::string dataEvento;
  long long recibo = 351000000000000;
  ServicoCTe cte;
  ServicoMDFe mdfe;

  // Uses up one scripted answer, or returns padrao when none is left.
  std::string proximo(const std::string& servico, const std::string& padrao) {
    auto& q = roteiro[servico];
    if (q.empty()) return padrao;
    std::string c = q.front();
    q.pop_front();
    return c;
  }

  // Builds one document's protocol. With 100 this also writes the key into the book, so the call
  // has a lasting effect. The codes 110, 301, 302 and 150 get a new protocol each time and leave
  // the book as it was; the remaining codes carry no protocol.
  std::string protNFe(const std::string& chave, const std::string& cStat) {
    std::string prot, dh = agora();
    // An authorisation's protocol is given once: a later answer of the key repeats it.
    if (cStat == "100") {
      // The receipt time comes from the book as well: a key authorised at 10:00 and consulted at
      // 11:00 still shows 10:00.
      const Registro* r = livro.Achar(chave);
      if (!r) r = &livro.Autorizar(chave, std::to_string(++protocolo), dh);
      prot = "<nProt>" + r->protocolo + "</nProt><digVal>" + r->digVal + "</digVal>";
      dh = r->dhRecbto;
    } else if (cStat == "110" || cStat == "301" || cStat == "302" || cStat == "150")
      prot = "<nProt>" + std::to_string(++protocolo) + "</nProt><digVal>AAAA</digVal>";
    return "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>FAKE-4.00</verAplic><chNFe>" + chave +
           "</chNFe><dhRecbto>" + dh + "</dhRecbto>" + prot + "<cStat>" + cStat + "</cStat><xMotivo>" + motivo(cStat) +
           "</xMotivo></infProt></protNFe>";
  }

  // What one document of a lot gets: duplicates are found, the rest follows the script.
  std::string codigoDoDocumento(const std::string& chave, const std::string& roteirado) {
    // The exact key is looked for first: the same document sent again gets 204, while a different
    // key under a number already used gets 539.
    if (livro.Achar(chave)) return "204";
    if (livro.MesmoNumero(chave)) return "539";
    // An NF-e of emission type 4 (the key's 35th digit, checked against tpEmis) needs its EPEC.
    if (chave.size() == 44 && chave[34] == '4' && !epecs.count(chave)) return "468";
    return roteirado;
  }

  // The checks every NF-e of a lot must pass; an empty result means they passed.
  std::string conferirNFe(const std::string& nfe, const std::string& cnpjTls) {
    QString cnpjAss;
    try {
      // A signature that does not verify raises an exception, which becomes code 297 instead of
      // breaking off the request.
      cnpjAss = vendor::VerificarAssinatura(QByteArray::fromStdString(nfe), QStringLiteral("infNFe"));
    } catch (const Exception&) {
      return "297";
    }
    pugi::xml_document d;
    d.load_string(nfe.c_str());
    const std::string emitente = d.document_element().child("infNFe").child("emit").child_value("CNPJ");
    // Issuer, signer and TLS client must share the first eight digits of the CNPJ. A branch may
    // therefore send with the head office's certificate: 12345678000195 and 12345678000276 agree.
    if (emitente.substr(0, 8) != cnpjTls.substr(0, 8) || cnpjAss.toStdString().substr(0, 8) != cnpjTls.substr(0, 8))
      return "213";
    if (!AtendeEstado(Documento::NFe, autorizador, d.document_element().child("infNFe").child("ide").child_value("cUF")))
      return "226";
    return RegrasDaNFe(d.document_element().child("infNFe"));
  }

  std::string autorizacao(const pugi::xml_node& envi, const std::string& cnpjTls, bool esquemaOk, std::string& codigo) {
    // Decides the default answer: protocols at once (100) for a synchronous lot, a receipt (103)
    // for the rest.
    const bool sinc = std::string(envi.child_value("indSinc")) == "1";
    std::vector<std::string> chaves;
    // A lot outside the published schema is refused whole, before its documents are read.
    std::string erro = esquemaOk ? std::string() : std::string("225");
    // The loop goes on after an error so that the keys are still gathered, but only the first
    // error is kept, and it refuses the whole lot.
    for (pugi::xml_node n = envi.child("NFe"); n; n = n.next_sibling("NFe")) {
      std::string x = xmlDe(n);
      // A node written out alone loses a namespace declared on enviNFe, and the signature was
      // computed with it in place. It is put back after the four characters "<NFe".
      if (x.find("xmlns=") == std::string::npos) x.insert(4, std::string(" xmlns=\"") + kNfe + "\"");
      const std::string e = erro.empty() ? conferirNFe(x, cnpjTls) : erro;
      if (!e.empty() && erro.empty()) erro = e;
      chaves.push_back(std::string(n.child("infNFe").attribute("Id").value()).substr(3));
    }
    const std::string cab = std::string("<retEnviNFe xmlns=\"") + kNfe +
                            "\" versao=\"4.00\"><tpAmb>2</tpAmb><verAplic>FAKE-4.00</verAplic>";
    const std::string fimCab = "<cUF>35</cUF><dhRecbto>" + agora() + "</dhRecbto>";
    // Taken before the refusal below, so a lot that fails a check uses up one scripted answer too.
    const std::string roteirado = proximo("NFeAutorizacao4", sinc ? "100" : "103");
    // A lot without a single NFe is refused with 225, like one outside the schema.
    if (!erro.empty() || chaves.empty()) {
      codigo = erro.empty() ? "225" : erro;
      return cab + "<cStat>" + codigo + "</cStat><xMotivo>" + motivo(codigo) + "</xMotivo>" + fimCab + "</retEnviNFe>";
    }
    // Only the keys are kept with the receipt. Duplicates and the EPEC are judged when the receipt
    // is consulted, and nothing enters the book until then.
    if (!sinc && roteirado == "103") {
      const std::string nRec = std::to_string(++recibo);
      recibos[nRec] = chaves;
      autorizadorDoRecibo[nRec] = autorizador;
      codigo = "103";
      return cab + "<cStat>103</cStat><xMotivo>" + motivo("103") + "</xMotivo>" + fimCab + "<infRec><nRec>" + nRec +
             "</nRec><tMed>1</tMed></infRec></retEnviNFe>";
    }
    // These codes speak of a document, so the lot answers 104 and each document gets a protNFe.
    // Another code, such as 656, answers for the lot as a whole and no document is judged.
    const bool deDocumento = roteirado == "100" || roteirado == "110" || roteirado == "301" || roteirado == "302" ||
                             roteirado == "204";
    if (!deDocumento) {
      codigo = roteirado;
      return cab + "<cStat>" + codigo + "</cStat><xMotivo>" + motivo(codigo) + "</xMotivo>" + fimCab + "</retEnviNFe>";
    }
    std::string prots;
    codigo.clear();
    // Each key enters the book before the next is judged, so the same key twice in a lot gets 100
    // and then 204. codigo ends as the last document's code, and that is what the call is recorded
    // with.
    for (const auto& k : chaves) {
      const std::string c = codigoDoDocumento(k, roteirado);
      codigo = c;
      prots += protNFe(k, c);
    }
    return cab + "<cStat>104</cStat><xMotivo>" + motivo("104") + "</xMotivo>" + fimCab + prots + "</retEnviNFe>";
  }

  std::string consultaRecibo(const pugi::xml_node& cons, std::string& codigo) {
    const std::string nRec = cons.child_value("nRec");
    const std::string cab = std::string("<retConsReciNFe xmlns=\"") + kNfe +
                            "\" versao=\"4.00\"><tpAmb>2</tpAmb><verAplic>FAKE-4.00</verAplic><nRec>" + nRec + "</nRec>";
    auto it = recibos.find(nRec);
    if (it == recibos.end()) {
      codigo = "106";
      return cab + "<cStat>106</cStat><xMotivo>Lote nao localizado</xMotivo><cUF>35</cUF><dhRecbto>" + agora() +
             "</dhRecbto></retConsReciNFe>";
    }
    // A receipt is asked of the authoriser that gave it.
    if (autorizadorDoRecibo[nRec] != autorizador) {
      codigo = "248";
      return cab + "<cStat>248</cStat><xMotivo>" + motivo("248") + "</xMotivo><cUF>35</cUF><dhRecbto>" + agora() +
             "</dhRecbto></retConsReciNFe>";
    }
    const std::string roteirado = proximo("NFeRetAutorizacao4", "100");
    // The receipt is kept, so the same number can be consulted again until the script lets it
    // through.
    if (roteirado == "105") {
      codigo = "105";
      return cab + "<cStat>105</cStat><xMotivo>" + motivo("105") + "</xMotivo><cUF>35</cUF><dhRecbto>" + agora() +
             "</dhRecbto></retConsReciNFe>";
    }
    std::string prots;
    // One scripted code serves the whole lot, but a duplicate or a missing EPEC still overrides it
    // document by document.
    for (const auto& k : it->second) {
      codigo = codigoDoDocumento(k, roteirado);
      prots += protNFe(k, codigo);
    }
    // A receipt is answered once; asking again gives 106. The erase comes after the loop because
    // the loop reads the keys through the iterator.
    recibos.erase(it);
    return cab + "<cStat>104</cStat><xMotivo>" + motivo("104") + "</xMotivo><cUF>35</cUF><dhRecbto>" + agora() +
           "</dhRecbto>" + prots + "</retConsReciNFe>";
  }

  std::string consulta(const pugi::xml_node& cons, std::string& codigo) {
    const std::string chave = cons.child_value("chNFe");
    const Registro* r = livro.Achar(chave);
    // The default is what the book knows, tested in this order: wrong check digit 236, known key
    // 101 or 100, number known under another key 613, nothing 217. The script may replace it,
    // unless the state is not served: 226 is then given and the scripted code stays in the queue.
    std::string padrao = !ConferirDigito(chave).empty() ? "236"
                         : r                            ? (r->cancelado ? "101" : "100")
                         : livro.MesmoNumero(chave)     ? "613"
                                                        : "217";
    // A key of a state this authoriser does not serve, whatever the script.
    codigo = AtendeEstado(Documento::NFe, autorizador, chave.substr(0, std::min<std::size_t>(2, chave.size())))
                 ? proximo("NFeConsultaProtocolo4", padrao)
                 : "226";
    // A scripted answer of a key it does not hold has nothing to tell of it.
    if ((codigo == "100" || codigo == "101") && !r) r = &livro.Autorizar(chave, std::to_string(++protocolo));
    std::string corpo = std::string("<retConsSitNFe xmlns=\"") + kNfe +
                        "\" versao=\"4.00\"><tpAmb>2</tpAmb><verAplic>FAKE-4.00</verAplic><cStat>" + codigo +
                        "</cStat><xMotivo>" + motivo(codigo) + "</xMotivo><cUF>" + (chave.size() == 44 ? chave.substr(0, 2) : "35") +
                        "</cUF><dhRecbto>" + agora() + "</dhRecbto><chNFe>" + chave + "</chNFe>";
    // A cancelled NF-e also shows its authorisation's protocol here; the cancellation follows as
    // an event.
    if (codigo == "100" || codigo == "101") corpo += protNFe(chave, "100");
    if (codigo == "101") {
      // r cannot be null here: for 100 and 101 a missing key was just authorised above.
      const EventoRegistrado* c = r->Cancelamento();
      // A scripted cancellation the authority never registered tells of one, the same every time,
      // and changes nothing of the key.
      EventoRegistrado roteirado;
      if (!c) {
        // The entry is created empty and filled the first time, so later consultations of the key
        // repeat the same protocol.
        std::string& p = cancelamentosRoteirados[chave];
        if (p.empty()) p = std::to_string(++protocolo);
        roteirado = {p, agora(), "Cancelamento registrado"};
        c = &roteirado;
      }
      corpo += "<procEventoNFe versao=\"1.00\"><evento versao=\"1.00\"/><retEvento versao=\"1.00\"><infEvento><tpAmb>2</tpAmb>"
               "<cStat>135</cStat><xMotivo>" + motivo("135") + "</xMotivo><chNFe>" + chave +
               "</chNFe><tpEvento>110111</tpEvento><xEvento>Cancelamento registrado</xEvento><nSeqEvento>1</nSeqEvento>"
               "<dhRegEvento>" + (dataEvento.empty() ? c->dhRegEvento : dataEvento) + "</dhRegEvento><nProt>" +
               c->protocolo + "</nProt></infEvento></retEvento></procEventoNFe>";
    }
    return corpo + "</retConsSitNFe>";
  }

  // One retEvento per event of the envelope, each with the next scripted code.
  std::string evento(const std::string& corpoXml, const pugi::xml_node& env, const std::string& cnpjTls,
                     std::string& codigo) {
    const pugi::xml_node primeiro = env.child("evento").child("infEvento");
    QString cnpjAss;
    codigo.clear();
    // Verified once for the whole envelope, before its events are read one by one. A failure sets
    // codigo, which also skips the loop below.
    try {
      cnpjAss = vendor::VerificarAssinatura(QByteArray::fromStdString(corpoXml), QStringLiteral("infEvento"));
    } catch (const Exception&) {
      codigo = "297";
    }
    // A single event of another company refuses the envelope as a whole; the loop stops at the
    // first one.
    for (pugi::xml_node ev = env.child("evento"); ev && codigo.empty(); ev = ev.next_sibling("evento"))
      if (std::string(ev.child("infEvento").child_value("CNPJ")).substr(0, 8) != cnpjTls.substr(0, 8) ||
          cnpjAss.toStdString().substr(0, 8) != cnpjTls.substr(0, 8))
        codigo = "213";
    const std::string cab = std::string("<retEnvEvento xmlns=\"") + kNfe + "\" versao=\"1.00\"><idLote>" +
                            env.child_value("idLote") + "</idLote><tpAmb>2</tpAmb><verAplic>FAKE-4.00</verAplic><cOrgao>" +
                            primeiro.child_value("cOrgao") + "</cOrgao>";
    // Refused before the events are processed: nothing is registered and no scripted code is used
    // up.
    if (!codigo.empty())
      return cab + "<cStat>" + codigo + "</cStat><xMotivo>" + motivo(codigo) + "</xMotivo></retEnvEvento>";
    std::string rets;
    for (pugi::xml_node ev = env.child("evento"); ev; ev = ev.next_sibling("evento")) {
      const pugi::xml_node inf = ev.child("infEvento");
      const std::string tp = inf.child_value("tpEvento");
      const Livro::PedidoEvento pedido{inf.child_value("chNFe"), inf.child("CNPJ") ? inf.child_value("CNPJ") : inf.child_value("CPF"),
                                       inf.child_value("cOrgao"), tp, inf.child_value("nSeqEvento"),
                                       inf.child_value("dhEvento"), inf.attribute("Id").value()};
      // The manuals' rules first; a script decides only what they let through. The EPEC goes to
      // the national environment alone, which takes no other event of the issuer's; the others
      // go to the authoriser of their state (`cOrgao`).
      const bool nacional = autorizador == "AN";
      // The comparison rejects both mismatches: a cancellation sent to AN and an EPEC sent to a
      // state's authoriser each get 491. A request to the bare address, with no authoriser named,
      // skips this test.
      if (!autorizador.empty() && (tp == "110140") != nacional) codigo = "491";
      else if (!AtendeEstado(Documento::NFe, autorizador, pedido.cOrgao)) codigo = "250";
      else codigo = livro.Conferir(pedido, CodigosEvento{});
      if (codigo.empty()) codigo = proximo("NFeRecepcaoEvento4", "135");
      const std::string xEvento = tp == "110140" ? "EPEC registrado"
                                  : tp == "110110" ? "Carta de Correção registrada"
                                                   : "Cancelamento registrado";
      std::string nProt, dhReg = agora();
      // The codes that count as registered. Only these get a protocol and leave a trace: an EPEC's
      // key goes into epecs, which later lets the type 4 NF-e past code 468, and other events go
      // into the book.
      if (codigo == "135" || codigo == "136" || codigo == "124" || codigo == "155") {
        nProt = std::to_string(++protocolo);
        // An EPEC names a key the authority is yet to authorise: the EPEC service keeps it.
        if (tp != "110140") dhReg = livro.Registrar(pedido, nProt, xEvento).dhRegEvento;
        else epecs.insert(pedido.chave);
      }
      // codigo is set anew for each event, so the call is recorded with the code of the last one,
      // although each retEvento carries its own.
      rets += "<retEvento versao=\"1.00\"><infEvento><tpAmb>2</tpAmb><verAplic>FAKE-4.00</verAplic><cOrgao>" +
              std::string(inf.child_value("cOrgao")) + "</cOrgao><cStat>" + codigo + "</cStat><xMotivo>" + motivo(codigo) +
              "</xMotivo><chNFe>" + pedido.chave + "</chNFe><tpEvento>" + tp + "</tpEvento><xEvento>" + xEvento +
              "</xEvento><nSeqEvento>" + pedido.nSeq + "</nSeqEvento><dhRegEvento>" + dhReg + "</dhRegEvento>" +
              (nProt.empty() ? std::string() : "<nProt>" + nProt + "</nProt>") + "</infEvento></retEvento>";
    }
    return cab + "<cStat>128</cStat><xMotivo>" + motivo("128") + "</xMotivo>" + rets + "</retEnvEvento>";
  }

  std::string inutilizacao(const std::string& corpoXml, const pugi::xml_node& inut, const std::string& cnpjTls,
                           std::string& codigo) {
    const pugi::xml_node inf = inut.child("infInut");
    codigo.clear();
    try {
      vendor::VerificarAssinatura(QByteArray::fromStdString(corpoXml), QStringLiteral("infInut"));
    } catch (const Exception&) {
      codigo = "297";
    }
    // Each check runs only while codigo is empty, so the first failure stands and the script is
    // consulted only when they have passed.
    if (codigo.empty() && std::string(inf.child_value("CNPJ")).substr(0, 8) != cnpjTls.substr(0, 8)) codigo = "213";
    if (codigo.empty() && !AtendeEstado(Documento::NFe, autorizador, inf.child_value("cUF"))) codigo = "226";
    if (codigo.empty()) codigo = proximo("NFeInutilizacao4", "102");
    // The range is echoed but not remembered: the same request sent twice gets 102 both times,
    // with a new protocol.
    return std::string("<retInutNFe xmlns=\"") + kNfe + "\" versao=\"4.00\"><infInut><tpAmb>2</tpAmb><verAplic>FAKE-4.00</verAplic>"
           "<cStat>" + codigo + "</cStat><xMotivo>" + motivo(codigo) + "</xMotivo><cUF>" + inf.child_value("cUF") +
           "</cUF><ano>" + inf.child_value("ano") + "</ano><CNPJ>" + inf.child_value("CNPJ") + "</CNPJ><mod>" +
           inf.child_value("mod") + "</mod><serie>" + inf.child_value("serie") + "</serie><nNFIni>" +
           inf.child_value("nNFIni") + "</nNFIni><nNFFin>" + inf.child_value("nNFFin") + "</nNFFin><dhRecbto>" + agora() +
           "</dhRecbto>" + (codigo == "102" ? "<nProt>" + std::to_string(++protocolo) + "</nProt>" : std::string()) +
           "</infInut></retInutNFe>";
  }

  std::string status(const pugi::xml_node& cons, std::string& codigo) {
    // A state this authoriser does not serve gets 289 and leaves the scripted answer in the queue.
    codigo = AtendeEstado(Documento::NFe, autorizador, cons.child_value("cUF")) ? proximo("NFeStatusServico4", "107") : "289";
    return std::string("<retConsStatServ xmlns=\"") + kNfe + "\" versao=\"4.00\"><tpAmb>2</tpAmb><verAplic>FAKE-4.00</verAplic>"
           "<cStat>" + codigo + "</cStat><xMotivo>" + motivo(codigo) + "</xMotivo><cUF>35</cUF><dhRecbto>" + agora() +
           "</dhRecbto><tMed>1</tMed></retConsStatServ>";
  }
};

Autoridade::Autoridade(const Pki& pki) : d_(std::make_unique<Interno>()) {
  d_->pki = pki;
  // A new authority applies every rule, whatever an earlier one of the process was told.
  fakesefaz::SetAtrasoEmissao(0);
  // These switches belong to the process and not to the object, so creating a second authority
  // resets them for a first one still running.
  fakesefaz::SetBaseEstrita(true);
  fakesefaz::SetEstadoEstrito(true);
  d_->servidor = std::make_unique<httplib::SSLServer>([pki](SSL_CTX& ctx) {
    // The client must present a certificate of the test CA.
    if (SSL_CTX_use_certificate_file(&ctx, pki.servidorCert.toLocal8Bit().constData(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_use_PrivateKey_file(&ctx, pki.servidorChave.toLocal8Bit().constData(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_load_verify_locations(&ctx, pki.ca.toLocal8Bit().constData(), nullptr) != 1)
      return false;
    // Without the second flag, OpenSSL would ask for a certificate yet let a client without one
    // connect, and there would be no CNPJ to compare with the issuer's.
    SSL_CTX_set_verify(&ctx, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
    return true;
  });
  // The handler and the server's thread keep this raw pointer; it stays valid because the
  // destructor joins the thread before d_ is freed.
  Interno* d = d_.get();
  d->servidor->Post(R"(/ws/(\w+))", [this, d](const httplib::Request& req, httplib::Response& res) {
    const std::string servico = req.matches[1];
    // The CT-e services share the checks; their namespace, data element and answers are theirs.
    const bool ehMDFe = MetodosMDFe().count(servico) > 0;
    // True for the MDF-e too, as the two share a path below. Where they differ, ehMDFe must be
    // tested first.
    const bool ehCTe = ehMDFe || MetodosCTe().count(servico) > 0;
    const auto& tabela = ehMDFe ? MetodosMDFe() : ehCTe ? MetodosCTe() : metodos();
    const std::string base = ehMDFe ? kWsdlMDFe : ehCTe ? kWsdlCTe : kWsdl;
    const auto met = tabela.find(servico);
    Chamada ch{servico, {}, {}, {}};
    // Stays empty for the bare address, which stands for an authority without a fixed authoriser.
    if (req.has_param("autorizador")) ch.autorizador = req.get_param_value("autorizador");
    const std::string tipo = req.get_header_value("Content-Type");
    const auto pa = tipo.find("action=\"");
    // Cuts out what stands between the quotes; 8 is the length of the text up to and including the
    // first quote. With the parameter at position 0 and the closing quote at 11, the value has 11
    // - 8 - 0 = 3 characters.
    if (pa != std::string::npos) ch.acao = tipo.substr(pa + 8, tipo.find('"', pa + 8) - pa - 8);
    // Completes the record of the call and stores it; each return path below calls it once. It
    // locks m itself, so it must be called after the blocks that hold the lock have closed.
    auto registra = [&](const std::string& r) {
      ch.resposta = r;
      std::lock_guard<std::mutex> g(d->m);
      d->chamadas.push_back(ch);
    };
    if (met == tabela.end()) {
      res.status = 404;
      registra("404");
      return;
    }
    // The action must be namespace, service and method, ending for example in
    // "NFeStatusServico4/nfeStatusServicoNF". The media type is compared as a prefix, since
    // parameters follow it.
    if (tipo.rfind("application/soap+xml", 0) != 0 || ch.acao != base + servico + "/" + met->second) {
      res.status = 500;
      res.set_content(falha("Content-Type ou action SOAP 1.2 incorretos"), "application/soap+xml; charset=utf-8");
      registra("ACAO");
      return;
    }
    // Owns the tree that dados and msg point into, so it has to live until the answer is built.
    pugi::xml_document env;
    pugi::xml_node dados;
    if (env.load_buffer(req.body.data(), req.body.size())) {
      const pugi::xml_node raiz = env.document_element();
      const std::string nome = raiz.name();
      const auto dois = nome.find(':');
      // The root's prefix tells which attribute declares its namespace: "soap:Envelope" is looked
      // up under "xmlns:soap", an unprefixed root under "xmlns".
      const std::string xmlns = dois == std::string::npos ? "xmlns" : "xmlns:" + nome.substr(0, dois);
      if (local(raiz) == "Envelope" &&
          std::string(raiz.attribute(xmlns.c_str()).value()) == "http://www.w3.org/2003/05/soap-envelope") {
        dados = filhoLocal(filhoLocal(raiz, "Body"), ehMDFe ? "mdfeDadosMsg" : ehCTe ? "cteDadosMsg" : "nfeDadosMsg");
        // Read from the data element itself: a namespace declared further up is not found, and the
        // request then ends in the envelope fault.
        if (std::string(dados.attribute("xmlns").value()) != base + servico) dados = {};
      }
    }
    pugi::xml_node msg = dados.first_child();
    while (msg && msg.type() != pugi::node_element) msg = msg.next_sibling();
    // The CT-e reception carries its document as text (gzip + Base64).
    if ((servico == "CTeRecepcaoSincV4" || servico == "MDFeRecepcaoSinc") && !dados.text().empty()) msg = dados;
    if (!msg) {
      res.status = 500;
      res.set_content(falha("Envelope SOAP 1.2 invalido"), "application/soap+xml; charset=utf-8");
      registra("ENVELOPE");
      return;
    }
    // For the NF-e this text is what the schema check and the signature checks of events and
    // voided ranges work on, not the bytes received.
    ch.corpo = xmlDe(msg);
    std::string cnpjTls;
    // This call hands over a reference of its own, which has to be freed here.
    if (X509* peer = SSL_get1_peer_certificate(req.ssl)) {
      cnpjTls = vendor::CertificadoA1::CNPJDoCertificado(peer).toStdString();
      X509_free(peer);
    }
    std::string script, corpo, codigo;
    {
      std::lock_guard<std::mutex> g(d->m);
      auto& q = d->roteiro[servico];
      // The two transport faults are taken only from the front of the queue; a code standing there
      // is left for proximo. The lock ends with this block, so a delayed answer does not hold up
      // other requests.
      if (!q.empty() && (q.front() == "TEMPO" || q.front() == "MALFORMADA")) {
        script = q.front();
        q.pop_front();
      }
    }
    // Only the answer is late: the request is processed in full afterwards, so a document can be
    // authorised although its sender has stopped waiting.
    if (script == "TEMPO") std::this_thread::sleep_for(std::chrono::milliseconds(demoraMs_));
    // Cut off in the middle of a tag. Nothing is processed, so the book stays as it was.
    if (script == "MALFORMADA") {
      res.set_content("<soap:Envelope><quebrado", "application/soap+xml; charset=utf-8");
      registra(script);
      return;
    }
    if (ehCTe) {
      // Done before the lock is taken, since it works on this call's data alone. A message refused
      // here reaches neither the book nor the script.
      if (RecusaPorEsquemaDFe(servico, dados, ehMDFe, ch, corpo)) {
        codigo = "215";
      } else {
        std::lock_guard<std::mutex> g(d->m);
        auto proximo = [d](const std::string& sv, const std::string& padrao) { return d->proximo(sv, padrao); };
        // Set under the same lock as the answer, so that another request cannot change the
        // authoriser in between.
        d->cte.SetAutorizador(ch.autorizador);
        corpo = ehMDFe ? d->mdfe.Responder(servico, dados, cnpjTls, proximo, codigo, ch.corpo, ch.esquema)
                       : d->cte.Responder(servico, dados, cnpjTls, proximo, codigo, ch.corpo, ch.esquema);
      }
      // The record shows the scripted fault, though the answer went out with its real code.
      if (!script.empty()) codigo = script;
      res.set_content(ehMDFe ? EnvelopeMDFe(servico, corpo) : EnvelopeCTe(servico, corpo), "application/soap+xml; charset=utf-8");
      registra(codigo);
      return;
    }
    const std::string nome = local(msg);
    const std::string xsd =
        EsquemaDaMensagem(nome, msg.child("evento").child("infEvento").child_value("tpEvento"));
    // A message without a schema counts as passed here; if no service takes it, the last resort
    // below answers it.
    ch.esquema = xsd.empty() ? std::string() : FalhaDeEsquema(ch.corpo, xsd);
    ch.esquemas = xsd;
    {
      std::lock_guard<std::mutex> g(d->m);
      d->autorizador = ch.autorizador;
      // A lot that fails its schema goes on to autorizacao, which refuses it with 225 in the lot's
      // own reply. Other messages are refused here with 215, the reply's name made from the
      // request's: consSitNFe becomes retConsSitNFe.
      if (!ch.esquema.empty() && nome != "enviNFe") {
        codigo = "215";
        const std::string ret = "ret" + std::string(1, char(std::toupper(nome[0]))) + nome.substr(1);
        corpo = "<" + ret + " xmlns=\"" + kNfe + "\" versao=\"" + msg.attribute("versao").value() +
                "\"><tpAmb>2</tpAmb><verAplic>FAKE-4.00</verAplic><cStat>215</cStat><xMotivo>" + motivo("215") +
                "</xMotivo></" + ret + ">";
      } else if (servico == "NFeAutorizacao4" && nome == "enviNFe")
        corpo = d->autorizacao(msg, cnpjTls, ch.esquema.empty(), codigo);
      else if (servico == "NFeRetAutorizacao4" && nome == "consReciNFe") corpo = d->consultaRecibo(msg, codigo);
      else if (servico == "NFeConsultaProtocolo4" && nome == "consSitNFe") corpo = d->consulta(msg, codigo);
      else if (servico == "NFeRecepcaoEvento4" && nome == "envEvento") corpo = d->evento(ch.corpo, msg, cnpjTls, codigo);
      else if (servico == "NFeInutilizacao4" && nome == "inutNFe") corpo = d->inutilizacao(ch.corpo, msg, cnpjTls, codigo);
      else if (servico == "NFeStatusServico4" && nome == "consStatServ") corpo = d->status(msg, codigo);
    }
    // Reached when the root element does not belong to the service called, for example a
    // consSitNFe sent to NFeStatusServico4.
    if (corpo.empty()) {
      codigo = "215";
      corpo = std::string("<retorno xmlns=\"") + kNfe + "\"><cStat>215</cStat><xMotivo>" + motivo("215") + "</xMotivo></retorno>";
    }
    if (!script.empty()) codigo = script;
    res.set_content(envelope(servico, corpo), "application/soap+xml; charset=utf-8");
    registra(codigo);
  });
  // The system chooses a free port. Binding before the thread starts makes the number known to
  // Porta and Url as soon as the constructor returns.
  d->porta = d->servidor->bind_to_any_port("127.0.0.1");
  d->fio = std::thread([d] { d->servidor->listen_after_bind(); });
  while (!d->servidor->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The order matters: stop ends the listening, only then can join return, and the thread must be
// gone before Interno is destroyed.
Autoridade::~Autoridade() {
  d_->servidor->stop();
  d_->fio.join();
}

int Autoridade::Porta() const { return d_->porta; }

// Url("NFeStatusServico4", "SVRS") ends in "/ws/NFeStatusServico4?autorizador=SVRS"; the handler
// reads the authoriser back from that parameter.
std::string Autoridade::Url(const std::string& servico, const std::string& autorizador) const {
  return "https://127.0.0.1:" + std::to_string(d_->porta) + "/ws/" + servico +
         (autorizador.empty() ? std::string() : "?autorizador=" + autorizador);
}

// Replaces the service's queue: answers left over from an earlier script are dropped.
void Autoridade::Roteiro(const std::string& servico, std::deque<std::string> respostas) {
  std::lock_guard<std::mutex> g(d_->m);
  d_->roteiro[servico] = std::move(respostas);
}

void Autoridade::Conhecer(const std::string& chave, const std::string& protocolo, const std::string& dhRecbto) {
  std::lock_guard<std::mutex> g(d_->m);
  // Digits 21 and 22 of the key are the model, which picks the book. A key of another length has
  // no model and goes to the NF-e's.
  const std::string mod = chave.size() == 44 ? chave.substr(20, 2) : std::string();
  Livro& l = mod == "57" ? d_->cte.Base() : mod == "58" ? d_->mdfe.Base() : d_->livro;
  // Authorised an hour before unless told (an NFC-e, ten minutes): a document of the past, still in
  // its cancellation time.
  const int antes = mod == "65" ? 600 : 3600;
  // The time is shifted to three hours behind UTC before it is written, and the offset is appended
  // as text. For an NF-e made known at 12:00 UTC this gives 08:00:00-03:00, an hour before the
  // 09:00 of that zone.
  l.Autorizar(chave, protocolo.empty() ? std::to_string(++d_->protocolo) : protocolo,
              dhRecbto.empty() ? QDateTime::currentDateTimeUtc().addSecs(-antes).toOffsetFromUtc(-3 * 3600)
                                     .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toStdString() + "-03:00"
                               : dhRecbto);
}

// Only the EPEC becomes known, not the document: the NF-e sent later is still new to the book but
// no longer gets 468.
void Autoridade::ConhecerEPEC(const std::string& chave) {
  std::lock_guard<std::mutex> g(d_->m);
  if (chave.size() == 44 && chave.substr(20, 2) == "57")
    d_->cte.RegistrarEPEC(chave);
  else
    d_->epecs.insert(chave);
}

void Autoridade::SetAtrasoEmissao(long long dias) { fakesefaz::SetAtrasoEmissao(dias); }
void Autoridade::SetBaseEstrita(bool estrita) { fakesefaz::SetBaseEstrita(estrita); }
void Autoridade::SetEstadoEstrito(bool estrito) { fakesefaz::SetEstadoEstrito(estrito); }

// An empty text brings back the registered time.
void Autoridade::SetDataEvento(std::string texto) {
  std::lock_guard<std::mutex> g(d_->m);
  d_->dataEvento = std::move(texto);
}

// Returns a copy made under the lock, so the caller can read it while the server goes on
// recording.
std::vector<Chamada> Autoridade::Chamadas() const {
  std::lock_guard<std::mutex> g(d_->m);
  return d_->chamadas;
}

QString Autoridade::Configuracao(const QString& dirEnvio, const QString& dirDestinatario, const QString& cadeiaEmail) const {
  // The first arg fills the three paths in one step and leaves %4 to the second. The response time
  // is half of demoraMs_, so a scripted TEMPO outlasts the client's wait.
  QString s = QStringLiteral("[Componente]\nAmbiente=2\nModoOperacao=Normal\nDiretorioEnvio=%1\nDiretorioXmlDestinatario=%2\n"
                             "CadeiaCertificados=%3\nTempoConexao=2000\nTempoResposta=%4\n")
                  .arg(dirEnvio, dirDestinatario, d_->pki.ca)
                  .arg(demoraMs_ / 2);
  if (!cadeiaEmail.isEmpty()) s += QStringLiteral("CadeiaCertificadosEmail=%1\n").arg(cadeiaEmail);
  // The lines added from here on belong to this section, so it has to be opened before them.
  s += QStringLiteral("\n[Servidores]\n");
  // Every state's services at the address of the authoriser that serves it, so that a request
  // reaching another state's is refused as there.
  auto linha = [this](const QString& quem, const std::string& servico, const std::string& autorizador) {
    // Gives lines such as "SP.2.NFeStatusServico4=" followed by the address with its authoriser.
    return QStringLiteral("%1.2.%2=%3\n").arg(quem, QString::fromStdString(servico), QString::fromStdString(Url(servico, autorizador)));
  };
  for (const auto& [servico, metodo] : MetodosCTe()) {
    for (const std::string& uf : Siglas())
      s += linha(QString::fromStdString(uf), servico, AutorizadorDoEstado(Documento::CTe, uf));
    // The contingency authorisers get rows under their own names, next to those of the states.
    for (const char* svc : {"SVCRS", "SVCSP"}) s += linha(QLatin1String(svc), servico, svc);
  }
  // Only an address for the configuration: the server has no handler for this path.
  s += QStringLiteral("*.2.CTeQRCode=https://127.0.0.1:%1/cte/qrcode\n").arg(d_->porta);
  // The MDF-e has one authoriser for every state.
  for (const auto& [servico, metodo] : MetodosMDFe()) s += linha(QStringLiteral("SVRS"), servico, "SVRS");
  s += QStringLiteral("*.2.MDFeQRCode=https://127.0.0.1:%1/mdfe/qrcode\n").arg(d_->porta);
  for (const auto& [servico, metodo] : metodos()) {
    for (const std::string& uf : Siglas())
      s += linha(QString::fromStdString(uf), servico, AutorizadorDoEstado(Documento::NFe, uf));
    // The contingency services answer here too, telling which one was reached.
    for (const char* svc : {"SVCAN", "SVCRS"}) s += linha(QLatin1String(svc), servico, svc);
  }
  // The national environment's event service takes the NF-e's EPEC.
  s += linha(QStringLiteral("AN"), "NFeRecepcaoEvento4", "AN");
  return s;
}

}  // namespace fakesefaz
