// The alignment stake-out screen on a road with cross sections: the fresh start and the return
// after navigation, the controls a source allows, the two stake buttons and what they hand the
// stake bar, the refusal without a stake point, the section view's zoom and refit, the map
// graphics, and the portrait bottom row.

#include <algorithm>
#include <cmath>

#include "app/jobdata/CrossSectsLQ.h"
#include "app/jobdata/GeometryLQ.h"
#include "app/jobdata/ModelCollectionsLQ.h"
#include "app/jobdata/SurfaceLQ.h"
#include "app/mapview/NDCControl.h"
#include "app/stakeout/AlignStakeDlg.h"
#include "app/measure/tests/MainFrameHarness.h"
#include "app/stakeout/tests/RoadSections.h"
#include "app/stakeout/tests/StakeTestSupport.h"
#include "surface/api/kv.h"
#include "tools/model/PntList2D.h"

using namespace stakeout_test;

namespace {

class AlignStakeDlgTest : public StakeTest {
 protected:
  void SetUp() override {
    StakeTest::SetUp();
    TestApp().GetSurveyUtility().m_nLengthUnit = 1;
    TestApp().GetSurveyUtility().m_nLengthPrecision = 3;
    TestApp().SetInstType(4);
    ASSERT_TRUE(inst.ConnectReceiver());
    station.setup = 1;
  }
  // A road due north, 200 long, with sections at 100 and 120 under "Design (top)".
  AlignmentLQ* Road() {
    AlignmentLQ* a = Lines({P(0, 0), P(0, 200)});
    stakeout_test::AddDesignSections(
        a, {{100.0, L"-5 20 -3.5 20.5 0 21 3.5 20.5 5 19"}, {120.0, L"-5 10 -3.5 10.5 0 11 3.5 10.5 5 9"}});
    return a;
  }
};

}  // namespace

TEST_F(AlignStakeDlgTest, FreshStartAndTheReturnAfterNavigation) {
  AlignmentLQ* a = Road();
  ASSERT_EQ(mgr->OpenAlignStakeScreen(a, 1), 1);
  CAlignStakeDlg* dlg = mgr->AlignStakeScreen();
  AlignStakeCalc& c = dlg->Calc();
  EXPECT_DOUBLE_EQ(c.station, 100.0);
  EXPECT_EQ(c.sectionPoint, 0);  // the first point: -5 at 20
  EXPECT_NEAR(c.designElev, 20.0, 1e-9);
  EXPECT_FALSE(dlg->GetDlgItem(CAlignStakeDlg::kInterval)->IsWindowEnabled());
  EXPECT_TRUE(dlg->GetDlgItem(CAlignStakeDlg::kView)->IsWindowVisible());

  // A typed offset of -3.5 with an extra offset of 1.0 stakes at -4.5 (on the left).
  dlg->SetDlgItemText(CAlignStakeDlg::kSectionOffset, L"-3.5");
  dlg->SendMessage(WM_COMMAND, MAKEWPARAM(CAlignStakeDlg::kSectionOffset, EN_KILLFOCUS), 0);
  dlg->SetDlgItemText(CAlignStakeDlg::kExtraOffset, L"1.0");
  dlg->SendMessage(WM_COMMAND, MAKEWPARAM(CAlignStakeDlg::kExtraOffset, EN_KILLFOCUS), 0);
  EXPECT_DOUBLE_EQ(c.SignedStakeOffset(), -4.5);
  CString side;
  dlg->GetDlgItemText(CAlignStakeDlg::kSide, side);
  EXPECT_EQ(side, Caption(20244));
  // The stake point: the bar starts on the alignment, the screen hides, the map graphics go.
  dlg->SendMessage(WM_COMMAND, MAKEWPARAM(CAlignStakeDlg::kStakePoint, BN_CLICKED), 0);
  EXPECT_FALSE(dlg->IsWindowVisible());
  ASSERT_TRUE(Bar().IsActive());
  EXPECT_NEAR(Bar().Nav().target.E, -4.5, 1e-9);
  EXPECT_NEAR(Bar().Nav().target.N, 100.0, 1e-9);
  EXPECT_DOUBLE_EQ(Bar().Nav().designOffset, -4.5);
  EXPECT_EQ(Bar().Nav().alignStake.slopeStaking, 0);

  // Back after navigation (mode 0): the remembered station and offsets, on the left.
  ASSERT_EQ(mgr->OpenAlignStakeScreen(a, 0), 1);
  dlg = mgr->AlignStakeScreen();
  EXPECT_DOUBLE_EQ(dlg->Calc().station, 100.0);
  EXPECT_DOUBLE_EQ(dlg->Calc().extraOffset, 1.0);
  EXPECT_DOUBLE_EQ(dlg->Calc().stakeOffset, 4.5);
  EXPECT_EQ(dlg->Calc().side, -1.0);

  // A slope stake ignores the extra offset: the section point is the target and the hinge.
  dlg->SendMessage(WM_COMMAND, MAKEWPARAM(CAlignStakeDlg::kSlopeStake, BN_CLICKED), 0);
  EXPECT_DOUBLE_EQ(dlg->Calc().stakeOffset, dlg->Calc().sectionOffset);
  EXPECT_EQ(Bar().Nav().alignStake.slopeStaking, 1);
  EXPECT_NEAR(Bar().Nav().hinge.E, -3.5, 1e-9);
  EXPECT_NEAR(Bar().Nav().hinge.Z, 20.5, 1e-9);
  // On the left too the offset stake that may follow lies the section offset beyond the catch
  // point, and heights above the centre line are taken against the section at offset 0.
  EXPECT_DOUBLE_EQ(Bar().Nav().alignStake.offsetStake, 3.5);
  EXPECT_NEAR(Bar().Nav().alignStake.hingeElevation, 21.0, 1e-9);
}

