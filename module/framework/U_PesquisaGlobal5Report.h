#pragma once
// Multi-select search dialog; freed with the application object, not by LibExit.
#include "platform/ui/Forms.h"

class TF_PesquisaGlobal5Report : public TForm {
public:
  explicit TF_PesquisaGlobal5Report(TComponent* AOwner = nullptr);
  QString ClassName() const override { return QStringLiteral("TF_PesquisaGlobal5Report"); }
};

extern TF_PesquisaGlobal5Report* F_PesquisaGlobal5Report;
