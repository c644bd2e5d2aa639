#include "support/ServidorDemo.h"

#include <ctime>

namespace tavrotest {

namespace {

std::string DaquiA(int dias) {
  const std::time_t t = std::time(nullptr) + std::time_t(dias) * 86400;
  char buf[32];
  std::strftime(buf, sizeof buf, "%d/%m/%Y 23:59:59", std::localtime(&t));
  return buf;
}

}  // namespace

void ConfigurarServidorDemo(FakeEdocServer& servidor, const OpcoesServidorDemo& o) {
  const std::string vencimento = o.vencimento.empty() ? DaquiA(120) : o.vencimento;
  for (const char* tipo : {"nfe", "cte", "mdfe", "nfse", "nfce"}) {
    const std::string base = std::string("/ManagerAPIWeb/") + tipo + "/modo";
    servidor.Responder("GET", base + "?GETVENCIMENTOCERTIFICADO", {vencimento});
    servidor.Responder("GET", base + "?getconfig", {"ModoOperacao=" + o.modo + "\r\nNumeroAutomatico=0\r\n"});
    servidor.Responder("GET", base + "?GetConfig=1", {"ModoOperacao=" + o.modo + "\r\nNumeroAutomatico=0\r\n"});
    servidor.Responder("GET", base + "?Modo=", {"OK|Modo de emissão alterado no Manager eDoc"});
    servidor.Responder("GET", std::string("/ManagerAPIWeb/") + tipo + "/status",
                       {"AMBIENTE=2|Homologação\r\nMODOATUAL=" + o.modo +
                        "\r\nSCAN=0000|Inativo\r\nNORMAL=0107|Serviço em operação\r\n[Estatística]\r\n"});
  }
  // Preview and Imprime of the NF-e page set the taxable-unit print mode first.
  servidor.Responder("GET", "/ManagerAPIWeb/nfe/modo?ImprimirUnidadeTributada=", {"OK"});
  // The coupons' mode: set with "?modo=" (lower case), and the bare address the point of sale asks
  // whether the server is alive with.
  servidor.Responder("GET", "/ManagerAPIWeb/nfce/modo", {"ModoOperacao=" + o.modo + "\r\nNumeroAutomatico=0\r\n"});
  servidor.Responder("GET", "/ManagerAPIWeb/nfce/modo?modo=", {"OK|Modo de emissão alterado no Manager eDoc"});
  // The NF-e, NFC-e, CT-e and MDF-e are the book's.
  // The events of an NF-e: a correction letter and its registration, one record every other line.
  servidor.Responder("GET", "/ManagerAPIWeb/nfe/consulta?Campos=handle,datahoraevento",
                     {"101|2026-01-12 09:15:00|Carta de Correção|135260000101010|135|Evento registrado e vinculado a "
                      "NF-e|<![CDATA[<procEventoNFe versao=\"1.00\"/>]]>\r\n\r\n"
                      "102|2026-01-13 14:40:00|Ciência da Operação|135260000101020|135|Evento registrado|"
                      "<![CDATA[<procEventoNFe versao=\"1.00\"/>]]>\r\n"});
  servidor.Livro(o.livro);
  servidor.DestinoDosLotes(o.destino);
  if (!o.livro) {
    // Without the book a lot is taken and never settled: "Resolve" fails and sends it back to typing.
    for (const char* tipo : {"nfe", "nfce", "cte", "mdfe"}) {
      servidor.Responder("GET", std::string("/ManagerAPIWeb/") + tipo + "/consulta", {"Nenhum registro encontrado"});
      for (const char* acao : {"envia", "descarta"})
        servidor.Responder("POST", std::string("/ManagerAPIWeb/") + tipo + "/" + acao, {"OK"});
    }
  }
}

}  // namespace tavrotest
