// The job opened last is the one the project manager offers after a restart, whatever bytes
// its folder's name holds.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testing/acceptance/Driver.h"
#include "testing/acceptance/Flows.h"

using namespace tw::acceptance;
namespace fs = std::filesystem;

namespace {

// The job made as `from`, moved to a folder named `to` (bytes), its files and settings renamed
// with it, as a job copied onto the device by another system.
void MoveJob(const DeviceFolder& device, const std::string& from, const std::string& to, bool keep) {
  const fs::path source = device.Projects() / from, target = device.Projects() / to;
  fs::create_directories(target);
  for (const auto& e : fs::directory_iterator(source)) {
    std::string name = e.path().filename().string();
    if (name.rfind(from, 0) == 0) name = to + name.substr(from.size());
    std::string bytes = device.Read(e.path());
    if (name == to + ".ini")
      for (size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + to.size()))
        bytes.replace(at, from.size(), to);
    device.Write(target / name, bytes);
  }
  if (!keep) fs::remove_all(source);
}

// The project manager's row of the job (the grid shows the name the program holds: a stray byte
// as U+DC00 + byte).
int RowOf(Driver& d, const std::wstring& job) {
  const auto rows = d.GridRows(kPointGrid);
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].rfind(job + L"|", 0) == 0) return static_cast<int>(i);
  d.Fail("no row for the job");
}

}  // namespace

// Two jobs whose folder names differ only in a Latin-1 byte (no UTF-8): the second opened last,
// the program started again offers it and opens it, not the other one.
TEST(RecentJobFlows, AJobFolderNamedInLatin1IsTheOneOpenedAgain) {
  const std::wstring first = L"Caf\xDCE9", second = L"Caf\xDCE8";
  DeviceFolder device;
  ASSERT_TRUE(RunSession(device, [](Driver& d) {
                NewMetricJob(d, L"CafA");
                ExitProgram(d);
              }).flowPassed);
  MoveJob(device, "CafA", "Caf\xe9", true);
  MoveJob(device, "CafA", "Caf\xe8", false);

  const SessionResult opened = RunSession(device, [&](Driver& d) {
    StartScreens(d);
    d.Tap(L"Open or new job");
    d.WaitScreen(L"Project manager");
    for (const std::wstring& job : {first, second}) {
      d.TapGridRow(kPointGrid, RowOf(d, job));
      d.Tap(L"Open");
      d.WaitScreen(L"Caf");
      d.WaitText(L"Survey");
      if (job == first) {
        d.Tap(L"Job");
        d.WaitText(L"Open or new job");
        d.Tap(L"Open or new job");
        d.WaitScreen(L"Project manager");
      }
    }
    ExitProgram(d);
  });
  ASSERT_TRUE(opened.flowPassed);

  const SessionResult again = RunSession(device, [&](Driver& d) {
    StartScreens(d);
    d.Tap(L"Open or new job");
    d.WaitScreen(L"Project manager");
    const auto rows = d.GridRows(kPointGrid, true);
    EXPECT_EQ(rows.at(RowOf(d, second)).rfind(L"*", 0), 0u) << "the job opened last is not the one chosen";
    d.Tap(L"Open");
    d.WaitScreen(L"Caf");
    d.WaitText(L"Survey");
    OpenCoordinateDatabase(d);
    d.Tap(L"Add");
    KeyInPoint(d, L"88", L"", L"1000", L"2000", L"100");
    d.WaitText(L"Point ID");
    d.Tap(L"Cancel");
    d.WaitScreen(L"Coordinate database");
    // Back to the job's main menu (the one with Exit).
    for (int i = 0; i < 4 && !d.ShowsText(L"Exit"); ++i) {
      const std::wstring before = d.Title();
      d.TapId(kBackKey);
      d.WaitGone(before);
    }
    ExitProgram(d);
  });
  ASSERT_TRUE(again.flowPassed);
  EXPECT_EQ(PointsTable(device.Projects() / "Caf\xe8" / "Caf\xe8.dbf").find("88 "), 0u);
  EXPECT_EQ(PointsTable(device.Projects() / "Caf\xe9" / "Caf\xe9.dbf"), "");
}
