// Plan geometry elements: lines, chains of point names, curves, spirals (against the
// published clothoids) and the coordinate-geometry group.

#include <cmath>

#include "app/jobdata/tests/JobModelFixture.h"

using namespace jobdata_test;

namespace {

// Degrees to radians, for the azimuths that the spiral test hands to sin and cos.
constexpr double kRad = 0.017453292519943295;

// The caller owns the returned line, and the tests wrap it in a unique_ptr at once. a and b are
// by-value copies, so the addresses given to SetFromPnts are valid only during this call.
LineLQ* MakeLine(Object* parent, PNT a, PNT b) {
  auto* line = new LineLQ(parent);
  line->SetFromPnts(&a, &b);
  return line;
}

// The fixture supplies the point store, the Store helper and the recorded drawing. googletest
// builds a new fixture object for each test, and the tests lean on that: two of them store points
// 1 and 2 with different coordinates. Mind the argument order: P takes easting first, Store takes
// northing first.
class GeometryTest : public JobModelTest {};

// Next point names 5000, 5001 ...
class NextIds : public tw::jobdata::SurveySeam {
 public:
  // Asking does not advance the counter, so two calls in a row give the same name until
  // SetNextPointId is called.
  CString GetNextPointId() override {
    CString id;
    id.Format(L"%d", next);
    return id;
  }
  // Takes the name just used and moves one past it: "5000" makes the next name 5001. A name
  // without leading digits parses as 0 and makes it 1.
  void SetNextPointId(const CString& name) override {
    next = static_cast<int>(std::wcstol(name.GetString(), nullptr, 10)) + 1;
  }
  int next = 5000;
};

}  // namespace

TEST_F(GeometryTest, LinePointsElevationsAndIntersections) {
  std::unique_ptr<LineLQ> line(MakeLine(nullptr, P(0, 0, 10.0), P(0, 100, 20.0)));
  struct Case {
    // Positive offsets lie to the right of the direction of travel. The line runs north and climbs
    // 10 in 100, so distance 50 with offset 2 gives easting 2 and elevation 15. Distance -10 lies
    // before the start and still answers, extrapolating the grade to 9.
    double distance, offset, e, n, z;
  } cases[] = {{0, 0, 0, 0, 10.0}, {100, 0, 0, 100, 20.0}, {50, 2, 2, 50, 15.0}, {-10, 0, 0, -10, 9.0}};
  for (const Case& c : cases) {
    PNT out = P(0, 0);
    ASSERT_EQ(line->getPntAtDistanceOffset(&out, c.distance, c.offset), 1);
    EXPECT_NEAR(out.E, c.e, 1e-9) << c.distance;
    EXPECT_NEAR(out.N, c.n, 1e-9) << c.distance;
    EXPECT_NEAR(out.Z, c.z, 1e-9) << c.distance;
  }
  double d = 0, o = 0;
  ASSERT_EQ(line->getDistanceOffsetAtPnt(&d, &o, -3.0, 40.0), 1);
  EXPECT_NEAR(d, 40.0, 1e-9);
  EXPECT_NEAR(o, -3.0, 1e-9);

  // A missing elevation at either end gives none; a line of no length its start's.
  std::unique_ptr<LineLQ> flat(MakeLine(nullptr, P(0, 0, 10.0), P(0, 100)));
  PNT out = P(0, 0);
  ASSERT_EQ(flat->getPntAtDistanceOffset(&out, 50, 0), 1);
  EXPECT_FALSE(IsDefinedValue(out.Z));
  std::unique_ptr<LineLQ> dot(MakeLine(nullptr, P(5, 5, 7.0), P(5, 5, 9.0)));
  ASSERT_EQ(dot->getPntAtDistanceOffset(&out, 0, 0), 1);
  EXPECT_DOUBLE_EQ(out.Z, 7.0);
  EXPECT_EQ(dot->DrawElement(), 0);

  // Rays: one crossing the extension outside the segment, one through the end point.
  PNT from = P(-10, 150), r1 = P(0, 0), r2 = P(0, 0);
  // An eastward ray from northing 150 would meet the line's extension at (0,150), past the end at
  // 100, so it does not count as a hit. The ray at northing 100 does, because the end point
  // belongs to the segment.
  EXPECT_EQ(line->getIntersect(&from, 90.0, &r1, &r2), 0);
  from = P(-10, 100);
  EXPECT_EQ(line->getIntersect(&from, 90.0, &r1, &r2), 1);
  EXPECT_NEAR(r1.N, 100.0, 1e-9);

  // Re-chaining: direction 90, length 10 puts the end 10 east of the start.
  line->setDir(90.0);
  line->setLength(10.0);
  line->UpdateEnd();
  const PNT end = tw::jobdata::PntOf(line->getEnd());
  EXPECT_NEAR(end.E, 10.0, 1e-9);
  EXPECT_NEAR(end.N, 0.0, 1e-9);

  // Without its points a line answers nothing and is not drawn.
  LineLQ bare(nullptr);
  EXPECT_EQ(bare.getPntAtDistanceOffset(&out, 0, 0), 0);
  EXPECT_EQ(bare.getDistanceOffsetAtPnt(&d, &o, 0, 0), 0);
  EXPECT_EQ(bare.getIntersect(&from, 0, &r1, &r2), 0);
  bare.Draw();
  EXPECT_TRUE(draw.lines.empty());
}

