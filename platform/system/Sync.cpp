#include "platform/system/Sync.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/system/DevicePath.h"
#include "platform/system/KernelObject.h"
#include "platform/system/SystemError.h"
#include "platform/system/TextCodec.h"

namespace tw::detail {
namespace {

// The state of an event or a mutex in one word, so that a quick take or release and the
// registration of a wait are ordered against each other: the low half is the state (an event's
// signal, a mutex's owner), the high half counts the waits registered on the object. A quick
// path changes the word only while no wait is registered; otherwise every change goes under
// SyncMutex() and wakes the waits it concerns.
constexpr std::uint64_t kWatcher = std::uint64_t{1} << 32;
constexpr std::uint64_t kStateMask = kWatcher - 1;

class EventObject : public Waitable {
 public:
  EventObject(bool manual, bool signaled) : manual_(manual), word_(signaled ? 1 : 0) {}
  bool Signaled(DWORD) const override { return (word_.load(std::memory_order_acquire) & 1) != 0; }
  bool Acquire(DWORD) override {
    if (!manual_) word_.fetch_and(~std::uint64_t{1}, std::memory_order_acq_rel);
    return false;
  }
  bool TryQuickWait(DWORD, DWORD& result) override {
    result = WAIT_OBJECT_0;
    if (manual_) return (word_.load(std::memory_order_acquire) & 1) != 0;
    std::uint64_t expected = 1;  // set, and no wait registered
    return word_.compare_exchange_strong(expected, 0, std::memory_order_acquire, std::memory_order_relaxed);
  }
  void Watch(int delta) override {
    if (delta > 0) word_.fetch_add(kWatcher, std::memory_order_acq_rel);
    else word_.fetch_sub(kWatcher, std::memory_order_acq_rel);
  }
  // With SyncMutex() held.
  void Set(bool on) {
    if (on) word_.fetch_or(1, std::memory_order_acq_rel);
    else word_.fetch_and(~std::uint64_t{1}, std::memory_order_acq_rel);
  }

 private:
  const bool manual_;
  std::atomic<std::uint64_t> word_;
};

class MutexObject;

// The mutexes a thread owns, so that they are released when the thread ends. A mutex the
// thread let go of may stay on the list (its owner is checked when the thread ends), so that a
// thread taking the same few mutexes over and over does not add and remove them each time.
struct OwnedMutex {
  const MutexObject* object;  // only compared, never followed: the weak pointer says if it lives
  std::weak_ptr<MutexObject> weak;
};
struct OwnedMutexes {
  std::vector<OwnedMutex> list;
  // Names the list from the first mutex put on it until it is cleared (0: not yet named): a
  // mutex that carries the name is on the list, and taking it again need not look.
  std::uint64_t name = 0;
  ~OwnedMutexes();
};
std::atomic<std::uint64_t> gOwnedListNames{0};
thread_local OwnedMutexes tOwned;
// Set when this thread's list is gone: the main thread's thread-local objects end before the
// program's static objects, whose destructors may still take and release mutexes.
thread_local bool tOwnedGone = false;
// Mutexes let go of stay on a thread's list while it is no longer than this.
constexpr size_t kOwnedKept = 8;

// The owner's id is the low half of the word (0: free). The count of recursive takes and the
// abandoned mark are changed only by the owning thread; taking the word hands them over.
class MutexObject final : public Waitable, public std::enable_shared_from_this<MutexObject> {
 public:
  enum class Release { kNotOwner, kDone, kWake };

