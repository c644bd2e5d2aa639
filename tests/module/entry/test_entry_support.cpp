/*
 * Gives each test a database of its own and points boxes and modal forms at the fixture's
 * recorders, which TearDown unhooks again. Sync hands the connection over and then empties the
 * statement log, so a test sees what it sent itself. Helpers running set-up SQL switch the log off
 * meanwhile.
 */
#include "module/entry/test_entry_support.h"

#include "platform/rtl/DateTime.h"
#include "support/DemoCache.h"

namespace entrytest {


std::shared_ptr<sqlengine::Connection> NovoBanco() { return tavrotest::NewDatabase(); }

void ModuleTest::SetUp() {
  db = NovoBanco();
  ui::SetBoxService(&boxes);
  Application->SetModalRunner(&modals);
  db->setLogging(true);
}

void ModuleTest::TearDown() {
  LibExit();
  Application->SetModalRunner(nullptr);
  ui::SetBoxService(nullptr);
  SetClock(nullptr);
}

void ModuleTest::Sync() {
  DBSync(nullptr, db.get(), nullptr);
  db->clearLog();
}

void ModuleTest::FillDemo() {
  db->setLogging(false);
  tavrotest::FillDemo(*db);
  db->setLogging(true);
}

void ModuleTest::Exec(const std::string& sql, sqlengine::Binds binds) {
  db->setLogging(false);
  db->execute(sql, binds);
  db->setLogging(true);
}

sqlengine::Value ModuleTest::Scalar(const std::string& sql) {
  db->setLogging(false);
  sqlengine::Value v;
  {
    // Scoped so that the cursor is gone before the log resumes.
    auto cur = db->query(sql);
    if (cur->next()) v = cur->value(0);
  }
  db->setLogging(true);
  return v;
}

std::vector<std::string> ModuleTest::Statements() const {
  std::vector<std::string> out;
  for (const auto& e : db->log()) out.push_back(e.sql);
  return out;
}

}  // namespace entrytest
