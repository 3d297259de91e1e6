// Flows of the ASCII coordinate import on a large file: its progress window with a Cancel key,
// what a cancel keeps, a close request while it runs, a kill while it runs and what the next
// open of the job says; and the lines it refuses, each with its reason.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testing/acceptance/Driver.h"
#include "testing/acceptance/Flows.h"

using namespace tw::acceptance;

namespace {

constexpr int kLines = 100000;

// A coordinates file of `count` points 1.. after a header line: point i on line i + 1.
std::string CoordinatesFile(int count) {
  std::string text = "Name,Northing,Easting,Elevation,Code\n";
  text.reserve(static_cast<std::size_t>(count) * 40);
  char line[96];
  for (int i = 1; i <= count; ++i) {
    std::snprintf(line, sizeof line, "%d,%.3f,%.3f,%.3f,TREE\n", i, 5000.0 + i * 0.01, 2000.0 + (i % 1000) * 0.5,
                  100.0 + (i % 50) * 0.1);
    text += line;
  }
  return text;
}

// Numbers a flow reads off the screen, kept for the test to check after the program has gone
// (the flow runs in the session's process; the test's folder is the same in both).
class Noted {
 public:
  Noted() : folder_(TestFolder("twimport")) {}
  ~Noted() {
    std::error_code ignored;
    if (!IsSessionReplay()) std::filesystem::remove_all(folder_, ignored);
  }
  void Put(const std::string& name, long value) const { std::ofstream(folder_ / name) << value; }
  long Get(const std::string& name) const {
    long value = -1;
    std::ifstream(folder_ / name) >> value;
    return value;
  }

 private:
  std::filesystem::path folder_;
};

// From the job's main menu: Job → Import / export → Import coordinates with the file.
void StartImport(Driver& d, const std::wstring& file) {
  d.Tap(L"Job");
  d.WaitScreen(L"Varnel Layout");
  d.Tap(L"Import / export");
  d.WaitScreen(L"Import / export");
  d.Tap(L"Import coordinates");
  d.WaitGone(L"Import / export");
  d.WaitText(L"Open");
  TapFileInList(d, file);
  d.Tap(L"Open");
}

// The first number in the text after `after` (-1 when there is none).
long NumberAfter(const std::wstring& text, const std::wstring& after) {
  const std::size_t at = text.find(after);
  if (at == std::wstring::npos) return -1;
  return std::wcstol(text.c_str() + at + after.size(), nullptr, 10);
}

// Waits until the progress window says it has stored at least `count` points ("n of m stored").
void WaitStored(Driver& d, long count) {
  d.WaitFor(
      [&] {
        const std::wstring text = ProgressText(d);
        return text.find(L" stored") != std::wstring::npos && NumberAfter(text, L"") >= count;
      },
      "the progress window to count stored points");
}

// The text of the visible control that holds `part` on the active screen.
std::wstring TextHolding(Driver& d, const std::wstring& part) {
  for (const Control& c : d.Controls())
    if (c.text.find(part) != std::wstring::npos) return c.text;
  d.Fail("no text holding the words");
}

// The points 1..n in the table, and nothing else.
void ExpectFirstPoints(const std::vector<TablePoint>& points, long n) {
  ASSERT_EQ(static_cast<long>(points.size()), n);
  std::vector<bool> seen(static_cast<std::size_t>(n) + 1, false);
  for (const TablePoint& p : points) {
    const long i = std::atol(p.name.c_str());
    ASSERT_TRUE(std::to_string(i) == p.name && i >= 1 && i <= n && !seen[static_cast<std::size_t>(i)]) << p.name;
    seen[static_cast<std::size_t>(i)] = true;
    EXPECT_NEAR(p.north, 5000.0 + i * 0.01, 1e-6) << p.name;
  }
}

}  // namespace

// A file of 100,000 points: the import shows its progress with a Cancel key; Cancel ends it,
// the program says how far it came, the points stored so far stay in the job (the first ones
// of the file, whole), and the screens answer afterwards.
TEST(ImportFlows, ALargeImportShowsProgressAndCancelKeepsWhatWasStored) {
  DeviceFolder device;
  device.Write(device.Projects() / "big.csv", CoordinatesFile(kLines));
  const Noted noted;
  const SessionResult r = RunSession(device, [&](Driver& d) {
    NewMetricJob(d, L"Imp1");
    StartImport(d, L"big.csv");
    WaitStored(d, 200);
    TapProgressCancel(d, L" stored");
    d.WaitText(L"Points imported: ");
    const std::wstring summary = TextHolding(d, L"Points imported: ");
    const long imported = NumberAfter(summary, L"Points imported: ");
    noted.Put("imported", imported);
    EXPECT_NE(summary.find(L"cancelled"), std::wstring::npos);
    EXPECT_EQ(NumberAfter(summary, L"cancelled after line "), imported + 1);
    d.Tap(L"OK");
    d.WaitScreen(L"Import / export");
    BackToMainMenu(d, L"Imp1");
    OpenCoordinateDatabase(d);
    BackToMainMenu(d, L"Imp1");
    ExitProgram(d);
  });
  ASSERT_TRUE(r.flowPassed);
  EXPECT_EQ(r.exitCode, 0);
  const long imported = noted.Get("imported");
  EXPECT_GT(imported, 0);
  EXPECT_LT(imported, kLines);
  ExpectFirstPoints(ReadPointsTable(device.Projects() / "Imp1" / "Imp1.dbf"), imported);
}

