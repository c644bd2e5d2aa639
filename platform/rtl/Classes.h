#pragma once
// Delphi's TStringList: lines with optional Name=Value pairs and one object per line.

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

enum TDuplicates { dupIgnore, dupAccept, dupError };

class TStringList {
 public:
  TStringList() = default;
  TStringList(std::initializer_list<QString> lines);

  // Lines. Index errors raise EStringListError "List index out of bounds (5)".
  int Count() const noexcept { return static_cast<int>(items_.size()); }
  const QString& Strings(int index) const;
  const QString& operator[](int index) const { return Strings(index); }
  void SetStrings(int index, const QString& s);
  void* Objects(int index) const;
  void SetObjects(int index, void* obj);

  int Add(const QString& s);  // the new line's index (its sorted place when Sorted)
  int AddObject(const QString& s, void* obj);
  void AddStrings(const TStringList& other);
  void Insert(int index, const QString& s);
  void Delete(int index);
  void Clear() noexcept { items_.clear(); }
  void Exchange(int a, int b);
  void Move(int from, int to);
  int IndexOf(const QString& s) const;  // case-insensitive unless CaseSensitive
  int IndexOfObject(const void* obj) const;

  // Name=Value lines; names are matched without case unless CaseSensitive.
  QString Names(int index) const;           // "" when the line has no separator
  QString ValueFromIndex(int index) const;
  void SetValueFromIndex(int index, const QString& value);
  int IndexOfName(const QString& name) const;
  QString Values(const QString& name) const;  // "" when absent
  void SetValues(const QString& name, const QString& value);  // "" deletes the line
  QChar NameValueSeparator() const noexcept { return nameValueSeparator_; }
  void SetNameValueSeparator(QChar c) noexcept { nameValueSeparator_ = c; }

  // Text: every line followed by LineBreak ("\r\n"); setting splits on CR LF, LF or CR.
  QString Text() const;
  void SetText(const QString& text);
  QString LineBreak() const { return lineBreak_; }
  void SetLineBreak(const QString& lb) { lineBreak_ = lb; }

  // CommaText / DelimitedText: items quoted with '"' when they hold a blank, a quote or
  // the delimiter; reading splits on the delimiter and, with StrictDelimiter off, on blanks.
  QString CommaText() const;
  void SetCommaText(const QString& text);
  QString DelimitedText() const;
  void SetDelimitedText(const QString& text);
  QChar Delimiter() const noexcept { return delimiter_; }
  void SetDelimiter(QChar c) noexcept { delimiter_ = c; }
  QChar QuoteChar() const noexcept { return quoteChar_; }
  void SetQuoteChar(QChar c) noexcept { quoteChar_ = c; }
  bool StrictDelimiter() const noexcept { return strictDelimiter_; }
  void SetStrictDelimiter(bool v) noexcept { strictDelimiter_ = v; }

  bool Sorted() const noexcept { return sorted_; }
  void SetSorted(bool v);
  TDuplicates Duplicates() const noexcept { return duplicates_; }
  void SetDuplicates(TDuplicates d) noexcept { duplicates_ = d; }
  bool CaseSensitive() const noexcept { return caseSensitive_; }
  void SetCaseSensitive(bool v);
  void Sort();
  void CustomSort(const std::function<int(const TStringList&, int, int)>& compare);
  bool Find(const QString& s, int& index) const;  // binary search of a sorted list

  // Files are UTF-8; reading also accepts a BOM. Raise EFOpenError-like Exception on failure.
  void LoadFromFile(const QString& fileName);
  void SaveToFile(const QString& fileName) const;

  QStringList ToQStringList() const;
  static TStringList FromQStringList(const QStringList& lines);

 private:
  struct Item {
    QString s;
    void* obj = nullptr;
  };
  int compareStrings(const QString& a, const QString& b) const;
  void checkIndex(int index) const;
  int insertSorted(const QString& s, void* obj);

  std::vector<Item> items_;
  QString lineBreak_ = QStringLiteral("\r\n");
  QChar nameValueSeparator_ = u'=';
  QChar delimiter_ = u',';
  QChar quoteChar_ = u'"';
  bool strictDelimiter_ = false;
  bool sorted_ = false;
  bool caseSensitive_ = false;
  TDuplicates duplicates_ = dupIgnore;
};
