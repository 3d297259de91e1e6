/*
 * Carries out Win32-style file calls and the tw helpers with POSIX system calls: a controller path
 * is mapped to a host path, the system call runs on that, and a failing errno is turned into the
 * thread's last error. A search collects its whole result up front in Search; the find handle then
 * only walks that list, and FindFiles returns the same list directly. Copies and atomic writes
 * share one route: OpenSibling makes a temporary file next to the target, the data is flushed, and
 * only then does the file get its final name. The temporary name carries the process id, which
 * lets RemoveStaleTempFiles recognise leftovers later. Since later system calls may overwrite
 * errno, it is saved or reported before descriptors are closed.
 */
#include "platform/system/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <limits.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <cwchar>

#include "platform/system/DevicePath.h"
#include "platform/system/KernelObject.h"
#include "platform/system/SystemError.h"
#include "platform/system/HostNames.h"
#include "platform/system/TextCodec.h"

namespace tw {
namespace {

// The state behind a find handle: a list taken once by FindFirstFile, so files created or deleted
// afterwards do not change what FindNextFile reports.
class FindSearch : public detail::KernelObject {
 public:
  std::vector<FindEntry> entries;
  // Index of the entry FindNextFile hands out next; equal to entries.size() once the search is
  // used up.
  size_t next = 0;
};

// Lower-cases ASCII and the Latin-1 capitals only, independent of the locale: 0xC4 becomes 0xE4.
// 0xD7 is the multiplication sign and has no lower case; adding 32 would make it equal to the
// division sign 0xF7. Search matches and sorts with this same folding.
wchar_t Fold(wchar_t c) {
  if (c >= L'A' && c <= L'Z') return c + 32;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  return c;
}

// '*' and '?' against a name, letter case ignored.
bool Matches(std::wstring_view pattern, std::wstring_view name) {
  // Only the latest '*' is remembered, which avoids recursion. On a mismatch that star swallows
  // one more character and matching restarts just after it. With "*.tmp" and "a.b.tmp", the first
  // dot matches but 'b' is not 't', so the star grows until it covers "a.b" and the rest fits.
  size_t p = 0, n = 0, starP = std::wstring_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == L'?' || Fold(pattern[p]) == Fold(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == L'*') {
      starP = p++;
      starN = n;
    } else if (starP != std::wstring_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == L'*') ++p;
  // Stars left over may match nothing, so they are skipped first; any other unused pattern
  // character means no match.
  return p == pattern.size();
}

bool HasWildcards(std::wstring_view s) { return s.find_first_of(L"*?") != std::wstring_view::npos; }

FindEntry EntryFromStat(std::wstring name, const struct stat& st) {
  FindEntry e;
  e.name = std::move(name);
  e.directory = S_ISDIR(st.st_mode);
  // Folders report size 0 rather than the host's own figure for the directory.
  e.size = e.directory ? 0 : static_cast<unsigned long long>(st.st_size);
  e.lastWrite = FileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
  return e;
}

// Splits a pattern into its folder (a controller path) and its last part.
void SplitPattern(std::wstring_view pattern, std::wstring& folder, std::wstring& last) {
  // "\Jobs\*.txt" gives "\Jobs" and "*.txt"; "\*.txt" keeps the separator as the folder "\"; a
  // bare "a.txt" is looked up in the root. A pattern ending in a separator leaves last empty,
  // which Search answers with ERROR_FILE_NOT_FOUND.
  const size_t sep = pattern.find_last_of(L"\\/");
  if (sep == std::wstring_view::npos) {
    folder = L"\\";
    last = pattern;
  } else {
    folder = sep == 0 ? std::wstring(pattern.substr(0, 1)) : std::wstring(pattern.substr(0, sep));
    last = pattern.substr(sep + 1);
  }
}

// The entries for a pattern; answers the error number for an empty result.
DWORD Search(std::wstring_view pattern, std::vector<FindEntry>& out) {
  out.clear();
  if (pattern.empty()) return ERROR_INVALID_NAME;
  std::wstring folder, last;
  SplitPattern(pattern, folder, last);
  if (last.empty()) return ERROR_FILE_NOT_FOUND;
  std::string hostFolder;
  if (!DevicePathToHost(folder, hostFolder)) return GetLastError();
  // Without wildcards one stat is enough and the folder is not read. The reported name is the last
  // part of the mapped host path, not the text of the pattern.
  if (!HasWildcards(last)) {
    std::string host;
    if (!DevicePathToHost(pattern, host)) return GetLastError();
    struct stat st {};
    if (::stat(host.c_str(), &st) != 0) return errno == ENOENT ? ERROR_FILE_NOT_FOUND : ErrorFromErrno(errno);
    const auto slash = host.find_last_of('/');
    out.push_back(EntryFromStat(HostNameToWide(host.substr(slash + 1)), st));
    return ERROR_SUCCESS;
  }
  // "*.*" needs its own case because Matches would insist on a dot and miss a name such as
  // "README".
  const bool everything = last == L"*.*" || last == L"*";
  DIR* dir = ::opendir(hostFolder.c_str());
  if (!dir) return errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno);
  while (const dirent* d = ::readdir(dir)) {
    if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0) continue;
    std::wstring name = HostNameToWide(d->d_name);
    // cFileName holds MAX_PATH characters including the NUL, so 259 is the longest name that fits.
    if (name.size() >= MAX_PATH) continue;
    if (!everything && !Matches(last, name)) continue;
    struct stat st {};
    // Looked up relative to the open folder. Flag 0 follows links, so a link is listed with the
    // type, size and time of what it points to.
    if (::fstatat(::dirfd(dir), d->d_name, &st, 0) != 0) continue;  // a dangling link
    out.push_back(EntryFromStat(std::move(name), st));
  }
  ::closedir(dir);
  // readdir promises no order, so the list is sorted here. Names that differ only in letter case
  // compare equal and may come out either way round.
  std::sort(out.begin(), out.end(), [](const FindEntry& a, const FindEntry& b) {
    return std::lexicographical_compare(a.name.begin(), a.name.end(), b.name.begin(), b.name.end(),
                                        [](wchar_t x, wchar_t y) { return Fold(x) < Fold(y); });
  });
  // ERROR_SUCCESS goes with at least one entry; FindFirstFile relies on this when it reads
  // entries[0].
  return out.empty() ? ERROR_FILE_NOT_FOUND : ERROR_SUCCESS;
}

