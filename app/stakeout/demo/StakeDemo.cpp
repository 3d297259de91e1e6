// Shows one stake-out screen in a real window for a look at it, on a small job of three points
// with a receiver delivering fixes; it closes by itself after the given time.
//   tw_stake_demo <points|bar|bar2|obsbar|elevation|info|report|height|align|alignwide> [milliseconds]
//                 [fix: easting northing elevation]
// "bar" stakes point 10 (100, 200, 5.000) on the deltas page, "bar2" on the direction and
// distance page, "obsbar" on the deltas page with the rows on the observation bar, "elevation"
// the design elevation 5.000, and feeds the fix (default: 0.8 m away). "align" shows the alignment stake-out screen on a road 200 m due north with two cross
// sections (portrait; "alignwide" landscape, for a 640x480 display).

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "app/gnss/G2.h"
#include "app/gnss/G2ShellServices.h"
#include "app/jobdata/AlignmentLQ.h"
#include "app/jobdata/CrossSectsLQ.h"
#include "app/jobdata/GeometryLQ.h"
#include "app/jobdata/JobData.h"
#include "app/jobdata/JobDataServices.h"
#include "app/jobdata/LXDocLQ.h"
#include "app/jobdata/ModelCollectionsLQ.h"
#include "app/mapview/TextDlg.h"
#include "app/stakeout/AlignStakeDlg.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/Prompt.h"
#include "app/stakeout/StakeListDlg.h"
#include "app/stakeout/StakeBar.h"
#include "app/stakeout/StakeDialogs.h"
#include "app/stakeout/tests/RoadSections.h"
#include "app/rawdata/CSVViewerDlg.h"
#include "app/stakeout/CutSheetRpt.h"
#include "app/stakeout/JobCalls.h"
#include "app/stakeout/StkLineDlg.h"
#include "app/stakeout/StkManager.h"
#include "tools/base/SegmentPnt.h"
#include "tools/model/PntList2D.h"
#include "app/stakeout/StkPntDlg.h"
#include "app/stakeout/StakeSurveyStation.h"
#include "app/measure/ObservationToolbar.h"
#include "platform/system/DevicePath.h"
#include "platform/system/Files.h"
#include "platform/system/SystemTime.h"
#include "testing/FrameworkSession.h"
#include "testing/ScriptedDialog.h"
#include "testing/gnss/NmeaSimulator.h"
#include "testing/gnss/NmeaText.h"

namespace {

PNT Point(const wchar_t* name, double e, double n, double z, const wchar_t* code) {
  PNT p;
  crds_initPnt(&p);
  p.E = e, p.N = n, p.Z = z, p.flag = 1;
  std::wcsncpy(p.name, name, 32);
  std::wcsncpy(p.code, code, 65);
  return p;
}

// The program's text viewer (the store report) closes itself as the timed screens do, a while
// after it came up: a main-window timer keeps ticking inside its modal loop.
void CloseTextLater(HWND, UINT, UINT_PTR, DWORD) {
  static CTextDlg* shown = nullptr;
  static DWORD since = 0;
  auto* dlg = dynamic_cast<CTextDlg*>(CWnd::GetActiveWindow());
  if (!dlg || !dlg->IsWindowVisible()) return;
  if (dlg != shown) {
    shown = dlg, since = GetTickCount();
    return;
  }
  if (GetTickCount() - since >= g_timedQuitAfterMs) {
    shown = nullptr;
    dlg->EndDialog(IDCANCEL);
  }
}

// A road 200 m due north from (100, 100) with sections under "Design (top)" at 100 and 120.
AlignmentLQ* DemoRoad() {
  LXDocLQ& doc = theLXDoc();
  auto* group = new Alignments(&doc.alignments());
  group->setName(L"Road");
  doc.alignments().SetAt(L"Road", group);
  auto* a = new AlignmentLQ(nullptr);
  a->AttachNew(group, L"Road");
  a->setStaStart(0.0);
  const PNT from = Point(L"", 100, 100, 0, L""), to = Point(L"", 100, 300, 0, L"");
  a->coordGeoms().First()->AddLine(&from, &to);
  a->setLength(a->GeometryLength());
  stakeout_test::AddDesignSections(
      a, {{100.0, L"-5 20 -3.5 20.5 0 21 3.5 20.5 5 19"}, {120.0, L"-5 10 -3.5 10.5 0 11 3.5 10.5 5 9"}});
  return a;
}

struct DemoStation : StakeStationSeam {
  int RequireStationSetup() override { return 1; }
  // The observation bar's stake-out page, when the demo docks one.
  bool HasObservationBar() override { return screens != nullptr; }
  void SetStakeMode(int on) override {
    if (screens) screens->SetStakeMode(on, 1);
  }
  void ShowStakeValues(const CString* captions, const CString* values, const int* colours) override {
    if (screens) ShowStakeRowsOn(*screens, captions, values, colours);
  }
  ObservationScreens* screens = nullptr;
  CString NextPointId() override { return L"5000"; }
};

bool Never(void*) { return false; }

}  // namespace

