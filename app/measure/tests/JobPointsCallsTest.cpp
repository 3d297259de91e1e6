// The job's points as measuring reaches them, on a real job of the application in a temporary
// folder: nothing without a job, a store that reaches the points table on disk with its role,
// surface attribute and line command (read back by GDAL), the program's point-name settings,
// and the real store dialog answered as a surveyor would.

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/jobdata/CgPointLQ.h"
#include "app/jobdata/DlgEditPnts.h"
#include "app/jobdata/JobData.h"
#include "app/jobdata/JobDataServices.h"
#include "app/measure/JobPointsCalls.h"
#include "app/measure/tests/MainFrameHarness.h"
#include "app/shell/LindquayDoc.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "testing/PeerTool.h"
#include "testing/Require.h"
#include "testing/ScriptedDialog.h"
#include "tools/model/CgPoint.h"

namespace {

namespace points = tw::measure::points;

PNT Record(const wchar_t* name, double n, double e, double z) {
  PNT p;
  crds_initPnt(&p);
  crds_copyText(p.name, name, 33);
  p.N = n, p.E = e, p.Z = z;
  return p;
}

class JobPointsCallsTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    saved_ = TestApp().Settings();
    TestApp().Settings() = ProgramSettings();
    TestApp().Settings().dataPath = L"\\Projects\\";
    tw::jobdata::SetAlphaNumericSetting(0);
  }
  void TearDown() override {
    if (doc_) doc_->DeleteContents();
    doc_.reset();
    tw::jobdata::SetCurrentPointAccess(nullptr);
    TestApp().SetJobServices(std::make_unique<CJobServices>());
    tw::jobdata::SetAlphaNumericSetting(-1);
    TestApp().Settings() = saved_;
    ShellTest::TearDown();
  }
  // A new job "J1" opened as the shell opens one.
  void OpenJob() {
    auto owned = std::make_unique<CJobDataServices>();
    services_ = owned.get();
    TestApp().SetJobServices(std::move(owned));
    doc_ = std::make_unique<CLindquayDoc>();
    ASSERT_TRUE(doc_->CreateJob(L"\\Projects\\J1"));
    TestApp().OnJobOpened();
    tw::jobdata::SetCurrentPointAccess(&services_->Points());
    ASSERT_EQ(points::IsOpen(), 1);
  }
  std::vector<CString> Names() {
    std::vector<CString> out;
    points::ForEachPoint([&](CgPoint* p) { out.push_back(p->getName()); });
    return out;
  }

  ProgramSettings saved_;
  CJobDataServices* services_ = nullptr;
  std::unique_ptr<CLindquayDoc> doc_;
};

TEST_F(JobPointsCallsTest, WithoutAJobNothingIsFoundOrStored) {
  EXPECT_EQ(points::IsOpen(), 0);
  EXPECT_EQ(points::PointCount(), 0);
  EXPECT_EQ(points::Lookup(L"1"), nullptr);
  EXPECT_EQ(points::NameExists(L"1"), 0);
  PNT p = Record(L"1", 100, 200, 10);
  EXPECT_EQ(points::StorePoint(&p, 1, 1, 1, 12, 0, 0, 0, 1), 0);
  EXPECT_EQ(points::StoredPoint(p), nullptr);
  EXPECT_TRUE(Names().empty());
  PNT out = Record(L"X", 1, 2, 3);
  points::GetPnt(nullptr, &out);  // no point: a fresh record
  EXPECT_EQ(out.name[0], L'\0');
  EXPECT_NE(out.N, 1.0);
}

// A measured shot stored through the calls is the job's point at once and a record of the
// points table on disk with the role, surface attribute and line geometry it was stored with.
TEST_F(JobPointsCallsTest, AStoredShotIsTheJobsPointAndARecordOfThePointsTable) {
  OpenJob();
  PNT a = Record(L"7", 1000.5, 2000.25, 55.125);
  crds_copyText(a.code, L"EP", 66);
  ASSERT_EQ(points::StorePoint(&a, 1, 1, 1, 12, 0, 0, 2334, 1), 1);
  PNT b = Record(L"8", 1010.0, 2010.0, 56.0);
  ASSERT_EQ(points::StorePoint(&b, 1, 1, 4, 0, 0, 0, 0, 1), 1);

  EXPECT_EQ(points::PointCount(), 2);
  EXPECT_EQ(points::NameExists(L"7"), 1);
  EXPECT_EQ(points::NameExists(L"9"), 0);
  CgPoint* seven = points::Lookup(L"7");
  ASSERT_NE(seven, nullptr);
  EXPECT_EQ(points::StoredPoint(a), seven);
  EXPECT_EQ(points::Lookup(CString()), nullptr);
  EXPECT_EQ(Names(), (std::vector<CString>{L"7", L"8"}));
  PNT back;
  points::GetPnt(seven, &back);
  EXPECT_EQ(CString(back.name), L"7");
  EXPECT_DOUBLE_EQ(back.N, 1000.5);
  EXPECT_DOUBLE_EQ(back.E, 2000.25);
  EXPECT_DOUBLE_EQ(back.Z, 55.125);

  // A point of that name is kept unless the store may overwrite it.
  PNT again = Record(L"7", 1.0, 2.0, 3.0);
  EXPECT_EQ(points::StorePoint(&again, 0, 1, 1, 12, 0, 0, 0, 1), 0);
  points::GetPnt(points::Lookup(L"7"), &back);
  EXPECT_DOUBLE_EQ(back.N, 1000.5);

  TW_REQUIRE_TOOL("ogrinfo", "gdal-bin");
  const std::string out = tw::testing::RunTool("ogrinfo -ro -al -q '" + Host("Projects/J1/J1.dbf") + "'");
  for (const char* line :
       {"NAME (String) = 7\n", "NORTH (Real) = 1000.500000\n", "EAST (Real) = 2000.250000\n",
        "ELEVATION (Real) = 55.125000\n", "CODE (String) = EP\n", "ROLE (Integer) = 1\n", "DTMATTRIB (Integer) = 12\n",
        "PNTGEO (Integer) = 2\n", "NAME (String) = 8\n", "ROLE (Integer) = 4\n", "PNTGEO (Integer) = 1\n"})
    EXPECT_NE(out.find(line), std::string::npos) << line << out;
}

