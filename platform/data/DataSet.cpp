/*
 * Keeps the rows of an open dataset in memory and moves, edits, searches and totals over them. A
 * descendant's cursor delivers rows through appendRow or appendFetched; RowStore packs each into
 * blocks, while meta_ holds its id and status at the same index, so the two lists must change
 * together. Fields read through valueOf, which chooses between a temporarily viewed row, the edit
 * buffer and the current row. An edit works on a copy that Post packs as a new row, noting the
 * original values in cache_ until the change is written, and settled_ lets a rollback make it
 * pending again. Changes of state or data reach the attached data sources through notify.
 */
#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <mutex>
#include <new>

#include <sys/mman.h>


#include "platform/data/DB.h"
#include "platform/data/Internal.h"

namespace {

const Variant& nullVariant() {
  static const Variant v = Null();
  return v;
}

bool isText(TFieldType t) {
  return t == ftString || t == ftFixedChar || t == ftWideString || t == ftMemo ||
         t == ftFmtMemo || t == ftOraClob;
}

// Restores a value when the scope ends, also on exceptions.
template <class T>
struct Restore {
  T& ref;
  T saved;
  explicit Restore(T& r) : ref(r), saved(r) {}
  ~Restore() { ref = std::move(saved); }
};

}  // namespace

TDataSet::TDataSet() { fields_.owner_ = this; }

// The list is copied because a source may change sources_ while it reacts. Each source loses its
// pointer before activeChanged, so what it runs then finds no dataset instead of one half
// destroyed.
TDataSet::~TDataSet() {
  const auto sources = sources_;
  for (TDataSource* s : sources) {
    s->dataSet_ = nullptr;
    s->activeChanged();
  }
}

void TDataSet::error(const QString& message) const {
  if (!name_.isEmpty()) throw EDatabaseError(name_ + QStringLiteral(": ") + message);
  throw EDatabaseError(message);
}

void TDataSet::checkActive() const {
  if (state_ == dsInactive)
    error(QStringLiteral("Não é possível executar esta operação em um conjunto de dados fechado"));
}

// ---------------------------------------------------------------- fields

std::unique_ptr<TField> TDataSet::makeField(const QString& name, TFieldType type, int size,
                                            TFieldKind kind) {
  // Several column types share one field class, for instance ftFloat, ftCurrency and ftBCD. A type
  // without a case falls to TStringField, which together with TDataSet's size argument makes it
  // the one class here that receives a size.
  switch (type) {
    case ftSmallint: return std::make_unique<TSmallintField>(this, name, kind);
    case ftInteger: case ftWord: case ftAutoInc:
      return std::make_unique<TIntegerField>(this, name, kind);
    case ftLargeint: return std::make_unique<TLargeintField>(this, name, kind);
    case ftFloat: case ftCurrency: case ftBCD:
      return std::make_unique<TFloatField>(this, name, kind);
    case ftBoolean: return std::make_unique<TBooleanField>(this, name, kind);
    case ftDate: return std::make_unique<TDateField>(this, name, kind);
    case ftDateTime: case ftTime: return std::make_unique<TDateTimeField>(this, name, kind);
    case ftMemo: case ftFmtMemo: case ftOraClob:
      return std::make_unique<TMemoField>(this, name, kind);
    case ftBlob: case ftOraBlob: case ftGraphic: case ftBytes: case ftVarBytes:
      return std::make_unique<TBlobField>(this, name, kind);
    default: return std::make_unique<TStringField>(this, name, size, kind);
  }
}

// The definition goes into calcDefs_ as well as the field list, because defineColumns rebuilds the
// list at opening and needs it to put the calculated fields back behind the data columns. The
// returned pointer stays good across that rebuild, since a field of the same kind, type and name
// is reused.
TField* TDataSet::AddCalcField(const QString& name, TFieldType type, int size) {
  if (Active()) error(QStringLiteral("Campos calculados são definidos com o conjunto fechado"));
  if (fields_.FindField(name)) error(QStringLiteral("Campo '%1' duplicado").arg(name));
  calcDefs_.push_back({name, type, size});
  auto f = makeField(name, type, size, fkCalculated);
  TField* raw = f.get();
  raw->index_ = fields_.Count();
  raw->slot_ = ncalc_++;
  fields_.list_.push_back(raw);
  fields_.byName_[name.toUpper()] = raw;
  fields_.owned_.push_back(std::move(f));
  return raw;
}

// Rebuilds the field list for a new set of columns but reuses fields that match in kind, type and
// name, so pointers and event handlers held on them survive a reopening. Fields that find no match
// are destroyed when the old list goes out of scope, and pointers to them die with it.
void TDataSet::defineColumns(const std::vector<ColumnDef>& columns) {
  std::vector<std::unique_ptr<TField>> old = std::move(fields_.owned_);
  fields_.owned_.clear();
  fields_.list_.clear();
  fields_.byName_.clear();
  auto take = [&](const QString& name, TFieldType type, TFieldKind kind) -> std::unique_ptr<TField> {
    for (auto& f : old)
      if (f && f->fieldKind_ == kind && f->dataType_ == type &&
          f->fieldName_.compare(name, Qt::CaseInsensitive) == 0)
        return std::move(f);
    return nullptr;
  };
  // index_ counts through the whole list, while slot_ counts data and calculated fields apart,
  // since their values live in different arrays. With three columns and two calculated fields, the
  // latter get index 3 and 4 but slot 0 and 1.
  auto add = [&](std::unique_ptr<TField> f, int slot) {
    f->index_ = int(fields_.list_.size());
    f->slot_ = slot;
    fields_.list_.push_back(f.get());
    fields_.byName_[f->fieldName_.toUpper()] = f.get();
    fields_.owned_.push_back(std::move(f));
  };
  int slot = 0;
  for (const ColumnDef& c : columns) {
    // A repeated column name gets a suffix, as the driver names it.
    QString name = c.name;
    // The check runs against names already given out, ignoring case. Columns ID, ID, ID_1 become
    // ID, ID_1 and ID_1_1, because the second column has taken the third one's name.
    for (int k = 1; fields_.byName_.count(name.toUpper()); ++k) name = c.name + u'_' + QString::number(k);
    auto f = take(name, c.type, fkData);
    if (f) f->size_ = c.size;
    else f = makeField(name, c.type, c.size, fkData);
    add(std::move(f), slot++);
  }
  // Laying out the slots clears the storage, so it is done only while no row is held; rows already
  // packed would otherwise be lost.
  if (store_.rows.empty()) {
    // Text columns hold text (or null) and get a narrow slot; any other kind there is boxed.
    std::vector<bool> wide;
    for (const ColumnDef& c : columns) {
      const TFieldType t = c.type;
      const bool text = t == ftString || t == ftFixedChar || t == ftWideString || t == ftMemo || t == ftFmtMemo ||
                        t == ftOraClob || t == ftBlob || t == ftOraBlob || t == ftBytes || t == ftVarBytes ||
                        t == ftGraphic;
      wide.push_back(c.anyKind || !text);
    }
    store_.reset(wide);
  }
  ncols_ = slot;
  int calc = 0;
  for (const CalcDef& d : calcDefs_) {
    auto f = take(d.name, d.type, fkCalculated);
    if (!f) f = makeField(d.name, d.type, d.size, fkCalculated);
    add(std::move(f), calc++);
  }
  ncalc_ = calc;
}

// ---------------------------------------------------------------- row storage

namespace {


void put32(std::byte* at, std::uint32_t v) { std::memcpy(at, &v, 4); }

}  // namespace

TDataSet::RowStore::~RowStore() { shared_.clear(); }  // its lent texts may still read the blocks

namespace {

// Mapped blocks of closed datasets, kept for the next open: a list opened again and again
// then finds its pages already there instead of faulting them in anew.
struct SpareBlocks {
  static constexpr size_t kKeep = size_t(64) << 20;
  std::mutex lock;
  std::vector<std::pair<std::byte*, size_t>> blocks;
  size_t bytes = 0;

