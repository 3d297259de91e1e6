// The map as the program installs it: the job's collection gets a segment that carries it,
// its points' markers land under their feature style in the local frame, and a pick of such a
// marker resolves to the collection when the collection has no point behind it.

#include <gtest/gtest.h>

#include "app/jobdata/CgPointsLQ.h"
#include "app/mapview/NDCModel.h"
#include "app/mapview/ProgramMap.h"
#include "app/mapview/tests/MapFixture.h"

namespace {

class ProgramMapTest : public MapTest {};

TEST_F(ProgramMapTest, JobMarkersGoUnderTheirCollectionInTheLocalFrame) {
  tw::mapview::ProgramMap map;
  map.Install();
  EXPECT_EQ(tw::jobdata::GetSeams().map, &map);
  CgPointsLQ points(nullptr);
  const long seg = map.CreateSegment(&points, L"Demo");
  ASSERT_NE(seg, 0);
  points.setNDCkey(seg);
  const long first = map.InsertMarker(&points, L"TREE", 512300.0, 6234500.0, 40.0);
  const long second = map.InsertMarker(&points, L"TREE", 512312.5, 6234525.0, 41.0);
  ASSERT_NE(first, 0);
  EXPECT_EQ(PathOf(seg), PathOf(map.Model()->GetModelKey()) + "/Demo");
  double x = 0, y = 0, z = 0;
  HC_Show_Marker(static_cast<HC_KEY>(second), &x, &y, &z);
  EXPECT_DOUBLE_EQ(x, 12.5);
  EXPECT_DOUBLE_EQ(y, 25.0);
  EXPECT_DOUBLE_EQ(z, 1.0);

  // The marker's owner resolves to the collection through the segment's user index.
  NDCView view(map.Model(), "?project", "msw", nullptr, nullptr);
  view.Init();
  EXPECT_EQ(view.GetObjectByKey(static_cast<HC_KEY>(first)), &points);

  map.DeleteMarker(first);
  EXPECT_EQ(HC_Show_Existence_By_Key(static_cast<HC_KEY>(first), "self"), 0);
  map.DeleteSegment(seg);
  EXPECT_EQ(HC_Show_Existence_By_Key(static_cast<HC_KEY>(second), "self"), 0);
  EXPECT_TRUE(tw::mapview::KitErrorTrace().empty());
}

}  // namespace
