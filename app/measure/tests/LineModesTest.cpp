// The line measure modes (line - angle offset, line - distance offset, two-line intersection,
// perpendicular point) through the survey manager, their dialogs driven in their own modal
// loops as a person's taps would drive them, on the doubles.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "app/measure/LineDlgs.h"
#include "app/measure/PlanarProjDlg.h"
#include "app/measure/tests/MainFrameHarness.h"
#include "app/measure/tests/MeasureDoubles.h"
#include "app/shell/tests/ShellTestSupport.h"

using namespace mt;

namespace {

constexpr double kRad = 3.14159265358979323846 / 180.0;

class LineModesTest : public MeasureTest {
 protected:
  void SetUp() override {
    TestApp().GetSurveyUtility().SetLengthUnit(1, 0);  // metres
    TestApp().GetSurveyUtility().m_nAngleUnit = 6;     // decimal degrees
    MeasureTest::SetUp();
    points.Add(L"1", 1000.0, 2000.0, 100.0);
    points.Add(L"2", 1100.0, 2000.0, 101.0);
    points.Add(L"3", 1020.0, 2004.0, 150.0);
    t2().SetTargetHeight(1.5, 4);
    mgr->SetNextPointIdStr(L"10", 1);
    // The picks go to the frame's select-point bar.
    frame.tools.makeBar = &MapHarness::MakeSelectPointBar;
    ASSERT_TRUE(frame.Start());
  }
  void TearDown() override {
    CMeasureDialog::SetScript(nullptr);
    frame.Stop();
    MeasureTest::TearDown();
  }
  // A tap on the job point in the map and the select-point bar's accept.
  void Pick(const wchar_t* name) { MapHarness::Pick(frame.operator->(), points.Lookup(name)); }
  bool PickRequested() { return MapHarness::PickRequested(frame.operator->()); }
  MainFrameHarness frame;
  // The station on 1 (N 1000, E 2000, Z 100, HI 1.5), circle zero north.
  void Station() { SetUpOn(L"1", L"2", 1.5, 0.0, 0.0); }
  // The sighting from the station to N, E, Z with target height hr.
  static TSObservation Sight(double n, double e, double z, double hr) {
    const double dn = n - 1000.0, de = e - 2000.0, dz = z + hr - 101.5;
    double az = std::atan2(de, dn) / kRad;
    if (az < 0) az += 360.0;
    const double hd = std::hypot(dn, de);
    return TSObservation{az, std::atan2(hd, dz) / kRad, std::hypot(hd, dz), hr};
  }
  // Every dialog shown runs the next step; a dialog shown after the last step is cancelled.
  std::vector<std::function<void(CMeasureDialog&)>> steps;
  size_t step = 0;
  void Script() {
    CMeasureDialog::SetScript([this](CMeasureDialog& d) {
      if (step < steps.size()) steps[step++](d);
      else d.Command(IDCANCEL);
    });
  }
  std::vector<std::wstring> Since(size_t from) const {
    return std::vector<std::wstring>(raw.lines.begin() + static_cast<long>(from), raw.lines.end());
  }
  const PNT* Stored(const wchar_t* name) {
    static PNT p;
    CgPoint* c = points.Lookup(name);
    if (!c) return nullptr;
    points.GetPnt(c, &p);
    return &p;
  }
};

// Measure the selected row: the left key.
void Measure(CMeasureDialog& d) { d.Command(IDOK); }
void Store(CMeasureDialog& d) { d.Command(CLineRowsDlg::kStore); }

// Line points on N 1010 at E 1990 (Z 100) and E 2010 (Z 101); the object due north of the
// station: the line meets the sight at E 2000 with the line's elevation there (between the
// points, where the old far/near rule was wrong).
TEST_F(LineModesTest, AngleOffsetStoresWhereTheSightMeetsTheLineWithItsNotes) {
  Station();
  const TSObservation r1 = Sight(1010, 1990, 100, 1.5), r2 = Sight(1010, 2010, 101, 0.5);
  const TSObservation object{0.0, 80.0, kNull, 0.0};
  steps = {Measure, Measure, Measure, [](CMeasureDialog& d) {
             EXPECT_TRUE(d.Key(2)->IsWindowEnabled());
             Store(d);
             d.Command(IDCANCEL);
           }};
  Script();
  // The map tells which row is measured next (the dialog clears the message as it opens).
  std::vector<CString> prompts;
  EXPECT_EQ(mgr->StartMode(12), 1);
  prompts.push_back(map.Message());
  const size_t from = raw.lines.size();
  TSObservation o = r1;
  EXPECT_EQ(mgr->MeasureInMode(12, o), 1);
  prompts.push_back(map.Message());
  o = r2;
  EXPECT_EQ(mgr->MeasureInMode(12, o), 1);
  prompts.push_back(map.Message());
  o = object;
  EXPECT_EQ(mgr->MeasureInMode(12, o), 0);  // the store closed nothing; the dialog was cancelled after it
  prompts.push_back(map.Message());
  ASSERT_TRUE(Stored(L"10"));
  EXPECT_NEAR(Stored(L"10")->N, 1010.0, 1e-6);
  EXPECT_NEAR(Stored(L"10")->E, 2000.0, 1e-6);
  EXPECT_NEAR(Stored(L"10")->Z, 100.5, 1e-6);
  const std::vector<std::wstring> expected = {
      L"--Line - angle offset",
      L"--HI1.500,HR1.500,AR315.0000,ZE90.0000,SD14.1421,--Pnt 1 of Line",
      L"--HI1.500,HR0.500,AR45.0000,ZE90.0000,SD14.1421,--Pnt 2 of Line",
      L"--HI1.500,HR0.000,AR0.0000,ZE80.0000,--Angle Offset",
      L"SP 10",
  };
  EXPECT_EQ(Since(from), expected);
  const std::vector<CString> expectedPrompts = {T(22676) + T(22677), T(22676) + T(22678), T(22676) + T(22679),
                                                CString()};
  EXPECT_EQ(prompts, expectedPrompts);
}

// The refusals keep the rows: a sight parallel to the line (a message), and no setup (the
// setup message) for both line offsets.
TEST_F(LineModesTest, StoreRefusalsKeepTheRows) {
  Station();
  CLineAngOffsetDlg& a = *mgr->LineAngOffsetDlg();
  a.Prepare(nullptr, 1);
  a.Refresh();
  for (const TSObservation& o :
       {Sight(1010, 1990, 100, 1.5), Sight(1010, 2010, 101, 0.5), TSObservation{90.0, 85.0, kNull, 0.0}}) {
    a.Prepare(&o, 0);
    a.Refresh();
  }
  ASSERT_TRUE(a.CanStore());
  EXPECT_EQ(a.OnStore(), 0);
  ASSERT_EQ(prompts.Messages().size(), 1u);
  EXPECT_TRUE(prompts.Messages()[0] == T(22681));
  EXPECT_EQ(a.CompleteCount(), 3);

  mgr->CurrentSetup().Clear();
  EXPECT_EQ(a.OnStore(), 0);
  EXPECT_TRUE(prompts.Messages().back() == T(25990));
  EXPECT_EQ(a.CompleteCount(), 3);
  EXPECT_TRUE(points.Stored().empty());
  EXPECT_TRUE(raw.lines.empty());
}

// Rows advance after each observation and wrap; a tap on a row measures it again.
TEST_F(LineModesTest, RowSelectionAdvancesWrapsAndFollowsATap) {
  Station();
  struct Case {
    CLineRowsDlg* dlg;
    int rows;
  } cases[] = {{mgr->LineAngOffsetDlg(), 3}, {mgr->LineDistOffsetDlg(), 2}, {mgr->LineIntersectDlg(), 4}};
  const TSObservation o = Sight(1010, 1990, 100, 1.5);
  for (const Case& c : cases) {
    CLineRowsDlg& d = *c.dlg;
    d.Prepare(nullptr, 1);
    d.Refresh();
    EXPECT_EQ(d.m_nCurrent, 0);
    for (int i = 0; i < c.rows; ++i) {
      d.Prepare(&o, 0);
      d.Refresh();
      EXPECT_EQ(d.m_nCurrent, (i + 1) % c.rows) << c.rows;
    }
    d.OnRowClick(2);  // row 2 measured again
    d.Prepare(&o, 0);
    d.Refresh();
    EXPECT_EQ(d.m_nCurrent, 2 % c.rows);
    // Shown again without a new observation: the selection stays.
    d.Prepare(nullptr, 0);
    d.Refresh();
    EXPECT_EQ(d.m_nCurrent, 2 % c.rows);
    // An observation without angles empties its row.
    const TSObservation none{kNull, kNull, 10.0, 0.0};
    d.Prepare(&none, 0);
    EXPECT_FALSE(d.IsComplete(d.m_nCurrent));
  }
}

// Along, square and height with their signs; the point goes to the instrument's right and
// away from it whichever line point is row 1.
TEST_F(LineModesTest, DistanceOffsetSignsFollowTheInstrumentsView) {
  Station();
  struct Case {
    bool swapped;
    double alongSign, squareSign, heightSign;
    double n, e, z;
  } cases[] = {
      {false, 1, 1, 1, 1012.0, 1995.0, 100.55},
      {true, 1, 1, 1, 1012.0, 2015.0, 101.55},
      {false, -1, -1, -1, 1008.0, 1985.0, 99.45},
  };
  int id = 10;
  for (const Case& c : cases) {
    CLineDistOffsetDlg& d = *mgr->LineDistOffsetDlg();
    d.Prepare(nullptr, 1);
    d.Refresh();
    TSObservation a = Sight(1010, 1990, 100, 1.5), b = Sight(1010, 2010, 101, 0.5);
    if (c.swapped) std::swap(a, b);
    d.Prepare(&a, 0), d.Refresh();
    d.Prepare(&b, 0), d.Refresh();
    d.m_dAlong = 5.0, d.m_dSquare = 2.0, d.m_dHeight = 0.3;
    d.m_dAlongSign = c.alongSign, d.m_dSquareSign = c.squareSign, d.m_dHeightSign = c.heightSign;
    const size_t from = raw.lines.size();
    ASSERT_EQ(d.OnStore(), 1);
    const CString name = std::to_wstring(id).c_str();
    ASSERT_TRUE(Stored(name));
    EXPECT_NEAR(Stored(name)->N, c.n, 1e-6) << c.swapped << c.alongSign;
    EXPECT_NEAR(Stored(name)->E, c.e, 1e-6) << c.swapped << c.alongSign;
    EXPECT_NEAR(Stored(name)->Z, c.z, 1e-6) << c.swapped << c.alongSign;
    const std::vector<std::wstring> lines = Since(from);
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], L"--Line - distance offset");
    EXPECT_NE(lines[1].find(L"--Pnt 1 of Line"), std::wstring::npos);
    wchar_t t[64];
    std::swprintf(t, 64, L"--Along the line %.4f", c.alongSign * 5.0);
    EXPECT_EQ(lines[3], t);
    std::swprintf(t, 64, L"--Square off the line %.4f", c.squareSign * 2.0);
    EXPECT_EQ(lines[4], t);
    std::swprintf(t, 64, L"--Height offset %.4f", c.heightSign * 0.3);
    EXPECT_EQ(lines[5], t);
    EXPECT_EQ(lines[6], L"SP " + std::wstring(name.GetString()));
    // The store clears the offsets and signs for the next point.
    EXPECT_EQ(d.m_dAlong, 0.0);
    EXPECT_EQ(d.m_dAlongSign, 1.0);
    EXPECT_EQ(d.CompleteCount(), 0);
    mgr->SetNextPointIdStr(std::to_wstring(++id).c_str(), 1);
  }
}

