// The angle-offset and distance-offset dialogs through the survey manager on the doubles, each
// driven in its own modal loop as a person's taps would drive it.
#include <gtest/gtest.h>

#include <cmath>

#include "app/measure/OffsetDlgs.h"
#include "app/measure/tests/MeasureDoubles.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "tools/calc/TsCalc.h"

using namespace mt;

namespace {

class OffsetDlgsTest : public MeasureTest {
 protected:
  void SetUp() override {
    TestApp().GetSurveyUtility().SetLengthUnit(1, 0);
    TestApp().GetSurveyUtility().m_nAngleUnit = 6;
    MeasureTest::SetUp();
    points.Add(L"1", 1000.0, 2000.0, 100.0);
    points.Add(L"2", 1100.0, 2000.0, 101.0);
    mgr->SetNextPointIdStr(L"100", 0);
  }
  void TearDown() override {
    CMeasureDialog::SetScript(nullptr);
    MeasureTest::TearDown();
  }
  // Every dialog shown runs the next script of the list.
  std::vector<std::function<void(CMeasureDialog&)>> scripts;
  size_t shown = 0;
  void Run() {
    CMeasureDialog::SetScript([this](CMeasureDialog& d) {
      ASSERT_LT(shown, scripts.size());
      scripts[shown++](d);
    });
  }
};

TEST_F(OffsetDlgsTest, AngleOffsetPairStoredThroughTheDialog) {
  SetUpOn(L"1", L"2", 1.5);
  const TSObservation dir{30.0, 90.0, kNull, 1.5}, prism{60.0, 90.0, 20.0, 1.5};
  auto d = [this]() -> CAngleOffsetDlg& { return *mgr->GetAngleOffsetDlg(); };
  scripts = {
      [&](CMeasureDialog& dlg) {  // the start: both slots empty
        EXPECT_EQ(d().m_bStoreEnabled, 0);
        EXPECT_EQ(dlg.ItemText(CAngleOffsetDlg::kResult), T(20301));
        dlg.Command(CAngleOffsetDlg::kMeasureDirection);
      },
      [&](CMeasureDialog& dlg) {  // the object's direction arrived
        EXPECT_EQ(d().m_cells[1][1], host::FormatAngle(30.0));
        EXPECT_EQ(d().m_cells[3][1], CString(L"--"));
        EXPECT_EQ(d().m_bStoreEnabled, 0);
        dlg.Command(CAngleOffsetDlg::kMeasureDistance);
      },
      [&](CMeasureDialog& dlg) {  // the prism arrived: preview and store
        EXPECT_EQ(d().m_bStoreEnabled, 1);
        CString want;
        // The reduced point lies on the object's direction at 20 cos 30; the prism 10 m across.
        want.Format(T(20306).GetString(), host::FormatDistance(10.0).GetString());
        EXPECT_EQ(dlg.ItemText(CAngleOffsetDlg::kResult), want);
        dlg.Command(CAngleOffsetDlg::kStore);
        EXPECT_EQ(d().m_bStoreEnabled, 0);
        EXPECT_EQ(dlg.ItemText(CAngleOffsetDlg::kResult), T(20301));
        EXPECT_TRUE(CAngleOffsetDlg::IsEmptySlot(d().m_obs[0]));
        dlg.EndDialog(IDCANCEL);
      },
  };
  Run();
  bar.Bar().Core().Settings().angleOffset = 20;
  bar.PutInMode(5);
  EXPECT_EQ(mgr->StartMode(5), 1);
  EXPECT_EQ(bar.AngleOffsetKind(), 16);
  EXPECT_EQ(map.Message(), T(20303));
  TSObservation o = dir;
  EXPECT_EQ(mgr->MeasureInMode(5, o), 1);
  EXPECT_EQ(bar.AngleOffsetKind(), 20);
  EXPECT_EQ(map.Message(), T(20305));
  o = prism;
  EXPECT_EQ(mgr->MeasureInMode(5, o), 0);  // left with cancel after the store
  EXPECT_TRUE(bar.InPersistentMode());
  EXPECT_EQ(shown, 3u);
  ASSERT_EQ(points.Stored(), std::vector<CString>{L"100"});
  EXPECT_EQ(raw.lines.front(), L"OF 2006");
  TSC_STAT& st = *mgr->GetState();
  EXPECT_DOUBLE_EQ(st.OffsetHorizAngle, 30.0);
  EXPECT_DOUBLE_EQ(st.OffsetObs.SlopeDist, 20.0);
  EXPECT_NEAR(st.LastObs.SlopeDist, 20.0 * std::cos(30.0 * M_PI / 180.0), 1e-9);
  EXPECT_DOUBLE_EQ(st.LastObs.HorizAngle, 30.0);
}

TEST_F(OffsetDlgsTest, RemoteHeightPreviewRefusalsAndQuickMeasure) {
  CAngleOffsetDlg dlg(*mgr);
  struct Case {
    bool setup;
    double z1;
    int storeEnabled;
    bool preview;
  } cases[] = {
      {true, 80.0, 1, true},    // above the prism: a height is shown
      {false, 80.0, 1, false},  // no setup: the store follows the manager, no preview
      {true, 0.05, 0, false},   // straight up: no solution, not stored
  };
  for (const Case& c : cases) {
    if (c.setup) SetUpOn(L"1", L"2", 1.5);
    else mgr->CurrentSetup().Clear();
    dlg.Prepare(nullptr, 1, 1);
    dlg.m_nSlot = 0;
    TSObservation top{45.0, c.z1, kNull, 1.5}, prism{45.0, 90.0, 30.0, 1.5};
    dlg.Prepare(&top, 1, 0);
    dlg.m_nSlot = 1;
    dlg.Prepare(&prism, 1, 0);
    dlg.Refresh();
    EXPECT_EQ(dlg.m_bStoreEnabled, c.storeEnabled) << c.z1;
    if (c.preview) {
      CString want;
      // Same horizontal distance (30 m) at the object's zenith, above the prism's foot by its
      // target height (1.5).
      const double above = 30.0 / std::tan(c.z1 * M_PI / 180.0) + 1.5;
      want.Format(T(20307).GetString(), host::FormatDistance(above).GetString());
      EXPECT_EQ(dlg.m_strResult, want);
    } else {
      EXPECT_EQ(dlg.m_strResult, T(20301));
    }
  }
  // With quick measuring the chosen sighting starts at once.
  mgr->m_bQuickMeasureMode = 1;
  scripts = {[](CMeasureDialog& d) { d.Command(CAngleOffsetDlg::kMeasureDistance); }};
  Run();
  EXPECT_EQ(mgr->StartRemoteHeight(), 1);
  EXPECT_EQ(bar.RunPostedMeasures(), 1);
  EXPECT_EQ(map.Message(), T(20305));
}

TEST_F(OffsetDlgsTest, DistanceOffsetSignsSenseAndRecords) {
  SetUpOn(L"1", L"2", 1.5);
  scripts = {
      [](CMeasureDialog& d) {
        EXPECT_EQ(d.ItemText(CDistOffsetDlg::kHorizontalSign), T(20969));
        d.Type(CDistOffsetDlg::kLeftRight, L"-1.000");  // a magnitude: the sign comes from its button
        d.Command(CDistOffsetDlg::kVerticalSign);
        EXPECT_EQ(d.ItemText(CDistOffsetDlg::kVerticalSign), T(20972));
        d.Type(CDistOffsetDlg::kVertical, L"0.5");
        d.Command(IDOK);
      },
      [](CMeasureDialog& d) {  // reopened: values 0, the signs of last time
        EXPECT_EQ(d.ItemText(CDistOffsetDlg::kLeftRight), host::FormatDistance(0.0));
        EXPECT_EQ(d.ItemText(CDistOffsetDlg::kVerticalSign), T(20972));
        d.EndDialog(IDCANCEL);
      },
  };
  Run();
  const TSObservation measured{10.0, 90.0, 10.0, 1.5};
  TSObservation o = measured;
  ASSERT_EQ(mgr->DistanceOffsetShot(o), 1);
  EXPECT_NEAR(o.HorizAngle, 10.0 + std::asin(1.0 / std::sqrt(101.0)) * 180.0 / M_PI, 1e-9);  // 5.7106 degrees
  EXPECT_NEAR(hdist(&o), std::sqrt(101.0), 1e-9);
  EXPECT_NEAR(vdist(&o), -0.5, 1e-9);
  TSC_STAT& st = *mgr->GetState();
  EXPECT_DOUBLE_EQ(st.OffsetObs.SlopeDist, measured.SlopeDist);
  EXPECT_DOUBLE_EQ(st.OffsetLeftRight, 1.0);
  EXPECT_DOUBLE_EQ(st.OffsetVertDist, -0.5);
  EXPECT_DOUBLE_EQ(st.OffsetHorizDist, 0.0);
  // Cancelled: nothing taken, the state as it was.
  TSObservation again = measured;
  EXPECT_EQ(mgr->DistanceOffsetShot(again), 0);
  EXPECT_DOUBLE_EQ(again.HorizAngle, measured.HorizAngle);
  EXPECT_DOUBLE_EQ(st.OffsetVertDist, -0.5);
  EXPECT_EQ(shown, 2u);

  // Reversing the sense and flipping both horizontal signs gives the same offsets.
  struct Case {
    int hSign, lrSign, sense;
    double dH, dL;
  } cases[] = {{1, 1, 1, 2.0, 1.0}, {0, 0, 0, 2.0, 1.0}, {0, 1, 1, -2.0, 1.0}, {1, 1, 0, -2.0, -1.0}};
  for (const Case& c : cases) {
    CDistOffsetDlg dlg;
    dlg.m_dHorizontal = 2.0, dlg.m_dLeftRight = 1.0, dlg.m_dVertical = 0.0;
    dlg.m_nHorizontalSign = c.hSign, dlg.m_nLeftRightSign = c.lrSign, dlg.m_nSense = c.sense;
    dlg.ApplySigns();
    EXPECT_DOUBLE_EQ(dlg.m_dHorizontal, c.dH);
    EXPECT_DOUBLE_EQ(dlg.m_dLeftRight, c.dL);
  }
}

}  // namespace
