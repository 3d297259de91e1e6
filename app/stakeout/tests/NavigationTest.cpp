// The stake bar's arithmetic against hand-worked cases: the two navigation components in every
// reference mode (go north/south, in/out, left/right, ahead/back), the distance to the target,
// the reference fall-backs, the map rotation rule across north, cut/fill, the words and colours
// of the rows, the turn-to values on a published resection, station and offset with crossings on
// a real alignment, and a slope stake's catch point on a plane ground.

#include <cmath>

#include "app/stakeout/tests/StakeTestSupport.h"
#include "tools/calc/DCalc.h"
#include "tools/calc/SlopeStake.h"

using namespace stakeout_test;

namespace {

class FakeNav : public StakeNavServices {
 public:
  bool OccupiedPnt(PNT* out) override {
    if (!hasStation) return false;
    *out = station;
    return true;
  }
  bool ResolvePnt(const CString& name, PNT* out) override {
    if (name == L"REF") return *out = ref, true;
    if (name == L"L1") return *out = line1, true;
    if (name == L"L2") return *out = line2, true;
    return false;
  }
  bool SurfaceZ(double, double, double* z) override {
    if (!IsDefinedValue(surface)) return false;
    *z = surface;
    return true;
  }
  int InstrumentType() override { return type; }
  void RotateMap(double azimuth, int label) override { rotations.push_back({azimuth, label}); }
  bool MapFollow() override { return follow; }
  void CenterOn(const PNT& p) override { centred.push_back(p); }

  bool hasStation = true;
  PNT station = Pt(0, 0, 100);
  PNT ref = Pt(100, 0), line1 = Pt(0, 0), line2 = Pt(0, 100);
  double surface = kNullValue;
  int type = 4;
  std::vector<std::pair<double, int>> rotations;
  bool follow = false;
  std::vector<PNT> centred;
};

struct DeltaCase {
  const char* what;
  int refMode;
  PNT position, target;
  double along, across, distance;
  int alongWord, acrossWord;  // row 1 and row 2 captions on page 1
};

double Hyp(double a, double b) { return std::hypot(a, b); }

}  // namespace

TEST(StakeNavigation, DeltasFollowTheReferenceModeWithTheirWords) {
  // Station at the origin; the reference point 100 east of it; the reference line runs north.
  const DeltaCase cases[] = {
      {"north, target NE", 0, Pt(1000, 2000, 50), Pt(1003, 2004, 50), 4, 3, 5, 24681, 24691},
      {"north, target SW", 0, Pt(1000, 2000, 50), Pt(997, 1996, 50), -4, -3, 5, 24668, 24683},
      {"north, on the target", 0, Pt(10, 10, 50), Pt(10, 10, 50), 0, 0, 0, 24681, 24683},
      {"north, position south of the equator line", 0, Pt(5, -20, 0), Pt(5, -10, 0), 10, 0, 10, 24681, 24683},
      // Towards the instrument from 100 north of it: the target 10 nearer and 1 east (left
      // when looking south).
      {"to the instrument", 1, Pt(0, 100), Pt(1, 90), 10, -1, Hyp(1, 10), 24666, 24688},
      {"to the instrument, target beyond the position", 1, Pt(0, 100), Pt(0, 110), -10, 0, 10, 24670, 24688},
      // From the instrument: 5 farther out along station-position and 1 to the right.
      {"from the instrument, north of it", 2, Pt(0, 100), Pt(1, 105), 5, 1, Hyp(1, 5), 24670, 24686},
      {"from the instrument, south of it", 2, Pt(0, -50), Pt(-2, -45), -5, 2, Hyp(2, 5), 24666, 24686},
      {"from the instrument, at the instrument", 2, Pt(0, 0), Pt(0, 5), 5, 0, 5, 24670, 24688},
      {"to the reference point", 4, Pt(0, 0), Pt(10, 2), 10, -2, Hyp(10, 2), 24666, 24688},
      {"along the reference line", 7, Pt(1, 10), Pt(3, 25), 15, 2, Hyp(2, 15), 24710, 24686},
      {"along the reference line, back", 7, Pt(1, 10), Pt(0, 4), -6, -1, Hyp(1, 6), 24705, 24688},
      {"as north", 3, Pt(1000, 2000), Pt(1003, 2004), 4, 3, 5, 24666, 24686},
  };
  TestApp().GetSurveyUtility().m_nLengthUnit = 1;
  for (const DeltaCase& c : cases) {
    SCOPED_TRACE(c.what);
    FakeNav sv;
    StakeoutSettings s;
    s.refMode = c.refMode;
    s.refPnt = L"REF";
    s.refLine1 = L"L1";
    s.refLine2 = L"L2";
    StakeNavState st;
    st.live = 1;
    st.target = c.target;
    stake_navigate(st, s, sv, c.position.N, c.position.E, c.position.Z);
    EXPECT_EQ(s.refMode, c.refMode);
    EXPECT_NEAR(st.deltaAlong, c.along, 1e-9);
    EXPECT_NEAR(st.deltaAcross, c.across, 1e-9);
    EXPECT_NEAR(st.distance, c.distance, 1e-9);
    st.page = 1;
    const StakeRows rows = stake_rows(st, s, TestApp().GetSurveyUtility(), 0.03, 10);
    EXPECT_EQ(rows.caption[0], Caption(c.alongWord));
    EXPECT_EQ(rows.caption[1], Caption(c.acrossWord));
    EXPECT_EQ(rows.value[0], TestApp().GetSurveyUtility().FormatDistance(std::fabs(c.along)));
    const bool inside = std::fabs(c.along) <= 0.03;
    EXPECT_EQ(rows.colour[0], inside ? StakeRows::kGreen : StakeRows::kRed);
  }
}

