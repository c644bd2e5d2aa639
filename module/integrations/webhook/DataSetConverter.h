#pragma once
// Datasets to JSON and back: a record as an object (one member per field, named by the
// field in lower case), every record as an array, and a JSON object or array written into a
// dataset. Which JSON kind each field kind gives is fixed by the peers that read the bodies.
#include <QString>

#include "platform/rtl/SysUtils.h"

class TDataSet;
namespace net {
class TJSONValue;
}

class EDataSetConverterException : public Exception {
public:
  using Exception::Exception;
};

class TDataSetConverter {
public:
  explicit TDataSetConverter(TDataSet* ds) : ds_(ds) {}
  net::TJSONValue AsJSONObject() const;  // the current record
  net::TJSONValue AsJSONArray() const;   // every record from the first; the dataset returns to its record
private:
  TDataSet* ds_;
};

class TJSONConverter {
public:
  explicit TJSONConverter(const net::TJSONValue* v) : v_(v) {}
  // An object appends a record (or edits the current one with `registroAtual`) and posts it;
  // an array converts element by element.
  void ToDataSet(TDataSet* ds, bool registroAtual = false) const;
private:
  const net::TJSONValue* v_;
};

class TConverter {
public:
  static TDataSetConverter DataSet(TDataSet* ds) { return TDataSetConverter(ds); }
  static TJSONConverter JSON(const net::TJSONValue* v) { return TJSONConverter(v); }
};

// The module's two shortcuts.
net::TJSONValue DataSetAsJSONObject(TDataSet* ds);
net::TJSONValue DataSetAsJSONArray(TDataSet* ds);
