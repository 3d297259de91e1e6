// The observation bar fed by two threads at 20 Hz each (the total station's and the GNSS
// receiver's) for a while: the user-interface thread's CPU time spent showing the screens and
// the posts pending at the end. bench_measure_feed [seconds].
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "app/measure/ObservationToolbar.h"
#include "app/shell/LindquayApp.h"
#include "bench/BenchShort.h"
#include "platform/framework/Wnd.h"
#include "platform/resources/ResourceLibrary.h"

using namespace tw::measure;

namespace {
// RUSAGE_THREAD counts the calling thread alone, so both readings must come from the
// user-interface thread. User and system time are added: 1 s + 200000 us and 0 s + 300000 us give
// 1.5.
double ThreadCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

class CFeedApp : public CLindquayApp {
 public:
  int seconds = tw::bench::Pick(60, 1);
  // Does the whole measurement itself and returns FALSE on success as well as on failure.
  BOOL InitInstance() override {
    HINSTANCE res = tw::res::LoadDefaultModule(nullptr);
    if (!res) return FALSE;
    AfxSetResourceHandle(res);
    auto* frame = new CFrameWnd;
    frame->Create(nullptr, L"Feed", WS_OVERLAPPEDWINDOW, CRect(0, 0, 480, 640));
    CObservationToolbar bar;
    bar.Create(frame, CObservationToolbar::kTemplate, WS_CHILD | WS_VISIBLE | CBRS_TOP, CObservationToolbar::kTemplate);
    bar.InitControls();
    ObservationScreens& screens = bar.Screens();
    // Atomic because both feeders read it while this thread sets it.
    std::atomic<bool> stop{false};
    std::thread ts([&] {
      for (int i = 0; !stop; ++i) {
        screens.ShowObservation(TSObservation{i * 0.01, 90.0, kNull, kNull}, TSObservation{i * 0.01, 90.0, 42.0, 0},
                                nullptr, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    });
    std::thread gnss([&] {
      GnssFix f;
      f.solution = 0x8000;
      for (int i = 0; !stop; ++i) {
        // A tiny step per pass, so each fix differs from the one before.
        f.latitude = 51.0 + i * 1e-7;
        screens.ShowGnssPosition(f);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    });
    // Read after the window and bar are built, which keeps their cost out of the result.
    const double cpu0 = ThreadCpuSeconds();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    long pumps = 0;
    while (std::chrono::steady_clock::now() < end) {
      tw::PumpMessages();
      ++pumps;
      // Without this sleep the loop would spin and its own CPU time would swamp the figure.
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const double cpu = ThreadCpuSeconds() - cpu0;
    // Must precede the joins, since the feeders loop until it is set. They hold a reference to the
    // bar's screens, so they end before the bar is destroyed.
    stop = true;
    ts.join();
    gnss.join();
    // For example, 0.6 s of CPU over 60 s prints 1.00 %.
    std::printf(
        "%d s, two feeders at 20 Hz: user-interface thread CPU %.3f s (%.2f %% of one core), posts %ld, "
        "pending at the end %d\n",
        seconds, cpu, 100.0 * cpu / seconds, screens.PostsMade(), screens.PostPending() ? 1 : 0);
    bar.DestroyWindow();
    frame->DestroyWindow();
    return FALSE;
  }
};

CFeedApp theApp;
}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) theApp.seconds = std::atoi(argv[1]);
  // The final 0 keeps a platform already set in the environment.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  return AfxWinMain(argc, argv);
}
