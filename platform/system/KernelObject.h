#pragma once
// Inside the system services only: the process-wide handle table and the one lock and
// condition under which every waitable object (event, mutex, thread, process, thread queue)
// changes state. One lock for all of them keeps waits for several objects simple and free of
// lock-order problems; the program has a handful of threads, so it is never contended long.

#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/framework/values/WinTypes.h"

namespace tw::detail {

class KernelObject {
 public:
  virtual ~KernelObject() = default;
  // The handle was closed; wake whoever is blocked on the object (it stays alive until they
  // let go of it).
  virtual void OnClose() {}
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
  // Whether a wait by thread tid would be satisfied now.
  virtual bool Signaled(DWORD tid) const = 0;
  // Called when a wait by tid is satisfied (an auto-reset event resets, a mutex is taken).
  // Answers true when the object was abandoned by a thread that ended while owning it.
  virtual bool Acquire(DWORD tid) {
    (void)tid;
    return false;
  }
};

std::mutex& SyncMutex();
void NotifyChanged();
std::condition_variable& SyncChanged();

HANDLE AddHandle(std::shared_ptr<KernelObject> object);
std::shared_ptr<KernelObject> FindHandle(HANDLE handle);
bool RemoveHandle(HANDLE handle);

template <class T>
std::shared_ptr<T> FindHandleAs(HANDLE handle) {
  return std::dynamic_pointer_cast<T>(FindHandle(handle));
}

// The calling thread's id as the thread services hand it out (see Threads.h).
DWORD CurrentThreadId();

// With SyncMutex() held: releases the mutexes the calling thread (tid) still owns, so the
// next waiter gets them as abandoned. Called as a thread ends.
void AbandonOwnedMutexesLocked(DWORD tid);

// With SyncMutex() held: whether thread tid's queue holds a message.
bool QueueHasMessagesLocked(DWORD tid);

}  // namespace tw::detail
