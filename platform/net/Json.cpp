/*
 * Reads JSON text into TJSONValue trees and writes them back. Parse hands the text to a Leitor, a
 * recursive descent reader that builds values through the same factories and Add and AddPair
 * methods that callers use; bad input gives nullopt rather than an exception. Numbers are kept as
 * text and checked against the JSON grammar on the way in, so WriteTo can copy them out unchanged.
 */
#include "platform/net/Json.h"

#include <charconv>
#include <cmath>

namespace net {

namespace {

// Bounds the recursion of valor so that deeply nested input cannot exhaust the stack. The root is
// at depth 0; a value at depth 512 is still read, one at 513 refuses the document.
constexpr int kProfundidadeMaxima = 512;

// Accepts exactly one JSON number and nothing around it. "-0.5e3" passes; "1." and "+1" fail.
bool ehNumeroJson(const QString& s) {
  int i = 0;
  const int n = int(s.size());
  auto digito = [&](int k) { return k < n && s[k] >= u'0' && s[k] <= u'9'; };
  if (i < n && s[i] == u'-') ++i;
  if (!digito(i)) return false;
  // A leading zero stands alone: in "01" the scan stops at 1 while n is 2, so the final test
  // fails.
  if (s[i] == u'0') ++i;
  else while (digito(i)) ++i;
  if (i < n && s[i] == u'.') {
    ++i;
    if (!digito(i)) return false;
    while (digito(i)) ++i;
  }
  if (i < n && (s[i] == u'e' || s[i] == u'E')) {
    ++i;
    if (i < n && (s[i] == u'+' || s[i] == u'-')) ++i;
    if (!digito(i)) return false;
    while (digito(i)) ++i;
  }
  return i == n;
}

// p_ is the one cursor all methods share. Each reading method starts on the first character of its
// item and, on success, leaves p_ just after it. A failure is passed straight up without moving p_
// back, so a Leitor serves for one document.
class Leitor {
public:
  explicit Leitor(const QString& t) : t_(t) {}

  std::optional<TJSONValue> Documento() {
    espacos();
    auto v = valor(0);
    if (!v) return std::nullopt;
    espacos();
    // Anything but white space after the value refuses the whole text, as in "1 2".
    if (p_ != int(t_.size())) return std::nullopt;
    return v;
  }

private:
  // A reference, so the text must outlive the reader.
  const QString& t_;
  int p_ = 0;

  bool fim() const { return p_ >= int(t_.size()); }
  // At the end this gives a null character, which equals no JSON symbol, so callers can compare
  // without testing fim first.
  QChar c() const { return fim() ? QChar() : t_[p_]; }
  void espacos() {
    while (!fim() && (c() == u' ' || c() == u'\t' || c() == u'\n' || c() == u'\r')) ++p_;
  }
  // Moves on only after a full match. In "truex" the word is accepted and the "x" is refused by
  // whoever reads next.
  bool palavra(const char* w) {
    const int n = int(qstrlen(w));
    if (t_.mid(p_, n) != QLatin1String(w)) return false;
    p_ += n;
    return true;
  }

  std::optional<TJSONValue> valor(int profundidade) {
    if (profundidade > kProfundidadeMaxima || fim()) return std::nullopt;
    const QChar ch = c();
    if (ch == u'{') return objeto(profundidade);
    if (ch == u'[') return lista(profundidade);
    if (ch == u'"') {
      auto s = texto();
      if (!s) return std::nullopt;
      return TJSONValue::String(*s);
    }
    if (ch == u't') return palavra("true") ? std::optional(TJSONValue::Bool(true)) : std::nullopt;
    if (ch == u'f') return palavra("false") ? std::optional(TJSONValue::Bool(false)) : std::nullopt;
    if (ch == u'n') return palavra("null") ? std::optional(TJSONValue::Null()) : std::nullopt;
    // Any other character lands here too: "x" yields an empty number text, which ehNumeroJson
    // refuses.
    return numero();
  }

  // Takes every character that could belong to a number, then checks the whole: "1-2" is gathered
  // in one piece and refused. isDigit also accepts digits of other scripts, which the check
  // rejects. Keeping the text avoids rounding long numbers.
  std::optional<TJSONValue> numero() {
    const int inicio = p_;
    while (!fim() && (c().isDigit() || c() == u'-' || c() == u'+' || c() == u'.' || c() == u'e' || c() == u'E')) ++p_;
    const QString s = t_.mid(inicio, p_ - inicio);
    if (!ehNumeroJson(s)) return std::nullopt;
    return TJSONValue::NumberText(s);
  }

