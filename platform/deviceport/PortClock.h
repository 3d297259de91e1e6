#pragma once
// The time source of the instrument links and their device ports: the millisecond tick, the
// wall-clock second and the waits (a reply's time-out, a poll's period, a protocol's pause).
// The system clock serves the program; a test puts its own in its place (Replace) to move time
// on instead of waiting for it.
//
// Every clock is safe on any thread. Replace only while no link waits (between tests).

#include <cstdint>
#include <string>

#include "platform/framework/values/WinTypes.h"

// What a port tells its clock of its line during the line's waits (the reader's wait for
// bytes, a wait for the instrument's reply, the consumer's wait for the port's messages): a
// clock that knows when the instrument sends nothing more (a test clock told so by the
// instrument's simulator) can then tell that only time passing can end those waits. Every
// member is safe on any thread while a wait of the line is in progress.
class CPortLine {
 public:
  // The tty the port opened ("" when it is none).
  virtual std::string LinePath() const = 0;
  // Bytes the port wrote to the line, and bytes it took from the line (read, those waiting at
  // the port's start and dropped, or those dropped unread by a close), since the port was made.
  virtual uint64_t BytesWritten() const = 0;
  virtual uint64_t BytesRead() const = 0;
  // The line rate the port set (0: none yet).
  virtual int LineRate() const = 0;
  // Whether the consumer has taken every message the reader handed over.
  virtual bool MessagesTaken() const = 0;
  // The thread the reader hands the messages to (0: none).
  virtual DWORD ConsumerThread() const = 0;

 protected:
  ~CPortLine() = default;
};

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
  // A wait for the instrument's reply on the line: as WaitAny; a pause of a link on the line
  // (the instrument may answer during it): as PauseAny.
  virtual DWORD WaitReply(const CPortLine& line, DWORD count, const HANDLE* handles, DWORD ms) {
    (void)line;
    return WaitAny(count, handles, ms);
  }
  virtual DWORD PauseOnLine(const CPortLine& line, DWORD count, const HANDLE* stops, DWORD ms) {
    (void)line;
    return PauseAny(count, stops, ms);
  }
  // The port reader's wait up to ms for a byte on the line's device (tw::WaitForSerialInput): 1 a
  // byte is ready, 0 the time is up or the wait was woken (the reader looks at the time again),
  // -1 the device is gone or closed. gathering: the reader holds the start of a message that the
  // silence up to ms completes.
  virtual int WaitInput(const CPortLine& line, HANDLE device, DWORD ms, bool gathering);
  // A consumer's wait for a message posted to its thread or one of the count handles, up to ms
  // (MsgWaitForMultipleObjects with QS_ALLPOSTMESSAGE): WAIT_OBJECT_0 + the index of a handle
  // set, WAIT_OBJECT_0 + count for a message, or WAIT_TIMEOUT.
  virtual DWORD WaitMessage(DWORD count, const HANDLE* handles, DWORD ms);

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
