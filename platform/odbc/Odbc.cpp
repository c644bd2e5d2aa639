// The ODBC back end: prepared statements by text, typed binds, typed columns, transactions.
#include "platform/odbc/Odbc.h"

#include <sql.h>
#include <sqlext.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "platform/sqlengine/Engine.h"

namespace odbc {

using sqlengine::Binds;
using sqlengine::Column;
using sqlengine::Error;
using sqlengine::Type;
using sqlengine::Value;

namespace {

// Shared by the whole process and not owned; null means statements go straight to the driver.
// While set, run and parameters ask it first, so it must outlive its use.
Recorder* recorder = nullptr;

std::string upper(std::string s) {
  // toupper is undefined for a negative char, hence the cast. The length does not change, so a
  // position found in the upper-case copy holds in the original too.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Where the value of PWD= lies, braces included: [begin, end), or begin == npos.
std::pair<size_t, size_t> passwordSpan(const std::string& connect) {
  const std::string u = upper(connect);
  for (size_t at = u.find("PWD"); at != std::string::npos; at = u.find("PWD", at + 3)) {
    // The key must open the text or follow ";" or white space, so the PWD within "XPWD=" is passed
    // over.
    if (at > 0 && u[at - 1] != ';' && !std::isspace(static_cast<unsigned char>(u[at - 1]))) continue;
    size_t eq = at + 3;
    while (eq < u.size() && u[eq] == ' ') ++eq;
    if (eq >= u.size() || u[eq] != '=') continue;
    size_t b = eq + 1;
    while (b < u.size() && u[b] == ' ') ++b;
    size_t e;
    // In "PWD={a}}b};UID=u" the value starts at 4. The brace at 6 is followed by another, so the
    // search resumes at 8 and finds the closing one at 9, which gives the span [4, 10). An
    // unclosed brace runs to the end of the text.
    if (b < connect.size() && connect[b] == '{') {
      e = connect.find('}', b);
      // "}}" inside braces is one "}".
      while (e != std::string::npos && e + 1 < connect.size() && connect[e + 1] == '}') e = connect.find('}', e + 2);
      e = e == std::string::npos ? connect.size() : e + 1;
    } else {
      e = connect.find(';', b);
      if (e == std::string::npos) e = connect.size();
    }
    // "PWD=;" gives b == e: the key is there with an empty value. hasPassword counts that as
    // present, while passwordOf and maskPassword have nothing to hide.
    return {b, e};
  }
  return {std::string::npos, 0};
}

// The value of PWD=, for scrubbing texts that might quote it.
std::string passwordOf(const std::string& connect) {
  auto [b, e] = passwordSpan(connect);
  if (b == std::string::npos || b == e) return {};
  std::string v = connect.substr(b, e - b);
  if (v.size() >= 2 && v.front() == '{' && v.back() == '}') {
    v = v.substr(1, v.size() - 2);
    for (size_t at; (at = v.find("}}")) != std::string::npos;) v.replace(at, 2, "}");
  }
  return v;
}

std::string scrub(std::string text, const std::string& secret) {
  // An empty string is found at every position, so without this return the loop below would not
  // end.
  if (secret.empty()) return text;
  for (size_t at; (at = text.find(secret)) != std::string::npos;) text.replace(at, secret.size(), "****");
  return text;
}

// Oracle's form when the driver's text carries "ORA-NNNNN:", the driver's code otherwise; the
// bracketed prefixes of the driver and manager go.
Error diagnostic(SQLSMALLINT kind, SQLHANDLE handle, const std::string& secret, bool* oracle = nullptr) {
  SQLCHAR state[6] = {0};
  SQLINTEGER native = 0;
  SQLCHAR message[SQL_MAX_MESSAGE_LENGTH * 4] = {0};
  SQLSMALLINT length = 0;
  std::string text;
  if (SQL_SUCCEEDED(SQLGetDiagRec(kind, handle, 1, state, &native, message, sizeof message, &length)))
    text.assign(reinterpret_cast<char*>(message), std::strlen(reinterpret_cast<char*>(message)));
  size_t from = 0;
  // Skips prefixes such as "[Maker][Driver]" one after another; a bracket that is not closed ends
  // the skipping and stays in the text.
  while (from < text.size() && text[from] == '[') {
    const size_t e = text.find(']', from);
    if (e == std::string::npos) break;
    from = e + 1;
  }
  // Scrubbing comes before either return below, so both forms of the error carry the masked text.
  text = scrub(text.substr(from), secret);
  for (size_t at = text.find("ORA-"); at != std::string::npos; at = text.find("ORA-", at + 4)) {
    size_t d = at + 4;
    while (d < text.size() && std::isdigit(static_cast<unsigned char>(text[d]))) ++d;
    // Digits and a colon must follow: "ORA-00942: table" gives code 942 and the text after the
    // colon, up to the line's end. Any other "ORA-" is passed over.
    if (d == at + 4 || d >= text.size() || text[d] != ':') continue;
    const int code = std::atoi(text.c_str() + at + 4);
    size_t b = d + 1;
    while (b < text.size() && text[b] == ' ') ++b;
    size_t e = text.find('\n', b);
    std::string rest = text.substr(b, e == std::string::npos ? std::string::npos : e - b);
    // A driver may end the text with its own code in parentheses: "... (19)".
    while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.back()))) rest.pop_back();
    if (rest.size() > 2 && rest.back() == ')') {
      // For "x (19)" open is 1, and the characters between it and the last parenthesis are all
      // digits, so "x" remains. Empty parentheses or words in them stay.
      const size_t open = rest.rfind(" (");
      if (open != std::string::npos && open + 2 < rest.size() - 1 &&
          std::all_of(rest.begin() + open + 2, rest.end() - 1, [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
        rest.erase(open);
    }
    if (oracle) *oracle = true;
    return Error(code, rest);
  }
  const std::string st(reinterpret_cast<char*>(state));
  // Without an Oracle code the SQLSTATE goes in front, as in "08001: text". If no record could be
  // read, the state is empty and the code is 0.
  return Error(native, (st.empty() ? "" : st + ": ") + text);
}

// TDateTime days and ODBC timestamps.
SQL_TIMESTAMP_STRUCT timestampOf(double days) {
  // Rounding down leaves a fraction of 0 or more for negative days as well: -1.25 gives day -2 and
  // 64800 seconds.
  double whole = std::floor(days);
  int64_t seconds = std::llround((days - whole) * 86400.0);
  int64_t z = static_cast<int64_t>(whole) - 25569 + 719468;  // days from 0000-03-01
  // Rounding can reach a full day: 0.999999 gives 86400 seconds, which must become midnight of the
  // next day and not hour 24.
  if (seconds >= 86400) { seconds -= 86400; ++z; }
  // Counts in eras of 400 years, 146097 days each, with years that start in March so that the leap
  // day comes last. Day 45292 gives z 739191, era 5, doe 8706, yoe 23, doy 306 and mp 10, which is
  // 2024-01-01; January and February belong to the next calendar year, hence the (m <= 2) below.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const int64_t m = mp < 10 ? mp + 3 : mp - 9;
  SQL_TIMESTAMP_STRUCT t{};
  t.year = static_cast<SQLSMALLINT>(yoe + era * 400 + (m <= 2));
  t.month = static_cast<SQLUSMALLINT>(m);
  t.day = static_cast<SQLUSMALLINT>(d);
  t.hour = static_cast<SQLUSMALLINT>(seconds / 3600);
  t.minute = static_cast<SQLUSMALLINT>(seconds / 60 % 60);
  t.second = static_cast<SQLUSMALLINT>(seconds % 60);
  return t;
}

// The inverse of timestampOf, in whole seconds. 2024-01-01 counts as month 10 of March-year 2023:
// doy 306, doe 8706, unixDays 19723, and so day 45292 again.
double daysOf(const SQL_TIMESTAMP_STRUCT& t) {
  const int64_t y = t.year - (t.month <= 2);
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t mp = t.month > 2 ? t.month - 3 : t.month + 9;
  const int64_t doy = (153 * mp + 2) / 5 + t.day - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const int64_t unixDays = era * 146097 + doe - 719468;
  return static_cast<double>(unixDays + 25569) + (t.hour * 3600 + t.minute * 60 + t.second) / 86400.0;
}

// The environment and connection, shared by the back end and the cursors that outlive it.
struct Link {
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  bool connected = false;
  std::string secret;
  // Statements prepared once per text; a cursor reading one takes it out meanwhile.
  std::unordered_map<std::string, SQLHSTMT> idle;

  // ODBC wants children freed before their parent: statements, then the connection, then the
  // environment. The null defaults and the connected flag let this also clean up after a
  // connection that failed halfway.
  ~Link() {
    for (auto& [text, h] : idle) SQLFreeHandle(SQL_HANDLE_STMT, h);
    if (connected) SQLDisconnect(dbc);
    if (dbc) SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    if (env) SQLFreeHandle(SQL_HANDLE_ENV, env);
  }

  [[noreturn]] void fail(SQLSMALLINT kind, SQLHANDLE h) { throw diagnostic(kind, h, secret); }
  void check(SQLRETURN rc, SQLSMALLINT kind, SQLHANDLE h) {
    // SQL_NO_DATA is no failure: SQLExecute returns it for an UPDATE or DELETE that touched no
    // row.
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) fail(kind, h);
  }

  // Looks up by the caller's text and prepares the rewritten one with "?" markers. The handle
  // leaves the map while in use, so two open cursors on the same text get a statement each. The
  // caller must return it through give under the same sql.
  SQLHSTMT take(const std::string& sql, const std::string& text) {
    auto it = idle.find(sql);
    if (it != idle.end()) {
      SQLHSTMT h = it->second;
      idle.erase(it);
      return h;
    }
    SQLHSTMT h = SQL_NULL_HSTMT;
    check(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &h), SQL_HANDLE_DBC, dbc);
    SQLRETURN rc = SQLPrepare(h, (SQLCHAR*)text.c_str(), static_cast<SQLINTEGER>(text.size()));
    if (!SQL_SUCCEEDED(rc)) {
      // The diagnostic belongs to the handle, so it must be read before the handle is freed.
      Error e = diagnostic(SQL_HANDLE_STMT, h, secret);
      SQLFreeHandle(SQL_HANDLE_STMT, h);
      throw e;
    }
    return h;
  }

