#pragma once
// Token-level rewriting: the shared context and helpers of the translator's constructs.
#include <algorithm>
#include <compare>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sqlengine/Internal.h"
#include "platform/sqlengine/Translate.h"

namespace sqlengine::rw {

// The tokens of a statement being rewritten. The constructs insert and erase where they
// walk, left to right: a gap kept at the last change makes each of those cost the distance
// from the previous one, not the length of the statement. What moves across the gap is the
// tokens' places in a store that only grows, not the tokens with their texts.
class Toks {
 public:
  template <class T, class Owner>
  class Iter {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = Token;
    using difference_type = long;
    using pointer = T*;
    using reference = T&;
    Iter() = default;
    Iter(Owner* o, size_t i) : o_(o), i_(i) {}
    template <class U, class V>
    Iter(const Iter<U, V>& other) : o_(other.owner()), i_(other.index()) {}
    reference operator*() const { return (*o_)[i_]; }
    pointer operator->() const { return &(*o_)[i_]; }
    reference operator[](long n) const { return (*o_)[i_ + n]; }
    Iter& operator++() { ++i_; return *this; }
    Iter operator++(int) { Iter r = *this; ++i_; return r; }
    Iter& operator--() { --i_; return *this; }
    Iter operator--(int) { Iter r = *this; --i_; return r; }
    Iter& operator+=(long n) { i_ += n; return *this; }
    Iter& operator-=(long n) { i_ -= n; return *this; }
    Iter operator+(long n) const { return Iter(o_, i_ + n); }
    friend Iter operator+(long n, Iter it) { return it + n; }
    Iter operator-(long n) const { return Iter(o_, i_ - n); }
    long operator-(const Iter& o) const { return static_cast<long>(i_) - static_cast<long>(o.i_); }
    bool operator==(const Iter& o) const { return i_ == o.i_; }
    auto operator<=>(const Iter& o) const { return i_ <=> o.i_; }
    Owner* owner() const { return o_; }
    size_t index() const { return i_; }
   private:
    Owner* o_ = nullptr;
    size_t i_ = 0;
  };
  using iterator = Iter<Token, Toks>;
  using const_iterator = Iter<const Token, const Toks>;
  using value_type = Token;

  Toks() = default;
  Toks(std::initializer_list<Token> l) : store_(l) { number(); }
  // The list's spare capacity keeps new tokens without moving the others, and the gap is at
  // the end: the first inserts need no new buffer.
  explicit Toks(std::vector<Token>&& all) : store_(std::move(all)) {
    const size_t n = store_.size();
    if (store_.capacity() < n + n / 2 + 64) store_.reserve(n + n / 2 + 64);
    at_ = n;
    gap_ = n / 2 + 64;
    number();
    buf_.resize(n + gap_);
  }
  // The buffer back, empty, for the next statement's tokens.
  std::vector<Token> release() {
    buf_.clear();
    at_ = gap_ = 0;
    store_.clear();
    return std::move(store_);
  }
  template <class It>
  Toks(It first, It last) {
    for (; first != last; ++first) store_.push_back(*first);
    number();
  }

  size_t size() const { return buf_.size() - gap_; }
  size_t capacity() const { return store_.capacity(); }
  bool empty() const { return size() == 0; }
  Token& operator[](size_t i) { return store_[buf_[i < at_ ? i : i + gap_]]; }
  const Token& operator[](size_t i) const { return store_[buf_[i < at_ ? i : i + gap_]]; }
  // The first place from `i` whose token `f` takes, or size(): a walk along the list without
  // asking at every step on which side of the gap it is.
  template <class F>
  size_t findFrom(size_t i, F f) const {
    for (; i < at_; ++i)
      if (f(store_[buf_[i]])) return i;
    for (size_t k = i + gap_; k < buf_.size(); ++k)
      if (f(store_[buf_[k]])) return k - gap_;
    return size();
  }
  // Every token in order, on either side of the gap.
  template <class F>
  void each(F f) const {
    for (size_t k = 0; k < at_; ++k) f(store_[buf_[k]]);
    for (size_t k = at_ + gap_; k < buf_.size(); ++k) f(store_[buf_[k]]);
  }
  Token& back() { return (*this)[size() - 1]; }
  const Token& back() const { return (*this)[size() - 1]; }
  Token& front() { return (*this)[0]; }
  iterator begin() { return {this, 0}; }
  iterator end() { return {this, size()}; }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }
  void reserve(size_t n) {
    close();
    buf_.reserve(n);
    store_.reserve(n);
  }
  void clear() {
    buf_.clear();
    store_.clear();
    at_ = gap_ = 0;
  }
  void push_back(Token k) {
    close();
    buf_.push_back(add(std::move(k)));
  }
  template <class... A>
  Token& emplace_back(A&&... a) {
    close();
    buf_.push_back(static_cast<uint32_t>(store_.size()));
    return store_.emplace_back(std::forward<A>(a)...);
  }
  void pop_back() {
    close();
    buf_.pop_back();
  }
  void resize(size_t n) {
    close();
    while (buf_.size() < n) buf_.push_back(add(Token()));
    buf_.resize(n);
  }
  template <class It>
  void assign(It first, It last) { *this = Toks(first, last); }

