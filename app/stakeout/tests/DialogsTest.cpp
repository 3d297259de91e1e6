// The stake points screen (offsets, map markers, previous/next, the nearest point and OK), the
// stake information dialog (turning in 2D and 3D, the circle re-zero and its refusal) and the
// stake height dialog, driven through their windows as a person would.

#include <filesystem>

#include "app/stakeout/StakeDialogs.h"
#include "app/stakeout/StkPntDlg.h"
#include "app/stakeout/tests/StakeTestSupport.h"
#include "app/gnssui/tests/ConverterTestSupport.h"
#include "app/jobdata/CoordDatabaseDlg.h"
#include "app/jobdata/JobDataScreens.h"
#include "app/jobdata/ZonesLQ.h"
#include "app/measure/tests/MainFrameHarness.h"
#include "testing/ScriptedDialog.h"

using namespace stakeout_test;

namespace {

constexpr UINT_PTR kBrowseTimer = 0x57B1;

class StakeDialogsTest : public StakeTest {
 protected:
  void SetUp() override {
    StakeTest::SetUp();
    TestApp().SetInstType(4);
    ASSERT_TRUE(inst.ConnectReceiver());
    AddPoint(L"10", 100, 200, 5, L"MH");
    AddPoint(L"11", 110, 200, 6);
    AddPoint(L"12", 300, 300, 7);
    p10 = JobPnt(L"10");
  }
  CStkPntDlg& Open(const PNT* target) {
    EXPECT_EQ(mgr->StakePoint(target), 1);
    return *mgr->PointsDialog();
  }
  PNT p10;
};

}  // namespace

TEST_F(StakeDialogsTest, AnOffsetMovesTheStakePointAndOkHandsItToTheBar) {
  MainFrameHarness frame;  // the return to the menus is posted to the main frame
  ASSERT_TRUE(frame.Start());
  ArmMenuReturn();
  CStkPntDlg& dlg = Open(&p10);
  EXPECT_EQ(dlg.NameText(), L"10");
  EXPECT_EQ(dlg.CodeText(), L"MH");
  EXPECT_EQ(dlg.OkEnabled(), 1);
  EXPECT_EQ(dlg.ValueText(0), L"200.000m");  // northing first
  // A direction alone moves nothing; a distance moves the point along it.
  dlg.SetOffset(90.0, 0.0);
  dlg.RefreshTarget();
  EXPECT_EQ(dlg.StakePoint().E, 100.0);
  dlg.SetOffset(90.0, 2.5);
  dlg.RefreshTarget();
  EXPECT_NEAR(dlg.StakePoint().E, 102.5, 1e-9);
  EXPECT_NEAR(dlg.StakePoint().N, 200.0, 1e-9);
  EXPECT_EQ(dlg.StakePoint().Z, 5.0);
  dlg.OnOK();
  ASSERT_TRUE(Bar().IsActive());
  EXPECT_NEAR(Bar().Nav().target.E, 102.5, 1e-9);
  EXPECT_EQ(Bar().Nav().target.owner, nullptr);  // an offset point is not the job point
  EXPECT_EQ(Bar().ReturnToPoints(), 1);
  Bar().EndNavigation();
  // Back with the same design point; cancel clears the offsets and returns to the menu.
  EXPECT_EQ(CString(dlg.DesignPoint().name), L"10");
  EXPECT_EQ(dlg.OffsetDistance(), 2.5);
  dlg.OnCancel();
  EXPECT_EQ(dlg.OffsetDistance(), 0.0);
  EXPECT_TRUE(MenuReturned());
  frame.Stop();
}

TEST_F(StakeDialogsTest, MapMarkersNeedOnlyANameAndAreNotKeptAcrossTheReturn) {
  MainFrameHarness frame;  // the return to the menus is posted to the main frame
  ASSERT_TRUE(frame.Start());
  ArmMenuReturn();
  PNT marker = Pt(5, 5, kNullValue, L"DXF1");
  marker.flag = 2;
  CStkPntDlg& dlg = Open(&marker);
  EXPECT_EQ(dlg.OkEnabled(), 1);  // not a job point, but a marker needs only its name
  PNT halfDefined = Pt(5, kNullValue, 1, L"10");
  dlg.SetOffset(45.0, 3.0);
  dlg.Start(&halfDefined);
  EXPECT_TRUE(dlg.ValueText(0).IsEmpty());
  EXPECT_TRUE(dlg.CodeText().IsEmpty());
  EXPECT_EQ(dlg.StakePoint().E, 5.0);  // no position: the offset moves nothing
  dlg.SetOffset(0.0, 0.0);
  dlg.Start(&marker);
  MenuReturned();
  EXPECT_EQ(dlg.Start(nullptr), 0);
  EXPECT_TRUE(MenuReturned());
  // A typed name that is no job point clears the design point and disables OK.
  dlg.Start(&p10);
  dlg.SetNameText(L"99");
  dlg.OnNameChange();
  EXPECT_EQ(dlg.OkEnabled(), 0);
  EXPECT_TRUE(dlg.ValueText(0).IsEmpty());
  frame.Stop();
}

