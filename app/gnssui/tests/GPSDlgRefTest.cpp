// The reference set-up on a fake receiver and fake job: averaging the receiver's own fixes
// (across 180 degrees too), the elapsed minutes, declining the question, both variants of OK with
// their records in order; the known position with the 900 m test against positions PROJ's cct
// placed exactly 900.000 and 900.001 m away, fixes without a position, picked points and grid
// entry.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "app/gnssui/GPSDlgRef.h"
#include "app/gnssui/GPSPosition.h"
#include "app/gnssui/GnssSeam.h"
#include "app/gnssui/tests/ConverterTestSupport.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "platform/system/TextCodec.h"
#include "testing/Require.h"
#include "testing/ScriptedDialog.h"

using namespace gnssui;

namespace {

// Tests the two dialogs that set up a reference station: one averages the receiver's fixes, the
// other takes a known position that is typed, picked or read from the profile. The fixture
// installs a fake receiver and a fake job, and replaces the clock with a counter that the tests
// advance by hand. Each test scripts a dialog through Run; for the averaging one, Start comes
// first, then epochs through OnG2Message, then OK or Cancel. Receiver and job keep separate call
// lists, so the order of calls is checked within each list but not between the two.
class FakeReceiver : public GnssSeam {
 public:
  G2Data fix;
  int haveFix = 1;
  std::vector<std::string> calls;
  int GetLatestData(G2Data& out) override { return haveFix ? (out = fix, 1) : 0; }
  int SetRover(int format) override { return calls.push_back("rover " + std::to_string(format)), 1; }
  int StopLink() override { return calls.push_back("stoplink"), 1; }
  void SetReferenceForwarding(CWnd*, int on) override { calls.push_back("forward " + std::to_string(on)); }
  void SetReferencePositionSet() override { calls.push_back("baseset"); }
};

class FakeJob : public MeasureNeighbours {
 public:
  int inUse = 0, transformActive = 0, storeAnswer = 1;
  std::vector<std::string> calls;
  std::vector<BaseRecords> bases;
  std::vector<ControlPair> pairs;
  std::vector<std::string> geodetic;
  int LocalHorizontalInUse() override { return inUse; }
  int LocalTransformActive() override { return transformActive; }
  // Knows the single point CP7; for other names it returns 0 and leaves p untouched. The point is
  // initialised first so that the fields not set here have defined values.
  int LookupPoint(const CString& name, PNT& p) override {
    if (name != L"CP7") return 0;
    crds_initPnt(&p);
    wcscpy(p.name, L"CP7");
    p.N = 5000.0, p.E = 2000.0, p.Z = 10.0;
    return 1;
  }
  // B1 is written even when storeAnswer is 0, so a caller has to go by the return value and not by
  // the name.
  int StorePointDialog(PNT& p, int flags) override {
    calls.push_back("store " + std::to_string(flags));
    wcscpy(p.name, L"B1");
    return storeAnswer;
  }
  int WriteGnssBase(const BaseRecords& r) override { return calls.push_back("base"), bases.push_back(r), 1; }
  int WriteTransformPair(const ControlPair& p) override { return calls.push_back("pair"), pairs.push_back(p), 1; }
  int WriteTransformRefPoint(const ControlPair&) override { return calls.push_back("refpoint"), 1; }
  int RecomputeLocalTransform(double, double, double) override { return calls.push_back("recompute"), 1; }
  // Keeps just the name, which is enough to show which point received a geodetic position.
  void SetPointGeodetic(const CString& name, double, double, double) override {
    geodetic.push_back(tw::WideToAnsi(name.GetString()));
  }
  double MetresToJob(double metres) override { return metres; }
  double JobToMetres(double value) override { return value; }
};

// Counts requests for the link page instead of opening it, and ignores the antenna page, so no
// second page interrupts a scripted run.
class Config : public CGPSConfig {
 public:
  int linkPages = 0;
  void ShowLinkPage() override { ++linkPages; }
  void ShowAntennaPage(int) override {}
};

// A template, so the same canned answer and message logs serve both reference dialogs. The
// inherited constructors let each be created with its own arguments.
template <class D>
class Dlg : public D {
 public:
  using D::D;
  int answer = 1;
  std::vector<CString> notices, questions;