  iterator insert(const_iterator pos, Token k) {
    const uint32_t place = add(std::move(k));
    *open(pos.index(), 1) = place;
    return {this, pos.index()};
  }
  // A list of new tokens cannot be part of this one: stored straight away.
  iterator insert(const_iterator pos, std::initializer_list<Token> l) {
    const size_t i = pos.index();
    if (l.size() == 0) return {this, i};
    const uint32_t first = static_cast<uint32_t>(store_.size());
    for (const Token& k : l) store_.push_back(k);
    uint32_t* slot = open(i, l.size());
    for (size_t k = 0; k < l.size(); ++k) slot[k] = first + static_cast<uint32_t>(k);
    return {this, i};
  }
  template <class It>
  iterator insert(const_iterator pos, It first, It last) {
    const size_t i = pos.index();
    const size_t n = static_cast<size_t>(std::distance(first, last));
    if (n == 0) return {this, i};
    // A range of this very list is copied first: storing it may move the store.
    std::vector<Token> items(first, last);
    const uint32_t at = static_cast<uint32_t>(store_.size());
    for (Token& k : items) store_.push_back(std::move(k));
    uint32_t* slot = open(i, n);
    for (size_t k = 0; k < n; ++k) slot[k] = at + static_cast<uint32_t>(k);
    return {this, i};
  }
  iterator erase(const_iterator pos) { return erase(pos, pos + 1); }
  // The erased tokens stay in the store, unused, until the list goes.
  iterator erase(const_iterator first, const_iterator last) {
    const size_t b = first.index(), e = last.index();
    if (e <= b) return {this, b};
    moveGap(b);
    gap_ += e - b;
    return {this, b};
  }

 private:
  void number() {
    buf_.resize(store_.size());
    for (size_t k = 0; k < buf_.size(); ++k) buf_[k] = static_cast<uint32_t>(k);
  }
  uint32_t add(Token&& k) {
    store_.push_back(std::move(k));
    return static_cast<uint32_t>(store_.size() - 1);
  }
  // The gap moved to `i`: places between its old and new place cross it.
  void moveGap(size_t i) {
    if (gap_ == 0) {
      at_ = i;
      return;
    }
    if (at_ > i) std::memmove(&buf_[i + gap_], &buf_[i], (at_ - i) * sizeof(uint32_t));
    else if (at_ < i) std::memmove(&buf_[at_], &buf_[at_ + gap_], (i - at_) * sizeof(uint32_t));
    at_ = i;
  }
  // Room for n places at i; returns where they go.
  uint32_t* open(size_t i, size_t n) {
    if (i == size()) {  // at the end: plain appending
      close();
      buf_.resize(buf_.size() + n);
      return &buf_[buf_.size() - n];
    }
    moveGap(i);
    if (gap_ < n) {
      const size_t grow = std::max<size_t>(n, std::max<size_t>(64, size() / 2));
      buf_.insert(buf_.begin() + static_cast<long>(at_ + gap_), grow, 0);
      gap_ += grow;
    }
    uint32_t* slot = &buf_[at_];
    at_ += n;
    gap_ -= n;
    return slot;
  }
  // Appending needs the gap gone.
  void close() {
    if (gap_ == 0) return;
    moveGap(size());
    buf_.resize(buf_.size() - gap_);
    gap_ = 0;
    at_ = 0;
  }
  std::vector<Token> store_;   // the tokens, in the order they came
  std::vector<uint32_t> buf_;  // their places in the list's order, with the gap
  size_t at_ = 0, gap_ = 0;    // the gap: buf_[at_, at_ + gap_)
};

struct Context {
  Context(ConnectionImplBase& c, Translation& out) : c(c), out(out) {}
  ConnectionImplBase& c;
  Translation& out;
  std::map<std::string, TableInfo*> aliases;  // alias or table name -> table
  std::vector<TableInfo*> tables;             // every table the statement names
  TableInfo* targetTable = nullptr;           // of INSERT / UPDATE / DELETE
  std::map<std::string, BindTarget> bindTargets;
  std::vector<ColumnSpec> bindWrites;  // columns binds are written straight into (Token::write)
  std::set<std::string> textCompared;  // binds compared with a character column
  bool numericTwin = false;            // those columns read as numbers (ORA_TEXTNUM)
  // Literals (Token::literal) whose text decided the translation: another statement of the
  // same shape may not reuse it. `fits`: literals stored as written because they fit.
  std::vector<char> literalDecides;
  std::string_view shapeSql;  // the statement, while its literals are numbered
  const std::vector<Literal>* shapeLiterals = nullptr;
  std::vector<std::pair<uint32_t, ColumnSpec>> fits;
  void decidedBy(const Token& k) {
    if (k.literal && k.literal <= literalDecides.size()) literalDecides[k.literal - 1] = 1;
  }
};

Token ident(const std::string& upperName);
Token quoted(const std::string& name);
Token op(const std::string& text);
Token str(const std::string& value);

