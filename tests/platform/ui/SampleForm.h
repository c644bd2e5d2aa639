/*
 * Builds a whole form in its constructor, with handlers that route several inputs to one action:
 * Escape fires the menu item, which clicks the exit button, which closes the form. F3 in the code
 * edit likewise clicks the search button. Two public counters record the search and check box
 * clicks so that tests can read them. Creation order matters, since it gives the order in which
 * Tab and Enter visit the controls.
 */
#pragma once
// A small form built the way the module's screens are: toolbar, code edit with its search
// button, edits, a memo, a check box, Enter as Tab and Escape through the pop-up menu.
#include "platform/ui/Buttons.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

class TF_Amostra : public TForm {
public:
  TPanel* Panel_ToolBar;
  TSpeedButton* B_Sair;
  TSpeedButton* B_Pesquisa;
  TEdit* E_Codigo;
  TEdit* E_Nome;
  TEdit* E_Valor;
  TMemo* M_Obs;
  TCheckBox* chkAtivo;
  TButton* B_OK;
  TPopupMenu* PopupMenu3;
  TMenuItem* Sair1;

  int pesquisas = 0;
  int cliques = 0;

  explicit TF_Amostra(TComponent* AOwner = nullptr) : TForm(AOwner) {
    SetName(QStringLiteral("F_Amostra"));
    SetCaption(QStringLiteral("Amostra"));
    SetBounds(0, 0, 398, 260);
    // The form sees keys before the focused control does, which lets its OnKeyPress take Enter
    // away from an edit.
    SetKeyPreview(true);

    Panel_ToolBar = make<TPanel>("Panel_ToolBar", this);
    Panel_ToolBar->SetAlign(alTop);
    Panel_ToolBar->SetHeight(37);
    Panel_ToolBar->SetColor(clWhite);
    Panel_ToolBar->SetBevelOuter(bvNone);
    B_Sair = make<TSpeedButton>("B_Sair", Panel_ToolBar);
    B_Sair->SetCaption(QStringLiteral("&Sair"));
    B_Sair->SetBounds(4, 4, 70, 26);
    B_Sair->OnClick = [this](TObject*) { Close(); };

    E_Codigo = make<TEdit>("E_Codigo", this, 10, 50, 80);
    B_Pesquisa = make<TSpeedButton>("B_Pesquisa", this);
    B_Pesquisa->SetBounds(92, 50, 23, 21);
    B_Pesquisa->OnClick = [this](TObject*) { ++pesquisas; };
    E_Codigo->OnKeyDown = [this](TObject*, Word& Key, TShiftState) {
      // The button's state is tested here, so F3 leaves the counter alone while the search is
      // disabled.
      if (Key == VK_F3 && B_Pesquisa->Enabled()) B_Pesquisa->Click();
    };
    E_Nome = make<TEdit>("E_Nome", this, 10, 80, 200);
    E_Valor = make<TEdit>("E_Valor", this, 10, 110, 100);
    E_Valor->SetColor(0xAEFFFF);
    M_Obs = make<TMemo>("M_Obs", this, 10, 140, 200);
    M_Obs->SetHeight(50);
    chkAtivo = make<TCheckBox>("chkAtivo", this, 220, 80, 100);
    chkAtivo->SetCaption(QStringLiteral("Ativo"));
    chkAtivo->OnClick = [this](TObject*) { ++cliques; };
    B_OK = make<TButton>("B_OK", this, 300, 200, 75);
    B_OK->SetCaption(QStringLiteral("&OK"));
    B_OK->SetModalResult(mrOk);

    PopupMenu3 = new TPopupMenu(this);
    PopupMenu3->SetName(QStringLiteral("PopupMenu3"));
    Sair1 = new TMenuItem(this);
    Sair1->SetName(QStringLiteral("Sair1"));
    Sair1->SetCaption(QStringLiteral("&Sair"));
    Sair1->SetShortCut(ShortCut(VK_ESCAPE, 0));
    Sair1->OnClick = [this](TObject*) { B_Sair->Click(); };
    PopupMenu3->Items()->Add(Sair1);
    SetPopupMenu(PopupMenu3);

    // Enter moves on, except in the memo where it starts a new line.
    OnKeyPress = [this](TObject*, char16_t& Key) {
      if (Key == 13 && !dynamic_cast<TCustomMemo*>(ActiveControl())) {
        // Zeroing the key consumes it; otherwise the edit would still receive the Enter after the
        // focus had moved.
        Key = 0;
        SelectNext(ActiveControl(), true, true);
      }
    };
    // Comes last, once the controls and handlers are in place.
    DoCreate();
  }

private:
  // The form owns every control made here, whatever its parent, so the raw pointers need no
  // delete. A width of 0 skips the bounds, leaving placement to the caller; a control without a
  // height gets 21.
  template <class T>
  T* make(const char* name, TWinControl* parent, int left = 0, int top = 0, int width = 0) {
    auto* c = new T(this);
    c->SetName(QString::fromLatin1(name));
    c->SetParent(parent);
    if (width) c->SetBounds(left, top, width, c->Height() ? c->Height() : 21);
    return c;
  }
};
