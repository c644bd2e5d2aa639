// UNION ALL whose branches disagree on a column's affinity (a literal in the first branch, a
// table column in a later one): SQLite will not merge such a union into the query around it
// and runs it as a co-routine that copies every column of every row, and computes the joins
// of columns the outer query never reads. A union's column takes the affinity of its first
// branch, so a unary plus on the later branch's column (which drops its affinity and leaves
// its value alone) changes nothing of what the union gives, and lets SQLite merge it.
#include <algorithm>

#include "platform/sqlengine/translate/Rewrite.h"

namespace sqlengine::rw {

namespace {

using Range = std::pair<size_t, size_t>;

bool setOperator(const Token& k) {
  return isWord(k, "UNION") || isWord(k, "INTERSECT") || isWord(k, "EXCEPT") || isWord(k, "MINUS");
}

// The expressions (without their aliases) of the items of the SELECT at `select`.
std::vector<Range> expressions(const Toks& t, size_t select) {
  std::vector<Range> out;
  for (auto [b, e] : splitTop(t, itemsStart(t, select), branchAt(t, select).from, ","))
    out.push_back({b, aliasStart(t, b, e)});
  return out;
}

bool literal(const Toks& t, Range r) {
  if (r.second != r.first + 1) return false;
  const Token& k = t[r.first];
  return k.kind == TokenKind::Number || k.kind == TokenKind::String || isWord(k, "NULL");
}

bool columnReference(const Toks& t, Range r) {
  const auto [b, e] = r;
  if (b >= e || !isName(t[b]) || isWord(t[b], "NULL")) return false;
  return e == b + 1 || (e == b + 3 && isOp(t[b + 1], ".") && isName(t[b + 2]));
}

}  // namespace

void alignUnionBranches(Toks& t) {
  std::vector<size_t> plus;
  for (size_t s = 0; s < t.size(); ++s) {
    if (!isWord(t[s], "SELECT") || (s > 0 && (setOperator(t[s - 1]) || isWord(t[s - 1], "ALL")))) continue;
    // The branches of the union that starts here, when every operator is UNION ALL.
    std::vector<size_t> selects{s};
    size_t end = branchAt(t, s).end;
    while (end + 2 < t.size() && isWord(t[end], "UNION") && isWord(t[end + 1], "ALL") &&
           isWord(t[end + 2], "SELECT")) {
      selects.push_back(end + 2);
      end = branchAt(t, end + 2).end;
    }
    if (selects.size() < 2 || (end < t.size() && setOperator(t[end]))) continue;
    const std::vector<Range> first = expressions(t, s);
    for (size_t k = 1; k < selects.size(); ++k) {
      const std::vector<Range> other = expressions(t, selects[k]);
      if (other.size() != first.size()) continue;
      for (size_t c = 0; c < first.size(); ++c)
        if (literal(t, first[c]) && columnReference(t, other[c])) plus.push_back(other[c].first);
    }
  }
  std::sort(plus.rbegin(), plus.rend());
  for (size_t at : plus) t.insert(t.begin() + static_cast<long>(at), op("+"));
}

}  // namespace sqlengine::rw
