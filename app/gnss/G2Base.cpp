#include "app/gnss/G2Base.h"

#include <cstdio>
#include <cstring>

#include "app/gnss/G2Host.h"
#include "app/gnss/G2Replay.h"
#include "platform/deviceport/GPSSerial.h"
#include "platform/framework/Wnd.h"
#include "platform/system/Sync.h"
#include "platform/system/Threads.h"

namespace gnss {
UINT G2MessageId() {
  static const UINT id = RegisterWindowMessage(L"G2_Message");
  return id;
}
}  // namespace gnss

namespace {
// The wake-up a stopping monitor gets through its queue (no port slot has this number).
constexpr WPARAM kWakeSlot = static_cast<WPARAM>(-1);

bool Owned(DWORD w) { return w == WAIT_OBJECT_0 || w == WAIT_ABANDONED_0; }

}  // namespace

G2Base::G2Base(CGPSConfig* config, CGPSSerial* port) : m_Config(config), m_Port(port) {
  m_Internet.SetOwner(this);
  m_WorkingData.Reset();
  m_PublishedData.Reset();
  if (config) {
    m_Profile = &config->Profile();
    m_ReceiverCode = config->Model().Code;
  }
  m_sendMutex = CreateMutex(nullptr, FALSE, gnss::kSendMutexName);
  m_Response = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  m_monitorStop = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  m_monitor = CreateThread(nullptr, 0, &G2Base::MonitorEntry, this, 0, &m_monitorId);
  m_queueStop = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  m_queueChanged = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  m_queue = CreateThread(nullptr, 0, &G2Base::QueueEntry, this, 0, nullptr);
}

G2Base::~G2Base() {
  StopThreads();
  for (HANDLE* h : {&m_sendMutex, &m_Response, &m_monitorStop, &m_queueStop, &m_queueChanged}) {
    if (*h) CloseHandle(*h);
    *h = nullptr;
  }
}

G2Host& G2Base::Host() { return TheG2Host(); }

void G2Base::JoinOrTrace(HANDLE thread, DWORD limit, const char* name) {
  if (!thread) return;
  SetThreadPriority(thread, THREAD_PRIORITY_HIGHEST);
  if (!tw::JoinThread(thread, limit)) {
    // The thread still uses this driver: it must end before the driver goes.
    std::fprintf(stderr, "GNSS driver: the %s thread did not end within %u ms; waiting for it\n", name,
                 static_cast<unsigned>(limit));
    SetThreadPriority(thread, THREAD_PRIORITY_LOWEST);
    tw::JoinThread(thread, INFINITE);
  }
  CloseHandle(thread);
}

void G2Base::StopThreads() {
  if (m_threadsStopped) return;
  m_threadsStopped = true;
  // The correction client's thread forwards through this driver: it ends first.
  m_Internet.Close();
  if (m_task) {
    JoinOrTrace(m_task, m_timing.taskJoinTrace, "task");
    m_task = nullptr;
  }
  // The queue first: it sends through the monitor's replies.
  const char* none[kQueueSlots] = {};
  const int zero[kQueueSlots] = {};
  QueueCommand(none, zero, 0);
  const bool held = LockSend(m_timing.queueStopMutexWait);
  m_stopping = true;
  if (m_queueStop) SetEvent(m_queueStop);
  if (held) ReleaseMutex(m_sendMutex);
  JoinOrTrace(m_queue, m_timing.queueStop, "command-queue");
  m_queue = nullptr;
  if (m_monitorStop) SetEvent(m_monitorStop);
  if (m_monitorId) PostThreadMessage(m_monitorId, CGPSSerial::MessageId(), kWakeSlot, 0);
  JoinOrTrace(m_monitor, m_timing.monitorStop, "monitor");
  m_monitor = nullptr;
  m_replay.reset();
}

// On the links' clock: the holder may be waiting for the receiver's reply on that clock.
bool G2Base::LockSend(DWORD ms) { return m_sendMutex && Owned(CPortClock::Current().WaitAny(1, &m_sendMutex, ms)); }

