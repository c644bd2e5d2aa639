/*
 * Adds the exit button and the Escape key to both generations of single form. A shared template
 * creates the controls and binds the form's events to its virtual handlers, and each constructor
 * stores the returned pointers. Escape goes through the menu item to the button's click, and from
 * there to the handler that closes the form.
 */
#include "module/framework/C_SingleForm.h"

#include "module/framework/C_Print_Form_p.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

namespace {

// Carries the new controls back to the constructor. The pointers do not own anything, as the form
// is the owner.
struct Exit {
  TSpeedButton* button;
  TPopupMenu* menu;
  TMenuItem* item;
};

// The exit button on the tool bar and the Escape shortcut that presses it.
template <class Form>
Exit MakeExit(Form& form, const QString& hint, const QString& itemCaption) {
  form.SetBorderStyle(bsSizeable);
  form.SetKeyPreview(true);

  auto* button = new TSpeedButton(&form);
  button->SetName(QStringLiteral("B_Sair"));
  button->SetParent(form.ToolBar1);
  button->SetCaption(QStringLiteral("&Sair"));
  button->SetHint(hint);
  button->SetShowHint(true);
  button->SetFlat(true);
  form.ToolBar1->Arrange();

  auto* menu = new TPopupMenu(&form);
  menu->SetName(QStringLiteral("PopupMenu3"));
  auto* item = new TMenuItem(&form);
  item->SetName(QStringLiteral("Sair1"));
  item->SetCaption(itemCaption);
  // The shortcut belongs to an item of the form's own popup menu, so Escape works without the menu
  // being opened.
  item->SetShortCut(ShortCut(VK_ESCAPE, 0));
  menu->Items()->Add(item);
  form.SetPopupMenu(menu);

  // The lambdas hold the form by reference and call virtual methods, so overrides in descendants
  // run without binding again.
  button->OnClick = [&form](TObject* s) { form.B_SairClick(s); };
  item->OnClick = [&form](TObject* s) { form.Sair1Click(s); };
  form.OnCreate = [&form](TObject* s) { form.FormCreate(s); };
  form.OnShow = [&form](TObject* s) { form.FormShow(s); };
  form.OnDestroy = [&form](TObject* s) { form.FormDestroy(s); };
  form.OnKeyPress = [&form](TObject* s, char16_t& k) { form.FormKeyPress(s, k); };
  return {button, menu, item};
}

}  // namespace

// ---------------------------------------------------------------- TF_Single_Form5

TF_Single_Form5::TF_Single_Form5(TComponent* AOwner) : TF_Global_Form5(AOwner) {
  // ToolBar1 already exists here, because the base constructor built the strip.
  const Exit e = MakeExit(*this, QStringLiteral("Fechar a tela"), QStringLiteral("&Sair"));
  B_Sair = e.button;
  PopupMenu3 = e.menu;
  Sair1 = e.item;
}

void TF_Single_Form5::B_SairClick(TObject* /*Sender*/) { Close(); }

// Clicking the button, rather than calling Close(), makes Escape follow whatever OnClick the
// button has at that time.
void TF_Single_Form5::Sair1Click(TObject* /*Sender*/) { B_Sair->Click(); }

// Queued messages are handled here, so other event handlers may run while the form is still being
// created.
void TF_Single_Form5::FormCreate(TObject* /*Sender*/) { Application->ProcessMessages(); }

void TF_Single_Form5::FormShow(TObject* /*Sender*/) {}

void TF_Single_Form5::FormDestroy(TObject* /*Sender*/) {}

void TF_Single_Form5::FormKeyPress(TObject* /*Sender*/, char16_t& Key) { printform::EnterNavigation(*this, Key, true); }

// ---------------------------------------------------------------- TF_Single_Form

TF_Single_Form::TF_Single_Form(TComponent* AOwner) : TF_Global_Form(AOwner) {
  const Exit e = MakeExit(*this, QStringLiteral("Cerra la pantalla"), QStringLiteral("&Salir"));
  B_Sair = e.button;
  PopupMenu3 = e.menu;
  Sair1 = e.item;
}

// A modal form is judged by its result, because it can remain visible until its modal loop ends. A
// modeless one is judged by whether it is still visible.
void TF_Single_Form::B_SairClick(TObject* Sender) {
  TF_Global_Form::B_SairClick(Sender);
  // A close the form refused the first time is asked once more; one that went through
  // has hidden (or released) the form and is not repeated.
  if (Modal() ? ModalResult() == mrNone : Visible()) Close();
}

void TF_Single_Form::Sair1Click(TObject* /*Sender*/) { B_Sair->Click(); }

void TF_Single_Form::FormCreate(TObject* /*Sender*/) { Application->ProcessMessages(); }

void TF_Single_Form::FormShow(TObject* /*Sender*/) {}

void TF_Single_Form::FormDestroy(TObject* /*Sender*/) {}

void TF_Single_Form::FormKeyPress(TObject* /*Sender*/, char16_t& Key) { printform::EnterNavigation(*this, Key, false); }