 protected:
  int AskYesNo(const CString& t) override { return questions.push_back(t), answer; }
  void ShowNotice(const CString& t) override { notices.push_back(t); }
};
using Auto = Scripted<Dlg<CGPSDlgRefAuto>>;
using Known = Scripted<Dlg<CGPSDlgRefKnown>>;

// The clock in milliseconds. It is global because the tick source below is a lambda without
// captures; SetUp puts it back to 1000 so that no test inherits time from another.
uint32_t g_tick = 0;

class RefTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    std::filesystem::create_directories(Host("Programs/mapping"));
    ASSERT_EQ(conv_.SetMappingDirectory(L"GNSS"), 1);
    ASSERT_EQ(conv_.SetJobSystem("EPSG:32633", NoGeoid().c_str()), 1);
    SetGnssSeam(&rx);
    SetMeasureNeighbours(&job);
    cfg.SetSaver([] {});
    cfg.Edit([](structProfileG2& p) {
      // These limits decide which epochs enter the mean. The fix below passes with 9 satellites
      // and PDOP 1.5, and a test makes it fail by lowering the satellites to 3.
      p.Tol[0].SVs = 5;
      p.Tol[0].PDOP = 6.0;
    });
    g_tick = 1000;
    CGPSPosition::SetTickSource([] { return g_tick; });
    G2Data& f = rx.fix;
    f.Kind = 1;
    f.Position.Latitude = 45.2;
    f.Position.Longitude = 15.5;
    f.Position.Height = 100.0;
    f.Position.SigmaNorth = f.Position.SigmaEast = f.Position.SigmaHeight = 2.0;
    f.Position.SolutionType = gnss::kSolAutonomous;
    f.Satellites.SatellitesUsed = 9;
    f.Satellites.PDOP = 1.5;
  }
  // The clock and both seams go back to their defaults before the fixture members they point at
  // are destroyed.
  void TearDown() override {
    CGPSPosition::SetTickSource(nullptr);
    SetGnssSeam(nullptr);
    SetMeasureNeighbours(nullptr);
    ShellTest::TearDown();
  }
  // The caller owns the dialog, so it can set answers beforehand and read notices and questions
  // afterwards. A dialog that the steps leave open is ended with 99 so that DoModal returns.
  template <class D>
  INT_PTR Run(D& d, std::function<void(D&)> steps) {
    d.script = [&](D& self) {
      steps(self);
      if (self.GetModalResult() == -1) self.EndDialog(99);
    };
    return d.DoModal();
  }
  Config cfg;
  CGPSPosition conv_;
  FakeReceiver rx;
  FakeJob job;
};

// The range is open at -180 and closed at 180, so the date line has one value: -180 becomes 180.
// Other values move by a full turn: 359.5 - 360 = -0.5 and -190 + 360 = 170.
TEST(RefLongitude, NormalizesIntoHalfOpenRange) {
  EXPECT_DOUBLE_EQ(NormalizeLongitude(180.0), 180.0);
  EXPECT_DOUBLE_EQ(NormalizeLongitude(-180.0), 180.0);
  EXPECT_DOUBLE_EQ(NormalizeLongitude(359.5), -0.5);
  EXPECT_DOUBLE_EQ(NormalizeLongitude(-190.0), 170.0);
}

