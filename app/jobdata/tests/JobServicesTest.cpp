// The shell opens, uses and closes a job through the job data's services: the points table is
// made with the job, points are found by the library's look-ups and by point references, and
// closing and reopening the job gives the same points.

#include "app/jobdata/JobDataServices.h"
#include "app/jobdata/tests/JobDataFixture.h"
#include "app/shell/LindquayDoc.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "tools/model/ModelHost.h"

namespace jobdata_test {
namespace {

class JobServicesTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    auto owned = std::make_unique<CJobDataServices>();
    services = owned.get();
    TestApp().SetJobServices(std::move(owned));
    prompts.otherwise = 1;
    prompts.Start();
    tw::jobdata::SetAlphaNumericSetting(0);
    TestApp().Settings() = ProgramSettings();
    TestApp().Settings().dataPath = L"\\Projects\\";
  }
  void TearDown() override {
    TestApp().SetJobServices(std::make_unique<CJobServices>());
    prompts.Stop();
    tw::jobdata::SetAlphaNumericSetting(-1);
    ShellTest::TearDown();
  }
  CJobDataServices* services = nullptr;
  tw::testing::PromptKeys prompts;
};

TEST_F(JobServicesTest, AJobOpensStoresFindsClosesAndReopensThroughTheShell) {
  CLindquayDoc doc;
  ASSERT_TRUE(doc.CreateJob(L"\\Projects\\J1"));
  TestApp().OnJobOpened();
  EXPECT_TRUE(Exists("Projects/J1/J1.dbf"));
  ASSERT_EQ(TestApp().GetPointsBase(), static_cast<CSvPnts_LQBase*>(&services->Points()));
  CSvPnts& points = services->Points();
  ASSERT_NE(points.GetPoints(), nullptr);
  EXPECT_EQ(points.GetPoints(), tw::jobdata::theJobPoints());
  EXPECT_EQ(points.GetPoints()->getName(), L"J1");
  for (int i = 1; i <= 3; ++i) {
    PNT p = JobDataTest::Pnt(std::to_wstring(i).c_str(), 100.0 * i, 50.0 * i, 10.0 * i, L"EP");
    ASSERT_EQ(points.StorePoint(&p, 1, 1, 0, 0, 0, 0, 0, 1), 1);
  }

  // The library's look-ups and point references follow the collection.
  PNT record;
  crds_initPnt(&record);
  wcscpy(record.name, L"2");
  ASSERT_EQ(TestApp().crds_readPnt(&record), 1);
  EXPECT_DOUBLE_EQ(record.N, 200.0);
  long id = 0;
  EXPECT_EQ(TestApp().crds_IsPntInUse(L"3", &id), 0);
  EXPECT_EQ(TestApp().crds_IsPntInUse(L"4", &id), 1);
  EXPECT_EQ(tw::model::GetModelHost().LxDoc_ResolvePntRefBase(L"1"), points.NameLookup(L"1"));
  EXPECT_EQ(TestApp().LxDoc_ResolvePntRefBase(L"1"), points.NameLookup(L"1"));

  doc.DeleteContents();
  EXPECT_EQ(points.GetPoints(), nullptr);
  EXPECT_EQ(TestApp().NameLookup(L"1"), nullptr);

  CLindquayDoc reopened;
  ASSERT_TRUE(reopened.OnOpenDocument(L"\\Projects\\J1"));
  EXPECT_EQ(points.PointCount(), 3);
  EXPECT_DOUBLE_EQ(TestApp().NameLookup(L"3")->getElevation(), 30.0);
  EXPECT_TRUE(points.UndoName(0).IsEmpty());  // a job opens with an empty undo list
  reopened.DeleteContents();
}

TEST_F(JobServicesTest, TheMapLabelsFontIsTheApplications) {
  EXPECT_EQ(TestApp().GetMapFontName(), L"tahoma.ttf");
  EXPECT_EQ(TestApp().GetMapFontHeight(), 13);
}

}  // namespace
}  // namespace jobdata_test
