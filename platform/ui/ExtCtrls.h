/*
 * Declares visual components built on the control classes of StdCtrls.h, plus a timer that is a
 * plain component without a widget. The inline property getters answer from members, so reading a
 * property does not involve the widget. TCustomPanel and TCustomRadioGroup hold the behaviour
 * behind protected constructors, and TPanel and TRadioGroup add only a public one.
 */
#pragma once
// Panels, bevels, images, radio groups and timers.
#include "platform/ui/StdCtrls.h"

enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
enum TBorderStyle { bsNoneBorder, bsSingleBorder };

class TCustomPanel : public TWinControl {
public:
  TBevelCut BevelOuter() const { return bevelOuter_; }
  void SetBevelOuter(TBevelCut b);
  TBevelCut BevelInner() const { return bevelInner_; }
  void SetBevelInner(TBevelCut b);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment a);

protected:
  explicit TCustomPanel(TComponent* AOwner);
  void ApplyCaption() override;

private:
  void applyFrame();
  TBevelCut bevelOuter_ = bvRaised;
  TBevelCut bevelInner_ = bvNone;
  TAlignment alignment_ = taCenter;
};

class TPanel : public TCustomPanel {
public:
  explicit TPanel(TComponent* AOwner = nullptr);
};

enum TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };

class TBevel : public TControl {
public:
  explicit TBevel(TComponent* AOwner = nullptr);
  TBevelShape Shape() const { return shape_; }
  void SetShape(TBevelShape s);

private:
  TBevelShape shape_ = bsBox;
};

class TImage : public TControl {
public:
  explicit TImage(TComponent* AOwner = nullptr);
  bool LoadFromFile(const QString& fileName);
  void Clear();
  bool Empty() const;
  bool Stretch() const { return stretch_; }
  void SetStretch(bool v);
  bool Center() const { return center_; }
  void SetCenter(bool v);

private:
  bool stretch_ = false;
  bool center_ = false;
};

// Items as radio buttons; a change of ItemIndex, by the user or from code, runs OnClick.
class TCustomRadioGroup : public TCustomGroupBox {
public:
  ~TCustomRadioGroup() override;
  // The group keeps ownership of the list, so callers must not delete it or use the pointer after
  // the group is gone.
  TControlStrings* Items() const { return items_.get(); }
  int ItemIndex() const { return itemIndex_; }
  virtual void SetItemIndex(int index);
  int Columns() const { return columns_; }
  void SetColumns(int n);
  // The radio button widget of item `index` (tests click it).
  QWidget* ButtonWidget(int index) const;

protected:
  explicit TCustomRadioGroup(TComponent* AOwner);
  virtual void ItemChanged();
  void ShowItem(int index);
  void Rebuild();

private:
  // The item list needs the group's non-public members.
  friend class RadioItems;
  std::unique_ptr<TControlStrings> items_;
  // Indices start at 0, so -1 means that a new group has no item chosen.
  int itemIndex_ = -1;
  int columns_ = 1;
  bool showing_ = false;
};

class TRadioGroup : public TCustomRadioGroup {
public:
  explicit TRadioGroup(TComponent* AOwner = nullptr);
};

class TTimer : public TComponent {
public:
  explicit TTimer(TComponent* AOwner = nullptr);
  ~TTimer() override;
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool v);
  int Interval() const { return interval_; }
  void SetInterval(int ms);
  TNotifyEvent OnTimer;

private:
  void restart();
  // Only declared here, so ~TTimer must be defined where Impl is complete; otherwise unique_ptr
  // could not delete it.
  struct Impl;
  std::unique_ptr<Impl> impl_;
  // A new timer is enabled, with an interval of 1000 milliseconds.
  bool enabled_ = true;
  int interval_ = 1000;
};
