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
    reserve(*this, rows_.size());
    for (auto row : rows_) put(*this, row);
  }

private:
  template <class D>
  static void reserve(D& ds, size_t n) {
    if constexpr (requires { ds.reserveRows(n); }) ds.reserveRows(n);
  }
  // Rows are handed over filled or filled in place, whichever the dataset offers.
  template <class D>
  static void put(D& ds, std::vector<Variant>& row) {
    if constexpr (requires { ds.appendRow(); }) {
      Variant* cells = ds.appendRow();
      for (size_t i = 0; i < row.size(); ++i) cells[i] = std::move(row[i]);
    } else {
      ds.appendRow(row.data());
    }
  }

  std::vector<Column> columns_;
  std::vector<std::vector<Variant>> rows_;
};
