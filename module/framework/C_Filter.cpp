/*
 * Provides an OK/Cancel dialog base that works both modally and as an ordinary window, with Enter
 * moving through the controls.
 */
#include "module/framework/C_Filter.h"

#include "module/framework/C_Filter5.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/StdCtrls.h"

TFilter::TFilter(TComponent* AOwner) : TForm(AOwner) {
  SetName(QStringLiteral("Filter"));
  SetCaption(QStringLiteral("Filter"));
  // Key preview lets the form see Enter before the focused control does.
  SetKeyPreview(true);
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetBounds(0, 0, 360, 200);
  const filterbase::Barra b = filterbase::MontaBarra(*this, "B_OK", "B_Cancela");
  Panel_ToolBar = b.painel;
  ToolBar1 = b.barra;
  B_OK = b.ok;
  B_Cancela = b.cancela;
  B_OK->OnClick = [this](TObject* s) { B_OKClick(s); };
  B_Cancela->OnClick = [this](TObject* s) { B_CancelaClick(s); };
  OnKeyPress = [this](TObject* s, char16_t& k) { FormKeyPress(s, k); };
}

void TFilter::B_OKClick(TObject*) {
  // A modal result only ends a modal run; otherwise the window has to be closed directly.
  if (Modal()) SetModalResult(mrOk);
  else Close();
}

void TFilter::B_CancelaClick(TObject*) {
  if (Modal()) SetModalResult(mrCancel);
  else Close();
}

void TFilter::FormKeyPress(TObject*, char16_t& Key) {
  if (Key != 13) return;
  TWinControl* ativo = ActiveControl();
  if (filterbase::ProximaColuna(ativo)) return;
  // Key stays untouched here, so the memo still receives Enter as a line break.
  if (dynamic_cast<TCustomMemo*>(ativo)) return;
  Key = 0;
  SelectNext(ativo, true, true);
}