  // Four hexadecimal digits, the first one the highest: "00e9" gives 0, 0, 14 and then 14 * 16 + 9
  // = 233. The cursor moves only when all four are valid.
  std::optional<int> hex4() {
    if (p_ + 4 > int(t_.size())) return std::nullopt;
    int v = 0;
    for (int k = 0; k < 4; ++k) {
      const QChar h = t_[p_ + k];
      v <<= 4;
      if (h >= u'0' && h <= u'9') v |= h.unicode() - u'0';
      else if (h >= u'a' && h <= u'f') v |= h.unicode() - u'a' + 10;
      else if (h >= u'A' && h <= u'F') v |= h.unicode() - u'A' + 10;
      else return std::nullopt;
    }
    p_ += 4;
    return v;
  }

  // Returns the text with its escapes resolved. The end of input before the closing quotation mark
  // is a failure.
  std::optional<QString> texto() {
    ++p_;  // the opening quotation mark
    QString s;
    while (true) {
      if (fim()) return std::nullopt;
      const QChar ch = t_[p_++];
      if (ch == u'"') return s;
      // JSON allows control characters inside a string only as escapes.
      if (ch.unicode() < 0x20) return std::nullopt;
      if (ch != u'\\') {
        s += ch;
        continue;
      }
      if (fim()) return std::nullopt;
      const QChar e = t_[p_++];
      switch (e.unicode()) {
        case u'"': s += u'"'; break;
        case u'\\': s += u'\\'; break;
        case u'/': s += u'/'; break;
        case u'b': s += u'\b'; break;
        case u'f': s += u'\f'; break;
        case u'n': s += u'\n'; break;
        case u'r': s += u'\r'; break;
        case u't': s += u'\t'; break;
        case u'u': {
          auto v = hex4();
          if (!v) return std::nullopt;
          s += QChar(char16_t(*v));  // surrogate pairs arrive as two escapes and stay a pair
          break;
        }
        default: return std::nullopt;
      }
    }
  }

  // The empty object is handled before the loop, because after a comma a name is required:
  // {"a":1,} fails at the brace. Repeated names are all kept, in order.
  std::optional<TJSONValue> objeto(int profundidade) {
    ++p_;
    TJSONValue o = TJSONValue::Object();
    espacos();
    if (c() == u'}') {
      ++p_;
      return o;
    }
    while (true) {
      espacos();
      if (c() != u'"') return std::nullopt;
      auto nome = texto();
      if (!nome) return std::nullopt;
      espacos();
      if (c() != u':') return std::nullopt;
      ++p_;
      espacos();
      auto v = valor(profundidade + 1);
      if (!v) return std::nullopt;
      o.AddPair(*nome, std::move(*v));
      espacos();
      if (c() == u',') {
        ++p_;
        continue;
      }
      if (c() == u'}') {
        ++p_;
        return o;
      }
      return std::nullopt;
    }
  }

  // As in objeto, a final comma is refused: in "[1,]" valor meets the bracket and finds no number.
  std::optional<TJSONValue> lista(int profundidade) {
    ++p_;
    TJSONValue a = TJSONValue::Array();
    espacos();
    if (c() == u']') {
      ++p_;
      return a;
    }
    while (true) {
      espacos();
      auto v = valor(profundidade + 1);
      if (!v) return std::nullopt;
      a.Add(std::move(*v));
      espacos();
      if (c() == u',') {
        ++p_;
        continue;
      }
      if (c() == u']') {
        ++p_;
        return a;
      }
      return std::nullopt;
    }
  }
};

}  // namespace

TJSONValue TJSONValue::Bool(bool b) {
  TJSONValue v;
  v.kind_ = b ? jTrue : jFalse;
  return v;
}

TJSONValue TJSONValue::String(const QString& s) {
  TJSONValue v;
  v.kind_ = jString;
  v.text_ = s;
  return v;
}

// Text that is not a JSON number becomes "0", so a number value can always be written as it
// stands.
TJSONValue TJSONValue::NumberText(const QString& text) {
  TJSONValue v;
  v.kind_ = jNumber;
  v.text_ = ehNumeroJson(text) ? text : QStringLiteral("0");
  return v;
}

// NaN and the infinities have no JSON form and become 0. to_chars gives the shortest text that
// reads back as the same double, with a point whatever the locale.
TJSONValue TJSONValue::Number(double d) {
  if (!std::isfinite(d)) return NumberText(QStringLiteral("0"));
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, d);
  return NumberText(QString::fromLatin1(buf, int(r.ptr - buf)));
}

