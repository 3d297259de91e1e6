/*
 * Runs the launcher's steps against a temporary device root and checks what they leave there: the
 * program started, the files copied, the shortcuts written and the messages shown. The fixture
 * replaces the question, message, sleep and memory hooks, so a test sets the answers first and
 * reads the records afterwards. Programs are small shell scripts that write their arguments to a
 * file, which the tests poll because the script runs in its own time. Two plain tests at the end
 * cover the choice of picture and the file digest without the fixture.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "launcher/LauncherSteps.h"
#include "testing/TempDeviceRoot.h"

namespace {

using tw::launcher::LauncherConfig;
using tw::launcher::LauncherSteps;

// The empty last field means no digest, so with this configuration a packed program would not be
// installed.
LauncherConfig Hand() {
  return {L"VarnelLayoutWM6",
          L"Varnel Layout",
          {L"\\Windows\\Start Menu\\", L"\\Windows\\Start Menu\\Programs\\"},
          true,
          ""};
}
// Lists five folders where the other configuration has two, and turns the flag off. Tests that
// install the packed program fill in programDigest on their own copy.
LauncherConfig Controller() {
  return {L"VarnelLayoutQD7100",
          L"Varnel Layout",
          {L"\\Windows\\Desktop\\", L"\\Windows\\Start Menu\\", L"\\Windows\\Start Menu\\Programs\\",
           L"\\Windows\\Programs\\", L"\\Program Files\\"},
          false,
          ""};
}

// A launcher in "\Programs\" of a temporary device root, with the user's entry folders under
// it too; the hooks record what a person and the clock would have seen.
class LauncherTest : public tw::testing::TempDeviceRoot {
 protected:
  // The base class goes first because Host needs the temporary root. The two variables then lead
  // the shortcuts into that root instead of the desktop of whoever runs the tests.
  void SetUp() override {
    TempDeviceRoot::SetUp();
    setenv("XDG_DATA_HOME", Host("home/data").c_str(), 1);
    setenv("XDG_DESKTOP_DIR", Host("home/Desktop").c_str(), 1);
    Write("Programs/splash", "launcher");
  }
  // The variables belong to the whole process, so they are removed again before the next test.
  void TearDown() override {
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_DESKTOP_DIR");
    TempDeviceRoot::TearDown();
  }

  // The hooks hold a pointer to the fixture, so the steps must not outlive the test. They read
  // answer and memory when called, so a test may change either after this returns. A sleep is only
  // recorded, which keeps the four-second wait out of the test run.
  LauncherSteps Steps(LauncherConfig config) {
    LauncherSteps steps(std::move(config));
    steps.modulePath = L"\\Programs\\splash";
    steps.askYesNo = [this](const std::wstring& q) {
      questions.push_back(q);
      return answer;
    };
    steps.report = [this](const std::wstring& m) { messages.push_back(m); };
    steps.sleep = [this](unsigned ms) { waits.push_back(ms); };
    steps.availableMemory = [this] { return memory; };
    return steps;
  }

  // A program that writes its argument count and arguments to the file "ran".
  std::string ProgramText(const std::string& tag) const {
    // The shell prints the count and then each argument on a line of its own, so one argument
    // "\Programs\" gives "1", a line break, "\Programs\" and a line break. The tag changes the
    // bytes of the script but not what it does.
    return "#!/bin/sh\n# " + tag + "\nprintf '%s\\n' \"$#\" \"$@\" > '" + Host("ran") + "'\n";
  }
  void Executable(const std::string& relative, const std::string& text) {
    Write(relative, text);
    chmod(Host(relative).c_str(), 0755);
  }
  // What the started program received; empty when nothing ran within thirty seconds. The file
  // is whole once it holds the count's line and as many lines after it.
  std::string Ran() {
    // The first line says how many more to expect: a count of 1 needs two line breaks in all.
    // Without this check a file caught half written would be compared too early.
    const auto whole = [this] {
      const std::string text = Read("ran");
      const size_t eol = text.find('\n');
      if (eol == std::string::npos) return false;
      const long lines = std::count(text.begin(), text.end(), '\n');
      return lines >= 1 + std::atol(text.substr(0, eol).c_str());
    };
    for (int i = 0; i < 600 && !whole(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return Read("ran");
  }

  // The records grow over all launches in one test, so a test that counts them afresh must clear
  // them.
  std::vector<std::wstring> questions, messages;
  std::vector<unsigned> waits;
  bool answer = true;
  // 64 MB is well above the 12 MB at which the memory question stops, so other tests are not
  // asked.
  unsigned long long memory = 64ull << 20;
};

// A program beside the launcher wins over the packed one. The missing Windows folder shows that no
// installation was tried.
TEST_F(LauncherTest, AProgramBesideTheLauncherStartsWithTheFolderAndNothingIsCopied) {
  Executable("Programs/VarnelLayoutQD7100.exe", ProgramText("beside"));
  Write("Programs/VarnelLayoutQD7100.ex_", "packed");
  auto steps = Steps(Controller());
  EXPECT_EQ(1, steps.Launch());
  EXPECT_EQ("1\n\\Programs\\\n", Ran());  // exactly one argument, ending in "\"
  EXPECT_FALSE(Exists("Windows"));
  EXPECT_EQ(std::vector<unsigned>{4000}, waits);
  EXPECT_TRUE(messages.empty());
}

TEST_F(LauncherTest, ThePackedProgramReplacesTheInstalledOneOnlyWhenItIsTheOneBuiltWithTheLauncher) {
  const std::string fresh = ProgramText("fresh");
  Executable("Windows/VarnelLayoutQD7100.exe", ProgramText("old"));
  Write("Programs/VarnelLayoutQD7100.ex_", fresh);
  const auto packedHost = Host("Programs/VarnelLayoutQD7100.ex_");

  // Not the launcher's own program: refused, reported, the installed one kept and nothing run.
  auto config = Controller();
  // This is a real digest, but of the old program, so the refusal must come from comparing it with
  // the packed file and not from an empty setting.
  config.programDigest = tw::launcher::FileDigest(Host("Windows/VarnelLayoutQD7100.exe"));
  auto refused = Steps(config);
  EXPECT_EQ(0, refused.Launch());
  ASSERT_EQ(1u, messages.size());
  EXPECT_NE(std::wstring::npos, messages[0].find(L"Varnel Layout could not be updated"));
  EXPECT_EQ(ProgramText("old"), Read("Windows/VarnelLayoutQD7100.exe"));
  EXPECT_TRUE(waits.empty());
  EXPECT_FALSE(Exists("ran"));

  // Verified: copied over the installed program, executable, with the packed file's time.
  config.programDigest = tw::launcher::FileDigest(packedHost);
  // FileDigest gives an empty text for a file it cannot read. Stopping here keeps that from
  // looking like a refused update further down.
  ASSERT_EQ(64u, config.programDigest.size());
  auto verified = Steps(config);
  EXPECT_EQ(1, verified.Launch());
  EXPECT_EQ("1\n\\Programs\\\n", Ran());
  EXPECT_EQ(fresh, Read("Windows/VarnelLayoutQD7100.exe"));
  struct stat st {};
  ASSERT_EQ(0, stat(Host("Windows/VarnelLayoutQD7100.exe").c_str(), &st));
  EXPECT_TRUE(st.st_mode & S_IXUSR);
  // The copied time matters at the next launch, where equal size and time mean that the installed
  // program is current.
  EXPECT_EQ(std::filesystem::last_write_time(packedHost),
            std::filesystem::last_write_time(Host("Windows/VarnelLayoutQD7100.exe")));
  for (const auto& entry : std::filesystem::directory_iterator(Host("Windows")))
    EXPECT_EQ("VarnelLayoutQD7100.exe", entry.path().filename()) << "no temporary file is left";
}

// The two tags differ only in letter case, so the sizes agree while the bytes do not. Starting the
// old bytes proves that size and time alone decide.
TEST_F(LauncherTest, AnInstalledCopyOfTheSameSizeAndTimeIsStartedAsItIs) {
  Executable("Windows/VarnelLayoutQD7100.exe", ProgramText("same"));
  Write("Programs/VarnelLayoutQD7100.ex_", ProgramText("SAME"));  // same size, other bytes
  // The time is set after both files are written, since a later write would change it again.
  std::filesystem::last_write_time(Host("Programs/VarnelLayoutQD7100.ex_"),
                                   std::filesystem::last_write_time(Host("Windows/VarnelLayoutQD7100.exe")));
  auto steps = Steps(Controller());  // no digest: a copy would be refused
  EXPECT_EQ(1, steps.Launch());
  EXPECT_EQ("1\n\\Programs\\\n", Ran());
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(ProgramText("same"), Read("Windows/VarnelLayoutQD7100.exe"));
}

// The wait belongs to the attempt to start, not to its success: with no program there is a message
// and no wait, with one that cannot run there is a wait and still a result of 0.
TEST_F(LauncherTest, NothingInstalledIsReportedAndAFailedStartStillWaits) {
  auto steps = Steps(Controller());
  EXPECT_EQ(0, steps.Launch());
  EXPECT_EQ(std::vector<std::wstring>{L"Varnel Layout not installed. Please re-install."}, messages);
  EXPECT_TRUE(waits.empty());

  Write("Windows/VarnelLayoutQD7100.exe", "not a program");  // present, but it cannot run
  EXPECT_EQ(0, steps.Launch());
  EXPECT_EQ(std::vector<unsigned>{4000}, waits);
}

// The amount is cut to whole megabytes, so 11.9 MB reads "11.0MB", and a single digit is padded
// with a space. Exactly 12 MB raises no question. The answer decides whether the launch goes on.
TEST_F(LauncherTest, ShortMemoryAsksWithTheWholeMegabytes) {
  Executable("Programs/VarnelLayoutQD7100.exe", ProgramText("beside"));
  struct Case {
    unsigned long long bytes;
    bool answer;
    const wchar_t* shown;  // nullptr: no question
    int result;
  };
  for (const Case& c : {Case{static_cast<unsigned long long>(11.9 * (1 << 20)), false, L"is 11.0MB and", 0},
                        Case{12ull << 20, false, nullptr, 1}, Case{3ull << 20, true, L"is  3.0MB and", 1}}) {
    questions.clear();
    memory = c.bytes;
    answer = c.answer;
    // A file left by the previous case would pass for a fresh run.
    std::filesystem::remove(Host("ran"));
    auto steps = Steps(Controller());
    EXPECT_EQ(c.result, steps.Launch()) << c.bytes;
    if (c.shown) {
      ASSERT_EQ(1u, questions.size());
      EXPECT_NE(std::wstring::npos, questions[0].find(c.shown)) << questions[0].c_str();
      EXPECT_NE(std::wstring::npos, questions[0].find(L"Continue with program start up?"));
    } else {
      EXPECT_TRUE(questions.empty());
    }
    if (c.result == 0) {
      // That nothing starts cannot be waited for, so a wrongly started script gets a short time to
      // show itself.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      EXPECT_FALSE(Exists("ran"));
    } else {
      EXPECT_FALSE(Ran().empty());
    }
  }
}

// Each placing is done twice to show that repeating it neither adds a second shortcut nor moves
// the first.
TEST_F(LauncherTest, TheHandHeldLauncherKeepsOneShortcut) {
  Executable("Programs/VarnelLayoutWM6.exe", ProgramText("beside"));
  const std::string startMenu = "home/data/applications/Varnel Layout.desktop";
  const std::string programs = "home/data/applications/programs/Varnel Layout.desktop";
  auto steps = Steps(Hand());
  steps.PlaceShortcuts(L"\\Programs\\splash");
  steps.PlaceShortcuts(L"\\Programs\\splash");
  EXPECT_TRUE(Exists(programs));
  EXPECT_FALSE(Exists(startMenu));
  EXPECT_NE(std::string::npos, Read(programs).find("TryExec=" + Host("Programs/splash") + "\n"));

  // One already in the Start Menu stays there, and the Programs one goes.
  Write(startMenu, "[Desktop Entry]\n");
  steps.PlaceShortcuts(L"\\Programs\\splash");
  steps.PlaceShortcuts(L"\\Programs\\splash");
  EXPECT_TRUE(Exists(startMenu));
  EXPECT_FALSE(Exists(programs));
  // The stub written above had no Exec line, so finding one shows that the existing shortcut was
  // rewritten in place.
  EXPECT_NE(std::string::npos, Read(startMenu).find("Exec=\"" + Host("Programs/splash") + "\"\n"));
}

// Three of the five folders have a place on this desktop. The other two are passed over and not
// created under the device root either.
TEST_F(LauncherTest, TheControllerLauncherWritesEveryFolderThatHasACounterpart) {
  std::filesystem::create_directories(Host("home/Desktop"));
  auto steps = Steps(Controller());
  steps.PlaceShortcuts(L"\\Programs\\splash");
  EXPECT_TRUE(Exists("home/Desktop/Varnel Layout.desktop"));
  EXPECT_TRUE(Exists("home/data/applications/Varnel Layout.desktop"));
  EXPECT_TRUE(Exists("home/data/applications/programs/Varnel Layout.desktop"));
  EXPECT_FALSE(Exists("Windows"));
  EXPECT_FALSE(Exists("Program Files"));
}

// Only a screen wider than it is high gets 144; a square one counts as upright and gets 145.
TEST(LauncherSplash, TheScreenShapeChoosesThePicture) {
  struct Case {
    int w, h;
    unsigned bitmap;
  };
  for (const Case& c : {Case{240, 320, 145}, Case{320, 240, 144}, Case{480, 480, 145}, Case{640, 480, 144}})
    EXPECT_EQ(c.bitmap, tw::launcher::SplashBitmapFor(c.w, c.h)) << c.w << "x" << c.h;
}

// The text "abc" is a published SHA-256 test value, so the digest is checked against the standard
// and not against itself. The inner scope around the write closes the file before it is read.
TEST(LauncherDigest, TheDigestIsSha256OfTheFile) {
  const auto folder = tw::testing::MakeTempFolder();
  const std::string path = (folder / "f").string();
  { std::ofstream(path) << "abc"; }
  EXPECT_EQ("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", tw::launcher::FileDigest(path));
  EXPECT_EQ("", tw::launcher::FileDigest((folder / "missing").string()));
  std::filesystem::remove_all(folder);
}

}  // namespace
