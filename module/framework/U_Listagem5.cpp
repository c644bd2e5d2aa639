/*
 * Prints a grid as a listing whose alignments come from the dataset's field types instead of the
 * grid's own column settings. CriaRelatorio looks up the field of each column to print and hands
 * captions, widths and alignments to the shared listing builder, which works on the two bands made
 * by the constructor.
 */
#include "module/framework/U_Listagem5.h"

#include "platform/data/DB.h"
#include "platform/report/Listing.h"
#include "platform/report/Report.h"
#include "platform/ui/DBGrids.h"

namespace {

bool RightAligned(TFieldType t, TListagemGrid kind) {
  switch (t) {
    case ftSmallint: case ftInteger: case ftWord: case ftFloat: case ftCurrency: case ftBCD:
    case ftLargeint:
      return true;
    case ftString: case ftDateTime:
      return kind != TListagemGrid::DBGrid;
    default:
      return false;
  }
}

}  // namespace

TF_Listagem5::TF_Listagem5(TComponent* AOwner) : TF_Relatorio_Default5(AOwner) {
  SetName(QStringLiteral("F_Listagem5"));
  QuickRep().AddBand(rpt::BandKind::Detail, QStringLiteral("DetailBand1"), 17);
  QuickRep().AddBand(rpt::BandKind::ColumnHeader, QStringLiteral("ColumnHeaderBand1"), 20);
}

rpt::Band& TF_Listagem5::ColumnHeaderBand1() { return *QuickRep().FindBand(QStringLiteral("ColumnHeaderBand1")); }
rpt::Band& TF_Listagem5::DetailBand1() { return *QuickRep().FindBand(QStringLiteral("DetailBand1")); }

void TF_Listagem5::CriaRelatorio(TDBGrid* Grid, TListagemGrid kind) {
  TDataSet* ds = Grid ? Grid->DataSet() : nullptr;
  SetDataSet(ds);
  if (!ds) return;
  std::vector<rpt::ListingColumn> columns;
  TColumns* cols = Grid->Columns();
  for (int i = 0; i < cols->Count(); ++i) {
    TColumn* c = cols->Items(i);
    if (kind == TListagemGrid::BandedView && !c->Visible()) continue;
    TField* f = ds->FindField(c->FieldName());
    // A column whose field is not in the dataset is still printed, left-aligned and under its grid
    // title.
    const rpt::Align a = f && RightAligned(f->DataType(), kind) ? rpt::Align::Right : rpt::Align::Left;
    // An empty title falls back to the field's display label; without a field the caption stays
    // empty.
    const QString caption = c->Title()->Caption().isEmpty() && f ? f->DisplayLabel() : c->Title()->Caption();
    columns.push_back({caption, c->FieldName(), double(c->Width()), a, a});
  }
  rpt::AddListingColumns(QuickRep(), ColumnHeaderBand1(), DetailBand1(), columns,
                         {QStringLiteral("QRLabel5"), QStringLiteral("QRSysData1"), QStringLiteral("QRLabel6"),
                          QStringLiteral("QRSysData2")});
}
