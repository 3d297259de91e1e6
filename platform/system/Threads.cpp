#include "platform/system/Threads.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "platform/system/KernelObject.h"
#include "platform/system/Sync.h"
#include "platform/system/SystemError.h"
#include "platform/system/SystemTime.h"

namespace tw::detail {
namespace {

constexpr size_t kQueueLimit = 10000;

// Guarded by SyncMutex().
struct ThreadQueue {
  std::deque<MSG> messages;
};

std::unordered_map<DWORD, std::shared_ptr<ThreadQueue>>& Queues() {
  static auto* queues = new std::unordered_map<DWORD, std::shared_ptr<ThreadQueue>>;
  return *queues;
}

std::atomic<DWORD> gNextThreadId{1};

// Removes the thread's queue when the thread ends, so posts to it fail instead of piling up.
struct QueueOwner {
  DWORD id = 0;
  ~QueueOwner() {
    if (!id) return;
    std::lock_guard<std::mutex> guard(SyncMutex());
    Queues().erase(id);
  }
};
thread_local QueueOwner tQueueOwner;

DWORD NewThreadIdWithQueue() {
  const DWORD id = gNextThreadId++;
  std::lock_guard<std::mutex> guard(SyncMutex());
  Queues()[id] = std::make_shared<ThreadQueue>();
  return id;
}

void AdoptThreadId(DWORD id) {
  tThreadId = id;
  tQueueOwner.id = id;
}

class ThreadObject : public Waitable {
 public:
  ~ThreadObject() override {
    if (native.joinable()) native.detach();  // only when the thread could not be handed over
  }
  bool Signaled(DWORD) const override { return finished; }
  DWORD id = 0;
  bool finished = false;   // guarded by SyncMutex()
  bool suspended = false;  // guarded by SyncMutex()
  DWORD exitCode = STILL_ACTIVE;
  std::atomic<int> priority{THREAD_PRIORITY_NORMAL};
  // Set by CreateThread, then joined by the reaper; both under the reaper's lock.
  std::thread native;
  DWORD result = 0;  // fn's result, written by the thread before it hands itself over
};

// Joins the threads CreateThread made once they have run to their end, and only then signals
// their handles: a thread's thread-local objects are destroyed after its function returned
// (and the system cleans up after them), so a handle signalled any earlier would let its waiter
// free what those destructors still use. One thread of its own, made with the first thread and
// never ended (it waits for work, and the process may end around it).
class Reaper {
 public:
  static Reaper& Get() {
    static auto* reaper = new Reaper;
    return *reaper;
  }
  std::mutex& Lock() { return mutex_; }
  // With Lock() held: the reaper's thread runs from now on.
  void StartLocked() {
    if (started_) return;
    std::thread([this] { Run(); }).detach();
    started_ = true;
  }
  // From the thread itself, as the last thing it does.
  void Ended(std::shared_ptr<ThreadObject> thread) {
    std::lock_guard<std::mutex> guard(mutex_);
    ended_.push_back(std::move(thread));
    wake_.notify_one();
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return !ended_.empty(); });
      std::shared_ptr<ThreadObject> thread = std::move(ended_.front());
      ended_.pop_front();
      std::thread native = std::move(thread->native);
      lock.unlock();
      native.join();
      {
        std::lock_guard<std::mutex> guard(SyncMutex());
        // Once the handle is signalled the thread is gone for everyone: its queue refuses posts
        // and its mutexes are free.
        Queues().erase(thread->id);
        AbandonOwnedMutexesLocked(thread->id);
        thread->exitCode = thread->result;
        thread->finished = true;
        NotifyChanged();
        // The reaper's reference goes under the lock that tells the waiters it finished, so
        // that whoever closes the handle after the wait lets go of the object after it.
        thread.reset();
      }
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::shared_ptr<ThreadObject>> ended_;
  bool started_ = false;
};

std::atomic<int> gMainPriority{THREAD_PRIORITY_NORMAL};
thread_local std::shared_ptr<ThreadObject> tSelf;

// The pseudo-handle of the calling thread.
const HANDLE kCurrentThread = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-2));

