/*
 * Turns an on-screen grid into a printed listing. The constructor gives the report its two bands;
 * CriaRelatorio then binds the grid's dataset and passes the visible columns, with their widths
 * and alignments, to the shared listing builder, which works on those bands.
 */
#include "module/framework/U_Listagem.h"

#include "platform/data/DB.h"
#include "platform/report/Listing.h"
#include "platform/report/Report.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"

namespace {

rpt::Align AlignOf(TAlignment a) {
  switch (a) {
    case taRightJustify: return rpt::Align::Right;
    case taCenter: return rpt::Align::Center;
    default: return rpt::Align::Left;
  }
}

}  // namespace

TF_Listagem::TF_Listagem(TComponent* AOwner) : TF_Relatorio_Default(AOwner) {
  SetName(QStringLiteral("F_Listagem"));
  QuickRep().AddBand(rpt::BandKind::ColumnHeader, QStringLiteral("ColumnHeaderBand1"), 20);
  QuickRep().AddBand(rpt::BandKind::Detail, QStringLiteral("DetailBand1"), 17);
}

rpt::Band& TF_Listagem::ColumnHeaderBand1() { return *QuickRep().FindBand(QStringLiteral("ColumnHeaderBand1")); }
rpt::Band& TF_Listagem::DetailBand1() { return *QuickRep().FindBand(QStringLiteral("DetailBand1")); }

void TF_Listagem::CriaRelatorio(TDBGrid* Grid) {
  TDataSet* ds = Grid ? Grid->DataSet() : nullptr;
  SetDataSet(ds);
  // SetDataSet has already run with null here, so the report is not left on the dataset of an
  // earlier call.
  if (!ds) return;
  std::vector<rpt::ListingColumn> columns;
  TColumns* cols = Grid->Columns();
  for (int i = 0; i < cols->Count(); ++i) {
    TColumn* c = cols->Items(i);
    if (!c->Visible()) continue;
    // Title and data keep separate alignments, so a centred title can stand over right-aligned
    // numbers.
    columns.push_back({c->Title()->Caption(), c->FieldName(), double(c->Width()),
                       AlignOf(c->Title()->Alignment()), AlignOf(c->Alignment())});
  }
  rpt::AddListingColumns(QuickRep(), ColumnHeaderBand1(), DetailBand1(), columns,
                         {QStringLiteral("QRLabel5"), QStringLiteral("QRSysData1"), QStringLiteral("QRLabel6"),
                          QStringLiteral("QRSysData2")});
}
