#pragma once
// Ends a test program with a failure when a call that should return does not: a loop left
// waiting for a window nobody can see would otherwise hang the test run until its time-out.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace tw::testing {

class HangGuard {
 public:
  // After `seconds` without Done() (or the guard's end) the program prints "FAILED: " and
  // `what`, and exits with 1.
  HangGuard(int seconds, std::string what)
      : thread_([this, seconds, what = std::move(what)] {
          for (int i = 0; i < seconds * 10 && !done_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
          if (done_) return;
          std::fprintf(stderr, "FAILED: %s\n", what.c_str());
          std::_Exit(1);
        }) {}
  ~HangGuard() { Done(); }
  void Done() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::atomic<bool> done_{false};
  std::thread thread_;
};

}  // namespace tw::testing
