#include "testing/instruments/PortTestClock.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include "platform/system/Serial.h"
#include "platform/system/Sync.h"
#include "platform/system/Threads.h"

namespace tw::testing {

namespace {
thread_local PortTestClock* t_nothingComes = nullptr;

int64_t SystemMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

constexpr int64_t kNoEnd = std::numeric_limits<int64_t>::max();

// The test clock in place, for the simulators' reports (which may come from their threads while
// a clock goes).
std::mutex g_liveLock;
PortTestClock* g_live = nullptr;
}  // namespace

PortTestClock::PortTestClock() : start_(SystemMs()), epoch_(CPortClock::System().NowSeconds()) {
  replaced_ = CPortClock::Replace(this);
  std::lock_guard<std::mutex> live(g_liveLock);
  g_live = this;
}

PortTestClock::~PortTestClock() {
  {
    std::lock_guard<std::mutex> live(g_liveLock);
    if (g_live == this) g_live = nullptr;
  }
  CPortClock::Replace(replaced_);
  // A wait still in progress (a link left connected) ends now; the clock goes once none is left.
  std::unique_lock<std::mutex> guard(lock_);
  closing_ = true;
  WakeWaitsLocked();
  waitsChanged_.wait(guard, [this] { return waits_.empty(); });
}

int64_t PortTestClock::RealMs() const { return SystemMs() - start_; }

int64_t PortTestClock::NowLocked() const { return start_ + (heldAt_ >= 0 ? heldAt_ : RealMs()) + skipped_; }

int64_t PortTestClock::SteadyMs() {
  std::lock_guard<std::mutex> guard(lock_);
  return NowLocked();
}

int64_t PortTestClock::NowSeconds() { return epoch_ + (SteadyMs() - start_) / 1000; }

void PortTestClock::WakeWaitsLocked() {
  for (const Wait& w : waits_) {
    if (w.device) tw::WakeSerialWait(w.device);
    else SetEvent(w.woken);
  }
}

void PortTestClock::Skip(uint32_t ms) {
  std::lock_guard<std::mutex> guard(lock_);
  skipped_ += ms;
  WakeWaitsLocked();
}

void PortTestClock::Hold() {
  std::lock_guard<std::mutex> guard(lock_);
  if (heldAt_ < 0) heldAt_ = RealMs();
  atRestMovesHeld_ = false;
  WakeWaitsLocked();
}

void PortTestClock::HoldForAnswers() {
  std::lock_guard<std::mutex> guard(lock_);
  if (heldAt_ < 0) heldAt_ = RealMs();
  atRestMovesHeld_ = true;
  WakeWaitsLocked();
  MoveOnIfAtRestLocked();
}

void PortTestClock::Flow() {
  std::lock_guard<std::mutex> guard(lock_);
  if (heldAt_ < 0) return;
  skipped_ += heldAt_ - RealMs();  // on from where it stood
  heldAt_ = -1;
  atRestMovesHeld_ = false;
  WakeWaitsLocked();
  MoveOnIfAtRestLocked();
}

void PortTestClock::SkipToNextTimeOut() {
  std::unique_lock<std::mutex> guard(lock_);
  auto next = waits_.end();
  const auto earlier = [](const Wait& a, const Wait& b) {
    // The readers' waits for bytes are no time-outs of the links.
    const int64_t x = a.kind == Kind::kInput ? kNoEnd : a.deadline, y = b.kind == Kind::kInput ? kNoEnd : b.deadline;
    return x < y;
  };
  waitsChanged_.wait(guard, [&] {
    next = std::min_element(waits_.begin(), waits_.end(), earlier);
    return closing_ || (next != waits_.end() && next->kind != Kind::kInput && next->deadline != kNoEnd);
  });
  if (closing_) return;
  const uint64_t id = next->id;
  skipped_ += std::max<int64_t>(0, next->deadline - NowLocked());
  WakeWaitsLocked();
  waitsChanged_.wait(
      guard, [&] { return std::none_of(waits_.begin(), waits_.end(), [&](const Wait& w) { return w.id == id; }); });
}

void PortTestClock::KeepPauses() { keepPauses_ = true; }

void PortTestClock::ReportLine(const std::string& path, uint64_t taken, uint64_t put, int rate, bool quiet,
                               int64_t dueMs) {
  std::lock_guard<std::mutex> live(g_liveLock);
  if (!g_live || path.empty()) return;
  PortTestClock& clock = *g_live;
  std::lock_guard<std::mutex> guard(clock.lock_);
  clock.lines_[path] = LineState{taken, put, rate, quiet, dueMs};
  clock.MoveOnIfAtRestLocked();
}

int64_t PortTestClock::LinesMs() {
  std::lock_guard<std::mutex> live(g_liveLock);
  return g_live ? g_live->SteadyMs() : CPortClock::System().SteadyMs();
}

uint64_t PortTestClock::AddWaitLocked(const Wait& wait) {
  // A consumer back at its wait has handled every message it took.
  if (wait.kind == Kind::kMessage) ++rounds_[wait.thread];
  waits_.push_back(wait);
  waits_.back().id = nextId_++;
  waitsChanged_.notify_all();
  MoveOnIfAtRestLocked();
  return waits_.back().id;
}

void PortTestClock::RemoveWaitLocked(uint64_t id) {
  waits_.erase(std::find_if(waits_.begin(), waits_.end(), [&](const Wait& w) { return w.id == id; }));
  waitsChanged_.notify_all();
  MoveOnIfAtRestLocked();
}

bool PortTestClock::AtRestLocked(const CPortLine& line) const {
  const std::string path = line.LinePath();
  if (path.empty()) return false;
  const auto state = lines_.find(path);
  if (state == lines_.end() || !state->second.quiet) return false;
  if (state->second.rate != 0 && state->second.rate != line.LineRate()) return false;
  // The simulator's own send is due: it comes (in real time) before the line rests again.
  if (state->second.due >= 0 && NowLocked() >= state->second.due) return false;
  // Nothing written since the simulator looked, nothing it sent still unread.
  if (state->second.taken != line.BytesWritten() || state->second.put != line.BytesRead()) return false;
  if (!line.MessagesTaken()) return false;
  const DWORD consumer = line.ConsumerThread();
  if (consumer == 0) return false;
  bool reader = false, handled = false;
  for (const Wait& w : waits_) {
    reader = reader || (w.kind == Kind::kInput && w.line == &line);
    handled = handled || w.thread == consumer;
  }
  return reader && handled;
}

void PortTestClock::MoveOnIfAtRestLocked() {
  if ((heldAt_ >= 0 && !atRestMovesHeld_) || closing_) return;
  // Every line with a wait in progress at rest (bytes that come in real time would find the time
  // gone on), and a wait that only its time-out can end.
  const bool held = heldAt_ >= 0;
  bool wanted = false, unseen = false;
  int64_t due = kNoEnd;  // the earliest send a simulator makes by itself on a line waited on
  for (Wait& w : waits_) {
    if (!w.line) continue;
    if (!AtRestLocked(*w.line)) return;
    wanted = wanted || (w.deadline != kNoEnd && (w.kind == Kind::kReply || (w.kind == Kind::kInput && w.gathering)));
    const int64_t own = lines_.find(w.line->LinePath())->second.due;
    if (own >= 0) due = std::min(due, own);
    // A wait for a reply that has yet to look at what the consumer handled since it last looked
    // (its answer may be among it) looks first.
    if (w.kind == Kind::kReply && (w.looking || w.seenRound != rounds_[w.line->ConsumerThread()])) {
      unseen = true;
      if (!w.looking) SetEvent(w.woken);
    }
  }
  // Held, no time is real: a simulator's next send comes only when the time moves on to it.
  wanted = wanted || (held && due != kNoEnd);
  if (!wanted || unseen) return;
  // On to the next time-out, or the simulator's send that comes before it; a wait for something
  // else than a line (a socket's answer, another thread's event) is not ended by it while the
  // time flows: the time stops short of it and its last millisecond is real. Held, no time is
  // real: that wait runs out as the others.
  int64_t next = due;
  for (const Wait& w : waits_) {
    if (w.deadline == kNoEnd) continue;
    next = std::min(next, w.kind == Kind::kPlain && w.handles && !held ? w.deadline - 1 : w.deadline);
  }
  const int64_t now = NowLocked();
  if (next <= now) return;  // a wait whose time is up has yet to end
  skipped_ += next - now;
  WakeWaitsLocked();
}

// A pause off the line (a port's settling, a pause between writes) passes at once even where
// the link's pauses on the line last: nothing answers during it, and before the port's reader
// runs no line could move a held time on to its end.
DWORD PortTestClock::PauseAny(DWORD count, const HANDLE* stops, DWORD ms) {
  const DWORD stopped = count ? WaitForMultipleObjects(count, stops, FALSE, 0) : WAIT_TIMEOUT;
  if (stopped == WAIT_TIMEOUT) paused_ += ms;
  return stopped;
}

DWORD PortTestClock::WaitAny(DWORD count, const HANDLE* handles, DWORD ms) {
  return WaitOn(Kind::kPlain, nullptr, count, handles, ms, false);
}

DWORD PortTestClock::WaitReply(const CPortLine& line, DWORD count, const HANDLE* handles, DWORD ms) {
  return WaitOn(Kind::kReply, &line, count, handles, ms, false);
}

DWORD PortTestClock::PauseOnLine(const CPortLine& line, DWORD count, const HANDLE* stops, DWORD ms) {
  if (!keepPauses_) return PauseAny(count, stops, ms);
  return WaitOn(Kind::kReply, &line, count, stops, ms, false);
}

DWORD PortTestClock::WaitMessage(DWORD count, const HANDLE* handles, DWORD ms) {
  return WaitOn(Kind::kMessage, nullptr, count, handles, ms, true);
}

DWORD PortTestClock::WaitOn(Kind kind, const CPortLine* line, DWORD count, const HANDLE* handles, DWORD ms,
                            bool messages) {
  const auto look = [&](DWORD n, const HANDLE* h, DWORD real) {
    return messages ? MsgWaitForMultipleObjects(n, h, FALSE, real, QS_ALLPOSTMESSAGE)
                    : WaitForMultipleObjects(n, h, FALSE, real);
  };
  if (count >= MAXIMUM_WAIT_OBJECTS) return look(count, handles, ms);
  const DWORD now = count || messages ? look(count, handles, 0) : WAIT_TIMEOUT;
  if (now != WAIT_TIMEOUT || ms == 0) return now;
  const int64_t deadline = ms == INFINITE ? kNoEnd : SteadyMs() + ms;
  if (t_nothingComes == this && deadline != kNoEnd) {
    std::lock_guard<std::mutex> guard(lock_);
    skipped_ += std::max<int64_t>(0, deadline - NowLocked());
    WakeWaitsLocked();
    return WAIT_TIMEOUT;
  }
  // An event of this wait's own, set whenever the time moves on, beside the handles.
  HANDLE all[MAXIMUM_WAIT_OBJECTS];
  std::copy(handles, handles + count, all);
  HANDLE mine = all[count] = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  uint64_t id;
  {
    std::lock_guard<std::mutex> guard(lock_);
    Wait wait{mine, nullptr, deadline, 0, kind, GetCurrentThreadId(), line, false, count > 0};
    wait.looking = kind == Kind::kReply;
    id = AddWaitLocked(wait);
  }
  const auto mineLocked = [&]() -> Wait& {
    return *std::find_if(waits_.begin(), waits_.end(), [&](const Wait& w) { return w.id == id; });
  };
  DWORD result = WAIT_TIMEOUT;
  for (;;) {
    int64_t left;
    bool held;
    {
      std::lock_guard<std::mutex> guard(lock_);
      if (closing_) break;
      held = heldAt_ >= 0;
      left = deadline == kNoEnd ? kNoEnd : deadline - NowLocked();
      if (kind == Kind::kReply && left > 0) {
        // What the line's consumer has handled by now, this wait is about to see.
        Wait& me = mineLocked();
        me.looking = true;
        me.seenRound = rounds_[line->ConsumerThread()];
      }
    }
    if (left <= 0) {
      // What came by the time-out still counts (the time may have been moved on past it while
      // this wait had not yet looked).
      const DWORD last = count || messages ? look(count, handles, 0) : WAIT_TIMEOUT;
      if (last != WAIT_TIMEOUT) result = last;
      break;
    }
    if (kind == Kind::kReply) {
      // An answer the consumer handled before this wait looked counts now; only then may the
      // time move on for this wait.
      const DWORD came = count ? look(count, handles, 0) : WAIT_TIMEOUT;
      if (came != WAIT_TIMEOUT) {
        result = came;
        break;
      }
      std::lock_guard<std::mutex> guard(lock_);
      mineLocked().looking = false;
      MoveOnIfAtRestLocked();
    }
    const DWORD real = held || left == kNoEnd ? INFINITE : static_cast<DWORD>(std::min<int64_t>(left, 0x7FFFFFFF));
    const DWORD w = look(count + 1, all, real);
    if (w == WAIT_OBJECT_0 + count || w == WAIT_TIMEOUT) continue;  // the time moved on: look again
    // A handle of the caller's, or a message (one index further for the event of this wait's own).
    result = w == WAIT_OBJECT_0 + count + 1 ? WAIT_OBJECT_0 + count : w;
    break;
  }
  {
    std::lock_guard<std::mutex> guard(lock_);
    RemoveWaitLocked(id);
  }
  CloseHandle(mine);  // no longer woken: the clock may go meanwhile
  return result;
}

int PortTestClock::WaitInput(const CPortLine& line, HANDLE device, DWORD ms, bool gathering) {
  if (ms == 0) return tw::WaitForSerialInput(device, 0);
  uint64_t id;
  int64_t left;
  bool held;
  {
    std::lock_guard<std::mutex> guard(lock_);
    const int64_t deadline = ms == INFINITE ? kNoEnd : NowLocked() + ms;
    id = AddWaitLocked(Wait{nullptr, device, deadline, 0, Kind::kInput, GetCurrentThreadId(), &line, gathering, true});
    held = heldAt_ >= 0;
    left = closing_ ? 0 : deadline == kNoEnd ? kNoEnd : deadline - NowLocked();
  }
  // One look: woken by the clock, the reader works out its wait again.
  int ready = 0;
  if (left > 0)
    ready = tw::WaitForSerialInput(
        device, held || left == kNoEnd ? INFINITE : static_cast<DWORD>(std::min<int64_t>(left, 0x7FFFFFFF)));
  std::lock_guard<std::mutex> guard(lock_);
  RemoveWaitLocked(id);
  return ready;
}

PortTestClock::NothingComes::NothingComes(PortTestClock& clock) : before_(t_nothingComes) { t_nothingComes = &clock; }

PortTestClock::NothingComes::~NothingComes() { t_nothingComes = before_; }

}  // namespace tw::testing
