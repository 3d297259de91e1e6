// Shows the instrument tool bar docked in a main frame beside the electronic level, connected to
// a simulated instrument on a pseudo-terminal (mapped as COM1); it closes by itself.
//   tw_instrument_demo [milliseconds] [portrait|landscape]
//                      [bar|gnss|lock|level|foif|scan|config|modes|edm|make|radio|search|tolerance|joystick|
//                       angle]
//                      [tilted|flat | robotic | locked|lost|searching]
// "robotic" shows a page on the Robotic model; "lock" shows the bar on an instrument that reports
// its prism lock, in the state given.

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <filesystem>
#include <string>

#include "app/shell/LindquayApp.h"
#include "app/shell/MainFrm.h"
#include "app/totalstation/T2.h"
#include "app/totalstation/T2DialogBar.h"
#include "app/totalstation/T2Pages.h"
#include "app/totalstation/T2LevelDlg.h"
#include "platform/system/DevicePath.h"
#include "testing/FrameworkSession.h"
#include "testing/ScriptedDialog.h"
#include "testing/instruments/LineInstrumentSimulator.h"
#include "testing/instruments/PseudoTerminal.h"

namespace {

// A station is set up; tilt readings go to the level window.
class DemoHost : public T2Host {
 public:
  bool CurrentStation(T2Station& s) override {
    s.occupiedSet = s.heightSet = s.backsightObserved = true;
    return true;
  }
  void PostLevelUpdate() override {
    if (HWND h = level.load()) ::PostMessage(h, CT2LevelDlg::MessageId(), 0, 0);
  }
  void PostToolbarRefresh() override {
    if (HWND h = bar.load()) ::PostMessage(h, 3, 0, 0);
  }
  // A search in progress is cancelled at this time (the demo's search on a silent instrument).
  int ProgressCancelled(int) override { return std::chrono::steady_clock::now() >= cancelAt ? 1 : 0; }
  std::atomic<HWND> level{nullptr}, bar{nullptr};
  std::chrono::steady_clock::time_point cancelAt = std::chrono::steady_clock::time_point::max();
};

// A receiver with a fixed position, for the bar's GNSS buttons.
class DemoGnss : public T2GnssSide {
 public:
  int IsConnected() override { return 1; }
  int HasPositionFix() override { return 1; }
  CString SatelliteCountText() override { return L"12"; }
  CString DopText() override { return L"PDOP\n1.4"; }
  CString CurrentSolutionText() override { return L"RTK Fixed"; }
};

class DemoLevel : public Timed<CT2LevelDlg> {
 public:
  using Timed<CT2LevelDlg>::Timed;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) g_timedQuitAfterMs = static_cast<UINT>(std::atoi(argv[1]));
  const bool landscape = argc > 2 && std::string(argv[2]) == "landscape";
  const std::string page = argc > 3 ? argv[3] : "";
  const std::string variant = argc > 4 ? argv[4] : "";
  const bool barOnly = page == "bar" || page == "gnss" || page == "lock";
  const int type = page == "gnss" ? 4 : 2;
  const bool tilted = variant != "flat";
  using Family = tw::testing::LineInstrumentSimulator::Family;
  const Family family = variant == "robotic" ? Family::Robotic : page == "lock" ? Family::Mzq : Family::Rts;
  const uint32_t model = variant == "robotic" ? 0x20001 : page == "lock" ? 0x40001 : 0x4000001;
  // The controller's screen in the layout asked for; the main window covers it, frame included
  // (as the program's does), so a window manager's title bar pushes nothing below the screen.
  setenv("TW_SCREEN", landscape ? "640x480" : "480x640", 0);
  const char* env = std::getenv("TW_DEVICE_ROOT");
  const std::filesystem::path root = env ? env : std::filesystem::temp_directory_path() / "tw-instrument-demo";
  std::filesystem::create_directories(root / "Programs");
  tw::SetDeviceRoot(root.string());

  tw::testing::StartFramework();
  auto* app = new CLindquayApp;
  app->SetProgramFolder(L"\\Programs");
  landscape ? app->SetScreenSize(640, 480) : app->SetScreenSize(480, 640);

  tw::testing::PseudoTerminal pty;
  pty.MapTo(L"COM1:");
  tw::testing::LineInstrumentSimulator sim(pty, family);
  sim.Aim(123.5, 87.25, 42.123);
  sim.SetTilt(tilted ? 0.012 : 0, tilted ? -0.02 : 0);

