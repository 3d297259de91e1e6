// The program left alone: the assembled program (the same start as main, offscreen) on a job of
// many points, idle on the job's main menu, and the share of one processor it takes meanwhile
// (goal: under 0.1 %, whatever the job's size). A first session makes the job (a new job, the
// points stored through the job's point access, the program closed); a second opens it again
// as a surveyor does, lets it settle, and reads the process's processor time over the window.
// The same is measured on the map screen. No peer: the figure stands against the goal.
// The sessions run as the acceptance flows' do, each in the program started again as a test
// program that runs its test up to that session: the benchmark is one GoogleTest test, and the
// sizes reach the sessions' processes through the environment.
// Run: bench_idle [points] [seconds]   (100,000 points, 20 s windows; TW_BENCH_SHORT=1: 2,000
// points, 1 s windows)

#include <gtest/gtest.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "app/jobdata/CgPointsLQ.h"
#include "app/jobdata/JobData.h"
#include "app/jobdata/SvPnts.h"
#include "bench/BenchShort.h"
#include "testing/acceptance/Driver.h"
#include "testing/acceptance/Flows.h"
#include "tools/calc/Crds.h"

using namespace tw::acceptance;

namespace {

double ProcessSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The share of one processor the process takes over the window, in per cent, once the screens
// that just opened have settled (their own start-up timers run out).
double IdleShare(double seconds, double settle) {
  std::this_thread::sleep_for(std::chrono::duration<double>(settle));
  const auto w0 = std::chrono::steady_clock::now();
  const double c0 = ProcessSeconds();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  const double c1 = ProcessSeconds();
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
  return 100.0 * (c1 - c0) / wall;
}

double FromEnvironment(const char* name, double otherwise) {
  const char* v = std::getenv(name);
  return v && *v ? std::atof(v) : otherwise;
}

TEST(Idle, OnTheMainMenuAndTheMapScreenOfALargeJob) {
  const long points = static_cast<long>(FromEnvironment("TW_IDLE_POINTS", tw::bench::Pick(100000.0, 2000.0)));
  const double seconds = FromEnvironment("TW_IDLE_SECONDS", tw::bench::Pick(20.0, 1.0));
  const double settle = tw::bench::Pick(3.0, 1.0);
  DeviceFolder device;
  SessionOptions options;
  options.limit = std::chrono::seconds(600);
  const SessionResult made = RunSession(
      device,
      [points](Driver& d) {
        NewMetricJob(d, L"Idle");
        d.OnUi([points] {
          CSvPnts* access = tw::jobdata::CurrentPointAccess();
          CgPointsLQ* table = access ? access->GetPoints() : nullptr;
          if (!table) return;
          table->SetAutoFlush(0);
          for (long i = 0; i < points; ++i) {
            PNT p;
            crds_initPnt(&p);
            p.E = 10000.0 + static_cast<double>(i % 400) * 5.0;
            p.N = 20000.0 + static_cast<double>(i / 400) * 5.0;
            p.Z = 100.0 + static_cast<double>(i % 17) * 0.1;
            std::swprintf(p.name, 33, L"%ld", i + 1);
            access->StorePoint(&p, 1, 0, 1, 12, 0, 0, 0, 0);
          }
          table->SetAutoFlush(1);
        });
        ExitProgram(d);
      },
      options);
  ASSERT_TRUE(made.flowPassed) << "the job of " << points << " points was not made";
  const SessionResult idle = RunSession(
      device,
      [&](Driver& d) {
        StartScreens(d);
        d.Tap(L"Open Idle");
        d.WaitScreen(L"Idle");
        long stored = 0;
        d.OnUi([&stored] {
          if (CSvPnts* access = tw::jobdata::CurrentPointAccess()) stored = access->PointCount();
        });
        EXPECT_EQ(stored, points) << "the job's points";
        const double menu = IdleShare(seconds, settle);
        std::printf("main menu, %ld points: %.3f %% of a processor over %.0f s (goal < 0.1 %%)\n", points, menu,
                    seconds);
        std::fflush(stdout);
        d.Tap(L"Map");
        d.WaitFor([&d] { return d.Title() != L"Idle"; }, "the map screen");
        const double map = IdleShare(seconds, settle);
        std::printf("map screen, %ld points: %.3f %% of a processor over %.0f s (goal < 0.1 %%)\n", points, map,
                    seconds);
        std::fflush(stdout);
        d.Terminate();
      },
      options);
  EXPECT_TRUE(idle.flowPassed) << "the idle session did not run to its end";
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::testing::InitGoogleTest(&argc, argv);
  // Given on the command line, the sizes go to the sessions' processes (the program started
  // again with GoogleTest's arguments only) through the environment.
  if (argc > 1) setenv("TW_IDLE_POINTS", argv[1], 1);
  if (argc > 2) setenv("TW_IDLE_SECONDS", argv[2], 1);
  return RUN_ALL_TESTS();
}
