#include "module/bank_slips/emissao/GerenciadoresEdoc.h"

#include "module/edoc_server/U_eDoc.h"
#include "platform/ui/ComCtrls.h"

namespace {

TEstadoGerenciadorEdoc LeEdoc() {
  TEstadoGerenciadorEdoc e;
  if (!F_eDoc) return e;
  e.Atribuido = true;
  e.Visivel = F_eDoc->Showing();
  e.TabNFe = F_eDoc->TabSheetNFe && F_eDoc->TabSheetNFe->TabVisible();
  e.TabNFSe = F_eDoc->TabSheetNFSe && F_eDoc->TabSheetNFSe->TabVisible();
  return e;
}

TLeituraGerenciadorEdoc& Leitura() {
  static TLeituraGerenciadorEdoc l;
  return l;
}
TLeituraGerenciadorEdoc& LeituraNativo() {
  static TLeituraGerenciadorEdoc l;
  return l;
}

}  // namespace

TEstadoGerenciadorEdoc EstadoEdoc() { return Leitura() ? Leitura()() : LeEdoc(); }
TEstadoGerenciadorEdoc EstadoEdocNativo() { return LeituraNativo() ? LeituraNativo()() : TEstadoGerenciadorEdoc{}; }
void SetLeituraEdoc(TLeituraGerenciadorEdoc l) { Leitura() = std::move(l); }
void SetLeituraEdocNativo(TLeituraGerenciadorEdoc l) { LeituraNativo() = std::move(l); }
