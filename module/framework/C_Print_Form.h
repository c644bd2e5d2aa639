#pragma once
// Base of the older report screens: show and print buttons whose second click is ignored
// while the first one's work runs, the printer set-up dialog, Escape to close and Enter to
// move between fields. Descendants override B_VisualizaClick / B_ImprimeClick (or bind
// the buttons' OnClick before DoCreate) and call DoCreate() last in their constructor.
#include <memory>

#include "module/framework/C_GlobalForm.h"

class TSpeedButton;
class TToolButton;
class TPopupMenu;
class TMenuItem;
class TPrintDialog;

class TF_Print_Form : public TF_Global_Form {
public:
  explicit TF_Print_Form(TComponent* AOwner = nullptr);
  ~TF_Print_Form() override;
  QString ClassName() const override { return QStringLiteral("TF_Print_Form"); }

  virtual void FormCreate(TObject* Sender);
  virtual void FormShow(TObject* Sender);
  virtual void B_VisualizaClick(TObject* Sender);
  virtual void B_ImprimeClick(TObject* Sender);
  virtual void B_ConfiguraClick(TObject* Sender);
  void B_SairClick(TObject* Sender) override;
  // Enter: the next column in a grid, the next field elsewhere (memos included).
  virtual void FormKeyPress(TObject* Sender, char16_t& Key);

  TSpeedButton* B_Visualiza;
  TSpeedButton* B_Imprime;
  TToolButton* ToolButton1;
  TSpeedButton* B_Sair;
  std::unique_ptr<TPrintDialog> PrintDialog1;
  TPopupMenu* PopupMenu1;
  TMenuItem* Visualiza1;
  TMenuItem* Imprime1;
  TMenuItem* N1;
  TMenuItem* Sair1;

  bool BotaoClicado = false;
  TNotifyEvent EventoVisualizaFilho;
  TNotifyEvent EventoImprimeFilho;
};