TEST_F(AlignStakeDlgTest, NoStakePointRefusesAndKeepsTheScreen) {
  AlignmentLQ* a = Road();
  a->useSections = 0;           // profile-less, template-less: no section data
  a->coordGeoms().DeleteAll();  // and no geometry: no point can be placed
  mgr->OpenAlignStakeScreen(a, 1);
  CAlignStakeDlg* dlg = mgr->AlignStakeScreen();
  EXPECT_FALSE(dlg->GetDlgItem(CAlignStakeDlg::kView)->IsWindowVisible());
  dlg->SetDlgItemText(CAlignStakeDlg::kStation, L"50");
  dlg->SendMessage(WM_COMMAND, MAKEWPARAM(CAlignStakeDlg::kStation, EN_KILLFOCUS), 0);
  CString design;
  dlg->GetDlgItemText(CAlignStakeDlg::kDesignElev, design);
  EXPECT_TRUE(design.IsEmpty());
  dlg->SendMessage(WM_COMMAND, MAKEWPARAM(CAlignStakeDlg::kStakePoint, BN_CLICKED), 0);
  EXPECT_TRUE(dlg->IsWindowVisible());
  EXPECT_FALSE(Bar().IsActive());
  EXPECT_EQ(Messages(), std::vector<CString>{Caption(20261) + a->getName() + L"|" + Caption(20940)});
  // Without a station set-up nothing happens at all.
  station.setup = 0;
  dlg->OnStakePoint();
  EXPECT_EQ(Messages().size(), 1u);
}

// The map key: the main frame's map with its return bar, which brings the screen back.
TEST_F(AlignStakeDlgTest, TheMapKeyShowsTheMapWithTheScreenToReturnTo) {
  MainFrameHarness frame;
  ASSERT_TRUE(frame.Start());
  ASSERT_EQ(mgr->OpenAlignStakeScreen(Road(), 1), 1);
  CAlignStakeDlg* dlg = mgr->AlignStakeScreen();
  dlg->SendMessage(WM_COMMAND, MAKEWPARAM(CAlignStakeDlg::kMap, BN_CLICKED), 0);
  EXPECT_FALSE(dlg->IsWindowVisible());
  EXPECT_EQ(frame.MapViewCaller(), dlg);
  mgr->FreeDialogs();
  frame.Stop();
}

TEST_F(AlignStakeDlgTest, SectionViewZoomMapGraphicsAndLayout) {
  RealMap real;
  AlignmentLQ* a = Road();
  mgr->OpenAlignStakeScreen(a, 1);
  CAlignStakeDlg* dlg = mgr->AlignStakeScreen();
  EXPECT_TRUE(CAlignStakeDlg::FittedOnce());
  EXPECT_DOUBLE_EQ(dlg->ViewExtents()[0], -5.0);
  EXPECT_DOUBLE_EQ(dlg->ViewExtents()[1], 5.0);
  EXPECT_DOUBLE_EQ(dlg->ViewExtents()[2], 19.0);
  EXPECT_DOUBLE_EQ(dlg->ViewExtents()[3], 21.0);
  // The section line (83) and the stake line (84), with two markers in set 9.
  EXPECT_GT(real.ConstructionItems(83), 0);
  EXPECT_GT(real.ConstructionItems(84), 0);
  EXPECT_EQ(real.Markers(9), 2);
  // Zoom is kept across stations and reset by the refit button.
  dlg->OnZoomIn();
  EXPECT_EQ(dlg->IsZoomed(), 1);
  dlg->OnNextStation();
  EXPECT_DOUBLE_EQ(dlg->Calc().station, 120.0);
  EXPECT_EQ(dlg->IsZoomed(), 1);
  dlg->OnResetZoom();
  EXPECT_EQ(dlg->IsZoomed(), 0);
  // Cancel removes the stake graphics.
  const PNT from = P(0, 0), to = P(0, 10);
  real.Model()->DrawConstructionLine(&from, &to, 0, 0, 1);
  ASSERT_GT(real.ConstructionItems(1), 0);
  dlg->OnCancel();
  for (int group : {1, 84, 83}) EXPECT_EQ(real.ConstructionItems(group), 0) << group;
  EXPECT_EQ(real.Markers(9), 0);
  // Portrait: the soft key in the bottom row has no caption.
  EXPECT_FALSE(dlg->IsLandscape());
  CString caption;
  dlg->GetKey(1)->GetWindowText(caption);
  EXPECT_TRUE(caption.IsEmpty());
}

