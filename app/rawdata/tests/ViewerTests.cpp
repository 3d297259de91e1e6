// The report viewer shows the cut sheet, quoted commas, a file that is not comma-separated and
// numbers with a chosen precision; a file too large is refused. The figure list lists the
// job's figures and answers the chosen one.

#include "app/rawdata/CSVViewerDlg.h"
#include "app/rawdata/FigureList.h"
#include "app/rawdata/TDSRaw.h"
#include "app/rawdata/tests/FakeRawHost.h"
#include "app/rawdata/tests/FiguresFixture.h"
#include "platform/grid/GridCtrl.h"
#include "testing/ScriptedDialog.h"

namespace figures_test {
namespace {

using tw::rawdata::testing::FakeRawHost;
using tw::rawdata::testing::MakePnt;

// JobDataTest supplies the job folder and the prompts; this alias adds nothing and gives the
// viewer tests their own suite name.
class ViewerTest : public jobdata_test::JobDataTest {};

TEST_F(ViewerTest, ShowsTheCutSheetWithItsHeaderAndPrecision) {
  Write("Job/Job.raw", "");
  FakeRawHost host;
  CTDSRaw raw{&host};
  raw.SetFilePath(L"\\Job\\Job.raw");
  TSC_STAT st;
  svstate_init(&st);
  st.Stake.DesignPoint = MakePnt(L"D1", 1000.0, 2000.0, 50.0, L"EDGE, LEFT");
  st.Stake.StakedPoint = MakePnt(L"s", 1000.012, 1999.995, 50.03);
  // The staked values lie slightly off the design ones, so a cell that took the wrong source would
  // show it: 1000.012 reads 1000.01 at two decimals, the design's 1000.0 reads 1000.00.
  st.Stake.StakedElevation = 50.03, st.Stake.DesignElevation = 50.0;
  raw.WriteOffsetDetails(&st, 2011);
  const PNT occ = MakePnt(L"1", 0, 0, 0);
  const PNT stored = MakePnt(L"S100", 1000.012, 1999.995, 50.03, L"EDGE, LEFT");
  raw.WriteStake(&occ, &stored, TSObservation{1, 90, 10, 1.5});
  // The viewer reads what this call writes, so a failure here has to stop the test.
  ASSERT_EQ(raw.ProcessFile(6, L"\\Job\\cut.csv", 1), 1);

  Scripted<CCSVViewerDlg> dlg;
  // A comma separator, one header row and two decimals; the header row is what GetFixedRowCount
  // reports below.
  dlg.SetFile(L"\\Job\\cut.csv", L',', 1, 2);
  // Set inside the script, because its expectations would pass unnoticed if the dialog never came
  // up to run it.
  bool shown = false;
  dlg.script = [&](Scripted<CCSVViewerDlg>& v) {
    shown = true;
    EXPECT_EQ(v.GetTitle(), L"Report: cut.csv");
    EXPECT_EQ(v.GetHelpPage(), L"Report_Viewer.htm");
    EXPECT_EQ(v.Grid()->GetFixedRowCount(), 1);
    EXPECT_EQ(v.CellText(0, 0), L"Point");
    EXPECT_EQ(v.CellText(1, 0), L"S100");
    EXPECT_EQ(v.CellText(1, 1), L"EDGE, LEFT");  // the quoted comma stays in its cell
    EXPECT_EQ(v.CellText(1, 3), L"1000.00");     // precision 2
    // 1000.0 - 1000.012 = -0.012, shown with two decimals.
    EXPECT_EQ(v.CellText(1, 9), L"-0.01");
    v.OnCancel();
  };
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_TRUE(shown);
}

TEST_F(ViewerTest, AFileThatIsNotCsvIsSplitAtCommasAndTooLargeIsRefused) {
  Write("Job/report.txt", "a,b;c,\"d,e\"\n1.23456,x\n");
  CCSVViewerDlg v;
  // A semicolon is asked for, yet the rows come back split at commas: "b;c" stays one cell and
  // "d,e" loses its quotes. Precision -1 leaves numbers as the file has them.
  v.SetFile(L"\\Job\\report.txt", L';', 0, -1);
  ASSERT_TRUE(v.Load());
  ASSERT_EQ(v.Rows().size(), 2u);
  EXPECT_EQ(v.Rows()[0], (std::vector<CString>{L"a", L"b;c", L"d,e"}));
  EXPECT_EQ(v.Rows()[1][0], L"1.23456");  // as stored
  EXPECT_EQ(CCSVViewerDlg::FormatCell(L"1.23456", 3), L"1.235");
  // Text that is not a number as a whole passes through unchanged.
  EXPECT_EQ(CCSVViewerDlg::FormatCell(L"12+50", 3), L"12+50");
  EXPECT_EQ(CCSVViewerDlg::FormatCell(L"1e308", 3), L"1e308");  // wider than the cell's text
  // One byte more than the limit is the smallest file that must be refused.
  Write("Job/big.csv", std::string(CCSVViewerDlg::kMaxBytes + 1, 'x'));
  CCSVViewerDlg big;
  big.SetFile(L"\\Job\\big.csv", L',', 1, -1);
  // Earlier prompts are dropped so that the count of one belongs to the refusal.
  prompts.Clear();
  EXPECT_EQ(big.DoModal(), IDCANCEL);
  ASSERT_EQ(prompts.Messages().size(), 1u);
  EXPECT_NE(prompts.Messages()[0].str().find(L"larger than 4 MB"), std::wstring::npos);
  CCSVViewerDlg missing;
  missing.SetFile(L"\\Job\\none.csv", L',', 1, -1);
  EXPECT_FALSE(missing.Load());
}

TEST_F(FiguresTest, TheFigureListAnswersTheChosenFigure) {
  figure_rec* a = Add(nullptr, 2332, L"1", 0, 0);
  Add(a, 2332, L"2", 10, 0);
  figure_rec* b = Add(nullptr, 2333, L"3", 0, 5);
  Add(b, 2333, L"4", 10, 5);
  figs->SetFigureOpen(a, 0);  // finished
  // The second figure becomes the current one, which the list must focus in row 2.
  figs->SetCurrentFigure(b->figNum);
  Scripted<CDlgFigureList> all(*figs, 0);
  all.script = [&](Scripted<CDlgFigureList>& dlg) {
    EXPECT_EQ(dlg.DataRowCount(), 2);
    EXPECT_EQ(dlg.GetHelpPage(), L"Figure_List.htm");
    EXPECT_EQ(dlg.CellText(1, 0), L"1");
    EXPECT_EQ(dlg.CellText(2, 1), L":2");
    EXPECT_EQ(dlg.CellText(2, 3), L"3");
    EXPECT_EQ(dlg.CellText(2, 4), L"4");
    EXPECT_EQ(dlg.Grid()->GetFocusCell().row, 2);  // the current figure
    // Moving the focus off the current figure shows that OK answers the focused row: a, not b.
    dlg.Grid()->SetFocusCell(1, 0);
    dlg.OnOK();
  };
  EXPECT_EQ(all.DoModal(), IDOK);
  EXPECT_EQ(all.Chosen(), a);
  // With 1 as second argument the finished figure a is left out, which leaves b.
  Scripted<CDlgFigureList> open(*figs, 1);
  open.script = [&](Scripted<CDlgFigureList>& dlg) {
    EXPECT_EQ(dlg.DataRowCount(), 1);  // only unfinished figures
    dlg.OnCancel();
  };
  EXPECT_EQ(open.DoModal(), IDCANCEL);
  EXPECT_EQ(open.Chosen(), nullptr);
}

}  // namespace
}  // namespace figures_test
