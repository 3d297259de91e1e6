// Shows one of the station setup and measuring screens in a real window, for a look at it:
//   tw_measure_screens_demo setup|result|target|manual|distance|instrument|obsbar1|obsbar3 [--landscape]
//                           [--quit-after ms]
// The setup dialog on a small job, the backsight result with a distance residual out of
// tolerance, the target heights, a manual observation, a manual distance and the instrument
// selection.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "app/measure/InstProfDlg.h"
#include "app/measure/ManualDlgs.h"
#include "app/measure/ObservationToolbar.h"
#include "app/measure/OrientateDlgs.h"
#include "app/measure/SurveyManager.h"
#include "app/measure/demo/DemoPoints.h"
#include "app/shell/LindquayApp.h"
#include "platform/resources/ResourceLibrary.h"
#include "testing/DemoMain.h"
#include "testing/ScriptedDialog.h"
#include "tools/model/CgPoint.h"

using namespace tw::measure;

namespace {

// A window with the observation bar docked at its top, fed from two threads' worth of values,
// closing itself after the demo's time.
class CBarFrame : public CFrameWnd {
 public:
  CObservationToolbar bar;
  void OnTimer(UINT_PTR id) override {
    if (id == 1) DestroyWindow();
    else CFrameWnd::OnTimer(id);
  }
  void PostNcDestroy() override { PostQuitMessage(0); }
};

class CDemoApp : public CLindquayApp {
 public:
  std::string screen = "setup";
  int width = 480, height = 640;
  BOOL InitInstance() override {
    if (!StartDemo(*this, width, height)) return FALSE;
    if (!points.Open(*this)) return FALSE;
    points.Add(L"100", 5000, 2000, 50);
    points.Add(L"101", 5120.25, 2035.5, 51.2);
    // The program's total station: no reflectorless or temporary target height, two profiles,
    // tolerances of 20" vertically, 0.01 otherwise.
    T2* t2 = StartDemoTotalStation(*this);
    if (!t2) return FALSE;
    t2->SetTargetHeight(0.0, 2), t2->SetTargetHeight(0.0, 3);
    t2->AddProfile(L"Standard");
    t2->AddProfile(L"Robotic");
    t2->SelectProfile(0);
    t2->SetTolerance(0.01, 4), t2->SetTolerance(20.0, 5), t2->SetTolerance(0.01, 6);
    SurveyManager manager;
    if (screen.rfind("obsbar", 0) == 0) {
      auto* frame = new CBarFrame;
      frame->Create(nullptr, L"Observation bar", WS_OVERLAPPEDWINDOW, CRect(0, 0, width, height));
      frame->bar.Create(frame, CObservationToolbar::kTemplate, WS_CHILD | WS_VISIBLE | CBRS_TOP,
                        CObservationToolbar::kTemplate);
      frame->bar.InitControls();
      ObservationScreens& screens = frame->bar.Screens();
      if (screen == "obsbar3") {
        GnssFix fix;
        fix.solution = 0x8000, fix.latitude = 51.50123, fix.longitude = -0.12345, fix.height = 45.2;
        fix.hPrecision1 = 0.012, fix.hPrecision2 = 0.015, fix.vPrecision = 0.021, fix.pdop = 1.45;
        fix.time = 1700000000;
        screens.ShowGnssPosition(fix);
      } else {
        screens.ShowObservation(TSObservation{123.4567, 88.2, kNull, kNull}, TSObservation{123.4567, 88.2, 42.125, 1.8},
                                nullptr, 1.8);
      }
      m_pMainWnd = frame;
      frame->RecalcLayout();
      frame->ShowWindow(SW_SHOW);
      frame->SetTimer(1, g_timedQuitAfterMs, nullptr);
      return TRUE;
    }
    if (screen == "result") {
      SetupRecord r;
      r.m_nKind = 0;
      r.m_orientate.SetOccupiedPoint(L"100");
      r.m_orientate.SetBacksightPoint(L"101");
      r.m_orientate.m_dInstrumentHeight = 1.55;
      r.m_orientate.m_backsightObs = TSObservation{0.0, 89.4567, 125.60, 1.8};
      manager.CheckBacksightResiduals(r);
      Timed<COrientateResultDlg> dlg;
      dlg.SetRecord(r);
      dlg.DoModal();
    } else if (screen == "target") {
      Timed<CDlgTargetHeight> dlg;
      dlg.DoModal();
    } else if (screen == "manual") {
      CDlgManualShot::SaveLastObservation(123.4567, 88.2, 42.125);
      Timed<CDlgManualShot> dlg;
      dlg.DoModal();
    } else if (screen == "distance") {
      Timed<CManualDistanceDlg> dlg;
      dlg.m_bShowSlope = 1;
      dlg.m_dDistance = 12.5;
      dlg.DoModal();
    } else if (screen == "instrument") {
      Timed<CInstProfDlg> dlg;
      SetInstType(2);
      dlg.DoModal();
    } else {
      SetupRecord r;
      r.m_nKind = 0;
      r.m_orientate.SetOccupiedPoint(L"100");
      r.m_orientate.SetBacksightPoint(L"101");
      r.m_orientate.m_dInstrumentHeight = 1.55;
      r.m_orientate.m_bHeight = r.m_orientate.m_bOriented = 1;
      Timed<COrientateSetupDlg> dlg;
      dlg.SetRecord(r);
      dlg.DoModal();
    }
    return FALSE;
  }
  DemoPoints points;
};

CDemoApp theApp;

}  // namespace

int main(int argc, char** argv) { return RunScreensDemo(theApp, argc, argv); }
