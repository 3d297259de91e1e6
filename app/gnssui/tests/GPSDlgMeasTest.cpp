// The GNSS measurement dialog on a fake receiver and fake neighbours: averaging to the tolerance
// mode, then each way of storing (normal with and without the pair box, stake-out answers,
// check shot, direct store), the offset, auto-record, automatic closing and cancelling.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <filesystem>

#include "app/gnssui/GPSDlgMeas.h"
#include "app/gnssui/GnssSeam.h"
#include "app/gnssui/tests/ConverterTestSupport.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "testing/ScriptedDialog.h"

using namespace gnssui;

namespace {

// Drives the measurement dialog through whole sessions with no hardware or job behind it. The
// fixture installs a fake receiver and fake neighbours as seams and computes the expected grid
// position with the same converter the dialog gets. Each test hands Run a script that feeds epochs
// through OnG2Message and then presses OK or Cancel. The fakes only answer from their fields and
// log what was called, so a test sets the answers before Run and checks the logs and the modal
// result after it. The logs last for the whole test, so a test with several runs clears those it
// compares exactly.
class FakeReceiver : public GnssSeam {
 public:
  G2Data fix;
  int haveFix = 1, autoStats = 0, autoStore = 0, logging = 0, autoRecord = 0;
  std::vector<int> dynamics, forwarding, annotations;
  int GetLatestData(G2Data& out) override { return haveFix ? (out = fix, 1) : 0; }
  void SetDynamics(int s) override { dynamics.push_back(s); }
  int IsRawLogging() override { return logging; }
  void AnnotateRawLog(int kind, const CString&, const CString&) override { annotations.push_back(kind); }
  void SetMeasureForwarding(CWnd*, int on) override { forwarding.push_back(on); }
  void SetAutoRecord(int on) override { autoRecord = on; }
  int AutoStats() override { return autoStats; }
  int AutoStore() override { return autoStore; }
};

class FakeNeighbours : public MeasureNeighbours {
 public:
  int storeAnswer = 1, stakeAnswer = 0, checkAnswer = 1, directAnswer = 1, range = 0;
  CString nextName = L"17";
  std::vector<std::string> calls;
  std::vector<RoverRecords> rovers;
  std::vector<int> storeFlags;
  double pair[3] = {0, 0, 0};
  // The name is written even when storeAnswer is 0, so a cancelled dialog differs from an accepted
  // one only in its return value.
  int StorePointDialog(PNT& p, int flags) override {
    calls.push_back("dialog");
    storeFlags.push_back(flags);
    wcscpy(p.name, L"D1");
    return storeAnswer;
  }
  int NextPointName(CString& name, CString& code) override { return name = nextName, code = L"TREE", 1; }
  // The limits are filled in whatever is returned; a test switches the range on by setting range
  // to 1, and then 17 or 12 passes while 5000 does not.
  int PointNameRange(double& lo, double& hi) override { return lo = 1, hi = 1000, range; }
  int StorePointDirect(PNT&) override { return calls.push_back("direct"), directAnswer; }
  int ShowStakeReport(const PNT&) override { return calls.push_back("report"), stakeAnswer; }
  void MakeStakedPointName(PNT&) override { calls.push_back("stakename"); }
  void RecordStakeDetails(const PNT&) override { calls.push_back("stakedetails"); }
  void NextTarget() override { calls.push_back("next"); }
  int CheckShot(const PNT&) override { return calls.push_back("check"), checkAnswer; }
  void EndCheckShotMode() override { calls.push_back("endcheck"); }
  // The shift differs between east and north, so swapped axes would show as well as a missing
  // transformation. The height is left alone.
  void Transform(double& e, double& n, double&) override { e += 100.0, n += 200.0; }
  void StartPair(double e, double n, double z) override { pair[0] = e, pair[1] = n, pair[2] = z; }
  int WriteGnssRover(const RoverRecords& r) override { return rovers.push_back(r), 1; }
  double MetresToJob(double metres) override { return metres; }  // a metre job
};

class Dlg : public CGPSDlgMeas {
 public:
  using CGPSDlgMeas::CGPSDlgMeas;
  int answer = 1;
  std::vector<CString> notices, questions;

