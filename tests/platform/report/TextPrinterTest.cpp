// The dot-matrix device: texts placed by line and column, accents removed, and the raw
// bytes with the printer's codes and a form feed per page.
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "ReportFixtures.h"
#include "support/DecodificaMatricial.h"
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
  int folhas = 0;
  teste::DecodificaMatricial(raw, &folhas);
  EXPECT_EQ(folhas, 2);
  // Each text at its place by absolute position (sixtieths of an inch); expanded between ESC W 1
  // and ESC W 0; condensed and elite texts followed by the page's pitch again.
  EXPECT_TRUE(raw.contains(QByteArray("\x1b$\x90\x00\x1bW\x01" "Expedicao - Romaneio: 1\x1bW\x00", 33)));
  EXPECT_TRUE(raw.contains(QByteArray("\x1b$\x06\x00" "Acucar\x1b$\x36\x00\x1bP\x0f" "Pecas\x1bP\x12\r\n", 27)));
  const QByteArray segunda = raw.mid(raw.indexOf("\r\n\f") + 3);
  EXPECT_EQ(segunda.count("\r\n"), 63);
  EXPECT_TRUE(segunda.contains(QByteArray("\x1b$\xb6\x01\x1bM\x12Pag: 2\x1bP\x12\r\n", 18)));
}

// Where each text lands on the paper, read back from the bytes, and what the page gets when
// texts meet: column c at (c - 1)/P inch, characters 1/P (2/P expanded, 1/12, 1/17) wide, the
// earlier text cut where the later begins.
TEST(TextPrinter, EachTextLandsAtItsColumnOfThePagesPitch) {
  struct Texto {
    int coluna;
    const char* texto;
    TextFont fonte;
  };
  const struct {
    const char* caso;
    int cpi;
    QByteArray pitch;
    std::vector<Texto> textos;
    std::vector<std::pair<const char*, double>> esperado;  // text → inches from the margin
  } casos[] = {
      {"17 cpi, normal after condensed", 17, QByteArray("\x1bP\x0f"),
       {{5, "CARNE", TextFont::Comp17}, {20, "kg", TextFont::Normal}, {30, "X", TextFont::Normal}},
       {{"CARNE", 4.0 / 17}, {"kg", 19.0 / 17}, {"X", 29.0 / 17}}},
      {"20 cpi, after elite and expanded", 20, QByteArray("\x1bM\x0f"),
       {{1, "ABC", TextFont::Comp12}, {10, "EXP", TextFont::Expandido}, {20, "Z", TextFont::Normal},
        {113, "4 GRAUS", TextFont::Normal}},
       {{"ABC", 0}, {"EXP", 9.0 / 20}, {"Z", 19.0 / 20}, {"4 GRAUS", 5.6}}},
      {"10 cpi", 10, QByteArray("\x1bP"), {{74, "Pag: 1", TextFont::Normal}}, {{"Pag: 1", 7.3}}},
      {"12 cpi", 12, QByteArray("\x1bM"), {{13, "doze", TextFont::Comp17}}, {{"doze", 1.0}}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    TextPrinter p;
    p.SetPage(20, 140);
    p.SetPitch(c.cpi, 6);
    p.Open();
    for (const Texto& t : c.textos) p.Print(2, t.coluna, QString::fromLatin1(t.texto), t.fonte);
    p.Close();
    const QByteArray raw = p.Raw();
    EXPECT_EQ(raw.mid(7, c.pitch.size()), c.pitch);
    const auto papel = teste::DecodificaMatricial(raw);
    for (const auto& [texto, polegadas] : c.esperado) {
      const teste::TextoNoPapel* t = teste::AchaNoPapel(papel, QString::fromLatin1(texto), 2);
      ASSERT_NE(t, nullptr) << texto;
      EXPECT_NEAR(t->polegada, polegadas, 0.5 / c.cpi) << texto;
      EXPECT_EQ(t->texto, QString::fromLatin1(texto));
    }
  }
}

TEST(TextPrinter, ATextIsCutWhereTheNextOneBeginsOnPaperAndOnThePage) {
  TextPrinter p;
  p.SetPage(30, 140);
  p.SetPitch(20, 6);
  p.Open();
  p.Print(26, 103, QStringLiteral("Frigorifico Boi Dourado S.A."), TextFont::Normal);
  p.Print(26, 95, QStringLiteral("Casa de Carnes Sao Bento MErado S.A."), TextFont::Normal);
  p.Print(27, 1, QStringLiteral("antes"), TextFont::Normal);
  p.Print(27, 1, QStringLiteral("depois"), TextFont::Normal);  // the later of one place stays
  p.Print(28, 10, QStringLiteral("Total(Unidades)"), TextFont::Comp17);
  p.Print(28, 30, QStringLiteral("12"), TextFont::Normal);
  p.Close();
  const QStringList l = p.PageLines(0);
  EXPECT_EQ(l[25], QString(94, u' ') + QStringLiteral("Casa de Frigorifico Boi Dourado S.A."));
  EXPECT_EQ(l[26], QStringLiteral("depois"));
  const auto papel = teste::DecodificaMatricial(p.Raw());
  const teste::TextoNoPapel* a = teste::AchaNoPapel(papel, QStringLiteral("Casa de"), 26);
  const teste::TextoNoPapel* b = teste::AchaNoPapel(papel, QStringLiteral("Frigorifico"), 26);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->texto, QStringLiteral("Casa de "));
  EXPECT_NEAR(a->polegada, 94.0 / 20, 0.025);
  EXPECT_EQ(b->texto, QStringLiteral("Frigorifico Boi Dourado S.A."));
  EXPECT_NEAR(b->polegada, 102.0 / 20, 0.025);
  EXPECT_EQ(teste::AchaNoPapel(papel, QStringLiteral("antes")), nullptr);
  // 20 columns at 20 cpi hold 17 characters at 17 cpi: the condensed title shows whole.
  EXPECT_EQ(p.PlacedLine(0, 28).front().text, QStringLiteral("Total(Unidades)"));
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
