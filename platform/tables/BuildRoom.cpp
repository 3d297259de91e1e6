#include "platform/tables/BuildRoom.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

namespace tw::tables {

namespace {
// Rooms from this size on are mapped, in whole huge pages (2 MB on the processors we run on).
constexpr std::size_t kMapFrom = std::size_t{1} << 20;
constexpr std::size_t kHugePage = std::size_t{2} << 20;
}  // namespace

BuildRoom::BuildRoom(std::size_t bytes) : size_(bytes) {
  if (bytes < kMapFrom) {
    data_ = new char[bytes == 0 ? 1 : bytes];
    return;
  }
  // One huge page more than asked for, so that whole aligned huge pages fit inside.
  const std::size_t length = (bytes + kHugePage - 1) / kHugePage * kHugePage + kHugePage;
  void* p = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  mapped_ = length;
  map_ = p;
  // The room starts on a huge page, so that it is huge pages all through.
  const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(p);
  data_ = static_cast<char*>(p) + ((kHugePage - at % kHugePage) % kHugePage);
#ifdef MADV_HUGEPAGE
  // Only a hint: without huge pages the room works the same, faulted in page by page.
  ::madvise(p, length, MADV_HUGEPAGE);
#endif
}

BuildRoom::~BuildRoom() {
  if (mapped_) ::munmap(map_, mapped_);
  else delete[] data_;
}

}  // namespace tw::tables
