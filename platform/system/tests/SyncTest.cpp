#include "platform/system/Sync.h"

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/system/KernelObject.h"
#include "platform/system/SystemError.h"
#include "platform/system/SystemTime.h"
#include "platform/system/Threads.h"
#include "testing/WaitFor.h"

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

// An object behind a handle that says whether it still lives.
struct Probe : tw::detail::KernelObject {
  static constexpr int kAlive = 0x5eed;
  explicit Probe(std::atomic<int>* gone) : gone(gone) {}
  ~Probe() override {
    magic = 0;
    ++*gone;
  }
  std::atomic<int>* gone;
  volatile int magic = kAlive;
};

// Looks h up (inside a look-up of this thread's own, that one comes from the table) until it is
// no longer there; false after the tests' wait limit.
bool WaitUntilRemoved(HANDLE h) {
  const auto start = Clock::now();
  while (tw::detail::HandleLookup(h).get()) {
    if (MsSince(start) > tw::testing::WaitLimit().count()) return false;
    std::this_thread::yield();
  }
  return true;
}

// A thread's last look-up is lent to it without a reference of its own: a handle closed on
// another thread meanwhile is gone from the table at once, but its object lives until the loan
// ends, and the close returns only then, with the object gone. The next look-up is refused.
TEST(Handle, AnObjectClosedWhileLentLivesUntilTheLoanEnds) {
  std::atomic<int> gone{0};
  HANDLE h = tw::detail::AddHandle(std::make_shared<Probe>(&gone));
  ASSERT_NE(tw::detail::HandleLookup(h).get(), nullptr);  // now remembered by this thread
  std::atomic<bool> closed{false};
  std::thread closer;
  {
    tw::detail::HandleLookup lent(h);
    auto* probe = dynamic_cast<Probe*>(lent.get());
    ASSERT_NE(probe, nullptr);
    closer = std::thread([&] {
      EXPECT_TRUE(CloseHandle(h));
      closed = true;
    });
    ASSERT_TRUE(WaitUntilRemoved(h));
    EXPECT_EQ(probe->magic, Probe::kAlive);
    EXPECT_EQ(gone.load(), 0);
    EXPECT_FALSE(closed.load());
  }
  // Right after the loan, while the close may still be clearing this thread's slot.
  EXPECT_EQ(tw::detail::HandleLookup(h).get(), nullptr);
  closer.join();
  EXPECT_EQ(gone.load(), 1);
}

