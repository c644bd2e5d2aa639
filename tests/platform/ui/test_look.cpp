// Colours as the screens write them and as Qt paints them, and the sample form as a picture.
#include "SampleForm.h"

#include "platform/ui/ComCtrls.h"
#include "platform/ui/testing/UiTest.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPalette>
#include <gtest/gtest.h>

namespace {

// QColor::rgb() puts 0xFF in the alpha byte, so the mask brings the value down to the 24 bits of
// the expected 0xRRGGBB constants.
std::uint32_t paletteRgb(QPalette::ColorRole role) { return QApplication::palette().color(role).rgb() & 0xFFFFFF; }

TEST(Colours, BlueGreenRedValuesAndSystemColours) {
  struct Case {
    TColor color;
    std::uint32_t rgb;
  };
  // A TColor holds blue in its high byte and red in its low one, the reverse of the expected
  // value: 0x6A240A is blue 6A, green 24, red 0A, so it converts to 0x0A246A, the same as RGB(10,
  // 36, 106).
  const Case fixed[] = {
      {0xAEFFFF, 0xFFFFAE},  // the released-value yellow, RGB(255,255,174)
      {0x6A240A, 0x0A246A},  // the selected-row blue
      {clWhite, 0xFFFFFF}, {clBlack, 0x000000}, {clRed, 0xFF0000}, {clGray, 0x808080},
      {clNavy, 0x000080},  {RGB(10, 36, 106), 0x0A246A},
  };
  for (const auto& c : fixed) EXPECT_EQ(ColorToRGB(c.color), c.rgb) << std::hex << c.color;

  struct SysCase {
    TColor color;
    QPalette::ColorRole role;
  };
  // System colours are compared with the live application palette instead of fixed numbers, so the
  // test holds under whatever theme it runs.
  const SysCase system[] = {
      {clMenu, QPalette::Window}, {clBtnFace, QPalette::Button}, {clWindow, QPalette::Base},
      {clWindowText, QPalette::Text}, {clHighlight, QPalette::Highlight}, {clInactiveBorder, QPalette::Midlight},
  };
  for (const auto& c : system) EXPECT_EQ(ColorToRGB(c.color), paletteRgb(c.role)) << std::hex << c.color;
  // The read-only colour must be told apart from the editable white.
  EXPECT_NE(ColorToRGB(clMenu), ColorToRGB(clWhite));
}

TEST(Colours, NamesAsTheDatabaseReturnsThem) {
  struct Case {
    const char* name;
    TColor color;
  };
  // The forms covered are names in either case, hexadecimal after a dollar sign in TColor's byte
  // order, and plain decimal; text that is none of these gives clDefault.
  const Case cases[] = {{"clRed", clRed}, {"CLBLUE", clBlue}, {"clBtnFace", clBtnFace},
                        {"$AEFFFF", 0xAEFFFF}, {"255", 255}, {"não é cor", clDefault}};
  for (const auto& c : cases) EXPECT_EQ(StringToColor(QString::fromUtf8(c.name)), c.color) << c.name;
}

TEST(Look, SampleFormPaintsItsColoursAndIsSavedAsPng) {
  TF_Amostra f;
  f.E_Nome->SetColor(clMenu);
  ui::testing::showForm(f);
  const QString path = QDir::current().absoluteFilePath(QStringLiteral("sample_form.png"));
  // The picture is read back from this file, so a failed save ends the test here.
  ASSERT_TRUE(GrabToPng(f, path));
  const QImage shot(path);
  ASSERT_FALSE(shot.isNull());
  // The saved image is in device pixels while the widget's size is logical, hence the ratio.
  EXPECT_EQ(shot.size(), f.Widget()->size() * f.Widget()->devicePixelRatio());
  // Samples 6 pixels in from the control's right edge at half its height, so a 100 by 20 control
  // is read at (94, 10) of its own area, then mapped to the form.
  auto pixel = [&](TControl* c) {
    const QPoint p = c->Widget()->mapTo(f.Widget(), QPoint(c->Width() - 6, c->Height() / 2));
    return shot.pixel(p) & 0xFFFFFF;
  };
  EXPECT_EQ(pixel(f.E_Valor), 0xFFFFAEu);
  EXPECT_EQ(pixel(f.E_Nome), ColorToRGB(clMenu));
  EXPECT_EQ(pixel(f.E_Codigo), ColorToRGB(clWindow));
  EXPECT_EQ(pixel(f.Panel_ToolBar), 0xFFFFFFu);
  EXPECT_EQ(f.Panel_ToolBar->Width(), f.Width());  // aligned to the top, full width
}

}  // namespace

namespace {

// A divider of a tool bar draws its etched line in the middle of the gap; a separator is the
// gap alone.
TEST(Look, ToolBarDividerDrawsALineAndSeparatorDoesNot) {
  TForm f;
  f.SetBounds(0, 0, 200, 60);
  auto* barra = new TToolBar(&f);
  barra->SetParent(&f);
  barra->SetButtonHeight(22);
  auto* divisor = new TToolButton(&f);
  divisor->SetParent(barra);
  divisor->SetStyle(tbsDivider);
  auto* separador = new TToolButton(&f);
  separador->SetParent(barra);
  separador->SetStyle(tbsSeparator);
  ui::testing::showForm(f);
  const QImage shot = f.Widget()->grab().toImage();
  // Counts the rows, leaving out 4 at each end, where either of the two middle columns differs
  // from the background. An 8-pixel-wide button is read at columns 3 and 4; one 22 pixels high has
  // 14 rows tested, so more than 8 means a line over most of it.
  const auto coluna = [&](TControl* c) {
    int diferentes = 0;
    const QPoint meio = c->Widget()->mapTo(f.Widget(), QPoint(c->Widget()->width() / 2 - 1, 0));
    // The background is taken from the control's own left edge at half height, so no theme colour
    // is assumed.
    const QRgb fundo = shot.pixel(c->Widget()->mapTo(f.Widget(), QPoint(0, c->Widget()->height() / 2)));
    for (int y = 4; y < c->Widget()->height() - 4; ++y)
      if (shot.pixel(meio.x(), meio.y() + y) != fundo || shot.pixel(meio.x() + 1, meio.y() + y) != fundo) ++diferentes;
    return diferentes;
  };
  EXPECT_GT(coluna(divisor), 8);
  EXPECT_EQ(coluna(separador), 0);
}

}  // namespace
