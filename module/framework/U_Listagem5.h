#pragma once
// The newer listing of a grid. The toolkit's table and banded views are the same grid
// class here, so the kind of grid is said by the caller: a database grid and a table view
// print every column (hidden ones too), a banded view only its visible columns.
#include "module/framework/U_Relatorio_Default5.h"

class TDBGrid;

enum class TListagemGrid { DBGrid, TableView, BandedView };

class TF_Listagem5 : public TF_Relatorio_Default5 {
public:
  explicit TF_Listagem5(TComponent* AOwner = nullptr);
  QString ClassName() const override { return QStringLiteral("TF_Listagem5"); }

  // Captions and data right-aligned for the numeric field types (for the toolkit's views
  // also texts and dates), left-aligned otherwise.
  void CriaRelatorio(TDBGrid* Grid, TListagemGrid kind = TListagemGrid::DBGrid);

  rpt::Band& ColumnHeaderBand1();
  rpt::Band& DetailBand1();
};