  DemoHost host;
  T2 t2;
  t2.SetHost(&host);
  t2.SelectModel(model);
  T2PortSettings s;
  s.port = 1;
  s.baud = 38400;
  t2.SetPortSettings(s);
  structProfileT2 profile = t2.CurrentProfile();
  profile.ports[1].port = 0;                             // no radio on a second port
  if (variant == "robotic") profile.search.mode = 0x20;  // a window around the pointing
  t2.SetCurrentProfile(profile);
  t2.Connect();

  auto* frame = new CMainFrame;
  frame->Create(nullptr, L"Varnel Layout", WS_OVERLAPPEDWINDOW,
                landscape ? RECT{0, 0, 640, 480} : RECT{0, 0, 480, 640});
  app->m_pMainWnd = frame;
  frame->ShowWindow(SW_SHOW);
  frame->SetFullscreen(1);
  T2BarHost barHost;
  DemoGnss gnss;
  CT2DialogBar bar(t2, barHost, type);
  bar.Create(frame, CT2DialogBar::kTemplate, landscape ? CBRS_RIGHT : CBRS_BOTTOM, CT2DialogBar::kTemplate);
  bar.SetGnssSide(&gnss);
  bar.RebuildButtons(type);
  frame->ShowControlBar(&bar, TRUE, FALSE);
  frame->RecalcLayout();
  host.bar = bar.GetSafeHwnd();
  std::atomic<bool> streaming{page == "lock" && variant != "searching"};
  std::thread stream;
  if (page == "lock") {
    // The instrument reports its lock twice a second (lost: the lock is reported, then dropped).
    // A search runs on a silent instrument, which keeps it searching until it is cancelled.
    stream = std::thread([&] {
      for (int i = 0; streaming; ++i) {
        const bool locked = !(variant == "lost" && i >= 2);
        sim.SendSpontaneous(locked ? "*ST,5,80,45.3000,90.0000,12.5\r\n" : "*ST,0,80,45.3000,90.0000,12.5\r\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
      }
    });
    if (variant == "searching") {
      sim.SetFault(tw::testing::LineInstrumentSimulator::Fault::Silent);
      host.cancelAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(g_timedQuitAfterMs - 1000);
      ::PostMessage(bar.GetSafeHwnd(), WM_COMMAND, CT2DialogBar::kSearch, 0);
    }
  }

  if (barOnly) {
    // The frame closes itself after the time (a post from another thread).
    std::thread closer([frame] {
      std::this_thread::sleep_for(std::chrono::milliseconds(g_timedQuitAfterMs));
      frame->PostMessage(WM_CLOSE);
    });
    app->Run();
    closer.join();
  } else if (page == "foif") {
    Timed<CT2FOIFDlg> foif(t2, frame);
    foif.DoModal();
  } else if (page == "config" || page == "modes") {
    // The menu is made inside the call: a frame timer closes whatever screen is up after the time.
    frame->SetTimer(0x7C10, g_timedQuitAfterMs, [](HWND, UINT, UINT_PTR, DWORD) {
      if (auto* dlg = dynamic_cast<CXGDialog*>(CWnd::GetActiveWindow())) dlg->EndDialog(IDCANCEL);
    });
    if (page == "modes") bar.RunMeasureModesMenu();
    else RunConfigurationMenu(t2, landscape ? 1 : 0);
    frame->KillTimer(0x7C10);
  } else if (page == "edm") {
    Timed<CT2CfgEDMDlg> edm(t2, landscape ? 1 : 0, frame);
    edm.DoModal();
  } else if (page == "make") {
    Timed<CT2CfgMakeDlg> make(t2, landscape ? 1 : 0, frame);
    make.DoModal();
  } else if (page == "radio") {
    Timed<CT2CfgRadioDlg> radio(t2, frame);
    radio.DoModal();
  } else if (page == "search") {
    Timed<CT2CfgSearchDlg> search(t2, landscape ? 1 : 0, frame);
    search.DoModal();
  } else if (page == "tolerance") {
    Timed<CT2CfgToleranceDlg> tolerance(t2, frame);
    tolerance.DoModal();
  } else if (page == "joystick") {
    Timed<CT2JoystickDlg> joystick(t2, frame);
    joystick.DoModal();
  } else if (page == "angle") {
    Timed<CT2SetAngleDlg> angle(t2, frame);
    angle.DoModal();
  } else if (page == "scan") {
    Timed<CT2ScanDlg> scan(t2, barHost, landscape ? 1 : 0, frame);
    scan.DoModal();
  } else {
    DemoLevel level(t2, landscape ? 1 : 0, frame);
    level.PublishHandleTo(&host.level);
    level.DoModal();
  }
  streaming = false;
  if (stream.joinable()) stream.join();
  t2.Disconnect();
  return 0;
}
