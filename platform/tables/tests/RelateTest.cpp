// Browsing a table through a relation set: tag order, sort expressions, queries, rows.

#include <map>
#include <string>

#include "platform/tables/tests/TableTestSupport.h"

namespace {

const FIELD4INFO kFields[] = {
    {"NAME", r4str, 4, 0},
    {"NORTH", r4num, 10, 3},
    {nullptr, 0, 0, 0},
};
const TAG4INFO kTags[] = {
    {"NAME_TAG", "NAME", ".NOT. DELETED()", r4unique, 0},
    {nullptr, nullptr, nullptr, 0, 0},
};

class RelateTest : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    ASSERT_EQ(data_.create(code_, Path("r.dbf").c_str(), kFields, kTags), 0);
    data_.alias("Alias");
    struct {
      const char* name;
      const char* north;
    } rows[] = {{"   3", "  -5.000"}, {"   1", "  12.500"}, {"   4", ""}, {"   2", "   0.000"}, {"   5", " 100.000"}};
    for (auto& r : rows) {
      ASSERT_EQ(data_.appendStart(), 0);
      data_.blank();
      Field4(data_, "NAME").assign(r.name);
      Field4(data_, "NORTH").assign(r.north);
      ASSERT_EQ(data_.append(), 0);
    }
    ASSERT_EQ(data_.select("NAME_TAG"), 0);
    ASSERT_EQ(rel_.init(data_), 0);
    ASSERT_EQ(rel_.skipEnable(1), 0);
  }

  std::string Rows() {
    std::string out;
    for (int rc = rel_.top(); rc == 0; rc = rel_.skip(1)) out += Text(Field4(data_, "NAME")).back();
    return out;
  }

  Data4 data_;
  Relate4set rel_;
};

TEST_F(RelateTest, FollowsTheSelectedTagOrASortExpression) {
  EXPECT_EQ(Rows(), "12345");
  ASSERT_EQ(rel_.sortSet("DESCEND(Alias->NAME)"), 0);
  EXPECT_EQ(Rows(), "54321");
  // Numbers sort as numbers; the blank northing comes first.
  ASSERT_EQ(rel_.sortSet("ASCEND(Alias->NORTH)"), 0);
  EXPECT_EQ(Rows(), "43215");
  ASSERT_EQ(rel_.sortSet("DESCEND(Alias->NORTH)"), 0);
  EXPECT_EQ(Rows(), "51234");
  ASSERT_EQ(rel_.querySet("NORTH > 0"), 0);
  EXPECT_EQ(Rows(), "51");
  ASSERT_EQ(rel_.querySet(nullptr), 0);
  ASSERT_EQ(rel_.sortSet(nullptr), 0);
  EXPECT_EQ(Rows(), "12345");
  EXPECT_EQ(rel_.sortSet("ASCEND(Other->NORTH)"), e4expr);
}

TEST_F(RelateTest, RowsMoveForwardAndBackAndPositionTheTable) {
  ASSERT_EQ(rel_.top(), 0);
  EXPECT_EQ(rel_.skip(3), 0);
  EXPECT_EQ(rel_.row(), 4);
  EXPECT_EQ(Text(Field4(data_, "NAME")), "   4");
  EXPECT_EQ(rel_.skip(-2), 0);
  EXPECT_EQ(Text(Field4(data_, "NAME")), "   2");
  EXPECT_EQ(rel_.skip(10), r4eof);
  EXPECT_TRUE(rel_.eof());
  EXPECT_EQ(rel_.skip(-1), 0);
  EXPECT_EQ(rel_.row(), 5);
  EXPECT_EQ(rel_.skip(-9), r4bof);
  EXPECT_EQ(rel_.row(), 1);
  ASSERT_EQ(rel_.skipEnable(0), 0);
  EXPECT_EQ(rel_.skip(-1), e4relate);
}

TEST_F(RelateTest, ARowListIsTakenAgainAtTheTopAfterADeletion) {
  ASSERT_EQ(rel_.top(), 0);
  ASSERT_EQ(rel_.skip(1), 0);
  data_.deleteRec();  // "2"
  ASSERT_EQ(data_.flush(), 0);
  EXPECT_EQ(Rows(), "1345");
  EXPECT_EQ(rel_.rowCount(), 4);
  Relate4iterator it(rel_);
  ASSERT_TRUE(it.isValid());
  EXPECT_STREQ(it.data().alias(), "Alias");
  EXPECT_FALSE(it.next());
}

// The row that shows a record, asked with the table on that record: the row a walk of the
// browse reaches it at, in the tag's order, a sort's and a query's (0 for a record left out);
// after the table changed, the rows taken again. The browse stays on its row.
TEST_F(RelateTest, TheRowOfTheCurrentRecordIsTheRowTheBrowseShowsItAt) {
  // What a walk shows: each record's row, by name.
  auto walk = [&] {
    std::map<char, long> rows;
    for (int rc = rel_.top(); rc == 0; rc = rel_.skip(1)) rows[Text(Field4(data_, "NAME")).back()] = rel_.row();
    return rows;
  };
  const struct {
    const char* sort;
    const char* query;
  } orders[] = {
      {nullptr, nullptr}, {"DESCEND(Alias->NAME)", nullptr}, {"ASCEND(Alias->NORTH)", nullptr}, {nullptr, "NORTH > 0"}};
  for (const auto& o : orders) {
    SCOPED_TRACE(o.sort ? o.sort : o.query ? o.query : "tag");
    ASSERT_EQ(rel_.sortSet(o.sort), 0);
    ASSERT_EQ(rel_.querySet(o.query), 0);
    ASSERT_EQ(rel_.top(), 0);
    ASSERT_EQ(rel_.skip(1), 0);
    for (int changed = 0; changed < 2; ++changed) {
      // Asked first (after a change the rows are taken again then), walked after.
      std::map<char, long> asked;
      for (char name = '1'; name <= '6'; ++name) {
        const std::string key = std::string("   ") + name;
        asked[name] = data_.seek(key.c_str()) == r4success ? rel_.rowOfCurrent() : 0;
      }
      EXPECT_EQ(rel_.row(), 2);
      const std::map<char, long> rows = walk();
      for (char name = '1'; name <= '6'; ++name) {
        const auto it = rows.find(name);
        EXPECT_EQ(asked[name], it == rows.end() ? 0 : it->second) << name;
      }
      ASSERT_EQ(rel_.top(), 0);
      ASSERT_EQ(rel_.skip(1), 0);
      // A new record and a deleted one: the next round's rows are taken again.
      if (changed == 0) {
        ASSERT_EQ(data_.appendStart(), 0);
        data_.blank();
        Field4(data_, "NAME").assign("   6");
        Field4(data_, "NORTH").assign("  50.000");
        ASSERT_EQ(data_.append(), 0);
        ASSERT_EQ(data_.seek("   2"), r4success);
        data_.deleteRec();
        ASSERT_EQ(data_.flush(), 0);
      } else {
        ASSERT_EQ(data_.go(4), 0);  // "2", out of the tag while deleted
        data_.recall();
        ASSERT_EQ(data_.seek("   6"), r4success);
        data_.deleteRec();
        ASSERT_EQ(data_.flush(), 0);
      }
    }
  }
}

}  // namespace
