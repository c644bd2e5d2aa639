// tavro-integracoes-fake: the scripted peer of the outside REST and SOAP services on 127.0.0.1:8095
// (the demo's addresses), printing each request as it arrives, credentials and passwords masked.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "Servicos.h"
#include "support/FakeCheckout.h"
#include "support/FakeSiviraFull.h"
#include "support/FakeSmp.h"

namespace {

std::string Mascarado(const std::string& nome, const std::string& valor) {
  std::string n;
  for (char c : nome) n += char(std::tolower(static_cast<unsigned char>(c)));
  // Header names are compared in lower case, since HTTP treats them as case-insensitive.
  if (n != "authorization" && n != "cookie") return valor;
  const auto espaco = valor.find(' ');
  // The text up to the first space stays, so "Basic abc" prints as "Basic ********"; a value
  // without a space is replaced whole.
  return (espaco == std::string::npos ? std::string() : valor.substr(0, espaco + 1)) + "********";
}

// Passwords in login bodies (a form's password field, PathFind's uuid) never reach the print.
std::string CorpoMascarado(std::string corpo) {
  for (const std::string campo : {"password=", "\"uuid\":\""}) {
    for (auto i = corpo.find(campo); i != std::string::npos; i = corpo.find(campo, i + 1)) {
      const auto inicio = i + campo.size();
      // The field's last character picks the terminator: "password=abc&x=1" ends at "&" and
      // becomes "password=********&x=1", while the JSON field ends at its closing quote. With no
      // terminator, the rest of the body is masked.
      const auto fim = corpo.find_first_of(campo.back() == '=' ? "&" : "\"", inicio);
      corpo.replace(inicio, (fim == std::string::npos ? corpo.size() : fim) - inicio, "********");
    }
  }
  return corpo;
}

}  // namespace

int main(int argc, char** argv) {
  // atoi gives 0 for an argument that doesn't start with a number.
  const int porta = argc > 1 ? std::atoi(argv[1]) : 8095;
  tavrotest::FakeEdocServer peer(false, porta);
  integracoesfake::Webhook(peer);
  integracoesfake::Monitoramento(peer);
  integracoesfake::SafeTrace(peer);
  tavrotest::FakeSiviraFull sivira(peer);
  // The SMP service: TAVRO_SMP_URL=http://127.0.0.1:8095/smp/ApisulLog.Integracao.SMP.svc
  tavrotest::FakeSmp smp(peer);
  tavrotest::FakeCheckout checkout(peer);
  std::printf("Serviços das integrações em %s\n", peer.Base().c_str());
  std::fflush(stdout);
  // Count of requests already printed; it lives outside the loop so each pass prints just the new
  // tail, which relies on the peer's list only growing.
  std::size_t vistos = 0;
  while (true) {
    const auto pedidos = peer.Pedidos();
    for (; vistos < pedidos.size(); ++vistos) {
      const auto& p = pedidos[vistos];
      std::printf("%s %s\n", p.metodo.c_str(), p.alvo().c_str());
      for (const auto& [n, v] : p.cabecalhos) std::printf("  %s: %s\n", n.c_str(), Mascarado(n, v).c_str());
      if (!p.corpo.empty()) std::printf("  %s\n", CorpoMascarado(tavrotest::MascararTokenSmp(tavrotest::MascararSenha(p.corpo))).c_str());
    }
    // Without the flush, output sent to a pipe or file would sit in the stdio buffer, as this loop
    // has no exit.
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
}
