// Alignments: the strict and extension rules, ties at joints, elements by station, station
// and offset round trips on every element kind, the sample road rebuilt from its elements,
// station ticks across a station equation, and vertical alignments (the published crest
// curve, the 0.01 tolerance, high and low points).

#include <cmath>
#include <random>

#include "app/jobdata/ProfileLQ.h"
#include "tools/model/FStream.h"
#include "app/jobdata/tests/JobModelFixture.h"

using namespace jobdata_test;

namespace {

class AlignmentTest : public JobModelTest {
 protected:
  // Line, entry spiral, arc, exit spiral and line of the sample road (easting, northing).
  struct Sample {
    double e, n;
  };
  static constexpr Sample kStart{5000.0, 4500.0};
  static constexpr Sample kEnds[5] = {{5150.000000000000, 4759.807621135332},
                                      {5187.652266484913, 4830.352784728756},
                                      {5221.839167897646, 5025.301075223637},
                                      {5210.437586977566, 5104.448515045761},
                                      {5157.791250255709, 5399.792997353741}};

  // The sample road's elements from their defining values only; RecomputeGeometry chains
  // them from the alignment's start.
  AlignmentLQ* SampleRoad() {
    AlignmentLQ* a = NewAlignment(L"Main Road CL");
    auto* start = new Start();
    start->setEasting(kStart.e);
    start->setNorthing(kStart.n);
    a->setStart(start);
    CoordGeomLQ& g = Geometry(a);
    auto* first = new LineLQ(&g);
    first->Init();
    first->setDir(30.0);
    first->setLength(300.0);
    g.GeomList().AddTail(first);
    auto spiral = [&](bool entry) {
      auto* s = new SpiralLQ(&g);
      s->Init();
      s->setLength(80.0);
      if (entry) {
        s->setRadiusStartInfinite(true);
        s->setRadiusEnd(400.0);
      } else {
        s->setRadiusStartInfinite(false);
        s->setRadiusStart(400.0);
        s->setRadiusEndInfinite(true);
      }
      s->setRot(2);
      g.GeomList().AddTail(s);
    };
    spiral(true);
    auto* curve = new CurveLQ(&g);
    curve->Init();
    curve->setRot(2);
    curve->setRadius(400.0);
    curve->setLength(200.0);
    g.GeomList().AddTail(curve);
    spiral(false);
    auto* last = new LineLQ(&g);
    last->Init();
    last->setLength(300.0);
    g.GeomList().AddTail(last);
    tw::jobdata::GetModelSettings().curveUpdateMode = 1;
    a->RecomputeGeometry(nullptr);
    Finish(a);
    return a;
  }
};

}  // namespace

TEST_F(AlignmentTest, TheSampleRoadRebuiltFromItsElementsEndsWhereTheFileSays) {
  AlignmentLQ* a = SampleRoad();
  int i = 0;
  for (POSITION pos = Geometry(a).GeomList().GetHeadPosition(); pos; ++i) {
    Object* element = Geometry(a).GeomList().GetNext(pos);
    PointType* end = nullptr;
    if (element->getType() == eLine) end = static_cast<LineLQ*>(element)->getEnd();
    if (element->getType() == eCurve) end = static_cast<CurveLQ*>(element)->getEnd();
    if (element->getType() == eSpiral) end = static_cast<SpiralLQ*>(element)->getEnd();
    ASSERT_NE(end, nullptr);
    EXPECT_NEAR(end->getEasting(), kEnds[i].e, 0.001) << "element " << i;
    EXPECT_NEAR(end->getNorthing(), kEnds[i].n, 0.001) << "element " << i;
  }
  EXPECT_NEAR(a->getLength(), 960.0, 1e-6);
}

