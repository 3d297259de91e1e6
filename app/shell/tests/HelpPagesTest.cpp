// Every help page the program's screens ask for is among the help pages placed on the device
// (resources/sample/Help, copied to the help folder by scripts/run). The names are read from
// the program's sources, the tool bars' page table among them.

#include <gtest/gtest.h>

#include <cctype>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "app/shell/MainFrm.h"
#include "app/shell/tests/ShellTestSupport.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::map<std::string, std::string> AskedHelpPages() {
  std::map<std::string, std::string> pages;
  static const std::regex page(R"re(L"([A-Za-z0-9_.-]+\.htm)")re");
  for (const char* top : {"app", "tools"}) {
    for (const auto& e : fs::recursive_directory_iterator(fs::path(TW_SOURCE_DIR) / top)) {
      const std::string p = e.path().generic_string();
      if (!e.is_regular_file() || p.find("/tests/") != std::string::npos || p.find("/demo/") != std::string::npos)
        continue;
      if (e.path().extension() != ".cpp" && e.path().extension() != ".h") continue;
      // The tool bars' table counts whole: every bar's page is shipped.
      const std::string text = ReadAll(e.path());
      for (std::sregex_iterator it(text.begin(), text.end(), page), end; it != end; ++it)
        pages.emplace((*it)[1].str(), e.path().filename().string());
    }
  }
  pages.emplace(CMainFrame::ToolbarHelpPage(19).ToUtf8(), "the map screen's bar");
  // The map tools' bars: the view control bar (mode 0), the point tool bar (5), the pick of a
  // point (9) and of a line (10), the 3D bar (13), compute-and-store (14), the inverse (18), divide line (27).
  // The survey screen's bar (3) and the reduced screen's (4).
  for (int mode : {0, 3, 4, 5, 9, 10, 13, 14, 18, 27})
    pages.emplace(CMainFrame::ToolbarHelpPage(mode).ToUtf8(), "a map tool bar");
  return pages;
}

using HelpPages = ShellTest;

TEST_F(HelpPages, EveryPageAScreenAsksForIsPlacedWithTheProgram) {
  const fs::path folder = fs::path(TW_SOURCE_DIR) / "resources" / "sample" / "Help";
  const auto pages = AskedHelpPages();
  // The walk finds the pages of the menus, the dialogs and the map screen.
  for (const char* known : {"Main_Menu_Button.htm", "Settings_Menu.htm", "Keypad.htm", "Map_Select_Toolbar.htm",
                            "recall.htm", "File_Not_Found.htm"})
    EXPECT_TRUE(pages.count(known)) << known;
  // The controller's file system ignores letter case: "Store_Edit_Points.htm" is the page
  // "store_edit_points.htm".
  auto lower = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  std::map<std::string, fs::path> placed;
  for (const auto& e : fs::directory_iterator(folder)) placed.emplace(lower(e.path().filename().string()), e.path());
  for (const auto& [name, where] : pages) {
    SCOPED_TRACE(name + " (" + where + ")");
    const auto found = placed.find(lower(name));
    ASSERT_TRUE(found != placed.end() && fs::is_regular_file(found->second));
    const std::string html = ReadAll(found->second);
    // A page of its own: a heading and some words on what the screen is for.
    EXPECT_NE(html.find("<h1>"), std::string::npos);
    EXPECT_GT(html.size(), 150u);
  }
}

// Every screen names its help page: each dialog's set-up names one, except the screens that
// show none (messages, waits, the help viewer) and the bases whose screens are given theirs
// (menus, the road element editors, the measure screens).
TEST_F(HelpPages, EveryScreenNamesAHelpPage) {
  const std::set<std::string> without = {"shell/Prompt.cpp",  "shell/WaitDlg.cpp",       "shell/HelpViewer.cpp",
                                         "shell/MenuDlg.cpp", "roads/ElementEditor.cpp", "measure/MeasureDialog.cpp"};
  const fs::path app = fs::path(TW_SOURCE_DIR) / "app";
  int screens = 0;
  for (const auto& e : fs::recursive_directory_iterator(app)) {
    const std::string p = e.path().generic_string();
    if (!e.is_regular_file() || e.path().extension() != ".cpp" || p.find("/tests/") != std::string::npos ||
        p.find("/demo/") != std::string::npos)
      continue;
    const std::string text = ReadAll(e.path());
    if (text.find("::OnInitDialog()") == std::string::npos) continue;
    const std::string rel = fs::relative(e.path(), app).generic_string();
    if (without.count(rel)) continue;
    ++screens;
    EXPECT_TRUE(text.find("SetHelpPage") != std::string::npos || text.find(".htm\"") != std::string::npos)
        << "app/" << rel << " sets up a screen that names no help page";
  }
  EXPECT_GT(screens, 50);
}

}  // namespace
