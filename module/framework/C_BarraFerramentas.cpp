/*
 * Builds the panels, tool bars, flat buttons and popup menus that the framework's forms share,
 * with the form as owner of each piece. The panel and the bar come first, because buttons are
 * parented to the bar. A browse keeps its pieces in a TEntryGridParts, which the later steps read
 * and fill. Clicks run one way: a menu item forwards to its button, so the button's handler holds
 * the action.
 */
#include "module/framework/C_BarraFerramentas.h"

#include "platform/ui/Buttons.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Menus.h"

namespace barra {

TPanel* Painel(TForm* form, int altura) {
  auto* p = new TPanel(form);
  p->SetName(QStringLiteral("Panel_ToolBar"));
  p->SetParent(form);
  p->SetAlign(alTop);
  p->SetHeight(altura);
  p->SetBevelOuter(bvNone);
  p->SetColor(clWhite);
  return p;
}

TToolBar* Barra(TForm* form, TWinControl* parent, TAlign align, int altura, int alturaBotao, bool branca) {
  auto* t = new TToolBar(form);
  t->SetName(QStringLiteral("ToolBar1"));
  t->SetParent(parent);
  t->SetAlign(align);
  if (altura > 0) t->SetHeight(altura);
  t->SetButtonWidth(70);
  if (alturaBotao > 0) t->SetButtonHeight(alturaBotao);
  t->SetShowCaptions(true);
  if (branca) t->SetColor(clWhite);
  return t;
}

TSpeedButton* Botao(TForm* form, TToolBar* bar, const char* name, const QString& caption, const QString& hint,
                    bool dimensiona) {
  auto* b = new TSpeedButton(form);
  b->SetName(QString::fromLatin1(name));
  b->SetParent(bar);
  b->SetCaption(caption);
  b->SetHint(hint);
  b->SetShowHint(true);
  b->SetFlat(true);
  if (dimensiona) b->SetBounds(0, 0, 70, 26);
  return b;
}

// The divider gets no name, so one form can hold several without a name clash.
void Divisor(TForm* form, TToolBar* bar, TToolButtonStyle estilo) {
  auto* d = new TToolButton(form);
  d->SetParent(bar);
  d->SetStyle(estilo);
}

// Each item is added at the end, so the order of the calls is the order in the menu.
TMenuItem* Item(TForm* form, TPopupMenu* menu, const char* name, const QString& caption, TShortCut atalho) {
  auto* i = new TMenuItem(form);
  i->SetName(QString::fromLatin1(name));
  i->SetCaption(caption);
  i->SetShortCut(atalho);
  menu->Items()->Add(i);
  return i;
}

void Linha(TForm* form, TPopupMenu* menu) {
  auto* i = new TMenuItem(form);
  // A caption of a single hyphen is what a menu shows as a separator line.
  i->SetCaption(QStringLiteral("-"));
  menu->Items()->Add(i);
}

void Repassa(TMenuItem* item, TSpeedButton* botao) {
  // Only the button's pointer is captured: its `OnClick` may be set or replaced later, but the
  // button must already exist here and outlive the item.
  item->OnClick = [botao](TObject*) { botao->Click(); };
}

void CriaMenu(TForm* form, TEntryGridParts& p) {
  // The items do nothing until `Liga` hands them to `Repassa`, and the caller still has to attach
  // the menu to a control.
  p.PopupMenu1 = new TPopupMenu(form);
  p.PopupMenu1->SetName(QStringLiteral("PopupMenu1"));
  p.Novo1 = Item(form, p.PopupMenu1, "Novo1", QStringLiteral("&Novo"), ShortCut(VK_INSERT, 0));
  p.Altera1 = Item(form, p.PopupMenu1, "Altera1", QStringLiteral("&Altera"), ShortCut(VK_RETURN, ssAlt));
  p.Exclui1 = Item(form, p.PopupMenu1, "Exclui1", QStringLiteral("&Exclui"), ShortCut(VK_DELETE, ssCtrl));
  Linha(form, p.PopupMenu1);
  p.Filtro1 = Item(form, p.PopupMenu1, "Filtro1", QStringLiteral("&Filtro"), ShortCut(Word('F'), ssCtrl));
  p.Imprime1 = Item(form, p.PopupMenu1, "Imprime1", QStringLiteral("&Imprime"), ShortCut(Word('P'), ssCtrl));
  Linha(form, p.PopupMenu1);
  p.Sair1 = Item(form, p.PopupMenu1, "Sair1", QStringLiteral("&Sair"), ShortCut(VK_F4, ssAlt));
}

// `p.ToolBar1` must be set before this call. B_Sair is not made here although `Liga` binds it, so
// the form creates it separately before binding.
void BotoesDeRegistro(TForm* form, TEntryGridParts& p) {
  p.B_Novo = Botao(form, p.ToolBar1, "B_Novo", QStringLiteral("&Novo"), QStringLiteral("Cria um novo registro"));
  p.B_Altera =
      Botao(form, p.ToolBar1, "B_Altera", QStringLiteral("&Altera"), QStringLiteral("Altera o registro corrente"));
  p.B_Exclui =
      Botao(form, p.ToolBar1, "B_Exclui", QStringLiteral("&Exclui"), QStringLiteral("Exclui o registro corrente"));
}

void BotoesDeDados(TForm* form, TEntryGridParts& p) {
  p.B_Filtro = Botao(form, p.ToolBar1, "B_Filtro", QStringLiteral("&Filtro"), QStringLiteral("Filtra os dados"));
  p.B_Print = Botao(form, p.ToolBar1, "B_Print", QStringLiteral("&Imprime"),
                    QStringLiteral("Imprime relatório de conferência"));
}

// The flags are denials: true takes the right away. They are a copy, so a change of rights shows
// only after another call.
void LeDireitos(TEntryGridParts& p) {
  const ordemtitulo::Direitos d = ordemtitulo::LeDireitos();
  p.NO_Insert = d.NoInsert;
  p.NO_Update = d.NoUpdate;
  p.NO_Delete = d.NoDelete;
}

}  // namespace barra
