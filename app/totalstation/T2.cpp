/*
 * Drives a total station over one or two serial ports: it opens the link, sends the selected
 * model's command texts and turns the answers into a shared reply record. Commands go through
 * SendToPort and Exchange, which wait on an event; the receive thread parses each port message and
 * sets that event when the answer fits. A status thread polls lock, tilt and live readings and
 * gives way to the surveyor's commands. m_lock guards model, reply and pending command, the send
 * mutex admits one exchange at a time, and the track mutex guards the streamed angles. Connect
 * must create the handles before a command can be sent; Disconnect ends the threads before it
 * closes what they use.
 */
#include "app/totalstation/T2.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "app/totalstation/T2Fields.h"
#include "app/totalstation/T2Texts.h"
#include "platform/system/Serial.h"
#include "platform/system/Sync.h"
#include "platform/system/SystemTime.h"
#include "platform/system/Threads.h"
#include "platform/system/SeamInstalls.h"

namespace {
// Limit for one attempt to get the send mutex. A timeout uses up one of the model's retries in
// SendToPort.
constexpr DWORD kSendMutexWaitMs = 2000;
// Shared by both sides of the stream values: on a timeout Reply keeps the values it copied first,
// and SetStream drops the new reading.
constexpr DWORD kTrackMutexWaitMs = 500;
// A receive thread that outlasts this keeps its handles, and Disconnect leaves the ports open for
// it.
constexpr DWORD kReceiveStopWaitMs = 3000;
// The status thread looks this often whether a command of the surveyor waits for the port.
constexpr DWORD kPollWaitSliceMs = 50;
// While the connect's progress window is up, its thread looks this often for its Cancel key.
constexpr DWORD kBusyLookMs = 50;
// A measurement's wait shows its progress window once it has lasted this long.
constexpr DWORD kBusyShowMs = 1000;
// GeoCOM gives angles in radians: 1.5708 times this is 90 degrees.
constexpr double kDegreesPerRadian = 57.2957795130822;
// Set while this thread is inside Exchange. A nested call from a host callback then returns 0
// instead of overwriting the pending command; the send mutex would not stop it, since a mutex lets
// its owner in again.
thread_local bool t_inExchange = false;

// Neither HasParser nor DispatchLocked lists this code, so Connect refuses a model that carries it
// and its replies are dropped.
uint32_t ElTaOldStyle() { return 0x80000000u; }
}  // namespace

// The last point starts at the unset mark and not at zero, because 0, 0, 0 is a valid position.
T2::T2() {
  m_model.code = ElTaOldStyle();
  m_lastPoint.E = m_lastPoint.N = m_lastPoint.Z = kT2Unset;
}

// Only the profile changes here. An open port keeps its settings until the next Connect reads
// them; a port number of -1 sends Connect to the Bluetooth device.
void T2::SetPortSettings(const T2PortSettings& settings) {
  std::lock_guard<std::mutex> guard(m_lock);
  T2PortBlock& b = m_profile.ports[0];
  b.port = settings.port;
  b.baud = settings.baud;
  b.dataBits = settings.dataBits;
  b.stopBits = settings.stopBits;
  b.parity = settings.parity;
}

namespace {
// Initialised for the effect of the call; the bool only gives it a place at namespace scope.
const bool hostDeclared = tw::DeclareSeams({"totalstation::T2Host"});
}  // namespace

// Falls back to the inert host when the seam is not marked as installed, so the calls through
// m_host need no null check. The pointer is kept, so the host must outlive its use here.
void T2::SetHost(T2Host* host) { m_host = tw::MarkSeam("totalstation::T2Host", host) ? host : &m_inertHost; }

// Both threads run on this object's pointer, so they have to be ended before the members go.
T2::~T2() { Disconnect(); }

// An unknown code returns 0 and leaves the selection as it was. The table entry is copied, so the
// parsers can later strike commands from m_model without touching the table.
int T2::SelectModel(uint32_t code) {
  const int index = t2models::IndexOf(code);
  if (index < 0) return 0;
  std::lock_guard<std::mutex> guard(m_lock);
  m_modelIndex = index;
  m_model = *t2models::At(index);
  return 1;
}

// The first overload has released m_lock before it is taken again here; the mutex is not
// recursive, so nesting the two would hang.
int T2::SelectModel(uint32_t code, int defaults) {
  if (!SelectModel(code)) return 0;
  std::lock_guard<std::mutex> guard(m_lock);
  m_profile.modelCode = code;
  if (defaults) {
    m_profile.edmMode = 0;
    m_profile.eglLevel = 3;
    m_profile.search.mode = t2models::DefaultSearchMode(code);
  }
  return 1;
}

uint32_t T2::ModelCode() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_model.code;
}

// A snapshot for callers that work through a long exchange: the receive thread may change m_model
// meanwhile, for example when the instrument's identification arrives.
T2Model T2::ModelCopy() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_model;
}

void T2::SetTraceFile(const std::wstring& path, bool on) {
  m_ports[0].SetTraceFile(path);
  m_ports[0].SetTraceOn(on);
}

// The two locks are taken one after the other, never nested. The parsers call SetStream with
// m_lock held, so the order there is m_lock, then track mutex; holding them the other way round
// here could deadlock.
T2ReplyData T2::Reply() const {
  T2ReplyData copy;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    copy = m_reply;
  }
  // Without a connection there is no track mutex, and the stream values from the first copy stand.
  if (m_trackMutex && WaitForSingleObject(m_trackMutex, kTrackMutexWaitMs) == WAIT_OBJECT_0) {
    copy.streamHz = m_reply.streamHz;
    copy.streamZenith = m_reply.streamZenith;
    copy.streamDistance = m_reply.streamDistance;
    copy.streamNew = m_reply.streamNew;
    ReleaseMutex(m_trackMutex);
  }
  return copy;
}

// Takes m_lock itself, so a parser, which already runs under it, must write m_reply directly
// instead.
void T2::SetReplyStatus(int status) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_reply.status = status;
}

namespace {
// Text too long for the slot is cut, and the length is taken from what was stored, so the two
// agree. A length of 0 elsewhere means the model lacks the command.
void SetSlot(T2Command& c, const char* text) {
  std::snprintf(c.text, sizeof c.text, "%s", text);
  c.length = static_cast<int32_t>(std::strlen(c.text));
}
}  // namespace

