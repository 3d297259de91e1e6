#pragma once
// Waits for a condition another thread makes true, looking every 10 ms; the condition's last
// answer when the time is up.

#include <chrono>
#include <thread>

namespace tw::testing {

template <class F>
bool WaitFor(F condition, int ms = 3000) {
  for (int i = 0; i < ms / 10; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return condition();
}

}  // namespace tw::testing
