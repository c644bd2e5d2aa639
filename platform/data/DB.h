#pragma once
// Datasets in memory: fields, parameters, the dataset with its states, navigation, edits and
// update cache, and the data source through which data-aware controls follow a dataset.
// The database side (TDatabase, TQuery, TUpdateSQL, TStoredProc) is in DBTables.h.

#include <QString>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"

class TDataSet;
class TDataSource;
class TDataLink;
class TField;
class TDatabase;
namespace sqlengine {
struct RawValue;
}

enum TFieldType {
  ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD,
  ftDate, ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic,
  ftFmtMemo, ftFixedChar, ftWideString, ftLargeint, ftOraBlob, ftOraClob
};

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey, dsCalcFields };
enum TFieldKind { fkData, fkCalculated };
enum TUpdateStatus { usUnmodified, usModified, usInserted, usDeleted };
enum TUpdateKind { ukModify, ukInsert, ukDelete };
enum TParamType { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };
enum TAlignment { taLeftJustify, taRightJustify, taCenter };

enum TLocateOption : unsigned { loCaseInsensitive = 1, loPartialKey = 2 };
using TLocateOptions = unsigned;

// A row of a dataset as a bookmark: stays valid while the row exists; -1 is none.
using TBookmark = std::int64_t;

using TDataSetNotifyEvent = std::function<void(TDataSet* DataSet)>;
using TFieldNotifyEvent = std::function<void(TField* Sender)>;
using TFieldGetTextEvent = std::function<void(TField* Sender, QString& Text, bool DisplayText)>;
using TFieldSetTextEvent = std::function<void(TField* Sender, const QString& Text)>;

// A database error with the server's code: the message is the server's text
// ("ORA-00942: table or view does not exist").
class EDBEngineError : public EDatabaseError {
 public:
  EDBEngineError(int errorCode, const QString& message)
      : EDatabaseError(message), errorCode_(errorCode) {}
  int ErrorCode() const noexcept { return errorCode_; }

 private:
  int errorCode_;
};

// ---------------------------------------------------------------- fields

// A column of a dataset. The field holds no value of its own: it reads and writes the
// dataset's current record (or the edit buffer while editing).
class TField {
 public:
  virtual ~TField();
  TField(const TField&) = delete;
  TField& operator=(const TField&) = delete;

  TDataSet* DataSet() const noexcept { return dataSet_; }
  const QString& FieldName() const noexcept { return fieldName_; }
  TFieldType DataType() const noexcept { return dataType_; }
  TFieldKind FieldKind() const noexcept { return fieldKind_; }
  bool Calculated() const noexcept { return fieldKind_ == fkCalculated; }
  int Size() const noexcept { return size_; }
  int Index() const noexcept { return index_; }
  int FieldNo() const noexcept { return index_ + 1; }
  virtual bool IsBlob() const noexcept { return false; }

  QString DisplayLabel() const { return displayLabel_.isEmpty() ? fieldName_ : displayLabel_; }
  void SetDisplayLabel(const QString& s);
  QString DisplayName() const { return DisplayLabel(); }
  // FormatFloat / FormatDateTime masks; empty means the default text of the value.
  // Changing a label, format or mask redraws the controls that already show the field.
  const QString& DisplayFormat() const noexcept { return displayFormat_; }
  void SetDisplayFormat(const QString& s);
  const QString& EditFormat() const noexcept { return editFormat_; }
  void SetEditFormat(const QString& s);
  const QString& EditMask() const noexcept { return editMask_; }
  void SetEditMask(const QString& s);
  bool Required() const noexcept { return required_; }
  void SetRequired(bool v) noexcept { required_ = v; }
  bool ReadOnly() const noexcept { return readOnly_; }
  void SetReadOnly(bool v) noexcept { readOnly_ = v; }
  bool Visible() const noexcept { return visible_; }
  void SetVisible(bool v) noexcept { visible_ = v; }
  TAlignment Alignment() const noexcept { return alignment_; }
  void SetAlignment(TAlignment a) noexcept { alignment_ = a; }
  int Tag() const noexcept { return tag_; }
  void SetTag(int t) noexcept { tag_ = t; }

