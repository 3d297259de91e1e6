#include "platform/tables/TagKeys.h"

#include "platform/tables/BuildRoom.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <numeric>

namespace tw::tables {

namespace {
// Chunks split when they reach kMaxChunk entries; a rebuild fills them to kFillChunk.
constexpr std::size_t kMaxChunk = 1024;
constexpr std::size_t kFillChunk = 512;
// Below this many entries a comparison sort beats the radix passes' fixed cost.
constexpr std::size_t kRadixFrom = 256;

// A key's place in the sort: its head (the bytes that decide most comparisons, as a number) and
// where the key was given.
struct Entry {
  std::uint64_t head;
  std::uint32_t index;
};

// The len (at most eight) key bytes from `from` as one number that compares as the bytes do,
// in its high bytes (the low ones zero).
std::uint64_t HeadAt(const unsigned char* k, std::size_t from, std::size_t len) {
  if (len == 0) return 0;
  std::uint64_t h = 0;
  for (std::size_t b = 0; b < len; ++b) h = (h << 8) | k[from + b];
  return h << (8 * (8 - len));
}

// Point names use few distinct bytes at each place (blanks and digits), so each head is
// rewritten as a mixed-radix number over the bytes that actually occur at each place: same
// order, far fewer bits, and so fewer radix passes (two for 100,000 numbered names).
// rank[b][v] is the place of byte value v among the values met at byte b (from the low end),
// scaled by the weight of byte b. Answers the bits the rewritten heads need, or 64 when the
// heads are too varied to shrink (they are then sorted as they are).
unsigned RankBytes(const std::array<std::array<std::uint8_t, 256>, 8>& seen,
                   std::array<std::array<std::uint64_t, 256>, 8>& rank) {
  std::uint64_t weight = 1;
  unsigned bits = 0;
  for (unsigned b = 0; b < 8; ++b) {
    std::uint64_t values = 0;
    for (unsigned v = 0; v < 256; ++v)
      if (seen[b][v]) rank[b][v] = weight * values++;
    // The weights multiply to at most 2^64, so nothing overflows.
    if (values > 1 && weight > ~std::uint64_t{0} / values) {
      bits = 64;
    } else if (bits < 64) {
      weight *= values;
      while (bits < 64 && (weight - 1) >> bits) ++bits;
    }
  }
  return bits;
}

// The rewritten head: only the bytes where more than one value was met add to it.
struct Ranks {
  std::array<std::array<std::uint64_t, 256>, 8> rank{};
  std::array<unsigned, 8> varied{};
  unsigned variedCount = 0;