TEST(StakeNavigation, ModeZeroReferenceIsTwiceTheNorthingAndUnresolvedReferencesFallBackToNorth) {
  FakeNav sv;
  StakeoutSettings s;
  StakeNavState st;
  st.live = 1;
  st.target = Pt(1000, 2010);
  s.refMode = 0;
  stake_navigate(st, s, sv, 2000, 1000, 0);
  EXPECT_EQ(st.refPoint.E, 1000);
  EXPECT_EQ(st.refPoint.N, 4000);
  EXPECT_NEAR(st.deltaAlong, 10, 1e-12);

  struct {
    int mode;
    CString refPnt;
    bool station;
  } fallbacks[] = {{4, L"NOPE", true}, {4, L"", true}, {1, L"", false}, {2, L"", false}};
  for (const auto& f : fallbacks) {
    s.refMode = f.mode;
    s.refPnt = f.refPnt;
    s.refLine1 = L"L1";
    s.refLine2 = L"MISSING";
    sv.hasStation = f.station;
    stake_navigate(st, s, sv, 2000, 1000, 0);
    EXPECT_EQ(s.refMode, 0) << f.mode;
    EXPECT_NEAR(st.deltaAlong, 10, 1e-12);
  }
  s.refMode = 7;
  stake_navigate(st, s, sv, 2000, 1000, 0);
  EXPECT_EQ(s.refMode, 0);
  // Mode 6 outside alignment stake-out is no fall-back (the bar's set-up resets it).
  s.refMode = 6;
  stake_navigate(st, s, sv, 2000, 1000, 0);
  EXPECT_EQ(s.refMode, 6);
}

