// The values of alignment stake-out without a screen: sections found by station and label,
// typed offsets and section points, stepping, the design elevation from a section, a profile
// (with station equations) or nothing, what is stored into the alignment and handed to the
// stake bar; and stake points on the sample road against the road's own geometry.

#include <cmath>
#include <string>
#include <vector>

#include "app/jobdata/CrossSectsLQ.h"
#include "app/jobdata/ProfileLQ.h"
#include "app/jobdata/ProgramLandXMLFactory.h"
#include "app/jobdata/tests/JobModelFixture.h"
#include "app/stakeout/AlignStakeCalc.h"
#include "app/stakeout/tests/RoadSections.h"
#include "tools/model/PntList2D.h"

using namespace jobdata_test;

namespace {

class AlignStakeCalcTest : public JobModelTest {
 protected:
  // Sections at the stations with one surface line under the label ("Design (top)").
  static void AddSection(AlignmentLQ* a, double sta, const wchar_t* name, const wchar_t* pairs) {
    CrossSectsLQ* group = a->crossSects();
    auto* section = new CrossSectLQ(group);
    section->setSta(sta);
    auto* surface = new CrossSectSurfLQ(section);
    surface->setName(name);
    surface->setDesc(L"top");
    auto* list = new PntList2D(surface);
    list->OnEndElement(pairs);
    surface->getPntList2D().AddTail(list);
    section->surfaces().AddTail(surface);
    group->crossSections().AddTail(section);
  }
  // A road due north from the origin, 200 long, with sections at 100 and 120 and one at 140
  // under another label.
  AlignmentLQ* Road() {
    AlignmentLQ* a = Lines({P(0, 0), P(0, 200)});
    AddSection(a, 120.0, L"Design", L"-5 10 -3.5 10.5 0 11 3.5 10.5 5 9");
    AddSection(a, 100.0, L"Design", L"-5 20 -3.5 20.5 0 21 3.5 20.5 5 19");
    AddSection(a, 140.0, L"Ground", L"-5 30 5 30");
    settings.sectionSource = 1;
    settings.sectionLabel = L"Design (top)";
    return a;
  }
  ProfAlignLQ* Crest(AlignmentLQ* a, double d0) {
    auto* profile = new Profile(&a->profiles());
    a->profiles().SetAt(L"P", profile);
    auto* v = new ProfAlignLQ(&profile->profAligns());
    profile->profAligns().SetAt(L"V", v);
    auto* para = new ParaCurve(nullptr);
    para->setLength(500.0);
    const std::pair<VerticalElement*, std::pair<double, double>> elements[] = {
        {new PVILQ(nullptr), {0.0, 1067.29}}, {para, {250.0, 1070.64}}, {new PVILQ(nullptr), {500.0, 1066.215}}};
    for (auto& [el, at] : elements) {
      el->setParent(v);
      el->setStation(a->DistanceToStation(d0 + at.first));
      el->setElevation(at.second);
      v->PVIElements().AddTail(el);
    }
    a->SetCurrentProfAlign(v, L"V");
    return v;
  }

  AlignStakeSettings settings;
  AlignStakeCalc calc;
};

}  // namespace

TEST_F(AlignStakeCalcTest, StartsOnTheFirstLabelledSectionAndStepsOnlyBetweenThem) {
  AlignmentLQ* a = Road();
  calc.Start(a, &settings, 10.0, 10.0, 0);
  EXPECT_EQ(calc.SectionStations(), (std::vector<double>{100.0, 120.0}));
  ASSERT_TRUE(calc.HasSectionData());
  EXPECT_DOUBLE_EQ(calc.station, 100.0);
  EXPECT_EQ(calc.side, -1.0);
  EXPECT_NEAR(calc.designElev, 21.0, 1e-9);  // on the centre line
  EXPECT_EQ(settings.sectionInUse, calc.section);
  calc.NextStation();
  EXPECT_DOUBLE_EQ(calc.station, 120.0);
  EXPECT_NEAR(calc.designElev, 11.0, 1e-9);
  calc.NextStation();  // 140 carries another label: the screen stays
  EXPECT_DOUBLE_EQ(calc.station, 120.0);
  calc.PrevStation();
  EXPECT_DOUBLE_EQ(calc.station, 100.0);
  calc.PrevStation();
  EXPECT_DOUBLE_EQ(calc.station, 100.0);
}

