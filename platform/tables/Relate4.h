#pragma once
// A relation set: a browse over a table in its selected tag's order, or in the order of a
// sort expression, optionally limited by a query expression. Rows are numbered by the
// browse; moving to a row positions the table on that row's record, so its fields read the
// row. The row list is taken when the browse moves to its top or bottom and after the table
// changed; a browse that must follow deletions moves to its top again.

#include <cstdint>
#include <memory>

#include "platform/tables/Data4.h"

namespace tw::tables {
struct RelateImpl;
}

class Relate4set {
 public:
  Relate4set() = default;
  explicit Relate4set(Data4& master) { init(master); }

  int init(Data4& master);
  bool isValid() const;
  int free();

  // Backward skipping must be enabled before skip() with a negative count.
  int skipEnable(int on = 1);
  // Null or empty clears. An expression the engine cannot read is e4expr and leaves the
  // previous one in place.
  int querySet(const char* expression);
  int sortSet(const char* expression);

  int top();
  int bottom();
  int skip(long n = 1);
  int eof() const;
  int bof() const;
  long row() const;  // from 1; 0 before the first move
  long rowCount() const;
  // The row (from 1) that shows the master's current record, without moving the browse: 0
  // when no row does, a negative error code when the rows cannot be taken. In the order of the
  // master's tag (no sort, no query) the tag finds it; otherwise the first such call after the
  // rows were taken makes a table of every record's row, which later calls read.
  long rowOfCurrent();

  Data4 master() const;

  std::shared_ptr<tw::tables::RelateImpl> impl() const { return r_; }

 private:
  std::shared_ptr<tw::tables::RelateImpl> r_;
};

// Walks the tables of a relation set (the master first).
class Relate4iterator {
 public:
  explicit Relate4iterator(const Relate4set& set);
  bool isValid() const { return valid_; }
  // Moves to the next table of the set; false when there is none.
  bool next();
  Data4 data() const;

 private:
  Data4 master_;
  bool valid_ = false;
};
