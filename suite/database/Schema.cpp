#include "suite/database/Schema.h"

#include <algorithm>

#include "platform/sqlengine/Engine.h"
#include "suite/database/Programs.h"
#include "suite/database/SchemaFiles.h"

namespace suite::database {

namespace {

std::string fileName(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Views read tables of every schema, so they come after all tables ("V_" scripts last).
bool isViewScript(const std::string& path) { return fileName(path).rfind("V_", 0) == 0; }

std::vector<const SchemaFile*> inLoadingOrder() {
  std::vector<const SchemaFile*> files;
  for (std::size_t i = 0; i < kSchemaFileCount; ++i) files.push_back(&kSchemaFiles[i]);
  std::stable_sort(files.begin(), files.end(), [](const SchemaFile* a, const SchemaFile* b) {
    return !isViewScript(a->path) && isViewScript(b->path);
  });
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
  const bool own = !connection.inTransaction();
  if (own) connection.startTransaction();
  try {
    for (const SchemaFile* f : inLoadingOrder()) {
      for (const std::string& statement : sqlengine::splitScript(f->text)) {
        try {
          connection.execute(statement);
        } catch (const sqlengine::Error& e) {
          throw sqlengine::Error(e.code(), e.text() + " (" + f->path + ")");
        }
      }
    }
    if (own) connection.commit();
  } catch (...) {
    if (own) connection.rollback();
    throw;
  }
}

}  // namespace suite::database
