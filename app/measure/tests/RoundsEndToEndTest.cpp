// Multi-set rounds end to end on the robotic instrument simulator: a Robotic total station on a
// pseudo-terminal, set up on a job point; the first reading of each target is aimed by hand,
// the auto turn brings the telescope to the other face of the backsight and of each foresight
// (the simulator's telescope follows the turn commands and measures the target it points at),
// the search mode is substituted while the rounds run and put back after; the means are
// stored as job points and the rounds written as read.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/measure/MultiSetDlgs.h"
#include "app/measure/tests/RoboticRun.h"
#include "platform/framework/Controls.h"

using namespace mt;

namespace {

constexpr double kHi = 1.5, kTh = 1.8;

Sight SightOf(const Xyz& s, const Xyz& p) { return mt::SightOf(s, p, kHi, kTh); }

class RoundsEndToEnd : public RoboticRun {
 protected:
  TSObservation Measure() { return RoboticRun::Measure(kTh); }
  // The station set up on 1 with the backsight 2 measured on face 1.
  void SetUpOnBacksight(const Sight& bs) {
    sim_.Aim(bs.hz, bs.zenith, bs.slope);
    const TSObservation bsObs = Measure();
    SetUpOn(L"1", L"2", kHi, bsObs.HorizAngle, 0.0);
    mgr->CurrentSetup().m_backsightObs = bsObs;
  }
  // The rounds started on the current setup: the foresights added, auto turn ticked (the search
  // mode is substituted), the first foresight picked.
  CMultiSetListDlg* StartRounds(std::vector<const wchar_t*> foresights) {
    Drive();
    prompts.answers = {1};  // rounds on the current setup
    steps.push_back([foresights](CMeasureDialog& d) {
      for (const wchar_t* name : foresights) {
        d.Type(CMultiSetListDlg::kName, name);
        d.Command(CMultiSetListDlg::kAdd);
      }
      static_cast<CButton*>(d.GetDlgItem(CMultiSetListDlg::kAutoTurn))->SetCheck(BST_CHECKED);
      d.Command(CMultiSetListDlg::kAutoTurn);
      static_cast<CMultiSetListDlg&>(d).SelectRow(2);
      d.Command(IDOK);
    });
    mgr->StartMode(3);
    return mgr->GetMultiSetListDlg();
  }
  // The list step: pick a row (under the header: the backsight, then the foresights) and go
  // measuring it.
  void Next(int row) {
    steps.push_back([row](CMeasureDialog& d) {
      static_cast<CMultiSetListDlg&>(d).SelectRow(row);
      d.Command(IDOK);
    });
  }
};

TEST_F(RoundsEndToEnd, BacksightAndTwoForesightsOnBothFacesWithAutoTurn) {
  const Xyz station{1000.0, 1000.0, 100.0}, backsight{1100.0, 1000.0, 101.0};
  const Xyz fore[2] = {{1050.0, 1030.0, 99.2}, {980.0, 960.0, 102.7}};
  points.Add(L"1", station.n, station.e, station.z);
  points.Add(L"2", backsight.n, backsight.e, backsight.z);
  const Sight bs = SightOf(station, backsight), f0 = SightOf(station, fore[0]), f1 = SightOf(station, fore[1]);
  for (const Sight& t : {bs, f0, f1}) sim_.PlaceTarget(t.hz, t.zenith, t.slope);

  ASSERT_EQ(t2().Connect(), 1) << t2().LastErrorText() << Requests();
  SetSearchMode(4096);
  ASSERT_EQ(instrument::CanTurn(), 1);

  SetUpOnBacksight(bs);
  CMultiSetListDlg* list = StartRounds({L"100", L"101"});
  ASSERT_EQ(list->Targets().size(), 3u);
  EXPECT_EQ(t2().CurrentProfile().search.mode, 32);
  EXPECT_EQ(prompts.Messages().back(), T(23219));

  // Face 1 of each foresight aimed by hand.
  Next(3);
  sim_.Aim(f0.hz, f0.zenith, f0.slope);
  TSObservation o = Measure();
  mgr->MeasureInMode(3, o);
  Next(1);  // the backsight next: turned to its face 2
  sim_.Aim(f1.hz, f1.zenith, f1.slope);
  o = Measure();
  mgr->MeasureInMode(3, o);
  auto expectPointing = [&](const Sight& t, const char* what) {
    const auto p = sim_.Pointed();
    EXPECT_NEAR(std::remainder(p.hz - (t.hz + 180.0), 360.0), 0.0, 1.0 / 3600) << what;
    EXPECT_NEAR(p.zenith, 360.0 - t.zenith, 1.0 / 3600) << what;
  };
  expectPointing(bs, "backsight");

  // Face 2: every turn lands on the target, whose distance the simulator measures.
  const Sight* faces2[3] = {&bs, &f0, &f1};
  const int nextRows[3] = {2, 3, 1};
  for (int i = 0; i < 3; ++i) {
    Next(nextRows[i]);
    o = Measure();
    EXPECT_NEAR(o.SlopeDist, faces2[i]->slope, 1e-3) << i;
    mgr->MeasureInMode(3, o);
    if (i < 2) expectPointing(*faces2[i + 1], i == 0 ? "100" : "101");
  }
  for (const auto& t : list->Targets()) {
    EXPECT_EQ(t->face1, 1) << t->name.GetString();
    EXPECT_EQ(t->face2, 1) << t->name.GetString();
  }

  // The rounds of each foresight: the mean stored where the target is, the rounds as read. The
  // spreads are within the profile's tolerance of 1": the instrument asks nothing.
  t2().SetTolerance(1.0, 4);
  for (int i = 0; i < 2; ++i) {
    structMultiSetListRec* target = list->Targets()[static_cast<size_t>(i) + 1].get();
    CMultiSetObsDlg rounds(*mgr);
    rounds.SetTargets(target, list->Backsight());
    rounds.Refresh();
    EXPECT_LT(target->sigmaHz, 1.0 / 3600);
    const size_t asked = prompts.Questions().size();
    rounds.OnOK();
    EXPECT_EQ(prompts.Questions().size(), asked) << i;
    ASSERT_TRUE(target->stored) << i;
    CgPoint* p = points.Lookup(target->name);
    ASSERT_NE(p, nullptr) << i;
    EXPECT_NEAR(p->getNorthing(), fore[i].n, 0.003) << i;
    EXPECT_NEAR(p->getEasting(), fore[i].e, 0.003) << i;
    EXPECT_NEAR(p->getElevation(), fore[i].z, 0.003) << i;
  }
  int rb = 0, rf = 0;
  for (const auto& l : raw.lines) {
    rb += l.rfind(L"RB ", 0) == 0 ? 1 : 0;
    rf += l.rfind(L"RF ", 0) == 0 ? 1 : 0;
  }
  EXPECT_EQ(rf, 4);  // each foresight's two faces as read (face 2 beyond 180 in zenith)
  EXPECT_EQ(rb, 4);  // the backsight's two faces with each stored foresight

  // Leaving the list puts the search mode back.
  steps.clear();
  steps.push_back([](CMeasureDialog& d) { d.Command(IDCANCEL); });
  mgr->MultiSet(3);
  EXPECT_EQ(t2().CurrentProfile().search.mode, 4096);
  EXPECT_EQ(prompts.Messages().back(), T(23218));
}

}  // namespace

