/*
 * Holds one table's current record in memory, moves it through the file and keeps the index tags
 * in step with what is written. rec_ is the copy that gets edited and disk_ the copy as last read
 * or written; flushRecord derives old keys from disk_ and new ones from rec_ to correct the tags.
 * Moves flush pending edits first, then load a record through readCurrent or go blank through
 * setEof. Tags are filled from the file when an order is first needed, so code that uses tag order
 * calls flushRecord and then ensureBuilt. recNo_ is 0 before any positioning and the record count
 * plus one at the end.
 */
#include "platform/tables/TableImpl.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/tables/BuildRoom.h"

namespace tw::tables {

namespace {

// Cuts the directories and the last extension: "/data/a.b.dbf" gives "a.b". A name that only
// starts with a dot, such as ".dbf", is kept whole.
std::string BaseName(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

// Falls back to the path as given when it cannot be resolved. realpath needs an existing file, so
// callers use this after the open or create has succeeded.
std::string RealPath(const std::string& path) {
  char buf[PATH_MAX];
  if (::realpath(path.c_str(), buf)) return buf;
  return path;
}

}  // namespace

// The code is returned in any case; errOpen only decides whether it is also reported through
// error().
int TableImpl::open(const std::string& path) {
  std::string err;
  if (int rc = file_.open(path, code_->readOnly != 0, err)) {
    if (code_->errOpen) error(rc, err);
    return rc;
  }
  realPath_ = RealPath(path);
  alias_ = BaseName(path);
  // Both buffers get exactly one record's length here, and later reads copy that many bytes into
  // them without resizing.
  rec_.assign(static_cast<std::size_t>(file_.recordLength()), ' ');
  disk_ = rec_;
  clearUnfit();
  // No record is current yet. skip treats 0 as a sign to start from the top.
  recNo_ = 0;
  eof_ = bof_ = file_.recordCount() == 0;
  return 0;
}

// With safety off an existing file is replaced; otherwise creating over it fails.
int TableImpl::create(const std::string& path, const std::vector<FieldDef>& fields) {
  std::string err;
  if (int rc = file_.create(path, fields, code_->safety == 0, err)) {
    if (code_->errCreate) error(rc, err);
    return rc;
  }
  realPath_ = RealPath(path);
  alias_ = BaseName(path);
  rec_.assign(static_cast<std::size_t>(file_.recordLength()), ' ');
  disk_ = rec_;
  clearUnfit();
  recNo_ = 0;
  eof_ = bof_ = true;
  return 0;
}

// A failed flush does not keep the table open: closing goes on, and the flush's code is returned
// ahead of the one from closing the file.
int TableImpl::close() {
  if (!file_.isOpen()) return 0;
  int rc = flushRecord();
  std::string err;
  int crc = file_.close(err);
  if (crc) error(crc, err);
  for (auto& index : indexes_) index->open = false;
  indexes_.clear();
  // The selected tag belongs to one of the indexes just released, so the pointer must not outlive
  // them.
  selected_ = nullptr;
  appending_ = changed_ = false;
  code_->detach(this);
  return rc ? rc : crc;
}

// Ignores case. When two indexes hold a tag of the same name, the one in the earlier index wins.
// The tag stays owned by its index.
Tag* TableImpl::findTag(const std::string& name) const {
  for (const auto& index : indexes_)
    for (const auto& tag : index->tags)
      if (strcasecmp(tag->name.c_str(), name.c_str()) == 0) return tag.get();
  return nullptr;
}

void TableImpl::removeIndex(IndexImpl* index) {
  for (auto it = indexes_.begin(); it != indexes_.end(); ++it) {
    if (it->get() != index) continue;
    // Dropping the index that holds the selected tag puts the table back into record number order.
    if (selected_ && selected_->index == index) selected_ = nullptr;
    (*it)->open = false;
    indexes_.erase(it);
    return;
  }
}

// The order is by index, then by tag. uniqueCheck calls this again and matches its result by
// position with its callers' key lists, so no tag may be built or removed in between.
std::vector<Tag*> TableImpl::builtTags() const {
  std::vector<Tag*> out;
  for (const auto& index : indexes_)
    for (const auto& tag : index->tags)
      if (tag->built) out.push_back(tag.get());
  return out;
}

// Replaces both copies and forgets pending edits, so callers that want to keep edits must flush
// first.
int TableImpl::readCurrent(std::uint32_t rec) {
  std::string err;
  if (int rc = file_.read(rec, rec_.data(), err)) return error(rc, err);
  disk_ = rec_;
  clearUnfit();
  recNo_ = rec;
  eof_ = bof_ = false;
  changed_ = false;
  return 0;
}

// Records why a field's value cannot be stored. While the text is not empty, checkUnfit refuses to
// write the record; a negative field is ignored, and others must be below the field count.
void TableImpl::setUnfit(int field, const std::string& why) {
  if (field < 0) return;
  if (unfit_.size() != fields().size()) clearUnfit();
  unfit_[static_cast<std::size_t>(field)] = why;
}

int TableImpl::checkUnfit() {
  for (const std::string& why : unfit_)
    if (!why.empty()) return error(e4value, file_.path() + ": " + why + "; the record was not written");
  return 0;
}

// Moves to the blank record past the end: with 10 records recNo_ becomes 11. Pending edits and a
// started append are dropped. bof_ is set only for a table without records, so callers facing an
// empty tag set it themselves.
void TableImpl::setEof() {
  recNo_ = file_.recordCount() + 1;
  std::fill(rec_.begin(), rec_.end(), ' ');
  disk_ = rec_;
  clearUnfit();
  eof_ = true;
  bof_ = file_.recordCount() == 0;
  changed_ = false;
  appending_ = false;
}

// ---- writing ----

int TableImpl::uniqueCheck(const std::vector<std::string>& newKeys, const std::vector<bool>& newIn,
                           const std::vector<std::string>* oldKeys, const std::vector<bool>* oldIn,
                           std::vector<bool>& skipInsert) {
  std::vector<Tag*> tags = builtTags();
  skipInsert.assign(tags.size(), false);
  for (std::size_t i = 0; i < tags.size(); ++i) {
    Tag* t = tags[i];
    if (!t->unique || !newIn[i]) continue;
    // A record saved with its key unchanged would otherwise be refused as a duplicate of itself.
    bool sameAsBefore = oldKeys && (*oldIn)[i] && (*oldKeys)[i] == newKeys[i];
    if (sameAsBefore || !t->keys.containsKey(newKeys[i].data())) continue;
    // Here the record is still written; only its entry in this tag is left out.
    if (t->unique == r4uniqueContinue) {
      skipInsert[i] = true;
      continue;
    }
    std::string key = newKeys[i];
    while (!key.empty() && key.back() == ' ') key.pop_back();
    // e4unique is reported as an error, while r4unique is just returned. Either way the caller
    // stops before touching the file.
    if (t->unique == e4unique) return error(e4unique, "tag " + t->name + " already holds the key \"" + key + "\"");
    return r4unique;
  }
  return 0;
}

// Does nothing for an unchanged record, for one being appended (append writes that) or without a
// current record. Keys are checked first, then the file is written, then the tags are changed, so
// a refused or failed write leaves the tags matching the file. changed_ stays set on failure, and
// the next flush tries again.
int TableImpl::flushRecord() {
  if (!changed_ || appending_ || recNo_ < 1 || recNo_ > file_.recordCount()) return 0;
  if (int rc = checkUnfit()) return rc;
  // Tags not built yet need no update here, since building them later reads the record as written.
  std::vector<Tag*> tags = builtTags();
  std::vector<std::string> oldKeys(tags.size()), newKeys(tags.size());
  std::vector<bool> oldIn(tags.size()), newIn(tags.size());
  for (std::size_t i = 0; i < tags.size(); ++i) {
    Tag* t = tags[i];
    oldKeys[i].resize(t->keys.keyLen());
    newKeys[i].resize(t->keys.keyLen());
    oldIn[i] = t->member(disk_.data());
    newIn[i] = t->member(rec_.data());
    t->expr->key(disk_.data(), oldKeys[i].data());
    t->expr->key(rec_.data(), newKeys[i].data());
  }
  std::vector<bool> skipInsert;
  if (int rc = uniqueCheck(newKeys, newIn, &oldKeys, &oldIn, skipInsert)) return rc;
  std::string err;
  if (int rc = file_.write(recNo_, rec_.data(), err)) return error(rc, err);
  for (std::size_t i = 0; i < tags.size(); ++i) {
    Tag* t = tags[i];
    // Changing record 7 from ADAMS to BAKER removes the entry ADAMS/7 and adds BAKER/7. A record
    // that moves into or out of the tag's filter gets only one of the two steps.
    if (oldIn[i]) t->keys.erase(oldKeys[i].data(), recNo_);
    if (newIn[i] && !skipInsert[i]) t->keys.insert(newKeys[i].data(), recNo_);
  }
  disk_ = rec_;
  changed_ = false;
  ++generation_;
  return 0;
}

int TableImpl::flush() {
  if (!file_.isOpen()) return e4parm;
  if (int rc = flushRecord()) return rc;
  std::string err;
  if (int rc = file_.sync(err)) return error(rc, err);
  return 0;
}

// Rereads the current record without flushing, which throws away edits and a started append.
int TableImpl::refresh() {
  if (!file_.isOpen()) return e4parm;
  appending_ = false;
  if (recNo_ >= 1 && recNo_ <= file_.recordCount()) return readCurrent(recNo_);
  setEof();
  return 0;
}

int TableImpl::appendStart() {
  if (!file_.isOpen()) return e4parm;
  // Must come before appending_ is set, because flushRecord skips a record being appended and the
  // edits to the old one would be lost.
  if (int rc = flushRecord()) return rc;
  appending_ = true;
  // Only the deleted flag is reset: the new record starts with the contents of the current one, or
  // blank after setEof.
  rec_[0] = ' ';
  changed_ = true;
  return 0;
}

int TableImpl::append() {
  if (!file_.isOpen()) return e4parm;
  if (!appending_) return error(e4parm, "append without appendStart");
  if (int rc = checkUnfit()) return rc;
  // Tags are built before the record is added. Built afterwards, they would already hold the new
  // record and the insert below would enter it twice.
  if (int rc = ensureBuilt()) return rc;
  std::vector<Tag*> tags = builtTags();
  std::vector<std::string> keys(tags.size());
  std::vector<bool> in(tags.size());
  for (std::size_t i = 0; i < tags.size(); ++i) {
    keys[i].resize(tags[i]->keys.keyLen());
    in[i] = tags[i]->member(rec_.data());
    tags[i]->expr->key(rec_.data(), keys[i].data());
  }
  std::vector<bool> skipInsert;
  if (int rc = uniqueCheck(keys, in, nullptr, nullptr, skipInsert)) return rc;
  std::string err;
  if (int rc = file_.append(rec_.data(), err)) return error(rc, err);
  // The new record is the last one, so the grown count is its number.
  const std::uint32_t rec = file_.recordCount();
  for (std::size_t i = 0; i < tags.size(); ++i)
    if (in[i] && !skipInsert[i]) tags[i]->keys.insert(keys[i].data(), rec);
  disk_ = rec_;
  recNo_ = rec;
  eof_ = bof_ = false;
  changed_ = appending_ = false;
  ++generation_;
  return 0;
}

int TableImpl::lock() {
  if (!file_.isOpen()) return e4parm;
  std::string err;
  int rc = file_.lock(code_->lockAttempts, err);
  // Only negative codes are reported; others go back to the caller as they are.
  if (rc < 0) return error(rc, err);
  return rc;
}

// ---- tags ----

int TableImpl::buildTags(const std::vector<Tag*>& tags) {
  if (tags.empty()) return 0;
  const std::uint32_t count = file_.recordCount();
  // Room for every record's key and number is made once: each key is written in place as its
  // record is read, and the tag is built from there.
  struct Built {
    std::unique_ptr<BuildRoom> room;
    char* keys = nullptr;
    std::uint32_t* recs = nullptr;
    std::size_t used = 0;
  };
  std::vector<Built> built(tags.size());
  for (std::size_t i = 0; i < tags.size(); ++i) {
    // Rounds the key area up to a multiple of four so the record numbers behind it stay aligned: 3
    // records with 5-byte keys need 15 bytes, rounded to 16, and the numbers start at byte 16.
    const std::size_t keyBytes = (static_cast<std::size_t>(count) * tags[i]->expr->keyLen() + 3) / 4 * 4;
    Built& b = built[i];
    b.room = std::make_unique<BuildRoom>(keyBytes + static_cast<std::size_t>(count) * sizeof(std::uint32_t));
    b.keys = b.room->data();
    b.recs = reinterpret_cast<std::uint32_t*>(b.room->data() + keyBytes);
  }
  // One pass over the records serves all the tags being built.
  int rc = forEachRecord([&](std::uint32_t rec, const char* data) {
    for (std::size_t i = 0; i < tags.size(); ++i) {
      Tag* t = tags[i];
      if (!t->member(data)) continue;
      Built& b = built[i];
      // used grows only for records in the tag, so keys and numbers stay packed and paired by
      // position.
      t->expr->key(data, b.keys + b.used * t->expr->keyLen());
      b.recs[b.used++] = rec;
    }
  });
  // No tag has been reset yet, so a failed pass leaves the old keys in place.
  if (rc) return rc;
  int result = 0;
  for (std::size_t i = 0; i < tags.size(); ++i) {
    Tag* t = tags[i];
    t->keys.reset(t->expr->keyLen(), t->descending);
    std::size_t dropped = t->keys.build(built[i].keys, built[i].recs, built[i].used, t->unique != 0);
    // Frees this tag's room before the next tag is built, which keeps the peak memory down.
    built[i] = Built();
    // Set even when duplicates were dropped, so ensureBuilt does not build the tag again. The
    // first tag to report duplicates decides the result, and the remaining tags are still built.
    t->built = true;
    if (dropped > 0 && result == 0) {
      if (t->unique == r4unique) result = r4unique;
      else if (t->unique == e4unique) result = error(e4unique, "tag " + t->name + " meets duplicate keys");
    }
  }
  return result;
}

// Costs little once everything is built, since buildTags returns at once for an empty list.
int TableImpl::ensureBuilt() {
  std::vector<Tag*> todo;
  for (const auto& index : indexes_)
    for (const auto& tag : index->tags)
      if (!tag->built) todo.push_back(tag.get());
  int rc = buildTags(todo);
  // A duplicate left out of a unique tag is reported by reindex; using the tag is fine.
  return rc == r4unique ? 0 : rc;
}

// Rebuilds every tag, built or not, and unlike ensureBuilt passes r4unique on to the caller.
int TableImpl::reindex() {
  if (!file_.isOpen()) return e4parm;
  if (int rc = flushRecord()) return rc;
  std::vector<Tag*> all;
  for (const auto& index : indexes_)
    for (const auto& tag : index->tags) all.push_back(tag.get());
  return buildTags(all);
}

// ---- moving ----

long TableImpl::orderCount() {
  if (!file_.isOpen()) return e4parm;
  if (int rc = flushRecord()) return rc;
  if (!selected_) return recCount();
  if (int rc = ensureBuilt()) return rc;
  // Counts tag entries, not records: 10 records of which the tag leaves out 3 give 7.
  return static_cast<long>(selected_->keys.size());
}

// Gives the current record's place in the selected tag, counted from 0, or -1 when the tag leaves
// it out or no record is current.
long TableImpl::tagPlace() {
  if (!file_.isOpen() || !selected_) return e4parm;
  if (int rc = flushRecord()) return rc;
  if (int rc = ensureBuilt()) return rc;
  if (eof_ || recNo_ == 0) return -1;
  const TagKeys& keys = selected_->keys;
  // The place remembered by seek holds only while the tag, its keys and the current record are all
  // the same; otherwise the key is searched for.
  if (seekPlace_.tag == selected_ && seekPlace_.keys == keys.generation() && seekPlace_.rec == recNo_ &&
      seekPlace_.place < keys.size() && keys.recAt(seekPlace_.place) == recNo_)
    return static_cast<long>(seekPlace_.place);
  std::string key(keys.keyLen(), ' ');
  selected_->expr->key(disk_.data(), key.data());
  const std::size_t lb = keys.lowerBound(key.data(), recNo_);
  const bool member =
      lb < keys.size() && keys.recAt(lb) == recNo_ && std::memcmp(keys.keyAt(lb), key.data(), key.size()) == 0;
  return member ? static_cast<long>(lb) : -1;
}

// Visits records as forEachRecord delivers them, not in tag order, and passes each one's place in
// the order. If the tag lists records 3, 1, 2, then record 1 is visited with place 1, record 2
// with 2 and record 3 with 0.
int TableImpl::scanOrder(const std::function<bool(long)>& visit) {
  if (!file_.isOpen()) return e4parm;
  if (int rc = flushRecord()) return rc;
  appending_ = false;
  // place[rec]: the record's place in the tag plus one, 0 for a record the tag leaves out.
  std::vector<std::uint32_t> place;
  if (selected_) {
    if (int rc = ensureBuilt()) return rc;
    // One slot more than there are records, because record numbers start at 1.
    place.assign(static_cast<std::size_t>(file_.recordCount()) + 1, 0);
    const TagKeys& keys = selected_->keys;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      const std::uint32_t rec = keys.recAt(i);
      if (rec < place.size()) place[rec] = static_cast<std::uint32_t>(i + 1);
    }
  }
  bool stopped = false;
  int visitRc = 0;
  int rc = forEachRecord([&](std::uint32_t rec, const char* data) {
    // The callback cannot end the pass, so the remaining records are just passed over.
    if (stopped) return;
    const std::uint32_t at = selected_ ? place[rec] : rec;
    if (at == 0) return;
    std::memcpy(rec_.data(), data, rec_.size());
    disk_ = rec_;
    clearUnfit();
    recNo_ = rec;
    eof_ = bof_ = false;
    changed_ = false;
    if (!visit(static_cast<long>(at) - 1)) stopped = true;
    // Edits made by the visitor are saved before the next record overwrites rec_. Places were
    // taken before the pass and do not follow keys changed during it.
    if (changed_) {
      if (int frc = flushRecord()) {
        visitRc = frc;
        stopped = true;
      }
    }
  });
  if (rc) return rc;
  if (visitRc) return visitRc;
  // A full pass ends past the last record; a stopped one leaves the last visited record current.
  if (!stopped) setEof();
  return 0;
}

// A number out of range returns r4entry and leaves the current record in place, though edits are
// flushed and a started append is dropped.
int TableImpl::go(long n) {
  if (!file_.isOpen()) return e4parm;
  if (int rc = flushRecord()) return rc;
  appending_ = false;
  if (n < 1 || static_cast<unsigned long>(n) > file_.recordCount()) return r4entry;
  return readCurrent(static_cast<std::uint32_t>(n));
}

int TableImpl::top() {
  if (!file_.isOpen()) return e4parm;
  if (int rc = flushRecord()) return rc;
  if (selected_) {
    if (int rc = ensureBuilt()) return rc;
    if (selected_->keys.size() == 0) {
      setEof();
      // setEof leaves bof_ clear when the table has records but the tag is empty.
      bof_ = true;
      return r4eof;
    }
    return go(selected_->keys.recAt(0));
  }
  if (file_.recordCount() == 0) {
    setEof();
    bof_ = true;
    return r4eof;
  }
  return go(1);
}

int TableImpl::bottom() {
  if (!file_.isOpen()) return e4parm;
  if (int rc = flushRecord()) return rc;
  if (selected_) {
    if (int rc = ensureBuilt()) return rc;
    std::size_t n = selected_->keys.size();
    if (n == 0) {
      setEof();
      bof_ = true;
      return r4eof;
    }
    return go(selected_->keys.recAt(n - 1));
  }
  if (file_.recordCount() == 0) {
    setEof();
    bof_ = true;
    return r4eof;
  }
  return go(file_.recordCount());
}

int TableImpl::skip(long n) {
  if (!file_.isOpen()) return e4parm;
  if (int rc = flushRecord()) return rc;
  appending_ = false;
  if (recNo_ == 0) {
    // Not yet positioned: start from the top.
    if (int rc = top()) return rc;
    // Reaching the top counts as the first step: on a table just opened, skip(1) gives the first
    // record and skip(3) the third.
    if (n <= 0) return 0;
    --n;
  }
  if (n == 0) return 0;
  if (!selected_) {
    // The end counts as one past the last record, so skip(-1) from there gives the last one.
    long long target = static_cast<long long>(eof_ ? file_.recordCount() + 1 : recNo_) + n;
    if (target < 1) {
      if (int rc = go(1)) return rc;
      // Set after go, because readCurrent clears it.
      bof_ = true;
      return r4bof;
    }
    if (target > static_cast<long long>(file_.recordCount())) {
      setEof();
      return r4eof;
    }
    return go(static_cast<long>(target));
  }
  if (int rc = ensureBuilt()) return rc;
  const TagKeys& keys = selected_->keys;
  long long pos;
  bool member = false;
  if (eof_) {
    pos = static_cast<long long>(keys.size());
  } else {
    std::string key(keys.keyLen(), ' ');
    selected_->expr->key(disk_.data(), key.data());
    std::size_t lb = keys.lowerBound(key.data(), recNo_);
    member = lb < keys.size() && keys.recAt(lb) == recNo_ && std::memcmp(keys.keyAt(lb), key.data(), key.size()) == 0;
    pos = static_cast<long long>(lb);
  }
  // A record outside the tag (filtered out, or a duplicate left out) sits between two
  // entries: one step forward reaches the entry after it.
  long long target = (member || n < 0) ? pos + n : pos + n - 1;
  if (target < 0) {
    if (keys.size() == 0) {
      setEof();
      return r4bof;
    }
    if (int rc = go(keys.recAt(0))) return rc;
    bof_ = true;
    return r4bof;
  }
  if (target >= static_cast<long long>(keys.size())) {
    setEof();
    return r4eof;
  }
  return go(keys.recAt(static_cast<std::size_t>(target)));
}

// Looks for the first len bytes of a key. r4success means the entry reached starts with them,
// r4after that it is the next one in order, and r4eof that none follows.
int TableImpl::seek(const char* key, std::size_t len) {
  if (!file_.isOpen()) return e4parm;
  if (!selected_) return error(e4tagName, "seek without a selected tag");
  if (int rc = flushRecord()) return rc;
  appending_ = false;
  if (int rc = ensureBuilt()) return rc;
  const TagKeys& keys = selected_->keys;
  len = std::min(len, keys.keyLen());
  std::size_t pos = keys.seekPrefix(key, len);
  if (pos >= keys.size()) {
    setEof();
    return r4eof;
  }
  if (int rc = go(keys.recAt(pos))) return rc;
  // Stored after go, which sets recNo_; tagPlace can then answer without a search.
  seekPlace_ = {selected_, keys.generation(), recNo_, pos};
  return keys.comparePrefix(pos, key, len) == 0 ? r4success : r4after;
}

int TableImpl::seekNext(const char* key, std::size_t len) {
  if (!file_.isOpen()) return e4parm;
  if (!selected_) return error(e4tagName, "seek without a selected tag");
  if (int rc = flushRecord()) return rc;
  if (int rc = ensureBuilt()) return rc;
  const TagKeys& keys = selected_->keys;
  len = std::min(len, keys.keyLen());
  if (eof_ || recNo_ == 0) return seek(key, len);
  std::string cur(keys.keyLen(), ' ');
  selected_->expr->key(disk_.data(), cur.data());
  std::size_t pos = keys.lowerBound(cur.data(), recNo_);
  bool member = pos < keys.size() && keys.recAt(pos) == recNo_;
  // If the current record is outside the tag or does not match the key, the search starts over at
  // the first match.
  if (!member || std::memcmp(cur.data(), key, len) != 0) return seek(key, len);
  if (pos + 1 >= keys.size()) {
    setEof();
    return r4eof;
  }
  if (int rc = go(keys.recAt(pos + 1))) return rc;
  // The move happens even when the next entry no longer matches: from the last SMITH it lands on
  // STONE and returns r4after.
  return keys.comparePrefix(pos + 1, key, len) == 0 ? r4success : r4after;
}

}  // namespace tw::tables