 protected:
  int AskYesNo(const CString& text, const CString&) override { return questions.push_back(text), answer; }
  void ShowNotice(const CString& text, const CString&) override { notices.push_back(text); }
};
using Scripted_ = Scripted<Dlg>;

class GPSDlgMeasTest : public ShellTest {
 protected:
  // The order matters: the mapping directory must exist before the converter is pointed at it, and
  // the job system must be set before LlhToGrid can give the expected coordinates at the end.
  void SetUp() override {
    ShellTest::SetUp();
    std::filesystem::create_directories(Host("Programs/mapping"));
    ASSERT_EQ(conv_.SetMappingDirectory(L"GNSS"), 1);
    ASSERT_EQ(conv_.SetJobSystem("EPSG:32633", NoGeoid().c_str()), 1);
    SetGnssSeam(&rx);
    SetMeasureNeighbours(&nb);
    // Two epochs, no least time, RTK float or better.
    cfg.Edit([](structProfileG2& p) {
      p.Tolerance = 0;
      p.Tol[0].Solution = gnss::kSolRtkFloat;
      p.Tol[0].SVs = 5;
      p.Tol[0].PDOP = 4.0;
      p.Tol[0].ReferenceID = -1;
      p.Tol[0].StdDevHorz = 0.05;
      p.Tol[0].StdDevVert = 0.05;
      p.Tol[0].Observations = 2;
      p.Tol[0].Time = 0;
    });
    // The fix lies inside the limits set above: 9 satellites against 5, PDOP 1.5 against 4.0 and
    // sigmas of 0.01 against 0.05. Only the number of epochs then keeps a measurement from being
    // done.
    G2Data& f = rx.fix;
    f.Position.Latitude = 45.2;
    f.Position.Longitude = 15.5;
    f.Position.Height = 100.0;
    f.Position.SigmaNorth = f.Position.SigmaEast = f.Position.SigmaHeight = 0.01;
    f.Position.SolutionType = gnss::kSolRtkFixed;
    f.Satellites.SatellitesUsed = 9;
    f.Satellites.PDOP = 1.5;
    f.Correction.Age = 1.0;
    ASSERT_NE(conv_.LlhToGrid(45.2, 15.5, 100.0, &n0, &e0, &u0), 4);
  }
  // The seams hold the addresses of fixture members, so they are reset before those members are
  // destroyed.
  void TearDown() override {
    SetGnssSeam(nullptr);
    SetMeasureNeighbours(nullptr);
    ShellTest::TearDown();
  }
  // Runs the dialog in mode; the script gets it once it is up.
  INT_PTR Run(int mode, std::function<void(Scripted_&)> steps, int answer = 1) {
    Scripted_ dlg(&cfg, &conv_);
    dlg.answer = answer;
    // A modal result of -1 means that nothing in the script closed the dialog. Ending it with 99
    // lets the modal loop return and gives tests a value distinct from IDOK and IDCANCEL for
    // "still open".
    dlg.script = [&](Scripted_& d) {
      steps(d);
      if (d.GetModalResult() == -1) d.EndDialog(99);  // stayed open
    };
    INT_PTR r = dlg.Run(mode);
    // The dialog is local to Run, so its messages are copied out for the test. Each run replaces
    // those of the run before.
    notices = dlg.notices;
    questions = dlg.questions;
    return r;
  }
  // Feeds the same fix twice, so the mean equals the fix and can be compared with e0, n0 and u0.
  // The first epoch leaves the status red, and the second reaches the two observations asked for
  // and turns it green. Needs haveFix to be 1.
  static void Measure(Scripted_& d) {
    d.OnG2Message();
    EXPECT_FALSE(d.IsDone());
    EXPECT_EQ(d.StatusColour(), RGB(255, 0, 0));
    d.OnG2Message();
    EXPECT_TRUE(d.IsDone()) << d.StatusText().GetString();
    EXPECT_EQ(d.StatusColour(), RGB(0, 0x80, 0));
  }
  CGPSConfig cfg;
  CGPSPosition conv_;
  FakeReceiver rx;
  FakeNeighbours nb;
  double n0 = 0, e0 = 0, u0 = 0;
  std::vector<CString> notices, questions;
};

TEST_F(GPSDlgMeasTest, NormalPointIsTheTransformedMean) {
  INT_PTR r = Run(0, [](Scripted_& d) {
    Measure(d);
    d.OnOK();
  });
  EXPECT_EQ(r, IDOK);
  ASSERT_EQ(nb.rovers.size(), 1u);
  const auto& rec = nb.rovers[0];
  EXPECT_NEAR(rec.point.E, e0 + 100.0, 1e-6) << "the local transformation applies";
  EXPECT_NEAR(rec.point.N, n0 + 200.0, 1e-6);
  EXPECT_NEAR(rec.point.Z, u0, 1e-6);
  EXPECT_EQ(rec.mean.Epochs, 2);
  EXPECT_EQ(rec.slope, 0.0) << "no offset, no observation";
  EXPECT_EQ(rec.zenith, 90.0);
  EXPECT_EQ(rec.stake, 0);
  EXPECT_EQ(nb.storeFlags, std::vector<int>{1});
  EXPECT_EQ(rx.dynamics, (std::vector<int>{1, 0})) << "static while measuring";
  // Only the first and last entries are checked: forwarding goes on when the dialog opens and must
  // be off once it has closed.
  EXPECT_EQ(rx.forwarding.front(), 1);
  EXPECT_EQ(rx.forwarding.back(), 0);
  EXPECT_EQ(IsGnssMeasurementClosed(), 1);
}

// The fake transformation would add 100 to E and 200 to N, so finding plain e0 and n0 shows that
// it was skipped for both the stored point and the start of the pair.
TEST_F(GPSDlgMeasTest, PairBoxStoresUntransformedAndStartsThePair) {
  INT_PTR r = Run(0, [](Scripted_& d) {
    Measure(d);
    d.SetPair(1);
    d.OnOK();
  });
  EXPECT_EQ(r, IDOK);
  ASSERT_EQ(questions.size(), 1u);
  ASSERT_EQ(nb.rovers.size(), 1u);
  EXPECT_NEAR(nb.rovers[0].point.E, e0, 1e-6);
  EXPECT_NEAR(nb.pair[0], e0, 1e-6) << "the same values start the pair";
  EXPECT_NEAR(nb.pair[1], n0, 1e-6);
  // Declining to store still starts the pair.
  nb.rovers.clear();
  r = Run(
      0,
      [](Scripted_& d) {
        Measure(d);
        d.SetPair(1);
        d.OnOK();
      },
      0);
  EXPECT_EQ(r, IDOK);
  EXPECT_TRUE(nb.rovers.empty());
}

TEST_F(GPSDlgMeasTest, OffsetMovesThePointAndIsLoggedAsAnObservation) {
  INT_PTR r = Run(0, [](Scripted_& d) {
    Measure(d);
    d.SetPair(1);  // no transformation: the offset alone
    // Direction 90 is east, so 3 across and 4 up change E by 3, Z by 4 and N by nothing. The
    // observation is the 3-4-5 triangle: slope 5, and a zenith angle of atan(3/4), about 36.87
    // degrees.
    d.SetOffset(90.0, 3.0, 4.0);
    d.OnOK();
  });
  EXPECT_EQ(r, IDOK);
  ASSERT_EQ(nb.rovers.size(), 1u);
  const auto& rec = nb.rovers[0];
  EXPECT_NEAR(rec.point.E, e0 + 3.0, 1e-6);
  EXPECT_NEAR(rec.point.N, n0, 1e-6);
  EXPECT_NEAR(rec.point.Z, u0 + 4.0, 1e-6);
  EXPECT_NEAR(rec.slope, 5.0, 1e-12);
  EXPECT_NEAR(rec.zenith, 36.869898, 1e-6);
  // Starting from -1 proves that the function writes both results, even for a zero offset.
  double slope = -1, zenith = -1;
  CGPSDlgMeas::OffsetObservation(0.0, 0.0, &slope, &zenith);
  EXPECT_EQ(slope, 0.0);
  EXPECT_EQ(zenith, 90.0) << "no 0/0 without an offset";
  CGPSDlgMeas::OffsetObservation(0.0, 2.0, &slope, &zenith);
  EXPECT_EQ(zenith, 0.0) << "straight up";
}

TEST_F(GPSDlgMeasTest, StakeOutAnswers) {
  // Each row gives the answer to the stake report, the answer of the store dialog, the expected
  // modal result, the neighbour calls in order and the number of records written.
  struct {
    int answer, store;
    INT_PTR result;
    std::vector<std::string> calls;
    size_t rovers;
  } cases[] = {
      {0, 1, IDOK, {"report", "stakename", "dialog", "stakedetails", "next"}, 1},
      {0, 0, 99, {"report", "stakename", "dialog"}, 0},
      {1, 1, IDOK, {"report", "stakedetails", "next"}, 1},
      {2, 1, 99, {"report"}, 0},
      {7, 1, IDOK, {"report"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    nb.calls.clear();
    nb.rovers.clear();
    nb.stakeAnswer = c.answer;
    nb.storeAnswer = c.store;
    rx.autoStore = 1;  // stake-out always takes its own path
    EXPECT_EQ(Run(CGPSDlgMeas::kStakeOut,
                  [](Scripted_& d) {
                    EXPECT_FALSE(::IsWindowVisible(d.GetDlgItem(CGPSDlgMeas::kAutoRecord)->GetSafeHwnd()));
                    Measure(d);
                    d.OnOK();
                  }),
              c.result);
    EXPECT_EQ(nb.calls, c.calls);
    // This has to be an ASSERT, because the next line indexes the first record and must not run on
    // an empty vector.
    ASSERT_EQ(nb.rovers.size(), c.rovers);
    if (c.rovers) { EXPECT_EQ(nb.rovers[0].stake, 1); }
  }
}

// In both runs the check comes before the store dialog, and the mode is ended exactly once,
// whether the point was stored or not.
TEST_F(GPSDlgMeasTest, CheckShotEndsItsModeEitherWay) {
  EXPECT_EQ(Run(CGPSDlgMeas::kCheckShot,
                [](Scripted_& d) {
                  Measure(d);
                  d.OnOK();
                }),
            IDOK);
  EXPECT_EQ(nb.calls, (std::vector<std::string>{"check", "dialog", "endcheck"}));
  EXPECT_EQ(nb.rovers.size(), 1u);
  nb.calls.clear();
  nb.storeAnswer = 0;  // the surveyor cancels the store dialog: the mean stays on screen
  EXPECT_EQ(Run(CGPSDlgMeas::kCheckShot,
                [](Scripted_& d) {
                  Measure(d);
                  d.OnOK();
                }),
            99);
  EXPECT_EQ(nb.calls, (std::vector<std::string>{"check", "dialog", "endcheck"}));
}

TEST_F(GPSDlgMeasTest, DirectStoreAndAutomaticClosing) {
  rx.autoStore = 1;
  rx.autoStats = 1;
  // The dialog closes by itself once the tolerance is met.
  EXPECT_EQ(Run(0, [](Scripted_& d) { Measure(d); }), IDOK);
  EXPECT_EQ(nb.calls, std::vector<std::string>{"direct"});
  ASSERT_EQ(nb.rovers.size(), 1u);
  EXPECT_EQ(CString(nb.rovers[0].point.name), CString(L"17"));
  EXPECT_EQ(CString(nb.rovers[0].point.code), CString(L"TREE"));

  // A name outside the range: the notice, then the store dialog (the measurement is kept).
  nb.calls.clear();
  // With the range on, 5000 lies above 1000. The missing "direct" entry shows that the name is
  // tested before the direct store is tried.
  nb.range = 1;
  nb.nextName = L"5000";
  EXPECT_EQ(Run(0, [](Scripted_& d) { Measure(d); }), IDOK);
  EXPECT_EQ(notices.size(), 1u);
  EXPECT_EQ(nb.calls, std::vector<std::string>{"dialog"});

  // A failed direct store keeps the dialog open.
  nb.calls.clear();
  // The range is still on, but 12 lies within it, so the direct store is reached and its failure
  // is what keeps the dialog open.
  nb.nextName = L"12";
  nb.directAnswer = 0;
  EXPECT_EQ(Run(0, [](Scripted_& d) { Measure(d); }), 99);
  EXPECT_EQ(nb.calls, std::vector<std::string>{"direct"});
}

TEST_F(GPSDlgMeasTest, AutoRecordAndCancel) {
  cfg.Edit([](structProfileG2& p) {
    p.AutoRecordMode = 1;
    p.AutoRecordDistance = 2.5;
  });
  EXPECT_EQ(Run(0,
                [](Scripted_& d) {
                  d.OnAutoRecord(1);
                  d.OnOK();  // no fix needed
                }),
            IDOK);
  EXPECT_EQ(rx.autoRecord, 1);
  EXPECT_TRUE(nb.rovers.empty());
  double n, e, u;
  EXPECT_EQ(conv_.CheckAutoRecord(rx.fix, &n, &e, &u), 1) << "the rule of the profile is in force";

  // Logging is switched on so that cancelling annotates the raw log, and the old annotations are
  // cleared so that the last one belongs to this run. Cancelling must also end the check shot
  // mode.
  rx.logging = 1;
  rx.annotations.clear();
  EXPECT_EQ(Run(CGPSDlgMeas::kCheckShot, [](Scripted_& d) { d.OnCancel(); }), IDCANCEL);
  EXPECT_EQ(rx.annotations.back(), 2);
  EXPECT_EQ(nb.calls.back(), "endcheck");
  // The final 0 answers no to the question that cancelling asks, so OnCancel sets no result and
  // Run reports 99.
  EXPECT_EQ(Run(
                0, [](Scripted_& d) { d.OnCancel(); }, 0),
            99)
      << "declined: the dialog stays";
  // Without a fix nothing happens.
  rx.haveFix = 0;
  EXPECT_EQ(Run(0,
                [](Scripted_& d) {
                  d.OnG2Message();
                  EXPECT_EQ(d.Mean().Epochs, 0);
                }),
            99);
}

}  // namespace
