#pragma once
// What the bank-slip form reads of the two e-document managers: whether each exists, is on
// screen and shows its NF-e or NFS-e page, and the progress log of whichever exists.
#include <QString>
#include <functional>

#include "platform/ui/Graphics.h"

struct TEstadoGerenciadorEdoc {
  bool Atribuido = false, Visivel = false, TabNFe = false, TabNFSe = false;
};
using TLeituraGerenciadorEdoc = std::function<TEstadoGerenciadorEdoc()>;

TEstadoGerenciadorEdoc EstadoEdoc();        // F_eDoc
TEstadoGerenciadorEdoc EstadoEdocNativo();  // F_eDoc_Nativo
// An empty reading restores the one of the real manager.
void SetLeituraEdoc(TLeituraGerenciadorEdoc Leitura);
void SetLeituraEdocNativo(TLeituraGerenciadorEdoc Leitura);

// Whether F_eDoc or F_eDoc_Nativo exists.
bool GerenciadorEdocAtribuido();
// Writes the line into F_eDoc's log when it exists, else into F_eDoc_Nativo's; false when
// neither exists.
bool ExibeLogGerenciadorEdoc(const QString& Texto, TColor Cor);
