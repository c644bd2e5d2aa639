/*
 * Translates between the SQL engine and the dataset layer: errors, parameter names in statements,
 * column types, and values in both directions. The functions keep no state between calls.
 * toVariant and toValue have to agree on how a value is represented for it to survive the round
 * trip: blob bytes travel as Latin-1 characters, other text as UTF-8.
 */
#include "platform/data/Internal.h"

#include <cmath>
#include <charconv>

namespace data_internal {

namespace {

bool nameChar(QChar c) {
  return c.isLetterOrNumber() || c == u'_' || c == u'#' || c == u'$';
}

}  // namespace

// Messages already starting with ORA- pass unchanged. Others get the code padded to five digits,
// so 942 becomes "ORA-00942: " and the text.
EDBEngineError engineError(const sqlengine::Error& e) {
  QString msg = QString::fromUtf8(e.what());
  if (!msg.startsWith(u"ORA-"))
    msg = QStringLiteral("ORA-%1: %2")
              .arg(e.code(), 5, 10, QChar(u'0'))
              .arg(QString::fromStdString(e.text()));
  return EDBEngineError(e.code(), msg);
}

ParsedSql parseSql(const QString& sql) {
  ParsedSql out;
  QString text;
  text.reserve(sql.size());
  const qsizetype n = sql.size();
  enum { Code, Line, Block } where = Code;
  auto add = [&](const QString& name) {
    for (size_t k = 0; k < out.names.size(); ++k)
      if (out.names[k].compare(name, Qt::CaseInsensitive) == 0) {
        // A name first met in a comment becomes live when code uses it later.
        if (where == Code) out.live[k] = true;
        return;
      }
    out.names.push_back(name);
    out.live.push_back(where == Code);
  };
  for (qsizetype i = 0; i < n;) {
    const QChar c = sql[i];
    const QChar next = i + 1 < n ? sql[i + 1] : QChar();
    // Quoted parts are copied whole, so the colon in 'HH:MI' starts no parameter. Quotes inside
    // comments are ignored, or an apostrophe there would swallow the code after it.
    if (where == Code && (c == u'\'' || c == u'"')) {
      // Quoted text or identifier, with the quote doubled inside.
      qsizetype j = i + 1;
      while (j < n) {
        if (sql[j] == c) {
          if (j + 1 < n && sql[j + 1] == c) { j += 2; continue; }
          ++j;
          break;
        }
        ++j;
      }
      text += QStringView(sql).mid(i, j - i);
      i = j;
      continue;
    }
    if (where == Code && c == u'-' && next == u'-') { where = Line; text += QStringLiteral("--"); i += 2; continue; }
    if (where == Code && c == u'/' && next == u'*') { where = Block; text += QStringLiteral("/*"); i += 2; continue; }
    // Only the state changes; the line break itself is copied further down.
    if (where == Line && (c == u'\n' || c == u'\r')) where = Code;
    if (where == Block && c == u'*' && next == u'/') { where = Code; text += QStringLiteral("*/"); i += 2; continue; }
    if (c == u':') {
      // A doubled colon is an escape for one colon and starts no name. An assignment ":=" is
      // copied as it stands, since '=' cannot begin a name.
      if (next == u':') { text += u':'; i += 2; continue; }
      if (!next.isNull() && nameChar(next)) {
        qsizetype j = i + 1;
        while (j < n && nameChar(sql[j])) ++j;
        const QString name = sql.mid(i + 1, j - i - 1);
        add(name);
        text += u':';
        text += name;
        i = j;
        continue;
      }
    }
    text += c;
    ++i;
  }
  out.text = text.toStdString();
  return out;
}

QString firstKeyword(const QString& sql) {
  const qsizetype n = sql.size();
  qsizetype i = 0;
  while (i < n) {
    if (sql[i].isSpace() || sql[i] == u'(') { ++i; continue; }
    if (sql[i] == u'-' && i + 1 < n && sql[i + 1] == u'-') {
      while (i < n && sql[i] != u'\n') ++i;
      continue;
    }
    if (sql[i] == u'/' && i + 1 < n && sql[i + 1] == u'*') {
      const qsizetype e = sql.indexOf(u"*/", i + 2);
      i = e < 0 ? n : e + 2;
      continue;
    }
    break;
  }
  qsizetype j = i;
  while (j < n && (sql[j].isLetter() || sql[j] == u'_')) ++j;
  return sql.mid(i, j - i).toUpper();
}

TFieldType fieldTypeOf(const sqlengine::Column& c) {
  const QString t = QString::fromStdString(c.declType).toUpper();
  // Without a declared type, the engine's type for the column is all there is to go by.
  if (t.isEmpty()) {
    switch (c.type) {
      case sqlengine::Type::Integer:
      case sqlengine::Type::Number: return ftFloat;
      case sqlengine::Type::Date: return ftDateTime;
      case sqlengine::Type::Blob: return ftBlob;
      default: return ftString;
    }
  }
  if (t == u"DATE" || t.startsWith(u"TIMESTAMP")) return ftDateTime;
  // LONG is compared whole so that "LONG RAW" goes on to the RAW test and becomes a blob. The
  // other tests look for a part, which also covers forms such as NCLOB or VARCHAR2(30).
  if (t.contains(u"CLOB") || t == QStringLiteral("LONG")) return ftMemo;
  if (t.contains(u"BLOB") || t.contains(u"RAW") || t == QStringLiteral("BFILE")) return ftBlob;
  if (t.contains(u"CHAR") || t.contains(u"TEXT") || t == QStringLiteral("ROWID")) return ftString;
  // NUMBER, FLOAT, INTEGER...: the driver reads every number as floating point.
  return ftFloat;
}

// The engine's type picks the branch and the field type shapes the result, so one stored integer
// can come out as a number, a text, a boolean or a date.
Variant toVariant(const sqlengine::Value& v, TFieldType type) {
  using sqlengine::Type;
  switch (v.type) {
    case Type::Null: return Null();
    case Type::Integer:
      switch (type) {
        case ftSmallint: case ftInteger: case ftWord: case ftAutoInc:
          // An integer beyond 32 bits is returned as 64-bit instead of being cut to fit.
          if (v.i >= INT32_MIN && v.i <= INT32_MAX) return Variant(int(v.i));
          return Variant(static_cast<long long>(v.i));
        case ftLargeint: return Variant(static_cast<long long>(v.i));
        case ftBoolean: return Variant(v.i != 0);
        case ftString: case ftFixedChar: case ftWideString: case ftMemo: case ftOraClob:
          return Variant(QString::number(v.i));
        case ftDate: case ftTime: case ftDateTime: return Variant(TDateTime(double(v.i)));
        default: return Variant(double(v.i));
      }
    case Type::Number:
      switch (type) {
        case ftSmallint: case ftInteger: case ftWord: case ftAutoInc:
          // llround rounds halves away from zero, so 2.5 becomes 3 and -2.5 becomes -3.
          return Variant(int(std::llround(v.d)));
        case ftLargeint: return Variant(static_cast<long long>(std::llround(v.d)));
        case ftDate: case ftTime: case ftDateTime: return Variant(TDateTime(v.d));
        case ftString: case ftFixedChar: case ftWideString: case ftMemo: case ftOraClob:
          return Variant(QString::fromStdString(v.asText()));
        default: return Variant(v.d);
      }
    case Type::Date:
      if (type == ftFloat || type == ftCurrency || type == ftBCD) return Variant(v.d);
      return Variant(TDateTime(v.d));
    case Type::Blob:
      // Latin-1 keeps one character per byte, as TBlobField::AsBytes expects; decoding raw bytes
      // as UTF-8 would alter them.
      if (type == ftBlob || type == ftOraBlob || type == ftBytes || type == ftVarBytes ||
          type == ftGraphic)
        return Variant(QString::fromLatin1(v.s.data(), qsizetype(v.s.size())));
      return Variant(QString::fromUtf8(v.s.data(), qsizetype(v.s.size())));
    case Type::Text:
      if (type == ftFloat || type == ftCurrency || type == ftBCD) {
        // A number kept as text in the engine: its text uses '.'.
        double d = 0;
        const char* b = v.s.data();
        const char* e = b + v.s.size();
        // from_chars ignores the locale and the whole text must be consumed: "12.5" becomes a
        // number, while "12,5" stops at the comma and is returned as text.
        const auto r = std::from_chars(b, e, d);
        if (!v.s.empty() && r.ec == std::errc() && r.ptr == e) return Variant(d);
      }
      if (type == ftBlob || type == ftOraBlob || type == ftBytes || type == ftVarBytes ||
          type == ftGraphic)
        return Variant(QString::fromLatin1(v.s.data(), qsizetype(v.s.size())));
      return Variant(QString::fromUtf8(v.s.data(), qsizetype(v.s.size())));
  }
  return Null();
}

// The declared field type decides the engine type, so the text "5" in an integer field is sent as
// an integer. Null and empty both become the engine's null.
sqlengine::Value toValue(const Variant& v, TFieldType type) {
  using sqlengine::Value;
  if (v.IsNull() || v.IsEmpty()) return Value::null();
  switch (type) {
    case ftString: case ftFixedChar: case ftWideString: case ftMemo: case ftFmtMemo:
    case ftOraClob:
      return Value::text(v.AsString().toStdString());
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: case ftLargeint:
      return Value::integer(v.AsInt64());
    case ftBoolean: return Value::integer(v.AsBoolean() ? 1 : 0);
    case ftFloat: case ftCurrency: case ftBCD: return Value::number(v.AsFloat());
    case ftDate: case ftTime: case ftDateTime: return Value::date(v.AsDateTime());
    case ftBlob: case ftOraBlob: case ftBytes: case ftVarBytes: case ftGraphic:
      // Reverses the Latin-1 decoding of toVariant, one byte per character.
      return Value::blob(v.AsString().toLatin1().toStdString());
    default: break;
  }
  // Reached for field types the first switch does not name; the variant's own type then decides,
  // with text as the last resort.
  switch (v.Type()) {
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord:
    case varLongWord: case varInt64:
      return Value::integer(v.AsInt64());
    case varBoolean: return Value::integer(v.AsBoolean() ? 1 : 0);
    case varSingle: case varDouble: case varCurrency: return Value::number(v.AsFloat());
    case varDate: return Value::date(v.AsDateTime());
    default: return Value::text(v.AsString().toStdString());
  }
}

}  // namespace data_internal
