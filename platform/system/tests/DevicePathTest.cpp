/*
 * Checks the translation between controller paths (backslashes, rooted at "\") and host paths
 * under a device root, in both directions. The fixture supplies the root, and the tests compare
 * results with paths built from it directly. Refusals are checked by the return value, the last
 * error and an output string that must stay as it was. The last test goes the whole round: it
 * lists folders, turns their names into host paths and back, and creates files through them.
 */
#include "platform/system/DevicePath.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/system/Files.h"
#include "platform/system/Handles.h"
#include "platform/system/SystemError.h"
#include "testing/TempDeviceRoot.h"

namespace {

using DevicePath = tw::testing::TempDeviceRoot;

TEST_F(DevicePath, ControllerPathsLandUnderTheDeviceRoot) {
  struct Case {
    const wchar_t* path;
    const char* host;
  } cases[] = {
      {L"\\TraceTS.txt", "/TraceTS.txt"},
      {L"\\Temp\\x", "/Temp/x"},
      {L"\\Programs\\Tarnwell.ini", "/Programs/Tarnwell.ini"},
      {L"\\Temp\\..\\x", "/x"},
      {L"\\.\\a\\\\b\\", "/a/b"},
      {L"Projects/Job1", "/Projects/Job1"},
  };
  // Separators of either kind count, doubled and trailing ones vanish, "." is dropped and ".."
  // takes back the part before it: "\Temp\..\x" becomes "/x".
  for (const auto& c : cases) EXPECT_EQ(tw::HostPath(c.path), root_ + c.host) << c.path;
}

TEST_F(DevicePath, APathClimbingAboveTheRootIsRefused) {
  // Climbing is judged step by step: in "\Temp\..\..\x" the first ".." returns to the root and the
  // second would leave it.
  for (const wchar_t* path : {L"..\\..\\x", L"\\..\\etc\\passwd", L"\\Temp\\..\\..\\x", L"a/../../x"}) {
    std::string host = "unchanged";
    SetLastError(0);
    EXPECT_FALSE(tw::DevicePathToHost(path, host)) << path;
    EXPECT_EQ(GetLastError(), ERROR_BAD_PATHNAME) << path;
    EXPECT_EQ(host, "unchanged");
    // HostPath has no separate success flag, so a refused path shows as an empty string.
    EXPECT_EQ(tw::HostPath(path), "");
  }
}

TEST_F(DevicePath, EmptyPathsAndEmbeddedNulAreRefused) {
  std::string host;
  EXPECT_FALSE(tw::DevicePathToHost(L"", host));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
  // The explicit length 4 keeps the NUL and the "b"; without it the string would end at "\a", a
  // valid path.
  EXPECT_FALSE(tw::DevicePathToHost(std::wstring(L"\\a\0b", 4), host));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
}

TEST_F(DevicePath, AnOutsideNameNeverLeavesItsFolder) {
  std::wstring out = L"unchanged";
  const wchar_t* refused[] = {L"..", L".", L"", L"a\\b", L"a/b", L"..\\..\\x", L"c:x", L"tab\there"};
  for (const wchar_t* name : refused) {
    EXPECT_FALSE(tw::SafeJoin(L"\\Projects\\", name, out)) << name;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
  }
  EXPECT_FALSE(tw::SafeJoin(L"\\Projects", std::wstring(L"a\0b", 3), out));
  EXPECT_EQ(out, L"unchanged");

  // Dots at the end of a longer name are allowed, unlike a bare "." or "..". The folder may end
  // with a backslash or not; the result has one separator either way.
  ASSERT_TRUE(tw::SafeJoin(L"\\Projects\\", L"Job 1...", out));
  EXPECT_EQ(out, L"\\Projects\\Job 1...");
  ASSERT_TRUE(tw::SafeJoin(L"\\Projects", L"Job1", out));
  EXPECT_EQ(out, L"\\Projects\\Job1");
}

TEST_F(DevicePath, LetterCaseOfAnExistingNameDoesNotMatter) {
  std::filesystem::create_directories(Host("Programs"));
  std::ofstream(Host("Programs/Tarnwell.ini")) << "x";
  // Folder and file name are each matched to the spelling on disk.
  EXPECT_EQ(tw::HostPath(L"\\PROGRAMS\\tarnwell.INI"), Host("Programs/Tarnwell.ini"));
  // A name still to be made keeps the letter case it was given.
  EXPECT_EQ(tw::HostPath(L"\\programs\\New.txt"), Host("Programs/New.txt"));
}

TEST_F(DevicePath, HostPathsUnderTheRootMapBack) {
  EXPECT_EQ(tw::DevicePathFromHost(Host("Temp/x.txt")), L"\\Temp\\x.txt");
  EXPECT_EQ(tw::DevicePathFromHost(root_), L"\\");
  // A host path outside the root comes back as it is, slashes included.
  EXPECT_EQ(tw::DevicePathFromHost("/elsewhere/y"), L"/elsewhere/y");
}

TEST(DeviceRoot, EnvironmentVariableChoosesTheRootUnlessSetInCode) {
  const std::string dir =
      (std::filesystem::temp_directory_path() / ("tw-env-root-" + std::to_string(getpid()))).string();
  setenv("TW_DEVICE_ROOT", dir.c_str(), 1);
  // An empty root drops the one set in code, so the environment variable is consulted. The test
  // doesn't create the folder itself, so its existence below shows that choosing the root made it.
  tw::SetDeviceRoot("");
  EXPECT_EQ(tw::DeviceRoot(), dir);
  EXPECT_TRUE(std::filesystem::is_directory(dir));
  unsetenv("TW_DEVICE_ROOT");
  std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

// Job folders made elsewhere with Latin-1 bytes in their names ("Caf\xe9" and "Caf\xe8", no
// UTF-8) are listed under names that lead back to the same bytes: a file made in each lands in
// that folder, not in a new one under other bytes (both once read as "Caf\uFFFD").
TEST_F(DevicePath, FolderNamesThatAreNotUtf8KeepTheirBytes) {
  const std::string projects = root_ + "/Projects";
  // 0xC3 opens a two-byte UTF-8 sequence, but "(" cannot continue it, so the third name is invalid
  // in a different way from the two Latin-1 ones.
  const std::vector<std::string> folders = {"Caf\xe9", "Caf\xe8", "Broken \xc3("};
  for (const auto& f : folders) ASSERT_TRUE(std::filesystem::create_directories(projects + "/" + f));
  std::vector<std::wstring> listed;
  WIN32_FIND_DATA found{};
  const HANDLE find = FindFirstFile(L"\\Projects\\*", &found);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  // FindFirstFile has already delivered the first entry, so it is stored before the next is asked
  // for.
  do listed.push_back(found.cFileName);
  while (FindNextFile(find, &found));
  FindClose(find);
  ASSERT_EQ(listed.size(), folders.size());
  for (const std::wstring& name : listed) {
    const std::wstring job = L"\\Projects\\" + name;
    const std::string host = tw::HostPath(job);
    EXPECT_TRUE(std::filesystem::is_directory(host)) << host;
    EXPECT_EQ(tw::DevicePathFromHost(host), job);
    const HANDLE file =
        CreateFile((job + L"\\Points.dbf").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
  }
  for (const auto& f : folders) EXPECT_TRUE(std::filesystem::exists(projects + "/" + f + "/Points.dbf")) << f;
  size_t count = 0;
  for (const auto& e : std::filesystem::directory_iterator(projects)) count += e.is_directory() ? 1 : 0;
  EXPECT_EQ(count, folders.size());
  // Names that are UTF-8 read as their characters.
  EXPECT_EQ(tw::DevicePathFromHost(root_ + "/Caf\xc3\xa9"), L"\\Caf\u00e9");
}

}  // namespace