// The commands of the older GeoCOM series (their names hold 1100, 1500, 1700 or 1800).
void T2::UseOlderGeoComCommands() {
  // Called from ParseGeoComReply with m_lock held, hence the direct writes. Only the working copy
  // changes; the next Connect loads the table entry again.
  SetSlot(m_model.guideLightOff, "%R1Q,1031,1031:0\r\n");
  // Two commands in one slot: the first switches the light on, the second sets its level. Exchange
  // sends them singly if the model's separator splits them.
  SetSlot(m_model.guideLight1, "%R1Q,1031,1031:1\r\n%R1Q,1032,1032:0\r\n");
  SetSlot(m_model.guideLight2, "%R1Q,1031,1031:1\r\n%R1Q,1032,1032:1\r\n");
  SetSlot(m_model.guideLight3, "%R1Q,1031,1031:1\r\n%R1Q,1032,1032:2\r\n");
  SetSlot(m_model.identify,
          "%R1Q,5004,5004:\r\n%R1Q,5003,5003:\r\n%R1Q,110,110:\r\n%R1Q,5034,5034:\r\n%R1Q,5009,5009:\r\n");
  SetSlot(m_model.lockOff, "%R1Q,9020,9020:0\r\n");
  SetSlot(m_model.lockOn, "%R1Q,9020,9020:1\r\n%R1Q,9013,9013:\r\n");
  SetSlot(m_model.atrOff, "%R1Q,9018,9018:0\r\n");
  SetSlot(m_model.atrOn, "%R1Q,9018,9018:1\r\n");
  SetSlot(m_model.atrQuery, "%R1Q,9019,9019:\r\n");
  SetSlot(m_model.prismConstant, "%R1Q,2024,2024:0\r\n");
  SetSlot(m_model.edmModes[0].command, "%R1Q,2020,2020:0\r\n");
  SetSlot(m_model.edmModes[1].command, "%R1Q,2020,2020:1\r\n");
  SetSlot(m_model.edmModes[2].command, "%R1Q,2020,2020:2\r\n");
  // The length of -1 differs from the 0 given to modes 4 to 6 below: a test for a zero length
  // takes this mode as present, though it has no text to send.
  T2EdmMode& trk = m_model.edmModes[3];
  std::wcsncpy(trk.longName, L"IR Tracking", 149);
  std::wcsncpy(trk.shortName, L"IR Trk", 149);
  trk.command.text[0] = 0;
  trk.command.length = -1;
  for (int i = 4; i <= 6; ++i) m_model.edmModes[i].command.length = 0;
}

// Sets what the parsers match an answer against, without sending anything. The text ends at its
// first zero byte.
void T2::SetPendingCommand(const std::string& text) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_lastCommand = text.c_str();
}

std::string T2::LastCommand() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_lastCommand;
}

namespace {
// Must list the same codes as the switch in DispatchLocked. A code missing here makes Connect
// refuse a model that could be read; one missing there lets every command time out.
bool HasParser(uint32_t code) {
  switch (code) {
    case 0x10001:
    case 0x10010:
    case 0x10002:
    case 0x10004:
    case 0x10008:
    case 0x1000002:
    case 0x800001:
    case 0x40001:
    case 0x40002:
    case 0x40004:
    case 0x1000001:
    case 0x4000001:
    case 0x200001:
    case 0x200002:
    case 0x200004:
    case 0x200008:
    case 0x80001:
    case 0x80002:
    case 0x20002:
    case 0x8000001:
    case 0x2000001:
    case 0x100001:
    case 0x20001:
    case 0x400001:
    case 0x400002: return true;
    default: return false;  // ELTA (Old Style): its replies are ignored
  }
}
}  // namespace

// Length of a nominal second, read from the environment once and then kept for the whole run. Only
// plain digits from 1 to 1000 count: "20" gives 20 ms, while "0", "5000" or "-5" gives 1000.
DWORD T2::DefaultSecondMs() {
  static const DWORD ms = [] {
    const char* env = std::getenv("TW_TS_SECOND_MS");
    // At most four digits reach atol, so the value stays below 10000 and cannot overflow.
    if (!env || !*env || std::strlen(env) > 4 || std::strspn(env, "0123456789") != std::strlen(env)) return DWORD{1000};
    const long v = std::atol(env);
    return v >= 1 && v <= 1000 ? static_cast<DWORD>(v) : DWORD{1000};
  }();
  return ms;
}

// Both ports are cancelled, since the caller need not know on which one a wait is running.
void T2::CancelWaits() {
  m_ports[0].CancelWaits();
  m_ports[1].CancelWaits();
}

// Connect calls this first; a cancel left over from earlier would otherwise end the new attempt at
// its first wait.
void T2::ClearCancel() {
  m_ports[0].ClearCancel();
  m_ports[1].ClearCancel();
}

int T2::WaitsCancelled() const { return m_ports[0].WaitsCancelled() || m_ports[1].WaitsCancelled() ? 1 : 0; }

// The time is nominal: with SecondMs at 20, a pause of 500 lasts 10 ms. The product is formed in
// 64 bits, as a DWORD would wrap above about 4.29 million ms. Only a cancel returns false; running
// out the time is the normal end.
bool T2::Pause(DWORD ms) {
  return WaitOnPort(m_ports[0], nullptr, static_cast<DWORD>(uint64_t{ms} * SecondMs() / 1000)) != kWaitCancelled;
}

// Waits in one of two ways. Threads other than the connecting one wait plainly; that one waits in
// short slices while a progress window is up, so that its Cancel key is noticed. m_connectThread
// keeps its value after Connect, so a later measurement on the same thread can still show a
// window.
DWORD T2::WaitOnPort(CGPSSerial& port, HANDLE event, DWORD ms) {
  int window = m_busyWindow;
  // A result other than done or cancelled, such as a device that has gone, is reported as a
  // timeout.
  auto toWait = [](CGPSSerial::WaitResult r) {
    return r == CGPSSerial::kWaitDone ? WAIT_OBJECT_0 : r == CGPSSerial::kWaitCancelled ? kWaitCancelled : WAIT_TIMEOUT;
  };
  if (GetCurrentThreadId() != m_connectThread) return toWait(port.WaitFor(event, ms));
  // A measurement's wait that lasts shows its own window with the Cancel key.
  bool shown = false;
  DWORD waited = 0;
  if (window < 0) {
    // Short waits and waits outside a measurement never open a window.
    if (!m_measuring || !m_progressDisplay || ms <= kBusyShowMs) return toWait(port.WaitFor(event, ms));
    // A 5000 ms wait spends its first 1000 ms here without a window; if nothing came, up to 80
    // slices of 50 ms follow with one.
    const CGPSSerial::WaitResult first = port.WaitFor(event, kBusyShowMs);
    if (first != CGPSSerial::kWaitTimedOut) return toWait(first);
    waited = kBusyShowMs;
    window = 1;
    m_busyWindow = window;
    const std::wstring title = m_host->Text(35500), text = m_host->Text(35507);
    m_host->ProgressShow(window, title.empty() ? L"Total station" : title,
                         text.empty() ? L"Waiting for the instrument" : text, static_cast<int>(ms / kBusyLookMs));
    shown = true;
  }
  // Closes on every return only the window opened by this wait. The connect's own window, number
  // 0, stays up for Connect to hide.
  struct Hide {
    T2& t2;
    bool shown;
    ~Hide() {
      if (!shown) return;
      t2.m_busyWindow = -1;
      t2.m_host->ProgressHide(1);
    }
  } hide{*this, shown};
  for (;;) {
    // The last slice is shortened to what remains. The subtraction cannot wrap, because the loop
    // ends as soon as waited reaches ms.
    const DWORD slice = std::min(kBusyLookMs, ms - waited);
    const CGPSSerial::WaitResult r = port.WaitFor(event, slice);
    if (r != CGPSSerial::kWaitTimedOut) return toWait(r);
    waited += slice;
    if (shown) m_host->ProgressStep(window);
    // Lets the window's keys through (the Cancel key, a close request).
    if (m_host->ProgressCancelled(window)) {
      // Marks the cancel on the ports as well, so that the retry loops of the callers stop instead
      // of sending again.
      CancelWaits();
      return kWaitCancelled;
    }
    if (waited >= ms) return WAIT_TIMEOUT;
  }
}

