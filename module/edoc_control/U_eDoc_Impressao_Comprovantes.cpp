/*
 * Asks which papers are wanted and leaves the answer in the check boxes, vVisualiza and the modal
 * result; no printing happens here. Print and preview both refuse an empty choice, but they count
 * different boxes. mrOk is set last, after the check, so a refused click does not end the dialog.
 */
#include "module/edoc_control/U_eDoc_Impressao_Comprovantes.h"

#include "platform/rtl/SysUtils.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

namespace {
// Abort leaves by exception, so the click that called this stops before it sets vVisualiza or the
// modal result.
void SemOpcao() {
  MessageDlg(QStringLiteral("Não foi selecionado uma opção para impressão!"), mtWarning, mbOK);
  Abort();
}
}  // namespace

TF_eDoc_Impressao_Comprovantes::TF_eDoc_Impressao_Comprovantes(TComponent* AOwner) : TF_Print_Form5(AOwner) {
  SetName(QStringLiteral("F_eDoc_Impressao_Comprovantes"));
  SetCaption(QStringLiteral("Impressão Comprovantes"));
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetBounds(0, 0, 330, 200);
  B_Imprime->SetCaption(QStringLiteral("Im&prime"));
  auto* painel = new TPanel(this);
  painel->SetParent(this);
  painel->SetAlign(alClient);
  // One row per box: the member to fill, its name, caption and initial state. The boxes stand 28
  // apart, at 12, 40, 68 and 96.
  const struct {
    TCheckBox** caixa;
    const char* nome;
    const char* titulo;
    bool marcada;
  } caixas[] = {{&cbxComprovanteEntrega, "cbxComprovanteEntrega", "Comprovante de Entrega", true},
                {&cbxRelacaoCanhotos, "cbxRelacaoCanhotos", "Relação de Canhotos", true},
                {&cbxControleCanhoto, "cbxControleCanhoto", "Controle de Canhotos", false},
                {&cbxRomaneioExpedicao, "cbxRomaneioExpedicao", "Romaneio por Expedição", false}};
  int top = 12;
  for (const auto& c : caixas) {
    auto* cb = new TCheckBox(this);
    cb->SetName(QString::fromLatin1(c.nome));
    cb->SetParent(painel);
    cb->SetCaption(QString::fromUtf8(c.titulo));
    cb->SetBounds(24, top, 260, 20);
    cb->SetChecked(c.marcada);
    *c.caixa = cb;
    top += 28;
  }
  B_Visualiza->OnClick = [this](TObject* s) { B_VisualizaClick(s); };
  B_Imprime->OnClick = [this](TObject* s) { B_ImprimeClick(s); };
  B_Sair->OnClick = [this](TObject* s) { B_SairClick(s); };
  DoCreate();
}

void TF_eDoc_Impressao_Comprovantes::FormShow(TObject* Sender) {
  TF_Print_Form5::FormShow(Sender);
  // A form shown again would otherwise still carry the last answer. The boxes are not reset and
  // keep what the user left in them.
  SetModalResult(mrNone);
  vVisualiza = false;
}

void TF_eDoc_Impressao_Comprovantes::B_ImprimeClick(TObject*) {
  // The stub control and the expedition romaneio are preview-only.
  if (!cbxComprovanteEntrega->Checked() && !cbxRelacaoCanhotos->Checked()) SemOpcao();
  vVisualiza = false;
  SetModalResult(mrOk);
}

void TF_eDoc_Impressao_Comprovantes::B_VisualizaClick(TObject* Sender) {
  TF_Print_Form5::B_VisualizaClick(Sender);
  // Any of the four will do here: with only cbxControleCanhoto checked the preview goes on, while
  // B_ImprimeClick gives the warning.
  if (!cbxComprovanteEntrega->Checked() && !cbxRelacaoCanhotos->Checked() && !cbxControleCanhoto->Checked() &&
      !cbxRomaneioExpedicao->Checked())
    SemOpcao();
  vVisualiza = true;
  SetModalResult(mrOk);
}

void TF_eDoc_Impressao_Comprovantes::B_SairClick(TObject*) { SetModalResult(mrCancel); }
