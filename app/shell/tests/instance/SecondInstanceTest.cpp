// A second copy of the program on a device folder another copy runs on, and a copy that cannot
// make the single-instance lock: both are refused, and neither touches the running copy's
// settings or its running mark, even when a stop signal ends them while the refusal is shown.
// A program of its own, because the start-up holds the instance lock for the process.

#include "app/shell/tests/ShellTestSupport.h"
#include "platform/framework/WinApp.h"
#include "platform/system/Registry.h"
#include "platform/system/Sync.h"
#include "platform/system/SystemError.h"

namespace {

constexpr const char* kSettings =
    "[SETTINGS]\nDataPath=\\Survey\\Data\\\nRecentProject=Bridge 4\n"
    "[GNSS Profile 1]\nName=RTK net\nCaster=caster.example.net\nUser=crew7\n";
const wchar_t* kAppKey = L"SOFTWARE\\Tarnwick Software, Inc.\\Lindquay";

std::wstring RunningMark() {
  HKEY key;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kAppKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return L"<no key>";
  wchar_t buffer[16] = {};
  DWORD size = sizeof buffer, type = 0;
  const LONG rc = RegQueryValueEx(key, L"StatusRunning", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS ? std::wstring(buffer) : L"<none>";
}

void MarkRunning() {
  HKEY key;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, kAppKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const std::wstring yes = L"YES";
  RegSetValueEx(key, L"StatusRunning", 0, REG_SZ, reinterpret_cast<const BYTE*>(yes.c_str()),
                static_cast<DWORD>((yes.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
}

std::vector<CString>& Boxes() {
  static std::vector<CString> boxes;
  return boxes;
}

// The refusal is on screen when the stop signal comes: the framework turns it into a close
// request on the user-interface thread.
int StopWhileShown(const CString& text, const CString&, UINT) {
  Boxes().push_back(text);
  TestApp().OnEndSessionRequest();
  return IDOK;
}

class SecondInstance : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    Boxes().clear();
    tw::SetMessageBoxHook(StopWhileShown);
    Write("Programs/Tarnwell.ini", kSettings);
  }
  void TearDown() override {
    tw::SetMessageBoxHook(nullptr);
    ShellTest::TearDown();
  }
};

TEST_F(SecondInstance, ARefusedCopyStoppedWhileRefusingKeepsTheRunningCopysSettingsAndMark) {
  // The running copy: it holds the instance lock and has marked itself running.
  HANDLE first = CreateMutex(nullptr, TRUE, L"AppAlreadyRunningLQ");
  ASSERT_NE(first, nullptr);
  MarkRunning();
  EXPECT_FALSE(TestApp().InitInstance());
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0], ShellText(21985));
  EXPECT_EQ(Read("Programs/Tarnwell.ini"), kSettings);
  EXPECT_EQ(RunningMark(), L"YES");
  CloseHandle(first);
}

TEST_F(SecondInstance, ACopyThatCannotMakeTheInstanceLockIsRefusedWithTheReason) {
  Write(".locks", "a plain file where the lock folder belongs");
  MarkRunning();
  EXPECT_FALSE(TestApp().InitInstance());
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].Find(L"lock file"), -1) << Boxes()[0].ToUtf8();
  EXPECT_EQ(Read("Programs/Tarnwell.ini"), kSettings);
  EXPECT_EQ(RunningMark(), L"YES");
  EXPECT_EQ(TestApp().m_pMainWnd, nullptr);
}

}  // namespace
