#pragma once
// The newer base of the small OK/Cancel dialogs: both buttons complete the edit of the
// focused control before the dialog closes. Descendants' constructors call DoCreate() last.
#include "platform/ui/Forms.h"

class TPanel;
class TToolBar;
class TSpeedButton;

class TFilter5 : public TForm {
public:
  explicit TFilter5(TComponent* AOwner = nullptr);
  QString ClassName() const override { return QStringLiteral("TFilter5"); }

  virtual void SpeedButton2Click(TObject* Sender);  // OK
  virtual void SpeedButton1Click(TObject* Sender);  // Cancela
  // Enter: next column in a grid, else the next control.
  virtual void FormKeyPress(TObject* Sender, char16_t& Key);

  TPanel* Panel_ToolBar = nullptr;
  TToolBar* ToolBar1 = nullptr;
  TSpeedButton* SpeedButton2 = nullptr;
  TSpeedButton* SpeedButton1 = nullptr;
};

namespace filterbase {
struct Barra {
  TPanel* painel;
  TToolBar* barra;
  TSpeedButton* ok;
  TSpeedButton* cancela;
};
// The white tool strip with the OK and Cancel buttons.
Barra MontaBarra(TForm& form, const char* nomeOk, const char* nomeCancela);
// Enter in a grid moves to the next column (wrapping); true when it did.
bool ProximaColuna(TWinControl* ativo);
}  // namespace filterbase