// Runs the stages in order: threads and handles, port, wake-up, radio link, set-up, status thread.
// Returns 1 when connected. A failing stage goes through fail or cancelled, which undo the earlier
// stages; a second call while one runs returns 0.
int T2::Connect() {
  if (m_connecting) return 0;
  // A connection whose link was lost keeps its port and threads until it is connected again.
  if (!m_connected && (m_receiveThread || m_statusThread)) Disconnect();
  m_connecting = true;
  // Disconnect and WaitOnPort compare with this id to recognise calls made from within the
  // connect.
  m_connectThread = GetCurrentThreadId();
  ClearCancel();
  // Resets the connect's state on every return path, the early ones included.
  struct Done {
    T2& t2;
    ~Done() {
      t2.m_busyWindow = -1;
      t2.m_connecting = false;
    }
  } done{*this};
  m_connected = false;
  m_fellSilent = false;
  m_linkLost = false;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_triggerTailOwed = false;
  }
  m_lastErrorText = 0;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    // Loads the table entry afresh: the parsers may have struck commands or swapped in the older
    // set for the instrument connected before.
    m_model = *t2models::At(m_modelIndex);
    m_reply = T2ReplyData{};
  }
  const T2Model model = ModelCopy();
  // Connected here means no port, thread or mutex. SendToPort then returns 0 for want of the send
  // mutex, and SetStream writes without locking.
  if (m_host->InstrumentType() == 3) {  // manual entry: nothing to open
    m_connected = true;
    return 1;
  }
  // A model whose replies no parser reads would time out on every command: fail at once.
  if (!HasParser(model.code)) {
    m_lastErrorText = kTextNoCommunication;
    m_host->Notice(35500, kTextNoCommunication, L"no_communication.htm");
    return 0;
  }
  // Disconnect leaves a handle in place when its thread did not end in time. Going on would
  // overwrite handles that thread still uses.
  if (m_receiveThread || m_receiveStop || m_statusThread || m_statusStop) {
    m_lastErrorText = kTextNoCommunication;  // an earlier connection was not disconnected
    return 0;
  }
  m_trackMutex = CreateMutex(nullptr, FALSE, L"MutexForTrackData");
  m_sendMutex = CreateMutex(nullptr, FALSE, L"MutexForSendingData");
  // Resets itself, so one signal ends one wait.
  m_response = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  m_receiveStop = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  // Started before the port is opened, because Open is given this thread's id as the receiver of
  // the port's messages.
  m_receiveThread = CreateThread(nullptr, 0, &T2::ReceiveEntry, this, 0, &m_receiveThreadId);

  // Progress over the main frame, one step a stage; cancelling it fails the connect there.
  auto text = [this](int id, const wchar_t* fallback) {
    const std::wstring t = m_host->Text(id);
    return t.empty() ? std::wstring(fallback) : t;
  };
  m_host->ProgressShow(0, text(35515, L"Connecting"), std::wstring(), 4);
  m_busyWindow = 0;
  // Clearing m_connecting has to come before Disconnect, which on the connecting thread would
  // otherwise only cancel the waits and return without closing anything.
  auto fail = [this](int textId) {
    if (textId) m_lastErrorText = textId;
    m_busyWindow = -1;
    m_host->ProgressHide(0);
    m_connecting = false;  // the cancel of a connect that ends here is no longer pending
    Disconnect();
    return 0;
  };
  // A cancel is said as such: the instrument was not found silent.
  auto cancelled = [&] {
    // The link is taken down first, so nothing stays open while the message is shown.
    fail(kTextConnectCancelled);
    m_host->Message(text(35500, L"Total station"),
                    text(kTextConnectCancelled, L"The connection to the instrument was cancelled."));
    return 0;
  };
  // Looks at the Cancel key between stages too, since a stage that never waits would not notice
  // it. False means cancelled.
  auto step = [this] {
    m_host->ProgressStep(0);
    if (m_host->ProgressCancelled(0) != 0) CancelWaits();
    return WaitsCancelled() == 0;
  };

  CGPSSerial& port = m_ports[0];
  {
    std::wstring tracePath;
    const bool traceOn = m_host->TraceFile(tracePath);
    SetTraceFile(tracePath, traceOn && !tracePath.empty());
  }
  // -1 stands for a Bluetooth device; BindBluetooth then replaces it with the number of the
  // virtual port.
  int number = m_profile.ports[0].port;
  if (number == -1) {
    m_host->ProgressText(0, text(35516, L"Connecting the Bluetooth device"));
    if (!BindBluetooth(0, &number)) {
      m_host->Notice(35500, 34911, nullptr);
      return fail(34911);
    }
  }
  port.SetReadMode(model.framingMode);
  port.SetWritePause(model.writePause, false);
  port.SetTerminator(model.terminators);
  port.SetInactivityReport(0, model.replyWait + 2);
  const T2PortBlock& s = m_profile.ports[0];
  // The port's name and the device it stands for, for the messages that concern the port.
  const std::wstring portName = [number] {
    std::wstring name = L"COM" + std::to_wstring(number);
    const std::string path = tw::ComPortPath(name + L":");
    if (!path.empty()) name += L" (" + std::wstring(path.begin(), path.end()) + L")";
    return name;
  }();
  if (port.Open(m_receiveThreadId, number, s.baud, s.dataBits, s.stopBits, s.parity, 0, 0, 0) != CGPSSerial::kOpened) {
    m_host->Message(text(35500, L"Total station"),
                    t2texts::WithText(m_host->Text(35504), L"The instrument port %ls cannot be opened.", portName));
    return fail(kTextPortNotOpened);
  }
  if (!step()) return cancelled();
  m_host->ProgressText(0, text(35400, L"Waking the instrument"));
  if (!InitialiseLink()) {
    // Asked before the other causes, because a cancel also makes InitialiseLink return 0.
    if (WaitsCancelled()) return cancelled();
    // A device that went away (the port's far end closed) is told apart from a silent one: by
    // the port itself, which also knows of an end its reader has not yet handed on.
    if (m_linkLost || port.DeviceGone())
      m_host->Message(text(35500, L"Total station"),
                      t2texts::WithText(m_host->Text(35505),
                                        L"The device on port %ls went away while connecting. Check the cable or "
                                        L"Bluetooth link.",
                                        portName));
    else m_host->Notice(35500, kTextNoCommunication, L"no_communication.htm");
    return fail(kTextNoCommunication);
  }
  if (!step()) return cancelled();
  // Zero also covers models without a radio and a radio port left unset. After a failure a cancel
  // outranks the radio's own reason.
  if (const int radio = ConnectRadioPort(model); radio != 0) return WaitsCancelled() ? cancelled() : fail(radio);
  // From here HandlePortMessage treats a silent or dead line as a lost connection; until now it
  // only noted a dead one in m_linkLost.
  m_connected = true;
  m_host->ProgressText(0, text(35380, L"Setting up the instrument"));
  InitialiseInstrument();
  ConnectPort2();
  m_host->PostToolbarRefresh();
  if (!step()) return cancelled();
  // Copied again, since replies during the set-up may have removed commands or replaced them.
  const T2Model now = ModelCopy();
  // The status thread is started only for a model that gives it something to do.
  if (now.lockStatus.length != 0 || now.readTilt.length != 0 || now.liveRead.length != 0 || now.joystick == 1) {
    m_statusStopping = false;
    // Unlike the other events this one stays set once signalled, so a wait inside an exchange and
    // the wait in StatusLoop both see the stop.
    m_statusStop = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    m_statusThread = CreateThread(nullptr, 0, &T2::StatusEntry, this, 0, nullptr);
    if (now.lockStatus.length != 0) port.SetInactivityReport(1, now.replyWait + 2);
  }
  m_busyWindow = -1;
  m_host->ProgressHide(0);
  if (now.readTilt.length != 0) m_host->ShowLevelDialog();
  else if (now.levelMode.length != 0) SetLevelMode(3);
  return 1;
}