  // The value of the current record: Null when the field is empty or the dataset is closed.
  Variant Value() const;
  void SetValue(const Variant& v);
  Variant AsVariant() const { return Value(); }
  void SetAsVariant(const Variant& v) { SetValue(v); }
  QString AsString() const;
  void SetAsString(const QString& s);
  double AsFloat() const;
  void SetAsFloat(double v);
  double AsCurrency() const { return AsFloat(); }
  void SetAsCurrency(double v) { SetAsFloat(v); }
  int AsInteger() const;
  void SetAsInteger(int v);
  TDateTime AsDateTime() const;
  void SetAsDateTime(TDateTime v);
  bool AsBoolean() const;
  void SetAsBoolean(bool v);
  bool IsNull() const;
  void Clear() { SetValue(Null()); }

  // In a cached dataset: the value as it was fetched (or last settled) and the value now.
  // A row inserted since has no old value (Null).
  Variant OldValue() const;
  Variant NewValue() const { return Value(); }

  // Text for showing (DisplayFormat) and for editing (EditFormat, else DisplayFormat).
  QString DisplayText() const { return getText(true); }
  QString Text() const { return getText(false); }
  void SetText(const QString& s);

  // Blob and memo fields: the content was assigned during the current edit.
  bool Modified() const;

  TFieldNotifyEvent OnChange;
  TFieldNotifyEvent OnValidate;  // runs with the new value in place; raising refuses it
  TFieldGetTextEvent OnGetText;
  TFieldSetTextEvent OnSetText;

 protected:
  TField(TDataSet* ds, const QString& name, TFieldType type, int size, TFieldKind kind);
  void setLook(QString& member, const QString& value);

  // Turns an assigned value into the kind this field stores (raises when it cannot).
  virtual Variant coerce(const Variant& v) const { return v; }
  virtual QString formatText(const Variant& v, bool display) const;
  // What an assigned text means for this field (AsString, Text).
  virtual Variant parseText(const QString& s, bool edit) const;

 private:
  friend class TDataSet;
  QString getText(bool display) const;
  Variant ref() const;
  Variant valueSlow() const;

  TDataSet* dataSet_;
  QString fieldName_;
  TFieldType dataType_;
  TFieldKind fieldKind_;
  int size_;
  int index_ = 0;
  int slot_ = 0;  // column of the row buffer, or of the calculated values
  QString displayLabel_, displayFormat_, editFormat_, editMask_;
  bool required_ = false, readOnly_ = false, visible_ = true;
  TAlignment alignment_ = taLeftJustify;
  int tag_ = 0;
};

class TStringField : public TField {
 public:
  TStringField(TDataSet* ds, const QString& name, int size, TFieldKind kind = fkData);
 protected:
  Variant coerce(const Variant& v) const override;
};

class TNumericField : public TField {
 protected:
  using TField::TField;
  QString formatText(const Variant& v, bool display) const override;
  Variant parseText(const QString& s, bool edit) const override;
};

class TFloatField : public TNumericField {
 public:
  TFloatField(TDataSet* ds, const QString& name, TFieldKind kind = fkData);
 protected:
  Variant coerce(const Variant& v) const override;
};

class TIntegerField : public TNumericField {
 public:
  TIntegerField(TDataSet* ds, const QString& name, TFieldKind kind = fkData);
 protected:
  TIntegerField(TDataSet* ds, const QString& name, TFieldType type, TFieldKind kind);
  Variant coerce(const Variant& v) const override;
};

class TSmallintField : public TIntegerField {
 public:
  TSmallintField(TDataSet* ds, const QString& name, TFieldKind kind = fkData);
};

class TLargeintField : public TNumericField {
 public:
  TLargeintField(TDataSet* ds, const QString& name, TFieldKind kind = fkData);
 protected:
  Variant coerce(const Variant& v) const override;
};

class TBooleanField : public TField {
 public:
  TBooleanField(TDataSet* ds, const QString& name, TFieldKind kind = fkData);
 protected:
  Variant coerce(const Variant& v) const override;
  QString formatText(const Variant& v, bool display) const override;
  Variant parseText(const QString& s, bool edit) const override;
};

class TDateTimeField : public TField {
 public:
  TDateTimeField(TDataSet* ds, const QString& name, TFieldKind kind = fkData);
 protected:
  TDateTimeField(TDataSet* ds, const QString& name, TFieldType type, TFieldKind kind);
  Variant coerce(const Variant& v) const override;
  QString formatText(const Variant& v, bool display) const override;
  Variant parseText(const QString& s, bool edit) const override;
};

class TDateField : public TDateTimeField {
 public:
  TDateField(TDataSet* ds, const QString& name, TFieldKind kind = fkData);
};

