#pragma once
// Inside the system services only: the process-wide handle table and the one lock under which
// every waitable object (event, mutex, thread, process, thread queue) changes state. One lock
// for all of them keeps waits for several objects simple and free of lock-order problems; the
// program has a handful of threads, so it is never contended long. Each blocked thread sleeps on
// a condition of its own (Waiter), so a change wakes only the threads it concerns.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <typeinfo>
#include <vector>

#include "platform/framework/values/WinTypes.h"

namespace tw::detail {

class Waitable;

class KernelObject {
 public:
  // The kinds the quick paths of waits and releases tell apart. Read from the object itself,
  // beside the state they change: a type test reads three other places first (vtable, type
  // information, its name), which a conversion's arithmetic between two takes pushes out of
  // the cache.
  enum class Kind : std::uint8_t { kOther, kMutex };
  explicit KernelObject(Kind kind = Kind::kOther) : kind_(kind) {}
  virtual ~KernelObject() = default;
  Kind kind() const { return kind_; }
  // The object as a waitable one (null when it cannot be waited for); cheaper than a cast.
  virtual Waitable* AsWaitable() { return nullptr; }
  // The handle was closed; wake whoever is blocked on the object (it stays alive until they
  // let go of it).
  virtual void OnClose() {}

 private:
  const Kind kind_;
};

// Handles that ReadFile and WriteFile work on: files and serial ports.
class IoObject : public KernelObject {
 public:
  virtual bool Read(void* buffer, DWORD size, DWORD& done) = 0;
  virtual bool Write(const void* buffer, DWORD size, DWORD& done) = 0;
};

// State is read and changed only with SyncMutex() held; whoever changes it calls
// NotifyChanged() before unlocking.
class Waitable : public KernelObject {
 public:
  explicit Waitable(Kind kind = Kind::kOther) : KernelObject(kind) {}
  Waitable* AsWaitable() override { return this; }
  // Whether a wait by thread tid would be satisfied now.
  virtual bool Signaled(DWORD tid) const = 0;
  // Called when a wait by tid is satisfied (an auto-reset event resets, a mutex is taken).
  // Answers true when the object was abandoned by a thread that ended while owning it.
  virtual bool Acquire(DWORD tid) {
    (void)tid;
    return false;
  }
  // Without SyncMutex(): satisfies a wait by tid at once when the object allows it with no one
  // else waiting for it (a free mutex, a set event). Answers false when the wait has to take
  // the slow path; otherwise result is WAIT_OBJECT_0 or WAIT_ABANDONED_0.
  virtual bool TryQuickWait(DWORD tid, DWORD& result) {
    (void)tid;
    (void)result;
    return false;
  }
  // With SyncMutex() held: a wait registers (+1) and unregisters (-1) itself on the object
  // before it looks at the object's state. While a wait is registered, the object's state
  // changes only under SyncMutex(), so Signaled and Acquire under the lock are not raced.
  virtual void Watch(int delta) { (void)delta; }
};

std::mutex& SyncMutex();
// With SyncMutex() held: wakes every blocked thread (any change of state may concern it).
void NotifyChanged();
std::condition_variable& SyncChanged();

// A thread blocked in a wait for objects or for its message queue. It is woken by a change of
// one of its objects or a message for its queue, and by NotifyChanged; a change elsewhere
// leaves it asleep (with many threads each waiting on its own event, waking them all for every
// change costs each exchange several context switches). Registered, with SyncMutex() held,
// for as long as the wait lasts.
struct Waiter {
  // The thread's own condition, kept for the thread's life: a waker may still hold it after the
  // wait has ended (a late wake only makes the thread look again).
  std::shared_ptr<std::condition_variable> cv = ThreadCondition();
  const Waitable* const* objects = nullptr;
  DWORD count = 0;
  DWORD queue = 0;  // the thread whose queue is watched; 0 none

  static std::shared_ptr<std::condition_variable> ThreadCondition();
};
void AddWaiterLocked(Waiter* waiter);
void RemoveWaiterLocked(Waiter* waiter);

// The threads a change wakes, woken when this list ends, after SyncMutex() is released: a thread
// woken under the lock would run only to block on it again while its waker still holds it.
// Declare it before the lock so that it outlives the lock.
class Wakeups {
 public:
  Wakeups() = default;
  Wakeups(const Wakeups&) = delete;
  Wakeups& operator=(const Wakeups&) = delete;
  ~Wakeups();
  void Add(const std::shared_ptr<std::condition_variable>& cv);

