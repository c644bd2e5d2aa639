#pragma once
// A dataset filled from rows in memory: what a query holds after fetching, without a database.
// The rows go in through the public editing calls and are then settled, so they read as
// fetched rows.
#include "platform/data/DB.h"

#include <utility>
#include <vector>

class TMemData : public TDataSet {
public:
  struct Column {
    QString name;
    TFieldType type;
    int size = 0;
  };
  TMemData(std::vector<Column> columns, std::vector<std::vector<Variant>> rows)
      : columns_(std::move(columns)), rows_(std::move(rows)) {
    SetCachedUpdates(true);  // editable in memory
  }
  // Opens and loads the rows.
  void Load() {
    Open();
    for (const auto& row : rows_) {
      Append();
      for (size_t i = 0; i < row.size(); ++i) Fields()[int(i)]->SetValue(row[i]);
      Post();
    }
    CommitUpdates();
    First();
  }

protected:
  void openCursor() override {
    std::vector<ColumnDef> defs;
    for (const auto& c : columns_) defs.push_back({c.name, c.type, c.size});
    defineColumns(defs);
  }

private:
  std::vector<Column> columns_;
  std::vector<std::vector<Variant>> rows_;
};