  // Needs an exact size match, because the block is later unmapped or given back with the size
  // recorded for it. The gap is filled with the last entry, as order does not matter. The bytes
  // still hold old rows, so callers must not expect zeros.
  std::byte* take(size_t size) {
    std::lock_guard<std::mutex> g(lock);
    for (size_t k = 0; k < blocks.size(); ++k)
      if (blocks[k].second == size) {
        std::byte* p = blocks[k].first;
        blocks[k] = blocks.back();
        blocks.pop_back();
        bytes -= size;
        return p;
      }
    return nullptr;
  }
  bool give(std::byte* p, size_t size) {
    std::lock_guard<std::mutex> g(lock);
    // A refused block stays the caller's to unmap. With 4 MiB blocks, sixteen fill the 64 MiB
    // exactly and the seventeenth is refused.
    if (bytes + size > kKeep) return false;
    blocks.emplace_back(p, size);
    bytes += size;
    return true;
  }
};

SpareBlocks& spare() {
  static SpareBlocks* s = new SpareBlocks;  // never destroyed: blocks may be returned at exit
  return *s;
}

}  // namespace

// Memory from malloc goes back to free; mapped memory is offered to the spare list first and
// unmapped when that is full. The mapped flag must match how grab obtained the block.
TDataSet::RowStore::Block::~Block() {
  if (!p) return;
  if (!mapped) std::free(p);
  else if (!spare().give(p, size)) munmap(p, size);
}

// Fixes the layout shared by all rows until the next reset: 8-byte slots, then 4-byte slots, then
// one kind nibble per column, then the text bytes. For a narrow, a wide and a narrow column the
// slots start at 8, 0 and 12, the kinds at 16 and the text at 18. Wide slots come first so that
// they stay aligned to 8 bytes.
void TDataSet::RowStore::reset(const std::vector<bool>& wide) {
  clear();
  wide_.assign(wide.begin(), wide.end());
  columns_ = int(wide.size());
  at_.assign(wide.size(), 0);
  size_t offset = 0;
  for (size_t k = 0; k < wide.size(); ++k)
    if (wide[k]) at_[k] = std::uint32_t(offset), offset += 8;
  for (size_t k = 0; k < wide.size(); ++k)
    if (!wide[k]) at_[k] = std::uint32_t(offset), offset += 4;
  kindsAt_ = offset;
  textAt_ = kindsAt_ + (wide.size() + 1) / 2;
  shared_.resize(wide.size());
}

void TDataSet::RowStore::clear() {
  // First: texts still lent are widened from their rows before the blocks go, and rows of
  // the next open may come at the same addresses.
  shared_.clear();
  rows.clear();
  rows.shrink_to_fit();
  blocks_.clear();
  far_.clear();
  boxed_.clear();
  next_ = nullptr;
  left_ = 0;
  block_ = 0;
}

// Blocks of whole huge pages are mapped as such, aligned and without slack: a big result
// then costs a page fault every 2 MiB instead of every 4 KiB.
TDataSet::RowStore::Block TDataSet::RowStore::grab(size_t bytes) {
  constexpr size_t kHuge = size_t(2) << 20;
  if (bytes >= kHuge && bytes % kHuge == 0) {
    if (std::byte* p = spare().take(bytes)) return Block(p, bytes, true);
    // One huge page more than needed is mapped so that an aligned stretch surely lies inside; both
    // ends are then cut off. If a 4 MiB request is mapped 1 MiB past a boundary, 6 MiB are mapped
    // and 1 MiB goes from the front and 1 MiB from the tail. A failed mapping falls through to
    // malloc.
    void* m = mmap(nullptr, bytes + kHuge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m != MAP_FAILED) {
      const auto base = reinterpret_cast<std::uintptr_t>(m);
      const std::uintptr_t aligned = (base + kHuge - 1) & ~(kHuge - 1);
      if (aligned > base) munmap(m, aligned - base);
      const std::uintptr_t end = aligned + bytes, mapEnd = base + bytes + kHuge;
      if (mapEnd > end) munmap(reinterpret_cast<void*>(end), mapEnd - end);
      madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);
      return Block(reinterpret_cast<std::byte*>(aligned), bytes, true);
    }
  }
  void* p = std::malloc(bytes);
  if (!p) throw std::bad_alloc();
  return Block(static_cast<std::byte*>(p), bytes, false);
}

// Hands out memory from the current block, rounded up to a multiple of 8 and at least 8: 13 bytes
// take 16, and 0 bytes take 8, so even an empty row has an address of its own. Pieces are not
// freed one by one; they go when clear drops the blocks.
std::byte* TDataSet::RowStore::room(size_t bytes) {
  bytes = std::max<size_t>(8, (bytes + 7) & ~size_t(7));
  if (bytes > left_) {
    // Blocks from 64 KiB doubling up to 4 MiB: a small result stays small, a big one costs
    // few allocations. Anything larger than a quarter of a block gets a block of its own.
    constexpr size_t kFirst = 65536, kLargest = size_t(4) << 20;
    if (bytes > kLargest / 4) {
      // next_ and left_ are not touched, so the rest of the current block goes on serving later
      // small requests.
      blocks_.push_back(grab(bytes));
      return blocks_.back().p;
    }
    // A first request of 200,000 bytes passes over 64 and 128 KiB and gets a 256 KiB block.
    // Requests here are at most 1 MiB, so the doubling cannot go past the largest size. What was
    // left in the previous block is given up.
    block_ = block_ == 0 ? kFirst : std::min(block_ * 2, kLargest);
    while (block_ < bytes) block_ *= 2;
    blocks_.push_back(grab(block_));
    next_ = blocks_.back().p;
    left_ = block_;
  }
  std::byte* p = next_;
  next_ += bytes;
  left_ -= bytes;
  return p;
}

// The copy has no terminating zero, so its length must be kept beside it. Empty input yields null
// without using memory.
const char* TDataSet::RowStore::keep(const char* bytes, size_t n) {
  if (n == 0) return nullptr;
  std::byte* p = room(n);
  std::memcpy(p, bytes, n);
  return reinterpret_cast<const char*>(p);
}

// Writes one row in a single piece: it measures the text, takes the room, then fills slots, kinds
// and bytes. The cells' pointers are read only during the call. Empty and null cells leave their
// slot unwritten, so a reader must look at the kind before the slot.
std::byte* TDataSet::RowStore::pack(const Cell* cells) {
  constexpr std::uint32_t kBytes = 1u << Cell::Text | 1u << Cell::Ascii | 1u << Cell::Blob;
  size_t text = 0;
  for (int k = 0; k < columns_; ++k)
    if (kBytes >> cells[k].kind & 1) text += cells[k].len;
  // The limit is what 16 bits can count, since offset and length share one 32-bit slot. A row with
  // more text than that stores every text apart through keep, including its short ones.
  const bool near = text <= 0xFFFF;
  std::byte* r = room(textAt_ + (near ? text : 0));
  std::byte* kinds = r + kindsAt_;
  std::byte* bytes = r + textAt_;
  std::uint32_t used = 0;
  std::uint8_t even = 0;  // kind of the column before, sharing its byte
  for (int k = 0; k < columns_; ++k) {
    const Cell& c = cells[k];
    std::byte* slot = r + at_[size_t(k)];
    std::uint8_t kind = std::uint8_t(c.kind);
    switch (c.kind) {
      case Cell::Text:
      case Cell::Ascii:
      case Cell::Blob:
        if (near) {
          if (c.len) std::memcpy(bytes + used, c.p, c.len);
          // Offset in the high half, length in the low half: a 3-byte text starting 5 bytes into
          // the text area is stored as 5 * 65536 + 3 = 327683.
          put32(slot, used << 16 | c.len);
          used += c.len;
        } else {
          far_.push_back({keep(c.p, c.len), c.len});
          // The slot holds an index into far_, not a pointer, because four bytes cannot hold one.
          // The changed kind tells the reader to go that way.
          put32(slot, std::uint32_t(far_.size() - 1));
          kind = c.kind == Cell::Text ? kTextFar : c.kind == Cell::Ascii ? kAsciiFar : kBlobFar;
        }
        break;
      case Cell::Int:
      case Cell::Bool:
        put32(slot, std::uint32_t(std::int32_t(c.i)));
        break;
      case Cell::Int64:
      case Cell::Double:
      case Cell::Date:
        if (wide_[size_t(k)]) {
          std::memcpy(slot, &c.i, 8);
        } else {
          // A narrow slot has no room for eight bytes, so the value moves to boxed_ and the slot
          // keeps its index. This happens when a column expected to hold text delivers a number or
          // a date.
          boxed_.push_back(c.kind == Cell::Int64    ? Variant(static_cast<long long>(c.i))
                           : c.kind == Cell::Double ? Variant(c.d)
                                                    : Variant(TDateTime(c.d)));
          put32(slot, std::uint32_t(boxed_.size() - 1));
          kind = Cell::Boxed;
        }
        break;
      case Cell::Boxed:
        put32(slot, std::uint32_t(c.i));
        break;
      case Cell::Empty:
      case Cell::Null:
        break;
    }
    // Kinds written a byte at a time from a register, not read back from the row.
    if (k & 1) kinds[k / 2] = std::byte(even | kind << 4);
    else even = kind;
  }
  if (columns_ & 1) kinds[columns_ / 2] = std::byte(even);
  return r;
}