// Chooses (when the profile holds no address) and binds the Bluetooth device of a profile port:
// 1 with the virtual port's number. The PIN stays in memory.
int T2::BindBluetooth(int portIndex, int* number) {
  CGPSSerial& port = m_ports[portIndex];
  // A device chosen once is stored in the profile, so the next connect skips the choice.
  if (m_profile.ports[portIndex].btAddress.empty()) {
    if (!ChooseBluetoothDevice(portIndex)) return 0;
    StoreCurrentProfile();
  }
  m_host->SaveSettings();
  const T2PortBlock b = m_profile.ports[portIndex];
  return port.OpenBluetoothPort(number, b.btAddress, b.btPin, b.btParameter);
}

// The choice is made without m_lock, as it may take long and the receive thread needs the lock. A
// failed choice leaves the profile unchanged; the texts are cut to 100, 30, 30 and 200 characters.
int T2::ChooseBluetoothDevice(int portIndex) {
  if (portIndex < 0 || portIndex > 1) return 0;
  std::wstring name, address, pin, parameter;
  if (!m_ports[portIndex].SelectBluetoothDevice(name, address, pin, parameter, 5)) return 0;
  std::lock_guard<std::mutex> guard(m_lock);
  T2PortBlock& b = m_profile.ports[portIndex];
  b.btName = name.substr(0, 100);
  b.btAddress = address.substr(0, 30);
  b.btPin = pin.substr(0, 30);
  b.btParameter = parameter.substr(0, 200);
  return 1;
}

// The Robotic's radio link on the second port; 0, or the text of the reason it failed.
int T2::ConnectRadioPort(const T2Model& model) {
  // 0 means nothing went wrong, so every other model passes through.
  if (model.code != 0x20001u) return 0;
  T2PortBlock b = m_profile.ports[1];
  int number = b.port;
  auto text = [this](int id, const wchar_t* fallback) {
    const std::wstring t = m_host->Text(id);
    return t.empty() ? std::wstring(fallback) : t;
  };
  if (number == -1) {
    m_host->ProgressText(0, text(35364, L"Connecting the radio"));
    if (!BindBluetooth(1, &number)) {
      m_host->Notice(35500, 35002, nullptr);
      return 35002;
    }
  } else if (number == 0 || number == m_profile.ports[0].port) {
    // No second port, or the same one as the first, means there is no separate radio to open,
    // which is not an error.
    return 0;
  }
  m_host->ProgressText(0, text(35363, L"Opening the radio port"));
  CGPSSerial& radio = m_ports[1];
  // These two search modes dictate the line settings: 0x400 gives 4800 baud, 0x1000 gives 9600,
  // both with 8 data bits and 1 stop bit. Only the local copy b is changed; the profile keeps the
  // surveyor's values.
  if (m_profile.search.mode == 0x400 || m_profile.search.mode == 0x1000) {
    b.baud = m_profile.search.mode == 0x400 ? 4800 : 9600;
    b.dataBits = 8;
    b.stopBits = 1;
    b.parity = 0;
    radio.SetReadMode(2);
  }
  radio.SetWritePause(model.writePause, false);
  radio.SetTerminator(model.terminators);
  radio.SetInactivityReport(0, model.replyWait + 2);
  // The one receive thread serves both ports; the port index in each message tells them apart.
  if (radio.Open(m_receiveThreadId, number, b.baud, b.dataBits, b.stopBits, b.parity, 0, 0, 1) != CGPSSerial::kOpened) {
    m_host->Notice(35500, 34913, nullptr);
    return 34913;
  }
  m_host->ProgressStep(0);
  if (!InitPort2()) {
    m_host->Notice(35500, 35007, L"no_communication.htm");
    return 35007;
  }
  m_host->ProgressStep(0);
  return 0;
}

// Counts as done when the model has no such command or the port is closed. The tries multiply with
// the model's retries in SendToPort: 3 tries and 2 retries give up to 6 exchanges.
int T2::InitPort2() {
  const T2Model m = ModelCopy();
  const T2WakeCommand& init = m.initPort2;
  if (init.command.length == 0 || !m_ports[1].IsOpen()) return 1;
  const int tries = init.tries > 0 ? init.tries : 1;
  for (int i = 0; i < tries; ++i)
    if (SendCommandPort2(init.command.text, init.command.length, m.separator, 0, 1)) return 1;
  return 0;
}

namespace {
// The instrument whose status thread this is (none on other threads): known from the thread's
// first instruction, where the thread's id is written by its creator only after it may run.
thread_local const T2* t_statusOf = nullptr;
}  // namespace

DWORD T2::StatusEntry(LPVOID self) {
  t_statusOf = static_cast<T2*>(self);
  static_cast<T2*>(self)->StatusLoop();
  t_statusOf = nullptr;
  return 0;
}

// Compares the object as well, so another instrument's status thread is not taken for this one's.
bool T2::OnStatusThread() const { return t_statusOf == this; }

// Keeps a rhythm of half a second from start to start: a round of 120 ms is followed by a wait of
// 380 ms, one of 500 ms or more by none.
void T2::StatusLoop() {
  DWORD wait = 500;
  for (;;) {
    if (CPortClock::Current().Wait(m_statusStop, wait) || m_statusStopping) return;
    const DWORD start = CPortClock::Current().TickMs();
    if (!m_pollingPaused) {
      PendingTurnStep();
      // The stop is looked at after each step, so that Disconnect does not have to wait for the
      // rest of the round.
      if (m_statusStopping) return;
      // While levelling, the tilt reading takes the place of the lock and tracking polls.
      if (m_levelMode == 1) {
        ReadTilt();
      } else {
        QueryLockStatus();
        if (m_statusStopping) return;
        // A live reading is asked for only when the tracking step did not return 1.
        if (TrackingStep() != 1 && !m_statusStopping) LiveUpdateStep();
      }
    }
    // Unsigned subtraction, so the result stays right when the tick count wraps.
    const DWORD took = CPortClock::Current().TickMs() - start;
    wait = took >= 500 ? 0 : 500 - took;
  }
}

