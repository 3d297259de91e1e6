// The engine lock and the message hooks across threads. A program of its own, without the
// allocator replacement of the other interface tests, so that it also runs under
// ThreadSanitizer (configure with -fsanitize=thread and run twsurface_lock_tests).
#include "surface/tin/tests/EngineFixture.h"

#include "surface/api/kv.h"
#include "surface/engine/EngineLock.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <random>
#include <thread>

namespace {

class EngineLockTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    kvClearManager();
  }
  void TearDown() override {
    kvClearManager();
    EngineTest::TearDown();
  }
  // A plane z = 0.2x - 0.1y + 10 on a lattice, put in through the point list.
  static void addPlane(const char* name, int n) {
    kvAddListStart(name);
    for (int j = 0; j <= n; ++j)
      for (int i = 0; i <= n; ++i) {
        const double x = i * 100.0 / n + (i % 2) * 0.01, y = j * 100.0 / n;
        kvAddListPnt(x, y, 0.2 * x - 0.1 * y + 10);
      }
    kvAddListEnd();
  }
};

// A message hook may reach a window whose thread is waiting for the engine (here: the hook
// waits until an instrument thread's elevation query has gone through). Messages raised under
// the engine lock therefore reach the hooks only after the lock is released, in their order,
// before the call that raised them returns.
TEST_F(EngineLockTest, AMessageHookThatWaitsForAnotherThreadsQueryDoesNotDeadlock) {
  addPlane("TOPO", 20);
  addPlane("PAD", 10);
  double z = 0;
  ASSERT_EQ(kvGetZ("TOPO", 50, 50, &z), 1);  // builds the TIN outside the threaded part

  std::mutex m;
  std::condition_variable cv;
  int requested = 0, answered = 0;
  std::atomic<bool> stop{false};
  std::atomic<int> wrong{0};
  std::thread instrument([&] {
    std::mt19937 rng{7};
    std::uniform_real_distribution<double> u(5, 95);
    int served = 0;
    while (!stop) {
      const double x = u(rng), y = u(rng);
      double zz = 0;
      if (kvGetZ("TOPO", x, y, &zz) != 1 || std::fabs(zz - (0.2 * x - 0.1 * y + 10)) > 1e-6) ++wrong;
      std::lock_guard<std::mutex> g(m);
      if (served < requested) {
        served = requested;
        answered = served;
        cv.notify_all();
      }
    }
  });

  std::vector<std::string> seen;
  int timed_out = 0, under_lock = 0;
  // The instrument thread's own messages (its lookups compute derivatives) only pass by.
  const std::thread::id ui = std::this_thread::get_id();
  auto window = [&](const std::string& text) {
    if (std::this_thread::get_id() != ui) return;
    seen.push_back(text);
    if (engine_lock_held()) ++under_lock;
    std::unique_lock<std::mutex> g(m);
    const int want = ++requested;
    if (!cv.wait_for(g, std::chrono::seconds(5), [&] { return answered >= want; })) ++timed_out;
  };
  g_engine_hooks.status = window;
  g_engine_hooks.console = window;
  g_engine_hooks.prompt = window;
  g_engine_hooks.message_box = [&](const std::string& text, const std::string&) { window(text); };

  // A rebuild on the user-interface thread (of a surface the instrument does not ask, so that
  // it is this thread that triangulates): a new point drops the TIN, the mesh request builds it
  // again and reports the triangulation on the status line.
  for (int k = 0; k < 5; ++k) {
    kvAddPntToSurface(CString(L"PAD"), 150 + k, 150, 1);
    const size_t before = seen.size();
    kvTinNew("PAD");
    ASSERT_GT(seen.size(), before) << "the rebuild raised no message";
    EXPECT_EQ(seen[before], "Triangulating");
  }
  // A warning box of a refused setting takes the same way.
  const size_t before = seen.size();
  kvSetContourInterval(0);
  EXPECT_EQ(seen.size(), before + 1);

  stop = true;
  instrument.join();
  EXPECT_EQ(timed_out, 0);
  EXPECT_EQ(under_lock, 0);
  EXPECT_EQ(wrong, 0);
}

}  // namespace
