#pragma once
// The tool strip, menu and listing pieces the browse bases and the filter dialogs build
// alike.
#include "module/framework/C_EntryGrid2.h"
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
void CriaMenu(TForm* form, TEntryGridParts& p);
// The Novo, Altera and Exclui buttons of a browse's tool bar.
void BotoesDeRegistro(TForm* form, TEntryGridParts& p);
// The Filtro and Imprime buttons of a browse's tool bar.
void BotoesDeDados(TForm* form, TEntryGridParts& p);
// The user's rights on the screen into NO_Insert, NO_Update and NO_Delete.
void LeDireitos(TEntryGridParts& p);

// Binds a browse's buttons and form events to its handlers and its menu items to the buttons.
template <class Browse>
void Liga(Browse& f) {
  f.B_Novo->OnClick = [&f](TObject* s) { f.B_NovoClick(s); };
  f.B_Altera->OnClick = [&f](TObject* s) { f.B_AlteraClick(s); };
  f.B_Exclui->OnClick = [&f](TObject* s) { f.B_ExcluiClick(s); };
  f.B_Filtro->OnClick = [&f](TObject* s) { f.B_FiltroClick(s); };
  f.B_Print->OnClick = [&f](TObject* s) { f.B_PrintClick(s); };
  f.B_Sair->OnClick = [&f](TObject* s) { f.B_SairClick(s); };
  Repassa(f.Novo1, f.B_Novo);
  Repassa(f.Altera1, f.B_Altera);
  Repassa(f.Exclui1, f.B_Exclui);
  Repassa(f.Filtro1, f.B_Filtro);
  Repassa(f.Imprime1, f.B_Print);
  Repassa(f.Sair1, f.B_Sair);
  f.OnCreate = [&f](TObject* s) { f.FormCreate(s); };
  f.OnShow = [&f](TObject* s) { f.FormShow(s); };
  f.OnDestroy = [&f](TObject* s) { f.FormDestroy(s); };
  f.OnKeyPress = [&f](TObject* s, char16_t& k) { f.FormKeyPress(s, k); };
}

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
