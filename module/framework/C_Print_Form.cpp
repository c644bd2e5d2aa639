/*
 * Sets up the older report screen in two stages. The constructor adds buttons and a shortcut menu
 * to the inherited strip and binds the events to virtual handlers. Later the create event puts a
 * guard in front of the show and print buttons, and the show event enables or disables them by
 * permission.
 */
#include "module/framework/C_Print_Form.h"

#include "module/framework/C_BarraFerramentas.h"
#include "module/framework/C_Print_Form_p.h"
#include "module/framework/U_Preview.h"
#include "module/framework/U_TAVRO.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Menus.h"

TF_Print_Form::TF_Print_Form(TComponent* AOwner)
    : TF_Global_Form(AOwner), PrintDialog1(std::make_unique<TPrintDialog>()) {
  SetName(QStringLiteral("F_Print_Form"));
  SetCaption(QStringLiteral("Relatorio"));
  SetBorderStyle(bsSingle);
  SetKeyPreview(true);

  B_Visualiza = barra::Botao(this, ToolBar1, "B_Visualiza", QStringLiteral("&Visualiza"),
                             QStringLiteral("Exibe o relatório no vídeo"), false);
  B_Imprime = barra::Botao(this, ToolBar1, "B_Imprime", QStringLiteral("&Imprime"),
                           QStringLiteral("Imprime o relatório"), false);
  ToolButton1 = new TToolButton(this);
  ToolButton1->SetName(QStringLiteral("ToolButton1"));
  ToolButton1->SetStyle(tbsDivider);
  ToolButton1->SetParent(ToolBar1);
  B_Sair = barra::Botao(this, ToolBar1, "B_Sair", QStringLiteral("&Sair"), QStringLiteral("Fecha a tela"), false);
  ToolBar1->Arrange();

  // The menu's items carry the shortcuts; the screens bind them.
  PopupMenu1 = new TPopupMenu(this);
  PopupMenu1->SetName(QStringLiteral("PopupMenu1"));
  Visualiza1 = barra::Item(this, PopupMenu1, "Visualiza1", QStringLiteral("&Visualiza"), ShortCut('L', ssCtrl));
  Imprime1 = barra::Item(this, PopupMenu1, "Imprime1", QStringLiteral("&Imprime"), ShortCut('P', ssCtrl));
  N1 = barra::Item(this, PopupMenu1, "N1", QStringLiteral("-"), scNone);
  Sair1 = barra::Item(this, PopupMenu1, "Sair1", QStringLiteral("&Sair"), ShortCut(VK_ESCAPE, 0));
  SetPopupMenu(PopupMenu1);

  // The buttons must exist by now, because Wire assigns their OnClick. The bound lambdas call
  // virtual methods, so a descendant's override is reached.
  printform::Wire(*this);
}

// Defined here because the header only declares TPrintDialog, and deleting the unique_ptr's object
// needs the full type.
TF_Print_Form::~TF_Print_Form() = default;

// The guard keeps the OnClick handlers found at this moment. One assigned later would replace the
// guard.
void TF_Print_Form::FormCreate(TObject*) { printform::GuardButtons(*this); }

void TF_Print_Form::FormShow(TObject*) {
  // The form's name is the permission key, so a descendant that sets another name is checked under
  // that one.
  B_Imprime->SetEnabled(PermissaoFormulario(QStringLiteral("print"), Name()));
  B_Visualiza->SetEnabled(PermissaoFormulario(QStringLiteral("print"), Name()));
}

void TF_Print_Form::B_VisualizaClick(TObject*) {}
void TF_Print_Form::B_ImprimeClick(TObject*) {}
void TF_Print_Form::B_ConfiguraClick(TObject*) { PrintDialog1->Execute(); }
void TF_Print_Form::B_SairClick(TObject*) { Close(); }

void TF_Print_Form::FormKeyPress(TObject*, char16_t& Key) { printform::EnterNavigation(*this, Key, false); }
