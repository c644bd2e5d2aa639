/*
 * Holds menus as trees of items and builds a temporary Qt menu from such a tree when a pop-up is
 * shown. A shortcut is looked up depth-first from the root, and the item found is clicked
 * directly, without Qt. Items link to parent and children by plain pointers, which Insert, Remove
 * and the destructor keep matched on both sides. The two text functions at the end share one
 * key-name table, and the menu builder uses one of them to label its actions.
 */
#include "platform/ui/Menus.h"

#include "platform/ui/Bridge_p.h"
#include "platform/ui/Forms.h"

#include <QCursor>
#include <QKeySequence>
#include <QMenu>
#include <algorithm>

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) {}

// Unlinks both ways: the parent drops this item and the children lose their parent pointer, but
// they are not deleted here.
TMenuItem::~TMenuItem() {
  if (parent_) parent_->Remove(this);
  for (TMenuItem* child : items_) child->parent_ = nullptr;
}

void TMenuItem::Add(TMenuItem* item) { Insert(Count(), item); }

void TMenuItem::Insert(int index, TMenuItem* item) {
  if (!item) return;
  if (item->parent_) item->parent_->Remove(item);
  // Clamped after the detach, because a move within the same parent shrinks the list first: index
  // 3 of three items becomes 2, the end.
  index = std::clamp(index, 0, Count());
  items_.insert(items_.begin() + index, item);
  item->parent_ = this;
}

void TMenuItem::Remove(TMenuItem* item) {
  auto it = std::find(items_.begin(), items_.end(), item);
  if (it == items_.end()) return;
  items_.erase(it);
  item->parent_ = nullptr;
}

int TMenuItem::IndexOf(const TMenuItem* item) const {
  auto it = std::find(items_.begin(), items_.end(), item);
  return it == items_.end() ? -1 : int(it - items_.begin());
}

TMenuItem* TMenuItem::FindShortCut(TShortCut sc) {
  for (TMenuItem* item : items_) {
    // Hidden items keep their shortcut, as on the platform; disabled ones do not.
    if (item->ShortCut() == sc && item->Enabled()) return item;
    if (TMenuItem* sub = item->FindShortCut(sc)) return sub;
  }
  return nullptr;
}

void TMenuItem::Click() {
  if (OnClick) OnClick(this);
}

TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner), root_(std::make_unique<TMenuItem>(nullptr)) {}
TMenu::~TMenu() = default;

bool TMenu::IsShortCut(TShortCut sc) {
  TMenuItem* item = root_->FindShortCut(sc);
  if (!item) return false;
  item->Click();
  return true;
}

namespace {
void fill(QMenu& menu, TMenuItem* parent) {
  for (int i = 0; i < parent->Count(); ++i) {
    TMenuItem* item = parent->Items(i);
    if (!item->Visible()) continue;
    if (item->IsLine()) {
      menu.addSeparator();
      continue;
    }
    // An item with children becomes a submenu, and its own Click is not connected.
    if (item->Count() > 0) {
      QMenu* sub = menu.addMenu(item->Caption());
      sub->setEnabled(item->Enabled());
      fill(*sub, item);
      continue;
    }
    QAction* a = menu.addAction(item->Caption());
    a->setEnabled(item->Enabled());
    // Checkable is set first, since Qt ignores setChecked on an action that is not checkable.
    a->setCheckable(item->Checked());
    a->setChecked(item->Checked());
    if (item->ShortCut()) a->setShortcut(QKeySequence(ShortCutToText(item->ShortCut())));
    a->setShortcutVisibleInContextMenu(true);
    // The action holds a raw item pointer, so the weak token tells the handler whether the item is
    // still alive.
    std::weak_ptr<void> life = item->LifeToken();
    QObject::connect(a, &QAction::triggered, [item, life] {
      if (!life.expired()) Application->Guard([item] { item->Click(); });
    });
  }
}
}  // namespace

void TPopupMenu::Popup(int x, int y) {
  ui::detail::ensureQt();
  // OnPopup runs before the Qt menu is filled, so changes it makes to the items show up this time.
  if (OnPopup) Application->Guard([this] { OnPopup(this); });
  QMenu menu;
  fill(menu, Items());
  menu.exec(QPoint(x, y));
}

namespace {
struct KeyName {
  const char* name;
  Word key;
};
constexpr KeyName kKeys[] = {
    {"BkSp", VK_BACK}, {"Tab", VK_TAB},     {"Enter", VK_RETURN}, {"Esc", VK_ESCAPE}, {"Space", VK_SPACE},
    {"PgUp", VK_PRIOR}, {"PgDn", VK_NEXT},  {"End", VK_END},      {"Home", VK_HOME},  {"Left", VK_LEFT},
    {"Up", VK_UP},      {"Right", VK_RIGHT}, {"Down", VK_DOWN},   {"Ins", VK_INSERT}, {"Del", VK_DELETE},
};
}  // namespace

TShortCut TextToShortCut(const QString& text) {
  QString t = text.trimmed();
  TShiftState shift = 0;
  // Prefixes are peeled off in any order: "ctrl+shift+f5" sets both flags, leaves "f5" and gives
  // VK_F1 + 4.
  for (;;) {
    if (t.startsWith(QLatin1String("Ctrl+"), Qt::CaseInsensitive)) shift |= ssCtrl, t = t.mid(5);
    else if (t.startsWith(QLatin1String("Shift+"), Qt::CaseInsensitive)) shift |= ssShift, t = t.mid(6);
    else if (t.startsWith(QLatin1String("Alt+"), Qt::CaseInsensitive)) shift |= ssAlt, t = t.mid(4);
    else break;
  }
  Word key = 0;
  for (const auto& k : kKeys)
    if (t.compare(QLatin1String(k.name), Qt::CaseInsensitive) == 0) key = k.key;
  if (!key && t.compare(QLatin1String("Escape"), Qt::CaseInsensitive) == 0) key = VK_ESCAPE;
  if (!key && t.compare(QLatin1String("Delete"), Qt::CaseInsensitive) == 0) key = VK_DELETE;
  if (!key && t.compare(QLatin1String("Insert"), Qt::CaseInsensitive) == 0) key = VK_INSERT;
  if (!key && t.size() >= 2 && (t[0] == u'F' || t[0] == u'f')) {
    bool ok = false;
    const int n = t.mid(1).toInt(&ok);
    if (ok && n >= 1 && n <= 12) key = Word(VK_F1 + n - 1);
  }
  if (!key && t.size() == 1 && t[0].isLetterOrNumber()) key = Word(t[0].toUpper().unicode());
  // A modifier without a known key, such as "Ctrl+", gives scNone.
  return key ? ShortCut(key, shift) : scNone;
}

QString ShortCutToText(TShortCut sc) {
  if (!sc) return {};
  QString out;
  // Modifiers come out in this fixed order, so "Ctrl+Shift+S" is parsed and then printed as
  // "Shift+Ctrl+S".
  if (sc & scShift) out += QLatin1String("Shift+");
  if (sc & scCtrl) out += QLatin1String("Ctrl+");
  if (sc & scAlt) out += QLatin1String("Alt+");
  const Word key = Word(sc & 0x1FFF);
  for (const auto& k : kKeys)
    if (k.key == key) return out + QLatin1String(k.name);
  if (key >= VK_F1 && key <= VK_F12) return out + QStringLiteral("F%1").arg(key - VK_F1 + 1);
  return out + QChar(key);
}
