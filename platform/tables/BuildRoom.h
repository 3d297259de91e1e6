#pragma once
// Room for the data of one tag build: its working data (keys in record order, their record
// numbers, the sort's entries), given back when the build is done, and the keys it leaves in
// tag order, kept while the tag reads from them.
//
// A large room is mapped on its own and asks the system for huge pages: filling a few
// megabytes of fresh small pages costs a fault per page, more than the build itself spends on
// the keys. A small room comes from the heap.

#include <cstddef>

namespace tw::tables {

class BuildRoom {
 public:
  // Throws std::bad_alloc when there is no memory for it.
  explicit BuildRoom(std::size_t bytes);
  ~BuildRoom();
  BuildRoom(const BuildRoom&) = delete;
  BuildRoom& operator=(const BuildRoom&) = delete;

  char* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  void* map_ = nullptr;
  std::size_t mapped_ = 0;  // the length of the mapping, 0 for heap memory
};

}  // namespace tw::tables
