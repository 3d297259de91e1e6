// Tape distances: the three distances on the ground at the job's scale factor, missing and
// repeated points, and the dialog's texts without a job.

#include "app/cogo/TapeDlg.h"
#include "app/shell/tests/ShellTestSupport.h"

namespace {
constexpr double kNull = -99999999.0;
PNT P(double e, double n) {
  PNT p;
  crds_initPnt(&p);
  p.E = e, p.N = n;
  return p;
}
using TapeTest = ShellTest;
}  // namespace

TEST_F(TapeTest, DistancesOnTheGroundAndMissingPoints) {
  const PNT a = P(1000, 2000), b = P(1000 + 99.96 * 0.6, 2000 + 99.96 * 0.8), c = P(1000, 2000 - 10);
  // A grid distance of 99.96 at scale factor 0.9996 is 100 on the ground.
  TapeDistances d = tape_compute(&a, &b, &c, 0.9996);
  EXPECT_NEAR(d.baseline, 100.0, 1e-9);
  EXPECT_NEAR(d.first, 10 / 0.9996, 1e-9);
  EXPECT_GT(d.second, d.baseline);
  // Two points only: the baseline; the third without the first two: nothing.
  d = tape_compute(&a, &b, nullptr, 1.0);
  EXPECT_NEAR(d.baseline, 99.96, 1e-9);
  EXPECT_EQ(d.first, kNull);
  EXPECT_EQ(d.second, kNull);
  d = tape_compute(nullptr, &b, &c, 1.0);
  EXPECT_EQ(d.baseline, kNull);
  EXPECT_EQ(d.first, kNull);
  // The same point twice: 0. A scale that is no scale counts as 1.
  d = tape_compute(&a, &a, nullptr, 0.0);
  EXPECT_EQ(d.baseline, 0.0);
}

TEST_F(TapeTest, NamesThatAreNoJobPointsLeaveTheTextsEmpty) {
  CTapeDlg dlg(nullptr);
  dlg.Open();
  dlg.SetDlgItemText(CTapeDlg::kPoint1, L"1");
  dlg.SetDlgItemText(CTapeDlg::kPoint2, L"2");
  dlg.Compute();
  EXPECT_TRUE(dlg.Text(CTapeDlg::kBaseline).IsEmpty());
  EXPECT_TRUE(dlg.Text(CTapeDlg::kFirst).IsEmpty());
  dlg.DestroyWindow();
}
