// The station modes end to end on simulated instruments:
// - the reference line and occupy by room on the robotic simulator, the sightings measured by the
//   instrument and handed to the survey manager as the instrument bar hands them;
// - trilateration with its distances from a laser meter on a pseudo-terminal, through the
//   program's link: the distance dialog waits, the meter's reading reaches it as the posted
//   "T2_Message" and closes it with the distance.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>

#include "app/measure/OccupyRoomDlg.h"
#include "app/measure/ReferenceLineDlg.h"
#include "app/measure/ManualDlgs.h"
#include "app/measure/TrilaterationDlg.h"
#include "app/measure/tests/RoboticRun.h"
#include "app/shell/LindquayApp.h"
#include "app/totalstation/T2Program.h"
#include "testing/instruments/PortTestClock.h"
#include "testing/ScriptedDialog.h"

using namespace mt;

namespace {

constexpr double kHi = 1.5, kTh = 1.5;
constexpr double kMm = 0.002;  // the simulator reads angles to the second

class StationModesOnTheRobot : public RoboticRun {
 protected:
  void SetUp() override {
    RoboticRun::SetUp();
    mgr->SetNextPointIdStr(L"10", 1);
  }
  void ExpectStored(const wchar_t* name, const Xyz& p) {
    CgPoint* c = points.Lookup(name);
    ASSERT_TRUE(c) << name;
    PNT got;
    points.GetPnt(c, &got);
    EXPECT_NEAR(got.N, p.n, kMm) << name;
    EXPECT_NEAR(got.E, p.e, kMm) << name;
    EXPECT_NEAR(got.Z, p.z, kMm) << name;
  }
};

// A line east from A over marks 10 m apart to B; the station north of it (A right of B as the
// instrument sees them), its circle turned. S, A, C, D, B are stored where they stand.
TEST_F(StationModesOnTheRobot, ReferenceLine) {
  const Xyz station{5010.0, 5015.0, 99.0}, a{5000.0, 5000.0, 100.0}, b{5000.0, 5030.0, 100.5};
  Stand(station, {a, b}, 211.3, kHi, kTh);
  ASSERT_EQ(t2().Connect(), 1) << Requests();
  ASSERT_EQ(mgr->StartMode(28), 1);
  CReferenceLineDlg& d = *mgr->ReferenceLineDlg();
  d.Type(CReferenceLineDlg::kHeight, L"1.5");
  d.Type(CReferenceLineDlg::kBearing, L"90");
  d.Type(CReferenceLineDlg::kFirst, L"10");
  d.Type(CReferenceLineDlg::kSeparation, L"10");
  d.Type(CReferenceLineDlg::kLast, L"10");
  for (int target : {0, 1}) {
    d.Command(target == 0 ? CReferenceLineDlg::kMeasureA : CReferenceLineDlg::kMeasureB);
    sim_.AimAtTarget(target);
    TSObservation o = Measure(kTh);
    ASSERT_EQ(mgr->MeasureInMode(28, o), 1);
  }
  ASSERT_TRUE(d.m_line.stationSolved);
  EXPECT_NEAR(d.m_line.misfit, 0.0, kMm);
  d.Command(IDOK);
  ExpectStored(L"10", station);
  ExpectStored(L"11", a);
  ExpectStored(L"12", {5000.0, 5010.0, 100.0});
  ExpectStored(L"13", {5000.0, 5020.0, 100.0});
  ExpectStored(L"14", b);
  EXPECT_EQ(mgr->CurrentSetup().IsReady(1), 1);
}

// The station in the room at E 3, N -4 with the origin and a point on the room's north axis
// sighted; its circle turned. A level shot gives station elevation 0.
TEST_F(StationModesOnTheRobot, OccupyByRoom) {
  const Xyz station{-4.0, 3.0, 0.0}, origin{0.0, 0.0, 0.0}, north{10.0, 0.0, 0.0};
  Stand(station, {origin, north}, 123.4, kHi, kTh);
  ASSERT_EQ(t2().Connect(), 1) << Requests();
  steps = {[](CMeasureDialog& d) {
             d.Type(COccupyRoomDlg::kHeight, L"1.5");
             d.Type(COccupyRoomDlg::kEasting, L"0");
             d.Type(COccupyRoomDlg::kNorthing, L"0");
             d.Type(COccupyRoomDlg::kElevation, L"0");
             static_cast<CComboBox*>(d.GetDlgItem(COccupyRoomDlg::kDirection))->SetCurSel(0);
             d.Command(COccupyRoomDlg::kDirection, CBN_SELCHANGE);
             d.Command(IDOK);
           },
           [](CMeasureDialog& d) {
             EXPECT_TRUE(d.Key(2)->IsWindowEnabled());
             d.Command(CXGDialog::kMiddleKey);
           }};
  Drive();
  ASSERT_EQ(mgr->StartMode(19), 1);
  for (int target : {0, 1}) {
    sim_.AimAtTarget(target);
    TSObservation o = Measure(kTh);
    mgr->MeasureInMode(19, o);
  }
  EXPECT_TRUE(steps.empty());
  ExpectStored(L"10", station);
  COrientate& setup = mgr->CurrentSetup();
  ASSERT_TRUE(setup.GetOccupiedPnt());
  EXPECT_STREQ(setup.GetOccupiedPnt()->name, L"10");
  EXPECT_EQ(setup.IsReady(1), 1);
}

// The laser meter pressed by the surveyor: each distance dialog that comes up waiting for the
// meter gets the meter's reading at the distance of the queue's front.
struct LaserPresses {
  tw::testing::LineInstrumentSimulator* sim = nullptr;
  std::deque<double> distances;
  int waits = 0;
  void Start() {
    window_ = new CFrameWnd;
    window_->Create(nullptr, L"Meter key", WS_OVERLAPPEDWINDOW, CRect(0, 0, 100, 100));
    handler_ = [this](CManualDistanceDlg& d) {
      if (!d.IsWaiting() || distances.empty()) return;
      ++waits;
      sim->Aim(0.0, 90.0, distances.front());
      distances.pop_front();
      sim->PushReading();
    };
    ScreenAnswers<CManualDistanceDlg>::handler = &handler_;
    window_->SetTimer(kTimer, 5, ScreenAnswers<CManualDistanceDlg>::Answer);
  }
  ~LaserPresses() {
    ScreenAnswers<CManualDistanceDlg>::handler = nullptr;
    if (window_ && window_->GetSafeHwnd()) {
      window_->KillTimer(kTimer);
      window_->DestroyWindow();
    }
  }

