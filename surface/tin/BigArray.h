#pragma once
// Arrays for the large working sets of the triangulation and its sorts (millions of records):
// on Linux in transparent huge pages where the system gives them, so that the scattered
// accesses of the insertion and of the distribution passes do not also miss the address
// translation cache at every step, and a fresh array takes one page fault per 2 MB instead of
// per 4 KB. Freed with free(); the contents start undefined.
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <class T>
using BigArray = std::unique_ptr<T[], FreeDeleter>;

// Memory for n records of T (throws std::bad_alloc). Also usable for arrays handed on to code
// that frees or reallocates them with the C library.
inline void* big_alloc(size_t bytes) {
  void* p = nullptr;
#ifdef __linux__
  constexpr size_t kHuge = size_t(2) << 20;
  if (bytes >= 4 * kHuge) {
    size_t rounded = (bytes + kHuge - 1) / kHuge * kHuge;
    p = std::aligned_alloc(kHuge, rounded);
    if (p) madvise(p, rounded, MADV_HUGEPAGE);
  }
#endif
  if (!p) p = std::malloc(bytes ? bytes : 1);
  return p;
}

template <class T>
BigArray<T> big_array(size_t n) {
  void* p = big_alloc(n * sizeof(T));
  if (!p) throw std::bad_alloc();
  return BigArray<T>(static_cast<T*>(p));
}
