#pragma once
// The question ("Alerta") before printing the slips of invoices with slips still pending:
// 6 print ready and generate and print pending, 7 print ready and generate later, 2 cancel.
#include "platform/ui/Forms.h"

class TButton;
class TLabel;

class TF_eDoc_MensagemBoleto : public TForm {
public:
  explicit TF_eDoc_MensagemBoleto(TComponent* AOwner = nullptr);
  QString ClassName() const override { return QStringLiteral("TF_eDoc_MensagemBoleto"); }

  TLabel* lblMensagem;
  TButton *btnSim, *btnNao, *btnCancela;
  int RespostaTela = 0;
};
