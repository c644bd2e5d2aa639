#include "module/payables/U_Titulo_Pagar_Detalhe_Satelites.h"

#include "platform/ui/Dialogs.h"

TF_Titulo_Pagar_Detalhe_Modalidade* F_Titulo_Pagar_Detalhe_Modalidade = nullptr;
TF_Titulo_Pagar_Detalhe_Anexos* F_Titulo_Pagar_Detalhe_Anexos = nullptr;

namespace {
template <class F>
void Nomeia(F& f, const char* nome, const char* titulo) {
  f.SetName(QString::fromLatin1(nome));
  f.SetCaption(QString::fromUtf8(titulo));
}
}  // namespace

TF_Titulo_Pagar_Detalhe_Anexos::TF_Titulo_Pagar_Detalhe_Anexos(TComponent* AOwner) : TF_DetailGrid2(AOwner) {
  Nomeia(*this, "F_Titulo_Pagar_Detalhe_Anexos", "Anexos");
  DoCreate();
}

void FuncaoNaoInstalada() { MessageDlg(QStringLiteral("Função ainda não instalada."), mtInformation, mbOK); }