TEST_F(RefTest, OneEpochIsTheReferencePosition) {
  Auto d(&cfg, &conv_);
  const INT_PTR r = Run<Auto>(d, [&](Auto& a) {
    a.Start(0);
    EXPECT_EQ(a.GetDlgItem(IDOK)->IsWindowEnabled(), FALSE) << "no epoch yet";
    CString lat;
    a.GetDlgItemText(CGPSDlgRefAuto::kLatitude, lat);
    EXPECT_TRUE(lat.IsEmpty()) << "no mean shown while it is 0";
    // 90000 ms are 90 s, which gives the 1.5 minutes expected below.
    g_tick += 90000;
    a.OnG2Message();
    EXPECT_EQ(a.Count(), 1);
    EXPECT_DOUBLE_EQ(a.ElapsedMinutes(), 1.5);
    EXPECT_EQ(a.GetDlgItem(IDOK)->IsWindowEnabled(), TRUE);
    // Changed only now, so that it answers the question about a job point which OK asks.
    a.answer = 0;  // no job point
    a.OnOK();
  });
  EXPECT_EQ(r, IDOK);
  // Compared exactly: the mean of a single epoch must be the fix itself, with no rounding from the
  // averaging.
  EXPECT_EQ(cfg.Current().ReferenceLatitude, 45.2);
  EXPECT_EQ(cfg.Current().ReferenceLongitude, 15.5);
  EXPECT_EQ(cfg.Current().ReferenceHeight, 100.0);
  // The first three calls prepare the receiver and turn forwarding on; the last two turn it off
  // and report the position as set.
  EXPECT_EQ(rx.calls, (std::vector<std::string>{"rover -1", "stoplink", "forward 1", "forward 0", "baseset"}));
  ASSERT_EQ(job.bases.size(), 1u);
  EXPECT_EQ(job.bases[0].hasPoint, 0) << "declined: base records without a point";
  EXPECT_EQ(job.bases[0].latitude, 45.2);
  EXPECT_EQ(cfg.linkPages, 1);
}

TEST_F(RefTest, ElapsedTimeCountsWholeSecondsAndRefusalsSayWhy) {
  Auto d(&cfg, &conv_);
  Run<Auto>(d, [&](Auto& a) {
    a.Start(0);
    // 59900 ms are 59.9 s; the fraction is dropped, so the dialog shows 59/60 of a minute.
    g_tick += 59900;
    a.OnG2Message();
    EXPECT_DOUBLE_EQ(a.ElapsedMinutes(), 59.0 / 60.0);
    rx.fix.Satellites.SatellitesUsed = 3;
    a.OnG2Message();
    EXPECT_EQ(a.Count(), 1) << "a refused epoch leaves the mean";
    EXPECT_EQ(a.Status(), Text(26933) + Text(27044) + L".");
    // The middle key starts the averaging again, which takes the count from 1 back to 0.
    a.SendMessage(WM_COMMAND, CXGDialog::kMiddleKey, 0);
    EXPECT_EQ(a.Count(), 0);
    a.OnCancel();
  });
  EXPECT_EQ(rx.calls.back(), "forward 0");
  EXPECT_TRUE(job.bases.empty());
}

TEST_F(RefTest, MeanAcrossTheDateLine) {
  Auto d(&cfg, &conv_);
  // SetUp chose UTM zone 33, far from these longitudes, so the job moves to zone 60, which ends at
  // the date line.
  ASSERT_EQ(conv_.SetJobSystem("EPSG:32660", NoGeoid().c_str()), 1);  // UTM 60 N
  Run<Auto>(d, [&](Auto& a) {
    a.Start(0);
    // A plain average of these four values is 0, on the other side of the earth. The mean has to
    // be formed across the date line to come out at 180.
    for (double lon : {179.9999, -179.9999, 179.9998, -179.9998}) {
      rx.fix.Position.Longitude = lon;
      a.OnG2Message();
    }
    EXPECT_EQ(a.Count(), 4);
    // The absolute value accepts either sign, since 180 and -180 are the same meridian.
    EXPECT_NEAR(std::fabs(a.Mean(1)), 180.0, 1e-9) << a.Mean(1);
    a.OnCancel();
  });
}

// A local system in use makes Start ask first. Declining closes the dialog with IDCANCEL before
// the receiver is touched, so a link that is already running stays as it was.
TEST_F(RefTest, DecliningTheQuestionLeavesTheReceiver) {
  job.inUse = 1;
  Auto d(&cfg, &conv_);
  d.answer = 0;
  const INT_PTR r = Run<Auto>(d, [&](Auto& a) { a.Start(0); });
  EXPECT_EQ(r, IDCANCEL);
  EXPECT_EQ(d.questions.size(), 1u);
  EXPECT_TRUE(rx.calls.empty()) << "no rover switch, no link stop";
}

