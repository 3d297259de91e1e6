/*
 * Checks the project manager's job rules on a real folder tree, then the dialog built on them. The
 * first tests call the proj_ and job_ functions directly, with backslash device paths such as
 * "\Data\" standing for the host folders that the tests fill and inspect. The later tests run the
 * dialog modally: a script set before DoModal sends the commands and grid taps a user would cause,
 * copies the job list into locals between steps and ends the dialog. Most expectations therefore
 * follow DoModal, when the result, the locals and the recorded questions can be compared together.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/shell/DlgStart.h"
#include "app/shell/JobPaths.h"
#include "app/shell/tests/Shell2Support.h"

using ProjectManagerJobs = DeviceRootTest;

// A folder counts as a job when it holds an .ini of the folder's own name: Site1/Site1.ini does,
// A/B.ini does not, and neither does a file lying loose in the data folder.
TEST_F(ProjectManagerJobs, OnlyFoldersWithTheirOwnSettingsFileAreJobs) {
  Put("Data/Site1/Site1.ini");
  Put("Data/A/B.ini");
  Put("Data/loose.ini");
  const auto jobs = proj_listJobs(L"\\Data\\");
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].name, CString(L"Site1"));
  // The key holds the date as digits, year first, so any file written now lies above the year 2000
  // followed by zeros.
  EXPECT_GT(jobs[0].sortKey, 200000000000.0);
}

// Column 0 sorts by name, column 1 by date. Alpha and beta differ by one minute (1329 against
// 1330), so the date order holds only if the key is compared down to its last digit.
TEST_F(ProjectManagerJobs, NamesSortIgnoringCaseAndDatesByFullKey) {
  std::vector<JobListEntry> jobs = {
      {L"beta", 202401021330.0, L""}, {L"Alpha", 202401021329.0, L""}, {L"gamma", 202301311200.0, L""}};
  proj_sortJobs(jobs, 0, true);
  EXPECT_EQ(jobs[0].name, CString(L"Alpha"));
  proj_sortJobs(jobs, 1, true);
  EXPECT_EQ(jobs[0].name, CString(L"gamma"));
  EXPECT_EQ(jobs[2].name, CString(L"beta"));
}

// With equal keys the name decides, and it follows the direction too: demo leads ascending, Site42
// descending. Case must be ignored here as well, since a plain character comparison puts "S"
// before "d".
TEST_F(ProjectManagerJobs, JobsChangedInTheSameMinuteListInNameOrder) {
  for (const bool ascending : {true, false}) {
    std::vector<JobListEntry> jobs = {{L"Site42", 202612170810.0, L""}, {L"demo", 202612170810.0, L""}};
    proj_sortJobs(jobs, 1, ascending);
    EXPECT_EQ(jobs[0].name, CString(ascending ? L"demo" : L"Site42"));
  }
}

// The check edits the name in place, even when it refuses it: leading blanks go, a trailing one
// stays. Trimming comes before the test for emptiness, so three blanks are reported as an empty
// name (21537). Reason 0 means accepted.
TEST_F(ProjectManagerJobs, NewJobNamesAreCheckedInOrder) {
  Put("Data/Old/Old.ini");
  const struct {
    const wchar_t* typed;
    UINT reason;
    const wchar_t* kept;
  } cases[] = {{L"   ", 21537, L""},          {L"Old", 21532, L"Old"}, {L"a.b", 21531, L"a.b"},
               {L"..\\up", 21531, L"..\\up"}, {L"  New ", 0, L"New "}, {L"x|y", 21531, L"x|y"}};
  for (const auto& c : cases) {
    CString name = c.typed;
    EXPECT_EQ(proj_checkNewName(name, L"\\Data\\"), c.reason) << CString(c.typed).ToUtf8();
    EXPECT_EQ(name, CString(c.kept));
  }
}

// Every file of a job stays within the controller's 259-character paths: in "\Data\" the
// longest, "\Data\N\N_automap.csv", allows a name of (259 - 6 - 1 - 12) / 2 = 120 characters.
TEST_F(ProjectManagerJobs, NamesWhoseJobFilesWouldNotFitAreRefusedBeforeAnythingIsMade) {
  // The limit is the same with or without the closing backslash, because the separator is counted
  // either way.
  EXPECT_EQ(job_maxNameLength(L"\\Data\\"), 120);
  EXPECT_EQ(job_maxNameLength(L"\\Data"), 120);
  const struct {
    int length;
    wchar_t letter;
    UINT reason;
  } cases[] = {{120, L'a', 0},
               {121, L'a', 21538},
               {245, L'a', 21538},
               {300, L'a', 21538},
               // 100 characters of three bytes each: 300 bytes, more than a host file name holds
               {100, L'\u20AC', 21538},
               {60, L'\u20AC', 0}};
  // One character over the limit costs two in the path, as the name is both folder and file: 121
  // gives 6 + 121 + 1 + 121 + 12 = 261. The euro signs test bytes instead: 60 of them take 180 and
  // pass.
  for (const auto& c : cases) {
    CString name(std::wstring(static_cast<std::size_t>(c.length), c.letter).c_str());
    EXPECT_EQ(proj_checkNewName(name, L"\\Data\\"), c.reason) << c.length;
  }
  // A data folder so deep that no job fits refuses every name.
  const CString deep = L"\\" + CString(std::wstring(250, L'd').c_str()) + L"\\";
  // The folder alone takes 252 characters, so the formula goes negative (259 - 252 - 1 - 12 = -6);
  // the result must stop at 0.
  EXPECT_EQ(job_maxNameLength(deep), 0);
  EXPECT_FALSE(job_nameFits(deep, L"a"));
  // Checking names must not create the data folder as a side effect.
  EXPECT_FALSE(Exists("Data"));
}

TEST_F(ProjectManagerJobs, DeletingAJobWithASubFolderRemovesTheWholeJob) {
  Put("Data/Site1/Site1.ini");
  Put("Data/Site1/Site1.dbf");
  Put("Data/Site1/Photos/p1.jpg");
  Put("Data/Keep/Keep.ini");
  EXPECT_TRUE(proj_deleteJob(L"\\Data\\", L"Site1"));
  EXPECT_FALSE(Exists("Data/Site1"));
  EXPECT_TRUE(Exists("Data/Keep/Keep.ini"));
}

TEST_F(ProjectManagerJobs, AJobThatCannotBeRemovedWholeIsLeftUntouched) {
  Put("Data/Site1/Site1.ini");
  Put("Data/Site1/Locked/p1.jpg");
  // Without write permission the folder can still be listed, but its photo cannot be unlinked, so
  // the deletion must fail without having removed the settings file first.
  std::filesystem::permissions(Host("Data/Site1/Locked"),
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  EXPECT_FALSE(proj_deleteJob(L"\\Data\\", L"Site1"));
  // Permissions come back before the checks; the expectation above does not end the test on
  // failure, so this line is still reached.
  std::filesystem::permissions(Host("Data/Site1/Locked"), std::filesystem::perms::owner_all);
  EXPECT_TRUE(Exists("Data/Site1/Site1.ini"));
  EXPECT_TRUE(Exists("Data/Site1/Locked/p1.jpg"));
}

// The last name climbs out by way of an existing job: Site1\..\..\Other resolves to the Other
// folder beside Data. An empty name would mean the data folder itself.
TEST_F(ProjectManagerJobs, NamesThatLeaveTheDataFolderDeleteNothing) {
  Put("Data/Site1/Site1.ini");
  Put("Other/Other.ini");
  for (const wchar_t* name : {L"..", L"..\\Other", L"", L"Site1\\..\\..\\Other"})
    EXPECT_FALSE(proj_deleteJob(L"\\Data\\", name));
  EXPECT_TRUE(Exists("Other/Other.ini"));
  EXPECT_TRUE(Exists("Data/Site1/Site1.ini"));
}

// --- the dialog -------------------------------------------------------------------------------------

#include "testing/ScriptedDialog.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "platform/grid/GridCtrl.h"

namespace {
// Answers the questions as a person would: yes, and the name given for a new job.
class AnsweredManager : public CDlgStart {
 public:
  CString newName;
  std::vector<CString> asked;
  std::vector<bool> destructive;

 protected:
  int Ask(const CString&, const CString& q, bool isDestructive) override {
    asked.push_back(q);
    destructive.push_back(isDestructive);
    return IDOK;
  }
  // An empty newName plays the user who leaves the name dialog without a name.
  bool RunNewJobDialog(CString& name) override {
    name = newName;
    return !name.IsEmpty();
  }
  bool RunFolderBrowser(const CString& title, CString& folder) override {
    browserTitle = title;
    folder = L"\\Projects\\";
    return true;
  }

 public:
  CString browserTitle;
};
using Manager = Scripted<AnsweredManager>;

class ProjectManagerDialog : public ShellTest {
 protected:
  // The argument is the file's age in hours, as decimal text. The time is set after the write,
  // which would otherwise stamp the file with the present.
  void Job(const std::string& name, const std::string& when) {
    Write("Projects/" + name + "/" + name + ".ini", "[FILES]\n");
    const auto t = std::filesystem::file_time_type::clock::now() - std::chrono::hours(std::stoi(when));
    std::filesystem::last_write_time(Host("Projects/" + name + "/" + name + ".ini"), t);
  }
  // Sends the notification the job grid (control 1150) gives for a tap; row 0 is the heading row.
  // SendMessage returns after handling, so the local structure lives long enough.
  static void Tap(CDialog& d, int code, int row, int col) {
    NM_GRIDVIEW nm;
    nm.hdr.idFrom = 1150;
    nm.hdr.code = static_cast<UINT>(code);
    nm.iRow = row;
    nm.iColumn = col;
    d.SendMessage(WM_NOTIFY, 1150, reinterpret_cast<LPARAM>(&nm));
  }
  static std::vector<CString> Names(const CDlgStart& d) {
    std::vector<CString> out;
    for (const auto& j : d.Jobs()) out.push_back(j.name);
    return out;
  }
};
}  // namespace

TEST_F(ProjectManagerDialog, OpensTheRecentJobAndSortsByTappedHeadings) {
  Job("alpha", "100000");
  Job("Beta", "10");
  Job("gamma", "1000");
  Manager dlg;
  dlg.SetDataPath(L"\\Projects");
  dlg.SetRecentProject(L"gamma");
  std::vector<CString> start, byName, byNameDown, byDate;
  dlg.script = [&](Manager& d) {
    start = Names(d);
    // The first tap on a heading sorts ascending and the second reverses it. The date heading then
    // starts ascending as well, although the list opened newest first.
    Tap(d, NM_CLICK, 0, 0);
    byName = Names(d);
    Tap(d, NM_CLICK, 0, 0);
    byNameDown = Names(d);
    Tap(d, NM_CLICK, 0, 1);
    byDate = Names(d);
    d.SendMessage(WM_COMMAND, IDOK);  // the recent job is still the selected one
  };
  EXPECT_EQ(dlg.DoModal(0), static_cast<INT_PTR>(kProjectOpenJob));
  EXPECT_EQ(start, (std::vector<CString>{L"Beta", L"gamma", L"alpha"}));  // newest first
  EXPECT_EQ(byName, (std::vector<CString>{L"alpha", L"Beta", L"gamma"}));
  EXPECT_EQ(byNameDown, (std::vector<CString>{L"gamma", L"Beta", L"alpha"}));
  EXPECT_EQ(byDate, (std::vector<CString>{L"alpha", L"gamma", L"Beta"}));  // oldest first
  // The data path was set without its closing backslash; the selected path has it added.
  EXPECT_EQ(dlg.GetSelectedPath(), CString(L"\\Projects\\gamma\\"));
  EXPECT_EQ(dlg.GetRecentProject(), CString(L"gamma"));
}

TEST_F(ProjectManagerDialog, DeletesAJobWithASubFolderWholeThenCreatesOne) {
  Job("Keep", "5");
  Job("Old", "50");
  Write("Projects/Old/Old.dbf", "x");
  Write("Projects/Old/Photos/p1.jpg", "x");
  Manager dlg;
  dlg.SetDataPath(L"\\Projects\\");
  dlg.newName = L"Site42";
  std::vector<CString> after;
  dlg.script = [&](Manager& d) {
    ASSERT_TRUE(d.SelectJob(L"Old"));
    // Command 1188 deletes the selected job and leaves the dialog open; 2807 then makes the new
    // job and ends it with kProjectNewJob.
    d.SendMessage(WM_COMMAND, 1188);
    after = Names(d);
    d.SendMessage(WM_COMMAND, 2807);
  };
  EXPECT_EQ(dlg.DoModal(0), static_cast<INT_PTR>(kProjectNewJob));
  ASSERT_EQ(dlg.asked.size(), 1u);
  EXPECT_EQ(dlg.asked[0], ShellText(21730) + L"Old'?");
  EXPECT_TRUE(dlg.destructive[0]);  // No is the default key: Enter never deletes
  EXPECT_FALSE(Exists("Projects/Old"));
  EXPECT_TRUE(Exists("Projects/Keep/Keep.ini"));
  EXPECT_EQ(after, std::vector<CString>{L"Keep"});
  EXPECT_TRUE(ShellMessages().empty());
  EXPECT_EQ(dlg.GetSelectedPath(), CString(L"\\Projects\\Site42\\"));
  EXPECT_EQ(dlg.GetRecentProject(), CString(L"Site42"));
}

TEST_F(ProjectManagerDialog, CancellingTheNewJobKeepsTheListOpen) {
  Job("Keep", "5");
  Manager dlg;
  dlg.SetDataPath(L"\\Projects\\");
  CString rightKey;
  dlg.script = [&](Manager& d) {
    d.SendMessage(WM_COMMAND, 2807);  // the name dialog is left without a name
    // Read after the abandoned new job, to show that the key still carries its caption. A missing
    // key gives an empty text, which fails the comparison below instead of crashing.
    rightKey = d.m_pKeys[1] ? [&] { CString t; d.m_pKeys[1]->GetWindowText(t); return t; }() : CString();
    d.SendMessage(WM_COMMAND, IDCANCEL);
  };
  EXPECT_EQ(dlg.DoModal(0), IDCANCEL);
  EXPECT_EQ(rightKey, ShellText(15026));
}

TEST_F(ProjectManagerDialog, TheNewJobNameIsCorrectedInPlace) {
  Scripted<CDlgNewProj> dlg;
  dlg.SetFolder(L"\\Projects\\");
  Job("Old", "1");
  dlg.script = [&](Scripted<CDlgNewProj>& d) {
    // Each refused name shows a message and leaves the dialog open, so the next can be typed;
    // three refusals make three messages, in this order.
    for (const wchar_t* refused : {L"a.b", L"Old", L""}) {
      d.SetDlgItemText(748, refused);
      d.SendMessage(WM_COMMAND, IDOK);
    }
    d.SetDlgItemText(748, L"  New job ");
    d.SendMessage(WM_COMMAND, IDOK);
  };
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.GetName(), CString(L"New job "));
  ASSERT_EQ(ShellMessages().size(), 3u);
  EXPECT_EQ(ShellMessages()[0], ShellText(21531));
  EXPECT_EQ(ShellMessages()[2], ShellText(21537));
}

// The data folder's browser has a title of its own, not the project manager's.
TEST_F(ProjectManagerDialog, TheDataFolderBrowserHasItsOwnTitle) {
  Job("Keep", "5");
  Manager dlg;
  dlg.SetDataPath(L"\\Projects\\");
  dlg.script = [&](Manager& d) {
    // The overridden browser only records the title it is given and returns a fixed folder, so no
    // second dialog opens.
    d.SendMessage(WM_COMMAND, 2806);
    d.SendMessage(WM_COMMAND, IDCANCEL);
  };
  EXPECT_EQ(dlg.DoModal(0), IDCANCEL);
  EXPECT_EQ(dlg.browserTitle, ShellText(21724));
  EXPECT_NE(dlg.browserTitle, ShellText(21706));
}
