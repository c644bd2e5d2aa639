#include "support/DemoCache.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string_view>

#include "DemoKey.h"
#include "platform/sqlengine/Copy.h"
#include "platform/sqlengine/Engine.h"
#include "platform/sqlengine/Links.h"
#include "suite/database/Database.h"
#include "suite/database/DemoData.h"
#include "suite/database/Programs.h"

namespace tavrotest {

namespace fs = std::filesystem;

namespace {

// Where a database stands just after it was made: any row or table written since moves
// these figures.
struct Footprint {
  long long changes = -1;
  long long schemaVersion = -1;
  bool operator==(const Footprint&) const = default;
};

Footprint footprintOf(sqlite3* db) {
  Footprint f;
  f.changes = sqlite3_total_changes64(db);
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "PRAGMA main.schema_version", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
    f.schemaVersion = sqlite3_column_int64(st, 0);
  sqlite3_finalize(st);
  return f;
}

// Holds the build tree's lock on the cache while one process makes it; the others wait.
class CacheLock {
 public:
  explicit CacheLock(const fs::path& path) : fd_(::open(path.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644)) {
    if (fd_ < 0 || ::flock(fd_, LOCK_EX) != 0) throw std::runtime_error("cannot lock " + path.string());
  }
  ~CacheLock() {
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
  }
  CacheLock(const CacheLock&) = delete;
  CacheLock& operator=(const CacheLock&) = delete;

 private:
  int fd_;
};

struct Cache {
  std::string schema;  // the schema and stored programs, no row
  std::string demo;    // and the demo installation
  // Of a database openDatabase has just made, and of a copy of `schema` NewDatabase opened.
  Footprint fresh, copied;
};

fs::path cacheDir() {
  if (const char* dir = std::getenv("TAVRO_DEMO_CACHE_DIR"); dir && *dir) return dir;
  return TAVRO_DEMO_CACHE_DIR;
}

std::shared_ptr<sqlengine::Connection> openCopy(const std::string& file) {
  auto db = sqlengine::openCopy(file);
  suite::database::registerPrograms(db->programs());
  return db;
}

// Each file is filled under a name of its own, then renamed: a reader never sees half of one.
void make(const Cache& c, const fs::path& footprints) {
  const auto part = [](const std::string& file) { return file + ".part"; };
  Footprint fresh;
  for (const std::string* file : {&c.schema, &c.demo}) {
    fs::remove(part(*file));
    auto db = suite::database::openDatabase(part(*file), true);
    fresh = footprintOf(db->handle());
    if (file == &c.demo) suite::database::fillDemo(*db);
  }
  fs::rename(part(c.schema), c.schema);
  const Footprint copied = footprintOf(openCopy(c.schema)->handle());
  {
    std::ofstream out(part(footprints.string()), std::ios::trunc);
    out << fresh.changes << ' ' << fresh.schemaVersion << ' ' << copied.changes << ' ' << copied.schemaVersion << '\n';
    if (!out.flush()) throw std::runtime_error("cannot write " + footprints.string());
  }
  fs::rename(part(footprints.string()), footprints);
  fs::rename(part(c.demo), c.demo);  // last: its presence says the others are there
  // The files of other sources are of no more use to this tree.
  for (const auto& e : fs::directory_iterator(footprints.parent_path())) {
    const std::string name = e.path().filename().string();
    if ((name.rfind("demo-", 0) == 0 || name.rfind("schema-", 0) == 0) && name.find(TAVRO_DEMO_KEY) == std::string::npos)
      fs::remove(e.path());
  }
}

const Cache& cache() {
  static const Cache c = [] {
    const fs::path dir = cacheDir();
    const std::string key = TAVRO_DEMO_KEY;
    Cache made{(dir / ("schema-" + key + ".db")).string(), (dir / ("demo-" + key + ".db")).string(), {}, {}};
    const fs::path footprints = dir / ("demo-" + key + ".fresh");
    if (!fs::exists(made.demo)) {
      fs::create_directories(dir);
      CacheLock lock(dir / "demo.lock");
      if (!fs::exists(made.demo)) make(made, footprints);
    }
    std::ifstream in(footprints);
    in >> made.fresh.changes >> made.fresh.schemaVersion >> made.copied.changes >> made.copied.schemaVersion;
    if (!in) throw std::runtime_error("cannot read " + footprints.string());
    return made;
  }();
  return c;
}

// The cached demo's bytes, read once per program: every copy into a database starts from them.
const std::string& demoImage() {
  static const std::string image = sqlengine::readImage(cache().demo);
  return image;
}

// TAVRO_DEMO_CACHE=0 fills every demo row by row, as a run without the cache would.
bool cacheWanted() {
  const char* v = std::getenv("TAVRO_DEMO_CACHE");
  return !v || std::string_view(v) != "0";
}

}  // namespace

const std::string& DemoCacheFile() { return cache().demo; }

void AttachMaster(sqlengine::Connection& db) {
  sqlengine::attachLink(db, "MASTER", ":memory:");
  sqlengine::copyIntoLink(db, "MASTER", cache().schema);
  suite::database::fillMasterDemo(db, "MASTER");
}

std::shared_ptr<sqlengine::Connection> NewDatabase() {
  if (!cacheWanted()) return suite::database::openDatabase(":memory:", true);
  return openCopy(cache().schema);
}

DemoFill FillDemo(sqlengine::Connection& db) {
  sqlite3* to = db.handle();
  if (!cacheWanted() || !to || db.inTransaction()) {
    suite::database::fillDemo(db);
    return DemoFill::RowByRow;
  }
  const Footprint now = footprintOf(to);
  if (now != cache().fresh && now != cache().copied) {
    suite::database::fillDemo(db);
    return DemoFill::RowByRow;
  }
  if (!sqlengine::loadImage(to, "main", demoImage())) {
    // A statement still reading holds the database: the rows go in one by one instead.
    suite::database::fillDemo(db);
    return DemoFill::RowByRow;
  }
  return DemoFill::Copied;
}

std::shared_ptr<sqlengine::Connection> DemoDatabase() {
  if (!cacheWanted()) {
    auto db = suite::database::openDatabase(":memory:", true);
    suite::database::fillDemo(*db);
    return db;
  }
  return openCopy(cache().demo);
}

std::shared_ptr<sqlengine::Connection> DemoDatabaseFile(const std::string& path) {
  fs::copy_file(cache().demo, path, fs::copy_options::overwrite_existing);
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
  return suite::database::openDatabase(path, false);
}

}  // namespace tavrotest