// Typed section offsets: a section point is chosen only within 0.0001 of one; otherwise the
// elevation is interpolated at the stake offset, or is the outermost point's on that side.
TEST_F(AlignStakeCalcTest, TypedOffsetsSelectPointsInterpolateOrTakeTheOutermostPoint) {
  AlignmentLQ* a = Road();
  calc.Start(a, &settings, 10.0, 10.0, 0);
  calc.SetStation(120.0);
  calc.SetExtraOffset(1.0);
  struct Case {
    double typed;
    int point;
    double signedStake, base;
  } cases[] = {
      {-3.5, 1, -4.5, 10.5},
      {-3.50005, 1, -4.5, 10.5},
      {-3.5002, -1, -4.5002, 10.0 + 0.5 * (5.0 - 4.5002) / 1.5},
      {2.0, -1, 3.0, 11.0 - 0.5 * 3.0 / 3.5},
      {-8.0, -1, -9.0, 10.0},  // beyond the left edge: its elevation
      {8.0, -1, 9.0, 9.0},     // beyond the right edge
      {0.0, 2, 1.0, 11.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    calc.SetSectionOffset(c.typed);
    EXPECT_EQ(calc.sectionPoint, c.point);
    EXPECT_NEAR(calc.SignedStakeOffset(), c.signedStake, 1e-12);
    EXPECT_NEAR(calc.stakePnt.E, c.signedStake, 1e-9);  // right of a road north is east
    EXPECT_NEAR(calc.stakePnt.N, 120.0, 1e-9);
    EXPECT_NEAR(calc.baseElev, c.base, 1e-9);
    EXPECT_NEAR(calc.stakePnt.Z, c.base, 1e-9);
  }
  // The vertical offset and the design elevation follow one another.
  calc.SetSectionOffset(-3.5);
  calc.SetVertOffset(0.25);
  EXPECT_NEAR(calc.designElev, 10.75, 1e-9);
  EXPECT_NEAR(calc.refPnt.Z, 10.75, 1e-9);
  calc.SetDesignElev(10.0);
  EXPECT_NEAR(calc.vertOffset, -0.5, 1e-9);
  EXPECT_NEAR(settings.vertOffset, -0.5, 1e-9);
  // The stake offset moves the extra offset.
  calc.SetStakeOffset(6.0);
  EXPECT_NEAR(calc.extraOffset, 2.5, 1e-12);
  EXPECT_NEAR(calc.SignedStakeOffset(), -6.0, 1e-12);
}

TEST_F(AlignStakeCalcTest, SectionPointsStepAndClampAndTheSideFollowsThePoint) {
  AlignmentLQ* a = Road();
  calc.Start(a, &settings, 10.0, 10.0, 0);
  struct Step {
    int dir, point;
    double side, offset;
  } steps[] = {{+1, 0, -1, 5.0}, {-1, 0, -1, 5.0}, {+1, 1, -1, 3.5}, {+1, 2, 1, 0.0},
               {+1, 3, 1, 3.5},  {+1, 4, 1, 5.0},  {+1, 4, 1, 5.0}};
  for (const Step& s : steps) {
    if (s.dir > 0) calc.NextPoint();
    else calc.PrevPoint();
    EXPECT_EQ(calc.sectionPoint, s.point);
    EXPECT_EQ(calc.side, s.side) << s.point;
    EXPECT_NEAR(calc.sectionOffset, s.offset, 1e-12);
  }
  // Without section data the point buttons only choose the side.
  AlignStakeSettings none;
  AlignStakeCalc bare;
  bare.Start(Lines({P(0, 0), P(0, 50)}), &none, 10.0, 10.0, 0);
  EXPECT_FALSE(bare.HasSectionData());
  bare.SetSectionOffset(2.0);
  bare.PrevPoint();
  EXPECT_EQ(bare.side, -1.0);
  EXPECT_EQ(bare.sectionPoint, -1);
  EXPECT_NEAR(bare.stakePnt.E, -2.0, 1e-9);
  bare.NextPoint();
  EXPECT_NEAR(bare.stakePnt.E, 2.0, 1e-9);
}

TEST_F(AlignStakeCalcTest, StationStepsByTheIntervalNeverBelowZero) {
  AlignStakeCalc c;
  c.Start(Lines({P(0, 0), P(0, 50)}), &settings, 10.0, 10.0, 0);
  c.SetStation(5.0);
  c.PrevStation();
  EXPECT_DOUBLE_EQ(c.station, 0.0);
  c.NextStation();
  c.NextStation();
  EXPECT_DOUBLE_EQ(c.station, 20.0);
  for (int i = 0; i < 5; ++i) c.NextStation();
  EXPECT_DOUBLE_EQ(c.station, 70.0);  // past the end: no upper bound
  EXPECT_EQ(c.SetStationInterval(10.0), 0);
  EXPECT_EQ(c.SetStationInterval(25.0), 1);
}

// A station without a section and without a profile has no design elevation: the previous
// station's never stays, and the centre-line elevation stored becomes undefined.
TEST_F(AlignStakeCalcTest, NoElevationSourceLeavesTheDesignUndefinedNotThePreviousStations) {
  AlignmentLQ* a = Road();
  calc.Start(a, &settings, 10.0, 10.0, 0);
  calc.SetSectionOffset(3.5);
  ASSERT_NEAR(calc.designElev, 20.5, 1e-9);
  ASSERT_EQ(calc.StoreToAlignment(), 1);
  EXPECT_NEAR(settings.centreLineElev, 21.0, 1e-9);
  calc.SetStation(110.0);
  EXPECT_EQ(calc.section, nullptr);
  EXPECT_TRUE(calc.stakePlaced);
  EXPECT_FALSE(IsDefinedValue(calc.designElev));
  EXPECT_FALSE(IsDefinedValue(calc.baseElev));
  EXPECT_FALSE(IsDefinedValue(calc.stakePnt.Z));
  EXPECT_EQ(calc.StoreToAlignment(), 0);
  EXPECT_FALSE(IsDefinedValue(settings.centreLineElev));
  // A placed point hands over with its undefined elevation (no cut/fill on the bar).
  AlignStakeHandOff out;
  ASSERT_EQ(calc.HandOff(0, &out), 1);
  EXPECT_FALSE(IsDefinedValue(out.target.Z));
  // No geometry: nothing to place, nothing handed over.
  AlignStakeSettings none;
  AlignStakeCalc empty;
  empty.Start(NewAlignment(L"Empty"), &none, 10.0, 10.0, 0);
  EXPECT_FALSE(empty.stakePlaced);
  EXPECT_EQ(empty.HandOff(0, &out), 0);
  EXPECT_EQ(empty.HandOff(1, &out), 0);
}

TEST_F(AlignStakeCalcTest, HandOffsRememberTheValuesAndASlopeStakeStartsAtTheSectionPoint) {
  AlignmentLQ* a = Road();
  calc.Start(a, &settings, 10.0, 10.0, 0);
  calc.SetStation(120.0);
  calc.SetExtraOffset(1.0);
  calc.SetSectionOffset(-3.5);
  calc.SetVertOffset(0.5);
  AlignStakeHandOff out;
  ASSERT_EQ(calc.HandOff(0, &out), 1);
  EXPECT_EQ(settings.slopeStaking, 0);
  EXPECT_NEAR(out.offset, -4.5, 1e-12);
  EXPECT_NEAR(out.target.E, -4.5, 1e-9);
  EXPECT_NEAR(out.target.Z, 11.0, 1e-9);
  EXPECT_DOUBLE_EQ(settings.station, 120.0);
  EXPECT_DOUBLE_EQ(settings.extraOffset, 1.0);
  EXPECT_DOUBLE_EQ(settings.stakeOffset, 4.5);
  EXPECT_DOUBLE_EQ(settings.vertOffset, 0.5);
  // Back from navigation: the remembered values, on the left.
  AlignStakeCalc back;
  back.Start(a, &settings, 10.0, 10.0, 1);
  EXPECT_DOUBLE_EQ(back.station, 120.0);
  EXPECT_EQ(back.side, -1.0);
  EXPECT_NEAR(back.SignedStakeOffset(), -4.5, 1e-12);
  EXPECT_NEAR(back.sectionOffset, 3.5, 1e-12);
  EXPECT_NEAR(back.designElev, 10.0 + 0.5 * 0.5 / 1.5 + 0.5, 1e-9);
  // A slope stake from the selected section point: the extra offset does not apply, and the
  // stake offset kept for the offset stake and the return is the section offset.
  ASSERT_EQ(calc.HandOff(1, &out), 1);
  EXPECT_EQ(settings.slopeStaking, 1);
  EXPECT_NEAR(out.offset, -3.5, 1e-12);
  EXPECT_NEAR(out.target.E, -3.5, 1e-9);
  EXPECT_NEAR(out.hinge.E, -3.5, 1e-9);
  EXPECT_NEAR(out.hinge.Z, 11.0, 1e-9);
  EXPECT_DOUBLE_EQ(settings.stakeOffset, 3.5);
  EXPECT_DOUBLE_EQ(settings.extraOffset, 1.0);
}

// The published crest curve (L = 500, +1.34 % / -1.77 %, PVC at 1067.29) as the profile: with
// start station 0, with start station 1000, and with a station equation the design elevation
// and the centre-line elevation come from one distance. The vertical offset plays no part.
TEST_F(AlignStakeCalcTest, ProfileElevationsAtThePublishedStationsUnderStartsAndEquations) {
  struct Variant {
    double staStart;
    bool equation;
  } variants[] = {{0.0, false}, {1000.0, false}, {1000.0, true}};
  const double published[][2] = {{100.0, 1068.32}, {200.0, 1068.726}, {300.0, 1068.511}, {400.0, 1067.674}};
  for (const Variant& v : variants) {
    SCOPED_TRACE(std::to_string(v.staStart) + (v.equation ? " with an equation" : ""));
    AlignmentLQ* a = Lines({P(0, 0), P(0, 600)}, v.staStart);
    if (v.equation) {
      auto* eq = new StaEquation();
      eq->setStaBack(v.staStart + 50.0);
      eq->setStaAhead(v.staStart + 200.0);
      eq->setStaInternal(v.staStart + 50.0);
      a->staequation().AddTail(eq);
    }
    Crest(a, 0.0);
    AlignStakeSettings s;
    AlignStakeCalc c;
    c.Start(a, &s, 10.0, 10.0, 0);
    EXPECT_FALSE(c.HasSectionData());
    for (const auto& p : published) {
      const double station = a->DistanceToStation(p[0]);
      c.SetStation(station);
      c.SetVertOffset(2.0);
      EXPECT_NEAR(c.designElev, p[1], 0.005) << station;
      EXPECT_NEAR(c.stakePnt.N, p[0], 1e-9) << station;
      ASSERT_EQ(c.StoreToAlignment(), 1);
      EXPECT_NEAR(s.centreLineElev, c.designElev, 1e-9) << station;
    }
  }
}

// The sample road (line, clothoid, arc, clothoid, line): stake points every 10 m at 3.5 left
// and right against the road integrated from its start point, start direction and curvature.
TEST_F(AlignStakeCalcTest, SampleRoadStakePointsEveryTenMetres) {
  AlignmentLQ* road = stakeout_test::ImportSampleRoad(doc());
  ASSERT_NE(road, nullptr);
  ASSERT_NEAR(road->getLength(), 960.0, 1e-6);

  // Azimuth (radians) at a distance: 30 degrees, then the clothoids (80 long to and from
  // radius 400) around the arc (200 long), all turning left.
  const double R = 400.0, L = 80.0, a0 = 30.0 * M_PI / 180.0;
  auto azimuth = [&](double s) {
    if (s <= 300.0) return a0;
    const double a1 = a0 - L / (2 * R), a2 = a1 - 200.0 / R;
    if (s <= 380.0) return a0 - (s - 300.0) * (s - 300.0) / (2 * R * L);
    if (s <= 580.0) return a1 - (s - 380.0) / R;
    if (s <= 660.0) {
      const double t = s - 580.0;
      return a2 - (t / R - t * t / (2 * R * L));
    }
    return a2 - L / (2 * R);
  };
  // Simpson's rule in 1 cm steps from the start (northing 4500, easting 5000).
  std::vector<std::pair<double, double>> at;  // every 10 m: easting, northing
  double e = 5000.0, n = 4500.0;
  const double h = 0.01;
  for (int i = 0; i <= 96000; ++i) {
    if (i % 1000 == 0) at.push_back({e, n});
    if (i == 96000) break;
    const double s = i * h, th0 = azimuth(s), th1 = azimuth(s + h / 2), th2 = azimuth(s + h);
    e += h / 6 * (std::sin(th0) + 4 * std::sin(th1) + std::sin(th2));
    n += h / 6 * (std::cos(th0) + 4 * std::cos(th1) + std::cos(th2));
  }
  // The entry clothoid against the published L = 80, R = 400 values along and across its tangent.
  const double de = at[38].first - at[30].first, dn = at[38].second - at[30].second;
  EXPECT_NEAR(de * std::sin(a0) + dn * std::cos(a0), 79.920037, 1e-5);
  EXPECT_NEAR(-(de * std::cos(a0) - dn * std::sin(a0)), 2.664763, 1e-5);  // to the left

  AlignStakeSettings s;
  calc.Start(road, &s, 10.0, 10.0, 0);
  for (int k = 0; k <= 96; ++k) {
    const double station = 10.0 * k, th = azimuth(station);
    calc.SetStation(station);
    for (double off : {-3.5, 3.5}) {
      calc.SetSectionOffset(off);
      ASSERT_TRUE(calc.stakePlaced) << station;
      EXPECT_NEAR(calc.stakePnt.E, at[k].first + off * std::cos(th), 0.001) << station << " " << off;
      EXPECT_NEAR(calc.stakePnt.N, at[k].second - off * std::sin(th), 0.001) << station << " " << off;
    }
  }
}