// The offsets typed and the signs tapped in the dialog itself.
TEST_F(LineModesTest, DistanceOffsetFieldsTakeMagnitudesAndSignButtonsToggle) {
  Station();
  steps = {[](CMeasureDialog& dlg) {
    auto& d = static_cast<CLineDistOffsetDlg&>(dlg);
    d.Type(CLineDistOffsetDlg::kAlong, L"-4.5");
    d.Command(CLineDistOffsetDlg::kAlongSign);
    d.Command(CLineDistOffsetDlg::kHeightSign);
    d.Command(CLineDistOffsetDlg::kHeightSign);
    EXPECT_EQ(d.m_dAlong, 4.5);
    EXPECT_EQ(d.m_dAlongSign, -1.0);
    EXPECT_EQ(d.m_dHeightSign, 1.0);
    EXPECT_TRUE(d.ItemText(CLineDistOffsetDlg::kAlongSign) == T(22818));
    EXPECT_FALSE(d.Key(2)->IsWindowEnabled());
    d.Command(IDCANCEL);
  }};
  Script();
  bar.PutInMode(13);  // chosen from the bar's menu
  EXPECT_EQ(mgr->StartMode(13), 0);
  EXPECT_EQ(step, 1u);
  EXPECT_TRUE(bar.InPersistentMode());
  // Cancel drops what was typed.
  EXPECT_EQ(mgr->LineDistOffsetDlg()->m_dAlong, 0.0);
}