  // Closes any open cursor and drops the bindings, but keeps the prepared text for the next take.
  // If another handle for the same text came back first, this one is freed, so at most one per
  // text waits.
  void give(const std::string& sql, SQLHSTMT h) {
    SQLFreeStmt(h, SQL_CLOSE);
    SQLFreeStmt(h, SQL_RESET_PARAMS);
    if (!idle.emplace(sql, h).second) SQLFreeHandle(SQL_HANDLE_STMT, h);
  }
};

// A statement's parameters: buffers kept until it ran, written back for outputs.
struct Parameters {
  // The driver is given the addresses of these members and uses them when the statement runs, so a
  // slot must stay in place from bind until writeBack.
  struct Slot {
    Value value;
    SQL_TIMESTAMP_STRUCT ts{};
    std::string buffer;
    SQLLEN indicator = 0;
    SQLSMALLINT io = SQL_PARAM_INPUT;
  };
  std::vector<Slot> slots;
  static constexpr SQLLEN kOutText = 4000;

  // `block`: a PL/SQL block, whose markers before ":=" are outputs and whose others may be
  // OUT arguments of the call.
  void bind(Link& link, SQLHSTMT h, const sqlengine::Positional& pos, const std::string& text, const Binds& binds, bool block) {
    // Sized once, before the first bind: growing the vector later would move the slots whose
    // addresses the driver already holds.
    slots.resize(pos.names.size());
    size_t scan = 0;
    for (size_t k = 0; k < pos.names.size(); ++k) {
      Slot& s = slots[k];
      s.value = binds.get(pos.names[k]);
      if (block) {
        scan = text.find('?', scan);
        size_t after = scan + 1;
        while (after < text.size() && std::isspace(static_cast<unsigned char>(text[after]))) ++after;
        // In "BEGIN ? := f(?); END;" the first marker is followed by ":=" and becomes an output,
        // the second is bound as input and output. The scan moves on from marker to marker in step
        // with k.
        s.io = text.compare(after, 2, ":=") == 0 ? SQL_PARAM_OUTPUT : SQL_PARAM_INPUT_OUTPUT;
        ++scan;
      }
      const bool out = s.io != SQL_PARAM_INPUT;
      if (!h) {  // a recorder's look at what would be bound
        recorder->parameter(static_cast<int>(k + 1), s.io == SQL_PARAM_INPUT ? 'I' : s.io == SQL_PARAM_OUTPUT ? 'O' : 'B');
        continue;
      }
      SQLSMALLINT ctype = SQL_C_CHAR, stype = SQL_VARCHAR;
      SQLULEN size = 0;
      SQLSMALLINT digits = 0;
      SQLPOINTER data = nullptr;
      SQLLEN capacity = 0;
      const Value& v = s.value;
      switch (v.type) {
        case Type::Integer:
          // Points into the slot rather than at a copy, so an output lands where writeBack picks
          // it up.
          ctype = SQL_C_SBIGINT, stype = SQL_BIGINT, data = &s.value.i;
          break;
        case Type::Number:
          // A number with an exponent or no finite value has no plain decimal form and goes as a
          // double. So does every output, because writeBack reads the result from value.d.
          if (out || !std::isfinite(v.d) || v.asText().find_first_of("eE") != std::string::npos) {
            ctype = SQL_C_DOUBLE, stype = SQL_DOUBLE, data = &s.value.d;
          } else {
            // As a decimal in ODBC's own form (a point, whatever the server's NLS): the digits the
            // value has, not those of a binary float.
            s.buffer = v.asText();
            const size_t point = s.buffer.find('.');
            // Counted before the closing zero byte is added: "12.345" has 6 characters and its
            // point at 2, so 3 decimals.
            digits = static_cast<SQLSMALLINT>(point == std::string::npos ? 0 : s.buffer.size() - point - 1);
            ctype = SQL_C_CHAR, stype = SQL_DECIMAL;
            s.buffer.push_back('\0');
            data = s.buffer.data();
            capacity = static_cast<SQLLEN>(s.buffer.size());
            size = 38;
          }
          break;
        case Type::Date:
          s.ts = timestampOf(v.d);
          ctype = SQL_C_TYPE_TIMESTAMP, stype = SQL_TYPE_TIMESTAMP, size = 19, data = &s.ts;
          break;
        case Type::Blob:
          s.buffer = v.s;
          ctype = SQL_C_BINARY, stype = SQL_LONGVARBINARY;
          break;
        case Type::Text:
        case Type::Null:
          s.buffer = v.s;
          stype = s.buffer.size() > 4000 ? SQL_LONGVARCHAR : SQL_VARCHAR;
          break;
      }
      // Text, null and blob values arrive here without an address. An output gets a buffer of at
      // least kOutText bytes, since its result may be longer than the value that went in.
      if (!data) {
        if (out && static_cast<SQLLEN>(s.buffer.size()) < kOutText) s.buffer.resize(kOutText);
        else if (out) s.buffer.resize(s.buffer.size() + 1);
        if (v.type == Type::Text || v.type == Type::Null) s.buffer.resize(std::max<size_t>(s.buffer.size(), v.s.size() + 1));
        data = s.buffer.data();
        capacity = static_cast<SQLLEN>(s.buffer.size());
        size = std::max<SQLULEN>(1, v.s.size());
        if (out) size = std::max<SQLULEN>(size, kOutText);
      }
      // Empty text is sent as NULL, as Oracle treats it, and OdbcCursor reads it back the same
      // way. Decimals end at their zero byte; text and blobs carry their length, so a zero byte
      // inside a blob does not cut it.
      s.indicator = v.type == Type::Null || (v.type == Type::Text && v.s.empty()) ? SQL_NULL_DATA
                    : v.type == Type::Number && ctype == SQL_C_CHAR                 ? SQL_NTS
                    : ctype == SQL_C_CHAR || ctype == SQL_C_BINARY                   ? static_cast<SQLLEN>(v.s.size())
                                                                                     : 0;
      link.check(SQLBindParameter(h, static_cast<SQLUSMALLINT>(k + 1), s.io, ctype, stype, size, digits, data, capacity, &s.indicator),
                 SQL_HANDLE_STMT, h);
    }
  }

