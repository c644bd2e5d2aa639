/*
 * Runs SQL text and stored procedures against the engine and writes a dataset's cached changes
 * back to the database. A query parses its text, turns its parameters into binds, opens an engine
 * cursor and feeds the rows in batches to the dataset base; a statement that is no query is
 * executed and its OUT values return to the parameters. Cached changes go through the TUpdateSQL
 * linked to the dataset, which keeps one TQuery per kind of change. That link is held on both
 * sides, so setting, replacing or destroying either end must clear the other.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/data/DBTables.h"
#include "platform/data/Internal.h"

using namespace data_internal;

namespace {

QString joinLines(const TStringList& list) {
  QString text;
  for (int i = 0; i < list.Count(); ++i) {
    if (i) text += u'\n';
    text += list[i];
  }
  return text;
}

// An unbound parameter is an error unless it is an output or a result, whose value comes from the
// server. Parameters made by TQuery::parse start as ptUnknown, so they count as inputs here.
sqlengine::Value bindValue(const TParam& p, const TDataSet* owner) {
  if (!p.Bound() && p.ParamType() != ptOutput && p.ParamType() != ptResult) {
    const QString msg = QStringLiteral("Nenhum valor para o parâmetro '%1'").arg(p.Name());
    if (owner && !owner->Name().isEmpty()) throw EDatabaseError(owner->Name() + QStringLiteral(": ") + msg);
    throw EDatabaseError(msg);
  }
  return toValue(p.Value(), p.DataType());
}

// OUT values of a block come back into the parameters that can take them.
void readBack(TParam& p, const sqlengine::Value& sent, const sqlengine::Binds& binds,
              const std::string& key) {
  const sqlengine::Value* now = binds.find(key);
  if (!now) return;
  const bool out = p.ParamType() == ptOutput || p.ParamType() == ptInputOutput ||
                   p.ParamType() == ptResult;
  // A parameter not declared as output is rewritten only if the statement changed its value;
  // otherwise it keeps the caller's own variant, spared a trip through the engine's types.
  if (!out && *now == sent) return;
  p.SetValue(toVariant(*now, p.DataType()));
}

}  // namespace

// ---------------------------------------------------------------- TDBDataSet

TDBDataSet::~TDBDataSet() {
  // Both back pointers must go before this object does: the database's list of attached datasets
  // and the update object's dataSet_ would otherwise point at freed memory.
  if (attached_) attached_->detach(this);
  if (updateObject_ && updateObject_->dataSet_ == this) updateObject_->dataSet_ = nullptr;
}

void TDBDataSet::SetDatabaseName(const QString& name) {
  if (Active() && name.compare(databaseName_, Qt::CaseInsensitive) != 0)
    error(QStringLiteral("Não é possível trocar o banco de dados de um conjunto aberto"));
  databaseName_ = name;
}

// The database already attached wins over a lookup by name, as long as it is connected. Otherwise
// the name is looked up and the database opened on demand, so a mere call here can connect.
TDatabase& TDBDataSet::Database() {
  if (attached_ && attached_->Connected()) return *attached_;
  TDatabase* db = TDatabase::Find(databaseName_);
  if (!db) error(QStringLiteral("Banco de dados '%1' não encontrado").arg(databaseName_));
  if (!db->Connected()) db->Open();
  return *db;
}

sqlengine::Connection& TDBDataSet::connection() { return *Database().Connection(); }

void TDBDataSet::attachTo(TDatabase& db) {
  if (attached_ == &db) return;
  if (attached_) attached_->detach(this);
  attached_ = &db;
  db.attach(this);
}

void TDBDataSet::closeCursor() {
  if (attached_) attached_->detach(this);
  attached_ = nullptr;
}

std::uint64_t TDBDataSet::openTransaction() const {
  return attached_ ? attached_->openTransaction() : 0;
}

void TDBDataSet::SetUpdateObject(TUpdateSQL* u) {
  if (u == updateObject_) return;
  if (updateObject_ && updateObject_->dataSet_ == this) updateObject_->dataSet_ = nullptr;
  updateObject_ = u;
  if (u) {
    // An update object serves one dataset at a time: taking it over unlinks its former dataset
    // first.
    if (u->dataSet_ && u->dataSet_ != this) u->dataSet_->updateObject_ = nullptr;
    u->dataSet_ = this;
  }
}

// Writes the pending changes in order, one statement each. The list is a local copy, so marking a
// change as applied does not disturb the loop.
void TDBDataSet::ApplyUpdates() {
  checkActive();
  if (!CachedUpdates()) error(QStringLiteral("O cache de alterações não está ligado"));
  CheckBrowseMode();
  const std::vector<PendingChange> pending = pendingChanges();
  if (pending.empty()) return;
  if (!updateObject_) error(QStringLiteral("Nenhum objeto de atualização para gravar as alterações"));
  TDatabase& db = Database();
  attachTo(db);
  // Without a transaction of the caller's the changes go in one of their own, so that a
  // failure leaves nothing half written.
  const bool own = !db.InTransaction();
  if (own) db.StartTransaction();
  const std::uint64_t txn = db.openTransaction();
  try {
    for (const PendingChange& p : pending) {
      {
        // While the view lives, field values read from this dataset are those of the change; its
        // block ends before the change is marked as applied.
        ChangeView view(*this, p.id);
        updateObject_->Apply(p.kind);
      }
      markApplied({p.id}, txn);
    }
    if (own) db.Commit();
  } catch (...) {
    // Only a transaction started here is rolled back. Inside the caller's, the changes already
    // written stay in it, and the caller decides. A failing rollback is swallowed so that the
    // first error is the one that gets out.
    if (own && db.InTransaction()) {
      try {
        db.Rollback();
      } catch (...) {
      }
    }
    throw;
  }
}

// ---------------------------------------------------------------- TQuery

struct TQuery::Parsed : ParsedSql {
  explicit Parsed(ParsedSql&& p) : ParsedSql(std::move(p)) {}
};

TQuery::TQuery() = default;
TQuery::~TQuery() = default;

// Unchanged text returns at once and leaves the parameters alone. New text gets a fresh list in
// which names that also occurred before keep their type and value: going from ":A, :B" to ":B, :C"
// keeps B, drops A and leaves C unbound.
void TQuery::parse() {
  QString text = joinLines(sql_);
  if (parsed_ && text == parsedFrom_) return;
  auto p = std::make_shared<Parsed>(parseSql(text));
  TParams fresh;
  for (const QString& name : p->names) fresh.CreateParam(ftUnknown, name, ptUnknown);
  fresh.AssignValues(params_);
  params_ = std::move(fresh);
  parsedFrom_ = std::move(text);
  parsed_ = std::move(p);
  prepared_ = false;
}

TParams& TQuery::Params() {
  parse();
  return params_;
}

void TQuery::Prepare() {
  parse();
  prepared_ = true;
}

QString TQuery::Text() {
  parse();
  return QString::fromStdString(parsed_->text);
}

namespace {

// Builds the binds for the names that occur outside comments; a name found only inside a comment
// may stay unbound. In sent it still gets an empty entry, so that entry i belongs to names[i] when
// ExecSQL compares the values afterwards.
sqlengine::Binds makeBinds(const ParsedSql& parsed, TParams& params, const TDataSet* owner,
                           std::vector<sqlengine::Value>* sent) {
  sqlengine::Binds binds;
  for (size_t i = 0; i < parsed.names.size(); ++i) {
    TParam& p = params.ParamByName(parsed.names[i]);
    if (!parsed.live[i]) {
      if (sent) sent->push_back({});
      continue;
    }
    sqlengine::Value v = bindValue(p, owner);
    if (sent) sent->push_back(v);
    binds.set(parsed.names[i].toStdString(), std::move(v));
  }
  return binds;
}

}  // namespace

struct TQuery::Fetch {
  std::unique_ptr<sqlengine::Cursor> cursor;
  std::vector<TFieldType> types;  // ftUnknown: stored by the kind of each value
  std::vector<sqlengine::RawValue> raw;
  std::vector<sqlengine::Type> seen;  // the first kind each of those columns gave
  std::vector<Cell> cells;             // the row being appended
  std::vector<std::string> scratch;    // text made from a value, per column
};

// Opens the cursor, defines the fields and reads the first rows before returning. Any failure up
// to the last line leaves the dataset unattached by this call.
void TQuery::openCursor() {
  parse();
  // Holding a share of the parsed statement keeps its text alive here even if parsed_ is replaced
  // meanwhile.
  const std::shared_ptr<const Parsed> parsed = parsed_;
  sqlengine::Binds binds = makeBinds(*parsed, params_, this, nullptr);
  TDatabase& db = Database();
  sqlengine::Connection& conn = *db.Connection();
  auto fetch = std::make_unique<Fetch>();
  fetch->cursor = guarded([&] { return conn.query(parsed->text, binds); });
  const auto& cols = fetch->cursor->columns();
  std::vector<ColumnDef> defs;
  std::vector<size_t> untyped;  // expressions whose kind only their values tell
  defs.reserve(cols.size());
  for (const sqlengine::Column& c : cols) {
    const TFieldType t = fieldTypeOf(c);
    if (c.declType.empty() && c.type == sqlengine::Type::Null) untyped.push_back(fetch->types.size());
    // True when the line above has just recorded this column, since types.size() is still its
    // index. With column 1 untyped, untyped ends in 1: the test holds at index 1 and fails at
    // index 2.
    const bool anyKind = !untyped.empty() && untyped.back() == fetch->types.size();
    defs.push_back({QString::fromStdString(c.name), t, c.size, anyKind});
    fetch->types.push_back(anyKind ? ftUnknown : t);
  }
  defineColumns(defs);
  // Numbers, dates and text only: their rows are packed straight from the cursor.
  std::vector<Fetched> plan;
  for (TFieldType t : fetch->types) {
    if (t == ftFloat) plan.push_back(Fetched::Number);
    else if (t == ftDateTime) plan.push_back(Fetched::Date);
    else if (t == ftString) plan.push_back(Fetched::Text);
    else break;
  }
  // The plan must cover the whole row. One column of another type, or one still ftUnknown, stops
  // the loop early and empties the plan, and the rows then go through cells.
  if (plan.size() != fetch->types.size()) plan.clear();
  setFetchPlan(std::move(plan));
  fetch->raw.resize(cols.size());
  fetch->seen.assign(cols.size(), sqlengine::Type::Null);
  fetch->cells.resize(cols.size());
  fetch->scratch.resize(cols.size());
  fetch_ = std::move(fetch);
  // The first rows tell the kind of those expressions, for their fields.
  constexpr int kFirstRows = 256;
  std::vector<sqlengine::Column> described = cols;  // the cursor goes with its last row
  fetchRows(kFirstRows);
  bool retype = false;
  // A column whose first rows were all null keeps the type it had. The others take the kind of
  // their first value that is not null, but fetch_->types stays ftUnknown for them, so later rows
  // are still stored by the kind of each value.
  for (size_t i : untyped) {
    sqlengine::Column& c = described[i];
    c.type = fetch_->seen[i];
    const TFieldType t = fieldTypeOf(c);
    if (t != defs[i].type) defs[i].type = t, retype = true;
  }
  if (retype) defineColumns(defs);
  attachTo(db);
}

bool TQuery::moreRows() const noexcept { return fetch_ && fetch_->cursor; }

void TQuery::closeCursor() {
  // The engine cursor is released first, while the dataset is still attached to its database.
  fetch_.reset();
  TDBDataSet::closeCursor();
}

// Appends up to count rows, or all the remaining ones when count is negative. The end is noticed
// only by reading past it: with exactly 256 rows, a fetch of 256 leaves moreRows true, and the
// next call adds nothing and drops the cursor.
void TQuery::fetchRows(int count) {
  if (!moreRows()) return;
  Fetch& f = *fetch_;
  sqlengine::Cursor& cursor = *f.cursor;
  const std::vector<TFieldType>& types = f.types;
  const size_t n = types.size();
  try {
    guarded([&] {
      for (int k = 0; count < 0 || k < count; ++k) {
        if (!cursor.next()) {
          f.cursor.reset();
          return;
        }
        cursor.rawRow(f.raw.data());
        // True means the row was stored straight from the raw values; otherwise it is built cell
        // by cell below.
        if (appendFetched(f.raw.data())) continue;
        Cell* row = f.cells.data();
        for (size_t i = 0; i < n; ++i) {
          const sqlengine::RawValue& v = f.raw[i];
          Cell& c = row[i];
          // The usual kinds first; cellOf has every other combination.
          if (v.type == sqlengine::Type::Null) {
            c.kind = Cell::Null;
            c.i = 0;
          } else if (v.type == sqlengine::Type::Number && types[i] == ftFloat) {
            c.kind = Cell::Double;
            c.d = v.d;
          } else if (v.type == sqlengine::Type::Integer && types[i] == ftFloat) {
            c.kind = Cell::Double;
            c.d = double(v.i);
          } else if (v.type == sqlengine::Type::Date && types[i] == ftDateTime) {
            c.kind = Cell::Date;
            c.d = v.d;
          } else if (v.type == sqlengine::Type::Text && types[i] == ftString) {
            c.kind = plainAscii(v.p, v.n) ? Cell::Ascii : Cell::Text;
            c.len = std::uint32_t(v.n);
            c.p = v.p;  // copied by appendRow, before the cursor moves
          } else {
            // Remembers the first kind that is not null, which openCursor reads to settle the
            // field's type.
            if (types[i] == ftUnknown && f.seen[i] == sqlengine::Type::Null) f.seen[i] = v.type;
            c = cellOf(cursor.value(i), types[i], f.scratch[i]);
          }
        }
        appendRow(row);
      }
    });
  } catch (...) {
    f.cursor.reset();  // a cursor that failed gives no further rows
    throw;
  }
}

// A fetched value as the field of that type stores it (the same rules as toVariant).
TDataSet::Cell TQuery::cellOf(const sqlengine::Value& v, TFieldType type, std::string& scratch) {
  using sqlengine::Type;
  Cell c;
  // The bytes must outlive the call: the value's own or those kept in scratch.
  auto text = [&](const std::string& s, Cell::Kind kind) {
    c.kind = kind;
    c.len = std::uint32_t(s.size());
    c.p = s.data();
  };
  const bool intType = type == ftSmallint || type == ftInteger || type == ftWord || type == ftAutoInc;
  const bool textType = type == ftString || type == ftFixedChar || type == ftWideString ||
                        type == ftMemo || type == ftOraClob;
  const bool dateType = type == ftDate || type == ftTime || type == ftDateTime;
  const bool floatType = type == ftFloat || type == ftCurrency || type == ftBCD;
  const bool blobType = type == ftBlob || type == ftOraBlob || type == ftBytes ||
                        type == ftVarBytes || type == ftGraphic;
  switch (v.type) {
    case Type::Null: c.kind = Cell::Null; break;
    case Type::Integer:
      // A value too large for 32 bits is widened rather than cut: 3000000000 in an ftInteger field
      // becomes an Int64 cell, while 7 stays Int. For an ftUnknown column none of the tests hold,
      // so an integer ends as Double.
      if (intType && v.i >= INT32_MIN && v.i <= INT32_MAX) c.kind = Cell::Int, c.i = v.i;
      else if (intType || type == ftLargeint) c.kind = Cell::Int64, c.i = v.i;
      else if (type == ftBoolean) c.kind = Cell::Bool, c.i = v.i != 0;
      else if (textType) text(scratch = std::to_string(v.i), Cell::Text);
      else if (dateType) c.kind = Cell::Date, c.d = double(v.i);
      else c.kind = Cell::Double, c.d = double(v.i);
      break;
    case Type::Number:
      // llround goes to the nearest whole number with halves away from zero: 2.5 gives 3 and -2.5
      // gives -3.
      if (intType) c.kind = Cell::Int, c.i = std::llround(v.d);
      else if (type == ftLargeint) c.kind = Cell::Int64, c.i = std::llround(v.d);
      else if (dateType) c.kind = Cell::Date, c.d = v.d;
      else if (textType) text(scratch = v.asText(), Cell::Text);
      else c.kind = Cell::Double, c.d = v.d;
      break;
    case Type::Date:
      c.kind = floatType ? Cell::Double : Cell::Date;
      c.d = v.d;
      break;
    case Type::Text:
    case Type::Blob:
      if (blobType) {
        text(v.s, Cell::Blob);
      } else if (floatType || intType) {
        const Variant x = toVariant(v, type);  // a number kept as text
        // Only a varDouble result is stored as a number; for anything else the original text is
        // kept.
        if (x.Type() == varDouble) c.kind = Cell::Double, c.d = x.RawDouble();
        else text(v.s, Cell::Text);
      } else {
        text(v.s, Cell::Text);
      }
      break;
  }
  return c;
}

// A query run this way is read to its end and its rows are only counted, so RowsAffected gives the
// number of rows returned. Other statements give the engine's count, and then their live
// parameters are read back.
void TQuery::ExecSQL() {
  parse();
  const std::shared_ptr<const Parsed> parsed = parsed_;
  std::vector<sqlengine::Value> sent;
  sqlengine::Binds binds = makeBinds(*parsed, params_, this, &sent);
  sqlengine::Connection& conn = connection();
  if (sqlengine::Connection::isQuery(parsed->text)) {
    rowsAffected_ = guarded([&] {
      auto cursor = conn.query(parsed->text, binds);
      int rows = 0;
      while (cursor->next()) ++rows;
      return rows;
    });
    return;
  }
  rowsAffected_ = int(guarded([&] { return conn.execute(parsed->text, binds); }));
  for (size_t i = 0; i < parsed->names.size(); ++i)
    if (parsed->live[i])
      readBack(params_.ParamByName(parsed->names[i]), sent[i], binds,
               parsed->names[i].toStdString());
}

// ---------------------------------------------------------------- TUpdateSQL

TUpdateSQL::TUpdateSQL() = default;

TUpdateSQL::~TUpdateSQL() {
  if (dataSet_ && dataSet_->updateObject_ == this) dataSet_->updateObject_ = nullptr;
}

// Goes through SetUpdateObject in both directions, since that is where the two pointers are kept
// in step.
void TUpdateSQL::SetDataSet(TDBDataSet* ds) {
  if (ds) ds->SetUpdateObject(this);
  else if (dataSet_) dataSet_->SetUpdateObject(nullptr);
}

// Creates the query for this kind on first use, then brings its database name and text up to date
// on each call. The text is copied only when it differs, so a text changed directly on the
// returned query is replaced at the next call.
TQuery& TUpdateSQL::Query(TUpdateKind kind) {
  auto& q = queries_[kind];
  if (!q) q = std::make_unique<TQuery>();
  if (dataSet_) q->SetDatabaseName(dataSet_->DatabaseName());
  if (q->SQL().Text() != sql_[kind].Text()) {
    q->SQL().Clear();
    q->SQL().AddStrings(sql_[kind]);
  }
  return *q;
}

// Fills the parameters from the dataset's fields by name: ":PRICE" takes the current value,
// ":OLD_PRICE" the value PRICE had before the change. The field's type is set first, so that a
// null still goes out with the right type.
void TUpdateSQL::SetParams(TUpdateKind kind) {
  if (!dataSet_) throw EDatabaseError(QStringLiteral("Objeto de atualização sem conjunto de dados"));
  TQuery& q = Query(kind);
  for (TParam& p : q.Params()) {
    QString name = p.Name();
    const bool old = name.startsWith(QStringLiteral("OLD_"), Qt::CaseInsensitive);
    if (old) name = name.mid(4);
    const TField* f = dataSet_->FindField(name);
    if (!f) continue;  // left to the caller, who may have set it
    p.SetDataType(f->DataType());
    p.SetValue(old ? f->OldValue() : f->Value());
  }
}

// Runs the statement with the parameters as they stand; they must be filled beforehand, by
// SetParams or by the caller.
void TUpdateSQL::ExecSQL(TUpdateKind kind) {
  TQuery& q = Query(kind);
  // Indexed by TUpdateKind, so the order of the words must follow that enum.
  static const char* const what[] = {"alteração", "inclusão", "exclusão"};
  if (Trim(q.SQL().Text()).isEmpty()) {
    const QString msg =
        QStringLiteral("Nenhum comando SQL de %1 disponível").arg(QString::fromUtf8(what[kind]));
    throw EDatabaseError(name_.isEmpty() ? msg : name_ + QStringLiteral(": ") + msg);
  }
  q.ExecSQL();
  const QString kw = firstKeyword(q.Text());
  // Only these four report a meaningful zero; a block, for example, may do its work without a row
  // count and is let through.
  if ((kw == u"UPDATE" || kw == u"DELETE" || kw == u"INSERT" || kw == QStringLiteral("MERGE")) &&
      q.RowsAffected() == 0) {
    // The row is not there any more (or never was): saying nothing would lose the change.
    const QString msg = QStringLiteral("Falha na gravação: nenhum registro foi afetado pela %1")
                            .arg(QString::fromUtf8(what[kind]));
    throw EDatabaseError(name_.isEmpty() ? msg : name_ + QStringLiteral(": ") + msg);
  }
}

// ---------------------------------------------------------------- TStoredProc

namespace {

bool plainName(const QString& s) {
  if (s.isEmpty() || !s[0].isLetter()) return false;
  return std::all_of(s.begin(), s.end(), [](QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c == u'#' || c == u'$';
  });
}

// A name that cannot stand after ":" is replaced by its position counted from 1: the third
// parameter becomes P3. Text and ExecProc must pass the same index, or the binds would not match
// the text.
QString bindName(const TParam& p, int index) {
  return plainName(p.Name()) ? p.Name() : QStringLiteral("P%1").arg(index + 1);
}

}  // namespace

TStoredProc::~TStoredProc() = default;

// A parameter list the caller has filled is kept as it is. An empty one is read from the engine's
// own programs or else from the server's declarations, with types left ftUnknown until a value
// settles them.
void TStoredProc::Prepare() {
  if (params_.Count() == 0) {
    sqlengine::Connection& conn = connection();
    if (const sqlengine::Program* prog = conn.programs().find(storedProcName_.toUpper().toStdString())) {
      if (prog->kind == sqlengine::Program::Kind::Function)
        params_.CreateParam(ftUnknown, QStringLiteral("Result"), ptResult);
      for (const sqlengine::Param& p : prog->params)
        params_.CreateParam(ftUnknown, QString::fromStdString(p.name),
                            p.in && p.out ? ptInputOutput : p.out ? ptOutput : ptInput);
    } else {
      // Another server declares its procedures' parameters itself.
      for (const sqlengine::Param& p : conn.declaredParameters(storedProcName_.toUpper().toStdString()))
        params_.CreateParam(ftUnknown, QString::fromStdString(p.name),
                            p.name == "RESULT" && !p.in ? ptResult
                            : p.in && p.out            ? ptInputOutput
                            : p.out                    ? ptOutput
                                                       : ptInput);
    }
  }
  prepared_ = true;
}

// Wraps the call in a block. For a function F with parameters Result, A and B it gives "BEGIN
// :Result := F(:A, :B); END;"; without arguments the parentheses are left out.
QString TStoredProc::Text() const {
  QString result, args;
  for (int i = 0; i < params_.Count(); ++i) {
    const TParam& p = params_[i];
    if (p.ParamType() == ptResult) {
      result = u':' + bindName(p, i) + QStringLiteral(" := ");
      continue;
    }
    if (!args.isEmpty()) args += QStringLiteral(", ");
    args += u':' + bindName(p, i);
  }
  QString call = storedProcName_;
  if (!args.isEmpty()) call += u'(' + args + u')';
  return QStringLiteral("BEGIN ") + result + call + QStringLiteral("; END;");
}

// Each value is bound under the name Text uses and also kept in sent, at the parameter's index, so
// that readBack can tell which ones the block changed.
void TStoredProc::ExecProc() {
  if (storedProcName_.trimmed().isEmpty()) error(QStringLiteral("Nome do procedimento não informado"));
  if (!prepared_) Prepare();
  sqlengine::Binds binds;
  std::vector<sqlengine::Value> sent;
  for (int i = 0; i < params_.Count(); ++i) {
    sent.push_back(bindValue(params_[i], this));
    binds.set(bindName(params_[i], i).toStdString(), sent.back());
  }
  sqlengine::Connection& conn = connection();
  const std::string text = Text().toStdString();
  guarded([&] { return conn.execute(text, binds); });
  for (int i = 0; i < params_.Count(); ++i)
    readBack(params_[i], sent[size_t(i)], binds, bindName(params_[i], i).toStdString());
}

void TStoredProc::openCursor() {
  error(QStringLiteral("Este procedimento não devolve linhas; use ExecProc"));
}