  MutexObject() : Waitable(Kind::kMutex) {}
  ~MutexObject() override {
    if (lockFd_ >= 0) ::close(lockFd_);  // lets other programs create the name again
  }
  bool Signaled(DWORD tid) const override {
    const DWORD owner = Owner();
    return owner == 0 || owner == tid;
  }
  // With SyncMutex() held and a wait registered on the mutex (nothing takes it meanwhile).
  bool Acquire(DWORD tid) override {
    if (Owner() == tid) {
      ++count_;
      return false;
    }
    word_.fetch_add(tid, std::memory_order_acq_rel);  // owner 0 -> tid
    return Taken();
  }
  bool TryQuickWait(DWORD tid, DWORD& result) override {
    const std::uint64_t word = word_.load(std::memory_order_relaxed);
    if (static_cast<DWORD>(word & kStateMask) == tid) {  // only the owner sees its own id here
      ++count_;
      result = WAIT_OBJECT_0;
      return true;
    }
    std::uint64_t expected = 0;  // free, and no wait registered
    if (word != 0 ||
        !word_.compare_exchange_strong(expected, tid, std::memory_order_acquire, std::memory_order_relaxed))
      return false;
    result = Taken() ? WAIT_ABANDONED_0 : WAIT_OBJECT_0;
    return true;
  }
  void Watch(int delta) override {
    if (delta > 0) word_.fetch_add(kWatcher, std::memory_order_acq_rel);
    else word_.fetch_sub(kWatcher, std::memory_order_acq_rel);
  }
  // Without SyncMutex(): lets go once. kWake: the mutex is free only after ReleaseWaitedLocked.
  Release ReleaseQuick(DWORD tid) {
    // Only the owner sees its own id here (and only it changes the word from it).
    if (tid == 0 || static_cast<DWORD>(word_.load(std::memory_order_relaxed) & kStateMask) != tid)
      return Release::kNotOwner;
    if (count_ > 1) {
      --count_;
      return Release::kDone;
    }
    count_ = 0;
    Forget();
    std::uint64_t expected = tid;  // no wait registered
    if (word_.compare_exchange_strong(expected, 0, std::memory_order_release, std::memory_order_relaxed))
      return Release::kDone;
    return Release::kWake;
  }
  // With SyncMutex() held, after ReleaseQuick answered kWake.
  void ReleaseWaitedLocked(DWORD tid) { word_.fetch_sub(tid, std::memory_order_acq_rel); }
  // With SyncMutex() held, on the thread tid as it ends.
  void Abandon(DWORD tid) {
    if (Owner() != tid || tid == 0) return;
    count_ = 0;
    listedIn_ = 0;
    abandoned_.store(true, std::memory_order_relaxed);
    word_.fetch_sub(tid, std::memory_order_acq_rel);
  }
  void SetLockFd(int fd) { lockFd_ = fd; }

 private:
  DWORD Owner() const { return static_cast<DWORD>(word_.load(std::memory_order_acquire) & kStateMask); }
  // The calling thread has just become the owner: answers whether the mutex was abandoned.
  bool Taken() {
    count_ = 1;
    if (!tOwnedGone) {
      const std::uint64_t name = tOwned.name;
      if (name == 0 || listedIn_ != name) List();
    }
    return abandoned_.load(std::memory_order_relaxed) && abandoned_.exchange(false, std::memory_order_relaxed);
  }
  // Puts the mutex on the calling thread's list, unless it is there already.
  [[gnu::noinline]] void List() {
    auto& owned = tOwned;
    if (owned.name == 0) owned.name = ++gOwnedListNames;
    bool listed = false;
    for (auto& entry : owned.list) {
      if (entry.object == this && !entry.weak.expired()) {
        listed = true;
        break;
      }
    }
    if (!listed) owned.list.push_back({this, weak_from_this()});
    listedIn_ = owned.name;
  }
  // The calling thread lets go: its list keeps the entry unless the list is long.
  void Forget() {
    if (tOwnedGone || tOwned.list.size() <= kOwnedKept) return;
    Unlist();
  }
  [[gnu::noinline]] void Unlist() {
    auto& list = tOwned.list;
    for (size_t i = list.size(); i-- > 0;)
      if (list[i].object == this || list[i].weak.expired()) list.erase(list.begin() + static_cast<long>(i));
    listedIn_ = 0;
  }

