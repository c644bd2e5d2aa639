#pragma once
// Single screens and plain dialogs: the tool strip of the global forms plus the exit
// button, Escape to close and Enter to move between fields. Descendants override the
// handlers and call these as their inherited step; their constructor calls DoCreate() last.
#include "module/framework/C_GlobalForm.h"

class TSpeedButton;
class TPopupMenu;
class TMenuItem;

class TF_Single_Form5 : public TF_Global_Form5 {
public:
  explicit TF_Single_Form5(TComponent* AOwner = nullptr);
  QString ClassName() const override { return QStringLiteral("TF_Single_Form5"); }

  virtual void B_SairClick(TObject* Sender);
  virtual void Sair1Click(TObject* Sender);
  virtual void FormCreate(TObject* Sender);
  virtual void FormShow(TObject* Sender);
  virtual void FormDestroy(TObject* Sender);
  // Enter moves to the next field; in a grid it moves to the next column; memos keep it.
  virtual void FormKeyPress(TObject* Sender, char16_t& Key);

  TSpeedButton* B_Sair;
  TPopupMenu* PopupMenu3;
  TMenuItem* Sair1;
};

class TF_Single_Form : public TF_Global_Form {
public:
  explicit TF_Single_Form(TComponent* AOwner = nullptr);
  QString ClassName() const override { return QStringLiteral("TF_Single_Form"); }

  // Closes, and asks once more when the first close was refused.
  void B_SairClick(TObject* Sender) override;
  virtual void Sair1Click(TObject* Sender);
  virtual void FormCreate(TObject* Sender);
  virtual void FormShow(TObject* Sender);
  virtual void FormDestroy(TObject* Sender);
  // As the newer form, but Enter in a memo moves to the next field too.
  virtual void FormKeyPress(TObject* Sender, char16_t& Key);

  TSpeedButton* B_Sair;
  TPopupMenu* PopupMenu3;
  TMenuItem* Sair1;
};
