/*
 * Numbers the file-changing system calls made on one folder and makes a chosen one fatal, or has
 * the data-adding ones fail from there on. ArmWriteHook fills the plain globals, installs the
 * SIGSYS handler and then loads the filter, in that order, because the first hooked call
 * afterwards lands in the handler and reads them. OnTrappedCall asks Touched whether the call
 * concerns the folder, takes a number from g_count, logs it, applies the fault and otherwise
 * repeats the call through tw_fault_syscall. Only g_counting and g_count change after arming, so
 * these two are atomic.
 */
#include "testing/faults/WriteHook.h"

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <stddef.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

// The one place the hooked calls are made from: the filter lets a call through only when it
// comes from the instruction after this `syscall`. Arguments as syscall(2) takes them.
asm(R"(
  .text
  .globl tw_fault_syscall
  .hidden tw_fault_syscall
  .type tw_fault_syscall, @function
tw_fault_syscall:
  movq %rdi, %rax
  movq %rsi, %rdi
  movq %rdx, %rsi
  movq %rcx, %rdx
  movq %r8, %r10
  movq %r9, %r8
  movq 8(%rsp), %r9
  syscall
  .globl tw_fault_syscall_return
  .hidden tw_fault_syscall_return
tw_fault_syscall_return:
  ret
  .size tw_fault_syscall, . - tw_fault_syscall
)");
// Moves each argument from its C register (rdi, rsi, rdx, rcx, r8, r9, stack) to the kernel's
// (rax, rdi, rsi, rdx, r10, r8, r9). It returns the kernel's raw result, -errno on failure, which
// OnTrappedCall can store straight into the trapped call's rax.
extern "C" long tw_fault_syscall(long nr, long a, long b, long c, long d, long e, long f);
extern "C" char tw_fault_syscall_return[];

