#pragma once
// A grid printed as it is shown: one column of the listing per visible grid column, the
// titles in the column header, the rows below. Too wide for portrait turns landscape;
// what still does not fit is left out.
#include "module/framework/U_Relatorio_Default.h"

class TDBGrid;

class TF_Listagem : public TF_Relatorio_Default {
public:
  explicit TF_Listagem(TComponent* AOwner = nullptr);
  QString ClassName() const override { return QStringLiteral("TF_Listagem"); }

  // Takes the grid's dataset and its visible columns with their own alignments; a grid
  // without a dataset leaves the report empty.
  void CriaRelatorio(TDBGrid* Grid);

  rpt::Band& ColumnHeaderBand1();
  rpt::Band& DetailBand1();
};