TEST_F(AlignmentTest, StationAndOffsetGiveThePointBackOnEveryElementKind) {
  ASSERT_EQ(Store(L"10", 0.0, 0.0), 1);
  ASSERT_EQ(Store(L"11", 100.0, 100.0, kNullValue, L"", 1, 0, 2333), 1);
  ASSERT_EQ(Store(L"12", 0.0, 200.0), 1);
  ASSERT_EQ(Store(L"13", 0.0, 300.0), 1);
  AlignmentLQ* road = SampleRoad();
  AlignmentLQ* chained = NewAlignment(L"Chained", 500.0);
  auto* chain = new ChainLQ(&Geometry(chained));
  chain->ReadPointList(L"10 11 12 13");
  Geometry(chained).GeomList().AddTail(chain);
  Finish(chained);

  std::mt19937 random(21);
  for (AlignmentLQ* a : {road, chained}) {
    std::uniform_real_distribution<double> along(1.0, a->getLength() - 1.0), across(-20.0, 20.0);
    int checked = 0;
    for (int k = 0; k < 300; ++k) {
      PNT on = P(0, 0);
      const double station = a->DistanceToStation(along(random));
      ASSERT_EQ(a->getPntAtStationOffset(&on, station, across(random), 1), 1);
      double s = 0, o = 0;
      if (!a->getStationOffset(&s, &o, &on, 0)) continue;
      PNT back = P(0, 0);
      ASSERT_EQ(a->getPntAtStationOffset(&back, s, o, 0), 1);
      EXPECT_NEAR(back.E, on.E, 1e-6) << a->getName().ToAnsi() << " station " << station;
      EXPECT_NEAR(back.N, on.N, 1e-6) << a->getName().ToAnsi() << " station " << station;
      ++checked;
    }
    EXPECT_GE(checked, 250) << a->getName().ToAnsi();
  }
}

TEST_F(AlignmentTest, StrictAndExtensionRulesAndTheTieAtAJoint) {
  // A single curve: a station before the start extends it only when not strict; a point
  // past its end has no station at all. A single line extends both ways when not strict.
  AlignmentLQ* curve = NewAlignment(L"Curve", 100.0);
  PNT centre = P(0, 0), s = P(0, 50), e = P(50, 0);
  Geometry(curve).AddCurveByCentre(&s, &centre, &e, 0);
  static_cast<CurveLQ*>(Geometry(curve).GeomList().GetHead())->Validate();
  Finish(curve);
  AlignmentLQ* line = Lines({P(0, 0), P(0, 100)}, 100.0);
  PNT out = P(0, 0);
  EXPECT_EQ(curve->getPntAtStationOffset(&out, 95.0, 0, 0), 1);
  EXPECT_EQ(curve->getPntAtStationOffset(&out, 95.0, 0, 1), 0);
  double station = 0, offset = 0;
  PNT beyond = P(-5, -0.001);  // past the curve's end (it ends heading south at (50, 0))
  beyond = P(50, -5);
  EXPECT_EQ(curve->getStationOffset(&station, &offset, &beyond, 0), 0);
  EXPECT_EQ(station, kNullValue);
  PNT past = P(1, 105);
  EXPECT_EQ(line->getStationOffset(&station, &offset, &past, 1), 0);
  ASSERT_EQ(line->getStationOffset(&station, &offset, &past, 0), 1);
  EXPECT_NEAR(station, 205.0, 1e-9);

  // The joint of two lines at equal offsets from both: the earlier element wins.
  AlignmentLQ* corner = Lines({P(0, 0), P(0, 100), P(100, 100)});
  PNT joint = P(10, 90);  // 10 right of both lines
  ASSERT_EQ(corner->getStationOffset(&station, &offset, &joint, 0), 1);
  EXPECT_NEAR(station, 90.0, 1e-9);
  EXPECT_NEAR(offset, 10.0, 1e-9);
}

