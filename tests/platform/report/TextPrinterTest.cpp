// The dot-matrix device: texts placed by line and column, accents removed, and the raw
// bytes with the printer's codes and a form feed per page.
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "ReportFixtures.h"
#include "platform/report/TextPrinter.h"

using namespace rpt;

namespace {

TEST(TextPrinter, PagesAsTheyPrintAndAsThePreviewShowsThem) {
  TextPrinter p;
  p.SetPage(66, 80);
  p.SetPitch(10, 6);
  p.Open();
  p.Print(3, 25, QStringLiteral("Expedição - Romaneio: 1"), TextFont::Expandido);
  p.Print(4, 2, QStringLiteral("Açúcar"), TextFont::Normal);
  p.Print(4, 10, QStringLiteral("Peças"), TextFont::Comp17);
  p.Print(67, 1, QStringLiteral("fora"), TextFont::Normal);  // outside the page: left out
  p.NewPage();
  p.Print(63, 74, QStringLiteral("Pag: 2"), TextFont::Comp12);
  p.Close();
  ASSERT_EQ(p.PageCount(), 2);
  const QStringList l = p.PageLines(0);
  ASSERT_EQ(l.size(), 4);
  EXPECT_EQ(l[2], QString(24, u' ') + QStringLiteral("Expedicao - Romaneio: 1"));
  EXPECT_EQ(l[3], QStringLiteral(" Acucar  Pecas"));

  const QByteArray raw = p.Raw();
  EXPECT_TRUE(raw.startsWith(QByteArray("\x1b@\x1b" "2\x1b" "C\x42\x1bP", 9)));
  EXPECT_EQ(raw.count('\f'), 2);
  // Expanded between ESC W 1 and ESC W 0; condensed between SI and DC2; elite between ESC M
  // and ESC P; blanks up to each column in the page's pitch.
  EXPECT_TRUE(raw.contains(QByteArray(24, ' ') + "\x1bW\x01" "Expedicao - Romaneio: 1\x1bW" + char(0)));
  EXPECT_TRUE(raw.contains(" Acucar  \x0fPecas\x12\r\n"));
  const QList<QByteArray> folhas = raw.split('\f');
  EXPECT_EQ(folhas[1].count("\r\n"), 63);
  EXPECT_TRUE(folhas[1].contains(QByteArray(73, ' ') + "\x1bMPag: 2\x1bP\r\n"));
}

TEST(TextPrinter, RemovesAccentsAndWhatThePrinterCannotShow) {
  const struct {
    const char* de;
    const char* para;
  } casos[] = {{"Ação Ñandú", "Acao Nandu"}, {"Nº 1ª", "No 1a"}, {"€ 5", "? 5"}, {"ÂÊÎÔÛ àèìòù", "AEIOU aeiou"}};
  for (const auto& c : casos) EXPECT_EQ(TextPrinter::RemoveAccents(QString::fromUtf8(c.de)), QString::fromUtf8(c.para));
}

TEST(TextPrinter, SendsTheBytesToAFileOrTellsWhy) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("lpt.prn"));
  QString erro;
  ASSERT_TRUE(SendRaw(QByteArray("abc\f"), path, &erro)) << erro.toStdString();
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("abc\f"));
  EXPECT_FALSE(SendRaw(QByteArray("x"), dir.filePath(QStringLiteral("nao/existe/lpt.prn")), &erro));
  EXPECT_TRUE(erro.startsWith(QStringLiteral("Não foi possível gravar em "))) << erro.toStdString();
  EXPECT_FALSE(SendRaw(QByteArray("x"), QStringLiteral("cups:"), &erro));
  EXPECT_EQ(erro, QStringLiteral("Fila de impressão não informada."));
}

}  // namespace
