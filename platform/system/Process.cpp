#include "platform/system/Process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/system/DevicePath.h"
#include "platform/system/Files.h"
#include "platform/system/KernelObject.h"
#include "platform/system/Sync.h"
#include "platform/system/SystemError.h"
#include "platform/system/TextCodec.h"
#include "platform/system/Threads.h"

extern char** environ;

namespace tw {
namespace {

class ProcessObject : public detail::Waitable {
 public:
  bool Signaled(DWORD) const override { return exited; }
  pid_t pid = -1;
  bool exited = false;  // guarded by SyncMutex()
  bool terminated = false;
  DWORD exitCode = STILL_ACTIVE;
  DWORD terminateCode = 0;
};

bool IsRunnable(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string StripExe(std::string name) {
  if (name.size() > 4) {
    std::string ext = name.substr(name.size() - 4);
    for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".exe") name.resize(name.size() - 4);
  }
  return name;
}

}  // namespace

std::string ResolveProgram(const std::wstring& program) {
  if (program.empty()) return {};
  std::string host;
  if (DevicePathToHost(program, host) && IsRunnable(host)) return host;
  if (program.front() == L'/') return {};
  // A program of this system that lives beside the running one.
  const size_t sep = program.find_last_of(L"\\/");
  const std::string name = WideToUtf8(program.substr(sep == std::wstring::npos ? 0 : sep + 1));
  if (name.empty() || name == "." || name == "..") return {};
  const std::string self = ModuleHostPath();
  const std::string folder = self.substr(0, self.find_last_of('/'));
  for (const std::string& candidate : {folder + "/" + name, folder + "/" + StripExe(name)}) {
    if (IsRunnable(candidate)) return candidate;
  }
  return {};
}

HANDLE StartProcess(const std::wstring& program, const std::vector<std::wstring>& arguments,
                    const std::wstring& workingFolder) {
  const std::string path = ResolveProgram(program);
  if (path.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  std::vector<std::string> args;
  args.push_back(path);
  for (const auto& a : arguments) args.push_back(WideToUtf8(a));
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!workingFolder.empty()) {
    std::string dir;
    if (!DevicePathToHost(workingFolder, dir)) {
      posix_spawn_file_actions_destroy(&actions);
      return nullptr;
    }
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  }
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // The child starts with default signal handling and no blocked signals, whatever this
  // program has set up for itself.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    SetLastError(rc == ENOEXEC || rc == EACCES ? ERROR_BAD_EXE_FORMAT : ErrorFromErrno(rc));
    return nullptr;
  }
  auto process = std::make_shared<ProcessObject>();
  process->pid = pid;
  // One waiter per child: it reaps the child and signals the handle.
  std::thread([process] {
    int status = 0;
    pid_t r;
    do { r = ::waitpid(process->pid, &status, 0); } while (r < 0 && errno == EINTR);
    std::lock_guard<std::mutex> guard(detail::SyncMutex());
    if (process->terminated) {
      process->exitCode = process->terminateCode;
    } else if (r < 0) {
      process->exitCode = 0xFFFFFFFF;
    } else if (WIFEXITED(status)) {
      process->exitCode = static_cast<DWORD>(WEXITSTATUS(status));
    } else if (WIFSIGNALED(status)) {
      process->exitCode = 128 + static_cast<DWORD>(WTERMSIG(status));
    }
    process->exited = true;
    detail::NotifyChanged();
  }).detach();
  return detail::AddHandle(process);
}

bool WaitForProcess(HANDLE process, DWORD milliseconds, DWORD* exitCode) {
  if (WaitForSingleObject(process, milliseconds) != WAIT_OBJECT_0) return false;
  if (exitCode) GetExitCodeProcess(process, exitCode);
  return true;
}

unsigned long long AvailablePhysicalMemory() {
  MEMORYSTATUS status;
  GlobalMemoryStatus(&status);
  return status.dwAvailPhys;
}

}  // namespace tw