TEST(StakeNavigation, NothingHappensWhileNotLiveAndAnUndefinedPositionLeavesValuesUndefined) {
  FakeNav sv;
  StakeoutSettings s;
  StakeNavState st;
  st.target = Pt(3, 4, 10);
  stake_navigate(st, s, sv, 0, 0, 10);
  EXPECT_FALSE(IsDefinedValue(st.distance));
  EXPECT_FALSE(crds_xyDefined(&st.position));
  st.live = 1;
  s.refMode = 1;
  stake_navigate(st, s, sv, kNullValue, kNullValue, kNullValue);
  EXPECT_FALSE(IsDefinedValue(st.distance));
  EXPECT_FALSE(IsDefinedValue(st.deltaAlong));
  EXPECT_EQ(s.refMode, 1);  // an undefined position uses north for this step only

  // Map follow: each live, defined position centres the map; none without the switch, none
  // for an undefined position, none while not live.
  stake_navigate(st, s, sv, 20, 10, 10);
  EXPECT_TRUE(sv.centred.empty());
  sv.follow = true;
  stake_navigate(st, s, sv, 20, 10, 10);
  stake_navigate(st, s, sv, kNullValue, kNullValue, kNullValue);
  st.live = 0;
  stake_navigate(st, s, sv, 30, 10, 10);
  ASSERT_EQ(sv.centred.size(), 1u);
  EXPECT_EQ(sv.centred[0].E, 10.0);
  EXPECT_EQ(sv.centred[0].N, 20.0);
}

TEST(StakeNavigation, TheMapTurnsOnlyBeyondFiveDegreesMeasuredAcrossNorth) {
  FakeNav sv;
  sv.station = Pt(0, 0);
  StakeoutSettings s;
  s.refMode = 2;  // rotation = azimuth from the station to the position
  StakeNavState st;
  st.live = 1;
  st.target = Pt(0, 50);
  auto at = [&](double azimuth) {
    stake_navigate(st, s, sv, 100 * std::cos(azimuth * kCalcDegToRad), 100 * std::sin(azimuth * kCalcDegToRad), 0);
  };
  at(358.0);  // the first step always turns (last rotation 999)
  ASSERT_EQ(sv.rotations.size(), 1u);
  EXPECT_NEAR(sv.rotations[0].first, 358.0, 1e-9);
  EXPECT_EQ(sv.rotations[0].second, kLabelFromInstrument);
  at(2.0);    // 4 degrees across north
  at(2.999);  // just under 5
  EXPECT_EQ(sv.rotations.size(), 1u);
  at(3.01);
  ASSERT_EQ(sv.rotations.size(), 2u);
  EXPECT_NEAR(sv.rotations[1].first, 3.01, 1e-9);
}

