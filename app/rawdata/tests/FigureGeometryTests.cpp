// The figures' geometry against closed forms computed here: arc sweeps and turning senses,
// centres, lengths in plan and 3D, stations and offsets both ways, points along a figure and
// directions at nodes.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/rawdata/Figures.h"
#include "tools/base/FeatureCodeFile.h"

namespace figures_test {
namespace {

using namespace tw::rawdata;

constexpr double kPi = 3.14159265358979323846;

PNT At(double e, double n, double z = kNullValue, const wchar_t* name = L"") {
  PNT p;
  crds_initPnt(&p);
  p.E = e;
  p.N = n;
  p.Z = z;
  wcsncpy(p.name, name, 32);
  return p;
}

// A chain of nodes (memory only) from records and types.
struct Chain {
  CFigures figs;
  figure_rec* fig = figs.NewFigureRecord();
  ~Chain() { figs.DeleteFigure(fig, 0); }
  segment_pnt* Add(PNT p, int type) {
    segment_pnt* last = figs.GetLastNode(fig);
    segment_pnt* n = figs.NewSegmentNode(fig, &p, type, last);
    n->nodeNum = static_cast<short>(last ? last->nodeNum + 1 : 1);
    return n;
  }
};

TEST(FigureGeometry, ArcSweepFollowsTheAzimuthsWithTheTieAt180) {
  // Azimuths from the centre: start at 0 degrees, the end at the angle given (clockwise).
  struct Case {
    double endAz;
    int dir;
    int longArc;
  };
  const PNT c = At(0, 0), s = At(0, 10);
  auto endAt = [&](double az) { return At(10 * std::sin(az * kPi / 180), 10 * std::cos(az * kPi / 180)); };
  const std::vector<Case> cases = {
      {90, 0, 0},         {90, 1, 1},         {270, 0, 1},        {270, 1, 0},        {180, 0, 0},
      {180, 1, 1},        {180 + 5e-8, 0, 0}, {180 + 5e-8, 1, 1}, {180 - 5e-8, 0, 0}, {180 - 5e-8, 1, 1},
      {180 + 1e-5, 0, 1}, {180 + 1e-5, 1, 0}, {180 - 1e-5, 0, 0}, {180 - 1e-5, 1, 1}, {0.001, 1, 1},
  };
  for (const Case& k : cases) {
    const PNT e = endAt(k.endAz);
    EXPECT_EQ(CFigures::ArcSweep(&s, &c, &e, k.dir), k.longArc) << k.endAz << " dir " << k.dir;
  }
}

TEST(FigureGeometry, ArcDirectionTellsTheTurningSenseOfShortAndLongArcs) {
  const PNT s = At(0, 10), c = At(0, 0), e = At(10, 0);
  EXPECT_EQ(CFigures::ArcDirection(&s, &c, &e, 0), 0);  // short way: clockwise
  EXPECT_EQ(CFigures::ArcDirection(&s, &c, &e, 1), 1);  // long way round: counter-clockwise
  EXPECT_EQ(CFigures::ArcDirection(&e, &c, &s, 0), 1);
  EXPECT_EQ(CFigures::ArcDirection(&e, &c, &s, 1), 0);
  // ArcSweep and ArcDirection agree: the flag for a clockwise arc gives a clockwise arc.
  const PNT far = At(-8, -6);
  for (int dir : {0, 1}) {
    const int longArc = CFigures::ArcSweep(&s, &c, &far, dir);
    EXPECT_EQ(CFigures::ArcDirection(&s, &c, &far, longArc), dir);
  }
}

TEST(FigureGeometry, CentresRadiiAndLengthsMatchClosedForms) {
  // Quarter circle of radius 10 about the origin from north to east, short and long, and a
  // half circle through a point.
  for (int type : {1, 2}) {
    Chain ch;
    segment_pnt* a = ch.Add(At(0, 10, 100), 0);
    ch.Add(At(0, 0, 50), type);
    ch.Add(At(10, 0, 103), 0);
    PNT centre;
    ASSERT_EQ(CFigures::GetArcCenter(a, &centre), 1);
    EXPECT_EQ(centre.Z, 50);
    double r = 0;
    ASSERT_EQ(CFigures::GetArcRadius(a, &r), 1);
    EXPECT_NEAR(r, 10, 1e-12);
    const double plan = (type == 1 ? 0.5 : 1.5) * kPi * 10;
    EXPECT_NEAR(CFigures::SegmentLength(a, 1), plan, 1e-9);
    EXPECT_NEAR(CFigures::SegmentLength(a, 0), std::sqrt(plan * plan + 9), 1e-9);
  }
  Chain ch;
  segment_pnt* a = ch.Add(At(-10, 0, 1), 0);
  ch.Add(At(0, 10, 2), 3);
  ch.Add(At(10, 0, 6), 0);
  PNT centre;
  ASSERT_EQ(CFigures::GetArcCenter(a, &centre), 1);
  EXPECT_NEAR(centre.E, 0, 1e-9);
  EXPECT_NEAR(centre.N, 0, 1e-9);
  EXPECT_NEAR(centre.Z, 3, 1e-12);
  EXPECT_NEAR(CFigures::SegmentLength(a, 1), 10 * kPi, 1e-9);
  // Straight: the chord, 3D with both elevations, plan when one is missing; no next node: 0.
  Chain line;
  segment_pnt* p = line.Add(At(0, 0, 10), 0);
  segment_pnt* q = line.Add(At(3, 4, 22), 0);
  segment_pnt* u = line.Add(At(3, 8), 6);
  EXPECT_DOUBLE_EQ(CFigures::SegmentLength(p, 1), 5);
  EXPECT_DOUBLE_EQ(CFigures::SegmentLength(p, 0), 13);
  EXPECT_DOUBLE_EQ(CFigures::SegmentLength(q, 0), 4);
  EXPECT_EQ(CFigures::SegmentLength(u, 1), 0);
  EXPECT_DOUBLE_EQ(CFigures::FigureLength(line.fig, 1), 9);
  PNT none;
  EXPECT_EQ(CFigures::GetArcCenter(p, &none), 0);
}

TEST(FigureGeometry, StationAndOffsetRoundTripOnLinesAndArcs) {
  Chain ch;
  segment_pnt* a = ch.Add(At(0, 0, 0), 0);
  segment_pnt* b = ch.Add(At(10, 0, 10), 0);
  ch.Add(At(10, -10), 1);  // clockwise quarter about (10,-10) to (20,-10)
  ch.Add(At(20, -10), 0);
  PNT out;
  ASSERT_EQ(CFigures::SegmentXY(a, 4, 2, &out), 1);
  EXPECT_NEAR(out.E, 4, 1e-9);
  EXPECT_NEAR(out.N, -2, 1e-9);  // right of an eastward line is south
  EXPECT_NEAR(out.Z, 4, 1e-9);
  // On the arc: angle from the centre grows clockwise with the station; right is inwards.
  const double sta = 3, off = 1, ang = 0 + sta / 10;
  ASSERT_EQ(CFigures::SegmentXY(b, sta, off, &out), 1);
  EXPECT_NEAR(out.E, 10 + (10 - off) * std::sin(ang), 1e-6);
  EXPECT_NEAR(out.N, -10 + (10 - off) * std::cos(ang), 1e-6);
  double s2 = 0, o2 = 0;
  PNT foot;
  ASSERT_EQ(CFigures::SegmentStaOff(b, out, &s2, &o2, &foot), 1);
  EXPECT_NEAR(s2, sta, 1e-6);
  EXPECT_NEAR(o2, off, 1e-6);
  EXPECT_NEAR(std::hypot(foot.E - 10, foot.N + 10), 10, 1e-6);
  // Along the figure: 12 is 2 into the arc; the last node is reached at the whole length.
  ASSERT_EQ(CFigures::FindSegmentAt(ch.fig, 12, 0, &out), 1);
  EXPECT_NEAR(out.E, 10 + 10 * std::sin(0.2), 1e-6);
  EXPECT_NEAR(out.N, -10 + 10 * std::cos(0.2), 1e-6);
  ASSERT_EQ(CFigures::FindSegmentAt(ch.fig, 10 + 5 * kPi, 0, &out), 1);
  EXPECT_NEAR(out.E, 20, 1e-6);
  EXPECT_NEAR(out.N, -10, 1e-6);
  EXPECT_EQ(CFigures::FindSegmentAt(nullptr, 1, 0, &out), 0);
  // An arc without its end node cannot be set up.
  Chain open;
  segment_pnt* s = open.Add(At(0, 0), 0);
  open.Add(At(5, 5), 1);
  EXPECT_EQ(CFigures::SegmentXY(s, 1, 0, &out), 0);
}

TEST(FigureGeometry, DirectionAtNodeIsTheTangent) {
  Chain ch;
  segment_pnt* a = ch.Add(At(0, 0), 0);
  segment_pnt* b = ch.Add(At(10, 0), 0);
  ch.Add(At(10, -10), 1);
  segment_pnt* e = ch.Add(At(20, -10), 0);
  EXPECT_NEAR(CFigures::DirectionAtNode(a), 90, 1e-9);
  EXPECT_NEAR(CFigures::DirectionAtNode(b), 90, 1e-9);
  EXPECT_NEAR(CFigures::DirectionAtNode(e), 180, 1e-9);  // clockwise quarter ends heading south
  Chain ccw;
  ccw.Add(At(0, 0), 0);
  ccw.Add(At(0, -10), 1);
  segment_pnt* end = ccw.Add(At(-10, -10), 0);  // from north of the centre round to its west
  EXPECT_NEAR(CFigures::DirectionAtNode(end), 180, 1e-9);
  Chain single;
  EXPECT_EQ(CFigures::DirectionAtNode(single.Add(At(1, 1), 0)), kUndefinedDirection);
  EXPECT_EQ(CFigures::NextVertex(a), b);
  EXPECT_EQ(CFigures::NextVertex(b), e);
  EXPECT_EQ(CFigures::NextVertexIfSegment(b), nullptr);
  EXPECT_EQ(CFigures::GetNextSegmentType(b), 1);
  EXPECT_EQ(CFigures::GetNextSegmentType(e), -1);
}

TEST(FigureGeometry, LabelsAndReports) {
  FEATURE_CONTROL ep;
  wcscpy(ep.code, L"EP");
  wcscpy(ep.desc, L"Edge");
  figure_rec f;
  f.figNum = 12;
  f.feature = &ep;
  f.desc = L"Edge";
  EXPECT_EQ(CFigures::GetFigureLabel(&f), L"EP:12");
  f.desc = L"North edge";
  EXPECT_EQ(CFigures::GetFigureLabel(&f), L"EP:12 North edge");
  EXPECT_EQ(CFigures::GetFigureLabel(nullptr), L"");
}

}  // namespace
}  // namespace figures_test