void G2Base::SetPortWatch(int on, int seconds) {
  m_watchOn = on;
  m_watchSeconds = seconds;
  if (m_Port) m_Port->SetInactivityReport(on, seconds);
}

void G2Base::AddSecret(const char* secret) {
  if (m_Port && secret && *secret) m_Port->AddTraceSecret(secret);
}

void G2Base::SetTerminalSink(std::function<void(const char*, int)> sink) {
  std::lock_guard<std::mutex> lock(m_terminalLock);
  m_terminalSink = std::move(sink);
}

// --- Monitor ---------------------------------------------------------------------------------------

DWORD G2Base::MonitorEntry(LPVOID self) { return static_cast<G2Base*>(self)->MonitorLoop(); }

DWORD G2Base::MonitorLoop() {
  const UINT portMessage = CGPSSerial::MessageId();
  char buffer[CGPSSerial::kSlotSize + 1];
  for (;;) {
    HANDLE stop = m_monitorStop;
    // On the links' clock, which may look at whether the port's messages have all been handled.
    const DWORD w = CPortClock::Current().WaitMessage(1, &stop, INFINITE);
    if (w == WAIT_OBJECT_0 || m_stopping) break;
    MSG msg{};
    if (!PeekMessage(&msg, nullptr, portMessage, portMessage, PM_REMOVE)) {
      // Only messages of other kinds wait in the queue: they stay there, and the thread sleeps
      // until the port (or the stop) posts one of its own.
      if (GetMessage(&msg, nullptr, portMessage, portMessage) <= 0) break;
    }
    if (msg.wParam == kWakeSlot || m_stopping) continue;
    HandleMessage(msg, buffer);
  }
  return 0;
}

void G2Base::HandleMessage(const MSG& msg, char* buffer) {
  int length = 0;
  const int slot = static_cast<int>(msg.wParam);
  int ok = 0;
  if (msg.lParam == G2Replay::kTag) ok = m_replay ? m_replay->ReadMessage(buffer, &length, slot) : 0;
  else ok = m_Port ? m_Port->ReadMessage(buffer, &length, slot) : 0;
  if (!ok) return;
  if (length < 0) length = 0;
  if (length > CGPSSerial::kSlotSize) length = CGPSSerial::kSlotSize;
  buffer[length] = 0;
  // Silence and a vanished device both mean no data flows.
  if (std::strncmp(buffer, "COM_INACTIVE", 12) == 0 || std::strcmp(buffer, "COM_DEAD") == 0) {
    if (m_PortActive.exchange(0) == 1) Host().NotifyToolbar();
    return;
  }
  if (m_PortActive.exchange(1) == 0) Host().NotifyToolbar();
  if (std::strncmp(buffer, "COM_OVERRUN", 11) == 0) return;
  {
    std::lock_guard<std::mutex> lock(m_terminalLock);
    if (m_terminalSink) {
      m_terminalSink(buffer, length);
      return;
    }
  }
  if (m_resetCorrection.exchange(false)) m_WorkingData.Correction.Reset();
  m_ReplyStatus = 2;
  int r = 0;
  switch (m_ParseMode.load()) {
    case 0: r = ParseData(buffer, length); break;
    case 1: r = ParseRadio(buffer, length); break;
    case 2: r = ParseDevicePacket(2, buffer, length); break;
    case 3: r = ParseDevicePacket(3, buffer, length); break;
    default: break;
  }
  ++m_MessagesParsed;
  if (r == 1) {
    // Only a command that waits is woken, under the lock that latched its reply: a reply that
    // comes between two commands (a query's trailing prompt) must not wake the next command,
    // which would find no verdict of its own and give up at once.
    std::lock_guard<std::mutex> lock(m_replyLock);
    if (m_pendingSeq != 0) {
      m_latchedSeq = m_pendingSeq;
      m_latchedStatus = m_ReplyStatus.load();
      SetEvent(m_Response);
    }
  }
}

