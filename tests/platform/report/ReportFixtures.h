#pragma once
// Reports and rows shared by the report tests.

#include <QString>
#include <memory>

#include "platform/report/Report.h"
#include "platform/report/RowSource.h"
#include "platform/rtl/DateTime.h"

#include <ostream>

// Readable QString values in failure messages.
#include "support/QStringPrint.h"

namespace rpt::testing {

inline TDateTime PrintClock() { return EncodeDateTime(2026, 12, 15, 10, 30, 0, 0); }

// Rows: CODIGO (integer), NOME (string), VALOR (float, mask "#,##0.00"), EMISSAO (date).
inline std::unique_ptr<TableRowSource> Invoices(int count) {
  auto rows = std::make_unique<TableRowSource>(std::vector<TableRowSource::Column>{
      {"CODIGO", FieldKind::Integer, "Código"},
      {"NOME", FieldKind::String, "Fornecedor"},
      {"VALOR", FieldKind::Float, "Valor", "#,##0.00"},
      {"EMISSAO", FieldKind::Date, "Emissão"}});
  for (int i = 1; i <= count; ++i)
    rows->AddRow({i, QStringLiteral("Fornecedor %1").arg(i), 1000.5 * i,
                  EncodeDate(2026, 1, 1 + (i % 28))});
  return rows;
}

// The module's page frame: logo and title on top, product line, issue time and page below.
inline void AddPageFrame(Report& r, const QString& title) {
  r.page = PageSetup::A4();
  r.title = title;
  Band& header = r.AddBand(BandKind::PageHeader, "QRBand2", 40);
  Element& t = header.AddLabel("QRLabel1", title, 120, 8, 500, 24);
  t.font.size = 14;
  t.font.bold = true;
  Band& footer = r.AddBand(BandKind::PageFooter, "QRBand4", 20);
  footer.AddLabel("QRLabel4", "TAVRO - Sistemas Corporativos", 0, 2, 250);
  footer.AddSys("QRSysData1", SysKind::DateTime, "Emissão: ", 330, 2, 200);
  footer.AddSys("QRSysData2", SysKind::PageNumber, "Página ", 600, 2, 100);
}

}  // namespace rpt::testing
