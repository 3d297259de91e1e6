#pragma once
// The state of one open table shared by its handles (Data4, Field4, Index4, Tag4,
// Relate4set): the file, the record buffer and its disk image, the position and the tags.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/tables/Code4.h"
#include "platform/tables/Expr4.h"
#include "platform/tables/TableFile.h"
#include "platform/tables/TagKeys.h"

namespace tw::tables {

struct IndexImpl;

struct Tag {
  std::string name;  // upper case
  std::string exprText;
  std::string filterText;
  int unique = 0;  // 0, r4unique, r4uniqueContinue or e4unique
  bool descending = false;
  std::unique_ptr<Expr4> expr;
  std::unique_ptr<Expr4> filter;
  TagKeys keys;
  bool built = false;
  IndexImpl* index = nullptr;

  // Whether a record (buffer) belongs in the tag, and its key.
  bool member(const char* rec) const { return !filter || filter->isTrue(rec); }
};

struct IndexImpl {
  std::string path;
  bool open = true;
  std::vector<std::unique_ptr<Tag>> tags;
};

class TableImpl : public std::enable_shared_from_this<TableImpl> {
 public:
  explicit TableImpl(Code4& code) : code_(&code) {}

  int open(const std::string& path);
  int create(const std::string& path, const std::vector<FieldDef>& fields);
  int close();
  bool isOpen() const { return file_.isOpen(); }

  Code4& code() const { return *code_; }
  TableFile& file() { return file_; }
  const std::vector<FieldDef>& fields() const { return file_.fields(); }
  const std::string& alias() const { return alias_; }
  void setAlias(const std::string& a) { alias_ = a; }
  const std::string& realPath() const { return realPath_; }

  // Record buffer.
  char* record() { return rec_.data(); }
  const char* record() const { return rec_.data(); }
  void markChanged() { changed_ = true; }
  // A field whose last assignment could not be held (its bytes are asterisks, which every
  // reader takes for no value): a record holding one is never written. why empty: it holds
  // what it was given.
  void setUnfit(int field, const std::string& why);
  void clearUnfit() { unfit_.assign(fields().size(), std::string()); }
  bool changed() const { return changed_; }
  bool appending() const { return appending_; }

  // Positioning.
  int top();
  int bottom();
  int skip(long n);
  int go(long recNo);
  int seek(const char* key, std::size_t len);
  int seekNext(const char* key, std::size_t len);
  void setEof();
  bool eof() const { return eof_; }
  bool bof() const { return bof_; }
  long recNo() const { return static_cast<long>(recNo_); }
  long recCount() const { return static_cast<long>(file_.recordCount()); }
  long headerRecCount() const { return static_cast<long>(file_.headerRecordCount()); }
  long orderCount();
  int scanOrder(const std::function<bool(long)>& visit);
  // The place (from 0) of the current record in the selected tag's order: -1 when the table is
  // not on a record or the tag leaves it out, a negative error code when the tag cannot be built.
  long tagPlace();

  int appendStart();
  int append();
  int flushRecord();
  int flush();
  int refresh();
  int reindex();
  int lock();
  void unlock() { file_.unlock(); }

  // Tags.
  std::vector<std::shared_ptr<IndexImpl>>& indexes() { return indexes_; }
  Tag* selected() const { return selected_; }
  void select(Tag* tag) { selected_ = tag; }
  Tag* findTag(const std::string& name) const;
  int ensureBuilt();
  void removeIndex(IndexImpl* index);

  // Every change written to the file moves this on; a browse rebuilds its rows when it moved.
  std::uint64_t generation() const { return generation_; }

  // Reads every record once, in record order, in large blocks.
  template <class F>
  int forEachRecord(F&& visit);

  int error(int code, const std::string& text) { return code_->error(code, text); }

 private:
  int buildTags(const std::vector<Tag*>& tags);
  // 0, or e4value recorded with the first field that cannot hold its value.
  int checkUnfit();
  int readCurrent(std::uint32_t rec);
  int uniqueCheck(const std::vector<std::string>& newKeys, const std::vector<bool>& newIn,
                  const std::vector<std::string>* oldKeys, const std::vector<bool>* oldIn,
                  std::vector<bool>& skipInsert);
  std::vector<Tag*> builtTags() const;

  Code4* code_;
  TableFile file_;
  std::string alias_;
  std::string realPath_;
  std::vector<char> rec_;
  std::vector<char> disk_;
  std::vector<std::string> unfit_;  // per field
  std::uint32_t recNo_ = 0;
  bool eof_ = true;
  bool bof_ = true;
  bool changed_ = false;
  bool appending_ = false;
  std::vector<std::shared_ptr<IndexImpl>> indexes_;
  Tag* selected_ = nullptr;
  std::uint64_t generation_ = 0;
  // Where the last seek found its record in its tag (for tagPlace, while the tag is unchanged).
  struct SeekPlace {
    const Tag* tag = nullptr;
    std::uint64_t keys = 0;
    std::uint32_t rec = 0;
    std::size_t place = 0;
  } seekPlace_;
};

template <class F>
int TableImpl::forEachRecord(F&& visit) {
  const std::uint32_t count = file_.recordCount();
  const int recLen = file_.recordLength();
  const std::uint32_t block = static_cast<std::uint32_t>(std::max(1, (1 << 20) / recLen));
  // Only as large as the table needs, and not cleared first: every read fills what is visited.
  const std::uint32_t room = std::min(block, count);
  std::unique_ptr<char[]> buf(new char[static_cast<std::size_t>(room) * static_cast<std::size_t>(recLen)]);
  std::string err;
  for (std::uint32_t first = 1; first <= count; first += block) {
    std::uint32_t n = std::min(block, count - first + 1);
    if (int rc = file_.readMany(first, n, buf.get(), err)) return error(rc, err);
    for (std::uint32_t i = 0; i < n; ++i) visit(first + i, buf.get() + static_cast<std::size_t>(i) * recLen);
  }
  return 0;
}

}  // namespace tw::tables
