#pragma once
// The ordered keys of one tag, held in memory: fixed-length keys with the record number
// each belongs to, ordered by key (bytes compared unsigned, reversed for a descending tag)
// and then by record number.
//
// Entries live in chunks of a few hundred so that inserting or removing one moves little
// memory, while positions (the n-th entry) stay cheap to find: the position where each chunk
// starts is kept beside the chunks, so finding one is a binary search however large the tag.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/tables/BuildRoom.h"

namespace tw::tables {

class TagKeys {
 public:
  TagKeys(std::size_t keyLen = 1, bool descending = false) { reset(keyLen, descending); }

  void reset(std::size_t keyLen, bool descending);
  std::size_t keyLen() const { return keyLen_; }
  bool descending() const { return descending_; }
  std::size_t size() const { return size_; }
  // Changes on every insert, erase and rebuild: positions taken before are stale after.
  std::uint64_t generation() const { return generation_; }

  // Builds from unordered entries (keys laid end to end, one record number per key). With
  // unique set, only the lowest record number of each key is kept; answers how many entries
  // were left out for that.
  std::size_t build(std::string keys, std::vector<std::uint32_t> recs, bool unique);
  // The same from count keys and record numbers the caller keeps (only read here).
  std::size_t build(const char* keys, const std::uint32_t* recs, std::size_t count, bool unique);

  void insert(const char* key, std::uint32_t rec);
  bool erase(const char* key, std::uint32_t rec);
  // Whether an entry with exactly this key exists (any record).
  bool containsKey(const char* key) const;

  // Position of the first entry not before (key, rec) in tag order.
  std::size_t lowerBound(const char* key, std::uint32_t rec) const;
  // Position of the first entry whose first n key bytes are not before prefix in tag order.
  std::size_t seekPrefix(const char* prefix, std::size_t n) const;
  // Compares the first n bytes of the entry at pos with prefix in tag order.
  int comparePrefix(std::size_t pos, const char* prefix, std::size_t n) const;

  const char* keyAt(std::size_t pos) const;
  std::uint32_t recAt(std::size_t pos) const;

 private:
  struct Chunk {
    // The keys: in the slab of the last build until the chunk first changes, then its own.
    const char* built = nullptr;
    std::string own;
    std::vector<std::uint32_t> recs;
    std::size_t size() const { return recs.size(); }
    const char* keys() const { return built ? built : own.data(); }
  };

  // The keys of c as its own, to change.
  std::string& ownKeys(Chunk& c);

  int compareKeys(const char* a, const char* b, std::size_t n) const;
  int compareEntry(const Chunk& c, std::size_t i, const char* key, std::uint32_t rec) const;
  // Chunk holding position pos and the offset inside it.
  void locate(std::size_t pos, std::size_t& chunk, std::size_t& offset) const;
  // First chunk whose last entry is not before (key, rec).
  std::size_t chunkFor(const char* key, std::uint32_t rec) const;
  void splitIfFull(std::size_t chunk);
  // Entries before the chunk (chunks_.size() for all of them).
  std::size_t chunkStart(std::size_t chunk) const;
  // The chunk at and after which the starts are stale.
  void startsChangeAfter(std::size_t chunk) const;

  std::size_t keyLen_ = 1;
  bool descending_ = false;
  std::size_t size_ = 0;
  std::uint64_t generation_ = 0;
  std::vector<Chunk> chunks_;
  // The keys as the last build left them, in tag order: one block instead of one per chunk, so
  // that a build costs one allocation. Given back when no chunk reads from it any more.
  std::unique_ptr<BuildRoom> slab_;
  std::size_t slabUsers_ = 0;
  // starts_[i]: entries before chunk i, right for the chunks before startsValid_. A change in
  // one chunk moves the starts of all that follow; they are put right when next asked for, so
  // appending (always to the last chunk) costs nothing here.
  mutable std::vector<std::size_t> starts_;
  mutable std::size_t startsValid_ = 0;
};

}  // namespace tw::tables