// Packs straight from the driver's values, without building cells, following the kind planned for
// each column. It returns null when the row has more than 65535 text bytes or a value is not of
// its planned kind; nothing has then been added, and the row needs the general path through pack.
std::byte* TDataSet::RowStore::packFetched(const sqlengine::RawValue* raw, const Fetched* plan) {
  using sqlengine::Type;
  // The row's size first; the kinds are checked while packing, and a row that does not fit
  // gives its room back.
  size_t text = 0;
  for (int k = 0; k < columns_; ++k)
    text += plan[k] == Fetched::Text && raw[k].type == Type::Text ? raw[k].n : 0;
  if (text > 0xFFFF) return nullptr;
  // Remembered before room moves them, because giveBack needs the old position to tell whether the
  // row began in the old block or in a new one.
  std::byte* const before = next_;
  const size_t leftBefore = left_;
  std::byte* r = room(textAt_ + text);
  std::byte* kinds = r + kindsAt_;
  std::byte* bytes = r + textAt_;
  std::uint32_t used = 0;
  std::uint8_t even = 0;
  for (int k = 0; k < columns_; ++k) {
    const sqlengine::RawValue& v = raw[k];
    std::byte* slot = r + at_[size_t(k)];
    std::uint8_t kind;
    if (v.type == Type::Null) {
      kind = Cell::Null;
    } else if (plan[k] == Fetched::Text) {
      if (v.type != Type::Text) return giveBack(r, before, leftBefore);
      const std::uint32_t n = std::uint32_t(v.n);
      bool ascii;
      if (n >= 8 && n <= 16) {
        // Two overlapping words copy and test the usual short text without a call.
        std::uint64_t a, b;
        // For 10 bytes the words cover bytes 0 to 7 and 2 to 9; the overlap is written twice with
        // the same content. Below 8 bytes these reads would leave the text, and above 16 they
        // would miss its middle.
        std::memcpy(&a, v.p, 8);
        std::memcpy(&b, v.p + n - 8, 8);
        std::memcpy(bytes + used, &a, 8);
        std::memcpy(bytes + used + n - 8, &b, 8);
        // Non-ASCII UTF-8 bytes have their top bit set, so one test over both words is enough to
        // tell.
        ascii = ((a | b) & 0x8080808080808080ull) == 0;
      } else {
        if (n) std::memcpy(bytes + used, v.p, n);
        ascii = data_internal::plainAscii(v.p, n);
      }
      put32(slot, used << 16 | n);
      kind = ascii ? Cell::Ascii : Cell::Text;
      used += n;
    } else if (plan[k] == Fetched::Date) {
      if (v.type != Type::Date) return giveBack(r, before, leftBefore);
      std::memcpy(slot, &v.d, 8);
      kind = Cell::Date;
    } else {
      if (v.type != Type::Number && v.type != Type::Integer) return giveBack(r, before, leftBefore);
      // Integers are stored as doubles, so one column has one kind whatever form the driver chose
      // for each value.
      const double d = v.type == Type::Number ? v.d : double(v.i);
      std::memcpy(slot, &d, 8);
      kind = Cell::Double;
    }
    if (k & 1) kinds[k / 2] = std::byte(even | kind << 4);
    else even = kind;
  }
  if (columns_ & 1) kinds[columns_ / 2] = std::byte(even);
  return r;
}

// Undoes the last call of room, so no other room may have been taken since. It returns null so
// that packFetched can give up in one statement.
std::byte* TDataSet::RowStore::giveBack(std::byte* row, std::byte* next, size_t left) noexcept {
  if (row == next) {  // the last block had the room
    next_ = next;
    left_ = left;
  } else {  // a new block was begun for the row: it starts empty again
    left_ += size_t(next_ - row);
    next_ = row;
  }
  return nullptr;
}

// The plan must have one entry for each column; without it the fast path is declined. On false
// neither the rows nor meta_ have changed, so the caller can still add the row another way.
bool TDataSet::appendFetched(const sqlengine::RawValue* raw) {
  if (fetchPlan_.size() != size_t(ncols_)) return false;
  std::byte* r = store_.packFetched(raw, fetchPlan_.data());
  if (!r) return false;
  store_.rows.push_back(r);
  meta_.push_back({nextId_++, usUnmodified});
  return true;
}

// A text cell points into utf8, so that buffer must stay alive and unchanged until the cell has
// been packed. Kinds without a cell form of their own are copied to boxed_, where they stay until
// clear.
TDataSet::Cell TDataSet::RowStore::cell(const Variant& v, QByteArray& utf8) {
  Cell c;
  switch (v.Type()) {
    case varEmpty: c.kind = Cell::Empty; break;
    case varNull: c.kind = Cell::Null; break;
    case varInteger: c.kind = Cell::Int; c.i = v.RawInt(); break;
    case varInt64: c.kind = Cell::Int64; c.i = v.RawInt(); break;
    case varDouble: c.kind = Cell::Double; c.d = v.RawDouble(); break;
    case varDate: c.kind = Cell::Date; c.d = v.RawDouble(); break;
    case varBoolean: c.kind = Cell::Bool; c.i = v.RawInt(); break;
    case varUString:
      utf8 = v.AsString().toUtf8();
      c.kind = Cell::Text;
      c.len = std::uint32_t(utf8.size());
      c.p = utf8.constData();
      break;
    default:
      c.kind = Cell::Boxed;
      c.i = std::int64_t(boxed_.size());
      boxed_.push_back(v);
  }
  return c;
}

// One buffer per column keeps every converted text alive until pack has copied it. The values must
// number at least columns_, as they are read by index without a check.
std::byte* TDataSet::RowStore::add(const std::vector<Variant>& values) {
  std::vector<QByteArray> utf8(static_cast<size_t>(columns_));
  std::vector<Cell> cells(static_cast<size_t>(columns_));
  for (int k = 0; k < columns_; ++k) cells[size_t(k)] = cell(values[size_t(k)], utf8[size_t(k)]);
  return pack(cells.data());
}

Variant TDataSet::RowStore::value(const std::byte* row, int column) const {
  const Cell c = at(row, column);
  switch (c.kind) {
    case Cell::Empty: return Variant();
    case Cell::Null: return Null();
    case Cell::Int: return Variant(int(c.i));
    case Cell::Int64: return Variant(static_cast<long long>(c.i));
    case Cell::Double: return Variant(c.d);
    case Cell::Date: return Variant(TDateTime(c.d));
    case Cell::Bool: return Variant(c.i != 0);
    case Cell::Text:
    case Cell::Ascii: return lend(row, column, c);
    case Cell::Blob: return Variant(QString::fromLatin1(c.p, qsizetype(c.len)));
    case Cell::Boxed: return boxed_[size_t(c.i)];
  }
  return Variant();
}

// Gives out a text without converting it at once: each column owns one LentText that points at the
// row's bytes, and it is reused from row to row while nobody else holds it. The row's bytes must
// therefore stay where they are until the text is widened.
Variant TDataSet::RowStore::lend(const std::byte* row, int column, const Cell& c) const {
  if (c.len == 0) {
    // Empty and null text stay apart, as fromLatin1 tells them (far text has no bytes).
    static const QString empty = QString::fromLatin1("", 0), none;
    return Variant(c.p ? empty : none);
  }
  Shared& sh = shared_[size_t(column)];
  // Reading the same field of the same row again returns the same text. The row's address is
  // enough as a key because rows are replaced by new ones, not overwritten, until clear empties
  // this memory too.
  if (sh.row == row && sh.t) return Variant::Lend(sh.t);
  sh.row = nullptr;  // until the new text is in place
  if (sh.t && sh.t->uses > 1) {
    // A Variant still reads the last one: it keeps it, widened while its row is sure to be here.
    sh.t->text();
    --sh.t->uses;
    sh.t = nullptr;
  }
  if (!sh.t) sh.t = new LentText;
  sh.t->defer(c.p, c.len, c.kind == Cell::Ascii);
  sh.row = row;
  return Variant::Lend(sh.t);
}