// A thread that looked a handle up and then sleeps does not keep the object of the handle once
// it is closed: an event's object goes with its last handle, and a named one can be made anew.
TEST(Handle, AClosedHandlesObjectGoesThoughAnIdleThreadRememberedIt) {
  std::atomic<int> gone{0};
  HANDLE h = tw::detail::AddHandle(std::make_shared<Probe>(&gone));
  HANDLE named = CreateEvent(nullptr, TRUE, TRUE, L"RememberedEvent-test");
  HANDLE resume = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  HANDLE remembered = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  std::thread idle([&] {
    EXPECT_NE(tw::detail::HandleLookup(h).get(), nullptr);
    EXPECT_EQ(WaitForSingleObject(named, 0), WAIT_OBJECT_0);  // the thread's last look-up
    SetEvent(remembered);
    WaitForSingleObject(resume, 5000);
  });
  ASSERT_EQ(WaitForSingleObject(remembered, 5000), WAIT_OBJECT_0);
  // The thread remembers the named event now, not h: h's object went to its slot and away.
  ASSERT_TRUE(CloseHandle(h));
  EXPECT_EQ(gone.load(), 1);
  ASSERT_TRUE(CloseHandle(named));
  HANDLE again = CreateEvent(nullptr, TRUE, FALSE, L"RememberedEvent-test");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));  // a new object, not the one remembered
  EXPECT_EQ(WaitForSingleObject(again, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  SetEvent(resume);
  idle.join();
  for (HANDLE x : {again, resume, remembered}) CloseHandle(x);
}

// Handles made and closed on one thread while others take and let go of them and of a mutex
// they share: every look-up sees an open handle's object whole, a closed one's never.
TEST(Handle, LookUpsRaceClosesSafely) {
  std::atomic<int> gone{0};
  std::atomic<HANDLE> current{nullptr};
  std::atomic<bool> stop{false};
  std::atomic<long> seen{0}, broken{0};
  HANDLE mutex = CreateMutex(nullptr, FALSE, nullptr);
  std::vector<std::thread> users;
  for (int t = 0; t < 3; ++t)
    users.emplace_back([&] {
      while (!stop) {
        if (WaitForSingleObject(mutex, 1000) == WAIT_OBJECT_0) ReleaseMutex(mutex);
        tw::detail::HandleLookup found(current.load());
        if (auto* probe = static_cast<Probe*>(found.get())) {
          if (probe->magic != Probe::kAlive) ++broken;
          ++seen;
        }
      }
    });
  constexpr int kHandles = 1000;
  for (int i = 0; i < kHandles; ++i) {
    HANDLE h = tw::detail::AddHandle(std::make_shared<Probe>(&gone));
    current = h;
    // A few look-ups of this handle before it closes. The wait sleeps rather than yields: on a
    // busy processor a yield hands each looking thread a whole time slice, a sleep wakes first.
    const long before = seen.load();
    const auto start = Clock::now();
    while (seen.load() < before + 3 && MsSince(start) < 1000)
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    ASSERT_TRUE(CloseHandle(h));
  }
  stop = true;
  for (auto& t : users) t.join();
  EXPECT_EQ(broken.load(), 0);
  EXPECT_EQ(gone.load(), kHandles);
  EXPECT_GT(seen.load(), kHandles);
  CloseHandle(mutex);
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

// A thread's list of owned mutexes drops a mutex it lets go of while the list is long, and
// the list is emptied as a thread made by CreateThread ends (before its thread-local objects
// go). A mutex taken again after either is on the list again, so that the thread's end still
// abandons it.
TEST(Mutex, OneTakenAgainAfterItLeftTheOwnersListIsStillAbandoned) {
  // Let go of while the thread holds many others.
  HANDLE mutex = CreateMutex(nullptr, FALSE, nullptr);
  std::vector<HANDLE> others;
  for (int i = 0; i < 12; ++i) others.push_back(CreateMutex(nullptr, FALSE, nullptr));
  std::thread owner([&] {
    WaitForSingleObject(mutex, 0);
    for (HANDLE h : others) WaitForSingleObject(h, 0);
    ReleaseMutex(mutex);
    WaitForSingleObject(mutex, 0);  // ends holding this one only
    for (HANDLE h : others) ReleaseMutex(h);
  });
  owner.join();
  EXPECT_EQ(WaitForSingleObject(mutex, 5000), WAIT_ABANDONED_0);
  EXPECT_TRUE(ReleaseMutex(mutex));
  for (HANDLE h : others) {
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);  // let go of, not abandoned
    ReleaseMutex(h);
    CloseHandle(h);
  }

  // Taken and let go of by the thread's function, then taken by a thread-local object's
  // destructor after the end of the function emptied the list.
  struct Late {
    HANDLE mutex;
    HANDLE taken;
    static DWORD WINAPI Run(LPVOID p) {
      auto* late = static_cast<Late*>(p);
      WaitForSingleObject(late->mutex, 0);
      ReleaseMutex(late->mutex);
      static thread_local struct Taker {
        Late* late = nullptr;
        ~Taker() {
          if (late && WaitForSingleObject(late->mutex, 0) == WAIT_OBJECT_0) SetEvent(late->taken);
        }
      } taker;  // made after the thread's list, so it goes before the list
      taker.late = late;
      return 0;
    }
  } late{mutex, CreateEvent(nullptr, TRUE, FALSE, nullptr)};
  HANDLE thread = CreateThread(nullptr, 0, &Late::Run, &late, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  ASSERT_EQ(WaitForSingleObject(late.taken, 5000), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(mutex, 5000), WAIT_ABANDONED_0);
  EXPECT_TRUE(ReleaseMutex(mutex));
  for (HANDLE h : {mutex, late.taken, thread}) CloseHandle(h);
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

// The kernel's id of the calling thread, and whether that thread is asleep now.
long KernelThreadId() { return static_cast<long>(::syscall(SYS_gettid)); }
bool ThreadAsleep(long tid) {
  std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const auto close = line.rfind(')');  // the state follows the command name in brackets
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'S';
}
// Waits (up to the tests' wait limit) until thread tid sleeps: a thread blocked in a wait.
bool WaitUntilAsleep(long tid) {
  const auto start = Clock::now();
  while (MsSince(start) < tw::testing::WaitLimit().count()) {
    if (ThreadAsleep(tid)) return true;
    std::this_thread::yield();
  }
  return false;
}

// A release of a handle that is not a mutex is refused and leaves the object as it was; waits
// on it are its own kind's, also right after a mutex was taken and let go (the quick paths tell
// the kinds apart).
TEST(Mutex, ReleasingAnotherKindOfHandleIsRefused) {
  HANDLE mutex = CreateMutex(nullptr, FALSE, nullptr);
  HANDLE manual = CreateEvent(nullptr, TRUE, TRUE, nullptr);
  HANDLE automatic = CreateEvent(nullptr, FALSE, TRUE, nullptr);
  HANDLE thread = CreateThread(
      nullptr, 0, [](LPVOID) -> DWORD { return 0; }, nullptr, 0, nullptr);
  ASSERT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
  for (HANDLE h : {manual, automatic, thread}) {
    ASSERT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    ASSERT_TRUE(ReleaseMutex(mutex));
    SetLastError(0);
    EXPECT_FALSE(ReleaseMutex(h));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  }
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);  // stays set
  EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_TIMEOUT);  // reset by the wait
  EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
  // None of them became a mutex this thread owns.
  std::thread([&] {
    for (HANDLE h : {manual, thread}) EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
  }).join();
  for (HANDLE h : {mutex, manual, automatic, thread}) CloseHandle(h);
}

TEST(Mutex, OnlyTheOwnerLetsGoAndAsOftenAsItTookIt) {
  HANDLE mutex = CreateMutex(nullptr, TRUE, nullptr);
  ASSERT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
  ASSERT_EQ(WaitForSingleObject(mutex, INFINITE), WAIT_OBJECT_0);  // held three times now
  auto fromOtherThread = [&](const std::function<void()>& run) { std::thread(run).join(); };
  for (int held = 3; held > 0; --held) {
    fromOtherThread([&] {
      EXPECT_FALSE(ReleaseMutex(mutex));
      EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
      EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_TIMEOUT) << held;
    });
    EXPECT_TRUE(ReleaseMutex(mutex));
  }
  EXPECT_FALSE(ReleaseMutex(mutex));
  EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);

  // Held by another thread: a release here is refused and leaves it held.
  HANDLE letGo = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  HANDLE taken = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  std::thread owner([&] {
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    SetEvent(taken);
    WaitForSingleObject(letGo, 5000);
    EXPECT_TRUE(ReleaseMutex(mutex));
  });
  ASSERT_EQ(WaitForSingleObject(taken, 5000), WAIT_OBJECT_0);
  EXPECT_FALSE(ReleaseMutex(mutex));
  EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_TIMEOUT);
  SetEvent(letGo);
  owner.join();
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);  // free again, not abandoned
  EXPECT_TRUE(ReleaseMutex(mutex));
  for (HANDLE h : {mutex, letGo, taken}) CloseHandle(h);
}

