#include "platform/system/Process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "platform/system/Sync.h"
#include "platform/system/SystemError.h"
#include "platform/system/TextCodec.h"
#include "platform/system/Threads.h"
#include "testing/TempDeviceRoot.h"

namespace {

using Process = tw::testing::TempDeviceRoot;

const std::wstring kHelper = tw::Utf8ToWide(TW_SYSTEM_TEST_HELPER);

TEST_F(Process, AStartedProgramsExitCodeComesBack) {
  HANDLE p = tw::StartProcess(kHelper, {L"exit", L"42"});
  ASSERT_NE(p, nullptr);
  DWORD code = 0;
  EXPECT_TRUE(tw::WaitForProcess(p, 10000, &code));
  EXPECT_EQ(code, 42u);
  CloseHandle(p);
}

TEST_F(Process, CreateProcessPassesTheCommandLineAsOneArgument) {
  std::wstring line = L"exit 9";  // one argument "exit 9": the helper does not know it
  PROCESS_INFORMATION info;
  ASSERT_TRUE(
      CreateProcess(kHelper.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info));
  EXPECT_EQ(WaitForSingleObject(info.hProcess, 10000), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
  EXPECT_EQ(code, 2u);
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
}

TEST_F(Process, AMissingProgramFailsAtOnceWithAClearError) {
  EXPECT_EQ(tw::StartProcess(L"\\Windows\\NoSuchProgram.exe", {}), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(tw::StartProcess(L"/nonexistent/program", {}), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  PROCESS_INFORMATION info;
  EXPECT_FALSE(CreateProcess(L"\\Camera.exe", nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info));
}

TEST_F(Process, TheSingleInstanceLockRefusesASecondProgramUntilTheFirstDies) {
  const std::wstring root = tw::Utf8ToWide(root_);
  HANDLE holder = tw::StartProcess(kHelper, {L"hold", root});
  ASSERT_NE(holder, nullptr);
  // However the test ends, the holder does not outlive it.
  std::unique_ptr<void, void (*)(HANDLE)> reaper(holder, [](HANDLE h) {
    TerminateProcess(h, 1);
    tw::WaitForProcess(h, 10000);
    CloseHandle(h);
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!std::filesystem::exists(Host("ready")) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(std::filesystem::exists(Host("ready")));

  // This program is a second instance, and so is another started now.
  HANDLE mine = CreateMutex(nullptr, TRUE, L"AppAlreadyRunningLQ");
  EXPECT_NE(mine, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  CloseHandle(mine);
  DWORD code = 0;
  HANDLE second = tw::StartProcess(kHelper, {L"check", root});
  ASSERT_TRUE(tw::WaitForProcess(second, 10000, &code));
  EXPECT_EQ(code, 183u);
  CloseHandle(second);

  ASSERT_TRUE(TerminateProcess(holder, 1));
  ASSERT_TRUE(tw::WaitForProcess(holder, 10000, &code));
  EXPECT_EQ(code, 1u);

  HANDLE third = tw::StartProcess(kHelper, {L"check", root});
  ASSERT_TRUE(tw::WaitForProcess(third, 10000, &code));
  EXPECT_EQ(code, 0u);
  CloseHandle(third);
  mine = CreateMutex(nullptr, TRUE, L"AppAlreadyRunningLQ");
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  CloseHandle(mine);
}

// A lock file that cannot be made (the lock folder's name taken by a plain file) does not pass
// for a name nobody holds: the caller hears that the name is not held among programs.
TEST_F(Process, ANameWhoseLockFileCannotBeMadeIsNotReportedAsFree) {
  Write(".locks", "not a folder");
  HANDLE mine = CreateMutex(nullptr, TRUE, L"AppAlreadyRunningLQ");
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseHandle(mine);
  HANDLE local = CreateMutex(nullptr, FALSE, nullptr);  // an unnamed mutex needs no lock file
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  CloseHandle(local);
}

TEST(Memory, AvailablePhysicalMemoryIsReported) {
  MEMORYSTATUS status;
  GlobalMemoryStatus(&status);
  EXPECT_GT(status.dwTotalPhys, 12ull << 20);
  EXPECT_GT(status.dwAvailPhys, 0ull);
  EXPECT_LE(status.dwAvailPhys, status.dwTotalPhys);
  EXPECT_LE(status.dwMemoryLoad, 100u);
}

}  // namespace
