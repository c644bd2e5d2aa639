/*
 * Answers whether the two e-document managers exist and what they show, and passes log lines to
 * one of them. Each state query first looks for an installed reading function and otherwise
 * inspects the global form pointer. The log functions go straight to the pointers and ignore
 * installed readings.
 */
#include "module/bank_slips/emissao/GerenciadoresEdoc.h"

#include "module/edoc_components/U_eDoc_Nativo.h"
#include "module/edoc_server/U_eDoc.h"
#include "platform/ui/ComCtrls.h"

namespace {

// A null manager gives the default state, all false; a page that was not created counts as hidden.
template <class Gerenciador>
TEstadoGerenciadorEdoc Le(Gerenciador* g) {
  TEstadoGerenciadorEdoc e;
  if (!g) return e;
  e.Atribuido = true;
  e.Visivel = g->Showing();
  e.TabNFe = g->TabSheetNFe && g->TabSheetNFe->TabVisible();
  e.TabNFSe = g->TabSheetNFSe && g->TabSheetNFSe->TabVisible();
  return e;
}

// Function-local, so it is built on first use, even if a setter runs during static initialisation.
TLeituraGerenciadorEdoc& Leitura() {
  static TLeituraGerenciadorEdoc l;
  return l;
}
TLeituraGerenciadorEdoc& LeituraNativo() {
  static TLeituraGerenciadorEdoc l;
  return l;
}

}  // namespace

TEstadoGerenciadorEdoc EstadoEdoc() { return Leitura() ? Leitura()() : Le(F_eDoc); }
TEstadoGerenciadorEdoc EstadoEdocNativo() { return LeituraNativo() ? LeituraNativo()() : Le(F_eDoc_Nativo); }
void SetLeituraEdoc(TLeituraGerenciadorEdoc l) { Leitura() = std::move(l); }
void SetLeituraEdocNativo(TLeituraGerenciadorEdoc l) { LeituraNativo() = std::move(l); }

bool GerenciadorEdocAtribuido() { return F_eDoc || F_eDoc_Nativo; }

bool ExibeLogGerenciadorEdoc(const QString& Texto, TColor Cor) {
  if (F_eDoc) {
    F_eDoc->exibirLog(Texto, Cor);
    return true;
  }
  if (F_eDoc_Nativo) {
    F_eDoc_Nativo->exibirLog(Texto, Cor);
    return true;
  }
  return false;
}
