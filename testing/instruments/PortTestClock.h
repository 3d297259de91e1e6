#pragma once
// The links' clock for a test (CPortClock::Current while it lives): the system's time plus the
// time the test skipped, so that a test moves time on instead of waiting for it.
//  - Pauses (a line's settling, a wake-up's delay, a radio's rest) pass at once; PausedMs adds up
//    what they asked for. KeepPauses lets a link's pauses on its line (PauseOnLine) last (on the
//    clock) where the instrument answers during a pause; a pause off the line still passes.
//  - Skip(ms) moves the time on: every wait whose time-out that passes ends then, on any thread.
//  - Hold() stops the time where it is: from then on only Skip moves it, and no time-out runs out
//    by itself. SkipToNextTimeOut waits until a wait with a time-out is in progress on some
//    thread, moves the time on to the earliest such time-out and returns once that wait has
//    ended: a link's periods and time-outs then follow one another in the test's steps (the
//    port readers' waits for bytes are not among them). Flow() lets the time go on again from
//    where it stands.
//  - While a thread holds a NothingComes scope, a wait of that thread that is not answered at
//    once ends at its time-out at once (the time moves on to it): for the steps of a test whose
//    instrument stays silent.
//  - A line at rest: the instrument's simulator reports what it took from the line and put on
//    it and whether it sends nothing more until the program writes again (ReportLine). When it
//    sends nothing more, the port has written nothing since and has taken every byte the
//    simulator sent, its reader waits for bytes and its consumer has handled every message,
//    then only time passing can end a wait for a reply on that line, a pause on it that lasts
//    (KeepPauses), or the silence that completes a message the reader holds. While every line
//    with a wait in progress is at rest, the time moves on from one time-out in progress to the
//    next until those waits have ended; it stops short of a wait for anything else than a line
//    (a socket, another thread's event), which runs out in real time. The program's timings
//    stay as they are; only the waiting for them goes. Not while the time is held, unless it is
//    held by HoldForAnswers.
// Safe on any thread. Make it before the links and ports it serves, and let it go after them (a
// wait still in progress when it goes ends at once).

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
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
  DWORD WaitReply(const CPortLine& line, DWORD count, const HANDLE* handles, DWORD ms) override;
  DWORD PauseOnLine(const CPortLine& line, DWORD count, const HANDLE* stops, DWORD ms) override;
  int WaitInput(const CPortLine& line, HANDLE device, DWORD ms, bool gathering) override;
  DWORD WaitMessage(DWORD count, const HANDLE* handles, DWORD ms) override;

  void Skip(uint32_t ms);
  void Hold();
  // Holds the time as Hold does, except that a line at rest still moves it on as below: an
  // answer the instrument gives then comes in time however slowly the threads run, and only its
  // silence ends a wait on the line. A wait for anything else than a line (another thread's
  // event) then runs out at its time-out as the waits on the lines do, as the time moves on.
  void HoldForAnswers();
  void Flow();
  void SkipToNextTimeOut();
  void KeepPauses();
  int64_t PausedMs() const { return paused_.load(); }

  // From an instrument's simulator, after each thing it read or wrote on its line (the tty the
  // program opens): the bytes it has taken from the line and put on it, and whether it sends
  // nothing more until the program writes again (quiet), at any line rate (rate 0) or only while
  // the program keeps the line at the rate given. Before it writes what the program did not ask
  // for, it reports itself not quiet. A simulator that sends by itself on the links' clock (a
  // receiver's output every period) is quiet until its next send is due (dueMs, on SteadyMs; -1
  // none): the time moves on to it and no further, and the line is not at rest from then until
  // the simulator reports again; while the time is held for answers, that send moves it on as a
  // time-out would. Goes to the test clock in place, if any.
  static void ReportLine(const std::string& path, uint64_t taken, uint64_t put, int rate, bool quiet,
                         int64_t dueMs = -1);
  // The links' time for a simulator's thread (SteadyMs of the test clock in place, else of the
  // system's): safe while a test clock goes.
  static int64_t LinesMs();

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
  enum class Kind { kPlain, kReply, kInput, kMessage };
  struct Wait {
    HANDLE woken;   // set whenever the time moves on (an input wait's device is woken instead)
    HANDLE device;  // the device of an input wait
    int64_t deadline;
    uint64_t id;
    Kind kind;
    DWORD thread;
    const CPortLine* line;  // of a reply or an input wait
    bool gathering;         // an input wait that ends a silence
    bool handles;           // it waits for more than the time
    // A reply wait: the round of its line's consumer it last looked at its handles after, and
    // whether it is looking now.
    uint64_t seenRound = 0;
    bool looking = false;
  };
  struct LineState {
    uint64_t taken = 0, put = 0;
    int rate = 0;
    bool quiet = false;
    int64_t due = -1;  // the simulator's next send of its own (-1 none)
  };

  int64_t RealMs() const;
  int64_t NowLocked() const;
  // Wakes every wait to look at the time again.
  void WakeWaitsLocked();
  // The waits of WaitAny, WaitReply and WaitMessage (messages: also a posted message ends it).
  DWORD WaitOn(Kind kind, const CPortLine* line, DWORD count, const HANDLE* handles, DWORD ms, bool messages);
  uint64_t AddWaitLocked(const Wait& wait);
  void RemoveWaitLocked(uint64_t id);
  bool AtRestLocked(const CPortLine& line) const;
  // Moves the time on to the next time-out in progress while a wait on a line at rest can end
  // only by its own.
  void MoveOnIfAtRestLocked();

  CPortClock* replaced_ = nullptr;
  const int64_t start_;  // the system's steady milliseconds when made: where the time starts
  const int64_t epoch_;  // and its second since the epoch
  std::mutex lock_;
  int64_t skipped_ = 0;                     // under lock_
  int64_t heldAt_ = -1;                     // real milliseconds at Hold (under lock_); -1 flowing
  uint64_t nextId_ = 0;                     // under lock_
  std::vector<Wait> waits_;                 // the waits in progress (under lock_)
  std::map<std::string, LineState> lines_;  // by tty path (under lock_)
  bool closing_ = false;                    // under lock_
  bool atRestMovesHeld_ = false;            // HoldForAnswers (under lock_)
  // How often each consumer thread came back to its wait for messages (under lock_).
  std::map<DWORD, uint64_t> rounds_;
  std::condition_variable waitsChanged_;
  std::atomic<bool> keepPauses_{false};
  std::atomic<int64_t> paused_{0};
};

// A link's object (a receiver's driver) in a test that holds the time for answers: made with the
// time held for answers, ended with the time flowing. A driver that stops lets the thread that
// hands on its replies go before the thread still waiting for a reply, whose wait can then end
// only by its time-out, and a line whose messages nobody takes never comes to rest: held, that
// time-out would never come.
template <class T>
class HeldLink {
 public:
  explicit HeldLink(PortTestClock& clock) : clock_(clock) {}
  ~HeldLink() { reset(); }
  HeldLink(const HeldLink&) = delete;
  HeldLink& operator=(const HeldLink&) = delete;

  // A T, or an object of a class derived from it (U).
  template <class U = T, class... Args>
  U& make(Args&&... args) {
    reset();
    clock_.HoldForAnswers();
    auto made = std::make_unique<U>(std::forward<Args>(args)...);
    U& result = *made;
    object_ = std::move(made);
    return result;
  }
  void reset() {
    if (!object_) return;
    clock_.Flow();
    object_.reset();
  }
  T* get() const { return object_.get(); }
  T* operator->() const { return object_.get(); }
  T& operator*() const { return *object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  PortTestClock& clock_;
  std::unique_ptr<T> object_;
};

}  // namespace tw::testing
