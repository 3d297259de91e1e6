// The cut sheet report dialog driven through its window: a report of stakes made with the
// stake bar, written through the raw file into the job folder, shown in the report viewer and
// read back by Python's csv module; the refusals and the viewing of an existing report.

#include <cstdlib>

#include "app/rawdata/CSVViewerDlg.h"
#include "app/rawdata/TDSRaw.h"
#include "app/rawdata/tests/FakeRawHost.h"
#include "app/stakeout/CutSheetRpt.h"
#include "app/stakeout/tests/StakeTestSupport.h"
#include "testing/PeerTool.h"
#include "testing/ScriptedDialog.h"

using namespace stakeout_test;

namespace {

class CutSheetRptTest : public StakeTest {
 protected:
  void SetUp() override {
    StakeTest::SetUp();
    // The store dialog's question whether a new code goes into the code list: no.
    prompts.otherwise = 0;
    TestApp().GetSurveyUtility().m_nLengthUnit = 1;
    TestApp().SetInstType(4);
    // Stakes go into the application's raw file; the file browser answers with the test's path
    // and the report viewer shows the report (ScreenKeys); the report's store key.
    host.textAnswer = 1;
    Write("Job/.keep", "");
    station.station = Pt(0, 0, 0, L"BASE");
  }
  void StakeAndStore(const wchar_t* name, const wchar_t* code, double n, double e, double z) {
    AddPoint(name, e - 0.01, n + 0.02, z - 0.05);
    TestApp().SetSurveyServices(std::make_unique<CodeServices>(code));  // the stored point's code
    station.nextId.Format(L"%d", 5000 + ++stakes_);                     // and its name
    const PNT design = JobPnt(name);
    mgr->ActivateStakeBar(1, &design, nullptr, 0, 0, 0, 0);
    Bar().GoLive();
    Bar().UpdateNavigation(n, e, z);
    Bar().StorePoint(Bar().Nav().position);
  }
  // Runs the dialog: the script's steps, then the right key.
  void Run(std::function<void(Scripted<CCutSheetRpt>&)> steps) {
    Scripted<CCutSheetRpt> dlg(*mgr);
    dlg.script = [&](Scripted<CCutSheetRpt>& d) {
      steps(d);
      d.SendMessage(WM_COMMAND, IDCANCEL, 0);
    };
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.m_nKind, 1);
  }

  void TearDown() override {
    TestApp().SetSurveyServices(std::make_unique<CSurveyServices>());
    StakeTest::TearDown();
  }
  ScreenKeys& report = host;
  int stakes_ = 0;
};

}  // namespace

TEST_F(CutSheetRptTest, AReportOfTheStakesIsWrittenShownAndReadBackByPython) {
  // The store dialog refuses a code with a comma or a double quote: no stake is recorded.
  StakeAndStore(L"D0", L"KERB, \"TOP\"", 990.0, 500.0, 20.0);
  EXPECT_EQ(prompts.Messages(), std::vector<CString>{ShellText(21263)});
  EXPECT_TRUE(rawFile.Records(L"SK").empty());
  Bar().EndNavigation();
  prompts.Clear();
  StakeAndStore(L"D1", L"KERB TOP", 1000.0, 500.0, 20.0);
  StakeAndStore(L"D2", L"=SUM(A1)", 1010.0, 505.0, 21.0);
  report.browseAnswer = L"\\Job\\cut.csv";
  prompts.Clear();
  prompts.answers = {1};  // the file browser's question whether the report is replaced: yes
  Run([](Scripted<CCutSheetRpt>& d) {
    d.SendMessage(WM_COMMAND, MAKEWPARAM(CCutSheetRpt::kStaked, BN_CLICKED), 0);
    d.SendMessage(WM_COMMAND, IDOK, 0);  // a report; the dialog stays
    d.SendMessage(WM_COMMAND, IDOK, 0);  // and another over it
    EXPECT_TRUE(d.IsWindowVisible());
  });
  ASSERT_EQ(report.reports.size(), 2u);  // both made and shown
  ASSERT_EQ(report.browses.size(), 2u);
  EXPECT_EQ(report.browses[0].title, Caption(20938));
  EXPECT_EQ(report.browses[0].folder, TestApp().GetJobFolder());
  // Typed names; replacing asks first (the second report goes over the first).
  EXPECT_TRUE(report.browses[0].typed);
  EXPECT_TRUE(report.browses[1].typed);
  EXPECT_EQ(prompts.Questions().size(), 1u);
  EXPECT_TRUE(Messages().empty());
  // The viewer: a header row and one row per stake, the code with a space in one cell.
  ASSERT_EQ(report.reports.back().size(), 3u);
  EXPECT_EQ(report.reports.back()[0][1], CString(L"Code"));
  EXPECT_EQ(report.reports.back()[1][2], CString(L"D1"));
  EXPECT_EQ(report.reports.back()[1][1], CString(L"KERB TOP"));
  EXPECT_EQ(report.reports.back()[2][1], CString(L"'=SUM(A1)"));
  // Python's csv module: the same rows, the design coordinates and the differences as staked.
  Write("read.py",
        "import csv,sys\n"
        "rows=list(csv.reader(open(sys.argv[1],newline='')))\n"
        "print(len(rows), len(set(map(len,rows))), repr(rows[1][1]), rows[2][1], rows[1][3], rows[1][4], rows[1][9], "
        "rows[1][10])\n");
  EXPECT_EQ(tw::testing::RunTool("/usr/bin/python3 " + Host("read.py") + " " + Host("Job/cut.csv")),
            "3 1 'KERB TOP' '=SUM(A1) 1000.0200 499.9900 0.0200 -0.0100\n");
}

TEST_F(CutSheetRptTest, RefusalsAndCancelsLeaveTheDialogOpenAndViewShowsAReport) {
  report.browseAnswer = L"\\Job\\cut.csv";
  Run([](Scripted<CCutSheetRpt>& d) {
    d.SendMessage(WM_COMMAND, IDOK, 0);  // no stakes in the raw file
  });
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0], Caption(20932) + L"|" + Caption(20937));
  EXPECT_TRUE(report.reports.empty());
  EXPECT_FALSE(Exists("Job/cut.csv"));
  // Cancelled browsers: nothing made, nothing shown.
  report.browseAnswer.Empty();
  Run([](Scripted<CCutSheetRpt>& d) {
    d.SendMessage(WM_COMMAND, IDOK, 0);
    d.SendMessage(WM_COMMAND, CXGDialog::kMiddleKey, 0);
  });
  EXPECT_EQ(Messages().size(), 1u);
  EXPECT_FALSE(Exists("Job/cut.csv"));
  EXPECT_TRUE(report.reports.empty());
  EXPECT_FALSE(report.browses.back().typed);  // an existing file only
  // Viewing an existing report that is not a ".csv": split at commas, first row the header.
  Write("Job/notes.txt", "a,b\n1,\"2,5\"\n");
  report.browseAnswer = L"\\Job\\notes.txt";
  Run([](Scripted<CCutSheetRpt>& d) { d.SendMessage(WM_COMMAND, CXGDialog::kMiddleKey, 0); });
  ASSERT_EQ(report.reports.size(), 1u);
  ASSERT_EQ(report.reports.back().size(), 2u);
  EXPECT_EQ(report.reports.back()[1][1], CString(L"2,5"));
}