TEST(StakeNavigation, CutFillIsPositiveForCutAndUndefinedWithoutTwoElevations) {
  struct {
    const char* what;
    int mode;
    double position, design;
    int type;
    double stationZ;
    double surface;
    double expect;
  } cases[] = {
      {"elevation, cut", StakeNavState::kElevation, 101.5, 100.0, 4, 0, kNullValue, 1.5},
      {"elevation, fill", StakeNavState::kElevation, 99.0, 100.0, 4, 0, kNullValue, -1.0},
      {"point, fill", StakeNavState::kPoint, 10.0, 12.25, 4, 0, kNullValue, -2.25},
      {"point without design elevation", StakeNavState::kPoint, 10.0, kNullValue, 4, 0, kNullValue, kNullValue},
      {"point, position without elevation", StakeNavState::kPoint, kNullValue, 10.0, 4, 0, kNullValue, kNullValue},
      {"total station without station elevation", StakeNavState::kElevation, 101.5, 100.0, 2, kNullValue, kNullValue,
       kNullValue},
      {"total station with station elevation", StakeNavState::kPoint, 101.5, 100.0, 2, 90.0, kNullValue, 1.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeNav sv;
    sv.type = c.type;
    sv.station.Z = c.stationZ;
    StakeNavState st;
    st.mode = c.mode;
    st.elevationValue = c.design;
    st.target = Pt(5, 5, c.design);
    const double r = stake_cutFill(st, sv, Pt(1, 1, c.position));
    if (IsDefinedValue(c.expect)) EXPECT_NEAR(r, c.expect, 1e-12);
    else EXPECT_FALSE(IsDefinedValue(r));
  }
  // Against the current surface: the target takes the surface elevation; none off the surface.
  FakeNav sv;
  StakeNavState st;
  st.alignStake.surfaceCutFill = 1;
  st.target = Pt(5, 5, 3);
  sv.surface = 12.0;
  EXPECT_NEAR(stake_cutFill(st, sv, Pt(1, 1, 12.5)), 0.5, 1e-12);
  EXPECT_EQ(st.target.Z, 12.0);
  sv.surface = kNullValue;
  EXPECT_FALSE(IsDefinedValue(stake_cutFill(st, sv, Pt(1, 1, 12.5))));
  EXPECT_FALSE(IsDefinedValue(st.target.Z));
}

TEST(StakeNavigation, RowsShowCutFillWordsColoursAndPages) {
  TestApp().GetSurveyUtility().m_nLengthUnit = 1;
  StakeoutSettings s;
  s.refMode = 0;
  StakeNavState st;
  st.target = Pt(10, 10, 5);
  st.position = Pt(10, 10.02, 5.00049);
  st.distance = 0.02;
  st.page = 2;
  struct {
    double cutFill;
    int caption;
    int colour;
  } cf[] = {{0.00049, 24632, StakeRows::kGreen}, {0.2, 24637, StakeRows::kRed}, {-0.01, 24652, StakeRows::kGreen}};
  for (const auto& c : cf) {
    st.cutFill = c.cutFill;
    const StakeRows r = stake_rows(st, s, TestApp().GetSurveyUtility(), 0.03, 10);
    EXPECT_EQ(r.caption[2], Caption(c.caption)) << c.cutFill;
    EXPECT_EQ(r.colour[2], c.colour) << c.cutFill;
    // Page 2: direction (south) and distance, green within the tolerance.
    EXPECT_EQ(r.caption[0], Caption(24658));
    EXPECT_EQ(r.caption[1], Caption(24694));
    EXPECT_EQ(r.value[1], L"0.020m");
    EXPECT_EQ(r.colour[1], StakeRows::kGreen);
  }
  // Page 0 without any observation keeps row 2 on its text, in black, and row 3 empty.
  st.page = 0;
  st.turnTo.HorizAngle = 45.0;
  StakeRows r = stake_rows(st, s, TestApp().GetSurveyUtility(), 0.03, 10);
  EXPECT_EQ(r.caption[0], Caption(24611));
  EXPECT_EQ(r.value[1], Caption(24657));
  EXPECT_EQ(r.colour[1], StakeRows::kBlack);
  EXPECT_TRUE(r.caption[2].IsEmpty());
  // An observation within the angle tolerance (10") is green, across north too.
  st.turnTo.HorizAngle = 359.999;
  st.lastObs.HorizAngle = 0.001;
  r = stake_rows(st, s, TestApp().GetSurveyUtility(), 0.03, 10);
  EXPECT_EQ(r.colour[1], StakeRows::kGreen);
  st.lastObs.HorizAngle = 0.01;
  r = stake_rows(st, s, TestApp().GetSurveyUtility(), 0.03, 10);
  EXPECT_EQ(r.colour[1], StakeRows::kRed);
  // Page 5: a target without elevation shows its text in red.
  st.page = 5;
  st.target.Z = kNullValue;
  r = stake_rows(st, s, TestApp().GetSurveyUtility(), 0.03, 10);
  EXPECT_EQ(r.value[0], Caption(24620));
  EXPECT_EQ(r.colour[0], StakeRows::kRed);
  st.target.Z = 5.0;
  r = stake_rows(st, s, TestApp().GetSurveyUtility(), 0.03, 10);
  EXPECT_EQ(r.value[0], L"5.000m");
  EXPECT_EQ(r.colour[1], StakeRows::kGreen);
}

// Published resection (test1.coo): from 5003 with backsight 14 read 99-10-24, the turn-to
// readings to 12 and 13 are the published directions.
TEST(StakeNavigation, TurnToReadingsMatchThePublishedResection) {
  const PNT occ = Pt(89398.550, 2775.210, 100.0), bs = Pt(91164.160, 4415.080);
  const double bsReading = 99.0 + 10.0 / 60 + 24.0 / 3600;
  struct {
    PNT target;
    double published;
  } cases[] = {{Pt(90661.580, 1475.280, 104.0), 187.0 + 53.0 / 60 + 1.0 / 3600},
               {Pt(84862.540, 3865.360, 96.0), 335.0 + 34.0 / 60 + 21.0 / 3600}};
  for (const auto& c : cases) {
    const TSObservation o = stake_turnTo(occ, bsReading, azm(&occ, &bs), 1.5, 1.8, c.target, 0);
    EXPECT_NEAR(o.HorizAngle, c.published, 1.0 / 3600);
    // Zenith and slope distance by the plain formula.
    const double h = dist(&occ, &c.target);
    const double dz = c.target.Z - occ.Z + 1.8 - 1.5;
    EXPECT_NEAR(o.Zenith, 90.0 - std::atan(dz / h) / kCalcDegToRad, 1e-9);
    EXPECT_NEAR(o.SlopeDist, h / std::sin(o.Zenith * kCalcDegToRad), 1e-6);
    const TSObservation south = stake_turnTo(occ, bsReading, azm(&occ, &bs), 1.5, 1.8, c.target, 1);
    EXPECT_NEAR(south.HorizAngle, normang(c.published + 180.0), 1.0 / 3600);
  }
}

class StakeAlignmentNavigation : public StakeTest {
 protected:
  // A live alignment stake-out on the alignment.
  static StakeNavState Along(AlignmentLQ* a) {
    StakeNavState st;
    st.live = 1;
    st.mode = StakeNavState::kAlignment;
    st.alignment = a;
    return st;
  }
};

// A straight alignment due north from (1000, 0), start station 100, and a second one that
// turns east: stations, offsets and crossings against plain geometry.
TEST_F(StakeAlignmentNavigation, StationOffsetAndCrossingsOnALine) {
  std::vector<PNT> v = {Pt(1000, 0), Pt(1000, 200)};
  AlignmentLQ* a = Lines(v, 100.0);
  FakeNav sv;
  StakeoutSettings s;
  s.refMode = 0;
  StakeNavState st = Along(a);
  // 3 east of the line at 50 along: station 150, offset +3; north reference meets no crossing
  // (parallel), the perpendicular one does at 3.
  stake_navigate(st, s, sv, 50, 1003, 0);
  EXPECT_NEAR(st.deltaAlong, 150.0, 1e-9);
  EXPECT_NEAR(st.deltaAcross, 3.0, 1e-9);
  EXPECT_NEAR(st.distance, 3.0, 1e-9);
  EXPECT_NEAR(st.designOnAlignment.E, 1000.0, 1e-9);
  EXPECT_NEAR(st.designOnAlignment.N, 50.0, 1e-9);
  EXPECT_EQ(st.crossingCount, 0);
  EXPECT_NEAR(st.crossingDist[0], 3.0, 1e-9);
  EXPECT_NEAR(st.crossing[0].E, 1000.0, 1e-9);
  // Left of the line.
  stake_navigate(st, s, sv, 80, 996, 0);
  EXPECT_NEAR(st.deltaAlong, 180.0, 1e-9);
  EXPECT_NEAR(st.deltaAcross, -4.0, 1e-9);
  // Off the alignment: values undefined, design point cleared.
  stake_navigate(st, s, sv, 500, 1003, 0);
  EXPECT_FALSE(IsDefinedValue(st.deltaAlong));
  EXPECT_FALSE(crds_xyDefined(&st.designOnAlignment));

  // The station is green from the start station to the end of the whole alignment, not only
  // within the first element.
  std::vector<PNT> bend = {Pt(0, 0), Pt(0, 100), Pt(100, 100)};
  AlignmentLQ* b = NewAlignment(L"Bend", 10.0);
  Geometry(b).AddLine(&bend[0], &bend[1]);
  Geometry(b).AddLine(&bend[1], &bend[2]);
  Finish(b);
  st.alignment = b;
  stake_navigate(st, s, sv, 102, 50, 0);
  EXPECT_NEAR(st.deltaAlong, 160.0, 1e-6);
  EXPECT_NEAR(st.deltaAcross, -2.0, 1e-6);
  st.page = 1;
  const StakeRows rows = stake_rows(st, s, TestApp().GetSurveyUtility(), 0.03, 10);
  EXPECT_EQ(rows.caption[0], Caption(24698));
  EXPECT_EQ(rows.colour[0], StakeRows::kGreen);
}

// A position before the alignment's start or past its end has no station of the road: the
// bar says how far before the start or past the end it lies (in alignment stake-out, and when
// a point is staked relative to the alignment), and the information says so; beside the road
// it has its station, and off a curve's end it is off the alignment.
TEST_F(StakeAlignmentNavigation, APositionBeforeTheStartOrPastTheEndIsReportedSo) {
  std::vector<PNT> v = {Pt(1000, 0), Pt(1000, 200)};
  AlignmentLQ* a = Lines(v, 100.0);
  FakeNav sv;
  StakeoutSettings s;
  s.refMode = 0;
  CSurveyUtility& unit = TestApp().GetSurveyUtility();
  const struct {
    double n, e;
    AlignmentPlace::Kind kind;
    const wchar_t* row;
  } cases[] = {
      {-5, 1003, AlignmentPlace::kBeforeStart, L"5.000m before the start"},
      {210, 997, AlignmentPlace::kPastEnd, L"10.000m past the end"},
      {50, 1003, AlignmentPlace::kOn, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    const AlignmentPlace place = stake_placeOnAlignment(a, Pt(c.e, c.n, 0));
    EXPECT_EQ(place.kind, c.kind);
    StakeNavState st = Along(a);
    stake_navigate(st, s, sv, c.n, c.e, 0);
    StakeNavState relative;
    relative.live = 1;
    relative.mode = StakeNavState::kPoint;
    relative.relativeToAlignment = 1;
    relative.alignment = a;
    relative.target = Pt(1000, 100, 0);
    stake_navigate(relative, s, sv, c.n, c.e, 0);
    for (StakeNavState* each : {&st, &relative}) {
      for (int page : {1, 3, 4}) {
        if (each == &relative && page == 1) continue;
        SCOPED_TRACE(page);
        each->page = page;
        const StakeRows rows = stake_rows(*each, s, unit, 0.03, 10);
        if (!c.row) {
          // Beside the road: its station (or the station to go).
          EXPECT_FALSE(rows.value[0].IsEmpty());
          EXPECT_EQ(rows.value[0].Find(L"before"), -1);
          EXPECT_EQ(rows.value[0].Find(L"past"), -1);
          continue;
        }
        EXPECT_EQ(rows.caption[0], Caption(24698));
        EXPECT_EQ(rows.value[0], CString(c.row));
        EXPECT_EQ(rows.colour[0], StakeRows::kRed);
        if (page != 1) EXPECT_TRUE(rows.value[1].IsEmpty());
      }
    }
    if (c.row) {
      EXPECT_EQ(stake_beyondText(place, unit, false),
                CString(c.kind == AlignmentPlace::kBeforeStart
                            ? L"The position lies 5.000m before the start of the alignment."
                            : L"The position lies 10.000m past the end of the alignment."));
    }
  }
  // A curve is not extended: past its end the position is off the alignment.
  AlignmentLQ* curve = NewAlignment(L"Arc");
  const PNT start = Pt(0, 0), centre = Pt(50, 0), end = Pt(50, 50);
  Geometry(curve).AddCurveByCentre(&start, &centre, &end, 0);
  Finish(curve);
  EXPECT_EQ(stake_placeOnAlignment(curve, Pt(55, 80, 0)).kind, AlignmentPlace::kOff);
  StakeNavState st = Along(curve);
  stake_navigate(st, s, sv, 80, 55, 0);
  st.page = 3;
  EXPECT_EQ(stake_rows(st, s, unit, 0.03, 10).value[0], Caption(24619));
}

TEST_F(StakeAlignmentNavigation, LineModesChooseBetweenTheReferenceAndThePerpendicularCrossing) {
  // An east-going line at northing 100; the position 10 south of it and 2 west of its start.
  std::vector<PNT> v = {Pt(0, 100), Pt(200, 100)};
  AlignmentLQ* a = Lines(v);
  FakeNav sv;
  sv.station = Pt(-50, 50);  // mode 2: the navigation line runs from the station through the position
  StakeoutSettings s;
  s.refMode = 2;
  StakeNavState st = Along(a);
  const PNT pos = Pt(20, 90);
  // The navigation line from the station through the position meets northing 100 at
  // 10 / cos(az); its perpendicular through the position at 10 / |cos(az + 90)|, nearer.
  const double az = azm(&sv.station, &pos);
  const double along = 10.0 / std::cos(az * kCalcDegToRad);
  const double perpendicular = 10.0 / std::fabs(std::cos((az + 90.0) * kCalcDegToRad));
  ASSERT_LT(perpendicular, along);
  for (int lineMode : {0, 1, 2}) {
    s.lineMode = lineMode;
    stake_navigate(st, s, sv, pos.N, pos.E, 0);
    if (lineMode == 2) {
      EXPECT_EQ(st.crossingCount, 0);
      EXPECT_NEAR(st.crossingDist[0], perpendicular, 1e-6);
    } else if (lineMode == 1) {
      EXPECT_EQ(st.crossingCount, 1);
      EXPECT_NEAR(st.crossingDist[0], along, 1e-6);
    } else {
      // Line mode 0 takes the perpendicular one only when it is nearer: it is.
      EXPECT_EQ(st.crossingCount, 0);
      EXPECT_NEAR(st.crossingDist[0], perpendicular, 1e-6);
    }
    EXPECT_NEAR(st.deltaAlong, 20.0, 1e-9);
    EXPECT_NEAR(st.deltaAcross, 10.0, 1e-9);  // south of an east-going line is right
  }
}

// Slope staking: a hinge 5 right of a north-going centre line at elevation 100, a 2:1 cut
// slope rising away from it and a plane ground falling away from it: the catch point is where
// the slope line meets the ground, in closed form.
TEST_F(StakeAlignmentNavigation, SlopeStakeCatchPointMeetsAPlaneGround) {
  std::vector<PNT> v = {Pt(1000, 0), Pt(1000, 200)};
  AlignmentLQ* a = Lines(v);
  FakeNav sv;
  StakeoutSettings s;
  s.refMode = 0;
  s.cutSlope = 2.0;
  s.fillSlope = 2.0;
  StakeNavState st = Along(a);
  st.slopeStaking = 1;
  st.alignStake.stakeStation = 50.0;
  st.hinge = Pt(1005, 50, 100);
  // Ground z = 102 - x and the cut slope z = 100 + x / 2 (x = E - 1005) meet at x = 4/3.
  const double x = 4.0 / 3.0;
  for (double e : {1012.0, 1008.0, 1006.5, 1005.0 + x}) { stake_navigate(st, s, sv, 50.0, e, 102.0 - (e - 1005.0)); }
  EXPECT_NEAR(st.target.E, 1005.0 + x, 0.01);
  EXPECT_NEAR(st.target.Z, 100.0 + x / 2.0, 0.01);
  EXPECT_NEAR(st.target.N, 50.0, 1e-6);
  slopestk_done();
}

// An arc of radius 100 about the origin, 120 degrees through the north, clockwise: station,
// offset and the crossing of the navigation line against the circle's closed form.
TEST_F(StakeAlignmentNavigation, StationOffsetAndCrossingsOnAnArc) {
  AlignmentLQ* a = NewAlignment(L"Arc");
  const double h = 100.0 * std::sin(60.0 * kCalcDegToRad);
  const PNT start = Pt(-h, 50), mid = Pt(0, 100), end = Pt(h, 50);
  ASSERT_EQ(Geometry(a).AddCurveThrough3Points(&start, &mid, &end), 1);
  Finish(a);
  ASSERT_NEAR(a->getLength(), kCalcPi * 100.0 * 2.0 / 3.0, 1e-6);
  FakeNav sv;
  StakeoutSettings s;
  s.refMode = 0;
  StakeNavState st = Along(a);
  struct {
    double e, n;
  } positions[] = {{30, 60}, {-40, 70}, {70, 90}};
  for (const auto& p : positions) {
    SCOPED_TRACE(std::to_string(p.e) + " " + std::to_string(p.n));
    stake_navigate(st, s, sv, p.n, p.e, 0);
    const double d = std::hypot(p.e, p.n);
    // Swept clockwise from azimuth 300 to the position's azimuth from the centre.
    const double swept = normang(std::atan2(p.e, p.n) / kCalcDegToRad - 300.0);
    EXPECT_NEAR(st.deltaAlong, 100.0 * swept * kCalcDegToRad, 1e-6);
    EXPECT_NEAR(st.deltaAcross, 100.0 - d, 1e-6);  // inside the circle is right of the travel
    // North reference: the vertical line through the position meets the arc once.
    const double crossN = std::sqrt(100.0 * 100.0 - p.e * p.e);
    EXPECT_GE(st.crossingCount, 0);
    EXPECT_NEAR(st.crossingDist[0], std::fabs(crossN - p.n), 1e-6);
  }
}

// A line north and an entry clothoid (80 long to radius 400, turning left): the station and
// offset of a position beside the spiral against the clothoid integrated numerically.
TEST_F(StakeAlignmentNavigation, StationAndOffsetOnAClothoidMatchANumericIntegration) {
  AlignmentLQ* a = NewAlignment(L"Spiral");
  auto* start = new Start();
  start->setEasting(0.0);
  start->setNorthing(0.0);
  a->setStart(start);
  CoordGeomLQ& g = Geometry(a);
  auto* line = new LineLQ(&g);
  line->Init();
  line->setDir(0.0);
  line->setLength(50.0);
  g.GeomList().AddTail(line);
  auto* spiral = new SpiralLQ(&g);
  spiral->Init();
  spiral->setLength(80.0);
  spiral->setRadiusStartInfinite(true);
  spiral->setRadiusEnd(400.0);
  spiral->setRot(2);
  g.GeomList().AddTail(spiral);
  tw::jobdata::GetModelSettings().curveUpdateMode = 1;
  a->RecomputeGeometry(nullptr);
  Finish(a);
  ASSERT_NEAR(a->getLength(), 130.0, 1e-6);
  // theta(t) = -t^2 / (2 R L) radians (turning left); Simpson's rule in 2,000 steps.
  auto along = [](double s, double* e, double* n, double* theta) {
    const int steps = 2000;
    const double hstep = s / steps;
    double x = 0, y = 0;
    auto th = [](double t) { return -t * t / (2.0 * 400.0 * 80.0); };
    for (int i = 0; i <= steps; ++i) {
      const double w = i == 0 || i == steps ? 1 : (i % 2 ? 4 : 2);
      x += w * std::sin(th(i * hstep));
      y += w * std::cos(th(i * hstep));
    }
    *e = x * hstep / 3.0;
    *n = 50.0 + y * hstep / 3.0;
    *theta = th(s);
  };
  FakeNav sv;
  StakeoutSettings s;
  s.refMode = 0;
  StakeNavState st = Along(a);
  for (double sAlong : {10.0, 40.0, 75.0}) {
    for (double off : {-3.0, 2.5}) {
      double e, n, theta;
      along(sAlong, &e, &n, &theta);
      // Right of the travel: the direction turned by +90 degrees.
      e += off * std::cos(theta);
      n -= off * std::sin(theta);
      stake_navigate(st, s, sv, n, e, 0);
      EXPECT_NEAR(st.deltaAlong, 50.0 + sAlong, 2e-3) << sAlong << " " << off;
      EXPECT_NEAR(st.deltaAcross, off, 2e-3) << sAlong << " " << off;
    }
  }
}
