// The traceability service behind the project's libDLLSafeTrace: each document posted to
// /safetrace/envio is recorded (address, document, user and only whether a password came) in
// the folder named by TAVRO_SAFETRACE_REGISTRO, and answered with TAVRO_SAFETRACE_RESPOSTA
// ("Documento recebido" unless set; a text with "FALHA" is a refusal).
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>

#include "Servicos.h"

namespace integracoesfake {

namespace {

std::string Base64Decodificado(const std::string& t) {
  static const std::string k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  int val = 0, bits = -8;
  for (unsigned char c : t) {
    const auto p = k.find(char(c));
    if (p == std::string::npos) break;
    val = (val << 6) + int(p);
    bits += 6;
    if (bits >= 0) {
      out.push_back(char((val >> bits) & 0xFF));
      bits -= 8;
    }
  }
  return out;
}

}  // namespace

void SafeTrace(tavrotest::FakeEdocServer& peer) {
  tavrotest::RespostaFalsa r;
  r.tipo = "text/plain; charset=ISO-8859-1";
  r.gerar = [](const tavrotest::PedidoRecebido& p) {
    static std::mutex m;
    static int n = 0;
    const std::string auth = p.cabecalho("Authorization");
    std::string usuario;
    bool senha = false;
    if (auth.rfind("Basic ", 0) == 0) {
      const std::string par = Base64Decodificado(auth.substr(6));
      const auto dois = par.find(':');
      usuario = par.substr(0, dois);
      senha = dois != std::string::npos && dois + 1 < par.size();
    }
    if (const char* pasta = std::getenv("TAVRO_SAFETRACE_REGISTRO"); pasta && *pasta) {
      std::lock_guard<std::mutex> g(m);
      std::ofstream f(std::string(pasta) + "/chamada-" + std::to_string(++n) + ".txt", std::ios::binary);
      f << "endereco=" << p.caminho << "\nusuario=" << usuario << "\nsenha=" << (senha ? "sim" : "nao") << "\n\n"
        << p.corpo;
    }
    tavrotest::RespostaFalsa a;
    a.tipo = "text/plain; charset=ISO-8859-1";
    const char* resposta = std::getenv("TAVRO_SAFETRACE_RESPOSTA");
    a.corpo = resposta ? resposta : "Documento recebido";
    return a;
  };
  peer.Responder("POST", "/safetrace/envio", r);
}

}  // namespace integracoesfake
