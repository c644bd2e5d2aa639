#pragma once
// The error dialog: the application's exception handler once DBSync has run. It shows the
// database's wording of the error, keeps the raw text for "Copiar informações técnicas",
// and turns errors of the on-line accounting into the list of accounting inconsistencies.
#include "platform/ui/Forms.h"

#include <exception>

class TImage;
class TMemo;
class TSpeedButton;
class TPopupMenu;
class TMenuItem;

class TF_Erro : public TForm {
public:
  explicit TF_Erro(TComponent* AOwner = nullptr);
  QString ClassName() const override { return QStringLiteral("TF_Erro"); }

  // Handler of the application's exceptions. Errors of the database reads it makes
  // propagate; when the message text cannot be read the plain error box shows the raw
  // message instead of the dialog.
  void Translate(TObject* Sender, const std::exception& E);
  void SpeedButton1Click(TObject* Sender);
  void Copiarinformaestcnicas1Click(TObject* Sender);

  TImage* Image_Fundo;
  TImage* Image_Icone;
  TMemo* Memo1;
  TSpeedButton* SpeedButton1;
  TPopupMenu* PopupMenu1;
  TMenuItem* Copiarinformaestcnicas1;
  TMenuItem* Fechar1;

  // The message of the last exception shown, as raised.
  QString sMensagemTecnica;

private:
  void MostraMensagem(const QString& mensagem);
  // True when the inconsistency list was shown.
  bool MostraInconsistencias();
  bool MostraLista();
  void ZeraInconsistencias();
};

extern TF_Erro* F_Erro;
