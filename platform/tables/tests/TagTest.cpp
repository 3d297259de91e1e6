// Tags: order, filters, uniqueness, seeks and skips, and the tag file.

#include <algorithm>
#include <map>
#include <random>

#include "platform/tables/tests/TableTestSupport.h"

namespace {

const FIELD4INFO kFields[] = {
    {"NAME", r4str, 8, 0},
    {"FIG", r4num, 6, 0},
    {"NODE", r4num, 6, 0},
    {nullptr, 0, 0, 0},
};

const TAG4INFO kTags[] = {
    {"NAME_TAG", "NAME", ".NOT. DELETED()", r4unique, 0},
    {"SEG_TAG", "STR(FIG,6,0) + STR(NODE,6,0)", ".NOT. DELETED()", 0, 0},
    {"BACK_TAG", "NAME", "", 0, 1},
    {nullptr, nullptr, nullptr, 0, 0},
};

// Right-aligned to the NAME width, as point names are kept.
std::string Padded(const std::string& name) { return std::string(8 - name.size(), ' ') + name; }

class TagTest : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    ASSERT_EQ(data_.create(code_, Path("t.dbf").c_str(), kFields, kTags), 0);
  }

  int Add(const std::string& name, int fig = 0, int node = 0) {
    if (int rc = data_.appendStart()) return rc;
    data_.blank();
    Field4(data_, "NAME").assign(Padded(name).c_str());
    Field4(data_, "FIG").assignLong(fig);
    Field4(data_, "NODE").assignLong(node);
    return data_.append();
  }

  // Names in the order of the selected tag, walking with skip(1).
  std::vector<std::string> Walk() {
    std::vector<std::string> out;
    for (int rc = data_.top(); rc == 0; rc = data_.skip(1)) {
      std::string s = Text(Field4(data_, "NAME"));
      out.push_back(s.substr(s.find_first_not_of(' ')));
    }
    EXPECT_TRUE(data_.eof());
    return out;
  }

  Data4 data_;
};

using Names = std::vector<std::string>;

TEST_F(TagTest, RightAlignedNamesSortByLengthThenText) {
  for (const char* n : {"A1", "10", "9", "100", "B"}) ASSERT_EQ(Add(n), 0);
  ASSERT_EQ(data_.select("NAME_TAG"), 0);
  EXPECT_EQ(Walk(), (Names{"9", "B", "10", "A1", "100"}));
  ASSERT_EQ(data_.select("back_tag"), 0);  // descending, tag names ignore letter case
  EXPECT_EQ(Walk(), (Names{"100", "A1", "10", "B", "9"}));
  data_.select();  // record order
  EXPECT_EQ(Walk(), (Names{"A1", "10", "9", "100", "B"}));
}

TEST_F(TagTest, AUniqueTagRefusesADuplicateAndKeepsTheTableAsItWas) {
  ASSERT_EQ(Add("7"), 0);
  EXPECT_EQ(Add("7"), r4unique);
  EXPECT_EQ(data_.recCount(), 1);

  // A change to an existing record that would duplicate a key is refused on flush; the
  // record on disk is untouched and refreshRecord brings the buffer back to it.
  ASSERT_EQ(Add("8"), 0);
  Field4(data_, "NAME").assign(Padded("7").c_str());
  EXPECT_EQ(data_.flush(), r4unique);
  ASSERT_EQ(data_.refreshRecord(), 0);
  EXPECT_EQ(Text(Field4(data_, "NAME")), Padded("8"));
  ASSERT_EQ(data_.select("NAME_TAG"), 0);
  EXPECT_EQ(Walk(), (Names{"7", "8"}));
}

