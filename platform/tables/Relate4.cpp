#include "platform/tables/Relate4.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "platform/tables/TableImpl.h"

namespace tw::tables {

struct RelateImpl {
  std::shared_ptr<TableImpl> master;
  std::unique_ptr<Expr4> sort;
  std::unique_ptr<Expr4> query;
  bool skipBackward = false;
  std::vector<std::uint32_t> rows;
  std::size_t pos = 0;  // rows.size() at the end
  bool positioned = false;
  bool eof = true;
  bool bof = true;
  bool stale = true;
  std::uint64_t generation = 0;
  Tag* tag = nullptr;
  // rowOf[rec]: the row of the record (from 1), 0 for none; made on demand for the rows taken.
  std::vector<std::uint32_t> rowOf;

  bool valid() const { return master && master->isOpen(); }

  // Takes the rows: the master's order (its selected tag, else record order), limited by the
  // query and reordered by the sort expression (equal sort keys keep the master's order).
  int build() {
    if (int rc = master->flushRecord()) return rc;
    std::vector<std::uint32_t> base;
    Tag* t = master->selected();
    if (t) {
      if (int rc = master->ensureBuilt()) return rc;
      base.reserve(t->keys.size());
      for (std::size_t i = 0; i < t->keys.size(); ++i) base.push_back(t->keys.recAt(i));
    } else {
      base.resize(static_cast<std::size_t>(master->recCount()));
      std::iota(base.begin(), base.end(), 1u);
    }
    if (sort || query) {
      const std::size_t count = static_cast<std::size_t>(master->recCount());
      const std::size_t keyLen = sort ? sort->keyLen() : 0;
      std::vector<char> wanted(count + 1, 0);
      for (std::uint32_t r : base) wanted[r] = 1;
      std::string keys(sort ? (count + 1) * keyLen : 0, '\0');
      int rc = master->forEachRecord([&](std::uint32_t rec, const char* data) {
        if (!wanted[rec]) return;
        if (query && !query->isTrue(data)) {
          wanted[rec] = 0;
          return;
        }
        if (sort) sort->key(data, keys.data() + rec * keyLen);
      });
      if (rc) return rc;
      base.erase(std::remove_if(base.begin(), base.end(), [&](std::uint32_t r) { return !wanted[r]; }), base.end());
      if (sort) {
        const char* k = keys.data();
        std::stable_sort(base.begin(), base.end(), [&](std::uint32_t a, std::uint32_t b) {
          return std::memcmp(k + a * keyLen, k + b * keyLen, keyLen) < 0;
        });
      }
    }
    rows = std::move(base);
    rowOf.clear();
    generation = master->generation();
    tag = t;
    stale = false;
    return 0;
  }

  bool needsBuild() const { return stale || generation != master->generation() || tag != master->selected(); }

  int moveTo(std::size_t p) {
    pos = p;
    positioned = true;
    eof = bof = false;
    return master->go(static_cast<long>(rows[p]));
  }

  int toEnd() {
    pos = rows.size();
    positioned = true;
    eof = true;
    bof = rows.empty();
    master->setEof();
    return r4eof;
  }
};

}  // namespace tw::tables

using tw::tables::RelateImpl;

int Relate4set::init(Data4& master) {
  r_.reset();
  if (!master.isValid()) return e4parm;
  r_ = std::make_shared<RelateImpl>();
  r_->master = master.impl();
  return 0;
}

bool Relate4set::isValid() const { return r_ && r_->valid(); }

int Relate4set::free() {
  r_.reset();
  return 0;
}

int Relate4set::skipEnable(int on) {
  if (!isValid()) return e4parm;
  r_->skipBackward = on != 0;
  return 0;
}

