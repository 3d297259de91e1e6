// Shows one of the angle-offset, distance-offset and resection screens in a real window:
//   tw_measure_offset_demo angleoffset|remoteheight|distoffset|resectionbar|resectionlist
//                          [--landscape] [--quit-after ms]
// A setup on a small job; both sightings of an angle offset and of a remote height; the
// distance offsets with a left and a down sign; a resection from four points with distances,
// its bar docked in a window and its list with residuals.

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/measure/OffsetDlgs.h"
#include "app/measure/ResectionBar.h"
#include "app/measure/SurveyManager.h"
#include "app/measure/demo/DemoPoints.h"
#include "app/shell/LindquayApp.h"
#include "testing/DemoMain.h"
#include "testing/ScriptedDialog.h"
#include "tools/model/CgPoint.h"

using namespace tw::measure;

namespace {

// Builds a small job with a total station and a station setup, then opens the one screen that the
// screen field names. The offset dialogs run modally inside InitInstance, which then returns FALSE
// because nothing is left to run. The two resection screens instead feed a docked bar with
// readings computed by Shot and return TRUE, and the message loop ends once the frame's
// destruction posts the quit message.
constexpr double kRad = 3.14159265358979323846 / 180.0;

// Exact readings from the station (orientation 40 degrees) with distances.
TSObservation Shot(CgPoint* p, double se, double sn, double sz, double hi) {
  const double e = p->getEasting(), n = p->getNorthing(), z = p->getElevation(), ht = 1.5;
  const double hd = std::hypot(e - se, n - sn), dz = (z + ht) - (sz + hi);
  // The azimuth less the 40 degree orientation can be negative, so 720 is added before fmod:
  // azimuth 32 gives -8, then 712, then 352.
  const double hz = std::fmod(std::atan2(e - se, n - sn) / kRad - 40.0 + 720.0, 360.0);
  // The constants keep the readings from fitting exactly: each slope distance is 0.004 too long,
  // while the equal 0.0005 degree shift acts like a change of orientation. The zenith angle is 90
  // for a level sight and smaller for a higher target.
  return {hz + 0.0005, std::atan2(hd, dz) / kRad, std::hypot(hd, dz) + 0.004, ht};
}

class CBarFrame : public CFrameWnd {
 public:
  explicit CBarFrame(SurveyManager& m) : bar(m) {}
  CResectionToolbar bar;
  void OnTimer(UINT_PTR id) override {
    if (id == 1) DestroyWindow();
    else CFrameWnd::OnTimer(id);
  }
  void PostNcDestroy() override { PostQuitMessage(0); }
};

class CDemoApp : public CLindquayApp {
 public:
  std::string screen = "angleoffset";
  int width = 480, height = 640;
  BOOL InitInstance() override {
    if (!StartDemo(*this, width, height)) return FALSE;
    if (!points.Open(*this)) return FALSE;
    points.Add(L"100", 5000, 2000, 50);
    points.Add(L"101", 5120.25, 2035.5, 51.2);
    points.Add(L"11", 5080, 2050, 52.5);
    points.Add(L"12", 5010, 1900, 49.0);
    points.Add(L"13", 4920, 1950, 51.0);
    points.Add(L"14", 4950, 2100, 48.0);
    if (!StartDemoTotalStation(*this)) return FALSE;
    manager = std::make_unique<SurveyManager>();
    COrientate& o = manager->CurrentSetup();
    DemoStation(o, 0.0);
    if (screen == "angleoffset" || screen == "remoteheight") {
      const int mode = screen == "remoteheight" ? 1 : 0;
      Timed<CAngleOffsetDlg> dlg(*manager);
      dlg.Prepare(nullptr, mode, 1);
      const TSObservation first = mode ? TSObservation{45.0, 90.0, 30.0, 1.8} : TSObservation{30.0, 91.2, kNull, 1.8};
      const TSObservation second = mode ? TSObservation{45.0, 82.5, kNull, 1.8} : TSObservation{36.5, 91.0, 42.3, 1.8};
      // The sighting with a distance goes to slot 1 in both modes, so the fill order is 0 then 1
      // for the angle offset and 1 then 0 for the remote height.
      dlg.m_nSlot = mode ? 1 : 0;
      dlg.Prepare(&first, mode, 0);
      dlg.m_nSlot = mode ? 0 : 1;
      dlg.Prepare(&second, mode, 0);
      dlg.DoModal();
    } else if (screen == "distoffset") {
      Timed<CDistOffsetDlg> dlg;
      dlg.m_nLeftRightSign = 0, dlg.m_nVerticalSign = 0;
      dlg.DoModal();
    } else if (screen == "resectionbar" || screen == "resectionlist") {
      auto* frame = new CBarFrame(*manager);
      frame->Create(nullptr, L"Resection", WS_OVERLAPPEDWINDOW, CRect(0, 0, width, height));
      CResectionToolbar& bar = frame->bar;
      bar.Create(frame, CResectionToolbar::kTemplate, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM,
                 CResectionToolbar::kTemplate);
      m_pMainWnd = frame;
      frame->RecalcLayout();
      frame->ShowWindow(SW_SHOW);
      bar.InitControls();
      bar.SetHeightText(L"1.55");
      for (const wchar_t* n : {L"11", L"12", L"13", L"14"}) {
        bar.SetPointText(n);
        // Shot takes easting before northing: the station is E 2000, N 5000, and 1.55 matches the
        // height typed above.
        bar.AddObservation(Shot(points.Lookup(n), 2000.0, 5000.0, 50.0, 1.55));
      }
      // Only the name is set; 101 gets no observation.
      bar.SetPointText(L"101");
      if (screen == "resectionlist") {
        Timed<CResectionDlg> list;
        list.Run(bar.Resection());
        // This posts the quit message, so the loop entered after TRUE ends at once.
        frame->DestroyWindow();
        return TRUE;
      }
      frame->SetTimer(1, g_timedQuitAfterMs, nullptr);
      return TRUE;
    }
    // An unknown screen name also ends here, with nothing shown.
    return FALSE;
  }
  DemoPoints points;
  // Held by the app because the bar built on it outlives InitInstance.
  std::unique_ptr<SurveyManager> manager;
};

CDemoApp theApp;

}  // namespace

int main(int argc, char** argv) { return RunScreensDemo(theApp, argc, argv); }