// Wakes the instrument: delay, line break, radio link, then the model's first command until it is
// answered. Returns 0 on a cancel or when the tries run out.
int T2::InitialiseLink() {
  const T2Model model = ModelCopy();
  const T2WakeCommand& init = model.init;
  if (init.preDelay > 0 && !Pause(static_cast<DWORD>(init.preDelay) * 1000)) return 0;
  if (init.breakSeconds > 0) {
    m_ports[0].SetBreak(1);
    const bool held = Pause(static_cast<DWORD>(init.breakSeconds) * 1000);
    // The break is lifted before the result is examined, so a cancel does not leave the line held.
    m_ports[0].SetBreak(0);
    if (!held || !Pause(500)) return 0;
  }
  if (SetUpRadioLink() != 1) return 0;
  // Without a first command there is no answer to wait for, and the modem set-up alone decides.
  if (init.command.length == 0) return SetUpRadioModem();
  const int tries = init.tries > 0 ? init.tries : 1;
  // An answer the model's parser finds unusable is no proof of an instrument: noise on the port
  // is read that way.
  for (int i = 0; i < tries && !WaitsCancelled(); ++i) {
    {
      // Cleared for each try; an unusable answer to one try would otherwise spoil a good answer to
      // the next.
      std::lock_guard<std::mutex> guard(m_lock);
      m_reply.status = kT2StatusOk;
    }
    if (SendCommand(init.command.text, init.command.length, model.separator, 0, 1) &&
        Reply().status != kT2StatusUnusable)
      return SetUpRadioModem();
  }
  return 0;
}

// Can be called again at any time: each handle is tested before it is used and cleared once
// closed. Threads that miss their join limit keep what they use, and a later call tries them
// again.
void T2::Disconnect() {
  if (m_connecting && GetCurrentThreadId() == m_connectThread) {
    CancelWaits();  // the connect that waits ends and disconnects
    return;
  }
  if (m_connected && m_receiveThread) SendDisconnectCommands();
  // The status thread stops first: its exchange waits watch the stop event, so it ends also
  // while the send mutex is busy; nothing it uses is released while it runs.
  if (m_statusThread) {
    m_statusStopping = true;
    SetEvent(m_statusStop);
    // Holding the mutex keeps new exchanges from starting while the thread is joined. If it cannot
    // be had within 12 seconds, the join goes ahead without it.
    const bool haveMutex = m_sendMutex && WaitForSingleObject(m_sendMutex, 12000) == WAIT_OBJECT_0;
    if (tw::JoinThread(m_statusThread, 6000)) {
      CloseHandle(m_statusThread);
      m_statusThread = nullptr;
    }
    if (haveMutex) ReleaseMutex(m_sendMutex);
  }
  if (!m_statusThread && m_statusStop) {
    CloseHandle(m_statusStop);
    m_statusStop = nullptr;
  }
  // The receive thread reads the ports' slots: it ends before the ports close. A port reader
  // waiting for its hand-off is released by the port's own Close.
  if (m_receiveThread) {
    SetEvent(m_receiveStop);
    if (tw::JoinThread(m_receiveThread, kReceiveStopWaitMs)) {
      CloseHandle(m_receiveThread);
      m_receiveThread = nullptr;
    }
  }
  m_pollingPaused = 0;
  m_searchBusy = false;
  SetPendingTurn(0, 0);
  // A receive thread still running may be reading a port's slots, so the ports stay open for it.
  if (!m_receiveThread) {
    m_ports[0].Close();
    m_ports[0].CloseBluetoothPort();
    m_ports[1].Close();
    m_ports[1].CloseBluetoothPort();
  }
  // A receive thread that did not end keeps its stop event and the reply event.
  if (!m_receiveThread) {
    if (m_receiveStop) CloseHandle(m_receiveStop);
    if (m_response) CloseHandle(m_response);
    m_receiveStop = nullptr;
    m_response = nullptr;
  }
  // A thread that did not end keeps the handles it uses.
  if (!m_statusThread && !m_receiveThread) {
    if (m_sendMutex) CloseHandle(m_sendMutex);
    m_sendMutex = nullptr;
  }
  if (m_trackMutex && !m_receiveThread && !m_statusThread) {
    CloseHandle(m_trackMutex);
    m_trackMutex = nullptr;
  }
  m_connected = false;
  m_prismLocked = 0;
}

int T2::SendCommand(const char* text, int length, char separator, int waitCount, int writeFlag) {
  return SendToPort(0, text, length, separator, waitCount, writeFlag);
}

int T2::SendCommandPort2(const char* text, int length, char separator, int waitCount, int writeFlag) {
  return SendToPort(1, text, length, separator, waitCount, writeFlag);
}

// Sends with the model's retries, each under the send mutex, and stops at the first success or a
// cancel. The acknowledged callback runs only when every command of the text was answered and none
// refused.
int T2::SendToPort(int portIndex, const char* text, int length, char separator, int waitCount, int writeFlag,
                   const Progress* progress, const std::function<void()>* acknowledged) {
  if (!m_sendMutex) return 0;
  // The status thread's polls give way to the surveyor's commands: none starts while one waits.
  const bool poll = OnStatusThread();
  if (poll && m_commandsWaiting > 0) return 0;
  // Raised before waiting for the mutex: a poll in progress sees it at its next 50 ms slice, gives
  // up its wait and frees the port.
  if (!poll) ++m_commandsWaiting;
  const T2Model model = ModelCopy();
  const int tries = model.retries > 0 ? model.retries : 1;
  int result = 0;
  for (int i = 0; i < tries && !result && !m_ports[portIndex].WaitsCancelled(); ++i) {
    if (WaitForSingleObject(m_sendMutex, kSendMutexWaitMs) != WAIT_OBJECT_0) continue;
    bool answered = false;
    result = Exchange(text, length, separator, waitCount, writeFlag, portIndex, progress,
                      acknowledged ? &answered : nullptr);
    // Called with the send mutex still held, so no other exchange can come between the answer and
    // what the callback does.
    if (answered && *acknowledged) (*acknowledged)();
    ReleaseMutex(m_sendMutex);
  }
  if (!poll) --m_commandsWaiting;
  return result;
}

// The causes are ranked: a cancel first, then a lost link, and a plain error only when neither
// holds.
int T2::NoAnswerStatus() const {
  if (WaitsCancelled()) return kT2StatusCancelled;
  return m_linkLost || m_ports[0].DeviceGone() ? kT2StatusLinkLost : kT2StatusError;
}

int T2::SendCommandWithProgress(const char* text, int length, char separator, int waitCount, const Progress& progress,
                                int writeFlag, int port) {
  return SendToPort(port, text, length, separator, waitCount, writeFlag, &progress);
}