// A waiter asleep on a mutex, alone or with other objects, is woken by the owner's release.
TEST(Mutex, ABlockedWaiterIsWokenByTheRelease) {
  HANDLE quiet = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  HANDLE set = CreateEvent(nullptr, TRUE, TRUE, nullptr);
  struct Case {
    const char* name;
    std::function<DWORD(HANDLE)> wait;
    DWORD expected;
  };
  const Case cases[] = {
      {"single, no time-out", [](HANDLE m) { return WaitForSingleObject(m, INFINITE); }, WAIT_OBJECT_0},
      {"single, time-out", [](HANDLE m) { return WaitForSingleObject(m, 5000); }, WAIT_OBJECT_0},
      {"any of event, mutex",
       [&](HANDLE m) {
         HANDLE both[] = {quiet, m};
         return WaitForMultipleObjects(2, both, FALSE, 5000);
       },
       WAIT_OBJECT_0 + 1},
      {"all of mutex, set event",
       [&](HANDLE m) {
         HANDLE both[] = {m, set};
         return WaitForMultipleObjects(2, both, TRUE, 5000);
       },
       WAIT_OBJECT_0},
  };
  for (const auto& c : cases) {
    HANDLE mutex = CreateMutex(nullptr, FALSE, nullptr);
    ASSERT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    ASSERT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    std::atomic<long> tid{0};
    DWORD result = 0xDEAD;
    bool freed = false;
    std::thread waiter([&] {
      tid = KernelThreadId();
      result = c.wait(mutex);
      freed = ReleaseMutex(mutex) != FALSE;
    });
    while (tid == 0) std::this_thread::yield();
    EXPECT_TRUE(WaitUntilAsleep(tid)) << c.name;
    EXPECT_TRUE(ReleaseMutex(mutex));  // still held once: the waiter sleeps on
    EXPECT_TRUE(WaitUntilAsleep(tid)) << c.name;
    EXPECT_TRUE(ReleaseMutex(mutex));
    waiter.join();
    EXPECT_EQ(result, c.expected) << c.name;
    EXPECT_TRUE(freed) << c.name;
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0) << c.name;
    ReleaseMutex(mutex);
    CloseHandle(mutex);
  }
  CloseHandle(quiet);
  CloseHandle(set);
}