// Binary content; the bytes are kept one per character (Latin-1) in the Variant's string.
class TBlobField : public TField {
 public:
  TBlobField(TDataSet* ds, const QString& name, TFieldKind kind = fkData);
  bool IsBlob() const noexcept override { return true; }
  QByteArray AsBytes() const;
  void SetAsBytes(const QByteArray& bytes);
 protected:
  TBlobField(TDataSet* ds, const QString& name, TFieldType type, TFieldKind kind);
  Variant coerce(const Variant& v) const override;
  QString formatText(const Variant& v, bool display) const override;
};

// Long text (CLOB).
class TMemoField : public TBlobField {
 public:
  TMemoField(TDataSet* ds, const QString& name, TFieldKind kind = fkData);
};

// The fields of a dataset, in column order.
class TFields {
 public:
  int Count() const noexcept { return int(list_.size()); }
  TField* operator[](int i) const {
    if (i < 0 || i >= Count()) outOfRange(i);
    return list_[size_t(i)];
  }
  TField* Fields(int i) const { return (*this)[i]; }
  TField* FindField(const QString& name) const;  // ignoring case; nullptr when absent
  TField* FieldByName(const QString& name) const;
  auto begin() const { return list_.begin(); }
  auto end() const { return list_.end(); }

 private:
  friend class TDataSet;
  [[noreturn]] static void outOfRange(int i);
  TDataSet* owner_ = nullptr;
  std::vector<std::unique_ptr<TField>> owned_;
  std::vector<TField*> list_;
  std::unordered_map<QString, TField*> byName_;  // upper-case names
};

// ---------------------------------------------------------------- parameters

class TParam {
 public:
  TParam(const QString& name = {}, TFieldType type = ftUnknown, TParamType kind = ptUnknown)
      : name_(name), dataType_(type), paramType_(kind) {}

  const QString& Name() const noexcept { return name_; }
  void SetName(const QString& n) { name_ = n; }
  TFieldType DataType() const noexcept { return dataType_; }
  void SetDataType(TFieldType t);
  TParamType ParamType() const noexcept { return paramType_; }
  void SetParamType(TParamType t) noexcept { paramType_ = t; }
  // A parameter is bound once it was given a value (Null counts).
  bool Bound() const noexcept { return bound_; }
  void SetBound(bool b) noexcept { bound_ = b; }

  const Variant& Value() const noexcept { return value_; }
  void SetValue(const Variant& v);  // an untyped parameter takes the value's type
  QString AsString() const { return VarToStr(value_); }
  void SetAsString(const QString& s);
  double AsFloat() const;
  void SetAsFloat(double v);
  int AsInteger() const;
  void SetAsInteger(int v);
  TDateTime AsDateTime() const;
  void SetAsDateTime(TDateTime v);
  bool AsBoolean() const;
  void SetAsBoolean(bool v);
  bool IsNull() const noexcept { return value_.IsNull() || value_.IsEmpty(); }
  void Clear() { value_ = Null(); }
  // Value and type of a field (of its current record).
  void AssignField(const TField* f);

 private:
  QString name_;
  TFieldType dataType_;
  TParamType paramType_;
  Variant value_;
  bool bound_ = false;
};

class TParams {
 public:
  int Count() const noexcept { return int(items_.size()); }
  TParam& operator[](int i);
  const TParam& operator[](int i) const;
  TParam& Items(int i) { return (*this)[i]; }
  TParam* FindParam(const QString& name);  // ignoring case; nullptr when absent
  const TParam* FindParam(const QString& name) const;
  TParam& ParamByName(const QString& name);  // raises "Parâmetro 'X' não encontrado"
  TParam& CreateParam(TFieldType type, const QString& name, TParamType kind);
  TParam& AddParam(const TParam& p);
  // Gives every parameter of this list the value and type of the same-named one of other.
  void AssignValues(const TParams& other);
  void Clear() { items_.clear(); }
  auto begin() { return items_.begin(); }
  auto end() { return items_.end(); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  std::vector<TParam> items_;
};

// ---------------------------------------------------------------- dataset

// Rows held in memory with the states, navigation, edits and update cache of a dataset.
// Subclasses fill the rows (TQuery) and write the cache (TDBDataSet).
class TDataSet {
 public:
  TDataSet();
  virtual ~TDataSet();
  TDataSet(const TDataSet&) = delete;
  TDataSet& operator=(const TDataSet&) = delete;

  const QString& Name() const noexcept { return name_; }
  void SetName(const QString& n) { name_ = n; }

