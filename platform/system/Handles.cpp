#include "platform/system/Handles.h"

#include <atomic>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/system/KernelObject.h"
#include "platform/system/SystemError.h"

namespace tw::detail {
namespace {

struct HandleTable {
  std::mutex lock;
  std::unordered_map<std::uintptr_t, std::shared_ptr<KernelObject>> objects;
  // Handle values grow and are never reused, so a stale handle never reaches a newer object.
  std::uintptr_t next = 0x1000;
  // Counts the handles removed (changed under the lock): a thread's remembered look-up is good
  // only while no handle has gone since.
  std::atomic<std::uint64_t> removals{0};
};

// Each thread remembers its last look-up: a thread that takes one lock many times a second
// finds its handle without the table's lock. The object is held weakly, so a closed handle's
// object goes when the last real owner lets go.
// Set once the thread's remembered look-up is gone: the main thread's thread-local objects end
// before the program's static objects, whose destructors may still look handles up.
thread_local bool tLastGone = false;
struct LastLookup {
  std::uintptr_t handle = 0;
  std::uint64_t removals = 0;
  std::weak_ptr<KernelObject> object;
  ~LastLookup() { tLastGone = true; }
};
thread_local LastLookup tLast;

HandleTable& Table() {
  static auto* table = new HandleTable;  // outlives threads still closing handles at exit
  return *table;
}

}  // namespace

std::mutex& SyncMutex() {
  static auto* m = new std::mutex;
  return *m;
}

std::condition_variable& SyncChanged() {
  static auto* cv = new std::condition_variable;
  return *cv;
}

namespace {
std::vector<Waiter*>& Waiters() {
  static auto* waiters = new std::vector<Waiter*>;  // under SyncMutex()
  return *waiters;
}
}  // namespace

void NotifyChanged() {
  SyncChanged().notify_all();
  for (Waiter* w : Waiters()) w->cv->notify_one();
}

namespace {
// Set once the thread's own condition is gone: a wait from a later thread-exit destructor gets a
// condition of its own.
thread_local bool tConditionGone = false;
struct ThreadConditionHolder {
  std::shared_ptr<std::condition_variable> cv = std::make_shared<std::condition_variable>();
  ~ThreadConditionHolder() { tConditionGone = true; }
};
}  // namespace

std::shared_ptr<std::condition_variable> Waiter::ThreadCondition() {
  if (tConditionGone) return std::make_shared<std::condition_variable>();
  thread_local ThreadConditionHolder holder;
  return holder.cv;
}

void AddWaiterLocked(Waiter* waiter) { Waiters().push_back(waiter); }

void RemoveWaiterLocked(Waiter* waiter) {
  auto& all = Waiters();
  for (auto it = all.begin(); it != all.end(); ++it) {
    if (*it == waiter) {
      *it = all.back();
      all.pop_back();
      return;
    }
  }
}

Wakeups::~Wakeups() {
  for (auto& cv : kept_) cv->notify_one();
}

void Wakeups::Add(const std::shared_ptr<std::condition_variable>& cv) {
  for (auto& kept : kept_)
    if (kept == cv) return;
  if (kept_.size() < kKept) kept_.push_back(cv);
  else cv->notify_one();
}

void NotifyObjectLocked(const Waitable* object, Wakeups& wake) {
  for (Waiter* w : Waiters()) {
    for (DWORD i = 0; i < w->count; ++i) {
      if (w->objects[i] == object) {
        wake.Add(w->cv);
        break;
      }
    }
  }
}

void NotifyQueueLocked(DWORD tid, Wakeups& wake) {
  for (Waiter* w : Waiters())
    if (w->queue == tid) wake.Add(w->cv);
}

HANDLE AddHandle(std::shared_ptr<KernelObject> object) {
  auto& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  const std::uintptr_t value = t.next;
  t.next += 4;
  t.objects.emplace(value, std::move(object));
  return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> FindHandle(HANDLE handle) {
  auto& t = Table();
  const auto value = reinterpret_cast<std::uintptr_t>(handle);
  if (tLastGone) {
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.objects.find(value);
    return it == t.objects.end() ? nullptr : it->second;
  }
  if (value != 0 && tLast.handle == value && tLast.removals == t.removals.load(std::memory_order_acquire))
    if (auto object = tLast.object.lock()) return object;
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.objects.find(value);
  if (it == t.objects.end()) return nullptr;
  tLast.handle = value;
  tLast.removals = t.removals.load(std::memory_order_relaxed);
  tLast.object = it->second;
  return it->second;
}

bool RemoveHandle(HANDLE handle) {
  std::shared_ptr<KernelObject> doomed;  // destroyed outside the table's lock
  auto& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.objects.find(reinterpret_cast<std::uintptr_t>(handle));
  if (it == t.objects.end()) return false;
  doomed = std::move(it->second);
  t.objects.erase(it);
  t.removals.fetch_add(1, std::memory_order_release);
  return true;
}

}  // namespace tw::detail

BOOL CloseHandle(HANDLE handle) {
  if (auto object = tw::detail::FindHandle(handle)) object->OnClose();
  if (!tw::detail::RemoveHandle(handle)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
