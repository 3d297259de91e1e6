#pragma once
// Values kept by kit key: the kit hands out keys -1, -2, ... in turn, so they sit in an array in
// blocks of 4096 keys, a block made when its first slot is used and given back when its last
// slot is freed. Finding, using and freeing a slot touch that slot alone, and the items made
// together lie side by side. The owner says when a slot becomes used or free (Took, Freed).

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/graphics/db/HC.h"

namespace gk {

template <class T>
class KeyBlocks {
 public:
  // The slot of a key the kit handed out; null for other keys, and when create is false for
  // a key whose block does not exist.
  T* Slot(HC_KEY key, bool create) {
    std::size_t b = 0, i = 0;
    if (!Split(key, &b, &i)) return nullptr;
    if (b >= blocks_.size() || !blocks_[b]) {
      if (!create) return nullptr;
      if (b >= blocks_.size()) blocks_.resize(b + 1);
      blocks_[b] = std::make_unique<Block>();
    }
    return &blocks_[b]->cells[i];
  }
  void Took(HC_KEY key) {
    std::size_t b = 0, i = 0;
    if (Split(key, &b, &i) && b < blocks_.size() && blocks_[b]) ++blocks_[b]->live;
  }
  void Freed(HC_KEY key) {
    std::size_t b = 0, i = 0;
    if (Split(key, &b, &i) && b < blocks_.size() && blocks_[b] && --blocks_[b]->live == 0) blocks_[b].reset();
  }

 private:
  static constexpr int kBits = 12;
  struct Block {
    std::array<T, std::size_t{1} << kBits> cells{};
    std::size_t live = 0;
  };
  static bool Split(HC_KEY key, std::size_t* b, std::size_t* i) {
    if (key >= 0) return false;
    const auto index = static_cast<std::uint64_t>(-static_cast<std::int64_t>(key));
    *b = static_cast<std::size_t>(index >> kBits);
    *i = static_cast<std::size_t>(index & ((std::uint64_t{1} << kBits) - 1));
    return true;
  }
  std::vector<std::unique_ptr<Block>> blocks_;
};

}  // namespace gk
