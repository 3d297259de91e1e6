// The check backsight, check shot, benchmark and move-instrument work flows on the doubles,
// their dialogs driven in their own modal loops as a person's taps would drive them.
#include <gtest/gtest.h>

#include <cmath>

#include "app/measure/CheckDlgs.h"
#include "app/measure/tests/MainFrameHarness.h"
#include "app/measure/tests/MeasureDoubles.h"
#include "app/measure/tests/SimulatedRobotic.h"
#include "app/shell/tests/ShellTestSupport.h"

using namespace mt;

namespace {

class ChecksTest : public MeasureTest {
 protected:
  void SetUp() override {
    TestApp().GetSurveyUtility().SetLengthUnit(1, 0);  // metres
    TestApp().GetSurveyUtility().m_nAngleUnit = 6;     // decimal degrees
    TestApp().GetSurveyUtility().m_nCoordinateOrder = 1;
    MeasureTest::SetUp();
    points.Add(L"1", 1000.0, 2000.0, 100.0);
    points.Add(L"2", 1100.0, 2000.0, 101.0);
    // The picks go to the frame's select-point bar.
    frame.tools.makeBar = &MapHarness::MakeSelectPointBar;
    ASSERT_TRUE(frame.Start());
  }
  void TearDown() override {
    CMeasureDialog::SetScript(nullptr);
    TestApp().GetSurveyUtility().m_nCoordinateOrder = 1;
    frame.Stop();
    MeasureTest::TearDown();
  }
  // A tap on the job point in the map and the select-point bar's accept.
  void Pick(const wchar_t* name) { MapHarness::Pick(frame.operator->(), points.Lookup(name)); }
  bool PickRequested() { return MapHarness::PickRequested(frame.operator->()); }
  MainFrameHarness frame;
  // The notes written, in order, without their "--".
  std::vector<CString> Notes() const {
    std::vector<CString> n;
    for (const auto& l : raw.lines)
      if (l.rfind(L"--", 0) == 0) n.push_back(CString(l.substr(2).c_str()));
    return n;
  }
  int NotesStartingWith(const CString& text) const {
    int c = 0;
    for (const CString& n : Notes()) c += n.Find(text) == 0 ? 1 : 0;
    return c;
  }
  // Every measure dialog shown runs this script once (after the count of dialogs shown).
  int shown = 0;
  void Script(std::function<void(CMeasureDialog&)> f) {
    CMeasureDialog::SetScript([this, f](CMeasureDialog& d) {
      ++shown;
      f(d);
    });
  }
};

// --- check backsight -------------------------------------------------------------------------------------

TEST_F(ChecksTest, CheckBacksightDifferencesAcrossZeroAndWithoutBacksightPoint) {
  struct Case {
    const wchar_t* backsight;  // empty: by azimuth
    double stored, reading, slope;
    double difference;
    bool distances;
  } cases[] = {
      {L"2", 0.0028, 359.9972, 100.0, -0.0056, true},
      {L"2", 359.9972, 0.0028, 100.0, 0.0056, true},
      {L"", 10.0, 12.5, 100.0, 2.5, false},
      {L"2", 10.0, 10.0, kNull, 0.0, false},
  };
  for (const Case& c : cases) {
    SetUpOn(L"1", c.backsight, 1.5, c.stored, 0.0);
    CDlgCheckBs dlg(mgr->CurrentSetup(), TSObservation{c.reading, 90.0, c.slope, 1.8});
    EXPECT_EQ(dlg.TextOf(CDlgCheckBs::kDifference), host::FormatAngle(c.difference)) << c.reading;
    EXPECT_EQ(dlg.TextOf(CDlgCheckBs::kNewAngle), host::FormatAngle(c.reading));
    if (c.distances) {
      EXPECT_EQ(dlg.TextOf(CDlgCheckBs::kComputedDist), host::FormatDistance(100.0));
      EXPECT_EQ(dlg.TextOf(CDlgCheckBs::kDistDifference), host::FormatDistance(0.0));
    } else {
      EXPECT_TRUE(dlg.TextOf(CDlgCheckBs::kDistDifference) == T(21160));
    }
  }
  // By azimuth: no computed distance either.
  SetUpOn(L"1", L"", 1.5, 10.0, 30.0);
  CDlgCheckBs az(mgr->CurrentSetup(), TSObservation{10.0, 90.0, 50.0, 1.8});
  EXPECT_TRUE(az.TextOf(CDlgCheckBs::kComputedDist) == T(21160));
  EXPECT_EQ(az.TextOf(CDlgCheckBs::kNewDist), host::FormatDistance(50.0));
}

TEST_F(ChecksTest, AdoptingTheReadingRewritesTheSetupAndWritesTheNotesOnce) {
  SetUpOn(L"1", L"2", 1.5, 0.0028, 0.0);
  Script([](CMeasureDialog& d) {
    d.Command(CDlgCheckBs::kReset);
    EXPECT_FALSE(d.GetDlgItem(CDlgCheckBs::kReset)->IsWindowEnabled());
    EXPECT_TRUE(d.ItemText(CDlgCheckBs::kReset) == T(21155));
    d.Command(IDCANCEL);
  });
  TSObservation reading{359.9972, 90.0, 100.01, 1.8};
  bar.PutInMode(22);  // as the check's start leaves the bar
  mgr->CheckBacksight(&reading);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(mgr->CurrentSetup().m_backsightObs.HorizAngle, 359.9972);
  EXPECT_EQ(raw.Count(L"SETUP 1 2"), 1);
  EXPECT_EQ(NotesStartingWith(T(21165)), 1);
  EXPECT_EQ(NotesStartingWith(T(21167) + T(21164)), 1);
  EXPECT_EQ(NotesStartingWith(T(21170) + host::FormatAngle(-0.0056)), 1);
  EXPECT_TRUE(bar.InPersistentMode());
}

TEST_F(ChecksTest, LeavingTheCheckKeepsTheBacksightAndStillWritesTheNotes) {
  SetUpOn(L"1", L"2", 1.5, 0.0, 0.0);
  Script([](CMeasureDialog& d) { d.Command(IDCANCEL); });
  TSObservation reading{0.001, 90.0, 100.0, 1.8};
  mgr->CheckBacksight(&reading);
  EXPECT_EQ(mgr->CurrentSetup().m_backsightObs.HorizAngle, 0.0);
  EXPECT_EQ(raw.Count(L"SETUP 1 2"), 0);
  EXPECT_EQ(NotesStartingWith(T(21167) + T(21163)), 1);
  EXPECT_EQ(Notes().size(), 9u);
  // Leaving the mode from the bar's menu shows nothing.
  mgr->CheckBacksight(nullptr);
  EXPECT_EQ(shown, 1);
}

TEST_F(ChecksTest, StartingTheCheckTurnsAndSearchesOnlyWhenAskedAndNeedsASetup) {
  SimulatedRobotic robotic;
  ASSERT_TRUE(robotic.Attach(t2()));
  robotic.sim.PlaceTarget(12.5, 91.0, 100.0);  // the backsight prism
  robotic.sim.SetTurnError(0.05, -0.03);       // the servo lands 3' off: only a search finds it
  ASSERT_EQ(robotic.Connect(), 1) << t2().LastErrorText() << robotic.Requests();
  SetProfileSearchMode(1024);
  const int mode = bar.Mode();
  EXPECT_EQ(mgr->StartMode(22), 0);
  ASSERT_EQ(prompts.Messages().size(), 1u);
  EXPECT_TRUE(prompts.Messages()[0] == T(25998));
  EXPECT_EQ(bar.Mode(), mode);

  SetUpOn(L"1", L"2", 1.5, 12.5, 0.0);
  mgr->CurrentSetup().m_backsightObs.Zenith = 91.0;
  prompts.answers = {1};
  EXPECT_EQ(mgr->StartMode(22), 1);
  EXPECT_EQ(robotic.Count("T10"), 1) << robotic.Requests();
  EXPECT_NEAR(robotic.sim.Pointed().hz, 12.5, 2.0 / 3600.0) << robotic.Requests();
  EXPECT_NEAR(robotic.sim.Pointed().zenith, 91.0, 2.0 / 3600.0) << robotic.Requests();
  // Searched onto the prism; only the window search of mode 32 sends the search window (ZC4).
  EXPECT_TRUE(robotic.sim.Locked()) << robotic.Requests();
  EXPECT_EQ(robotic.sim.Searches(), 1) << robotic.Requests();
  EXPECT_EQ(robotic.Count("ZC4"), 1) << "searched with 32 " << robotic.Requests();
  EXPECT_EQ(ProfileSearchMode(), 1024) << "then put back";
  EXPECT_EQ(bar.Mode(), 22);
  EXPECT_TRUE(map.Message() == T(25999));

  // A declined question or a failed turn skips the search; the check still starts.
  bar.Bar().RestoreMeasureMode();
  robotic.sim.ClearRequests();
  prompts.answers = {0};
  mgr->StartMode(22);
  EXPECT_EQ(robotic.Count("T10") + robotic.Count("ZC4"), 0) << robotic.Requests();
  EXPECT_EQ(bar.Mode(), 22);
  bar.Bar().RestoreMeasureMode();
  robotic.sim.SetFault(tw::testing::LineInstrumentSimulator::Fault::Nak);  // the turn refused
  robotic.sim.ClearRequests();
  prompts.answers = {1};
  mgr->StartMode(22);
  EXPECT_FALSE(robotic.sim.Requests().empty()) << "the turn was tried";
  EXPECT_EQ(robotic.Count("T34083") + robotic.Count("ZC4"), 0) << robotic.Requests();
  EXPECT_EQ(robotic.sim.Searches(), 1) << robotic.Requests();
  robotic.sim.SetFault(tw::testing::LineInstrumentSimulator::Fault::None);
  EXPECT_EQ(bar.Mode(), 22);
}

// --- check shot ------------------------------------------------------------------------------------------

TEST_F(ChecksTest, CheckShotFromGnssHasNoObservationLineAndFollowsTheAxisOrder) {
  for (int order : {1, 2}) {
    TestApp().GetSurveyUtility().m_nCoordinateOrder = order;
    raw.lines.clear();
    PNT known, computed;
    points.GetPnt(points.Lookup(L"1"), &known);
    computed = known;
    computed.N -= 0.030, computed.E -= 0.040, computed.Z -= 0.010;
    CDlgCheckShot dlg;
    dlg.m_known = known;
    dlg.m_pComputedGiven = &computed;
    dlg.Compute();
    const CString first = host::FormatDistance(order == 1 ? 0.030 : 0.040);
    EXPECT_EQ(dlg.m_deltas[0], first) << order;
    EXPECT_EQ(dlg.m_deltas[2], host::FormatDistance(0.010));
    EXPECT_EQ(dlg.m_horizontal, host::FormatDistance(0.050));
    EXPECT_EQ(dlg.m_labels[0], host::CoordinateLabel(0));
    dlg.WriteNotes();
    dlg.WriteNotes();
    EXPECT_EQ(NotesStartingWith(T(21210)), 1);
    EXPECT_EQ(NotesStartingWith(T(21216)), 0);
    EXPECT_EQ(Notes().size(), 9u);
    EXPECT_EQ(NotesStartingWith(T(21212) + dlg.m_labels[0] + first), 1);
  }
}

TEST_F(ChecksTest, CheckShotPickMeasureAndStoreOrCancel) {
  SetUpOn(L"1", L"2", 1.5, 0.0, 0.0);
  mgr->SetNextPointId(L"100", 1);
  EXPECT_EQ(mgr->StartMode(23), 1);
  ASSERT_TRUE(PickRequested());
  EXPECT_TRUE(map.Message() == T(25995));
  // A cancelled pick ends the check before measuring.
  const int mode = bar.Mode();
  MapHarness::CancelPick();
  EXPECT_FALSE(PickRequested());
  EXPECT_TRUE(MapHarness::NoPickRequest(frame.operator->()));
  EXPECT_TRUE(map.Message().IsEmpty());
  EXPECT_EQ(bar.Mode(), mode);
  // Picked: the point is kept and the bar measures in mode 23.
  EXPECT_EQ(mgr->StartMode(23), 1);
  ASSERT_TRUE(PickRequested());
  Pick(L"2");
  EXPECT_STREQ(mgr->m_checkPnt.name, L"2");
  EXPECT_EQ(bar.Mode(), 23);
  EXPECT_FALSE(PickRequested()) << "the pick ended";

  // Cancelled: notes with the observation, nothing stored.
  Script([](CMeasureDialog& d) { d.Command(IDCANCEL); });
  TSObservation obs{0.0, 90.0, 100.0, 1.5};
  mgr->MeasureInMode(23, obs);
  EXPECT_EQ(NotesStartingWith(T(21216)), 1);
  EXPECT_TRUE(points.Stored().empty());
  // Accepted: the reading is stored as a new point under the next ID.
  Script([](CMeasureDialog& d) {
    EXPECT_TRUE(d.ItemText(CDlgCheckShot::kName) == L"2");
    d.Command(IDOK);
  });
  mgr->MeasureInMode(23, obs);
  EXPECT_EQ(NotesStartingWith(T(21210)), 2);
  ASSERT_EQ(points.Stored().size(), 1u);
  EXPECT_TRUE(points.Stored()[0] == L"100");
  EXPECT_EQ(shown, 2);
}

// The GNSS measurement's check shot: the point picked for the check against the averaged
// position, no observation line in the notes; ending the mode clears the map and the bar's mode.
TEST_F(ChecksTest, GnssCheckShotComparesThePickedPointAndEndsTheMode) {
  EXPECT_EQ(mgr->StartMode(23), 1);
  Pick(L"2");
  PNT position;
  points.GetPnt(points.Lookup(L"2"), &position);
  position.N += 0.03;
  CString shownName;
  Script([&](CMeasureDialog& d) {
    shownName = d.ItemText(CDlgCheckShot::kName);
    d.Command(IDOK);
  });
  EXPECT_EQ(mgr->CheckShotPosition(position), 1);
  EXPECT_TRUE(shownName == L"2");
  EXPECT_EQ(NotesStartingWith(T(21210)), 1);
  EXPECT_EQ(NotesStartingWith(T(21216)), 0);
  ASSERT_EQ(bar.Mode(), 23);
  mgr->CheckShot(nullptr);
  EXPECT_TRUE(bar.InPersistentMode());
  EXPECT_TRUE(map.Message().IsEmpty());
  EXPECT_TRUE(points.Stored().empty());  // the GNSS dialog stores, not the check
}

// --- benchmark --------------------------------------------------------------------------------------------

// A reading whose vertical distance is -2.000 over a slope distance of 10.
TSObservation BenchmarkReading() {
  return TSObservation{45.0, std::acos(-0.2) * 180.0 / 3.14159265358979323846, 10.0, 1.5};
}

TEST_F(ChecksTest, BenchmarkStationElevationAndModes) {
  SetUpOn(L"1", L"2", 1.6);
  PNT bm;
  crds_initPnt(&bm);
  TSObservation obs = BenchmarkReading();
  double hi = 1.6;
  CDlgShootBm dlg(bm, obs, hi, mgr->CurrentSetup());
  dlg.m_dBenchmark = 100.0;
  dlg.Update();
  EXPECT_NEAR(dlg.m_dStation, 101.9, 1e-9);
  EXPECT_EQ(dlg.m_difference, host::FormatDistance(1.9));
  EXPECT_TRUE(dlg.m_bCanAccept);
  // From a job point: its elevation; back to typed keeps it as the typed value.
  points.GetPnt(points.Lookup(L"2"), &bm);
  dlg.m_nMode = 0;
  dlg.Update();
  EXPECT_NEAR(dlg.m_dStation, 101.0 + 1.5 + 2.0 - 1.6, 1e-9);
  dlg.m_nMode = 1;
  dlg.Update();
  EXPECT_NEAR(dlg.m_dBenchmark, 101.0, 1e-12);
  // No job point in mode 0: empty results, accepting disabled.
  crds_initPnt(&bm);
  dlg.m_nMode = 0;
  dlg.Update();
  EXPECT_FALSE(dlg.m_bCanAccept);
  EXPECT_TRUE(dlg.m_station.IsEmpty() && dlg.m_current.IsEmpty() && dlg.m_difference.IsEmpty());
  EXPECT_TRUE(dlg.m_elevation.IsEmpty());
}

TEST_F(ChecksTest, BenchmarkAcceptWritesTheRecordsOnlyAfterTheStore) {
  SetUpOn(L"1", L"2", 1.6);
  mgr->StartMode(21);
  EXPECT_EQ(bar.Mode(), 21);
  // Typed 100.000 through the dialog, the name field emptied and refilled on the way.
  Script([](CMeasureDialog& d) {
    d.Type(CDlgShootBm::kInstrumentHeight, L"1.6");
    d.Type(CDlgShootBm::kElevation, L"100");
    EXPECT_TRUE(d.ItemText(CDlgShootBm::kStation) == host::FormatDistance(101.9));
    d.Command(IDOK);
    d.Command(IDCANCEL);
  });
  points.SetControl(L"1", true);
  prompts.answers = {1};
  TSObservation obs = BenchmarkReading();
  // The store refuses (a control point): the dialog stays, nothing is written or changed.
  mgr->ShootBenchmark(&obs);
  EXPECT_EQ(points.Lookup(L"1")->getElevation(), 100.0);
  EXPECT_TRUE(raw.lines.empty());
  EXPECT_EQ(prompts.Questions().size(), 1u);

  points.SetControl(L"1", false);
  prompts.answers = {0, 1};  // declined first: the dialog stays; then accepted
  Script([](CMeasureDialog& d) {
    d.Type(CDlgShootBm::kInstrumentHeight, L"1.6");
    d.Type(CDlgShootBm::kElevation, L"100");
    d.Command(IDOK);
    EXPECT_TRUE(d.GetSafeHwnd() != nullptr);
    d.Command(IDOK);
  });
  mgr->ShootBenchmark(&obs);
  EXPECT_NEAR(points.Lookup(L"1")->getElevation(), 101.9, 1e-9);
  ASSERT_EQ(raw.lines.size(), 3u);
  EXPECT_TRUE(raw.lines[0] == L"LS 1.600 1.500");
  EXPECT_TRUE(raw.lines[1] == L"RE 1 100.000");
  EXPECT_TRUE(raw.lines[2] == L"SP 1");
}

TEST_F(ChecksTest, BenchmarkPickReopensTheDialogWithTheSameReading) {
  SetUpOn(L"1", L"2", 1.6);
  mgr->StartMode(21);
  std::vector<CString> names;
  Script([&](CMeasureDialog& d) {
    names.push_back(d.ItemText(CDlgShootBm::kPointName));
    if (names.size() == 1) {
      d.Command(CDlgShootBm::kFromPoint);
      d.Command(CDlgShootBm::kPick);
    } else {
      d.Command(IDCANCEL);
    }
  });
  TSObservation obs = BenchmarkReading();
  mgr->MeasureInMode(21, obs);
  ASSERT_TRUE(PickRequested());
  EXPECT_TRUE(map.Message() == T(25994));
  Pick(L"2");
  // A cancelled pick reopens it too, with the benchmark kept.
  mgr->ShootBenchmark(&obs);
  EXPECT_EQ(shown, 3);
  EXPECT_TRUE(names[1] == L"2");
  EXPECT_EQ(mgr->m_checkObs.SlopeDist, 10.0);
}

// --- move instrument -------------------------------------------------------------------------------------

TEST_F(ChecksTest, MoveInstrumentQuestionsDeclinedAtEachStep) {
  SetUpOn(L"1", L"2", 1.5);
  // The program's total station connected to the Robotic simulator; a connection that fails is
  // the instrument's port missing until the surveyor is asked whether to try again.
  SimulatedRobotic robotic;
  ASSERT_TRUE(robotic.Attach(t2()));
  ASSERT_EQ(robotic.Connect(), 1) << t2().LastErrorText() << robotic.Requests();
  robotic.CloseLevelOnConnect();
  auto portTo = [&](int port) {
    T2PortSettings s;
    s.port = port;
    s.baud = 115200;
    t2().SetPortSettings(s);
  };
  prompts.onQuestion = [&](const CString& text) {
    if (text == T(26005)) portTo(7);  // the simulator's
  };
  struct Case {
    std::deque<int> answers;
    bool firstFails;
    int connections, connected, setups;
  } cases[] = {
      {{0}, false, 0, 1, 0},          // not now
      {{1, 0}, false, 0, 1, 0},       // not reconnected
      {{1, 1, 0}, false, 1, 1, 0},    // reconnected, no setup
      {{1, 1, 0, 1}, true, 0, 0, 0},  // connect failed, not tried again: the setup says so
      {{1, 1, 1, 1}, true, 1, 1, 1},  // tried again
  };
  for (const Case& c : cases) {
    prompts.answers = c.answers;
    portTo(7);
    if (!t2().IsConnected()) ASSERT_EQ(robotic.Connect(), 1) << robotic.Requests();
    if (c.firstFails) portTo(8);  // nothing there
    robotic.sim.ClearRequests();
    mgr->setupShown = 0;
    PNT station;
    points.GetPnt(points.Lookup(L"2"), &station);
    mgr->MoveInstrument(2, &station);
    // Each connection made starts with the instrument's identification request.
    EXPECT_EQ(robotic.Count("C51071"), c.connections) << robotic.Requests();
    EXPECT_EQ(t2().IsConnected(), c.connected);
    EXPECT_EQ(mgr->setupShown, c.setups);
    EXPECT_TRUE(prompts.answers.empty());
  }
  prompts.onQuestion = nullptr;
  // Every question carries the move's help page.
  EXPECT_EQ(prompts.HelpPages().size(), prompts.Questions().size());
  for (const CString& page : prompts.HelpPages()) EXPECT_TRUE(page == L"Move_Instrument.htm");
  // The setup starts on the new point with the old station as backsight.
  EXPECT_EQ(mgr->SetupInProgress().m_orientate.m_pOccupied, points.Lookup(L"2"));
  EXPECT_EQ(mgr->SetupInProgress().m_orientate.m_pBacksight, points.Lookup(L"1"));
  // Declining the start leaves the bar as it is.
  const int mode = bar.Mode();
  prompts.answers = {0};
  EXPECT_EQ(mgr->StartMode(24), 1);
  EXPECT_EQ(bar.Mode(), mode);
  prompts.answers = {1};
  mgr->StartMode(24);
  EXPECT_EQ(bar.Mode(), 24);
  // A station the store dialog did not store ends the sequence without questions.
  points.dialogAnswer = 0;
  prompts.Clear();
  TSObservation obs{0.0, 90.0, 50.0, 1.5};
  EXPECT_EQ(mgr->MeasureInMode(24, obs), 0);
  EXPECT_TRUE(prompts.Questions().empty());
  EXPECT_TRUE(bar.InPersistentMode());
}

}  // namespace