namespace {

// The servo lands off the prism after the auto turn; the search the surveyor then starts runs in
// the mode put in for the rounds (32), a window search of the instrument itself, and finds the
// prism (the instrument's own mode 4096 would need a radio on a second port, which it lacks).
TEST_F(RoundsEndToEnd, SearchAfterTheAutoTurnFindsThePrismInTheRoundsMode) {
  const Xyz station{1000.0, 1000.0, 100.0}, backsight{1100.0, 1000.0, 101.0}, fore{1050.0, 1030.0, 99.2};
  points.Add(L"1", station.n, station.e, station.z);
  points.Add(L"2", backsight.n, backsight.e, backsight.z);
  const Sight bs = SightOf(station, backsight), f = SightOf(station, fore);
  for (const Sight& t : {bs, f}) sim_.PlaceTarget(t.hz, t.zenith, t.slope);
  sim_.SetTurnError(0.04, 0.03);
  ASSERT_EQ(t2().Connect(), 1) << t2().LastErrorText() << Requests();
  SetSearchMode(4096);
  SetUpOnBacksight(bs);
  CMultiSetListDlg* list = StartRounds({L"100"});
  sim_.Aim(f.hz, f.zenith, f.slope);
  TSObservation o = Measure();
  Next(2);  // 100 again: the auto turn to its face 2
  mgr->MeasureInMode(3, o);
  const auto off = sim_.Pointed();
  EXPECT_GT(std::fabs(std::remainder(off.hz - (f.hz + 180.0), 360.0)), 0.03);

  instrument::SearchPrism();  // the instrument bar's search key
  EXPECT_EQ(sim_.Searches(), 1);
  EXPECT_TRUE(sim_.Locked());
  const auto on = sim_.Pointed();
  EXPECT_NEAR(std::remainder(on.hz - (f.hz + 180.0), 360.0), 0.0, 1.0 / 3600);
  EXPECT_NEAR(on.zenith, 360.0 - f.zenith, 1.0 / 3600);
  o = Measure();
  EXPECT_NEAR(o.SlopeDist, f.slope, 1e-3);
  steps.clear();
  steps.push_back([](CMeasureDialog& d) { d.Command(IDCANCEL); });
  prompts.answers = {1};  // leave with the foresight unstored
  mgr->MeasureInMode(3, o);
  EXPECT_EQ(list->Targets()[1]->face2, 1);
  EXPECT_EQ(t2().CurrentProfile().search.mode, 4096);
}

}  // namespace
