#pragma once
// Search dialog that takes its statement as an argument.
#include "platform/ui/Forms.h"

class TF_PesquisaGlobal2 : public TForm {
public:
  explicit TF_PesquisaGlobal2(TComponent* AOwner = nullptr);
  QString ClassName() const override { return QStringLiteral("TF_PesquisaGlobal2"); }
};

extern TF_PesquisaGlobal2* F_PesquisaGlobal2;