 private:
  static constexpr size_t kKept = 8;  // more than this are woken at once, under the lock
  // Empty (nothing allocated, nothing to clear) unless a change concerns a waiter.
  std::vector<std::shared_ptr<std::condition_variable>> kept_;
};

// With SyncMutex() held: the waiters of one object, or of one thread's queue, are added to wake.
void NotifyObjectLocked(const Waitable* object, Wakeups& wake);
void NotifyQueueLocked(DWORD tid, Wakeups& wake);

HANDLE AddHandle(std::shared_ptr<KernelObject> object);
std::shared_ptr<KernelObject> FindHandle(HANDLE handle);

// A thread's remembered look-up: a thread that takes one lock many times a second finds its
// handle without the table's lock and without counting a reference. The slot holds the object
// of a handle that is open; while the thread uses it, the slot is marked busy. Closing a handle
// waits until the slots that remember it are not busy and clears them, so an object still goes
// when its last handle closes (and no one else holds it), and never while a look-up uses it.
// Slots are made once and never freed (a slot of a thread that ended is handed to the next
// thread), so that a closing thread may wait on one without the table's lock.
struct LookupSlot {
  // Written by the owning thread only.
  std::atomic<bool> busy{false};
  // Changed under the table's lock; read by the owning thread without it.
  std::atomic<std::uintptr_t> handle{0};
  std::atomic<std::uint64_t> removals{0};
  // Changed under the table's lock (by a closing thread only while the slot is not busy); read
  // without it by the owning thread while busy, when its removals are still the table's.
  std::atomic<KernelObject*> object{nullptr};
  std::shared_ptr<KernelObject> kept;  // the slot's reference to object
};
// These three belong to the handle table of the module they are linked into (hidden), as the
// table itself does: a test program that also loads the tools library holds two tables, and
// neither may read the other's look-ups.
// The thread's slot from its first look-up in the table until it ends (trivial, so that the
// thread reaches it without a guard); null before.
[[gnu::visibility("hidden")]] extern constinit thread_local LookupSlot* tLookupSlot;
// Counts the handles removed (changed under the table's lock): a thread's remembered look-up is
// good only while no handle has gone since.
[[gnu::visibility("hidden")]] extern std::atomic<std::uint64_t> gHandleRemovals;
// A busy mark and a removal are ordered against each other by a barrier on both sides. Once the
// process is registered for membarrier, the closing side's barrier reaches every running thread
// of the process, and a look-up needs no fence of its own (only the compiler's).
[[gnu::visibility("hidden")]] extern std::atomic<bool> gLightLookups;

// The object of a handle for as long as the look-up lives, most often without counting a
// reference: the thread's last look-up is lent from its slot, and closing the handle on another
// thread waits until the loan ends. For the quick paths of waits and releases: while it lives,
// the thread never blocks (Keep() first gives a reference that may). The lent case is inline,
// so that a quick wait or release calls nothing to find its object.
class HandleLookup {
 public:
  [[gnu::always_inline]] explicit HandleLookup(HANDLE handle) {
    const auto value = reinterpret_cast<std::uintptr_t>(handle);
    LookupSlot* slot = tLookupSlot;
    // A look-up inside another on the same thread is not lent (it goes to the table).
    if (value != 0 && slot && !slot->busy.load(std::memory_order_relaxed)) {
      slot->busy.store(true, std::memory_order_relaxed);
      // After the busy mark, before the removals are read.
      if (gLightLookups.load(std::memory_order_relaxed)) std::atomic_signal_fence(std::memory_order_seq_cst);
      else std::atomic_thread_fence(std::memory_order_seq_cst);
      if (slot->handle.load(std::memory_order_relaxed) == value &&
          slot->removals.load(std::memory_order_relaxed) == gHandleRemovals.load(std::memory_order_relaxed)) {
        object_ = slot->object.load(std::memory_order_relaxed);
        lent_ = &slot->kept;
        busy_ = &slot->busy;
        return;
      }
      slot->busy.store(false, std::memory_order_release);
    }
    LookUpInTable(value);
  }
  ~HandleLookup() { EndLoan(); }
  HandleLookup(const HandleLookup&) = delete;
  HandleLookup& operator=(const HandleLookup&) = delete;
  // Null when the handle is not open.
  KernelObject* get() const { return object_; }
  // A reference to the object that outlives the look-up, which ends here.
  std::shared_ptr<KernelObject> Keep();

 private:
  void LookUpInTable(std::uintptr_t value);
  void EndLoan() {
    if (busy_) busy_->store(false, std::memory_order_release);
    busy_ = nullptr;
  }
  KernelObject* object_ = nullptr;
  std::shared_ptr<KernelObject> held_;                   // the object when it is not lent
  const std::shared_ptr<KernelObject>* lent_ = nullptr;  // the slot's object when it is
  std::atomic<bool>* busy_ = nullptr;                    // the slot's mark while lent
};
bool RemoveHandle(HANDLE handle);

template <class T>
std::shared_ptr<T> FindHandleAs(HANDLE handle) {
  std::shared_ptr<KernelObject> object = FindHandle(handle);
  // An object of exactly the type asked for (the usual case) needs no search of its bases.
  if (object && typeid(*object) == typeid(T)) return std::static_pointer_cast<T>(std::move(object));
  return std::dynamic_pointer_cast<T>(std::move(object));
}

inline std::shared_ptr<Waitable> FindWaitable(HANDLE handle) {
  std::shared_ptr<KernelObject> object = FindHandle(handle);
  Waitable* w = object ? object->AsWaitable() : nullptr;
  return w ? std::shared_ptr<Waitable>(std::move(object), w) : nullptr;
}

// The calling thread's id as the thread services hand it out (see Threads.h); 0 until first
// asked. Trivially destructible, so it can still be read by other thread-exit clean-ups.
extern constinit thread_local DWORD tThreadId;
DWORD FirstCurrentThreadId();
inline DWORD CurrentThreadId() {
  const DWORD id = tThreadId;
  return id != 0 ? id : FirstCurrentThreadId();
}

// With SyncMutex() held: releases the mutexes the calling thread (tid) still owns, so the
// next waiter gets them as abandoned. Called as a thread ends.
void AbandonOwnedMutexesLocked(DWORD tid);

// With SyncMutex() held: whether thread tid's queue holds a message.
bool QueueHasMessagesLocked(DWORD tid);

}  // namespace tw::detail
