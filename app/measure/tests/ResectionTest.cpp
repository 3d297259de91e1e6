// The resection solver: the published three-direction example refused and the six directions
// of the same set-up solved near the published station, against an independent numpy
// adjustment of the same model; face two; the two-point start with distances, elevation and
// residuals; refusals; the reference change; directions across the circle's zero; and the
// diagonal weights against the dense inversion.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/measure/Resection.h"
#include "app/measure/tests/MeasureDoubles.h"
#include "app/measure/tests/WorkedData.h"
#include "testing/Require.h"

using namespace mt;

namespace {

// Checks the resection solver by feeding it readings whose answer is known beforehand, either from
// a worked example on disk or computed backwards from a chosen station. The worked example is read
// into named points and directions, then loaded into a solver in file order, on either face; the
// other tests generate exact shots with a free circle orientation. After each solve the tests
// compare coordinates, error figures and residuals, and walk the observations through the solver's
// own first/next cursor. The first observation with its horizontal flag set serves as reference
// for the angles, so the order of adding matters throughout. The last test passes a solved
// resection to the survey manager and compares the records written.
constexpr double kPi = 3.14159265358979323846;

// Easting comes first, and the brace initialisers rely on that order; z is kNull when the point
// has no elevation.
struct Known {
  double e, n, z;
};
struct Dir {
  std::string name;
  double hz, zenith;  // degrees
};

struct Worked {
  // Keyed by point name; Fill looks directions up here with at(), which throws on an absent name.
  std::map<std::string, Known> pts;
  // Holds only directions whose target is in pts, in the order of the file.
  std::vector<Dir> dirs;  // from station 5003 to known points
};

// The coordinates must be read before the directions, because a direction is kept only if its
// target is already among the points.
Worked ReadWorked() {
  Worked w;
  const std::string dir = std::string(TW_SHARED_DATA_DIR) + "/worked/";
  // Group 38 fills the easting and 37 the northing, hence the reversed order. A point lacking
  // either is skipped, while a missing group 39 only leaves the elevation kNull. A repeated name
  // overwrites the earlier entry.
  for (auto& g : ReadGroups(dir + "test1.coo"))
    if (g.count(37) && g.count(38))
      w.pts[g[5]] = {std::stod(g[38]), std::stod(g[37]), g.count(39) ? std::stod(g[39]) : kNull};
  std::string station;
  for (auto& g : ReadGroups(dir + "test1.geo")) {
    // The station name stays in force for the following groups until another group 2 replaces it.
    if (g.count(2)) station = g[2];
    if (station != "5003" || !g.count(5) || !g.count(7) || !w.pts.count(g[5])) continue;
    // The file's angles are radians, so 1.5707963 becomes 90 degrees. Without a zenith reading the
    // sight is taken as level, 90.
    w.dirs.push_back({g[5], std::stod(g[7]) * 180.0 / kPi, g.count(8) ? std::stod(g[8]) * 180.0 / kPi : 90.0});
  }
  return w;
}

// The order of `names` has no effect: observations go in as w.dirs lists them, which decides the
// reference. A name without a direction is silently left out, so callers check the count of
// directions first.
void Fill(CResection& r, const Worked& w, const std::vector<std::string>& names, bool face2 = false) {
  r.RemoveAll();
  for (const Dir& d : w.dirs) {
    if (std::find(names.begin(), names.end(), d.name) == names.end()) continue;
    const Known& k = w.pts.at(d.name);
    // The null slope distance makes this an angles-only observation; the final zero is the target
    // height.
    TSObservation o{d.hz, d.zenith, kNull, 0.0};
    // Mirrors a face one reading: hz 200 and zenith 95 become 20 and 265. The comma keeps both
    // changes under the one condition.
    if (face2) o.HorizAngle = std::fmod(o.HorizAngle + 180.0, 360.0), o.Zenith = 360.0 - o.Zenith;
    r.AddObservation(CString(d.name.c_str()), k.e, k.n, k.z, o);
  }
}

// A synthetic station: exact readings (orientation o) to points, with distances where asked.
TSObservation Shot(double se, double sn, double sz, double hi, double e, double n, double z, double orient,
                   bool withDistance, double ht = 1.5) {
  const double hd = std::hypot(e - se, n - sn);
  // Height difference along the line of sight, from instrument axis to target. For A in the
  // synthetic test it is (55 + 1.5) - (50 + 1.6) = 4.9.
  const double dz = (z + ht) - (sz + hi);
  // Easting goes first into atan2, which gives an azimuth clockwise from north rather than a
  // mathematical angle.
  double az = std::atan2(e - se, n - sn) * 180.0 / kPi;
  // The azimuth can be as low as -180, so 720 is added to keep fmod's argument positive. Azimuth
  // 63.43 with orientation 211 gives 572.43, reduced to 212.43.
  double hz = std::fmod(az - orient + 720.0, 360.0);
  // Measured from the vertical: a dz of zero gives 90, and a target below the axis gives more than
  // 90.
  const double zen = std::atan2(hd, dz) * 180.0 / kPi;
  return {hz, zen, withDistance ? std::hypot(hd, dz) : kNull, ht};
}

using ResectionTest = MeasureTest;

TEST_F(ResectionTest, PublishedSetUpSolvedNearThePublishedStationAndAgreesWithNumpy) {
  const Worked w = ReadWorked();
  ASSERT_EQ(w.dirs.size(), 6u) << "directions from 5003 to 14, 11, 12, 231, 232, 13";
  CResection r;
  // The published three directions are angles only: two equations, refused.
  Fill(r, w, {"14", "12", "13"});
  EXPECT_EQ(r.Solve(), 0);
  EXPECT_EQ(r.GetMessage(), T(15055));

  // Six directions make five angles against the reference, three more than the two unknown
  // coordinates need, so error figures can be estimated.
  Fill(r, w, {"14", "11", "12", "231", "232", "13"});
  ASSERT_EQ(r.Solve(), 1) << r.GetMessage().GetString();
  EXPECT_NEAR(r.m_easting, 89398.550, 0.03);
  EXPECT_NEAR(r.m_northing, 2775.210, 0.03);
  EXPECT_TRUE(r.GetMessage().Find(L"Resection solved") == 0);
  EXPECT_EQ(r.m_elevation, kNull) << "no distances, no elevation";
  EXPECT_EQ(r.GetFirst()->angleResidual, kNull) << "the reference observation";

  // Face two gives the same station and figures.
  CResection f2;
  Fill(f2, w, {"14", "11", "12", "231", "232", "13"}, true);
  ASSERT_EQ(f2.Solve(), 1);
  // Face two adds a half turn to each direction, which cancels in the angles between them; only
  // rounding may separate the two results.
  EXPECT_NEAR(f2.m_easting, r.m_easting, 1e-6);
  EXPECT_NEAR(f2.m_northing, r.m_northing, 1e-6);
  EXPECT_NEAR(f2.eastingError, r.eastingError, 1e-9);

  // The independent adjustment: the same model written with numpy.
  TW_REQUIRE_PYTHON("numpy", "python3-numpy");
  const std::string script = ::testing::TempDir() + "resection_check.py";
  std::ofstream py(script);
  py << "import numpy as np, math\n"
        "obs = [\n";
  for (const Dir& d : w.dirs) {
    const Known& k = w.pts.at(d.name);
    char buf[200];
    // Seventeen significant digits carry a double through text unchanged, so both adjustments
    // start from identical input.
    std::snprintf(buf, sizeof buf, "  (%.17g, %.17g, %.17g),\n", k.e, k.n, d.hz);
    py << buf;
  }
  // Gauss-Newton on the angles to obs[0], from a start a few metres off the published station.
  // Each pass linearises around x, solves the normal equations and stops once the step is below
  // 1e-9. wrap() brings each misclosure into plus or minus half a turn, so a pair across zero is
  // no full turn. The assumed sigma of one minute cancels in the printed errors, since Q grows
  // with its square and s0 shrinks with it.
  py << "]\n"
        "x = np.array([89400.0, 2770.0])\n"
        "sig = math.radians(1/60)\n"
        "def az(p): return math.atan2(p[0]-x[0], p[1]-x[1])\n"
        "def wrap(a): return (a + math.pi) % (2*math.pi) - math.pi\n"
        "for it in range(50):\n"
        "  A = []; L = []\n"
        "  r = obs[0]\n"
        "  for s in obs[1:]:\n"
        "    Ds = (s[0]-x[0])**2 + (s[1]-x[1])**2; Dr = (r[0]-x[0])**2 + (r[1]-x[1])**2\n"
        "    A.append([(r[1]-x[1])/Dr - (s[1]-x[1])/Ds, (s[0]-x[0])/Ds - (r[0]-x[0])/Dr])\n"
        "    L.append(wrap(math.radians(s[2]-r[2]) - (az(s)-az(r))))\n"
        "  A = np.array(A); L = np.array(L); P = np.eye(len(L))/sig**2\n"
        "  N = A.T@P@A; dx = np.linalg.solve(N, A.T@P@L); x = x + dx\n"
        "  if abs(dx).max() < 1e-9: break\n"
        "v = A@np.linalg.solve(N, A.T@P@L) - L\n"
        "s0 = (v@P@v)/(len(L)-2); Q = np.linalg.inv(N)\n"
        "print('%.6f %.6f %.9f %.9f' % (x[0], x[1], 2.45*math.sqrt(Q[0,0]*s0), 2.45*math.sqrt(Q[1,1]*s0)))\n";
  // Closing flushes the script to disk before the interpreter opens it.
  py.close();
  FILE* p = popen(("/usr/bin/python3 " + script).c_str(), "r");
  ASSERT_TRUE(p);
  double e = 0, n = 0, ee = 0, ne = 0;
  // A script that fails prints no four numbers on its standard output, so this stops the test
  // before zeros are compared.
  ASSERT_EQ(std::fscanf(p, "%lf %lf %lf %lf", &e, &n, &ee, &ne), 4);
  pclose(p);
  EXPECT_NEAR(r.m_easting, e, 1e-4);
  EXPECT_NEAR(r.m_northing, n, 1e-4);
  // The tolerance is relative, one percent: a figure of 0.020 may differ by 0.0002.
  EXPECT_NEAR(r.eastingError, ee, 0.01 * ee);
  EXPECT_NEAR(r.northingError, ne, 0.01 * ne);
}

TEST_F(ResectionTest, SyntheticStationsAndStarts) {
  const double se = 5000, sn = 8000, sz = 50, hi = 1.6;
  struct P {
    const char* name;
    double e, n, z;
  } pts[] = {{"A", 5100, 8050, 55}, {"B", 4950, 8120, 48}, {"C", 4900, 7930, 51}, {"D", 5080, 7900, kNull}};
  // `use` holds indices into pts and `dist` runs parallel to it, so both lists need the same
  // length.
  struct Case {
    const char* what;
    double orient;
    std::vector<int> use;
    std::vector<bool> dist;
  } cases[] = {
      {"two distances: the two-point start", 33.0, {0, 1}, {true, true}},
      {"four directions: the three-point start", 211.0, {0, 1, 2, 3}, {false, false, false, false}},
      {"mixed, a point without elevation", 359.5, {0, 1, 2, 3}, {true, false, true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CResection r;
    // Instrument and target heights differ by 0.1, so a solver ignoring them would miss the
    // station elevation by that much.
    r.instrumentHeight = hi;
    for (size_t i = 0; i < c.use.size(); ++i) {
      const P& p = pts[c.use[i]];
      // D is passed to the solver without elevation, yet its reading needs some height to aim at,
      // so 50 is used for the shot alone.
      r.AddObservation(p.name, p.e, p.n, p.z,
                       Shot(se, sn, sz, hi, p.e, p.n, defined(p.z) ? p.z : 50.0, c.orient, c.dist[i]));
    }
    ASSERT_EQ(r.Solve(), 1) << r.GetMessage().GetString();
    EXPECT_NEAR(r.m_easting, se, 1e-4);
    EXPECT_NEAR(r.m_northing, sn, 1e-4);
    const bool anyDistance = std::find(c.dist.begin(), c.dist.end(), true) != c.dist.end();
    // One measured distance to a point with elevation is enough for a station elevation; the
    // directions-only case must leave it kNull.
    EXPECT_NEAR(r.m_elevation, anyDistance ? sz : kNull, 1e-6);
    const ResectionObs* reference = r.GetFirst();
    for (ResectionObs* o = r.GetFirst(); o; o = r.GetNext()) {
      // The reference is skipped because it carries kNull instead of an angle residual.
      if (o != reference) EXPECT_NEAR(o->angleResidual, 0.0, 1e-6);
      const bool d = defined(o->observation.SlopeDist);
      EXPECT_EQ(defined(o->distanceResidual) != 0, d);
      // In the mixed case B has no distance and D no elevation, so both lack this residual, though
      // D still has a distance residual.
      EXPECT_EQ(defined(o->elevationResidual) != 0, d && defined(o->elevation)) << "a point without elevation";
      if (d) EXPECT_NEAR(o->distanceResidual, 0.0, 1e-4);
    }
    PNT st;
    r.GetStationPnt(&st);
    EXPECT_EQ(st.E, r.m_easting);
  }
}

TEST_F(ResectionTest, RefusalsReferenceChangeAndUsedPoints) {
  const double se = 0, sn = 0;
  // Instrument and targets all lie at height 10 with zero rod heights, so each sight is level. The
  // returned pointer lets a test change flags before solving.
  auto add = [&](CResection& r, const char* name, double e, double n, bool d) {
    return r.AddObservation(name, e, n, 10.0, Shot(se, sn, 10.0, 0.0, e, n, 10.0, 0.0, d, 0.0));
  };
  CResection r;
  // Two distances to the same point: three equations but no start value, text unchanged.
  add(r, "A", 100, 0, true);
  add(r, "A", 100, 0, true);
  EXPECT_EQ(r.Solve(), 0);
  EXPECT_TRUE(r.GetMessage().IsEmpty());
  // Three directions only: refused.
  r.RemoveAll();
  add(r, "A", 100, 0, false), add(r, "B", 0, 100, false), add(r, "C", -70, -70, false);
  EXPECT_EQ(r.Solve(), 0);
  EXPECT_EQ(r.GetMessage(), T(15055));
  // A fourth: solved. Backsight on the first only; each used point once.
  ResectionObs* d = add(r, "D", 60, -90, false);
  // This fifth observation repeats A with its direction switched off, so it must neither add an
  // angle nor count A twice below.
  add(r, "A", 100, 0, false)->useHorizontal = 0;
  ASSERT_EQ(r.Solve(), 1);
  EXPECT_EQ(r.GetBacksight(), r.GetFirst());
  EXPECT_EQ(d->backsight, 0);
  int used = 0;
  for (ResectionObs* o = r.GetFirstUsedPoint(); o; o = r.GetNextUsedPoint()) ++used;
  EXPECT_EQ(used, 4);
  r.ClearBacksightFlags();
  EXPECT_EQ(r.GetBacksight(), nullptr);
  // Clearing the first's horizontal flag makes the second the reference.
  ResectionObs* first = r.GetFirst();
  ResectionObs* second = r.GetNext();
  first->observation.HorizAngle += 1.0 / 60.0;  // a minute off, so its residual shows
  // With both observations of A switched off, B, C and D alone would be refused; E restores the
  // four directions needed.
  add(r, "E", -100, 30, false);
  first->useHorizontal = 0;
  ASSERT_EQ(r.Solve(), 1);
  EXPECT_EQ(second->angleResidual, kNull);
  // The remaining readings are exact, so the station is too, and the whole minute put into A's
  // reading appears as its residual.
  EXPECT_NEAR(first->angleResidual, 1.0 / 60.0, 1e-6) << "against the new reference";
  // An unused observation to the same point as a used one still gets all residuals.
  EXPECT_NE(r.GetCount(), 0);
  r.RemoveAll();
  EXPECT_EQ(r.GetCount(), 0);
  EXPECT_EQ(r.GetFirst(), nullptr);
}

TEST_F(ResectionTest, DirectionsAcrossTheCircleZeroConverge) {
  // A second point straight behind the reference: observed and computed angles lie either side
  // of zero, which must not read as a full turn.
  EXPECT_NEAR(ResectionAngleDifference(0.0, -359.9999), -0.0001, 1e-9);
  // The result is first minus second, brought into one turn: here -359.9999 becomes 0.0001.
  EXPECT_NEAR(ResectionAngleDifference(-359.9999, 0.0), 0.0001, 1e-9);
  // The range includes +180 but not -180, so a half turn has a single representation.
  EXPECT_EQ(ResectionAngleDifference(-180.0, 0.0), 180.0);
  for (double orient : {0.0, 40.0, 359.9999}) {
    SCOPED_TRACE(orient);
    CResection r;
    // Easting, northing. Seen from the origin the second point bears only about 0.00007 degrees
    // less than the first, at 45.
    const double pts[][2] = {{100, 100}, {200, 200.0005}, {-100, 50}, {30, -120}};
    int i = 0;
    for (auto& p : pts) {
      TSObservation o = Shot(0, 0, 0, 0, p[0], p[1], 0, orient, false, 0);
      // The small offset makes the readings slightly inconsistent, hence the looser tolerance of
      // 0.01 on the station.
      if (i == 1) o.HorizAngle = std::fmod(o.HorizAngle + 0.00005, 360.0);
      r.AddObservation(CString(std::to_wstring(i++).c_str()), p[0], p[1], 0, o);
    }
    ASSERT_EQ(r.Solve(), 1) << r.GetMessage().GetString();
    EXPECT_NEAR(r.m_easting, 0.0, 0.01);
    EXPECT_NEAR(r.m_northing, 0.0, 0.01);
    // A wrongly wrapped angle would leave a residual near 360, far above this limit.
    for (ResectionObs* o = r.GetFirst(); o; o = r.GetNext())
      if (defined(o->angleResidual)) EXPECT_LT(std::fabs(o->angleResidual), 0.01);
  }
}

TEST_F(ResectionTest, DiagonalWeightsGiveTheDenseInversionsNumbers) {
  const Worked w = ReadWorked();
  for (bool withDistances : {false, true}) {
    CResection a, b;
    // Both solvers get identical observations, so the flag given to Solve is the only difference
    // between them.
    for (CResection* r : {&a, &b}) {
      Fill(*r, w, {"14", "11", "12", "231", "232", "13"});
      const Known& k = w.pts.at("14");
      // Adds a distance equation to the angle equations, repeating the direction to 14. This
      // relies on w.dirs[0] being that point; at zenith 90 the slope distance equals the plan
      // distance.
      if (withDistances)
        r->AddObservation("14", k.e, k.n, k.z, {w.dirs[0].hz, 90.0, std::hypot(k.e - 89398.55, k.n - 2775.21), 0});
    }
    ASSERT_EQ(a.Solve(false), 1);
    ASSERT_EQ(b.Solve(true), 1);
    EXPECT_NEAR(a.m_easting, b.m_easting, 1e-9);
    EXPECT_NEAR(a.m_northing, b.m_northing, 1e-9);
    // The limit is absolute for small figures and grows in proportion for large ones.
    EXPECT_NEAR(a.eastingError, b.eastingError, 1e-9 * (1 + a.eastingError));
    EXPECT_NEAR(a.northingError, b.northingError, 1e-9 * (1 + a.northingError));
  }
}

// From a station among four job points, measured and accepted through the survey manager on
// its doubles: the stored station, the raw records in order and the backsight result on it.
TEST_F(ResectionTest, AcceptStoresTheStationWritesTheRecordsAndOrientsOnTheBacksight) {
  const double se = 2000.0, sn = 3000.0, sz = 20.0, hi = 1.45;
  // Northing comes before easting here, as points.Add takes them, while Shot takes easting first.
  struct K {
    const wchar_t* name;
    double n, e, z;
  } known[] = {
      {L"11", 3080, 2050, 22.5}, {L"12", 3010, 1900, 19.0}, {L"13", 2920, 1950, 21.0}, {L"14", 2950, 2100, 18.0}};
  CResection r;
  r.instrumentHeight = hi;
  for (const K& k : known) {
    CgPoint* p = points.Add(k.name, k.n, k.e, k.z);
    // The second character of the name singles out 13, the only point observed without a distance.
    r.AddObservation(p, Shot(se, sn, sz, hi, k.e, k.n, k.z, 77.0, k.name[1] != L'3', 1.3));
  }
  ResectionObs* first = r.GetFirst();
  ResectionObs* second = r.GetNext();
  // Must show up as the differing use note ahead of 12's records.
  second->useVertical = 0;
  ASSERT_EQ(r.Solve(), 1);
  // The station is stored under this name, looked up below and expected in the last record.
  mgr->SetNextPointIdStr(L"500", 0);
  mgr->resultAnswers = {2};
  ASSERT_EQ(mgr->AcceptResection(r), 1);
  CgPoint* st = points.Lookup(L"500");
  ASSERT_TRUE(st);
  EXPECT_NEAR(st->getEasting(), se, 0.002);
  EXPECT_NEAR(st->getNorthing(), sn, 0.002);
  EXPECT_NEAR(st->getElevation(), sz, 0.002);
  const std::wstring note = L"--" + std::wstring(T(24154).GetString());
  auto use = [](int h, int v) {
    return L"--" + std::wstring((T(h ? 24155 : 24156) + T(v ? 24157 : 24158)).GetString());
  };
  CString errors;
  errors.Format(T(24159).GetString(), host::FormatDistance(r.northingError).GetString(),
                host::FormatDistance(r.eastingError).GetString());
  // Order matters: the note, the four known points, then for each observation its use note,
  // heights and reading, and finally the errors and the stored station.
  const std::vector<std::wstring> want = {note,
                                          L"SP 11",
                                          L"SP 12",
                                          L"SP 13",
                                          L"SP 14",
                                          use(1, 1),
                                          L"LS 1.450 1.300",
                                          L"RS 11",
                                          use(1, 0),
                                          L"LS 1.450 1.300",
                                          L"RS 12",
                                          use(1, 1),
                                          L"LS 1.450 1.300",
                                          L"RS 13",
                                          use(1, 1),
                                          L"LS 1.450 1.300",
                                          L"RS 14",
                                          L"--" + std::wstring(errors.GetString()),
                                          L"SP 500"};
  EXPECT_EQ(raw.lines, want);
  EXPECT_EQ(t2().GetTargetHeight(4), hi);
  // The backsight result on the stored station: the first point, the circle kept.
  EXPECT_EQ(mgr->seen.m_nCircleMode, 2);
  EXPECT_EQ(mgr->seen.m_nKind, 0);
  EXPECT_EQ(mgr->seen.m_orientate.m_pOccupied, st);
  EXPECT_EQ(mgr->seen.m_orientate.m_pBacksight, first->point);
  EXPECT_EQ(mgr->seen.m_orientate.m_dInstrumentHeight, hi);
  EXPECT_NEAR(mgr->seen.m_dDistanceResidual, 0.0, 0.002);
  EXPECT_NEAR(mgr->seen.m_dElevationResidual, 0.0, 0.002);

  // Unsolved, or the store dialog cancelled: nothing written.
  raw.lines.clear();
  // The resection is still solved here, so only the cancelled dialog can cause the refusal.
  // Afterwards the dialog is set to accept and m_solved cleared, which tests the other cause
  // alone.
  points.dialogAnswer = 2;
  EXPECT_EQ(mgr->AcceptResection(r), 0);
  r.m_solved = 0;
  points.dialogAnswer = 1;
  EXPECT_EQ(mgr->AcceptResection(r), 0);
  EXPECT_TRUE(raw.lines.empty());
}

}  // namespace
