/*
 * Supplies the default time source for port waits and holds one process-wide pointer to a clock
 * that can replace it. Current reads that pointer on each call and falls back to the system clock
 * while it is null. Wait goes through the virtual WaitAny, so a replacement clock governs it too.
 */
#include "platform/deviceport/PortClock.h"

#include <atomic>
#include <chrono>
#include <ctime>

#include "platform/system/Serial.h"
#include "platform/system/Sync.h"
#include "platform/system/Threads.h"

namespace {
class SystemClock : public CPortClock {
 public:
  int64_t SteadyMs() override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  int64_t NowSeconds() override { return static_cast<int64_t>(std::time(nullptr)); }
  DWORD WaitAny(DWORD count, const HANDLE* handles, DWORD ms) override {
    // WaitForMultipleObjects fails at once on zero handles, so a pause without handles must sleep
    // instead.
    if (count == 0) {
      Sleep(ms);
      return WAIT_TIMEOUT;
    }
    return WaitForMultipleObjects(count, handles, FALSE, ms);
  }
};

SystemClock& TheSystemClock() {
  static SystemClock clock;
  return clock;
}

std::atomic<CPortClock*> g_current{nullptr};
}  // namespace

int CPortClock::WaitInput(const CPortLine&, HANDLE device, DWORD ms, bool) {
  return tw::WaitForSerialInput(device, ms);
}

// A posted message shows as WAIT_OBJECT_0 + count, so with two handles the result is WAIT_OBJECT_0
// + 2.
DWORD CPortClock::WaitMessage(DWORD count, const HANDLE* handles, DWORD ms) {
  return MsgWaitForMultipleObjects(count, handles, FALSE, ms, QS_ALLPOSTMESSAGE);
}

// A null stop gives count 0: the wait runs its full time and returns false.
bool CPortClock::Wait(HANDLE stop, uint32_t ms) { return WaitAny(stop ? 1 : 0, &stop, ms) == WAIT_OBJECT_0; }

bool CPortClock::Pause(HANDLE stop, uint32_t ms) { return PauseAny(stop ? 1 : 0, &stop, ms) == WAIT_OBJECT_0; }

CPortClock& CPortClock::System() { return TheSystemClock(); }

CPortClock& CPortClock::Current() {
  CPortClock* clock = g_current.load(std::memory_order_acquire);
  return clock ? *clock : TheSystemClock();
}

// Takes no ownership, so the clock must outlive its use here; null restores the system clock.
CPortClock* CPortClock::Replace(CPortClock* clock) {
  CPortClock* before = g_current.exchange(clock, std::memory_order_acq_rel);
  return before ? before : &TheSystemClock();
}
