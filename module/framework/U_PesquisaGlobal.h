#pragma once
// Search dialog, created once at start-up and reused by every screen.
#include "platform/ui/Forms.h"

class TF_PesquisaGlobal : public TForm {
public:
  explicit TF_PesquisaGlobal(TComponent* AOwner = nullptr);
  QString ClassName() const override { return QStringLiteral("TF_PesquisaGlobal"); }
};

extern TF_PesquisaGlobal* F_PesquisaGlobal;