// Two lines at right angles measured through the dialog: the corner with the mean of both
// lines' elevations, the four sightings as notes, and the rows ready for the next corner.
TEST_F(LineModesTest, TwoLineIntersectionThroughTheDialog) {
  Station();
  const TSObservation rows[4] = {Sight(1010, 2005, 100, 1.5), Sight(1010, 2010, 100, 1.5), Sight(1015, 2000, 101, 1.5),
                                 Sight(1020, 2000, 102, 1.5)};
  steps = {Measure, Measure, Measure, Measure, [](CMeasureDialog& d) {
             EXPECT_TRUE(d.Key(2)->IsWindowEnabled());
             Store(d);
             EXPECT_FALSE(d.Key(2)->IsWindowEnabled());
             d.Command(IDCANCEL);
           }};
  Script();
  EXPECT_EQ(mgr->StartMode(11), 1);
  const size_t from = raw.lines.size();
  // What the map shows after each measure: the construction lines and the measured points.
  std::vector<int> drawnLines, marked;
  for (int i = 0; i < 4; ++i) {
    TSObservation o = rows[i];
    mgr->MeasureInMode(11, o);
    drawnLines.push_back(map.ConstructionItems(0)), marked.push_back(map.Markers(1));
  }
  ASSERT_TRUE(Stored(L"10"));
  EXPECT_NEAR(Stored(L"10")->N, 1010.0, 1e-6);
  EXPECT_NEAR(Stored(L"10")->E, 2000.0, 1e-6);
  EXPECT_NEAR(Stored(L"10")->Z, 100.0, 1e-6);  // line 1 level at 100, line 2 at 100 there
  const std::vector<std::wstring> lines = Since(from);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], L"--Two-line intersection");
  EXPECT_NE(lines[2].find(L"--Pnt 2 of Line 1"), std::wstring::npos);
  EXPECT_NE(lines[3].find(L"--Pnt 1 of Line 2"), std::wstring::npos);
  EXPECT_EQ(lines[5], L"SP 10");
  EXPECT_EQ(mgr->LineIntersectDlg()->CompleteCount(), 0);
  EXPECT_EQ(drawnLines, (std::vector<int>{0, 1, 1, 0}));  // line 1 on the third measure, cleared by the store
  EXPECT_EQ(marked, (std::vector<int>{1, 2, 3, 0}));
}

