#include "module/framework/C_Print_Form.h"

#include "module/framework/C_Print_Form_p.h"
#include "module/framework/U_Preview.h"
#include "module/framework/U_TAVRO.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Menus.h"

namespace {

TSpeedButton* Button(TForm* form, TToolBar* bar, const QString& name, const QString& caption, const QString& hint) {
  auto* b = new TSpeedButton(form);
  b->SetName(name);
  b->SetParent(bar);
  b->SetCaption(caption);
  b->SetHint(hint);
  b->SetShowHint(true);
  b->SetFlat(true);
  return b;
}

TMenuItem* Item(TForm* form, TPopupMenu* menu, const QString& name, const QString& caption, TShortCut sc) {
  auto* item = new TMenuItem(form);
  item->SetName(name);
  item->SetCaption(caption);
  item->SetShortCut(sc);
  menu->Items()->Add(item);
  return item;
}

}  // namespace

TF_Print_Form::TF_Print_Form(TComponent* AOwner)
    : TF_Global_Form(AOwner), PrintDialog1(std::make_unique<TPrintDialog>()) {
  SetName(QStringLiteral("F_Print_Form"));
  SetCaption(QStringLiteral("Relatorio"));
  SetBorderStyle(bsSingle);
  SetKeyPreview(true);

  B_Visualiza = Button(this, ToolBar1, QStringLiteral("B_Visualiza"), QStringLiteral("&Visualiza"),
                       QStringLiteral("Exibe o relatório no vídeo"));
  B_Imprime = Button(this, ToolBar1, QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
                     QStringLiteral("Imprime o relatório"));
  ToolButton1 = new TToolButton(this);
  ToolButton1->SetName(QStringLiteral("ToolButton1"));
  ToolButton1->SetStyle(tbsDivider);
  ToolButton1->SetParent(ToolBar1);
  B_Sair = Button(this, ToolBar1, QStringLiteral("B_Sair"), QStringLiteral("&Sair"), QStringLiteral("Fecha a tela"));
  ToolBar1->Arrange();

  // The menu's items carry the shortcuts; the screens bind them.
  PopupMenu1 = new TPopupMenu(this);
  PopupMenu1->SetName(QStringLiteral("PopupMenu1"));
  Visualiza1 = Item(this, PopupMenu1, QStringLiteral("Visualiza1"), QStringLiteral("&Visualiza"), ShortCut('L', ssCtrl));
  Imprime1 = Item(this, PopupMenu1, QStringLiteral("Imprime1"), QStringLiteral("&Imprime"), ShortCut('P', ssCtrl));
  N1 = Item(this, PopupMenu1, QStringLiteral("N1"), QStringLiteral("-"), scNone);
  Sair1 = Item(this, PopupMenu1, QStringLiteral("Sair1"), QStringLiteral("&Sair"), ShortCut(VK_ESCAPE, 0));
  SetPopupMenu(PopupMenu1);

  B_Visualiza->OnClick = [this](TObject* s) { B_VisualizaClick(s); };
  B_Imprime->OnClick = [this](TObject* s) { B_ImprimeClick(s); };
  B_Sair->OnClick = [this](TObject* s) { B_SairClick(s); };
  OnCreate = [this](TObject* s) { FormCreate(s); };
  OnShow = [this](TObject* s) { FormShow(s); };
  OnKeyPress = [this](TObject* s, char16_t& k) { FormKeyPress(s, k); };
}

TF_Print_Form::~TF_Print_Form() = default;

void TF_Print_Form::FormCreate(TObject*) {
  Application->ProcessMessages();
  EventoVisualizaFilho = B_Visualiza->OnClick;
  EventoImprimeFilho = B_Imprime->OnClick;
  B_Visualiza->OnClick = [this](TObject* s) { printform::RunGuarded(*this, BotaoClicado, EventoVisualizaFilho, s); };
  B_Imprime->OnClick = [this](TObject* s) { printform::RunGuarded(*this, BotaoClicado, EventoImprimeFilho, s); };
  BotaoClicado = false;
}

void TF_Print_Form::FormShow(TObject*) {
  B_Imprime->SetEnabled(PermissaoFormulario(QStringLiteral("print"), Name()));
  B_Visualiza->SetEnabled(PermissaoFormulario(QStringLiteral("print"), Name()));
}

void TF_Print_Form::B_VisualizaClick(TObject*) {}
void TF_Print_Form::B_ImprimeClick(TObject*) {}
void TF_Print_Form::B_ConfiguraClick(TObject*) { PrintDialog1->Execute(); }
void TF_Print_Form::B_SairClick(TObject*) { Close(); }

void TF_Print_Form::FormKeyPress(TObject*, char16_t& Key) { printform::EnterNavigation(*this, Key, false); }
