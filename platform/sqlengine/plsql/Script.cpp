// Splitting a script into statements, as SQL*Plus reads one: a statement ends at a ";"
// outside strings and comments; a PL/SQL unit (a block, or CREATE of a procedure, function,
// package, trigger or type) runs to a line holding only "/".
#include <cctype>
#include <string>
#include <vector>

#include "platform/sqlengine/Engine.h"

namespace sqlengine {

namespace {

std::string upperWord(const std::string& s, size_t& i) {
  std::string w;
  while (i < s.size() && (std::isalnum((unsigned char)s[i]) || s[i] == '_' || s[i] == '$' || s[i] == '#'))
    w += static_cast<char>(std::toupper((unsigned char)s[i++]));
  return w;
}

size_t skipBlanksAndComments(const std::string& s, size_t i) {
  while (i < s.size()) {
    if (std::isspace((unsigned char)s[i])) { ++i; continue; }
    if (s.compare(i, 2, "--") == 0) {
      while (i < s.size() && s[i] != '\n') ++i;
      continue;
    }
    if (s.compare(i, 2, "/*") == 0) {
      size_t e = s.find("*/", i + 2);
      i = e == std::string::npos ? s.size() : e + 2;
      continue;
    }
    break;
  }
  return i;
}

// True when the statement starting at i is a PL/SQL unit.
bool startsUnit(const std::string& s, size_t i) {
  std::string w = upperWord(s, i);
  if (w == "BEGIN" || w == "DECLARE") return true;
  if (w != "CREATE") return false;
  for (int k = 0; k < 4; ++k) {
    i = skipBlanksAndComments(s, i);
    w = upperWord(s, i);
    if (w == "OR" || w == "REPLACE" || w == "EDITIONABLE" || w == "NONEDITIONABLE") continue;
    return w == "PROCEDURE" || w == "FUNCTION" || w == "PACKAGE" || w == "TRIGGER" || w == "TYPE";
  }
  return false;
}

// True when the line starting at i holds only "/" (and blanks); `end` is set past it. With
// `more`, a "/" at the end of what was read may still be followed by more of its line.
bool slashLine(const std::string& s, size_t i, size_t& end, bool more) {
  size_t j = i;
  while (j < s.size() && (s[j] == ' ' || s[j] == '\t')) ++j;
  if (j >= s.size() || s[j] != '/') return false;
  ++j;
  while (j < s.size() && (s[j] == ' ' || s[j] == '\t' || s[j] == '\r')) ++j;
  if (j < s.size() && s[j] != '\n') return false;
  if (j >= s.size() && more) return false;
  end = j < s.size() ? j + 1 : j;
  return true;
}

// Only blanks between the start of its line and i.
bool atLineStart(const std::string& s, size_t i) {
  while (i > 0 && (s[i - 1] == ' ' || s[i - 1] == '\t')) --i;
  return i == 0 || s[i - 1] == '\n';
}

bool blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

}  // namespace

bool nextStatement(const std::string& script, size_t& pos, bool more, size_t& begin, size_t& end) {
  const size_t n = script.size();
  size_t i = pos;
  for (;;) {
    const size_t start = skipBlanksAndComments(script, i);
    if (start >= n) {
      if (!more) pos = n;
      return false;
    }
    size_t afterSlash;
    if (atLineStart(script, start) && slashLine(script, start, afterSlash, more)) {
      i = afterSlash;  // a "/" after a statement already ended by ";"
      pos = i;
      continue;
    }
    const bool unit = startsUnit(script, start);
    size_t k = i;
    bool lineStart = true;
    size_t stop = std::string::npos, next = n;
    while (k < n) {
      size_t slashEnd;
      if (lineStart && k > start && slashLine(script, k, slashEnd, more)) {
        stop = k;
        next = slashEnd;
        break;
      }
      const char c = script[k];
      lineStart = false;
      if (c == '\n') { lineStart = true; ++k; continue; }
      if (c == '\'' || c == '"') {
        size_t e = k + 1;
        while (e < n) {
          if (script[e] == c) {
            if (c == '\'' && e + 1 < n && script[e + 1] == '\'') { e += 2; continue; }
            break;
          }
          ++e;
        }
        k = e < n ? e + 1 : n;
        continue;
      }
      if (c == '-' && k + 1 < n && script[k + 1] == '-') {
        while (k < n && script[k] != '\n') ++k;
        continue;
      }
      if (c == '/' && k + 1 < n && script[k + 1] == '*') {
        size_t e = script.find("*/", k + 2);
        k = e == std::string::npos ? n : e + 2;
        continue;
      }
      if (c == ';' && !unit) {
        stop = k;
        next = k + 1;
        break;
      }
      ++k;
    }
    if (stop == std::string::npos) {
      if (more) return false;  // not ended yet: the rest is still to come
      stop = n;
    }
    pos = next;
    // The statement as written, comments before it included, without the blanks around it.
    size_t b = i, e = stop;
    while (b < e && blank(script[b])) ++b;
    while (e > b && blank(script[e - 1])) --e;
    if (start < e) {
      begin = b;
      end = e;
      return true;
    }
    i = next;  // only comments
    if (i >= n) return false;
  }
}

std::vector<std::string> splitScript(const std::string& script) {
  std::vector<std::string> out;
  size_t pos = 0, begin = 0, end = 0;
  while (nextStatement(script, pos, false, begin, end)) out.push_back(script.substr(begin, end - begin));
  return out;
}

}  // namespace sqlengine
