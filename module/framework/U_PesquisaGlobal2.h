#pragma once
// Search dialog that takes its statement as an argument and wraps it.
#include "module/framework/U_PesquisaGlobal.h"

class TF_PesquisaGlobal2 : public TPesquisaSql {
public:
  explicit TF_PesquisaGlobal2(TComponent* AOwner = nullptr);
  QString ClassName() const override { return QStringLiteral("TF_PesquisaGlobal2"); }

  // Shows the rows of SQL; returns column ResultField (1-based) of the chosen row, Null on
  // cancel. DefaultField and DefaultOperator (1-based) pre-select the search.
  Variant Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style);

  TSpeedButton* B_Pesquisa = nullptr;

  void B_PesquisaClick(TObject* Sender);
  void DBGrid1TitleClick(TColumn* Column);

protected:
  void Pesquisa() override { B_PesquisaClick(this); }
};

extern TF_PesquisaGlobal2* F_PesquisaGlobal2;
