/*
 * Shows a modal warning about an account's number range, with the caller's message in bold red
 * above a fixed note on how to turn the warning off. ExibeMensagemNossoNumero creates the form,
 * fills it, waits until the user closes it and destroys it.
 */
#include "module/bank_slips/emissao/U_MensagemNossoNumero.h"

#include "platform/ui/Buttons.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/StdCtrls.h"

TF_MensagemNossoNumero* F_MensagemNossoNumero = nullptr;

TF_MensagemNossoNumero::TF_MensagemNossoNumero(TComponent* AOwner) : TF_Single_Form5(AOwner) {
  SetName(QStringLiteral("F_MensagemNossoNumero"));
  SetCaption(QStringLiteral("Limite da Faixa de Nosso Número atingido ..."));
  SetBounds(0, 0, 520, 330);
  SetPosition(poScreenCenter);
  B_Sair->SetCaption(QStringLiteral("&Ok"));

  lblMensagem = new TLabel(this);
  lblMensagem->SetName(QStringLiteral("lblMensagem"));
  lblMensagem->SetParent(this);
  lblMensagem->SetAutoSize(false);
  lblMensagem->SetBounds(12, 56, 496, 170);
  lblMensagem->SetAlignment(taCenter);
  lblMensagem->SetWordWrap(true);
  lblMensagem->Font()->SetColor(clRed);
  lblMensagem->Font()->SetStyle(fsBold);

  Label1 = new TLabel(this);
  Label1->SetName(QStringLiteral("Label1"));
  Label1->SetParent(this);
  Label1->SetAutoSize(false);
  Label1->SetBounds(12, 236, 496, 60);
  Label1->SetWordWrap(true);
  Label1->SetCaption(QStringLiteral(
      "Observação: Caso não deseje visualizar esta mensagem até que se atualize \n"
      "a Faixa de números válidos, acesse o cadastro de Contas Correntes \n"
      "e desmarque a opção de \"Exibir aviso de término da faixa\"."));
  // Runs once both labels exist and have their layout.
  DoCreate();
}

// Works on a copy, because replace changes the text in place. "A\rB" becomes "A\nB", shown as two
// lines.
void TF_MensagemNossoNumero::SetMensagem(const QString& Mensagem) {
  QString texto = Mensagem;
  lblMensagem->SetCaption(texto.replace(QChar('\r'), QChar('\n')));
}

void ExibeMensagemNossoNumero(const QString& Mensagem, const Variant& SeqNumeroConta) {
  F_MensagemNossoNumero = new TF_MensagemNossoNumero(nullptr);
  // Owns the form, so it is destroyed on a normal return and on an exception alike.
  std::unique_ptr<TF_MensagemNossoNumero> dono(F_MensagemNossoNumero);
  F_MensagemNossoNumero->SetMensagem(Mensagem);
  F_MensagemNossoNumero->SeqNumeroConta = SeqNumeroConta;
  try {
    F_MensagemNossoNumero->ShowModal();
  } catch (...) {
    // The global pointer is cleared on this path too, before dono destroys the form it refers to.
    F_MensagemNossoNumero = nullptr;
    throw;
  }
  F_MensagemNossoNumero = nullptr;
}
