/*
 * Runs the connection to a GNSS receiver. The configured model code selects a driver class from a
 * table, a registered factory builds the driver on the manager's one port, and a manager thread
 * takes the driver's newest record on each notification. From there a record goes to the tolerance
 * check, the waiting dialogs, automatic recording and the map. Work for the user interface is
 * posted there, and each posted job first checks a shared flag that the destructor clears. When a
 * connection ends, the manager thread stops before the driver is deleted, because it reads the
 * driver, and the port closes last.
 */
#include "app/gnss/G2.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "app/gnss/G2Host.h"
#include "app/gnss/GnssTime.h"
#include "platform/framework/values/NullValue.h"
#include "platform/deviceport/GPSSerial.h"
#include "platform/framework/Wnd.h"
#include "platform/system/Sync.h"
#include "platform/system/Threads.h"
#include "tools/calc/Crds.h"
#include "tools/calc/DCalc.h"
#include "platform/system/SeamInstalls.h"

namespace {

// The receiver table: make, model (-1 any), driver class, flags (1 SR500 family, 2 GPS900).
constexpr G2::DriverRow kRows[] = {
    {0x10000, -1, "G2Altus", 0},
    {0x40000000, -1, "G2Altus", 0},
    {0x20000, 0x20001, "G2Novatel5", 0},
    {0x20000, 0x20002, "G2TBD900", 0},
    {0x40000, -1, "G2Hemisphere", 0},
    {0x80000, -1, "G2Javad", 0},
    {0x100000, 0x100008, "G2Leica", 1},
    {0x100000, 0x100010, "G2Leica", 1},
    {0x100000, 0x100020, "G2Leica", 1},
    {0x100000, 0x100004, "G2Leica", 2},
    {0x100000, -1, "G2Leica", 0},
    {0x200000, -1, "G2Thales", 0},
    {0x400000, -1, "G2NMEA", 0},
    {0x800000, 0x800002, "G2Novatel3", 0},
    {0x800000, -1, "G2Novatel5", 0},
    {0x1000000, 0x1000001, "G2Topcon", 0},
    {0x1000000, 0x1000008, "G2Novatel3", 0},
    {0x1000000, -1, "G2Novatel5", 0},
    {0x2000000, 0x2000001, "G2Novatel5", 0},
    {0x4000000, -1, "G2Topcon", 0},
    {0x8000000, -1, "G2Trimble", 0},
    {0x10000000, 0x10000001, "G2TBD900", 0},
    {0x20000000, 0x20000001, "G2Navcom", 0},
    {0x80000000u, static_cast<int>(0x80000001u), "G2TBD900", 0},
};

// Being local to a function, the mutex is built on first use. Drivers register during static
// initialisation, when a global in this place might not exist yet.
std::mutex& RegistryLock() {
  static std::mutex m;
  return m;
}
// Built on first use for the same reason as the lock; callers hold RegistryLock while they use the
// map.
std::map<std::string, G2::DriverFactory>& Registry() {
  static std::map<std::string, G2::DriverFactory> r;
  return r;
}

}  // namespace

// The driver classes that exist register here (adding a make touches its own file and this
// list).
void RegisterG2NMEA();
void RegisterG2Novatel5();
void RegisterG2Javad();
void RegisterG2Topcon();
void RegisterG2Novatel3();
void RegisterG2Leica();
void RegisterG2Altus();
void RegisterG2Thales();
void RegisterG2Trimble();
void RegisterG2Navcom();
void RegisterG2Hemisphere();
void RegisterG2TBD900();
// Runs all registrations at program start. Calling each function by name also makes the linker
// keep the driver's object code if it sits in a static library; the bool only gives the calls
// something to initialise.
static const bool g_driversRegistered = [] {
  RegisterG2NMEA();
  RegisterG2Novatel5();
  RegisterG2Javad();
  RegisterG2Topcon();
  RegisterG2Novatel3();
  RegisterG2Leica();
  RegisterG2Altus();
  RegisterG2Thales();
  RegisterG2Trimble();
  RegisterG2Navcom();
  RegisterG2Hemisphere();
  RegisterG2TBD900();
  return true;
}();