TEST_F(AlignmentTest, AJointOfAFilesRoundedGeometryBelongsToItsElements) {
  // As a real file gives them: the line's length written to two decimals (its ends are
  // 10.6448 apart) and the arc's start two tenths of a millimetre on from the line's end; then
  // a line east and a long line south, beside which the joint lies 150 m off.
  AlignmentLQ* a = NewAlignment(L"Rounded");
  CoordGeomLQ& g = Geometry(a);
  const PNT start = P(0, 0), joint = P(0, 10.6448), arcStart = P(0, 10.645), centre = P(50, 10.645),
            arcEnd = P(50, 60.645), corner = P(150, 60.645), end = P(150, -100);
  g.AddLine(&start, &joint);
  static_cast<LineLQ*>(g.GeomList().GetHead())->setLength(10.64);
  g.AddCurveByCentre(&arcStart, &centre, &arcEnd, 0);
  static_cast<CurveLQ*>(g.GeomList().GetTail())->Validate();
  g.AddLine(&arcEnd, &corner);
  g.AddLine(&corner, &end);
  Finish(a);
  struct Case {
    PNT at;
    double station, offset;
  } cases[] = {
      {joint, 10.64, 0.0},  // past the line's length, just short of the arc
      {P(0.5, 10.6448), 10.64, 0.5},
      {P(0, 10.6405), 10.64, 0.0},  // a little past the line's length
      {P(0, 5), 5.0, 0.0},
      {P(0, 10.6452), 10.6402, 0.0},  // on the arc
      {P(-0.5, 10.6452), 10.6402, -0.5},
  };
  for (int strict = 0; strict < 2; ++strict) {
    for (const Case& c : cases) {
      double station = 0, offset = 0;
      ASSERT_EQ(a->getStationOffset(&station, &offset, &c.at, strict), 1) << c.at.E << " " << c.at.N;
      EXPECT_NEAR(station, c.station, 0.0001) << c.at.E << " " << c.at.N << " strict " << strict;
      EXPECT_NEAR(offset, c.offset, 0.0001) << c.at.E << " " << c.at.N << " strict " << strict;
      // A station the alignment places again, strict or not.
      PNT back = P(0, 0);
      EXPECT_EQ(a->getPntAtStationOffset(&back, station, 0.0, 1), 1) << station;
    }
  }
}

TEST_F(AlignmentTest, TheLinesExtensionsTakeOnlyPointsNoElementLiesNearer) {
  // North 10, east 40, south 60: a point below the start may lie beside the last line.
  AlignmentLQ* a = Lines({P(0, 0), P(0, 10), P(40, 10), P(40, -50)}, 100.0);
  struct Case {
    PNT at;
    int strict;
    double station, offset;
  } cases[] = {
      {P(15, -30), 0, 190.0, 25.0},  // beside the last line, though 15 off the first one's extension
      {P(15, -30), 1, 190.0, 25.0}, {P(15, -70), 0, 230.0, 25.0},  // past the end: 20 on from the last line's end
      {P(1, -5), 0, 95.0, 1.0},                                    // before the start, nothing nearer
      {P(41, -55), 0, 215.0, -1.0},
  };
  for (const Case& c : cases) {
    double station = 0, offset = 0;
    ASSERT_EQ(a->getStationOffset(&station, &offset, &c.at, c.strict), 1) << c.at.E << " " << c.at.N;
    EXPECT_NEAR(station, c.station, 1e-9) << c.at.E << " " << c.at.N << " strict " << c.strict;
    EXPECT_NEAR(offset, c.offset, 1e-9) << c.at.E << " " << c.at.N << " strict " << c.strict;
  }
  // Strict, a point beside no element has no station.
  double station = 0, offset = 0;
  const PNT before = P(-1, -60);
  EXPECT_EQ(a->getStationOffset(&station, &offset, &before, 1), 0);
  EXPECT_EQ(station, kNullValue);
}

TEST_F(AlignmentTest, ElementsByStation) {
  std::vector<PNT> vertices;
  for (int i = 0; i <= 10; ++i) vertices.push_back(P(0, 100.0 * i));
  AlignmentLQ* a = Lines(vertices, 1000.0);
  struct Case {
    double station;
    int index;
  } cases[] = {{1000.00005, 0}, {1000.0, 0}, {1050.0, 0}, {1900.005, 8}, {1900.02, 9}, {2000.0, 9}, {2100.0, -1}};
  for (const Case& c : cases) EXPECT_EQ(a->ElementIndexAtStation(c.station), c.index) << c.station;
  EXPECT_DOUBLE_EQ(a->StationAtElementStart(1), 1000.0);
  EXPECT_DOUBLE_EQ(a->StationAtElementStart(4), 1300.0);
  EXPECT_EQ(a->StationAtElementStart(12), kNullValue);
  AlignmentLQ* empty = NewAlignment(L"Empty");
  EXPECT_EQ(empty->NormalAzimuthAt(0.0), kNullValue);
  EXPECT_NEAR(a->NormalAzimuthAt(1050.0), 90.0, 1e-9);
}

