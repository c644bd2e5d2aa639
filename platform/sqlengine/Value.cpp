// Values, errors, binds and the program registry.
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/sqlengine/Engine.h"
#include "platform/sqlengine/Internal.h"

namespace sqlengine {

// Text is read as far as it looks like a number: "12abc" gives 12 and "abc" gives 0, without an
// error. Null and Blob give 0 too.
double Value::asDouble() const {
  switch (type) {
    case Type::Integer: return static_cast<double>(i);
    case Type::Number:
    case Type::Date: return d;
    case Type::Text: return std::strtod(s.c_str(), nullptr);
    default: return 0;
  }
}

// Halves round away from zero, so 2.5 becomes 3 and -2.5 becomes -3. Integers skip the way through
// double, which would lose digits beyond 2^53.
int64_t Value::asInt() const {
  switch (type) {
    case Type::Integer: return i;
    case Type::Number:
    case Type::Date: return wholeCount(std::round(d));
    case Type::Text: return wholeCount(std::round(std::strtod(s.c_str(), nullptr)));
    default: return 0;
  }
}

// Null gives the empty string, so the result alone does not tell it from an empty text.
std::string Value::asText() const {
  switch (type) {
    case Type::Integer: return std::to_string(i);
    case Type::Number: return formatDecimal(d);
    case Type::Date: return isoDate(d);
    case Type::Text:
    case Type::Blob: return s;
    default: return {};
  }
}

// Equality of stored values, not SQL's: two nulls are equal. Integer 3 equals Number 3.0, but a
// Date does not equal a Number holding the same double.
bool Value::operator==(const Value& o) const {
  bool num = type == Type::Integer || type == Type::Number;
  bool onum = o.type == Type::Integer || o.type == Type::Number;
  if (num && onum) {
    // Compared as integers, since large neighbours may become the same double.
    if (type == Type::Integer && o.type == Type::Integer) return i == o.i;
    return asDouble() == o.asDouble();
  }
  if (type != o.type) return false;
  switch (type) {
    case Type::Null: return true;
    case Type::Date: return d == o.d;
    default: return s == o.s;
  }
}

// Pads the code to five digits: 1722 gives "ORA-01722: " before the text.
static std::string oraMessage(int code, const std::string& text) {
  char prefix[16];
  std::snprintf(prefix, sizeof prefix, "ORA-%05d: ", code);
  return prefix + text;
}

Error::Error(int code, const std::string& text)
    : std::runtime_error(oraMessage(code, text)), code_(code), text_(text) {}

// The normal form under which values are stored: ":id", "id" and "ID" all give "ID". Just one
// leading colon is removed.
std::string Binds::key(const std::string& name) {
  std::string k = name;
  if (!k.empty() && k[0] == ':') k.erase(0, 1);
  for (char& c : k) c = upperAscii(c);
  return k;
}

namespace {
// Starts at 1, so 0 is not handed out. Relaxed order is enough, because the numbers need only
// differ and guard no other data.
uint64_t freshIdentity() {
  static std::atomic<uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

Binds::Binds() : identity_(freshIdentity()) {}
// recent_ is left empty on purpose: its slots point into the other object's map.
Binds::Binds(const Binds& o) : values_(o.values_), identity_(freshIdentity()) {}
Binds::Binds(Binds&& o) noexcept : values_(std::move(o.values_)), identity_(freshIdentity()) {
  // The source has lost its entries, so it too needs a new identity, and its remembered slots must
  // go, as they now belong to this object's map.
  o.identity_ = freshIdentity();
  o.recent_.clear();
  o.hint_ = 0;
}
Binds& Binds::operator=(const Binds& o) {
  values_ = o.values_;
  identity_ = freshIdentity();
  recent_.clear();
  // hint_ is an index into recent_ and has to be reset with it, or it could point past the end
  // once a few names are remembered again.
  hint_ = 0;
  return *this;
}
Binds& Binds::operator=(Binds&& o) noexcept {
  values_ = std::move(o.values_);
  identity_ = freshIdentity();
  recent_.clear();
  hint_ = 0;
  o.identity_ = freshIdentity();
  o.recent_.clear();
  o.hint_ = 0;
  return *this;
}

namespace {
// A number or date over a number or date: no text to move.
inline void assignValue(Value& to, Value&& v) {
  to.type = v.type;
  to.i = v.i;
  to.d = v.d;
  // Skipped only when both texts are empty. An empty text over a filled one must still be moved,
  // or the old text would stay behind the new type.
  if (!v.s.empty() || !to.s.empty()) to.s = std::move(v.s);
}
}  // namespace

void Binds::assignText(Value& to, Value&& v) { assignValue(to, std::move(v)); }

// Compares the name as spelled with the remembered spellings and writes straight into the slot.
// With A, B and C remembered, setting A leaves hint_ at 1, so B matches at the first try; after C
// it wraps to 0. A name not found goes through add.
void Binds::setOther(const std::string& name, Value&& v) {
  const size_t n = name.size();
  const char* const bytes = name.data();
  // A loop sets its names in the same order each time: the one after the last set comes first.
  const size_t count = recent_.size();
  size_t j = hint_;
  for (size_t k = 0; k < count; ++k) {
    Recent& r = recent_[j];
    if (++j == count) j = 0;
    if (r.name.size() != n) continue;
    const char* const known = r.name.data();
    size_t c = 0;
    while (c < n && known[c] == bytes[c]) ++c;
    if (c != n) continue;
    assignValue(r.slot->second, std::move(v));
    hint_ = j;
    return;
  }
  add(name, std::move(v));
}

void Binds::add(const std::string& name, Value v) {
  // Names already in normal form find their slot without a copy.
  bool normal = !name.empty() && name[0] != ':';
  for (char c : name) normal = normal && !(c >= 'a' && c <= 'z');
  auto [it, added] = normal ? values_.try_emplace(name) : values_.try_emplace(key(name));
  it->second = std::move(v);
  // Only a new name changes the identity; a new value for a known name keeps it.
  if (added) identity_ = freshIdentity();
  // The first eight spellings are kept and none is replaced. Later names take the map lookup each
  // time.
  if (recent_.size() < 8) recent_.push_back({name, it});
  hint_ = 0;
}

// The spelling as given is tried first, so a name in normal form costs no copy. The pointer leads
// into the map itself; null means the name was not set.
const Value* Binds::find(const std::string& name) const {
  auto it = values_.find(name);
  if (it == values_.end()) it = values_.find(key(name));
  return it == values_.end() ? nullptr : &it->second;
}

Value Binds::get(const std::string& name) const {
  const Value* v = find(name);
  return v ? *v : Value{};
}

void Registry::add(Program p) {
  p.name = upperAscii(p.name);
  for (auto& prm : p.params) prm.name = upperAscii(prm.name);
  std::string name = p.name;
  // Needed for find, which gives up at once on a name whose last part is not in this set.
  lastParts_.insert(name.substr(name.rfind('.') + 1));
  programs_[name] = std::move(p);
}

// Tries the exact name, then the name under TAVRO, then a single match under another schema. Names
// with two or more dots count as complete and get only the exact try.
const Program* Registry::find(const std::string& name) const {
  // The translator asks for every qualified name it reads: most are upper case already and
  // most are no program, found without making a string.
  bool upper = true;
  for (char c : name) upper = upper && !(c >= 'a' && c <= 'z');
  std::string raised;
  // n refers either to the argument or to raised, which must therefore live as long as n.
  const std::string& n = upper ? name : (raised = upperAscii(name));
  // Every way below finds a name ending as the one asked for.
  if (lastParts_.find(std::string_view(n).substr(n.rfind('.') + 1)) == lastParts_.end()) return nullptr;
  auto it = programs_.find(n);
  if (it != programs_.end()) return &it->second;
  size_t dots = 0;
  for (char c : n) dots += c == '.';
  if (dots >= 2) return nullptr;
  thread_local std::string qualified;
  qualified.assign("TAVRO.");
  qualified += n;
  it = programs_.find(qualified);
  if (it != programs_.end()) return &it->second;
  // Under another schema, as a public synonym would make it visible.
  const Program* found = nullptr;
  // This views the buffer of qualified, which must not change before the loop is done.
  const std::string_view suffix = std::string_view(qualified).substr(5);  // "." + n
  for (const auto& [key, prog] : programs_) {
    if (key.size() <= suffix.size() || std::string_view(key).substr(key.size() - suffix.size()) != suffix) continue;
    size_t kd = 0;
    for (char c : key) kd += c == '.';
    // One dot more means exactly a schema in front. For RUN the suffix is .RUN: HR.RUN fits, while
    // HR.PKG.RUN ends alike but has two dots and is passed over.
    if (kd == dots + 1) {
      // A second match makes the name ambiguous, and no program is returned rather than an
      // arbitrary one.
      if (found) return nullptr;
      found = &prog;
    }
  }
  return found;
}

}  // namespace sqlengine
