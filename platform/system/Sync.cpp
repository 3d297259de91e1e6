#include "platform/system/Sync.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "platform/system/DevicePath.h"
#include "platform/system/KernelObject.h"
#include "platform/system/SystemError.h"
#include "platform/system/TextCodec.h"

namespace tw::detail {
namespace {

class EventObject : public Waitable {
 public:
  EventObject(bool manual, bool signaled) : manual_(manual), signaled_(signaled) {}
  bool Signaled(DWORD) const override { return signaled_; }
  bool Acquire(DWORD) override {
    if (!manual_) signaled_ = false;
    return false;
  }
  void Set(bool on) { signaled_ = on; }

 private:
  const bool manual_;
  bool signaled_;
};

class MutexObject;

// The mutexes a thread owns, so that they are released when the thread ends.
struct OwnedMutex {
  const MutexObject* object;  // only compared, never followed: the weak pointer says if it lives
  std::weak_ptr<MutexObject> weak;
};
struct OwnedMutexes {
  std::vector<OwnedMutex> list;
  ~OwnedMutexes();
};
thread_local OwnedMutexes tOwned;
// Set when this thread's list is gone: the main thread's thread-local objects end before the
// program's static objects, whose destructors may still take and release mutexes.
thread_local bool tOwnedGone = false;

class MutexObject : public Waitable, public std::enable_shared_from_this<MutexObject> {
 public:
  ~MutexObject() override {
    if (lockFd_ >= 0) ::close(lockFd_);  // lets other programs create the name again
  }
  bool Signaled(DWORD tid) const override { return count_ == 0 || owner_ == tid; }
  bool Acquire(DWORD tid) override {
    if (count_ > 0 && owner_ == tid) {
      ++count_;
      return false;
    }
    owner_ = tid;
    count_ = 1;
    if (!tOwnedGone) tOwned.list.push_back({this, weak_from_this()});
    const bool abandoned = abandoned_;
    abandoned_ = false;
    return abandoned;
  }
  bool Release(DWORD tid) {
    if (count_ == 0 || owner_ != tid) return false;
    if (--count_ == 0) {
      owner_ = 0;
      if (tOwnedGone) return true;
      auto& list = tOwned.list;
      for (size_t i = list.size(); i-- > 0;)
        if (list[i].object == this || list[i].weak.expired()) list.erase(list.begin() + static_cast<long>(i));
    }
    return true;
  }
  void Abandon(DWORD tid) {
    if (count_ > 0 && owner_ == tid) {
      count_ = 0;
      owner_ = 0;
      abandoned_ = true;
    }
  }
  void SetLockFd(int fd) { lockFd_ = fd; }

 private:
  DWORD owner_ = 0;
  unsigned count_ = 0;
  bool abandoned_ = false;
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
  // without registering a waiter: no allocation, no clock, no wake-up bookkeeping. This is
  // the common case of a lock held only briefly, taken many times a second.
  if (count == 1) {
    auto w = FindWaitable(handles[0]);
    if (!w) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    std::lock_guard<std::mutex> lock(SyncMutex());
    if (w->Signaled(tid)) return w->Acquire(tid) ? WAIT_ABANDONED_0 : WAIT_OBJECT_0;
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
  struct Registered {
    Waiter* w;
    ~Registered() { RemoveWaiterLocked(w); }  // still under the lock: it is released after
  } registered{&waiter};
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
    const DWORD tid = CurrentThreadId();  // may take the lock itself, so ask first
    std::lock_guard<std::mutex> guard(SyncMutex());
    mutex->Acquire(tid);
  }
  SetLastError(existed || elsewhere ? ERROR_ALREADY_EXISTS : unshared ? ERROR_ACCESS_DENIED : ERROR_SUCCESS);
  return h;
}

BOOL ReleaseMutex(HANDLE h) {
  auto mutex = FindHandleAs<MutexObject>(h);
  if (!mutex) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  const DWORD tid = CurrentThreadId();
  Wakeups wake;
  std::lock_guard<std::mutex> guard(SyncMutex());
  if (!mutex->Release(tid)) {
    SetLastError(ERROR_NOT_OWNER);
    return FALSE;
  }
  NotifyObjectLocked(mutex.get(), wake);
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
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