// The upper 16 bits of the code are the make. The first matching row wins, so exact models have to
// stand above the -1 row of their make: 0x100008 finds its own G2Leica row with flag 1, while
// 0x100002 falls through to the general one with flag 0. A make without a -1 row, such as 0x20000
// with model 0x20003, gives nullptr.
const G2::DriverRow* G2::FindDriverRow(int receiverCode) {
  const unsigned code = static_cast<unsigned>(receiverCode);
  const unsigned make = code & 0xFFFF0000u;
  for (const auto& row : kRows) {
    if (row.make != make) continue;
    if (row.model == -1 || static_cast<unsigned>(row.model) == code) return &row;
  }
  return nullptr;
}

// Registering a class name a second time replaces the earlier factory.
void G2::RegisterDriver(const char* className, DriverFactory factory) {
  std::lock_guard<std::mutex> g(RegistryLock());
  Registry()[className] = factory;
}

// Returns nullptr for a class that no driver has registered; CreateDriver then fails the connect.
G2::DriverFactory G2::FindFactory(const char* className) {
  (void)g_driversRegistered;
  std::lock_guard<std::mutex> g(RegistryLock());
  auto it = Registry().find(className);
  return it == Registry().end() ? nullptr : it->second;
}

unsigned G2::GetGpsWeek(int64_t time) { return gnss::GpsWeek(time); }
double G2::GetGpsSecondsOfWeek(int64_t time) { return gnss::GpsSecondsOfWeek(time); }

// The port lives as long as the manager. Drivers only get a raw pointer to it and have to be
// deleted first.
G2::G2() : m_Port(std::make_unique<CGPSSerial>()) {}

G2::~G2() {
  // The program disconnects first; a manager that still holds a driver ends it cleanly.
  if (m_Driver.load() || m_Thread) {
    // DisconnectReceiver does nothing unless this is 1, so a half-finished connection would
    // otherwise keep its thread and driver.
    m_Connected = 1;
    DisconnectReceiver(0);
  }
  *m_alive = false;
}

namespace {
const bool servicesDeclared = tw::DeclareSeams({"gnss::G2Services"});
}  // namespace

void G2::SetServices(G2Services* services) {
  m_services = services;
  tw::MarkSeam("gnss::G2Services", services);
}

// Gives the driver's port state, and 0 when there is no driver, so it can be asked at any stage of
// a connection.
int G2::IsConnected() {
  G2Base* d = m_Driver.load();
  return d ? d->m_PortActive.load() : 0;
}

int G2::GetLatestData(G2Data& out) {
  G2Base* d = m_Driver.load();
  return d ? d->GetLatestData(out) : 0;
}

void G2::SetAutoRecord(int on) {
  // Any value other than 1 switches off, and that also ends a recording in progress.
  if (on == 1) {
    m_AutoRecord = 1;
    m_FirstAutoRecord = 1;
  } else {
    m_AutoRecord = 0;
    m_Recording = 0;
  }
}

// --- Connect and disconnect ---------------------------------------------------------------------

int G2::ConnectReceiver() {
  G2Host& host = TheG2Host();
  G2Services& s = Services();
  // A connect while a receiver is connected ends that connection first.
  if (m_Driver.load() || m_Thread) {
    // Set so that the disconnect also clears up a connection that never completed. The call then
    // returns 0 without connecting again; a new connection takes another call.
    m_Connected = 1;
    DisconnectReceiver(0);
    host.NotifyToolbar();
    return 0;
  }
  int result = 1;
  bool failed = false;
  // The job system is loaded only after an answer of 1. Any other answer lets the connect go on,
  // so only a failed load stops it here.
  if (s.SetMappingDirectory(host.LoadText(26429)) == 1) {
    if (s.LoadJobSystem(1) != 1) {
      result = 0;
      failed = true;
    }
  }
  if (!failed) {
    // Stays 0 until CreateDriver has finished, so the manager thread drops records that arrive in
    // the meantime.
    m_Connected = 0;
    m_DopIndex = 0;
    m_Config.LoadReceiverModel();
    // The thread comes before the driver because the driver needs its id to notify it.
    const DWORD id = StartThread();
    result = CreateDriver(id);
    m_Connected = result;
    if (result == 1) {
      m_Config.ClearToleranceNotes();
      if (m_Config.Profile().GNSSMode == 16) {
        if (m_Config.Model().RawLogging && s.AskYesNo(host.LoadText(26418), host.LoadText(15141)) == 1)
          s.RunRawLoggingDialog();
        s.ShowNotice(host.LoadText(26418), host.LoadText(26419));
      }
    }
  }
  host.NotifyToolbar();
  // A failed StartTask has already stopped the thread inside CreateDriver; StopThread then returns
  // at once.
  if (result != 1) StopThread();
  return result;
}