TEST_F(RefTest, TiedToAJobPoint) {
  Auto d(&cfg, &conv_);
  double n0 = 0, e0 = 0, z0 = 0;
  ASSERT_EQ(conv_.LlhToGrid(45.2, 15.5, 100.0, &n0, &e0, &z0), 1);
  const INT_PTR r = Run<Auto>(d, [&](Auto& a) {
    a.Start(1);
    a.OnG2Message();
    // No name has been entered yet, so this OK ends in a notice and never reaches the store
    // dialog; it adds nothing to the job calls checked below.
    a.OnOK();
    EXPECT_EQ(a.notices.back(), Text(26944)) << "no job point named";
    a.SetDlgItemText(CGPSDlgRefAuto::kPointName, L"CP7");
    a.OnPointNameChanged();
    EXPECT_EQ(a.JobPoint().N, 5000.0);
    job.storeAnswer = 0;
    a.OnOK();
    EXPECT_EQ(a.GetModalResult(), -1) << "not stored: stays open";
    job.storeAnswer = 1;
    a.OnOK();
  });
  EXPECT_EQ(r, IDOK);
  // The first "store 1" is the refused attempt, which writes no records. After the accepted one,
  // the base record comes first, then the pair and its reference point, and the recomputation
  // last.
  EXPECT_EQ(job.calls, (std::vector<std::string>{"store 1", "store 1", "base", "pair", "refpoint", "recompute"}));
  ASSERT_EQ(job.pairs.size(), 1u);
  const auto& pair = job.pairs[0];
  EXPECT_STREQ(pair.jobPoint.name, L"CP7");
  EXPECT_NEAR(pair.measured.N, n0, 1e-6) << "the measured grid position";
  EXPECT_NEAR(pair.measured.E, e0, 1e-6);
  EXPECT_EQ(pair.dimension, 4);
  EXPECT_EQ(pair.residualH, 0.0);
  EXPECT_EQ(pair.residualV, 0.0);
  EXPECT_EQ(job.geodetic, std::vector<std::string>{"B1"});
  EXPECT_EQ(job.bases[0].hasPoint, 1);
}

// The receiver at 45.2 N 15.5 E; a known position exactly d metres away along the geocentric X
// axis, placed by PROJ's cct.
bool KnownAt(CGPSPosition& conv, double metres, double* lat, double* lon, double* h) {
  // Going through geocentric coordinates makes the straight-line distance exactly the metres added
  // to X. Six decimals keep the rounding at a micrometre, far below the millimetre that separates
  // the two test distances.
  double x = 0, y = 0, z = 0;
  if (conv.LlhToXyz(45.2, 15.5, 100.0, &x, &y, &z) != 1) return false;
  char cmd[256];
  std::snprintf(cmd, sizeof cmd, "echo %.6f %.6f %.6f | cct -d 15 -I +proj=cart +ellps=WGS84 2>/dev/null", x + metres,
                y, z);
  FILE* pipe = popen(cmd, "r");
  if (!pipe) return false;
  // cct prints longitude before latitude, hence the order of the pointers. Fewer than three
  // numbers, as when the tool fails, makes the function return false.
  const int got = std::fscanf(pipe, "%lf %lf %lf", lon, lat, h);
  pclose(pipe);
  return got == 3;
}