TEST_F(StakeDialogsTest, PreviousNextAndTheNearestPoint) {
  CStkPntDlg& dlg = Open(&p10);
  dlg.OnNext();
  EXPECT_EQ(dlg.NameText(), L"11");
  dlg.OnNext();
  dlg.OnNext();  // past the end: unchanged
  EXPECT_EQ(dlg.NameText(), L"12");
  dlg.OnPrevious();
  EXPECT_EQ(dlg.NameText(), L"11");
  // The nearest point: the receiver's position, then the total station's, which wins. The
  // job's grid is the equidistant cylindrical one, so that the receiver 299 m east and 150 m
  // north of the origin along the equator's and the meridian's arcs is near 299 east, 150 north
  // on the grid: nearest to 12 (and to 11 were north and east mixed up).
  std::filesystem::create_directories(Host("Programs/mapping"));
  ASSERT_EQ(TheConverter().SetMappingDirectory(L"GNSS"), 1);
  ASSERT_EQ(TheConverter().SetJobSystem("EPSG:4087", NoGeoid().c_str()), 1);
  const double degreesPerMetre = 180.0 / M_PI / 6378137.0;
  ASSERT_TRUE(inst.ConnectReceiver(150.0 * degreesPerMetre, 299.0 * degreesPerMetre));
  EXPECT_EQ(dlg.NearestEnabled(), 1);
  dlg.OnNearest();
  EXPECT_EQ(dlg.NameText(), L"12");
  ASSERT_TRUE(inst.ConnectTotalStation());
  ASSERT_TRUE(inst.MeasurePoint(Pt(0, 0, 0), Pt(101, 201, 3)));
  dlg.OnNearest();
  EXPECT_EQ(dlg.NameText(), L"10");
  // No position: nothing happens (no point taken, no message).
  dlg.OnNext();
  inst.DisconnectTotalStation();
  inst.DisconnectReceiver();
  dlg.RefreshTarget();
  EXPECT_EQ(dlg.NearestEnabled(), 0);
  dlg.OnNearest();
  EXPECT_EQ(dlg.NameText(), L"11");
  EXPECT_TRUE(Messages().empty());
}

TEST_F(StakeDialogsTest, InListOrderTheStepsWalkTheJobsStakeList) {
  for (const wchar_t* name : {L"12", L"11"}) {
    PNT p = JobPnt(name);
    ASSERT_EQ(doc().stakingList().AddPoint(&p, nullptr), 1);
  }
  CStkPntDlg& dlg = Open(&p10);
  auto* box = static_cast<CButton*>(dlg.GetDlgItem(CStkPntDlg::kListOrder));
  ASSERT_NE(box, nullptr);
  box->SetCheck(1);
  dlg.OnListOrder();
  EXPECT_EQ(dlg.ListOrderChecked(), 1);
  dlg.OnNext();
  EXPECT_EQ(dlg.NameText(), L"12");  // the list's order, not the names'
  dlg.OnNext();
  EXPECT_EQ(dlg.NameText(), L"11");
  dlg.OnNext();  // past the end: unchanged
  EXPECT_EQ(dlg.NameText(), L"11");
  dlg.OnPrevious();
  EXPECT_EQ(dlg.NameText(), L"12");
  // Ticking the box again starts the list afresh.
  dlg.OnNext();
  dlg.OnListOrder();
  dlg.OnNext();
  EXPECT_EQ(dlg.NameText(), L"12");
}

