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

bool onlyBlanksOrComments(const std::string& s) { return skipBlanksAndComments(s, 0) == s.size(); }

std::string trimmed(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace((unsigned char)s[b])) ++b;
  while (e > b && std::isspace((unsigned char)s[e - 1])) --e;
  return s.substr(b, e - b);
}

// True when the line starting at i holds only "/" (and blanks); `end` is set past it.
bool slashLine(const std::string& s, size_t i, size_t& end) {
  size_t j = i;
  while (j < s.size() && (s[j] == ' ' || s[j] == '\t')) ++j;
  if (j >= s.size() || s[j] != '/') return false;
  ++j;
  while (j < s.size() && (s[j] == ' ' || s[j] == '\t' || s[j] == '\r')) ++j;
  if (j < s.size() && s[j] != '\n') return false;
  end = j < s.size() ? j + 1 : j;
  return true;
}

}  // namespace

std::vector<std::string> splitScript(const std::string& script) {
  std::vector<std::string> out;
  auto flush = [&](const std::string& text) {
    if (!onlyBlanksOrComments(text)) out.push_back(trimmed(text));
  };
  size_t i = 0;
  const size_t n = script.size();
  while (i < n) {
    size_t start = skipBlanksAndComments(script, i);
    if (start >= n) break;
    size_t afterSlash;
    size_t lineBegin = script.find_last_of('\n', start == 0 ? 0 : start - 1);
    lineBegin = (start == 0 || lineBegin == std::string::npos) ? 0 : lineBegin + 1;
    if (lineBegin <= start && script.find_first_not_of(" \t", lineBegin) == start &&
        slashLine(script, start, afterSlash)) {
      i = afterSlash;  // a "/" after a statement already ended by ";"
      continue;
    }
    bool unit = startsUnit(script, start);
    size_t k = i;
    bool lineStart = true;
    bool ended = false;
    while (k < n) {
      size_t end;
      if (lineStart && k > start && slashLine(script, k, end)) {
        flush(script.substr(i, k - i));
        i = end;
        ended = true;
        break;
      }
      char c = script[k];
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
      if (script.compare(k, 2, "--") == 0) {
        while (k < n && script[k] != '\n') ++k;
        continue;
      }
      if (script.compare(k, 2, "/*") == 0) {
        size_t e = script.find("*/", k + 2);
        k = e == std::string::npos ? n : e + 2;
        continue;
      }
      if (c == ';' && !unit) {
        flush(script.substr(i, k - i));
        i = k + 1;
        ended = true;
        break;
      }
      ++k;
    }
    if (!ended) {
      flush(script.substr(i));
      break;
    }
  }
  return out;
}

}  // namespace sqlengine
