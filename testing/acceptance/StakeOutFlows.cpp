// Flows of stake-out as the surveyor meets it: a road whose design is not complete, the map's
// room beside the bars, the move instrument and check shot questions.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/shell/LindquayApp.h"
#include "app/shell/MainFrm.h"
#include "app/shell/SettingsDlg.h"
#include "app/totalstation/T2DialogBar.h"
#include "platform/framework/Afx.h"
#include "platform/framework/Wnd.h"
#include "platform/grid/GridCtrl.h"
#include "testing/acceptance/Driver.h"
#include "testing/acceptance/Flows.h"
#include "testing/acceptance/TotalStation.h"

using namespace tw::acceptance;

namespace {

// From the job's main menu with the instrument connected: the station set up on point 1 with
// its backsight point 2, then point 10 staked from the staking menu; ends with the stake bar
// navigating.
void StakePointTen(Driver& d, Instrument& instrument, const std::wstring& job) {
  KeyInStationPoints(d, job, {{L"10", L"", L"1100", L"1100", L"101"}});
  OpenSurveyScreen(d, job);
  SetUpOnBacksight(d, instrument, job, L"1", L"2", L"1.6");
  StakePointFromMenu(d, L"10");
}

}  // namespace

class StakeOutScreen : public ::testing::TestWithParam<const char*> {};

// While a point is staked with a total station the instrument bar and the stake bar stand beside
// the map; the map keeps at least half the screen's height in portrait and in landscape.
TEST_P(StakeOutScreen, TheMapKeepsHalfTheScreenBesideTheBars) {
  DeviceFolder device;
  WriteTotalStationProfile(device);
  SessionOptions options;
  options.screen = GetParam();
  const SessionResult r = RunWithInstrument(
      device,
      [&](Driver& d, Instrument& instrument) {
        NewMetricJob(d, L"Room1");
        ConnectInstrument(d, L"Room1");
        StakePointTen(d, instrument, L"Room1");
        SavePicture(d, std::string("stakeout-") + GetParam());
        int map = 0, screen = 0, instrumentBar = 0;
        d.OnUi([&] {
          CMainFrame* frame = GetLindquayApp()->GetMainFrame();
          CRect client, pane;
          frame->GetClientRect(&client);
          if (CWnd* view = frame->GetDlgItem(static_cast<int>(AFX_IDW_PANE_FIRST))) view->GetClientRect(&pane);
          map = pane.Height();
          screen = client.Height();
          for (CWnd* c = frame->GetWindow(GW_CHILD); c; c = c->GetWindow(GW_HWNDNEXT))
            if (dynamic_cast<CT2DialogBar*>(c) && c->IsWindowVisible()) ++instrumentBar;
        });
        EXPECT_EQ(instrumentBar, 1);
        EXPECT_TRUE(ReadStakeBar(d).found);
        EXPECT_GE(2 * map, screen) << "the map is " << map << " of " << screen << " pixels high";
        // A shot near the target: the bar's rows of deltas (for the picture).
        MeasureOnStakeBar(d, instrument, ShotTo(1000, 1000, 100, 1.6, 1.5, 1098, 1101, 101));
        SavePicture(d, std::string("stakeout-measured-") + GetParam());
        d.Terminate();
      },
      {}, options);
  ASSERT_TRUE(r.flowPassed);
}

INSTANTIATE_TEST_SUITE_P(Orientations, StakeOutScreen, ::testing::Values("480x640", "640x480"),
                         [](const auto& info) { return std::string(info.param[0] == '4' ? "Portrait" : "Landscape"); });

// The program settings opened from the job's settings menu and closed, then again from the stake
// bar once the menus have gone (the dialog's window went with the menu it was opened over):
// they come up on the stake-out group alone, its rows shown, and OK hands back to the bar.
TEST(StakeOutFlows, TheStakeBarsSettingsOpenAfterTheMenusOwn) {
  DeviceFolder device;
  WriteTotalStationProfile(device);
  const SessionResult r = RunWithInstrument(device, [&](Driver& d, Instrument& instrument) {
    NewMetricJob(d, L"Set2");
    d.Tap(L"Job");
    d.WaitText(L"Settings");
    d.Tap(L"Settings");
    d.WaitScreen(L"Settings");
    d.Tap(L"Program settings");
    d.WaitScreen(L"Program settings");
    d.Tap(L"Cancel");
    d.WaitGone(L"Program settings");
    d.WaitText(L"Open or new job");
    BackToMainMenu(d, L"Set2");
    ConnectInstrument(d, L"Set2");
    StakePointTen(d, instrument, L"Set2");
    d.TapId(2798);  // the stake bar's settings
    d.WaitScreen(L"Program settings");
    SavePicture(d, "stakeout-settings");
    bool onlyStaking = false, stakingShown = false;
    d.OnUi([&] {
      CSettingsDlg* settings = GetLindquayApp()->GetSettingsDlg();
      const CSettingsDlg::Rows& rows = settings->m_rows;
      onlyStaking = rows.staking && !rows.display && !rows.numbering && !rows.labels && !rows.general;
      stakingShown = rows.staking && settings->GetTree()->IsVisibleRow(rows.staking) && rows.staking->IsExpanded();
    });
    EXPECT_TRUE(onlyStaking);
    EXPECT_TRUE(stakingShown);
    d.Tap(L"OK");
    d.WaitGone(L"Program settings");
    d.WaitFor([&] { return ReadStakeBar(d).live; }, "the stake bar to navigate again");
    d.Terminate();
  });
  ASSERT_TRUE(r.flowPassed);
  EXPECT_EQ(r.exitCode, 0);
}

// A road with a horizontal alignment only (no vertical profile, no template, no cross sections)
// cannot be staked: the road settings' Stake says what it lacks and goes back to the road list
// instead of opening alignment stake-out on an empty design.
TEST(StakeOutFlows, ARoadWithoutProfileGoesBackToTheRoadListWithTheReason) {
  DeviceFolder device;
  const SessionResult r = RunSession(device, [&](Driver& d) {
    NewMetricJob(d, L"Road1");
    OpenRoadList(d);
    NewRoad(d, L"RoadA", L"0", L"1000", L"2000");
    OpenAlignmentEditor(d, L"RoadA");
    AddAlignmentLine(d, L"RoadA", L"45", L"100");
    d.Tap(L"OK");
    d.WaitScreen(L"Road: RoadA");
    d.Tap(L"Stake");
    d.WaitText(L"no vertical profile");
    d.Tap(L"OK");
    d.WaitScreen(L"Roads");
    d.Terminate();
  });
  ASSERT_TRUE(r.flowPassed);
}