  // Copies results from the slots to the caller's binds after the statement ran; inputs are left
  // alone. A bind that went in as null was bound as characters, so what comes back for it is text.
  void writeBack(const sqlengine::Positional& pos, Binds& binds) {
    for (size_t k = 0; k < slots.size(); ++k) {
      Slot& s = slots[k];
      if (s.io == SQL_PARAM_INPUT) continue;
      Value v;
      if (s.indicator == SQL_NULL_DATA) v = Value::null();
      else switch (s.value.type) {
          case Type::Integer: v = Value::integer(s.value.i); break;
          case Type::Number: v = Value::number(s.value.d); break;
          case Type::Date: v = Value::date(daysOf(s.ts)); break;
          case Type::Blob: v = Value::blob(s.buffer.substr(0, static_cast<size_t>(s.indicator))); break;
          // The indicator tells the full length of the result, which can exceed the buffer when
          // the driver had to cut it, hence the limit.
          default: v = Value::text(s.buffer.substr(0, std::min<size_t>(static_cast<size_t>(s.indicator), s.buffer.size())));
        }
      binds.set(pos.names[k], std::move(v));
    }
  }
};

Column columnOf(SQLHSTMT h, SQLUSMALLINT i) {
  SQLCHAR name[256] = {0};
  SQLSMALLINT nameLength = 0, sqlType = 0, digits = 0, nullable = 0;
  SQLULEN size = 0;
  SQLDescribeCol(h, i, name, sizeof name, &nameLength, &sqlType, &size, &digits, &nullable);
  Column c;
  c.name = reinterpret_cast<char*>(name);
  // Drivers may report huge sizes for long columns; the cap keeps the conversion to int in range.
  c.size = static_cast<int>(std::min<SQLULEN>(size, 1 << 30));
  switch (sqlType) {
    case SQL_TINYINT: case SQL_SMALLINT: case SQL_INTEGER: case SQL_BIGINT: case SQL_BIT:
      c.declType = "NUMBER", c.type = Type::Integer, c.scale = 0;
      break;
    case SQL_NUMERIC: case SQL_DECIMAL:
      // The scale decides how the column is read: scale 0 is fetched as a 64-bit integer, while
      // scale 2 goes through decimal text.
      c.declType = "NUMBER", c.scale = digits, c.type = digits == 0 ? Type::Integer : Type::Number;
      break;
    case SQL_REAL: case SQL_FLOAT: case SQL_DOUBLE:
      c.declType = "NUMBER", c.type = Type::Number;
      break;
    case SQL_TYPE_DATE: case SQL_TYPE_TIMESTAMP: case SQL_DATE: case SQL_TIMESTAMP:
      c.declType = "DATE", c.type = Type::Date;
      break;
    case SQL_CHAR: case SQL_WCHAR:
      c.declType = "CHAR", c.type = Type::Text;
      break;
    case SQL_LONGVARCHAR: case SQL_WLONGVARCHAR:
      c.declType = "CLOB", c.type = Type::Text;
      break;
    case SQL_BINARY: case SQL_VARBINARY: case SQL_LONGVARBINARY:
      c.declType = "BLOB", c.type = Type::Blob;
      break;
    default:
      c.declType = "VARCHAR2", c.type = Type::Text;
  }
  return c;
}

// Reads the rows of an executed statement, one at a time, into row_. It shares the Link, so the
// connection stays up while a cursor lives, and it holds the statement until the rows end or the
// cursor is destroyed. A null h_ means the statement has been given back.
class OdbcCursor final : public sqlengine::Cursor {
 public:
  OdbcCursor(std::shared_ptr<Link> link, std::string sql, SQLHSTMT h) : link_(std::move(link)), sql_(std::move(sql)), h_(h) {
    SQLSMALLINT n = 0;
    SQLNumResultCols(h_, &n);
    for (SQLUSMALLINT i = 1; i <= n; ++i) columns_.push_back(columnOf(h_, i));
    row_.resize(columns_.size());
  }
  ~OdbcCursor() override {
    if (h_) link_->give(sql_, h_);
  }
  const std::vector<Column>& columns() const override { return columns_; }
  // The reference points into row_, which the following next() overwrites.
  const Value& value(size_t column) const override { return row_[column]; }

