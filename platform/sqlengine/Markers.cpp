// `:name` markers to "?" for servers that bind by position.
#include "platform/sqlengine/Engine.h"

namespace sqlengine {

namespace {
// Bytes from 0x80 up count, so a UTF-8 letter does not end a name.
bool nameChar(unsigned char c) { return std::isalnum(c) || c == '_' || c == '#' || c == '$' || c >= 0x80; }
}  // namespace

// Each marker adds one '?' and one name in the same order, repeats included: ":a + :b + :a" gives
// three names. Quoted text and comments are copied whole, so a colon inside them is never a
// marker.
Positional positionalMarkers(const std::string& sql) {
  Positional r;
  r.sql.reserve(sql.size());
  const size_t n = sql.size();
  size_t i = 0;
  auto copyUpTo = [&](size_t end) {
    r.sql.append(sql, i, end - i);
    i = end;
  };
  while (i < n) {
    const char c = sql[i];
    if (c == '\'' || c == '"') {
      // '' inside text is one quote: the scan resumes at the next quote either way.
      size_t e = sql.find(c, i + 1);
      copyUpTo(e == std::string::npos ? n : e + 1);
    } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
      size_t e = sql.find('\n', i);
      // The newline itself is left for the next pass.
      copyUpTo(e == std::string::npos ? n : e);
    } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
      size_t e = sql.find("*/", i + 2);
      copyUpTo(e == std::string::npos ? n : e + 2);
    } else if (c == ':' && i + 1 < n && nameChar(static_cast<unsigned char>(sql[i + 1])) &&
               (i == 0 || !nameChar(static_cast<unsigned char>(sql[i - 1])))) {
      // The name runs to the first other character; ":=" never gets here because '=' cannot start
      // one.
      size_t e = i + 1;
      while (e < n && nameChar(static_cast<unsigned char>(sql[e]))) ++e;
      r.names.push_back(Binds::key(sql.substr(i + 1, e - i - 1)));
      r.sql += '?';
      i = e;
    } else {
      r.sql += c;
      ++i;
    }
  }
  return r;
}

}  // namespace sqlengine
