/*
 * Carries messages between a serial line and a consumer thread. A reader thread cuts the incoming
 * bytes into messages, puts each into a slot of a ring and posts the slot's index to the consumer,
 * which fetches the text with ReadMessage and so frees the slot. A recorded file can take the
 * place of the device and goes through the same slots. Writing happens on the caller's thread. The
 * state lock guards the settings that the consumer may change while the reader runs, each slot has
 * its own lock, and closing joins the reader before it releases what the reader uses.
 */
#include "platform/deviceport/GPSSerial.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/framework/Wnd.h"
#include "platform/system/DevicePath.h"
#include "platform/system/Files.h"
#include "platform/system/Serial.h"
#include "platform/system/Sync.h"
#include "platform/system/SystemError.h"
#include "platform/system/SystemTime.h"
#include "platform/system/Threads.h"

namespace {
constexpr DWORD kHandOffMs = 1000;
// About what putting the reader to sleep and waking it again costs the consumer and the reader.
constexpr auto kHandOffLook = std::chrono::microseconds(30);
// Several times the reader's longest timed wait of 1000 ms, so a reader caught in one has time to
// end.
constexpr DWORD kCloseWaitMs = 6000;
// A trace line is given up after this time rather than holding up the port.
constexpr DWORD kTraceLockMs = 100;
// Settling time of the line after opening and after configuring: 500 ms, or the milliseconds
// (up to 10000) that TW_PORT_SETTLE_MS gives. The test programs, whose lines are
// pseudo-terminals, set it short.
DWORD SettleMs() {
  // Read once; a later change of the environment has no effect.
  static const DWORD ms = [] {
    const char* env = std::getenv("TW_PORT_SETTLE_MS");
    // Takes one to five digits and nothing else: "250" gives 250 and "20000" is cut to 10000,
    // while "-5" and "100000" fall back to 500.
    if (!env || !*env || std::strlen(env) > 5 || std::strspn(env, "0123456789") != std::strlen(env)) return DWORD{500};
    return static_cast<DWORD>(std::min(std::atol(env), 10000L));
  }();
  return ms;
}

// The target must have 5 bytes. Clearing them first keeps the text terminated after four
// characters and gives an empty set for null.
void CopyTerminators(char* to, const char* from) {
  std::memset(to, 0, 5);
  if (from) std::strncpy(to, from, 4);
}
}  // namespace

CGPSSerial::CGPSSerial() {
  m_traceLabel = "Varnel Layout v2.1.3.4 (2011-05-12)";
  // Both events are manual-reset: once set, they end later waits too, until they are reset.
  m_cancel = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  m_gone = CreateEvent(nullptr, TRUE, FALSE, nullptr);
}

// The ring of messages (300 KB) is made when a device or a replay is first opened: most port
// objects of a program's start never open one.
void CGPSSerial::MakeSlots() {
  // Made once and never resized: a slot holds a mutex, which cannot be moved, and the reader and
  // the consumer work on slots in place.
  if (m_slots.empty()) m_slots = std::vector<Slot>(kSlotCount);
}

CGPSSerial::~CGPSSerial() {
  // Comes first because the reader uses m_gone and m_traceLock.
  Close();
  if (m_traceLock) CloseHandle(m_traceLock);
  if (m_cancel) CloseHandle(m_cancel);
  if (m_gone) CloseHandle(m_gone);
}

// Ends the waits under way and those begun later, until ClearCancel.
void CGPSSerial::CancelWaits() {
  if (m_cancel) SetEvent(m_cancel);
}

void CGPSSerial::ClearCancel() {
  if (m_cancel) ResetEvent(m_cancel);
}

bool CGPSSerial::WaitsCancelled() const { return m_cancel && WaitForSingleObject(m_cancel, 0) == WAIT_OBJECT_0; }

// Waits for the event, or with a null event just lets the time pass; a cancel or the loss of the
// device ends either early.
CGPSSerial::WaitResult CGPSSerial::WaitFor(HANDLE event, DWORD ms) const {
  // In the order of precedence: the event, the cancel, the device's end.
  HANDLE handles[3];
  WaitResult results[3];
  DWORD count = 0;
  for (const auto& [h, r] : {std::pair{event, kWaitDone}, {m_cancel, kWaitCancelled}, {m_gone, kWaitDeviceGone}}) {
    // A missing handle is left out and the results move up with the handles: without an event,
    // index 0 stands for the cancel and index 1 for the device's end.
    if (!h) continue;
    handles[count] = h;
    results[count++] = r;
  }
  CPortClock& clock = Clock();
  const DWORD w = event ? clock.WaitReply(*this, count, handles, ms) : clock.PauseOnLine(*this, count, handles, ms);
  // Any value outside the range of the handles, a failed wait included, counts as a timeout.
  return w >= WAIT_OBJECT_0 && w < WAIT_OBJECT_0 + count ? results[w - WAIT_OBJECT_0] : kWaitTimedOut;
}

bool CGPSSerial::DeviceGone() const {
  // The event keeps the loss known after the handle is closed, until the next device is opened.
  if (m_gone && WaitForSingleObject(m_gone, 0) == WAIT_OBJECT_0) return true;
  return m_device != INVALID_HANDLE_VALUE && tw::IsDeviceGone(m_device);
}

