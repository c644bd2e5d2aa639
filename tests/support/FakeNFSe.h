#pragma once
// The NFS-e paths of the scripted document server: a book of the RPS it is sent. "envia"
// answers one handle line per RPS in the lot's order; the consultations by handle, by
// integration id and by RPS answer the eleven NFS-e fields ("Nenhum registro encontrado" for
// an unknown one); the handle look-up answers the handle or "Nenhum"; resolve, descarta and
// email act on the book. Scripted rules of the server with a longer path still win.
#include <map>
#include <memory>
#include <string>

#include "support/FakeEdocServer.h"

namespace tavrotest {

struct NFSeLivro {
  std::string id, rps, serie, handle, palavra = "AUTORIZADA", motivo, protocolo, dataAutorizacao, dataCancelamento,
                                     protocoloCancelamento;
  bool descartada = false, resolvida = false;
  int emails = 0;
};

class LivroNFSe {
 public:
  explicit LivroNFSe(FakeEdocServer& servidor);
  // The state an RPS of this integration id gets when it is sent (AUTORIZADA by default).
  void Situacao(const std::string& id, const std::string& palavra, const std::string& motivo = {});
  // An NFS-e the server holds already, as if sent before.
  void Conhecer(const std::string& id, const std::string& rps, const std::string& serie,
                const std::string& palavra = "AUTORIZADA");
  std::map<std::string, NFSeLivro> Notas() const;  // by integration id

 private:
  struct Estado;
  std::shared_ptr<Estado> estado_;
};

}  // namespace tavrotest
