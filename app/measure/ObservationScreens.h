#pragma once
// The live read-out's pages and screens: three rows of caption and value per screen, a page of
// screens per source (1 total station, 2 its stake-out, 3 GNSS, 4 its stake-out). The feeders
// (the total-station status thread, the GNSS manager thread, the stake-out computation) write
// the screens under the lock and ask for one post to the bar's window only when none is
// pending, so updates coalesce; the bar's handler on the user-interface thread takes a copy of
// the screen on display under the lock. No feeder waits on the user-interface thread.

#include <cstdint>
#include <ctime>
#include <functional>
#include <mutex>

#include "app/measure/MeasureSeams.h"

// The GNSS fix the read-out shows.
struct GnssFix {
  std::time_t time = 0;                                              // calendar time (UTC seconds)
  double latitude = 0, longitude = 0, height = 0;                    // degrees, metres
  double hPrecision1 = 99.0, hPrecision2 = 99.0, vPrecision = 99.0;  // metres
  double speed = -99.0, heading = -99.0;                             // m/s, degrees
  int solution = 2;                                                  // 2 no position
  double pdop = 0;
};

class ObservationScreens {
 public:
  static constexpr int kScreens = 6;
  struct Screen {
    CString caption[3], value[3];
    std::uint32_t colour[3] = {0, 0, 0};
  };
  // What the handler shows: the screen on display.
  struct Shown {
    Screen screen;
    int page = 0, index = 0, count = 0;
  };

  // The bar's window posts "ObsToolbarUpdate_Message" to itself through this.
  void SetPoster(std::function<void()> post);

  // --- feeders (any thread) --------------------------------------------------------------------------
  void SetPage(int page);
  // The live observation and the last one with a distance; with a station, the point of the
  // latter (its target height replaced by the instrument's current one, job unit).
  void ShowObservation(const TSObservation& live, const TSObservation& withDistance,
                       const tw::measure::StationCopy* station, double targetHeight);
  void ShowGnssPosition(const GnssFix& fix);
  void SetStakeMode(int on, int barShown);
  void ShowStakeValues(int offset, const CString captions[3], const CString values[3], const std::uint32_t colours[3],
                       int post);

  // --- user-interface thread -------------------------------------------------------------------------
  // The handler of the posted message: the screen on display, and no post pending any more.
  Shown TakeForDisplay();
  void NextScreen();
  int Page() const;
  int StakeMode() const;
  // The main frame's observation-bar flag from before stake mode.
  int SavedShowFlag() const;
  long PostsMade() const;
  bool PostPending() const;

 private:
  void SetPageLocked(int page);
  void Post(std::unique_lock<std::mutex>& lock);

  mutable std::mutex m_lock;
  std::function<void()> m_post;
  bool m_pending = false;
  long m_posts = 0;
  int m_page = 0, m_index = 0, m_count = 0, m_stake = 0, m_savedShow = 0;
  Screen m_screens[kScreens];
};

// The time of a fix as the read-out writes it, in UTC: "UTC: hh:mm:ss\n" (-1 fields when the
// time cannot be broken down).
CString FormatFixTime(std::time_t t);