  bool next() override {
    if (!h_) return false;
    SQLRETURN rc = SQLFetch(h_);
    if (rc == SQL_NO_DATA) {
      link_->give(sql_, h_);
      // Clearing the handle keeps the destructor from giving it back twice and makes further calls
      // return false.
      h_ = SQL_NULL_HSTMT;
      return false;
    }
    link_->check(rc, SQL_HANDLE_STMT, h_);
    // Goes left to right, one read per column, because many drivers let SQLGetData move forward
    // only.
    for (size_t i = 0; i < columns_.size(); ++i) row_[i] = read(static_cast<SQLUSMALLINT>(i + 1), columns_[i]);
    return true;
  }

 private:
  Value read(SQLUSMALLINT i, const Column& c) {
    SQLLEN ind = 0;
    switch (c.type) {
      case Type::Integer: {
        SQLBIGINT v = 0;
        link_->check(SQLGetData(h_, i, SQL_C_SBIGINT, &v, 0, &ind), SQL_HANDLE_STMT, h_);
        return ind == SQL_NULL_DATA ? Value::null() : Value::integer(v);
      }
      case Type::Date: {
        SQL_TIMESTAMP_STRUCT t{};
        link_->check(SQLGetData(h_, i, SQL_C_TYPE_TIMESTAMP, &t, 0, &ind), SQL_HANDLE_STMT, h_);
        return ind == SQL_NULL_DATA ? Value::null() : Value::date(daysOf(t));
      }
      case Type::Number: {
        // As decimal text: the server's digits, never a binary float's.
        std::string s = chunks(i, SQL_C_CHAR, ind);
        if (ind == SQL_NULL_DATA) return Value::null();
        char* end = nullptr;
        const double d = std::strtod(s.c_str(), &end);
        // A whole value comes back as Integer although the column has decimals: "12.00" gives 12,
        // "12.5" stays a Number. Below 9e15 a double still holds every whole number exactly.
        if (d == std::trunc(d) && std::fabs(d) < 9e15) return Value::integer(static_cast<int64_t>(d));
        return Value::number(d);
      }
      case Type::Blob: {
        std::string s = chunks(i, SQL_C_BINARY, ind);
        return ind == SQL_NULL_DATA ? Value::null() : Value::blob(std::move(s));
      }
      default: {
        std::string s = chunks(i, SQL_C_CHAR, ind);
        return ind == SQL_NULL_DATA || s.empty() ? Value::null() : Value::text(std::move(s));
      }
    }
  }

