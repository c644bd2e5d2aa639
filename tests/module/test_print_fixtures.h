#pragma once
// Rows in memory and grids over them, for the listing, export and preview tests.
#include <QString>

#include <memory>
#include <ostream>
#include <vector>

#include "platform/data/DB.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/DBGrids.h"

#include "support/QStringPrint.h"

namespace printtest {

// A dataset whose rows go in through the public editing calls and are then settled, so they
// read as fetched rows.
class MemoryRows : public TDataSet {
public:
  using Column = ColumnDef;
  explicit MemoryRows(std::vector<ColumnDef> columns) : columns_(std::move(columns)) { SetCachedUpdates(true); }

  void Load(const std::vector<std::vector<Variant>>& rows) {
    Open();
    for (const auto& row : rows) {
      Append();
      for (size_t c = 0; c < row.size(); ++c) Fields()[int(c)]->SetValue(row[c]);
      Post();
    }
    CommitUpdates();
    First();
  }

protected:
  void openCursor() override { defineColumns(columns_); }

private:
  std::vector<ColumnDef> columns_;
};

// A grid on the dataset with the columns the dataset gives it.
struct GridOn {
  explicit GridOn(TDataSet* ds) {
    source.SetDataSet(ds);
    grid = std::make_unique<TDBGrid>(nullptr);
    grid->SetDataSource(&source);
  }
  TDataSource source;
  std::unique_ptr<TDBGrid> grid;
};

}  // namespace printtest
