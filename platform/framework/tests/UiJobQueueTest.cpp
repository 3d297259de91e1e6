// Jobs handed from worker threads to the user-interface thread.

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "platform/framework/UiJobQueue.h"
#include "platform/framework/tests/FrameworkFixture.h"

namespace {

// Jobs from two workers run on the user-interface thread, each worker's in its own order.
TEST_F(FrameworkTest, JobsPostedFromWorkersRunOnTheUiThreadInOrder) {
  tw::UiJobQueue queue;
  ASSERT_TRUE(queue.Open());
  const std::thread::id ui = std::this_thread::get_id();
  constexpr int kCount = 300;
  std::vector<int> seen[2];
  std::atomic<int> offThread{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < 2; ++w)
    workers.emplace_back([&, w] {
      for (int i = 0; i < kCount; ++i)
        EXPECT_TRUE(queue.Post([&, w, i] {
          if (std::this_thread::get_id() != ui) ++offThread;
          seen[w].push_back(i);
        }));
    });
  for (std::thread& t : workers) t.join();
  ASSERT_TRUE(PumpUntil([&] { return seen[0].size() == kCount && seen[1].size() == kCount; }));
  EXPECT_EQ(offThread.load(), 0);
  for (const std::vector<int>& s : seen)
    for (int i = 0; i < kCount; ++i) ASSERT_EQ(s[static_cast<std::size_t>(i)], i);
}

// Before Open, after Close and off the user-interface thread's Open nothing runs; jobs queued
// when the queue closes are dropped (their captures released), never run later.
TEST_F(FrameworkTest, JobsOfAClosedQueueAreDroppedNeverRun) {
  tw::UiJobQueue queue;
  std::atomic<int> ran{0};
  EXPECT_FALSE(queue.Post([&] { ++ran; }));
  bool openedElsewhere = true;
  std::thread([&] { openedElsewhere = queue.Open(); }).join();
  EXPECT_FALSE(openedElsewhere);

  ASSERT_TRUE(queue.Open());
  auto capture = std::make_shared<int>(1);
  std::thread([&] { EXPECT_TRUE(queue.Post([&ran, capture] { ++ran; })); }).join();
  queue.Close();
  EXPECT_EQ(capture.use_count(), 1);
  PumpFor(30);
  EXPECT_EQ(ran.load(), 0);
  EXPECT_FALSE(queue.Post([&] { ++ran; }));

  // Opened again it works as before.
  ASSERT_TRUE(queue.Open());
  std::thread([&] { queue.Post([&] { ++ran; }); }).join();
  ASSERT_TRUE(PumpUntil([&] { return ran.load() == 1; }));
}

// A job that posts another and then waits in a nested loop does not hold that job back.
TEST_F(FrameworkTest, AJobWaitingInANestedLoopLetsLaterJobsRun) {
  tw::UiJobQueue queue;
  ASSERT_TRUE(queue.Open());
  bool inner = false, outer = false;
  queue.Post([&] {
    queue.Post([&] { inner = true; });
    outer = PumpUntil([&] { return inner; }, 2000);
  });
  ASSERT_TRUE(PumpUntil([&] { return outer; }));
}

}  // namespace
