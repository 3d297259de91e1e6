#pragma once
// One field of an open table's record buffer. A handle: it stays bound to its table, and a
// handle whose table was closed (or that was never bound) is not valid and reads as empty.
//
// Assigning writes into the record buffer only (see Data4). Text is 8-bit: callers convert.

#include <string>

#include "platform/tables/Data4.h"
#include "platform/tables/Str4.h"

class Field4 : public Str4 {
 public:
  Field4() = default;
  Field4(Data4& data, const char* name) { init(data, name); }
  Field4(Data4& data, int number) { init(data, number); }

  // Binds by name (letter case ignored) or by number (from 1). 0, or e4fieldName when the table
  // has no such field; the handle is then not valid.
  int init(Data4& data, const char* name);
  int init(Data4& data, int number);
  bool isValid() const;

  const char* name() const;
  int type() const;
  int decimals() const;
  Data4 data() const;

  // The raw bytes of the field in the buffer (len() of them, blank-padded, not terminated);
  // len() is the field's width.
  const char* ptr() const override;
  std::size_t len() const override;

  // Text: character fields take it left-aligned and blank-padded (cut at the width); numeric
  // fields take it right-aligned. Non-zero when the text did not fit.
  int assign(const char* text);
  int assign(const char* text, std::size_t n);
  // Numbers with the field's decimals, right-aligned; fewer decimals when the value needs the
  // room. Non-zero (and asterisks in the field) when it cannot be held at all: not finite, or
  // a whole part wider than the field. Such a field (or numeric text too wide for its field)
  // keeps the record from being written: append, flush and moves answer e4value naming the
  // field until the field gets a value it can hold, blank() or refreshRecord().
  int assignDouble(double value);
  int assignLong(long value);
  void assignLogical(bool value);

  double getDouble() const;
  long getLong() const;
  bool getLogical() const;
  bool isBlank() const;

 private:
  std::shared_ptr<tw::tables::TableImpl> t_;
  int index_ = -1;
};