TEST(Mutex, AnAbandonedOneWakesItsWaiterOnceAndALetGoOneIsNotAbandoned) {
  HANDLE mutex = CreateMutex(nullptr, FALSE, L"AbandonedMutex-test");
  HANDLE taken = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  HANDLE end = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  std::thread owner([&] {
    WaitForSingleObject(mutex, 0);
    WaitForSingleObject(mutex, 0);  // ends holding it twice
    SetEvent(taken);
    WaitForSingleObject(end, 5000);
  });
  ASSERT_EQ(WaitForSingleObject(taken, 5000), WAIT_OBJECT_0);
  std::atomic<long> tid{0};
  DWORD result = 0xDEAD;
  std::thread waiter([&] {
    tid = KernelThreadId();
    result = WaitForSingleObject(mutex, 5000);
    ReleaseMutex(mutex);
  });
  while (tid == 0) std::this_thread::yield();
  EXPECT_TRUE(WaitUntilAsleep(tid));
  SetEvent(end);
  owner.join();
  waiter.join();
  EXPECT_EQ(result, WAIT_ABANDONED_0);
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);  // reported once only
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_FALSE(ReleaseMutex(mutex));

  // A thread that took and let go of the mutex, and ends while this one owns it, leaves it
  // owned here.
  std::thread user([&] {
    for (int i = 0; i < 3; ++i) {
      WaitForSingleObject(mutex, 0);
      ReleaseMutex(mutex);
    }
    SetEvent(taken);
    WaitForSingleObject(end, 5000);
  });
  ASSERT_EQ(WaitForSingleObject(taken, 5000), WAIT_OBJECT_0);
  ASSERT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
  SetEvent(end);
  user.join();
  std::thread([&] { EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_TIMEOUT); }).join();
  EXPECT_TRUE(ReleaseMutex(mutex));
  std::thread([&] {
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    ReleaseMutex(mutex);
  }).join();
  for (HANDLE h : {mutex, taken, end}) CloseHandle(h);
}

// Two to four threads, each through its own handle to one named mutex, update a plain counter
// while they hold it; some take it again inside, some try first without waiting.
TEST(Mutex, ThreadsTakingOneMutexExcludeEachOther) {
  for (int threads = 2; threads <= 4; ++threads) {
    constexpr int kRounds = 20000;
    long counter = 0;
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    std::atomic<int> failures{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
      workers.emplace_back([&, t] {
        HANDLE mutex = CreateMutex(nullptr, FALSE, L"ExclusionMutex-test");
        for (int i = 0; i < kRounds; ++i) {
          DWORD r = (i + t) % 3 == 0 ? WaitForSingleObject(mutex, 0) : WAIT_TIMEOUT;
          if (r == WAIT_TIMEOUT) r = WaitForSingleObject(mutex, (i & 1) ? INFINITE : 10000);
          if (r != WAIT_OBJECT_0) {
            ++failures;
            continue;
          }
          if (inside.fetch_add(1) != 0) ++overlaps;
          const bool again = i % 5 == 0;
          if (again && WaitForSingleObject(mutex, 0) != WAIT_OBJECT_0) ++failures;
          ++counter;
          inside.fetch_sub(1);
          if (again && !ReleaseMutex(mutex)) ++failures;
          if (!ReleaseMutex(mutex)) ++failures;
        }
        CloseHandle(mutex);
      });
    }
    for (auto& w : workers) w.join();
    EXPECT_EQ(overlaps.load(), 0) << threads;
    EXPECT_EQ(failures.load(), 0) << threads;
    EXPECT_EQ(counter, static_cast<long>(threads) * kRounds) << threads;
  }
}

// Each set of an auto-reset event releases one wait, whether it finds the event set at once or
// sleeps on it.
TEST(Event, EachSetOfAnAutoResetEventReleasesOneWait) {
  HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  HANDLE ack = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  constexpr int kSets = 3000;
  std::atomic<bool> stop{false};
  std::atomic<int> taken{0};
  std::vector<std::thread> takers;
  for (int t = 0; t < 3; ++t) {
    takers.emplace_back([&, t] {
      while (!stop) {
        if (WaitForSingleObject(event, t == 0 ? 0 : 20) == WAIT_OBJECT_0) {
          ++taken;
          SetEvent(ack);
        }
      }
    });
  }
  int lost = 0;
  for (int i = 0; i < kSets; ++i) {
    SetEvent(event);
    if (WaitForSingleObject(ack, 5000) != WAIT_OBJECT_0) ++lost;
  }
  stop = true;
  for (auto& t : takers) t.join();
  EXPECT_EQ(lost, 0);
  EXPECT_EQ(taken.load(), kSets);
  for (HANDLE h : {event, ack}) CloseHandle(h);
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