int G2Base::PendingCommand(char* out, int size) {
  std::lock_guard<std::mutex> lock(m_replyLock);
  if (!out || size <= 0) return 0;
  const int n = m_LastCommand[0] ? std::min(m_LastCommandLength, size - 1) : 0;
  std::memcpy(out, m_LastCommand, static_cast<size_t>(n));
  out[n] = 0;
  return n;
}

void G2Base::SetPendingCommand(const char* bytes, int length) {
  std::lock_guard<std::mutex> lock(m_replyLock);
  std::memset(m_LastCommand, 0, sizeof m_LastCommand);
  m_LastCommandLength = bytes && length > 0 ? std::min(length, kCommandSize - 1) : 0;
  if (m_LastCommandLength > 0) std::memcpy(m_LastCommand, bytes, static_cast<size_t>(m_LastCommandLength));
}

// --- Commands --------------------------------------------------------------------------------------

int G2Base::SendData(const char* bytes, int length) {
  if (!bytes || !m_Port) return 0;
  if (!LockSend(m_timing.sendMutexWait)) return 0;
  if (length == 0) length = static_cast<int>(std::strlen(bytes));
  const int r = m_Port->Write(bytes, length);
  ReleaseMutex(m_sendMutex);
  return r;
}

int G2Base::SendAndWaitVerdict(const char* bytes, int length, int timeout, int* verdict) {
  *verdict = 2;
  if (!bytes || !m_Port) return 0;
  const int watchOn = m_watchOn, watchSeconds = m_watchSeconds;
  const bool changed = watchOn == 1 && timeout > watchSeconds;
  if (changed) m_Port->SetInactivityReport(0, watchSeconds);
  if (length == 0) length = static_cast<int>(std::strlen(bytes));
  uint64_t seq = 0;
  {
    std::lock_guard<std::mutex> lock(m_replyLock);
    m_LastCommandLength = length;
    std::memset(m_LastCommand, 0, sizeof m_LastCommand);
    std::memcpy(m_LastCommand, bytes, static_cast<size_t>(std::min(length, kCommandSize - 1)));
    seq = ++m_sequence;
    m_pendingSeq = seq;
    m_latchedSeq = 0;
    // Cleared with the new command pending, so that no reply latched for it is lost.
    ResetEvent(m_Response);
  }
  bool came = false;
  // A write that fails cannot be answered: no wait. Nothing goes out while the waits are cancelled.
  if (!m_Port->WaitsCancelled() && m_Port->Write(bytes, length))
    came = m_Port->WaitFor(m_Response, static_cast<DWORD>(timeout < 0 ? 0 : timeout) * m_timing.secondMs) ==
           CGPSSerial::kWaitDone;
  {
    std::lock_guard<std::mutex> lock(m_replyLock);
    m_LastCommand[0] = 0;
    if (came && m_latchedSeq == seq) *verdict = m_latchedStatus;
    m_pendingSeq = 0;
  }
  if (changed) m_Port->SetInactivityReport(watchOn, watchSeconds);
  return came ? 1 : 0;
}

bool G2Base::PortPause(DWORD ms) {
  if (!m_Port) {
    CPortClock::Current().Pause(nullptr, ms);
    return true;
  }
  return m_Port->WaitFor(nullptr, ms) != CGPSSerial::kWaitCancelled;
}

int G2Base::SendAndWait(const char* bytes, int length, int timeout) {
  int verdict = 2;
  return SendAndWaitVerdict(bytes, length, timeout, &verdict);
}

int G2Base::SendCommand(const char* bytes, int length, int timeout, int attempts, int delayMs) {
  if (timeout == -1) timeout = m_DefaultTimeout;
  if (!LockSend(m_timing.sendMutexWait)) return 2;
  int result = 2;
  for (int attempt = 1; attempt <= attempts; ++attempt) {
    int verdict = 2;
    if (SendAndWaitVerdict(bytes, length, timeout, &verdict) == 1) result = verdict;
    if (result == 0 || m_Port->WaitsCancelled()) break;
    if (attempt < attempts && delayMs > 0) PortPause(static_cast<DWORD>(delayMs));
  }
  ReleaseMutex(m_sendMutex);
  return result;
}