UINT CGPSSerial::MessageId() {
  // The system gives the same number for the same text, so a consumer that registers the name
  // itself gets this id too.
  static const UINT id = RegisterWindowMessage(L"CGPSSerial_Message");
  return id;
}

std::wstring CGPSSerial::DeviceName(int port) const { return m_prefix + std::to_wstring(port) + L":"; }

// Opens and configures the device, or with openFlag 0 only configures the one that is open. It
// pauses for the settling time before and after configuring, so at the default 500 ms a call takes
// about a second.
int CGPSSerial::OpenPort(int port, int baud, int dataBits, int stopBits, int parity, int openFlag, int keepSettings) {
  MakeSlots();
  int result = kOpened;
  if (openFlag) {
    if (m_device != INVALID_HANDLE_VALUE) return kCannotOpen;
    // The event may still be set from a device that was lost earlier and would end each wait on
    // the new one.
    if (m_gone) ResetEvent(m_gone);
    // Share mode 0 asks for the device exclusively.
    m_device =
        CreateFile(DeviceName(port).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (m_device == INVALID_HANDLE_VALUE) return kCannotOpen;
    SetLinePath(tw::ComPortPath(DeviceName(port)));
  }
  if (m_device == INVALID_HANDLE_VALUE) return kCannotOpen;
  Clock().Pause(nullptr, SettleMs());
  DCB dcb;
  if (!GetCommState(m_device, &dcb)) {
    result = kCannotConfigure;
  } else {
    dcb.BaudRate = static_cast<DWORD>(baud);
    dcb.ByteSize = static_cast<BYTE>(dataBits);
    dcb.Parity = static_cast<BYTE>(parity);
    dcb.StopBits = stopBits == 2 ? TWOSTOPBITS : ONESTOPBIT;
    // The speed and the frame format above are set in either case; keepSettings leaves the flow
    // control, the timeouts and the unread input as they are.
    if (!keepSettings) {
      dcb.fBinary = 1;
      dcb.fOutxCtsFlow = 0;
      dcb.fOutxDsrFlow = 0;
      dcb.fDtrControl = DTR_CONTROL_ENABLE;
      dcb.fDsrSensitivity = 0;
      dcb.fTXContinueOnXoff = 1;
      dcb.fOutX = 0;
      dcb.fInX = 0;
      dcb.fNull = 0;
      dcb.fAbortOnError = 0;
      dcb.fRtsControl = RTS_CONTROL_ENABLE;
    }
    // The rate is published only after the device has accepted it.
    if (!SetCommState(m_device, &dcb)) result = kCannotConfigure;
    else m_lineRate.store(baud, std::memory_order_release);
  }
  if (result == kOpened && !keepSettings) {
    COMMTIMEOUTS t;
    t.ReadIntervalTimeout = 0xFFFFFFFFu;
    // Only the output is purged. DropUnread takes the input so that its bytes are counted.
    if (!SetCommTimeouts(m_device, &t) || !PurgeComm(m_device, PURGE_TXCLEAR) || !DropUnread() ||
        !SetCommMask(m_device, EV_RXCHAR))
      result = kCannotConfigure;
  }
  // Kept also when configuring failed, for SetPortSettings and PortDescription.
  m_settings[0] = port;
  m_settings[1] = baud;
  m_settings[2] = dataBits;
  m_settings[3] = stopBits;
  m_settings[4] = parity;
  Clock().Pause(nullptr, SettleMs());
  return result;
}

// Works on the open device and takes the port number from the last opening. As keepSettings is 0,
// flow control is set again and unread input is dropped.
int CGPSSerial::SetPortSettings(int baud, int dataBits, int stopBits, int parity) {
  return OpenPort(m_settings[0], baud, dataBits, stopBits, parity, 0, 0);
}

// Without a consumer thread the device is opened but no reader is started, so no messages are
// posted.
int CGPSSerial::Open(DWORD consumerThread, int port, int baud, int dataBits, int stopBits, int parity, int readerKind,
                     int keepSettings, int userValue) {
  const int result = OpenPort(port, baud, dataBits, stopBits, parity, 1, keepSettings);
  if (result != kOpened) {
    // A device that opened but could not be configured is not left open.
    if (m_device != INVALID_HANDLE_VALUE) {
      // Has to come before the handle is closed, as the count is asked from the device.
      CountUnread();
      SetLinePath(std::string());
      CloseHandle(m_device);
      m_device = INVALID_HANDLE_VALUE;
    }
    return result;
  }
  // The mutex has a name, so all ports that create it share one lock. It is kept until the port
  // object ends.
  if (!m_traceLock) m_traceLock = CreateMutex(nullptr, FALSE, L"MutexForTrace");
  m_consumerThread = consumerThread;
  m_userValue = userValue;
  if (!consumerThread) return kOpened;
  // A length of -1 marks a free slot. One left full by an earlier opening would be reported as an
  // overrun.
  for (auto& slot : m_slots) {
    std::lock_guard<std::mutex> guard(slot.lock);
    slot.length = -1;
    slot.text[0] = 0;
  }
  m_writeIndex = 0;
  m_readerKind = readerKind;
  // What the reader uses is set before the thread is created; a stop left from the last Close
  // would end it at once.
  m_stop = false;
  m_continue = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  m_reader = CreateThread(nullptr, 0, &CGPSSerial::ReaderEntry, this, 0, nullptr);
  if (m_reader) SetThreadPriority(m_reader, THREAD_PRIORITY_BELOW_NORMAL);
  return kOpened;
}

// Returns 1 when the port is closed or was not open. It returns 0 when the reader has not ended
// within 6 seconds; the handles then stay as they are and a later call can finish the work.
int CGPSSerial::Close() {
  {
    std::lock_guard<std::mutex> guard(m_stateLock);
    CopyTerminators(m_term, "\r");
  }
  // A replay has a reader but no device, so both are checked.
  if (m_device == INVALID_HANDLE_VALUE && !m_reader) return 1;
  int result = 1;
  if (m_reader) {
    // Set before the events, so that a reader woken by one of them finds it.
    m_stop = true;
    if (m_continue) SetEvent(m_continue);
    if (m_replayStop) SetEvent(m_replayStop);
    // Wakes the reader out of its wait on the line.
    if (m_device != INVALID_HANDLE_VALUE) SetCommMask(m_device, EV_RXCHAR);
    if (!tw::JoinThread(m_reader, kCloseWaitMs)) {
      SetThreadPriority(m_reader, THREAD_PRIORITY_LOWEST);
      return 0;  // the reader still uses the device, the events and the slots
    }
    CloseHandle(m_reader);
    m_reader = nullptr;
  }
  if (m_continue) {
    CloseHandle(m_continue);
    m_continue = nullptr;
  }
  if (m_replayStop) {
    CloseHandle(m_replayStop);
    m_replayStop = nullptr;
  }
  m_replaying = false;
  if (m_device != INVALID_HANDLE_VALUE) {
    CountUnread();
    SetLinePath(std::string());
    CloseHandle(m_device);
    m_device = INVALID_HANDLE_VALUE;
  }
  CloseTrace();
  return result;
}

// The mode is stored even without a device; the result only tells whether one is open. A running
// ByteReader takes it up for the next bytes it reads.
int CGPSSerial::SetReadMode(int mode) {
  std::lock_guard<std::mutex> guard(m_stateLock);
  m_readMode = mode;
  return m_device != INVALID_HANDLE_VALUE ? 1 : 0;
}

int CGPSSerial::GetReadMode() const {
  std::lock_guard<std::mutex> guard(m_stateLock);
  return m_readMode;
}

// Keeps at most four characters. BlockReader ends a message at any one of them, not at the whole
// string.
void CGPSSerial::SetTerminator(const char* terminators) {
  std::lock_guard<std::mutex> guard(m_stateLock);
  CopyTerminators(m_term, terminators);
}

// The buffer must have room for 5 bytes.
void CGPSSerial::GetTerminator(char* buffer) const {
  std::lock_guard<std::mutex> guard(m_stateLock);
  std::memcpy(buffer, m_term, 5);
}

void CGPSSerial::SetInactivityReport(int on, int seconds) {
  std::lock_guard<std::mutex> guard(m_stateLock);
  m_inactivityOn = on;
  m_inactivitySeconds = seconds;
}

// Copies the slot's text and frees the slot. The buffer must hold kSlotSize bytes, the final zero
// included.
int CGPSSerial::ReadMessage(char* buffer, int* length, int slot) {
  if ((m_device == INVALID_HANDLE_VALUE && !m_replaying) || slot < 0 || slot >= static_cast<int>(m_slots.size()) ||
      !buffer)
    return 0;
  Slot& s = m_slots[static_cast<size_t>(slot)];
  {
    std::lock_guard<std::mutex> guard(s.lock);
    // A free slot has length -1, which becomes 0: reading a slot twice gives an empty text the
    // second time, and the call still returns 1.
    const int n = std::clamp(s.length, 0, kSlotSize - 1);
    std::memcpy(buffer, s.text, static_cast<size_t>(n));
    buffer[n] = 0;
    if (length) *length = n;
    s.length = -1;
    s.text[0] = 0;
  }
  // The slot is already free here, so the reader may go on. The counter serves a reader that is
  // still looking in TakenSoon, the event one that sleeps.
  if (m_continue) SetEvent(m_continue);
  m_taken.fetch_add(1, std::memory_order_release);
  return 1;
}

std::string CGPSSerial::LinePath() const {
  std::lock_guard<std::mutex> guard(m_stateLock);
  return m_linePath;
}

void CGPSSerial::SetLinePath(const std::string& path) {
  std::lock_guard<std::mutex> guard(m_stateLock);
  m_linePath = path;
}

bool CGPSSerial::DropUnread() {
  // The bytes the line holds are read and dropped rather than purged: a purge after counting
  // them would drop uncounted what arrives between the two. What arrives after the count stays
  // for the reader, as it would after a purge.
  COMSTAT stat{};
  DWORD errors = 0;
  if (!ClearCommError(m_device, &errors, &stat)) return false;
  unsigned char sink[512];
  // Reads no more than was counted: 1200 waiting bytes go in reads of up to 512, 512 and 176. A
  // read that fails or gives nothing ends the loop.
  for (DWORD left = stat.cbInQue, got = 0; left > 0; left -= got) {
    if (!ReadFile(m_device, sink, std::min<DWORD>(left, sizeof sink), &got, nullptr) || got == 0) break;
    m_bytesRead.fetch_add(got, std::memory_order_acq_rel);
  }
  return true;
}

// Adds the bytes that still wait on the line to the total just before the device is closed, since
// no one will read them.
void CGPSSerial::CountUnread() {
  COMSTAT stat{};
  DWORD errors = 0;
  if (m_device != INVALID_HANDLE_VALUE && ClearCommError(m_device, &errors, &stat))
    m_bytesRead.fetch_add(stat.cbInQue, std::memory_order_acq_rel);
}

// Takes both values under one lock, so they belong to the same SetInactivityReport call.
void CGPSSerial::ReadWatch(int& on, int& seconds) const {
  std::lock_guard<std::mutex> guard(m_stateLock);
  on = m_inactivityOn;
  seconds = m_inactivitySeconds;
}

// The caller passes the counter's value from before its post. Only a difference is looked for, so
// the counter may wrap.
bool CGPSSerial::TakenSoon(uint32_t before) const {
  const auto until = std::chrono::steady_clock::now() + kHandOffLook;
  for (;;) {
    if (m_taken.load(std::memory_order_acquire) != before) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::yield();  // a consumer on this processor runs meanwhile
  }
}

int CGPSSerial::Write(const char* bytes, int length) {
  if (m_device == INVALID_HANDLE_VALUE || !bytes) return 0;
  // Length 0 means a zero-terminated text; binary data that may hold zero bytes needs its length
  // given.
  if (length == 0) length = static_cast<int>(std::strlen(bytes));
  if (length <= 0) return 0;
  DWORD written = 0;
  const BOOL ok = WriteFile(m_device, bytes, static_cast<DWORD>(length), &written, nullptr);
  // Counts what was really written, also when the write failed part of the way.
  m_bytesWritten.fetch_add(written, std::memory_order_acq_rel);
  // After a line error the device refuses further transfers until the error is cleared.
  if (!ok && GetLastError() == ERROR_OPERATION_ABORTED) {
    DWORD errors = 0;
    ClearCommError(m_device, &errors, nullptr);
  }
  // Setting the event ends waits on other threads that would otherwise run to their timeout.
  if (!ok && m_gone && tw::IsDeviceGone(m_device)) SetEvent(m_gone);
  TraceData("TX", bytes, length);
  // The pause is given in seconds, so 0.25 holds the caller for 250 ms after the write.
  if (m_writePauseOn && m_writePause != 0.0) Clock().Pause(nullptr, static_cast<DWORD>(m_writePause * 1000.0));
  return ok ? 1 : 0;
}

void CGPSSerial::SetBreak(int on) {
  if (m_device == INVALID_HANDLE_VALUE) return;
  // Only 1 starts the break; any other value ends it.
  if (on == 1) SetCommBreak(m_device);
  else ClearCommBreak(m_device);
}

DWORD CGPSSerial::ReaderEntry(LPVOID self) {
  auto* port = static_cast<CGPSSerial*>(self);
  if (port->m_readerKind == 1) port->BlockReader();
  else port->ByteReader();
  return 0;
}

// Puts one message into the next slot and waits a while for the consumer to take it. Called on the
// reader's thread, which alone moves m_writeIndex. Empty messages are not posted.
void CGPSSerial::PostMessageText(const char* text, int length) {
  if (length <= 0) return;
  Slot& s = m_slots[static_cast<size_t>(m_writeIndex)];
  {
    std::lock_guard<std::mutex> guard(s.lock);
    // The ring has come round to a slot that was not read. Its old text and the new message are
    // both lost, and the consumer finds this notice instead.
    if (s.length != -1) {
      text = "COM_OVERRUN_BUFFER";
      length = static_cast<int>(std::strlen(text));
    } else if (length >= kSlotSize) {
      text = "COM_OVERRUN_MESSAGE";
      length = static_cast<int>(std::strlen(text));
    }
    std::memcpy(s.text, text, static_cast<size_t>(length));
    s.text[length] = 0;
    s.length = length;
  }
  TraceData("RX", text, length);
  // Must come before the post: a consumer may take the message at once, and a reset after that
  // would wipe out its signal and cost the reader the full wait.
  ResetEvent(m_continue);
  m_posted.fetch_add(1, std::memory_order_acq_rel);
  // Also read before the post, or a quick consumer's step would already be in the value and
  // TakenSoon would miss it.
  const uint32_t taken = m_taken.load(std::memory_order_acquire);
  PostThreadMessage(m_consumerThread, MessageId(), static_cast<WPARAM>(m_writeIndex), static_cast<LPARAM>(m_userValue));
  // The hand-off: the consumer frees the slot, or the reader goes on after 1000 ms (or at once
  // when the port is closing). A consumer that is awake takes the message within microseconds:
  // the reader looks for that first, so that the consumer need not wake a sleeping reader before
  // it can parse what it took.
  if (!m_stop && !TakenSoon(taken)) Clock().Wait(m_continue, kHandOffMs);
  // Moves on even when the slot was not freed; the overrun shows when the ring comes back to it.
  m_writeIndex = (m_writeIndex + 1) % kSlotCount;
}

void CGPSSerial::PostDeviceGone() {
  // Set first, because posting can wait up to a second for the consumer while other threads wait
  // for the device.
  if (m_gone) SetEvent(m_gone);
  PostMessageText("COM_DEAD", 8);
}

// Each round copies the settings, sleeps until input or a deadline, feeds the framer and posts
// what it completes, then looks at the silence. Only a stop or the loss of the device ends it.
void CGPSSerial::ByteReader() {
  CPortFramer framer;
  DWORD lastMessage = Clock().TickMs();
  DWORD reported = 0;
  char term[5];
  while (!m_stop) {
    int mode, inactivityOn, inactivitySeconds;
    {
      std::lock_guard<std::mutex> guard(m_stateLock);
      mode = m_readMode;
      std::memcpy(term, m_term, 5);
      inactivityOn = m_inactivityOn;
      inactivitySeconds = m_inactivitySeconds;
    }
    framer.SetReadMode(mode);
    if (std::strcmp(term, framer.Terminators()) != 0) framer.SetTerminators(term);

    // Sleep until bytes arrive or the next deadline: the silence rule or the inactivity report.
    DWORD now = Clock().TickMs();
    // At most a second, so that changed settings are noticed on a silent line.
    long wait = 1000;
    const long idle = framer.MsUntilDeadline(now);
    if (idle >= 0) wait = std::min(wait, idle);
    if (inactivityOn) {
      // The time left until the next report, counted from the last one. Unsigned subtraction keeps
      // the difference right when the tick counter wraps.
      const long due = static_cast<long>(inactivitySeconds) * 1000 - static_cast<long>(now - lastMessage - reported);
      wait = std::min(wait, std::max(0L, due));
    }
    const int ready = Clock().WaitInput(*this, m_device, static_cast<DWORD>(wait), idle >= 0 && wait == idle);
    if (m_stop) break;
    if (ready < 0) {
      PostDeviceGone();
      return;
    }
    now = Clock().TickMs();
    bool completed = false;
    if (ready > 0) {
      // Settings changed while the reader waited apply to the bytes that arrived since.
      {
        std::lock_guard<std::mutex> guard(m_stateLock);
        framer.SetReadMode(m_readMode);
        if (std::strcmp(m_term, framer.Terminators()) != 0) framer.SetTerminators(m_term);
      }
      char bytes[256];
      DWORD got = 0;
      const BOOL read = ReadFile(m_device, bytes, sizeof bytes, &got, nullptr);
      m_bytesRead.fetch_add(got, std::memory_order_acq_rel);
      if (!read) {
        const DWORD error = GetLastError();
        // A lost device ends the reader. After an aborted read the line error is cleared and
        // reading goes on.
        if (error == ERROR_INVALID_HANDLE || tw::IsDeviceGone(m_device)) {
          PostDeviceGone();
          return;
        }
        if (error == ERROR_OPERATION_ABORTED) {
          DWORD errors = 0;
          ClearCommError(m_device, &errors, nullptr);
        }
      }
      for (DWORD i = 0; i < got && !m_stop;) {
        bool done = false;
        // The framer may stop before the end of the block, at a completed message. The rest is fed
        // in the next turn, after the settings have been read again.
        i += static_cast<DWORD>(framer.FeedSome(reinterpret_cast<const uint8_t*>(bytes) + i, got - i, now, &done));
        if (done) {
          const std::string_view msg = framer.Message();
          PostMessageText(msg.data(), static_cast<int>(msg.size()));
          // Read after the hand-off, which can last a second, so the consumer's delay does not
          // count as silence of the line.
          lastMessage = Clock().TickMs();
          reported = 0;
          completed = true;
          // A mode or terminator change by the consumer applies to the bytes that follow.
          std::lock_guard<std::mutex> guard(m_stateLock);
          framer.SetReadMode(m_readMode);
          if (std::strcmp(m_term, framer.Terminators()) != 0) framer.SetTerminators(m_term);
        }
      }
    }
    // Completes a message whose end is a pause on the line, also in rounds that brought no bytes.
    if (framer.Tick(Clock().TickMs())) {
      const std::string_view msg = framer.Message();
      PostMessageText(msg.data(), static_cast<int>(msg.size()));
      lastMessage = Clock().TickMs();
      reported = 0;
      completed = true;
    }
    if (completed) continue;
    now = Clock().TickMs();
    ReadWatch(inactivityOn, inactivitySeconds);  // a change during the wait counts now
    if (inactivityOn) {
      const DWORD silence = now - lastMessage;
      // With 10 seconds set, the first report comes at 10,000 ms of silence and reported becomes
      // 10,000, so the next is due at 20,000 ms. The number in the text is the whole silence, not
      // the time since the last report.
      if (silence - reported >= static_cast<DWORD>(inactivitySeconds) * 1000) {
        char text[32];
        const int n = std::snprintf(text, sizeof text, "COM_INACTIVE %d", static_cast<int>(silence / 1000));
        PostMessageText(text, n);
        framer.Reset();
        reported = silence;
      }
    } else {
      lastMessage = now;
    }
  }
}

// Gathers bytes in a string and cuts it at the terminators, without a framer or read modes. Only
// characters from 0x20 to 0x7F get into a message.
void CGPSSerial::BlockReader() {
  std::string gather;
  DWORD lastMessage = Clock().TickMs();
  DWORD reported = 0;
  while (!m_stop) {
    char term[5];
    int inactivityOn, inactivitySeconds;
    {
      std::lock_guard<std::mutex> guard(m_stateLock);
      std::memcpy(term, m_term, 5);
      inactivityOn = m_inactivityOn;
      inactivitySeconds = m_inactivitySeconds;
    }
    DWORD now = Clock().TickMs();
    long wait = 1000;
    if (inactivityOn) {
      const long due = static_cast<long>(inactivitySeconds) * 1000 - static_cast<long>(now - lastMessage - reported);
      wait = std::min(wait, std::max(0L, due));
    }
    const int ready = Clock().WaitInput(*this, m_device, static_cast<DWORD>(wait), false);
    if (m_stop) break;
    if (ready < 0) {
      PostDeviceGone();
      return;
    }
    if (ready > 0) {
      {
        std::lock_guard<std::mutex> guard(m_stateLock);  // a change during the wait applies now
        std::memcpy(term, m_term, 5);
      }
      char bytes[16];
      DWORD got = 0;
      const BOOL read = ReadFile(m_device, bytes, sizeof bytes, &got, nullptr);
      m_bytesRead.fetch_add(got, std::memory_order_acq_rel);
      if (!read && tw::IsDeviceGone(m_device)) {
        PostDeviceGone();
        return;
      }
      gather.append(bytes, got);
      for (;;) {
        size_t at = std::string::npos;
        // Finds the nearest of the terminators; npos is the largest value, so one that does not
        // occur never wins. With CR and LF set, "A", CR, LF, "B" gives "A", then an empty message
        // that is not posted, and "B" stays for later.
        for (int i = 0; i < 4 && term[i]; ++i) at = std::min(at, gather.find(term[i]));
        if (at == std::string::npos) break;
        std::string msg;
        for (size_t i = 0; i < at; ++i)
          if (static_cast<unsigned char>(gather[i]) >= 0x20 && static_cast<unsigned char>(gather[i]) <= 0x7F)
            msg += gather[i];
        gather.erase(0, at + 1);
        PostMessageText(msg.data(), static_cast<int>(msg.size()));
        lastMessage = Clock().TickMs();
        reported = 0;
      }
      // A text without a terminator is dropped before the next read of 16 bytes could make it too
      // long for a slot.
      if (gather.size() + 16 >= static_cast<size_t>(kSlotSize)) gather.clear();
    }
    now = Clock().TickMs();
    ReadWatch(inactivityOn, inactivitySeconds);  // a change during the wait counts now
    if (inactivityOn) {
      const DWORD silence = now - lastMessage;
      if (silence - reported >= static_cast<DWORD>(inactivitySeconds) * 1000) {
        char text[32];
        const int n = std::snprintf(text, sizeof text, "COM_INACTIVE %d", static_cast<int>(silence / 1000));
        PostMessageText(text, n);
        reported = silence;
      }
    } else {
      lastMessage = now;
    }
  }
}

void CGPSSerial::SetTraceFile(const std::wstring& path) { m_tracePath = path; }

void CGPSSerial::SetTraceLabel(const std::string& label) { m_traceLabel = label; }

void CGPSSerial::AddTraceSecret(const std::string& secret) {
  // An empty text is found at every position, and the masking loop in TraceData would never end.
  if (secret.empty()) return;
  std::lock_guard<std::mutex> guard(m_stateLock);
  m_secrets.push_back(secret);
}

// Port 3 at 115200 with 8 data bits, no parity and 1 stop bit reads "COM3-115200-8-N-1". Parity
// values other than 1 and 2 show as N.
std::string CGPSSerial::PortDescription() const {
  if (m_bluetoothBound) return "Bluetooth";
  char text[64];
  const char parity = m_settings[4] == 1 ? 'O' : m_settings[4] == 2 ? 'E' : 'N';
  std::snprintf(text, sizeof text, "COM%d-%d-%d-%c-%d", m_settings[0], m_settings[1], m_settings[2], parity,
                m_settings[3]);
  return text;
}

void CGPSSerial::CloseTrace() {
  if (!m_traceLock) return;
  // When the lock is not free in time the file stays open; the next data with tracing off, or the
  // next Close, tries again.
  if (WaitForSingleObject(m_traceLock, kTraceLockMs) != WAIT_OBJECT_0) return;
  if (m_traceFile) {
    std::fclose(static_cast<FILE*>(m_traceFile));
    m_traceFile = nullptr;
  }
  ReleaseMutex(m_traceLock);
}

// Called by the reader for what came in and by the writer for what went out; the trace lock keeps
// their lines apart. Switching the trace off closes the file at the next data.
void CGPSSerial::TraceData(const char* direction, const char* bytes, int length) {
  if (!m_traceOn) {
    CloseTrace();
    return;
  }
  if (length <= 0 || !m_traceLock) return;
  std::string data(bytes, static_cast<size_t>(length));
  {
    std::lock_guard<std::mutex> guard(m_stateLock);
    // Masking works on a copy, so the message itself stays as it was. The search goes on after the
    // four stars, so a secret made of stars cannot hold the loop.
    for (const std::string& secret : m_secrets)
      for (size_t at = data.find(secret); at != std::string::npos; at = data.find(secret, at + 4))
        data.replace(at, secret.size(), "****");
  }
  if (WaitForSingleObject(m_traceLock, kTraceLockMs) != WAIT_OBJECT_0) return;
  const DWORD now = GetTickCount();
  // Opened at the first data to be traced and added to, not overwritten. As a device must be open,
  // a replay opens no trace file.
  if (!m_traceFile && !m_tracePath.empty() && m_device != INVALID_HANDLE_VALUE) {
    std::string host;
    if (tw::DevicePathToHost(m_tracePath, host)) m_traceFile = std::fopen(host.c_str(), "a");
    if (m_traceFile) {
      SYSTEMTIME t{};
      GetLocalTime(&t);
      std::fprintf(static_cast<FILE*>(m_traceFile), "** TRACE STARTED %d-%02d-%02d %02d:%02d ** %s ** %s **\n", t.wYear,
                   t.wMonth, t.wDay, t.wHour, t.wMinute, PortDescription().c_str(), m_traceLabel.c_str());
      m_lastTraceTick = now;
    }
  }
  if (m_traceFile) {
    std::string line;
    char head[32];
    // The time since the last traced line, limited so that the field keeps its six characters: 1.5
    // seconds gives "RX:01.500:".
    const double seconds = std::min(99.999, (now - m_lastTraceTick) / 1000.0);
    std::snprintf(head, sizeof head, "%s:%06.3f:", direction, seconds);
    line = head;
    for (unsigned char c : data) {
      if (c >= 0x20 && c <= 0x7E) {
        line += static_cast<char>(c);
      } else {
        char hex[8];
        // Line ends become text as well, CR as [0x0D], so each call gives exactly one line in the
        // file.
        std::snprintf(hex, sizeof hex, "[0x%02X]", c);
        line += hex;
      }
    }
    line += '\n';
    std::fputs(line.c_str(), static_cast<FILE*>(m_traceFile));
    // Hands the line to the system at once, so it survives a sudden end of the program.
    std::fflush(static_cast<FILE*>(m_traceFile));
    m_lastTraceTick = now;
  }
  ReleaseMutex(m_traceLock);
}

// --- replay ------------------------------------------------------------------------------------

namespace {

bool IsZda(const std::string& line) { return line.compare(0, 6, "$GPZDA") == 0 || line.compare(0, 6, "$GNZDA") == 0; }

// The recorded time of day of a ZDA sentence in seconds; -1 when it has none.
double ZdaSeconds(std::string line) {
  // Turning the first two commas into spaces lets sscanf skip the sentence name and read the time:
  // "$GPZDA,123519.00,13" becomes "$GPZDA 123519.00 13".
  int commas = 0;
  for (char& c : line)
    if (c == ',' && commas < 2) {
      c = ' ';
      ++commas;
    }
  double t = 0;
  if (std::sscanf(line.c_str(), "%*s%lf", &t) != 1 || !(t >= 0) || t >= 240000) return -1;
  // Takes the digits hhmmss apart: 123519 gives 12, 35 and 19, that is 45319 seconds. Fractions of
  // a second are dropped.
  const double hours = std::floor(t * 0.0001);
  const double minutes = std::floor((t - hours * 10000) * 0.01);
  const double seconds = std::floor(t - hours * 10000 - minutes * 100);
  return hours * 3600 + minutes * 60 + seconds;
}

}  // namespace

int CGPSSerial::OpenReplayFile(DWORD consumerThread, const std::wstring& path, int userValue) {
  if (m_device != INVALID_HANDLE_VALUE || m_reader || m_replaying) return 0;
  MakeSlots();
  {
    // Tries the file here so that the caller learns of a missing one; the replay thread opens it
    // again for itself.
    std::FILE* probe = std::fopen(tw::HostPath(path).c_str(), "rb");
    if (!probe) return 0;
    std::fclose(probe);
  }
  if (!m_traceLock) m_traceLock = CreateMutex(nullptr, FALSE, L"MutexForTrace");
  m_consumerThread = consumerThread;
  m_userValue = userValue;
  m_replayPath = path;
  {
    std::lock_guard<std::mutex> guard(m_stateLock);
    m_readMode = CPortFramer::kText;
  }
  for (auto& slot : m_slots) {
    std::lock_guard<std::mutex> guard(slot.lock);
    slot.length = -1;
    slot.text[0] = 0;
  }
  m_writeIndex = 0;
  m_stop = false;
  // Lets ReadMessage work without a device. It stays set after the file has ended, until Close.
  m_replaying = true;
  m_continue = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  // Lets Close end the wait for a recorded time.
  m_replayStop = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  m_reader = CreateThread(nullptr, 0, &CGPSSerial::ReplayEntry, this, 0, nullptr);
  if (m_reader) SetThreadPriority(m_reader, THREAD_PRIORITY_BELOW_NORMAL);
  return 1;
}

DWORD CGPSSerial::ReplayEntry(LPVOID self) {
  static_cast<CGPSSerial*>(self)->ReplayLoop();
  return 0;
}

// Plays the file at the pace of its ZDA sentences. Each one starts a batch with the lines that
// follow it, and the batch is delivered when the next ZDA has been read.
void CGPSSerial::ReplayLoop() {
  std::FILE* file = std::fopen(tw::HostPath(m_replayPath).c_str(), "rb");
  if (!file) return;
  std::vector<std::string> batch;
  double batchTime = 0, dayShift = 0, lastZda = -1;
  int64_t offset = 0;
  bool started = false;
  // Waits until the clock has moved on as far as the batch's recorded time, then delivers it.
  auto deliver = [&]() {
    for (;;) {
      // The offset ties recorded time to the clock. A first ZDA at 45319 read at clock 1,000,000
      // gives 954,681, so one at 45329 is due at 1,000,010.
      const int64_t due = static_cast<int64_t>(batchTime) + offset;
      const int64_t now = Clock().NowSeconds();
      if (now >= due) break;
      // Waits a second at most and then asks the clock again, so a clock that was set or runs at
      // another pace is followed.
      if (Clock().Wait(m_replayStop, static_cast<uint32_t>(std::min<int64_t>(due - now, 1) * 1000)) || m_stop) return;
    }
    for (const std::string& l : batch) {
      if (m_stop) return;
      PostMessageText(l.data(), static_cast<int>(l.size()));
    }
  };
  char buffer[kSlotSize + 1];
  while (!m_stop && std::fgets(buffer, sizeof buffer, file)) {
    std::string line(buffer);
    const bool whole = !line.empty() && line.back() == '\n';
    // Only the line end goes: a last line without one keeps its last character.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (!whole && !std::feof(file)) {
      // A line longer than a slot: the rest is dropped.
      int c;
      while ((c = std::fgetc(file)) != EOF && c != '\n') {}
    }
    if (IsZda(line)) {
      double t = ZdaSeconds(line);
      // A ZDA without a time starts no batch; the lines after it join the current one.
      if (t < 0) continue;
      // Only a step back of more than half a day counts as a new day: after 86399 a time of 0
      // becomes 86400, while a small step back is left alone.
      if (lastZda >= 0 && t + dayShift < lastZda - 43200) dayShift += 86400;  // past midnight
      t += dayShift;
      lastZda = t;
      if (!started) {
        started = true;
        offset = Clock().NowSeconds() - static_cast<int64_t>(t);
      } else {
        deliver();
      }
      batch.assign(1, line);
      batchTime = t;
      continue;
    }
    // Lines before the first timed ZDA are skipped. A batch holds the ZDA and up to 16 lines more;
    // the rest are dropped.
    if (started && batch.size() < 17 && !line.empty()) batch.push_back(line);
  }
  std::fclose(file);
  // No further ZDA follows to set this one off.
  if (started && !m_stop) deliver();  // the last batch too
}

