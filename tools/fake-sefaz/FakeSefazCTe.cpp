#include "FakeSefazCTe.h"
#include "Comum.h"

#include <zlib.h>

#include <QByteArray>
#include <QDateTime>

#include "platform/rtl/SysUtils.h"
#include "platform/vendor/Assinatura.h"

namespace fakesefaz {

namespace {

const char* const kCte = "http://www.portalfiscal.inf.br/cte";

std::string motivo(const std::string& c) {
  static const std::map<std::string, std::string> m = {
      {"100", "Autorizado o uso do CT-e"},
      {"101", "Cancelamento de CT-e homologado"},
      {"107", "Servico em Operacao"},
      {"108", "Servico Paralisado Momentaneamente (curto prazo)"},
      {"109", "Servico Paralisado sem Previsao"},
      {"110", "Uso Denegado"},
      {"135", "Evento registrado e vinculado a CT-e"},
      {"204", "Rejeicao: Duplicidade de CT-e"},
      {"213", "Rejeicao: CNPJ-Base do Emitente difere do CNPJ-Base do Certificado Digital"},
      {"215", "Rejeicao: Falha no schema XML"},
      {"217", "Rejeicao: CT-e nao consta na base de dados da SEFAZ"},
      {"218", "Rejeicao: CT-e ja esta cancelado na base de dados da SEFAZ"},
      {"220", "Rejeicao: Prazo de Cancelamento superior ao previsto na Legislacao"},
      {"244", "Rejeicao: Falha na descompactacao da area de dados"},
      {"297", "Rejeicao: Assinatura difere do calculado"},
      {"301", "Uso Denegado: Irregularidade fiscal do emitente"},
      {"539", "Rejeicao: Duplicidade de CT-e, com diferenca na Chave de Acesso"}};
  auto it = m.find(c);
  return it == m.end() ? "Rejeicao" : it->second;
}

}  // namespace

const std::map<std::string, std::string>& MetodosCTe() {
  static const std::map<std::string, std::string> m = {{"CTeRecepcaoSincV4", "cteRecepcao"},
                                                       {"CTeConsultaV4", "cteConsultaCT"},
                                                       {"CTeRecepcaoEventoV4", "cteRecepcaoEvento"},
                                                       {"CTeStatusServicoV4", "cteStatusServicoCT"}};
  return m;
}

std::string EnvelopeCTe(const std::string& servico, const std::string& corpo) {
  return EnvelopeServico(MetodosCTe(), "cte", kWsdlCTe, servico, corpo);
}

std::string ServicoCTe::Responder(const std::string& servico, const pugi::xml_node& dados, const std::string& cnpjTls,
                                  const Proximo& proximo, std::string& codigo, std::string& recebido,
                                  std::string& falhaLeiaute) {
  const std::string ver = "<tpAmb>2</tpAmb><verAplic>FAKE-CTE-4.00</verAplic>";
  if (servico == "CTeRecepcaoSincV4") {
    bool ok = false;
    const std::string cte = gunzip(QByteArray::fromBase64(QByteArray(dados.text().get())), ok);
    recebido = cte;
    std::string chave, prot;
    auto ret = [&](const std::string& c) {
      codigo = c;
      return std::string("<retCTe xmlns=\"") + kCte + "\" versao=\"4.00\">" + ver + "<cUF>35</cUF><cStat>" + c +
             "</cStat><xMotivo>" + motivo(c) + "</xMotivo>" + prot + "</retCTe>";
    };
    if (!ok) return ret("244");
    const QByteArray x = QByteArray::fromStdString(cte);
    QString cnpjAss;
    try {
      cnpjAss = vendor::VerificarAssinatura(x, QStringLiteral("infCte"));
    } catch (const Exception&) {
      return ret("297");
    }
    pugi::xml_document d;
    d.load_string(cte.c_str());
    const pugi::xml_node inf = d.document_element().child("infCte");
    chave = std::string(inf.attribute("Id").value()).substr(3);
    if (cnpjBase(inf.child("emit").child_value("CNPJ")) != cnpjBase(cnpjTls) || cnpjBase(cnpjAss.toStdString()) != cnpjBase(cnpjTls))
      return ret("213");
    const std::string c = autorizadas_.count(chave) ? "204" : proximo(servico, "100");
    if (c == "100" || c == "110" || c == "301" || c == "204") {
      std::string n;
      if (c != "204") n = "<nProt>" + std::to_string(++protocolo_) + "</nProt><digVal>AAAA</digVal>";
      if (c == "100") {
        autorizadas_.insert(chave);
        protocolos_[chave] = std::to_string(protocolo_);
      }
      prot = "<protCTe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>FAKE-CTE-4.00</verAplic><chCTe>" + chave +
             "</chCTe><dhRecbto>" + agora() + "</dhRecbto>" + n + "<cStat>" + c + "</cStat><xMotivo>" + motivo(c) +
             "</xMotivo></infProt></protCTe>";
    }
    return ret(c);
  }
  pugi::xml_node msg = dados.first_child();
  while (msg && msg.type() != pugi::node_element) msg = msg.next_sibling();
  recebido = msg ? xmlDe(msg) : std::string();
  const std::string nome = msg ? msg.name() : "";
  if (servico == "CTeStatusServicoV4" && nome == "consStatServCTe") {
    codigo = proximo(servico, "107");
    return std::string("<retConsStatServCTe xmlns=\"") + kCte + "\" versao=\"4.00\">" + ver + "<cStat>" + codigo +
           "</cStat><xMotivo>" + motivo(codigo) + "</xMotivo><cUF>" + msg.child_value("cUF") + "</cUF><dhRecbto>" +
           agora() + "</dhRecbto><tMed>1</tMed></retConsStatServCTe>";
  }
  if (servico == "CTeConsultaV4" && nome == "consSitCTe") {
    const std::string chave = msg.child_value("chCTe");
    codigo = proximo(servico, canceladas_.count(chave) ? "101" : autorizadas_.count(chave) ? "100" : "217");
    // A scripted code ending in "/" answers without its text.
    const bool semMotivo = !codigo.empty() && codigo.back() == '/';
    if (semMotivo) codigo.pop_back();
    std::string corpo = std::string("<retConsSitCTe xmlns=\"") + kCte + "\" versao=\"4.00\">" + ver + "<cStat>" + codigo +
                        "</cStat><xMotivo>" + (semMotivo ? std::string() : motivo(codigo)) + "</xMotivo><cUF>35</cUF>";
    if (codigo == "100" || codigo == "101") {
      if (!protocolos_.count(chave)) protocolos_[chave] = std::to_string(++protocolo_);
      corpo += "<protCTe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>FAKE-CTE-4.00</verAplic><chCTe>" + chave +
               "</chCTe><dhRecbto>" + agora() + "</dhRecbto><nProt>" + protocolos_[chave] +
               "</nProt><digVal>AAAA</digVal><cStat>100</cStat><xMotivo>" + motivo("100") + "</xMotivo></infProt></protCTe>";
    }
    return corpo + "</retConsSitCTe>";
  }
  if (servico == "CTeRecepcaoEventoV4" && nome == "eventoCTe") {
    const pugi::xml_node inf = msg.child("infEvento");
    QString cnpjAss;
    codigo.clear();
    try {
      cnpjAss = vendor::VerificarAssinatura(QByteArray::fromStdString(recebido), QStringLiteral("infEvento"));
    } catch (const Exception&) {
      codigo = "297";
    }
    const std::string chave = inf.child_value("chCTe");
    const std::string just = inf.child("detEvento").child("evCancCTe").child_value("xJust");
    if (codigo.empty() && (cnpjBase(inf.child_value("CNPJ")) != cnpjBase(cnpjTls) || cnpjBase(cnpjAss.toStdString()) != cnpjBase(cnpjTls)))
      codigo = "213";
    if (codigo.empty() && (chave.size() != 44 || std::string(inf.child_value("tpEvento")) != "110111" ||
                           just.size() < 15 || std::string(inf.attribute("Id").value()) != "ID110111" + chave + "001"))
      codigo = "215";
    if (codigo.empty()) codigo = canceladas_.count(chave) ? "218" : proximo(servico, "135");
    if (codigo == "135") canceladas_.insert(chave);
    return std::string("<retEventoCTe xmlns=\"") + kCte + "\" versao=\"4.00\"><infEvento>" + ver + "<cOrgao>" +
           inf.child_value("cOrgao") + "</cOrgao><cStat>" + codigo + "</cStat><xMotivo>" + motivo(codigo) +
           "</xMotivo><chCTe>" + chave + "</chCTe><tpEvento>110111</tpEvento><xEvento>Cancelamento</xEvento><nSeqEvento>" +
           inf.child_value("nSeqEvento") + "</nSeqEvento><dhRegEvento>" + agora() + "</dhRegEvento>" +
           (codigo == "135" ? "<nProt>" + std::to_string(++protocolo_) + "</nProt>" : std::string()) +
           "</infEvento></retEventoCTe>";
  }
  codigo = "215";
  falhaLeiaute = "mensagem " + nome + " fora do serviço " + servico;
  return std::string("<retCTe xmlns=\"") + kCte + "\" versao=\"4.00\">" + ver + "<cStat>215</cStat><xMotivo>" +
         motivo("215") + "</xMotivo></retCTe>";
}

}  // namespace fakesefaz
