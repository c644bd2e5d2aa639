#include "suite/database/SchemaFolding.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <map>

namespace suite::database {

namespace {

std::string upper(const std::string& s) {
  std::string u(s);
  for (char& ch : u) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return u;
}

bool isWordChar(char ch) {
  return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '$' || ch == '#';
}

// Skips blanks and comments from `i`.
std::size_t skipBlank(const std::string& s, std::size_t i) {
  while (i < s.size()) {
    if (std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    else if (s.compare(i, 2, "--") == 0) i = std::min(s.find('\n', i), s.size());
    else if (s.compare(i, 2, "/*") == 0) i = std::min(s.find("*/", i + 2), s.size() - 2) + 2;
    else break;
  }
  return i;
}

// The word (or dotted name) at `i`, upper-cased and unquoted; `i` moves past it.
std::string nameAt(const std::string& s, std::size_t& i) {
  std::string name;
  while (i < s.size()) {
    if (s[i] == '"') {
      const std::size_t close = s.find('"', i + 1);
      if (close == std::string::npos) return {};
      name += upper(s.substr(i + 1, close - i - 1));
      i = close + 1;
    } else if (isWordChar(s[i])) {
      while (i < s.size() && isWordChar(s[i])) name += static_cast<char>(std::toupper(static_cast<unsigned char>(s[i++])));
    } else {
      break;
    }
    if (i < s.size() && s[i] == '.') name += s[i++];
    else break;
  }
  return name;
}

// Past the ')' pairing the '(' at `open`, or npos; top-level commas go to `commas`.
std::size_t closeOf(const std::string& s, std::size_t open, std::vector<std::size_t>* commas = nullptr) {
  int depth = 0;
  for (std::size_t i = open; i < s.size();) {
    const char ch = s[i];
    if (ch == '\'' || ch == '"') {
      const std::size_t close = s.find(ch, i + 1);
      if (close == std::string::npos) return std::string::npos;
      i = close + 1;
      continue;
    }
    if (s.compare(i, 2, "--") == 0 || s.compare(i, 2, "/*") == 0) {
      i = skipBlank(s, i);
      continue;
    }
    if (ch == '(') ++depth;
    else if (ch == ')' && --depth == 0) return i + 1;
    else if (ch == ',' && depth == 1 && commas) commas->push_back(i);
    ++i;
  }
  return std::string::npos;
}

// Whether a column list's element is a constraint rather than a column.
bool isConstraint(const std::string& s, std::size_t from) {
  std::size_t i = skipBlank(s, from);
  const std::string word = nameAt(s, i);
  return word == "CONSTRAINT" || word == "PRIMARY" || word == "UNIQUE" || word == "FOREIGN" || word == "CHECK";
}

// Whether the statement opens with `words`; `i` then stands past them and the blanks after.
bool opensWith(const std::string& s, std::initializer_list<const char*> words, std::size_t& i) {
  i = skipBlank(s, 0);
  for (const char* word : words) {
    if (nameAt(s, i) != word) return false;
    i = skipBlank(s, i);
  }
  return true;
}

// "CREATE TABLE name (" : the name, and where its column list opens.
bool createdTable(const std::string& s, std::string& table, std::size_t& open) {
  std::size_t i = 0;
  if (!opensWith(s, {"CREATE", "TABLE"}, i)) return false;
  table = nameAt(s, i);
  i = skipBlank(s, i);
  if (table.empty() || i >= s.size() || s[i] != '(') return false;
  open = i;
  return true;
}

// "ALTER TABLE name ADD (columns)" or "ALTER TABLE name ADD column": the name and the columns,
// when every element added is a column and nothing follows them.
bool addedColumns(const std::string& s, std::string& table, std::string& columns) {
  std::size_t i = 0;
  if (!opensWith(s, {"ALTER", "TABLE"}, i)) return false;
  table = nameAt(s, i);
  i = skipBlank(s, i);
  if (table.empty() || nameAt(s, i) != "ADD") return false;
  i = skipBlank(s, i);
  if (i < s.size() && s[i] == '(') {
    std::vector<std::size_t> commas;
    const std::size_t close = closeOf(s, i, &commas);
    if (close == std::string::npos || skipBlank(s, close) < s.size()) return false;
    if (isConstraint(s, i + 1)) return false;
    for (std::size_t c : commas)
      if (isConstraint(s, c + 1)) return false;
    columns = s.substr(i + 1, close - 1 - (i + 1));
  } else {
    if (i >= s.size() || isConstraint(s, i)) return false;
    columns = s.substr(i);
  }
  return true;
}

// "BEGIN EXECUTE IMMEDIATE '<statement>'; EXCEPTION WHEN OTHERS THEN NULL; END;", the scripts'
// way to add a column only where it is missing: the statement inside.
bool guardedStatement(const std::string& s, std::string& inner) {
  std::size_t i = 0;
  if (!opensWith(s, {"BEGIN", "EXECUTE", "IMMEDIATE"}, i)) return false;
  if (i >= s.size() || s[i] != '\'') return false;
  inner.clear();
  for (++i;; ++i) {
    if (i >= s.size()) return false;
    if (s[i] == '\'') {
      if (i + 1 < s.size() && s[i + 1] == '\'') {
        inner += '\'';
        ++i;
        continue;
      }
      break;
    }
    inner += s[i];
  }
  std::string rest;
  for (char ch : s.substr(i + 1))
    if (!std::isspace(static_cast<unsigned char>(ch))) rest += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return rest == ";EXCEPTIONWHENOTHERSTHENNULL;END;" || rest == ";EXCEPTIONWHENOTHERSTHENNULL;END";
}

// The names of the columns of a list of column definitions (constraints left out).
std::vector<std::string> columnNames(const std::string& s, std::size_t from, std::size_t to) {
  std::vector<std::size_t> starts{from};
  int depth = 0;
  for (std::size_t i = from; i < to; ++i) {
    const char ch = s[i];
    if (ch == '\'' || ch == '"') {
      i = std::min(s.find(ch, i + 1), to);
      continue;
    }
    if (s.compare(i, 2, "--") == 0 || s.compare(i, 2, "/*") == 0) {
      i = skipBlank(s, i) - 1;
      continue;
    }
    if (ch == '(') ++depth;
    else if (ch == ')') --depth;
    else if (ch == ',' && depth == 0) starts.push_back(i + 1);
  }
  std::vector<std::string> names;
  for (std::size_t start : starts) {
    if (isConstraint(s, start)) continue;
    std::size_t i = skipBlank(s, start);
    names.push_back(nameAt(s, i));
  }
  return names;
}

// Puts the columns after the table's last column, before its constraints, as ADD COLUMN would.
bool foldInto(std::string& create, std::size_t open, const std::string& columns) {
  std::vector<std::size_t> commas;
  const std::size_t close = closeOf(create, open, &commas);
  if (close == std::string::npos) return false;
  for (std::size_t c : commas) {
    if (isConstraint(create, c + 1)) {
      create.insert(c + 1, "\n  " + columns + "\n,");
      return true;
    }
  }
  create.insert(close - 1, ",\n  " + columns + "\n");
  return true;
}

std::string bareName(const std::string& table) {
  const auto dot = table.rfind('.');
  return dot == std::string::npos ? table : table.substr(dot + 1);
}

// The words of a statement, strings included (a mention there only stops folding).
std::vector<std::string> wordsOf(const std::string& s) {
  std::vector<std::string> words;
  for (std::size_t i = 0; i < s.size();) {
    if (s.compare(i, 2, "--") == 0 || s.compare(i, 2, "/*") == 0) {
      i = skipBlank(s, i);
      continue;
    }
    if (!isWordChar(s[i])) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < s.size() && isWordChar(s[j])) ++j;
    words.push_back(upper(s.substr(i, j - i)));
    i = j;
  }
  return words;
}

// Statements that name a table without depending on its columns so far.
bool leavesColumnsAlone(const std::string& s) {
  std::string table;
  std::size_t i = 0;
  if (createdTable(s, table, i)) return true;  // a reference names only the other's key
  return opensWith(s, {"CREATE", "INDEX"}, i) || opensWith(s, {"CREATE", "UNIQUE", "INDEX"}, i) ||
         opensWith(s, {"CREATE", "SEQUENCE"}, i);
}

}  // namespace

std::vector<bool> foldColumnAdditions(std::vector<std::string>& all) {
  std::vector<bool> folded(all.size(), false);
  struct Open {
    std::size_t index;
    std::size_t paren;
  };
  std::map<std::string, Open> open;                   // table -> its creation, still foldable
  std::multimap<std::string, std::string> openByBare;  // bare name -> table
  auto close = [&](const std::string& table) {
    open.erase(table);
    for (auto [it, end] = openByBare.equal_range(bareName(table)); it != end; ++it)
      if (it->second == table) {
        openByBare.erase(it);
        break;
      }
  };
  for (std::size_t k = 0; k < all.size(); ++k) {
    const std::string& text = all[k];
    std::string table, columns, inner;
    const bool guarded = guardedStatement(text, inner);
    if (addedColumns(guarded ? inner : text, table, columns)) {
      auto it = open.find(table);
      if (it != open.end()) {
        std::string& create = all[it->second.index];
        const std::size_t paren = it->second.paren;
        const std::vector<std::string> have = columnNames(create, paren + 1, closeOf(create, paren) - 1);
        bool repeats = false;
        for (const std::string& name : columnNames(columns, 0, columns.size()))
          repeats = repeats || std::find(have.begin(), have.end(), name) != have.end();
        // A guarded addition of a column the table has already fails inside its block: nothing.
        if (repeats && guarded) {
          folded[k] = true;
          continue;
        }
        if (!repeats && foldInto(create, paren, columns)) {
          folded[k] = true;
          continue;
        }
      }
    }
    if (!openByBare.empty() && !leavesColumnsAlone(text)) {
      std::vector<std::string> named;
      for (const std::string& w : wordsOf(text))
        for (auto [it, end] = openByBare.equal_range(w); it != end; ++it) named.push_back(it->second);
      for (const std::string& t : named) close(t);
    }
    std::size_t paren = 0;
    if (createdTable(text, table, paren) && !open.count(table)) {
      open[table] = {k, paren};
      openByBare.emplace(bareName(table), table);
    }
  }
  return folded;
}

}  // namespace suite::database