inline bool isOp(const Token& t, std::string_view s) { return t.kind == TokenKind::Operator && sameShortText(t.text, s); }
inline bool isWord(const Token& t, std::string_view w) { return t.kind == TokenKind::Identifier && sameShortText(t.value, w); }
inline bool isName(const Token& t) {
  return t.kind == TokenKind::Identifier || t.kind == TokenKind::QuotedIdentifier;
}
// A few upper-case words, asked of most names of a statement: by their length, then their
// first letter, where a hash would read every name whole.
class WordSet {
 public:
  WordSet(std::initializer_list<std::string_view> words) {
    for (std::string_view w : words)
      if (w.size() < kLongest) byLength_[w.size()].push_back(w);
  }
  bool has(std::string_view w) const {
    if (w.empty() || w.size() >= kLongest) return false;
    for (std::string_view x : byLength_[w.size()])
      if (x[0] == w[0] && x == w) return true;
    return false;
  }

 private:
  static constexpr size_t kLongest = 16;
  std::vector<std::string_view> byLength_[kLongest];
};

// Words that end a table reference or an expression.
bool isClauseWord(const Token& t);

// Index of the ')' matching the '(' at `open` (or t.size()).
size_t closeOf(const Toks& t, size_t open);
// Index of the '(' matching the ')' at `close`.
size_t openOf(const Toks& t, size_t close);
// Ranges [begin, end) of the pieces between separators at depth 0 of [b, e).
std::vector<std::pair<size_t, size_t>> splitTop(const Toks& t, size_t b, size_t e, const char* separator);
// The same into a list the caller keeps: a walk over many calls fills one list.
void splitTop(const Toks& t, size_t b, size_t e, const char* separator, std::vector<std::pair<size_t, size_t>>& into);
// Conjuncts of a condition: split at AND of depth 0, except the AND of BETWEEN.
std::vector<std::pair<size_t, size_t>> conjuncts(const Toks& t, size_t b, size_t e);

// Bounds of the operand ending before `at` / starting at `at` (operators and clause words end
// them; with stopAtAdditive / primaryOnly, a + or - too).
size_t operandStart(const Toks& t, size_t at, size_t floor, bool stopAtAdditive);
size_t operandEnd(const Toks& t, size_t at, bool primaryOnly);

// Tokens back to text in their source spelling (for sub-statements).
std::string sourceText(const Toks& t, size_t b, size_t e);

// Declared type of a column reference; nullptr when unknown.
const std::string* columnType(Context& cx, const Toks& t, size_t b, size_t e);
BindTarget targetOf(const std::string& declType);

// The constructs, in the order the translator applies them.
void rewriteFunctions(Context& cx, Toks& t);   // NVL, LISTAGG, WM_CONCAT, TRIM(... FROM), EXTRACT, ''
void rewriteNames(Context& cx, Toks& t);       // tables, schemas, links, programs, sequences, SYSDATE/USER/UID
void rewriteOuterJoins(Context& cx, Toks& t);  // (+)
void rewriteRownum(Context& cx, Toks& t);      // ROWNUM
void rewriteOperators(Context& cx, Toks& t);   // || and /
void rewriteSetOperators(Toks& t);             // MINUS
void rewriteAdditions(Context& cx, Toks& t);   // + and - of numbers, decimal
std::vector<std::string> mergeStatements(const Toks& t);  // MERGE as UPDATE then INSERT
bool rewriteConnectBy(Toks& t);                // START WITH / CONNECT BY as a recursive WITH
std::vector<std::string> insertAllStatements(const Toks& t);  // INSERT ALL as INSERT ... SELECTs
void rewriteWrites(Context& cx, Toks& t);      // values into typed columns (INSERT, UPDATE SET)
void findBindTargets(Context& cx, Toks& t);    // text binds into NUMBER / DATE columns
bool isDateExpr(Context& cx, const Toks& t, size_t b, size_t e);
BindTarget kindOf(Context& cx, const Toks& t, size_t b, size_t e);  // Date, Number or unknown
// An ORDER BY item [b, e): e moved before its ASC / DESC / NULLS FIRST / LAST; returns how it
// sorts: 1 descending, 2 NULLs first (by default when descending).
int sortHow(const Toks& t, size_t b, size_t& e);
void rewriteOrderBy(Context& cx, Toks& t);     // NULLs last ascending, first descending
void rewriteDateText(Context& cx, Toks& t);   // TO_CHAR(date), date || text
void unqualifySet(Toks& t);                    // UPDATE t x SET x.a = ...
void alignUnionBranches(Toks& t);              // UNION ALL branches SQLite can merge into the outer query

// Start and end of each SELECT branch, innermost and last first.
struct Branch {
  size_t select, from, where, whereEnd, end;  // from/where = end when absent
};
std::vector<Branch> branches(const Toks& t);
Branch branchAt(const Toks& t, size_t select);
// The first item of the SELECT at `select` (after DISTINCT / ALL), and where the alias of the
// item [b, e) starts ([AS] name at its end; e when it has none).
size_t itemsStart(const Toks& t, size_t select);
size_t aliasStart(const Toks& t, size_t b, size_t e);

}  // namespace sqlengine::rw
