#pragma once
// Search dialog over the grid toolkit's grid.
#include "platform/ui/Forms.h"

class TF_PesquisaGlobal5 : public TForm {
public:
  explicit TF_PesquisaGlobal5(TComponent* AOwner = nullptr);
  QString ClassName() const override { return QStringLiteral("TF_PesquisaGlobal5"); }
};

extern TF_PesquisaGlobal5* F_PesquisaGlobal5;