  std::uint64_t of(std::uint64_t head) const {
    std::uint64_t h = 0;
    for (unsigned i = 0; i < variedCount; ++i) h += rank[varied[i]][(head >> (8 * varied[i])) & 0xFF];
    return h;
  }
};

// A stable radix sort of v on bits [from, to) of value(element), a few linear passes instead
// of n log n comparisons. scratch has room for n; answers whichever of the two holds the result.
template <class E, class Value>
E* RadixSort(E* v, E* scratch, std::size_t n, unsigned from, unsigned to, Value value) {
  constexpr unsigned kDigit = 11;
  constexpr std::uint64_t kMask = (std::uint64_t{1} << kDigit) - 1;
  std::vector<std::uint32_t> count(std::size_t{1} << kDigit);
  for (unsigned shift = from; shift < to; shift += kDigit) {
    std::fill(count.begin(), count.end(), 0u);
    for (std::size_t i = 0; i < n; ++i) ++count[(value(v[i]) >> shift) & kMask];
    std::uint32_t at = 0;
    for (auto& c : count) {
      std::uint32_t k = c;
      c = at;
      at += k;
    }
    for (std::size_t i = 0; i < n; ++i) scratch[count[(value(v[i]) >> shift) & kMask]++] = v[i];
    std::swap(v, scratch);
  }
  return v;
}
}  // namespace

void TagKeys::reset(std::size_t keyLen, bool descending) {
  keyLen_ = keyLen == 0 ? 1 : keyLen;
  descending_ = descending;
  size_ = 0;
  chunks_.clear();
  slab_.reset();
  slabUsers_ = 0;
  startsChangeAfter(0);
  ++generation_;
}

std::size_t TagKeys::chunkStart(std::size_t chunk) const {
  if (chunk >= chunks_.size()) return size_;
  if (chunk >= startsValid_) {
    starts_.resize(chunks_.size());
    std::size_t at = startsValid_ == 0 ? 0 : starts_[startsValid_ - 1] + chunks_[startsValid_ - 1].size();
    for (std::size_t i = startsValid_; i < chunks_.size(); ++i) {
      starts_[i] = at;
      at += chunks_[i].size();
    }
    startsValid_ = chunks_.size();
  }
  return starts_[chunk];
}

void TagKeys::startsChangeAfter(std::size_t chunk) const { startsValid_ = std::min(startsValid_, chunk); }

int TagKeys::compareKeys(const char* a, const char* b, std::size_t n) const {
  int c = std::memcmp(a, b, n);
  return descending_ ? -c : c;
}

int TagKeys::compareEntry(const Chunk& c, std::size_t i, const char* key, std::uint32_t rec) const {
  int r = compareKeys(c.keys() + i * keyLen_, key, keyLen_);
  if (r != 0) return r;
  return c.recs[i] < rec ? -1 : (c.recs[i] > rec ? 1 : 0);
}

std::size_t TagKeys::build(std::string keys, std::vector<std::uint32_t> recs, bool unique) {
  return build(keys.data(), recs.data(), recs.size(), unique);
}

std::size_t TagKeys::build(const char* base, const std::uint32_t* recs, std::size_t n, bool unique) {
  auto keyOf = [&](std::size_t i) { return base + i * keyLen_; };
  // Fills the chunks with the given keys in tag order (the key of entry i is keyOf(indexAt(i)))
  // straight from where they lie. sameHead(i): whether entry i may equal entry i - 1.
  auto fill = [&](auto indexAt, auto sameHead) {
    chunks_.clear();
    chunks_.reserve((n + kFillChunk - 1) / kFillChunk);
    slab_ = std::make_unique<BuildRoom>(n * keyLen_);
    char* slab = slab_->data();
    std::size_t dropped = 0;
    std::size_t kept = 0;
    const char* last = nullptr;
    Chunk c;
    for (std::size_t i = 0; i < n; ++i) {
      // The keys are met in tag order, not where they lie: ask for the next ones early.
      constexpr std::size_t kAhead = 8;
      if (i + kAhead < n) {
        __builtin_prefetch(keyOf(indexAt(i + kAhead)));
        __builtin_prefetch(recs + indexAt(i + kAhead));
      }
      const std::size_t at = indexAt(i);
      const char* k = keyOf(at);
      // In a unique tag only the first of equal keys (the lowest record number) stays.
      if (unique && last && sameHead(i) && std::memcmp(k, last, keyLen_) == 0) {
        ++dropped;
        continue;
      }
      if (c.recs.size() == kFillChunk) {
        chunks_.push_back(std::move(c));
        c = Chunk();
      }
      if (c.recs.empty()) {
        c.built = slab + kept * keyLen_;
        c.recs.reserve(std::min(kFillChunk, n - i));
      }
      std::memcpy(slab + kept * keyLen_, k, keyLen_);
      c.recs.push_back(recs[at]);
      last = k;
      ++kept;
    }
    if (!c.recs.empty()) chunks_.push_back(std::move(c));
    slabUsers_ = chunks_.size();
    if (slabUsers_ == 0) slab_.reset();
    startsChangeAfter(0);
    size_ = kept;
    ++generation_;
    return dropped;
  };

  // Points are mostly stored in name order already; then there is nothing to sort.
  bool inOrder = true;
  bool anyEqual = false;
  for (std::size_t i = 1; i < n && inOrder; ++i) {
    int c = compareKeys(keyOf(i - 1), keyOf(i), keyLen_);
    anyEqual = anyEqual || c == 0;
    inOrder = c < 0 || (c == 0 && recs[i - 1] < recs[i]);
  }
  if (inOrder) return fill([](std::size_t i) { return i; }, [&](std::size_t) { return anyEqual; });

  // Keys often share a long start (right-aligned names begin with blanks): sort on the eight
  // bytes after the common start, and look at the rest only on a tie.
  std::size_t common = keyLen_;
  for (std::size_t i = 1; i < n && common > 0; ++i) {
    const char* k = keyOf(i);
    if (std::memcmp(k, base, common) == 0) continue;
    std::size_t j = 0;
    while (j < common && k[j] == base[j]) ++j;
    common = j;
  }
  const std::size_t tailAt = std::min(keyLen_, common + 8);
  const std::size_t tailLen = keyLen_ - tailAt;
  // Entries of equal heads: the tail, then the record number settle them.
  auto tieBefore = [&](std::size_t a, std::size_t b) {
    if (tailLen) {
      int c = compareKeys(keyOf(a) + tailAt, keyOf(b) + tailAt, tailLen);
      if (c != 0) return c < 0;
    }
    return recs[a] < recs[b];
  };
  auto sortTies = [&](auto* v, auto headOf, auto indexOf) {
    for (std::size_t first = 0; first < n;) {
      std::size_t last = first + 1;
      while (last < n && headOf(v[last]) == headOf(v[first])) ++last;
      if (last - first > 1)
        std::sort(v + first, v + last, [&](const auto& a, const auto& b) { return tieBefore(indexOf(a), indexOf(b)); });
      first = last;
    }
  };

  // The heads, then the entries made of them, and beside them the sort's scratch.
  BuildRoom room(2 * n * sizeof(std::uint64_t));
  std::uint64_t* heads = reinterpret_cast<std::uint64_t*>(room.data());
  // A key shorter than the head leaves its low bytes the same in every head.
  const std::size_t headLen = std::min<std::size_t>(8, keyLen_ - common);
  const unsigned fixed = static_cast<unsigned>(8 - headLen);
  std::array<std::array<std::uint8_t, 256>, 8> seen{};
  for (unsigned b = 0; b < fixed; ++b) seen[b][descending_ ? 0xFF : 0] = 1;
  for (std::size_t i = 0; i < n; ++i) {
    std::uint64_t h = HeadAt(reinterpret_cast<const unsigned char*>(keyOf(i)), common, headLen);
    if (descending_) h = ~h;
    heads[i] = h;
    for (unsigned b = fixed; b < 8; ++b) seen[b][(h >> (8 * b)) & 0xFF] = 1;
  }
  Ranks ranks;
  const unsigned bits = RankBytes(seen, ranks.rank);
  for (unsigned b = 0; b < 8; ++b) {
    unsigned values = 0;
    for (unsigned v = 0; v < 256; ++v) values += seen[b][v];
    if (values > 1) ranks.varied[ranks.variedCount++] = b;
  }
  const unsigned indexBits = static_cast<unsigned>(std::bit_width(n));

  if (bits + indexBits <= 64) {
    // The rewritten head and the entry's index fit one number: its order is the heads' order
    // with equal heads in entry order, so sorting plain numbers is enough.
    const std::uint64_t indexMask = (std::uint64_t{1} << indexBits) - 1;
    std::uint64_t* v = heads;
    for (std::size_t i = 0; i < n; ++i) v[i] = (ranks.of(v[i]) << indexBits) | i;
    if (n < kRadixFrom) std::sort(v, v + n);
    else v = RadixSort(v, heads + n, n, indexBits, indexBits + bits, [](std::uint64_t e) { return e; });
    auto headOf = [&](std::uint64_t e) { return e >> indexBits; };
    auto indexOf = [&](std::uint64_t e) { return static_cast<std::size_t>(e & indexMask); };
    sortTies(v, headOf, indexOf);
    return fill([&](std::size_t i) { return indexOf(v[i]); },
                [&](std::size_t i) { return headOf(v[i]) == headOf(v[i - 1]); });
  }

  BuildRoom entryRoom(2 * n * sizeof(Entry));
  Entry* v = reinterpret_cast<Entry*>(entryRoom.data());
  for (std::size_t i = 0; i < n; ++i) v[i] = {bits < 64 ? ranks.of(heads[i]) : heads[i], static_cast<std::uint32_t>(i)};
  if (n < kRadixFrom) std::stable_sort(v, v + n, [](const Entry& a, const Entry& b) { return a.head < b.head; });
  else v = RadixSort(v, v + n, n, 0, bits, [](const Entry& e) { return e.head; });
  auto headOf = [](const Entry& e) { return e.head; };
  auto indexOf = [](const Entry& e) { return static_cast<std::size_t>(e.index); };
  sortTies(v, headOf, indexOf);
  return fill([&](std::size_t i) { return indexOf(v[i]); }, [&](std::size_t i) { return v[i].head == v[i - 1].head; });
}

std::string& TagKeys::ownKeys(Chunk& c) {
  if (c.built) {
    c.own.assign(c.built, c.size() * keyLen_);
    c.built = nullptr;
    if (--slabUsers_ == 0) slab_.reset();
  }
  return c.own;
}

std::size_t TagKeys::chunkFor(const char* key, std::uint32_t rec) const {
  // Chunks are never empty, so each has a last entry to compare with.
  std::size_t lo = 0, hi = chunks_.size();
  while (lo < hi) {
    std::size_t mid = (lo + hi) / 2;
    const Chunk& c = chunks_[mid];
    if (compareEntry(c, c.size() - 1, key, rec) < 0) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

void TagKeys::splitIfFull(std::size_t chunk) {
  Chunk& c = chunks_[chunk];
  if (c.size() < kMaxChunk) return;
  std::size_t half = c.size() / 2;
  std::string& keys = ownKeys(c);
  Chunk tail;
  tail.own.assign(keys, half * keyLen_, std::string::npos);
  tail.recs.assign(c.recs.begin() + static_cast<std::ptrdiff_t>(half), c.recs.end());
  keys.resize(half * keyLen_);
  c.recs.resize(half);
  chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(chunk) + 1, std::move(tail));
  startsChangeAfter(chunk + 1);
}

void TagKeys::insert(const char* key, std::uint32_t rec) {
  ++generation_;
  ++size_;
  if (chunks_.empty()) {
    Chunk c;
    c.own.assign(key, keyLen_);
    c.recs.push_back(rec);
    chunks_.push_back(std::move(c));
    startsChangeAfter(0);
    return;
  }
  std::size_t ci = chunkFor(key, rec);
  if (ci == chunks_.size()) --ci;  // after every entry: append to the last chunk
  Chunk& c = chunks_[ci];
  std::size_t lo = 0, hi = c.size();
  while (lo < hi) {
    std::size_t mid = (lo + hi) / 2;
    if (compareEntry(c, mid, key, rec) < 0) lo = mid + 1;
    else hi = mid;
  }
  ownKeys(c).insert(lo * keyLen_, key, keyLen_);
  c.recs.insert(c.recs.begin() + static_cast<std::ptrdiff_t>(lo), rec);
  startsChangeAfter(ci + 1);
  splitIfFull(ci);
}

bool TagKeys::erase(const char* key, std::uint32_t rec) {
  std::size_t ci = chunkFor(key, rec);
  if (ci == chunks_.size()) return false;
  Chunk& c = chunks_[ci];
  std::size_t lo = 0, hi = c.size();
  while (lo < hi) {
    std::size_t mid = (lo + hi) / 2;
    if (compareEntry(c, mid, key, rec) < 0) lo = mid + 1;
    else hi = mid;
  }
  if (lo == c.size() || compareEntry(c, lo, key, rec) != 0) return false;
  ownKeys(c).erase(lo * keyLen_, keyLen_);
  c.recs.erase(c.recs.begin() + static_cast<std::ptrdiff_t>(lo));
  if (c.recs.empty()) {
    chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(ci));
    startsChangeAfter(ci);
  } else {
    startsChangeAfter(ci + 1);
  }
  --size_;
  ++generation_;
  return true;
}

std::size_t TagKeys::lowerBound(const char* key, std::uint32_t rec) const {
  std::size_t ci = chunkFor(key, rec);
  const std::size_t before = chunkStart(ci);
  if (ci == chunks_.size()) return before;
  const Chunk& c = chunks_[ci];
  std::size_t lo = 0, hi = c.size();
  while (lo < hi) {
    std::size_t mid = (lo + hi) / 2;
    if (compareEntry(c, mid, key, rec) < 0) lo = mid + 1;
    else hi = mid;
  }
  return before + lo;
}

std::size_t TagKeys::seekPrefix(const char* prefix, std::size_t n) const {
  n = std::min(n, keyLen_);
  // First chunk whose last entry's prefix is not before the wanted prefix.
  std::size_t lo = 0, hi = chunks_.size();
  while (lo < hi) {
    std::size_t mid = (lo + hi) / 2;
    const Chunk& c = chunks_[mid];
    if (compareKeys(c.keys() + (c.size() - 1) * keyLen_, prefix, n) < 0) lo = mid + 1;
    else hi = mid;
  }
  std::size_t ci = lo;
  const std::size_t before = chunkStart(ci);
  if (ci == chunks_.size()) return before;
  const Chunk& c = chunks_[ci];
  lo = 0;
  hi = c.size();
  while (lo < hi) {
    std::size_t mid = (lo + hi) / 2;
    if (compareKeys(c.keys() + mid * keyLen_, prefix, n) < 0) lo = mid + 1;
    else hi = mid;
  }
  return before + lo;
}

int TagKeys::comparePrefix(std::size_t pos, const char* prefix, std::size_t n) const {
  return compareKeys(keyAt(pos), prefix, std::min(n, keyLen_));
}

bool TagKeys::containsKey(const char* key) const {
  // The smallest record number sorts first among equal keys.
  std::size_t pos = lowerBound(key, 0);
  return pos < size_ && std::memcmp(keyAt(pos), key, keyLen_) == 0;
}

void TagKeys::locate(std::size_t pos, std::size_t& chunk, std::size_t& offset) const {
  if (pos >= size_) {
    chunk = chunks_.size();
    offset = 0;
    return;
  }
  chunkStart(chunks_.size() - 1);  // puts every start right
  // The last chunk starting at or before pos; chunks are never empty, so it holds pos. (Starts
  // beyond the last chunk may be left from chunks that are gone.)
  const auto end = starts_.begin() + static_cast<std::ptrdiff_t>(chunks_.size());
  auto it = std::upper_bound(starts_.begin(), end, pos);
  chunk = static_cast<std::size_t>(it - starts_.begin()) - 1;
  offset = pos - starts_[chunk];
}

const char* TagKeys::keyAt(std::size_t pos) const {
  std::size_t c, o;
  locate(pos, c, o);
  return chunks_[c].keys() + o * keyLen_;
}

std::uint32_t TagKeys::recAt(std::size_t pos) const {
  std::size_t c, o;
  locate(pos, c, o);
  return chunks_[c].recs[o];
}

}  // namespace tw::tables
