/*
 * Translates between dataset fields and JSON values with two switches on the field's DataType:
 * MembroDataSetConverter writes, CampoDataSetConverter reads. Export follows the dataset's own
 * cursor, since AsJSONObject reads whichever record is current and AsJSONArray moves that cursor.
 * Import runs from ToDataSet, through Lista for arrays, to Registro, which brackets one record
 * with Append or Edit and then Post or Cancel. The converters only borrow the dataset and the JSON
 * value, so both must outlive them.
 */
#include "module/integrations/webhook/DataSetConverter.h"

#include "platform/data/DB.h"
#include "platform/net/Json.h"
#include "platform/rtl/DateTime.h"

using net::TJSONValue;

namespace {

const QString kSemDataSet = QStringLiteral("DataSet Uninformed.");
const QString kSemJson = QStringLiteral("JSON Value Uninformed.");

// A null field keeps its JSON kind for text, integers, floats, booleans and blobs ("", 0, 0.0,
// false, []), while currency, BCD and the date kinds give JSON null. An unlisted field type aborts
// the conversion instead of being left out.
TJSONValue MembroDataSetConverter(const TField& f) {
  const bool nulo = f.IsNull();
  switch (f.DataType()) {
    case ftString:
    case ftMemo:
    case ftWideString:
      return TJSONValue::String(nulo ? QString() : f.AsString());
    case ftSmallint:
    case ftInteger:
      return TJSONValue::Number(qint64(nulo ? 0 : f.AsInteger()));
    case ftLargeint:
      return TJSONValue::Number(qint64(nulo ? 0 : f.Value().AsInt64()));
    case ftFloat:
      return TJSONValue::Number(nulo ? 0.0 : f.AsFloat());
    case ftCurrency: {
      if (nulo) return TJSONValue::Null();
      // A copy of the global settings is changed, so the separator is a point whatever the locale.
      // The mask keeps two to four decimals: 12.5 gives "12.50".
      TFormatSettings ponto = FormatSettings;
      ponto.DecimalSeparator = u'.';
      return TJSONValue::String(FormatFloat(QStringLiteral("0.00##"), f.AsFloat(), ponto));
    }
    case ftBCD:
      return nulo ? TJSONValue::Null() : TJSONValue::Number(f.AsFloat());
    case ftDate:
      return nulo ? TJSONValue::Null() : TJSONValue::String(FormatDateTime(QStringLiteral("yyyy-mm-dd"), f.AsDateTime()));
    case ftTime:
      return nulo ? TJSONValue::Null() : TJSONValue::String(FormatDateTime(QStringLiteral("hh:nn:ss"), f.AsDateTime()));
    case ftDateTime:
      return nulo ? TJSONValue::Null()
                  : TJSONValue::String(FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), f.AsDateTime()));
    case ftBlob:
    case ftGraphic: {
      TJSONValue a = TJSONValue::Array();
      // char may be signed, so quint8 makes byte 0xFF come out as 255 and not -1.
      if (!nulo)
        for (const char b : static_cast<const TBlobField&>(f).AsBytes()) a.Add(TJSONValue::Number(qint64(quint8(b))));
      return a;
    }
    case ftBoolean:
      return TJSONValue::Bool(!nulo && f.AsBoolean());
    default:
      throw EDataSetConverterException(QStringLiteral("Cannot find type for field \"%1\"").arg(f.FieldName().toLower()));
  }
}

// Cuts by position and does not check the separators: "2024-03-15" gives 2024, 3 and 15. A piece
// that is not a number becomes 0.
TDateTime DataDe(const QString& s) {
  return EncodeDate(s.mid(0, 4).toInt(), s.mid(5, 2).toInt(), s.mid(8, 2).toInt());
}

TDateTime HoraDe(const QString& s) { return EncodeTime(s.mid(0, 2).toInt(), s.mid(3, 2).toInt(), s.mid(6, 2).toInt(), 0); }