// --- Bluetooth ------------------------------------------------------------------------------

tw::BluetoothPortFlow& CGPSSerial::Bluetooth() {
  // Made at first use, so a port that never touches Bluetooth has none.
  if (!m_bluetooth) m_bluetooth = tw::MakeBluetoothPortFlow();
  return *m_bluetooth;
}

int CGPSSerial::SetBluetoothRadio(int on) { return Bluetooth().SetBluetoothRadio(on); }

int CGPSSerial::IsBluetoothRadioOn() { return Bluetooth().IsBluetoothRadioOn(); }

int CGPSSerial::InquireBluetoothDevices(tw::BluetoothDeviceEntry* devices, int maxDevices, int* found, int seconds) {
  // Set first, so that a refused call also leaves a defined count.
  if (found) *found = 0;
  if (!devices || maxDevices <= 0) return 0;
  return Bluetooth().InquireBluetoothDevices(devices, maxDevices, found, seconds);
}

int CGPSSerial::SelectBluetoothDevice(std::wstring& name, std::wstring& address, std::wstring& pin,
                                      std::wstring& parameter, int seconds) {
  return Bluetooth().SelectBluetoothDevice(name, address, pin, parameter, seconds) == 1 ? 1 : 0;
}

int CGPSSerial::OpenBluetoothPort(int* port, const std::wstring& address, const std::wstring& pin,
                                  const std::wstring& parameter) {
  if (!port) return 0;
  int number = 0;
  // A port number must be positive to count as success; otherwise the caller's value is left
  // untouched.
  if (Bluetooth().OpenBluetoothPort(&number, address, pin, parameter) != 1 || number <= 0) return 0;
  *port = number;
  m_bluetoothBound = true;
  return 1;
}

// Releases the port when one is bound; otherwise a flow that was only used for the radio or a
// search switches the radio off.
void CGPSSerial::CloseBluetoothPort() {
  if (!m_bluetooth) return;  // nothing was ever bound or switched through this port
  if (m_bluetoothBound) {
    m_bluetooth->CloseBluetoothPort();
    m_bluetoothBound = false;
  } else {
    m_bluetooth->SetBluetoothRadio(0);
  }
}
