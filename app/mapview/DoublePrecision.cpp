#include "app/mapview/DoublePrecision.h"

#include <algorithm>
#include <array>
#include <memory>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

#include "platform/graphics/db/KeyBlocks.h"

namespace {

// One item's doubles: up to four arrays (a polyline's points; an arc's start, middle and end)
// one after the other in one block. Up to an arc's nine values the block lies inside the entry,
// so most items of a drawing cost no allocation of their own and forgetting them frees nothing
// one by one: the key table gives back whole blocks of entries.
class DoublePointEntry {
 public:
  DoublePointEntry() = default;
  DoublePointEntry(const DoublePointEntry&) = delete;
  DoublePointEntry& operator=(const DoublePointEntry&) = delete;
  DoublePointEntry(DoublePointEntry&& o) noexcept { Steal(o); }
  DoublePointEntry& operator=(DoublePointEntry&& o) noexcept {
    if (this != &o) {
      Release();
      Steal(o);
    }
    return *this;
  }
  ~DoublePointEntry() { Release(); }

  std::size_t Size(int i) const { return n_[i]; }
  const double* Data(int i) const {
    std::size_t at = 0;
    for (int j = 0; j < i; ++j) at += n_[j];
    return Base() + at;
  }
  // Appends n values to array i; every later array must still be empty. Throws bad_alloc.
  void Append(int i, const double* p, std::size_t n) {
    const std::size_t total = Total();
    if (total + n > Capacity()) {
      const std::size_t cap = std::max(total + n, 2 * Capacity());
      double* block = new double[cap];
      std::copy(Base(), Base() + total, block);
      if (cap_) delete[] heap_;
      heap_ = block;
      cap_ = static_cast<std::uint32_t>(cap);
    }
    std::copy(p, p + n, Base() + total);
    n_[i] += static_cast<std::uint32_t>(n);
  }
  // In use in the key table (a cell of the table may be empty).
  bool live = false;

 private:
  static constexpr std::uint32_t kInline = 9;
  std::size_t Total() const { return std::size_t{n_[0]} + n_[1] + n_[2] + n_[3]; }
  std::size_t Capacity() const { return cap_ ? cap_ : kInline; }
  double* Base() { return cap_ ? heap_ : inline_; }
  const double* Base() const { return cap_ ? heap_ : inline_; }
  void Release() {
    if (cap_) delete[] heap_;
    cap_ = 0;
  }
  void Steal(DoublePointEntry& o) {
    for (int i = 0; i < 4; ++i) n_[i] = o.n_[i];
    cap_ = o.cap_;
    live = o.live;
    if (cap_) heap_ = o.heap_;
    else std::copy(o.inline_, o.inline_ + Total(), inline_);
    o.cap_ = 0;
    for (auto& n : o.n_) n = 0;
    o.live = false;
  }
  std::uint32_t n_[4] = {0, 0, 0, 0};
  std::uint32_t cap_ = 0;  // 0: the values lie inside
  union {
    double inline_[kInline];
    double* heap_;
  };
};

// Entries by kit key, the first of each key in a cell of the key table (KeyBlocks.h). Several
// entries may share a key (the first answers lookups); the further ones, and entries of other
// keys (none the kit makes), go to maps.
class EntryTable {
 public:
  // The first entry of a key, or null.
  DoublePointEntry* Find(HC_KEY key) {
    if (key >= 0) {
      auto it = other_.find(key);
      return it == other_.end() || it->second.empty() ? nullptr : &it->second.front();
    }
    DoublePointEntry* e = cells_.Slot(key, false);
    return e && e->live ? e : nullptr;
  }
  int Count(HC_KEY key) {
    if (key >= 0) {
      auto it = other_.find(key);
      return it == other_.end() ? 0 : static_cast<int>(it->second.size());
    }
    if (!Find(key)) return 0;
    auto it = more_.find(key);
    return 1 + (it == more_.end() ? 0 : static_cast<int>(it->second.size()));
  }
  // Files an entry under a key, after any it has. Throws bad_alloc.
  DoublePointEntry& Add(HC_KEY key, DoublePointEntry&& e) {
    if (key >= 0) return other_[key].emplace_back(std::move(e));
    DoublePointEntry* cell = cells_.Slot(key, true);
    if (cell->live) return more_[key].emplace_back(std::move(e));
    *cell = std::move(e);
    cell->live = true;
    cells_.Took(key);
    return *cell;
  }
  // Forgets every entry of a key; answers how many there were.
  long Take(HC_KEY key) {
    if (key >= 0) {
      auto it = other_.find(key);
      if (it == other_.end()) return 0;
      const long n = static_cast<long>(it->second.size());
      other_.erase(it);
      return n;
    }
    DoublePointEntry* cell = cells_.Slot(key, false);
    if (!cell || !cell->live) return 0;
    long n = 1;
    *cell = DoublePointEntry();
    cells_.Freed(key);
    if (!more_.empty()) {
      auto it = more_.find(key);
      if (it != more_.end()) {
        n += static_cast<long>(it->second.size());
        more_.erase(it);
      }
    }
    return n;
  }

