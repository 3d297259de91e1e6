// The job's automap list as its feature-code list: the sample lists load with their columns
// mapped, refused and damaged lines are skipped, counted and kept, the list stays sorted with
// the default feature first, and Python's csv module reads what we save.

#include <fstream>
#include <sstream>

#include "app/rawdata/AutomapListDlg.h"
#include "app/rawdata/EdFcfDoc.h"
#include "app/rawdata/tests/FiguresFixture.h"
#include "testing/PeerTool.h"
#include "platform/grid/GridCtrl.h"
#include "testing/ScriptedDialog.h"
#include "tools/base/FeatureCodeFile.h"

namespace figures_test {
namespace {

class AutomapTest : public jobdata_test::JobDataTest {
 protected:
  void TearDown() override {
    doc.Close();
    JobDataTest::TearDown();
  }
  std::vector<std::string> Codes() {
    std::vector<std::string> out;
    for (FEATURE_CONTROL* f = fcf_getFirstFeat(); f; f = f->next) {
      std::wstring c = f->code;
      out.emplace_back(c.begin(), c.end());
    }
    return out;
  }
  CEdFcfDoc doc;
};

TEST_F(AutomapTest, TheSampleListsLoadWithTheirColumnsMapped) {
  for (const char* sample :
       {"/resources/sample/Projects/default.csv", "/resources/sample/Projects/Demo/Demo_automap.csv"}) {
    std::ifstream in(std::string(TW_SOURCE_DIR) + sample, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    Write("Job/Job_automap.csv", s.str());
    ASSERT_EQ(doc.OnOpenDocument(L"\\Job\\Job_automap.csv"), 1) << sample;
    EXPECT_EQ(Codes(), (std::vector<std::string>{"", "EP", "FH", "TREE"})) << sample;
    EXPECT_TRUE(doc.SkippedLines().empty());
    FEATURE_CONTROL* ep = fcf_findFeatNotDefault(L"EP");
    ASSERT_NE(ep, nullptr);
    EXPECT_EQ(CString(ep->desc), L"Edge of pavement");
    EXPECT_EQ(ep->connect, L'y');
    EXPECT_EQ(ep->smoothCurve, 0);  // LINES 1: straight lines
    EXPECT_EQ(CString(ep->lineLayer), L"EP");
    EXPECT_EQ(ep->color, 1);
    FEATURE_CONTROL* fh = fcf_findFeatNotDefault(L"FH");
    EXPECT_EQ(fh->connect, L'n');
    EXPECT_EQ(fh->color, 3);
    EXPECT_EQ(fh->pntColor, 3);
    EXPECT_EQ(fcf_findFeat(L"NOSUCH"), doc.DefaultFeature());
    EXPECT_EQ(doc.Header().str().back(), L'\n');
  }
}

TEST_F(AutomapTest, RefusedAndDamagedLinesAreSkippedCountedAndKeptOnSave) {
  const std::string longField(40, 'X');
  Write("Job/Job_automap.csv",
        "KEY,DESC TEXT\r\n"
        "W1,Wall,,,,,,,,,,1,WALLS,,5,,0,,,,7,1.25,2,1\r\n"  // connects, smooth, surface flag
        ",empty code\r\n"
        "\"A,B\",comma in the code\r\n"
        "\"Q\"\"\",quote in the code\r\n" +
            longField + ",code too long\r\n" +
            "BAD,broken number,,,,,,,,,,yes\r\n"
            "FEW,few columns\r\n" +
            std::string(5000, 'L') + "\r\n" +
            "12,numbered\r\n"
            "W1,second line for a code\r\n"
            "ZZ,symbol out of range,,,,,,,,,,,,,,,,,,,99\r\n"
            // A quote that never closes: its columns cannot be told apart (once padded for the
            // save, the line would read as another code).
            "\"UNCLOSED\r\n");
  ASSERT_EQ(doc.OnOpenDocument(L"\\Job\\Job_automap.csv"), 1);
  EXPECT_EQ(Codes(), (std::vector<std::string>{"", "12", "FEW", "W1", "ZZ"}));
  EXPECT_EQ(doc.SkippedLines().size(), 8u);
  FEATURE_CONTROL* w = fcf_findFeatNotDefault(L"w1");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->connect, L'y');
  EXPECT_EQ(w->smoothCurve, 1);
  EXPECT_EQ(w->surfaceFlag, 1);
  EXPECT_EQ(w->symbolIndex, 7);
  EXPECT_FLOAT_EQ(w->symbolSize, 1.25f);
  EXPECT_EQ(w->pntColor, 2);
  EXPECT_EQ(fcf_findFeatNotDefault(L"FEW")->connect, L'n');
  EXPECT_EQ(fcf_findFeatNotDefault(L"ZZ")->symbolIndex, 10);
  EXPECT_EQ(CString(fcf_findFeatNotDefault(L"12")->featNum), L"12");
  // New codes: sorted in, the default first; refused codes give no record.
  ASSERT_NE(doc.AddFeature(L"AB"), nullptr);
  ASSERT_NE(doc.AddFeature(L"3"), nullptr);
  EXPECT_EQ(doc.AddFeature(L"X,Y"), nullptr);
  EXPECT_EQ(doc.AddFeature(L""), nullptr);
  EXPECT_EQ(doc.AddFeature(L"AB"), fcf_findFeatNotDefault(L"AB"));
  EXPECT_EQ(Codes(), (std::vector<std::string>{"", "3", "12", "AB", "FEW", "W1", "ZZ"}));

  // Saved: every entry padded to 32 fields, the skipped lines as they were.
  ASSERT_TRUE(doc.Save(L"\\Job\\Job_automap.csv"));
  const std::string script =
      "import csv,sys\n"
      "rows=list(csv.reader(open(sys.argv[1],newline='',encoding='cp1252')))\n"
      "print(len(rows))\n"
      "print(min(len(r) for r in rows[1:5]))\n"
      "print(rows[1][0], rows[1][11], rows[1][23])\n"
      "print(sum(1 for r in rows if r and r[0]=='A,B'))\n";
  Write("check.py", script);
  const std::string out =
      tw::testing::RunTool("python3 '" + Host("check.py") + "' '" + Host("Job/Job_automap.csv") + "'");
  EXPECT_EQ(out, "13\n32\nW1 1 1\n1\n") << out;
  // Reading the saved list again gives the same features.
  const auto before = Codes();
  ASSERT_EQ(doc.OnOpenDocument(L"\\Job\\Job_automap.csv"), 1);
  EXPECT_EQ(Codes(), (std::vector<std::string>{"", "12", "FEW", "W1", "ZZ"}));
  EXPECT_EQ(doc.SkippedLines().size(), 8u);
  (void)before;
}

TEST_F(AutomapTest, TheAutomapListShowsEntriesAndAnswersTheChosenCode) {
  Write("Job/Job_automap.csv", "KEY\nEP,Edge of pavement\nFH,Fire hydrant\nTREE,Tree\n");
  ASSERT_EQ(doc.OnOpenDocument(L"\\Job\\Job_automap.csv"), 1);
  Scripted<CDlgAutomapList> dlg(doc);
  dlg.script = [](Scripted<CDlgAutomapList>& list) {
    EXPECT_EQ(list.GetHelpPage(), L"Automap_List.htm");
    EXPECT_EQ(list.CellText(2, 0), L"FH");
    EXPECT_EQ(list.CellText(2, 1), L"Fire hydrant");
    EXPECT_EQ(list.Grid()->GetFocusCell().row, 2);  // the given code is preselected
    list.Grid()->SetFocusCell(3, 0);
    list.OnOK();
  };
  EXPECT_EQ(dlg.DoModal(CString(L"FH")), 1);
  EXPECT_EQ(dlg.GetSelectedEntry(), L"TREE");
}

}  // namespace
}  // namespace figures_test