  // Text and bytes of any length, read in chunks.
  std::string chunks(SQLUSMALLINT i, SQLSMALLINT ctype, SQLLEN& ind) {
    std::string out;
    char buffer[8192];
    // For characters the driver ends each chunk with a zero byte that is not data, so 8191 of the
    // 8192 bytes count.
    const SQLLEN terminator = ctype == SQL_C_CHAR ? 1 : 0;
    for (;;) {
      SQLRETURN rc = SQLGetData(h_, i, ctype, buffer, sizeof buffer, &ind);
      if (rc == SQL_NO_DATA) break;
      link_->check(rc, SQL_HANDLE_STMT, h_);
      if (ind == SQL_NULL_DATA) return {};
      const size_t room = sizeof buffer - static_cast<size_t>(terminator);
      // The indicator is what was left before this call. For 10000 characters the first call
      // reports 10000 and yields 8191; the second reports 1809, which fits and ends the loop.
      if (rc == SQL_SUCCESS_WITH_INFO && (ind == SQL_NO_TOTAL || ind > static_cast<SQLLEN>(room))) {
        out.append(buffer, room);
        continue;
      }
      out.append(buffer, static_cast<size_t>(ind));
      break;
    }
    // The last indicator covers just the final chunk, so it is replaced by the total. A null value
    // returned earlier with SQL_NULL_DATA still in ind, which is how read recognises it.
    ind = static_cast<SQLLEN>(out.size());
    return out;
  }

