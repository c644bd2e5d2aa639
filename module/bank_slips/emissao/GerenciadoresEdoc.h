#pragma once
// What the bank-slip form reads of the two e-document managers: whether each exists, is on
// screen and shows its NF-e or NFS-e page. The in-process manager hands its reading over when
// it is built; until then it counts as absent.
#include <functional>

struct TEstadoGerenciadorEdoc {
  bool Atribuido = false, Visivel = false, TabNFe = false, TabNFSe = false;
};
using TLeituraGerenciadorEdoc = std::function<TEstadoGerenciadorEdoc()>;

TEstadoGerenciadorEdoc EstadoEdoc();        // F_eDoc
TEstadoGerenciadorEdoc EstadoEdocNativo();  // F_eDoc_Nativo
// An empty reading restores the default one.
void SetLeituraEdoc(TLeituraGerenciadorEdoc Leitura);
void SetLeituraEdocNativo(TLeituraGerenciadorEdoc Leitura);
