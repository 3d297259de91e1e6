// The stake-out manager: its settings in the program settings file (initial values, missing
// keys, the round trip, feet), the instrument and set-up checks of its entries, and the job's
// first alignment forgotten with the job.

#include <fstream>
#include <functional>
#include <sstream>

#include "app/shell/LindquayApp.h"
#include "app/shell/ProgramSettings.h"
#include "platform/resources/ResourceLibrary.h"
#include "app/jobdata/ModelSeams.h"
#include "tools/model/FStream.h"
#include "app/stakeout/StakeProgram.h"
#include "app/stakeout/StkPntDlg.h"
#include "app/stakeout/tests/StakeTestSupport.h"
#include "platform/system/DevicePath.h"

using namespace stakeout_test;

namespace {

class StakeManagerTest : public StakeTest {
 protected:
  void Write(const std::string& text) { std::ofstream(tw::HostPath(L"\\Tarnwell.ini"), std::ios::binary) << text; }
  std::string Read() {
    std::ifstream in(tw::HostPath(L"\\Tarnwell.ini"), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  int Load() {
    ProgramSettings s;
    s.staking = &S();
    return settings_load(L"\\Tarnwell.ini", s);
  }
};

}  // namespace

TEST_F(StakeManagerTest, SettingsStartWithTheManagersValuesAndMissingKeysKeepThem) {
  EXPECT_EQ(S().tolerance, 0.03);
  EXPECT_EQ(S().refMode, 1);
  EXPECT_EQ(S().cutSlope, 0.0);
  EXPECT_EQ(S().fillSlope, 0.0);
  EXPECT_EQ(S().stationInterval, 10.0);
  EXPECT_EQ(S().offsetInterval, 1.0);
  EXPECT_EQ(S().turn3D, 0);
  EXPECT_EQ(S().roboticMode, 1);
  // A STAKING group without RefMode gives 0; missing switches read as on; missing numbers keep
  // the manager's values.
  S().turn3D = 0;
  S().roboticMode = 0;
  Write("[SETTINGS]\nDataPath=\\Jobs\\\n[STAKING]\nAddToId=7\n");
  ASSERT_EQ(Load(), 1);
  EXPECT_EQ(S().refMode, 0);
  EXPECT_EQ(S().turn3D, 1);
  EXPECT_EQ(S().roboticMode, 1);
  EXPECT_EQ(S().addToId, L"7");
  EXPECT_EQ(S().tolerance, 0.03);
  EXPECT_EQ(S().cutSlope, 0.0);
  EXPECT_EQ(S().fillSlope, 0.0);
  EXPECT_EQ(S().stationInterval, 10.0);
  EXPECT_EQ(S().offsetInterval, 1.0);
}

TEST_F(StakeManagerTest, SettingsRoundTripKeepsCutAndFillApart) {
  S().refMode = 7;
  S().tolerance = 0.012;
  S().cutSlope = 1.5;
  S().fillSlope = 3.0;
  S().stationInterval = 25.0;
  S().offsetInterval = 2.5;
  S().refLine1 = L"A1";
  S().refLine2 = L"A2";
  S().lineMode = 2;
  S().turn3D = 0;
  ProgramSettings s;
  s.staking = &S();
  ASSERT_EQ(settings_save(L"\\Tarnwell.ini", s), 1);
  const std::string text = Read();
  EXPECT_NE(text.find("CutSlope=1.5"), std::string::npos);
  EXPECT_NE(text.find("FillSlope=3"), std::string::npos);
  EXPECT_NE(text.find("StationInterval=25"), std::string::npos);
  StakeoutSettings back;
  ProgramSettings r;
  r.staking = &back;
  ASSERT_EQ(settings_load(L"\\Tarnwell.ini", r), 1);
  EXPECT_EQ(back.refMode, 7);
  EXPECT_EQ(back.tolerance, 0.012);
  EXPECT_EQ(back.cutSlope, 1.5);
  EXPECT_EQ(back.fillSlope, 3.0);
  EXPECT_EQ(back.stationInterval, 25.0);
  EXPECT_EQ(back.offsetInterval, 2.5);
  EXPECT_EQ(back.refLine1, L"A1");
  EXPECT_EQ(back.refLine2, L"A2");
  EXPECT_EQ(back.lineMode, 2);
  EXPECT_EQ(back.turn3D, 0);
  // A missing file is created with the manager's values.
  std::remove(tw::HostPath(L"\\Tarnwell.ini").c_str());
  StakeoutSettings fresh;
  ProgramSettings f;
  f.staking = &fresh;
  ASSERT_EQ(settings_load(L"\\Tarnwell.ini", f), 1);
  EXPECT_NE(Read().find("Tolerance=0.03"), std::string::npos);
}

TEST_F(StakeManagerTest, ToleranceInFeet) {
  TestApp().GetSurveyUtility().m_nLengthUnit = 2;  // international feet
  EXPECT_NEAR(mgr->GetTolerance(0), 0.03 / 0.3048, 1e-12);
  EXPECT_EQ(mgr->GetTolerance(1), 0.03);
  EXPECT_NEAR(mgr->SetTolerance(0.1, 0), 0.03048, 1e-12);
  EXPECT_EQ(mgr->SetTolerance(0.05, 1), 0.05);
}

TEST_F(StakeManagerTest, EntriesNeedAnInstrumentAndASetUpStation) {
  struct {
    int ts, receiver, setup;
    int expect;
    bool message;
  } cases[] = {{0, 0, 1, 0, true}, {0, 1, 1, 1, false}, {1, 0, 1, 1, false}, {1, 0, 0, 0, false}};
  for (const auto& c : cases) {
    if (!c.ts) {
      inst.DisconnectTotalStation();
    } else if (!inst.t2.IsConnected()) {
      ASSERT_TRUE(inst.ConnectTotalStation());
    }
    if (!c.receiver) {
      inst.DisconnectReceiver();
    } else {
      ASSERT_TRUE(inst.ConnectReceiver());
    }
    station.setup = c.setup;
    prompts.Clear();
    EXPECT_EQ(mgr->IsInstrumentReady(), c.ts || c.receiver ? 1 : 0);
    prompts.Clear();
    const PNT target = Pt(5, 5, 1, L"7");
    EXPECT_EQ(mgr->StakePoint(&target), c.expect);
    EXPECT_EQ(!Messages().empty(), c.message);
    if (c.message) { EXPECT_EQ(Messages()[0], Caption(24886) + L"|" + Caption(24888)); }
  }
  // A null target while the dialog exists keeps its last target.
  station.setup = 1;
  ASSERT_NE(mgr->PointsDialog(), nullptr);
  EXPECT_EQ(CString(mgr->PointsDialog()->DesignPoint().name), L"7");
  EXPECT_EQ(mgr->StakePoint(nullptr), 1);
  EXPECT_EQ(CString(mgr->PointsDialog()->DesignPoint().name), L"7");
}

TEST_F(StakeManagerTest, TheAlignmentActuallyUsedIsCheckedAndTheDefaultGoesWithTheJob) {
  struct RecordingRoads : StakeRoadsSeam {
    int OpenAlignmentList(int owner, const CString&) override { return lists.push_back(owner), 1; }
    int StartAlignmentStake(AlignmentLQ* a, int) override { return started.push_back(a), 1; }
    std::vector<int> lists;
    std::vector<AlignmentLQ*> started;
  } roads;
  mgr->SetRoads(&roads);
  // No usable current alignment and no default: the alignment list.
  EXPECT_EQ(mgr->StakeAlignmentStation(nullptr, 0), 1);
  EXPECT_EQ(roads.lists.size(), 1u);
  // A default alignment of zero length is checked too, not used.
  AlignmentLQ* empty = NewAlignment(L"Empty");
  mgr->SetDefaultAlignment(empty);
  mgr->StakeAlignmentStation(nullptr, 0);
  EXPECT_EQ(roads.lists.size(), 2u);
  EXPECT_TRUE(roads.started.empty());
  std::vector<PNT> v = {Pt(0, 0), Pt(0, 100)};
  AlignmentLQ* line = Road(v);
  mgr->SetDefaultAlignment(line);
  mgr->StakeAlignmentStation(nullptr, 0);
  ASSERT_EQ(roads.started.size(), 1u);
  EXPECT_EQ(roads.started[0], line);
  // Releasing the job's model forgets it: the list opens instead of a dangling alignment.
  EXPECT_EQ(mgr->CheckAlignment(empty), 0);
  EXPECT_EQ(Messages().back(), Caption(20146) + L"|" + Caption(20147));
  EXPECT_EQ(mgr->CheckAlignment(line), 1);
  doc().Reset();
  EXPECT_EQ(mgr->DefaultAlignment(), nullptr);
  mgr->StakeAlignmentStation(nullptr, 0);
  EXPECT_EQ(roads.lists.size(), 3u);
  EXPECT_EQ(roads.started.size(), 1u);
  doc().Init(0);
}

// The road settings' Stake hands over the road; one whose design stake-out cannot follow goes
// back to the road list with the reason instead of opening alignment stake-out.
TEST_F(StakeManagerTest, ARoadWithoutItsDesignGoesBackToTheListWithTheReason) {
  struct RecordingRoads : StakeRoadsSeam {
    int OpenAlignmentList(int owner, const CString&) override { return lists.push_back(owner), 1; }
    int StartAlignmentStake(AlignmentLQ* a, int) override { return started.push_back(a), 1; }
    std::vector<int> lists;
    std::vector<AlignmentLQ*> started;
  } roads;
  mgr->SetRoads(&roads);
  const std::vector<PNT> v = {Pt(0, 0), Pt(0, 100)};
  const struct {
    const char* lacks;
    std::function<void(AlignmentLQ*)> take;
    int reason;  // the message's text; 0: stake-out starts
  } cases[] = {
      {"nothing", [](AlignmentLQ*) {}, 0},
      {"profile", [](AlignmentLQ* a) { a->stakeProfile = nullptr; }, 20148},
      {"template", [](AlignmentLQ* a) { a->templateLabel.Empty(); }, 20149},
      {"section surface", [](AlignmentLQ* a) { a->useSections = 1; }, 20150},
      {"length", [](AlignmentLQ* a) { a->setLength(0.0); }, 20147},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lacks);
    AlignmentLQ* road = Road(v);
    c.take(road);
    roads.lists.clear();
    roads.started.clear();
    prompts.Clear();
    EXPECT_EQ(mgr->StakeAlignmentStation(road, 0), 1);
    if (c.reason == 0) {
      EXPECT_EQ(roads.started, std::vector<AlignmentLQ*>{road});
      EXPECT_TRUE(roads.lists.empty());
      EXPECT_TRUE(Messages().empty());
    } else {
      EXPECT_TRUE(roads.started.empty());
      EXPECT_EQ(roads.lists, std::vector<int>{0});
      EXPECT_EQ(Messages(), std::vector<CString>{Caption(20146) + L"|" + Caption(c.reason)});
    }
  }
  // Staked by cross sections with a section surface named: no profile or template needed.
  AlignmentLQ* sections = Lines(v);
  sections->useSections = 1;
  sections->sectionLabel = L"Design";
  roads.started.clear();
  mgr->StakeAlignmentStation(sections, 0);
  EXPECT_EQ(roads.started, std::vector<AlignmentLQ*>{sections});
}

// Entering and leaving the tolerance are sound kinds 5 and 6: waves 76 and 65 of the resource
// library, played through the program's wave player.
TEST_F(StakeManagerTest, ToleranceSoundsAreWavesOfTheResourceLibrary) {
  EXPECT_EQ(CLindquayApp::SoundWave(5), 76u);
  EXPECT_EQ(CLindquayApp::SoundWave(6), 65u);
  EXPECT_EQ(CLindquayApp::SoundWave(8), 0u);
  const auto module = tw::res::Current();
  ASSERT_NE(module, nullptr);
  for (UINT wave : {65u, 69u, 71u, 72u, 74u, 76u, 614u}) {
    const std::string* bytes = module->Sound(wave);
    ASSERT_NE(bytes, nullptr) << wave;
    EXPECT_EQ(bytes->compare(0, 4, "RIFF"), 0);
  }
}

// Stake-out answers the job model for its alignment only: the job's figures (written into the
// saved file and fed to surfaces) and the surface tree stay with the peers installed before.
TEST_F(StakeManagerTest, ThePeersInstalledBeforeKeepTheFiguresAndTheSurfaceTree) {
  struct Before : tw::jobdata::ModelPeersSeam {
    int invalidated = 0, written = 0, breakLines = 0;
    void InvalidateSurfaceTree() override { ++invalidated; }
    void WriteFigures(FStream&) override { ++written; }
    int FigureCount() override { return 7; }
    bool AddFigureBreakLines(const std::function<bool(int)>& step) override {
      ++breakLines;
      return step(1);
    }
  } before;
  auto peers = MakeStakePeers(*mgr, &before);
  peers->InvalidateSurfaceTree();
  FStream stream;
  peers->WriteFigures(stream);
  EXPECT_EQ(peers->FigureCount(), 7);
  EXPECT_FALSE(peers->AddFigureBreakLines([](int) { return false; }));
  EXPECT_EQ(before.invalidated, 1);
  EXPECT_EQ(before.written, 1);
  EXPECT_EQ(before.breakLines, 1);
  EXPECT_EQ(peers->StakeoutAlignment(), mgr->DefaultAlignment());
  // Without earlier peers nothing is written and break lines succeed empty.
  auto alone = MakeStakePeers(*mgr, nullptr);
  EXPECT_EQ(alone->FigureCount(), 0);
  EXPECT_TRUE(alone->AddFigureBreakLines([](int) { return false; }));
}
