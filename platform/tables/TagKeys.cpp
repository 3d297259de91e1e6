#include "platform/tables/TagKeys.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>

namespace tw::tables {

namespace {
// Chunks split when they reach kMaxChunk entries; a rebuild fills them to kFillChunk.
constexpr std::size_t kMaxChunk = 1024;
constexpr std::size_t kFillChunk = 512;
// Below this many entries a comparison sort beats the radix passes' fixed cost.
constexpr std::size_t kRadixFrom = 256;

struct Entry {
  std::uint64_t head;
  std::uint32_t index;
};

// Sorts by head alone with a stable radix sort, so the cost is a few linear passes instead of
// n log n comparisons. Point names use few distinct bytes at each place (blanks and digits), so
// each head is first rewritten as a mixed-radix number over the bytes that actually occur at each
// place: same order, far fewer bits, and so fewer passes (two for 100,000 numbered names).
void SortByHead(std::vector<Entry>& entries) {
  const std::size_t n = entries.size();
  std::array<std::array<std::uint32_t, 256>, 8> seen{};
  for (const Entry& e : entries)
    for (unsigned b = 0; b < 8; ++b) seen[b][(e.head >> (8 * b)) & 0xFF] = 1;
  // rank[b][v]: place of byte value v among the values met at byte b, scaled by the weight of
  // byte b in the mixed-radix number. The weights multiply to at most 2^64, so nothing overflows.
  std::array<std::array<std::uint64_t, 256>, 8> rank{};
  std::uint64_t weight = 1;
  unsigned bits = 0;
  for (unsigned b = 0; b < 8; ++b) {
    std::uint64_t values = 0;
    for (unsigned v = 0; v < 256; ++v)
      if (seen[b][v]) rank[b][v] = weight * values++;
    if (values > 1 && weight > ~std::uint64_t{0} / values) {
      bits = 64;
    } else if (bits < 64) {
      weight *= values;
      while (bits < 64 && (weight - 1) >> bits) ++bits;
    }
  }
  if (bits < 64) {
    for (Entry& e : entries) {
      std::uint64_t h = 0;
      for (unsigned b = 0; b < 8; ++b) h += rank[b][(e.head >> (8 * b)) & 0xFF];
      e.head = h;
    }
  } else {
    bits = 64;  // too varied to shrink: sort the heads as they are
  }
  constexpr unsigned kDigit = 11;
  std::vector<std::uint32_t> count(std::size_t{1} << kDigit);
  std::vector<Entry> scratch(n);
  for (unsigned shift = 0; shift < bits; shift += kDigit) {
    const std::uint64_t mask = (std::uint64_t{1} << kDigit) - 1;
    std::fill(count.begin(), count.end(), 0u);
    for (const Entry& e : entries) ++count[(e.head >> shift) & mask];
    std::uint32_t at = 0;
    for (auto& c : count) {
      std::uint32_t k = c;
      c = at;
      at += k;
    }
    for (const Entry& e : entries) scratch[count[(e.head >> shift) & mask]++] = e;
    entries.swap(scratch);
  }
}
}  // namespace

void TagKeys::reset(std::size_t keyLen, bool descending) {
  keyLen_ = keyLen == 0 ? 1 : keyLen;
  descending_ = descending;
  size_ = 0;
  chunks_.clear();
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
  int r = compareKeys(c.keys.data() + i * keyLen_, key, keyLen_);
  if (r != 0) return r;
  return c.recs[i] < rec ? -1 : (c.recs[i] > rec ? 1 : 0);
}

std::size_t TagKeys::build(std::string keys, std::vector<std::uint32_t> recs, bool unique) {
  const std::size_t n = recs.size();
  const char* base = keys.data();
  // Keys often share a long start (right-aligned names begin with blanks): sort on the eight
  // bytes after the common start, held beside the entry, and look at the rest only on a tie.
  std::size_t common = n ? keyLen_ : 0;
  for (std::size_t i = 1; i < n && common > 0; ++i) {
    const char* k = base + i * keyLen_;
    if (std::memcmp(k, base, common) == 0) continue;
    std::size_t j = 0;
    while (j < common && k[j] == base[j]) ++j;
    common = j;
  }
  std::vector<Entry> entries(n);
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char* k = reinterpret_cast<const unsigned char*>(base + i * keyLen_);
    std::uint64_t h = 0;
    for (std::size_t b = 0; b < 8; ++b) h = (h << 8) | (common + b < keyLen_ ? k[common + b] : 0u);
    entries[i] = {descending_ ? ~h : h, static_cast<std::uint32_t>(i)};
  }
  const std::size_t tailAt = std::min(keyLen_, common + 8);
  const std::size_t tailLen = keyLen_ - tailAt;
  auto before = [&](const Entry& a, const Entry& b) {
    if (a.head != b.head) return a.head < b.head;
    if (tailLen) {
      int c = compareKeys(base + a.index * keyLen_ + tailAt, base + b.index * keyLen_ + tailAt, tailLen);
      if (c != 0) return c < 0;
    }
    return recs[a.index] < recs[b.index];
  };
  // Points are mostly stored in name order already; then there is nothing to sort.
  if (!std::is_sorted(entries.begin(), entries.end(), before)) {
    if (n < kRadixFrom) std::sort(entries.begin(), entries.end(), before);
    else SortByHead(entries);
    // Equal heads are left in entry order; the tail and the record number settle them.
    for (std::size_t first = 0; first < n;) {
      std::size_t last = first + 1;
      while (last < n && entries[last].head == entries[first].head) ++last;
      if (last - first > 1) std::sort(entries.begin() + first, entries.begin() + last, before);
      first = last;
    }
  }
  std::vector<std::uint32_t> order;
  order.reserve(n);
  std::size_t dropped = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // In a unique tag only the first of equal keys (the lowest record number) stays.
    if (unique && i > 0 && entries[i].head == entries[i - 1].head &&
        std::memcmp(base + entries[i].index * keyLen_, base + order.back() * keyLen_, keyLen_) == 0) {
      ++dropped;
      continue;
    }
    order.push_back(entries[i].index);
  }
  entries = std::vector<Entry>();
  const std::size_t kept = order.size();
  chunks_.clear();
  chunks_.reserve((kept + kFillChunk - 1) / kFillChunk);
  for (std::size_t first = 0; first < kept; first += kFillChunk) {
    std::size_t last = std::min(kept, first + kFillChunk);
    Chunk c;
    c.keys.resize((last - first) * keyLen_);
    c.recs.resize(last - first);
    for (std::size_t i = first; i < last; ++i) {
      std::memcpy(c.keys.data() + (i - first) * keyLen_, base + order[i] * keyLen_, keyLen_);
      c.recs[i - first] = recs[order[i]];
    }
    chunks_.push_back(std::move(c));
  }
  startsChangeAfter(0);
  size_ = kept;
  ++generation_;
  return dropped;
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
  Chunk tail;
  tail.keys.assign(c.keys, half * keyLen_, std::string::npos);
  tail.recs.assign(c.recs.begin() + static_cast<std::ptrdiff_t>(half), c.recs.end());
  c.keys.resize(half * keyLen_);
  c.recs.resize(half);
  chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(chunk) + 1, std::move(tail));
  startsChangeAfter(chunk + 1);
}

void TagKeys::insert(const char* key, std::uint32_t rec) {
  ++generation_;
  ++size_;
  if (chunks_.empty()) {
    Chunk c;
    c.keys.assign(key, keyLen_);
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
  c.keys.insert(lo * keyLen_, key, keyLen_);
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
  c.keys.erase(lo * keyLen_, keyLen_);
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
    if (compareKeys(c.keys.data() + (c.size() - 1) * keyLen_, prefix, n) < 0) lo = mid + 1;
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
    if (compareKeys(c.keys.data() + mid * keyLen_, prefix, n) < 0) lo = mid + 1;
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
  return chunks_[c].keys.data() + o * keyLen_;
}

std::uint32_t TagKeys::recAt(std::size_t pos) const {
  std::size_t c, o;
  locate(pos, c, o);
  return chunks_[c].recs[o];
}

}  // namespace tw::tables
