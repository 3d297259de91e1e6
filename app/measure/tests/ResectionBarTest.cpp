// The resection work flow on the doubles and the program's map: the bar's target, observations, sketch, map pick,
// accept and close; the observation list driven in its own modal loop.
#include <gtest/gtest.h>

#include <cmath>

#include "app/measure/ResectionBar.h"
#include "app/measure/tests/MainFrameHarness.h"
#include "app/measure/tests/MeasureDoubles.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "platform/grid/GridCtrl.h"

using namespace mt;

namespace {

// Exact readings from a station (orientation 40 degrees) to a point, with or without distance.
TSObservation Shot(double se, double sn, double sz, double hi, CgPoint* p, bool withDistance, double ht = 1.5) {
  const double e = p->getEasting(), n = p->getNorthing(), z = p->getElevation();
  const double hd = std::hypot(e - se, n - sn), dz = (z + ht) - (sz + hi);
  const double az = std::atan2(e - se, n - sn) * 180.0 / M_PI;
  const double hz = std::fmod(az - 40.0 + 720.0, 360.0);
  return {hz, std::atan2(hd, dz) * 180.0 / M_PI, withDistance ? std::hypot(hd, dz) : kNull, ht};
}

class ResectionBarTest : public MeasureTest {
 protected:
  void SetUp() override {
    TestApp().GetSurveyUtility().SetLengthUnit(1, 0);
    TestApp().GetSurveyUtility().m_nAngleUnit = 6;
    MeasureTest::SetUp();
    ASSERT_TRUE(frame.Start());
    for (const auto& k : known) points.Add(k.name, k.n, k.e, k.z);
    bar = std::make_unique<CResectionToolbar>(*mgr);
    mgr->SetResectionBar(bar.get());
  }
  void TearDown() override {
    CMeasureDialog::SetScript(nullptr);
    bar.reset();
    frame.Stop();
    MeasureTest::TearDown();
  }
  // Names the point and measures it (through the manager, as the instrument bar hands it).
  int Measure(const wchar_t* name, bool withDistance) {
    bar->SetPointText(name);
    TSObservation o = Shot(se, sn, sz, hi, points.Lookup(name), withDistance);
    return mgr->MeasureInMode(4, o);
  }
  struct K {
    const wchar_t* name;
    double n, e, z;
  } known[4] = {
      {L"11", 3080, 2050, 22.5}, {L"12", 3010, 1900, 19.0}, {L"13", 2920, 1950, 21.0}, {L"14", 2950, 2100, 18.0}};
  const double se = 2000.0, sn = 3000.0, sz = 20.0, hi = 1.45;
  MainFrameHarness frame;
  std::unique_ptr<CResectionToolbar> bar;
};

TEST_F(ResectionBarTest, TargetObservationsSketchAndAccept) {
  ASSERT_EQ(mgr->StartMode(4), 1);
  EXPECT_EQ(frame.ResectionSwitches(), std::vector<int>{1});
  EXPECT_EQ(frame->GetUIMode(), 26);
  bar->InitControls();
  bar->SetHeightText(L"1.45");
  EXPECT_DOUBLE_EQ(bar->Resection().instrumentHeight, hi);
  // An unknown name leaves no target: the measurement is not taken.
  bar->SetPointText(L"99");
  EXPECT_FALSE(bar->HasTarget());
  TSObservation o{10.0, 90.0, 50.0, 1.5};
  EXPECT_EQ(mgr->MeasureInMode(4, o), 0);
  // A target is marked at once, without contrast.
  bar->SetPointText(L"11");
  ASSERT_TRUE(bar->HasTarget());
  ASSERT_EQ(bar->m_lastSketch.markers.size(), 1u);
  EXPECT_EQ(bar->m_lastSketch.markers[0].colour, 1);
  EXPECT_EQ(bar->m_lastSketch.markers[0].contrastSize, 0.0);
  EXPECT_EQ(Measure(L"11", true), 1);
  EXPECT_FALSE(bar->HasTarget());
  EXPECT_TRUE(bar->m_strPoint.IsEmpty());
  // One observation: not solved, red, the used point marked with its contrast marker.
  EXPECT_FALSE(bar->Resection().m_solved);
  EXPECT_EQ(bar->m_resultColour, RGB(255, 0, 0));
  ASSERT_EQ(bar->m_lastSketch.markers.size(), 1u);
  EXPECT_EQ(bar->m_lastSketch.markers[0].colour, 5);
  EXPECT_EQ(bar->m_lastSketch.markers[0].contrastSize, 3.0);
  // The first observation is the backsight; the point 11 twice gives one ray.
  EXPECT_EQ(Measure(L"12", true), 1);
  EXPECT_EQ(Measure(L"13", true), 1);
  EXPECT_EQ(Measure(L"11", false), 1);
  ASSERT_TRUE(bar->Resection().m_solved);
  EXPECT_EQ(bar->m_resultColour, RGB(0, 128, 0));
  EXPECT_EQ(bar->m_strResult, bar->Resection().GetMessage());
  // The map's prompt names the points observed, the one observed twice counted.
  EXPECT_EQ(map.Message(), L"Observed: 11 (2\u00D7), 12, 13. " + T(15069));
  EXPECT_EQ(bar->Resection().GetBacksight()->name, CString(L"11"));
  ASSERT_EQ(bar->m_lastSketch.symbols.size(), 1u);
  EXPECT_EQ(bar->m_lastSketch.symbols[0].symbol, 2866);
  EXPECT_NEAR(bar->m_lastSketch.symbols[0].at.E, se, 1e-3);
  ASSERT_EQ(bar->m_lastSketch.lines.size(), 3u);
  for (const auto& l : bar->m_lastSketch.lines) EXPECT_STREQ(l.pattern, "----");
  EXPECT_EQ(map.SketchLinePatterns("resection"), std::vector<std::string>(3, "----")) << "as the map shows it";
  // A point used only for the elevation is drawn dashed.
  bar->Resection().GetFirst();
  bar->Resection().GetNext()->useHorizontal = 0;
  bar->Refresh();
  ASSERT_TRUE(bar->Resection().m_solved);
  EXPECT_STREQ(bar->m_lastSketch.lines[1].pattern, "- - ");
  // Accept: the station stored, the records written, the setup on the backsight, the tool off.
  mgr->SetNextPointIdStr(L"500", 0);
  MeasureTest::bar.PutInMode(4);  // measuring the resection
  bar->OnAccept();
  CgPoint* st = points.Lookup(L"500");
  ASSERT_TRUE(st);
  EXPECT_NEAR(st->getEasting(), se, 0.002);
  EXPECT_NEAR(st->getNorthing(), sn, 0.002);
  EXPECT_NEAR(st->getElevation(), sz, 0.002);
  ASSERT_FALSE(raw.lines.empty());
  EXPECT_EQ(raw.lines.front(), L"--" + std::wstring(T(24154).GetString()));
  EXPECT_EQ(raw.lines.back(), L"SP 500");
  EXPECT_EQ(raw.Count(L"SP 11"), 1);
  EXPECT_EQ(raw.Count(L"RS 11"), 2);
  EXPECT_EQ(mgr->seen.m_nCircleMode, 2);
  EXPECT_EQ(mgr->seen.m_orientate.m_pBacksight, points.Lookup(L"11"));
  ASSERT_FALSE(frame.ResectionSwitches().empty());
  EXPECT_EQ(frame.ResectionSwitches().back(), 0);
  EXPECT_NE(frame->GetUIMode(), 26);
  EXPECT_EQ(this->bar.get()->IsActive(), 0);
  EXPECT_TRUE(bar->m_lastSketch.lines.empty());
  EXPECT_LE(map.SketchItems("resection"), 0) << "the map's sketch cleared";
  EXPECT_TRUE(MeasureTest::bar.InPersistentMode());  // the instrument bar back in its mode
}

TEST_F(ResectionBarTest, PickCancelledAcceptCloseAndReopen) {
  bar->InitControls();
  bar->SetHeightText(L"1.45");
  // Focus in the point field listens to map picks; a pick names the target.
  bar->OnPointFocus();
  EXPECT_EQ(frame->GetPickListener(), static_cast<Object*>(bar.get()));
  EXPECT_EQ(frame->GetPickMode(), 2) << "points";
  EXPECT_EQ(map.Message(), T(15069));
  frame->SendPickToRequester(nullptr, 0);  // no item: ignored
  EXPECT_FALSE(bar->HasTarget());
  EXPECT_EQ(frame->GetPickListener(), static_cast<Object*>(bar.get())) << "still listening";
  frame->SendPickToRequester(points.Lookup(L"13"), 0);
  EXPECT_TRUE(bar->HasTarget());
  EXPECT_EQ(bar->m_strPoint, CString(L"13"));
  // The map tool ended: no pick request, no message.
  EXPECT_TRUE(MapHarness::NoPickRequest(frame.operator->()));
  EXPECT_TRUE(map.Message().IsEmpty());
  for (const wchar_t* n : {L"13", L"14", L"12"}) Measure(n, true);
  ASSERT_TRUE(bar->Resection().m_solved);
  // Without a backsight flag the accept stores and writes, with no setup.
  bar->Resection().ClearBacksightFlags();
  mgr->SetNextPointIdStr(L"600", 0);
  points.dialogAnswer = 2;  // the store dialog cancelled: nothing written, the bar stays
  bar->OnAccept();
  EXPECT_TRUE(raw.lines.empty());
  EXPECT_EQ(bar->IsActive(), 1);
  points.dialogAnswer = 1;
  bar->OnAccept();
  EXPECT_TRUE(points.Lookup(L"600"));
  EXPECT_EQ(raw.lines.back(), L"SP 600");
  EXPECT_EQ(mgr->seen.m_nCircleMode, SetupRecord().m_nCircleMode);  // no result dialog seen
  // Close and open again: a new list, the instrument height kept.
  bar->OnClose();
  EXPECT_EQ(bar->IsActive(), 0);
  bar->InitControls();
  EXPECT_EQ(bar->Resection().GetCount(), 0);
  EXPECT_DOUBLE_EQ(bar->Resection().instrumentHeight, hi);
}

TEST_F(ResectionBarTest, ListShowsResidualsAndItsCheckCellsResolve) {
  bar->InitControls();
  bar->SetHeightText(L"1.45");
  for (const wchar_t* n : {L"11", L"12", L"13", L"14"}) Measure(n, true);
  CResection& r = bar->Resection();
  ASSERT_TRUE(r.m_solved);
  struct Seen {
    CString status, name1, angle1, angle2, dist1, bs1, bs2, h1;
  } before, after;
  auto read = [](CResectionDlg& d, Seen& s) {
    CGridCtrl& g = d.Grid();
    s.status = d.m_strStatus;
    s.name1 = g.GetItemText(1, 0);
    s.bs1 = g.GetItemText(1, 1);
    s.bs2 = g.GetItemText(2, 1);
    s.h1 = g.GetItemText(1, 2);
    s.angle1 = g.GetItemText(1, 4);
    s.angle2 = g.GetItemText(2, 4);
    s.dist1 = g.GetItemText(1, 5);
  };
  CMeasureDialog::SetScript([&](CMeasureDialog& d) {
    auto& dlg = static_cast<CResectionDlg&>(d);
    read(dlg, before);
    dlg.ClickCell(2, CResectionDlg::kColBacksight);   // the backsight moves to row 2
    dlg.ClickCell(1, CResectionDlg::kColHorizontal);  // row 1 leaves the position
    read(dlg, after);
    dlg.EndDialog(IDCANCEL);
  });
  bar->OnList();
  EXPECT_EQ(before.status.Find(T(15067)), 0);
  EXPECT_EQ(before.name1, CString(L"11"));
  EXPECT_EQ(before.bs1, CString(L"[x]"));
  EXPECT_EQ(before.bs2, CString(L"[ ]"));
  EXPECT_TRUE(before.angle1.IsEmpty());  // the reference direction has none
  EXPECT_FALSE(before.angle2.IsEmpty());
  EXPECT_FALSE(before.dist1.IsEmpty());
  EXPECT_EQ(after.bs1, CString(L"[ ]"));
  EXPECT_EQ(after.bs2, CString(L"[x]"));
  EXPECT_EQ(after.h1, CString(L"[ ]"));
  EXPECT_FALSE(after.angle1.IsEmpty());  // row 2 is the reference now, row 1 gets a residual
  EXPECT_EQ(r.GetBacksight()->name, CString(L"12"));
  EXPECT_EQ(r.GetFirst()->useHorizontal, 0);
  // Back in the bar the change holds: the first point's ray is dashed.
  EXPECT_STREQ(bar->m_lastSketch.lines[0].pattern, "- - ");
}

}  // namespace
