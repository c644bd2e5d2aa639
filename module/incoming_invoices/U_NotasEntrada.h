#pragma once
// The incoming-invoices browse, the module's first screen.
#include "platform/ui/Forms.h"

class TF_NotasEntrada : public TForm {
public:
  explicit TF_NotasEntrada(TComponent* AOwner = nullptr);
  QString ClassName() const override { return QStringLiteral("TF_NotasEntrada"); }
};

extern TF_NotasEntrada* F_NotasEntrada;
