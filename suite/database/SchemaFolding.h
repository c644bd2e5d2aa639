#pragma once
// Column additions folded into their table's creation. SQLite reads the whole schema anew after
// every ALTER TABLE ... ADD COLUMN, and the scripts add thousands of columns, one by one, to tables
// made a few scripts before: that was nine tenths of the making of a fresh database.
#include <string>
#include <vector>

namespace suite::database {

// Puts each "ALTER TABLE t ADD (columns)" (bare, or guarded by a block that ignores its failure)
// into the "CREATE TABLE t (...)" before it, after its last column and before its constraints,
// where no statement between them names t (indexes, sequences and other tables' creations aside).
// A guarded addition of a column the table already has is dropped: its block would do nothing.
// Returns, per statement, whether it was folded away; the rest, run in order, make the same
// tables as all of them would.
std::vector<bool> foldColumnAdditions(std::vector<std::string>& statements);

}  // namespace suite::database
