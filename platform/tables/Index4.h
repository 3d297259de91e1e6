#pragma once
// Indexes and their tags. A table's index is a set of tags kept in a small file beside the
// table (the table's name with ".tix"): each tag's name, key expression, filter, uniqueness
// and order. The keys themselves are built from the table when first needed and kept up to
// date while the table is open, so they are never older than the records.

#include <memory>

#include "platform/tables/Data4.h"

namespace tw::tables {
struct IndexImpl;
struct Tag;
}  // namespace tw::tables

class Tag4;

class Index4 {
 public:
  Index4() = default;

  // Opens the index file of the table (name null: the one beside the table). 0, or e4index
  // when it is missing, unreadable or names fields the table does not have.
  int open(Data4& data, const char* name = nullptr);
  // Creates (or replaces) the index file with these tags; they are built on first use.
  int create(Data4& data, const char* name, const TAG4INFO* tags);
  int close();
  bool isValid() const;
  int reindex();
  Data4 data() const { return Data4(t_); }

  std::shared_ptr<tw::tables::IndexImpl> impl() const { return i_; }
  Index4(std::shared_ptr<tw::tables::TableImpl> t, std::shared_ptr<tw::tables::IndexImpl> i)
      : t_(std::move(t)), i_(std::move(i)) {}

 private:
  std::shared_ptr<tw::tables::TableImpl> t_;
  std::shared_ptr<tw::tables::IndexImpl> i_;
};

class Tag4 {
 public:
  Tag4() = default;
  Tag4(Data4& data, const char* name) { init(data, name); }

  // Binds a tag of any open index of the table by name (letter case ignored): 0, or
  // e4tagName (the handle is then not valid).
  int init(Data4& data, const char* name);
  bool isValid() const;

  const char* alias() const;
  const char* expr() const;
  const char* filter() const;
  int descending() const;
  // The uniqueness behaviour: 0 (duplicates kept), r4unique, r4uniqueContinue or e4unique.
  int unique() const;
  int unique(int value);

  tw::tables::Tag* impl() const;
  Tag4(std::shared_ptr<tw::tables::IndexImpl> i, tw::tables::Tag* tag) : i_(std::move(i)), tag_(tag) {}

 private:
  std::shared_ptr<tw::tables::IndexImpl> i_;
  tw::tables::Tag* tag_ = nullptr;
};
