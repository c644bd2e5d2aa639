/*
 * Builds the tool strip shared by both dialog bases and runs the newer of the two. The buttons
 * first take the focus off the active control and then set the modal result, while Enter walks
 * through grid columns or controls.
 */
#include "module/framework/C_Filter5.h"

#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/ExtCtrls.h"

namespace filterbase {

// The caller chooses the button names, so one builder serves forms whose members are named
// differently. It attaches no click handlers; the constructors do that with the returned pointers.
Barra MontaBarra(TForm& form, const char* nomeOk, const char* nomeCancela) {
  auto* painel = new TPanel(&form);
  painel->SetName(QStringLiteral("Panel_ToolBar"));
  painel->SetParent(&form);
  painel->SetAlign(alTop);
  painel->SetHeight(34);
  painel->SetBevelOuter(bvNone);
  painel->SetColor(clWhite);
  auto* barra = new TToolBar(&form);
  barra->SetName(QStringLiteral("ToolBar1"));
  barra->SetParent(painel);
  barra->SetAlign(alClient);
  barra->SetButtonWidth(70);
  barra->SetShowCaptions(true);
  const auto botao = [&](const char* nome, const QString& caption) {
    auto* b = new TSpeedButton(&form);
    b->SetName(QString::fromLatin1(nome));
    b->SetParent(barra);
    b->SetCaption(caption);
    b->SetBounds(0, 0, 70, 26);
    return b;
  };
  TSpeedButton* ok = botao(nomeOk, QStringLiteral("&OK"));
  TSpeedButton* cancela = botao(nomeCancela, QStringLiteral("&Cancela"));
  barra->Arrange();
  return {painel, barra, ok, cancela};
}

// A null or non-grid control gives false, which leaves the key to the caller. In a grid of 4
// columns, index 2 moves to 3, and index 3 would give 4, so it wraps to 0.
bool ProximaColuna(TWinControl* ativo) {
  auto* grid = dynamic_cast<TDBGrid*>(ativo);
  if (!grid) return false;
  const int proxima = grid->SelectedIndex() + 1;
  grid->SetSelectedIndex(proxima < grid->Columns()->Count() ? proxima : 0);
  return true;
}

}  // namespace filterbase

TFilter5::TFilter5(TComponent* AOwner) : TForm(AOwner) {
  SetName(QStringLiteral("Filter5"));
  SetCaption(QStringLiteral("Filter5"));
  SetKeyPreview(true);
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetBounds(0, 0, 360, 200);
  const filterbase::Barra b = filterbase::MontaBarra(*this, "SpeedButton2", "SpeedButton1");
  Panel_ToolBar = b.painel;
  ToolBar1 = b.barra;
  SpeedButton2 = b.ok;
  SpeedButton1 = b.cancela;
  SpeedButton2->OnClick = [this](TObject* s) { SpeedButton2Click(s); };
  SpeedButton1->OnClick = [this](TObject* s) { SpeedButton1Click(s); };
  OnKeyPress = [this](TObject* s, char16_t& k) { FormKeyPress(s, k); };
}

void TFilter5::SpeedButton2Click(TObject*) {
  // Leaving the focused control writes what was typed into its field.
  SetActiveControl(nullptr);
  SetModalResult(mrOk);
}

void TFilter5::SpeedButton1Click(TObject*) {
  // Cancel also leaves the control first, so a pending edit is completed before the dialog ends
  // with mrCancel.
  SetActiveControl(nullptr);
  SetModalResult(mrCancel);
}

void TFilter5::FormKeyPress(TObject*, char16_t& Key) {
  if (Key != 13) return;
  TWinControl* ativo = ActiveControl();
  if (!ativo || filterbase::ProximaColuna(ativo)) return;
  // The key is cleared before the move, so Enter stays consumed even when SelectNext throws.
  Key = 0;
  try {
    SelectNext(ativo, true, true);
  } catch (...) {
    // A control that refuses to let go keeps the focus; Enter then does nothing more.
  }
}
