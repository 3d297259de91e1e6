// Flows of the screens a new surveyor meets first: the instrument choice, the coordinate
// database's keys, the point tool bar and the coordinate geometry screens.

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <QtCore/qnamespace.h>
#include <array>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "testing/acceptance/Driver.h"
#include "testing/acceptance/Flows.h"
#include <QApplication>
#include <QTest>
#include <QWidget>

#include "app/mapview/NDCModel.h"
#include "app/mapview/NDCView.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/LindquayView.h"
#include "app/shell/MainFrm.h"
#include "platform/framework/internal/Bridge.h"
#include "platform/graphics/db/HC.h"

using namespace tw::acceptance;

namespace {
// The instrument screen's kinds and its apply key (the left soft key).
constexpr int kApplyKey = 1;
// The coordinate database's page key and map key.
constexpr int kNextPage = 1739, kMapKey = 1186;
// The point tool bar's point name and its draw key.
constexpr int kPointToolName = 2813, kPointToolDraw = 50;
// The drawing tool bar's start point.
constexpr int kDrawStart = 2939;
// The inverse tool bar's history key.
// The rotate/shift page's north and east shifts.
constexpr int kShiftNorth = 999, kShiftEast = 997;
constexpr int kInverseHistory = 2815, kInverseFrom = 2902, kInverseTo = 2903;

// A new job with the points keyed in from the coordinate database; ends on the database.
void JobWithPoints(Driver& d, const std::wstring& job, const std::vector<std::array<std::wstring, 4>>& points) {
  NewMetricJob(d, job);
  OpenCoordinateDatabase(d);
  d.Tap(L"Add");
  for (const auto& p : points) KeyInPoint(d, p[0], L"", p[1], p[2], p[3]);
  d.WaitText(L"Point ID");
  d.Tap(L"Cancel");
  d.WaitScreen(L"Coordinate database");
}

// The path of a graphics segment.
std::string SegmentPath(HC_KEY key) {
  char path[512] = "";
  HC_Show_Segment(key, path);
  return path;
}

// The value of a key of a group of an ini file's text ("" when missing).
std::string IniValue(const std::string& ini, const std::string& group, const std::string& key) {
  const auto at = ini.find("[" + group + "]");
  if (at == std::string::npos) return "";
  const auto end = ini.find("\n[", at + 1);
  const std::string body = ini.substr(at, end == std::string::npos ? std::string::npos : end - at);
  const auto k = body.find("\n" + key + "=");
  if (k == std::string::npos) return "";
  const auto v = k + key.size() + 2;
  return body.substr(v, body.find_first_of("\r\n", v) - v);
}
// Opens the job, opens the program settings from its settings menu, leaves them with OK, and
// ends the program.
void ProgramSettingsLeftWithOk(Driver& d, const wchar_t* job) {
  OpenJob(d, job);
  d.Tap(L"Job");
  d.WaitText(L"Open or new job");
  d.Tap(L"Settings");
  d.WaitText(L"Program settings");
  d.Tap(L"Program settings");
  d.WaitScreen(L"Program settings");
  d.Tap(L"OK");
  d.WaitGone(L"Program settings");
  BackToMainMenu(d, job);
  ExitProgram(d);
}
}  // namespace

// A receiver is chosen on the instrument screen like any instrument: each GNSS role is offered,
// its profiles listed, and the choice kept in the program's settings. The configuration menu
// names the tolerance modes, and the settings file gets their names.
TEST(ScreenFlows, AReceiverIsChosenOnTheInstrumentScreen) {
  DeviceFolder device;
  const SessionResult r = RunSession(device, [](Driver& d) {
    NewMetricJob(d, L"Gnss1");
    d.Tap(L"Instrument");
    d.WaitScreen(L"Instrument");
    d.Tap(L"GNSS demonstration");
    d.WaitFor([&] { return d.TextOf(1216) == L"Demo Sample"; }, "the demonstration receiver's profile");
    d.TapId(kConfigure);
    d.WaitScreen(L"GNSS Configuration");
    d.WaitText(L"Tolerance mode: Autonomous");
    EXPECT_FALSE(d.ShowsText(L"???"));
    d.Tap(L"Cancel");
    d.WaitScreen(L"Instrument");
    d.Tap(L"GNSS rover");
    d.WaitFor([&] { return d.TextOf(1216) == L"Rover Sample"; }, "the rover's profile");
    d.TapId(kApplyKey);
    d.WaitScreen(L"Gnss1");
    ExitProgram(d);
  });
  ASSERT_TRUE(r.flowPassed);
  EXPECT_EQ(r.exitCode, 0);
  const std::string ini = device.Read(device.Programs() / "Tarnwell.ini");
  EXPECT_EQ(IniValue(ini, "INSTRUMENT", "Type"), "4");
  EXPECT_EQ(ini.find("???"), std::string::npos);
  EXPECT_EQ(IniValue(ini, "GNSS01", "Tolerance1Desc"), "Autonomous");
}