namespace {

int SetExpr(RelateImpl& r, const char* text, std::unique_ptr<tw::tables::Expr4>& slot, bool condition) {
  if (!text || !*text) {
    slot.reset();
    r.stale = true;
    return 0;
  }
  std::string why;
  auto e = tw::tables::Expr4::compile(text, r.master->fields(), r.master->alias(), why);
  if (!e) return r.master->error(e4expr, why);
  if (condition && e->type() != tw::tables::Expr4::Type::Log)
    return r.master->error(e4expr, std::string("query \"") + text + "\" is not a condition");
  slot = std::move(e);
  r.stale = true;
  return 0;
}

}  // namespace

int Relate4set::querySet(const char* expression) {
  return isValid() ? SetExpr(*r_, expression, r_->query, true) : e4parm;
}

int Relate4set::sortSet(const char* expression) {
  return isValid() ? SetExpr(*r_, expression, r_->sort, false) : e4parm;
}

int Relate4set::top() {
  if (!isValid()) return e4parm;
  if (r_->needsBuild())
    if (int rc = r_->build()) return rc;
  if (r_->rows.empty()) return r_->toEnd();
  return r_->moveTo(0);
}

int Relate4set::bottom() {
  if (!isValid()) return e4parm;
  if (r_->needsBuild())
    if (int rc = r_->build()) return rc;
  if (r_->rows.empty()) return r_->toEnd();
  return r_->moveTo(r_->rows.size() - 1);
}

int Relate4set::skip(long n) {
  if (!isValid()) return e4parm;
  if (n < 0 && !r_->skipBackward) return r_->master->error(e4relate, "backward skipping is not enabled");
  if (!r_->positioned || r_->stale) {
    if (int rc = top()) return rc;
    if (n <= 0) return 0;
    --n;
  }
  long long target = static_cast<long long>(r_->pos) + n;
  if (target < 0) {
    if (r_->rows.empty()) return r_->toEnd();
    if (int rc = r_->moveTo(0)) return rc;
    r_->bof = true;
    return r4bof;
  }
  if (target >= static_cast<long long>(r_->rows.size())) return r_->toEnd();
  return r_->moveTo(static_cast<std::size_t>(target));
}

long Relate4set::rowOfCurrent() {
  if (!isValid()) return e4parm;
  RelateImpl& r = *r_;
  const long rec = r.master->recNo();
  if (r.master->eof() || rec <= 0) return 0;
  // Taking the rows reads the file, it does not move the master.
  if (r.needsBuild())
    if (int rc = r.build()) return rc;
  if (!r.sort && !r.query && r.tag && r.tag == r.master->selected()) {
    const long place = r.master->tagPlace();
    if (place < -1) return place;
    if (place < 0 || static_cast<std::size_t>(place) >= r.rows.size()) return 0;
    return r.rows[static_cast<std::size_t>(place)] == static_cast<std::uint32_t>(rec) ? place + 1 : 0;
  }
  if (r.rowOf.empty()) {
    r.rowOf.assign(static_cast<std::size_t>(r.master->recCount()) + 1, 0);
    for (std::size_t i = 0; i < r.rows.size(); ++i)
      if (r.rows[i] < r.rowOf.size()) r.rowOf[r.rows[i]] = static_cast<std::uint32_t>(i + 1);
  }
  const auto at = static_cast<std::size_t>(rec);
  return at < r.rowOf.size() ? static_cast<long>(r.rowOf[at]) : 0;
}

int Relate4set::eof() const { return isValid() ? r_->eof : 1; }
int Relate4set::bof() const { return isValid() ? r_->bof : 1; }
long Relate4set::row() const { return isValid() && r_->positioned && !r_->eof ? static_cast<long>(r_->pos) + 1 : 0; }
long Relate4set::rowCount() const { return isValid() ? static_cast<long>(r_->rows.size()) : 0; }
Data4 Relate4set::master() const { return isValid() ? Data4(r_->master) : Data4(); }

Relate4iterator::Relate4iterator(const Relate4set& set) : master_(set.master()), valid_(set.isValid()) {}

bool Relate4iterator::next() {
  // A set holds its master only; there is no further table to move to.
  valid_ = false;
  return false;
}

Data4 Relate4iterator::data() const { return valid_ ? master_ : Data4(); }
