#pragma once
// "Formulário de Confirmação": before invoices are printed on pre-printed paper the user types
// the number of the first one, so the forms in the printer and the numbering agree.
#include "module/framework/C_Filter5.h"

class TEdit;
class TGroupBox;

class TF_eDocValidaNumeroNota : public TFilter5 {
public:
  explicit TF_eDocValidaNumeroNota(TComponent* AOwner = nullptr);
  QString ClassName() const override { return QStringLiteral("TF_eDocValidaNumeroNota"); }

  void SpeedButton2Click(TObject* Sender) override;

  // The number the first invoice to be printed carries; set before showing.
  double v_numero_nota = 0;
  TGroupBox* GroupBox1;
  TEdit* Edit1;
};