  // ------------------------------------------------ opening
  bool Active() const noexcept { return state_ != dsInactive; }
  void SetActive(bool on);
  void Open();
  void Close();  // drops the rows, pending edits and cached changes
  TDataSetState State() const noexcept { return state_; }

  // ------------------------------------------------ fields
  TFields& Fields() noexcept { return fields_; }
  const TFields& Fields() const noexcept { return fields_; }
  int FieldCount() const noexcept { return fields_.Count(); }
  TField* FindField(const QString& name) const { return fields_.FindField(name); }
  TField* FieldByName(const QString& name) const { return fields_.FieldByName(name); }
  // A calculated field, filled by OnCalcFields; defined while closed, kept across opens.
  TField* AddCalcField(const QString& name, TFieldType type, int size = 0);

  // ------------------------------------------------ navigation
  void First();
  void Last();
  void Next();
  void Prior();
  int MoveBy(int distance);  // the rows actually moved
  bool Eof() const noexcept { return eof_; }
  bool Bof() const noexcept { return bof_; }
  // Rows come from the cursor as they are needed; RecordCount, Last, Append and a Locate
  // that gets that far read the rest.
  bool IsEmpty() const;
  int RecordCount() const;
  // Paging for grids: the rows read so far (deleted ones left out) and whether the cursor
  // has given them all, both without reading; FetchMore reads up to n more rows and tells
  // how many came. A dataset that holds every row at open has them all fetched.
  int FetchedCount() const noexcept;
  bool AllRowsFetched() const noexcept;
  int FetchMore(int n);
  int RecNo() const;  // 1-based; 0 when there is no row
  void SetRecNo(int recNo);
  // Moves to the first row whose key fields ("A;B") match; false (and no move) when none.
  bool Locate(const QString& keyFields, const Variant& keyValue, TLocateOptions options = 0);
  bool Locate(const QString& keyFields, const std::vector<Variant>& keyValues,
              TLocateOptions options = 0);
  // The value of resultField in the first matching row, without moving; Null when none.
  Variant Lookup(const QString& keyFields, const Variant& keyValue, const QString& resultField);
  Variant Lookup(const QString& keyFields, const std::vector<Variant>& keyValues,
                 const QString& resultField);
  // The non-null values of a field over the records after `from` up to `to` (record
  // numbers), read in place without moving: what grid footers add to their totals.
  struct Totals {
    int count = 0;
    double sum = 0, least = 0, greatest = 0;
  };
  void AddTotals(TField* f, int from, int to, Totals& t);
  TBookmark Bookmark() const;
  bool BookmarkValid(TBookmark b) const;
  void GotoBookmark(TBookmark b);  // raises "Registro não encontrado" for a row that is gone

  // ------------------------------------------------ filter
  // While Filtered is on, rows that fail the filter are out of every walk, count, search
  // and grid, as if absent; edits stay in the rows. The text joins comparisons
  // "FIELD op value" (op one of = <> < > <= >=, value a number or a 'text') with AND and OR
  // (AND first); a null never passes a comparison. A posted row that no longer passes is
  // left for the next one. Turning the filter on or off, or changing its text while on, goes
  // to the first row.
  const QString& Filter() const noexcept { return filterText_; }
  void SetFilter(const QString& text);  // raises for a text it cannot read
  bool Filtered() const noexcept { return filtered_; }
  void SetFiltered(bool on);

  // ------------------------------------------------ editing
  void Edit();
  void Insert();  // a new row before the current one
  void Append();  // a new row after the last one
  void Post();
  void Cancel();
  void Delete();
  // Posts a pending edit when it changed something, cancels it otherwise.
  void CheckBrowseMode();
  // Asks the data-aware controls to write what the user typed into the fields.
  void UpdateRecord();
  bool Modified() const noexcept { return modified_; }
  virtual bool CanModify() const;

  // ------------------------------------------------ update cache
  bool CachedUpdates() const noexcept { return cachedUpdates_; }
  void SetCachedUpdates(bool on);
  bool UpdatesPending() const noexcept { return !cache_.empty(); }
  TUpdateStatus UpdateStatus() const;  // of the current row
  // Writes the pending changes (TDBDataSet); the cache keeps them until CommitUpdates.
  virtual void ApplyUpdates();
  // Settles the cache: the rows take their current values as unchanged.
  void CommitUpdates();
  // Puts every cached row back as it was fetched (or last settled).
  void CancelUpdates();

  // ------------------------------------------------ controls
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const noexcept { return disableCount_ > 0; }

