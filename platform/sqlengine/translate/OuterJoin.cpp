// Oracle's old outer-join marker: FROM a, b WHERE a.x = b.y(+) becomes
// FROM a LEFT JOIN b ON a.x = b.y; conditions on b marked (+) join the ON clause.
#include "platform/sqlengine/translate/Rewrite.h"

namespace sqlengine::rw {

namespace {
struct Item {
  Toks tokens;
  std::string alias;
  bool optional = false;
  Toks on;
};

std::string aliasOf(const Toks& item) {
  if (item.size() >= 2 && isName(item.back()))
    return item.back().kind == TokenKind::Identifier ? item.back().value : upperAscii(item.back().value);
  if (item.size() == 1 && isName(item[0])) return upperAscii(item[0].value);
  return {};
}

// The alias of the table whose columns carry (+) in a condition.
std::string markedAlias(Context& cx, const Toks& t, size_t b, size_t e, const std::vector<Item>& items) {
  for (size_t k = b; k < e; ++k) {
    if (!isOp(t[k], "(+)")) continue;
    if (k >= 3 && isOp(t[k - 2], ".") && isName(t[k - 3]))
      return t[k - 3].kind == TokenKind::Identifier ? t[k - 3].value : upperAscii(t[k - 3].value);
    if (k >= 1 && isName(t[k - 1])) {
      std::string col = upperAscii(t[k - 1].value);
      for (const Item& it : items) {
        auto a = cx.aliases.find(it.alias);
        if (a == cx.aliases.end() || !a->second) continue;
        cx.c.catalog.loadColumns(cx.c.db, *a->second);
        if (a->second->columnTypes.count(col)) return it.alias;
      }
    }
  }
  return {};
}

bool isSubquery(const Toks& t, size_t open) { return open + 1 < t.size() && isWord(t[open + 1], "SELECT"); }

// Whether [b, e) holds a (+) or an OR outside its subqueries.
bool holds(const Toks& t, size_t b, size_t e, bool orWord) {
  for (size_t k = b; k < e; ++k) {
    if (isOp(t[k], "(") && isSubquery(t, k)) {
      k = closeOf(t, k);
      continue;
    }
    if (orWord ? isWord(t[k], "OR") : isOp(t[k], "(+)")) return true;
  }
  return false;
}

// The conjuncts of [b, e), with a parenthesised chain of ANDs that holds a (+) opened up:
// each of its terms is a join condition or a filter of its own. A (+) beside an OR is
// refused, as Oracle does.
void joinConjuncts(const Toks& t, size_t b, size_t e, std::vector<std::pair<size_t, size_t>>& out) {
  for (auto [cb, ce] : conjuncts(t, b, e)) {
    if (!holds(t, cb, ce, false)) {
      out.emplace_back(cb, ce);
      continue;
    }
    if (isOp(t[cb], "(") && !isSubquery(t, cb) && closeOf(t, cb) == ce - 1 && conjuncts(t, cb + 1, ce - 1).size() > 1) {
      joinConjuncts(t, cb + 1, ce - 1, out);
      continue;
    }
    if (holds(t, cb, ce, true)) throw Error(1719, "outer join operator (+) not allowed in operand of OR or IN");
    out.emplace_back(cb, ce);
  }
}

// A JOIN of the FROM item itself, not of a view or subquery inside it.
bool joinsAnsi(const Toks& item) {
  for (size_t k = 0; k < item.size(); ++k) {
    if (isOp(item[k], "(")) k = closeOf(item, k);
    else if (isWord(item[k], "JOIN")) return true;
  }
  return false;
}

// Aliases qualifying the columns of a condition.
bool names(const Toks& cond, const std::string& alias) {
  for (size_t k = 0; k + 1 < cond.size(); ++k)
    if (isName(cond[k]) && isOp(cond[k + 1], ".") &&
        (cond[k].kind == TokenKind::Identifier ? cond[k].value : upperAscii(cond[k].value)) == alias)
      return true;
  return false;
}
}  // namespace

void rewriteOuterJoins(Context& cx, Toks& t) {
  bool any = false;
  for (const Token& k : t) any = any || isOp(k, "(+)");
  if (!any) return;
  for (;;) {
    // One branch at a time, from the innermost; restart after each change.
    bool changed = false;
    for (const Branch& br : branches(t)) {
      if (br.where >= br.end || !isWord(t[br.where], "WHERE")) continue;
      bool marked = false;
      for (size_t k = br.where; k < br.whereEnd && !marked; ++k) {
        if (isOp(t[k], "(")) {
          size_t c = closeOf(t, k);
          bool sub = k + 1 < t.size() && isWord(t[k + 1], "SELECT");
          if (sub) { k = c; continue; }
        }
        marked = isOp(t[k], "(+)");
      }
      if (!marked) continue;
      std::vector<Item> items;
      bool ansi = false;
      for (auto [b, e] : splitTop(t, br.from + 1, br.where, ",")) {
        Item it;
        it.tokens.assign(t.begin() + static_cast<long>(b), t.begin() + static_cast<long>(e));
        ansi = ansi || joinsAnsi(it.tokens);
        it.alias = aliasOf(it.tokens);
        items.push_back(std::move(it));
      }
      if (ansi) throw Error(25156, "old style outer join (+) cannot be used with ANSI joins");
      Toks rest;
      std::vector<std::pair<size_t, size_t>> terms;
      joinConjuncts(t, br.where + 1, br.whereEnd, terms);
      for (auto [b, e] : terms) {
        std::string alias = markedAlias(cx, t, b, e, items);
        Toks cond;
        for (size_t k = b; k < e; ++k)
          if (!isOp(t[k], "(+)")) cond.push_back(t[k]);
        Item* target = nullptr;
        for (Item& it : items)
          if (!alias.empty() && it.alias == alias) target = &it;
        if (target) {
          target->optional = true;
          if (!target->on.empty()) target->on.push_back(ident("AND"));
          target->on.insert(target->on.end(), cond.begin(), cond.end());
        } else {
          if (!rest.empty()) rest.push_back(ident("AND"));
          rest.insert(rest.end(), cond.begin(), cond.end());
        }
      }
      Toks from{ident("FROM")};
      bool first = true;
      for (const Item& it : items) {
        if (it.optional) continue;
        if (!first) from.push_back(op(","));
        from.insert(from.end(), it.tokens.begin(), it.tokens.end());
        first = false;
      }
      // An optional table joins after the optional tables its condition names.
      std::vector<const Item*> order, waiting;
      for (const Item& it : items)
        if (it.optional) waiting.push_back(&it);
      while (!waiting.empty()) {
        size_t pick = 0;
        for (size_t w = 0; w < waiting.size(); ++w) {
          bool ready = true;
          for (size_t o = 0; o < waiting.size() && ready; ++o)
            ready = o == w || waiting[o]->alias.empty() || !names(waiting[w]->on, waiting[o]->alias);
          if (ready) {
            pick = w;
            break;
          }
        }
        order.push_back(waiting[pick]);
        waiting.erase(waiting.begin() + static_cast<long>(pick));
      }
      for (const Item* p : order) {
        const Item& it = *p;
        from.push_back(ident("LEFT"));
        from.push_back(ident("JOIN"));
        from.insert(from.end(), it.tokens.begin(), it.tokens.end());
        from.push_back(ident("ON"));
        from.push_back(op("("));
        from.insert(from.end(), it.on.begin(), it.on.end());
        from.push_back(op(")"));
      }
      if (!rest.empty()) {
        from.push_back(ident("WHERE"));
        from.insert(from.end(), rest.begin(), rest.end());
      }
      t.erase(t.begin() + static_cast<long>(br.from), t.begin() + static_cast<long>(br.whereEnd));
      t.insert(t.begin() + static_cast<long>(br.from), from.begin(), from.end());
      changed = true;
      break;
    }
    if (!changed) break;
  }
  for (const Token& k : t)
    if (isOp(k, "(+)")) throw Error(1416, "two tables cannot be outer-joined to each other");
}

}  // namespace sqlengine::rw
