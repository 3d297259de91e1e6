#include "platform/system/Handles.h"

#ifdef __linux__
#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <atomic>
#include <cstdint>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/system/KernelObject.h"
#include "platform/system/SystemError.h"

namespace tw::detail {

constinit thread_local LookupSlot* tLookupSlot = nullptr;
std::atomic<std::uint64_t> gHandleRemovals{0};
std::atomic<bool> gLightLookups{false};

namespace {

struct HandleTable {
  std::mutex lock;
  std::unordered_map<std::uintptr_t, std::shared_ptr<KernelObject>> objects;
  // Handle values grow and are never reused, so a stale handle never reaches a newer object.
  std::uintptr_t next = 0x1000;
  // Under the lock: the slots of running threads, and those free for the next thread.
  std::vector<LookupSlot*> slots;
  std::vector<LookupSlot*> freeSlots;
  const bool lightLookups = RegisterBarrier();

  static bool RegisterBarrier() {
#ifdef __linux__
    const bool registered = ::syscall(__NR_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
#else
    const bool registered = false;
#endif
    gLightLookups.store(registered, std::memory_order_relaxed);
    return registered;
  }
  // A closing thread: after it counted the removal, before it reads the busy marks.
  void ClosingBarrier() const {
#ifdef __linux__
    if (lightLookups && ::syscall(__NR_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0) == 0) return;
#endif
    // Not reached once registered (the command then cannot fail); the look-ups fence too.
    std::atomic_thread_fence(std::memory_order_seq_cst);
  }
};

HandleTable& Table() {
  static auto* table = new HandleTable;  // outlives threads still closing handles at exit
  return *table;
}

// Set once the thread's SlotOwner is gone: the main thread's thread-local objects end before the
// program's static objects, whose destructors may still look handles up.
constinit thread_local bool tLookupSlotGone = false;

// Gives the thread a slot at its first look-up in the table, and hands it back as it ends.
struct SlotOwner {
  SlotOwner() {
    auto& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    LookupSlot* slot = nullptr;
    if (!t.freeSlots.empty()) {
      slot = t.freeSlots.back();
      t.freeSlots.pop_back();
    } else {
      slot = new LookupSlot;
    }
    t.slots.push_back(slot);
    tLookupSlot = slot;
  }
  ~SlotOwner() {
    tLookupSlotGone = true;
    LookupSlot* slot = tLookupSlot;
    tLookupSlot = nullptr;
    std::shared_ptr<KernelObject> gone;  // let go of outside the table's lock
    auto& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    gone = std::move(slot->kept);
    slot->object.store(nullptr, std::memory_order_relaxed);
    slot->handle.store(0, std::memory_order_relaxed);
    for (auto& s : t.slots) {
      if (s == slot) {
        s = t.slots.back();
        t.slots.pop_back();
        break;
      }
    }
    t.freeSlots.push_back(slot);
  }
};

// The thread's slot (given here, not under the table's lock); null once its SlotOwner is gone.
LookupSlot* OwnSlot() {
  if (tLookupSlotGone) return nullptr;
  if (!tLookupSlot) {
    thread_local SlotOwner owner;
    (void)owner;
  }
  return tLookupSlot;
}

// With the table's lock held: the slot no longer remembers the handle.
void ClearSlot(LookupSlot* slot) {
  slot->kept.reset();
  slot->object.store(nullptr, std::memory_order_relaxed);
  slot->handle.store(0, std::memory_order_relaxed);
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

void HandleLookup::LookUpInTable(std::uintptr_t value) {
  LookupSlot* slot = OwnSlot();
  if (slot && slot->busy.load(std::memory_order_relaxed)) slot = nullptr;
  std::shared_ptr<KernelObject> previous;  // let go of outside the table's lock
  auto& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.objects.find(value);
  if (it == t.objects.end()) return;
  held_ = it->second;
  object_ = held_.get();
  if (slot) {
    previous = std::move(slot->kept);
    slot->kept = it->second;
    slot->object.store(object_, std::memory_order_relaxed);
    slot->handle.store(value, std::memory_order_relaxed);
    slot->removals.store(gHandleRemovals.load(std::memory_order_relaxed), std::memory_order_relaxed);
  }
}

std::shared_ptr<KernelObject> HandleLookup::Keep() {
  std::shared_ptr<KernelObject> kept = lent_ ? *lent_ : std::move(held_);
  lent_ = nullptr;
  EndLoan();
  return kept;
}

std::shared_ptr<KernelObject> FindHandle(HANDLE handle) { return HandleLookup(handle).Keep(); }

bool RemoveHandle(HANDLE handle) {
  std::shared_ptr<KernelObject> doomed;  // destroyed last, outside the table's lock
  const auto value = reinterpret_cast<std::uintptr_t>(handle);
  LookupSlot* own = OwnSlot();  // given (if need be) before the table's lock is taken
  auto& t = Table();
  // Slots of other threads that remember the handle with a look-up in flight.
  std::vector<LookupSlot*> lent;
  {
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.objects.find(value);
    if (it == t.objects.end()) return false;
    doomed = std::move(it->second);
    t.objects.erase(it);
    gHandleRemovals.fetch_add(1, std::memory_order_relaxed);
    t.ClosingBarrier();
    // Every look-up that starts from here on sees the removal and goes to the table. A slot
    // that remembers the handle is cleared at once unless a look-up of it is in flight.
    for (LookupSlot* slot : t.slots) {
      if (slot->handle.load(std::memory_order_relaxed) != value) continue;
      if (!slot->busy.load(std::memory_order_acquire)) ClearSlot(slot);
      else if (slot != own) lent.push_back(slot);
      // (this thread's own slot in use further up this thread is left to its next look-up)
    }
  }
  if (lent.empty()) return true;
  // The look-ups in flight hold no lock and never block; their slots are never freed.
  for (LookupSlot* slot : lent)
    while (slot->busy.load(std::memory_order_acquire)) std::this_thread::yield();
  std::lock_guard<std::mutex> guard(t.lock);
  for (LookupSlot* slot : lent)
    if (slot->handle.load(std::memory_order_relaxed) == value) ClearSlot(slot);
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
