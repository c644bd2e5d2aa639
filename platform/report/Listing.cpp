/*
 * Places each column at the right end of the header band, measures it against the page, and then
 * keeps it, turns the page or takes the column out again.
 */
#include "platform/report/Listing.h"

#include <cmath>

namespace rpt {

ListingResult AddListingColumns(Report& report, Band& header, Band& detail,
                                const std::vector<ListingColumn>& columns,
                                const std::vector<QString>& moveOnLandscape) {
  ListingResult out;
  int n = 0;
  for (const ListingColumn& c : columns) {
    // Counts dropped columns too: if column 2 is dropped, the next is still named QRLabelCol3.
    ++n;
    const double left = header.Elements().empty() ? 1 : header.RightmostEdge() + 10;
    const QString labelName = QStringLiteral("QRLabelCol%1").arg(n);
    const QString textName = QStringLiteral("QRDBTextCol%1").arg(n);

    Element& label = header.AddLabel(labelName, c.caption, left, 1, c.width);
    label.font.bold = true;
    label.align = c.captionAlign;
    Element& text = detail.AddField(textName, c.field, left, 1, c.width);
    text.align = c.dataAlign;

    const double right = left + c.width;
    if (right > report.page.BandWidth() && report.page.orientation == Orientation::Portrait) {
      // BandWidth() follows the orientation, so the old width must be read before the turn.
      const double before = report.page.BandWidth();
      report.page.orientation = Orientation::Landscape;
      out.turnedLandscape = true;
      // The designer works in whole units; the page gains its width difference, truncated.
      const double gained = std::floor(report.page.BandWidth() - before);
      for (const QString& name : moveOnLandscape)
        if (Element* e = report.FindElement(name)) e->left += gained;
    }
    // Measured again after a possible turn. Removing both elements frees their space, so a
    // narrower later column can still fit.
    if (right > report.page.BandWidth()) {
      header.Remove(labelName);
      detail.Remove(textName);
      out.dropped.push_back(c.field);
      continue;
    }
    out.placed.push_back(c.field);
  }
  return out;
}

}  // namespace rpt