TEST_F(GeometryTest, ChainsWalkTheirPointsArcsAndGaps) {
  // 1 (0,0), 2 a curve point on the circle about (50,0) of radius 50, 3 (100,0), 4 (100,-30).
  ASSERT_EQ(Store(L"1", 0.0, 0.0), 1);
  ASSERT_EQ(Store(L"2", 50.0, 50.0, kNullValue, L"", 1, 0, 2333), 1);
  ASSERT_EQ(Store(L"3", 0.0, 100.0), 1);
  ASSERT_EQ(Store(L"4", -30.0, 100.0), 1);
  // Points 1, 2 and 3 lie on half of the circle, so the way through them is pi times the radius,
  // about 157.08. A straight run from 1 to 3 would be 100.
  const double arc = kCalcPi * 50.0;

  ChainLQ chain(nullptr);
  // Names may be separated by any mix of spaces, tabs and line breaks, and leading or trailing
  // blanks add no empty names.
  chain.ReadPointList(L"\n    1\t2\r\n  3   ");
  ASSERT_EQ(chain.getList().GetCount(), 3);
  EXPECT_NEAR(chain.getLength(), arc, 1e-6);
  PNT out = P(0, 0);
  // A chain does not extrapolate past its end: 0.002 beyond the last point is already refused.
  EXPECT_EQ(chain.getPntAtDistanceOffset(&out, arc + 0.002, 0), 0);
  EXPECT_EQ(chain.AllPointsResolved(), 1);

  ChainLQ four(nullptr);
  four.ReadPointList(L"1 2 3 4");
  EXPECT_NEAR(four.getLength(), arc + 30.0, 1e-6);
  // One unit past the arc falls on the straight leg from 3 to 4, which runs south, hence (100,-1).
  ASSERT_EQ(four.getPntAtDistanceOffset(&out, arc + 1.0, 0), 1);
  EXPECT_NEAR(out.E, 100.0, 1e-6);
  EXPECT_NEAR(out.N, -1.0, 1e-6);
  double d = 0, o = 0;
  // The point is 10 down the last leg and 1 to its side. Distance counts from the start of the
  // chain, so the arc is included; only the size of the offset is checked, not its sign.
  ASSERT_EQ(four.getDistanceOffsetAtPnt(&d, &o, 101.0, -10.0), 1);
  EXPECT_NEAR(d, arc + 10.0, 1e-6);
  EXPECT_NEAR(std::fabs(o), 1.0, 1e-6);
  EXPECT_NEAR(four.EndAzimuth(), 180.0, 1e-9);
  ASSERT_NE(four.GetEndPoint(), nullptr);
  EXPECT_EQ(four.GetEndPoint()->getPntRef(), CString(L"4"));

  // A name that names no point is skipped.
  ChainLQ gap(nullptr);
  gap.ReadPointList(L"1 X 3");
  // With X skipped, 1 joins 3 directly, so the length is 100. AllPointsResolved still reports the
  // gap.
  EXPECT_NEAR(gap.getLength(), 100.0, 1e-9);
  EXPECT_EQ(gap.AllPointsResolved(), 0);
  ChainLQ one(nullptr);
  one.ReadPointList(L"1");
  EXPECT_EQ(one.EndAzimuth(), 0.0);
  EXPECT_EQ(one.getLength(), 0.0);
}

