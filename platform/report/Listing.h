#pragma once
// Columns of a grid turned into a listing: a caption in the column-header band and a field
// text under it in the detail band, side by side. A page that gets too narrow turns to
// landscape once; columns that still do not fit are left out.

#include <QString>
#include <vector>

#include "platform/report/Report.h"

namespace rpt {

struct ListingColumn {
  QString caption;
  QString field;
  double width = 64;  // units
  Align captionAlign = Align::Left;
  Align dataAlign = Align::Left;
};

struct ListingResult {
  std::vector<QString> placed;   // fields laid out, in order
  std::vector<QString> dropped;  // fields that did not fit even on a landscape page
  bool turnedLandscape = false;
};

// Adds the columns to `header` and `detail` of `report`. Each caption is bold, placed 10
// units to the right of the header band's rightmost element (at 1 in an empty band); its
// field text has the same left and width. When turning landscape, the elements named in
// `moveOnLandscape` move right by the width the page gained.
ListingResult AddListingColumns(Report& report, Band& header, Band& detail,
                                const std::vector<ListingColumn>& columns,
                                const std::vector<QString>& moveOnLandscape = {});

}  // namespace rpt