void Fill(const FindEntry& e, LPWIN32_FIND_DATA data) {
  *data = WIN32_FIND_DATA{};
  data->dwFileAttributes = e.directory ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
  // A FindEntry carries only the last-write time, so it stands in for creation and access as well.
  data->ftCreationTime = e.lastWrite;
  data->ftLastAccessTime = e.lastWrite;
  data->ftLastWriteTime = e.lastWrite;
  // The 64-bit size is split in two: 5 GiB is 0x140000000, giving high 1 and low 0x40000000.
  data->nFileSizeHigh = static_cast<DWORD>(e.size >> 32);
  data->nFileSizeLow = static_cast<DWORD>(e.size & 0xFFFFFFFFu);
  // At most 259 characters are copied into a structure that was just zeroed, so the last element
  // stays NUL even when wcsncpy adds none.
  std::wcsncpy(data->cFileName, e.name.c_str(), MAX_PATH - 1);
}

bool Map(LPCWSTR path, std::string& host) {
  if (!path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return DevicePathToHost(path, host);
}

// write may take only part of the data, so the loop moves on by what was accepted and retries
// after a signal. On false, errno is still that of the failed write, and callers read it.
bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Shared by OpenSibling and GetTempFileName. Being atomic, it gives threads different numbers; a
// repeat after wrapping around is still caught by O_EXCL.
std::atomic<unsigned> gTempCounter{0};

// A file beside target that nobody else uses, opened for writing; -1 on failure.
int OpenSibling(const std::string& target, std::string& name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    // TempFileOwner parses this exact form, so the two must change together. The file sits beside
    // the target because rename and link work only within one file system.
    name = target + ".~tw" + std::to_string(::getpid()) + "_" + std::to_string(gTempCounter++);
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // Only a name already taken is worth another try; any other error would come back for the next
    // number too. errno is left for the caller.
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// The process id of a sibling temporary file's name (".~tw<pid>_<n>" at its end), 0 for any
// other name.
pid_t TempFileOwner(const std::string& name) {
  // "a.txt.~tw412_7" leaves the tail "412_7" and answers 412. Both numbers need at least one
  // digit, and a second underscore or any other character makes the answer 0.
  const auto at = name.rfind(".~tw");
  if (at == std::string::npos) return 0;
  const std::string tail = name.substr(at + 4);
  const auto underscore = tail.find('_');
  if (underscore == std::string::npos || underscore == 0 || underscore + 1 >= tail.size()) return 0;
  for (size_t i = 0; i < tail.size(); ++i)
    if (i != underscore && (tail[i] < '0' || tail[i] > '9')) return 0;
  // Nine digits at most, so the value (up to 999999999) fits a 32-bit pid_t and stol cannot
  // overflow.
  if (underscore > 9) return 0;
  return static_cast<pid_t>(std::stol(tail.substr(0, underscore)));
}

// Copies host file from onto host file to by way of a sibling temporary file.
bool CopyHost(const std::string& from, const std::string& to, bool failIfExists) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    SetLastErrorFromErrno(errno);
    return false;
  }
  struct stat st {};
  // Opening a folder read-only succeeds, so folders have to be turned away here.
  if (::fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(in);
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  // An early answer that saves copying the data for nothing; the link call at the end is what
  // decides.
  if (failIfExists && ::access(to.c_str(), F_OK) == 0) {
    ::close(in);
    SetLastError(ERROR_FILE_EXISTS);
    return false;
  }
  std::string tmp;
  const int out = OpenSibling(to, tmp);
  if (out < 0) {
    // O_CREAT makes the file itself, so ENOENT here means the folder is missing and is passed on
    // as ENOTDIR. errno is used before close can change it.
    SetLastErrorFromErrno(errno == ENOENT ? ENOTDIR : errno);
    ::close(in);
    return false;
  }
  bool ok = true;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    if (!WriteAll(out, buffer, static_cast<size_t>(n))) {
      ok = false;
      break;
    }
  }
  // Saved before close(in) can overwrite it. It matters only if the loop failed; each later step
  // that fails stores its own errno.
  int err = errno;
  ::close(in);
  if (ok) {
    ::fchmod(out, st.st_mode & 0777);
    // Set after the last write, since writing would move the modification time again.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out, times);
    if (::fsync(out) != 0) {
      ok = false;
      err = errno;
    }
  }
  if (::close(out) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok) {
    // After link the file has two names and the unlink below drops the temporary one. After a
    // successful rename the temporary name is already gone and that unlink finds nothing.
    if (failIfExists) {
      // link refuses an existing name, so a target that appeared meanwhile is kept.
      if (::link(tmp.c_str(), to.c_str()) != 0) {
        ok = false;
        err = errno;
      }
    } else if (::rename(tmp.c_str(), to.c_str()) != 0) {
      ok = false;
      err = errno;
    }
  }
  ::unlink(tmp.c_str());
  if (!ok) {
    // Mapped by hand because MoveFile tests for exactly ERROR_FILE_EXISTS after calling this.
    if (err == EEXIST) SetLastError(ERROR_FILE_EXISTS);
    else SetLastErrorFromErrno(err);
  }
  return ok;
}

}  // namespace

