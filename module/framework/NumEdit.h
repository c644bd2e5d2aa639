#pragma once
// The edit for amounts: the plain number while focused (with the keys filtered), the value
// formatted with thousands separators and fixed decimals while not. Screens use Value.
#include "platform/ui/StdCtrls.h"

#include <cstdint>
#include <memory>

class TNumEdit : public TCustomEdit {
public:
  explicit TNumEdit(TComponent* AOwner = nullptr);
  ~TNumEdit() override;
  QString ClassName() const override { return QStringLiteral("TNumEdit"); }

  // The text reduced to its digits and first decimal separator; a leading "-" makes it negative.
  double Value() const;
  // Fixed format with Decimals digits, no separators; all text selected when focused.
  void SetValue(double v);
  std::uint8_t Decimals() const { return decimals_; }
  void SetDecimals(std::uint8_t d);
  TAlignment Alignment() const { return TCustomEdit::Alignment(); }
  void SetAlignment(TAlignment a);
  bool ShowSeparator() const { return showSeparator_; }
  void SetShowSeparator(bool v);
  // Both 0: no range. Once either is set, both bounds apply.
  double MinValue() const { return minValue_; }
  void SetMinValue(double v) { minValue_ = v; }
  double MaxValue() const { return maxValue_; }
  void SetMaxValue(double v) { maxValue_ = v; }

  // What the control shows now: the text while focused, the formatted value otherwise.
  QString DisplayText() const;

  // Raised on leaving with a value out of range; the focus stays (a beep when unassigned).
  TNotifyEvent OnOutOfRange;

  void DoEnter() override;
  void DoExit() override;
  void KeyPressed(char16_t& key) override;

private:
  class Painter;
  QString Fixed(double v) const;
  bool OutOfRange() const;
  // Replaces the text as typing would (OnChange, Modified) and puts the caret at `caret`.
  void Retype(const QString& text, int caret);

  std::unique_ptr<Painter> painter_;
  std::uint8_t decimals_ = 2;
  bool showSeparator_ = true;
  double minValue_ = 0;
  double maxValue_ = 0;
};
