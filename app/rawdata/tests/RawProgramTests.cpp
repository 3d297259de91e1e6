// The raw file in the program: opening a job replays its file and writes the job and mode
// records, the units page writes its mode record, the job points' records and the keyboard's
// comment and viewer actions reach the file, and the viewer lists it.

#include <gtest/gtest.h>

#include "app/rawdata/tests/FakeRawHost.h"
#include "app/rawdata/RawProgram.h"
#include "app/rawdata/RawToolbar.h"
#include "app/shell/JobSettingsPages.h"
#include "app/shell/KeyMapDlg.h"
#include "app/shell/LindquayDoc.h"
#include "testing/ScriptedDialog.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "platform/grid/GridCtrl.h"

namespace {

class RawProgram : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    TestApp().Settings() = ProgramSettings();
    TestApp().Settings().dataPath = L"\\Projects\\";
    TestApp().SetJobServices(std::make_unique<CRawJobServices>());
    auto owned = std::make_unique<CRawFileProgramServices>();
    services = owned.get();
    TestApp().SetRawFileServices(std::move(owned));
  }
  void TearDown() override {
    TestApp().SetRawFileServices(std::make_unique<CRawFileServices>());
    TestApp().SetJobServices(std::make_unique<CJobServices>());
    ShellTest::TearDown();
  }
  std::vector<std::string> Lines(const std::string& file) {
    std::vector<std::string> out;
    std::istringstream in(Read(file));
    std::string line;
    while (std::getline(in, line)) out.push_back(line);
    return out;
  }
  CRawFileProgramServices* services = nullptr;
};

TEST_F(RawProgram, OpeningAJobWritesTheProgramNoteJobAndModeRecords) {
  CSurveyUtility& u = TestApp().GetSurveyUtility();
  u.SetLengthUnit(4, 0);
  u.m_nAngleUnit = 12;
  u.SetDirectionFormat(2, 0);
  CLindquayDoc doc;
  ASSERT_TRUE(doc.CreateJob(L"\\Projects\\J1"));
  TestApp().GetState()->ScaleFactor = 0.9996;
  TestApp().OnJobOpened();
  ASSERT_NE(TestApp().GetRawFile(), nullptr);
  EXPECT_EQ(TestApp().GetRawFile()->GetFilePath(), L"\\Projects\\J1\\J1.raw");
  const std::vector<std::string> lines = Lines("Projects/J1/J1.raw");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "--Varnel Layout 2.1.3.4");
  EXPECT_EQ(lines[1].rfind("JB,NMJ1,DT", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2], "MO,AD2,UN2,SF0.999600,EC0,EO0.0,AU1");

  // The job points' records go to the same file.
  tw::jobdata::GetSeams().raw->WriteNote(L"from the points");
  EXPECT_EQ(Lines("Projects/J1/J1.raw").back(), "--from the points");
  // So does a point stored through them (a map tool's, the coordinate grid's).
  PNT stored;
  crds_initPnt(&stored);
  crds_copyText(stored.name, L"P7", 33);
  stored.N = 1000.0, stored.E = 500.0, stored.Z = 10.0;
  tw::jobdata::GetSeams().raw->WriteStorePoint(stored);
  EXPECT_EQ(Lines("Projects/J1/J1.raw").back().rfind("SP,PNP7,", 0), 0u) << Lines("Projects/J1/J1.raw").back();

  // The units page's OK on the open job writes the new units.
  Scripted<CPageSettingsMisc> page;
  page.script = [](Scripted<CPageSettingsMisc>& d) { d.SendMessage(WM_COMMAND, IDOK); };
  page.DoModal(0);
  EXPECT_EQ(Lines("Projects/J1/J1.raw").back().rfind("MO,", 0), 0u);
  doc.DeleteContents();
}

TEST_F(RawProgram, ReopeningAJobReplaysItsRawFileAndRecomputeStoresJobPoints) {
  CLindquayDoc doc;
  ASSERT_TRUE(doc.CreateJob(L"\\Projects\\J2"));
  CTDSRaw* raw = TestApp().GetRawFile();
  PNT p = tw::rawdata::testing::MakePnt(L"7", 100.0, 200.0, 3.0, L"EP, X");
  raw->WriteStorePoint(&p);
  doc.DeleteContents();

  CLindquayDoc reopened;
  ASSERT_TRUE(reopened.OnOpenDocument(L"\\Projects\\J2"));
  TestApp().OnJobOpened();
  EXPECT_EQ(raw->LastPointName(), L"7");
  ASSERT_EQ(raw->ProcessFile(3, L"", 1), 1);
  CgPoint* stored = TestApp().NameLookup(L"7");
  ASSERT_NE(stored, nullptr);
  PNT back;
  TestApp().GetPnt(stored, &back);
  EXPECT_DOUBLE_EQ(back.N, 100.0);
  EXPECT_EQ(CString(back.code), L"EP, X");
  reopened.DeleteContents();
}

TEST_F(RawProgram, TheViewerListsTheFileAndTheCommentKeyAddsANote) {
  CLindquayDoc doc;
  ASSERT_TRUE(doc.CreateJob(L"\\Projects\\J3"));
  TestApp().OnJobOpened();
  CRawToolbar& viewer = services->Editor();
  viewer.m_askComment = [](CString& text) {
    text = L"checked, 2 nails\nSP,PN9";
    return true;
  };
  TestApp().ShowRawFileEditor();
  ASSERT_NE(viewer.Grid(), nullptr);
  EXPECT_EQ(viewer.Grid()->GetRowCount(), 1 + 3);
  EXPECT_EQ(viewer.Grid()->GetItemText(2, 0).Left(5), L"JB,NM");

  // Keyboard actions 25 and 26: a comment, and the viewer.
  CKeyMapDlg* keys = TestApp().GetKeyMap();
  ASSERT_NE(keys, nullptr);
  EXPECT_EQ(keys->RunAction(25, 0, 3), 1);
  EXPECT_EQ(Lines("Projects/J3/J3.raw").back(), "--checked, 2 nails SP,PN9");
  EXPECT_EQ(viewer.Grid()->GetRowCount(), 1 + 4);
  EXPECT_EQ(viewer.Grid()->GetItemText(4, 0), L"--checked, 2 nails SP,PN9");
  viewer.HideModeless();
  EXPECT_EQ(keys->RunAction(26, 0, 3), 1);
  EXPECT_TRUE(viewer.IsWindowVisible());
  viewer.CloseModeless();
  doc.DeleteContents();
}

}  // namespace