 private:
  static constexpr UINT_PTR kTimer = 0x1A5E;
  CFrameWnd* window_ = nullptr;
  std::function<void(CManualDistanceDlg&)> handler_;
};

// A 6-8-10 triangle on A (N 1000, E 2000) to B 10 m east, both distances read by the meter.
TEST(TrilaterationWithALaserMeter, DistancesComeFromTheMeter) {
  ASSERT_TRUE(tw::testing::StartFramework());
  CLindquayApp& app = TestApp();
  app.GetSurveyUtility().SetLengthUnit(1, 0);  // metres
  const unsigned typeBefore = app.GetInstType();
  app.SetInstType(2);
  auto owned = std::make_unique<CT2ProgramServices>(app);
  CT2ProgramServices& link = *owned;
  app.SetTotalStationServices(std::move(owned));
  T2& t2 = *link.TotalStation();

  tw::testing::PortTestClock clock;  // the link's pauses pass at once
  tw::testing::PseudoTerminal pty;
  tw::testing::LineInstrumentSimulator sim(pty, tw::testing::LineInstrumentSimulator::Family::Disto);
  ASSERT_TRUE(OnPseudoTerminal(t2, pty, 9, 0x10008));
  ASSERT_EQ(t2.Connect(), 1);
  EXPECT_EQ(app.CEditEx_IsValidDisto(), 0) << "edit fields offer the meter";

  Points points;
  Raw raw;
  LaserPresses laser;
  laser.sim = &sim;
  laser.distances = {6.0, 8.0};
  laser.Start();
  ASSERT_TRUE(points.Open());
  SetRawFileSeam(&raw);
  points.Add(L"1", 1000.0, 2000.0, 100.0);
  points.Add(L"2", 1000.0, 2010.0, 101.0);
  CMeasureDialog::SetScript([](CMeasureDialog& d) {
    if (dynamic_cast<CTrilaterationAddDlg*>(&d)) d.Command(IDOK);
  });
  {
    CTrilaterationDlg dlg;
    dlg.ShowModeless(1);
    dlg.Reset();
    dlg.Type(CTrilaterationDlg::kPointA, L"1");
    dlg.Type(CTrilaterationDlg::kPointB, L"2");
    dlg.Command(CTrilaterationDlg::kAdd);
    ASSERT_EQ(dlg.m_points.size(), 1u);
    dlg.OnRowClick(1);
    dlg.Command(IDOK);                   // distance from A
    dlg.Command(CXGDialog::kMiddleKey);  // distance from B
    EXPECT_EQ(laser.waits, 2);
    EXPECT_NEAR(dlg.m_points[0]->distA, 6.0, 1e-9);
    EXPECT_NEAR(dlg.m_points[0]->distB, 8.0, 1e-9);
    dlg.Command(CTrilaterationDlg::kStore);
    EXPECT_EQ(points.Stored().size(), 1u);
    dlg.CloseModeless();
  }
  CMeasureDialog::SetScript(nullptr);
  SetRawFileSeam(nullptr);
  points.Close();
  t2.Disconnect();
  app.SetTotalStationServices(std::make_unique<CTotalStationServices>());
  app.SetInstType(typeBefore);
}

}  // namespace
