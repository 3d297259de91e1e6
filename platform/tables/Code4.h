#pragma once
// The table engine's root object, its result codes and the descriptions of fields and tags
// given when a table is created.
//
// The engine keeps dBASE III tables (".dbf") that other programs read unchanged. Text is
// stored as bytes in the ANSI code page; converting to and from wide text is the caller's
// business. Tags (ordered keys over an index expression) are defined in a small side file
// beside the table and their keys are built in memory when first used or on reindex, so an
// index can never be stale after a crash and a table written by another program needs
// nothing but its tag definitions.
//
// Results follow the engine's convention: 0 (r4success) for success, positive r4 codes for
// expected outcomes (end of file, key not found, duplicate key, lock refused), negative e4
// codes for errors. Errors are also recorded in the Code4 (errorCode, errorText) for tracing;
// opening or creating a table or an index starts a fresh record, so after an open or a create
// errorCode and errorText describe that call's own result: 0 and no text for success, the
// code and its reason for a failure (unless errOpen/errCreate keep that failure out).
//
// Threads: one Code4 and everything opened through it belong to one thread.

#include <memory>
#include <string>
#include <vector>

class Data4;

// Expected outcomes.
inline constexpr int r4success = 0;
inline constexpr int r4after = 2;            // seek: positioned on the next greater key
inline constexpr int r4eof = 3;              // moved past the last record
inline constexpr int r4bof = 4;              // moved before the first record
inline constexpr int r4entry = 5;            // no record with that number
inline constexpr int r4unique = 20;          // a unique tag refused a duplicate key
inline constexpr int r4uniqueContinue = 25;  // duplicate keys are left out of the tag, the record is kept
inline constexpr int r4locked = 50;          // another user holds the lock
inline constexpr int r4noTag = 60;           // no tag of that name

// Errors.
inline constexpr int e4open = -60;        // the file cannot be opened
inline constexpr int e4create = -20;      // the file cannot be created (or exists and safety is on)
inline constexpr int e4read = -80;        // reading failed
inline constexpr int e4write = -90;       // writing failed: the change did not reach the file
inline constexpr int e4data = -200;       // the file is not a readable table (truncated or corrupt)
inline constexpr int e4fieldName = -210;  // no field of that name
inline constexpr int e4fieldType = -220;  // a field description is not valid
inline constexpr int e4value = -230;      // a field was given a value it cannot hold: the record is not written
inline constexpr int e4expr = -300;       // an index expression the engine does not understand
inline constexpr int e4index = -310;      // the tag file is missing, unreadable or does not fit the table
inline constexpr int e4tagName = -330;    // no tag of that name
inline constexpr int e4unique = -340;     // a duplicate key in a unique tag, treated as an error
inline constexpr int e4lock = -50;        // locking failed for another reason than a competing lock
inline constexpr int e4parm = -400;       // an argument out of range or a closed handle
inline constexpr int e4instance = -410;   // the file is already open in this engine
inline constexpr int e4relate = -420;     // the relation cannot do what was asked

// Field types.
inline constexpr int r4str = 'C';
inline constexpr int r4num = 'N';
inline constexpr int r4float = 'F';
inline constexpr int r4log = 'L';
inline constexpr int r4date = 'D';

// One field of a table to create. The list ends with an entry whose name is null.
struct FIELD4INFO {
  const char* name;
  int type;  // r4str, r4num, r4float, r4log, r4date
  unsigned short len;
  unsigned short dec;
};

// One tag of an index to create. The list ends with an entry whose name is null.
struct TAG4INFO {
  const char* name;
  const char* expression;
  const char* filter;  // null or empty: every record is in the tag
  int unique;          // 0, r4unique, r4uniqueContinue or e4unique
  int descending;      // 0 ascending, non-zero descending
};

namespace tw::tables {
class TableImpl;
}

class Code4 {
 public:
  Code4();
  ~Code4();
  Code4(const Code4&) = delete;
  Code4& operator=(const Code4&) = delete;

  // Closes every open table. Always r4success unless a pending record could not be written.
  int closeAll();
  // Closes everything and ends the engine's session (the object stays usable).
  int initUndo();

  // The open table known by this alias (letter case ignored); an invalid handle when none.
  Data4 data(const char* alias);

  // Options. A failing open, an unknown field or tag name and a failing create are always
  // reported by their result; these switches say whether they are also recorded as errors.
  int errOpen = 1;
  int errFieldName = 1;
  int errTagName = 1;
  int errCreate = 1;
  // Opening a table also opens its tag file when one exists.
  int autoOpen = 1;
  // Creating a table refuses to replace an existing file.
  int safety = 1;
  // Tables are opened for reading only.
  int readOnly = 0;
  // How many times a lock is tried (100 ms apart) before r4locked; at least one try.
  int lockAttempts = 20;

  // The last recorded error (0 after errorReset) and its description.
  int errorCode = 0;
  const std::string& errorText() const { return errorText_; }
  void errorReset() {
    errorCode = 0;
    errorText_.clear();
  }

  // Records an error; answers the code so callers can write "return code.error(...)".
  int error(int code, const std::string& text);

  // Engine internals: the list of open tables.
  void attach(const std::shared_ptr<tw::tables::TableImpl>& table);
  void detach(const tw::tables::TableImpl* table);
  std::shared_ptr<tw::tables::TableImpl> findOpen(const std::string& realPath) const;

 private:
  std::vector<std::shared_ptr<tw::tables::TableImpl>> open_;
  std::string errorText_;
};
