// The local transformation: the transform against PROJ's cct on the same affine pipeline, the
// pair rules, the fit on a published 4-parameter example and a sweep of rotations against a
// least squares solved here, the singular cases, and one set in force at a time while another
// thread transforms.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstring>
#include <cmath>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "app/cogo/LocalTransform.h"
#include "testing/PeerTool.h"
#include "testing/Require.h"

namespace {
constexpr double kNull = -99999999.0;

PNT MakePnt(const wchar_t* name, double e, double n, double z) {
  PNT p;
  crds_initPnt(&p);
  std::wcsncpy(p.name, name, 32);
  p.E = e, p.N = n, p.Z = z;
  return p;
}

// A transformation over a small job of points held here.
struct Fixture {
  std::map<std::wstring, PNT> job;
  TSC_STAT state{};
  CLocalTransform lt;
  Fixture() {
    svstate_init(&state);
    lt.SetStateSource([this] { return &state; });
    lt.SetPointLookup([this](const CString& name, PNT& out) {
      auto it = job.find(name.GetString());
      if (it == job.end()) return false;
      out = it->second;
      return true;
    });
    lt.ResetParameters();
  }
  void Point(const wchar_t* name, double e, double n, double z = kNull) { job[name] = MakePnt(name, e, n, z); }
  void Pair(const wchar_t* name, double e, double n, double z, int use = 4) {
    lt.SetPairUse(name, use);
    lt.SetPairLocal(name, n, e, z);
  }
  std::array<double, 3> T(double e, double n, double z) const {
    std::array<double, 3> out{};
    lt.Transform(&e, &n, &z, &out[0], &out[1], &out[2]);
    return out;
  }
};

// The records of a coordinate file: {5 name} {38 E} {37 N} {39 Z}.
std::map<std::string, std::array<double, 3>> ReadCoo(const std::string& path) {
  std::map<std::string, std::array<double, 3>> out;
  std::ifstream in(path);
  std::string line;
  const std::regex field(R"(\{(\d+) ([^}]*)\})");
  while (std::getline(in, line)) {
    std::string name;
    std::array<double, 3> v{kNull, kNull, kNull};
    for (std::sregex_iterator it(line.begin(), line.end(), field), end; it != end; ++it) {
      const int code = std::stoi((*it)[1]);
      const std::string value = (*it)[2];
      if (code == 5) name = value;
      if (code == 38) v[0] = std::stod(value);
      if (code == 37) v[1] = std::stod(value);
      if (code == 39) v[2] = std::stod(value);
    }
    if (!name.empty()) out[name] = v;
  }
  return out;
}
}  // namespace

