// The report over a dataset: the fields' own display texts, labels and blob bytes.
#ifdef TAVRO_REPORT_HAVE_DATA

#include <gtest/gtest.h>

#include "ReportFixtures.h"
#include "platform/report/DataSetRowSource.h"
#include "platform/report/Layout.h"

using namespace rpt;

namespace {

// Rows go in through the public editing calls and are then settled, so they read as fetched.
class RowsInMemory : public TDataSet {
 public:
  // Cached updates keep the posted rows in memory, so no server is needed.
  RowsInMemory() { SetCachedUpdates(true); }
  void Load() {
    Open();
    for (int i = 1; i <= 3; ++i) {
      // Row 2 is 2, 3001.0, the four bytes plus the digit 2, and Fornecedor 2. Latin-1 maps each
      // byte to one character, so 0x89 survives the trip through a string.
      Variant row[] = {i, i * 1500.5, QString::fromLatin1(QByteArray("\x89PNG", 4) + char('0' + i)),
                       QStringLiteral("Fornecedor %1").arg(i)};
      Append();
      for (int c = 0; c < 4; ++c) Fields()[c]->SetValue(row[c]);
      Post();
    }
    CommitUpdates();
    First();
  }

 protected:
  // The order here must match row[] in Load, which fills the fields by index.
  void openCursor() override {
    defineColumns({{"NUMERO", ftInteger}, {"VALOR", ftFloat}, {"LOGO", ftBlob}, {"NOME", ftString, 40}});
  }
};

TEST(DataSetRowSource, ReportReadsTheDatasetsFieldsFromItsFirstRow) {
  RowsInMemory ds;
  ds.Load();
  ds.FieldByName("VALOR")->SetDisplayFormat("#,##0.00");
  ds.FieldByName("NOME")->SetDisplayLabel("Fornecedor");
  // Leaves the dataset on its last row, so three printed values prove that the report goes back to
  // the first.
  ds.Last();
  DataSetRowSource rows(ds);
  EXPECT_EQ(rows.FieldType(0), FieldKind::Integer);
  EXPECT_EQ(rows.FieldType(2), FieldKind::Blob);
  EXPECT_EQ(rows.DisplayLabel(3), "Fornecedor");

  Report r;
  Band& d = r.AddBand(BandKind::Detail, "D", 17);
  // Named in lower case on purpose of the lookup: it must still find VALOR.
  d.AddField("Valor", "valor", 0, 0, 100);
  Element img;
  img.kind = ElementKind::Image;
  img.name = "Logo";
  img.field = "LOGO";
  d.Add(img);
  const Document doc = LayoutReport(r, &rows, {rpt::testing::PrintClock()});
  const auto values = doc.pages[0].ItemsOf("Valor");
  ASSERT_EQ(values.size(), 3u);
  EXPECT_EQ(values[0]->text, "1.500,50");
  EXPECT_EQ(values[2]->text, "4.501,50");
  EXPECT_EQ(doc.pages[0].ItemsOf("Logo")[1]->picture, QByteArray("\x89PNG" "2", 5));
  // The report moves the dataset's own cursor and leaves it at the end.
  EXPECT_TRUE(ds.Eof());
}

}  // namespace

#endif
