#pragma once
// Allocation failures on demand for the tests of the engine's out-of-memory paths: the test
// program replaces the C allocator's entry points and fails the next large request of the
// armed kind once. Not available under AddressSanitizer or ThreadSanitizer, which own the allocator.
#include <cstddef>

enum class AllocKind { Malloc, Realloc };

// True when failures can be injected in this build.
bool alloc_failure_available();
// Fails the next request of that kind for at least min_bytes, once.
void alloc_fail_next(AllocKind kind, std::size_t min_bytes);
// True when the armed failure has happened; disarms.
bool alloc_failure_happened();
