/*
 * Checks how point names step up and down, how they are ordered, and how a list text becomes
 * ranges that names and point ids are tested against. The plain tests work on a CPntNames of their
 * own. The list tests go through the parse functions, whose lists outlive a single call, so their
 * fixture starts and ends with none. It also installs hooks that turn ids into names and answer
 * range tests with the same ordering rules.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "tools/base/PntNameList.h"
#include "tools/base/PntNames.h"
#include "tools/calc/CalcHooks.h"

namespace {

std::string Narrow(const CString& s) { return s.ToUtf8(); }

// The application's point rules as the job's point-access object answers them: its own
// CPntNames of the default length, and point ids 1 to 3 named P1 to P3.
class JobPointHooks : public CalcAppHooks {
 public:
  // An id outside 1 to 3 returns false and leaves the name untouched, which is how id 77 stands
  // for no point.
  bool PointIdName(long id, CString& name) override {
    if (id < 1 || id > 3) return false;
    name.Format(L"P%ld", id);
    return true;
  }
  int NameIsInList(const wchar_t* name, const wchar_t* first, const wchar_t* last) override {
    return names.IsInList(name, first, last);
  }
  CPntNames names;
};

class PntNameLists : public ::testing::Test {
 protected:
  void SetUp() override {
    calc_setAppHooks(&hooks_);
    parse_freeMem();
  }
  void TearDown() override {
    // The lists go first, while the hooks are still installed; then the library lets go of hooks_,
    // which dies with the fixture.
    parse_freeMem();
    calc_setAppHooks(nullptr);
  }
  JobPointHooks hooks_;
};

}  // namespace

TEST(PntNames, IncrementKeepsTheWidthOfTheNumberAndNeverOverflows) {
  // Leading zeros are used up before the name grows: A099 becomes A100, A0999 becomes A1000. The
  // 20 nines exceed a 64-bit integer, and the hyphen in STN-12 is text, not a minus sign.
  const std::pair<const wchar_t*, const wchar_t*> cases[] = {
      {L"A9", L"A10"},
      {L"A", L"A1"},
      {L"9", L"10"},
      {L"", L"1"},
      {L"A99", L"A100"},
      {L"7B", L"7B1"},
      {L"A009", L"A010"},
      {L"A099", L"A100"},
      {L"A0999", L"A1000"},
      {L"0000", L"0001"},
      {L"2147483647", L"2147483648"},
      {L"P99999999999999999999", L"P100000000000000000000"},
      {L"STN-12", L"STN-13"},
  };
  CPntNames names;
  for (const auto& [before, after] : cases) {
    CString name(before);
    names.IncrementName(name);
    EXPECT_EQ(Narrow(name), Narrow(after)) << "from " << Narrow(before);
  }
}

TEST(PntNames, DecrementStepsBackToThePreviousName) {
  // A leading zero keeps the width, so A010 gives A009, while A100 has none and shrinks to A99. A1
  // loses its number altogether, and a name without digits becomes empty.
  const std::pair<const wchar_t*, const wchar_t*> cases[] = {
      {L"A10", L"A9"},
      {L"A1", L"A"},
      {L"A0", L"A-1"},
      {L"B", L""},
      {L"", L""},
      {L"1", L""},
      {L"A010", L"A009"},
      {L"A100", L"A99"},
      {L"0100", L"0099"},
      {L"2147483648", L"2147483647"},
      {L"P100000000000000000000", L"P99999999999999999999"},
  };
  CPntNames names;
  for (const auto& [before, after] : cases) {
    CString name(before);
    names.DecrementName(name);
    EXPECT_EQ(Narrow(name), Narrow(after)) << "from " << Narrow(before);
  }
  // Each step forward can be taken back.
  CString name(L"A0098");
  // The steps cross a carry both ways: A0098, A0099, A0100, then back through A0099.
  names.IncrementName(name);
  names.IncrementName(name);
  names.DecrementName(name);
  names.DecrementName(name);
  EXPECT_EQ(Narrow(name), "A0098");
}

TEST(PntNames, NamesOrderByLengthThenCharacters) {
  CPntNames names;
  EXPECT_LT(names.CompareNames(L"9", L"10"), 0);
  EXPECT_LT(names.CompareNames(L"10", L"A1"), 0);
  EXPECT_LT(names.CompareNames(L"A1", L"B1"), 0);
  EXPECT_EQ(names.CompareNames(L"A1", L"A1"), 0);
  EXPECT_GT(names.CompareNames(L"A10", L"A9"), 0);

  // Both ends belong to the range and may come in either order. A10 falls outside A1..A9 because a
  // longer name sorts after every shorter one.
  const struct {
    const wchar_t* name;
    const wchar_t* from;
    const wchar_t* to;
    int in;
  } ranges[] = {
      {L"5", L"1", L"10", 1},   {L"5", L"10", L"1", 1},    {L"11", L"1", L"10", 0},
      {L"A5", L"A1", L"A9", 1}, {L"A10", L"A1", L"A9", 0}, {L"1", L"1", L"10", 1},
      {L"10", L"1", L"10", 1},  {L"7", L"7", L"7", 1},     {L"8", L"7", L"7", 0},
  };
  for (const auto& r : ranges)
    EXPECT_EQ(names.IsInList(r.name, r.from, r.to), r.in)
        << Narrow(r.name) << " in " << Narrow(r.from) << ".." << Narrow(r.to);

  EXPECT_EQ(names.CheckName(L""), 0);
  EXPECT_EQ(names.CheckName(L"A1"), 1);
  EXPECT_EQ(CPntNames::IsIntStr(L"0123"), 1);
  // An empty text passes as an integer, so a caller that needs digits must test for empty itself.
  EXPECT_EQ(CPntNames::IsIntStr(L""), 1);
  EXPECT_EQ(CPntNames::IsIntStr(L"12a"), 0);
  EXPECT_EQ(Narrow(CPntNames::GetNumericFromRightSide(L"A12")), "12");
  EXPECT_EQ(Narrow(CPntNames::GetNumericFromRightSide(L"A")), "");
  CString max;
  CPntNames::GetMaxName(max);
  EXPECT_EQ(Narrow(max), std::string(32, 'z'));
}

TEST(PntNames, OneCanBeDecrementedWhenNamesMayHoldLetters) {
  CPntNames names;
  // The query is static and so shared by every CPntNames; it is cleared at the end so that later
  // tests don't inherit it.
  CPntNames::SetAlphaNumericQuery([] { return 1; });
  CString one(L"1");
  names.DecrementName(one);  // the tail 1 less is 0, which leaves no tail
  EXPECT_EQ(Narrow(one), "");
  CString a2(L"A2");
  names.DecrementName(a2);
  EXPECT_EQ(Narrow(a2), "A1");
  CPntNames::SetAlphaNumericQuery(nullptr);
}

TEST_F(PntNameLists, ListTextsBecomeRangesOfNames) {
  // One blank ends an entry, so "A1- A9" leaves the first range without an end and a double blank
  // yields an empty range. Blanks around the whole text add nothing, and a comma is part of the
  // name.
  const struct {
    const wchar_t* text;
    std::vector<std::pair<const wchar_t*, const wchar_t*>> ranges;
  } cases[] = {
      {L"A1-A9 B3", {{L"A1", L"A9"}, {L"B3", L"B3"}}},           {L"100-200", {{L"100", L"200"}}},
      {L"  A1..A3 ,B\t", {{L"A1", L"A3"}, {L",B", L",B"}}},      {L"A1- A9", {{L"A1", L""}, {L"A9", L"A9"}}},
      {L"A1  B2", {{L"A1", L"A1"}, {L"", L""}, {L"B2", L"B2"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.text));
    const int handle = parse_listStr(0, c.text);
    ASSERT_GT(handle, 0);
    // A wrong count stops the test here, before the loop asks for ranges that don't exist.
    ASSERT_EQ(parse_rangeCount(handle), static_cast<int>(c.ranges.size()));
    for (std::size_t i = 0; i < c.ranges.size(); ++i) {
      CString from, to;
      ASSERT_EQ(parse_getRange(handle, static_cast<int>(i), from, to), 1);
      EXPECT_EQ(Narrow(from), Narrow(c.ranges[i].first));
      EXPECT_EQ(Narrow(to), Narrow(c.ranges[i].second));
    }
  }
  EXPECT_EQ(parse_listStr(0, L""), 0);
  EXPECT_EQ(parse_listStr(0, L"A1-"), 0);
  // The last list parsed above held A1, so a 0 here shows that a refused text leaves no earlier
  // list current.
  EXPECT_EQ(parse_nameIsInList(L"A1"), 0);
}

TEST_F(PntNameLists, NamesAndPointIdsAreTestedAgainstTheCurrentList) {
  EXPECT_EQ(parse_nameIsInList(L"A5"), 0);  // no list yet
  ASSERT_GT(parse_listStr(0, L"A1-A9 P2 100..200"), 0);
  for (const wchar_t* in : {L"A5", L"A1", L"A9", L"P2", L"150"}) EXPECT_EQ(parse_nameIsInList(in), 1) << Narrow(in);
  for (const wchar_t* out : {L"A10", L"P1", L"99", L"", L"B"}) EXPECT_EQ(parse_nameIsInList(out), 0) << Narrow(out);
  // The id is tested by its name: 2 becomes P2, which is listed, and 3 becomes P3, which is not.
  EXPECT_EQ(parse_idIsInList(2), 1);
  EXPECT_EQ(parse_idIsInList(3), 0);
  EXPECT_EQ(parse_idIsInList(77), 0);  // names no point

  // Many single names: none is dropped.
  std::wstring many;
  // Each name is followed by a blank, and the last one must not count as a 151st range.
  for (int i = 1; i <= 150; ++i) many += L"S" + std::to_wstring(i) + L" ";
  const int handle = parse_listStr(0, many.c_str());
  EXPECT_EQ(parse_rangeCount(handle), 150);
  EXPECT_EQ(parse_nameIsInList(L"S150"), 1);

  parse_freeMem();
  EXPECT_EQ(parse_nameIsInList(L"S150"), 0);
}

TEST_F(PntNameLists, HandlesCountFromOneWhileListsLive) {
  const int a = parse_listStrHandle(0, L"A1");
  const int b = parse_listStrHandle(0, L"B1");
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(parse_nameIsInList(L"A1"), 0);  // handle lists are not current
  const int current = parse_listStr(0, L"C1");
  // Current and handle lists share one numbering, so with two alive the next is 3.
  EXPECT_EQ(current, 3);
  EXPECT_EQ(parse_nameIsInList(L"C1"), 1);
  parse_freeHandle(current);
  EXPECT_EQ(parse_nameIsInList(L"C1"), 0);
  parse_freeHandle(a);
  parse_freeHandle(b);
  // Numbering restarts at 1 only because all three lists have been freed.
  EXPECT_EQ(parse_listStrHandle(0, L"D1"), 1);
  parse_freeHandle(1);
}