// Builds the driver, wires it up and starts it. Returns 1 only if StartTask succeeded; otherwise
// no driver is left behind, and the caller stops the thread if it is still running.
int G2::CreateDriver(DWORD threadId) {
  G2Services& s = Services();
  if (m_Driver.load()) {
    s.RebuildToolbarButtons();
    DeleteDriver();
    return 0;
  }
  s.SetObservationPage(3);
  const DriverRow* row = FindDriverRow(m_Config.Model().Code);
  const DriverFactory factory = row ? FindFactory(row->className) : nullptr;
  // A code without a table row and a class without a factory end alike, before the port has been
  // touched.
  if (!factory) return 0;
  G2Base* driver = factory(&m_Config, m_Port.get());
  if (!driver) return 0;
  // The NMEA driver reads blocks. Every port is configured completely (input purged, reads that
  // return what has arrived): a port left with the line's old time-outs blocks its reader in a
  // read on a silent line, and its closing with it.
  driver->SetPortFlags(std::strcmp(row->className, "G2NMEA") == 0 ? 1 : 0, 0);
  driver->SetG2ThreadId(threadId);
  driver->SetPozTaggingSource(&m_PozTagging);
  // The rate an automatic search found reaches the saved profile on the user-interface thread.
  std::shared_ptr<std::atomic<bool>> alive = m_alive;
  // The flag is captured by value through a shared pointer, so it outlives the manager. It is
  // tested inside the posted job, since the manager may be destroyed between the posting and the
  // run.
  auto writeBack = [this, alive](std::function<void(G2Services&)> store) {
    Services().PostToUi([this, alive, store] {
      if (*alive) store(Services());
    });
  };
  driver->SetFoundBaudSink([writeBack](int baud) { writeBack([baud](G2Services& s) { s.StoreFoundBaud(baud); }); });
  driver->SetCorrectionPortSink([writeBack](int baud, int flow) {
    writeBack([baud, flow](G2Services& s) { s.StoreCorrectionPort(baud, flow); });
  });
  // Zero leaves the driver's own timing in place.
  if (m_driverSecondMs) driver->m_timing.secondMs = m_driverSecondMs;
  // Published before StartTask, so that DeleteDriver finds the driver whichever way the start
  // ends.
  m_Driver = driver;
  int result = 0;
  // Port -1 stands for Bluetooth. If the user picks no device, result stays 0 and the driver is
  // removed again below.
  if (m_Config.Profile().Port == -1 && m_Config.Profile().BluetoothAddress.IsEmpty()) {
    // A Bluetooth receiver not chosen yet: the user picks it (and types its PIN) first.
    if (ChooseBluetoothDevice()) result = driver->StartTask(1);
  } else {
    result = driver->StartTask(1);
  }
  s.RebuildToolbarButtons();
  if (result == 1) {
    if (driver->HasLinkPage() == 1 && m_Config.Profile().GNSSMode == 4) s.ShowLinkPage();
  } else {
    // The manager thread reads the driver: it ends first.
    StopThread();
    DeleteDriver();
  }
  return result;
}

// The pointer is swapped to null before the delete, so whoever loads it from then on sees no
// driver. With no driver it still closes the port.
void G2::DeleteDriver() {
  G2Base* d = m_Driver.exchange(nullptr);
  m_Port->SetInactivityReport(0, 4);
  // The driver's threads end before the port that feeds them closes.
  delete d;
  m_Port->Close();
  // Both closes run whatever kind of port was in use, so no caller has to tell them apart.
  m_Port->CloseBluetoothPort();
}

bool G2::ChooseBluetoothDevice() {
  std::wstring name, address, pin, inquiryData;
  if (m_Port->SelectBluetoothDevice(name, address, pin, inquiryData, 5) != 1) return false;
  // The driver was given a pointer to this configuration, so the choice has to be stored here
  // before StartTask runs.
  structProfileG2& p = m_Config.Profile();
  p.BluetoothName = name.c_str();
  p.BluetoothAddress = address.c_str();
  p.BluetoothPIN = pin.c_str();
  // The saved profile takes the device too, so that the next connect binds it without asking.
  Services().StoreBluetoothDevice(p.BluetoothName, p.BluetoothAddress, p.BluetoothPIN);
  TheG2Host().SaveSettings();
  return true;
}