// Goes through text rather than double, which would round integers above 2^53.
TJSONValue TJSONValue::Number(qint64 i) { return NumberText(QString::number(i)); }

TJSONValue TJSONValue::Object() {
  TJSONValue v;
  v.kind_ = jObject;
  return v;
}

TJSONValue TJSONValue::Array() {
  TJSONValue v;
  v.kind_ = jArray;
  return v;
}

// A string comes back without quotation marks or escapes, so the string "null" and a null value
// look alike here; ToJSON tells them apart.
QString TJSONValue::Value() const {
  switch (kind_) {
    case jNull: return QStringLiteral("null");
    case jTrue: return QStringLiteral("true");
    case jFalse: return QStringLiteral("false");
    case jNumber:
    case jString: return text_;
    default: return ToJSON();
  }
}

// No conversion from other kinds: the string "12" gives 0, just as a true 0 does.
double TJSONValue::AsDouble() const { return kind_ == jNumber ? text_.toDouble() : 0.0; }

// Appends without looking for the name, so a second pair with the same name does not replace the
// first. The reference is to the stored value, which can be filled in place.
TJSONValue& TJSONValue::AddPair(const QString& name, TJSONValue v) {
  members_.emplace_back(name, std::move(v));
  return members_.back().second;
}

// Searches in insertion order, so the first of several equal names wins; null when there is none.
const TJSONValue* TJSONValue::Find(const QString& name) const {
  for (const auto& [n, v] : members_)
    if (n == name) return &v;
  return nullptr;
}

TJSONValue* TJSONValue::Find(const QString& name) {
  for (auto& [n, v] : members_)
    if (n == name) return &v;
  return nullptr;
}

TJSONValue& TJSONValue::Add(TJSONValue v) {
  items_.push_back(std::move(v));
  return items_.back();
}

QString JsonQuote(const QString& s) {
  QString out;
  out.reserve(s.size() + 2);
  out += u'"';
  for (const QChar ch : s) {
    switch (ch.unicode()) {
      case u'"': out += QLatin1String("\\\""); break;
      case u'\\': out += QLatin1String("\\\\"); break;
      case u'\n': out += QLatin1String("\\n"); break;
      case u'\r': out += QLatin1String("\\r"); break;
      case u'\t': out += QLatin1String("\\t"); break;
      case u'\b': out += QLatin1String("\\b"); break;
      case u'\f': out += QLatin1String("\\f"); break;
      default:
        if (ch.unicode() < 0x20) out += QStringLiteral("\\u%1").arg(int(ch.unicode()), 4, 16, QLatin1Char('0'));
        else out += ch;
    }
  }
  out += u'"';
  return out;
}

// Every level appends to the same string instead of building and joining its own. Members and
// items keep their insertion order, and a comma goes before each one except the first.
void TJSONValue::WriteTo(QString& out) const {
  switch (kind_) {
    case jNull: out += QLatin1String("null"); break;
    case jTrue: out += QLatin1String("true"); break;
    case jFalse: out += QLatin1String("false"); break;
    case jNumber: out += text_; break;
    case jString: out += JsonQuote(text_); break;
    case jArray: {
      out += u'[';
      bool primeiro = true;
      for (const TJSONValue& v : items_) {
        if (!primeiro) out += u',';
        primeiro = false;
        v.WriteTo(out);
      }
      out += u']';
      break;
    }
    case jObject: {
      out += u'{';
      bool primeiro = true;
      for (const auto& [n, v] : members_) {
        if (!primeiro) out += u',';
        primeiro = false;
        out += JsonQuote(n);
        out += u':';
        v.WriteTo(out);
      }
      out += u'}';
      break;
    }
  }
}

QString TJSONValue::ToJSON() const {
  QString out;
  WriteTo(out);
  return out;
}

std::optional<TJSONValue> TJSONValue::Parse(const QString& text) { return Leitor(text).Documento(); }

// fromUtf8 replaces invalid bytes with U+FFFD, so inside a string they alter the text but do not
// make the parse fail.
std::optional<TJSONValue> TJSONValue::Parse(const QByteArray& utf8) { return Parse(QString::fromUtf8(utf8)); }

}  // namespace net
