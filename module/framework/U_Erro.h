#pragma once
// The error dialog: the application's exception handler once DBSync has run.
#include "platform/ui/Forms.h"

#include <exception>

class TF_Erro : public TForm {
public:
  explicit TF_Erro(TComponent* AOwner = nullptr);
  QString ClassName() const override { return QStringLiteral("TF_Erro"); }

  // Handler of the application's exceptions.
  void Translate(TObject* Sender, const std::exception& E);
};

extern TF_Erro* F_Erro;
