// The slip-registration service to try the managers by hand: listens on 127.0.0.1, keeps the
// titles it registered, and prints each request it gets with "token-sh" masked.
//   tavro-boleto-fake [--porta N] [--recusar NOSSO STATUS]... [--falha-resposta NOSSO TEXTO]...
//                     [--situacao NOSSO SALVO|PROCESSANDO|FALHA|VAZIO]... [--conhecido ID NOSSO]...
//                     [--html NOSSO]...
#include <chrono>
#include <csignal>
#include <iostream>
#include <string>
#include <thread>

#include "support/FakeEdocServer.h"
#include "support/FakePlugBoleto.h"

namespace {
volatile std::sig_atomic_t parar = 0;
}

int main(int argc, char** argv) {
  int porta = 8119;
  struct Roteiro {
    std::string opcao, nosso, valor;
  };
  // Filled while the arguments are read and applied after the service exists, in command-line
  // order; an option error thus ends the program before a port is opened.
  std::vector<Roteiro> roteiros;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // An option given without its value fails the bound test, matches none of the branches and
    // ends in the usage text with status 2.
    if (a == "--porta" && i + 1 < argc) porta = std::stoi(argv[++i]);
    else if (a == "--html" && i + 1 < argc) roteiros.push_back({a, argv[++i], ""});
    else if ((a == "--recusar" || a == "--falha-resposta" || a == "--situacao" || a == "--conhecido") && i + 2 < argc) {
      roteiros.push_back({a, argv[i + 1], argv[i + 2]});
      // Steps over the two values; the loop's own increment then steps over the option.
      i += 2;
    } else {
      std::cerr << "uso: tavro-boleto-fake [--porta N] [--recusar NOSSO STATUS]... [--falha-resposta NOSSO TEXTO]..."
                   " [--situacao NOSSO SALVO|PROCESSANDO|FALHA|VAZIO]... [--conhecido ID NOSSO]... [--html NOSSO]...\n";
      return 2;
    }
  }
  tavrotest::FakeEdocServer servidor(false, porta);
  tavrotest::FakePlugBoleto servico(servidor);
  // For --conhecido the ID comes first, so the field nosso holds the ID: "--conhecido 77 123"
  // calls Conhecer("77", "123").
  for (const Roteiro& r : roteiros) {
    if (r.opcao == "--recusar") servico.Recusar(r.nosso, std::stoi(r.valor));
    else if (r.opcao == "--conhecido") servico.Conhecer(r.nosso, r.valor);
    else if (r.opcao == "--html") servico.ResponderHtml(r.nosso);
    else if (r.opcao == "--falha-resposta") servico.RecusarNaResposta(r.nosso, r.valor, false);
    else servico.Situacao(r.nosso, r.valor == "VAZIO" ? "" : r.valor);
  }
  std::signal(SIGINT, [](int) { parar = 1; });
  std::signal(SIGTERM, [](int) { parar = 1; });
  std::cout << "Serviço de registro de boletos falso em " << servidor.Base() << " (Ctrl+C encerra)" << std::endl;
  std::size_t vistos = 0;
  while (!parar) {
    // The flag is polled, so the end can lag a signal by about 200 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto pedidos = servidor.Pedidos();
    // vistos outlives each poll, so a printed request is not printed again; this relies on the
    // list only growing.
    for (; vistos < pedidos.size(); ++vistos) std::cout << tavrotest::DescricaoPedido(pedidos[vistos]) << std::flush;
  }
  return 0;
}