std::atomic<int>* PriorityOf(HANDLE thread) {
  if (thread == kCurrentThread) return tSelf ? &tSelf->priority : &gMainPriority;
  auto t = FindHandleAs<ThreadObject>(thread);
  return t ? &t->priority : nullptr;
}

bool MatchesFilter(UINT message, UINT filterMin, UINT filterMax) {
  if (filterMin == 0 && filterMax == 0) return true;
  return message >= filterMin && message <= filterMax;
}

// With SyncMutex() held: takes (or copies) the first message within the filter.
bool TakeLocked(ThreadQueue& queue, LPMSG msg, UINT filterMin, UINT filterMax, bool remove) {
  for (auto it = queue.messages.begin(); it != queue.messages.end(); ++it) {
    if (!MatchesFilter(it->message, filterMin, filterMax)) continue;
    if (msg) *msg = *it;
    if (remove) queue.messages.erase(it);
    return true;
  }
  return false;
}

}  // namespace

constinit thread_local DWORD tThreadId = 0;

DWORD FirstCurrentThreadId() {
  if (tThreadId == 0) AdoptThreadId(NewThreadIdWithQueue());
  return tThreadId;
}

bool QueueHasMessagesLocked(DWORD tid) {
  auto it = Queues().find(tid);
  return it != Queues().end() && !it->second->messages.empty();
}

}  // namespace tw::detail

using namespace tw::detail;

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, unsigned long, LPTHREAD_START_ROUTINE fn, LPVOID parameter, DWORD flags,
                    LPDWORD threadId) {
  if (!fn) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto thread = std::make_shared<ThreadObject>();
  thread->id = NewThreadIdWithQueue();
  thread->suspended = (flags & CREATE_SUSPENDED) != 0;
  Reaper& reaper = Reaper::Get();
  try {
    // The thread hands itself to the reaper only once it is stored (the lock is held until then).
    std::lock_guard<std::mutex> guard(reaper.Lock());
    reaper.StartLocked();
    thread->native = std::thread([thread, fn, parameter]() mutable {
      AdoptThreadId(thread->id);
      tSelf = thread;
      {
        std::unique_lock<std::mutex> lock(SyncMutex());
        SyncChanged().wait(lock, [&] { return !thread->suspended; });
      }
      thread->result = fn(parameter);
      Reaper::Get().Ended(std::move(thread));
    });
  } catch (const std::system_error&) {
    std::lock_guard<std::mutex> guard(SyncMutex());
    Queues().erase(thread->id);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (threadId) *threadId = thread->id;
  return AddHandle(thread);
}

DWORD ResumeThread(HANDLE h) {
  auto thread = FindHandleAs<ThreadObject>(h);
  if (!thread) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0xFFFFFFFF;
  }
  std::lock_guard<std::mutex> guard(SyncMutex());
  const DWORD previous = thread->suspended ? 1 : 0;
  thread->suspended = false;
  NotifyChanged();
  return previous;
}