TEST_F(GeometryTest, CurvesByCentreAndThroughThreePoints) {
  CoordGeomLQ group(nullptr);
  PNT centre = P(0, 0), north = P(0, 10), east = P(10, 0);
  // The last argument selects the way round. From north to east, 0 takes the clockwise quarter
  // (rotation 1, 5 pi at radius 10) and 1 the remaining three quarters anticlockwise (rotation 2,
  // 15 pi).
  group.AddCurveByCentre(&north, &centre, &east, 0);
  group.AddCurveByCentre(&north, &centre, &east, 1);
  ASSERT_EQ(group.GeomList().GetCount(), 2);
  auto* quarter = static_cast<CurveLQ*>(group.GeomList().GetHead());
  auto* longWay = static_cast<CurveLQ*>(group.GeomList().GetTail());
  EXPECT_EQ(quarter->getRot(), 1);
  EXPECT_EQ(longWay->getRot(), 2);
  quarter->Validate();
  longWay->Validate();
  EXPECT_NEAR(quarter->getLength(), kCalcPi * 5.0, 1e-6);
  EXPECT_NEAR(longWay->getLength(), kCalcPi * 15.0, 1e-6);

  PNT a = P(0, 0), b = P(5, 5), c = P(10, 10);
  // Three points on one straight line define no circle, so the call returns 0 and the group keeps
  // its two curves.
  EXPECT_EQ(group.AddCurveThrough3Points(&a, &b, &c), 0);
  EXPECT_EQ(group.GeomList().GetCount(), 2);

  // Figure nodes: 0,1,0 is one curve; 0,0,3,0 a line and a curve through the third node.
  struct Case {
    std::vector<int> kinds;
    std::vector<LandXMLElemType> types;
  } cases[] = {{{0, 1, 0}, {eCurve}}, {{0, 0, 3, 0}, {eLine, eCurve}}, {{0, 6, 6, 0}, {}}, {{0, 1}, {eLine}}};
  // Node i of a case takes position i, so a case can have at most four kinds unless this array
  // grows. The case {0, 1} ends before a curve has its third node and falls back to a line.
  const PNT at[] = {P(0, 10), P(0, 0), P(10, 0), P(20, 5)};
  for (const Case& k : cases) {
    std::vector<FigureNode> nodes;
    for (size_t i = 0; i < k.kinds.size(); ++i) nodes.push_back({at[i], k.kinds[i]});
    CoordGeomLQ figure(nullptr);
    figure.AddFigureElements(nodes);
    std::vector<LandXMLElemType> types;
    for (POSITION pos = figure.GeomList().GetHeadPosition(); pos;)
      types.push_back(figure.GeomList().GetNext(pos)->getType());
    EXPECT_EQ(types, k.types) << k.kinds.size();
  }
}

TEST_F(GeometryTest, CopiesOwnTheirElementsAndStoringMakesPointsOnce) {
  ASSERT_EQ(Store(L"1", 0.0, 0.0), 1);
  ASSERT_EQ(Store(L"2", 0.0, 10.0), 1);
  CoordGeomLQ source(nullptr);
  auto* chain = new ChainLQ(&source);
  chain->ReadPointList(L"1 2");
  source.GeomList().AddTail(chain);
  PNT a = P(0, 0), b = P(10, 0), c = P(10, 10);
  source.AddLine(&a, &b);
  CoordGeomLQ copy(nullptr);
  copy.AddLine(&b, &c);  // replaced (and freed) by the copy
  copy.CopyFrom(source);
  ASSERT_EQ(copy.GeomList().GetCount(), 2);
  // The cast shows that the copy keeps the element's concrete type, so the chain still walks its
  // point names.
  auto* copied = dynamic_cast<ChainLQ*>(copy.GeomList().GetHead());
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->getList().GetCount(), 2);
  EXPECT_NEAR(copied->getLength(), 10.0, 1e-9);

  // Two lines meeting at a point store it once; a curve stores its centre too.
  NextIds ids;
  tw::jobdata::SetSurveySeam(&ids);
  const int before = points->PointCount();
  CoordGeomLQ lines(nullptr);
  PNT p1 = P(100, 100, 1), p2 = P(110, 100, 1), p3 = P(110, 110, 1);
  lines.AddLine(&p1, &p2);
  lines.AddLine(&p2, &p3);
  // The shared corner p2 is stored once, so two lines use names 5000 to 5002. The curve's names
  // then start at 5003, which makes 5004 its second.
  EXPECT_EQ(lines.StoreAsPoints(1), 3);
  CoordGeomLQ curve(nullptr);
  PNT centre = P(200, 200, 1), s = P(200, 210, 1), e = P(210, 200, 1);
  curve.AddCurveByCentre(&s, &centre, &e, 0);
  EXPECT_EQ(curve.StoreAsPoints(1), 3);
  EXPECT_EQ(points->PointCount(), before + 6);
  EXPECT_NE(points->NameLookup(L"5004"), nullptr);  // the curve's centre
  EXPECT_NEAR(points->NameLookup(L"5004")->getEasting(), 200.0, 1e-9);
  // ids dies with this test, so the seam must be cleared first. The checks since it was set are
  // EXPECTs, which carry on after a failure; an ASSERT there would return early and skip this
  // line.
  tw::jobdata::SetSurveySeam(nullptr);
}

