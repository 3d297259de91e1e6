#pragma once
// Waiting in a test for what another thread makes true (a reply read by a receive thread, a
// status poll, a message posted to the UI thread). A loaded machine may hold those threads back
// for seconds, so a test waits for its condition as long as it takes, up to a generous limit,
// and never gives up after a fixed short time.
//
//   ASSERT_TRUE(tw::testing::WaitUntil("the lock reported", [&] { return t2.PrismLocked() == 1; }));
//   EXPECT_TRUE(tw::testing::WaitUntil("both prompts", [&] { return log.size() == 2; }, [] { PumpFor(10); }));

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace tw::testing {

// The longest a test (or an acceptance flow's step) waits for a condition before it fails:
// 20 s, or TW_FLOW_LIMIT_MS (shorter while writing a test).
inline std::chrono::milliseconds WaitLimit() {
  const char* env = std::getenv("TW_FLOW_LIMIT_MS");
  const int ms = env ? std::atoi(env) : 0;
  return std::chrono::milliseconds(ms > 0 ? ms : 20000);
}

// Asks the condition again and again, running `between` after each "no" (a 10 ms sleep, or a
// few messages pumped), until it holds or WaitLimit() has passed; the failure names what was
// waited for.
template <class Condition, class Between>
::testing::AssertionResult WaitUntil(const std::string& what, Condition condition, Between between) {
  const auto limit = WaitLimit();
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= end)
      return condition()
                 ? ::testing::AssertionSuccess()
                 : ::testing::AssertionFailure() << "waited " << limit.count() << " ms for " << what << ", in vain";
    between();
  }
  return ::testing::AssertionSuccess();
}

template <class Condition>
::testing::AssertionResult WaitUntil(const std::string& what, Condition condition) {
  return WaitUntil(what, condition, [] { std::this_thread::sleep_for(std::chrono::milliseconds(10)); });
}

// Looks at the condition every 10 ms until it holds, for up to WaitLimit() or ms when that is
// longer (a wait known to take long on a loaded machine); the condition's last answer. A short
// ms never cuts the wait: a loaded machine may hold the other thread back for seconds.
template <class F>
bool WaitFor(F condition, int ms = 0) {
  const auto end = std::chrono::steady_clock::now() + std::max(WaitLimit(), std::chrono::milliseconds(ms));
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= end) return condition();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace tw::testing