TEST_F(JobPointsCallsTest, ThePointNameSettingsAreTheProgramsOwn) {
  struct Case {
    int alnum, lo, hi;
    int wantAlnum, wantLo, wantHi;
  };
  for (const Case& c : {Case{0, 1, 999999, 0, 1, 999999}, Case{1, 100, 500, 1, 100, 500}, Case{0, 0, 20, 0, 1, 20},
                        Case{0, -5, 20, 0, 1, 20}}) {
    TestApp().Settings().alphaNumericIds = c.alnum;
    TestApp().Settings().pointIdRangeMin = c.lo;
    TestApp().Settings().pointIdRangeMax = c.hi;
    EXPECT_EQ(points::AlphaNumericIds(), c.wantAlnum) << c.lo;
    EXPECT_EQ(points::PointIdRangeMin(), c.wantLo) << c.lo;
    EXPECT_EQ(points::PointIdRangeMax(), c.wantHi) << c.lo;
  }
}

// The store dialog comes up on the record: its store key stores the point in the job (always
// as a side shot), its cancel key stores nothing.
TEST_F(JobPointsCallsTest, TheStoreDialogStoresOnItsStoreKeyAndNothingOnCancel) {
  OpenJob();
  MainFrameHarness frame;
  ASSERT_TRUE(frame.Start());
  constexpr UINT_PTR kStepTimer = 0x7A11;
  std::vector<CString> shown;
  std::deque<std::function<void(CDlgEditPnts&)>> steps = {[&](CDlgEditPnts& dlg) {
                                                            CString name;
                                                            dlg.GetDlgItemText(CDlgEditPnts::kName, name);
                                                            shown.push_back(name);
                                                            dlg.OnOK();
                                                          },
                                                          [&](CDlgEditPnts& dlg) {
                                                            CString name;
                                                            dlg.GetDlgItemText(CDlgEditPnts::kName, name);
                                                            shown.push_back(name);
                                                            dlg.EndDialog(IDCANCEL);
                                                          }};
  ScreenSteps<CDlgEditPnts>::steps = &steps;
  frame->SetTimer(kStepTimer, 5, ScreenSteps<CDlgEditPnts>::Answer);

  PNT a = Record(L"21", 500.0, 600.0, 70.0);
  int traverse = 5;
  EXPECT_EQ(points::StoreWithDialog(&a, CDlgEditPnts::kRoleMeasured | CDlgEditPnts::kKeepNameCode, nullptr, CString(),
                                    &traverse),
            1);
  EXPECT_EQ(traverse, 0);
  CgPoint* stored = points::StoredPoint(a);
  ASSERT_NE(stored, nullptr);
  EXPECT_DOUBLE_EQ(stored->getNorthing(), 500.0);
  EXPECT_EQ(dynamic_cast<CgPointLQ*>(stored)->getRole(), 1);

  PNT b = Record(L"22", 510.0, 610.0, 71.0);
  traverse = 5;
  EXPECT_EQ(points::StoreWithDialog(&b, CDlgEditPnts::kRoleMeasured | CDlgEditPnts::kKeepNameCode, nullptr, CString(),
                                    &traverse),
            0);
  EXPECT_EQ(traverse, 0);
  EXPECT_EQ(points::NameExists(L"22"), 0);
  EXPECT_EQ(points::PointCount(), 1);

  frame->KillTimer(kStepTimer);
  ScreenSteps<CDlgEditPnts>::steps = nullptr;
  EXPECT_TRUE(steps.empty());
  EXPECT_EQ(shown, (std::vector<CString>{L"21", L"22"}));
  frame.Stop();
}

}  // namespace