  std::shared_ptr<Link> link_;
  std::string sql_;
  SQLHSTMT h_;
  std::vector<Column> columns_;
  std::vector<Value> row_;
};

// Rows of a statement a recorder answered, or of one that returns none.
class NoRows final : public sqlengine::Cursor {
 public:
  const std::vector<Column>& columns() const override { return columns_; }
  bool next() override { return false; }
  const Value& value(size_t) const override { return none_; }
 private:
  std::vector<Column> columns_;
  Value none_;
};

// Looks at the first word after white space, in any case. The answer decides whether bind treats
// markers as possible outputs.
bool isBlock(const std::string& sql) {
  size_t i = 0;
  while (i < sql.size() && std::isspace(static_cast<unsigned char>(sql[i]))) ++i;
  const std::string word = upper(sql.substr(i, 8));
  return word.rfind("BEGIN", 0) == 0 || word.rfind("DECLARE", 0) == 0;
}

// Program bodies hold :NEW and :OLD, which are no binds.
bool isCreate(const std::string& sql) {
  size_t i = 0;
  while (i < sql.size() && std::isspace(static_cast<unsigned char>(sql[i]))) ++i;
  return upper(sql.substr(i, 6)) == "CREATE";
}

// Runs statements over one Link. query and execute both go through run, which hands them an
// executed statement: query passes it on to a cursor, execute counts the rows and returns it to
// the idle ones. Outside startTransaction and its commit or rollback, the connection stays in
// ODBC's default autocommit mode.
class OdbcBackend final : public sqlengine::Backend {
 public:
  explicit OdbcBackend(const std::string& connect) : link_(std::make_shared<Link>()) {
    Link& l = *link_;
    // Set before the first driver call, so that errors raised while connecting are scrubbed too.
    l.secret = passwordOf(connect);
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &l.env)))
      throw Error(12154, "TNS:could not resolve the connect identifier (ODBC)");
    // The version must be declared before a connection handle can be allocated from the
    // environment.
    SQLSetEnvAttr(l.env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0);
    l.check(SQLAllocHandle(SQL_HANDLE_DBC, l.env, &l.dbc), SQL_HANDLE_ENV, l.env);
    SQLCHAR out[1024];
    SQLSMALLINT outLength = 0;
    SQLRETURN rc = SQLDriverConnect(l.dbc, nullptr, (SQLCHAR*)connect.c_str(), static_cast<SQLSMALLINT>(connect.size()), out,
                                    sizeof out, &outLength, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc)) {
      // As the embedded engine says it for a file it cannot open, naming the data source.
      bool oracle = false;
      Error e = diagnostic(SQL_HANDLE_DBC, l.dbc, l.secret, &oracle);
      // An error with an Oracle code, such as ORA-01017 for a refused login, goes on as it is. Any
      // other is reported as an unresolved data source, with the password masked.
      if (!oracle)
        throw Error(12154, "TNS:could not resolve the connect identifier (" + maskPassword(connect) + ": " + e.text() + ")");
      throw e;
    }
    l.connected = true;
    // The buffer still holds the completed connection string; cleared, it yields an empty user if
    // SQLGetInfo fails.
    std::memset(out, 0, sizeof out);
    SQLGetInfo(l.dbc, SQL_USER_NAME, out, sizeof out, &outLength);
    user_ = upper(reinterpret_cast<char*>(out));
  }

  std::unique_ptr<sqlengine::Cursor> query(const std::string& sql, const Binds& binds) override {
    // run writes outputs into the binds it gets; the copy leaves the caller's const ones
    // unchanged.
    Binds copy = binds;
    Statement st = run(sql, copy);
    if (!st.h) return std::make_unique<NoRows>();
    return std::make_unique<OdbcCursor>(link_, sql, st.h);
  }

  int64_t execute(const std::string& sql, Binds& binds) override {
    Statement st = run(sql, binds);
    if (!st.h) return 0;
    SQLLEN rows = 0;
    // Must come before give, which closes the statement. A driver that does not know the count
    // reports a negative one, returned as 0.
    SQLRowCount(st.h, &rows);
    link_->give(sql, st.h);
    return rows < 0 ? 0 : rows;
  }

  void startTransaction() override {
    // Transactions do not nest: a second start joins the open one, and the first commit or
    // rollback ends it.
    if (transaction_) return;
    link_->check(SQLSetConnectAttr(link_->dbc, SQL_ATTR_AUTOCOMMIT, (SQLPOINTER)SQL_AUTOCOMMIT_OFF, 0), SQL_HANDLE_DBC, link_->dbc);
    transaction_ = true;
  }
  void commit() override { end(SQL_COMMIT); }
  void rollback() override { end(SQL_ROLLBACK); }
  bool inTransaction() const override { return transaction_; }
  std::string user() override { return user_; }

  std::vector<sqlengine::Param> parameters(const std::string& program) override {
    std::vector<sqlengine::Param> r;
    std::string schema, name = upper(program);
    std::string package;
    // SCHEMA.PACKAGE.PROC or PACKAGE.PROC: ODBC names the package as the catalogue.
    std::vector<std::string> parts;
    // "HR.PAY.RUN" gives schema HR, package PAY and name RUN; "PAY.RUN" leaves the schema empty,
    // and "RUN" both.
    for (size_t b = 0, e; b <= name.size(); b = e + 1) {
      e = name.find('.', b);
      if (e == std::string::npos) e = name.size();
      parts.push_back(name.substr(b, e - b));
    }
    name = parts.back();
    if (parts.size() == 2) package = parts[0];
    if (parts.size() >= 3) schema = parts[0], package = parts[1];
    std::vector<Recorder::ProcedureColumn> rows;
    if (!recorder || !recorder->procedureColumns(package, schema, name, rows)) {
      SQLHSTMT h = SQL_NULL_HSTMT;
      link_->check(SQLAllocHandle(SQL_HANDLE_STMT, link_->dbc, &h), SQL_HANDLE_DBC, link_->dbc);
      // A null pointer tells ODBC not to filter by that name, whereas an empty string would ask
      // for entries without one.
      auto arg = [](const std::string& s) { return s.empty() ? nullptr : (SQLCHAR*)s.c_str(); };
      SQLRETURN rc = SQLProcedureColumns(h, arg(package), package.empty() ? 0 : SQL_NTS, arg(schema),
                                         schema.empty() ? 0 : SQL_NTS, (SQLCHAR*)name.c_str(), SQL_NTS, nullptr, 0);
      if (SQL_SUCCEEDED(rc)) {
        while (SQL_SUCCEEDED(SQLFetch(h))) {
          SQLCHAR column[256] = {0};
          SQLSMALLINT type = 0;
          SQLLEN ind = 0;
          // Columns 4 and 5 of this ODBC result are the parameter's name and its kind. If the
          // catalogue call fails, no rows are added and the list stays empty.
          SQLGetData(h, 4, SQL_C_CHAR, column, sizeof column, &ind);
          SQLGetData(h, 5, SQL_C_SSHORT, &type, 0, &ind);
          rows.push_back({reinterpret_cast<char*>(column), type});
        }
      }
      SQLFreeHandle(SQL_HANDLE_STMT, h);
    }
    for (const auto& row : rows) {
      if (row.type == SQL_RESULT_COL) continue;
      sqlengine::Param p;
      // A function's return value is listed as an output named RESULT; columns of a result set are
      // skipped above, as they are no parameters.
      p.name = row.type == SQL_RETURN_VALUE ? "RESULT" : upper(row.name);
      p.in = row.type == SQL_PARAM_INPUT || row.type == SQL_PARAM_INPUT_OUTPUT;
      p.out = row.type != SQL_PARAM_INPUT;
      r.push_back(std::move(p));
    }
    return r;
  }

 private:
  struct Statement {
    SQLHSTMT h = SQL_NULL_HSTMT;
  };

  // Prepares (once per text), binds and runs; a null handle when a recorder answered.
  Statement run(const std::string& sql, Binds& binds) {
    const bool block = isBlock(sql);
    sqlengine::Positional pos;
    if (isCreate(sql)) pos.sql = sql;
    else pos = sqlengine::positionalMarkers(sql);
    Link& l = *link_;
    if (recorder) {
      recorder->prepared(pos.sql);
      Parameters look;
      // With a null handle bind works out values and directions but leaves the driver alone.
      look.bind(l, SQL_NULL_HSTMT, pos, pos.sql, binds, block);
      std::vector<Value> values;
      for (auto& s : look.slots) values.push_back(s.value);
      // When the recorder answers, values at output positions go to the caller's binds, as
      // writeBack would do, and the driver is not called. Otherwise the statement runs as usual.
      if (recorder->run(pos.sql, values)) {
        for (size_t k = 0; k < values.size() && k < pos.names.size(); ++k)
          if (look.slots[k].io != SQL_PARAM_INPUT) binds.set(pos.names[k], values[k]);
        return {};
      }
    }
    // Filed under the caller's sql, not pos.sql; every give for this handle must use that same
    // key.
    SQLHSTMT h = l.take(sql, pos.sql);
    Parameters params;
    try {
      params.bind(l, h, pos, pos.sql, binds, block);
      SQLRETURN rc = SQLExecute(h);
      l.check(rc, SQL_HANDLE_STMT, h);
      // Outputs must be copied while params is alive; the reset after it makes the driver forget
      // addresses that end with this call.
      params.writeBack(pos, binds);
      SQLFreeStmt(h, SQL_RESET_PARAMS);  // the buffers go with this call; a cursor may stay open
      return {h};
    } catch (...) {
      // The error was already built from the handle's diagnostic, so the statement can be closed
      // and kept for another try.
      l.give(sql, h);
      throw;
    }
  }

  void end(SQLSMALLINT how) {
    Link& l = *link_;
    // A failed commit throws here with transaction_ still true, so the caller can roll back.
    // Switching autocommit on commits whatever is open, so it has to wait until the transaction
    // has ended.
    l.check(SQLEndTran(SQL_HANDLE_DBC, l.dbc, how), SQL_HANDLE_DBC, l.dbc);
    if (transaction_) {
      SQLSetConnectAttr(l.dbc, SQL_ATTR_AUTOCOMMIT, (SQLPOINTER)SQL_AUTOCOMMIT_ON, 0);
      transaction_ = false;
    }
  }

  std::shared_ptr<Link> link_;
  std::string user_;
  bool transaction_ = false;
};

}  // namespace