// Program settings opened from the job's settings menu and left with OK, nothing changed: the
// settings file keeps every item, the empty reference point and reference line of the
// stake-out among them, as it held them before.
TEST(ScreenFlows, ProgramSettingsLeftUnchangedKeepEveryItem) {
  DeviceFolder device;
  ASSERT_TRUE(RunSession(device, [](Driver& d) {
                NewMetricJob(d, L"Set1");
                ExitProgram(d);
              }).flowPassed);
  const std::string before = device.Read(device.Programs() / "Tarnwell.ini");
  ASSERT_NE(before.find("\nRefPnt=\r\n"), std::string::npos) << before;
  const SessionResult r = RunSession(device, [](Driver& d) { ProgramSettingsLeftWithOk(d, L"Set1"); });
  ASSERT_TRUE(r.flowPassed);
  const std::string after = device.Read(device.Programs() / "Tarnwell.ini");
  for (const char* key : {"RefPnt", "RefLine1", "RefLine2", "AddToId"})
    EXPECT_NE(after.find("\n" + std::string(key) + "=\r\n"), std::string::npos) << key << "\n" << after;
  // Line for line the same file, the tip of the day (it moves on at each start) aside: the
  // lines one holds and the other does not.
  auto lines = [](const std::string& ini) {
    std::multiset<std::string> out;
    for (size_t at = 0; at < ini.size();) {
      const size_t end = ini.find('\n', at);
      const std::string line = ini.substr(at, end - at);
      if (line.rfind("StartTips=", 0) != 0) out.insert(line);
      if (end == std::string::npos) break;
      at = end + 1;
    }
    return out;
  };
  const auto was = lines(before), is = lines(after);
  std::vector<std::string> lost, added;
  std::set_difference(was.begin(), was.end(), is.begin(), is.end(), std::back_inserter(lost));
  std::set_difference(is.begin(), is.end(), was.begin(), was.end(), std::back_inserter(added));
  EXPECT_EQ(lost, std::vector<std::string>{});
  EXPECT_EQ(added, std::vector<std::string>{});
  EXPECT_EQ(after.size(), before.size());
}

