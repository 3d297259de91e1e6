#pragma once
// The links' clock for a test (CPortClock::Current while it lives): the system's time plus the
// time the test skipped, so that a test moves time on instead of waiting for it.
//  - Pauses (a line's settling, a wake-up's delay, a radio's rest) pass at once; PausedMs adds up
//    what they asked for. KeepPauses lets them last (on the clock) where the instrument answers
//    during a pause.
//  - Skip(ms) moves the time on: every wait whose time-out that passes ends then, on any thread.
//  - Hold() stops the time where it is: from then on only Skip moves it, and no time-out runs out
//    by itself. SkipToNextTimeOut waits until a wait with a time-out is in progress on some
//    thread, moves the time on to the earliest such time-out and returns once that wait has
//    ended: a link's periods and time-outs then follow one another in the test's steps.
//  - While a thread holds a NothingComes scope, a wait of that thread that is not answered at
//    once ends at its time-out at once (the time moves on to it): for the steps of a test whose
//    instrument stays silent.
// Safe on any thread. Make it before the links and ports it serves, and let it go after them (a
// wait still in progress when it goes ends at once).

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/deviceport/PortClock.h"

namespace tw::testing {

class PortTestClock : public CPortClock {
 public:
  PortTestClock();
  ~PortTestClock() override;
  PortTestClock(const PortTestClock&) = delete;
  PortTestClock& operator=(const PortTestClock&) = delete;

  int64_t SteadyMs() override;
  int64_t NowSeconds() override;
  DWORD WaitAny(DWORD count, const HANDLE* handles, DWORD ms) override;
  DWORD PauseAny(DWORD count, const HANDLE* stops, DWORD ms) override;

  void Skip(uint32_t ms);
  void Hold();
  void SkipToNextTimeOut();
  void KeepPauses();
  int64_t PausedMs() const { return paused_.load(); }

  class NothingComes {
   public:
    explicit NothingComes(PortTestClock& clock);
    ~NothingComes();
    NothingComes(const NothingComes&) = delete;
    NothingComes& operator=(const NothingComes&) = delete;

   private:
    PortTestClock* before_;
  };

 private:
  int64_t RealMs() const;
  // Wakes every wait to look at the time again.
  void WakeWaitsLocked();

  CPortClock* replaced_ = nullptr;
  const int64_t start_;  // the system's steady milliseconds when made: where the time starts
  const int64_t epoch_;  // and its second since the epoch
  std::mutex lock_;
  int64_t skipped_ = 0;  // under lock_
  int64_t heldAt_ = -1;  // real milliseconds at Hold (under lock_); -1 flowing
  struct Wait {
    HANDLE woken;  // set whenever the time moves on
    int64_t deadline;
    uint64_t id;
  };
  uint64_t nextId_ = 0;      // under lock_
  std::vector<Wait> waits_;  // the waits in progress (under lock_)
  bool closing_ = false;     // under lock_
  std::condition_variable waitsChanged_;
  std::atomic<bool> keepPauses_{false};
  std::atomic<int64_t> paused_{0};
};

}  // namespace tw::testing
