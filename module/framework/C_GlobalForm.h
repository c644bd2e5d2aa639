#pragma once
// Base forms with the white tool strip at the top: the newer TF_Global_Form5 and the older
// TF_Global_Form. Descendants put their buttons on ToolBar1.
#include "platform/ui/Forms.h"

class TPanel;
class TBevel;
class TToolBar;

class TF_Global_Form5 : public TForm {
public:
  explicit TF_Global_Form5(TComponent* AOwner = nullptr);
  QString ClassName() const override { return QStringLiteral("TF_Global_Form5"); }

  TPanel* Panel_ToolBar;
  TBevel* Bevel_Panel;
  TPanel* Panel_TopToolBar;
  TToolBar* ToolBar1;
  TPanel* Panel_Separator_1;
};

class TF_Global_Form : public TForm {
public:
  explicit TF_Global_Form(TComponent* AOwner = nullptr);
  QString ClassName() const override { return QStringLiteral("TF_Global_Form"); }

  virtual void B_SairClick(TObject* Sender);

  TPanel* Panel_ToolBar;
  TBevel* Bevel_Panel;
  TPanel* Panel_TopToolBar;
  TToolBar* ToolBar1;
};