TEST_F(AlignmentTest, StationTicksGoByDistanceAndCarryTheEquationsStations) {
  AlignmentLQ* a = Lines({P(0, 0), P(0, 100), P(0, 250)}, 1000.0);
  auto* eq = new StaEquation();
  eq->setStaBack(1050.0);
  eq->setStaAhead(1200.0);
  eq->setStaInternal(1050.0);
  a->staequation().AddTail(eq);
  a->DrawStationing(0);
  // Without a Start point only the element ends are ticked.
  ASSERT_EQ(draw.ticks.size(), 2u);
  EXPECT_NEAR(draw.ticks[0].at.N, 100.0, 1e-9);
  EXPECT_EQ(draw.ticks[0].label, CString(L"1250.000"));
  EXPECT_EQ(draw.ticks[0].symbol, 1443);
  EXPECT_NEAR(draw.ticks[1].at.N, 250.0, 1e-9);
  EXPECT_EQ(draw.ticks[1].label, CString(L"1400.000"));
  auto* start = new Start();
  start->setEasting(0.0);
  start->setNorthing(0.0);
  a->setStart(start);
  draw.ticks.clear();
  a->DrawStationing(0);
  ASSERT_EQ(draw.ticks.size(), 3u);
  EXPECT_EQ(draw.ticks[0].label, CString(L"1000.000"));
  EXPECT_EQ(draw.ticks[0].set, 7);
  EXPECT_EQ(draw.cleared, (std::vector<int>{7, 8, 7, 8}));
}

namespace {

class ProfileTest : public JobModelTest {
 protected:
  ProfAlignLQ* Vertical(AlignmentLQ* a, std::vector<std::pair<VerticalElement*, std::pair<double, double>>> elements) {
    auto* profile = new Profile(&a->profiles());
    a->profiles().SetAt(L"P", profile);
    auto* v = new ProfAlignLQ(&profile->profAligns());
    profile->profAligns().SetAt(L"V", v);
    for (auto& [el, at] : elements) {
      el->setParent(v);
      el->setStation(at.first);
      el->setElevation(at.second);
      v->PVIElements().AddTail(el);
    }
    return v;
  }
  static ParaCurve* Para(double length) {
    auto* c = new ParaCurve(nullptr);
    c->setLength(length);
    return c;
  }
};

}  // namespace

TEST_F(ProfileTest, ThePublishedCrestCurve) {
  AlignmentLQ* a = Lines({P(0, 0), P(0, 600)});
  ProfAlignLQ* v = Vertical(
      a,
      {{new PVILQ(nullptr), {0.0, 1067.29}}, {Para(500.0), {250.0, 1070.64}}, {new PVILQ(nullptr), {500.0, 1066.215}}});
  struct Case {
    double station, elevation;
  } cases[] = {{100.0, 1068.32}, {200.0, 1068.726}, {300.0, 1068.511}, {400.0, 1067.674}};
  for (const Case& c : cases) {
    double z = 0;
    ASSERT_EQ(v->ElevationAtStation(&z, c.station), 1) << c.station;
    EXPECT_NEAR(z, c.elevation, 0.005) << c.station;
  }
  ASSERT_EQ(v->HasPVIs(), 1);
  double s = 0, z = 0;
  int high = -1;
  ASSERT_EQ(v->NextHighLowPoint(&s, &z, &high), 1);  // the first element
  EXPECT_EQ(high, 0);
  ASSERT_EQ(v->NextHighLowPoint(&s, &z, &high), 1);
  EXPECT_EQ(high, 1);
  EXPECT_NEAR(s, 215.43, 0.005);
  EXPECT_NEAR(z, 1068.733, 0.0005);
}