// The system ends the program (SIGTERM), or the window system closes its window, while the
// import stores points: the program ends normally (its settings saved) long before the import
// would have, and keeps what it stored; the import ended, so nothing is left to report.
TEST(ImportFlows, ACloseRequestEndsALargeImport) {
  for (const bool signal : {true, false}) {
    SCOPED_TRACE(signal ? "SIGTERM" : "the window's close");
    DeviceFolder device;
    device.Write(device.Projects() / "big.csv", CoordinatesFile(kLines));
    const SessionResult r = RunSession(device, [&](Driver& d) {
      NewMetricJob(d, L"Imp2");
      StartImport(d, L"big.csv");
      WaitStored(d, 200);
      if (signal) d.Terminate();
      else d.CloseMainWindow();
    });
    EXPECT_TRUE(r.flowPassed);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0);
    const std::vector<TablePoint> points = ReadPointsTable(device.Projects() / "Imp2" / "Imp2.dbf");
    EXPECT_GE(points.size(), 200u);
    EXPECT_LT(points.size(), static_cast<std::size_t>(kLines));
    ExpectFirstPoints(points, static_cast<long>(points.size()));
    EXPECT_FALSE(std::filesystem::exists(device.Projects() / "Imp2" / "Imp2.importing"));
  }
}

// The program killed while the import stores points: the next open of the job says how far the
// import came (the points stored and the line of the file), which is what the table holds; the
// open after that says nothing more.
TEST(ImportFlows, AfterAKillMidImportTheNextOpenSaysHowFarTheImportCame) {
  DeviceFolder device;
  device.Write(device.Projects() / "big.csv", CoordinatesFile(kLines));
  const Noted noted;
  SessionOptions killing;
  killing.killedByFlow = true;
  const SessionResult killed = RunSession(
      device,
      [&](Driver& d) {
        NewMetricJob(d, L"Imp3");
        StartImport(d, L"big.csv");
        WaitStored(d, 500);
        ::kill(::getpid(), SIGKILL);
      },
      killing);
  ASSERT_TRUE(killed.killed);
  ASSERT_TRUE(std::filesystem::exists(device.Projects() / "Imp3" / "Imp3.importing"));
  const SessionResult opened = RunSession(device, [&](Driver& d) {
    StartScreens(d);
    d.Tap(L"Open or new job");
    d.WaitScreen(L"Project manager");
    d.Tap(L"Open");
    d.WaitText(L"did not end");
    const std::wstring notice = TextHolding(d, L"did not end");
    EXPECT_NE(notice.find(L"big.csv"), std::wstring::npos);
    noted.Put("stored", NumberAfter(notice, L"did not end: "));
    noted.Put("line", NumberAfter(notice, L"up to line "));
    d.Tap(L"OK");
    d.WaitScreen(L"Imp3");
    ExitProgram(d);
  });
  ASSERT_TRUE(opened.flowPassed);
  const long stored = noted.Get("stored"), line = noted.Get("line");
  EXPECT_GE(stored, 500);
  EXPECT_EQ(line, stored + 1);  // after the header line
  ExpectFirstPoints(ReadPointsTable(device.Projects() / "Imp3" / "Imp3.dbf"), stored);
  EXPECT_FALSE(std::filesystem::exists(device.Projects() / "Imp3" / "Imp3.importing"));
  const SessionResult again = RunSession(device, [&](Driver& d) {
    OpenJob(d, L"Imp3");
    ExitProgram(d);
  });
  EXPECT_TRUE(again.flowPassed);
}

// Coordinates and elevations beyond the range a point can hold (±1e308, 1e9) are refused as out
// of range, the null value itself as a coordinate as the null value; the line after them
// imports.
TEST(ImportFlows, ValuesOutOfRangeAreRefusedAsOutOfRange) {
  DeviceFolder device;
  device.Write(device.Projects() / "range.csv",
               "1,-99999999,2,3\n"
               "2,1e308,2,3\n"
               "3,1,-1e308,3\n"
               "4,1,2,1e308\n"
               "5,1e9,2,3\n"
               "6,10,20,30\n");
  const SessionResult r = RunSession(device, [&](Driver& d) {
    NewMetricJob(d, L"Imp4");
    StartImport(d, L"range.csv");
    d.WaitText(L"5 lines could not be imported");
    // The error box lists the first lines, as many as it has room for.
    for (const wchar_t* line : {L"line 1: a coordinate holds the null value -99999999",
                                L"line 2: a coordinate or the elevation is out of range",
                                L"line 3: a coordinate or the elevation is out of range",
                                L"line 4: a coordinate or the elevation is out of range"})
      EXPECT_TRUE(d.ShowsText(line)) << d.Describe();
    d.Tap(L"OK");
    d.WaitText(L"Points imported: 1.");
    d.Tap(L"OK");
    d.WaitScreen(L"Import / export");
    BackToMainMenu(d, L"Imp4");
    ExitProgram(d);
  });
  ASSERT_TRUE(r.flowPassed);
  const std::vector<TablePoint> points = ReadPointsTable(device.Projects() / "Imp4" / "Imp4.dbf");
  ASSERT_EQ(points.size(), 1u);
  EXPECT_EQ(points[0].name, "6");
}
