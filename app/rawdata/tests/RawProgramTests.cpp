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
#include "app/shell/TotalStationServices.h"
#include "app/totalstation/T2.h"
#include "platform/grid/GridCtrl.h"
#include "tools/calc/DCalc.h"

namespace {

class RawProgram : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // The application outlives the test: its survey state and units are put back afterwards,
    // and the calculations' scale factor (the opened job's mode record sets it) is one again.
    state_ = *TestApp().GetState();
    const CSurveyUtility& u = TestApp().GetSurveyUtility();
    lengthUnit_ = u.m_nLengthUnit, angleUnit_ = u.m_nAngleUnit, directionFormat_ = u.m_nDirectionFormat;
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
    *TestApp().GetState() = state_;
    double one = 1.0;
    cogoCalc_setScaleFactor(&one);
    CSurveyUtility& u = TestApp().GetSurveyUtility();
    u.SetLengthUnit(lengthUnit_, 0);
    u.m_nAngleUnit = angleUnit_;
    u.SetDirectionFormat(directionFormat_, 0);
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

 private:
  TSC_STAT state_{};
  int lengthUnit_ = 0, angleUnit_ = 0, directionFormat_ = 0;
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

// The instrument the application holds, with a prism constant of its own.
class OwnedTotalStation : public CTotalStationServices {
 public:
  T2* TotalStation() override { return &t2; }
  T2 t2;
};

TEST_F(RawProgram, ThePpmNoteCarriesTheJobsPpmAndTheInstrumentsPrismConstant) {
  auto owned = std::make_unique<OwnedTotalStation>();
  T2& t2 = owned->t2;
  TestApp().SetTotalStationServices(std::move(owned));
  t2.SetPrismOffset(-0.0344, 1);
  t2.SetPrismOffset(0.0, 3);
  t2.SetTargetKind(1);
  TestApp().GetSurveyUtility().SetLengthUnit(1, 0);
  CLindquayDoc doc;
  ASSERT_TRUE(doc.CreateJob(L"\\Projects\\J4"));
  TestApp().OnJobOpened();
  TestApp().GetJobInfo()[5] = L"12.5";
  CTDSRaw* raw = TestApp().GetRawFile();
  ASSERT_EQ(raw->WritePpmNoteIfChanged(), 1);
  EXPECT_EQ(Lines("Projects/J4/J4.raw").back(), "--PPM=12.5,PrismConst=-0.0344");
  // The job's unit: the same constant in US feet; no PPM on the job page is none.
  TestApp().GetSurveyUtility().SetLengthUnit(4, 0);
  TestApp().GetJobInfo()[5] = L"";
  ASSERT_EQ(raw->WritePpmNoteIfChanged(), 1);
  EXPECT_EQ(Lines("Projects/J4/J4.raw").back(), "--PPM=0.0,PrismConst=-0.1129");
  // The reflectorless target's constant once the target changes.
  t2.SetTargetKind(3);
  ASSERT_EQ(raw->WritePpmNoteIfChanged(), 1);
  EXPECT_EQ(Lines("Projects/J4/J4.raw").back(), "--PPM=0.0,PrismConst=0.0000");
  doc.DeleteContents();
  TestApp().SetTotalStationServices(std::make_unique<CTotalStationServices>());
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
