// Flows of a job's life: a new job, points keyed in, edited, deleted and searched, the
// program closed and started again.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "testing/acceptance/Driver.h"
#include "testing/acceptance/Flows.h"

using namespace tw::acceptance;

TEST(JobFlows, ControlPointsKeyedInEditedDeletedAndFoundSurviveARestart) {
  DeviceFolder device;
  const SessionResult first = RunSession(device, [](Driver& d) {
    NewMetricJob(d, L"Site1");
    OpenCoordinateDatabase(d);
    d.Tap(L"Add");
    // A code the job's list lacks is offered for the list: No leaves the list as it is and the
    // question comes again; Yes adds it and it is not asked for again.
    KeyInPoint(d, L"1", L"CP", L"1000", L"2000", L"100");
    d.WaitText(L"Add it to the code list?");
    d.Tap(L"No");
    KeyInPoint(d, L"2", L"CP", L"1100", L"2000", L"101");
    d.WaitText(L"Add it to the code list?");
    d.Tap(L"Yes");
    KeyInPoint(d, L"3", L"CP", L"1000", L"2100", L"102");
    d.WaitText(L"Point ID");
    EXPECT_EQ(d.TextOf(kPointName), L"4");  // the next free name is offered
    d.Tap(L"Cancel");
    d.WaitScreen(L"Coordinate database");
    EXPECT_EQ(d.GridRows(kPointGrid), (std::vector<std::wstring>{L"1|1000.000m|2000.000m|100.000m|CP|||||",
                                                                 L"2|1100.000m|2000.000m|101.000m|CP|||||",
                                                                 L"3|1000.000m|2100.000m|102.000m|CP|||||"}));
    // Edit: point 2 rises to 105.5.
    d.TapGridRow(kPointGrid, 1);
    d.Tap(L"Edit");
    d.WaitScreen(L"Edit point");
    EXPECT_EQ(d.TextOf(kPointName), L"2");
    d.Fill(kElevation, L"105.5");
    d.Tap(L"Store");
    d.WaitScreen(L"Coordinate database");
    EXPECT_EQ(d.GridRows(kPointGrid)[1], L"2|1100.000m|2000.000m|105.500m|CP|||||");
    // Delete point 3: No keeps it, Yes deletes it.
    AnswerNoThenYes(
        d,
        [&] {
          d.TapGridRow(kPointGrid, 2);
          d.Tap(L"Delete");
        },
        L"Delete the selected points?", L"Coordinate database", [&] { EXPECT_EQ(d.GridRows(kPointGrid).size(), 3u); });
    EXPECT_EQ(d.GridRows(kPointGrid).size(), 2u);
    // Find point 2 by name: the point found is selected, ready for Edit.
    d.Tap(L"Find");
    d.WaitScreen(L"Find points");
    d.Fill(2808, L"2");
    d.Tap(L"Find");
    d.WaitText(L"Points found: 1");
    d.Tap(L"OK");
    d.WaitScreen(L"Coordinate database");
    EXPECT_EQ(d.GridRows(kPointGrid, true), (std::vector<std::wstring>{L"1|1000.000m|2000.000m|100.000m|CP|||||",
                                                                       L"*2|1100.000m|2000.000m|105.500m|CP|||||"}));
    d.Tap(L"Edit");
    d.WaitScreen(L"Edit point");
    EXPECT_EQ(d.TextOf(kPointName), L"2");
    d.Tap(L"Cancel");
    d.WaitScreen(L"Coordinate database");
    BackToMainMenu(d, L"Site1");
    // No to the exit question keeps the program on its main menu.
    d.Tap(L"Exit");
    d.WaitText(L"Leave Varnel Layout?");
    d.Tap(L"No");
    d.WaitFor([&] { return !d.ShowsText(L"Leave Varnel Layout?") && d.ShowsText(L"Measure modes"); },
              "the main menu again");
    ExitProgram(d);
  });
  ASSERT_TRUE(first.flowPassed);
  EXPECT_EQ(first.exitCode, 0);
  // What is kept on disk, read by an independent reader of dBASE tables.
  EXPECT_EQ(PointsTable(device.Projects() / "Site1" / "Site1.dbf"),
            "1 1000.0 2000.0 100.0 CP\n2 1100.0 2000.0 105.5 CP\n");
  EXPECT_NE(device.Read(device.Projects() / "Site1" / "Site1_automap.csv").find("CP"), std::string::npos);

  // The program again: the job comes back with its points as they were left.
  const SessionResult second = RunSession(device, [](Driver& d) {
    OpenJob(d, L"Site1");
    OpenCoordinateDatabase(d);
    EXPECT_EQ(d.GridRows(kPointGrid), (std::vector<std::wstring>{L"1|1000.000m|2000.000m|100.000m|CP|||||",
                                                                 L"2|1100.000m|2000.000m|105.500m|CP|||||"}));
    BackToMainMenu(d, L"Site1");
    ExitProgram(d);
  });
  EXPECT_TRUE(second.flowPassed);
  EXPECT_EQ(second.exitCode, 0);
}

