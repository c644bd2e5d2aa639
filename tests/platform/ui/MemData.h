#pragma once
// A dataset filled from rows in memory: what a query holds after fetching, without a database.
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

protected:
  void openCursor() override {
    std::vector<ColumnDef> defs;
    for (const auto& c : columns_) defs.push_back({c.name, c.type, c.size});
    defineColumns(defs);
    reserveRows(rows_.size());
    for (auto row : rows_) appendRow(row.data());
  }

private:
  std::vector<Column> columns_;
  std::vector<std::vector<Variant>> rows_;
};