  std::atomic<std::uint64_t> word_{0};
  unsigned count_ = 0;
  std::atomic<bool> abandoned_{false};
  // The name of the owned-mutex list that holds the mutex (see OwnedMutexes), 0 none known;
  // changed only by the owner.
  std::uint64_t listedIn_ = 0;
  int lockFd_ = -1;
};

OwnedMutexes::~OwnedMutexes() {
  if (!list.empty()) {
    const DWORD tid = CurrentThreadId();
    std::lock_guard<std::mutex> guard(SyncMutex());
    AbandonOwnedMutexesLocked(tid);
  }
  tOwnedGone = true;
}

}  // namespace

void AbandonOwnedMutexesLocked(DWORD tid) {
  if (tOwnedGone) return;
  for (auto& owned : tOwned.list)
    if (auto m = owned.weak.lock()) m->Abandon(tid);
  tOwned.list.clear();
  tOwned.name = 0;  // mutexes that still carry the old name are no longer on it
  NotifyChanged();
}

namespace {

// Names of events and mutexes in this process.
std::map<std::wstring, std::weak_ptr<KernelObject>>& Names() {
  static auto* names = new std::map<std::wstring, std::weak_ptr<KernelObject>>;
  return *names;
}

// The lock file that stands for a mutex name among programs on this device root. The name is
// written in hex so that no name can reach outside the lock folder.
std::string LockFilePath(std::wstring_view name) {
  std::string folder = DeviceRoot() + "/.locks";
  ::mkdir(folder.c_str(), 0777);
  std::string file;
  static const char* hex = "0123456789abcdef";
  for (unsigned char c : WideToUtf8(name)) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-') {
      file += static_cast<char>(c);
    } else {
      file += '%';
      file += hex[c >> 4];
      file += hex[c & 15];
    }
  }
  return folder + "/" + file + ".lock";
}

// Takes the name among programs: answers the locked descriptor, or -1 with exists set when
// another program holds it, or -1 with failed set when the lock file cannot be made or locked.
int TakeNameAcrossPrograms(std::wstring_view name, bool& exists, bool& failed) {
  exists = false;
  failed = false;
  const std::string path = LockFilePath(name);
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    failed = true;
    return -1;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    exists = errno == EWOULDBLOCK;
    failed = !exists;
    ::close(fd);
    return -1;
  }
  return fd;
}

template <class T, class Make>
HANDLE CreateNamed(LPCWSTR name, Make make, bool& existed, std::shared_ptr<T>& object) {
  existed = false;
  if (!name || !*name) {
    object = make();
    return AddHandle(object);
  }
  std::lock_guard<std::mutex> guard(SyncMutex());
  auto& names = Names();
  auto it = names.find(name);
  if (it != names.end()) {
    if (auto existing = it->second.lock()) {
      object = std::dynamic_pointer_cast<T>(existing);
      if (!object) return nullptr;  // the name belongs to an object of another kind
      existed = true;
      return AddHandle(object);
    }
  }
  object = make();
  for (auto i = names.begin(); i != names.end();) i = i->second.expired() ? names.erase(i) : std::next(i);
  names[name] = object;
  return AddHandle(object);
}

