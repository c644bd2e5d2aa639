#pragma once
// The modal notice that an account's nosso-número range is used up or running short.
#include "module/framework/C_SingleForm.h"
#include "platform/rtl/Variant.h"

class TLabel;

class TF_MensagemNossoNumero : public TF_Single_Form5 {
 public:
  explicit TF_MensagemNossoNumero(TComponent* AOwner = nullptr);
  QString ClassName() const override { return QStringLiteral("TF_MensagemNossoNumero"); }

  // The message's carriage returns become the label's line breaks.
  void SetMensagem(const QString& Mensagem);

  TLabel* lblMensagem = nullptr;
  TLabel* Label1 = nullptr;
  Variant SeqNumeroConta;
};

extern TF_MensagemNossoNumero* F_MensagemNossoNumero;

// Shows the message modally with the account's key and releases the form.
void ExibeMensagemNossoNumero(const QString& Mensagem, const Variant& SeqNumeroConta);