// JSON null clears a field of any type. The exceptions raised here carry no text because Registro
// replaces them with one naming the value and the field.
void CampoDataSetConverter(TField& f, const TJSONValue& v) {
  if (v.IsNull()) return f.Clear();
  const QString t = v.Value();
  bool ok = true;
  switch (f.DataType()) {
    case ftString:
    case ftMemo:
    case ftWideString:
      f.SetAsString(t);
      return;
    case ftSmallint:
    case ftInteger:
      f.SetAsInteger(StrToIntDef(t, 0));
      return;
    case ftLargeint: {
      const qint64 n = t.toLongLong(&ok);
      f.SetValue(Variant(ok ? n : qint64(0)));
      return;
    }
    case ftBoolean:
      if (!v.IsBool()) throw Exception(QString());
      f.SetAsBoolean(v.AsBool());
      return;
    case ftFloat:
    case ftBCD:
      if (!v.IsNumber()) throw Exception(QString());
      f.SetAsFloat(v.AsDouble());
      return;
    case ftCurrency:
      if (!v.IsNumber()) throw Exception(QString());
      // Rounds to four decimals: 1.23456 is scaled to 12345.6, rounded to 12346 and stored as
      // 1.2346.
      f.SetAsFloat(qRound64(v.AsDouble() * 10000.0) / 10000.0);
      return;
    case ftDate:
      f.SetAsDateTime(DataDe(t));
      return;
    case ftTime:
      f.SetAsDateTime(HoraDe(t));
      return;
    case ftDateTime:
      // Position 11 skips the date and one separator of any kind. Text with a date alone leaves
      // nothing to cut, so the time is midnight.
      f.SetAsDateTime(DataDe(t) + HoraDe(t.mid(11)));
      return;
    case ftBlob:
    case ftGraphic: {
      if (!v.IsArray()) throw Exception(QString());
      QByteArray bytes;
      for (const TJSONValue& b : v.Items()) {
        if (!b.IsNumber()) throw Exception(QString());
        bytes.append(char(b.AsDouble()));
      }
      static_cast<TBlobField&>(f).SetAsBytes(bytes);
      return;
    }
    default:
      throw Exception(QString());
  }
}

// Fields drive the loop: a field with no member in the object keeps its value, and members without
// a field are ignored. Post sits inside the try, so a refused post is also cancelled and the
// dataset does not stay in edit mode.
void Registro(const TJSONValue& o, TDataSet& ds, bool atual) {
  if (atual) ds.Edit();
  else ds.Append();
  try {
    for (TField* f : ds.Fields()) {
      const QString nome = f->FieldName().toLower();
      const TJSONValue* v = o.Find(nome);
      if (!v) continue;
      try {
        CampoDataSetConverter(*f, *v);
      } catch (const std::exception&) {
        throw EDataSetConverterException(QStringLiteral("Valor [%1] inválido para o campo [%2]").arg(v->Value(), nome));
      }
    }
    ds.Post();
  } catch (...) {
    ds.Cancel();
    throw;
  }
}

// Elements pair with records by position, and RecordCount is read again on each pass. With 3
// records and 5 objects, the first three edit records 1 to 3 and the last two append. Elements
// that are not objects still advance n, and a nested array starts its own count at 1. Records
// posted before a failure stay posted.
void Lista(const TJSONValue& a, TDataSet& ds) {
  int n = 0;
  for (const TJSONValue& e : a.Items()) {
    ++n;
    if (e.IsArray()) {
      Lista(e, ds);
      continue;
    }
    if (!e.IsObject()) continue;
    if (ds.RecordCount() > 1 && n <= ds.RecordCount()) {
      ds.SetRecNo(n);
      Registro(e, ds, true);
    } else {
      Registro(e, ds, false);
    }
  }
}

}  // namespace

TJSONValue TDataSetConverter::AsJSONObject() const {
  if (!ds_) throw EDataSetConverterException(kSemDataSet);
  TJSONValue o = TJSONValue::Object();
  for (TField* f : ds_->Fields()) o.AddPair(f->FieldName().toLower(), MembroDataSetConverter(*f));
  return o;
}

TJSONValue TDataSetConverter::AsJSONArray() const {
  if (!ds_) throw EDataSetConverterException(kSemDataSet);
  TJSONValue a = TJSONValue::Array();
  const TBookmark volta = ds_->Bookmark();
  try {
    for (ds_->First(); !ds_->Eof(); ds_->Next()) a.Add(AsJSONObject());
  } catch (...) {
    if (ds_->BookmarkValid(volta)) ds_->GotoBookmark(volta);
    throw;
  }
  if (ds_->BookmarkValid(volta)) ds_->GotoBookmark(volta);
  return a;
}

// registroAtual matters only for a single object; for an array, Lista chooses between editing and
// appending.
void TJSONConverter::ToDataSet(TDataSet* ds, bool registroAtual) const {
  if (!v_) throw EDataSetConverterException(kSemJson);
  if (!ds) throw EDataSetConverterException(kSemDataSet);
  if (v_->IsArray()) return Lista(*v_, *ds);
  if (v_->IsObject()) return Registro(*v_, *ds, registroAtual);
  throw EDataSetConverterException(kSemJson);
}

TJSONValue DataSetAsJSONObject(TDataSet* ds) { return TConverter::DataSet(ds).AsJSONObject(); }
TJSONValue DataSetAsJSONArray(TDataSet* ds) { return TConverter::DataSet(ds).AsJSONArray(); }
