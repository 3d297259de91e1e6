// The reference line, trilateration and occupy-by-room modes through the survey manager and
// their dialogs (the modeless ones driven by their commands, the modal ones in their own
// loops), on the doubles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>

#include "app/mapview/MapHostCalls.h"
#include "app/measure/OccupyRoomDlg.h"
#include "app/measure/ReferenceLineDlg.h"
#include "app/measure/TrilaterationDlg.h"
#include "app/measure/tests/MainFrameHarness.h"
#include "app/measure/tests/MeasureDoubles.h"
#include "app/shell/tests/ShellTestSupport.h"

using namespace mt;

namespace {

constexpr double kRad = 3.14159265358979323846 / 180.0;

// The sighting from a station (ground N, E, Z and instrument height hi) to a target point
// with target height ht, the circle reading the azimuth plus offset.
TSObservation Sight(const PNT& st, double hi, const PNT& to, double ht, double offset) {
  const double dn = to.N - st.N, de = to.E - st.E, dz = to.Z + ht - (st.Z + hi);
  const double hd = std::hypot(dn, de);
  double az = std::atan2(de, dn) / kRad + offset;
  az = std::fmod(az + 720.0, 360.0);
  return TSObservation{az, std::atan2(hd, dz) / kRad, std::hypot(hd, dz), ht};
}

PNT At(double n, double e, double z) {
  PNT p;
  crds_initPnt(&p);
  p.N = n, p.E = e, p.Z = z;
  return p;
}

class StationModesTest : public MeasureTest {
 protected:
  void SetUp() override {
    TestApp().GetSurveyUtility().SetLengthUnit(1, 0);  // metres
    TestApp().GetSurveyUtility().m_nAngleUnit = 6;     // decimal degrees
    MeasureTest::SetUp();
    ASSERT_TRUE(frame.Start());
    mgr->SetNextPointIdStr(L"10", 1);
  }
  void TearDown() override {
    CMeasureDialog::SetScript(nullptr);
    frame.Stop();
    MeasureTest::TearDown();
  }
  const PNT* Stored(const wchar_t* name) {
    static PNT p;
    CgPoint* c = points.Lookup(name);
    if (!c) return nullptr;
    points.GetPnt(c, &p);
    return &p;
  }
  MainFrameHarness frame;
};

// --- reference line ---------------------------------------------------------------------------------------

// The line runs east from A (N 5000, E 5000) over marks at 10 and 20 m to B at 30 m. The
// station stands south of it (A left of B as the instrument sees them) or north (A right of
// B, where the plain solution mirrored the station across the line); the circle is turned
// by an arbitrary 37 degrees. Apply stores S, A, C, D, B under the next IDs and sets up on S
// with A as backsight.
TEST_F(StationModesTest, ReferenceLineStoresTheStationWhereItStandsOnEitherSide) {
  struct Case {
    double stationN;
    int firstId;
  } cases[] = {{4990.0, 10}, {5010.0, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stationN);
    points.ForgetStored();
    raw.lines.clear();
    mgr->SetNextPointIdStr(std::to_wstring(c.firstId).c_str(), 1);
    std::vector<CString> names;
    for (int i = 0; i < 5; ++i) names.push_back(std::to_wstring(c.firstId + i).c_str());
    const PNT station = At(c.stationN, 5015.0, 99.0), a = At(5000.0, 5000.0, 100.0), b = At(5000.0, 5030.0, 100.5);
    ASSERT_EQ(mgr->StartMode(28), 1);
    EXPECT_EQ(bar.Mode(), 28);
    CReferenceLineDlg& d = *mgr->ReferenceLineDlg();
    ASSERT_TRUE(d.GetSafeHwnd());
    EXPECT_TRUE(d.IsWindowVisible());
    d.Type(CReferenceLineDlg::kHeight, L"1.5");
    d.Type(CReferenceLineDlg::kBearing, L"90");
    d.Type(CReferenceLineDlg::kFirst, L"10");
    d.Type(CReferenceLineDlg::kSeparation, L"10");
    d.Type(CReferenceLineDlg::kLast, L"10");
    EXPECT_FALSE(d.Key(0)->IsWindowEnabled());
    EXPECT_TRUE(d.Key(2)->IsWindowEnabled());

    d.Command(CReferenceLineDlg::kMeasureA);
    EXPECT_FALSE(d.IsWindowVisible()) << "hidden while A is measured";
    EXPECT_EQ(frame.MeasureBarShown(), 0);
    EXPECT_TRUE(map.Message() == T(15053));
    TSObservation o = Sight(station, 1.5, a, 1.3, 37.0);
    EXPECT_EQ(mgr->MeasureInMode(28, o), 1);
    EXPECT_TRUE(d.IsWindowVisible());
    d.Command(CReferenceLineDlg::kMeasureB);
    o = Sight(station, 1.5, b, 1.8, 37.0);
    EXPECT_EQ(mgr->MeasureInMode(28, o), 1);

    ASSERT_TRUE(d.m_line.stationSolved);
    EXPECT_TRUE(d.ItemText(CReferenceLineDlg::kResult) == L"Error: " + host::FormatDistance(0.0));
    EXPECT_TRUE(d.Key(0)->IsWindowEnabled());
    ASSERT_FALSE(bar.InPersistentMode());
    d.Command(IDOK);
    EXPECT_EQ(points.Stored(), names);
    const PNT expected[5] = {station, a, At(5000, 5010, 100), At(5000, 5020, 100), b};
    for (int i = 0; i < 5; ++i) {
      ASSERT_TRUE(Stored(names[i]));
      EXPECT_NEAR(Stored(names[i])->N, expected[i].N, 1e-6) << i;
      EXPECT_NEAR(Stored(names[i])->E, expected[i].E, 1e-6) << i;
      EXPECT_NEAR(Stored(names[i])->Z, expected[i].Z, 1e-6) << i;
    }
    for (const CString& n : names) EXPECT_EQ(static_cast<int>(points.Record(n)->getRole()), crds_roleCalcd());
    EXPECT_TRUE(mgr->GetNextPointIdStr() == std::to_wstring(c.firstId + 5).c_str());
    COrientate& setup = mgr->CurrentSetup();
    ASSERT_TRUE(setup.GetOccupiedPnt() && setup.GetBacksightPnt());
    EXPECT_TRUE(CString(setup.GetOccupiedPnt()->name) == names[0]);
    EXPECT_TRUE(CString(setup.GetBacksightPnt()->name) == names[1]);
    EXPECT_NEAR(setup.m_dInstrumentHeight, 1.5, 1e-12);
    EXPECT_EQ(setup.IsReady(1), 1);
    EXPECT_NEAR(setup.m_dBacksightAzimuth, azm(&station, &a), 1e-6);
    EXPECT_EQ(raw.lines,
              std::vector<std::wstring>{L"SETUP " + std::wstring(names[0].GetString()) + L" " + names[1].GetString()});
    EXPECT_FALSE(d.IsWindowVisible());
    EXPECT_TRUE(bar.InPersistentMode());
    EXPECT_EQ(frame.MeasureBarShown(), 1);
    EXPECT_LE(map.SketchItems(CReferenceLineDlg::kSketch), 0);
  }
}

// Keys follow the values; a new start keeps the sightings but asks for both again; the map
// key draws the line, marks and station and hands the dialog to the map's return bar.
TEST_F(StationModesTest, ReferenceLineKeysResetAndMap) {
  ASSERT_EQ(mgr->StartMode(28), 1);
  CReferenceLineDlg& d = *mgr->ReferenceLineDlg();
  const PNT station = At(4990, 5015, 99), a = At(5000, 5000, 100), b = At(5000, 5030, 100);
  d.Type(CReferenceLineDlg::kHeight, L"1.5");
  d.Type(CReferenceLineDlg::kBearing, L"90");
  d.Type(CReferenceLineDlg::kFirst, L"10");
  d.Type(CReferenceLineDlg::kSeparation, L"0");
  d.Type(CReferenceLineDlg::kLast, L"10.5");
  EXPECT_FALSE(d.Key(0)->IsWindowEnabled()) << "separation 0";
  EXPECT_FALSE(d.Key(2)->IsWindowEnabled()) << "separation 0";
  d.Command(CReferenceLineDlg::kMeasureA);
  TSObservation o = Sight(station, 1.5, a, 1.5, 0);
  mgr->MeasureInMode(28, o);
  d.Command(CReferenceLineDlg::kMeasureB);
  o = Sight(station, 1.5, b, 1.5, 0);
  mgr->MeasureInMode(28, o);
  EXPECT_FALSE(d.Key(0)->IsWindowEnabled());
  EXPECT_TRUE(d.ItemText(CReferenceLineDlg::kResult).IsEmpty());
  d.Type(CReferenceLineDlg::kSeparation, L"10");
  ASSERT_TRUE(d.Key(0)->IsWindowEnabled());
  EXPECT_NEAR(d.m_line.misfit, 0.5, 1e-9);

  d.Command(CXGDialog::kMiddleKey);
  const char* sketch = CReferenceLineDlg::kSketch;
  const auto marks = map.SketchMarkers(sketch);
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_NEAR(marks[0].second, 5010.0, 1e-3);
  EXPECT_NEAR(marks[1].second, 5020.0, 1e-3);
  EXPECT_EQ(map.SketchLinePatterns(sketch), std::vector<std::string>{"----"});
  // The solved station is drawn with the station's symbol (2866) of the resource library.
  std::vector<unsigned char> rgb;
  int w = 0, h = 0;
  ASSERT_TRUE(tw::mapview::host::LoadSymbolBitmap(2866, &rgb, &w, &h));
  const auto symbols = map.SketchSymbols(sketch);
  ASSERT_EQ(symbols.size(), 1u);
  EXPECT_NEAR(symbols[0].first, 4990.0, 1e-3);
  EXPECT_NEAR(symbols[0].second, 5015.0, 1e-3);
  // The view fitted to the line and the station: N 4990 to 5000, E 5000 to 5030.
  EXPECT_NEAR(map.CameraTarget().first, 4995.0, 1e-2);
  EXPECT_NEAR(map.CameraTarget().second, 5015.0, 1e-2);
  EXPECT_FALSE(d.IsWindowVisible());
  EXPECT_EQ(frame.MapViewCaller(), &d);

  // A new start: the values and both sightings must be given again.
  ASSERT_EQ(mgr->StartMode(28), 1);
  EXPECT_TRUE(d.ItemText(CReferenceLineDlg::kHeight).IsEmpty());
  for (auto [id, text] : {std::pair{CReferenceLineDlg::kHeight, L"1.5"},
                          {CReferenceLineDlg::kBearing, L"90"},
                          {CReferenceLineDlg::kFirst, L"10"},
                          {CReferenceLineDlg::kSeparation, L"10"},
                          {CReferenceLineDlg::kLast, L"10"}})
    d.Type(id, text);
  EXPECT_FALSE(d.Key(0)->IsWindowEnabled());
  EXPECT_TRUE(d.Key(2)->IsWindowEnabled()) << "the line alone is placed";
  d.Command(CReferenceLineDlg::kMeasureA);
  o = Sight(station, 1.5, a, 1.5, 0);
  mgr->MeasureInMode(28, o);
  EXPECT_FALSE(d.Key(0)->IsWindowEnabled());
  // Cancel leaves the setup and job alone.
  d.Command(IDCANCEL);
  EXPECT_FALSE(d.IsWindowVisible());
  EXPECT_TRUE(points.Stored().empty());
  EXPECT_TRUE(raw.lines.empty());
}

// --- trilateration ------------------------------------------------------------------------------------------

// Distances come from a queue instead of the manual distance dialog.
struct TestTrilateration : CTrilaterationDlg {
  std::deque<double> distances;
  std::vector<int> titles;
  int RunDistanceDialog(int title, double& d) override {
    titles.push_back(title);
    if (distances.empty()) return 0;
    d = distances.front();
    distances.pop_front();
    return 1;
  }
};

class TrilaterationTest : public StationModesTest {
 protected:
  void SetUp() override {
    StationModesTest::SetUp();
    points.Add(L"1", 1000.0, 2000.0, 100.0);
    points.Add(L"2", 1000.0, 2010.0, 101.0);
    // The add dialog: the name typed when one is queued, the side tapped, then OK.
    CMeasureDialog::SetScript([this](CMeasureDialog& d) {
      if (!dynamic_cast<CTrilaterationAddDlg*>(&d)) return;
      if (!names.empty()) d.Type(CTrilaterationAddDlg::kName, names.front()), names.pop_front();
      if (!sides.empty()) d.Command(sides.front()), sides.pop_front();
      d.Command(IDOK);
    });
    dlg.ShowModeless(1);
    dlg.Reset();
  }
  void TearDown() override {
    dlg.CloseModeless();
    StationModesTest::TearDown();
  }
  void Points(const wchar_t* a, const wchar_t* b) {
    dlg.Type(CTrilaterationDlg::kPointA, a);
    dlg.Type(CTrilaterationDlg::kPointB, b);
  }
  void Distances(int row, double da, double db) {
    dlg.OnRowClick(row);
    dlg.distances = {da, db};
    dlg.Command(IDOK);
    dlg.Command(CXGDialog::kMiddleKey);
  }
  std::deque<const wchar_t*> names;
  std::deque<int> sides;
  TestTrilateration dlg;
};

// A 6-8-10 triangle on A (N 1000, E 2000) to B 10 m east: the right side (south) is
// N 995.2, E 2003.6, the left N 1004.8. Names follow the list, not the next point ID; a flip
// moves the marker; a store writes the note and the SP record and freezes the point.
TEST_F(TrilaterationTest, NamesSidesAndStore) {
  Points(L"1", L"2");
  EXPECT_EQ(map.Markers(0), 1);
  EXPECT_EQ(map.Markers(1), 1);
  EXPECT_EQ(map.ConstructionItems(0), 1) << "the line from A to B";
  names = {L"A7"};
  dlg.Command(CTrilaterationDlg::kAdd);
  dlg.Command(CTrilaterationDlg::kAdd);
  ASSERT_EQ(dlg.m_points.size(), 2u);
  EXPECT_TRUE(dlg.CellText(1, 0) == L"A7");
  EXPECT_TRUE(dlg.CellText(2, 0) == L"A8") << "incremented from the list's last name";
  EXPECT_TRUE(dlg.CellText(1, 3) == T(28767));

  Distances(1, 6.0, 8.0);
  EXPECT_EQ(dlg.titles, (std::vector<int>{28764, 28765}));
  EXPECT_TRUE(dlg.CellText(1, 1) == host::FormatDistance(6.0));
  EXPECT_TRUE(dlg.CellText(1, 2) == host::FormatDistance(8.0));
  struct Case {
    int side;
    double n;
  } cases[] = {{1, 995.2}, {0, 1004.8}};
  for (const Case& c : cases) {
    structObsRec& p = *dlg.m_points[0];
    if (p.side != c.side) dlg.Command(CTrilaterationDlg::kFlip);
    ASSERT_EQ(p.side, c.side);
    dlg.DrawConstruction(false);
    const auto marked = map.MarkerPositions(2);
    ASSERT_EQ(marked.size(), 1u) << c.side;
    EXPECT_NEAR(marked[0].first, c.n, 1e-3);
    EXPECT_NEAR(marked[0].second, 2003.6, 1e-3);
    EXPECT_EQ(map.ConstructionItems(1), 4) << "two circles of two arcs";
  }
  TestApp().Settings().alphaNumericIds = 1;  // the job takes the name A7
  dlg.Command(CTrilaterationDlg::kStore);
  ASSERT_TRUE(Stored(L"A7"));
  EXPECT_NEAR(Stored(L"A7")->N, 1004.8, 1e-9);
  EXPECT_NEAR(Stored(L"A7")->Z, 100.0, 1e-9) << "A's elevation";
  EXPECT_EQ(points.dialogFlags.back(), 0x11u);  // 49: measured, the name kept (and the compact layout)
  const std::vector<std::wstring> expected = {L"--Trilateration from 1 6.000 and 2 8.000, left of the line", L"SP A7"};
  EXPECT_EQ(raw.lines, expected);
  EXPECT_TRUE(dlg.CellText(1, 4) == T(28770));
  // A stored point is neither flipped, given distances nor stored again.
  dlg.OnRowClick(1);
  dlg.Command(CTrilaterationDlg::kFlip);
  EXPECT_EQ(dlg.m_points[0]->side, 0);
  const size_t asked = dlg.titles.size();
  dlg.Command(IDOK);
  EXPECT_EQ(dlg.titles.size(), asked);
  dlg.Command(CTrilaterationDlg::kStore);
  EXPECT_EQ(points.Stored().size(), 1u);
}

// Circles that just fail to meet give no marker and no store; an unknown name is refused;
// closing with unstored points asks; a new start asks before discarding the list.
TEST_F(TrilaterationTest, RefusalsAndQuestions) {
  Points(L"1", L"2");
  dlg.Command(CTrilaterationDlg::kAdd);
  Distances(1, 6.0, 3.999);
  dlg.DrawConstruction(false);
  EXPECT_EQ(map.Markers(2), 0);
  dlg.Command(CTrilaterationDlg::kStore);
  EXPECT_TRUE(points.Stored().empty());
  EXPECT_TRUE(points.dialogFlags.empty());

  dlg.Type(CTrilaterationDlg::kPointB, L"99");
  ASSERT_EQ(prompts.Messages().size(), 1u);
  EXPECT_TRUE(prompts.Messages()[0] == T(28762));
  EXPECT_TRUE(dlg.m_strB.IsEmpty());
  EXPECT_FALSE(dlg.m_bHasB);

  prompts.answers = {0};
  dlg.Command(IDCANCEL);
  EXPECT_TRUE(dlg.IsWindowVisible()) << "no keeps the dialog";
  prompts.answers = {1};
  bar.PutInMode(15);  // as the mode's start from the bar leaves it
  dlg.Command(IDCANCEL);
  EXPECT_FALSE(dlg.IsWindowVisible());
  EXPECT_TRUE(bar.InPersistentMode());
  ASSERT_FALSE(frame.tools.textModes.empty());
  EXPECT_EQ(frame.tools.textModes.back(), 1);

  // A new start: no keeps the list, yes discards it.
  dlg.m_points[0]->stored = 1;
  prompts.answers = {0};
  dlg.ShowModeless(1);
  dlg.Reset();
  ASSERT_EQ(dlg.m_points.size(), 1u);
  EXPECT_EQ(dlg.m_points[0]->stored, 1);
  prompts.answers = {1};
  dlg.Reset();
  EXPECT_TRUE(dlg.m_points.empty());
  EXPECT_FALSE(dlg.m_bHasA);
  EXPECT_TRUE(prompts.Questions().back() == T(28756));
}

// Mode 15 through the manager: the dialog shown, its grid's header, the map command.
TEST_F(StationModesTest, TrilaterationModeShowsTheDialogAndTheMap) {
  ASSERT_EQ(mgr->StartMode(15), 1);
  CTrilaterationDlg& d = *mgr->TrilaterationDlg();
  ASSERT_TRUE(d.IsWindowVisible());
  EXPECT_TRUE(d.CellText(0, 0) == T(28757));
  TSObservation o{10, 90, 5, 0};
  EXPECT_EQ(mgr->MeasureInMode(15, o), 0) << "the measure key does nothing";
  d.Command(CTrilaterationDlg::kMap);
  EXPECT_FALSE(d.IsWindowVisible());
  EXPECT_EQ(frame.tools.textModes, std::vector<int>{0});
  EXPECT_EQ(frame.MapViewCaller(), &d);
  d.CloseModeless();
}

// --- occupy by room -----------------------------------------------------------------------------------------

class OccupyRoomTest : public StationModesTest {
 protected:
  void SetUp() override {
    StationModesTest::SetUp();
    CMeasureDialog::SetScript([this](CMeasureDialog& d) {
      ++shown;
      if (step < steps.size()) steps[step++](d);
      else d.Command(IDCANCEL);
    });
  }
  static void Values(CMeasureDialog& d, int direction) {
    d.Type(COccupyRoomDlg::kHeight, L"1.5");
    d.Type(COccupyRoomDlg::kEasting, L"0");
    d.Type(COccupyRoomDlg::kNorthing, L"0");
    d.Type(COccupyRoomDlg::kElevation, L"0");
    static_cast<CComboBox*>(d.GetDlgItem(COccupyRoomDlg::kDirection))->SetCurSel(direction);
    d.Command(COccupyRoomDlg::kDirection, CBN_SELCHANGE);
  }
  std::vector<std::function<void(CMeasureDialog&)>> steps;
  size_t step = 0;
  int shown = 0;
};

// The station in the room at E 3, N -4; the baseline point 10 m from the origin along the
// chosen axis; the circle turned arbitrarily. A level shot to the origin with target height
// 1.5 and instrument height 1.5 gives station elevation 0.
TEST_F(OccupyRoomTest, StoresTheStationInRoomCoordinatesAndSetsUp) {
  const PNT origin = At(0, 0, 0), station = At(-4, 3, 0);
  const PNT baseline[4] = {At(10, 0, 0), At(0, 10, 0), At(-10, 0, 0), At(0, -10, 0)};
  for (int dir : {0, 1, 3}) {
    SCOPED_TRACE(dir);
    raw.lines.clear();
    t2().SetTargetHeight(kNull, 4);
    step = 0;
    steps = {[dir](CMeasureDialog& d) {
               Values(d, dir);
               EXPECT_FALSE(d.Key(2)->IsWindowEnabled());
               d.Command(IDOK);
             },
             [](CMeasureDialog& d) {
               EXPECT_TRUE(d.Key(2)->IsWindowEnabled());
               d.Command(CXGDialog::kMiddleKey);
             }};
    if (dir == 0) prompts.answers = {};
    else prompts.answers = {1};  // the setup of the previous case is in force
    ASSERT_EQ(mgr->StartMode(19), 1);
    EXPECT_EQ(bar.Mode(), 19);
    const double offset = 123.4 + dir * 50;
    TSObservation o = Sight(station, 1.5, origin, 1.5, offset);
    EXPECT_EQ(mgr->MeasureInMode(19, o), 1);
    EXPECT_TRUE(map.Message() == T(23319));
    ASSERT_FALSE(bar.InPersistentMode());
    o = Sight(station, 1.5, baseline[dir], 1.2, offset);
    mgr->MeasureInMode(19, o);
    EXPECT_EQ(step, 2u);
    EXPECT_TRUE(bar.InPersistentMode()) << "compute ends the dialog as cancel";
    const CString name = dir == 0 ? L"10" : dir == 1 ? L"11" : L"12";
    ASSERT_TRUE(Stored(name));
    EXPECT_NEAR(Stored(name)->E, 3.0, 1e-6);
    EXPECT_NEAR(Stored(name)->N, -4.0, 1e-6);
    EXPECT_NEAR(Stored(name)->Z, 0.0, 1e-6);
    mgr->SetNextPointIdStr(dir == 0 ? L"11" : L"12", 1);
    COrientate& s = mgr->CurrentSetup();
    ASSERT_TRUE(s.GetOccupiedPnt());
    EXPECT_TRUE(CString(s.GetOccupiedPnt()->name) == name);
    EXPECT_FALSE(s.GetBacksightPnt());
    EXPECT_NEAR(s.m_dBacksightAzimuth, azm(&station, &origin), 1e-6);
    EXPECT_EQ(s.m_bOriented + s.m_bBacksight + s.m_bHeight, 3);
    EXPECT_EQ(t2().GetTargetHeight(4), host::JobToMetres(s.m_dInstrumentHeight)) << "the instrument height";
    ASSERT_EQ(raw.lines.size(), 6u);
    EXPECT_EQ(raw.lines[0], L"--" + std::wstring(T(23335).GetString()));
    EXPECT_EQ(raw.lines[1], L"--" + std::wstring((T(23336) + T(23325 + dir)).GetString()));
    EXPECT_EQ(raw.lines[2], L"--N 0.0000,E 0.0000,EL0.0000,--Origin Pnt");
    EXPECT_EQ(raw.lines[3].substr(0, 20), L"--HI1.500,HR1.500,AR");
    EXPECT_NE(raw.lines[3].find(L",SD5.0000,--Pnt for Origin"), std::wstring::npos);
    EXPECT_NE(raw.lines[4].find(L"--Pnt on Baseline"), std::wstring::npos);
    EXPECT_EQ(raw.lines[5], L"SETUP " + std::wstring(name.GetString()) + L" -");
  }
}

// The opening question comes once per reset; declining keeps the dialog shut. An angles-only
// sighting leaves compute off; a cancelled store keeps the setup and the raw file.
TEST_F(OccupyRoomTest, AsksOncePerResetAndCancelsCleanly) {
  points.Add(L"1", 1000, 2000, 100);
  points.Add(L"2", 1100, 2000, 100);
  SetUpOn(L"1", L"2", 1.5);
  prompts.answers = {0};
  EXPECT_EQ(mgr->StartMode(19), 0);
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(prompts.Questions().size(), 1u);
  EXPECT_TRUE(prompts.Questions()[0] == T(23324));

  prompts.answers = {1};
  steps = {[](CMeasureDialog& d) { d.Command(IDOK); },
           [](CMeasureDialog& d) {
             EXPECT_FALSE(d.Key(2)->IsWindowEnabled()) << "angles only";
             d.Command(IDOK);
           },
           [](CMeasureDialog& d) {
             Values(d, 0);
             d.Command(CXGDialog::kMiddleKey);  // the store dialog is cancelled: the dialog stays
             d.Command(IDCANCEL);
           }};
  ASSERT_EQ(mgr->StartMode(19), 1);
  TSObservation o{10.0, 90.0, 5.0, 0.0};
  mgr->MeasureInMode(19, o);
  TSObservation anglesOnly{100.0, 90.0, kNull, 0.0};
  mgr->MeasureInMode(19, anglesOnly);
  EXPECT_EQ(prompts.Questions().size(), 2u) << "not asked again on re-opening";
  o = TSObservation{10.0, 90.0, 5.0, 0.0};
  mgr->MeasureInMode(19, o);
  TSObservation second{100.0, 90.0, 8.0, 0.0};
  points.dialogAnswer = 0;
  ASSERT_FALSE(bar.InPersistentMode());
  mgr->MeasureInMode(19, second);
  EXPECT_EQ(step, 3u);
  EXPECT_TRUE(bar.InPersistentMode());
  EXPECT_EQ(points.dialogFlags.size(), 1u);
  EXPECT_STREQ(mgr->CurrentSetup().GetOccupiedPnt()->name, L"1");
  EXPECT_TRUE(raw.lines.empty());
  EXPECT_EQ(prompts.Questions().size(), 2u);
}

}  // namespace
