// The point collection beyond storing: labels over the map, a group read from LandXML, a
// transformation of named points and a table that cannot grow.

#include <sys/resource.h>

#include <csignal>

#include "app/jobdata/tests/JobDataFixture.h"
#include "platform/grid/GridCtrl.h"
#include "tools/base/LoadStr.h"

namespace jobdata_test {
namespace {

TEST_F(JobDataTest, LabelsGiveWayWhenPointsCrowdTheWindow) {
  tw::jobdata::SetAlphaNumericSetting(1);
  ASSERT_EQ(Collection().SetAutoFlush(0), 1);
  for (int i = 0; i < 201; ++i) ASSERT_EQ(Store(std::to_wstring(i + 1).c_str(), i % 20, i / 20, 5, L"EP"), 1);
  ASSERT_EQ(Collection().SetAutoFlush(1), 1);
  // 201 visible points: a 200 x 200 window leaves 199 square pixels each, too few.
  EXPECT_TRUE(Collection().ComputeLabels(-1, -1, 100, 100, 200.0 * 200.0, 1, 0, 0, 1, 1).empty());
  // Exactly 200 square pixels each is enough.
  EXPECT_EQ(Collection().ComputeLabels(-1, -1, 100, 100, 201.0 * 200.0, 1, 1, 1, 1, 1).size(), 201u);
  // Without the level of detail every point is labelled.
  EXPECT_EQ(Collection().ComputeLabels(-1, -1, 100, 100, 200.0 * 200.0, 1, 0, 0, 0, 1).size(), 201u);
  // The count goes on across calls until the caller starts it again.
  EXPECT_TRUE(Collection().ComputeLabels(-1, -1, 100, 100, 300.0 * 200.0, 1, 0, 0, 1, 0).empty());

  // A code equal to a placeholder is no label; a point outside the window gets none.
  CgPointLQ* p = points->NameLookup(L"1");
  p->setCode(CString(CLoadStr(22088)));
  auto labels = Collection().ComputeLabels(-0.5, -0.5, 0.5, 0.5, 1e6, 1, 1, 1, 1, 1);
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_EQ(labels[0].id, L"1");
  EXPECT_TRUE(labels[0].code.IsEmpty());
  EXPECT_FALSE(labels[0].elevation.IsEmpty());
  EXPECT_TRUE(Collection().ComputeLabels(-0.5, -0.5, 0.5, 0.5, 1e6, 0, 0, 0, 1, 1).empty());
}

// The window's points come from the easting index: they are the ones a walk over the name map
// finds, in its order, also after points were moved, renamed or deleted, and with more points
// than the index keeps in its recent run.
TEST_F(JobDataTest, TheWindowHoldsWhatAWalkOverTheJobFinds) {
  ASSERT_EQ(Collection().SetAutoFlush(0), 1);
  // Entered in an order unlike their eastings.
  for (int i = 0; i < 1500; ++i) {
    const int k = (i * 577) % 1500;
    ASSERT_EQ(Store(std::to_wstring(i + 1).c_str(), k / 40, k % 40, 5), 1);
  }
  ASSERT_EQ(Collection().SetAutoFlush(1), 1);
  ASSERT_EQ(Store(L"7", 3.5, 9.5, 5, L"", 1), 1);  // moved into a window
  ASSERT_EQ(Store(L"11", 30, 39, 5, L"", 1), 1);   // moved out of it
  ASSERT_EQ(points->RenamePoint(L"13", L"R13"), 1);
  points->DeletePoint(points->NameLookup(L"17"));
  ASSERT_EQ(Store(L"N1", 2, 2, 5), 1);  // entered last, west of the others
  const double windows[][4] = {{-1, -1, 10, 10}, {2, 2, 3, 3}, {5, 0, 5, 40}, {20, 35, -1, 12}, {100, 100, 200, 200}};
  for (const auto& w : windows) {
    std::vector<CgPointLQ*> expected, got;
    const double minX = std::min(w[0], w[2]), maxX = std::max(w[0], w[2]);
    const double minY = std::min(w[1], w[3]), maxY = std::max(w[1], w[3]);
    Collection().pointMap().ForEach([&](CgPointLQ* p) {
      const double e = p->getEasting(), n = p->getNorthing();
      if (e >= minX && e <= maxX && n >= minY && n <= maxY && p->IsVisible()) expected.push_back(p);
      return true;
    });
    Collection().PointsInWindow(w[0], w[1], w[2], w[3], got);
    EXPECT_EQ(got, expected) << w[0] << " " << w[1] << " " << w[2] << " " << w[3];
  }
}

TEST_F(JobDataTest, AGroupReadFromLandXmlTakesItsAttributesAndUnloads) {
  CgPointsLQ group(nullptr);
  const wchar_t* attrs[] = {L"name",     L"Control",    L"state", L"existing", L"DTMAttribute",
                            L"nonsense", L"zoneNumber", L"3",     nullptr};
  group.setLoadFlag(Object::kLoadCache | Object::kLoadNDC);
  group.ReadAttributes(attrs);
  EXPECT_EQ(group.getName(), L"Control");
  EXPECT_EQ(group.getState(), 3);
  EXPECT_FALSE(group.hasValue_DTMAttribute());
  EXPECT_EQ(group.getZoneNumber(), 3u);
  group.FinishLoad(L"");
  EXPECT_TRUE(group.isLoadedCache());
  EXPECT_TRUE(group.isLoadedNDC());
  group.CacheUnload();
  EXPECT_FALSE(group.isLoadedCache());
  EXPECT_FALSE(group.isLoadedNDC());
  EXPECT_EQ(group.getCount(), 0);
}

TEST_F(JobDataTest, TransformingNamedPointsRewritesTheirRecords) {
  class Shift : public tw::jobdata::TransformSeam {
   public:
    bool Transform(double& n, double& e, double& z) override {
      n += 10;
      e -= 5;
      (void)z;
      return true;
    }
  } shift;
  class Raw : public tw::jobdata::RawFileSeam {
   public:
    void WriteAdjustedPoint(const PNT& p) override { adjusted.push_back(p.name); }
    std::vector<std::wstring> adjusted;
  } raw;
  tw::jobdata::SetTransformSeam(&shift);
  tw::jobdata::SetRawFileSeam(&raw);
  ASSERT_EQ(Store(L"1", 100, 100, 1), 1);
  ASSERT_EQ(Store(L"2", 200, 200, 2), 1);
  EXPECT_EQ(points->TransformNamedPoints({L"2", L"9"}), 1);
  EXPECT_EQ(raw.adjusted, std::vector<std::wstring>{L"2"});
  ASSERT_FALSE(prompts.Messages().empty());
  EXPECT_EQ(prompts.Messages().back(), CString(CLoadStr(25103)));
  tw::jobdata::SetTransformSeam(nullptr);
  tw::jobdata::SetRawFileSeam(nullptr);
  Open();
  EXPECT_DOUBLE_EQ(points->NameLookup(L"2")->getNorthing(), 210);
  EXPECT_DOUBLE_EQ(points->NameLookup(L"2")->getEasting(), 195);
  EXPECT_DOUBLE_EQ(points->NameLookup(L"1")->getNorthing(), 100);
}

TEST_F(JobDataTest, TheSelectedGridRowsAreTransformedByName) {
  class Shift : public tw::jobdata::TransformSeam {
   public:
    bool Transform(double& n, double& e, double& z) override {
      // Large enough to move a point across the others in a browse sorted by northing.
      n += 1000;
      (void)e, (void)z;
      return true;
    }
  } shift;
  tw::jobdata::SetTransformSeam(&shift);
  for (int i = 1; i <= 5; ++i) ASSERT_EQ(Store(std::to_wstring(i).c_str(), i * 10.0, 0), 1);
  CCgPointDBLQ& table = Collection().Table();
  ASSERT_EQ(table.RelateCreate(), 1);
  ASSERT_EQ(table.RelateSort(3), 1);  // by NORTH ascending: rows 1..5 are points 1..5
  class Top : public CWnd {
   public:
    BOOL CreateTop() { return CreateEx(0, L"TwTest", L"grid", WS_POPUP, CRect(0, 0, 300, 200), nullptr, 0); }
  } parent;
  ASSERT_TRUE(parent.CreateTop());
  CGridCtrl grid;
  ASSERT_TRUE(grid.Create(CRect(0, 0, 300, 200), &parent, 1150));
  grid.SetVirtualMode(TRUE);
  grid.SetRowCount(6);
  grid.SetColumnCount(3);
  grid.SetItemState(1, 1, GVIS_SELECTED);
  grid.SetItemState(2, 1, GVIS_SELECTED);
  points->TransformSelectedPoints(&grid);
  grid.DestroyWindow();
  parent.DestroyWindow();
  tw::jobdata::SetTransformSeam(nullptr);
  // Point 1 moves past the others after the first change; point 2 is still the one changed.
  struct Case {
    const wchar_t* name;
    double north;
  } cases[] = {{L"1", 1010}, {L"2", 1020}, {L"3", 30}, {L"4", 40}, {L"5", 50}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(points->NameLookup(c.name)->getNorthing(), c.north) << c.north;
}

TEST_F(JobDataTest, AStoreThatTheDiskRefusesIsNotReportedAsStored) {
  ASSERT_EQ(Store(L"1", 1, 1), 1);
  // The table file may not grow: the next record cannot be written.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit limit = old;
  limit.rlim_cur = static_cast<rlim_t>(std::filesystem::file_size(Host("Job/Job.dbf")));
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  const int stored = Store(L"2", 2, 2);
  const int status = points->GetStatus();
  const bool inMap = points->NameLookup(L"2") != nullptr;
  setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_EQ(stored, 0);
  EXPECT_EQ(status, CSvPnts::kStatusNotWritten);
  EXPECT_FALSE(inMap);
  // The job goes on: the next store succeeds and the table holds what the map holds.
  ASSERT_EQ(Store(L"3", 3, 3), 1);
  Open();
  EXPECT_EQ(points->PointCount(), 2);
  EXPECT_EQ(points->NameLookup(L"2"), nullptr);
}

}  // namespace
}  // namespace jobdata_test