namespace tw::faults {
namespace {

// A call added here needs a case in NameOf, else it logs as "?", and one in Touched unless its
// first argument is a file descriptor, which the default there assumes.
constexpr long kHooked[] = {SYS_write,     SYS_pwrite64, SYS_writev,    SYS_pwritev, SYS_pwritev2,
                            SYS_ftruncate, SYS_truncate, SYS_fallocate, SYS_fsync,   SYS_fdatasync,
                            SYS_rename,    SYS_renameat, SYS_renameat2, SYS_unlink,  SYS_unlinkat};

char g_folder[PATH_MAX];  // with a trailing '/'
size_t g_folderLength = 0;
long g_at = 0;
Fault g_fault = Fault::kKill;
int g_log = -1;
std::atomic<bool> g_counting{false};
std::atomic<long> g_count{0};

const char* NameOf(long nr) {
  switch (nr) {
    case SYS_write: return "write";
    case SYS_pwrite64: return "pwrite64";
    case SYS_writev: return "writev";
    case SYS_pwritev: return "pwritev";
    case SYS_pwritev2: return "pwritev2";
    case SYS_ftruncate: return "ftruncate";
    case SYS_truncate: return "truncate";
    case SYS_fallocate: return "fallocate";
    case SYS_fsync: return "fsync";
    case SYS_fdatasync: return "fdatasync";
    case SYS_rename: return "rename";
    case SYS_renameat: return "renameat";
    case SYS_renameat2: return "renameat2";
    case SYS_unlink: return "unlink";
    case SYS_unlinkat: return "unlinkat";
  }
  return "?";
}

// The path an open descriptor names (the signal handler's own, async-signal-safe code).
bool FdPath(long fd, char* out, size_t size) {
  char link[32] = "/proc/self/fd/";
  char digits[24];
  int n = 0;
  unsigned long v = static_cast<unsigned long>(fd);
  // The digits come out lowest first and are copied back in reverse: descriptor 27 gives '7', '2'
  // and then /proc/self/fd/27.
  do digits[n++] = static_cast<char>('0' + v % 10);
  while ((v /= 10) != 0 && n < 20);
  size_t at = std::strlen(link);
  while (n > 0) link[at++] = digits[--n];
  link[at] = 0;
  // readlink writes no closing zero, hence the byte kept back here.
  const ssize_t len = readlink(link, out, size - 1);
  if (len <= 0) return false;
  out[len] = 0;
  return true;
}

// A path argument made absolute against its folder descriptor (AT_FDCWD: the current folder).
bool FullPath(long dirFd, const char* path, char* out, size_t size) {
  if (path == nullptr) return false;
  const size_t len = std::strlen(path);
  if (path[0] == '/') {
    if (len >= size) return false;
    std::memcpy(out, path, len + 1);
    return true;
  }
  if (dirFd == AT_FDCWD) {
    if (getcwd(out, size) == nullptr) return false;
  } else if (!FdPath(dirFd, out, size)) {
    return false;
  }
  const size_t base = std::strlen(out);
  // Leaves room for the slash and the closing zero: base 6 and len 4 need 12 bytes.
  if (base + 1 + len >= size) return false;
  out[base] = '/';
  std::memcpy(out + base + 1, path, len + 1);
  return true;
}

// The slash that ends g_folder keeps neighbours out: with /tmp/w/ as the folder, /tmp/w/a matches,
// but /tmp/w2/a and /tmp/w itself do not.
bool UnderFolder(const char* path) { return std::strncmp(path, g_folder, g_folderLength) == 0; }

// The file under the folder that the call changes, into `path`; false when it changes none.
bool Touched(long nr, const long* a, char* path, size_t size) {
  switch (nr) {
    case SYS_truncate:
    case SYS_unlink: return FullPath(AT_FDCWD, reinterpret_cast<const char*>(a[0]), path, size) && UnderFolder(path);
    case SYS_unlinkat: return FullPath(a[0], reinterpret_cast<const char*>(a[1]), path, size) && UnderFolder(path);
    case SYS_rename:
      // The new name is tried first, so a rename inside the folder is logged under its target; the
      // old name catches a file moved out.
      if (FullPath(AT_FDCWD, reinterpret_cast<const char*>(a[1]), path, size) && UnderFolder(path)) return true;
      return FullPath(AT_FDCWD, reinterpret_cast<const char*>(a[0]), path, size) && UnderFolder(path);
    case SYS_renameat:
    case SYS_renameat2:
      if (FullPath(a[2], reinterpret_cast<const char*>(a[3]), path, size) && UnderFolder(path)) return true;
      return FullPath(a[0], reinterpret_cast<const char*>(a[1]), path, size) && UnderFolder(path);
    // The rest pass a descriptor first. A pipe links to text such as pipe:[4711], which has no
    // leading slash and so falls outside the folder.
    default: return FdPath(a[0], path, size) && UnderFolder(path);
  }
}

// Cuts text that does not fit and stops with at no higher than size - 2, which leaves room for
// LogCall's line end.
void Append(char* line, size_t& at, size_t size, const char* text) {
  while (*text && at + 2 < size) line[at++] = *text++;
}

// The calls a full file system refuses: those that add data.
bool AddsData(long nr) {
  return nr == SYS_write || nr == SYS_pwrite64 || nr == SYS_writev || nr == SYS_pwritev || nr == SYS_pwritev2 ||
         nr == SYS_fallocate;
}

// The path must have passed UnderFolder, since the folder's length is skipped: call 12, an fsync
// of /tmp/w/a.db, logs "12 fsync a.db". The write goes through the trampoline because a plain one
// would be trapped again inside the handler.
void LogCall(long n, long nr, const char* path, bool refused) {
  if (g_log < 0) return;
  char line[PATH_MAX + 64];
  size_t at = 0;
  char digits[24];
  int k = 0;
  do digits[k++] = static_cast<char>('0' + n % 10);
  while ((n /= 10) != 0 && k < 20);
  while (k > 0) line[at++] = digits[--k];
  Append(line, at, sizeof line, " ");
  Append(line, at, sizeof line, NameOf(nr));
  Append(line, at, sizeof line, " ");
  Append(line, at, sizeof line, path + g_folderLength);
  if (refused) Append(line, at, sizeof line, " ENOSPC");
  line[at++] = '\n';
  tw_fault_syscall(SYS_write, g_log, reinterpret_cast<long>(line), static_cast<long>(at), 0, 0, 0);
}

void OnTrappedCall(int, siginfo_t* info, void* context) {
  auto* uc = static_cast<ucontext_t*>(context);
  greg_t* r = uc->uc_mcontext.gregs;
  const long nr = info->si_syscall;
  // The kernel's argument order, with r10 where a C call has rcx. The trapped call itself has not
  // run.
  const long a[6] = {static_cast<long>(r[REG_RDI]), static_cast<long>(r[REG_RSI]), static_cast<long>(r[REG_RDX]),
                     static_cast<long>(r[REG_R10]), static_cast<long>(r[REG_R8]),  static_cast<long>(r[REG_R9])};
  char path[PATH_MAX];
  if (g_counting.load() && Touched(nr, a, path, sizeof path)) {
    const long n = g_count.fetch_add(1) + 1;
    // With g_at 3, a write as call 3 or 5 fails while a rename as call 4 goes through. The test
    // g_at > 0 is needed because n >= 0 always holds; the kill below compares with ==, and n
    // starts at 1, so 0 never matches.
    const bool refused = g_fault == Fault::kDiskFull && g_at > 0 && n >= g_at && AddsData(nr);
    // Logged before the kill, so the log also names the call that was never made.
    LogCall(n, nr, path, refused);
    if (g_fault == Fault::kKill && n == g_at) tw_fault_syscall(SYS_kill, getpid(), SIGKILL, 0, 0, 0, 0);
    if (refused) {
      r[REG_RAX] = -ENOSPC;
      return;
    }
  }
  r[REG_RAX] = tw_fault_syscall(nr, a[0], a[1], a[2], a[3], a[4], a[5]);
}

}  // namespace

bool ArmWriteHook(const std::string& folder, long at, const std::string& log, Fault fault) {
  // The kernel gives descriptor paths with links resolved, so the folder must be resolved too for
  // the prefix test to match them.
  char* real = realpath(folder.c_str(), nullptr);
  if (real == nullptr) return false;
  const size_t len = std::strlen(real);
  if (len + 2 > sizeof g_folder) {
    std::free(real);
    return false;
  }
  std::memcpy(g_folder, real, len);
  std::free(real);
  g_folder[len] = '/';
  g_folder[len + 1] = 0;
  g_folderLength = len + 1;
  g_at = at;
  g_fault = fault;
  if (!log.empty()) g_log = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);

