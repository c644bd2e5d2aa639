/*
 * Builds the database from the embedded scripts. Each script gets a rank, and the sorted list
 * feeds both the path listing and the creation. Creation splits the scripts into statements, lets
 * foldColumnAdditions merge column additions into earlier table creations, then executes what
 * remains in order.
 */
#include "suite/database/Schema.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "platform/sqlengine/Engine.h"
#include "suite/database/Programs.h"
#include "suite/database/SchemaFolding.h"
#include "suite/database/SchemaFiles.h"

namespace suite::database {

namespace {

std::string fileName(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Views read tables of every schema, so they come after all tables ("V_" scripts last).
bool isViewScript(const std::string& path) { return fileName(path).rfind("V_", 0) == 0; }

// PL/SQL programs (CREATE FUNCTION / PROCEDURE / PACKAGE / TRIGGER) come after the tables
// their triggers and queries name, and before the views that may call them.
bool isProgramScript(const SchemaFile& f) {
  for (const std::string& statement : sqlengine::splitScript(f.text)) {
    // Only the first 64 characters are searched, and the kind must come before any " ON ", so
    // words further into a statement do not count. One matching statement ranks the whole script.
    std::string head;
    for (char c : statement.substr(0, 64)) head += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (head.rfind("CREATE", 0) != 0) continue;
    for (const char* kind : {" FUNCTION ", " PROCEDURE ", " PACKAGE ", " TRIGGER "})
      if (head.find(kind) != std::string::npos && head.find(kind) < head.find(" ON ")) return true;
  }
  return false;
}

// The view test comes first, so a "V_" script holding a program still loads last.
int loadingRank(const SchemaFile& f) { return isViewScript(f.path) ? 2 : isProgramScript(f) ? 1 : 0; }

std::vector<const SchemaFile*> inLoadingOrder() {
  std::vector<std::pair<int, const SchemaFile*>> ranked;
  for (std::size_t i = 0; i < kSchemaFileCount; ++i) ranked.emplace_back(loadingRank(kSchemaFiles[i]), &kSchemaFiles[i]);
  // The sort must be stable: scripts of equal rank keep their embedded order.
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<const SchemaFile*> files;
  for (const auto& [rank, f] : ranked) files.push_back(f);
  return files;
}


}  // namespace

std::vector<std::string> schemaScripts() {
  std::vector<std::string> paths;
  for (const SchemaFile* f : inLoadingOrder()) paths.emplace_back(f->path);
  return paths;
}

void createSchema(sqlengine::Connection& connection) {
  registerPrograms(connection.programs());
  // Inside a caller's transaction nothing is committed or rolled back here; the error is only
  // passed on.
  const bool own = !connection.inTransaction();
  if (own) connection.startTransaction();
  try {
    std::vector<std::string> statements;
    std::vector<const SchemaFile*> files;
    for (const SchemaFile* f : inLoadingOrder())
      for (std::string& statement : sqlengine::splitScript(f->text)) {
        statements.push_back(std::move(statement));
        // Kept parallel to statements, so index k finds the script to name in an error.
        files.push_back(f);
      }
    // Folding rewrites earlier statements in place, so it must see the full list before the first
    // one runs.
    const std::vector<bool> folded = foldColumnAdditions(statements);
    for (std::size_t k = 0; k < statements.size(); ++k) {
      if (folded[k]) continue;
      try {
        connection.execute(statements[k]);
      } catch (const sqlengine::Error& e) {
        throw sqlengine::Error(e.code(), e.text() + " (" + files[k]->path + ")");
      }
    }
    if (own) connection.commit();
  } catch (...) {
    if (own) connection.rollback();
    throw;
  }
}

}  // namespace suite::database