// The third point from the job: the store key needs rows 1 and 2 only, the elevation comes
// from the line, and the job point is noted as an SP line; measuring row 3 replaces it.
TEST_F(LineModesTest, PerpendicularFromAJobPointAndTheStoreKeyRules) {
  Station();
  CLinePerpPntDlg& d = *mgr->LinePerpPntDlg();
  d.Prepare(nullptr, nullptr, 1);
  const TSObservation a = Sight(1010, 1990, 100, 1.5), b = Sight(1010, 2010, 101, 1.5);
  d.Prepare(&a, nullptr, 0);
  EXPECT_FALSE(d.CanStore());
  d.Prepare(&b, nullptr, 0);
  EXPECT_EQ(d.m_nCurrent, 2);
  EXPECT_FALSE(d.CanStore());  // two rows and no third point
  d.m_strName = L"3";
  d.OnPointNameKillFocus();
  EXPECT_TRUE(d.ThirdIsJobPoint());
  EXPECT_TRUE(d.CanStore());
  d.m_strName = L"nope";
  d.OnPointNameKillFocus();
  EXPECT_FALSE(d.CanStore());
  d.Prepare(nullptr, points.Lookup(L"3"), 0);
  d.Refresh();
  EXPECT_TRUE(d.m_strName == L"3");
  ASSERT_TRUE(d.CanStore());
  const size_t from = raw.lines.size();
  ASSERT_EQ(d.OnStore(), 1);
  ASSERT_TRUE(Stored(L"10"));
  EXPECT_NEAR(Stored(L"10")->N, 1010.0, 1e-6);
  EXPECT_NEAR(Stored(L"10")->E, 2004.0, 1e-6);
  EXPECT_NEAR(Stored(L"10")->Z, 100.7, 1e-6);
  const std::vector<std::wstring> lines = Since(from);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], L"--Perpendicular point");
  EXPECT_EQ(lines[1], L"--HI1.500,HR1.500,AR315.0000,ZE90.0000,SD14.1421,--Pnt 1 of Line");
  EXPECT_EQ(lines[3], L"--SP,PN3,N 1020.0000,E 2004.0000,EL150.0000,--Perpendicular from Pnt");
  EXPECT_EQ(lines[4], L"SP 10");

  // Measuring row 3 after a job point replaces it: the store then needs all three rows.
  d.Prepare(&a, nullptr, 0);
  d.Prepare(&b, nullptr, 0);
  d.Prepare(nullptr, points.Lookup(L"3"), 0);
  EXPECT_TRUE(d.CanStore());
  const TSObservation third = Sight(1020, 2004, 100, 1.5);
  d.Prepare(&third, nullptr, 0);
  d.Refresh();
  EXPECT_TRUE(d.m_strName.IsEmpty());
  EXPECT_TRUE(d.CanStore());
  EXPECT_EQ(d.m_nCurrent, 0);  // wrapped from row 3
}