// A settings file in UTF-16 (with its byte-order mark, as a controller's tools write it) keeps
// the groups the program does not know when the program saves it again: the surveyor opens the
// program settings and leaves them with OK.
TEST(ScreenFlows, ASettingsFileInUtf16KeepsTheGroupsTheProgramDoesNotKnow) {
  DeviceFolder device;
  ASSERT_TRUE(RunSession(device, [](Driver& d) {
                NewMetricJob(d, L"Set2");
                ExitProgram(d);
              }).flowPassed);
  std::string text = device.Read(device.Programs() / "Tarnwell.ini");
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  // Plain ASCII, so that each byte is one UTF-16 unit.
  ASSERT_TRUE(std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
  text += "[Crew]\r\nChief=A. Lee\r\nRadio=Ch 4\r\n";
  std::string utf16 = "\xFF\xFE";
  for (const char c : text) {
    utf16 += c;
    utf16 += '\0';
  }
  device.Write(device.Programs() / "Tarnwell.ini", utf16);
  const SessionResult r = RunSession(device, [](Driver& d) { ProgramSettingsLeftWithOk(d, L"Set2"); });
  ASSERT_TRUE(r.flowPassed);
  const std::string after = device.Read(device.Programs() / "Tarnwell.ini");
  EXPECT_EQ(IniValue(after, "Crew", "Chief"), "A. Lee") << after;
  EXPECT_EQ(IniValue(after, "Crew", "Radio"), "Ch 4");
}

// The coordinate database's second page: stake out, offset and the map work on the selected
// point; the map highlights it and centres on it.
TEST(ScreenFlows, CoordinateDatabaseStakesOffsetsAndShowsThePointOnTheMap) {
  DeviceFolder device;
  const SessionResult r = RunSession(device, [](Driver& d) {
    JobWithPoints(d, L"Db1", {{L"1", L"1000", L"2000", L"100"}, {L"2", L"1100", L"2050", L"101"}});
    BackToMainMenu(d, L"Db1");
    d.Tap(L"Instrument");
    d.WaitScreen(L"Instrument");
    d.Tap(L"Demonstration");
    d.Tap(L"Connect");
    d.WaitScreen(L"Db1");
    OpenCoordinateDatabase(d);
    d.TapGridRow(kPointGrid, 1);
    d.TapId(kNextPage);
    d.WaitText(L"Offset");
    EXPECT_FALSE(d.ShowsText(L"Rotate"));
    d.TapId(kMapKey);
    d.WaitText(L"Back to the dialog");
    d.OnUi([&] {
      NDCView* view = GetLindquayApp()->GetNDCView();
      float position[3], target[3], w, h;
      view->GetCameraF(position, target, &w, &h);
      EXPECT_NEAR(target[0], view->GetNDCModel()->ToLocalX(2050), 1e-3);
      EXPECT_NEAR(target[1], view->GetNDCModel()->ToLocalY(1100), 1e-3);
      EXPECT_EQ(HC_QShow_Existence((SegmentPath(view->GetSceneKey()) + "/workarea/markers/0/521").c_str(), "images"),
                1);
    });
    d.Tap(L"Back to the dialog");
    d.WaitScreen(L"Coordinate database");
    // Stake out starts on the point: with the demonstration instrument connected it asks for a
    // station set-up first; No leaves it there.
    d.Tap(L"Stake");
    d.WaitText(L"Set up the station now?");
    d.Tap(L"No");
    d.WaitFor([&] { return !d.ShowsText(L"Set up the station now?"); }, "the question to go");
    d.Tap(L"Menu");
    d.WaitScreen(L"Db1");
    OpenCoordinateDatabase(d);
    d.TapGridRow(kPointGrid, 0);
    d.TapId(kNextPage);
    d.Tap(L"Offset");
    // The offset tool opens from the point and asks for its line.
    d.WaitText(L"Tap a figure");
    d.Terminate();
  });
  ASSERT_TRUE(r.flowPassed);
}

// A point tapped on the map opens the point tool bar; its Draw key opens the drawing tool bar
// at the point.
TEST(ScreenFlows, ThePointToolBarDrawsFromThePoint) {
  DeviceFolder device;
  const SessionResult r = RunSession(device, [](Driver& d) {
    JobWithPoints(d, L"Pt1", {{L"1", L"1000", L"2000", L"100"}, {L"2", L"1100", L"2050", L"101"}});
    // The database's map key centres the map on the selected point.
    d.TapGridRow(kPointGrid, 1);
    d.TapId(kNextPage);
    d.TapId(kMapKey);
    d.WaitText(L"Back to the dialog");
    d.Tap(L"Back to the dialog");
    d.WaitScreen(L"Coordinate database");
    BackToMainMenu(d, L"Pt1");
    d.Tap(L"Map");
    d.WaitText(L"Menu");
    d.OnUi([] {
      QWidget* map = tw::detail::WidgetOf(GetLindquayApp()->GetMainFrame()->GetMapView());
      ASSERT_NE(map, nullptr);
      QTest::mouseClick(map, Qt::LeftButton, Qt::NoModifier, map->rect().center());
    });
    d.WaitFor([&] { return d.TextOf(kPointToolName) == L"2"; }, "the point tool bar on point 2");
    d.TapId(kPointToolDraw);
    d.WaitFor([&] { return d.TextOf(kDrawStart) == L"2"; }, "the drawing tool bar started at point 2");
    EXPECT_FALSE(d.ShowsText(L"not available"));
    d.Terminate();
  });
  ASSERT_TRUE(r.flowPassed);
}

// The COGO history shows each inverse of a continuous run once, with its degree signs, as the
// job's history file holds it (in the program's code page).
TEST(ScreenFlows, CogoHistoryShowsEachInverseOnceWithItsDegreeSigns) {
  DeviceFolder device;
  const SessionResult r = RunSession(device, [](Driver& d) {
    JobWithPoints(
        d, L"Hist1",
        {{L"1", L"1000", L"1000", L"100"}, {L"2", L"1100", L"1100", L"110"}, {L"3", L"1100", L"1200", L"110"}});
    BackToMainMenu(d, L"Hist1");
    d.Tap(L"Calculations");
    d.WaitScreen(L"Calculations");
    d.Tap(L"Inverse");
    d.WaitText(L"From");
    d.Fill(kInverseFrom, L"1");
    d.Fill(kInverseTo, L"2");
    d.Key(Qt::Key_Return);
    d.WaitText(L"1-2  HD 141.421m  Dir 45°00'00\"");
    // Continuous: the next leg starts at 2.
    d.Fill(kInverseTo, L"3");
    d.Key(Qt::Key_Return);
    d.WaitText(L"2-3  HD 100.000m  Dir 90°00'00\"");
    d.TapId(kInverseHistory);
    d.WaitText(L"Inverse 2 to 3");
    const std::wstring shown = d.TextOf(1015);
    EXPECT_NE(shown.find(L"Direction: 45°00'00\""), std::wstring::npos);
    EXPECT_EQ(shown.find(L"\uFFFD"), std::wstring::npos);
    d.Tap(L"Close");
    d.WaitGone(L"Inverse");
    d.Terminate();
  });
  ASSERT_TRUE(r.flowPassed);
  const std::string log = device.Read(device.Projects() / "Hist1" / "CogoCalcs.txt");
  const auto count = [&](const std::string& text) {
    int n = 0;
    for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("Inverse 1 to 2\r\n"), 1) << log;
  EXPECT_EQ(count("Inverse 2 to 3\r\n"), 1) << log;
  EXPECT_EQ(count("Direction: 90\xB0"
                  "00'00\""),
            2)
      << log;  // as measured and scaled, in Windows-1252
}

// Rotate/shift from the coordinate database: a shift typed into the fields moves the selected
// point by both differences, on the first use and when the fields come filled (a value typed
// after the shown one is the value meant). Opened again, the page asks whether to start afresh:
// Yes clears its values, No keeps them.
TEST(ScreenFlows, RotateShiftMovesThePointByTheTypedShift) {
  DeviceFolder device;
  const SessionResult r = RunSession(device, [&](Driver& d) {
    std::vector<std::wstring> rows;
    JobWithPoints(d, L"Rot1", {{L"1", L"1000", L"2000", L"100"}});
    const auto openShift = [&](const wchar_t* answer) {
      d.TapGridRow(kPointGrid, 0);
      d.TapId(kNextPage);
      d.TapId(kNextPage);
      d.Tap(L"Rotate/shift");
      d.WaitScreen(L"Rotate");
      if (answer) {
        d.WaitText(L"Yes");
        d.Tap(answer);
        d.WaitFor([&] { return !d.ShowsText(L"Yes"); }, "the question answered");
      }
      d.Tap(L"Shift");
      d.WaitText(L"North");
    };
    const auto apply = [&] {
      d.Tap(L"Apply");
      d.WaitText(L"moved");
      d.Tap(L"OK");
      d.WaitScreen(L"Coordinate database");
      rows.push_back(d.GridRows(kPointGrid).at(0));
    };
    // First use: the fields are empty.
    openShift(nullptr);
    d.TapId(kShiftNorth);
    d.Type(L"1");
    d.TapId(kShiftEast);
    d.Type(L"2");
    apply();
    // Yes: the values go back to nought and are typed after the shown text.
    openShift(L"Yes");
    EXPECT_EQ(d.TextOf(kShiftNorth), L"0.000m");
    d.TapId(kShiftNorth);
    d.Type(L"1");
    d.TapId(kShiftEast);
    d.Type(L"2");
    apply();
    // No: the last shift stays; only the north is typed again.
    openShift(L"No");
    EXPECT_EQ(d.TextOf(kShiftEast), L"2.000m");
    d.TapId(kShiftNorth);
    d.Type(L"3");
    apply();
    EXPECT_EQ(rows, (std::vector<std::wstring>{L"1|1001.000m|2002.000m|100.000m||||||",
                                               L"1|1002.000m|2004.000m|100.000m||||||",
                                               L"1|1005.000m|2006.000m|100.000m||||||"}));
    d.Terminate();
  });
  ASSERT_TRUE(r.flowPassed);
  EXPECT_EQ(PointsTable(device.Projects() / "Rot1" / "Rot1.dbf"), "1 1005.0 2006.0 100.0 \n");
}

// Pictures of the screens above, portrait and landscape, into TW_SHOT_DIR (not a check: run by
// hand with --gtest_also_run_disabled_tests).
TEST(ScreenFlows, DISABLED_Pictures) {
  const char* dir = std::getenv("TW_SHOT_DIR");
  ASSERT_TRUE(dir);
  for (const std::string screen : {"480x640", "640x480"}) {
    DeviceFolder device;
    SessionOptions options;
    options.screen = screen;
    const auto shot = [&](Driver& d, const std::string& name) { SavePicture(d, name + "-" + screen); };
    const SessionResult r = RunSession(
        device,
        [&](Driver& d) {
          JobWithPoints(d, L"Pic1", {{L"1", L"1000", L"2000", L"100"}, {L"2", L"1100", L"2050", L"101"}});
          d.TapGridRow(kPointGrid, 1);
          d.TapId(kNextPage);
          d.WaitText(L"Offset");
          shot(d, "database-page2");
          d.TapId(kNextPage);
          d.WaitText(L"Rotate/shift");
          shot(d, "database-page3");
          d.Tap(L"Rotate/shift");
          d.WaitScreen(L"Rotate");
          d.Tap(L"Shift");
          d.WaitText(L"North");
          shot(d, "rotate-shift");
          d.Tap(L"Close");
          d.WaitGone(L"Rotate");
          BackToMainMenu(d, L"Pic1");
          d.Tap(L"Instrument");
          d.WaitScreen(L"Instrument");
          shot(d, "instrument");
          d.Tap(L"GNSS demonstration");
          d.TapId(kConfigure);
          d.WaitScreen(L"GNSS Configuration");
          shot(d, "gnss-configuration");
          d.Terminate();
        },
        options);
    EXPECT_TRUE(r.flowPassed);
  }
}