std::vector<FindEntry> FindFiles(std::wstring_view pattern) {
  std::vector<FindEntry> entries;
  // The error number is dropped, so an empty list does not tell a missing folder from one without
  // a match.
  Search(pattern, entries);
  return entries;
}

bool FileExists(std::wstring_view path) {
  std::string host;
  struct stat st {};
  return DevicePathToHost(path, host) && ::stat(host.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

int RemoveStaleTempFiles(std::wstring_view folder) {
  std::string host;
  if (!DevicePathToHost(std::wstring(folder).c_str(), host)) return 0;
  DIR* dir = ::opendir(host.c_str());
  if (!dir) return 0;
  int removed = 0;
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    const pid_t owner = TempFileOwner(name);
    // 0 must be ruled out before kill, where it would address the whole process group. Files of
    // this process are left alone because another thread may still be writing them.
    if (owner <= 0 || owner == ::getpid()) continue;
    // A process that still runs (or that we may not signal) keeps its file.
    if (::kill(owner, 0) == 0 || errno != ESRCH) continue;
    const std::string path = host + "/" + name;
    struct stat st {};
    // lstat looks at the entry itself, so a link or folder that happens to have such a name stays.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (::unlink(path.c_str()) == 0) ++removed;
  }
  ::closedir(dir);
  return removed;
}

bool FolderExists(std::wstring_view path) {
  std::string host;
  struct stat st {};
  return DevicePathToHost(path, host) && ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CreateFolders(std::wstring_view path) {
  std::string host;
  if (!DevicePathToHost(path, host)) return false;
  // Creates each prefix in turn: for "/d/a/b" that is "/d", "/d/a" and, when find answers npos,
  // the whole path. Starting at 1 skips the leading slash, which would give an empty prefix.
  for (size_t pos = 1;; ++pos) {
    pos = host.find('/', pos);
    const std::string part = host.substr(0, pos);
    if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
      SetLastErrorFromErrno(errno);
      return false;
    }
    if (pos == std::string::npos) break;
  }
  // EEXIST was accepted above even where the name belongs to a file, so this check decides the
  // answer.
  return FolderExists(path);
}

namespace {

bool RemoveTreeHost(const std::string& path) {
  struct stat st {};
  // lstat keeps the removal inside the tree: a link is deleted as a link and its target is
  // untouched. An entry that is already gone counts as removed.
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
  if (!S_ISDIR(st.st_mode)) return ::unlink(path.c_str()) == 0;
  DIR* dir = ::opendir(path.c_str());
  if (!dir) return false;
  bool ok = true;
  while (const dirent* d = ::readdir(dir)) {
    if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0) continue;
    // The recursive call stands left of && so that it still runs after an earlier failure; as much
    // as possible is removed while ok remembers the failure.
    ok = RemoveTreeHost(path + "/" + d->d_name) && ok;
  }
  ::closedir(dir);
  return ::rmdir(path.c_str()) == 0 && ok;
}

}  // namespace