  struct sigaction action {};
  action.sa_sigaction = OnTrappedCall;
  action.sa_flags = SA_SIGINFO | SA_RESTART;
  sigemptyset(&action.sa_mask);
  // The handler must stand before the filter loads, since a SIGSYS without one ends the process.
  if (sigaction(SIGSYS, &action, nullptr) != 0) return false;

  // arch x86-64, else allowed; a hooked call from anywhere but the trampoline is trapped.
  const auto ip = reinterpret_cast<unsigned long>(tw_fault_syscall_return);
  const unsigned k = sizeof kHooked / sizeof kHooked[0];
  std::vector<sock_filter> f;
  f.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)));
  f.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0));
  f.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  f.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
  // Jumps count from the next instruction, so each match lands on the load just past the ALLOW:
  // with k = 15 the first entry skips 15 and the last skips 1.
  for (unsigned i = 0; i < k; ++i)
    f.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(kHooked[i]), static_cast<__u8>(k - i), 0));
  f.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  f.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, instruction_pointer)));
  // BPF compares 32 bits at a time, so the address is checked in halves. A wrong low half skips 3
  // instructions to the TRAP, a wrong high half skips 1.
  f.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(ip & 0xFFFFFFFFUL), 0, 3));
  f.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, instruction_pointer) + 4));
  f.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(ip >> 32), 0, 1));
  f.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  f.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRAP));
  sock_fprog program{static_cast<unsigned short>(f.size()), f.data()};
  // The kernel asks for this before it takes a filter from an unprivileged process.
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return false;
  return syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) == 0;
}

void StartCounting() { g_counting = true; }
// The filter stays loaded; the handler then passes calls on uncounted. Numbering resumes where it
// stopped, since g_count is not reset.
void StopCounting() { g_counting = false; }
long CountedWrites() { return g_count.load(); }

}  // namespace tw::faults