TEST(LocalTransform, TransformMatchesCctOnTheAffinePipeline) {
  TW_REQUIRE_TOOL("cct", "proj-bin");
  struct Case {
    TSC_LTPARAMS p;
    double e, n, z;
  };
  const Case cases[] = {
      {{200000, 300000, 1000, 5000, 30, 1.0002, 1.5, 1e-4, -2e-4}, 200100, 300050, 10},
      {{200000, 300000, 1000, 5000, 30, 1.0002, 1.5, 1e-4, -2e-4}, 199000.25, 301234.5, -3},
      {{653000, 249000, 91500, 2800, 359.9998, 0.999997669, -0.575, 0, 0}, 652345.85, 247886.15, 130},
      {{0, 0, 0, 0, 90, 1, 0, 0, 0}, 0, 10, 0},
      {{10, 20, 30, 40, 225.5, 0.5, -2, 0.01, 0.02}, -17.5, 1000.125, 55},
      {{500000, 4000000, 500000, 4000000, 181.25, 1.3, 0, 0, 0}, 500250, 3999750, 12.5},
  };
  TSC_STAT st{};
  for (const Case& c : cases) {
    st.LocalTransform = c.p;
    CLocalTransform lt;
    lt.SetStateSource([&st] { return &st; });
    ASSERT_TRUE(lt.PublishRecord());
    const double r = c.p.Rotation * M_PI / 180.0, k = c.p.Scale;
    char cmd[1024];
    std::snprintf(cmd, sizeof cmd,
                  "cct -d 9 +proj=pipeline +step +proj=affine +xoff=%.9f +yoff=%.9f +step +proj=affine +xoff=%.9f "
                  "+yoff=%.9f +zoff=%.9f +s11=%.17g +s12=%.17g +s21=%.17g +s22=%.17g +s31=%.17g +s32=%.17g +s33=1",
                  -c.p.OriginEasting, -c.p.OriginNorthing, c.p.TargetEasting, c.p.TargetNorthing, c.p.VerticalShift,
                  k * std::cos(r), k * std::sin(r), -k * std::sin(r), k * std::cos(r), c.p.EastSlope, c.p.NorthSlope);
    char input[256];
    std::snprintf(input, sizeof input, "%.9f %.9f %.9f 0\n", c.e, c.n, c.z);
    const auto rows = tw::testing::PeerNumbers(tw::testing::RunPeerTool(cmd, input));
    ASSERT_FALSE(rows.empty()) << "cct gave no position";
    ASSERT_GE(rows[0].size(), 3u);
    double e = c.e, n = c.n, z = c.z;
    lt.Transform(&e, &n, &z);  // no outputs: the inputs take the results
    EXPECT_NEAR(e, rows[0][0], 2e-8 * std::max(1.0, std::fabs(e)));
    EXPECT_NEAR(n, rows[0][1], 2e-8 * std::max(1.0, std::fabs(n)));
    EXPECT_NEAR(z, rows[0][2], 1e-8);
  }
  // The worked record, and its plan part through PROJ's Helmert after the shift.
  st.LocalTransform = TSC_LTPARAMS{200000, 300000, 1000, 5000, 30, 1.0002, 1.5, 1e-4, -2e-4};
  CLocalTransform lt;
  lt.SetStateSource([&st] { return &st; });
  lt.PublishRecord();
  double e = 200100, n = 300050, z = 10, oe = 0, on = 0, oz = 0;
  lt.Transform(&e, &n, &z, &oe, &on, &oz);
  EXPECT_NEAR(oe, 1111.624861, 5e-7);
  EXPECT_NEAR(on, 4993.299930, 5e-7);
  EXPECT_NEAR(oz, 11.5, 1e-9);
  EXPECT_EQ(e, 200100);  // inputs untouched when all outputs are given
  const auto h = tw::testing::PeerNumbers(
      tw::testing::RunPeerTool("cct -d 9 +proj=helmert +x=1000 +y=5000 +s=1.0002 +theta=108000", "100 50 0 0\n"));
  ASSERT_FALSE(h.empty()) << "cct gave no position";
  EXPECT_NEAR(oe, h[0][0], 1e-7);
  EXPECT_NEAR(on, h[0][1], 1e-7);
}

TEST(LocalTransform, ResetStateIsTheIdentityAndActivityFollowsTheRecord) {
  Fixture f;
  // Bound to a state whose record svstate_init zeroed (scale 0): the reset makes it the identity.
  EXPECT_EQ(f.state.LocalTransform.Scale, 1.0);
  EXPECT_EQ(f.lt.IsActive(), 0);
  auto t = f.T(123.456, -789.5, kNull);
  EXPECT_EQ(t[0], 123.456);
  EXPECT_EQ(t[1], -789.5);
  EXPECT_EQ(t[2], kNull);  // an undefined elevation stays undefined
  // Origin equal to target is the identity, yet active.
  *f.lt.Record() = TSC_LTPARAMS{100, 200, 100, 200, 0, 1, 0, 0, 0};
  f.lt.PublishRecord();
  EXPECT_EQ(f.lt.IsActive(), 1);
  t = f.T(150, 250, 5);
  EXPECT_DOUBLE_EQ(t[0], 150);
  EXPECT_DOUBLE_EQ(t[1], 250);
  // Rotation 90: north becomes east.
  *f.lt.Record() = TSC_LTPARAMS{0, 0, 0, 0, 90, 1, 0, 0, 0};
  f.lt.PublishRecord();
  t = f.T(0, 10, 0);
  EXPECT_NEAR(t[0], 10, 1e-12);
  EXPECT_NEAR(t[1], 0, 1e-12);
  // A zeroed or broken record is never put in force: the set in force stays.
  for (double bad : {0.0, -1.0, std::nan(""), HUGE_VAL}) {
    f.lt.Record()->Scale = bad;
    EXPECT_FALSE(f.lt.PublishRecord());
    EXPECT_EQ(f.lt.InForce().p.Scale, 1.0);
    EXPECT_EQ(f.lt.InForce().p.Rotation, 90.0);
  }
  f.Pair(L"A", 1, 2, 3);
  f.lt.ResetParameters();
  EXPECT_TRUE(f.lt.Pairs().empty());
  EXPECT_EQ(f.lt.IsActive(), 0);
}

