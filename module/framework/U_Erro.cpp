#include "module/framework/U_Erro.h"

TF_Erro* F_Erro = nullptr;

TF_Erro::TF_Erro(TComponent* AOwner) : TForm(AOwner) {
  SetCaption(QStringLiteral("Mensagem"));
  DoCreate();
}

void TF_Erro::Translate(TObject* Sender, const std::exception& E) {
  // Until the dialog's own layout exists, the application's plain error box shows the text.
  Application->ShowException(E);
}