  // Reads another row through the fields while it lives (grids draw rows with it).
  // Calculated fields are worked out for that row.
  class RecordView {
   public:
    RecordView(TDataSet& ds, int recNo);
    ~RecordView();
    RecordView(const RecordView&) = delete;
    RecordView& operator=(const RecordView&) = delete;
    bool Valid() const noexcept { return valid_; }
   private:
    TDataSet& ds_;
    int savedRow_;
    std::vector<Variant> savedCalc_;
    bool valid_ = false;
  };

  // ------------------------------------------------ events
  TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
  TDataSetNotifyEvent BeforePost, AfterPost, BeforeDelete, AfterDelete;
  TDataSetNotifyEvent BeforeScroll, AfterScroll, BeforeInsert, AfterInsert;
  TDataSetNotifyEvent BeforeEdit, AfterEdit, BeforeCancel, AfterCancel;
  TDataSetNotifyEvent OnNewRecord, OnCalcFields;

 protected:
  // ------------------------------------------------ for subclasses
  virtual void openCursor() = 0;  // runs the statement and fills the rows
  virtual void closeCursor() {}
  // A subclass that fetches on demand: rows still to come, and appending up to count of
  // them (every one when count < 0).
  virtual bool moreRows() const noexcept { return false; }
  virtual void fetchRows(int count) {}

  struct ColumnDef {
    QString name;
    TFieldType type = ftUnknown;
    int size = 0;
    bool anyKind = false;  // an expression whose values may be of any kind
  };
  // Fields for the columns; fields of the same name and type are kept from the last open.
  void defineColumns(const std::vector<ColumnDef>& columns);
  int columnCount() const noexcept { return ncols_; }
  // A value of a row as stored.
  struct Cell {
    // Ascii: Text whose bytes are all below 0x80, read without UTF-8 decoding.
    enum Kind : std::uint32_t { Empty, Null, Int, Int64, Double, Date, Bool, Text, Blob, Boxed, Ascii };
    Kind kind = Empty;
    std::uint32_t len = 0;  // bytes of Text and Blob
    union {
      double d;
      std::int64_t i;
      const char* p;
    };
    Cell() : i(0) {}
  };
  // Appends a fetched row from columnCount() cells; the bytes of Text and Blob cells are
  // copied, so they need only live through the call.
  void appendRow(const Cell* cells);
  // How a fetch's columns arrive, for appendFetched: a number, a date or a text for each.
  enum class Fetched : std::uint8_t { Number, Date, Text };
  void setFetchPlan(std::vector<Fetched> plan) { fetchPlan_ = std::move(plan); }
  // Appends the cursor's row in one pass when every value is a null or of its column's kind
  // (text short enough for the row's own offsets); false, adding nothing, otherwise.
  bool appendFetched(const sqlengine::RawValue* raw);
  // Bytes for a Text or Blob cell, kept while the rows are.
  const char* keepBytes(const char* bytes, size_t n) { return store_.keep(bytes, n); }

  // Cached changes waiting to be written, in the order they were made.
  struct PendingChange {
    std::uint32_t id;
    TUpdateKind kind;
  };
  std::vector<PendingChange> pendingChanges() const;
  // Reads the row of a cached change through the fields (values and old values).
  class ChangeView {
   public:
    ChangeView(TDataSet& ds, std::uint32_t id);
    ~ChangeView();
    ChangeView(const ChangeView&) = delete;
    ChangeView& operator=(const ChangeView&) = delete;
   private:
    TDataSet& ds_;
    int savedRow_;
  };
  // Marks changes as written in the given transaction (0: not written).
  void markApplied(const std::vector<std::uint32_t>& ids, std::uint64_t txn);
  // The database's transaction ended; a rollback makes the changes written in it pending again.
  void transactionEnded(std::uint64_t txn, bool committed);
  // The transaction whose writes a settle must be able to undo (0: none open).
  virtual std::uint64_t openTransaction() const { return 0; }

  [[noreturn]] void error(const QString& message) const;
  void checkActive() const;

 private:
  friend class TField;
  friend class TDataSource;

  struct RowMeta {
    std::uint32_t id;
    std::uint8_t status;  // TUpdateStatus
  };
  struct CacheEntry {
    std::vector<Variant> old;  // empty for an inserted row
    std::uint64_t seq = 0;
    std::uint64_t applied = 0;  // transaction that wrote it, 0 when pending
    TUpdateStatus kind = usModified;
  };
  struct Settled {  // a written change settled inside a transaction still open
    std::uint32_t id;
    CacheEntry entry;
    std::vector<Variant> cells;  // the row of a settled delete, to put back
    int position = 0;
  };
  struct CalcDef {
    QString name;
    TFieldType type;
    int size;
  };
  enum class Notice { Active, State, Data, UpdateData };

