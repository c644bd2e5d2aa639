#pragma once
// The tool strip, menu and listing pieces the browse bases and the filter dialogs build
// alike.
#include "platform/rtl/Classes.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Forms.h"

#include <QString>

class TPanel;
class TPopupMenu;
class TMenuItem;
class TSpeedButton;

namespace barra {

// The white top panel that holds a tool bar.
TPanel* Painel(TForm* form, int altura);
// A tool bar of 70-wide captioned buttons; `alturaBotao` 0 keeps the bar's own height of
// buttons, `altura` 0 the bar's own height.
TToolBar* Barra(TForm* form, TWinControl* parent, TAlign align, int altura, int alturaBotao, bool branca);
// A flat tool-bar button with its hint shown; 70x26 when `dimensiona`, else the bar sizes it.
TSpeedButton* Botao(TForm* form, TToolBar* bar, const char* name, const QString& caption, const QString& hint,
                    bool dimensiona = true);
void Divisor(TForm* form, TToolBar* bar, TToolButtonStyle estilo);
TMenuItem* Item(TForm* form, TPopupMenu* menu, const char* name, const QString& caption, TShortCut atalho);
void Linha(TForm* form, TPopupMenu* menu);
// The menu item does what the button does.
void Repassa(TMenuItem* item, TSpeedButton* botao);

// The popup menu of a browse: Novo, Altera, Exclui, Filtro, Imprime and Sair.
struct MenuBrowse {
  TPopupMenu* PopupMenu1;
  TMenuItem* Novo1;
  TMenuItem* Altera1;
  TMenuItem* Exclui1;
  TMenuItem* Filtro1;
  TMenuItem* Imprime1;
  TMenuItem* Sair1;
};
MenuBrowse CriaMenuBrowse(TForm* form);

}  // namespace barra

namespace listagem {

// The listing of a grid with its title, in the report's own preview; freed in every case.
template <class Listagem, class Monta>
void Mostra(const QString& titulo, Monta monta) {
  struct Libera {
    Listagem* l;
    ~Libera() { l->Free(); }
  } relatorio{new Listagem(Application)};
  monta(*relatorio.l);
  relatorio.l->QRLabel1().text = titulo;
  relatorio.l->Preview();
}

}  // namespace listagem
