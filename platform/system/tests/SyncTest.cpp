#include "platform/system/Sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/system/SystemError.h"
#include "platform/system/SystemTime.h"
#include "platform/system/Threads.h"

namespace {

using Clock = std::chrono::steady_clock;

long long MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

TEST(Event, AWaitTimesOutAfterItsTimeAndNotBefore) {
  HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  ASSERT_NE(event, nullptr);
  const auto start = Clock::now();
  EXPECT_EQ(WaitForSingleObject(event, 60), WAIT_TIMEOUT);
  const long long took = MsSince(start);
  EXPECT_GE(took, 60);
  EXPECT_LT(took, 1000);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
  CloseHandle(event);
}

TEST(Event, AWaitIsReleasedBySetEventFromAnotherThread) {
  HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  const auto start = Clock::now();
  std::thread setter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    SetEvent(event);
  });
  EXPECT_EQ(WaitForSingleObject(event, 5000), WAIT_OBJECT_0);
  EXPECT_LT(MsSince(start), 2000);
  setter.join();
  // Auto-reset: the release used the signal up.
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
  CloseHandle(event);
}

TEST(Event, ManualResetStaysSetForEveryWaiterUntilReset) {
  HANDLE event = CreateEvent(nullptr, TRUE, TRUE, nullptr);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ResetEvent(event));
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
  CloseHandle(event);
}

TEST(Event, ANamedEventIsOneObjectAndSaysItAlreadyExists) {
  HANDLE a = CreateEvent(nullptr, FALSE, FALSE, L"TSResponse-test");
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  HANDLE b = CreateEvent(nullptr, FALSE, FALSE, L"TSResponse-test");
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_NE(a, b);
  SetEvent(a);
  EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_OBJECT_0);
  // The name belongs to an event: a mutex cannot take it.
  EXPECT_EQ(CreateMutex(nullptr, FALSE, L"TSResponse-test"), nullptr);
  CloseHandle(a);
  CloseHandle(b);
}

TEST(Wait, ForSeveralAnswersTheFirstSignalledOne) {
  HANDLE events[3] = {CreateEvent(nullptr, FALSE, FALSE, nullptr), CreateEvent(nullptr, FALSE, FALSE, nullptr),
                      CreateEvent(nullptr, FALSE, FALSE, nullptr)};
  SetEvent(events[2]);
  EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 100), WAIT_OBJECT_0 + 2);
  EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 20), WAIT_TIMEOUT);
  SetEvent(events[0]);
  SetEvent(events[1]);
  EXPECT_EQ(WaitForMultipleObjects(2, events, TRUE, 100), WAIT_OBJECT_0);
  for (HANDLE e : events) CloseHandle(e);
}

// A change wakes only the threads waiting for what changed: each of many threads, every one on
// its own event, is released by its own event alone; a wait for all of an event and a mutex is
// released when another thread lets go of the mutex after the event was set.
TEST(Wait, EachWaiterIsReleasedByWhatItWaitsFor) {
  constexpr int kThreads = 8;
  HANDLE events[kThreads];
  for (HANDLE& e : events) e = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  std::atomic<int> released{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < kThreads; ++i)
    waiters.emplace_back([&, i] {
      if (WaitForSingleObject(events[i], 5000) == WAIT_OBJECT_0) ++released;
    });
  for (int i = 0; i < kThreads; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_LE(released.load(), i);
    SetEvent(events[i]);
  }
  for (auto& t : waiters) t.join();
  EXPECT_EQ(released.load(), kThreads);

  HANDLE both[2] = {events[0], CreateMutex(nullptr, FALSE, nullptr)};
  std::atomic<bool> holding{false}, letGo{false};
  std::thread owner([&] {
    WaitForSingleObject(both[1], INFINITE);
    holding = true;
    while (!letGo) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ReleaseMutex(both[1]);
  });
  while (!holding) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::thread setter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    SetEvent(both[0]);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    letGo = true;
  });
  const auto start = Clock::now();
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 5000), WAIT_OBJECT_0);
  EXPECT_LT(MsSince(start), 4000);
  ReleaseMutex(both[1]);
  setter.join();
  owner.join();
  CloseHandle(both[1]);
  for (HANDLE e : events) CloseHandle(e);
}

