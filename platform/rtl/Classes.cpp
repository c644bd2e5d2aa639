/*
 * Keeps a vector of strings, each with an untyped pointer that the list stores but never frees,
 * and offers it as indexed lines, as name and value pairs and as joined text. Adding, parsing and
 * loading all pass through AddObject, so the sorted flag and the duplicates rule act in one place.
 * Sort, search and name lookup share one comparison, which lets the binary search rely on the
 * order that sorting produced. Failures are raised as exceptions.
 */
#include "platform/rtl/Classes.h"

#include <QFile>
#include <algorithm>

#include "platform/rtl/SysUtils.h"

TStringList::TStringList(std::initializer_list<QString> lines) {
  for (const QString& s : lines) items_.push_back({s, nullptr});
}

void TStringList::checkIndex(int index) const {
  if (index < 0 || index >= Count())
    throw EStringListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

int TStringList::compareStrings(const QString& a, const QString& b) const {
  return QString::compare(a, b, caseSensitive_ ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

const QString& TStringList::Strings(int index) const {
  checkIndex(index);
  return items_[static_cast<size_t>(index)].s;
}

void TStringList::SetStrings(int index, const QString& s) {
  if (sorted_) throw EStringListError(QStringLiteral("Operation not allowed on sorted list"));
  checkIndex(index);
  items_[static_cast<size_t>(index)].s = s;
}

void* TStringList::Objects(int index) const {
  checkIndex(index);
  return items_[static_cast<size_t>(index)].obj;
}

void TStringList::SetObjects(int index, void* obj) {
  checkIndex(index);
  items_[static_cast<size_t>(index)].obj = obj;
}

int TStringList::insertSorted(const QString& s, void* obj) {
  int index;
  // Find leaves index at the match or at the insertion point. With dupIgnore the new object is
  // dropped along with the string; with dupAccept index is the first equal line, so a new
  // duplicate lands before its equals.
  if (Find(s, index)) {
    if (duplicates_ == dupIgnore) return index;
    if (duplicates_ == dupError)
      throw EStringListError(QStringLiteral("String list does not allow duplicates"));
  }
  items_.insert(items_.begin() + index, Item{s, obj});
  return index;
}

int TStringList::Add(const QString& s) { return AddObject(s, nullptr); }

int TStringList::AddObject(const QString& s, void* obj) {
  if (sorted_) return insertSorted(s, obj);
  items_.push_back({s, obj});
  return Count() - 1;
}

void TStringList::AddStrings(const TStringList& other) {
  for (const Item& it : other.items_) AddObject(it.s, it.obj);
}

void TStringList::Insert(int index, const QString& s) {
  if (sorted_) throw EStringListError(QStringLiteral("Operation not allowed on sorted list"));
  if (index < 0 || index > Count())
    throw EStringListError(QStringLiteral("List index out of bounds (%1)").arg(index));
  items_.insert(items_.begin() + index, Item{s, nullptr});
}

void TStringList::Delete(int index) {
  checkIndex(index);
  items_.erase(items_.begin() + index);
}

void TStringList::Exchange(int a, int b) {
  checkIndex(a);
  checkIndex(b);
  std::swap(items_[static_cast<size_t>(a)], items_[static_cast<size_t>(b)]);
}

void TStringList::Move(int from, int to) {
  if (from == to) return;
  checkIndex(from);
  checkIndex(to);
  Item it = items_[static_cast<size_t>(from)];
  // The target is the position after the removal: Move(0, 2) on A B C D first leaves B C D and
  // then gives B C A D.
  items_.erase(items_.begin() + from);
  items_.insert(items_.begin() + to, std::move(it));
}

int TStringList::IndexOf(const QString& s) const {
  if (sorted_) {
    int index;
    return Find(s, index) ? index : -1;
  }
  for (int i = 0; i < Count(); ++i)
    if (compareStrings(items_[static_cast<size_t>(i)].s, s) == 0) return i;
  return -1;
}

int TStringList::IndexOfObject(const void* obj) const {
  for (int i = 0; i < Count(); ++i)
    if (items_[static_cast<size_t>(i)].obj == obj) return i;
  return -1;
}

QString TStringList::Names(int index) const {
  const QString& s = Strings(index);
  // The first separator divides the line, so "a=b=c" has the name a and the value b=c. A line
  // starting with the separator has an empty name, though ValueFromIndex still returns its value.
  const qsizetype p = s.indexOf(nameValueSeparator_);
  return p > 0 ? s.left(p) : QString();
}

QString TStringList::ValueFromIndex(int index) const {
  const QString& s = Strings(index);
  const qsizetype p = s.indexOf(nameValueSeparator_);
  return p >= 0 ? s.mid(p + 1) : QString();
}

void TStringList::SetValueFromIndex(int index, const QString& value) {
  if (value.isEmpty()) {
    Delete(index);
    return;
  }
  const QString name = Names(index);
  items_[static_cast<size_t>(index)].s = name + nameValueSeparator_ + value;
}

int TStringList::IndexOfName(const QString& name) const {
  for (int i = 0; i < Count(); ++i) {
    const QString& s = items_[static_cast<size_t>(i)].s;
    const qsizetype p = s.indexOf(nameValueSeparator_);
    if (p >= 0 && compareStrings(s.left(p), name) == 0) return i;
  }
  return -1;
}

QString TStringList::Values(const QString& name) const {
  const int i = IndexOfName(name);
  return i < 0 ? QString() : ValueFromIndex(i);
}

void TStringList::SetValues(const QString& name, const QString& value) {
  const int i = IndexOfName(name);
  if (value.isEmpty()) {
    if (i >= 0) Delete(i);
    return;
  }
  // An existing line is overwritten in place and keeps its object; a new one goes through Add and
  // gets none.
  const QString line = name + nameValueSeparator_ + value;
  if (i < 0)
    Add(line);
  else
    items_[static_cast<size_t>(i)].s = line;
}

QString TStringList::Text() const {
  QString r;
  for (const Item& it : items_) {
    r += it.s;
    r += lineBreak_;
  }
  return r;
}

void TStringList::SetText(const QString& text) {
  Clear();
  const qsizetype n = text.size();
  qsizetype start = 0;
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text[i];
    if (c == u'\r' || c == u'\n') {
      Add(text.mid(start, i - start));
      // CR LF is one break, so the LF is stepped over; otherwise it would add an empty line.
      if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
      start = i + 1;
    }
  }
  // A break at the very end starts no further line, so the one Text writes after its last line
  // does not come back as an empty item.
  if (start < n) Add(text.mid(start));
}

QString TStringList::DelimitedText() const {
  // A single empty item is written as two quotes so that it reads back.
  if (Count() == 1 && items_[0].s.isEmpty()) return QString(2, quoteChar_);
  QString r;
  for (int i = 0; i < Count(); ++i) {
    const QString& s = items_[static_cast<size_t>(i)].s;
    bool quote = s.contains(quoteChar_) || s.contains(delimiter_);
    // Unless StrictDelimiter is on, blanks also split on reading, so an item holding any character
    // up to the space must be quoted to stay whole.
    if (!strictDelimiter_)
      quote = quote || std::any_of(s.begin(), s.end(), [](QChar c) { return c.unicode() <= u' '; });
    if (i) r += delimiter_;
    r += quote ? AnsiQuotedStr(s, quoteChar_) : s;
  }
  return r;
}

void TStringList::SetDelimitedText(const QString& text) {
  Clear();
  const qsizetype n = text.size();
  qsizetype i = 0;
  auto isBlank = [&](qsizetype k) { return !strictDelimiter_ && text[k].unicode() <= u' '; };
  while (i < n && isBlank(i)) ++i;
  // With the default settings, the text a b,"c d", yields four items: a, b, c d and an empty one.
  while (i < n) {
    QString item;
    if (text[i] == quoteChar_) {
      ++i;
      while (i < n) {
        if (text[i] == quoteChar_) {
          // A doubled quote stands for one quote; a lone one ends the item, and without a closing
          // quote the item runs to the end of the text.
          if (i + 1 < n && text[i + 1] == quoteChar_) {
            item += quoteChar_;
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        item += text[i++];
      }
    } else {
      const qsizetype s = i;
      while (i < n && text[i] != delimiter_ && !isBlank(i)) ++i;
      item = text.mid(s, i - s);
    }
    Add(item);
    while (i < n && isBlank(i)) ++i;
    if (i < n && text[i] == delimiter_) {
      ++i;
      while (i < n && isBlank(i)) ++i;
      if (i == n) Add(QString());  // a trailing delimiter leaves one empty item
    }
  }
}

QString TStringList::CommaText() const {
  // The copy lets a const method use the fixed separators without disturbing the list's own.
  TStringList copy = *this;
  copy.delimiter_ = u',';
  copy.quoteChar_ = u'"';
  copy.strictDelimiter_ = false;
  return copy.DelimitedText();
}

void TStringList::SetCommaText(const QString& text) {
  const QChar d = delimiter_, q = quoteChar_;
  const bool strict = strictDelimiter_;
  delimiter_ = u',';
  quoteChar_ = u'"';
  strictDelimiter_ = false;
  SetDelimitedText(text);
  delimiter_ = d;
  quoteChar_ = q;
  strictDelimiter_ = strict;
}

void TStringList::SetSorted(bool v) {
  if (v && !sorted_) Sort();
  sorted_ = v;
}

void TStringList::SetCaseSensitive(bool v) {
  caseSensitive_ = v;
  // Find works only if the lines are ordered by the comparison it uses, so a change of case rule
  // needs a new order.
  if (sorted_) Sort();
}

void TStringList::Sort() {
  std::stable_sort(items_.begin(), items_.end(),
                   [this](const Item& a, const Item& b) { return compareStrings(a.s, b.s) < 0; });
}

void TStringList::CustomSort(const std::function<int(const TStringList&, int, int)>& compare) {
  // A list flagged as sorted is left alone, since another order would mislead Find.
  if (sorted_ || Count() < 2) return;
  // Sort a permutation so that the comparer sees the list as it stands.
  std::vector<int> order(items_.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return compare(*this, a, b) < 0; });
  std::vector<Item> sorted;
  sorted.reserve(items_.size());
  for (int i : order) sorted.push_back(items_[static_cast<size_t>(i)]);
  items_ = std::move(sorted);
}

bool TStringList::Find(const QString& s, int& index) const {
  // Looks for the lowest place whose string is not below s. On a match the search goes on
  // leftwards when duplicates are accepted; otherwise lo = mid ends it at once. Searching a c e
  // for d goes past c, stops below e and returns false with index 2, where d belongs.
  int lo = 0, hi = Count() - 1;
  bool found = false;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    const int c = compareStrings(items_[static_cast<size_t>(mid)].s, s);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) {
        found = true;
        if (duplicates_ != dupAccept) lo = mid;
      }
    }
  }
  index = lo;
  return found;
}

void TStringList::LoadFromFile(const QString& fileName) {
  QFile f(fileName);
  if (!f.open(QIODevice::ReadOnly))
    throw Exception(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, f.errorString()));
  QByteArray data = f.readAll();
  if (data.startsWith("\xEF\xBB\xBF")) data.remove(0, 3);
  // The old lines go only once the file has been read, so a failed open leaves the list as it was.
  SetText(QString::fromUtf8(data));
}

void TStringList::SaveToFile(const QString& fileName) const {
  QFile f(fileName);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw Exception(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, f.errorString()));
  const QByteArray data = Text().toUtf8();
  if (f.write(data) != data.size())
    throw Exception(QStringLiteral("Cannot write file \"%1\". %2").arg(fileName, f.errorString()));
}

QStringList TStringList::ToQStringList() const {
  QStringList r;
  r.reserve(Count());
  for (const Item& it : items_) r << it.s;
  return r;
}

TStringList TStringList::FromQStringList(const QStringList& lines) {
  TStringList r;
  // The new list is unsorted, so order and duplicates are kept.
  for (const QString& s : lines) r.Add(s);
  return r;
}
