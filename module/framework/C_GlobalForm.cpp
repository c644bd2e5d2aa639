/*
 * Builds the white tool strip that heads both base forms. A shared helper creates the controls and
 * returns their pointers, and each constructor copies them into the form's own public fields. The
 * strip is therefore complete before a derived constructor body runs, and that constructor can put
 * its buttons on ToolBar1 at once. The form passed to the constructors is the owner of the
 * controls, while SetParent decides where they appear.
 */
#include "module/framework/C_GlobalForm.h"

#include "platform/ui/ComCtrls.h"
#include "platform/ui/ExtCtrls.h"

namespace {

struct ToolStrip {
  TPanel* panel;
  TBevel* bevel;
  TPanel* top;
  TToolBar* bar;
};

// The strip both generations share: a white panel with a bottom line, a thin white band
// above the buttons and the tool bar itself.
ToolStrip MakeToolStrip(TForm& form) {
  // The component names are fixed, and names must be unique within one owner, so call this once
  // per form.
  auto* panel = new TPanel(&form);
  panel->SetName(QStringLiteral("Panel_ToolBar"));
  panel->SetParent(&form);
  panel->SetHeight(37);
  panel->SetAlign(alTop);
  panel->SetBevelOuter(bvNone);
  panel->SetColor(clWhite);

  auto* bevel = new TBevel(&form);
  bevel->SetName(QStringLiteral("Bevel_Panel"));
  bevel->SetParent(panel);
  bevel->SetShape(bsBottomLine);
  bevel->SetHeight(3);
  bevel->SetAlign(alBottom);

  auto* top = new TPanel(&form);
  top->SetName(QStringLiteral("Panel_TopToolBar"));
  top->SetParent(panel);
  top->SetHeight(5);
  top->SetAlign(alTop);
  top->SetBevelOuter(bvNone);
  top->SetColor(clWhite);

  auto* bar = new TToolBar(&form);
  bar->SetName(QStringLiteral("ToolBar1"));
  bar->SetParent(panel);
  bar->SetAlign(alTop);
  bar->SetHeight(30);
  bar->SetButtonWidth(70);
  bar->SetButtonHeight(26);
  bar->SetShowCaptions(true);
  bar->SetColor(clWhite);
  return {panel, bevel, top, bar};
}

}  // namespace

TF_Global_Form5::TF_Global_Form5(TComponent* AOwner) : TForm(AOwner) {
  SetCaption(QStringLiteral("<Inserir um Título>"));
  SetBorderStyle(bsSingle);
  SetPosition(poScreenCenter);
  SetColor(clBtnFace);
  SetBounds(0, 0, 398, 210);
  const ToolStrip s = MakeToolStrip(*this);
  Panel_ToolBar = s.panel;
  Bevel_Panel = s.bevel;
  Panel_TopToolBar = s.top;
  ToolBar1 = s.bar;

  Panel_Separator_1 = new TPanel(this);
  Panel_Separator_1->SetName(QStringLiteral("Panel_Separator_1"));
  // The separator sits on the bar itself, and the bar is arranged after its width is set.
  Panel_Separator_1->SetParent(ToolBar1);
  Panel_Separator_1->SetBevelOuter(bvNone);
  Panel_Separator_1->SetColor(clWhite);
  Panel_Separator_1->SetWidth(1);
  Panel_Separator_1->SetTabStop(false);
  ToolBar1->Arrange();
}

TF_Global_Form::TF_Global_Form(TComponent* AOwner) : TForm(AOwner) {
  SetCaption(QStringLiteral("<Inserir um Título>"));
  SetBorderStyle(bsSingle);
  SetPosition(poScreenCenter);
  SetColor(clBtnFace);
  SetBounds(0, 0, 400, 212);
  const ToolStrip s = MakeToolStrip(*this);
  Panel_ToolBar = s.panel;
  Bevel_Panel = s.bevel;
  Panel_TopToolBar = s.top;
  ToolBar1 = s.bar;
}

// Nothing is bound to this handler here. Derived forms create the exit button and route its click
// to this virtual method.
void TF_Global_Form::B_SairClick(TObject* /*Sender*/) { Close(); }
