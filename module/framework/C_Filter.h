#pragma once
// Bases of the small OK/Cancel dialogs. Descendants do their work in their own OK handler
// and call the base's last; their constructor calls DoCreate() last.
#include "platform/ui/Forms.h"

class TPanel;
class TToolBar;
class TSpeedButton;

class TFilter : public TForm {
public:
  explicit TFilter(TComponent* AOwner = nullptr);
  QString ClassName() const override { return QStringLiteral("TFilter"); }

  virtual void B_OKClick(TObject* Sender);
  virtual void B_CancelaClick(TObject* Sender);
  // Enter: next column in a grid, nothing in a memo, else the next control.
  virtual void FormKeyPress(TObject* Sender, char16_t& Key);

  TPanel* Panel_ToolBar = nullptr;
  TToolBar* ToolBar1 = nullptr;
  TSpeedButton* B_OK = nullptr;
  TSpeedButton* B_Cancela = nullptr;
};
