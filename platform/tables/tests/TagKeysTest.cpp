// A tag's keys built in one go come out in the same order as a plain comparison sort gives,
// whatever the keys look like: the build takes shortcuts that depend on the bytes met.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/tables/TagKeys.h"

namespace {

using tw::tables::TagKeys;

struct Case {
  const char* what;
  std::size_t keyLen;
  std::size_t count;
  std::string alphabet;  // bytes a key is drawn from; empty for any byte
  std::size_t shared;    // leading bytes every key has in common
  bool inOrder = false;  // given already in key order (as points measured in name order are)
};

// What the tag must hold: (key, record) pairs ordered by key (reversed when descending) then
// by record, keeping only the lowest record of equal keys when unique.
std::vector<std::pair<std::string, std::uint32_t>> Expected(const std::string& keys,
                                                            const std::vector<std::uint32_t>& recs, std::size_t len,
                                                            bool descending, bool unique) {
  std::vector<std::pair<std::string, std::uint32_t>> v;
  for (std::size_t i = 0; i < recs.size(); ++i) v.emplace_back(keys.substr(i * len, len), recs[i]);
  std::sort(v.begin(), v.end(), [&](const auto& a, const auto& b) {
    int c = std::memcmp(a.first.data(), b.first.data(), len);
    if (descending) c = -c;
    return c != 0 ? c < 0 : a.second < b.second;
  });
  if (unique)
    v.erase(std::unique(v.begin(), v.end(), [](const auto& a, const auto& b) { return a.first == b.first; }), v.end());
  return v;
}

TEST(TagKeysTest, ABuildOrdersLikeAComparisonSortForEveryShapeOfKey) {
  const Case cases[] = {
      {"right-aligned numbered names", 32, 5000, "0123456789", 26},
      {"few distinct keys, many ties", 12, 3000, "AB", 10},
      {"long keys differing after the first eight bytes", 24, 4000, "xy", 0},
      {"any byte at all", 10, 4000, "", 0},
      {"keys shorter than eight bytes", 3, 2000, "abcdefghijklmnopqrstuvwxyz", 0},
      {"fewer keys than a comparison sort is kept for", 16, 100, "0123456789", 8},
      {"keys given in order, with ties", 8, 4000, "0123", 4, true},
  };
  std::mt19937 rng(11);
  for (const Case& c : cases) {
    std::string keys(c.keyLen * c.count, ' ');
    std::vector<std::uint32_t> recs(c.count);
    for (std::size_t i = 0; i < c.count; ++i) {
      for (std::size_t b = c.shared; b < c.keyLen; ++b)
        keys[i * c.keyLen + b] =
            c.alphabet.empty() ? static_cast<char>(rng() & 0xFF) : c.alphabet[rng() % c.alphabet.size()];
      // Record numbers out of step with the entry order, so ties must be settled by number.
      recs[i] = static_cast<std::uint32_t>(c.count - i);
    }
    if (c.inOrder) {
      // In key order, ties in record order: what a table stored in name order hands over.
      std::vector<std::string> sorted;
      for (std::size_t i = 0; i < c.count; ++i) sorted.push_back(keys.substr(i * c.keyLen, c.keyLen));
      std::sort(sorted.begin(), sorted.end());
      keys.clear();
      for (const std::string& k : sorted) keys += k;
      for (std::size_t i = 0; i < c.count; ++i) recs[i] = static_cast<std::uint32_t>(i + 1);
    } else {
      std::shuffle(recs.begin(), recs.end(), rng);
    }
    for (bool descending : {false, true}) {
      for (bool unique : {false, true}) {
        SCOPED_TRACE(std::string(c.what) + (descending ? ", descending" : "") + (unique ? ", unique" : ""));
        auto want = Expected(keys, recs, c.keyLen, descending, unique);
        TagKeys tag(c.keyLen, descending);
        EXPECT_EQ(tag.build(keys, recs, unique), c.count - want.size());
        ASSERT_EQ(tag.size(), want.size());
        for (std::size_t p = 0; p < want.size(); ++p) {
          ASSERT_EQ(std::string(tag.keyAt(p), c.keyLen), want[p].first) << "at " << p;
          ASSERT_EQ(tag.recAt(p), want[p].second) << "at " << p;
        }
      }
    }
  }
}

}  // namespace