bool RemoveFolderTree(std::wstring_view path) {
  std::string host;
  if (!DevicePathToHost(path, host)) return false;
  if (host == DeviceRoot() || host == "/") {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  if (!RemoveTreeHost(host)) {
    SetLastErrorFromErrno(errno);
    return false;
  }
  return true;
}

bool ReadFileBytes(std::wstring_view path, std::string& bytes) {
  std::string host;
  if (!DevicePathToHost(path, host)) return false;
  const int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    SetLastErrorFromErrno(errno);
    return false;
  }
  // Collected separately so that the caller's bytes stay unchanged when a read fails halfway.
  std::string result;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      SetLastErrorFromErrno(errno);
      ::close(fd);
      return false;
    }
    result.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  bytes = std::move(result);
  return true;
}

// Failure is kept in error_ instead of thrown, so callers check IsOpen. While fd_ is not negative,
// the object owns both the descriptor and the temporary file.
AtomicFile::AtomicFile(std::wstring_view path) {
  if (!DevicePathToHost(path, host_)) {
    error_ = ENOENT;
    return;
  }
  fd_ = OpenSibling(host_, temp_);
  if (fd_ < 0) error_ = errno == ENOENT ? ENOTDIR : errno;
}

AtomicFile::~AtomicFile() {
  // Reached with an open descriptor only if Commit never ran; Commit resets fd_ after dealing with
  // the temporary file itself.
  if (fd_ >= 0) {
    ::close(fd_);
    ::unlink(temp_.c_str());
  }
}