void TDataSet::appendRow(const Cell* cells) {
  store_.rows.push_back(store_.pack(cells));
  meta_.push_back({nextId_++, usUnmodified});
}

std::vector<Variant> TDataSet::rowValues(int r) const {
  std::vector<Variant> out;
  out.reserve(size_t(ncols_));
  const std::byte* c = row(r);
  for (int k = 0; k < ncols_; ++k) out.push_back(store_.value(c, k));
  return out;
}

// Packs a new row and swaps the pointer. The old row's bytes stay in their block until clear, so
// texts still lent from it remain readable.
void TDataSet::setRowValues(int r, const std::vector<Variant>& values) {
  store_.rows[size_t(r)] = store_.add(values);
}

// The order of the tests decides which record a field shows: a viewed row comes before the edit
// buffer, and that before the current row. Code that sets view_ thus reads stored values even in
// the middle of an edit.
Variant TDataSet::valueOf(const TField& f) const {
  if (f.fieldKind_ == fkCalculated) {
    const std::vector<Variant>* calc =
        calcTarget_ ? calcTarget_ : (view_ >= 0 ? &viewCalc_ : &calcBuf_);
    return size_t(f.slot_) < calc->size() ? (*calc)[size_t(f.slot_)] : nullVariant();
  }
  if (view_ >= 0) return store_.value(row(view_), f.slot_);
  if (editing_) return editBuf_[size_t(f.slot_)];
  if (state_ == dsInactive || cur_ < 0) return nullVariant();
  return store_.value(row(cur_), f.slot_);
}

// Looks at the stored kind alone, sparing the building of a value. During an edit, and for
// calculated fields, it has to take the value itself.
bool TDataSet::isNullOf(const TField& f) const {
  int r = -1;
  if (f.fieldKind_ == fkData && !editing_) r = view_ >= 0 ? view_ : cur_;
  if (f.fieldKind_ == fkData && r >= 0 && state_ != dsInactive) {
    const Cell::Kind k = store_.kind(row(r), f.slot_);
    return k == Cell::Null || k == Cell::Empty;
  }
  const Variant v = valueOf(f);
  return v.IsNull() || v.IsEmpty();
}

// Returns the value the record had before its cached change. An unchanged row is its own old
// value; an inserted one has none and gives null, both while it is being typed and after Post. An
// empty value is reported as null too.
Variant TDataSet::oldValueOf(const TField& f) const {
  if (f.fieldKind_ == fkCalculated) return valueOf(f);
  int r = view_;
  if (r < 0) {
    if (state_ == dsInactive || (editing_ && editingInsert_)) return Null();
    r = cur_;
  }
  if (r < 0) return Null();
  auto it = cache_.find(meta_[size_t(r)].id);
  const Variant v = it == cache_.end()
                        ? store_.value(row(r), f.slot_)
                        : (it->second.kind == usInserted ? nullVariant() : it->second.old[size_t(f.slot_)]);
  return v.IsEmpty() ? Null() : v;
}

bool TDataSet::blobModified(const TField& f) const {
  return editing_ && view_ < 0 && size_t(f.index_) < blobTouched_.size() && blobTouched_[size_t(f.index_)];
}

// Inside OnCalcFields calculated fields go to the array being filled. Other writes need an edit in
// progress and no row in view, since a view shows a record that the edit buffer does not belong
// to.
void TDataSet::setFieldValue(TField& f, const Variant& v) {
  if (f.fieldKind_ == fkCalculated && calcTarget_) {
    (*calcTarget_)[size_t(f.slot_)] = v;
    return;
  }
  if (!editing_ || view_ >= 0)
    error(QStringLiteral("O conjunto de dados não está em modo de edição ou inserção"));
  if (f.fieldKind_ == fkCalculated) {
    calcBuf_[size_t(f.slot_)] = v;
    return;
  }
  if (f.readOnly_)
    error(QStringLiteral("O campo '%1' não pode ser modificado").arg(f.DisplayName()));
  Variant& slot = editBuf_[size_t(f.slot_)];
  if (f.OnValidate) {
    // The handler reads the new value through the field; refusing puts the old one back.
    Variant before = std::move(slot);
    slot = v;
    try {
      f.OnValidate(&f);
    } catch (...) {
      editBuf_[size_t(f.slot_)] = std::move(before);
      throw;
    }
  } else {
    slot = v;
  }
  if (f.IsBlob()) blobTouched_[size_t(f.index_)] = true;
  modified_ = true;
  // Done before OnChange, so that its handler and the data sources find calculated fields already
  // matching the new value.
  if (ncalc_ > 0 && OnCalcFields) calculate(-1, calcBuf_);
  if (f.OnChange) f.OnChange(&f);
  notify(Notice::Data, &f);
}

// ---------------------------------------------------------------- rows

// Rows on demand are fetched also for readers that change nothing else (counting, drawing).
bool TDataSet::fetchMore() const {
  // The batch size is a trade between round trips and rows read for nothing. The result says
  // whether rows were added, so loops stop even when the cursor promised more and brought none.
  constexpr int kBatch = 256;
  if (!moreRows()) return false;
  const int before = rowCount();
  const_cast<TDataSet*>(this)->fetchRows(kBatch);
  return rowCount() > before;
}

void TDataSet::fetchAll() const {
  if (moreRows()) const_cast<TDataSet*>(this)->fetchRows(-1);
}

// An exact count needs the whole result, so this call can be costly on a large query; FetchedCount
// counts only what has arrived. Rows marked deleted stay in the buffer while their change is
// cached, hence the subtraction.
int TDataSet::RecordCount() const {
  fetchAll();
  if (state_ == dsInactive) return 0;
  return filtering() ? countVisible() : rowCount() - deleted_;
}

int TDataSet::FetchedCount() const noexcept {
  if (state_ == dsInactive) return 0;
  return filtering() ? countVisible() : rowCount() - deleted_;
}

bool TDataSet::AllRowsFetched() const noexcept { return state_ == dsInactive || !moreRows(); }

int TDataSet::FetchMore(int n) {
  if (n <= 0 || state_ == dsInactive || !moreRows()) return 0;
  const int before = rowCount();
  fetchRows(n);
  return rowCount() - before;
}

bool TDataSet::IsEmpty() const { return state_ == dsInactive || nextVisible(0) < 0; }

// May fetch further batches until a visible row turns up, so with a narrow filter one step can
// read to the end. A result of -1 means that the cursor has nothing more to give.
int TDataSet::nextVisible(int from) const {
  int r = std::max(from, 0);
  for (;;) {
    for (; r < rowCount(); ++r)
      if (visible(r)) return r;
    if (!fetchMore()) return -1;
  }
}

// Looks only at rows already held; to find the true last row, callers fetch everything first.
int TDataSet::prevVisible(int from) const {
  for (int r = std::min(from, rowCount() - 1); r >= 0; --r)
    if (visible(r)) return r;
  return -1;
}

// Turns a record number, counted from 1 over visible rows, into a buffer index. If rows 0, 2 and 3
// are visible, record 2 is index 2. Without plainRows the cost grows with the record number.
int TDataSet::physicalOf(int recNo) const {
  if (recNo < 1 || state_ == dsInactive) return -1;
  if (plainRows()) {
    while (recNo > rowCount() && fetchMore()) {
    }
    return recNo <= rowCount() ? recNo - 1 : -1;
  }
  int n = 0;
  for (int r = 0;; ++r) {
    if (r >= rowCount() && !fetchMore()) return -1;
    if (visible(r) && ++n == recNo) return r;
  }
}

