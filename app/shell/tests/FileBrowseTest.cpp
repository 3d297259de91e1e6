/*
 * Checks the file browser from two sides: its free functions for names, sizes and folder listings,
 * and the dialog built on them. The listing and dialog tests first write real files under a test
 * root. A dialog test then sets mode, start path and filter before DoModal, drives the open dialog
 * from its script, and reads the result once DoModal has returned.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "app/shell/FileBrowseDlg.h"
#include "app/shell/tests/Shell2Support.h"

TEST(FileBrowseNames, ExtensionIsTakenAfterTheLastDotOnlyWhenTheNameHasOne) {
  const struct {
    const wchar_t* path;
    const wchar_t* ext;
  } cases[] = {{L"\\Data\\site.DXF", L"dxf"},
               {L"\\Data\\a.b.Txt", L"txt"},
               {L"\\Data\\README", L""},
               {L"\\v1.2\\README", L""},
               {L"", L""}};
  // The expected extensions are lower case and carry no dot. In "\v1.2\README" the only dot
  // belongs to a folder, so the result is empty.
  for (const auto& c : cases) EXPECT_EQ(filebrowse_extension(c.path), CString(c.ext)) << CString(c.path).ToUtf8();
}

TEST(FileBrowseNames, SizesAreShownInBytesKilobytesAndMegabytes) {
  EXPECT_EQ(filebrowse_formatSize(1023), CString(L"1023 bytes"));
  EXPECT_EQ(filebrowse_formatSize(1024), CString(L"1 KB"));
  // 1572864 is 1.5 times 1048576, so a half megabyte is rounded up, not cut off.
  EXPECT_EQ(filebrowse_formatSize(1572864), CString(L"2 MB"));
}

TEST(FileBrowseNames, SaveAddsTheFilterExtensionOnlyToANameWithoutOne) {
  EXPECT_EQ(filebrowse_saveName(L"route", L"*.tpl"), CString(L"route.tpl"));
  EXPECT_EQ(filebrowse_saveName(L"route.old", L"*.tpl"), CString(L"route.old"));
  // The filter "*" holds no extension to add, so the name stays as typed.
  EXPECT_EQ(filebrowse_saveName(L"route", L"*"), CString(L"route"));
  EXPECT_TRUE(filebrowse_hasForbiddenChar(L"a:b"));
  EXPECT_FALSE(filebrowse_hasForbiddenChar(L"site 4.dxf"));
}

using FileBrowseListing = DeviceRootTest;

TEST_F(FileBrowseListing, TwoPatternsListBothKindsSortedTogetherAndEachFileOnce) {
  Put("Data/b.csv");
  Put("Data/A.txt");
  Put("Data/c.txt");
  Put("Data/skip.dxf");
  Put("Data/sub/x.txt");
  // "*.t?t" matches A.txt and c.txt a second time, which would show up as duplicates. skip.dxf
  // fits no pattern, and x.txt lies in a subfolder, which the listing does not enter.
  const auto files = filebrowse_listFiles(L"\\Data\\", L"*.txt,*.csv,*.t?t");
  ASSERT_EQ(files.size(), 3u);
  // b.csv comes between the two text files, so the order follows the names and not the order of
  // the patterns.
  EXPECT_EQ(files[0].name, CString(L"A.txt"));
  EXPECT_EQ(files[1].name, CString(L"b.csv"));
  EXPECT_EQ(files[2].name, CString(L"c.txt"));
}

TEST_F(FileBrowseListing, MissingFolderListsNothing) {
  EXPECT_TRUE(filebrowse_listFiles(L"\\Nowhere\\", L"*").empty());
}

// --- the dialog -------------------------------------------------------------------------------------

#include "testing/ScriptedDialog.h"
#include "app/shell/tests/ShellTestSupport.h"

using FileBrowseDialog = ShellTest;

TEST_F(FileBrowseDialog, OpenModeNeedsAFileAndAnotherFolderTakesItAway) {
  Write("Projects/Site/a.dxf", "0\nEOF\n");
  Write("Projects/Other/b.dxf", "0\nEOF\n");
  Scripted<CFileBrowse> dlg;
  dlg.SetMode(FB_OPEN);
  dlg.SetInitialPath(L"\\Projects\\Site");
  dlg.SetFilter(L"*.dxf");
  std::vector<BOOL> left;
  dlg.script = [&](Scripted<CFileBrowse>& d) {
    // The list has its three columns only, even though the start folder is listed at once.
    auto* list = static_cast<CListCtrl*>(d.GetDlgItem(2825));
    // A failed ASSERT here returns from the script only, not from the test.
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetColumnCount(), 3);
    EXPECT_EQ(list->GetItemText(0, 0), CString(L"a.dxf"));
    left.push_back(d.GetKey(0)->IsWindowEnabled());
    d.SelectFile(L"a.dxf");
    left.push_back(d.GetKey(0)->IsWindowEnabled());
    // Changing folder drops the chosen file, so key 0 is disabled again until b.dxf is selected.
    d.SelectFolder(L"\\Projects\\Other\\");
    left.push_back(d.GetKey(0)->IsWindowEnabled());
    d.SelectFile(L"b.dxf");
    d.SendMessage(WM_COMMAND, IDOK);
  };
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(left, (std::vector<BOOL>{FALSE, TRUE, FALSE}));
  EXPECT_EQ(dlg.GetFilePath(), CString(L"\\Projects\\Other\\b.dxf"));
  EXPECT_EQ(dlg.GetFileExtension(), CString(L"dxf"));
}

TEST_F(FileBrowseDialog, SaveModeRefusesBadAndExistingNamesAndAddsTheExtension) {
  Write("Projects/Site/route.tpl", "x");
  Scripted<CFileBrowse> dlg;
  dlg.SetMode(FB_SAVE);
  dlg.SetInitialPath(L"\\Projects\\Site\\");
  dlg.SetFilter(L"*.tpl");
  int stillOpen = 0;
  dlg.script = [&](Scripted<CFileBrowse>& d) {
    // "a:b" holds a forbidden character. "route" collides only once the filter has made it
    // route.tpl, so the check for an existing file has to use the completed name.
    for (const wchar_t* refused : {L"a:b", L"route"}) {
      d.SetDlgItemText(2822, refused);
      d.SendMessage(WM_COMMAND, IDOK);
      stillOpen += d.IsWindowVisible() ? 1 : 0;
    }
    d.SetDlgItemText(2822, L"road");
    d.SendMessage(WM_COMMAND, IDOK);
  };
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(stillOpen, 2);
  // The messages stand in the order the names were tried: 28539 for "a:b", 28541 for "route".
  EXPECT_EQ(ShellMessages(), (std::vector<CString>{ShellText(28539), ShellText(28541)}));
  EXPECT_EQ(dlg.GetFilePath(), CString(L"\\Projects\\Site\\road.tpl"));
}

// The program's own folders (the lock folder ".locks") are never offered, neither as a folder
// of the tree nor as a reason to show a folder as expandable.
TEST_F(FileBrowseDialog, TheProgramsInternalFoldersAreNeverListed) {
  Write(".locks/AppAlreadyRunningLQ", "");
  Write("Projects/.locks/x", "");
  Write("Projects/Site/a.dxf", "0\nEOF\n");
  Scripted<CFileBrowse> dlg;
  dlg.SetMode(FB_FOLDER);
  dlg.SetInitialPath(L"\\Projects\\");
  std::vector<CString> names;
  dlg.script = [&](Scripted<CFileBrowse>& d) {
    CTreeCtrl* tree = d.Tree();
    // The lambda calls itself, so it needs a declared std::function type. The loop takes siblings,
    // the recursion takes children, and a null item ends both.
    std::function<void(HTREEITEM)> walk = [&](HTREEITEM item) {
      for (HTREEITEM i = item; i; i = tree->GetNextSiblingItem(i)) {
        names.push_back(tree->GetItemText(i));
        walk(tree->GetChildItem(i));
      }
    };
    walk(tree->GetRootItem());
    d.SendMessage(WM_COMMAND, IDCANCEL);
  };
  dlg.DoModal();
  EXPECT_NE(std::find(names.begin(), names.end(), CString(L"Projects")), names.end());
  // Finding Site proves the walk got below Projects, where one of the .locks folders lies;
  // otherwise the check for its absence would pass on an unfilled branch.
  EXPECT_NE(std::find(names.begin(), names.end(), CString(L"Site")), names.end());
  EXPECT_EQ(std::find(names.begin(), names.end(), CString(L".locks")), names.end());
  EXPECT_TRUE(filebrowse_isInternalFolder(L".locks"));
  EXPECT_FALSE(filebrowse_isInternalFolder(L"Projects"));
}
