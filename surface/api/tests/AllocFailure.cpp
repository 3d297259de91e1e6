#include "AllocFailure.h"

#include <atomic>
#include <cstdlib>

namespace {
std::atomic<int> g_kind{-1};
std::atomic<std::size_t> g_min{0};
std::atomic<bool> g_happened{false};

bool should_fail(AllocKind kind, std::size_t n) {
  if (g_kind.load(std::memory_order_relaxed) != int(kind) || n < g_min.load()) return false;
  int expected = int(kind);
  if (!g_kind.compare_exchange_strong(expected, -1)) return false;
  g_happened = true;
  return true;
}
}  // namespace

// A sanitizer's run-time owns malloc: GCC names it by __SANITIZE_*__, clang by __has_feature.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TW_SANITIZER_MALLOC 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define TW_SANITIZER_MALLOC 1
#endif
#endif

#if defined(TW_SANITIZER_MALLOC) || !defined(__GLIBC__)
bool alloc_failure_available() { return false; }
#else
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_realloc(void*, std::size_t);

void* malloc(std::size_t n) {
  if (should_fail(AllocKind::Malloc, n)) return nullptr;
  return __libc_malloc(n);
}

void* realloc(void* p, std::size_t n) {
  if (should_fail(AllocKind::Realloc, n)) return nullptr;
  return __libc_realloc(p, n);
}
}
bool alloc_failure_available() { return true; }
#endif

void alloc_fail_next(AllocKind kind, std::size_t min_bytes) {
  g_happened = false;
  g_min = min_bytes;
  g_kind = int(kind);
}

bool alloc_failure_happened() {
  g_kind = -1;
  return g_happened.exchange(false);
}
