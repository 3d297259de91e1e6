#include "testing/instruments/PortTestClock.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include "platform/system/Sync.h"

namespace tw::testing {

namespace {
thread_local PortTestClock* t_nothingComes = nullptr;

int64_t SystemMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

constexpr int64_t kNoEnd = std::numeric_limits<int64_t>::max();
}  // namespace

PortTestClock::PortTestClock() : start_(SystemMs()), epoch_(CPortClock::System().NowSeconds()) {
  replaced_ = CPortClock::Replace(this);
}

PortTestClock::~PortTestClock() {
  CPortClock::Replace(replaced_);
  // A wait still in progress (a link left connected) ends now; the clock goes once none is left.
  std::unique_lock<std::mutex> guard(lock_);
  closing_ = true;
  WakeWaitsLocked();
  waitsChanged_.wait(guard, [this] { return waits_.empty(); });
}

int64_t PortTestClock::RealMs() const { return SystemMs() - start_; }

int64_t PortTestClock::SteadyMs() {
  std::lock_guard<std::mutex> guard(lock_);
  return start_ + (heldAt_ >= 0 ? heldAt_ : RealMs()) + skipped_;
}

int64_t PortTestClock::NowSeconds() { return epoch_ + (SteadyMs() - start_) / 1000; }

void PortTestClock::WakeWaitsLocked() {
  for (const Wait& w : waits_) SetEvent(w.woken);
}

void PortTestClock::Skip(uint32_t ms) {
  std::lock_guard<std::mutex> guard(lock_);
  skipped_ += ms;
  WakeWaitsLocked();
}

void PortTestClock::Hold() {
  std::lock_guard<std::mutex> guard(lock_);
  if (heldAt_ < 0) heldAt_ = RealMs();
  WakeWaitsLocked();
}

void PortTestClock::SkipToNextTimeOut() {
  std::unique_lock<std::mutex> guard(lock_);
  auto next = waits_.end();
  waitsChanged_.wait(guard, [&] {
    next = std::min_element(waits_.begin(), waits_.end(),
                            [](const Wait& a, const Wait& b) { return a.deadline < b.deadline; });
    return closing_ || (next != waits_.end() && next->deadline != kNoEnd);
  });
  if (closing_) return;
  const uint64_t id = next->id;
  const int64_t at = start_ + (heldAt_ >= 0 ? heldAt_ : RealMs()) + skipped_;
  skipped_ += std::max<int64_t>(0, next->deadline - at);
  WakeWaitsLocked();
  waitsChanged_.wait(
      guard, [&] { return std::none_of(waits_.begin(), waits_.end(), [&](const Wait& w) { return w.id == id; }); });
}

void PortTestClock::KeepPauses() { keepPauses_ = true; }

DWORD PortTestClock::PauseAny(DWORD count, const HANDLE* stops, DWORD ms) {
  if (keepPauses_) return WaitAny(count, stops, ms);
  const DWORD stopped = count ? WaitForMultipleObjects(count, stops, FALSE, 0) : WAIT_TIMEOUT;
  if (stopped == WAIT_TIMEOUT) paused_ += ms;
  return stopped;
}

DWORD PortTestClock::WaitAny(DWORD count, const HANDLE* handles, DWORD ms) {
  if (count >= MAXIMUM_WAIT_OBJECTS) return WaitForMultipleObjects(count, handles, FALSE, ms);
  const DWORD now = count ? WaitForMultipleObjects(count, handles, FALSE, 0) : WAIT_TIMEOUT;
  if (now != WAIT_TIMEOUT || ms == 0) return now;
  const int64_t deadline = ms == INFINITE ? kNoEnd : SteadyMs() + ms;
  if (t_nothingComes == this && deadline != kNoEnd) {
    std::lock_guard<std::mutex> guard(lock_);
    const int64_t at = start_ + (heldAt_ >= 0 ? heldAt_ : RealMs()) + skipped_;
    skipped_ += std::max<int64_t>(0, deadline - at);
    WakeWaitsLocked();
    return WAIT_TIMEOUT;
  }
  // An event of this wait's own, set whenever the time moves on, beside the handles.
  HANDLE all[MAXIMUM_WAIT_OBJECTS];
  std::copy(handles, handles + count, all);
  HANDLE mine = all[count] = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  {
    std::lock_guard<std::mutex> guard(lock_);
    waits_.push_back({mine, deadline, nextId_++});
  }
  waitsChanged_.notify_all();
  DWORD result = WAIT_TIMEOUT;
  for (;;) {
    int64_t left;
    bool held;
    {
      std::lock_guard<std::mutex> guard(lock_);
      if (closing_) break;
      held = heldAt_ >= 0;
      left = deadline == kNoEnd ? kNoEnd : deadline - (start_ + (held ? heldAt_ : RealMs()) + skipped_);
    }
    if (left <= 0) break;
    const DWORD real = held || left == kNoEnd ? INFINITE : static_cast<DWORD>(std::min<int64_t>(left, 0x7FFFFFFF));
    const DWORD w = WaitForMultipleObjects(count + 1, all, FALSE, real);
    if (w == WAIT_OBJECT_0 + count || w == WAIT_TIMEOUT) continue;  // the time moved on: look again
    result = w;
    break;
  }
  {
    std::lock_guard<std::mutex> guard(lock_);
    waits_.erase(std::find_if(waits_.begin(), waits_.end(), [&](const Wait& w) { return w.woken == mine; }));
    waitsChanged_.notify_all();
  }
  CloseHandle(mine);  // no longer woken: the clock may go meanwhile
  return result;
}

PortTestClock::NothingComes::NothingComes(PortTestClock& clock) : before_(t_nothingComes) { t_nothingComes = &clock; }

PortTestClock::NothingComes::~NothingComes() { t_nothingComes = before_; }

}  // namespace tw::testing