// A single exchange without retries. It does not take the send mutex, so it is for callers that
// already have the port to themselves.
int T2::SendAndWait(const char* text, int length, char separator, int waitCount, int writeFlag, int portIndex) {
  return Exchange(text, length, separator, waitCount, writeFlag, portIndex, nullptr);
}

// Splits the text and sends its commands one at a time, each waiting for its own answer. The
// result speaks for the first command only: if the first of three is answered and the second times
// out, it is 1, while acknowledged becomes false.
int T2::Exchange(const char* text, int length, char separator, int waitCount, int writeFlag, int portIndex,
                 const Progress* progress, bool* acknowledged) {
  if (acknowledged) *acknowledged = false;
  if (t_inExchange || !text || !m_response || portIndex < 0 || portIndex > 1) return 0;
  CGPSSerial& port = m_ports[portIndex];
  if (!port.IsOpen()) return 0;
  t_inExchange = true;
  const T2Model model = ModelCopy();
  // Counted in nominal seconds; 0 asks for the model's own limit.
  if (waitCount == 0) waitCount = model.replyWait;

  // The single commands of the text.
  std::string commands[64];
  int lengths[64];
  int count = 0;
  // With ";" as separator, "a;b;" has three pieces, the last one empty, and gives the two commands
  // "a;" and "b;". A text of one or two pieces is sent whole, as is one with no separator or of
  // length 1; -1 marks that case.
  const int k = separator != 0 && length != 1 ? t2fields::CountFields(text, separator) : -1;
  if (k > 2) {
    for (int i = 0; i < k - 1 && count < 64; ++i) {
      std::string field;
      t2fields::GetField(text, separator, i, field);
      commands[count] = field + separator;
      lengths[count] = static_cast<int>(commands[count].size());
      ++count;
    }
  } else if (k != 0) {
    const int n = length > 0 ? length : static_cast<int>(std::strlen(text));
    commands[0].assign(text, static_cast<size_t>(n));
    lengths[0] = n;
    count = 1;
  }

  int result = 0;
  // Every command answered, none refused: the parsers mark a refusal in the reply status.
  bool allAcknowledged = count > 0;
  int i = 0;
  for (; i < count && !port.WaitsCancelled(); ++i) {
    {
      std::lock_guard<std::mutex> guard(m_lock);
      m_lastCommand = commands[i].c_str();  // as text: a lone zero byte is no pending command
      if (acknowledged) m_reply.status = kT2StatusOk;
      // Armed under the lock the receive thread answers under: an answer it counted before
      // (to an earlier command, or to none) cannot end this command's wait.
      ResetEvent(m_response);
      m_awaitingReply = true;
    }
    // A piece that starts with the marker is not sent; it only spaces out the commands around it.
    if (model.pauseMarker != 0 && commands[i][0] == model.pauseMarker) {
      port.WaitFor(nullptr, static_cast<DWORD>(model.pauseMs));
      continue;
    }
    if (writeFlag == 1 && !port.Write(commands[i].data(), lengths[i])) {
      // A gone device fails at once instead of waiting out its replies.
      m_linkLost = true;
      std::lock_guard<std::mutex> guard(m_lock);
      m_lastCommand.clear();
      m_awaitingReply = false;
      break;
    }
    DWORD got;
    if (progress && !progress->title.empty() && m_progressDisplay) {
      got = WaitWithProgress(*progress, port, commands[i], lengths[i], waitCount, writeFlag, model);
      // Only the first command's answer counts towards the result.
      if (got == WAIT_OBJECT_0 && i == 0) result = 1;
      std::lock_guard<std::mutex> guard(m_lock);
      m_lastCommand.clear();
      m_awaitingReply = false;
      if (got != WAIT_OBJECT_0 || m_reply.status != kT2StatusOk) allAcknowledged = false;
      if (got != WAIT_OBJECT_0 && progress->cancel && *progress->cancel) break;
      continue;
    }
    if (m_statusStop && OnStatusThread()) {
      // The status thread's waits end when it is asked to stop, and when a command of the
      // surveyor waits for the port: a poll the instrument leaves unanswered never holds it.
      const HANDLE both[2] = {m_response, m_statusStop};
      // The full limit is cut into 50 ms slices, so that a waiting command of the surveyor is
      // noticed soon.
      const DWORD limit = static_cast<DWORD>(waitCount) * SecondMs();
      DWORD waited = 0;
      do {
        const DWORD slice = std::min<DWORD>(kPollWaitSliceMs, limit - waited);
        got = CPortClock::Current().WaitAny(2, both, slice);
        waited += slice;
      } while (got == WAIT_TIMEOUT && waited < limit && m_commandsWaiting == 0);
      // Index 1 is the stop event. Either cause drops the rest of the text, not just this command.
      if (got == WAIT_OBJECT_0 + 1 || (got == WAIT_TIMEOUT && m_commandsWaiting > 0)) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_lastCommand.clear();
        m_awaitingReply = false;
        break;
      }
    } else {
      got = WaitForReply(port, static_cast<DWORD>(waitCount) * SecondMs());
    }
    if (got == WAIT_OBJECT_0 && i == 0) result = 1;
    std::lock_guard<std::mutex> guard(m_lock);
    // A late answer then finds no pending command to match in ParseGeoComReply, and with the flag
    // below cleared it signals nothing.
    m_lastCommand.clear();
    m_awaitingReply = false;
    if (got != WAIT_OBJECT_0 || m_reply.status != kT2StatusOk) allAcknowledged = false;
  }
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_awaitingReply = false;  // a pause that ends the text waits for nothing after it
  }
  // The index reaches count only if no command was left out through a cancel, a stop or a failed
  // write.
  if (acknowledged) *acknowledged = allAcknowledged && i == count;
  t_inExchange = false;
  return result;
}

// Waits one nominal second at a time, moving the window a step each time, and repeats the command
// where the model asks for it. A cancel is passed back through p.cancel, which is cleared first.
DWORD T2::WaitWithProgress(const Progress& p, CGPSSerial& port, const std::string& command, int length, int waitCount,
                           int writeFlag, const T2Model& model) {
  const std::wstring busy = m_host->Text(27613).empty() ? L"Please wait" : m_host->Text(27613);
  if (p.cancel) *p.cancel = 0;
  m_host->ProgressShow(p.window, p.title, p.text.empty() ? busy : p.text + L"\n" + busy, waitCount);
  DWORD got = WAIT_TIMEOUT;
  int timeouts = 0;
  for (int second = 0; second < waitCount; ++second) {
    const CGPSSerial::WaitResult r = port.WaitFor(m_response, SecondMs());
    got = r == CGPSSerial::kWaitDone ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
    // An answer that came in the same second as the cancel still counts as received, though the
    // cancel is reported too.
    if (r == CGPSSerial::kWaitCancelled || m_host->ProgressCancelled(p.window)) {
      if (p.cancel) *p.cancel = 1;
      if (got != WAIT_OBJECT_0) got = WAIT_TIMEOUT;
      break;
    }
    if (got == WAIT_OBJECT_0 || r == CGPSSerial::kWaitDeviceGone) break;
    ++timeouts;
    // With its flag set, the distance command is repeated after every silent second, while search
    // and turn are repeated after the 1st, 3rd, 5th and so on, which leaves the instrument two
    // seconds between repeats.
    const bool again = (command == model.measureDistance.text && model.measureDistanceResend == 1) ||
                       (((command == model.search.text && model.searchResend == 1) ||
                         (command == model.turnTo.text && model.turnToResend == 1)) &&
                        timeouts % 2 == 1);
    if (again && writeFlag == 1) port.Write(command.data(), length);
    m_host->ProgressStep(p.window);
  }
  m_host->ProgressHide(p.window);
  return got;
}