int TDataSet::rowOfId(std::uint32_t id) const {
  // Rows keep their fetch order, so ids grow along the buffer except for inserted rows.
  if (id < meta_.size() && meta_[id].id == id) return int(id);
  for (int r = 0; r < rowCount(); ++r)
    if (meta_[size_t(r)].id == id) return r;
  return -1;
}

// The current row keeps its identity: when something is put at or before it, cur_ moves up by one.
// The id comes from the caller, because a row restored after a rollback must return under its old
// id.
void TDataSet::insertRow(int pos, std::uint32_t id, TUpdateStatus st, std::vector<Variant>&& values) {
  store_.rows.insert(store_.rows.begin() + pos, store_.add(std::move(values)));
  meta_.insert(meta_.begin() + pos, RowMeta{id, std::uint8_t(st)});
  if (st == usDeleted) ++deleted_;
  if (cur_ >= pos) ++cur_;
}

// When the current row itself is removed, cur_ is left as it is and then points at the following
// row or past the end; the caller has to choose a new one.
void TDataSet::removeRow(int r) {
  store_.rows.erase(store_.rows.begin() + r);
  if (meta_[size_t(r)].status == usDeleted) --deleted_;
  meta_.erase(meta_.begin() + r);
  if (cur_ > r) --cur_;
}

int TDataSet::RecNo() const {
  if (state_ == dsInactive || cur_ < 0) return 0;
  if (plainRows()) return cur_ + 1;
  int n = 0;
  for (int r = 0; r <= cur_; ++r)
    if (visible(r)) ++n;
  return n;
}

// ---------------------------------------------------------------- opening

void TDataSet::SetActive(bool on) {
  if (on) Open();
  else Close();
}

// The state stays inactive until the cursor is open and the filter resolved, so a failure leaves a
// closed dataset. After success bof_ is set even with rows present, while eof_ is set only when no
// row is visible.
void TDataSet::Open() {
  if (Active()) return;
  fire(BeforeOpen);
  try {
    openCursor();
    if (filtered_) resolveFilter();
  } catch (...) {
    store_.clear();
    meta_.clear();
    nextId_ = 0;
    closeCursor();
    throw;
  }
  calcBuf_.assign(size_t(ncalc_), Null());
  blobTouched_.assign(size_t(fields_.Count()), false);
  cur_ = nextVisible(0);
  bof_ = true;
  eof_ = cur_ < 0;
  state_ = dsBrowse;
  notify(Notice::Active);
  notify(Notice::State);
  resync();
  fire(AfterOpen);
  fire(AfterScroll);
}

// An edit in progress is dropped without being posted, and so are pending cached changes. Sources
// are told after the state has become inactive, so what they read back is a closed dataset.
void TDataSet::Close() {
  if (!Active()) return;
  fire(BeforeClose);
  closeCursor();
  store_.clear();
  std::vector<RowMeta>().swap(meta_);
  cache_.clear();
  settled_.clear();
  editBuf_.clear();
  calcBuf_.clear();
  editing_ = false;
  modified_ = false;
  deleted_ = 0;
  nextId_ = 0;
  cur_ = -1;
  view_ = -1;
  bof_ = eof_ = true;
  state_ = dsInactive;
  notify(Notice::Active);
  notify(Notice::State);
  fire(AfterClose);
}

// ---------------------------------------------------------------- navigation

void TDataSet::resync() {
  // Calculated values belong to one record, so they are renewed on every move. With no handler
  // they are blanked, except during an edit, when they may hold values the program has set.
  if (ncalc_ > 0 && OnCalcFields) calculate(-1, calcBuf_);
  else if (ncalc_ > 0 && !editing_) calcBuf_.assign(size_t(ncalc_), Null());
  notify(Notice::Data);
}

// Fills out by running OnCalcFields; a negative r means the record already selected, including the
// one being edited. State, view and target are put back even when the handler throws. The state is
// set directly rather than through setState, so sources do not hear of this short switch.
void TDataSet::calculate(int r, std::vector<Variant>& out) {
  out.assign(size_t(ncalc_), Null());
  if (!OnCalcFields || ncalc_ == 0) return;
  Restore<TDataSetState> s(state_);
  Restore<int> v(view_);
  Restore<std::vector<Variant>*> t(calcTarget_);
  state_ = dsCalcFields;
  if (r >= 0) view_ = r;
  calcTarget_ = &out;
  OnCalcFields(this);
}

void TDataSet::moveTo(int r, bool forward) {
  cur_ = r;
  // Walks read the neighbour next: its cells are on their way while this row is read.
  const int n = forward ? r + 1 : r - 1;
  if (r >= 0 && n >= 0 && n < rowCount()) {
    const char* p = reinterpret_cast<const char*>(row(n));
    const size_t bytes = store_.fixedBytes() + 64;
    for (size_t k = 0; k < bytes; k += 64) __builtin_prefetch(p + k);
  }
  resync();
}

void TDataSet::First() {
  checkActive();
  CheckBrowseMode();
  fire(BeforeScroll);
  moveTo(nextVisible(0), false);
  bof_ = true;
  eof_ = cur_ < 0;
  fire(AfterScroll);
}

// The rest of the result is fetched first, as otherwise the last row held would pass for the last
// record.
void TDataSet::Last() {
  checkActive();
  CheckBrowseMode();
  fetchAll();
  fire(BeforeScroll);
  moveTo(prevVisible(rowCount() - 1), true);
  eof_ = true;
  bof_ = cur_ < 0;
  fire(AfterScroll);
}

void TDataSet::Next() { MoveBy(1); }
void TDataSet::Prior() { MoveBy(-1); }

// Counts visible rows and returns how many were really passed, as a positive number in both
// directions. From the fourth of five records, a distance of 3 lands on the fifth, sets eof_ and
// returns 1. An edit in progress is posted or cancelled first.
int TDataSet::MoveBy(int distance) {
  checkActive();
  CheckBrowseMode();
  int moved = 0;
  fire(BeforeScroll);
  if ((distance > 0 && !eof_) || (distance < 0 && !bof_)) {
    bof_ = eof_ = false;
    int r = cur_;
    while (distance != 0) {
      const int n = distance > 0 ? nextVisible(r + 1) : prevVisible(r - 1);
      if (n < 0) {
        if (distance > 0) eof_ = true;
        else bof_ = true;
        break;
      }
      r = n;
      distance += distance > 0 ? -1 : 1;
      ++moved;
    }
    if (moved) moveTo(r, distance >= 0);
    fire(AfterScroll);
  }
  return moved;
}

// Numbers below 1 mean the first record. When the row is already current, no event fires and bof_
// and eof_ keep their values.
void TDataSet::SetRecNo(int recNo) {
  checkActive();
  CheckBrowseMode();
  int r = physicalOf(std::max(recNo, 1));
  if (r < 0) r = prevVisible(rowCount() - 1);  // past the end: the last row
  if (r < 0 || r == cur_) return;
  fire(BeforeScroll);
  moveTo(r, true);
  bof_ = eof_ = false;
  fire(AfterScroll);
}