void G2Base::QueueCommand(const char* const commands[kQueueSlots], const int lengths[kQueueSlots], int timeout) {
  bool held = false;
  for (int i = 0; i < m_timing.queueMutexTries && !held; ++i) held = LockSend(m_timing.queueMutexWait);
  if (!held) return;
  for (int i = 0; i < kQueueSlots; ++i) {
    std::memset(m_queueText[i], 0, kCommandSize);
    int n = commands && commands[i] && lengths ? lengths[i] : 0;
    if (n < 0) n = 0;
    if (n > kCommandSize - 1) n = kCommandSize - 1;
    if (n > 0) std::memcpy(m_queueText[i], commands[i], static_cast<size_t>(n));
    m_queueLength[i] = n;
  }
  m_queueTimeout = timeout == -1 ? 2 : timeout;
  // Told under the lock the queue is read under: a pass that reads this change clears its word.
  if (m_queueChanged) SetEvent(m_queueChanged);
  ReleaseMutex(m_sendMutex);
}

DWORD G2Base::QueueEntry(LPVOID self) { return static_cast<G2Base*>(self)->QueueLoop(); }

DWORD G2Base::QueueLoop() {
  DWORD wait = 0;
  auto copy = std::make_unique<char[]>(static_cast<size_t>(kQueueSlots) * kCommandSize);
  for (;;) {
    HANDLE handles[2] = {m_queueStop, m_queueChanged};
    const DWORD w = CPortClock::Current().WaitAny(2, handles, wait);
    if (w == WAIT_OBJECT_0 || m_stopping) break;
    if (m_queueJob.exchange(false)) RunQueueJob();
    const int64_t start = CPortClock::Current().SteadyMs();
    int lengths[kQueueSlots] = {};
    int timeout = 2;
    if (LockSend(m_timing.sendMutexWait)) {
      // The changes read here start no second pass before the period ends (a change told as the
      // wait ran out would); a job posted meanwhile still wakes the loop.
      ResetEvent(m_queueChanged);
      if (m_queueJob.load()) SetEvent(m_queueChanged);
      for (int i = 0; i < kQueueSlots; ++i) {
        lengths[i] = m_queueLength[i];
        std::memcpy(copy.get() + i * kCommandSize, m_queueText[i], static_cast<size_t>(kCommandSize));
      }
      timeout = m_queueTimeout;
      ReleaseMutex(m_sendMutex);
    }
    bool any = false;
    for (int i = 0; i < kQueueSlots && !m_stopping; ++i) {
      if (lengths[i] <= 0) continue;
      any = true;
      SendCommand(copy.get() + i * kCommandSize, lengths[i], timeout, 1, 1000);
    }
    if (!any) {
      // An empty queue sleeps until it is filled or the thread stops.
      wait = INFINITE;
      continue;
    }
    const double rate = m_OutputRate.load();
    const int64_t period = rate > 0 ? static_cast<int64_t>(1000.0 / rate) : 1000;
    const int64_t left = period - (CPortClock::Current().SteadyMs() - start);
    wait = left > 0 ? static_cast<DWORD>(left) : 0;
  }
  return 0;
}

void G2Base::PostQueueJob() {
  m_queueJob = true;
  if (m_queueChanged) SetEvent(m_queueChanged);
}

// --- Records ---------------------------------------------------------------------------------------

void G2Base::PublishData(int post, int acknowledge) {
  {
    std::lock_guard<std::mutex> lock(m_dataMutex);
    m_PublishedData.CopyFrom(m_WorkingData);
  }
  if (post == 1 && m_G2ThreadId.load() != 0) PostThreadMessage(m_G2ThreadId.load(), gnss::G2MessageId(), 0, 0);
  if (acknowledge == 1) m_ReplyStatus = 0;
}

int G2Base::GetLatestData(G2Data& out) {
  std::lock_guard<std::mutex> lock(m_dataMutex);
  out.CopyFrom(m_PublishedData);
  return 1;
}