BOOL GetExitCodeThread(HANDLE h, LPDWORD exitCode) {
  auto thread = FindHandleAs<ThreadObject>(h);
  if (!thread || !exitCode) {
    SetLastError(thread ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> guard(SyncMutex());
  *exitCode = thread->finished ? thread->exitCode : STILL_ACTIVE;
  return TRUE;
}

HANDLE GetCurrentThread() { return kCurrentThread; }
DWORD GetCurrentThreadId() { return CurrentThreadId(); }
DWORD GetCurrentProcessId() { return static_cast<DWORD>(::getpid()); }

BOOL SetThreadPriority(HANDLE thread, int priority) {
  auto* p = PriorityOf(thread);
  if (!p) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  const bool valid = priority == THREAD_PRIORITY_TIME_CRITICAL || priority == THREAD_PRIORITY_IDLE ||
                     (priority >= THREAD_PRIORITY_LOWEST && priority <= THREAD_PRIORITY_HIGHEST);
  if (!valid) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *p = priority;
  return TRUE;
}

int GetThreadPriority(HANDLE thread) {
  auto* p = PriorityOf(thread);
  if (!p) {
    SetLastError(ERROR_INVALID_HANDLE);
    return THREAD_PRIORITY_ERROR_RETURN;
  }
  return *p;
}

BOOL CeSetThreadPriority(HANDLE thread, int priority) {
  if (priority < 0 || priority > 255) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // 248 is time-critical, 251 normal, 255 idle; everything above 248 in importance counts as
  // time-critical.
  int p = priority <= 248 ? THREAD_PRIORITY_TIME_CRITICAL : priority >= 255 ? THREAD_PRIORITY_IDLE : 251 - priority;
  if (p > THREAD_PRIORITY_HIGHEST && p != THREAD_PRIORITY_TIME_CRITICAL) p = THREAD_PRIORITY_HIGHEST;
  if (p < THREAD_PRIORITY_LOWEST && p != THREAD_PRIORITY_IDLE) p = THREAD_PRIORITY_LOWEST;
  return SetThreadPriority(thread, p);
}

int CeGetThreadPriority(HANDLE thread) {
  const int p = GetThreadPriority(thread);
  if (p == THREAD_PRIORITY_ERROR_RETURN) return p;
  if (p == THREAD_PRIORITY_TIME_CRITICAL) return 248;
  if (p == THREAD_PRIORITY_IDLE) return 255;
  return 251 - p;
}

void Sleep(DWORD milliseconds) {
  if (milliseconds == 0) {
    std::this_thread::yield();
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
  MSG msg;
  msg.message = message;
  msg.wParam = wParam;
  msg.lParam = lParam;
  msg.time = GetTickCount();
  Wakeups wake;
  std::lock_guard<std::mutex> guard(SyncMutex());
  auto it = Queues().find(threadId);
  if (it == Queues().end()) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  if (it->second->messages.size() >= kQueueLimit) {
    SetLastError(ERROR_NOT_ENOUGH_QUOTA);
    return FALSE;
  }
  it->second->messages.push_back(msg);
  NotifyQueueLocked(threadId, wake);
  return TRUE;
}

BOOL GetMessage(LPMSG msg, HWND window, UINT filterMin, UINT filterMax) {
  if (window != nullptr || !msg) {
    SetLastError(window ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
    return -1;
  }
  const DWORD tid = CurrentThreadId();
  Waiter waiter;
  waiter.queue = tid;
  std::unique_lock<std::mutex> lock(SyncMutex());
  AddWaiterLocked(&waiter);
  for (;;) {
    auto it = Queues().find(tid);
    if (it != Queues().end() && TakeLocked(*it->second, msg, filterMin, filterMax, true)) {
      RemoveWaiterLocked(&waiter);
      return msg->message == WM_QUIT ? FALSE : TRUE;
    }
    waiter.cv->wait(lock);
  }
}

BOOL PeekMessage(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags) {
  if (window != nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  const DWORD tid = CurrentThreadId();
  std::lock_guard<std::mutex> guard(SyncMutex());
  auto it = Queues().find(tid);
  if (it == Queues().end()) return FALSE;
  return TakeLocked(*it->second, msg, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0) ? TRUE : FALSE;
}

namespace tw {

bool JoinThread(HANDLE thread, DWORD milliseconds) {
  return WaitForSingleObject(thread, milliseconds) == WAIT_OBJECT_0;
}

size_t QueuedMessageCount(DWORD threadId) {
  std::lock_guard<std::mutex> guard(SyncMutex());
  auto it = Queues().find(threadId);
  return it == Queues().end() ? 0 : it->second->messages.size();
}

}  // namespace tw