TEST(LocalTransform, PairRecordsAndResiduals) {
  Fixture f;
  f.Point(L"P1", 1000, 2000, 50);
  // A use record first: the pair exists, invalid until the measured values come.
  f.lt.SetPairUse(L"P1", 3);
  ASSERT_EQ(f.lt.Pairs().size(), 1u);
  EXPECT_EQ(f.lt.Pairs()[0]->use, 3);
  f.lt.UpdatePairResiduals();
  EXPECT_EQ(f.lt.Pairs()[0]->valid, 0);
  f.lt.SetPairLocal(L"P1", 2000.03, 1000.04, 50.5);
  f.lt.UpdatePairResiduals();
  EXPECT_EQ(f.lt.Pairs()[0]->valid, 1);
  EXPECT_NEAR(f.lt.Pairs()[0]->HorizResidual, 0.05, 1e-9);
  EXPECT_NEAR(f.lt.Pairs()[0]->VertResidual, 0.5, 1e-9);
  // A local record first makes a pair used both ways; names are case-sensitive.
  f.lt.SetPairLocal(L"p1", 1, 2, 3);
  ASSERT_EQ(f.lt.Pairs().size(), 2u);
  EXPECT_EQ(f.lt.Pairs()[1]->use, 4);
  // A name longer than a point name holds is refused, never cut (a cut name pairs another point).
  EXPECT_EQ(f.lt.SetPairUse(std::wstring(33, L'x').c_str(), 4), 0);
  EXPECT_EQ(f.lt.SetPairLocal(std::wstring(33, L'x').c_str(), 1, 2, 3), 0);
  EXPECT_EQ(f.lt.SetPairUse(std::wstring(32, L'x').c_str(), 4), 1);
  EXPECT_EQ(f.lt.Pairs().size(), 3u);
  // The job point deleted: invalid and no residuals, the point record kept.
  f.job.clear();
  f.lt.UpdatePairResiduals();
  EXPECT_EQ(f.lt.Pairs()[0]->valid, 0);
  EXPECT_EQ(f.lt.Pairs()[0]->HorizResidual, 0.0);
  EXPECT_EQ(f.lt.Pairs()[0]->pnt.E, 1000);
}

// The published example: points 11-16 of one survey fitted onto another job's coordinates.
TEST(LocalTransform, FitReproducesThePublishedFourParameterExample) {
  const std::string dir = std::string(TW_SHARED_DATA_DIR) + "/worked/";
  const auto measured = ReadCoo(dir + "test1.coo");
  const auto target = ReadCoo(dir + "test_trafo.coo");
  ASSERT_EQ(measured.count("16"), 1u);
  Fixture f;
  for (const char* name : {"11", "12", "13", "14", "15", "16"}) {
    const std::wstring w(name, name + std::strlen(name));
    const auto& t = target.at(name);
    const auto& m = measured.at(name);
    f.Point(w.c_str(), t[0], t[1], t[2]);
    // Points without a measured elevation take part horizontally only.
    f.Pair(w.c_str(), m[0], m[1], m[2] == kNull ? 0.0 : m[2], m[2] == kNull || t[2] == kNull ? 3 : 4);
  }
  EXPECT_EQ(f.lt.ComputeParameters(0, 0), CLocalTransform::kFitted);
  EXPECT_EQ(f.lt.m_bChanged, 1);
  const TSC_LTPARAMS p = *f.lt.Record();
  const double th = -p.Rotation * M_PI / 180.0;
  EXPECT_NEAR(p.Scale * std::cos(th), 0.999997669, 5e-10);
  EXPECT_NEAR(p.Scale * std::sin(th), -0.000003434, 5e-10);
  // The published constants: E = 561684.477 + a e - b n, N = 246411.178 + b e + a n.
  const auto at0 = f.T(0, 0, 0);
  EXPECT_NEAR(at0[0], 561684.477, 5e-4);
  EXPECT_NEAR(at0[1], 246411.178, 5e-4);
  // Residuals of point 11 and the RMS over the six points.
  const auto& m11 = measured.at("11");
  const auto t11 = f.T(m11[0], m11[1], 0);
  EXPECT_NEAR(t11[0] - target.at("11")[0], -0.007, 5e-4);
  EXPECT_NEAR(t11[1] - target.at("11")[1], 0.007, 5e-4);
  double ss = 0;
  f.lt.UpdatePairResiduals();
  for (const structPntPairs* pr : f.lt.Pairs()) ss += pr->HorizResidual * pr->HorizResidual;
  EXPECT_NEAR(std::sqrt(ss / 6), 0.008, 5e-4);  // per point
  // Two vertical pairs (11 and 14): the mean shift.
  EXPECT_NEAR(p.VerticalShift, -0.575, 1e-9);
  EXPECT_EQ(p.EastSlope, 0.0);
  EXPECT_EQ(p.NorthSlope, 0.0);
}

