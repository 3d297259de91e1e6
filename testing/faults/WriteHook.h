#pragma once
// A hook on every call that changes a file under one folder: write, pwrite64, writev, pwritev,
// ftruncate, truncate, fallocate, fsync, fdatasync, rename, renameat, renameat2, unlink and
// unlinkat, whatever makes them (the C library's streams, the C++ streams, our own file code).
// The process that arms it is killed (SIGKILL) on entering the n-th such call while counting is
// on, calls before it made in full, or finds its disk full from that call on (Fault). The hook is a seccomp filter that traps those
// system calls into a signal handler, which counts, may kill, and then makes the call itself,
// so the calls the C library makes inside its own stream code are counted as well as the ones
// made through its wrappers (an LD_PRELOAD wrapper sees only the latter). x86-64 Linux only.

#include <string>

namespace tw::faults {

// What happens at call number n: the process is killed on entering it, or the disk is full from
// it on (that call and every later one that adds data, write, pwrite64, writev, pwritev,
// pwritev2 and fallocate, fails with ENOSPC and writes nothing; the others go through, as a
// full file system still renames, removes and syncs).
enum class Fault { kKill, kDiskFull };

// Arms the hook in this process (call while it has one thread; threads made later inherit it):
// calls on files under `folder` are counted while counting is on, and the fault comes at call
// number `at` (0: never). With `log` not empty, each call counted appends a line "n call path"
// there (a file outside the folder), with " ENOSPC" for a call that failed.
bool ArmWriteHook(const std::string& folder, long at, const std::string& log, Fault fault = Fault::kKill);
// Counting on and off (from any thread); off until the first StartCounting.
void StartCounting();
void StopCounting();
// The calls counted so far.
long CountedWrites();

}  // namespace tw::faults