  std::unique_ptr<TField> makeField(const QString& name, TFieldType type, int size,
                                    TFieldKind kind);
  Variant valueOf(const TField& f) const;
  bool isNullOf(const TField& f) const;
  Variant oldValueOf(const TField& f) const;
  void setFieldValue(TField& f, const Variant& v);
  bool blobModified(const TField& f) const;

  // Rows packed one after another in large blocks: an 8-byte slot for each column of numbers
  // and dates (or any kind), a 4-byte one for each column of text, the kinds in half bytes,
  // then the row's text as UTF-8. Rows never move, so fetching never copies them; a changed
  // row is packed anew.
  class RowStore {
   public:
    RowStore() = default;
    ~RowStore();
    RowStore(const RowStore&) = delete;
    RowStore& operator=(const RowStore&) = delete;
    void reset(const std::vector<bool>& wide);  // drops every row; an 8-byte slot where true
    std::byte* pack(const Cell* cells);          // a new row, the cells' bytes copied
    std::byte* add(const std::vector<Variant>& values);
    std::byte* packFetched(const sqlengine::RawValue* raw, const Fetched* plan);  // nullptr: not fit
    void clear();
    // A copy that lives as long as the store.
    const char* keep(const char* bytes, size_t n);
    Cell at(const std::byte* row, int column) const;  // text points into the store
    Cell::Kind kind(const std::byte* row, int column) const {
      return Cell::Kind((std::uint8_t(row[kindsAt_ + size_t(column) / 2]) >> ((column & 1) * 4)) & 15);
    }
    Variant value(const std::byte* row, int column) const;
    // A Text or Ascii cell of that row as a Variant lent the column's string. Each column keeps
    // the last one it gave: read again it is shared, and once its readers let go the next row's
    // text reuses its buffer, so a walk makes no new string per read and no atomic count.
    Variant lend(const std::byte* row, int column, const Cell& c) const;
    size_t fixedBytes() const noexcept { return textAt_; }
    std::vector<std::byte*> rows;  // the rows in order
   private:
    struct Block {
      std::byte* p = nullptr;
      size_t size = 0;
      bool mapped = false;
      Block() = default;
      Block(std::byte* p, size_t size, bool mapped) : p(p), size(size), mapped(mapped) {}
      Block(Block&& o) noexcept : p(o.p), size(o.size), mapped(o.mapped) { o.p = nullptr; }
      Block& operator=(Block&&) = delete;
      Block(const Block&) = delete;
      ~Block();
    };
    struct Far {  // text of a row too long for its own offsets
      const char* p;
      std::uint32_t len;
    };
    // Kinds of a text held in far_ (the slot is its index there).
    static constexpr std::uint8_t kTextFar = 11, kAsciiFar = 12, kBlobFar = 13;
    static Block grab(size_t bytes);
    std::byte* room(size_t bytes);  // 8-aligned
    // Undoes the last room(), taken at row when next_ and left_ were next and left; nullptr.
    std::byte* giveBack(std::byte* row, std::byte* next, size_t left) noexcept;
    Cell cell(const Variant& v, QByteArray& utf8);
    std::vector<std::uint32_t> at_;  // each column's slot
    std::vector<std::uint8_t> wide_;  // an 8-byte slot
    int columns_ = 0;
    size_t kindsAt_ = 0, textAt_ = 0;
    std::vector<Block> blocks_;
    std::byte* next_ = nullptr;
    size_t left_ = 0;
    size_t block_ = 0;  // bytes of the last block
    std::vector<Far> far_;
    std::vector<Variant> boxed_;  // values of kinds without a slot of their own
    struct Shared {
      const std::byte* row = nullptr;
      LentText* t = nullptr;
      Shared() = default;
      Shared(Shared&& o) noexcept : row(o.row), t(o.t) { o.t = nullptr; }
      Shared& operator=(Shared&&) = delete;
      ~Shared() {
        if (!t) return;
        if (--t->uses == 0) delete t;
        else t->text();  // its readers keep it after the row is gone
      }
    };
    mutable std::vector<Shared> shared_;  // per column
  };