DWORD T2::ReceiveEntry(LPVOID self) {
  static_cast<T2*>(self)->ReceiveLoop();
  return 0;
}

void T2::ReceiveLoop() {
  const UINT portMessage = CGPSSerial::MessageId();
  for (;;) {
    // On the links' clock, which may look at whether the port's messages have all been handled.
    const DWORD r = CPortClock::Current().WaitMessage(1, &m_receiveStop, INFINITE);
    // This result is the stop event; others mean that messages are waiting.
    if (r == WAIT_OBJECT_0) return;
    MSG msg;
    // One wake-up can stand for several messages, so the queue is emptied before the next wait.
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == portMessage) HandlePortMessage(static_cast<int>(msg.lParam), static_cast<int>(msg.wParam));
    }
  }
}

// Runs on the receive thread. Line states change the connection flags and go no further; other
// text goes to the model's parser, and its answer ends the wait of the command that is pending.
void T2::HandlePortMessage(int portIndex, int slot) {
  if (portIndex < 0 || portIndex > 1) return;
  char text[CGPSSerial::kSlotSize];
  int length = 0;
  if (!m_ports[portIndex].ReadMessage(text, &length, slot)) return;
  // Line states never reach a parser.
  if (std::strncmp(text, "COM_INACTIVE", 12) == 0 || std::strcmp(text, "COM_DEAD") == 0) {
    const bool dead = text[4] == 'D';
    if (dead) m_linkLost = true;
    if (m_connected) {
      m_connected = false;
      m_prismLocked = 0;
      // Remembers that the line itself caused the loss, so the next data to arrive restores the
      // connection below.
      m_fellSilent = true;
      m_host->PostToolbarRefresh();
      if (dead) m_host->PostLinkLost();
    }
    return;
  }
  // Dropped before the lines below, so an overrun is not taken as a sign that the instrument is
  // back.
  if (std::strncmp(text, "COM_OVERRUN", 11) == 0) return;
  m_linkLost = false;
  if (!m_connected && m_fellSilent) {
    m_connected = true;
    m_fellSilent = false;
    m_host->PostToolbarRefresh();
  }
  bool answered = false;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    answered = DispatchLocked(text, length, portIndex) == 1;
    // Counted and signalled in one step, and only while a command waits: an answer read
    // between two commands never ends the wait of the command sent after it.
    if (answered && m_awaitingReply) SetEvent(m_response);
  }
  if (answered) m_host->PostToolbarRefresh();
}

// For callers that do not hold m_lock; with the lock held, DispatchLocked must be used, as the
// mutex is not recursive.
int T2::DispatchReply(const char* text, int length, int port) {
  std::lock_guard<std::mutex> guard(m_lock);
  return DispatchLocked(text, length, port);
}

// Needs m_lock held, since the parsers change m_model and m_reply. 1 means the text answered the
// pending command; 0 leaves the sender waiting.
int T2::DispatchLocked(const char* text, int length, int port) {
  if (!text || length <= 0) return 0;
  switch (m_model.code) {
    case 0x10001:
    case 0x10010: return ParseGeoComReply(text);
    case 0x40001: return ParseMzqReply(text, length);
    case 0x40002: return ParseKzrAdvancedReply(text, length);
    case 0x40004:
    case 0x1000001: return ParseKzrBasicReply(text);
    case 0x4000001: return ParseRtsReply(text, length);
    case 0x10002: return ParseGsiOnlineReply(text);
    case 0x10004: return ParseGsi8Reply(text);
    case 0x10008: return ParseDistoReply(text);
    case 0x1000002: return ParseImpulseReply(text);
    case 0x800001: return ParseEltaReply(text);
    case 0x200001:
    case 0x200002:
    case 0x200004:
    case 0x200008: return ParseTriggerSeriesReply(text, length);
    case 0x80002: return Parse5600Reply(text);
    case 0x80001: return Parse5600RobotReply(text);
    case 0x20002:
    case 0x8000001: return ParseNonRoboticReply(text);
    case 0x2000001: return ParseNtsReply(text);
    case 0x100001: return ParseAllModelsReply(text);
    // Only this parser is told the port, as this is the one model that ConnectRadioPort links over
    // two.
    case 0x20001: return ParseRoboticReply(text, port);
    case 0x400001:
    case 0x400002: return ParseSeriesReply(text);
    default: return 0;
  }
}

// Passing markNew as false leaves streamNew as it is, so a new reading not yet fetched stays
// marked.
void T2::SetStream(double hz, double zenith, double distance, bool markNew) {
  if (!m_trackMutex) {
    // Not connected (the manual instrument): no other thread reads the stream.
    m_reply.streamHz = hz;
    m_reply.streamZenith = zenith;
    m_reply.streamDistance = distance;
    if (markNew) m_reply.streamNew = 1;
    return;
  }
  // A reading that cannot get the mutex in time is dropped rather than holding up the receive
  // thread any longer.
  if (WaitForSingleObject(m_trackMutex, kTrackMutexWaitMs) != WAIT_OBJECT_0) return;
  m_reply.streamHz = hz;
  m_reply.streamZenith = zenith;
  m_reply.streamDistance = distance;
  if (markNew) m_reply.streamNew = 1;
  ReleaseMutex(m_trackMutex);
}

