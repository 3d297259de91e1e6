#include "platform/system/Threads.h"

#include <gtest/gtest.h>

#include <atomic>

#include "platform/system/Sync.h"
#include "platform/system/SystemError.h"

namespace {

// Sums the wParam of every message until WM_QUIT and answers the sum as exit code.
DWORD SumMessages(LPVOID) {
  MSG msg;
  DWORD sum = 0;
  while (GetMessage(&msg, nullptr, 0, 0)) sum += static_cast<DWORD>(msg.wParam);
  return sum;
}

TEST(Thread, MessagesPostedRightAfterStartArriveInOrderUntilQuit) {
  DWORD id = 0;
  HANDLE thread = CreateThread(nullptr, 0, SumMessages, nullptr, 0, &id);
  ASSERT_NE(thread, nullptr);
  ASSERT_NE(id, 0u);
  for (WPARAM i = 1; i <= 10; ++i) EXPECT_TRUE(PostThreadMessage(id, WM_USER, i, 0));
  EXPECT_TRUE(PostThreadMessage(id, WM_QUIT, 0, 0));
  EXPECT_TRUE(tw::JoinThread(thread, 5000));
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 55u);
  // The thread has gone, and its queue with it.
  EXPECT_FALSE(PostThreadMessage(id, WM_USER, 1, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_THREAD_ID);
  CloseHandle(thread);
}

DWORD WaitForStop(LPVOID p) { return WaitForSingleObject(static_cast<HANDLE>(p), INFINITE) == WAIT_OBJECT_0 ? 7 : 1; }

TEST(Thread, JoinTimesOutWhileItRunsAndSucceedsOnceItEnds) {
  HANDLE stop = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  HANDLE thread = CreateThread(nullptr, 0, WaitForStop, stop, 0, nullptr);
  EXPECT_FALSE(tw::JoinThread(thread, 30));
  DWORD code = 0;
  GetExitCodeThread(thread, &code);
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_TRUE(SetThreadPriority(thread, THREAD_PRIORITY_HIGHEST));
  EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_HIGHEST);
  SetEvent(stop);
  EXPECT_TRUE(tw::JoinThread(thread, 5000));
  GetExitCodeThread(thread, &code);
  EXPECT_EQ(code, 7u);
  CloseHandle(thread);
  CloseHandle(stop);
}

DWORD Flag(LPVOID p) {
  static_cast<std::atomic<bool>*>(p)->store(true);
  return 0;
}

TEST(Thread, ASuspendedThreadStartsOnResume) {
  std::atomic<bool> ran{false};
  HANDLE thread = CreateThread(nullptr, 0, Flag, &ran, CREATE_SUSPENDED, nullptr);
  EXPECT_FALSE(tw::JoinThread(thread, 20));
  EXPECT_FALSE(ran);
  EXPECT_EQ(ResumeThread(thread), 1u);
  EXPECT_TRUE(tw::JoinThread(thread, 5000));
  EXPECT_TRUE(ran);
  CloseHandle(thread);
}

// A thread-local object whose destructor tells the test it runs and waits until the test lets
// it finish.
struct Gate {
  HANDLE entered = nullptr, release = nullptr;
};
struct HeldAtExit {
  Gate* gate = nullptr;
  ~HeldAtExit() {
    if (!gate) return;
    SetEvent(gate->entered);
    WaitForSingleObject(gate->release, INFINITE);
  }
};
DWORD HoldAtExit(LPVOID p) {
  thread_local HeldAtExit held;
  held.gate = static_cast<Gate*>(p);
  return 5;
}

// The handle is signalled once the thread has ended: not while its thread-local objects are
// still being destroyed after its function returned.
TEST(Thread, TheHandleIsSignalledAfterTheThreadLocalDestructorsRan) {
  Gate gate{CreateEvent(nullptr, TRUE, FALSE, nullptr), CreateEvent(nullptr, TRUE, FALSE, nullptr)};
  HANDLE thread = CreateThread(nullptr, 0, HoldAtExit, &gate, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  ASSERT_EQ(WaitForSingleObject(gate.entered, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(thread, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  SetEvent(gate.release);
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 5u);
  CloseHandle(thread);
  CloseHandle(gate.entered);
  CloseHandle(gate.release);
}

TEST(ThreadQueue, FiltersAndPeeksWithoutRemoving) {
  const DWORD me = GetCurrentThreadId();
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {}
  PostThreadMessage(me, 100, 0, 0);
  PostThreadMessage(me, 200, 0, 0);
  ASSERT_TRUE(PeekMessage(&msg, nullptr, 150, 250, PM_NOREMOVE));
  EXPECT_EQ(msg.message, 200u);
  EXPECT_EQ(tw::QueuedMessageCount(me), 2u);
  ASSERT_TRUE(GetMessage(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, 100u);
  ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, 200u);
  EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST(ThreadQueue, AFullQueueRefusesMoreInsteadOfGrowing) {
  DWORD id = 0;
  HANDLE stop = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  HANDLE thread = CreateThread(nullptr, 0, WaitForStop, stop, 0, &id);
  int accepted = 0;
  while (accepted < 20000 && PostThreadMessage(id, WM_USER, 0, 0)) ++accepted;
  EXPECT_EQ(accepted, 10000);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_QUOTA);
  SetEvent(stop);
  tw::JoinThread(thread, 5000);
  CloseHandle(thread);
  CloseHandle(stop);
}

}  // namespace
