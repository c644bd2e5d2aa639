// tavro-sql: runs Oracle statements and PL/SQL blocks on a database file.
//   tavro-sql --create FILE        creates a database with the suite's schema
//   tavro-sql FILE                 runs the script read from standard input
//   tavro-sql FILE -e "STATEMENT"  runs one statement
// Rows print as tab-separated text under a line of column names; errors go to standard
// error and the script goes on; the exit status is 1 when any statement failed.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "platform/sqlengine/Engine.h"
#include "platform/sqlengine/Translate.h"

#if defined(TAVRO_SQL_SUITE_DATABASE) && __has_include("suite/database/Database.h")
#include "suite/database/Database.h"
#define TAVRO_SQL_HAS_SUITE 1
#endif

using namespace sqlengine;

namespace {

const char* kUsage =
    "uso: tavro-sql --create ARQUIVO\n"
    "     tavro-sql ARQUIVO              (comandos pela entrada padrão)\n"
    "     tavro-sql ARQUIVO -e \"COMANDO\"\n";

std::string hex(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::string cellText(const Value& v, const Column& column, const Nls& nls) {
  switch (v.type) {
    case Type::Null: return {};
    case Type::Date: return dateToText(v.d, nls.dateFormat, nls);
    case Type::Integer:
    case Type::Number:
      if (column.type == Type::Date) return dateToText(v.asDouble(), nls.dateFormat, nls);
      return v.asText();
    case Type::Blob: return hex(v.s);
    case Type::Text: return v.s;
  }
  return {};
}

void printRows(Connection& db, const std::string& sql) {
  auto cursor = db.query(sql);
  const auto& columns = cursor->columns();
  std::string line;
  for (size_t i = 0; i < columns.size(); ++i) {
    if (i) line += '\t';
    line += columns[i].name;
  }
  std::cout << line << '\n';
  while (cursor->next()) {
    line.clear();
    const Nls& nls = db.session().nls;
    for (size_t i = 0; i < columns.size(); ++i) {
      if (i) line += '\t';
      line += cellText(cursor->value(i), columns[i], nls);
    }
    std::cout << line << '\n';
  }
}

// Lines a block wrote with DBMS_OUTPUT.
void printOutput(Connection& db) {
  auto& state = db.session().packageState;
  auto it = state.find("DBMS_OUTPUT");
  if (it == state.end()) return;
  std::cout << it->second.s;
  state.erase(it);
}

bool runOne(Connection& db, const std::string& statement) {
  try {
    if (Connection::isQuery(statement)) {
      printRows(db, statement);
    } else {
      Binds binds;
      db.execute(statement, binds);
      printOutput(db);
    }
    return true;
  } catch (const Error& e) {
    printOutput(db);
    std::cout.flush();
    std::cerr << e.what() << std::endl;
  } catch (const std::exception& e) {
    std::cout.flush();
    std::cerr << "Erro: " << e.what() << std::endl;
  }
  return false;
}

// Runs the statements of `script` from `pos` that are complete; with `more`, a statement the
// text does not end yet waits for the next block.
bool runStatements(Connection& db, const std::string& script, size_t& pos, bool more) {
  bool ok = true;
  size_t begin, end;
  std::string statement;
  while (nextStatement(script, pos, more, begin, end)) {
    statement.assign(script, begin, end - begin);
    ok = runOne(db, statement) && ok;
  }
  return ok;
}

// The standard input read in blocks, each statement run as soon as it is whole: a script of
// any size is held once, and only its part not yet run.
bool runInput(Connection& db) {
  std::string script;
  size_t pos = 0;
  bool ok = true, first = true;
  std::vector<char> block(1 << 16);
  for (;;) {
    const size_t got = std::fread(block.data(), 1, block.size(), stdin);
    if (pos > 0 && pos * 2 >= script.size()) {
      // Keep the line the next statement starts on: a "/" is read at the start of a line.
      size_t keep = script.rfind('\n', pos - 1);
      keep = keep == std::string::npos ? 0 : keep + 1;
      script.erase(0, keep);
      pos -= keep;
    }
    script.append(block.data(), got);
    // Editors on the desktop often start a UTF-8 file with its byte-order mark.
    if (first && script.size() >= 3) {
      if (script.rfind("\xEF\xBB\xBF", 0) == 0) script.erase(0, 3);
      first = false;
    }
    const bool more = got > 0;
    ok = runStatements(db, script, pos, more) && ok;
    if (!more) return ok;
    // A statement longer than the block: read more at a time.
    if (script.size() - pos > block.size()) block.resize(block.size() * 2);
  }
}

// The suite's database with its stored programs; `create` gives a new file the schema.
std::shared_ptr<Connection> openDatabase(const std::string& path, bool create) {
#ifdef TAVRO_SQL_HAS_SUITE
  auto db = suite::database::openDatabase(path, create);
#else
  auto db = Connection::open(path);  // without the suite's library: a bare database
#endif
  db->session().nls = Nls{};  // the suite's Brazilian settings
  return db;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (args.size() == 2 && args[0] == "--create") {
      // An empty file (just made by the user or a tool) becomes the new database.
      std::error_code ec;
      if (std::filesystem::exists(args[1]) && std::filesystem::file_size(args[1], ec) != 0) {
        std::cerr << "O arquivo " << args[1] << " já existe." << std::endl;
        return 1;
      }
      openDatabase(args[1], true);
      return 0;
    }
    bool oneStatement = args.size() == 3 && args[1] == "-e";
    if ((args.size() != 1 && !oneStatement) || args[0].empty() || args[0][0] == '-') {
      std::cerr << kUsage;
      return 2;
    }
    if (args[0] != ":memory:" && !std::filesystem::exists(args[0])) {
      std::cerr << "Banco de dados não encontrado: " << args[0] << " (crie com --create)" << std::endl;
      return 1;
    }
    auto db = openDatabase(args[0], false);
    std::ios::sync_with_stdio(false);
    bool ok;
    if (oneStatement) {
      size_t pos = 0;
      ok = runStatements(*db, args[2], pos, false);
    } else {
      ok = runInput(*db);
    }
    std::cout.flush();
    return ok ? 0 : 1;
  } catch (const std::exception& e) {
    std::cerr << e.what() << std::endl;
    return 1;
  }
}