namespace {

// Splits a command line the way the controller's programs split theirs: the first word, or a
// quoted first part, and the rest after one blank.
void SplitCommandLine(const std::wstring& line, std::wstring& program, std::wstring& rest) {
  size_t i = 0;
  while (i < line.size() && line[i] == L' ') ++i;
  if (i < line.size() && line[i] == L'"') {
    const size_t close = line.find(L'"', i + 1);
    program = line.substr(i + 1, close == std::wstring::npos ? std::wstring::npos : close - i - 1);
    i = close == std::wstring::npos ? line.size() : close + 1;
  } else {
    const size_t end = line.find(L' ', i);
    program = line.substr(i, end == std::wstring::npos ? std::wstring::npos : end - i);
    i = end == std::wstring::npos ? line.size() : end;
  }
  while (i < line.size() && line[i] == L' ') ++i;
  rest = line.substr(i);
}

}  // namespace

BOOL CreateProcess(LPCWSTR applicationName, LPWSTR commandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL,
                   DWORD, LPVOID, LPCWSTR currentDirectory, LPSTARTUPINFO, LPPROCESS_INFORMATION info) {
  std::wstring program = applicationName ? applicationName : L"";
  std::wstring argument = commandLine ? commandLine : L"";
  if (program.empty()) SplitCommandLine(std::wstring(argument), program, argument);
  if (program.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::vector<std::wstring> args;
  if (!argument.empty()) args.push_back(argument);
  HANDLE h = tw::StartProcess(program, args, currentDirectory ? currentDirectory : L"");
  if (!h) return FALSE;
  auto process = tw::detail::FindHandleAs<tw::ProcessObject>(h);
  if (info) {
    info->hProcess = h;
    info->hThread = tw::detail::AddHandle(process);
    info->dwProcessId = static_cast<DWORD>(process->pid);
    info->dwThreadId = static_cast<DWORD>(process->pid);
  } else {
    CloseHandle(h);
  }
  return TRUE;
}

BOOL GetExitCodeProcess(HANDLE h, DWORD* exitCode) {
  auto process = tw::detail::FindHandleAs<tw::ProcessObject>(h);
  if (!process || !exitCode) {
    SetLastError(process ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> guard(tw::detail::SyncMutex());
  *exitCode = process->exited ? process->exitCode : STILL_ACTIVE;
  return TRUE;
}

BOOL TerminateProcess(HANDLE h, UINT exitCode) {
  auto process = tw::detail::FindHandleAs<tw::ProcessObject>(h);
  if (!process) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> guard(tw::detail::SyncMutex());
  if (process->exited) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  process->terminated = true;
  process->terminateCode = exitCode;
  // The child is not reaped before the waiter sees it end, so the pid cannot have been reused.
  ::kill(process->pid, SIGKILL);
  return TRUE;
}

void GlobalMemoryStatus(LPMEMORYSTATUS status) {
  if (!status) return;
  *status = MEMORYSTATUS{};
  std::ifstream in("/proc/meminfo");
  std::string line;
  unsigned long long total = 0, available = 0, swapTotal = 0, swapFree = 0;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string key;
    unsigned long long kb = 0;
    fields >> key >> kb;
    if (key == "MemTotal:") total = kb * 1024;
    else if (key == "MemAvailable:") available = kb * 1024;
    else if (key == "SwapTotal:") swapTotal = kb * 1024;
    else if (key == "SwapFree:") swapFree = kb * 1024;
  }
  if (total == 0) {
    const long pages = ::sysconf(_SC_PHYS_PAGES), avail = ::sysconf(_SC_AVPHYS_PAGES), size = ::sysconf(_SC_PAGESIZE);
    total = pages > 0 && size > 0 ? static_cast<unsigned long long>(pages) * static_cast<unsigned long long>(size) : 0;
    available =
        avail > 0 && size > 0 ? static_cast<unsigned long long>(avail) * static_cast<unsigned long long>(size) : 0;
  }
  status->dwTotalPhys = total;
  status->dwAvailPhys = available;
  status->dwMemoryLoad = total ? static_cast<DWORD>(100 - available * 100 / total) : 0;
  status->dwTotalPageFile = total + swapTotal;
  status->dwAvailPageFile = available + swapFree;
  status->dwTotalVirtual = 1ull << 47;
  status->dwAvailVirtual = 1ull << 47;
}
