// The connection: statements run by execute(), transactions, the log and the fault hook.
#include "platform/sqlengine/Connection_p.h"

#include <atomic>

namespace sqlengine {

namespace {
// The host's wall time as days, in whole seconds, since std::time counts no fractions.
double systemNow() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  DateParts p{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
  return fromParts(p);
}

// One resolver serves all connections of the process; it is atomic so that it can be installed
// while another thread reads it.
std::atomic<ZoneOffset> g_zoneOffset{nullptr};

// "+hh:mm" / "-hh:mm" as seconds east of UTC; false for any other text.
bool numericOffset(const std::string& z, int& seconds) {
  // The shape is a sign, at least one hour digit, a colon and exactly two minute digits, so
  // "+5:30" passes as well as "+05:30". `seconds` is written only on success.
  if (z.size() < 4 || (z[0] != '+' && z[0] != '-')) return false;
  const size_t colon = z.find(':');
  if (colon == std::string::npos || colon < 2 || colon + 3 != z.size()) return false;
  int h = 0, m = 0;
  for (size_t i = 1; i < colon; ++i) {
    if (z[i] < '0' || z[i] > '9') return false;
    h = h * 10 + (z[i] - '0');
  }
  for (size_t i = colon + 1; i < z.size(); ++i) {
    if (z[i] < '0' || z[i] > '9') return false;
    m = m * 10 + (z[i] - '0');
  }
  if (h > 14 || m > 59) return false;
  // The sign covers the minutes too: "-03:30" is -(10800 + 1800) = -12600.
  seconds = (z[0] == '-' ? -1 : 1) * (h * 3600 + m * 60);
  return true;
}

// Numeric offsets need no resolver. Any other name is unknown until one is installed, and the
// result is then false.
bool zoneOffset(const std::string& zone, int64_t utcSeconds, int& seconds) {
  if (numericOffset(zone, seconds)) return true;
  const ZoneOffset f = g_zoneOffset.load();
  return f && f(zone, utcSeconds, seconds);
}

// The host's wall time `local` (days) as the wall time of `zone`.
double inZone(double local, const std::string& zone) {
  // A time stored as a fraction of a day can fall just short of its second, and floor alone would
  // then lose a whole second. The 0.0005 absorbs that; `fraction` may come out slightly negative
  // and is added back at the end.
  const double whole = std::floor(local * 86400.0 + 0.0005);  // whole seconds; the rest kept apart
  const double fraction = local * 86400.0 - whole;
  DateParts p = toParts(whole / 86400.0);
  std::tm tm{};
  tm.tm_year = p.year - 1900;
  tm.tm_mon = p.month - 1;
  tm.tm_mday = p.day;
  tm.tm_hour = p.hour;
  tm.tm_min = p.minute;
  tm.tm_sec = p.second;
  // Lets mktime work out whether daylight saving applied on the host at that time. It reads the
  // fields as host time and gives the UTC instant.
  tm.tm_isdst = -1;
  const std::time_t utc = std::mktime(&tm);
  int offset = 0;
  // A zone that cannot be resolved leaves the host's time unchanged instead of failing.
  if (!zoneOffset(zone, int64_t(utc), offset)) return local;
  // 25569 is 1970-01-01 counted in days from 1899-12-30. With `utc` 86400 and an offset of -10800
  // the result is 75600 / 86400 + 25569 = 25569.875, which is 21:00 on 1 January 1970.
  return double(int64_t(utc) + offset) / 86400.0 + 25569.0 + fraction / 86400.0;
}

}  // namespace

void setZoneOffset(ZoneOffset resolver) noexcept { g_zoneOffset.store(resolver); }

int64_t Connection::execute(const std::string& sql) {
  // OUT values of a block land in this temporary and are dropped; callers that need them use the
  // overload with binds.
  Binds none;
  return execute(sql, none);
}

// The short way is taken only with no log and no hook, for a cached plain statement while no query
// is stepping. Everything else goes through executeInFull(), which repeats the cache lookup and
// adds the checks left out here.
int64_t Connection::execute(const std::string& sql, Binds& binds) {
  if (remote_) [[unlikely]] return remote_->execute(sql, binds);
  Impl& m = *impl_;
  if (!m.logging && !m.hook) [[likely]] {
    if (Prepared* p = m.cached(sql); p && p->plain && m.queriesStepping == 0) [[likely]] {
      ++m.ordinal;  // what fault() counts
      try {
        m.secureFor(*p);
        return m.run(*p, binds);
      } catch (const std::exception&) {
        restoreAutonomous(m);  // a failed statement takes back what its autonomous triggers committed
        throw;
      }
    }
  }
  return executeInFull(sql, binds);
}

// Tries the cheaper routes first: a cached statement, one found by shape, then a block, and only
// then a translation whose kind picks the work. The log scope opens before the fault hook runs, so
// a failure raised by the hook is logged like any other.
[[gnu::noinline]] int64_t Connection::executeInFull(const std::string& sql, Binds& binds) {
  Impl& m = *impl_;
  LogScope log(m, m.beginLog(sql, &binds), &binds);
  try {
    m.fault(sql);
    int64_t n = 0;
    if (Prepared* p = m.cached(sql)) {
      // A write while a query is stepping is refused as Oracle does, unless an autonomous
      // transaction is open. The test stands on each route because each returns by itself.
      if (m.queriesStepping > 0 && p->tr->kind == Kind::Dml && m.autonomousOpen.empty())
        throw Error(14551, "cannot perform a DML operation inside a query");
      m.secureFor(*p);
      n = p->plain ? m.run(*p, binds) : m.runDml(m.withTableRows(m.twinFor(sql, m.last, binds), binds), binds);
      log.finish(n);
      return n;
    }
    if (std::shared_ptr<Prepared> p = m.byShape(sql)) {
      if (m.queriesStepping > 0 && p->tr->kind == Kind::Dml && m.autonomousOpen.empty())
        throw Error(14551, "cannot perform a DML operation inside a query");
      m.secureFor(*p);
      n = m.runDml(std::move(p), binds);
      log.finish(n);
      return n;
    }
    if (isBlock(sql)) {
      // The depth makes the savepoint name unique among nested blocks: the outer one uses ORA$B1,
      // a block run inside it ORA$B2. A failing inner block thus undoes only its own work.
      int level = ++m.blockDepth;
      std::string sp = "\"ORA$B" + std::to_string(level) + "\"";
      // Outside a transaction the block is one of its own, committed at its end.
      const bool own = sqlite3_get_autocommit(m.db) != 0;
      try {
        m.begin();
        m.exec("SAVEPOINT " + sp);
        n = plsql::runBlock(*this, sql, binds);
        m.exec("RELEASE " + sp);
        // Commits only what this block opened. The block may have ended the transaction itself, or
        // started one for the user that has to outlive it.
        if (own && !sqlite3_get_autocommit(m.db) && !m.userTransaction) m.exec("COMMIT");
        --m.blockDepth;
      } catch (...) {
        // The block is one statement: its own changes go, the caller's earlier work stays.
        try {
          // ROLLBACK TO undoes the changes but leaves the savepoint in place, so the RELEASE below
          // is still needed to remove it.
          m.exec("ROLLBACK TO " + sp);
          restoreAutonomous(m);
          m.exec("RELEASE " + sp);
          if (own && !sqlite3_get_autocommit(m.db) && !m.userTransaction) m.exec("ROLLBACK");
        } catch (const Error&) {
        }
        // Reached even when the clean-up failed, so the depth stays right for the next block. The
        // rethrow then passes on the block's own error, not that of the clean-up.
        --m.blockDepth;
        throw;
      }
      log.finish(n);
      return n;
    }
    std::shared_ptr<Translation> tr = m.translation(sql);
    // An autonomous function may write, from a query too.
    if (m.queriesStepping > 0 && (tr->kind == Kind::Dml || tr->kind == Kind::Merge) && m.autonomousOpen.empty())
      throw Error(14551, "cannot perform a DML operation inside a query");
    switch (tr->kind) {
      case Kind::Query:
      case Kind::Dml: {
        std::shared_ptr<Prepared> p = m.prepared(sql, binds);
        m.learnShape(sql, *p);
        // Each step may hand back a different prepared statement, so secureFor() and runDml() come
        // last and work on the final one.
        p = m.twinFor(sql, std::move(p), binds);
        p = m.withTableRows(std::move(p), binds);
        m.secureFor(*p);
        n = m.runDml(p, binds);
        break;
      }
      case Kind::Ddl: {
        // Open cursors promise the rows as they were when opened, so they read the rest into
        // memory before the schema changes.
        m.readAhead();
        // For DDL, `words` holds statements to run before the main one; the first failure stops
        // the rest.
        for (const std::string& before : tr->words) {
          char* err = nullptr;
          if (sqlite3_exec(m.db, before.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
            // SQLite's copy of the message is not needed: errorFromSqlite() reads it from the
            // connection.
            sqlite3_free(err);
            throw errorFromSqlite(m.db, SQLITE_ERROR);
          }
        }
        char* err = nullptr;
        int rc = sqlite3_exec(m.db, tr->sqlite.c_str(), nullptr, nullptr, &err);
        sqlite3_free(err);
        m.schemaChanged();
        if (rc != SQLITE_OK) throw errorFromSqlite(m.db, rc);
        break;
      }
      case Kind::CreateSequence: {
        m.readAhead();
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(m.db, "INSERT INTO \"ORA$SEQUENCES\" (NAME, LAST, INCR) VALUES (?1, ?2, ?3)", -1, &st, nullptr);
        sqlite3_bind_text(st, 1, tr->name.c_str(), -1, SQLITE_TRANSIENT);
        // LAST is stored one step before the start, so that adding INCR gives the start as first
        // value: START 100 with INCREMENT 10 stores 90.
        sqlite3_bind_int64(st, 2, tr->start - tr->increment);
        sqlite3_bind_int64(st, 3, tr->increment);
        int rc = sqlite3_step(st);
        sqlite3_finalize(st);
        m.schemaChanged();
        if (rc != SQLITE_DONE) throw Error(955, "name is already used by an existing object");
        break;
      }
      case Kind::DropSequence: {
        m.readAhead();
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(m.db, "DELETE FROM \"ORA$SEQUENCES\" WHERE NAME = ?1", -1, &st, nullptr);
        sqlite3_bind_text(st, 1, tr->name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_finalize(st);
        m.schemaChanged();
        if (sqlite3_changes(m.db) == 0) throw Error(2289, "sequence does not exist");
        break;
      }
      case Kind::AlterSession:
        // `words` holds names and values in turn. A name not handled below is accepted without
        // effect.
        for (size_t k = 0; k + 1 < tr->words.size(); k += 2) {
          const std::string& name = tr->words[k];
          const std::string& value = tr->words[k + 1];
          if (name == "NLS_DATE_FORMAT") m.session.nls.dateFormat = value;
          else if (name == "NLS_NUMERIC_CHARACTERS") {
            // Exactly two different characters, decimal separator first: ",." passes, ".." does
            // not.
            if (value.size() != 2 || value[0] == value[1]) throw Error(12705, "Cannot access NLS data files or invalid environment specified");
            m.session.nls.numericCharacters = value;
          } else if (name == "NLS_DATE_LANGUAGE" || name == "NLS_LANGUAGE") m.session.nls.dateLanguage = upperAscii(value);
          else if (name == "TIME_ZONE") {
            // Upper-cased only to recognise the two keywords; a region name goes to the resolver
            // and into the session as written.
            const std::string u = upperAscii(value);
            // Filled only to learn whether the zone is known. now() works the offset out again on
            // each call, so it follows changes such as daylight saving.
            int offset = 0;
            if (u == "LOCAL" || u == "DBTIMEZONE") m.session.timeZone.clear();
            else if (zoneOffset(value, int64_t(std::time(nullptr)), offset)) m.session.timeZone = value;
            else throw Error(1882, "timezone region not found");
          }
        }
        break;
      case Kind::SetRole:
        // SET ROLE without a role name clears the current one.
        m.session.role = tr->words.empty() ? "" : tr->words[0];
        break;
      case Kind::Commit:  // the hook saw the statement already
        // Calling commit() here would show the hook a second COMMIT. When autonomousCommit()
        // returns true it has dealt with the commit, and commitNow() must not run as well.
        if (!autonomousCommit(m)) m.commitNow();
        break;
      case Kind::Rollback: rollback(); break;
      case Kind::Savepoint:
        m.readAhead();
        m.exec(tr->sqlite);
        // ROLLBACK TO a savepoint arrives under this kind too, and only that form takes work back.
        if (tr->sqlite.rfind("ROLLBACK", 0) == 0) restoreAutonomous(m);
        break;
      case Kind::Merge: {
        // One statement: both parts or neither.
        m.exec("SAVEPOINT \"ORA$MERGE\"");
        try {
          // The parts go through execute() again, so each passes the hook and the log, and their
          // counts add up: 3 rows updated and 2 inserted return 5.
          for (const std::string& part : tr->words) n += execute(part, binds);
          m.exec("RELEASE \"ORA$MERGE\"");
        } catch (...) {
          try {
            m.exec("ROLLBACK TO \"ORA$MERGE\"");
            restoreAutonomous(m);
            m.exec("RELEASE \"ORA$MERGE\"");
          } catch (const Error&) {
          }
          throw;
        }
        break;
      }
      case Kind::CreateProgram:
        m.readAhead();
        plsql::createStored(*this, sql);
        m.schemaChanged();
        break;
      case Kind::SetTransaction:  // what follows is one transaction, up to its COMMIT or ROLLBACK
        startTransaction();
        break;
      case Kind::Ignored:
      case Kind::Block: break;
    }
    log.finish(n);
    return n;
  } catch (const std::exception& e) {
    log.fail(e);
    restoreAutonomous(m);  // a failed statement takes back what its autonomous triggers committed
    throw;
  }
}

// A second call inside a transaction does nothing: transactions do not nest. The flag is set only
// after begin() succeeded, and it keeps a block from committing the caller's work at its end.
void Connection::startTransaction() {
  if (remote_) return remote_->backend->startTransaction();
  Impl& m = *impl_;
  if (m.userTransaction) return;
  m.begin();
  m.userTransaction = true;
}

void Connection::commit() {
  if (remote_) {
    // The hook sees the commit only when there is a transaction to end, as on the embedded engine.
    if (remote_->backend->inTransaction()) remote_->front.fault("COMMIT");
    return remote_->backend->commit();
  }
  Impl& m = *impl_;
  if (autonomousCommit(m)) return;
  // A commit can fail as any statement can (a deferred constraint, a full disk): the hook sees
  // it too, before anything is written, so the caller's work is still there to roll back.
  if (!sqlite3_get_autocommit(m.db)) m.fault("COMMIT");
  m.commitNow();
}

// Order matters: cursors read their remaining rows while these still exist, and an autonomous
// transaction is rolled back alone, leaving the caller's transaction and its flag as they were.
void Connection::rollback() {
  if (remote_) return remote_->backend->rollback();
  Impl& m = *impl_;
  m.readAhead();  // open cursors keep the rows they were opened on
  if (autonomousRollback(m)) return;
  if (!sqlite3_get_autocommit(m.db)) m.exec("ROLLBACK");
  restoreAutonomous(m);
  m.userTransaction = false;
  // ROLLBACK removes all savepoints, but a block still running will release or roll back to its
  // own at its end, so these are set again.
  m.reopenBlockSavepoints();
}

// Log, secrets, hook and statement counter live in a Front on both kinds of connection, so the
// setters below need no separate code for each.
#define TAVRO_FRONT (remote_ ? remote_->front : static_cast<Front&>(*impl_))

// On the embedded engine this tells of a transaction started by the user; one a block opened for
// itself does not count.
bool Connection::inTransaction() const { return remote_ ? remote_->backend->inTransaction() : impl_->userTransaction; }
Session& Connection::session() { return remote_ ? remote_->session : impl_->session; }
Registry& Connection::programs() { return remote_ ? remote_->registry : impl_->registry; }

void Connection::setLogging(bool on) { TAVRO_FRONT.logging = on; }
const std::vector<LogEntry>& Connection::log() const { return remote_ ? remote_->front.log : impl_->log; }
void Connection::clearLog() {
  Front& f = TAVRO_FRONT;
  f.log.clear();
  ++f.logGeneration;
}
void Connection::setSecretBinds(std::vector<std::string> names) {
  Front& f = TAVRO_FRONT;
  f.secretBinds.clear();
  // Stored in normalised form, so ":pwd" and "PWD" mean the same bind. The new list replaces the
  // earlier one.
  for (const auto& n : names) f.secretBinds.insert(Binds::key(n));
}

void Connection::setFaultHook(FaultHook hook) { TAVRO_FRONT.hook = std::move(hook); }

void Connection::failStatement(int64_t nth, int code, const std::string& text) {
  Front& f = TAVRO_FRONT;
  // Counted from the current ordinal: at 7, an `nth` of 2 fails the statement numbered 9. This
  // replaces any hook set before, and it stays installed after firing, which keeps execute() off
  // its short way.
  int64_t target = f.ordinal + nth;
  f.hook = [target, code, text](const std::string&, int64_t ordinal) {
    if (ordinal == target) throw Error(code, text);
  };
}
#undef TAVRO_FRONT

void Connection::setClock(std::function<double()> now) { (remote_ ? remote_->clock : impl_->clock) = std::move(now); }
// A replaced clock gives host wall time just as systemNow() does, so the session's zone is applied
// to either one.
double Connection::now() const {
  const auto& clock = remote_ ? remote_->clock : impl_->clock;
  const double local = clock ? clock() : systemNow();
  const std::string& zone = (remote_ ? remote_->session : impl_->session).timeZone;
  return zone.empty() ? local : inZone(local, zone);
}
sqlite3* Connection::handle() { return remote_ ? nullptr : impl_->db; }

ConnectionImplBase& baseOf(Connection& c) { return c.impl(); }

sqlite3_stmt* ConnectionImplBase::OwnStatements::get(sqlite3* db, const std::string& text) {
  // One lookup both finds and reserves the entry. The map keeps ownership: callers must not
  // finalize what they get.
  auto [it, added] = byText.try_emplace(text, nullptr);
  if (added && sqlite3_prepare_v3(db, text.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &it->second, nullptr) != SQLITE_OK) {
    sqlite3_finalize(it->second);
    // A text that failed to prepare is forgotten, so a later call tries again instead of finding a
    // null entry.
    byText.erase(it);
    return nullptr;
  }
  return it->second;
}

// Pointers handed out by get() are dead after this. SQLite will not fully close a database while
// statements on it remain, so this has to come before closing.
void ConnectionImplBase::OwnStatements::clear() {
  for (auto& [text, st] : byText) sqlite3_finalize(st);
  byText.clear();
}


}  // namespace sqlengine