  std::vector<Fetched> fetchPlan_;
  const std::byte* row(int r) const noexcept { return store_.rows[size_t(r)]; }
  std::vector<Variant> rowValues(int r) const;
  void setRowValues(int r, const std::vector<Variant>& values);
  int rowCount() const noexcept { return int(meta_.size()); }
  bool fetchMore() const;  // false when no row came
  void fetchAll() const;
  bool visible(int r) const noexcept {
    return meta_[size_t(r)].status != usDeleted && (!filtering() || passesFilter(r));
  }
  // Every row counts: no deleted row kept and no filter on.
  bool plainRows() const noexcept { return deleted_ == 0 && !filtering(); }
  bool filtering() const noexcept { return filtered_ && !filterTerms_.empty(); }
  bool passesFilter(int r) const noexcept;
  void resolveFilter();  // binds the filter's names to the fields
  int countVisible() const;
  void leaveHiddenRow();  // after a post: off a row the filter now hides
  int nextVisible(int from) const;  // first visible row at or after from, or -1
  int prevVisible(int from) const;  // first visible row at or before from, or -1
  int physicalOf(int recNo) const;
  int rowOfId(std::uint32_t id) const;
  void insertRow(int pos, std::uint32_t id, TUpdateStatus st, std::vector<Variant>&& values);
  void removeRow(int r);
  void settle(std::uint32_t id, CacheEntry& e, std::uint64_t txn);
  void settleIfWritten(int r);
  void restoreSettled(Settled&& s);

  void moveTo(int r, bool forward);
  void resync();  // after the current record changed: calculated fields and notices
  void calculate(int r, std::vector<Variant>& out);
  void beginEditing();
  void endEditing();
  void checkEditing() const;
  void checkCanModify() const;
  void doInsert(bool append);
  bool matches(int r, const std::vector<TField*>& keys, const std::vector<Variant>& values,
               TLocateOptions options) const;
  int find(const QString& keyFields, const std::vector<Variant>& keyValues,
           TLocateOptions options) const;
  void setState(TDataSetState s);
  void notify(Notice n, TField* field = nullptr);
  void fire(const TDataSetNotifyEvent& e) { if (e) e(this); }

  QString name_;
  TDataSetState state_ = dsInactive;
  TFields fields_;
  std::vector<CalcDef> calcDefs_;
  int ncols_ = 0;
  int ncalc_ = 0;
  RowStore store_;
  std::vector<RowMeta> meta_;
  int deleted_ = 0;
  std::uint32_t nextId_ = 0;
  int cur_ = -1;   // physical row of the current record
  int view_ = -1;  // physical row read through a RecordView / ChangeView
  bool bof_ = true, eof_ = true;

  std::vector<Variant> editBuf_;
  bool editing_ = false;        // fields read and write editBuf_
  bool editingInsert_ = false;  // ... for a row not in the buffer yet
  std::vector<Variant> calcBuf_;   // calculated values of the current record
  std::vector<Variant> viewCalc_;  // ... of the row of a RecordView
  std::vector<Variant>* calcTarget_ = nullptr;  // where OnCalcFields writes
  std::vector<bool> blobTouched_;
  int insertPos_ = 0;
  bool modified_ = false;

  bool cachedUpdates_ = false;
  std::unordered_map<std::uint32_t, CacheEntry> cache_;
  std::uint64_t seq_ = 0;
  std::vector<Settled> settled_;

  // The filter: alternatives (OR) of comparisons that must all pass (AND).
  struct FilterTerm {
    QString field;
    enum Op : std::uint8_t { Eq, Ne, Lt, Gt, Le, Ge } op = Eq;
    Variant value;
    const TField* bound = nullptr;
  };
  QString filterText_;
  std::vector<std::vector<FilterTerm>> filterTerms_;
  bool filtered_ = false;

