#pragma once
// Base of the read-only consultation screens: a single form with search, details, print
// and chart buttons and a grid whose titles sort its query. The base binds only the search
// button; descendants bind the others and call DoCreate() last in their constructor.
#include <memory>

#include "module/framework/C_SingleForm.h"

class TToolButton;
class TPrintDialog;
class TColumn;

class TF_Consult_Form5 : public TF_Single_Form5 {
public:
  explicit TF_Consult_Form5(TComponent* AOwner = nullptr);
  ~TF_Consult_Form5() override;
  QString ClassName() const override { return QStringLiteral("TF_Consult_Form5"); }

  // Completes the pending edit of the focused criterion field; descendants search after it.
  virtual void B_LocalizaClick(TObject* Sender);
  // Title sort of a database grid of the form, ascending.
  void CliqueTitulo(TColumn* Column);

  TToolButton* ToolButton1 = nullptr;
  TSpeedButton* B_Localiza = nullptr;
  TSpeedButton* b_detalhe = nullptr;
  TSpeedButton* b_imprime = nullptr;
  TSpeedButton* b_grafico = nullptr;
  std::unique_ptr<TPrintDialog> PrintDialog1;
};