namespace {

// Positions stay right through inserts and erases that grow, split, empty and drop chunks,
// the last chunk above all (emptied, then grown again past where it used to end).
TEST(TagKeysTest, PositionsFollowEveryInsertAndErase) {
  constexpr std::size_t kLen = 6;
  auto key = [](std::uint32_t v) {
    char k[kLen + 1];
    std::snprintf(k, sizeof k, "%6u", v);
    return std::string(k, kLen);
  };
  std::set<std::pair<std::string, std::uint32_t>> model;
  std::string keys;
  std::vector<std::uint32_t> recs;
  for (std::uint32_t i = 1; i <= 3000; ++i) {
    keys += key(i);
    recs.push_back(i);
    model.emplace(key(i), i);
  }
  TagKeys tag(kLen, false);
  tag.build(keys, recs, false);
  auto check = [&](const char* when) {
    ASSERT_EQ(tag.size(), model.size()) << when;
    std::size_t pos = 0;
    for (const auto& [k, rec] : model) {
      ASSERT_EQ(std::string(tag.keyAt(pos), kLen), k) << when << " at " << pos;
      ASSERT_EQ(tag.recAt(pos), rec) << when << " at " << pos;
      ASSERT_EQ(tag.lowerBound(k.data(), rec), pos) << when << " at " << pos;
      ++pos;
    }
  };
  // The top end emptied from the back (its chunks dropped one by one), then filled again
  // beyond where it ended, with look-ups between the steps.
  for (std::uint32_t i = 3000; i > 1500; --i) {
    ASSERT_TRUE(tag.erase(key(i).data(), i));
    model.erase({key(i), i});
    if (i % 97 == 0) check("emptying the end");
  }
  check("end emptied");
  for (std::uint32_t i = 1501; i <= 4500; ++i) {
    tag.insert(key(i).data(), i);
    model.emplace(key(i), i);
    if (i % 97 == 0) ASSERT_EQ(tag.recAt(tag.size() - 1), i);
  }
  check("end grown again");
  // Random changes anywhere.
  std::mt19937 rng(3);
  for (int step = 0; step < 4000; ++step) {
    const std::uint32_t v = 1 + rng() % 5000;
    if (rng() % 2) {
      if (model.emplace(key(v), v).second) tag.insert(key(v).data(), v);
    } else {
      EXPECT_EQ(tag.erase(key(v).data(), v), model.erase({key(v), v}) == 1);
    }
    if (step % 500 == 0) check("random changes");
  }
  check("after random changes");
}

// The keys a build leaves stay readable in every chunk while the others are changed one by
// one (and copied out of the build's block), and after the last has left it.
TEST(TagKeysTest, KeysStayReadableWhileChunksAreChangedOneByOne) {
  constexpr std::size_t kLen = 32;
  constexpr std::uint32_t kCount = 40000;  // over a megabyte of keys
  auto key = [](std::uint32_t v) {
    std::string s = std::to_string(v);
    return std::string(kLen - s.size(), ' ') + s;
  };
  std::string keys;
  std::vector<std::uint32_t> recs;
  for (std::uint32_t i = 1; i <= kCount; ++i) {
    keys += key(2 * i);  // even numbers, so that odd ones can go between
    recs.push_back(i);
  }
  TagKeys tag(kLen, false);
  tag.build(keys, recs, true);
  keys = std::string();
  // One new key before every 400th, from the back, then every one read back.
  std::vector<std::pair<std::string, std::uint32_t>> want;
  for (std::uint32_t i = 1; i <= kCount; ++i) {
    if (i % 400 == 1) want.emplace_back(key(2 * i - 1), kCount + i);
    want.emplace_back(key(2 * i), i);
  }
  for (std::uint32_t i = kCount; i >= 1; --i) {
    if (i % 400 != 1) continue;
    tag.insert(key(2 * i - 1).data(), kCount + i);
    // The first chunk is the last to change: read from where the build left it until then.
    ASSERT_EQ(std::string(tag.keyAt(0), kLen), key(i == 1 ? 1 : 2)) << "after inserting before " << 2 * i;
  }
  ASSERT_EQ(tag.size(), want.size());
  for (std::size_t p = 0; p < want.size(); ++p) {
    ASSERT_EQ(std::string(tag.keyAt(p), kLen), want[p].first) << "at " << p;
    ASSERT_EQ(tag.recAt(p), want[p].second) << "at " << p;
  }
  // Every key erased again, and the tag empty.
  for (const auto& [k, rec] : want) ASSERT_TRUE(tag.erase(k.data(), rec));
  EXPECT_EQ(tag.size(), 0u);
  EXPECT_FALSE(tag.containsKey(key(2).data()));
}

}  // namespace
