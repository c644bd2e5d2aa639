#pragma once
// Colours, fonts and alignment as the screens write them.
#include <QString>
#include <cstdint>
// TAlignment (left, right, centre) is shared with the dataset fields.
#include "platform/data/DB.h"
#include <functional>

// A colour in the platform's blue-green-red order ($BBGGRR); values with the high byte
// $FF are system colours resolved from the application's palette when painted.
using TColor = std::int32_t;

constexpr TColor RGB(int r, int g, int b) { return TColor((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16)); }

constexpr TColor clSystemColor = TColor(0xFF000000u);
constexpr TColor sysColor(int index) { return TColor(0xFF000000u | unsigned(index)); }

constexpr TColor clBlack = 0x000000, clMaroon = 0x000080, clGreen = 0x008000, clOlive = 0x008080,
                 clNavy = 0x800000, clPurple = 0x800080, clTeal = 0x808000, clGray = 0x808080,
                 clSilver = 0xC0C0C0, clRed = 0x0000FF, clLime = 0x00FF00, clYellow = 0x00FFFF,
                 clBlue = 0xFF0000, clFuchsia = 0xFF00FF, clAqua = 0xFFFF00, clWhite = 0xFFFFFF,
                 clMoneyGreen = 0xC0DCC0, clSkyBlue = 0xF0CAA6, clCream = 0xF0FBFF,
                 clMedGray = 0xA4A0A0, clLtGray = 0xC0C0C0, clDkGray = 0x808080;
constexpr TColor clNone = 0x1FFFFFFF, clDefault = 0x20000000;

constexpr TColor clScrollBar = sysColor(0), clBackground = sysColor(1), clActiveCaption = sysColor(2),
                 clInactiveCaption = sysColor(3), clMenu = sysColor(4), clWindow = sysColor(5),
                 clWindowFrame = sysColor(6), clMenuText = sysColor(7), clWindowText = sysColor(8),
                 clCaptionText = sysColor(9), clActiveBorder = sysColor(10),
                 clInactiveBorder = sysColor(11), clAppWorkSpace = sysColor(12),
                 clHighlight = sysColor(13), clHighlightText = sysColor(14), clBtnFace = sysColor(15),
                 clBtnShadow = sysColor(16), clGrayText = sysColor(17), clBtnText = sysColor(18),
                 clInactiveCaptionText = sysColor(19), clBtnHighlight = sysColor(20),
                 cl3DDkShadow = sysColor(21), cl3DLight = sysColor(22), clInfoText = sysColor(23),
                 clInfoBk = sysColor(24), clHotLight = sysColor(26),
                 clGradientActiveCaption = sysColor(27), clGradientInactiveCaption = sysColor(28),
                 clMenuHighlight = sysColor(29), clMenuBar = sysColor(30);

// The colour as Qt paints it: 0xRRGGBB (system colours from the current palette).
std::uint32_t ColorToRGB(TColor color);
// A colour name as the platform writes it ("clRed", "clBtnFace", "$0000FF", decimal);
// unknown names give clDefault.
TColor StringToColor(const QString& name);

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = unsigned;

// A control's font; every change is handed to the owner so the widget repaints.
class TFont {
public:
  TColor Color() const { return color_; }
  void SetColor(TColor c) { color_ = c; changed(); }
  TFontStyles Style() const { return style_; }
  void SetStyle(TFontStyles s) { style_ = s; changed(); }
  int Size() const { return size_; }
  void SetSize(int s) { size_ = s; changed(); }
  QString Name() const { return name_; }
  void SetName(const QString& n) { name_ = n; changed(); }
  void Assign(const TFont& other) {
    color_ = other.color_; style_ = other.style_; size_ = other.size_; name_ = other.name_; changed();
  }
  std::function<void()> OnChange;

private:
  void changed() { if (OnChange) OnChange(); }
  TColor color_ = clWindowText;
  TFontStyles style_ = 0;
  int size_ = 0;  // 0: the widget's default size
  QString name_;
};

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
