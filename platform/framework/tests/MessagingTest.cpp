// Messages between threads and windows: posting, sending, registered messages, timers and
// message tables.

#include <QApplication>
#include <QKeyEvent>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/framework/UiThread.h"
#include "platform/framework/internal/Bridge.h"
#include "platform/framework/tests/FrameworkFixture.h"

namespace {

// Drives a recording window's message handlers from the user-interface thread and from workers,
// then checks what was recorded, in which order and on which thread. The window's table routes
// posted, sent, registered and command messages to handlers that append to vectors or bump
// counters. Posted messages and timers are handled only while the test pumps the loop, so each
// test pumps before it reads the results. Workers are joined before the window and the captured
// locals go out of scope.
const UINT WM_TEST_T2 = RegisterWindowMessage(L"T2_Message");
const UINT WM_TEST_G2 = RegisterWindowMessage(L"G2_Message");

// The vectors and counters have no lock: handlers and checks share the user-interface thread, even
// when a worker sent the message.
class CRecorder : public CTestWnd {
  DECLARE_MESSAGE_MAP()
 public:
  std::vector<int> values;
  std::vector<std::thread::id> threads;
  int timerCount = 0;
  int t2 = 0;
  int base = 0;
  std::vector<UINT> commands;
  std::vector<std::pair<UINT, UINT>> hotKeys;
  // Doubling the argument lets a sender tell the handler's own answer from a default one: 21 comes
  // back as 42.
  LRESULT OnNumber(WPARAM wp, LPARAM) {
    values.push_back(static_cast<int>(wp));
    threads.push_back(std::this_thread::get_id());
    return static_cast<LRESULT>(wp) * 2;
  }
  LRESULT OnT2(WPARAM wp, LPARAM) {
    t2 += static_cast<int>(wp);
    return 7;
  }
  // Records 1 instead of its id 1001, so the list shows which handler ran; OnRange records the id
  // itself.
  void OnCommandOne() { commands.push_back(1); }
  void OnRange(UINT id) { commands.push_back(id); }
  // The id is tested first, so other timers do not count. The third tick kills the timer from
  // inside its own handler.
  void OnTimer(UINT_PTR id) override {
    if (id == 7 && ++timerCount == 3) KillTimer(7);
  }
  void OnHotKey(UINT id, UINT, UINT vk) override { hotKeys.emplace_back(id, vk); }
};

// A derived class whose table is empty: its base's table still answers.
class CDerivedRecorder : public CRecorder {
  DECLARE_MESSAGE_MAP()
};

}  // namespace

// Each table names its base class, which is where the search goes on when no entry matches. The
// command range includes both ends, so 2010 still matches.
BEGIN_MESSAGE_MAP(CRecorder, CTestWnd)
  ON_MESSAGE(WM_APP + 1, OnNumber)
  ON_REGISTERED_MESSAGE(WM_TEST_T2, OnT2)
  ON_COMMAND(1001, OnCommandOne)
  ON_COMMAND_RANGE(2000, 2010, OnRange)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CDerivedRecorder, CRecorder)
END_MESSAGE_MAP()

TEST_F(FrameworkTest, RegisteredMessagesWithOneNameShareOneId) {
  const UINT a = RegisterWindowMessage(L"T2_Message");
  EXPECT_EQ(a, WM_TEST_T2);
  EXPECT_GE(a, 0xC000u);
  EXPECT_NE(RegisterWindowMessage(L"WaitUpdate"), a);
  EXPECT_NE(WM_TEST_G2, a);
  EXPECT_EQ(RegisterWindowMessage(L"WaitUpdate"), RegisterWindowMessage(L"WaitUpdate"));
  EXPECT_EQ(RegisterWindowMessage(L""), 0u);
}