TEST(Wait, OnABadHandleFailsAtOnce) {
  HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  CloseHandle(event);
  EXPECT_EQ(WaitForSingleObject(event, INFINITE), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(SetEvent(event));
}

// A handle just taken and let go many times is refused once it is closed, and so is an event
// just waited for (a thread remembers its last handle look-up).
TEST(Wait, AClosedHandleIsRefusedRightAfterItWasUsed) {
  HANDLE m = CreateMutex(nullptr, FALSE, nullptr);
  ASSERT_NE(m, nullptr);
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
    ASSERT_TRUE(ReleaseMutex(m));
  }
  std::thread other([m] {
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(m));
  });
  other.join();
  ASSERT_TRUE(CloseHandle(m));
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(ReleaseMutex(m));
  HANDLE e = CreateEvent(nullptr, TRUE, TRUE, nullptr);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(CloseHandle(e));
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_FAILED);
}

TEST(Mutex, TheOwnerTakesItAgainAndAnotherThreadTimesOut) {
  HANDLE mutex = CreateMutex(nullptr, FALSE, L"MutexForSendingData-test");
  ASSERT_NE(mutex, nullptr);
  ASSERT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
  ASSERT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);  // recursive

  auto tryFromOtherThread = [&](DWORD ms) {
    DWORD result = 0;
    std::thread other([&] {
      result = WaitForSingleObject(mutex, ms);
      if (result == WAIT_OBJECT_0) ReleaseMutex(mutex);
    });
    other.join();
    return result;
  };
  const auto start = Clock::now();
  EXPECT_EQ(tryFromOtherThread(50), WAIT_TIMEOUT);
  EXPECT_GE(MsSince(start), 50);

  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_EQ(tryFromOtherThread(50), WAIT_TIMEOUT);  // still held once
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_EQ(tryFromOtherThread(50), WAIT_OBJECT_0);
  EXPECT_FALSE(ReleaseMutex(mutex));
  EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
  CloseHandle(mutex);
}

TEST(Mutex, AWaiterIsReleasedWhenTheOwnerLetsGo) {
  HANDLE mutex = CreateMutex(nullptr, TRUE, nullptr);
  std::atomic<DWORD> result{0xDEAD};
  std::thread waiter([&] {
    result = WaitForSingleObject(mutex, 5000);
    ReleaseMutex(mutex);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(result.load(), 0xDEADu);
  ReleaseMutex(mutex);
  waiter.join();
  EXPECT_EQ(result.load(), WAIT_OBJECT_0);
  CloseHandle(mutex);
}

// Takes and lets go of a mutex when its thread ends, after the thread's own list of owned
// mutexes is gone (as a static object's destructor does on the main thread at program exit).
struct LateMutexUser {
  HANDLE mutex = nullptr;
  ~LateMutexUser() {
    if (!mutex) return;
    if (WaitForSingleObject(mutex, 1000) == WAIT_OBJECT_0) ReleaseMutex(mutex);
  }
};
thread_local LateMutexUser tLateUser;

TEST(Mutex, TakingOneWhileAThreadEndsLeavesItFree) {
  HANDLE mutex = CreateMutex(nullptr, FALSE, nullptr);
  std::thread user([&] {
    tLateUser.mutex = mutex;  // made before the thread owns any mutex, so it ends after that list
    WaitForSingleObject(mutex, 0);
    ReleaseMutex(mutex);
  });
  user.join();
  EXPECT_EQ(WaitForSingleObject(mutex, 1000), WAIT_OBJECT_0);  // free, not abandoned
  ReleaseMutex(mutex);
  CloseHandle(mutex);
}

TEST(Mutex, AThreadThatEndsHoldingItAbandonsIt) {
  HANDLE mutex = CreateMutex(nullptr, FALSE, nullptr);
  std::thread owner([&] { WaitForSingleObject(mutex, 0); });
  owner.join();
  EXPECT_EQ(WaitForSingleObject(mutex, 1000), WAIT_ABANDONED_0);
  EXPECT_TRUE(ReleaseMutex(mutex));  // the waiter owns it now
  CloseHandle(mutex);
}

TEST(MsgWait, WakesForAPostedMessageOrAnEvent) {
  HANDLE stop = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  const DWORD me = GetCurrentThreadId();
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &stop, FALSE, 20, QS_ALLINPUT), WAIT_TIMEOUT);
  std::thread poster([&] { PostThreadMessage(me, WM_USER + 7, 1, 2); });
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &stop, FALSE, 5000, QS_ALLINPUT), WAIT_OBJECT_0 + 1);
  poster.join();
  MSG msg;
  ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_USER + 7);
  EXPECT_EQ(msg.wParam, 1u);
  EXPECT_EQ(msg.lParam, 2);
  SetEvent(stop);
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &stop, FALSE, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0);
  CloseHandle(stop);
}

