#pragma once
// The time source of the instrument links and their device ports: the millisecond tick, the
// wall-clock second and the waits (a reply's time-out, a poll's period, a protocol's pause).
// The system clock serves the program; a test puts its own in its place (Replace) to move time
// on instead of waiting for it.
//
// Every clock is safe on any thread. Replace only while no link waits (between tests).

#include <cstdint>

#include "platform/framework/values/WinTypes.h"

class CPortClock {
 public:
  virtual ~CPortClock() = default;
  // Milliseconds of a steady count (never going back); TickMs is its low 32 bits.
  virtual int64_t SteadyMs() = 0;
  // Seconds since the epoch.
  virtual int64_t NowSeconds() = 0;
  // Waits up to ms (INFINITE: without end) for one of the count handles (0: only for the time):
  // WAIT_OBJECT_0 + the index of the first one set (a mutex is taken), or WAIT_TIMEOUT.
  virtual DWORD WaitAny(DWORD count, const HANDLE* handles, DWORD ms) = 0;
  // A pause the line or the instrument needs (a settling time, a wake-up's delay) rather than a
  // time-out: as WaitAny for the stops that cut it short.
  virtual DWORD PauseAny(DWORD count, const HANDLE* stops, DWORD ms) { return WaitAny(count, stops, ms); }

  uint32_t TickMs() { return static_cast<uint32_t>(SteadyMs()); }
  // Waits up to ms for stop (null: only for the time); true when stop was set.
  bool Wait(HANDLE stop, uint32_t ms);
  // Pauses ms unless stop (may be null) is set; true when it was.
  bool Pause(HANDLE stop, uint32_t ms);

  static CPortClock& System();
  // The links' clock: the system clock, or the one a test put in its place.
  static CPortClock& Current();
  // Puts clock in place of the current one (null: the system clock); returns the one it replaced.
  static CPortClock* Replace(CPortClock* clock);
};