TEST_F(GeometryTest, SpiralInkFollowsThePublishedClothoids) {
  // The expected ink size of 97 and the divisor 96.0 below both depend on this value.
  tw::jobdata::GetModelSettings().viewRes = 96;
  // Numeric integration of the clothoid from its tangent end: along and across the tangent.
  auto clothoid = [](double s, double a2, double& x, double& y) {
    // Simpson's rule with weights 1, 4, 2 ... 4, 1 needs an even number of steps. The tangent
    // turns by t squared over 2 a2 at arc length t.
    const int n = 2000;
    const double h = s / n;
    x = y = 0.0;
    for (int i = 0; i <= n; ++i) {
      const double t = i * h;
      const double w = (i == 0 || i == n) ? 1.0 : (i % 2 ? 4.0 : 2.0);
      x += w * std::cos(t * t / (2.0 * a2));
      y += w * std::sin(t * t / (2.0 * a2));
    }
    x *= h / 3.0;
    y *= h / 3.0;
  };
  struct Case {
    double length, radius;
    int rot;
    double publishedX, publishedY;
  } cases[] = {{80.0, 400.0, 2, 79.920037, 2.664763}, {16.0, 9.0, 1, kNullValue, kNullValue}};
  for (const Case& c : cases) {
    const double a2 = c.length * c.radius;
    double x = 0, y = 0;
    clothoid(c.length, a2, x, y);
    if (IsDefinedValue(c.publishedX)) {
      EXPECT_NEAR(x, c.publishedX, 1e-5);
      EXPECT_NEAR(y, c.publishedY, 1e-5);
    } else {
      EXPECT_NEAR(c.length * c.length / (2.0 * a2), 8.0 / 9.0, 1e-12);  // tau of A = 12, R = 9
    }
    // The spiral from (5150, 4759.81) along azimuth 30 (the sample road's entry spiral).
    SpiralLQ spiral(nullptr);
    spiral.Init();
    const double e0 = 5150.0, n0 = 4759.807621135332, dir = 30.0;
    spiral.getStart()->setEasting(e0);
    spiral.getStart()->setNorthing(n0);
    spiral.setDirStart(dir);
    spiral.setLength(c.length);
    spiral.setRadiusStartInfinite(true);
    spiral.setRadiusEnd(c.radius);
    spiral.setRot(c.rot);
    ASSERT_TRUE(spiral.CalcSpiral());
    const std::vector<PNT> ink = spiral.InkPoints();
    ASSERT_EQ(ink.size(), 97u);  // tangent end, 95 points, curve end
    const double side = c.rot == 1 ? 1.0 : -1.0;
    for (size_t i = 0; i < ink.size(); ++i) {
      const double s = i == ink.size() - 1 ? c.length : c.length * static_cast<double>(i) / 96.0;
      clothoid(s, a2, x, y);
      const double te = std::sin(dir * kRad), tn = std::cos(dir * kRad);
      // Turns the local x and y into plan coordinates: x runs along the tangent (te, tn), y along
      // its right-hand normal (tn, -te), and side flips y for rotation 2. The first case ends near
      // (5187.652, 4830.353).
      const double ee = e0 + x * te + side * y * tn, en = n0 + x * tn - side * y * te;
      EXPECT_NEAR(ink[i].E, ee, 0.001) << c.length << " at " << s;
      EXPECT_NEAR(ink[i].N, en, 0.001) << c.length << " at " << s;
    }
  }
  // Spirals that cannot be drawn.
  SpiralLQ both(nullptr);
  both.Init();
  both.setLength(10.0);
  both.setRadiusStartInfinite(true);
  both.setRadiusEndInfinite(true);
  EXPECT_TRUE(both.InkPoints().empty());
  // The end radius is made finite again so that the zero length alone stops the drawing.
  both.setRadiusEndInfinite(false);
  both.setRadiusEnd(50.0);
  both.setLength(0.0);
  EXPECT_EQ(both.DrawElement(), 0);
}