// Returns 1 also when nothing is connected, so a repeated call does no harm.
int G2::DisconnectReceiver(int powerOff) {
  if (m_Connected.load() != 1) return 1;
  if (G2Base* d = m_Driver.load(); d && d->m_PortActive.load() == 1) {
    // These commands need a working port, so they go out before anything is torn down, and only
    // while the port is active.
    d->StopOutput();
    if (powerOff == 1) d->PowerOff();
  }
  m_Recording = 0;
  m_AutoRecord = 0;
  // From here on the manager thread drops the records it picks up, even before it sees the stop
  // event.
  m_Connected = 0;
  // The correction client ends first (its receive is woken), then the manager thread, then the
  // driver with its own threads, then the port.
  if (G2Base* d = m_Driver.load()) d->m_Internet.Close();
  StopThread();
  DeleteDriver();
  TheG2Host().NotifyToolbar();
  return 1;
}

// --- The manager thread ----------------------------------------------------------------------------

DWORD G2::StartThread() {
  // The event has to exist before the thread, whose loop waits on it from the first turn. It
  // resets itself after one wait, which is enough because the loop ends on it.
  m_StopEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  m_Thread = CreateThread(nullptr, 0, &G2::ThreadEntry, this, 0, &m_threadId);
  return m_threadId;
}

// Returns only once the thread has ended, or at once if there is none. It must not be called on
// the manager thread, which would then wait for itself.
void G2::StopThread() {
  if (!m_Thread) return;
  // A higher priority lets the thread reach its end sooner.
  SetThreadPriority(m_Thread, THREAD_PRIORITY_HIGHEST);
  SetEvent(m_StopEvent);
  if (!tw::JoinThread(m_Thread, m_threadStopMs)) {
    std::fprintf(stderr, "GNSS manager: the thread did not end within %u ms; waiting for it\n",
                 static_cast<unsigned>(m_threadStopMs));
    SetThreadPriority(m_Thread, THREAD_PRIORITY_LOWEST);
    // Waits without limit instead of killing the thread, because it still uses this object and the
    // driver.
    tw::JoinThread(m_Thread, INFINITE);
  }
  // The handles can go only now: ThreadProc waits on the stop event at each turn.
  CloseHandle(m_Thread);
  CloseHandle(m_StopEvent);
  m_Thread = nullptr;
  m_StopEvent = nullptr;
  m_threadId = 0;
}

DWORD G2::ThreadEntry(LPVOID self) { return static_cast<G2*>(self)->ThreadProc(); }

DWORD G2::ThreadProc() {
  const UINT g2Message = gnss::G2MessageId();
  // These live on the thread's stack, so each new connection reports a wrong reference ID and
  // checks the grid range afresh.
  int lastToleranceId = -1, lastStationId = -1, rangeChecked = 0;
  G2Data data;
  for (;;) {
    HANDLE stop = m_StopEvent;
    // WAIT_OBJECT_0 is the stop event; a posted message gives the next value and goes on to
    // PeekMessage.
    const DWORD w = MsgWaitForMultipleObjects(1, &stop, FALSE, INFINITE, QS_ALLPOSTMESSAGE);
    if (w == WAIT_OBJECT_0) break;
    MSG msg{};
    if (!PeekMessage(&msg, nullptr, g2Message, g2Message, PM_REMOVE)) {
      // Nothing else is meant for this thread: other messages are dropped, never spun over.
      PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE);
      continue;
    }
    // Takes the remaining notifications off the queue. GetLatestData returns only the newest
    // record, so five queued messages need one pass, not five.
    while (PeekMessage(&msg, nullptr, g2Message, g2Message, PM_REMOVE)) {}
    ++m_passes;
    G2Base* d = m_Driver.load();
    // With no driver, no record or no completed connection, only the toolbar is refreshed.
    if (!d || d->GetLatestData(data) != 1 || m_Connected.load() != 1) {
      TheG2Host().NotifyToolbar();
      continue;
    }
    HandleRecord(data, &lastToleranceId, &lastStationId, &rangeChecked);
    TheG2Host().NotifyToolbar();
  }
  return 0;
}

