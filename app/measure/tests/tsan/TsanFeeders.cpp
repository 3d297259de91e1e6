// Two feeders at full speed against a user-interface loop that takes the screen on display.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include "app/measure/ObservationScreens.h"
// Three threads push observations, GNSS fixes and stake values into one shared ObservationScreens
// while the main thread polls, takes and switches screens for two seconds. It checks no result
// itself and just prints counts; the overlapping calls are the test.
int main() {
  ObservationScreens screens;
  std::atomic<int> posted{0};
  screens.SetPoster([&] { ++posted; });
  std::atomic<bool> stop{false};
  std::thread ts([&] {
    for (int i = 0; !stop; ++i)
      screens.ShowObservation(TSObservation{double(i % 360), 90, tw::measure::kNull, tw::measure::kNull},
                              TSObservation{0, 90, 10.0 + i % 7, 0}, nullptr, 0);
  });
  std::thread gnss([&] {
    GnssFix f;
    f.solution = 0x8000;
    // The comma keeps both steps in the loop body, so latitude cycles 0 to 89.
    for (int i = 0; !stop; ++i) f.latitude = i % 90, screens.ShowGnssPosition(f);
  });
  std::thread stake([&] {
    const CString c[3] = {L"a", L"b", L"c"};
    const std::uint32_t col[3] = {255, 0, 255};
    for (int i = 0; !stop; ++i) {
      screens.SetStakeMode(i % 2, 1);
      screens.ShowStakeValues(0, c, c, col, 1);
    }
  });
  long shown = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (std::chrono::steady_clock::now() < end) {
    if (screens.PostPending()) {
      auto s = screens.TakeForDisplay();
      // A length is never negative, so this counts every screen taken while reading its text.
      shown += s.screen.value[0].GetLength() >= 0;
      screens.NextScreen();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Must precede the joins, since the feeder loops end only on this flag.
  stop = true;
  ts.join();
  gnss.join();
  stake.join();
  std::printf("shown %ld posts %ld\n", shown, screens.PostsMade());
  return 0;
}