// The system ends the program (SIGTERM) while screens are open over one another: each ends as
// cancelled before the shutdown, the program exits normally and what was stored is kept.
TEST(JobFlows, EndedBySignalWithNestedScreensOpenExitsCleanly) {
  DeviceFolder device;
  const SessionResult r = RunSession(device, [](Driver& d) {
    NewMetricJob(d, L"Site1");
    OpenCoordinateDatabase(d);
    d.Tap(L"Add");
    KeyInPoint(d, L"1", L"", L"1000", L"2000", L"100");
    d.WaitText(L"Point ID");
    EXPECT_EQ(d.TextOf(kPointName), L"2");
    d.Terminate();
  });
  EXPECT_TRUE(r.flowPassed);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(PointsTable(device.Projects() / "Site1" / "Site1.dbf"), "1 1000.0 2000.0 100.0 \n");
  EXPECT_NE(device.Read(device.Programs() / "Tarnwell.ini").find("Site1"), std::string::npos);
}

// The survey of a job without points asks for a first point, through the framework's yes/no box
// shown as the program's prompt: Yes (the box's IDYES) opens the store dialog, and the point
// stored there is in the table and the raw file. (The road flows answer the same question No.)
TEST(JobFlows, TheSurveysFirstPointQuestionAnsweredYesStoresThePoint) {
  DeviceFolder device;
  const SessionResult r = RunSession(device, [](Driver& d) {
    NewMetricJob(d, L"First1");
    d.Tap(L"Survey");
    d.WaitText(L"Store a first point to start from?");
    // The question carries its own title, not the program's name.
    EXPECT_NE(d.Title().find(L"Start survey"), std::wstring::npos) << d.Title();
    d.Tap(L"Yes");
    KeyInPoint(d, L"1", L"", L"1000", L"2000", L"100");
    d.WaitGone(L"Store point");
    d.Terminate();
  });
  ASSERT_TRUE(r.flowPassed);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(PointsTable(device.Projects() / "First1" / "First1.dbf"), "1 1000.0 2000.0 100.0 \n");
  EXPECT_NE(device.Read(device.Projects() / "First1" / "First1.raw").find("SP,PN1,"), std::string::npos);
}

// The coordinate database's grid.
constexpr int kCoordinateGrid = 1150;

// Deleting a point from the coordinate database: after Yes to the question the deletion's
// progress window comes and goes, and the screen is the active one again, so its keys still
// answer (with no window manager nothing else hands the activation back).
TEST(JobFlows, TheCoordinateDatabaseStaysActiveAfterADeletion) {
  DeviceFolder device;
  const SessionResult r = RunSession(device, [](Driver& d) {
    NewMetricJob(d, L"Del1");
    OpenCoordinateDatabase(d);
    d.Tap(L"Add");
    KeyInPoint(d, L"1", L"", L"1000", L"2000", L"100");
    KeyInPoint(d, L"2", L"", L"1010", L"2000", L"100");
    d.WaitText(L"Point ID");
    d.Tap(L"Cancel");
    d.WaitScreen(L"Coordinate database");
    d.TapGridRow(kCoordinateGrid, 0);
    d.Tap(L"Delete");
    d.WaitText(L"Delete the selected points?");
    d.Tap(L"Yes");
    d.WaitScreen(L"Coordinate database");
    d.WaitFor([&] { return d.GridRows(kCoordinateGrid).size() == 1; }, "one point left in the grid");
    // The screen's own keys still work: Add opens the store dialog.
    d.Tap(L"Add");
    d.WaitText(L"Point ID");
    d.Tap(L"Cancel");
    d.WaitScreen(L"Coordinate database");
    d.Terminate();
  });
  ASSERT_TRUE(r.flowPassed);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(PointsTable(device.Projects() / "Del1" / "Del1.dbf"), "2 1010.0 2000.0 100.0 \n");
}

// A job whose settings name a raw file in another folder keeps its raw file in its own folder
// (a settings file must not send the observations elsewhere), and the surveyor hears so when
// the job opens, before it writes a new, empty raw file; the file elsewhere is not touched.
TEST(JobFlows, ARawFileNamedOutsideTheJobFolderIsToldWhenTheJobOpens) {
  DeviceFolder device;
  ASSERT_TRUE(RunSession(device, [](Driver& d) {
                NewMetricJob(d, L"Raw1");
                ExitProgram(d);
              }).flowPassed);
  const auto ini = device.Projects() / "Raw1" / "Raw1.ini";
  std::string text = device.Read(ini);
  const size_t at = text.find("RAW=Raw1.raw");
  ASSERT_NE(at, std::string::npos) << text;
  text.replace(at, 12, "RAW=\\Projects\\Elsewhere\\Field.raw");
  device.Write(ini, text);
  device.Write(device.Projects() / "Elsewhere" / "Field.raw", "JB,NMOther\r\n");
  const SessionResult r = RunSession(device, [](Driver& d) {
    StartScreens(d);
    d.Tap(L"Open or new job");
    d.WaitScreen(L"Project manager");
    d.Tap(L"Open");
    d.WaitText(L"outside the job folder");
    EXPECT_TRUE(d.ShowsText(L"\\Projects\\Elsewhere\\Field.raw"));
    EXPECT_TRUE(d.ShowsText(L"new, empty raw file"));
    d.Tap(L"OK");
    d.WaitScreen(L"Raw1");
    ExitProgram(d);
  });
  ASSERT_TRUE(r.flowPassed);
  EXPECT_EQ(device.Read(device.Projects() / "Elsewhere" / "Field.raw"), "JB,NMOther\r\n");
  EXPECT_NE(device.Read(device.Projects() / "Raw1" / "Field.raw"), "");
  EXPECT_NE(device.Read(ini).find("RAW=Field.raw"), std::string::npos) << device.Read(ini);
}