TEST_F(TagTest, ReindexAnswers20WhenAUniqueTagMeetsADuplicate) {
  // A table written by another program may hold the same name twice.
  ASSERT_EQ(Add("5"), 0);
  ASSERT_EQ(Add("6"), 0);
  ASSERT_EQ(data_.close(), 0);
  // Put the duplicate in by the back door: the file as another writer leaves it.
  std::string b = Read("t.dbf");
  std::size_t rec2 = b.size() - 1 - (1 + 8 + 6 + 6);
  b.replace(rec2 + 1, 8, Padded("5"));
  Write("t.dbf", b);

  ASSERT_EQ(data_.open(code_, Path("t.dbf").c_str()), 0);
  EXPECT_EQ(data_.reindex(), r4unique);
  ASSERT_EQ(data_.select("NAME_TAG"), 0);
  EXPECT_EQ(Walk(), (Names{"5"}));  // the first of the two stays in the tag
  EXPECT_EQ(data_.recCount(), 2);   // nothing is lost from the table
}

TEST_F(TagTest, DeletedRecordsLeaveFilteredTagsButStayReachableByNumber) {
  for (const char* n : {"1", "2", "3"}) ASSERT_EQ(Add(n), 0);
  ASSERT_EQ(data_.select("NAME_TAG"), 0);
  ASSERT_EQ(data_.seek(Padded("2").c_str()), r4success);
  data_.deleteRec();
  ASSERT_EQ(data_.flush(), 0);
  EXPECT_EQ(Walk(), (Names{"1", "3"}));
  ASSERT_EQ(data_.go(2), 0);
  EXPECT_TRUE(data_.deleted());
  // Skipping from a record outside the tag reaches its neighbours in the tag.
  EXPECT_EQ(data_.skip(1), 0);
  EXPECT_EQ(data_.recNo(), 3);
  ASSERT_EQ(data_.go(2), 0);
  EXPECT_EQ(data_.skip(-1), 0);
  EXPECT_EQ(data_.recNo(), 1);
  ASSERT_EQ(data_.go(2), 0);
  data_.recall();
  ASSERT_EQ(data_.flush(), 0);
  EXPECT_EQ(Walk(), (Names{"1", "2", "3"}));
}

TEST_F(TagTest, SeeksFindExactPartialAndNextKeys) {
  ASSERT_EQ(Add("a", 12, 3), 0);
  ASSERT_EQ(Add("b", 12, 1), 0);
  ASSERT_EQ(Add("c", 2, 7), 0);
  ASSERT_EQ(Add("d", 12, 9), 0);
  ASSERT_EQ(data_.select("SEG_TAG"), 0);
  const std::string fig12 = "    12";
  // Partial: the first node of figure 12, then the others with seekNext, then no more.
  std::vector<long> nodes;
  for (int rc = data_.seek(fig12.c_str()); rc == r4success; rc = data_.seekNext(fig12.c_str()))
    nodes.push_back(Field4(data_, "NODE").getLong());
  EXPECT_EQ(nodes, (std::vector<long>{1, 3, 9}));
  EXPECT_TRUE(data_.eof());
  // Exact over the whole key, a key between entries, and beyond the last.
  EXPECT_EQ(data_.seek((fig12 + "     3").c_str()), r4success);
  EXPECT_EQ(Field4(data_, "NODE").getLong(), 3);
  EXPECT_EQ(data_.seek((fig12 + "     4").c_str()), r4after);
  EXPECT_EQ(Field4(data_, "NODE").getLong(), 9);
  EXPECT_EQ(data_.seek("    99"), r4eof);
  EXPECT_TRUE(data_.eof());
  // Without a tag there is nothing to seek on.
  data_.select();
  EXPECT_EQ(data_.seek("x"), e4tagName);
}

