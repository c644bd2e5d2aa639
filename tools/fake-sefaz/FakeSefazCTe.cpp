/*
 * Answers CT-e requests from a small in-memory authority. Responder picks a branch by service and
 * message name, takes the message apart, runs its own checks and then asks the `proximo` callback
 * for the code, so a script speaks only once those checks are past. The branches share state: an
 * authorisation stored in livro_ is what later consultations and events look up, and an EPEC
 * stored in epecs_ is what lets a CT-e of emission type 4 through. SetAutorizador has to run
 * before the request it concerns, because the state checks read autorizador_. EnvelopeCTe wraps
 * the resulting body for SOAP.
 */
#include "FakeSefazCTe.h"
#include "Comum.h"

#include <zlib.h>

#include <algorithm>

#include <QByteArray>
#include <QDateTime>

#include "platform/rtl/SysUtils.h"
#include "platform/vendor/Assinatura.h"

namespace fakesefaz {

namespace {

// Declared as the default namespace on the root of each answer, so nested elements such as protCTe
// inherit it and carry none of their own.
const char* const kCte = "http://www.portalfiscal.inf.br/cte";

// The same code reads differently for CT-e and MDF-e, so each service keeps its own table. A code
// missing from it gets the bare text "Rejeicao", which lets a script use codes not listed here.
std::string motivo(const std::string& c) {
  static const std::map<std::string, std::string> m = {
      {"100", "Autorizado o uso do CT-e"},
      {"101", "Cancelamento de CT-e homologado"},
      {"107", "Servico em Operacao"},
      {"108", "Servico Paralisado Momentaneamente (curto prazo)"},
      {"109", "Servico Paralisado sem Previsao"},
      {"110", "Uso Denegado"},
      {"135", "Evento registrado e vinculado a CT-e"},
      {"136", "Evento registrado, mas nao vinculado a CT-e"},
      {"204", "Rejeicao: Duplicidade de CT-e"},
      {"212", "Rejeicao: Data de emissao CT-e posterior a data de recebimento"},
      {"226", "Rejeicao: Codigo da UF do Emitente diverge da UF autorizadora"},
      {"228", "Rejeicao: Data de Emissao muito atrasada"},
      {"491", "Rejeicao: O tpEvento informado invalido"},
      {"236", "Rejeicao: Chave de Acesso com digito verificador invalido"},
      {"250", "Rejeicao: UF diverge da UF autorizadora"},
      {"502", "Rejeicao: Erro na Chave de Acesso - Campo Id nao corresponde a concatenacao dos campos correspondentes"},
      {"572", "Rejeicao: Erro Atributo ID do evento nao corresponde a concatenacao dos campos (\"ID\" + tpEvento + chCTe + nSeqEvento)"},
      {"573", "Rejeicao: Duplicidade de evento"},
      {"574", "Rejeicao: O autor do evento diverge do emissor do CT-e"},
      {"577", "Rejeicao: A data do evento nao pode ser menor que a data de emissao do CT-e"},
      {"578", "Rejeicao: A data do evento nao pode ser maior que a data do processamento"},
      {"613", "Rejeicao: Chave de Acesso difere da existente em BD"},
      {"641", "Rejeicao: O evento previo deste CT-e nao foi autorizado na SVC ou ainda nao foi sincronizado. [OBS: Em caso "
              "de atraso na sincronizacao, favor aguardar alguns instantes para nova tentativa de transmissao]"},
      {"213", "Rejeicao: CNPJ-Base do Emitente difere do CNPJ-Base do Certificado Digital"},
      {"215", "Rejeicao: Falha no schema XML"},
      {"217", "Rejeicao: CT-e nao consta na base de dados da SEFAZ"},
      {"218", "Rejeicao: CT-e ja esta cancelado na base de dados da SEFAZ"},
      {"220", "Rejeicao: CT-e autorizado ha mais de 7 dias (168 horas)"},
      {"244", "Rejeicao: Falha na descompactacao da area de dados"},
      {"297", "Rejeicao: Assinatura difere do calculado"},
      {"301", "Uso Denegado: Irregularidade fiscal do emitente"},
      {"539", "Rejeicao: Duplicidade de CT-e, com diferenca na Chave de Acesso"}};
  auto it = m.find(c);
  return it == m.end() ? "Rejeicao" : it->second;
}

}  // namespace

// The map is a function static, so the reference handed out stays valid for the rest of the run.
const std::map<std::string, std::string>& MetodosCTe() {
  static const std::map<std::string, std::string> m = {{"CTeRecepcaoSincV4", "cteRecepcao"},
                                                       {"CTeConsultaV4", "cteConsultaCT"},
                                                       {"CTeRecepcaoEventoV4", "cteRecepcaoEvento"},
                                                       {"CTeStatusServicoV4", "cteStatusServicoCT"}};
  return m;
}

// Only the method table, the "cte" prefix and the WSDL base are particular to CT-e; the envelope
// itself is built by the shared EnvelopeServico.
std::string EnvelopeCTe(const std::string& servico, const std::string& corpo) {
  return EnvelopeServico(MetodosCTe(), "cte", kWsdlCTe, servico, corpo);
}

std::string ServicoCTe::Responder(const std::string& servico, const pugi::xml_node& dados, const std::string& cnpjTls,
                                  const Proximo& proximo, std::string& codigo, std::string& recebido,
                                  std::string& falhaLeiaute) {
  const std::string ver = "<tpAmb>2</tpAmb><verAplic>FAKE-CTE-4.00</verAplic>";
  if (servico == "CTeRecepcaoSincV4") {
    bool ok = false;
    // The reception carries its document as Base64 text directly in the data element, not as a
    // child element. `recebido` is filled before `ok` is looked at, so the caller gets whatever
    // came out even when the answer is 244.
    const std::string cte = gunzip(QByteArray::fromBase64(QByteArray(dados.text().get())), ok);
    recebido = cte;
    std::string chave, prot;
    // Captures by reference: `prot` is empty for the early refusals and is filled further down for
    // the codes that carry a protocol, so one lambda serves both kinds of answer. It also sets
    // `codigo`, so leaving through it keeps the reported code and the XML in step.
    auto ret = [&](const std::string& c) {
      codigo = c;
      return std::string("<retCTe xmlns=\"") + kCte + "\" versao=\"4.00\">" + ver + "<cUF>35</cUF><cStat>" + c +
             "</cStat><xMotivo>" + motivo(c) + "</xMotivo>" + prot + "</retCTe>";
    };
    if (!ok) return ret("244");
    const QByteArray x = QByteArray::fromStdString(cte);
    QString cnpjAss;
    try {
      // Runs on the decompressed bytes as received, before any parsing, since serialising the
      // document again could change what was signed. It gives back the CNPJ of the signer, needed
      // for the 213 check.
      cnpjAss = vendor::VerificarAssinatura(x, QStringLiteral("infCte"));
    } catch (const Exception&) {
      return ret("297");
    }
    // `inf` and `ide` are handles into this document, so it must stay alive until the last read
    // from them.
    pugi::xml_document d;
    d.load_string(cte.c_str());
    const pugi::xml_node inf = d.document_element().child("infCte");
    // The Id is the prefix "CTe" followed by the key; dropping three characters leaves the key
    // used for all lookups.
    chave = std::string(inf.attribute("Id").value()).substr(3);
    // Three identities must agree on their base CNPJ: the issuer in the document, the signer and
    // the client certificate of the TLS connection. Comparing both others with the TLS one covers
    // the third pair.
    if (cnpjBase(inf.child("emit").child_value("CNPJ")) != cnpjBase(cnpjTls) || cnpjBase(cnpjAss.toStdString()) != cnpjBase(cnpjTls))
      return ret("213");
    const pugi::xml_node ide = inf.child("ide");
    if (!AtendeEstado(Documento::CTe, autorizador_, ide.child_value("cUF"))) return ret("226");
    // The key is checked against the fields it was composed from. "212" is passed in as the CT-e's
    // code for an emission date later than the reception. An empty result means no objection.
    const std::string regra = RegrasDoDocumento(
        chave, {ide.child_value("cUF"), ide.child_value("dhEmi"), inf.child("emit").child_value("CNPJ"), ide.child_value("mod"),
                ide.child_value("serie"), ide.child_value("nCT"), ide.child_value("tpEmis"), ide.child_value("cCT"),
                ide.child_value("cDV")},
        "212");
    if (!regra.empty()) return ret(regra);
    // A CT-e of emission type 4 is authorised only after its EPEC was registered.
    const bool semEpec = ide.child_value("tpEmis") == std::string("4") && !epecs_.count(chave);
    // Order matters: the exact key (204) is looked for before another key with the same number
    // (539), then the missing EPEC (641). The conditional evaluates `proximo` only in the last
    // case, so these refusals use up no scripted answer.
    const std::string c = livro_.Achar(chave)        ? "204"
                          : livro_.MesmoNumero(chave) ? "539"
                          : semEpec                   ? "641"
                                                      : proximo(servico, "100");
    // These codes carry a protocol block. Denials (110, 301) get a protocol number but are not
    // stored as authorised; a duplicate (204) gets the block without a number. With the counter at
    // 143000000000000, the first authorisation is numbered 143000000000001, and the same value
    // goes to the answer and to livro_.
    if (c == "100" || c == "110" || c == "301" || c == "204") {
      std::string n;
      if (c != "204") n = "<nProt>" + std::to_string(++protocolo_) + "</nProt><digVal>AAAA</digVal>";
      if (c == "100") livro_.Autorizar(chave, std::to_string(protocolo_));
      prot = "<protCTe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>FAKE-CTE-4.00</verAplic><chCTe>" + chave +
             "</chCTe><dhRecbto>" + agora() + "</dhRecbto>" + n + "<cStat>" + c + "</cStat><xMotivo>" + motivo(c) +
             "</xMotivo></infProt></protCTe>";
    }
    return ret(c);
  }
  // Whitespace or comments may come before the message, so the first element node is searched for
  // instead of taking the first child.
  pugi::xml_node msg = dados.first_child();
  while (msg && msg.type() != pugi::node_element) msg = msg.next_sibling();
  recebido = msg ? xmlDe(msg) : std::string();
  const std::string nome = msg ? msg.name() : "";
  if (servico == "CTeStatusServicoV4" && nome == "consStatServCTe") {
    codigo = proximo(servico, "107");
    // The state code is echoed from the request, while the other answers that carry a cUF use a
    // fixed 35.
    return std::string("<retConsStatServCTe xmlns=\"") + kCte + "\" versao=\"4.00\">" + ver + "<cStat>" + codigo +
           "</cStat><xMotivo>" + motivo(codigo) + "</xMotivo><cUF>" + msg.child_value("cUF") + "</cUF><dhRecbto>" +
           agora() + "</dhRecbto><tMed>1</tMed></retConsStatServCTe>";
  }
  // The state check comes first and skips `proximo`, so a 226 uses up no scripted answer. After it
  // a script overrides the computed default, which goes from a bad check digit to a known key,
  // then to the same number under another key, and last to 217.
  if (servico == "CTeConsultaV4" && nome == "consSitCTe") {
    const std::string chave = msg.child_value("chCTe");
    const Registro* r = livro_.Achar(chave);
    // A key of a state this authoriser does not serve, whatever the script.
    codigo = !AtendeEstado(Documento::CTe, autorizador_, chave.substr(0, std::min<std::size_t>(2, chave.size()))) ? "226"
           : proximo(servico, !ConferirDigito(chave).empty() ? "236"
                              : r                            ? (r->cancelado ? "101" : "100")
                              : livro_.MesmoNumero(chave)    ? "613"
                                                             : "217");
    // A scripted code ending in "/" answers without its text.
    const bool semMotivo = !codigo.empty() && codigo.back() == '/';
    // For "217/" the slash is removed before the code is used, so cStat is 217 and xMotivo is
    // empty.
    if (semMotivo) codigo.pop_back();
    std::string corpo = std::string("<retConsSitCTe xmlns=\"") + kCte + "\" versao=\"4.00\">" + ver + "<cStat>" + codigo +
                        "</cStat><xMotivo>" + (semMotivo ? std::string() : motivo(codigo)) + "</xMotivo><cUF>35</cUF>";
    // A script may answer 100 or 101 for an unknown key; storing it then makes the next
    // consultation find the same protocol. The inner cStat stays 100 even for a cancelled CT-e, as
    // it describes the original authorisation.
    if (codigo == "100" || codigo == "101") {
      // The protocol given at the authorisation, the same in every consultation.
      if (!r) r = &livro_.Autorizar(chave, std::to_string(++protocolo_));
      corpo += "<protCTe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>FAKE-CTE-4.00</verAplic><chCTe>" + chave +
               "</chCTe><dhRecbto>" + r->dhRecbto + "</dhRecbto><nProt>" + r->protocolo +
               "</nProt><digVal>AAAA</digVal><cStat>100</cStat><xMotivo>" + motivo("100") + "</xMotivo></infProt></protCTe>";
    }
    return corpo + "</retConsSitCTe>";
  }
  if (servico == "CTeRecepcaoEventoV4" && nome == "eventoCTe") {
    const pugi::xml_node inf = msg.child("infEvento");
    QString cnpjAss;
    // From here an empty `codigo` means "no refusal yet". Each later check runs only while it is
    // empty, so the first refusal wins, and the fields are still read because the answer echoes
    // them.
    codigo.clear();
    try {
      cnpjAss = vendor::VerificarAssinatura(QByteArray::fromStdString(recebido), QStringLiteral("infEvento"));
    } catch (const Exception&) {
      codigo = "297";
    }
    const std::string chave = inf.child_value("chCTe");
    const std::string tp = inf.child_value("tpEvento");
    // Cancellation (110111) and EPEC (110113): the prior event of a CT-e in contingency, which
    // names a key not yet authorised.
    const bool epec = tp == "110113";
    const std::string just = inf.child("detEvento").child(epec ? "evEPECCTe" : "evCancCTe").child_value("xJust");
    if (codigo.empty() && (cnpjBase(inf.child_value("CNPJ")) != cnpjBase(cnpjTls) || cnpjBase(cnpjAss.toStdString()) != cnpjBase(cnpjTls)))
      codigo = "213";
    // The Id must be "ID", the type, the key and a three-digit sequence: 2 + 6 + 44 + 3 = 55
    // characters. As "001" is fixed, only a first event passes. The justification is measured in
    // bytes, so an accented letter in UTF-8 counts as two.
    if (codigo.empty() && (chave.size() != 44 || (tp != "110111" && !epec) || just.size() < 15 ||
                           std::string(inf.attribute("Id").value()) != "ID" + tp + chave + "001"))
      codigo = "215";
    const Livro::PedidoEvento pedido{chave, inf.child_value("CNPJ"), inf.child_value("cOrgao"), inf.child_value("tpEvento"),
                                     inf.child_value("nSeqEvento"), inf.child_value("dhEvento"), inf.attribute("Id").value()};
    CodigosEvento regras;
    regras.jaCancelado = "218";
    regras.foraDePrazo = "220";
    // Seven days in seconds, 604800, matching the 168 hours in the text of code 220.
    regras.prazoCancelamento = 7 * 24 * 3600;
    regras.digitosSequencia = 3;
    // The EPEC goes to the contingency service alone; every event to the authoriser of its state.
    const bool contingencia = autorizador_ == "SVCRS" || autorizador_ == "SVCSP";
    // At a bare address autorizador_ is empty and the EPEC is accepted; at a named authoriser it
    // passes only for SVCRS or SVCSP.
    if (codigo.empty() && epec && !autorizador_.empty() && !contingencia) codigo = "491";
    if (codigo.empty() && !AtendeEstado(Documento::CTe, autorizador_, pedido.cOrgao)) codigo = "250";
    if (codigo.empty()) codigo = livro_.Conferir(pedido, regras);
    // An EPEC is registered once; it links to no CT-e the base holds, and of an authorised key
    // there is no prior event to give.
    if (codigo.empty() && epec) codigo = epecs_.count(chave) ? "573" : livro_.Achar(chave) ? "204" : "";
    if (codigo.empty()) codigo = proximo(servico, epec ? "136" : "135");
    std::string nProt, dhReg = agora();
    // Only an accepted code changes the state: 135 for either event, and 136 for an EPEC, whose
    // normal answer it is. A cancellation scripted as 136 therefore leaves the CT-e as it was and
    // gets no protocol. The cancellation takes its time from the stored record, the EPEC keeps the
    // current one.
    if (codigo == "135" || (epec && codigo == "136")) {
      nProt = std::to_string(++protocolo_);
      if (epec) epecs_.insert(chave);
      else dhReg = livro_.Registrar(pedido, nProt, "Cancelamento").dhRegEvento;
    }
    return std::string("<retEventoCTe xmlns=\"") + kCte + "\" versao=\"4.00\"><infEvento>" + ver + "<cOrgao>" +
           inf.child_value("cOrgao") + "</cOrgao><cStat>" + codigo + "</cStat><xMotivo>" + motivo(codigo) +
           "</xMotivo><chCTe>" + chave + "</chCTe><tpEvento>" + (epec ? "110113" : "110111") + "</tpEvento><xEvento>" +
           (epec ? "EPEC" : "Cancelamento") + "</xEvento><nSeqEvento>" +
           inf.child_value("nSeqEvento") + "</nSeqEvento><dhRegEvento>" + dhReg + "</dhRegEvento>" +
           (nProt.empty() ? std::string() : "<nProt>" + nProt + "</nProt>") +
           "</infEvento></retEventoCTe>";
  }
  // Reached when the message does not belong to the service, or when there is no element at all
  // and `nome` is empty. The reason goes to `falhaLeiaute`, and the answer is a retCTe whichever
  // service was called.
  codigo = "215";
  falhaLeiaute = "mensagem " + nome + " fora do serviço " + servico;
  return std::string("<retCTe xmlns=\"") + kCte + "\" versao=\"4.00\">" + ver + "<cStat>215</cStat><xMotivo>" +
         motivo("215") + "</xMotivo></retCTe>";
}

}  // namespace fakesefaz
