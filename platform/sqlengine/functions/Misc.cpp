// DECODE, NVL2, the session's USER/UID, stored programs, sequences and LISTAGG.
#include <algorithm>

#include "platform/sqlengine/Translate.h"
#include "platform/sqlengine/functions/Support.h"

namespace sqlengine::fn {

namespace {
bool sameValue(sqlite3_context* ctx, sqlite3_value* a, sqlite3_value* b) {
  bool na = isNull(a), nb = isNull(b);
  if (na || nb) return na && nb;  // DECODE matches NULL with NULL
  int ta = sqlite3_value_type(a), tb = sqlite3_value_type(b);
  bool numA = ta == SQLITE_INTEGER || ta == SQLITE_FLOAT, numB = tb == SQLITE_INTEGER || tb == SQLITE_FLOAT;
  if (numA || numB) {
    try {
      return numberOf(ctx, a) == numberOf(ctx, b);
    } catch (const Error&) {
      return false;
    }
  }
  return textOf(ctx, a) == textOf(ctx, b);
}
}  // namespace

void decode(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (argc < 3) throw Error(938, "not enough arguments for function");
  int i = 1;
  for (; i + 1 < argc; i += 2)
    if (sameValue(ctx, argv[0], argv[i])) return sqlite3_result_value(ctx, argv[i + 1]);
  if (i < argc) return sqlite3_result_value(ctx, argv[i]);
  sqlite3_result_null(ctx);
}

void nvl2(sqlite3_context* ctx, int, sqlite3_value** argv) {
  sqlite3_result_value(ctx, isNull(argv[0]) ? argv[2] : argv[1]);
}

void user(sqlite3_context* ctx, int, sqlite3_value**) { resultText(ctx, conn(ctx).session.user); }
void uid(sqlite3_context* ctx, int, sqlite3_value**) { sqlite3_result_int64(ctx, conn(ctx).session.uid); }

// ORA_CALL('PKG.F', args...), or ORA_CALL('PKG.F@LINK', ...) for a program run at a linked database.
void callProgram(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  ConnectionImplBase& c = conn(ctx);
  const auto [name, link] = splitLink(textOf(ctx, argv[0]));
  const Program* p = c.registry.find(name);
  if (!p) throw Error(904, "\"" + name + "\": invalid identifier");
  std::vector<Value> args;
  args.reserve(static_cast<size_t>(argc - 1));
  for (int i = 1; i < argc; ++i) args.push_back(valueFrom(argv[i]));
  if (link.empty()) return resultValue(ctx, sqlengine::callProgram(*c.self, *p, args));
  LinkScope there(c, link);
  resultValue(ctx, sqlengine::callProgram(*c.self, *p, args));
}

namespace {
// `name` is "SCHEMA.SEQ", or "SCHEMA.SEQ@LINK" for a sequence of a linked database.
int64_t advance(sqlite3_context* ctx, const std::string& name) {
  ConnectionImplBase& c = conn(ctx);
  sqlite3* db = sqlite3_context_db_handle(ctx);
  const auto [sequence, link] = splitLink(name);
  const std::string table = link.empty() ? "\"ORA$SEQUENCES\"" : "\"" + link + "\".\"ORA$SEQUENCES\"";
  sqlite3_stmt* st = c.ownStatements.get(db, "UPDATE " + table + " SET LAST = LAST + INCR WHERE NAME = ?1 RETURNING LAST");
  if (!st) throw Error(2289, "sequence does not exist");
  struct Reset {
    sqlite3_stmt* st;
    ~Reset() {
      sqlite3_reset(st);
      sqlite3_clear_bindings(st);
    }
  } reset{st};
  sqlite3_bind_text(st, 1, sequence.c_str(), -1, SQLITE_TRANSIENT);
  if (sqlite3_step(st) != SQLITE_ROW) throw Error(2289, "sequence does not exist");
  int64_t v = sqlite3_column_int64(st, 0);
  while (sqlite3_step(st) == SQLITE_ROW) {}
  c.currval[name] = v;
  return v;
}
}  // namespace

// ORA_NEXTVAL(seq) or, where the statement names the sequence more than once,
// ORA_NEXTVAL(seq, statement, occurrence): one value per row, as Oracle gives.
void nextval(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  std::string name = textOf(ctx, argv[0]);
  if (argc < 3) return sqlite3_result_int64(ctx, advance(ctx, name));
  auto& row = conn(ctx).rowSequences[textOf(ctx, argv[1])];
  uint64_t bit = uint64_t{1} << (sqlite3_value_int64(argv[2]) & 63);
  if (row.seen == 0 || (row.seen & bit)) {
    row.value = advance(ctx, name);
    row.seen = 0;
  }
  row.seen |= bit;
  sqlite3_result_int64(ctx, row.value);
}

// ORA_ROWNUM(relation, value, id): the row counter of one query block.
// ORA_ROWNUM(relation, value, id [, outer values...]): the row counter of one query block;
// a correlated block starts again from 0 when the outer values change.
void rownum(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  struct Counter {
    int64_t count = 0;
    std::string outer;
  };
  auto* counter = static_cast<Counter*>(sqlite3_get_auxdata(ctx, 2));
  if (!counter) {
    sqlite3_set_auxdata(ctx, 2, new Counter, [](void* p) { delete static_cast<Counter*>(p); });
    counter = static_cast<Counter*>(sqlite3_get_auxdata(ctx, 2));
    if (!counter) return sqlite3_result_error_nomem(ctx);
  }
  if (argc > 3) {
    std::string outer;
    for (int k = 3; k < argc; ++k) {
      outer += std::to_string(sqlite3_value_type(argv[k])) + ':';
      outer.append(reinterpret_cast<const char*>(sqlite3_value_text(argv[k]) ? sqlite3_value_text(argv[k]) : (const unsigned char*)""));
      outer += '\x1f';
    }
    if (outer != counter->outer) {
      counter->outer = std::move(outer);
      counter->count = 0;
    }
  }
  int64_t* count = &counter->count;
  if (isNull(argv[1])) return sqlite3_result_int64(ctx, 0);
  std::string rel = textOf(ctx, argv[0]);
  double n = numberOf(ctx, argv[1]);
  double next = static_cast<double>(*count + 1);
  bool pass = rel == "<=" ? next <= n : rel == "<" ? next < n : rel == "=" ? next == n : rel == ">" ? next > n
            : rel == ">=" ? next >= n : next != n;
  if (pass) ++*count;
  sqlite3_result_int64(ctx, pass);
}

void currval(sqlite3_context* ctx, int, sqlite3_value** argv) {
  ConnectionImplBase& c = conn(ctx);
  std::string name = textOf(ctx, argv[0]);
  auto it = c.currval.find(name);
  if (it == c.currval.end())
    throw Error(8002, "sequence " + name.substr(name.find('.') + 1) + ".CURRVAL is not yet defined in this session");
  sqlite3_result_int64(ctx, it->second);
}

namespace {
// The order of an ORDER BY key: `how` 1 descending, 2 NULLs first (Oracle's default when
// descending). Numbers by value, anything else as text.
bool keyBefore(const Value& a, const Value& b, int how) {
  if (a.isNull() || b.isNull()) return (how & 2) ? a.isNull() && !b.isNull() : !a.isNull() && b.isNull();
  const Value &x = (how & 1) ? b : a, &y = (how & 1) ? a : b;
  bool nx = x.type == Type::Integer || x.type == Type::Number, ny = y.type == Type::Integer || y.type == Type::Number;
  if (nx && ny) return x.asDouble() < y.asDouble();
  return x.asText() < y.asText();
}

struct ListAggState {
  std::vector<std::pair<Value, std::string>> items;
  std::string separator;
  int how = 0;  // of the ORDER BY key, as keyBefore reads it
};
// SQLite hands out zeroed memory for the aggregate: it holds only a pointer to the state.
struct ListAgg {
  ListAggState* state;
};
}  // namespace

void listaggStep(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  auto* agg = static_cast<ListAgg*>(sqlite3_aggregate_context(ctx, sizeof(ListAgg)));
  if (!agg) return sqlite3_result_error_nomem(ctx);
  if (!agg->state) {
    agg->state = new ListAggState();
    if (!isNull(argv[1])) agg->state->separator = textOf(ctx, argv[1]);
  }
  if (isNull(argv[0])) return;
  Value key = argc > 2 ? valueFrom(argv[2]) : Value{};
  if (argc > 3) agg->state->how = static_cast<int>(sqlite3_value_int64(argv[3]));
  agg->state->items.emplace_back(std::move(key), textOf(ctx, argv[0]));
}

void listaggFinal(sqlite3_context* ctx) {
  auto* agg = static_cast<ListAgg*>(sqlite3_aggregate_context(ctx, 0));
  if (!agg || !agg->state) return sqlite3_result_null(ctx);
  std::unique_ptr<ListAggState> state(agg->state);
  agg->state = nullptr;
  auto& items = state->items;
  const int how = state->how;
  std::stable_sort(items.begin(), items.end(), [how](const auto& a, const auto& b) { return keyBefore(a.first, b.first, how); });
  std::string r;
  for (size_t k = 0; k < items.size(); ++k) {
    if (k) r += state->separator;
    r += items[k].second;
  }
  resultText(ctx, r);
}

namespace {
// MIN / MAX / SUM / AVG / COUNT (x) KEEP (DENSE_RANK FIRST | LAST ORDER BY k): the aggregate
// over the rows of the first (or last) key in that order.
struct KeepState {
  Value best;        // the key of the rows kept
  bool have = false;
  Value pick;        // MIN / MAX so far
  double sum = 0;
  int64_t count = 0;  // values that were not NULL
  std::string fn;     // MIN, MAX, SUM, AVG or COUNT
};
struct Keep {
  KeepState* state;
};
}  // namespace

// ORA_KEEP('MAX', x, how, k): `how` as keyBefore reads it, 4 for LAST.
void keepStep(sqlite3_context* ctx, int, sqlite3_value** argv) {
  auto* agg = static_cast<Keep*>(sqlite3_aggregate_context(ctx, sizeof(Keep)));
  if (!agg) return sqlite3_result_error_nomem(ctx);
  if (!agg->state) agg->state = new KeepState();
  KeepState& s = *agg->state;
  const int how = static_cast<int>(sqlite3_value_int64(argv[2]));
  Value key = valueFrom(argv[3]);
  const bool last = how & 4;
  const bool better = !s.have || (last ? keyBefore(s.best, key, how & 3) : keyBefore(key, s.best, how & 3));
  if (better) {
    s = KeepState{key, true, Value{}, 0, 0, textOf(ctx, argv[0])};
  } else if (keyBefore(key, s.best, how & 3) || keyBefore(s.best, key, how & 3)) {
    return;  // another rank
  }
  if (isNull(argv[1])) return;
  Value x = valueFrom(argv[1]);
  const std::string& fn = s.fn;
  if (fn == "MIN" || fn == "MAX") {
    if (s.pick.isNull() || (fn == "MIN" ? keyBefore(x, s.pick, 0) : keyBefore(s.pick, x, 0))) s.pick = x;
  } else if (fn == "SUM" || fn == "AVG") {
    s.sum += numberOf(ctx, argv[1]);
  }
  ++s.count;
}

void keepFinal(sqlite3_context* ctx) {
  auto* agg = static_cast<Keep*>(sqlite3_aggregate_context(ctx, 0));
  std::unique_ptr<KeepState> state(agg ? agg->state : nullptr);
  if (agg) agg->state = nullptr;
  if (!state) return sqlite3_result_null(ctx);
  const std::string& fn = state->fn;
  if (fn == "COUNT") return sqlite3_result_int64(ctx, state->count);
  if (state->count == 0) return sqlite3_result_null(ctx);
  if (fn == "SUM") return resultNumber(ctx, state->sum);
  if (fn == "AVG") return resultNumber(ctx, state->sum / static_cast<double>(state->count));
  resultValue(ctx, state->pick);
}

}  // namespace sqlengine::fn

