/*
 * Answers MDF-e requests from an in-memory authority, choosing a branch by service and message
 * name. A manifest that passes the signature, certificate, key and route checks is stored in
 * livro_, where consultations and events find it again. Closings are kept apart in encerramentos_,
 * which maps a key to the protocol of its closing and decides between 100 and 132 in a
 * consultation and whether a further event is refused. The checks on receptions and events come
 * before the `proximo` callback, so their refusals leave the script untouched, while in a
 * consultation the script overrides the computed code.
 */
#include "FakeSefazMDFe.h"
#include "Comum.h"

#include <zlib.h>

#include <QByteArray>
#include <QDateTime>

#include "platform/rtl/SysUtils.h"
#include "platform/vendor/Assinatura.h"

namespace fakesefaz {

namespace {

// Set as the default namespace on the root of each answer; nested blocks such as protMDFe and
// procEventoMDFe inherit it.
const char* const kMdfe = "http://www.portalfiscal.inf.br/mdfe";

// Gives the MDF-e wording of a code. Codes without an entry are answered as plain "Rejeicao", so a
// script is not limited to this table.
std::string motivo(const std::string& c) {
  static const std::map<std::string, std::string> m = {
      {"100", "Autorizado o uso do MDF-e"},
      {"101", "Cancelamento de MDF-e homologado"},
      {"107", "Servico em Operacao"},
      {"108", "Servico Paralisado Momentaneamente (curto prazo)"},
      {"110", "Uso Denegado"},
      {"132", "Encerramento de MDF-e homologado"},
      {"135", "Evento registrado e vinculado a MDF-e"},
      {"204", "Rejeicao: Duplicidade de MDF-e"},
      {"212", "Rejeicao: Data de emissao MDF-e posterior a data de recebimento"},
      {"220", "Rejeicao: Prazo de Cancelamento superior ao previsto na Legislacao"},
      {"228", "Rejeicao: Data de Emissao muito atrasada"},
      {"236", "Rejeicao: Chave de Acesso com digito verificador invalido"},
      {"250", "Rejeicao: UF diverge da UF autorizadora"},
      {"458", "Rejeicao: Tipo de emitente prestador de servico de transporte nao pode informar NF-e"},
      {"502", "Rejeicao: Erro na Chave de Acesso - Campo Id nao corresponde a concatenacao dos campos correspondentes"},
      {"539", "Rejeicao: Duplicidade de MDF-e com diferenca na Chave de Acesso"},
      {"572", "Rejeicao: Erro Atributo ID do evento nao corresponde a concatenacao dos campos (\"ID\" + tpEvento + chMDFe + nSeqEvento)"},
      {"573", "Rejeicao: Duplicidade de evento"},
      {"574", "Rejeicao: O autor do evento diverge do emissor do MDF-e"},
      {"577", "Rejeicao: A data do evento nao pode ser menor que a data de emissao do MDF-e"},
      {"578", "Rejeicao: A data do evento nao pode ser maior que a data do processamento"},
      {"611", "Rejeicao: Codigo de Municipio diverge da UF de carregamento do MDF-e"},
      {"612", "Rejeicao: Codigo de Municipio diverge da UF de descarregamento do MDF-e"},
      {"613", "Rejeicao: Chave de Acesso difere da existente em BD"},
      {"663", "Rejeicao: Percurso informado invalido"},
      {"213", "Rejeicao: CNPJ-Base do Emitente difere do CNPJ-Base do Certificado Digital"},
      {"215", "Rejeicao: Falha no schema XML"},
      {"217", "Rejeicao: MDF-e nao consta na base de dados da SEFAZ"},
      {"218", "Rejeicao: MDF-e ja esta cancelado na base de dados da SEFAZ"},
      {"244", "Rejeicao: Falha na descompactacao da area de dados"},
      {"297", "Rejeicao: Assinatura difere do calculado"},
      {"609", "Rejeicao: MDF-e ja esta encerrado na base de dados da SEFAZ"}};
  auto it = m.find(c);
  return it == m.end() ? "Rejeicao" : it->second;
}

// The IBGE code of a state by its letters.
std::string codigoUF(const std::string& uf) {
  // Letters not listed give an empty string, which differs from the prefix of any city code that
  // is filled in, so such a manifest ends in 611 or 612.
  static const std::map<std::string, std::string> m = {
      {"RO", "11"}, {"AC", "12"}, {"AM", "13"}, {"RR", "14"}, {"PA", "15"}, {"AP", "16"}, {"TO", "17"},
      {"MA", "21"}, {"PI", "22"}, {"CE", "23"}, {"RN", "24"}, {"PB", "25"}, {"PE", "26"}, {"AL", "27"},
      {"SE", "28"}, {"BA", "29"}, {"MG", "31"}, {"ES", "32"}, {"RJ", "33"}, {"SP", "35"}, {"PR", "41"},
      {"SC", "42"}, {"RS", "43"}, {"MS", "50"}, {"MT", "51"}, {"GO", "52"}, {"DF", "53"}};
  const auto it = m.find(uf);
  return it == m.end() ? std::string() : it->second;
}

// The manifest's business rules: a transport-service issuer (tpEmit 1) lists CT-e, never NF-e; the
// route names the states between the start and the end, not these; the loading cities are of the
// start state and the unloading ones of the end state.
std::string RegrasDoManifesto(const pugi::xml_node& inf) {
  // The rules are tried in a fixed order and the first one broken decides the code: 458, 663, 611,
  // then 612. A manifest breaking several reports only the first.
  const pugi::xml_node ide = inf.child("ide");
  const std::string ini = ide.child_value("UFIni"), fim = ide.child_value("UFFim");
  // One infNFe under any unloading city is enough for the refusal; other values of tpEmit skip
  // this rule.
  if (std::string(ide.child_value("tpEmit")) == "1")
    for (pugi::xml_node m : inf.child("infDoc").children("infMunDescarga"))
      if (m.child("infNFe")) return "458";
  // With UFIni SP and UFFim RS, a route of PR and SC passes, while one that lists SP or RS gets
  // 663. Whether the states border each other is not looked at.
  for (pugi::xml_node p : ide.children("infPercurso")) {
    const std::string uf = p.child_value("UFPer");
    if (uf == ini || uf == fim) return "663";
  }
  // The first two digits of a city code are its state's code. For UFIni SP, codigoUF gives "35",
  // so a city starting with 35 passes and one starting with 43 gets 611.
  for (pugi::xml_node m : ide.children("infMunCarrega"))
    if (std::string(m.child_value("cMunCarrega")).substr(0, 2) != codigoUF(ini)) return "611";
  for (pugi::xml_node m : inf.child("infDoc").children("infMunDescarga"))
    if (std::string(m.child_value("cMunDescarga")).substr(0, 2) != codigoUF(fim)) return "612";
  // Empty means no rule was broken; the caller takes any other value as the code to answer.
  return {};
}

}  // namespace

// Returns a reference to a function static, so callers may keep it for the whole run.
const std::map<std::string, std::string>& MetodosMDFe() {
  static const std::map<std::string, std::string> m = {{"MDFeRecepcaoSinc", "mdfeRecepcao"},
                                                       {"MDFeConsulta", "mdfeConsultaMDF"},
                                                       {"MDFeRecepcaoEvento", "mdfeRecepcaoEvento"},
                                                       {"MDFeStatusServico", "mdfeStatusServicoMDF"}};
  return m;
}

// Hands the MDF-e method table, prefix and WSDL base to the envelope builder shared with the other
// documents.
std::string EnvelopeMDFe(const std::string& servico, const std::string& corpo) {
  return EnvelopeServico(MetodosMDFe(), "mdfe", kWsdlMDFe, servico, corpo);
}

std::string ServicoMDFe::Responder(const std::string& servico, const pugi::xml_node& dados, const std::string& cnpjTls,
                                   const Proximo& proximo, std::string& codigo, std::string& recebido,
                                   std::string& falhaLeiaute) {
  const std::string ver = "<tpAmb>2</tpAmb><verAplic>FAKE-MDFE-3.00</verAplic>";
  if (servico == "MDFeRecepcaoSinc") {
    bool ok = false;
    // The data element's own text is the Base64 of the compressed manifest. `recebido` is set
    // before the failure check, so the caller has the output even for a 244.
    const std::string doc = gunzip(QByteArray::fromBase64(QByteArray(dados.text().get())), ok);
    recebido = doc;
    std::string prot;
    // Holds `prot` by reference, so refusals made before it is filled carry no protocol block and
    // the final answer does. Setting `codigo` here keeps the caller's code equal to the cStat in
    // the XML.
    auto ret = [&](const std::string& c) {
      codigo = c;
      return std::string("<retMDFe xmlns=\"") + kMdfe + "\" versao=\"3.00\">" + ver + "<cUF>43</cUF><cStat>" + c +
             "</cStat><xMotivo>" + motivo(c) + "</xMotivo>" + prot + "</retMDFe>";
    };
    if (!ok) return ret("244");
    const QByteArray x = QByteArray::fromStdString(doc);
    QString cnpjAss;
    try {
      // The signature is verified over the bytes as decompressed, before parsing. The signer's
      // CNPJ it returns is compared below with that of the TLS certificate.
      cnpjAss = vendor::VerificarAssinatura(x, QStringLiteral("infMDFe"));
    } catch (const Exception&) {
      return ret("297");
    }
    pugi::xml_document d;
    d.load_string(doc.c_str());
    const pugi::xml_node inf = d.document_element().child("infMDFe");
    // The Id starts with "MDFe", four characters against the three of a CT-e; the rest is the key.
    const std::string chave = std::string(inf.attribute("Id").value()).substr(4);
    // Issuer and signer are both compared with the TLS certificate by base CNPJ, so a mismatch of
    // either one gives 213.
    if (cnpjBase(inf.child("emit").child_value("CNPJ")) != cnpjBase(cnpjTls) ||
        cnpjBase(cnpjAss.toStdString()) != cnpjBase(cnpjTls))
      return ret("213");
    const pugi::xml_node ide = inf.child("ide");
    std::string regra = RegrasDoDocumento(
        chave, {ide.child_value("cUF"), ide.child_value("dhEmi"), inf.child("emit").child_value("CNPJ"), ide.child_value("mod"),
                ide.child_value("serie"), ide.child_value("nMDF"), ide.child_value("tpEmis"), ide.child_value("cMDF"),
                ide.child_value("cDV")},
        "212");
    // The manifest rules run only after the key and date rules found nothing, and only in strict
    // mode, so a test can turn them off with SetBaseEstrita(false).
    if (regra.empty() && BaseEstrita()) regra = RegrasDoManifesto(inf);
    if (!regra.empty()) return ret(regra);
    // A known key gives 204 and another key with the same number gives 539. `proximo` is evaluated
    // only when neither applies, so a duplicate does not use up a scripted answer.
    const std::string c = livro_.Achar(chave) ? "204" : livro_.MesmoNumero(chave) ? "539" : proximo(servico, "100");
    // A 110 takes a protocol number but is not stored, so the same manifest can be sent again
    // without a 204. Only 100 reaches livro_, under the number just written in the answer. A 204
    // returns the block without nProt or digVal.
    if (c == "100" || c == "110" || c == "204") {
      std::string n;
      if (c != "204") n = "<nProt>" + std::to_string(++protocolo_) + "</nProt><digVal>AAAA</digVal>";
      if (c == "100") livro_.Autorizar(chave, std::to_string(protocolo_));
      prot = "<protMDFe versao=\"3.00\"><infProt><tpAmb>2</tpAmb><verAplic>FAKE-MDFE-3.00</verAplic><chMDFe>" + chave +
             "</chMDFe><dhRecbto>" + agora() + "</dhRecbto>" + n + "<cStat>" + c + "</cStat><xMotivo>" + motivo(c) +
             "</xMotivo></infProt></protMDFe>";
    }
    return ret(c);
  }
  // Skips text and comment nodes before the message; without an element `recebido` and `nome` stay
  // empty and the request falls through to the final 215.
  pugi::xml_node msg = dados.first_child();
  while (msg && msg.type() != pugi::node_element) msg = msg.next_sibling();
  recebido = msg ? xmlDe(msg) : std::string();
  const std::string nome = msg ? msg.name() : "";
  if (servico == "MDFeStatusServico" && nome == "consStatServMDFe") {
    codigo = proximo(servico, "107");
    return std::string("<retConsStatServMDFe xmlns=\"") + kMdfe + "\" versao=\"3.00\">" + ver + "<cStat>" + codigo +
           "</cStat><xMotivo>" + motivo(codigo) + "</xMotivo><cUF>43</cUF><dhRecbto>" + agora() +
           "</dhRecbto><tMed>1</tMed></retConsStatServMDFe>";
  }
  if (servico == "MDFeConsulta" && nome == "consSitMDFe") {
    const std::string chave = msg.child_value("chMDFe");
    const Registro* r = livro_.Achar(chave);
    // The order sets the precedence: a bad check digit first, then a key not in the base, then
    // cancelled before closed. The test for a missing record must come before `r->cancelado`,
    // which reads through the pointer.
    const std::string padrao = !ConferirDigito(chave).empty() ? "236"
                               : !r                           ? (livro_.MesmoNumero(chave) ? "613" : "217")
                               : r->cancelado                 ? "101"
                               : encerramentos_.count(chave)  ? "132"
                                                              : "100";
    // The default is worked out first and a script may replace it, so the code can disagree with
    // the base; the blocks below fill in the records such an answer needs.
    codigo = proximo(servico, padrao);
    std::string corpo = std::string("<retConsSitMDFe xmlns=\"") + kMdfe + "\" versao=\"3.00\">" + ver + "<cStat>" + codigo +
                        "</cStat><xMotivo>" + motivo(codigo) + "</xMotivo><cUF>43</cUF>";
    if (codigo == "100" || codigo == "101" || codigo == "132") {
      // The protocol given at the authorisation, the same in every consultation.
      if (!r) r = &livro_.Autorizar(chave, std::to_string(++protocolo_));
      // The block describes the authorisation, so its cStat stays 100 even when the consultation
      // answers 101 or 132.
      corpo += "<protMDFe versao=\"3.00\"><infProt><tpAmb>2</tpAmb><verAplic>FAKE-MDFE-3.00</verAplic><chMDFe>" + chave +
               "</chMDFe><dhRecbto>" + r->dhRecbto + "</dhRecbto><nProt>" + r->protocolo +
               "</nProt><digVal>AAAA</digVal><cStat>100</cStat><xMotivo>" + motivo("100") + "</xMotivo></infProt></protMDFe>";
    }
    if (codigo == "132") {
      // A scripted 132 may name a manifest that was never closed. Storing a protocol now keeps the
      // number the same in later consultations, and also makes the key count as closed, so a later
      // event on it can be refused with 609.
      if (!encerramentos_.count(chave)) encerramentos_[chave] = std::to_string(++protocolo_);
      corpo += "<procEventoMDFe versao=\"3.00\"><retEventoMDFe versao=\"3.00\"><infEvento>" + ver +
               "<cOrgao>43</cOrgao><cStat>135</cStat><xMotivo>" + motivo("135") + "</xMotivo><chMDFe>" + chave +
               "</chMDFe><tpEvento>110112</tpEvento><xEvento>Encerramento</xEvento><nSeqEvento>1</nSeqEvento><dhRegEvento>" +
               agora() + "</dhRegEvento><nProt>" + encerramentos_[chave] + "</nProt></infEvento></retEventoMDFe></procEventoMDFe>";
    }
    return corpo + "</retConsSitMDFe>";
  }
  if (servico == "MDFeRecepcaoEvento" && nome == "eventoMDFe") {
    const pugi::xml_node inf = msg.child("infEvento");
    QString cnpjAss;
    // `codigo` belongs to the caller and may hold an old value. Cleared, it serves as the "no
    // refusal yet" mark that each following check tests, so the earliest refusal is kept.
    codigo.clear();
    try {
      cnpjAss = vendor::VerificarAssinatura(QByteArray::fromStdString(recebido), QStringLiteral("infEvento"));
    } catch (const Exception&) {
      codigo = "297";
    }
    const std::string chave = inf.child_value("chMDFe"), tp = inf.child_value("tpEvento");
    const pugi::xml_node det = inf.child("detEvento");
    const std::string just = det.child("evCancMDFe").child_value("xJust");
    const pugi::xml_node enc = det.child("evEncMDFe");
    if (codigo.empty() && (cnpjBase(inf.child_value("CNPJ")) != cnpjBase(cnpjTls) || cnpjBase(cnpjAss.toStdString()) != cnpjBase(cnpjTls)))
      codigo = "213";
    const bool cancela = tp == "110111", encerra = tp == "110112";
    const std::string dh = inf.child_value("dhEvento");
    // The Id ends in a two-digit sequence here, against three for CT-e: 2 + 6 + 44 + 2 = 54
    // characters, and the fixed "01" admits only a first event. A dhEvento of 25 characters has
    // the form 2024-05-10T08:30:00-03:00, so one ending in "Z" is refused. Only a cancellation
    // needs the justification; a closing needs state, city and a ten-character date instead.
    if (codigo.empty() &&
        (chave.size() != 44 || (!cancela && !encerra) || std::string(inf.attribute("Id").value()) != "ID" + tp + chave + "01" ||
         dh.size() != 25 || (cancela && just.size() < 15) ||
         (encerra && (std::string(enc.child_value("cUF")).size() != 2 || std::string(enc.child_value("cMun")).size() != 7 ||
                      std::string(enc.child_value("dtEnc")).size() != 10))))
      codigo = "215";
    const Livro::PedidoEvento pedido{chave, inf.child_value("CNPJ"), inf.child_value("cOrgao"), tp,
                                     inf.child_value("nSeqEvento"), dh, inf.attribute("Id").value()};
    // Only the two codes that differ for MDF-e are set; the deadline and the sequence digits keep
    // the defaults of CodigosEvento.
    CodigosEvento regras;
    regras.jaCancelado = "218";
    regras.foraDePrazo = "220";
    if (codigo.empty()) codigo = livro_.Conferir(pedido, regras);
    // A cancelled manifest closes no more, a closed one cancels no more.
    const Registro* r = livro_.Achar(chave);
    // Cancellation is tested first, so a manifest that is both cancelled and closed answers 218. A
    // second closing that got this far gives 609 as well.
    if (codigo.empty() && r && (r->cancelado || encerramentos_.count(chave))) codigo = r->cancelado ? "218" : "609";
    if (codigo.empty()) codigo = proximo(servico, "135");
    std::string nProt;
    // Any other scripted code leaves the base unchanged and the answer without nProt. The
    // closing's protocol is stored in encerramentos_ so that the consultation can answer 132 with
    // that same number.
    if (codigo == "135") {
      nProt = std::to_string(++protocolo_);
      livro_.Registrar(pedido, nProt, encerra ? "Encerramento" : "Cancelamento");
      if (encerra) encerramentos_[chave] = nProt;
    }
    // The answer is built for refusals too, echoing the type received. xEvento reads
    // "Cancelamento" for everything that is not a closing.
    return std::string("<retEventoMDFe xmlns=\"") + kMdfe + "\" versao=\"3.00\"><infEvento>" + ver + "<cOrgao>" +
           inf.child_value("cOrgao") + "</cOrgao><cStat>" + codigo + "</cStat><xMotivo>" + motivo(codigo) +
           "</xMotivo><chMDFe>" + chave + "</chMDFe><tpEvento>" + tp + "</tpEvento><xEvento>" +
           (encerra ? "Encerramento" : "Cancelamento") + "</xEvento><nSeqEvento>" + inf.child_value("nSeqEvento") +
           "</nSeqEvento><dhRegEvento>" + agora() + "</dhRegEvento>" +
           (nProt.empty() ? std::string() : "<nProt>" + nProt + "</nProt>") + "</infEvento></retEventoMDFe>";
  }
  // Service and message name did not match any branch. `falhaLeiaute` tells the caller which
  // message came to which service, and the body is a retMDFe whatever service was asked.
  codigo = "215";
  falhaLeiaute = "mensagem " + nome + " fora do serviço " + servico;
  return std::string("<retMDFe xmlns=\"") + kMdfe + "\" versao=\"3.00\">" + ver + "<cStat>215</cStat><xMotivo>" +
         motivo("215") + "</xMotivo></retMDFe>";
}

}  // namespace fakesefaz