bool TDataSet::matches(int r, const std::vector<TField*>& keys, const std::vector<Variant>& values,
                       TLocateOptions options) const {
  for (size_t k = 0; k < keys.size(); ++k) {
    const TField* f = keys[k];
    const Variant& key = values[k];
    const Variant v = store_.value(row(r), f->slot_);
    const bool keyNull = key.IsNull() || key.IsEmpty();
    const bool valNull = v.IsNull() || v.IsEmpty();
    // A null key finds a null field and nothing else, so a missing value is not taken for an empty
    // text or a zero.
    if (keyNull || valNull) {
      if (keyNull != valNull) return false;
      continue;
    }
    if (isText(f->dataType_)) {
      const Qt::CaseSensitivity cs =
          (options & loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
      const QString a = v.AsString(), b = key.AsString();
      if ((options & loPartialKey) ? !a.startsWith(b, cs) : a.compare(b, cs) != 0) return false;
    } else if (VarCompareValue(v, key) != vrEqual) {
      return false;
    }
  }
  return true;
}

// Searches from the first row, fetching as needed, and does not move the current record. A search
// without a match therefore reads the result to its end.
int TDataSet::find(const QString& keyFields, const std::vector<Variant>& keyValues,
                   TLocateOptions options) const {
  checkActive();
  std::vector<TField*> keys;
  for (const QString& name : keyFields.split(u';', Qt::SkipEmptyParts)) {
    TField* f = FieldByName(name.trimmed());
    // The comparison reads stored rows, and calculated values are not stored there.
    if (f->Calculated()) error(QStringLiteral("Campo calculado '%1' não pode ser chave de busca").arg(name));
    keys.push_back(f);
  }
  if (keys.size() != keyValues.size())
    error(QStringLiteral("Número de valores diferente do número de campos da busca"));
  // Keys take the kind of their field first; a key that cannot be one matches no row.
  std::vector<Variant> values;
  for (size_t k = 0; k < keys.size(); ++k) {
    const Variant& key = keyValues[k];
    if (key.IsNull() || key.IsEmpty() || isText(keys[k]->dataType_)) {
      values.push_back(key);
      continue;
    }
    try {
      values.push_back(keys[k]->coerce(key));
    } catch (const Exception&) {
      return -1;
    }
  }
  for (int r = 0;; ++r) {
    if (r >= rowCount() && !fetchMore()) return -1;
    if (visible(r) && matches(r, keys, values, options)) return r;
  }
}

bool TDataSet::Locate(const QString& keyFields, const Variant& keyValue, TLocateOptions options) {
  return Locate(keyFields, std::vector<Variant>{keyValue}, options);
}

// When nothing matches, the current record stays where it is, but an edit in progress has already
// been posted or cancelled.
bool TDataSet::Locate(const QString& keyFields, const std::vector<Variant>& keyValues,
                      TLocateOptions options) {
  checkActive();
  CheckBrowseMode();
  const int r = find(keyFields, keyValues, options);
  if (r < 0) return false;
  fire(BeforeScroll);
  moveTo(r, true);
  bof_ = eof_ = false;
  fire(AfterScroll);
  return true;
}

Variant TDataSet::Lookup(const QString& keyFields, const Variant& keyValue,
                         const QString& resultField) {
  return Lookup(keyFields, std::vector<Variant>{keyValue}, resultField);
}

// Reads another record without moving to it: no scroll events fire and an edit goes on
// undisturbed. If the row found is the one being edited, its stored values are returned, not those
// typed.
Variant TDataSet::Lookup(const QString& keyFields, const std::vector<Variant>& keyValues,
                         const QString& resultField) {
  const int r = find(keyFields, keyValues, 0);
  TField* f = FieldByName(resultField);
  if (r < 0) return Null();
  // Record 0 selects nothing; the object is here to save view_ and viewCalc_ and put them back on
  // leaving, also when the handler for calculated fields throws.
  RecordView view(*this, 0);
  Restore<int> v(view_);
  view_ = r;
  if (f->Calculated()) calculate(r, viewCalc_);
  return f->Value();
}

// The bookmark is the row's id, so it holds while other rows come and go. Numbering starts again
// at 0 after closing, so a bookmark must not be carried over to the next opening.
TBookmark TDataSet::Bookmark() const {
  if (state_ == dsInactive || cur_ < 0) return -1;
  return TBookmark(meta_[size_t(cur_)].id);
}

bool TDataSet::BookmarkValid(TBookmark b) const {
  if (state_ == dsInactive || b < 0) return false;
  const int r = rowOfId(std::uint32_t(b));
  return r >= 0 && visible(r);
}

void TDataSet::GotoBookmark(TBookmark b) {
  checkActive();
  CheckBrowseMode();
  if (!BookmarkValid(b)) error(QStringLiteral("Registro não encontrado"));
  fire(BeforeScroll);
  moveTo(rowOfId(std::uint32_t(b)), true);
  bof_ = eof_ = false;
  fire(AfterScroll);
}

// Adds records from + 1 to to, both counted over visible rows: 0 and 3 cover the first three. The
// totals are not reset, so several ranges can be added into one. Nulls are left out of the count
// as well as the sum.
void TDataSet::AddTotals(TField* f, int from, int to, Totals& t) {
  auto add = [&t](double v) {
    if (t.count == 0) t.least = t.greatest = v;
    t.least = std::min(t.least, v);
    t.greatest = std::max(t.greatest, v);
    t.sum += v;
    ++t.count;
  };
  if (state_ == dsInactive || to <= from) return;
  // Numbers and dates straight from the rows; anything else (texts, calculated fields, the
  // row being edited) as the field reads it.
  const bool direct = f->fieldKind_ == fkData && !editing_;
  // The record number is resolved once; after that the walk goes from row to visible row, which
  // avoids counting from the top for each record.
  for (int n = from + 1, r = physicalOf(n); n <= to && r >= 0;
       ++n, r = n <= to ? nextVisible(r + 1) : -1) {  // never a row past `to`: none is read
    if (direct) {
      const Cell c = store_.at(row(r), f->slot_);
      switch (c.kind) {
        case Cell::Empty:
        case Cell::Null: continue;
        case Cell::Double:
        case Cell::Date: add(c.d); continue;
        case Cell::Int:
        case Cell::Int64: add(double(c.i)); continue;
        default: break;
      }
    }
    RecordView view(*this, n);
    if (view.Valid() && !f->IsNull()) add(f->AsFloat());
  }
}

// Makes the fields read another record until the object is destroyed. Views may be nested as long
// as they end in reverse order, each restoring what it found. An unknown record number leaves the
// previous view in place, so Valid must be asked first.
TDataSet::RecordView::RecordView(TDataSet& ds, int recNo)
    : ds_(ds), savedRow_(ds.view_), savedCalc_(std::move(ds.viewCalc_)) {
  const int r = recNo > 0 ? ds.physicalOf(recNo) : -1;
  valid_ = r >= 0;
  if (!valid_) return;
  if (ds.editing_ && !ds.editingInsert_ && r == ds.cur_) {
    // The row being edited shows what the user typed.
    ds.view_ = -1;
    ds.viewCalc_ = ds.calcBuf_;
    return;
  }
  ds.view_ = r;
  if (ds.ncalc_ > 0) ds.calculate(r, ds.viewCalc_);
}

TDataSet::RecordView::~RecordView() {
  ds_.view_ = savedRow_;
  ds_.viewCalc_ = std::move(savedCalc_);
}

// ---------------------------------------------------------------- editing

bool TDataSet::CanModify() const { return cachedUpdates_; }

void TDataSet::checkCanModify() const {
  if (!CanModify())
    error(QStringLiteral("Não é possível modificar um conjunto de dados somente leitura"));
}

void TDataSet::checkEditing() const {
  if (state_ != dsEdit && state_ != dsInsert)
    error(QStringLiteral("O conjunto de dados não está em modo de edição ou inserção"));
}

void TDataSet::beginEditing() {
  editing_ = true;
  modified_ = false;
  std::fill(blobTouched_.begin(), blobTouched_.end(), false);
}

void TDataSet::endEditing() {
  editing_ = false;
  editingInsert_ = false;
  modified_ = false;
  editBuf_.clear();
  std::fill(blobTouched_.begin(), blobTouched_.end(), false);
}

// On an empty dataset this becomes an insertion. The record is copied into editBuf_ and its stored
// row stays untouched, so cancelling has nothing to undo there.
void TDataSet::Edit() {
  checkActive();
  if (state_ == dsEdit || state_ == dsInsert) return;
  if (IsEmpty()) {
    Insert();
    return;
  }
  checkCanModify();
  fire(BeforeEdit);
  // The handler may have closed the dataset, moved it or begun an edit itself, and cur_ is used as
  // an index next.
  if (state_ != dsBrowse || cur_ < 0) return;
  editBuf_ = rowValues(cur_);
  beginEditing();
  setState(dsEdit);
  if (ncalc_ > 0 && OnCalcFields) calculate(-1, calcBuf_);
  notify(Notice::Data);
  fire(AfterEdit);
}

void TDataSet::Insert() { doInsert(false); }
void TDataSet::Append() { doInsert(true); }

// The new record exists only in editBuf_ until Post; cur_ still names the old row meanwhile.
// Appending fetches everything first, so that the end of the buffer is the end of the result.
void TDataSet::doInsert(bool append) {
  checkActive();
  CheckBrowseMode();
  checkCanModify();
  if (append) fetchAll();
  fire(BeforeInsert);
  fire(BeforeScroll);
  // Insert places the record before the current one; with no current row it goes to the end, like
  // Append.
  insertPos_ = append || cur_ < 0 ? rowCount() : cur_;
  editBuf_.assign(size_t(ncols_), Null());
  beginEditing();
  editingInsert_ = true;
  calcBuf_.assign(size_t(ncalc_), Null());
  bof_ = eof_ = false;
  setState(dsInsert);
  try {
    fire(OnNewRecord);
  } catch (...) {
    endEditing();
    setState(dsBrowse);
    resync();
    throw;
  }
  // Defaults set by OnNewRecord do not count as a change. A new record the user never touched is
  // thereby cancelled, not posted, when the program moves away.
  modified_ = false;
  if (ncalc_ > 0 && OnCalcFields) calculate(-1, calcBuf_);
  notify(Notice::Data);
  fire(AfterInsert);
  fire(AfterScroll);
}

void TDataSet::UpdateRecord() {
  checkEditing();
  notify(Notice::UpdateData);
}

// Called before moves and searches to finish an edit. UpdateRecord must come first, since text
// still in a control marks the record as modified only once it is passed to the field.
void TDataSet::CheckBrowseMode() {
  checkActive();
  if (state_ != dsEdit && state_ != dsInsert) return;
  UpdateRecord();
  if (modified_) Post();
  else Cancel();
}

void TDataSet::Post() {
  checkActive();
  checkEditing();
  UpdateRecord();
  fire(BeforePost);
  // The handler may have cancelled or closed.
  if (state_ != dsEdit && state_ != dsInsert) return;
  // Checked before anything is stored, so a missing value leaves the edit open to be completed.
  for (TField* f : fields_.list_)
    if (f->required_ && !f->readOnly_ && f->fieldKind_ == fkData && f->IsNull())
      error(QStringLiteral("O campo '%1' deve ter um valor").arg(f->DisplayName()));
  if (state_ == dsEdit) {
    // A change already written to the database is closed first. The new edit then gets an entry of
    // its own, whose old values are the ones written.
    settleIfWritten(cur_);
    const std::uint32_t id = meta_[size_t(cur_)].id;
    // Only the first change of a record takes a snapshot. Editing a value from 10 to 12 and then
    // to 15 keeps 10 as the old value, and an inserted record edited again remains an insertion.
    if (cachedUpdates_ && !cache_.count(id)) {
      CacheEntry e;
      e.old = rowValues(cur_);
      e.seq = ++seq_;
      e.kind = usModified;
      cache_.emplace(id, std::move(e));
      meta_[size_t(cur_)].status = usModified;
    }
    setRowValues(cur_, editBuf_);
  } else {
    const int pos = std::min(insertPos_, rowCount());
    const std::uint32_t id = nextId_++;
    insertRow(pos, id, cachedUpdates_ ? usInserted : usUnmodified, std::move(editBuf_));
    if (cachedUpdates_) {
      CacheEntry e;
      e.seq = ++seq_;
      e.kind = usInserted;
      cache_.emplace(id, std::move(e));
    }
    // Set after insertRow, which may have moved cur_ to follow the row that was current before.
    cur_ = pos;
  }
  endEditing();
  setState(dsBrowse);
  leaveHiddenRow();
  resync();
  fire(AfterPost);
}

void TDataSet::Cancel() {
  if (state_ != dsEdit && state_ != dsInsert) return;
  fire(BeforeCancel);
  if (state_ != dsEdit && state_ != dsInsert) return;
  const bool wasInsert = state_ == dsInsert;
  endEditing();
  setState(dsBrowse);
  if (cur_ < 0) cur_ = nextVisible(0);
  bof_ = cur_ < 0;
  eof_ = cur_ < 0;
  resync();
  fire(AfterCancel);
  if (wasInsert) fire(AfterScroll);
}

// During an insertion this simply cancels it. Otherwise the record is removed at once without a
// cache or if its insertion was not yet written; in other cases the row stays in the buffer,
// marked deleted, so that the deletion can still be written or cancelled.
void TDataSet::Delete() {
  checkActive();
  if (state_ == dsInsert) {
    Cancel();
    return;
  }
  if (IsEmpty())
    error(QStringLiteral("Não é possível executar esta operação em um conjunto de dados vazio"));
  checkCanModify();
  fire(BeforeDelete);
  fire(BeforeScroll);
  if (editing_) endEditing();
  int r = cur_;
  settleIfWritten(r);
  const std::uint32_t id = meta_[size_t(r)].id;
  auto it = cache_.find(id);
  int next = r;
  if (!cachedUpdates_) {
    removeRow(r);
  } else if (it != cache_.end() && it->second.kind == usInserted) {
    // Never written: the row just goes.
    cache_.erase(it);
    removeRow(r);
  } else {
    if (it == cache_.end()) {
      CacheEntry e;
      e.old = rowValues(r);
      e.seq = ++seq_;
      e.kind = usDeleted;
      cache_.emplace(id, std::move(e));
    } else {
      // The entry keeps its first old values, so the deletion is written against the record as
      // fetched, not as edited since.
      it->second.kind = usDeleted;
    }
    meta_[size_t(r)].status = usDeleted;
    ++deleted_;
    next = r + 1;
  }
  // A removed row's place is taken by its follower, so the search starts at the same index; a
  // marked row stays and the search starts one later. Without a follower the nearest earlier
  // visible row becomes current.
  int n = nextVisible(next);
  if (n < 0) n = prevVisible(next - 1);
  cur_ = n;
  bof_ = eof_ = n < 0;
  setState(dsBrowse);
  resync();
  fire(AfterDelete);
  fire(AfterScroll);
}

// ---------------------------------------------------------------- update cache

void TDataSet::SetCachedUpdates(bool on) {
  if (on == cachedUpdates_) return;
  // Turning the cache off would lose the old values, so its entries must be settled first, even
  // those already written.
  if (!on && !cache_.empty())
    error(QStringLiteral("Há alterações pendentes; aplique ou cancele antes de desligar o cache"));
  cachedUpdates_ = on;
}

TUpdateStatus TDataSet::UpdateStatus() const {
  if (state_ == dsInsert) return usInserted;
  if (state_ == dsInactive || cur_ < 0) return usUnmodified;
  return TUpdateStatus(meta_[size_t(cur_)].status);
}

void TDataSet::ApplyUpdates() {
  error(QStringLiteral("Este conjunto de dados não grava alterações no banco de dados"));
}

// Sorted by the number given at a record's first change, because cache_ is keyed by id and not by
// time. A later edit of the same record does not move it back in the order. Entries already
// written are left out.
std::vector<TDataSet::PendingChange> TDataSet::pendingChanges() const {
  std::vector<std::pair<std::uint64_t, PendingChange>> list;
  for (const auto& [id, e] : cache_)
    if (!e.applied)
      list.push_back({e.seq, {id, e.kind == usInserted ? ukInsert : e.kind == usDeleted ? ukDelete : ukModify}});
  std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<PendingChange> out;
  out.reserve(list.size());
  for (auto& p : list) out.push_back(p.second);
  return out;
}

// Stores the number of the transaction that wrote each change, by which a rollback later finds
// them. Zero stands for not written, so it must not be passed for a written change.
void TDataSet::markApplied(const std::vector<std::uint32_t>& ids, std::uint64_t txn) {
  for (std::uint32_t id : ids) {
    auto it = cache_.find(id);
    if (it != cache_.end()) it->second.applied = txn;
  }
}

// Finds the row by id, not by record number, so it also reaches rows marked deleted, which have to
// be read to write their deletion.
TDataSet::ChangeView::ChangeView(TDataSet& ds, std::uint32_t id) : ds_(ds), savedRow_(ds.view_) {
  const int r = ds.rowOfId(id);
  if (r < 0) ds.error(QStringLiteral("Registro não encontrado"));
  ds.view_ = r;
}

TDataSet::ChangeView::~ChangeView() { ds_.view_ = savedRow_; }

// Takes a written change into the row's plain state: a deleted row leaves the buffer, another
// becomes unmodified. The values of a deleted row are copied only if its transaction is still
// open, since a rollback must then rebuild it. The entry in cache_ is the caller's to remove.
void TDataSet::settle(std::uint32_t id, CacheEntry& e, std::uint64_t txn) {
  const int r = rowOfId(id);
  if (r < 0) return;
  if (txn != 0 && e.applied == txn) {
    // Written in a transaction still open: a rollback must bring the change back.
    Settled s;
    s.id = id;
    s.position = r;
    if (e.kind == usDeleted) s.cells = rowValues(r);
    s.entry = e;
    settled_.push_back(std::move(s));
  }
  if (e.kind == usDeleted) removeRow(r);
  else meta_[size_t(r)].status = usUnmodified;
}

void TDataSet::settleIfWritten(int r) {
  if (r < 0) return;
  const std::uint32_t id = meta_[size_t(r)].id;
  auto it = cache_.find(id);
  if (it == cache_.end() || !it->second.applied) return;
  CacheEntry e = std::move(it->second);
  cache_.erase(it);
  settle(id, e, openTransaction());
}

// Declares the buffer to match the database. Entries that were not written are dropped along with
// the rest and can no longer be applied, so ApplyUpdates has to come first.
void TDataSet::CommitUpdates() {
  checkActive();
  if (!cachedUpdates_) error(QStringLiteral("O cache de alterações não está ligado"));
  const std::int64_t curId = cur_ >= 0 ? std::int64_t(meta_[size_t(cur_)].id) : -1;
  const std::uint64_t txn = openTransaction();
  // settle works on rows and settled_ but leaves cache_ alone, so the loop may walk it; the cache
  // is emptied as a whole further down.
  if (txn != 0)
    for (auto& [id, e] : cache_)
      if (e.applied == txn) settle(id, e, txn);
  // Deleted rows leave the buffer; every other row becomes unchanged.
  size_t w = 0;
  for (size_t r = 0; r < meta_.size(); ++r) {
    if (meta_[r].status == usDeleted) continue;
    store_.rows[w] = store_.rows[r];
    meta_[w] = meta_[r];
    meta_[w].status = usUnmodified;
    ++w;
  }
  store_.rows.resize(w);
  meta_.resize(w);
  deleted_ = 0;
  cache_.clear();
  // The position was kept as an id because indexes shift when rows are squeezed together. During
  // an insertion there may rightly be no current row, so none is chosen then.
  cur_ = curId >= 0 ? rowOfId(std::uint32_t(curId)) : -1;
  if (cur_ < 0 && !editing_) cur_ = nextVisible(0);
  notify(Notice::Data);
}

// Puts the old values back and removes inserted rows, leaving the buffer as it was before the
// changes still held in cache_.
void TDataSet::CancelUpdates() {
  checkActive();
  if (!cachedUpdates_) error(QStringLiteral("O cache de alterações não está ligado"));
  if (editing_) Cancel();
  const std::int64_t curId = cur_ >= 0 ? std::int64_t(meta_[size_t(cur_)].id) : -1;
  // Inserted rows are only flagged in the loop. Removing them at once would shift the indexes of
  // flags already set.
  std::vector<bool> drop(meta_.size(), false);
  for (auto& [id, e] : cache_) {
    const int r = rowOfId(id);
    if (r < 0) continue;
    if (e.kind == usInserted) {
      drop[size_t(r)] = true;
      continue;
    }
    setRowValues(r, e.old);
    meta_[size_t(r)].status = usUnmodified;
  }
  size_t w = 0;
  for (size_t r = 0; r < meta_.size(); ++r) {
    if (drop[r]) continue;
    store_.rows[w] = store_.rows[r];
    meta_[w] = meta_[r];
    ++w;
  }
  store_.rows.resize(w);
  meta_.resize(w);
  deleted_ = 0;
  cache_.clear();
  cur_ = curId >= 0 ? rowOfId(std::uint32_t(curId)) : -1;
  if (cur_ < 0) cur_ = nextVisible(0);
  bof_ = eof_ = cur_ < 0;
  resync();
}

// Makes a settled change pending again, merging it with whatever happened to the record since. A
// deleted row returns near its old place under its old id, still marked deleted.
void TDataSet::restoreSettled(Settled&& s) {
  s.entry.applied = 0;
  if (s.entry.kind == usDeleted) {
    insertRow(std::min(s.position, rowCount()), s.id, usDeleted, std::move(s.cells));
    cache_[s.id] = std::move(s.entry);
    return;
  }
  const int r = rowOfId(s.id);
  if (r < 0) return;
  auto it = cache_.find(s.id);
  if (it == cache_.end()) {
    meta_[size_t(r)].status = std::uint8_t(s.entry.kind);
    cache_.emplace(s.id, std::move(s.entry));
    return;
  }
  // Changed again after it was settled: the change now starts from the older values.
  CacheEntry& e = it->second;
  e.seq = std::min(e.seq, s.entry.seq);
  // The database no longer has this record. If it was deleted meanwhile, both changes cancel out
  // and the row goes; if it was edited, one insertion with the latest values remains, and it needs
  // no old ones.
  if (s.entry.kind == usInserted) {
    if (e.kind == usDeleted) {
      cache_.erase(it);
      if (cur_ == r) cur_ = -1;
      removeRow(r);
      return;
    }
    e.kind = usInserted;
    e.old.clear();
    meta_[size_t(r)].status = usInserted;
  } else {
    // If 10 was changed to 12 and written, then changed to 15, the entry held 12 as old value.
    // After the rollback the database has 10 again, so 10 must take its place.
    e.old = std::move(s.entry.old);
  }
}

// A commit needs no work on the rows: the settled copies are just forgotten. A rollback first
// turns written entries still in the cache back to pending, then restores the settled ones.
void TDataSet::transactionEnded(std::uint64_t txn, bool committed) {
  if (state_ == dsInactive || txn == 0) return;
  bool changed = false;
  if (!committed) {
    for (auto& [id, e] : cache_)
      if (e.applied == txn) e.applied = 0;
    const std::int64_t curId = cur_ >= 0 ? std::int64_t(meta_[size_t(cur_)].id) : -1;
    // Backwards, because each position was noted after the earlier removals. If rows 4 and then 1
    // of six were deleted, putting back 1 first and then 4 gives the old order; the other way
    // round, row 4 would end up last.
    for (auto it = settled_.rbegin(); it != settled_.rend(); ++it)
      if (it->entry.applied == txn) {
        restoreSettled(std::move(*it));
        changed = true;
      }
    if (changed && curId >= 0) {
      // The current row is found again by its id, as restored rows have shifted the indexes; if it
      // has gone or is hidden, the first visible one takes over.
      const int r = rowOfId(std::uint32_t(curId));
      cur_ = r >= 0 && visible(r) ? r : nextVisible(0);
    } else if (changed && cur_ < 0) {
      cur_ = nextVisible(0);
    }
  }
  settled_.clear();
  if (changed) notify(Notice::Data);
}

// ---------------------------------------------------------------- notices

void TDataSet::setState(TDataSetState s) {
  if (state_ == s) return;
  state_ = s;
  notify(Notice::State);
}

void TDataSet::notify(Notice n, TField* field) {
  if (sources_.empty()) return;
  // While controls are disabled, notices are dropped except the request to hand over typed data,
  // without which Post would store stale values. A missed Active is remembered, while the others
  // need no record because EnableControls sends them anyway.
  if (disableCount_ > 0 && n != Notice::UpdateData) {
    if (n == Notice::Active) activeChangedWhileDisabled_ = true;
    return;
  }
  const auto sources = sources_;
  for (TDataSource* s : sources) {
    // An earlier source's handler may have detached this one, or destroyed it, since the copy was
    // made; it is called only if it is still listed.
    if (std::find(sources_.begin(), sources_.end(), s) == sources_.end()) continue;
    switch (n) {
      case Notice::Active: s->activeChanged(); break;
      case Notice::State: s->stateChanged(); break;
      case Notice::Data: s->dataChanged(field); break;
      case Notice::UpdateData: s->updateData(); break;
    }
  }
}

void TDataSet::DisableControls() { ++disableCount_; }

// Calls nest: after two calls of DisableControls the first of two here does nothing more than
// count down. A call without a matching one is ignored. Active goes first, so sources know whether
// the dataset is open before they refresh.
void TDataSet::EnableControls() {
  if (disableCount_ == 0 || --disableCount_ > 0) return;
  if (activeChangedWhileDisabled_) {
    activeChangedWhileDisabled_ = false;
    notify(Notice::Active);
  }
  notify(Notice::State);
  notify(Notice::Data);
}