TEST_F(FrameworkTest, MessagesPostedFromAWorkerArriveOnTheUiThreadInOrder) {
  CRecorder w;
  ASSERT_TRUE(w.CreateTop());
  const HWND h = w.m_hWnd;
  constexpr int kCount = 500;
  // The worker gets the handle by value and never touches the window object.
  std::thread worker([h] {
    for (int i = 0; i < kCount; ++i) EXPECT_TRUE(PostMessage(h, WM_APP + 1, static_cast<WPARAM>(i), 0));
  });
  // Joining before pumping is fine because a post does not wait for its handler; all 500 messages
  // are queued by then.
  worker.join();
  ASSERT_TRUE(PumpUntil([&] { return w.values.size() == kCount; }));
  for (int i = 0; i < kCount; ++i) ASSERT_EQ(w.values[static_cast<std::size_t>(i)], i);
  for (auto id : w.threads) ASSERT_EQ(id, std::this_thread::get_id());
  w.DestroyWindow();
}

// Jobs handed over from a worker run on the user-interface thread, in order with the worker's
// messages; one posted on that thread waits its turn.
TEST_F(FrameworkTest, JobsFromAWorkerRunOnTheUiThreadInOrderWithMessages) {
  CRecorder w;
  ASSERT_TRUE(w.CreateTop());
  const HWND h = w.m_hWnd;
  std::vector<std::thread::id> jobThreads;
  std::thread worker([&w, &jobThreads, h] {
    // Even numbers go as messages and odd ones as jobs that store the negative, so the expected
    // sequence is 0, -1, 2, -3 and so on, up to -99.
    for (int i = 0; i < 100; ++i) {
      if (i % 2 == 0) {
        PostMessage(h, WM_APP + 1, static_cast<WPARAM>(i), 0);
        continue;
      }
      tw::PostToUiThread([&w, &jobThreads, i] {
        w.values.push_back(-i);
        jobThreads.push_back(std::this_thread::get_id());
      });
    }
  });
  worker.join();
  bool ranAtOnce = true;
  // Queued behind all the worker's items, this job also marks the end: once it has run, the 100
  // values must be there.
  tw::PostToUiThread([&] { ranAtOnce = false; });
  EXPECT_TRUE(ranAtOnce);
  ASSERT_TRUE(PumpUntil([&] { return !ranAtOnce; }));
  ASSERT_EQ(w.values.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(w.values[static_cast<std::size_t>(i)], i % 2 ? -i : i);
  ASSERT_EQ(jobThreads.size(), 50u);
  for (auto id : jobThreads) EXPECT_EQ(id, std::this_thread::get_id());
  w.DestroyWindow();
}

TEST_F(FrameworkTest, SendFromAWorkerReturnsTheHandlersAnswer) {
  CRecorder w;
  ASSERT_TRUE(w.CreateTop());
  // Starts at -1, which is neither the expected 42 nor the 0 of a failed send.
  std::atomic<LRESULT> answer{-1};
  std::atomic<bool> done{false};
  std::thread worker([&] {
    answer = SendMessage(w.m_hWnd, WM_APP + 1, 21, 0);
    done = true;
  });
  // Pumping has to come before the join here, since the worker stays blocked in its send until
  // this thread handles the message.
  ASSERT_TRUE(PumpUntil([&] { return done.load(); }));
  worker.join();
  EXPECT_EQ(answer.load(), 42);
  EXPECT_EQ(w.threads.back(), std::this_thread::get_id());
  w.DestroyWindow();
}

TEST_F(FrameworkTest, SendFromAWorkerGivesUpWhenTheUiThreadWaitsForThatWorker) {
  CRecorder w;
  ASSERT_TRUE(w.CreateTop());
  // A short limit keeps the blocked join below to about 100 ms; it is raised again before other
  // tests send.
  tw::SetSendMessageTimeout(100);
  LRESULT answer = -1;
  // The user-interface thread waits for the worker without pumping: the send must not hang.
  std::thread worker([&] { answer = SendMessage(w.m_hWnd, WM_APP + 1, 5, 0); });
  worker.join();
  tw::SetSendMessageTimeout(5000);
  EXPECT_EQ(answer, 0);
  // The abandoned message never runs later on arguments its sender has taken back.
  PumpFor(50);
  EXPECT_TRUE(w.values.empty());
  w.DestroyWindow();
}

TEST_F(FrameworkTest, MessagesToAWindowThatIsGoneAreDropped) {
  // Allocated on the heap so that the object is really freed while a message for it is still
  // queued.
  auto* w = new CRecorder;
  ASSERT_TRUE(w->CreateTop());
  const HWND h = w->m_hWnd;
  ASSERT_TRUE(PostMessage(h, WM_APP + 1, 1, 0));
  w->DestroyWindow();
  delete w;
  EXPECT_FALSE(PostMessage(h, WM_APP + 1, 2, 0));
  EXPECT_EQ(SendMessage(h, WM_APP + 1, 3, 0), 0);
  PumpFor(30);  // the message posted before the window went must not reach freed memory
  EXPECT_FALSE(IsWindow(h));
}

TEST_F(FrameworkTest, WindowTimerFiresUntilKilled) {
  CRecorder w;
  ASSERT_TRUE(w.CreateTop());
  ASSERT_NE(w.SetTimer(7, 15), 0u);
  ASSERT_TRUE(PumpUntil([&] { return w.timerCount >= 3; }));
  // About eight more periods of 15 ms, enough for a timer that was still running to push the count
  // past 3.
  PumpFor(120);
  EXPECT_EQ(w.timerCount, 3);
  EXPECT_FALSE(w.KillTimer(7));  // already gone
  w.DestroyWindow();
}

TEST_F(FrameworkTest, TablesFindCommandsRangesAndRegisteredMessagesThroughBaseClasses) {
  // The derived table has no entries, so every match below comes from the base's table.
  CDerivedRecorder w;
  ASSERT_TRUE(w.CreateTop());
  EXPECT_EQ(w.SendMessage(WM_TEST_T2, 3), 7);
  EXPECT_EQ(w.t2, 3);
  w.SendMessage(WM_COMMAND, 1001);
  w.SendMessage(WM_COMMAND, 2005);
  w.SendMessage(WM_COMMAND, 2011);  // outside the range: nobody
  EXPECT_EQ(w.commands, (std::vector<UINT>{1, 2005}));
  // A message without an entry goes to the default handling.
  EXPECT_EQ(w.SendMessage(WM_APP + 9, 1), 0);
  w.DestroyWindow();
}

TEST_F(FrameworkTest, ApplicationKeysReachTheirHotKeyWindow) {
  CRecorder w;
  ASSERT_TRUE(w.CreateTop());
  // The plain F3 press below arrives as this key, although the event itself carries no modifier.
  ASSERT_TRUE(RegisterHotKey(w.m_hWnd, 0xC3, MOD_WIN, 0xC3));
  QWidget* widget = tw::detail::WidgetOf(&w);
  QKeyEvent f3(QEvent::KeyPress, Qt::Key_F3, Qt::NoModifier);
  QApplication::sendEvent(widget, &f3);
  QKeyEvent shiftF1(QEvent::KeyPress, Qt::Key_F1, Qt::ShiftModifier);
  QApplication::sendEvent(widget, &shiftF1);  // 0xCD, not registered
  QKeyEvent shiftUp(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
  QApplication::sendEvent(widget, &shiftUp);
  ASSERT_TRUE(PumpUntil([&] { return !w.hotKeys.empty(); }));
  // Leaves time for a stray second hot key to arrive, so that a count of one means something.
  PumpFor(20);
  ASSERT_EQ(w.hotKeys.size(), 1u);
  EXPECT_EQ(w.hotKeys[0], (std::pair<UINT, UINT>(0xC3, 0xC3)));
  EXPECT_TRUE(UnregisterHotKey(w.m_hWnd, 0xC3));
  w.DestroyWindow();
}