int main(int argc, char** argv) {
  const std::string screen = argc > 1 ? argv[1] : "points";
  if (argc > 2) g_timedQuitAfterMs = static_cast<UINT>(std::atoi(argv[2]));
  const double e = argc > 5 ? std::atof(argv[3]) : 100.6, n = argc > 5 ? std::atof(argv[4]) : 200.5,
               z = argc > 5 ? std::atof(argv[5]) : 5.12;
  const char* env = std::getenv("TW_DEVICE_ROOT");
  const std::filesystem::path root = env ? env : std::filesystem::temp_directory_path() / "tw-stake-demo";
  std::filesystem::create_directories(root / "Programs");
  tw::SetDeviceRoot(root.string());
  tw::testing::StartFramework();
  auto* app = new CLindquayApp;
  app->SetProgramFolder(L"\\Programs");
  const bool wide = screen == "alignwide";
  if (wide) app->SetScreenSize(640, 480);
  else app->SetScreenSize(480, 640);
  app->GetSurveyUtility().m_nLengthUnit = 1;
  // The job the screens show: three points in its points table, opened as the program opens one.
  auto services = std::make_unique<CJobDataServices>();
  CJobDataServices& job = *services;
  app->SetJobServices(std::move(services));
  tw::CreateFolders(L"\\Projects\\Demo");
  if (!job.OpenPointsTable(L"\\Projects\\Demo\\Demo.dbf")) return 1;
  tw::jobdata::SetCurrentPointAccess(&job.Points());
  for (PNT p : {Point(L"10", 100.0, 200.0, 5.0, L"MH"), Point(L"11", 110.0, 200.0, 6.0, L"KERB"),
                Point(L"12", 300.0, 300.0, 7.0, L"TREE")})
    job.Points().StorePoint(&p, 1, 1, 0, 0, 0, 0, 0, 0);
  app->OnJobOpened();
  app->SetInstType(4);  // a GNSS receiver

  // The program's receiver, behind the application's GNSS services: a generic NMEA receiver on
  // the NMEA simulator, connected.
  tw::testing::NmeaSimulator simulator(9600);
  if (!simulator.ok()) return 1;
  simulator.MapTo(L"COM47:");
  simulator.SetScript(
      {tw::testing::Nmea("GPGGA,120000,4916.45000,N,12311.12000,W,4,08,0.9,545.4,M,46.9,M,1.0,0042", true)}, 100);
  G2 receiver;
  receiver.Config().Profile().Port = 47;
  receiver.Config().Profile().Baud = 9600;
  receiver.Config().Profile().GNSSModel = 0x400001;
  app->SetGnssServices(std::make_unique<CG2ShellServices>(receiver));
  if (receiver.ConnectReceiver() != 1) {
    std::fprintf(stderr, "the simulated receiver did not connect\n");
    return 1;
  }
  DemoStation station;
  StkManager mgr;
  mgr.SetStation(&station);
  PNT target;
  tw::stakeout::job::ResolvePnt(L"10", &target);

  if (screen == "info") {
    Timed<CStakeInfoDlg> dlg(mgr);
    dlg.SetCaption(L"10  Code: MH");
    dlg.m_obs = TSObservation{187.8836, 91.2500, 48.731, 1.8};
    dlg.DoModal();
    return 0;
  }
  if (screen == "cutsheet") {
    Timed<CCutSheetRpt> dlg(mgr);
    dlg.DoModal();
    return 0;
  }
  if (screen == "viewer") {
    // A cut sheet as the raw file writes it, a code with a comma and a quote in one cell.
    const std::filesystem::path report = root / "cut.csv";
    std::FILE* f = std::fopen(report.string().c_str(), "wb");
    std::fputs(
        "Point,Code,Design point,Design N,Design E,Design Z,Staked N,Staked E,Staked Z,dN,dE,dZ,Station,Offset,Side\r\n"
        "5000,\"KERB, \"\"TOP\"\"\",10,200.0000,100.0000,5.0000,200.0200,99.9900,5.0120,-0.0200,0.0100,-0.0120,,,\r\n"
        "5001,'=SUM(A1),11,200.0000,110.0000,6.0000,199.9850,110.0040,5.9810,0.0150,-0.0040,0.0190,125.500,3.500,2\r\n",
        f);
    std::fclose(f);
    Timed<CCSVViewerDlg> viewer;
    viewer.SetFile(L"\\cut.csv", L',', 1, -1);
    viewer.DoModal();
    return 0;
  }
  if (screen == "stakelist") {
    Timed<CStakeListDlg> dlg(mgr);
    dlg.DoModal();
    return 0;
  }
  if (screen == "height") {
    Timed<CStakeHgtDlg> dlg(mgr);
    dlg.SetElevation(42.125);
    dlg.DoModal();
    return 0;
  }
  auto* frame = new CFrameWnd;
  frame->Create(nullptr, L"Varnel Layout", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                wide ? CRect(0, 0, 640, 480) : CRect(0, 0, 480, 640));
  frame->SetTimer(0x7E47, 20, CloseTextLater);
  mgr.SetParentWindow(frame);
  if (screen == "points") {
    mgr.StakePoint(&target);
  } else if (screen == "align" || wide) {
    theLXDoc().Init(0);
    mgr.OpenAlignStakeScreen(DemoRoad(), 1);
  } else if (screen == "line" || screen == "linebar") {
    // A figure north 60 m, then east 40 m.
    static figure_rec fig;
    segment_pnt* prev = nullptr;
    for (const PNT& p : {Point(L"1", 100, 150, 0, L""), Point(L"2", 100, 210, 0, L""), Point(L"3", 140, 210, 0, L"")}) {
      segment_pnt* node = segment_pnt_new();
      node->pnt = p;
      node->owner = &fig;
      node->prev = prev;
      (prev ? prev->next : fig.first) = node;
      prev = node;
    }
    static CStkLineDlg line(mgr, frame);
    line.m_station = 50.0;
    line.m_offset = 1.5;
    line.ShowModeless(1);
    line.Start(&fig, 0);
    if (screen == "linebar") {
      line.SendMessage(WM_COMMAND, CXGDialog::kMiddleKey, 0);
      frame->ShowControlBar(&mgr.Bar(), TRUE, FALSE);
      frame->RecalcLayout();
      mgr.Bar().GoLive();
      mgr.Bar().UpdateNavigation(n, e, z);
    }
  } else {
    if (screen == "obsbar") {
      // The observation bar docked at the top, on the receiver's page: the bar's rows go there.
      static CObservationToolbar obsBar;
      obsBar.Create(frame, CObservationToolbar::kTemplate, WS_CHILD | WS_VISIBLE | CBRS_TOP,
                    CObservationToolbar::kTemplate);
      obsBar.InitControls();
      obsBar.Screens().SetPage(3);
      station.screens = &obsBar.Screens();
    }
    if (screen == "elevation") mgr.ActivateStakeBarValue(1, 5.0);
    else mgr.ActivateStakeBar(1, &target, nullptr, 1, 0, 0.0, 0.0);
    if (screen == "bar2") mgr.Bar().SetPage(2);
    frame->ShowControlBar(&mgr.Bar(), TRUE, FALSE);
    frame->RecalcLayout();
    mgr.Bar().GoLive();
    mgr.Bar().UpdateNavigation(n, e, z);
    if (screen == "report") mgr.Bar().StorePoint(mgr.Bar().Nav().position);
  }
  tw::PumpUntil(Never, nullptr, g_timedQuitAfterMs);
  return 0;
}