TEST_F(RefTest, KnownPositionWithinNineHundredMetres) {
  double lat = 0, lon = 0, h = 0;
  TW_REQUIRE_TOOL("cct", "proj-bin");
  ASSERT_TRUE(KnownAt(conv_, 900.0, &lat, &lon, &h)) << "cct gave no position";
  // With solution 8 the limit itself still passes and one millimetre more is refused. With
  // solution 2 the receiver has no position to compare with, so even 5000 m is accepted.
  struct Case {
    double metres;
    int solution;
    bool accepted;
  } cases[] = {{900.0, 8, true}, {900.001, 8, false}, {5000.0, 2, true} /* no position: no test */};
  for (const Case& c : cases) {
    ASSERT_TRUE(KnownAt(conv_, c.metres, &lat, &lon, &h));
    rx.fix.Position.SolutionType = c.solution;
    // The known position reaches the dialog through the profile, so it must be stored before the
    // dialog is created.
    cfg.Edit([&](structProfileG2& p) {
      p.ReferenceLatitude = lat;
      p.ReferenceLongitude = lon;
      p.ReferenceHeight = h;
    });
    Known d(&cfg, &conv_);
    d.answer = 0;
    const INT_PTR r = Run<Known>(d, [&](Known& k) { k.OnOK(); });
    EXPECT_EQ(r == IDOK, c.accepted) << c.metres << (d.notices.empty() ? "" : tw::WideToAnsi(d.notices[0].GetString()));
    if (!c.accepted) {
      CString expected;
      // The notice gives the distance in kilometres, so 900.001 m goes in as 0.900001.
      expected.Format(Text(26977).GetString(), 0.900001);
      ASSERT_EQ(d.notices.size(), 1u);
      EXPECT_EQ(d.notices[0], expected);
    }
  }
}

TEST_F(RefTest, PickedPointsAndGridEntry) {
  Known d(&cfg, &conv_);
  double n0 = 0, e0 = 0, z0 = 0;
  ASSERT_EQ(conv_.LlhToGrid(45.2, 15.5, 100.0, &n0, &e0, &z0), 1);
  Run<Known>(d, [&](Known& k) {
    // A job point without a geodetic position under the local transformation: refused.
    MeasureNeighbours::PickedPoint picked;
    crds_initPnt(&picked.point);
    wcscpy(picked.point.name, L"P9");
    // These are the grid coordinates of the receiver's own position, so a correct conversion has
    // to return latitude 45.2.
    picked.point.N = n0, picked.point.E = e0, picked.point.Z = z0;
    job.transformActive = 1;
    k.OnPointPicked(&picked);
    EXPECT_EQ(k.notices.back(), Text(26976));
    EXPECT_EQ(k.HasPickedPoint(), 0);
    // Without it, the grid converts and the point gets its geodetic position.
    job.transformActive = 0;
    k.OnPointPicked(&picked);
    EXPECT_EQ(k.HasPickedPoint(), 1);
    EXPECT_NEAR(k.Value(0), 45.2, 1e-9);
    // A single entry also shows that the refused pick above gave the point no geodetic position.
    EXPECT_EQ(job.geodetic, std::vector<std::string>{"P9"});
    // Typing a value forgets the pick.
    k.EnterValue(2, L"101");
    EXPECT_EQ(k.HasPickedPoint(), 0);
    // Grid entry that does not convert: the geodetic side says so and OK is off.
    k.SetEntryMode(1);
    // A northing far outside the projection, chosen so that the conversion back to latitude and
    // longitude fails.
    k.EnterValue(3, L"99000000");
    EXPECT_EQ(k.ConversionFailed(), 1);
    EXPECT_EQ(k.FieldText(0), Text(26969));
    EXPECT_EQ(k.GetDlgItem(IDOK)->IsWindowEnabled(), FALSE);
    CString north;
    // Typing the true northing again recovers from the failure. Four decimals keep it within a
    // tenth of a millimetre, and OK is then accepted.
    north.Format(L"%.4f", n0);
    k.EnterValue(3, north);
    EXPECT_EQ(k.ConversionFailed(), 0);
    k.OnOK();
  });
  // Not picked any more: the question, then the stored point gets the position.
  EXPECT_EQ(d.questions.size(), 1u);
  ASSERT_EQ(job.bases.size(), 1u);
  EXPECT_EQ(job.bases[0].hasPoint, 1);
  EXPECT_STREQ(job.bases[0].point.name, L"B1");
}

}  // namespace
