// A document server to try the manager by hand: answers the demo company's requests on
// 127.0.0.1 and prints each request it gets. Its document book keeps the NF-e, CT-e and MDF-e lots
// it is sent (a CT-e of layout 4.00 alone) and answers their consultations; --lotes pendente leaves them for "Resolve", --lotes perder
// forgets them, --sem-livro answers only the rules. The NFS-e paths have a book of their own.
// A posted MDF-e lot or CT-e of layout 4.00 is checked against the authority's schema first, as
// the server does: a failing one is refused with the server's 215 exception, nothing kept.
//   tavro-edoc-fake [--porta N] [--https] [--modo NORMAL|FSDA|SVCAN|EPEC] [--vencimento DD/MM/AAAA]
//                   [--lotes processar|pendente|perder] [--sem-livro] [--responder METODO ALVO TEXTO]...
//                   [--averbacao PORTA [--senha-averbacao SENHA]] [--sat PORTA]
// --averbacao also serves the cargo-insurance registration service (SOAP, /index.soap) on that port;
// the demo's integration row points at 8120 and its insurer's password is "averba-demo".
// --sat also serves the SAT points of sale's fiscal-manager service on that port (the demo's SAT
// terminals point at 8169): 06000 on envia, the ten consultation fields, 07000 on cancela, a PDF
// on imprime.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <string>
#include <array>
#include <memory>
#include <thread>
#include <vector>

#include "support/FakeAverbacao.h"
#include "support/FakeEdocServer.h"
#include "support/FakeNFSe.h"
#include "support/FakeSat.h"
#include "support/ServidorDemo.h"

namespace {

volatile std::sig_atomic_t parar = 0;

}  // namespace

int main(int argc, char** argv) {
  int porta = 8118;
  bool https = false;
  std::string modo = "NORMAL", vencimento;
  std::vector<std::array<std::string, 3>> extras;
  bool livro = true;
  int portaAverbacao = 0, portaSat = 0;
  std::string senhaAverbacao = "averba-demo";
  auto destino = tavrotest::DestinoLote::Processar;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--porta" && i + 1 < argc) porta = std::stoi(argv[++i]);
    else if (a == "--https") https = true;
    else if (a == "--modo" && i + 1 < argc) modo = argv[++i];
    else if (a == "--vencimento" && i + 1 < argc) vencimento = std::string(argv[++i]) + " 23:59:59";
    else if (a == "--sem-livro") livro = false;
    else if (a == "--averbacao" && i + 1 < argc) portaAverbacao = std::stoi(argv[++i]);
    else if (a == "--senha-averbacao" && i + 1 < argc) senhaAverbacao = argv[++i];
    else if (a == "--sat" && i + 1 < argc) portaSat = std::stoi(argv[++i]);
    else if (a == "--lotes" && i + 1 < argc) {
      const std::string d = argv[++i];
      if (d == "pendente") destino = tavrotest::DestinoLote::Pendente;
      else if (d == "perder") destino = tavrotest::DestinoLote::Perder;
      else if (d != "processar") {
        std::cerr << "--lotes: processar, pendente ou perder\n";
        return 2;
      }
    } else if (a == "--responder" && i + 3 < argc) {
      extras.push_back({argv[i + 1], argv[i + 2], argv[i + 3]});
      i += 3;
    } else {
      std::cerr << "uso: tavro-edoc-fake [--porta N] [--https] [--modo NORMAL|FSDA|SVCAN|EPEC] [--vencimento DD/MM/AAAA]"
                   " [--lotes processar|pendente|perder] [--sem-livro] [--responder METODO ALVO TEXTO]..."
                   " [--averbacao PORTA [--senha-averbacao SENHA]] [--sat PORTA]\n";
      return 2;
    }
  }
  tavrotest::FakeEdocServer servidor(https, porta);
  tavrotest::ConfigurarServidorDemo(servidor, {modo, vencimento, livro, destino});
  // The NFS-e book: --responder POST /ManagerAPIWeb/nfse/envia "EspdManNFSeJaExiste ... rps(12) ... série(1)" answers that.
  tavrotest::LivroNFSe nfse(servidor);
  for (const auto& e : extras) servidor.Responder(e[0], e[1], {e[2]});
  std::unique_ptr<tavrotest::FakeEdocServer> peerAverbacao;
  std::unique_ptr<tavrotest::FakeAverbacao> averbacao;
  if (portaAverbacao) {
    peerAverbacao = std::make_unique<tavrotest::FakeEdocServer>(false, portaAverbacao);
    averbacao = std::make_unique<tavrotest::FakeAverbacao>(*peerAverbacao, senhaAverbacao);
    std::cout << "Serviço de averbação falso em " << averbacao->Endereco() << "\n";
  }
  std::unique_ptr<tavrotest::FakeEdocServer> peerSat;
  std::unique_ptr<tavrotest::ServicoSAT> sat;
  if (portaSat) {
    peerSat = std::make_unique<tavrotest::FakeEdocServer>(false, portaSat);
    sat = std::make_unique<tavrotest::ServicoSAT>(*peerSat);
    std::cout << "Gerenciador fiscal do SAT falso em " << peerSat->Base() << "\n";
  }
  std::signal(SIGINT, [](int) { parar = 1; });
  std::signal(SIGTERM, [](int) { parar = 1; });
  std::cout << "Servidor de documentos falso em " << servidor.Base() << " (Ctrl+C encerra)\n";
  if (https) std::cout << "Certificado: " << servidor.CertificadoPem() << "\n";
  std::size_t vistos = 0, vistosSat = 0;
  while (!parar) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto pedidos = servidor.Pedidos();
    for (; vistos < pedidos.size(); ++vistos) std::cout << pedidos[vistos].metodo << ' ' << pedidos[vistos].alvo() << std::endl;
    if (peerSat) {
      const auto sats = peerSat->Pedidos();
      for (; vistosSat < sats.size(); ++vistosSat) std::cout << "SAT " << sats[vistosSat].metodo << ' ' << sats[vistosSat].alvo() << std::endl;
    }
  }
  return 0;
}