std::string maskPassword(const std::string& connect) {
  auto [b, e] = passwordSpan(connect);
  if (b == std::string::npos || b == e) return connect;
  std::string r = connect;
  // The span includes the braces: "PWD={a};" becomes "PWD=****;".
  return r.replace(b, e - b, "****");
}

bool hasPassword(const std::string& connect) { return passwordSpan(connect).first != std::string::npos; }

std::string withLogin(const std::string& connect, const std::string& user, const std::string& password) {
  // Counts a key at the start or after ";" that is followed by "=", spaces allowed, so neither
  // "XUID=" nor "UIDX=" passes for UID.
  auto has = [&](const char* key) {
    const std::string u = upper(connect);
    for (size_t at = u.find(key); at != std::string::npos; at = u.find(key, at + 1)) {
      size_t b = at;
      while (b > 0 && u[b - 1] == ' ') --b;
      if (b > 0 && u[b - 1] != ';') continue;
      size_t e = at + std::strlen(key);
      while (e < u.size() && u[e] == ' ') ++e;
      if (e < u.size() && u[e] == '=') return true;
    }
    return false;
  };
  std::string r = connect;
  // A user or password already in the connection text wins; the login fills in what is missing.
  if (!user.empty() && !has("UID")) r += ";UID=" + user;
  if (!password.empty() && !hasPassword(connect)) {
    r += ";PWD={";
    // Inside braces a closing brace is doubled, the form passwordSpan reads back: p}w is written
    // as {p}}w}.
    for (char c : password) r += c == '}' ? std::string("}}") : std::string(1, c);
    r += '}';
  }
  return r;
}

std::shared_ptr<sqlengine::Connection> open(const std::string& connect) {
  return sqlengine::Connection::over(std::make_unique<OdbcBackend>(connect));
}

void setRecorder(Recorder* r) { recorder = r; }

}  // namespace odbc