TEST_F(StakeDialogsTest, StakeInfoTurnsIn2DOr3DAndTheCircleFollowsTheTarget) {
  TestApp().SetInstType(2);
  ASSERT_TRUE(inst.ConnectTotalStation());
  tw::testing::GeoComSimulator& sim = inst.TotalStationSimulator();
  struct {
    int turn3D;
    double zenith;
  } cases[] = {{0, 87.0}, {1, 93.5}};
  for (const auto& c : cases) {
    S().turn3D = c.turn3D;
    sim.Aim(10.0, 87.0, 25.0);  // the telescope on the rod
    const size_t turns = inst.Requests("%R1Q,9027,").size();
    Scripted<CStakeInfoDlg> dlg(*mgr);
    dlg.m_obs = TSObservation{350.0, 93.5, 25.0, 1.8};
    dlg.script = [](Scripted<CStakeInfoDlg>& d) { d.SendMessage(WM_COMMAND, IDOK, 0); };
    EXPECT_EQ(dlg.DoModal(), IDOK);
    ASSERT_EQ(inst.Requests("%R1Q,9027,").size(), turns + 1);
    EXPECT_NEAR(sim.Pointed().hz, 350.0, 1e-4);
    EXPECT_NEAR(sim.Pointed().zenith, c.zenith, 1e-4);
  }
  // Set circle (the middle key, then cancel): measured 10 with the target at 350 sets 20; the
  // set-up and the raw file follow, and the target lies at 0.
  prompts.otherwise = 1;
  auto setCircle = [&] {
    sim.Aim(10.0, 87.0, 25.0);
    Scripted<CStakeInfoDlg> dlg(*mgr);
    dlg.m_obs = TSObservation{350.0, 90, 25.0, 1.8};
    dlg.script = [](Scripted<CStakeInfoDlg>& d) {
      d.SendMessage(WM_COMMAND, CXGDialog::kMiddleKey, 0);
      d.SendMessage(WM_COMMAND, IDCANCEL, 0);
    };
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    return dlg.m_obs.HorizAngle;
  };
  EXPECT_EQ(setCircle(), 0.0);
  ASSERT_EQ(inst.Requests("%R1Q,2113,").size(), 1u);
  EXPECT_NEAR(sim.Pointed().hz, 20.0, 1e-4);  // the circle reads 20 on the rod
  EXPECT_EQ(station.setupChanges, 1);
  // The raw file's backsight record: the occupied and backsight points, the backsight's circle
  // reading 0 moved by 20 - 10.
  std::vector<tw::rawdata::RawRecord> bk = rawFile.Records(L"BK");
  ASSERT_EQ(bk.size(), 1u);
  EXPECT_EQ(bk[0].Text(L"OP"), L"OCC");
  EXPECT_EQ(bk[0].Text(L"BP"), L"BS");
  double circle = 0;
  ASSERT_TRUE(tw::rawdata::raw_parseAngle(bk[0].Text(L"BC"), tw::rawdata::RawAngleForm::kPackedDms, circle));
  EXPECT_NEAR(circle, 10.0, 1e-6);
  // A refused circle leaves the set-up, the raw file and the turn angle alone.
  sim.Refuse(2113, 1);  // the instrument refuses the orientation
  EXPECT_EQ(setCircle(), 350.0);
  EXPECT_NEAR(sim.Pointed().hz, 10.0, 1e-4);
  EXPECT_EQ(station.setupChanges, 1);
  EXPECT_EQ(rawFile.Records(L"BK").size(), 1u);
}

TEST_F(StakeDialogsTest, StakeHeightTakesATypedOrAPointsElevation) {
  AddPoint(L"BM", 1, 1, 42.125);
  // The point comes from the coordinate database on the main frame: cancelled first, then the
  // surveyor taps the row of BM and OK.
  MainFrameHarness frame;
  ASSERT_TRUE(frame.Start());
  TestApp().SetPointScreens(std::make_unique<CJobDataScreens>());
  int browsed = 0;
  std::function<void(CCgPointDBFDlg&)> pick = [&browsed](CCgPointDBFDlg& d) {
    if (browsed++ == 0) {
      d.SendMessage(WM_COMMAND, IDCANCEL, 0);
      return;
    }
    CGridCtrl& g = d.Grid();
    for (int r = 1; r < g.GetRowCount(); ++r)
      if (g.GetItemText(r, 0) == L"BM") g.SelectRows(CCellID(r, 1));
    d.SendMessage(WM_COMMAND, IDOK, 0);
  };
  ScreenAnswers<CCgPointDBFDlg>::handler = &pick;
  frame->SetTimer(kBrowseTimer, 5, ScreenAnswers<CCgPointDBFDlg>::Answer);
  Scripted<CStakeHgtDlg> dlg(*mgr);
  dlg.script = [](Scripted<CStakeHgtDlg>& d) {
    d.SetDlgItemText(CStakeHgtDlg::kElevation, L"12.5");
    d.SendMessage(WM_COMMAND, MAKEWPARAM(CStakeHgtDlg::kElevation, EN_KILLFOCUS), 0);
    EXPECT_EQ(d.Elevation(), 12.5);
    d.SendMessage(WM_COMMAND, MAKEWPARAM(CStakeHgtDlg::kFromPoint, BN_CLICKED), 0);
    EXPECT_EQ(d.Elevation(), 12.5);  // cancelled: the typed elevation stays
    d.SendMessage(WM_COMMAND, MAKEWPARAM(CStakeHgtDlg::kFromPoint, BN_CLICKED), 0);
    EXPECT_EQ(d.Elevation(), 42.125);
    d.SendMessage(WM_COMMAND, IDOK, 0);
  };
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.Elevation(), 42.125);
  EXPECT_EQ(browsed, 2);
  frame->KillTimer(kBrowseTimer);
  ScreenAnswers<CCgPointDBFDlg>::handler = nullptr;
  TestApp().SetPointScreens(std::make_unique<CPointScreens>());
  frame.Stop();
}
