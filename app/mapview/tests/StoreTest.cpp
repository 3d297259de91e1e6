// The double-precision store: doubles come back exactly, keys renumbered by the program still
// find their entries, and every flush and delete forgets what it removes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/mapview/DoublePrecision.h"
#include "platform/graphics/db/tests/GkFixture.h"

namespace {

class Store : public GkTest {
 protected:
  void SetUp() override {
    GkTest::SetUp();
    seg_ = HC_KCreate_Segment("/store");
  }
  HC_KEY seg_ = 0;
};

TEST_F(Store, RenumberedKeysFindTheItemsOwnEntry) {
  const HC_KEY kit = dp_insert_marker("/store", 5000000.123456789, 400000.987654321, 12.3456789);
  ASSERT_LT(kit, 0);
  EXPECT_EQ(dp_original_key(kit), kit);
  HC_Renumber_Key(kit, 77, "local");
  EXPECT_EQ(dp_original_key(77), kit);
  double x = 0, y = 0, z = 0;
  dp_show_marker(77, &x, &y, &z);
  EXPECT_EQ(x, 5000000.123456789);
  EXPECT_EQ(y, 400000.987654321);
  EXPECT_EQ(z, 12.3456789);
  // The item still answers to the program's number after the lookup.
  EXPECT_EQ(HC_KRenumber_Key(77, -1, "local"), kit);
  EXPECT_TRUE(Errors().empty());
}

TEST_F(Store, InkedPointsAreOneEntryInOrderAndUnknownKeysLeaveBuffersAlone) {
  HC_Open_Segment_By_Key(seg_);
  HC_Restart_Ink();
  HC_Close_Segment();
  HC_KEY key = 0;
  // Five points: more than an entry holds in place, so the values move to a block of their own.
  for (int i = 0; i < 5; ++i) key = dp_insert_ink("/store", 1e6 + i + 0.125, 2e6 - i, i * 0.5);
  EXPECT_EQ(dp_entry_count(key), 1);
  int n = 0;
  double pts[15] = {};
  dp_show_polyline(key, &n, pts);
  EXPECT_EQ(n, 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(pts[3 * i], 1e6 + i + 0.125) << i;
    EXPECT_EQ(pts[3 * i + 1], 2e6 - i) << i;
    EXPECT_EQ(pts[3 * i + 2], i * 0.5) << i;
  }

  // An item the store never saw: the kit's count, the caller's buffer untouched.
  const HPoint line[2] = {{0, 0, 0}, {1, 1, 0}};
  const HC_KEY plain = HC_QKInsert_Polyline("/store", 2, line);
  double untouched[6] = {7, 7, 7, 7, 7, 7};
  dp_show_polyline(plain, &n, untouched);
  EXPECT_EQ(n, 2);
  for (double v : untouched) EXPECT_EQ(v, 7);
  double mx = 9;
  dp_show_marker(plain, &mx, nullptr, nullptr);
  EXPECT_EQ(mx, 9);
}

TEST_F(Store, FlushAndDeleteForgetWholeTrees) {
  HC_KCreate_Segment("/store/a/b");
  const double p[6] = {1, 2, 3, 4, 5, 6};
  const HC_KEY deep = dp_insert_polyline("/store/a/b", 2, p);
  const HC_KEY top = dp_insert_polyline("/store", 2, p);
  const HC_KEY mark = dp_insert_marker("/store/a", 1, 1, 1);
  const long before = dp_total_entries();
  EXPECT_EQ(dp_entry_count(deep), 1);

  dp_flush_contents("/store/a", "geometry");  // the marker only
  EXPECT_EQ(dp_entry_count(mark), 0);
  EXPECT_EQ(dp_entry_count(deep), 1);

  dp_flush_contents("/store", "everything");  // the sub-segments too
  EXPECT_EQ(dp_entry_count(deep), 0);
  EXPECT_EQ(dp_entry_count(top), 0);
  EXPECT_EQ(dp_total_entries(), before - 3);

  const HC_KEY again = dp_insert_polyline("/store", 2, p);
  dp_delete_by_key(again);
  EXPECT_EQ(dp_entry_count(again), 0);

  HC_KCreate_Segment("/gone/x");
  const HC_KEY inGone = dp_insert_marker("/gone/x", 0, 0, 0);
  dp_delete_segment("/gone");
  EXPECT_EQ(dp_entry_count(inGone), 0);
  EXPECT_EQ(HC_QShow_Existence("/gone", "self"), 0);
  EXPECT_TRUE(Errors().empty());
}

TEST_F(Store, ADrawingTooBigToFreeInPlaceLeavesNothingBehind) {
  // Over the size whose memory is given back apart, across several of the key table's blocks
  // and in sub-segments; a neighbour outside the tree keeps its entry.
  const HC_KEY keep = dp_insert_marker("/store", 7, 8, 9);
  const long before = dp_total_entries();
  std::vector<HC_KEY> keys;
  for (int layer = 0; layer < 3; ++layer) {
    const std::string seg = "/drawing/layer" + std::to_string(layer);
    HC_KCreate_Segment(seg.c_str());
    for (int i = 0; i < 9000; ++i) keys.push_back(dp_insert_marker(seg.c_str(), i, layer, 0.5));
  }
  EXPECT_EQ(dp_total_entries(), before + 27000);
  HC_KEY tree[4] = {0, 0, 0, 0};
  EXPECT_EQ(HC_Show_Tree_Geometry_Keys("/drawing", tree, 4), 4);
  EXPECT_EQ(HC_Count_Tree_Geometry("/drawing"), 27000);
  dp_delete_segment("/drawing");
  EXPECT_EQ(dp_total_entries(), before);
  for (HC_KEY k : {keys.front(), keys[13000], keys.back()}) {
    EXPECT_EQ(dp_entry_count(k), 0);
    EXPECT_EQ(HC_Show_Existence_By_Key(k, "self"), 0);
  }
  double x = 0;
  dp_show_marker(keep, &x, nullptr, nullptr);
  EXPECT_EQ(x, 7);
  // Keys handed out later are found again.
  const HC_KEY next = dp_insert_marker("/store", 1.25, 0, 0);
  EXPECT_EQ(dp_entry_count(next), 1);
  EXPECT_TRUE(Errors().empty());
}

TEST_F(Store, ArcsKeepTheirThreePointsAndAMissingOneStaysEmpty) {
  const double a[3] = {0, 0, 0}, b[3] = {1, 1, 0}, c[3] = {2, 0, 0};
  const HC_KEY arc = dp_insert_circular_arc("/store", a, b, c);
  double m[3] = {};
  dp_show_circular_arc(arc, nullptr, m, nullptr);
  EXPECT_EQ(m[0], 1);
  EXPECT_EQ(m[1], 1);
  int counts[4];
  dp_entry_counts(arc, counts);
  EXPECT_EQ(counts[0], 3);
  EXPECT_EQ(counts[1], 3);
  EXPECT_EQ(counts[3], 0);
}

}  // namespace
