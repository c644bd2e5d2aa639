#pragma once
// Search dialog with an order field, ROWID columns kept out of sight and a search that
// confirms by itself when it finds one row.
#include "module/framework/U_PesquisaGlobal.h"
#include "platform/data/DB.h"

class TF_PesquisaGlobal5 : public TPesquisaSql {
public:
  explicit TF_PesquisaGlobal5(TComponent* AOwner = nullptr);
  QString ClassName() const override { return QStringLiteral("TF_PesquisaGlobal5"); }

  // As TF_PesquisaGlobal2::Open, ordered by OrderField when it is not empty.
  Variant Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style,
               const QString& OrderField = QString());

  TSpeedButton* B_Localiza = nullptr;
  // Values for the statement's parameters of the same names, bound each time it opens; the
  // caller fills them before Open and clears them after.
  TParams Valores;

  void B_LocalizaClick(TObject* Sender);
  void DBGrid1TitleClick(TColumn* Column);
  void FormShow(TObject* Sender);

protected:
  void Pesquisa() override { B_LocalizaClick(this); }
  void Reabre() override { abre(); }

private:
  void abre();
  bool painelVisivel_ = false;
};

extern TF_PesquisaGlobal5* F_PesquisaGlobal5;