// A sweep of rotations, fixed and free scale, noisy pairs: the parameters against a least
// squares of the linear form E = tE + a e - b n, N = tN + b e + a n solved here in absolute
// coordinates by Gaussian elimination of its normal equations.
TEST(LocalTransform, SweepMatchesAnIndependentLeastSquares) {
  std::mt19937 rng(7);
  std::normal_distribution<double> noise(0.0, 0.01);
  std::uniform_real_distribution<double> spread(-400.0, 400.0);
  int worst = 0;
  double worstErr = 0;
  for (int step = 0; step < 720; ++step) {
    const double rot = step * 0.5, k = 0.9995 + 0.001 * (step % 3);
    Fixture f;
    long double N[4][5] = {};
    for (int i = 0; i < 5; ++i) {
      const std::wstring name = L"P" + std::to_wstring(i);
      const double ej = 5000 + spread(rng), nj = 8000 + spread(rng);
      // The measured position: the job point turned and scaled back onto a grid far away.
      const double r = rot * M_PI / 180.0, de = ej - 5000, dn = nj - 8000;
      const double em = 300000 + (de * std::cos(r) - dn * std::sin(r)) / k + noise(rng);
      const double nm = 700000 + (de * std::sin(r) + dn * std::cos(r)) / k + noise(rng);
      f.Point(name.c_str(), ej, nj, 10);
      f.Pair(name.c_str(), em, nm, 10, 3);
      const long double rowE[4] = {1, 0, em, -nm}, rowN[4] = {0, 1, nm, em};
      for (int a = 0; a < 4; ++a) {
        for (int b = 0; b < 4; ++b) N[a][b] += rowE[a] * rowE[b] + rowN[a] * rowN[b];
        N[a][4] += rowE[a] * ej + rowN[a] * nj;
      }
    }
    for (int c = 0; c < 4; ++c) {
      int piv = c;
      for (int r = c + 1; r < 4; ++r)
        if (std::fabs(N[r][c]) > std::fabs(N[piv][c])) piv = r;
      std::swap(N[c], N[piv]);
      for (int r = 0; r < 4; ++r) {
        if (r == c) continue;
        const long double m = N[r][c] / N[c][c];
        for (int j = c; j < 5; ++j) N[r][j] -= m * N[c][j];
      }
    }
    const double a = static_cast<double>(N[2][4] / N[2][2]), b = static_cast<double>(N[3][4] / N[3][3]);
    const double kRef = std::hypot(a, b);
    double rotRef = -std::atan2(b, a) * 180.0 / M_PI;
    if (rotRef < 0) rotRef += 360.0;
    for (int fixed = 0; fixed <= 1; ++fixed) {
      f.lt.ComputeParameters(fixed, 0);
      const TSC_LTPARAMS p = *f.lt.Record();
      EXPECT_GT(p.Scale, 0);
      EXPECT_GE(p.Rotation, 0.0);
      EXPECT_LT(p.Rotation, 360.0);
      double dr = std::fabs(p.Rotation - rotRef);
      dr = std::min(dr, 360.0 - dr);
      EXPECT_LT(dr, 1e-9) << rot << (fixed ? " fixed" : " free");
      EXPECT_NEAR(p.Scale, fixed ? 1.0 : kRef, 1e-9);
      if (!fixed) {
        // The same mapping at a job corner.
        const auto t = f.T(300400, 700400, 0);
        const double e = static_cast<double>(N[0][4] / N[0][0]) + a * 300400 - b * 700400,
                     n = static_cast<double>(N[1][4] / N[1][1]) + b * 300400 + a * 700400;
        const double err = std::max(std::fabs(t[0] - e), std::fabs(t[1] - n));
        if (err > worstErr) worstErr = err, worst = step;
        EXPECT_LT(err, 1e-6) << rot;
      }
    }
  }
  RecordProperty("worst_step", worst);
}