void G2::HandleRecord(const G2Data& record, int* lastToleranceId, int* lastStationId, int* rangeChecked) {
  G2Services& s = Services();
  G2Host& host = TheG2Host();
  // Records of other kinds are ignored altogether.
  if (record.Kind != 1) return;
  G2Data data;
  // Works on a copy because UpdateMapPosition may fill in speed and course.
  data.CopyFrom(record);
  // Done once per connection, on the first record with a solution; records without one do not use
  // up the check.
  if (!*rangeChecked && data.Position.SolutionType != gnss::kSolNone) {
    *rangeChecked = 1;
    double n = 0, e = 0, z = 0;
    const int r = s.LlhToGrid(data.Position.Latitude, data.Position.Longitude, data.Position.Height, &n, &e, &z);
    if (r == 2) s.ShowToolbarMessage(host.LoadText(28465), host.LoadText(26446), 1);
    if (r == 4) s.ShowToolbarMessage(host.LoadText(28465), s.GetConverterError(), 1);
  }
  const int sol = data.Position.SolutionType;
  if (m_Connected.load() == 1 && (sol == gnss::kSolDgps || sol == gnss::kSolRtkFloat || sol == gnss::kSolRtkFixed)) {
    // A station ID that does not start with a number reads as 0, because wcstod then returns 0.
    const int station = G2Base::ClampToInt(std::wcstod(data.Correction.StationId, nullptr));
    const int tolerance = m_Config.GetTolerance().ReferenceID;
    // A negative tolerance switches the check off. A mismatch is shown once per pair: with
    // tolerance 5, station 7 is reported, a second 7 is not, and a change to 8 is. A match in
    // between does not reset the pair, so 7, 5, 7 gives one message.
    if (tolerance >= 0 && tolerance != station && (tolerance != *lastToleranceId || station != *lastStationId)) {
      CString text;
      text.Format(
          L"The reference ID of the incoming correction stream (%d) and the current tolerance reference ID "
          L"(%d) do not match. Please confirm all related settings.",
          station, tolerance);
      s.ShowToolbarMessage(L"Tolerance Error", text, 0);
      *lastToleranceId = tolerance;
      *lastStationId = station;
    }
  }
  const UINT g2Message = gnss::G2MessageId();
  // The message carries no record; it only tells the dialog that a new one has arrived.
  if (m_MeasDlgWantsData.load() == 1)
    if (HWND h = m_measWnd.load()) ::PostMessage(h, g2Message, 0, 0);
  if (m_RefAutoDlgWantsData.load() == 1)
    if (HWND h = m_refAutoWnd.load()) ::PostMessage(h, g2Message, 0, 0);
  if (m_AutoRecord.load() == 1) AutoRecordPoint();
  // Asked again because a disconnect may have begun while the steps above ran.
  if (m_Connected.load() == 1) {
    if (m_FollowPosition.load() == 1) CenterMapOnPosition();
    UpdateMapPosition(data);
  }
}

namespace {
// Grid metres into the job's units and through its local transformation; an elevation that a
// fix without a height could not give stays undefined.
void ToJob(G2Services& s, double* n, double* e, double* z) {
  // Has to be noted before the conversion, which would scale the undefined marker into an
  // ordinary-looking number. The transformation gets 0 instead, and the marker is put back
  // afterwards.
  const bool elevation = IsDefinedValue(*z);
  *n = s.MetresToDisplay(*n);
  *e = s.MetresToDisplay(*e);
  *z = elevation ? s.MetresToDisplay(*z) : 0.0;
  // The order here is east before north, the reverse of LlhToGrid.
  s.Transform(e, n, z);
  if (!elevation) *z = kNullValue;
}
}  // namespace

void G2::UpdateMapPosition(G2Data& data) {
  G2Services& s = Services();
  double n = 0, e = 0, z = 0;
  const int r = s.LlhToGrid(data.Position.Latitude, data.Position.Longitude, data.Position.Height, &n, &e, &z);
  ToJob(s, &n, &e, &z);
  double speed = 0.0, course = 0.0;
  if (data.Position.SolutionType != gnss::kSolNone) {
    // -99 in both fields means the receiver gave no speed or course, so they are worked out from
    // this fix and the previous one.
    if (data.Position.Speed == -99.0 && data.Position.Course == -99.0) {
      const int64_t now = CPortClock::Current().SteadyMs();
      PNT here, before;
      crds_initPnt(&here);
      crds_initPnt(&before);
      // Back to metres, so that the speed does not depend on the job's display unit.
      here.E = s.DisplayToMetres(e);
      here.N = s.DisplayToMetres(n);
      before.E = m_lastFixE;
      before.N = m_lastFixN;
      // The first fix has nothing to compare with, and two fixes on the same tick would divide by
      // zero; both cases keep speed and course at 0.
      if (m_LastFixTick != 0 && now > m_LastFixTick) {
        // A move of 5 m in 2000 ms gives 5 / (2000 * 0.001) = 2.5 m/s. Without movement there is
        // no direction, so the course stays 0.
        const double d = dist(&before, &here);
        course = d > 0 ? azm(&before, &here) : 0.0;
        speed = d / ((now - m_LastFixTick) * 0.001);
      }
      m_LastFixTick = now;
      m_lastFixE = here.E;
      m_lastFixN = here.N;
      // Written back so that the record posted below shows the derived values too.
      data.Position.Speed = speed;
      data.Position.Course = course;
    } else {
      speed = data.Position.Speed;
      course = data.Position.Course;
    }
  }
  // A converter answer of 4 keeps the point off the map, but the record is still posted for
  // display.
  if (data.Position.SolutionType > gnss::kSolNone && r != 4) s.UpdateLivePosition(n, e, z, speed, course);
  PostPosition(data);
}

