#include "module/incoming_invoices/U_NotasEntrada.h"

TF_NotasEntrada* F_NotasEntrada = nullptr;

TF_NotasEntrada::TF_NotasEntrada(TComponent* AOwner) : TForm(AOwner) {
  SetCaption(QStringLiteral("Notas Entrada"));
  SetWidth(1024);
  SetHeight(640);
  DoCreate();
}