TEST_F(TagTest, SkipStopsAtBothEnds) {
  for (const char* n : {"1", "2", "3"}) ASSERT_EQ(Add(n), 0);
  ASSERT_EQ(data_.select("NAME_TAG"), 0);
  ASSERT_EQ(data_.top(), 0);
  EXPECT_EQ(data_.skip(2), 0);
  EXPECT_EQ(data_.recNo(), 3);
  EXPECT_EQ(data_.skip(1), r4eof);
  EXPECT_TRUE(data_.eof());
  EXPECT_EQ(data_.skip(-1), 0);  // from the end back onto the last record
  EXPECT_EQ(data_.recNo(), 3);
  EXPECT_EQ(data_.skip(-5), r4bof);
  EXPECT_TRUE(data_.bof());
  EXPECT_EQ(data_.recNo(), 1);
  EXPECT_EQ(data_.go(0), r4entry);
  EXPECT_EQ(data_.go(4), r4entry);
}

TEST_F(TagTest, TagsFollowRandomChangesExactly) {
  // A model of what NAME_TAG must hold, checked against the tag after many random changes
  // (enough to split and empty the tag's storage chunks many times).
  std::mt19937 rng(7);
  std::map<std::string, long> model;  // padded name -> record number
  ASSERT_EQ(data_.select("NAME_TAG"), 0);
  for (int i = 0; i < 6000; ++i) {
    std::string name = std::to_string(rng() % 3000);
    int op = static_cast<int>(rng() % 3);
    if (op == 0 || data_.recCount() == 0) {
      int rc = Add(name);
      if (model.count(Padded(name))) {
        EXPECT_EQ(rc, r4unique);
      } else {
        ASSERT_EQ(rc, 0);
        model[Padded(name)] = data_.recNo();
      }
    } else {
      long rec = 1 + static_cast<long>(rng() % data_.recCount());
      ASSERT_EQ(data_.go(rec), 0);
      std::string old = Field4(data_, "NAME").str();
      bool wasIn = !data_.deleted();
      if (op == 1) {
        if (wasIn) {
          data_.deleteRec();
          model.erase(old);
        } else if (!model.count(old)) {
          data_.recall();
          model[old] = rec;
        }
        ASSERT_EQ(data_.flush(), 0);
      } else {
        Field4(data_, "NAME").assign(Padded(name).c_str());
        int rc = data_.flush();
        if (!wasIn || Padded(name) == old || !model.count(Padded(name))) {
          ASSERT_EQ(rc, 0);
          if (wasIn) {
            model.erase(old);
            model[Padded(name)] = rec;
          }
        } else {
          EXPECT_EQ(rc, r4unique);
          ASSERT_EQ(data_.refreshRecord(), 0);
        }
      }
    }
  }
  std::vector<std::pair<std::string, long>> seen;
  for (int rc = data_.top(); rc == 0; rc = data_.skip(1)) seen.emplace_back(Field4(data_, "NAME").str(), data_.recNo());
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, long>>(model.begin(), model.end())));
  // Backwards gives the same in reverse.
  std::vector<std::pair<std::string, long>> back;
  for (int rc = data_.bottom(); rc == 0; rc = data_.skip(-1))
    back.emplace_back(Field4(data_, "NAME").str(), data_.recNo());
  std::reverse(back.begin(), back.end());
  EXPECT_EQ(back, seen);
  // And a fresh build from the file agrees with the kept-up tag.
  ASSERT_EQ(data_.reindex(), 0);
  std::vector<std::pair<std::string, long>> rebuilt;
  for (int rc = data_.top(); rc == 0; rc = data_.skip(1))
    rebuilt.emplace_back(Field4(data_, "NAME").str(), data_.recNo());
  EXPECT_EQ(rebuilt, seen);
}