DWORD WaitCore(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds, bool queue) {
  if (count > MAXIMUM_WAIT_OBJECTS || (count > 0 && !handles) || (count == 0 && !queue)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  const DWORD tid = CurrentThreadId();
  // One object that satisfies the wait at once (a free mutex, a signalled event) is taken
  // without registering a waiter: no allocation, no clock, no wake-up bookkeeping, and while
  // no one else waits for it not even the lock. This is the common case of a lock held only
  // briefly, taken many times a second.
  if (count == 1) {
    std::shared_ptr<Waitable> w;
    DWORD result = WAIT_FAILED;
    {
      HandleLookup found(handles[0]);
      Waitable* quick = found.get() ? found.get()->AsWaitable() : nullptr;
      if (!quick) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
      }
      if (quick->TryQuickWait(tid, result)) return result;
      w = std::shared_ptr<Waitable>(found.Keep(), quick);  // the look-up ends before any lock
    }
    std::lock_guard<std::mutex> lock(SyncMutex());
    w->Watch(1);
    const bool signaled = w->Signaled(tid);
    if (signaled) result = w->Acquire(tid) ? WAIT_ABANDONED_0 : WAIT_OBJECT_0;
    w->Watch(-1);
    if (signaled) return result;
    if (queue && QueueHasMessagesLocked(tid)) return WAIT_OBJECT_0 + 1;
    if (milliseconds == 0) return WAIT_TIMEOUT;
  }
  std::vector<std::shared_ptr<Waitable>> objects;
  objects.reserve(count);
  for (DWORD i = 0; i < count; ++i) {
    auto w = FindWaitable(handles[i]);
    if (!w) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    objects.push_back(std::move(w));
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  std::vector<const Waitable*> watched;
  watched.reserve(count);
  for (auto& o : objects) watched.push_back(o.get());
  Waiter waiter;
  waiter.objects = watched.data();
  waiter.count = count;
  waiter.queue = queue ? tid : 0;
  std::unique_lock<std::mutex> lock(SyncMutex());
  AddWaiterLocked(&waiter);
  for (auto& o : objects) o->Watch(1);
  struct Registered {
    Waiter* w;
    std::vector<std::shared_ptr<Waitable>>& objects;
    ~Registered() {  // still under the lock: it is released after
      for (auto& o : objects) o->Watch(-1);
      RemoveWaiterLocked(w);
    }
  } registered{&waiter, objects};
  for (;;) {
    if (waitAll && count > 0) {
      bool all = true;
      for (auto& o : objects) all = all && o->Signaled(tid);
      if (all) {
        bool abandoned = false;
        for (auto& o : objects) abandoned = o->Acquire(tid) || abandoned;
        return abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0;
      }
    } else {
      for (DWORD i = 0; i < count; ++i) {
        if (objects[i]->Signaled(tid)) { return (objects[i]->Acquire(tid) ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + i; }
      }
    }
    if (queue && QueueHasMessagesLocked(tid)) return WAIT_OBJECT_0 + count;
    if (milliseconds == 0) return WAIT_TIMEOUT;
    if (milliseconds == INFINITE) {
      waiter.cv->wait(lock);
    } else if (waiter.cv->wait_until(lock, deadline) == std::cv_status::timeout) {
      milliseconds = 0;  // one last look, then time out
    }
  }
}

}  // namespace
}  // namespace tw::detail

using namespace tw::detail;

