#pragma once
// The document server as tools/edoc-fake serves it to the demo: the settings, status and
// certificate expiry of every kind, the taxable-unit print mode, an NF-e's events and the document
// book. The tool and the tests that take the server "as the README says" share it.
#include <string>

#include "support/FakeEdocServer.h"

namespace tavrotest {

struct OpcoesServidorDemo {
  std::string modo = "NORMAL";  // NORMAL, FSDA, SVCAN or EPEC
  std::string vencimento;       // the certificate's expiry, "DD/MM/AAAA HH:MM:SS"; empty: in 120 days
  bool livro = true;            // false: only the rules, a lot taken and never settled
  DestinoLote destino = DestinoLote::Processar;
};

void ConfigurarServidorDemo(FakeEdocServer& servidor, const OpcoesServidorDemo& o);

}  // namespace tavrotest