TEST_F(TagTest, AScanInRecordOrderMeetsWhatAWalkMeetsAndTellsEachItsPlace) {
  for (const char* n : {"7", "3", "9", "1", "5", "2"}) ASSERT_EQ(Add(n), 0);
  ASSERT_EQ(data_.go(3), 0);  // "9" leaves NAME_TAG
  data_.deleteRec();
  ASSERT_EQ(data_.flush(), 0);
  struct Case {
    const char* tag;  // nullptr: record order
    long count;
  } cases[] = {{"NAME_TAG", 5}, {"BACK_TAG", 6}, {nullptr, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag ? c.tag : "no tag");
    if (c.tag) ASSERT_EQ(data_.select(c.tag), 0);
    else data_.select();
    const Names walked = Walk();
    EXPECT_EQ(data_.orderCount(), c.count);
    EXPECT_EQ(static_cast<long>(walked.size()), c.count);
    std::vector<long> recs;
    Names byPlace(walked.size());
    ASSERT_EQ(data_.scanOrder([&](long place) {
      recs.push_back(data_.recNo());
      std::string s = Text(Field4(data_, "NAME"));
      if (place >= 0 && place < static_cast<long>(byPlace.size())) byPlace[place] = s.substr(s.find_first_not_of(' '));
      return true;
    }),
              0);
    EXPECT_TRUE(std::is_sorted(recs.begin(), recs.end()));
    EXPECT_EQ(byPlace, walked);
    EXPECT_TRUE(data_.eof());
  }
  // A change left by the visitor is written (and its keys follow); false stops the scan.
  ASSERT_EQ(data_.select("NAME_TAG"), 0);
  int visited = 0;
  ASSERT_EQ(data_.scanOrder([&](long) {
    if (data_.recNo() == 1) Field4(data_, "NAME").assign(Padded("8").c_str());
    return ++visited < 2;
  }),
            0);
  EXPECT_EQ(visited, 2);
  EXPECT_FALSE(data_.eof());
  EXPECT_EQ(Walk(), (Names{"1", "2", "3", "5", "8"}));
}

TEST_F(TagTest, TagDefinitionsAreKeptBesideTheTable) {
  ASSERT_EQ(Add("2"), 0);
  ASSERT_EQ(Add("1"), 0);
  ASSERT_EQ(data_.close(), 0);
  ASSERT_TRUE(std::filesystem::exists(Path("t.tix")));

  ASSERT_EQ(data_.open(code_, Path("t.dbf").c_str()), 0);
  Tag4 tag(data_, "NAME_TAG");
  ASSERT_TRUE(tag.isValid());
  EXPECT_STREQ(tag.expr(), "NAME");
  EXPECT_STREQ(tag.filter(), ".NOT. DELETED()");
  EXPECT_EQ(tag.unique(), r4unique);
  data_.select(tag);
  EXPECT_EQ(Walk(), (Names{"1", "2"}));
  ASSERT_EQ(data_.close(), 0);

  // A damaged or foreign tag file is an error on opening the index, never a crash; the
  // table itself still opens and the index can be made again.
  for (const std::string& bad :
       {std::string("garbage"), std::string("TWTAGS 1\nTAG X\nEXPR NOFIELD\nEND\n"),
        std::string("TWTAGS 1\nTAG X\nEXPR NAME\n"), std::string("TWTAGS 1\nTAG X\nEXPR FOO(\nEND\n")}) {
    Write("t.tix", bad);
    ASSERT_EQ(data_.open(code_, Path("t.dbf").c_str()), 0);
    Index4 index;
    EXPECT_EQ(index.open(data_), e4index) << bad;
    EXPECT_FALSE(Tag4(data_, "NAME_TAG").isValid());
    ASSERT_EQ(index.create(data_, nullptr, kTags), 0);
    ASSERT_EQ(data_.select("NAME_TAG"), 0);
    EXPECT_EQ(Walk(), (Names{"1", "2"}));
    ASSERT_EQ(data_.close(), 0);
  }
}

TEST_F(TagTest, UnknownExpressionsAreRefusedWhenTheIndexIsCreated) {
  const TAG4INFO bad[] = {{"X", "SOUNDEX(NAME)", "", 0, 0}, {nullptr, nullptr, nullptr, 0, 0}};
  Index4 index;
  EXPECT_EQ(index.create(data_, Path("other").c_str(), bad), e4expr);
  EXPECT_NE(code_.errorText().find("SOUNDEX"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(Path("other.tix")));
}

}  // namespace