// Takes "%R1P,0,2108:0,0.5236,1.5708,25.5" apart like this: field 2 gives t = 2108 and rc = 0,
// fields 3 and 4 become 30 and 90 degrees, and field 5 is the distance 25.5. Returns 1 only if the
// reply answers the pending command.
int T2::ParseGeoComReply(const char* text) {
  // "%R1P,<comm>,<tid>:<rc>,<values>"
  std::string field, tidText, rcText;
  if (!t2fields::GetField(text, ',', 2, field)) return 0;
  int t = 0, rc = 0;
  if (!t2fields::GetFieldInt(field.c_str(), ':', 0, t) || !t2fields::GetFieldInt(field.c_str(), ':', 1, rc)) return 0;
  int status;
  switch (rc) {
    case 0: status = kT2StatusOk; break;
    case 1283: status = kT2StatusAnglesPending; break;
    case 1284:
      // rc is cleared as well, because the 2117 case further down stores its reading only when rc
      // is 0.
      if (t == 2117) {
        status = kT2StatusOk;
        rc = 0;
      } else {
        status = kT2StatusUnusable;
      }
      break;
    case 1292: status = kT2StatusNoDistance; break;
    case 8710:
    case 8713: status = kT2StatusNotFound; break;
    default: status = kT2StatusError; break;
  }
  m_reply.status = status;
  std::string pendingField;
  int pending = 0;
  // The commands carry their number in field 2 too, as in "%R1Q,1031,1031:0", so the reply is
  // matched on it. A reply to something else returns 0 and does not end the wait.
  if (!t2fields::GetField(m_lastCommand.c_str(), ',', 2, pendingField) ||
      !t2fields::GetFieldInt(pendingField.c_str(), ':', 0, pending) || pending != t)
    return 0;
  double a = 0, b = 0, c = 0;
  switch (t) {
    case 1004:
      // Setting the lengths to 0 marks the commands as absent from this instrument until the next
      // Connect reloads the model.
      if (rc == 778) m_model.laserOn.length = m_model.laserOff.length = 0;
      return 1;
    case 1059:
      if (rc == 778)
        m_model.guideLightOff.length = m_model.guideLight1.length = m_model.guideLight2.length =
            m_model.guideLight3.length = 0;
      return 1;
    case 2003:
      if (!t2fields::GetFieldDouble(text, ',', 7, a) || !t2fields::GetFieldDouble(text, ',', 8, b)) return 0;
      m_reply.tiltY = a * kDegreesPerRadian;
      m_reply.tiltX = b * kDegreesPerRadian;
      return 1;
    case 2107:
      if (!t2fields::GetFieldDouble(text, ',', 3, a) || !t2fields::GetFieldDouble(text, ',', 4, b)) return 0;
      m_reply.hz = a * kDegreesPerRadian;
      m_reply.zenith = b * kDegreesPerRadian;
      // This reply brings angles only; the stream gets the last measured distance with them and is
      // not marked new.
      SetStream(m_reply.hz, m_reply.zenith, m_reply.slopeDistance, false);
      return 1;
    case 2108:
      if (!t2fields::GetFieldDouble(text, ',', 3, a) || !t2fields::GetFieldDouble(text, ',', 4, b) ||
          !t2fields::GetFieldDouble(text, ',', 5, c))
        return 0;
      m_reply.hz = a * kDegreesPerRadian;
      m_reply.zenith = b * kDegreesPerRadian;
      m_reply.slopeDistance = c;
      // A complete measurement, so the stream is marked new.
      SetStream(m_reply.hz, m_reply.zenith, c, true);
      return 1;
    // A refusal returns 0 here, so the sender waits on until its limit instead of taking the
    // refusal as an answer.
    case 2113: return rc == 0 ? 1 : 0;
    case 110:
    case 5034:
      // Six fields are the three of the header and three values; the first two, such as 3 and 4,
      // become "3.4". With another count the old text stays, but the command still counts as
      // answered.
      if (t2fields::CountFields(text, ',') == 6) {
        int major = 0, minor = 0;
        t2fields::GetFieldInt(text, ',', 3, major);
        t2fields::GetFieldInt(text, ',', 4, minor);
        const std::wstring v = std::to_wstring(major) + L"." + std::to_wstring(minor);
        (t == 110 ? m_reply.infoVersion : m_reply.infoVersion2) =
            InfoText(t == 110 ? 35519 : 35520, t == 110 ? L"Version: %ls" : L"Second version: %ls", v);
      }
      return 1;
    case 5003:
      if (t2fields::CountFields(text, ',') == 4) {
        int serial = 0;
        t2fields::GetFieldInt(text, ',', 3, serial);
        m_reply.infoSerial = InfoText(35518, L"Serial number: %ls", std::to_wstring(serial));
      }
      return 1;
    case 5009:
    case 5039:
      // The same value is shown with one decimal for 5009 and as a whole percentage, cut and not
      // rounded, for 5039.
      if (t2fields::CountFields(text, ',') == 6 && t2fields::GetFieldDouble(text, ',', 3, a))
        m_reply.infoBattery = t == 5009 ? t2texts::WithDouble(m_host->Text(35526), L"Battery: %.1f V", a)
                                        : t2texts::WithInt(m_host->Text(35525), L"Battery: %d%%", static_cast<int>(a));
      return 1;
    case 5004: {
      std::string raw, name;
      t2fields::GetField(text, ',', 3, raw);
      while (!raw.empty() && (raw.back() == '\r' || raw.back() == '\n')) raw.pop_back();
      for (char ch : raw) {
        if (ch == '"') continue;
        // Quotation marks are dropped and a backslash becomes one, so "T5\" in quotes reads T5
        // followed by a quotation mark.
        name += ch == '\\' ? '"' : ch;
      }
      m_reply.infoModel = m_host->Text(35517);
      if (m_reply.infoModel.empty()) m_reply.infoModel = L"Model: ";
      m_reply.infoModel += std::wstring(name.begin(), name.end());
      // An Exchange still running split its text beforehand, so it finishes with the commands it
      // began with; the older set applies from the next text on.
      if (name.find("1100") != std::string::npos || name.find("1500") != std::string::npos ||
          name.find("1700") != std::string::npos || name.find("1800") != std::string::npos)
        UseOlderGeoComCommands();
      return 1;
    }
    // Each missing bit removes a feature. A value of 3600 (0xE10) has all four bits set and
    // changes nothing; without 0x800 the model and the profile are both reduced to search mode
    // 0x20.
    case 5035: {
      int bits = 0;
      if (!t2fields::GetFieldInt(text, ',', 4, bits)) return 0;
      if (!(bits & 0x800)) {
        m_model.searchModes = 0x20;
        m_profile.search.mode = 0x20;
      }
      if (!(bits & 0x400)) m_model.edmModes[5].command.length = m_model.edmModes[6].command.length = 0;
      if (!(bits & 0x10))
        m_model.guideLightOff.length = m_model.guideLight1.length = m_model.guideLight2.length =
            m_model.guideLight3.length = 0;
      if (!(bits & 0x200)) m_model.laserOn.length = m_model.laserOff.length = 0;
      return 1;
    }
    case 6021: {
      int state = 0;
      if (!t2fields::GetFieldInt(text, ',', 3, state)) return 0;
      // A refused query keeps the last known lock state. State 1 also clears the guide light and
      // ATR flags; a state other than 1 or 2 counts as not locked.
      if (rc == 0) {
        m_prismLocked = state == 1 ? 1 : state == 2 ? 2 : 0;
        if (state == 1) m_guideLightOn = m_atrOn = 0;
      }
      return 1;
    }
    case 2117:
      // Tracked readings go to the stream alone, so the last measured angles and distance in
      // m_reply are not overwritten.
      if (rc == 0 && t2fields::GetFieldDouble(text, ',', 3, a) && t2fields::GetFieldDouble(text, ',', 4, b) &&
          t2fields::GetFieldDouble(text, ',', 5, c))
        SetStream(a * kDegreesPerRadian, b * kDegreesPerRadian, c, false);
      return 1;
    // A matching reply without a case of its own still ends the wait; whether it was a refusal is
    // left to the status set above.
    default: return 1;
  }
}
