#include "app/mapview/DoublePrecision.h"

#include <algorithm>
#include <array>
#include <memory>
#include <cstdio>
#include <cstring>
#include <string>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

#include "platform/graphics/db/KeyBlocks.h"

namespace {

struct DoublePointEntry {
  std::vector<double> arrays[4];
};

using EntryList = std::vector<DoublePointEntry>;

// Entries by kit key, one list a key (KeyBlocks.h); several entries may share a key (the first
// answers lookups). Other keys (none the kit makes) go to a map.
class EntryTable {
 public:
  EntryList* Find(HC_KEY key) {
    EntryList* l = key < 0 ? lists_.Slot(key, false) : Other(key);
    return l && !l->empty() ? l : nullptr;
  }
  // The list of a key, made when missing; Counted once it holds its first entry.
  EntryList& Get(HC_KEY key) {
    if (key >= 0) return other_[key];
    return *lists_.Slot(key, true);
  }
  void Counted(HC_KEY key) { lists_.Took(key); }
  // Takes a key's list out (empty when it had none).
  EntryList Take(HC_KEY key) {
    if (key >= 0) {
      auto it = other_.find(key);
      if (it == other_.end()) return {};
      EntryList l = std::move(it->second);
      other_.erase(it);
      return l;
    }
    EntryList* slot = lists_.Slot(key, false);
    if (!slot || slot->empty()) return {};
    EntryList l = std::move(*slot);
    *slot = EntryList();
    lists_.Freed(key);
    return l;
  }

 private:
  EntryList* Other(HC_KEY key) {
    auto it = other_.find(key);
    return it == other_.end() ? nullptr : &it->second;
  }
  gk::KeyBlocks<EntryList> lists_;
  std::unordered_map<HC_KEY, EntryList> other_;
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
    EntryList& list = s.entries.Get(key);
    list.push_back(std::move(e));
    if (list.size() == 1) s.entries.Counted(key);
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
  const EntryList gone = s.entries.Take(key);
  s.total -= static_cast<long>(gone.size());
}

// Forgets the entries of many keys under one hold of the lock. (Giving their memory back on
// another thread was tried: the two threads then contend for the allocator and it is slower.)
void dp_remove_many(const std::vector<HC_KEY>& keys) {
  Store& s = dp_store();
  std::lock_guard<std::mutex> g(s.lock);
  if (s.total == 0) return;
  for (HC_KEY key : keys) {
    const EntryList gone = s.entries.Take(key);
    s.total -= static_cast<long>(gone.size());
  }
}

bool dp_empty() {
  Store& s = dp_store();
  std::lock_guard<std::mutex> g(s.lock);
  return s.total == 0;
}

bool dp_copy(const double* src, std::size_t n, std::vector<double>& out) {
  if (!src) return true;
  try {
    out.assign(src, src + n);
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
  const bool ok = dp_copy(points, static_cast<std::size_t>(count) * 3, e.arrays[0]);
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
    auto& list = s.entries.Get(kit);
    if (list.empty()) {
      list.emplace_back();
      s.entries.Counted(kit);
      ++s.total;
    }
    auto& a = list.front().arrays[0];
    a.insert(a.end(), {x, y, z});
  } catch (const std::bad_alloc&) { dp_report_alloc_failure(3 * sizeof(double)); }
  return key;
}

HC_KEY dp_insert_marker(const char* segment, double x, double y, double z) {
  const HC_KEY key = HC_QKInsert_Marker(segment, x, y, z);
  if (key == 0) return key;
  DoublePointEntry e;
  const double p[3] = {x, y, z};
  if (dp_copy(p, 3, e.arrays[0])) dp_add(dp_original_key(key), std::move(e));
  return key;
}

HC_KEY dp_insert_circular_arc(const char* segment, const double* start, const double* middle, const double* end) {
  const double* pts[3] = {start, middle, end};
  HPoint f[3];
  DoublePointEntry e;
  bool ok = true;
  for (int i = 0; i < 3; ++i) {
    if (pts[i]) f[i] = ToFloat(pts[i]);
    ok = dp_copy(pts[i], 3, e.arrays[i]) && ok;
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
  const EntryList* list = s.entries.Find(kit);
  if (!list) return;
  const auto& a = list->front().arrays[0];
  std::copy(a.begin(), a.end(), points);
}

void dp_show_marker(HC_KEY key, double* x, double* y, double* z) {
  const HC_KEY kit = dp_original_key(key);
  Store& s = dp_store();
  std::lock_guard<std::mutex> g(s.lock);
  const EntryList* list = s.entries.Find(kit);
  if (!list || list->front().arrays[0].size() < 3) return;
  const auto& a = list->front().arrays[0];
  if (x) *x = a[0];
  if (y) *y = a[1];
  if (z) *z = a[2];
}

void dp_show_circular_arc(HC_KEY key, double* start, double* middle, double* end) {
  HC_Show_Circular_Arc(key, nullptr, nullptr, nullptr);
  const HC_KEY kit = dp_original_key(key);
  Store& s = dp_store();
  std::lock_guard<std::mutex> g(s.lock);
  const EntryList* list = s.entries.Find(kit);
  if (!list) return;
  double* outs[3] = {start, middle, end};
  for (int i = 0; i < 3; ++i) {
    const auto& a = list->front().arrays[i];
    if (outs[i] && a.size() >= 3) std::copy(a.begin(), a.begin() + 3, outs[i]);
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
  const EntryList* list = s.entries.Find(kit);
  return list ? static_cast<int>(list->size()) : 0;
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
  const EntryList* list = s.entries.Find(kit);
  if (!list) return;
  for (int i = 0; i < 4; ++i) counts[i] = static_cast<int>(list->front().arrays[i].size());
}