// Keeps at most one display job waiting. If three records come in before the user interface gets
// to it, one job runs and shows the third, so a slow screen does not build up a queue.
void G2::PostPosition(const G2Data& data) {
  bool post = false;
  {
    std::lock_guard<std::mutex> g(m_positionLock);
    if (!m_position) m_position = std::make_unique<G2Data>();
    m_position->CopyFrom(data);
    post = !m_positionPosted;
    m_positionPosted = true;
  }
  if (!post) return;
  std::shared_ptr<std::atomic<bool>> alive = m_alive;
  Services().PostToUi([this, alive] {
    if (!*alive) return;
    G2Data latest;
    {
      // Copying the record and clearing the flag under one lock means that a record stored
      // afterwards posts a new job and is not lost.
      std::lock_guard<std::mutex> g(m_positionLock);
      latest.CopyFrom(*m_position);
      m_positionPosted = false;
    }
    // Called outside the lock, so slow drawing does not hold up the manager thread.
    Services().ShowGnssPosition(latest);
  });
}

void G2::CenterMapOnPosition() {
  // The instrument bar's satellite key only opens the sky plot (it is no toggle): nothing on the
  // bar holds the centring back.
  G2Services& s = Services();
  G2Data data;
  // At least three satellites have to be in use before the map is moved.
  if (GetLatestData(data) != 1 || data.Kind != 1 || data.Satellites.SatellitesUsed <= 2) return;
  double n = 0, e = 0, z = 0;
  if (s.LlhToGrid(data.Position.Latitude, data.Position.Longitude, data.Position.Height, &n, &e, &z) == 4) return;
  ToJob(s, &n, &e, &z);
  // An undefined elevation is replaced by 0 for the centring only.
  s.CenterOnPoint(n, e, IsDefinedValue(z) ? z : 0.0);
}

void G2::AutoRecordPoint() {
  G2Services& s = Services();
  // Shared because the posted job runs after this function has returned and still needs the
  // record.
  auto data = std::make_shared<G2Data>();
  if (GetLatestData(*data) != 1) return;
  double n = 0, e = 0, z = 0;
  if (s.CheckAutoRecord(*data, &n, &e, &z) != 1) return;
  // Read now and not in the job, so a height changed while the job waits does not alter this
  // point.
  const double l1 = m_Config.GetAntennaHeight(1), measured = m_Config.GetAntennaHeight(0);
  std::shared_ptr<std::atomic<bool>> alive = m_alive;
  // Named, stored and written on the user-interface thread, in this order, one job per point.
  s.PostToUi([this, alive, data, n, e, z, l1, measured] {
    if (!*alive) return;
    G2Services& ui = Services();
    double dn = n, de = e, dz = z;
    ToJob(ui, &dn, &de, &dz);
    // The name is fetched and handed back within one job, so two waiting points cannot take the
    // same name.
    const CString name = ui.GetNextPointId();
    const CString code = ui.GetCurrentCode();
    m_FirstAutoRecord = 0;
    const int mode = ui.GetLineworkMode();
    // The kind is 2 for a surface feature and 12 for any other.
    ui.StorePoint(name, code, de, dn, dz, ui.CurrentFeatureIsSurface() == 1 ? 2 : 12, mode);
    ui.SetNextPointId(name);
    ui.WriteGnssRover(name, *data, l1, measured);
    if (mode != 0) ui.AddToFigure(name, mode);
    // Mode 2334 holds for one point only; the next one is taken with 2332.
    if (mode == 2334) ui.SetLineworkMode(2332);
    // While the map follows the position it already moves with the records, so no extra update is
    // asked for.
    if (m_FollowPosition.load() != 1) ui.UpdateMap();
    ui.PlaySound(2);
  });
}
