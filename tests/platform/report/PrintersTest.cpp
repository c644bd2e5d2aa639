/*
 * Exercises printing without a real printer: one test puts its own printer list and print sink
 * behind the library's global hooks and prints through them. The other turns raw bytes into QR
 * modules and then into an image, checking size, white border and empty input.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "platform/report/Barcode.h"
#include "platform/report/Layout.h"
#include "platform/report/Printers.h"
#include "platform/report/Render.h"

namespace {

TEST(Printers, ListaESaidaPostasPeloTeste) {
  const rpt::PrinterList lista = rpt::SetPrinterList([] { return QStringList{"A", "B PDF"}; });
  EXPECT_EQ(rpt::InstalledPrinters(), (QStringList{"A", "B PDF"}));
  QStringList impressas;
  const rpt::PrintSink sink = rpt::SetPrintSink([&](const rpt::Document& d, const QString& nome, int copias, QString*) {
    impressas << QStringLiteral("%1 x%2 %3").arg(nome).arg(copias).arg(d.PageCount());
    return nome != "falha";
  });
  rpt::Document doc;
  doc.pages.resize(2);
  EXPECT_TRUE(rpt::PrintDocument(doc, QString("B PDF"), 3));
  EXPECT_FALSE(rpt::PrintDocument(doc, QString("falha")));
  EXPECT_EQ(impressas, (QStringList{"B PDF x3 2", "falha x1 2"}));
  // The setters return the hook they replace. Unless it is put back, a later print would call a
  // lambda whose captured impressas no longer exists.
  rpt::SetPrintSink(sink);
  rpt::SetPrinterList(lista);
  EXPECT_EQ(rpt::CurrentPrintSink(), nullptr);
}

TEST(Printers, QrDeBytesComMargem) {
  const QByteArray bytes = QByteArray("\xEF\xBB\xBF") + QString::fromUtf8("ação").toUtf8();
  const rpt::BarcodeModules m = rpt::EncodeQrBytes(bytes);
  ASSERT_TRUE(m.Ok());
  EXPECT_EQ(m.columns, 21);  // version 1
  const QImage img = rpt::ModulesImage(m, 1);
  // 21 modules at one pixel each, plus a one-pixel margin on both sides, make 23.
  ASSERT_EQ(img.size(), QSize(23, 23));
  for (int i = 0; i < 23; ++i) {
    EXPECT_EQ(img.pixelColor(i, 0), Qt::white);
    EXPECT_EQ(img.pixelColor(0, i), Qt::white);
  }
  EXPECT_EQ(img.pixelColor(1, 1), Qt::black);  // the finder pattern's corner
  EXPECT_FALSE(rpt::EncodeQrBytes({}).Ok());
  EXPECT_TRUE(rpt::ModulesImage(rpt::EncodeQrBytes({}), 1).isNull());
}

}  // namespace