 private:
  gk::KeyBlocks<DoublePointEntry> cells_;
  std::unordered_map<HC_KEY, std::vector<DoublePointEntry>> more_;
  std::unordered_map<HC_KEY, std::vector<DoublePointEntry>> other_;
};

struct Store {
  std::mutex lock;
  EntryTable entries;
  long total = 0;
};

Store& dp_store() {
  static Store* store = new Store;  // lives for the process; items may be flushed at exit
  return *store;
}

void dp_report_alloc_failure(std::size_t bytes) {
  char line[96];
  std::snprintf(line, sizeof line, "Requested memory size: %zu bytes.", bytes);
  const char* msg[] = {"Memory allocation failed in double precision module. ", line};
  const char* stack[] = {"double precision module."};
  HC_Report_Error(2, 6, 3, 2, msg, 1, stack);
}

// Adds an entry; false (reported) when memory runs out.
bool dp_add(HC_KEY key, DoublePointEntry&& e) {
  Store& s = dp_store();
  try {
    std::lock_guard<std::mutex> g(s.lock);
    s.entries.Add(key, std::move(e));
    ++s.total;
  } catch (const std::bad_alloc&) {
    dp_report_alloc_failure(sizeof(DoublePointEntry));
    return false;
  }
  return true;
}

void dp_remove(HC_KEY key) {
  Store& s = dp_store();
  std::lock_guard<std::mutex> g(s.lock);
  s.total -= s.entries.Take(key);
}

// Forgets the entries of many keys under one hold of the lock. (Giving their memory back on
// another thread was tried: the two threads then contend for the allocator and it is slower.)
void dp_remove_many(const std::vector<HC_KEY>& keys) {
  Store& s = dp_store();
  std::lock_guard<std::mutex> g(s.lock);
  if (s.total == 0) return;
  for (HC_KEY key : keys) s.total -= s.entries.Take(key);
}

bool dp_empty() {
  Store& s = dp_store();
  std::lock_guard<std::mutex> g(s.lock);
  return s.total == 0;
}

bool dp_copy(const double* src, std::size_t n, DoublePointEntry& out, int array) {
  if (!src) return true;
  try {
    out.Append(array, src, n);
  } catch (const std::bad_alloc&) {
    dp_report_alloc_failure(n * sizeof(double));
    return false;
  }
  return true;
}

HPoint ToFloat(const double* p) {
  return {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
}

void ForgetItem(HC_KEY kit, const char* type) {
  if (std::string(type) == "segment") {
    HC_Open_Segment_By_Key(kit);
    dp_forget_segment_tree();
    HC_Close_Segment();
  } else {
    dp_remove(kit);
  }
}

}  // namespace

HC_KEY dp_original_key(HC_KEY key) {
  if (key < 0) return key;
  char scope[32] = "";
  HC_Show_Key_Status(key, scope);
  // The kit's own key (or no key at all) is its own original.
  if (std::strcmp(scope, "local") != 0) return key;
  const HC_KEY kit = HC_KRenumber_Key(key, -1, scope);
  if (kit == 0) return key;
  HC_Renumber_Key(kit, key, scope);
  return kit;
}

HC_KEY dp_insert_polyline(const char* segment, int count, const double* points) {
  if (count < 0) count = 0;
  std::vector<HPoint> floats;
  DoublePointEntry e;
  try {
    floats.reserve(static_cast<std::size_t>(count));
  } catch (const std::bad_alloc&) {
    dp_report_alloc_failure(static_cast<std::size_t>(count) * sizeof(HPoint));
    return HC_QKInsert_Polyline(segment, 0, nullptr);
  }
  for (int i = 0; i < count; ++i) floats.push_back(ToFloat(points + 3 * i));
  const bool ok = dp_copy(points, static_cast<std::size_t>(count) * 3, e, 0);
  const HC_KEY key = HC_QKInsert_Polyline(segment, count, floats.data());
  if (key != 0 && ok) dp_add(dp_original_key(key), std::move(e));
  return key;
}

HC_KEY dp_insert_ink(const char* segment, double x, double y, double z) {
  const HC_KEY key = HC_QKInsert_Ink(segment, static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
  if (key == 0) return key;
  const HC_KEY kit = dp_original_key(key);
  Store& s = dp_store();
  try {
    std::lock_guard<std::mutex> g(s.lock);
    DoublePointEntry* e = s.entries.Find(kit);
    if (!e) {
      e = &s.entries.Add(kit, DoublePointEntry());
      ++s.total;
    }
    const double p[3] = {x, y, z};
    e->Append(0, p, 3);
  } catch (const std::bad_alloc&) { dp_report_alloc_failure(3 * sizeof(double)); }
  return key;
}

HC_KEY dp_insert_marker(const char* segment, double x, double y, double z) {
  const HC_KEY key = HC_QKInsert_Marker(segment, x, y, z);
  if (key == 0) return key;
  DoublePointEntry e;
  const double p[3] = {x, y, z};
  if (dp_copy(p, 3, e, 0)) dp_add(dp_original_key(key), std::move(e));
  return key;
}

HC_KEY dp_insert_circular_arc(const char* segment, const double* start, const double* middle, const double* end) {
  const double* pts[3] = {start, middle, end};
  HPoint f[3];
  DoublePointEntry e;
  bool ok = true;
  for (int i = 0; i < 3; ++i) {
    if (pts[i]) f[i] = ToFloat(pts[i]);
    ok = dp_copy(pts[i], 3, e, i) && ok;
  }
  const HC_KEY key =
      HC_QKInsert_Circular_Arc(segment, start ? &f[0] : nullptr, middle ? &f[1] : nullptr, end ? &f[2] : nullptr);
  if (key != 0 && ok) dp_add(dp_original_key(key), std::move(e));
  return key;
}

void dp_show_polyline(HC_KEY key, int* count, double* points) {
  int n = 0;
  HC_Show_Polyline(key, &n, nullptr);
  if (count) *count = n;
  if (!points) return;
  const HC_KEY kit = dp_original_key(key);
  Store& s = dp_store();
  std::lock_guard<std::mutex> g(s.lock);
  const DoublePointEntry* e = s.entries.Find(kit);
  if (!e) return;
  std::copy(e->Data(0), e->Data(0) + e->Size(0), points);
}

void dp_show_marker(HC_KEY key, double* x, double* y, double* z) {
  const HC_KEY kit = dp_original_key(key);
  Store& s = dp_store();
  std::lock_guard<std::mutex> g(s.lock);
  const DoublePointEntry* e = s.entries.Find(kit);
  if (!e || e->Size(0) < 3) return;
  const double* a = e->Data(0);
  if (x) *x = a[0];
  if (y) *y = a[1];
  if (z) *z = a[2];
}

void dp_show_circular_arc(HC_KEY key, double* start, double* middle, double* end) {
  HC_Show_Circular_Arc(key, nullptr, nullptr, nullptr);
  const HC_KEY kit = dp_original_key(key);
  Store& s = dp_store();
  std::lock_guard<std::mutex> g(s.lock);
  const DoublePointEntry* e = s.entries.Find(kit);
  if (!e) return;
  double* outs[3] = {start, middle, end};
  for (int i = 0; i < 3; ++i) {
    if (outs[i] && e->Size(i) >= 3) std::copy(e->Data(i), e->Data(i) + 3, outs[i]);
  }
}

void dp_forget_segment_tree() {
  // The kit hands every geometry key of the tree over in one pass, and the store forgets them
  // under one hold of its lock (a drawing of a million items unloads in a fraction of a second).
  // The kit's keys are the store's keys: entries are filed under the original key.
  if (dp_empty()) return;
  std::vector<HC_KEY> keys;
  const long n = HC_Count_Tree_Geometry(".");
  if (n <= 0) return;
  try {
    keys.resize(static_cast<std::size_t>(n));
  } catch (const std::bad_alloc&) {
    dp_report_alloc_failure(static_cast<std::size_t>(n) * sizeof(HC_KEY));
    return;
  }
  keys.resize(static_cast<std::size_t>(HC_Show_Tree_Geometry_Keys(".", keys.data(), n)));
  dp_remove_many(keys);
}

void dp_flush_contents(const char* segment, const char* kinds) {
  // A segment that was never made (a marker set or a construction group never drawn) holds
  // nothing to flush; asking the kit to search it would only report it missing.
  if (!segment || !HC_QShow_Existence(segment, "self")) return;
  std::vector<HC_KEY> items, segments;
  HC_Begin_Contents_Search(segment, kinds);
  char type[64];
  HC_KEY key = 0;
  while (HC_Find_Contents(type, &key)) (std::strcmp(type, "segment") == 0 ? segments : items).push_back(key);
  HC_End_Contents_Search();
  for (HC_KEY& k : items) k = dp_original_key(k);
  dp_remove_many(items);
  for (HC_KEY k : segments) ForgetItem(dp_original_key(k), "segment");
  HC_Flush_Contents(segment, kinds);
}

void dp_delete_by_key(HC_KEY key) {
  const HC_KEY kit = dp_original_key(key);
  char type[64] = "";
  HC_Show_Key_Type(kit, type);
  ForgetItem(kit, type);
  HC_Delete_By_Key(kit);
}

void dp_delete_segment(const char* segment) {
  HC_KOpen_Segment(segment);
  dp_forget_segment_tree();
  HC_Close_Segment();
  HC_Delete_Segment(segment);
}

int dp_entry_count(HC_KEY key) {
  const HC_KEY kit = dp_original_key(key);
  Store& s = dp_store();
  std::lock_guard<std::mutex> g(s.lock);
  return s.entries.Count(kit);
}

long dp_total_entries() {
  Store& s = dp_store();
  std::lock_guard<std::mutex> g(s.lock);
  return s.total;
}

void dp_entry_counts(HC_KEY key, int counts[4]) {
  for (int i = 0; i < 4; ++i) counts[i] = -1;
  const HC_KEY kit = dp_original_key(key);
  Store& s = dp_store();
  std::lock_guard<std::mutex> g(s.lock);
  const DoublePointEntry* e = s.entries.Find(kit);
  if (!e) return;
  for (int i = 0; i < 4; ++i) counts[i] = static_cast<int>(e->Size(i));
}
