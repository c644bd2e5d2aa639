/*
 * Takes the text of a new letter and hands the sending to the list that serves the company's
 * route. The lists work back on this form: they read TextoDigitado, write to logProgresso and lock
 * the controls while they run. The result returns through getcStat and getcStatusEmail of the
 * list, so vEmpresa must be set before OK is pressed.
 */
#include "module/edoc_control/U_CartaCorrecaoEletronicaDetalhe.h"

#include "module/edoc_control/U_CartaCorrecaoEletronica.h"
#include "module/edoc_control/U_ControleTipoDocumento.h"
#include "module/framework/U_Controles.h"
#include "platform/rtl/Classes.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

TF_CartaCorrecaoEletronicaDetalhe* F_CartaCorrecaoEletronicaDetalhe = nullptr;
// The components list sets it while it lives.
TF_CartaCorrecaoEletronica* F_CartaCorrecaoEletronicaComponente = nullptr;

using abas::Cria;

TF_CartaCorrecaoEletronicaDetalhe::TF_CartaCorrecaoEletronicaDetalhe(TComponent* AOwner) : TF_DetailGrid5(AOwner) {
  F_CartaCorrecaoEletronicaDetalhe = this;
  SetName(QStringLiteral("F_CartaCorrecaoEletronicaDetalhe"));
  SetCaption(QStringLiteral("Carta de Correcao Eletrônica Detalhe"));
  SetBounds(0, 0, 640, 470);
  SetPosition(poScreenCenter);
  // This dialog handles one letter at a time, so the inherited commands for a new record are
  // hidden.
  B_Novo->SetVisible(false);
  Novo1->SetVisible(false);
  B_Grava->SetCaption(QStringLiteral("&OK"));
  B_Sair->SetCaption(QStringLiteral("&Sair"));
  ToolBar1->Arrange();
  auto* painel = Cria<TPanel>(this, this, "PanelDados", 0, 37, 640, 430);
  painel->SetAlign(alClient);
  painel->SetCaption({});
  Label1 = Cria<TLabel>(this, painel, "Label1", 8, 6, 300, 16);
  Label1->SetCaption(QStringLiteral("Texto da Correção"));
  cxMemoTextoCorrecao = Cria<TMemo>(this, painel, "cxMemoTextoCorrecao", 8, 24, 620, 150);
  cxMemoTextoCorrecao->SetScrollBars(ssVertical);
  Label2 = Cria<TLabel>(this, painel, "Label2", 8, 182, 300, 16);
  Label2->SetCaption(QStringLiteral("Progresso da Operação"));
  logProgresso = Cria<TRichEdit>(this, painel, "logProgresso", 8, 200, 620, 200);
  logProgresso->SetScrollBars(ssVertical);
  logProgresso->SetReadOnly(true);
  FirstTabField = cxMemoTextoCorrecao;
  DoCreate();
}

TF_CartaCorrecaoEletronicaDetalhe::~TF_CartaCorrecaoEletronicaDetalhe() {
  // A newer dialog may already own the global, so only its current owner clears it.
  if (F_CartaCorrecaoEletronicaDetalhe == this) F_CartaCorrecaoEletronicaDetalhe = nullptr;
}

QString TF_CartaCorrecaoEletronicaDetalhe::TextoDigitado() const {
  return cxMemoTextoCorrecao->Lines()->ToQStringList().join(QStringLiteral("\r\n"));
}

// B_Sair is locked along with the text, so the button can't close the dialog while a list is still
// sending from it.
void TF_CartaCorrecaoEletronicaDetalhe::habilitarControles(bool habilitar) {
  B_Grava->SetEnabled(habilitar);
  B_Sair->SetEnabled(habilitar);
  cxMemoTextoCorrecao->SetEnabled(habilitar);
}

void TF_CartaCorrecaoEletronicaDetalhe::limparFormulario() {
  cxMemoTextoCorrecao->Lines()->Clear();
  logProgresso->Lines()->Clear();
}

// A route other than "M" uses the components list. If that route's list isn't open, nothing
// happens. Unless the list reports "135", the dialog stays open with its text and log for another
// attempt.
void TF_CartaCorrecaoEletronicaDetalhe::B_GravaClick(TObject*) {
  TF_CartaCorrecaoEletronica* lista =
      ObterMensageiro(vEmpresa) != QLatin1String("M") ? F_CartaCorrecaoEletronicaComponente : F_CartaCorrecaoEletronica;
  if (!lista) return;
  lista->enviarCCE(this);
  if (lista->getcStat() != QLatin1String("135")) return;
  // The letter is already stored at this point; a failed e-mail changes only the message, and the
  // dialog closes in both cases.
  if (lista->getcStatusEmail())
    Application->MessageBox(QStringLiteral("Carta de Correção enviada com sucesso! "), QStringLiteral("Atenção"),
                            MB_OK | MB_ICONINFORMATION);
  else
    Application->MessageBox(QStringLiteral("Carta de Correção enviada com sucesso! \rATENÇÃO: Ocorreu um erro de envio de "
                                           "e-mail do xml ao destinatário. Por favor execute o reenvio de e-mail manualmente "
                                           "na tela anterior."),
                            QStringLiteral("Atenção"), MB_OK | MB_ICONWARNING);
  Close();
}

void TF_CartaCorrecaoEletronicaDetalhe::B_SairClick(TObject*) { Close(); }
