#pragma once
// An open table: its record buffer, its position and the tag that orders it.
//
// Data4 is a handle: copies refer to the same open table, and closing through one closes it
// for all (the others then answer isValid() false). The record buffer holds the current
// record; assignments through Field4 change the buffer only, and the record is written when
// the table moves to another record, on flush() and on close(). A change a unique tag refuses
// is not written: the move or flush answers r4unique (or e4unique) and the buffer keeps the
// change until refreshRecord() discards it.
//
// Positions: with a tag selected, top/bottom/skip/seek follow the tag (so records the tag's
// filter leaves out are not reached); without one, record-number order including deleted
// records. go() reaches any record by its number.

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/tables/Code4.h"

class Tag4;
class Index4;
class Field4;
class Relate4set;

class Data4 {
 public:
  Data4() = default;
  Data4(Code4& code, const char* name) { open(code, name); }

  // Opens a table (".dbf" is added to a name without extension). 0 or an error code; the
  // handle is invalid after a failure and the reason is in code.errorText() (with code.errOpen on).
  int open(Code4& code, const char* name);
  // Creates a table with its fields and, when tags is not null, its index; the table is left
  // open with no tag selected. Refuses to replace an existing file while code.safety is on.
  int create(Code4& code, const char* name, const FIELD4INFO* fields, const TAG4INFO* tags = nullptr);
  // Writes a pending change and closes; 0 or the error of that write (the table closes anyway).
  int close();
  bool isValid() const;

  const char* alias() const;
  void alias(const char* name);
  const char* fileName() const;

  // Moving. Each first writes a pending change of the current record.
  int top();
  int bottom();
  int skip(long n = 1);
  int go(long recNo);
  int eof() const;
  int bof() const;
  long recNo() const;
  long recCount() const;
  // The records the table's header counts. More than recCount() when the file ends inside them
  // (cut short, or its header damaged): the records that are whole read, and every write is
  // refused with e4data, so the file is never shortened.
  long headerRecCount() const;
  // The records the current order reaches from top() to the end: the selected tag's entries,
  // or every record (deleted ones too) without a tag. Writes a pending change first; a
  // negative error code when the tag cannot be built.
  long orderCount();
  // Visits every record the current order reaches, in record order, reading the file in large
  // blocks instead of once a record: each in turn is the current record while visit(place)
  // runs, place being its place in the order (from 0 at top()). A change the visitor leaves
  // in the buffer is written before the next record. visit answers false to stop. Answers 0
  // (the table is then past its last record, as after a walk to the end) or the first error.
  int scanOrder(const std::function<bool(long place)>& visit);

  // Seeking on the selected tag. The key is compared over its own length, so a shorter key
  // finds the first record whose key begins with it. r4success on a match; r4after when
  // positioned on the next greater key; r4eof when there is none.
  int seek(const char* key);
  int seek(const char* key, int len);
  int seek(double value);
  // The next record with the same key after the current one (r4after when the next record's
  // key differs); like seek() when the current record does not match the key.
  int seekNext(const char* key);
  int seekNext(const char* key, int len);

  // Appending: appendStart keeps the buffer's contents as the new record's start, append
  // writes it as the last record.
  int appendStart();
  int append();
  // Blanks every field of the buffer (the deleted mark is kept).
  void blank();
  void deleteRec();
  void recall();
  int deleted() const;
  int changed() const;

  // Writes a pending change and forces the table to the disk. Any failure answers non-zero.
  int flush();
  // Writes a pending change of the current record (and its keys) without forcing the table to
  // the disk; a later flush() does that for every record written meanwhile.
  int flushRecord();
  // Discards a pending change (or a started append) by reading the record again from disk.
  int refreshRecord();
  // Rebuilds every tag: 0, r4unique when a unique tag met a duplicate key it had to leave out,
  // or an error.
  int reindex();

  // Whole-file lock against other programs: 0, r4locked or an error. Held until unlock() or close().
  int lockAll();
  int lockFile() { return lockAll(); }
  int unlock();

  // Order: a tag, by name, or none (record order).
  void select(const Tag4& tag);
  int select(const char* tagName);
  void select();
  Tag4 tagSelected() const;
  Index4 index(const char* name) const;

  int numFields() const;

  std::shared_ptr<tw::tables::TableImpl> impl() const { return t_; }
  explicit Data4(std::shared_ptr<tw::tables::TableImpl> t) : t_(std::move(t)) {}

 private:
  std::shared_ptr<tw::tables::TableImpl> t_;
};
