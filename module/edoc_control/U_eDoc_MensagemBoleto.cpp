/*
 * Puts one question with three answers and keeps the answer in both RespostaTela and the modal
 * result. RespostaTela starts at 0, which OnCloseQuery reads as unanswered and refuses to close;
 * each button stores its non-zero code first and closes afterwards.
 */
#include "module/edoc_control/U_eDoc_MensagemBoleto.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/StdCtrls.h"

TF_eDoc_MensagemBoleto::TF_eDoc_MensagemBoleto(TComponent* AOwner) : TForm(AOwner) {
  SetName(QStringLiteral("F_eDoc_MensagemBoleto"));
  SetCaption(QStringLiteral("Alerta"));
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetBounds(0, 0, 560, 210);
  lblMensagem = new TLabel(this);
  lblMensagem->SetParent(this);
  lblMensagem->SetBounds(12, 10, 536, 130);
  lblMensagem->SetWordWrap(true);
  lblMensagem->SetAlignment(taCenter);
  lblMensagem->SetCaption(QStringLiteral(
      "As notas selecionadas possuem Boletos Pendentes. \r\nDeseja Imprimir Boletos Prontos, Gerar e Imprimir Boletos "
      "Pendentes?\r\n\r\n Sim = Imprime Boletos Prontos, Gera e Imprime Boletos Pendentes\r\n Não = Imprime Boletos Prontos e "
      "Gera Boletos Pendentes Posteriormente\r\n Cancela = Cancela Operação. Não Gera e Não Imprime."));
  // The hints repeat the explanations in lblMensagem, so a change of meaning has to be made in
  // both; resposta is the code that RespostaTela receives.
  const struct {
    TButton** botao;
    const char* nome;
    const char* titulo;
    const char* dica;
    int resposta, left;
  } botoes[] = {
      {&btnSim, "btnSim", "Sim", "Imprime Boletos Prontos, Gera e Imprime Boletos Pendentes", mrYes, 120},
      {&btnNao, "btnNao", "Não", "Imprime Boletos Prontos e Gera Boletos Pendentes Posteriormente", mrNo, 230},
      {&btnCancela, "btnCancela", "Cancela", "Cancela Operação. Não Gera e Não Imprime.", mrCancel, 340},
  };
  for (const auto& b : botoes) {
    auto* botao = new TButton(this);
    botao->SetName(QString::fromLatin1(b.nome));
    botao->SetParent(this);
    botao->SetCaption(QString::fromUtf8(b.titulo));
    botao->SetHint(QString::fromUtf8(b.dica));
    botao->SetShowHint(true);
    botao->SetBounds(b.left, 150, 100, 28);
    // Copied because the table ends with the constructor, while the click comes later.
    const int resposta = b.resposta;
    botao->OnClick = [this, resposta](TObject*) {
      // Set ahead of Close, whose query would otherwise still find 0 and refuse. A modal showing
      // ends through the modal result; only otherwise is Close needed.
      RespostaTela = resposta;
      SetModalResult(resposta);
      if (!Modal()) Close();
    };
    *b.botao = botao;
  }
  // No title-bar way out: only the three answers close it.
  OnCloseQuery = [this](TObject*, bool& CanClose) { CanClose = RespostaTela != 0; };
  DoCreate();
}