TEST_F(ProfileTest, TheToleranceAtTheEndsAndMissingValues) {
  AlignmentLQ* a = Lines({P(0, 0), P(0, 600)}, 100.0);
  ProfAlignLQ* v = Vertical(a, {{new PVILQ(nullptr), {100.0, 10.0}}, {new PVILQ(nullptr), {200.0, 20.0}}});
  struct Case {
    double distance;
    int found;
    double z;
  } cases[] = {{-0.005, 1, 9.9995}, {-0.02, 0, 0}, {100.005, 1, 20.0005}, {100.02, 0, 0}, {50.0, 1, 15.0}};
  for (const Case& c : cases) {
    double z = 0;
    EXPECT_EQ(v->ElevationAtStation(&z, c.distance), c.found) << c.distance;
    if (c.found) { EXPECT_NEAR(z, c.z, 1e-9) << c.distance; }
  }
  // Two PVIs report both as high or low points, the higher as high.
  v->HasPVIs();
  double s, z;
  int high;
  ASSERT_EQ(v->NextHighLowPoint(&s, &z, &high), 1);
  EXPECT_EQ(high, 0);
  ASSERT_EQ(v->NextHighLowPoint(&s, &z, &high), 1);
  EXPECT_EQ(high, 1);
  EXPECT_EQ(v->NextHighLowPoint(&s, &z, &high), 0);
  EXPECT_EQ(v->FindInvalidPVI(), nullptr);

  // A vertical alignment that belongs to no alignment answers no elevation.
  ProfAlignLQ loose(nullptr);
  auto* p1 = new PVILQ(&loose);
  p1->setStation(0);
  p1->setElevation(1);
  auto* p2 = new PVILQ(&loose);
  p2->setStation(10);
  p2->setElevation(2);
  loose.PVIElements().AddTail(p1);
  loose.PVIElements().AddTail(p2);
  double z2 = 0;
  EXPECT_EQ(loose.ElevationAtStation(&z2, 5.0), 0);

  // A symmetric curve first in the list has no grade into it.
  ProfAlignLQ* first =
      Vertical(Lines({P(0, 0), P(0, 600)}), {{Para(100.0), {0.0, 10.0}}, {new PVILQ(nullptr), {200.0, 12.0}}});
  EXPECT_EQ(first->ElevationAtStation(&z2, 20.0), 0);
  EXPECT_EQ(first->ElevationAtStation(&z2, 120.0), 1);
}

TEST_F(ProfileTest, UnsymmetricCurvesMeetAtTheirPVI) {
  AlignmentLQ* a = Lines({P(0, 0), P(0, 600)});
  auto* u = new UnsymParaCurve(nullptr);
  u->setLengthIn(100.0);
  u->setLengthOut(60.0);
  ProfAlignLQ* v =
      Vertical(a, {{new PVILQ(nullptr), {0.0, 100.0}}, {u, {200.0, 104.0}}, {new PVILQ(nullptr), {400.0, 101.0}}});
  double before = 0, at = 0, after = 0;
  ASSERT_EQ(v->ElevationAtStation(&before, 200.0 - 1e-7), 1);
  ASSERT_EQ(v->ElevationAtStation(&at, 200.0), 1);
  ASSERT_EQ(v->ElevationAtStation(&after, 200.0 + 1e-7), 1);
  EXPECT_NEAR(before, at, 1e-6);
  EXPECT_NEAR(after, at, 1e-6);
  EXPECT_NEAR((after - at) / 1e-7, (at - before) / 1e-7, 1e-3);
  // The tangents outside the curve.
  double z = 0;
  ASSERT_EQ(v->ElevationAtStation(&z, 50.0), 1);
  EXPECT_NEAR(z, 101.0, 1e-9);
  ASSERT_EQ(v->ElevationAtStation(&z, 300.0), 1);
  EXPECT_NEAR(z, 102.5, 1e-9);
}

TEST_F(AlignmentTest, AnAppendedElementStartsWhereTheLastOneEnds) {
  AlignmentLQ* a = NewAlignment(L"Appended", 1000.0);
  PNT p0 = P(0, 0), p1 = P(0, 100), p2 = P(0, 250), p3 = P(0, 300);
  Geometry(a).AddLine(&p0, &p1);
  Geometry(a).AddLine(&p1, &p2);
  Geometry(a).AddLine(&p2, &p3);
  std::vector<double> starts;
  for (POSITION pos = Geometry(a).GeomList().GetHeadPosition(); pos;) {
    starts.push_back(static_cast<LineLQ*>(Geometry(a).GeomList().GetNext(pos))->getStaStart());
  }
  EXPECT_EQ(starts, (std::vector<double>{1000.0, 1100.0, 1250.0}));
  // A group that belongs to no alignment starts every element at 0.
  CoordGeomLQ loose(nullptr);
  loose.AddLine(&p0, &p1);
  EXPECT_EQ(loose.StartStationForNext(), 0.0);
}