// The pick button closes the dialog for the map's pick; the picked point comes back into the
// name field; a pick that brings nothing reopens the dialog unchanged.
TEST_F(LineModesTest, PerpendicularPickInTheMap) {
  Station();
  CString seen;
  steps = {[](CMeasureDialog& d) { d.Command(CLinePerpPntDlg::kPick); },
           [&seen](CMeasureDialog& d) {
             seen = d.ItemText(CLinePerpPntDlg::kPointName);
             d.Command(CLinePerpPntDlg::kPick);
           },
           [&seen](CMeasureDialog& d) {
             EXPECT_TRUE(d.ItemText(CLinePerpPntDlg::kPointName) == seen);
             d.Command(IDOK);
           }};
  Script();
  EXPECT_EQ(mgr->StartMode(14), 1);
  ASSERT_TRUE(PickRequested());
  EXPECT_TRUE(map.Message() == T(25983));
  Pick(L"3");
  EXPECT_TRUE(seen == L"3");
  ASSERT_TRUE(PickRequested()) << "the dialog's second pick";
  MapHarness::CancelPick();  // the pick ended without a point
  EXPECT_TRUE(MapHarness::NoPickRequest(frame.operator->()));
  EXPECT_EQ(step, 3u);
  EXPECT_EQ(bar.Mode(), 14);
  EXPECT_TRUE(mgr->LinePerpPntDlg()->ThirdIsJobPoint());
}

// The plane typed and picked; OK measures in mode 10 only with two different job points;
// a projected sighting is stored with the plane's names in the survey state the raw record
// reads (VD = 10 / tan 80 = 1.7633 above the instrument).
TEST_F(LineModesTest, PlanarProjectionChoosesThePlaneAndProjects) {
  Station();
  points.Add(L"A", 1010.0, 1990.0, 0.0);
  points.Add(L"B", 1010.0, 2010.0, 0.0);
  steps = {[](CMeasureDialog& d) {  // the same point twice: refused at OK
             d.Type(CPlanarProjDlg::kFirst, L"A");
             d.Type(CPlanarProjDlg::kSecond, L"A");
             d.Command(IDOK);
           },
           [](CMeasureDialog& d) {
             EXPECT_TRUE(d.ItemText(CPlanarProjDlg::kFirst) == L"A");
             d.Type(CPlanarProjDlg::kSecond, L"nope");
             EXPECT_TRUE(d.ItemText(CPlanarProjDlg::kSecond).IsEmpty());
             d.Command(CPlanarProjDlg::kPickSecond);
           },
           [](CMeasureDialog& d) {
             EXPECT_TRUE(d.ItemText(CPlanarProjDlg::kSecond) == L"B");
             d.Command(IDOK);
           }};
  Script();
  bar.PutInMode(13);  // a one-shot mode left before
  EXPECT_EQ(mgr->StartMode(10), 0);
  EXPECT_TRUE(bar.InPersistentMode());
  EXPECT_EQ(mgr->StartMode(10), 1);  // off to the map's pick
  ASSERT_TRUE(PickRequested());
  EXPECT_TRUE(map.Message() == T(25979));
  Pick(L"B");
  EXPECT_FALSE(PickRequested());
  EXPECT_EQ(step, 3u);
  EXPECT_EQ(bar.Mode(), 10);
  EXPECT_STREQ(mgr->GetState()->PlanePoint1.name, L"A");
  EXPECT_STREQ(mgr->GetState()->PlanePoint2.name, L"B");

  TSObservation o{0.0, 80.0, kNull, 1.8};
  ASSERT_EQ(mgr->MeasureInMode(10, o), 1);
  ASSERT_TRUE(Stored(L"10"));
  EXPECT_NEAR(Stored(L"10")->N, 1010.0, 1e-6);
  EXPECT_NEAR(Stored(L"10")->E, 2000.0, 1e-6);
  EXPECT_NEAR(Stored(L"10")->Z, 101.5 + 10.0 / std::tan(80.0 * kRad), 1e-6);
  EXPECT_EQ(points.dialogFlags.back(), 0x10111u);
  EXPECT_EQ(raw.Count(L"OF 2009"), 1);
  // A sight away from the plane stores nothing.
  TSObservation back{180.0, 80.0, kNull, 0.0};
  EXPECT_EQ(mgr->MeasureInMode(10, back), 0);
  EXPECT_EQ(points.Stored().size(), 1u);
}

}  // namespace