HANDLE CreateEvent(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCWSTR name) {
  bool existed = false;
  std::shared_ptr<EventObject> event;
  HANDLE h = CreateNamed<EventObject>(
      name, [&] { return std::make_shared<EventObject>(manualReset != FALSE, initialState != FALSE); }, existed, event);
  if (!h) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

static BOOL ChangeEvent(HANDLE h, bool on) {
  auto event = FindHandleAs<EventObject>(h);
  if (!event) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  Wakeups wake;
  std::lock_guard<std::mutex> guard(SyncMutex());
  event->Set(on);
  if (on) NotifyObjectLocked(event.get(), wake);
  return TRUE;
}

BOOL SetEvent(HANDLE event) { return ChangeEvent(event, true); }
BOOL ResetEvent(HANDLE event) { return ChangeEvent(event, false); }

HANDLE CreateMutex(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCWSTR name) {
  bool existed = false;
  bool elsewhere = false;
  bool unshared = false;
  std::shared_ptr<MutexObject> mutex;
  HANDLE h = CreateNamed<MutexObject>(
      name,
      [&] {
        auto m = std::make_shared<MutexObject>();
        if (name && *name) m->SetLockFd(TakeNameAcrossPrograms(name, elsewhere, unshared));
        return m;
      },
      existed, mutex);
  if (!h) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (initialOwner && !existed) {
    DWORD result = WAIT_FAILED;
    mutex->TryQuickWait(CurrentThreadId(), result);
  }
  SetLastError(existed || elsewhere ? ERROR_ALREADY_EXISTS : unshared ? ERROR_ACCESS_DENIED : ERROR_SUCCESS);
  return h;
}

namespace {

// The parts of a release and a wait off their quick paths, kept out of line so that the quick
// paths stay short.
[[gnu::noinline, gnu::cold]] BOOL ReleaseFailed(DWORD error) {
  SetLastError(error);
  return FALSE;
}

[[gnu::noinline]] BOOL ReleaseWaited(HandleLookup& found, MutexObject* quick, DWORD tid) {
  const std::shared_ptr<MutexObject> mutex(found.Keep(), quick);  // the look-up ends before any lock
  Wakeups wake;
  std::lock_guard<std::mutex> guard(SyncMutex());
  mutex->ReleaseWaitedLocked(tid);
  NotifyObjectLocked(mutex.get(), wake);
  return TRUE;
}

// Only a MutexObject (a final class) is of the mutex kind.
MutexObject* AsMutex(KernelObject* object) {
  return object && object->kind() == KernelObject::Kind::kMutex ? static_cast<MutexObject*>(object) : nullptr;
}

}  // namespace

BOOL ReleaseMutex(HANDLE h) {
  HandleLookup found(h);
  MutexObject* quick = AsMutex(found.get());
  if (!quick) return ReleaseFailed(ERROR_INVALID_HANDLE);
  const DWORD tid = CurrentThreadId();
  switch (quick->ReleaseQuick(tid)) {
    case MutexObject::Release::kNotOwner: return ReleaseFailed(ERROR_NOT_OWNER);
    case MutexObject::Release::kDone: return TRUE;
    case MutexObject::Release::kWake: break;
  }
  return ReleaseWaited(found, quick, tid);
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  // The quick case first, without the general wait's set-up (which tries it again). A mutex
  // (the usual case) is tried without a virtual call.
  {
    HandleLookup found(handle);
    KernelObject* object = found.get();
    DWORD result = WAIT_FAILED;
    if (MutexObject* mutex = AsMutex(object)) {
      if (mutex->TryQuickWait(CurrentThreadId(), result)) return result;
    } else {
      Waitable* w = object ? object->AsWaitable() : nullptr;
      if (w && w->TryQuickWait(CurrentThreadId(), result)) return result;
    }
  }
  return WaitCore(1, &handle, FALSE, milliseconds, false);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
  return WaitCore(count, handles, waitAll, milliseconds, false);
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds, DWORD wakeMask) {
  const bool queue = (wakeMask & (QS_POSTMESSAGE | QS_ALLPOSTMESSAGE)) != 0;
  return WaitCore(count, handles, waitAll, milliseconds, queue);
}

void InitializeCriticalSection(LPCRITICAL_SECTION section) {
  if (section) section->impl = new std::recursive_mutex;
}

void DeleteCriticalSection(LPCRITICAL_SECTION section) {
  if (!section) return;
  delete static_cast<std::recursive_mutex*>(section->impl);
  section->impl = nullptr;
}

void EnterCriticalSection(LPCRITICAL_SECTION section) { static_cast<std::recursive_mutex*>(section->impl)->lock(); }

void LeaveCriticalSection(LPCRITICAL_SECTION section) { static_cast<std::recursive_mutex*>(section->impl)->unlock(); }

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section) {
  return static_cast<std::recursive_mutex*>(section->impl)->try_lock() ? TRUE : FALSE;
}

LONG InterlockedIncrement(LONG volatile* value) { return __atomic_add_fetch(value, 1, __ATOMIC_SEQ_CST); }

LONG InterlockedDecrement(LONG volatile* value) { return __atomic_sub_fetch(value, 1, __ATOMIC_SEQ_CST); }

LONG InterlockedExchange(LONG volatile* target, LONG value) {
  return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
