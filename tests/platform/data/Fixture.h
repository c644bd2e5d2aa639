#pragma once
// An in-memory engine adopted by a "Data_Base" database, as the host hands it over.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/data/DBTables.h"
#include "platform/sqlengine/Engine.h"

class DataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    conn = sqlengine::Connection::open(":memory:");
    db = std::make_unique<TDatabase>();
    db->SetDatabaseName(QStringLiteral("Data_Base"));
    db->SetHandle(conn.get());
  }
  void TearDown() override { db.reset(); }

  void exec(const std::string& sql) { conn->execute(sql); }
  // First column of the first row, as text ("" for Null or no row).
  std::string scalar(const std::string& sql) {
    auto c = conn->query(sql);
    if (!c->next()) return {};
    return c->value(0).isNull() ? std::string() : c->value(0).asText();
  }

  std::unique_ptr<TQuery> query(const QString& sql, bool cached = false) {
    auto q = std::make_unique<TQuery>();
    q->SetDatabaseName(QStringLiteral("data_base"));
    q->SQL().Add(sql);
    q->SetCachedUpdates(cached);
    return q;
  }

  std::shared_ptr<sqlengine::Connection> conn;
  std::unique_ptr<TDatabase> db;
};
