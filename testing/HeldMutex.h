#pragma once
// A named system mutex held by another thread until the test lets it go, for tests of code
// that must give up (or wait) while someone else holds a lock it shares by name.

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/system/Sync.h"

namespace tw::testing {

class HeldMutex {
 public:
  // Returns once the other thread holds the mutex.
  explicit HeldMutex(const wchar_t* name) {
    thread_ = std::thread([this, name] {
      HANDLE m = CreateMutex(nullptr, FALSE, name);
      WaitForSingleObject(m, INFINITE);
      held_ = true;
      while (!release_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      ReleaseMutex(m);
      CloseHandle(m);
    });
    while (!held_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~HeldMutex() { Release(); }
  HeldMutex(const HeldMutex&) = delete;
  HeldMutex& operator=(const HeldMutex&) = delete;

  // Lets the mutex go and waits until the other thread has released it.
  void Release() {
    release_ = true;
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::atomic<bool> held_{false};
  std::atomic<bool> release_{false};
  std::thread thread_;
};

}  // namespace tw::testing
