#pragma once
// JSON values as the REST clients of the module use them: objects keep their members in the
// order they were added or read, and numbers keep their text as written ("2.50" stays "2.50"),
// so a body goes out and an answer is logged byte for byte as the peer meant it.
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace net {

class TJSONValue {
public:
  enum Kind { jNull, jFalse, jTrue, jNumber, jString, jArray, jObject };

  TJSONValue() = default;  // null
  static TJSONValue Null() { return {}; }
  static TJSONValue Bool(bool b);
  static TJSONValue String(const QString& s);
  // The text must be a JSON number; anything else becomes the number 0.
  static TJSONValue NumberText(const QString& text);
  static TJSONValue Number(double d);   // shortest text that reads back the same double
  static TJSONValue Number(qint64 i);
  static TJSONValue Object();
  static TJSONValue Array();

  Kind kind() const noexcept { return kind_; }
  bool IsNull() const noexcept { return kind_ == jNull; }
  bool IsObject() const noexcept { return kind_ == jObject; }
  bool IsArray() const noexcept { return kind_ == jArray; }
  bool IsString() const noexcept { return kind_ == jString; }
  bool IsNumber() const noexcept { return kind_ == jNumber; }
  bool IsBool() const noexcept { return kind_ == jTrue || kind_ == jFalse; }

  // A string's value, a number's text, "true"/"false"/"null", or the JSON of a container.
  QString Value() const;
  bool AsBool() const noexcept { return kind_ == jTrue; }
  double AsDouble() const;  // 0 when not a number

  // ---- objects (members in order; a repeated name is kept twice, as read)
  TJSONValue& AddPair(const QString& name, TJSONValue v);
  const TJSONValue* Find(const QString& name) const;  // first member of that name
  TJSONValue* Find(const QString& name);
  const std::vector<std::pair<QString, TJSONValue>>& Members() const noexcept { return members_; }
  // ---- arrays
  TJSONValue& Add(TJSONValue v);
  const std::vector<TJSONValue>& Items() const noexcept { return items_; }
  int Count() const noexcept { return kind_ == jObject ? int(members_.size()) : int(items_.size()); }

  // Compact JSON text.
  QString ToJSON() const;
  void WriteTo(QString& out) const;

  // Reads one JSON text (RFC 8259, with surrounding blanks); nullopt when it is not one.
  // Nesting deeper than 512 levels is refused, so no input can exhaust the stack.
  static std::optional<TJSONValue> Parse(const QString& text);
  static std::optional<TJSONValue> Parse(const QByteArray& utf8);

private:
  Kind kind_ = jNull;
  QString text_;
  std::vector<std::pair<QString, TJSONValue>> members_;
  std::vector<TJSONValue> items_;
};

// The JSON string literal of a text, with its quotation marks.
QString JsonQuote(const QString& s);

}  // namespace net