  int disableCount_ = 0;
  bool activeChangedWhileDisabled_ = false;
  std::vector<TDataSource*> sources_;
};

// A stored value, read in place (the fields read every cell through here).
inline TDataSet::Cell TDataSet::RowStore::at(const std::byte* row, int column) const {
  Cell c;
  const std::uint8_t kind = std::uint8_t(this->kind(row, column));
  const std::byte* slot = row + at_[size_t(column)];
  // The usual kinds tested first: a walk reads every cell through here.
  if (kind == Cell::Double || kind == Cell::Date || kind == Cell::Int64) {
    c.kind = Cell::Kind(kind);
    std::memcpy(&c.i, slot, 8);
    return c;
  }
  if (kind == Cell::Ascii || kind == Cell::Text || kind == Cell::Blob) {
    std::uint32_t ref;
    std::memcpy(&ref, slot, 4);
    c.kind = Cell::Kind(kind);
    c.p = reinterpret_cast<const char*>(row + textAt_ + (ref >> 16));
    c.len = ref & 0xFFFF;
    return c;
  }
  switch (kind) {
    case kTextFar:
    case kAsciiFar:
    case kBlobFar: {
      std::uint32_t index;
      std::memcpy(&index, slot, 4);
      const Far& f = far_[index];
      c.kind = kind == kTextFar ? Cell::Text : kind == kAsciiFar ? Cell::Ascii : Cell::Blob;
      c.p = f.p;
      c.len = f.len;
      return c;
    }
    case Cell::Int:
    case Cell::Bool:
      c.kind = Cell::Kind(kind);
      std::int32_t i32;
      std::memcpy(&i32, slot, 4);
      c.i = i32;
      return c;
    case Cell::Boxed:
      c.kind = Cell::Boxed;
      std::uint32_t box;
      std::memcpy(&box, slot, 4);
      c.i = box;
      return c;
    default:
      c.kind = Cell::Kind(kind);
      return c;
  }
}

// Inline: a walk reads every cell through here; browsing takes the cell straight from the row.
inline Variant TField::Value() const {
  const TDataSet& ds = *dataSet_;
  if (fieldKind_ == fkData && ds.view_ < 0 && !ds.editing_ && ds.cur_ >= 0 && ds.state_ != dsInactive) {
    using Cell = TDataSet::Cell;
    const std::byte* row = ds.row(ds.cur_);
    const Cell c = ds.store_.at(row, slot_);
    if (c.kind == Cell::Double) return Variant(c.d);
    if (c.kind == Cell::Ascii || c.kind == Cell::Text) return ds.store_.lend(row, slot_, c);
    if (c.kind == Cell::Date) return Variant(TDateTime(c.d));
    if (c.kind == Cell::Null || c.kind == Cell::Empty) return Null();
  }
  return valueSlow();
}

// ---------------------------------------------------------------- data source

// Links a dataset to data-aware controls: they hear of its state, records and field changes.
class TDataSource {
 public:
  TDataSource() = default;
  ~TDataSource();
  TDataSource(const TDataSource&) = delete;
  TDataSource& operator=(const TDataSource&) = delete;

  const QString& Name() const noexcept { return name_; }
  void SetName(const QString& n) { name_ = n; }
  TDataSet* DataSet() const noexcept { return dataSet_; }
  void SetDataSet(TDataSet* ds);
  TDataSetState State() const noexcept;
  bool Enabled() const noexcept { return enabled_; }
  void SetEnabled(bool on);
  bool AutoEdit() const noexcept { return autoEdit_; }
  void SetAutoEdit(bool on) noexcept { autoEdit_ = on; }
  // Puts a browsing dataset in edit state when AutoEdit is on.
  void Edit();

  std::function<void(TDataSource* Sender)> OnStateChange;
  std::function<void(TDataSource* Sender, TField* Field)> OnDataChange;  // Field null: record
  std::function<void(TDataSource* Sender)> OnUpdateData;

 private:
  friend class TDataSet;
  friend class TDataLink;
  void activeChanged();
  void stateChanged();
  void dataChanged(TField* field);
  void updateData();

  QString name_;
  TDataSet* dataSet_ = nullptr;
  bool enabled_ = true;
  bool autoEdit_ = true;
  std::vector<TDataLink*> links_;
};

// What a data-aware control implements to follow a data source.
class TDataLink {
 public:
  TDataLink() = default;
  virtual ~TDataLink();
  TDataLink(const TDataLink&) = delete;
  TDataLink& operator=(const TDataLink&) = delete;

  TDataSource* DataSource() const noexcept { return source_; }
  void SetDataSource(TDataSource* ds);
  TDataSet* DataSet() const noexcept;
  bool Active() const noexcept;   // the source is enabled and its dataset open
  bool Editing() const noexcept;  // the dataset is in edit or insert state
  // Asks the source to edit (AutoEdit); true when the dataset is editing afterwards.
  bool Edit();

  // Called by the data source:
  virtual void ActiveChanged() {}          // opened or closed (fields may be new)
  virtual void StateChanged() {}           // browse, edit, insert...
  virtual void DataChanged(TField* field) {}  // a field (or, null, the record or rows)
  virtual void UpdateData() {}             // before a post: write pending edits

 private:
  friend class TDataSource;
  TDataSource* source_ = nullptr;
};