TEST_F(AlignmentTest, AHalfCircleThroughThreePointsHasStationsBothWays) {
  // Start (0,0), end (20,0), centre (10,0), radius 10: through (10,10) clockwise, through
  // (10,-10) counter-clockwise. A half circle has no short or long way, only its sense.
  for (const double side : {1.0, -1.0}) {
    AlignmentLQ* arc = NewAlignment(L"Half", 0.0);
    PNT s = P(0, 0), m = P(10, 10 * side), e = P(20, 0);
    ASSERT_EQ(Geometry(arc).AddCurveThrough3Points(&s, &m, &e), 1);
    Finish(arc);
    struct Case {
      double e, n, station, offset;  // offset positive to the right of the direction of travel
    } cases[] = {{10, 12, kCalcPi * 5, -2}, {10, 8, kCalcPi * 5, 2}, {1.339746, 5, kCalcPi * 10 / 6, 0}};
    for (const Case& c : cases) {
      PNT p = P(c.e, c.n * side);
      double station = 0, offset = 0;
      ASSERT_EQ(arc->getStationOffset(&station, &offset, &p, 1), 1) << side << " " << c.e;
      EXPECT_NEAR(station, c.station, 1e-5) << side << " " << c.e;
      EXPECT_NEAR(offset, c.offset * side, 1e-5) << side << " " << c.e;
      PNT back = P(0, 0);
      ASSERT_EQ(arc->getPntAtStationOffset(&back, station, offset, 1), 1);
      EXPECT_NEAR(back.E, p.E, 1e-6);
      EXPECT_NEAR(back.N, p.N, 1e-6);
    }
  }
}

// The check before a profile is accepted: every element with a station and an elevation, the
// stations increasing and the curves apart, for every consecutive pair whatever the count.
TEST_F(ProfileTest, EveryPairIsCheckedAndEveryElementNeedsStationAndElevation) {
  struct Case {
    const char* what;
    double s1, z1, s2, z2;
    int invalid;  // 0 none, 1 the first, 2 the second
  } cases[] = {
      {"two good PVIs", 0.0, 10.0, 100.0, 11.0, 0},
      {"decreasing stations", 100.0, 10.0, 50.0, 11.0, 2},
      {"equal stations", 100.0, 10.0, 100.0, 11.0, 2},
      {"no stations", kNullValue, 10.0, kNullValue, 11.0, 1},
      {"second without elevation", 0.0, 10.0, 100.0, kNullValue, 2},
  };
  for (const Case& c : cases) {
    AlignmentLQ* a = Lines({P(0, 0), P(0, 600)});
    auto* p1 = new PVILQ(nullptr);
    auto* p2 = new PVILQ(nullptr);
    ProfAlignLQ* v = Vertical(a, {{p1, {c.s1, c.z1}}, {p2, {c.s2, c.z2}}});
    Object* expected = c.invalid == 0 ? nullptr : (c.invalid == 1 ? static_cast<Object*>(p1) : p2);
    EXPECT_EQ(v->FindInvalidPVI(), expected) << c.what;
  }
  // Curves that overlap in a profile of two.
  AlignmentLQ* a = Lines({P(0, 0), P(0, 600)});
  auto* c2 = Para(100.0);
  ProfAlignLQ* v = Vertical(a, {{Para(100.0), {0.0, 10.0}}, {c2, {80.0, 12.0}}});
  EXPECT_EQ(v->FindInvalidPVI(), c2);
}

// The stake-out choice lives in memory only: the alignment's LandXML carries none of it.
TEST_F(ProfileTest, TheStakeOutChoiceIsNotWritten) {
  AlignmentLQ* a = Lines({P(0, 0), P(0, 600)});
  ProfAlignLQ* v = Vertical(a, {{new PVILQ(nullptr), {0.0, 10.0}}, {new PVILQ(nullptr), {100.0, 12.0}}});
  a->SetCurrentProfAlign(v, L"StakeProfileLabel");
  a->sectionLabel = L"SectionLabelX";
  a->templateLabel = L"TemplateLabelX";
  a->useSections = a->useTemplate = a->useSurface = 1;
  EXPECT_EQ(a->stakeProfile, v);
  EXPECT_EQ(a->CurrentProfAlignName(), CString(L"StakeProfileLabel"));
  FStream stream;
  a->toXml(stream);
  const std::string& text = stream.Bytes();
  EXPECT_NE(text.find("<Alignment"), std::string::npos);
  for (const char* word : {"StakeProfileLabel", "SectionLabelX", "TemplateLabelX", "useSurface", "useTemplate"})
    EXPECT_EQ(text.find(word), std::string::npos) << word;
}
