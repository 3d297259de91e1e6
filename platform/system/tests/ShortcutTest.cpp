#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/system/Shortcut.h"
#include "platform/system/SystemError.h"
#include "platform/system/TextCodec.h"
#include "testing/Require.h"
#include "testing/TempDeviceRoot.h"

namespace {

class ShortcutTest : public tw::testing::TempDeviceRoot {
 protected:
  void SetUp() override {
    TempDeviceRoot::SetUp();
    setenv("XDG_DATA_HOME", Host("data").c_str(), 1);
    setenv("XDG_DESKTOP_DIR", Host("Desktop").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_DESKTOP_DIR");
    TempDeviceRoot::TearDown();
  }
  // An executable script under the test folder that touches marker when run.
  std::string Program(const std::string& relative, const std::string& marker) {
    Write(relative, "#!/bin/sh\ntouch '" + Host(marker) + "'\n");
    chmod(Host(relative).c_str(), 0755);
    return Host(relative);
  }
};

TEST_F(ShortcutTest, FoldersMapToTheUsersEntriesAndOthersAreSkipped) {
  const std::string program = Program("bin/splash", "ran");
  const std::wstring target = L"\"" + std::wstring(program.begin(), program.end()) + L"\"";
  EXPECT_TRUE(SHCreateShortcut(L"\\Windows\\Start Menu\\Varnel Layout.lnk", target.c_str()));
  EXPECT_TRUE(Exists("data/applications/Varnel Layout.desktop"));
  EXPECT_TRUE(SHCreateShortcut(L"\\windows\\start menu\\programs\\Varnel Layout.lnk", target.c_str()));
  EXPECT_TRUE(Exists("data/applications/programs/Varnel Layout.desktop"));
  // The desktop folder is used only when it exists.
  EXPECT_FALSE(SHCreateShortcut(L"\\Windows\\Desktop\\Varnel Layout.lnk", target.c_str()));
  EXPECT_FALSE(Exists("Desktop"));
  std::filesystem::create_directories(Host("Desktop"));
  EXPECT_TRUE(SHCreateShortcut(L"\\Windows\\Desktop\\Varnel Layout.lnk", target.c_str()));
  EXPECT_TRUE(Exists("Desktop/Varnel Layout.desktop"));
  for (const wchar_t* skipped : {L"\\Windows\\Programs\\Varnel Layout.lnk", L"\\Program Files\\Varnel Layout.lnk",
                                 L"\\Windows\\Start Menu\\..\\x.lnk"}) {
    EXPECT_FALSE(SHCreateShortcut(skipped, target.c_str()));
    EXPECT_EQ(ERROR_NOT_SUPPORTED, GetLastError());
  }
  // Nothing but the three entries was written, and nothing under the device root.
  EXPECT_FALSE(Exists("Windows"));
  EXPECT_FALSE(Exists("Program Files"));

  EXPECT_TRUE(tw::DeleteShortcut(L"\\Windows\\Start Menu\\Varnel Layout.lnk"));
  EXPECT_FALSE(tw::DeleteShortcut(L"\\Windows\\Start Menu\\Varnel Layout.lnk"));
  EXPECT_FALSE(Exists("data/applications/Varnel Layout.desktop"));
  EXPECT_TRUE(Exists("data/applications/programs/Varnel Layout.desktop"));
}

TEST_F(ShortcutTest, EntryTextEscapesTheProgramPath) {
  EXPECT_EQ(
      "[Desktop Entry]\nType=Application\nName=Varnel Layout\nIcon=varnel-layout\n"
      "Exec=\"/a b/100%%/\\\\$x\\\\`\\\\\\\\\\\\\"q\\\\\"/s\"\n"
      "TryExec=/a b/100%/$x`\\\\\"q\"/s\nTerminal=false\n",
      tw::DesktopEntryText("Varnel Layout", "/a b/100%/$x`\\\"q\"/s", "varnel-layout"));
}

// The desktop's own launcher reads the entry back: each path starts the program it names. (GLib
// looks the program up before it undoes "%%", so a "%" in the path is checked by the text test.)
TEST_F(ShortcutTest, TheDesktopStartsTheEntryWithAwkwardPaths) {
  TW_REQUIRE_TOOL("gio", "libglib2.0-bin");
  TW_REQUIRE_TOOL("desktop-file-validate", "desktop-file-utils");
  int n = 0;
  for (const std::string folder : {"plain", "with blank", "$HOME;|&", "it's \"q\"", "back\\slash `x`"}) {
    SCOPED_TRACE(folder);
    const std::string marker = "ran" + std::to_string(++n);
    const std::string program = Program(folder + "/splash ce", marker);
    const std::wstring target = tw::Utf8ToWide(program);
    ASSERT_TRUE(SHCreateShortcut(L"\\Windows\\Start Menu\\Varnel Layout.lnk", target.c_str()));
    const std::string entry = Host("data/applications/Varnel Layout.desktop");
    EXPECT_EQ(0, std::system(("desktop-file-validate '" + entry + "'").c_str()));
    EXPECT_EQ(0, std::system(("gio launch '" + entry + "' >/dev/null 2>&1").c_str()));
    for (int i = 0; i < 100 && !Exists(marker); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(Exists(marker));
  }
}

}  // namespace
