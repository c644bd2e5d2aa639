#pragma once
// Bitmap buttons and the flat speed buttons of the toolbars.
#include "platform/ui/StdCtrls.h"

enum TBitBtnKind { bkCustom, bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose, bkAbort, bkRetry, bkIgnore, bkAll };

class TBitBtn : public TButton {
public:
  explicit TBitBtn(TComponent* AOwner = nullptr);
  TBitBtnKind Kind() const { return kind_; }
  // A kind sets the caption and modal result the platform gives it.
  void SetKind(TBitBtnKind k);
  // Picture file shown beside the caption.
  void LoadGlyph(const QString& fileName);

private:
  TBitBtnKind kind_ = bkCustom;
};

// A speed button never takes the focus.
class TSpeedButton : public TControl {
public:
  explicit TSpeedButton(TComponent* AOwner = nullptr);
  bool Flat() const { return flat_; }
  void SetFlat(bool v);
  bool Down() const { return down_; }
  void SetDown(bool v);
  int GroupIndex() const { return groupIndex_; }
  void SetGroupIndex(int g);
  bool AllowAllUp() const { return allowAllUp_; }
  void SetAllowAllUp(bool v) { allowAllUp_ = v; }
  void LoadGlyph(const QString& fileName);
  // The magnifying glass the platform draws on the buttons that open a search.
  void SetSearchGlyph();
  bool HasGlyph() const;

protected:
  void ApplyCaption() override;

private:
  bool flat_ = false;
  bool down_ = false;
  bool allowAllUp_ = false;
  int groupIndex_ = 0;
};