TEST(LocalTransform, FitRules) {
  // Empty list: the reset state, changed.
  {
    Fixture f;
    f.lt.m_bChanged = 0;
    f.lt.ComputeParameters(0, 0);
    EXPECT_EQ(f.lt.m_bChanged, 1);
    EXPECT_EQ(f.lt.IsActive(), 0);
  }
  // All invalid or unused: the identity.
  {
    Fixture f;
    f.Point(L"A", 10, 20, 1);
    f.Pair(L"A", 11, 21, 2, 1);
    f.Pair(L"B", 11, 21, 2, 4);  // no job point
    f.lt.ComputeParameters(0, 0);
    EXPECT_EQ(f.lt.IsActive(), 0);
  }
  // One pair: a pure shift onto the job point, whatever the scale option.
  for (int fixed = 0; fixed <= 1; ++fixed) {
    Fixture f;
    f.Point(L"A", 10, 20, 1);
    f.Pair(L"A", 110, 220, 3);
    f.lt.ComputeParameters(fixed, 0);
    const TSC_LTPARAMS p = *f.lt.Record();
    EXPECT_EQ(p.TargetEasting, 10);
    EXPECT_EQ(p.TargetNorthing, 20);
    EXPECT_EQ(p.Rotation, 0);
    EXPECT_EQ(p.Scale, 1);
    EXPECT_NEAR(p.VerticalShift, -2, 1e-12);
  }
  // Two pairs, free scale: both fit exactly. Turned 10 degrees counter-clockwise: rotation 10.
  for (double turn : {10.0, -10.0}) {
    Fixture f;
    const double r = turn * M_PI / 180.0;
    const double pts[2][2] = {{100, 100}, {300, 250}};
    for (int i = 0; i < 2; ++i) {
      const std::wstring name = L"Q" + std::to_wstring(i);
      const double de = pts[i][0] - 200, dn = pts[i][1] - 175;
      f.Point(name.c_str(), pts[i][0], pts[i][1], 0);
      f.Pair(name.c_str(), 200 + de * std::cos(r) - dn * std::sin(r), 175 + de * std::sin(r) + dn * std::cos(r), 0);
    }
    f.lt.ComputeParameters(0, 0);
    EXPECT_NEAR(f.lt.Record()->Rotation, turn > 0 ? 10 : 350, 1e-9);
    f.lt.UpdatePairResiduals();
    for (const structPntPairs* p : f.lt.Pairs()) EXPECT_NEAR(p->HorizResidual, 0, 1e-9);
    f.lt.ComputeParameters(1, 0);
    EXPECT_EQ(f.lt.Record()->Scale, 1.0);
  }
  // Vertical: three pairs make a plane unless mean height only; two a mean. A pair whose job
  // point has no elevation stays out; pairs on one line leave the mean (reported).
  {
    Fixture f;
    const double pts[4][3] = {{0, 0, 0}, {100, 0, 1}, {0, 100, -2}, {50, 50, 99}};
    for (int i = 0; i < 4; ++i) {
      const std::wstring name = L"V" + std::to_wstring(i);
      const double dz = 0.5 + 0.001 * pts[i][0] - 0.002 * pts[i][1];
      f.Point(name.c_str(), pts[i][0], pts[i][1], i == 3 ? kNull : 100 + pts[i][2] + dz);
      f.Pair(name.c_str(), pts[i][0], pts[i][1], 100 + pts[i][2]);
    }
    EXPECT_EQ(f.lt.ComputeParameters(0, 0), CLocalTransform::kFitted);
    const TSC_LTPARAMS p = *f.lt.Record();
    EXPECT_NEAR(p.EastSlope, 0.001, 1e-12);
    EXPECT_NEAR(p.NorthSlope, -0.002, 1e-12);
    // About the origin (the centroid of the four measured positions: 37.5, 37.5).
    EXPECT_NEAR(p.VerticalShift, 0.5 + 0.001 * 37.5 - 0.002 * 37.5, 1e-12);
    f.lt.ComputeParameters(0, 1);
    EXPECT_EQ(f.lt.Record()->EastSlope, 0.0);
    EXPECT_NEAR(f.lt.Record()->VerticalShift, (0.5 + 0.6 + 0.3) / 3, 1e-12);
  }
  for (double angle : {0.0, 90.0, 33.0}) {
    Fixture f;
    const double r = angle * M_PI / 180.0;
    for (int i = 0; i < 4; ++i) {
      const std::wstring name = L"L" + std::to_wstring(i);
      const double e = 1000 + i * 10 * std::sin(r), n = 2000 + i * 10 * std::cos(r);
      f.Point(name.c_str(), e, n, 10 + i);
      f.Pair(name.c_str(), e, n, 10, 2);
    }
    EXPECT_EQ(f.lt.ComputeParameters(0, 0), CLocalTransform::kVerticalMeanOnly) << angle;
    EXPECT_NEAR(f.lt.Record()->VerticalShift, 1.5, 1e-12);
    EXPECT_EQ(f.lt.Record()->EastSlope, 0.0);
  }
  // Coincident measured positions: the shift onto the job centroid, reported.
  {
    Fixture f;
    f.Point(L"A", 10, 20, 0);
    f.Point(L"B", 30, 40, 0);
    f.Pair(L"A", 500, 600, 0, 3);
    f.Pair(L"B", 500, 600, 0, 3);
    EXPECT_EQ(f.lt.ComputeParameters(0, 0), CLocalTransform::kHorizontalShiftOnly);
    const TSC_LTPARAMS p = *f.lt.Record();
    EXPECT_EQ(p.Scale, 1.0);
    EXPECT_EQ(p.Rotation, 0.0);
    EXPECT_EQ(p.TargetEasting, 20);
    EXPECT_EQ(p.TargetNorthing, 30);
  }
}

