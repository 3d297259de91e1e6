#include "platform/deviceport/PortClock.h"

#include <ctime>

#include "platform/system/Sync.h"
#include "platform/system/SystemTime.h"
#include "platform/system/Threads.h"

namespace {
class SystemClock : public CPortClock {
 public:
  uint32_t TickMs() override { return GetTickCount(); }
  int64_t NowSeconds() override { return static_cast<int64_t>(std::time(nullptr)); }
  bool Wait(HANDLE stop, uint32_t ms) override {
    if (!stop) {
      Sleep(ms);
      return false;
    }
    return WaitForSingleObject(stop, ms) == WAIT_OBJECT_0;
  }
};
}  // namespace

CPortClock& CPortClock::System() {
  static SystemClock clock;
  return clock;
}