// Surface mode: the design elevation comes from the current surface, the stake bar's cut/fill
// against the surface where the rod stands, and a plain point staked afterwards no longer
// measures against the surface. The surface is the plane z = 10 + 0.05 E + 0.01 N, so the
// triangulated surface interpolates it exactly.
TEST_F(AlignStakeDlgTest, SurfaceModeDesignAndCutFillComeFromTheCurrentSurface) {
  auto plane = [](double e, double n) { return 10.0 + 0.05 * e + 0.01 * n; };
  SurfacesLQ* group = new SurfacesLQ(&doc().surfaces());
  group->setName(L"Ground");
  doc().surfaces().SetAt(L"Ground", group);
  auto* ground = new SurfaceLQ(group);
  ground->setName(L"Ground Plane");
  ground->setSourceType(SurfaceLQ::kFromFile);
  group->surfaces().SetAt(L"Ground Plane", ground);
  ground->AddUserSurface();
  kvAddListStart(ground->getNameChar());
  for (int i = 0; i <= 10; ++i)
    for (int j = 0; j <= 20; ++j) kvAddListPnt(-50.0 + i * 10.0, j * 10.0, plane(-50.0 + i * 10.0, j * 10.0));
  kvAddListEnd();
  ground->setSurfaceLoaded(true);
  TestApp().m_pCurrentSurface = ground;  // the application's current surface

  AlignmentLQ* a = Road();
  a->useSections = 0;
  a->useSurface = 1;
  ASSERT_EQ(mgr->OpenAlignStakeScreen(a, 1), 1);
  CAlignStakeDlg* dlg = mgr->AlignStakeScreen();
  AlignStakeCalc& c = dlg->Calc();
  dlg->SetDlgItemText(CAlignStakeDlg::kStation, L"50");
  dlg->SendMessage(WM_COMMAND, MAKEWPARAM(CAlignStakeDlg::kStation, EN_KILLFOCUS), 0);
  dlg->SetDlgItemText(CAlignStakeDlg::kSectionOffset, L"3");
  dlg->SendMessage(WM_COMMAND, MAKEWPARAM(CAlignStakeDlg::kSectionOffset, EN_KILLFOCUS), 0);
  const double e = c.SignedStakeOffset();
  ASSERT_NEAR(std::fabs(e), 3.0, 1e-9);
  EXPECT_NEAR(c.designElev, plane(e, 50.0), 1e-6);

  dlg->SendMessage(WM_COMMAND, MAKEWPARAM(CAlignStakeDlg::kStakePoint, BN_CLICKED), 0);
  ASSERT_TRUE(Bar().IsActive());
  EXPECT_EQ(Bar().Nav().alignStake.surfaceCutFill, 1);
  Bar().GoLive();
  struct Case {
    double e, n, z;
    double cutFill;  // undefined off the surface
  } cases[] = {
      {2.0, 60.0, 15.0, 15.0 - plane(2.0, 60.0)},  // cut
      {-7.5, 12.5, 9.0, 9.0 - plane(-7.5, 12.5)},  // fill
      {80.0, 60.0, 15.0, kNullValue},              // off the surface
  };
  for (const Case& k : cases) {
    Bar().UpdateNavigation(k.n, k.e, k.z);
    if (IsDefinedValue(k.cutFill)) {
      EXPECT_NEAR(Bar().Nav().cutFill, k.cutFill, 1e-6) << k.e;
      EXPECT_NEAR(Bar().Nav().target.Z, plane(k.e, k.n), 1e-6) << k.e;
    } else {
      EXPECT_FALSE(IsDefinedValue(Bar().Nav().cutFill));
      EXPECT_FALSE(IsDefinedValue(Bar().Nav().target.Z));
    }
  }
  Bar().EndNavigation();

  // A plain point afterwards: its own elevation, not the surface's.
  const PNT target = Pt(5.0, 50.0, 30.0, L"P1");
  mgr->ActivateStakeBar(1, &target, nullptr, 0, 0, 0.0, 0.0);
  Bar().GoLive();
  Bar().UpdateNavigation(50.0, 5.0, 31.0);
  EXPECT_NEAR(Bar().Nav().cutFill, 1.0, 1e-9);
  EXPECT_NEAR(Bar().Nav().target.Z, 30.0, 1e-9);
  Bar().EndNavigation();
}
