#pragma once
// The time source of the device port's threads: the millisecond tick, the wall-clock second
// and the waits. The system clock serves the program; tests replace it (a clock that moves on
// when it is waited on replays a recording at once).
//
// The system clock is stateless and safe on any thread; a replacement must be too.

#include <cstdint>

#include "platform/framework/values/WinTypes.h"

class CPortClock {
 public:
  virtual ~CPortClock() = default;
  virtual uint32_t TickMs() = 0;
  // Seconds since the epoch.
  virtual int64_t NowSeconds() = 0;
  // Waits up to ms milliseconds or until stop is set; true when stop was set.
  virtual bool Wait(HANDLE stop, uint32_t ms) = 0;

  static CPortClock& System();
};