// A waker wakes its waiters after it has let go of the objects' lock. Quick hand-overs back and
// forth (an event one way, a posted message the other, a mutex taken by both) lose no wake: a
// lost one would leave a side waiting out its time. Wakes aimed at waits that have just timed out,
// on threads that then end, do no harm.
TEST(Wait, QuickHandOversLoseNoWakeAndLateWakesDoNoHarm) {
  HANDLE ping = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  HANDLE mutex = CreateMutex(nullptr, FALSE, nullptr);
  const DWORD me = GetCurrentThreadId();
  constexpr int kRounds = 2000;
  std::atomic<int> lost{0};
  long shared = 0;
  std::thread peer([&] {
    for (int i = 0; i < kRounds; ++i) {
      if (MsgWaitForMultipleObjects(1, &ping, FALSE, 5000, QS_ALLPOSTMESSAGE) != WAIT_OBJECT_0) ++lost;
      WaitForSingleObject(mutex, INFINITE);
      ++shared;
      ReleaseMutex(mutex);
      PostThreadMessage(me, WM_USER + 3, static_cast<WPARAM>(i), 0);
    }
  });
  for (int i = 0; i < kRounds; ++i) {
    SetEvent(ping);
    MSG msg;
    if (MsgWaitForMultipleObjects(0, nullptr, FALSE, 5000, QS_ALLPOSTMESSAGE) != WAIT_OBJECT_0 ||
        !PeekMessage(&msg, nullptr, WM_USER + 3, WM_USER + 3, PM_REMOVE) || msg.wParam != static_cast<WPARAM>(i))
      ++lost;
    WaitForSingleObject(mutex, INFINITE);
    ++shared;
    ReleaseMutex(mutex);
  }
  peer.join();
  EXPECT_EQ(lost.load(), 0);
  EXPECT_EQ(shared, 2L * kRounds);

  HANDLE late = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  std::atomic<bool> done{false};
  std::thread setter([&] {
    while (!done) SetEvent(late);
  });
  std::vector<std::thread> brief;
  for (int t = 0; t < 8; ++t)
    brief.emplace_back([&] {
      for (int i = 0; i < 200; ++i) WaitForSingleObject(late, 1);
    });
  for (auto& t : brief) t.join();
  done = true;
  setter.join();
  ResetEvent(late);
  std::thread lastSetter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    SetEvent(late);
  });
  EXPECT_EQ(WaitForSingleObject(late, 5000), WAIT_OBJECT_0);
  lastSetter.join();
  for (HANDLE h : {ping, mutex, late}) CloseHandle(h);
}

TEST(Clock, TickCountIsMonotonicMilliseconds) {
  const DWORD a = GetTickCount();
  Sleep(25);
  const DWORD b = GetTickCount();
  EXPECT_GE(b - a, 25u);
  EXPECT_LT(b - a, 1000u);
  SYSTEMTIME now;
  GetLocalTime(&now);
  EXPECT_GE(now.wYear, 2024);
  EXPECT_GE(now.wMonth, 1);
  FILETIME ft;
  ASSERT_TRUE(SystemTimeToFileTime(&now, &ft));
  SYSTEMTIME back;
  ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
  EXPECT_EQ(back.wDay, now.wDay);
  EXPECT_EQ(back.wMilliseconds, now.wMilliseconds);
}

}  // namespace