bool AtomicFile::Write(const void* data, size_t size) {
  // The first error sticks: later pieces are refused and Commit fails, so a file with a gap in it
  // never replaces the target.
  if (fd_ < 0 || error_ != 0) return false;
  if (!WriteAll(fd_, static_cast<const char*>(data), size)) {
    error_ = errno;
    return false;
  }
  return true;
}

bool AtomicFile::Commit() {
  // Also the path of a second Commit, which finds the descriptor gone and reports EBADF if no
  // earlier error was recorded.
  if (fd_ < 0) {
    SetLastErrorFromErrno(error_ ? error_ : EBADF);
    return false;
  }
  // The contents reach the disk before the name does.
  bool ok = error_ == 0 && ::fsync(fd_) == 0;
  // An earlier write error skips the fsync and takes precedence over errno, which may have changed
  // since.
  int err = ok ? 0 : (error_ ? error_ : errno);
  if (::close(fd_) != 0 && ok) {
    ok = false;
    err = errno;
  }
  // Cleared even when close failed, so the destructor cannot close a number that may by then
  // belong to another file.
  fd_ = -1;
  if (ok && ::rename(temp_.c_str(), host_.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    ::unlink(temp_.c_str());
    SetLastErrorFromErrno(err);
    return false;
  }
  // The rename is only durable once the folder that holds the name is on disk too.
  const auto slash = host_.find_last_of('/');
  // For a file directly under "/" the substring would be empty, hence the literal. A failure here
  // does not change the answer, because the target already has its new contents.
  const int dirFd = ::open(slash == 0 ? "/" : host_.substr(0, slash).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return true;
}

bool WriteFileAtomically(std::wstring_view path, std::string_view bytes) {
  AtomicFile file(path);
  if (!file.IsOpen()) {
    SetLastErrorFromErrno(file.Error());
    return false;
  }
  // The result can be ignored because Commit refuses, and reports the stored error, after a failed
  // write.
  file.Write(bytes.data(), bytes.size());
  return file.Commit();
}

std::string ModuleHostPath() {
  char buffer[PATH_MAX];
  // readlink adds no NUL, so the string is built from the returned length. Failure gives an empty
  // string.
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  return std::string(buffer, static_cast<size_t>(n));
}

}  // namespace tw

HANDLE FindFirstFile(LPCWSTR pattern, LPWIN32_FIND_DATA data) {
  if (!pattern || !data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  auto search = std::make_shared<tw::FindSearch>();
  const DWORD error = tw::Search(pattern, search->entries);
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
  }
  tw::Fill(search->entries[0], data);
  // Entry 0 has just been handed out.
  search->next = 1;
  return tw::detail::AddHandle(std::move(search));
}

BOOL FindNextFile(HANDLE find, LPWIN32_FIND_DATA data) {
  auto search = tw::detail::FindHandleAs<tw::FindSearch>(find);
  if (!search || !data) {
    SetLastError(search ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (search->next >= search->entries.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  tw::Fill(search->entries[search->next++], data);
  return TRUE;
}

BOOL FindClose(HANDLE find) {
  // Checks the kind of handle first, so a handle to some other object is refused instead of
  // removed.
  if (!tw::detail::FindHandleAs<tw::FindSearch>(find)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return tw::detail::RemoveHandle(find) ? TRUE : FALSE;
}

BOOL CopyFile(LPCWSTR from, LPCWSTR to, BOOL failIfExists) {
  std::string src, dst;
  if (!tw::Map(from, src) || !tw::Map(to, dst)) return FALSE;
  return tw::CopyHost(src, dst, failIfExists != FALSE) ? TRUE : FALSE;
}

BOOL MoveFile(LPCWSTR from, LPCWSTR to) {
  std::string src, dst;
  if (!tw::Map(from, src) || !tw::Map(to, dst)) return FALSE;
  struct stat st {};
  // Examines the source itself, not a link's target; the type is needed below if the rename
  // crosses file systems.
  if (::lstat(src.c_str(), &st) != 0) {
    tw::SetLastErrorFromErrno(errno);
    return FALSE;
  }
  // RENAME_NOREPLACE joins the existence check and the rename in one step, so a target that
  // appears in between is not overwritten.
  if (::renameat2(AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(), RENAME_NOREPLACE) == 0) return TRUE;
  if (errno == EEXIST) {
    SetLastError(ERROR_ALREADY_EXISTS);
    return FALSE;
  }
  // Only files are copied across file systems; a folder falls through and fails with the error for
  // EXDEV.
  if (errno == EXDEV && !S_ISDIR(st.st_mode)) {
    if (!tw::CopyHost(src, dst, true)) {
      if (GetLastError() == ERROR_FILE_EXISTS) SetLastError(ERROR_ALREADY_EXISTS);
      return FALSE;
    }
    // If the source cannot be deleted the call fails although the copy is complete, and both files
    // remain.
    if (::unlink(src.c_str()) != 0) {
      tw::SetLastErrorFromErrno(errno);
      return FALSE;
    }
    return TRUE;
  }
  tw::SetLastErrorFromErrno(errno);
  return FALSE;
}

BOOL DeleteFile(LPCWSTR path) {
  std::string host;
  if (!tw::Map(path, host)) return FALSE;
  struct stat st {};
  // Gives folders a fixed error whatever errno unlink would choose. When lstat fails, unlink below
  // runs anyway and supplies the error.
  if (::lstat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (::unlink(host.c_str()) != 0) {
    tw::SetLastErrorFromErrno(errno);
    return FALSE;
  }
  return TRUE;
}

BOOL CreateDirectory(LPCWSTR path, LPSECURITY_ATTRIBUTES) {
  std::string host;
  if (!tw::Map(path, host)) return FALSE;
  if (::mkdir(host.c_str(), 0777) != 0) {
    // mkdir reports ENOENT when the parent is missing, so it is passed on as a path error.
    tw::SetLastErrorFromErrno(errno == ENOENT ? ENOTDIR : errno);
    return FALSE;
  }
  return TRUE;
}

BOOL RemoveDirectory(LPCWSTR path) {
  std::string host;
  if (!tw::Map(path, host)) return FALSE;
  if (host == tw::DeviceRoot()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (::rmdir(host.c_str()) != 0) {
    // POSIX lets rmdir report a folder that is not empty as either EEXIST or ENOTEMPTY; both
    // become one error here.
    tw::SetLastErrorFromErrno(errno == EEXIST ? ENOTEMPTY : errno);
    return FALSE;
  }
  return TRUE;
}

DWORD GetFileAttributes(LPCWSTR path) {
  std::string host;
  if (!tw::Map(path, host)) return INVALID_FILE_ATTRIBUTES;
  struct stat st {};
  if (::stat(host.c_str(), &st) != 0) {
    tw::SetLastErrorFromErrno(errno);
    return INVALID_FILE_ATTRIBUTES;
  }
  if (S_ISDIR(st.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
  // access asks what this process may do, so the same file can be READONLY for one user and
  // ARCHIVE for another.
  return ::access(host.c_str(), W_OK) == 0 ? FILE_ATTRIBUTE_ARCHIVE : FILE_ATTRIBUTE_READONLY;
}

namespace {

DWORD CopyOut(const std::wstring& text, DWORD size, LPWSTR buffer) {
  // The two results count differently: for the six characters of "\Temp\", size 6 is too small and
  // answers 7 with the NUL, while size 7 copies the text and answers 6.
  if (!buffer || size <= text.size()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return static_cast<DWORD>(text.size() + 1);
  }
  std::wmemcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<DWORD>(text.size());
}

}  // namespace

DWORD GetTempPath(DWORD bufferLength, LPWSTR buffer) { return CopyOut(tw::TempFolder(), bufferLength, buffer); }

UINT GetTempFileName(LPCWSTR folder, LPCWSTR prefix, UINT unique, LPWSTR out) {
  if (!folder || !out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::wstring base(folder);
  if (!base.empty() && base.back() != L'\\' && base.back() != L'/') base += L'\\';
  base += std::wstring(prefix ? prefix : L"").substr(0, 3);
  auto nameFor = [&](UINT number) {
    wchar_t digits[16];
    // Only the low 16 bits are used and nothing is padded: 0x1A2B gives "1A2B.tmp" and 0x2B gives
    // "2B.tmp".
    std::swprintf(digits, 16, L"%X.tmp", number & 0xFFFFu);
    return base + digits;
  };
  auto give = [&](const std::wstring& name, UINT number) -> UINT {
    if (name.size() >= MAX_PATH) {
      SetLastError(ERROR_FILENAME_EXCED_RANGE);
      return 0;
    }
    std::wmemcpy(out, name.c_str(), name.size() + 1);
    return number;
  };
  if (unique != 0) return give(nameFor(unique), unique & 0xFFFFu);
  UINT number = (GetTickCount() + tw::gTempCounter++) & 0xFFFFu;
  // Tries every 16-bit number once from the starting point, wrapping from 0xFFFF to 0. Zero is
  // skipped because it is the failure answer.
  for (int attempt = 0; attempt < 0x10000; ++attempt, number = (number + 1) & 0xFFFFu) {
    if (number == 0) continue;
    const std::wstring name = nameFor(number);
    std::string host;
    if (!tw::DevicePathToHost(name, host)) return 0;
    // O_EXCL makes the check and the creation one step, so two callers cannot be given the same
    // new file.
    const int fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      return give(name, number);
    }
    if (errno != EEXIST) {
      tw::SetLastErrorFromErrno(errno == ENOENT ? ENOTDIR : errno);
      return 0;
    }
  }
  SetLastError(ERROR_FILE_EXISTS);
  return 0;
}

DWORD GetModuleFileName(HMODULE module, LPWSTR buffer, DWORD size) {
  if (module != nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  std::string exe = tw::ModuleHostPath();
  // Only the file name comes from the host; the folder part is the controller's. Without a slash,
  // npos + 1 is 0 and the whole string stays.
  exe = exe.substr(exe.find_last_of('/') + 1);
  const std::wstring path = tw::ProgramFolder() + L"\\" + tw::Utf8ToWide(exe);
  if (!buffer || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // Like the controller: a short buffer gets the truncated path, NUL-terminated.
  const size_t n = std::min<size_t>(path.size(), size - 1);
  std::wmemcpy(buffer, path.c_str(), n);
  buffer[n] = L'\0';
  // With a path of 20 characters and size 10, nine are copied and 9 is returned. The last error is
  // what marks the cut; when the path fits it is left as it was.
  if (n < path.size()) SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return static_cast<DWORD>(n);
}

FILE* _wfopen(const wchar_t* path, const wchar_t* mode) {
  if (!path || !mode) {
    SetLastError(ERROR_INVALID_PARAMETER);
    errno = EINVAL;
    return nullptr;
  }
  // The mode: one of r, w, a; then any of + b t c n; then optionally ", ccs=<encoding>".
  std::wstring_view m(mode);
  std::wstring_view flags = m, ccs;
  // "w, ccs=UTF-8" splits into the flags "w" and the encoding "UTF-8". Anything but "ccs=" after
  // the comma is refused.
  if (const size_t comma = m.find(L','); comma != std::wstring_view::npos) {
    flags = m.substr(0, comma);
    std::wstring_view rest = m.substr(comma + 1);
    while (!rest.empty() && rest.front() == L' ') rest.remove_prefix(1);
    if (rest.substr(0, 4) != L"ccs=") {
      SetLastError(ERROR_INVALID_PARAMETER);
      errno = EINVAL;
      return nullptr;
    }
    ccs = rest.substr(4);
  }
  char kind = 0;
  bool plus = false, commit = false, binary = false;
  // kind doubles as the verdict: 0 after this loop means a bad mode. The first letter must be r, w
  // or a and may not come again, so "rw" is refused, as are empty flags.
  for (size_t i = 0; i < flags.size(); ++i) {
    const wchar_t c = flags[i];
    if (i == 0 && (c == L'r' || c == L'w' || c == L'a')) {
      kind = static_cast<char>(c);
    } else if (i > 0 && c == L'+') {
      plus = true;
    } else if (i > 0 && c == L'b') {
      binary = true;
    } else if (i > 0 && (c == L't' || c == L'n' || c == L'N' || c == L'S' || c == L'R')) {
      // text (no translation here), no commit, not inherited, access hints: nothing to do
    } else if (i > 0 && c == L'c') {
      commit = true;
    } else {
      kind = 0;
      break;
    }
  }
  std::string charset;
  if (!ccs.empty()) {
    if (ccs == L"UTF-8") charset = "UTF-8";
    else if (ccs == L"UTF-16LE" || ccs == L"UNICODE") charset = "UTF-16LE";
    else if (ccs == L"ANSI") charset = "CP1252";
    else kind = 0;
    // Bytes and an encoding contradict each other, so "b" together with ccs is refused.
    if (binary) kind = 0;
  }
  if (kind == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    errno = EINVAL;
    return nullptr;
  }
  std::string host;
  if (!tw::DevicePathToHost(path, host)) {
    errno = ENOENT;
    return nullptr;
  }
  std::string cmode(1, kind);
  if (plus) cmode += '+';
  cmode += 'e';  // never inherited by a started program
  if (!charset.empty()) cmode += ",ccs=" + charset;
  FILE* f = std::fopen(host.c_str(), cmode.c_str());
  if (!f) {
    const int err = errno;
    // When reading, ENOENT means the file is missing; w and a would create it, so there it means
    // the folder is. errno is put back afterwards so callers can use either error.
    tw::SetLastErrorFromErrno(err == ENOENT && kind != 'r' ? ENOTDIR : err);
    errno = err;
    return nullptr;
  }
  if (commit) {
    // Reopen the same file with synchronous data writes and put that descriptor under the
    // stream, so every write the stream's flush makes is on the disk when it returns.
    const int fd = ::fileno(f);
    // Rebuilds the access of the mode without O_CREAT or O_TRUNC, as fopen has already done both.
    // O_APPEND has to be repeated because a new open does not inherit it.
    int access = kind == 'r' && !plus ? O_RDONLY : (plus || kind == 'r' ? O_RDWR : O_WRONLY);
    if (kind == 'a') access |= O_APPEND;
    // Goes through the descriptor, so it reaches the same file even if the name has changed since.
    // A fresh open is needed because Linux cannot switch on O_DSYNC with fcntl.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    int syncFd = ::open(self.c_str(), access | O_DSYNC | O_CLOEXEC);
    if (syncFd < 0) syncFd = ::open(host.c_str(), access | O_DSYNC | O_CLOEXEC);
    if (syncFd >= 0) {
      // The new descriptor starts at offset 0, so the stream's position is carried over. dup3
      // keeps the number the stream already uses.
      const off_t at = ::lseek(fd, 0, SEEK_CUR);
      if (::dup3(syncFd, fd, O_CLOEXEC) >= 0 && at >= 0) ::lseek(fd, at, SEEK_SET);
      ::close(syncFd);
    }
  }
  return f;
}