// A batch keeps the set in force until it ends; while it runs the transformation says so.
TEST(LocalTransform, BatchPublishesOnlyAtItsEnd) {
  Fixture f;
  *f.lt.Record() = TSC_LTPARAMS{0, 0, 5, 5, 0, 1, 0, 0, 0};
  f.lt.PublishRecord();
  f.lt.BeginUpdate();
  EXPECT_EQ(f.lt.IsUpdating(), 1);
  f.lt.ResetParameters();
  EXPECT_EQ(f.T(0, 0, 0)[0], 5.0);           // the old set still in force
  f.state.LocalTransform.TargetEasting = 7;  // what the raw file's records put in
  EXPECT_EQ(f.T(0, 0, 0)[0], 5.0);
  f.lt.EndUpdate();
  EXPECT_EQ(f.lt.IsUpdating(), 0);
  EXPECT_EQ(f.T(0, 0, 0)[0], 7.0);
  // A batch that leaves a broken record puts the reset state in force.
  f.lt.BeginUpdate();
  f.state.LocalTransform.Scale = 0;
  f.lt.EndUpdate();
  EXPECT_EQ(f.lt.IsActive(), 0);
}

// One thread publishes sets whose nine values all carry one generation number while another
// transforms: every read sees one generation (the ThreadSanitizer run is tests/tsan/run.sh).
TEST(LocalTransform, ReadersNeverSeeMixedGenerations) {
  CLtParamPublisher pub;
  std::atomic<bool> stop{false};
  pub.Publish(TSC_LTPARAMS{1, 1, 1, 1, 1, 1, 1, 1, 1});
  std::thread writer([&] {
    for (double g = 2; !stop.load(); g += 1) pub.Publish(TSC_LTPARAMS{g, g, g, g, g, g, g, g, g});
  });
  long mixed = 0, reads = 0;
  for (; reads < 2000000; ++reads) {
    const TSC_LTPARAMS p = pub.Read().p;
    const double g = p.Scale;
    if (p.OriginEasting != g || p.OriginNorthing != g || p.TargetEasting != g || p.TargetNorthing != g ||
        p.Rotation != g || p.VerticalShift != g || p.EastSlope != g || p.NorthSlope != g)
      ++mixed;
  }
  stop = true;
  writer.join();
  EXPECT_EQ(mixed, 0);
}
