// CreateFile and the calls on its handles, for plain files; serial ports are in Serial.cpp.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/system/DevicePath.h"
#include "platform/system/Files.h"
#include "platform/system/KernelObject.h"
#include "platform/system/SerialInternal.h"
#include "platform/system/SystemError.h"

namespace tw {
namespace {

class FileObject : public detail::IoObject {
 public:
  explicit FileObject(int fd) : fd_(fd) {}
  ~FileObject() override { ::close(fd_); }
  int fd() const { return fd_; }

  bool Read(void* buffer, DWORD size, DWORD& done) override {
    done = 0;
    while (done < size) {
      const ssize_t n = ::read(fd_, static_cast<char*>(buffer) + done, size - done);
      if (n == 0) break;
      if (n < 0) {
        if (errno == EINTR) continue;
        SetLastErrorFromErrno(errno);
        return false;
      }
      done += static_cast<DWORD>(n);
    }
    return true;
  }

  bool Write(const void* buffer, DWORD size, DWORD& done) override {
    done = 0;
    while (done < size) {
      const ssize_t n = ::write(fd_, static_cast<const char*>(buffer) + done, size - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        SetLastErrorFromErrno(errno);
        return false;
      }
      done += static_cast<DWORD>(n);
    }
    return true;
  }

 private:
  const int fd_;
};

std::shared_ptr<FileObject> FileOf(HANDLE h) {
  auto f = detail::FindHandleAs<FileObject>(h);
  if (!f) SetLastError(ERROR_INVALID_HANDLE);
  return f;
}

}  // namespace
}  // namespace tw

using namespace tw;

HANDLE CreateFile(LPCWSTR name, DWORD access, DWORD, LPSECURITY_ATTRIBUTES, DWORD creation, DWORD flags, HANDLE) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::string tty;
  if (detail::IsSerialName(name, tty)) return detail::OpenSerialPort(tty);
  std::string host;
  if (!DevicePathToHost(name, host)) return INVALID_HANDLE_VALUE;
  int oflags = O_CLOEXEC;
  const bool read = access & GENERIC_READ, write = access & GENERIC_WRITE;
  oflags |= read && write ? O_RDWR : (write ? O_WRONLY : O_RDONLY);
  switch (creation) {
    case CREATE_NEW: oflags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: oflags |= O_CREAT | O_TRUNC; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: oflags |= O_CREAT; break;
    case TRUNCATE_EXISTING: oflags |= O_TRUNC; break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
  }
  if (flags & FILE_FLAG_WRITE_THROUGH) oflags |= O_DSYNC;
  struct stat st {};
  const bool existed = ::stat(host.c_str(), &st) == 0;
  if (existed && S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  const int fd = ::open(host.c_str(), oflags, 0666);
  if (fd < 0) {
    if (errno == EEXIST) SetLastError(ERROR_FILE_EXISTS);
    else SetLastErrorFromErrno(errno == ENOENT && (oflags & O_CREAT) ? ENOTDIR : errno);
    return INVALID_HANDLE_VALUE;
  }
  // Like the controller: opening-or-creating an existing file says so.
  SetLastError((creation == CREATE_ALWAYS || creation == OPEN_ALWAYS) && existed ? ERROR_ALREADY_EXISTS
                                                                                 : ERROR_SUCCESS);
  return detail::AddHandle(std::make_shared<FileObject>(fd));
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD size, DWORD* read, LPVOID overlapped) {
  if (read) *read = 0;
  auto io = detail::FindHandleAs<detail::IoObject>(file);
  if (!io) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (overlapped || (!buffer && size)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD done = 0;
  const bool ok = io->Read(buffer, size, done);
  if (read) *read = done;
  return ok ? TRUE : FALSE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD size, DWORD* written, LPVOID overlapped) {
  if (written) *written = 0;
  auto io = detail::FindHandleAs<detail::IoObject>(file);
  if (!io) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (overlapped || (!buffer && size)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD done = 0;
  const bool ok = io->Write(buffer, size, done);
  if (written) *written = done;
  return ok ? TRUE : FALSE;
}

DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method) {
  auto f = FileOf(file);
  if (!f) return INVALID_SET_FILE_POINTER;
  long long offset =
      distanceHigh ? (static_cast<long long>(*distanceHigh) << 32) | static_cast<DWORD>(distance) : distance;
  const int whence = method == FILE_BEGIN     ? SEEK_SET
                     : method == FILE_CURRENT ? SEEK_CUR
                     : method == FILE_END     ? SEEK_END
                                              : -1;
  if (whence < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  const off_t at = ::lseek(f->fd(), static_cast<off_t>(offset), whence);
  if (at < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);  // before the start of the file
    return INVALID_SET_FILE_POINTER;
  }
  if (distanceHigh) *distanceHigh = static_cast<LONG>(static_cast<unsigned long long>(at) >> 32);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(static_cast<unsigned long long>(at) & 0xFFFFFFFFu);
}

DWORD GetFileSize(HANDLE file, DWORD* sizeHigh) {
  auto f = FileOf(file);
  struct stat st {};
  if (!f || ::fstat(f->fd(), &st) != 0) return INVALID_FILE_SIZE;
  const auto size = static_cast<unsigned long long>(st.st_size);
  if (sizeHigh) *sizeHigh = static_cast<DWORD>(size >> 32);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(size & 0xFFFFFFFFu);
}

BOOL SetEndOfFile(HANDLE file) {
  auto f = FileOf(file);
  if (!f) return FALSE;
  const off_t at = ::lseek(f->fd(), 0, SEEK_CUR);
  if (at < 0 || ::ftruncate(f->fd(), at) != 0) {
    SetLastErrorFromErrno(errno);
    return FALSE;
  }
  return TRUE;
}

BOOL FlushFileBuffers(HANDLE file) {
  auto f = FileOf(file);
  if (!f) return FALSE;
  if (::fsync(f->fd()) != 0) {
    SetLastErrorFromErrno(errno);
    return FALSE;
  }
  return TRUE;
}

BOOL GetFileTime(HANDLE file, LPFILETIME creation, LPFILETIME lastAccess, LPFILETIME lastWrite) {
  auto f = FileOf(file);
  struct stat st {};
  if (!f) return FALSE;
  if (::fstat(f->fd(), &st) != 0) {
    SetLastErrorFromErrno(errno);
    return FALSE;
  }
  const FILETIME write = FileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
  if (creation) *creation = write;
  if (lastAccess) *lastAccess = FileTimeFromUnix(st.st_atim.tv_sec, st.st_atim.tv_nsec);
  if (lastWrite) *lastWrite = write;
  return TRUE;
}

BOOL SetFileTime(HANDLE file, const FILETIME*, const FILETIME* lastAccess, const FILETIME* lastWrite) {
  auto f = FileOf(file);
  if (!f) return FALSE;
  auto toSpec = [](const FILETIME* t) {
    struct timespec ts {};
    if (!t) {
      ts.tv_nsec = UTIME_OMIT;
      return ts;
    }
    const long long ticks =
        static_cast<long long>((static_cast<unsigned long long>(t->dwHighDateTime) << 32) | t->dwLowDateTime) -
        116444736000000000LL;
    ts.tv_sec = static_cast<time_t>(ticks / 10000000);
    ts.tv_nsec = static_cast<long>((ticks % 10000000) * 100);
    return ts;
  };
  const struct timespec times[2] = {toSpec(lastAccess), toSpec(lastWrite)};
  if (::futimens(f->fd(), times) != 0) {
    SetLastErrorFromErrno(errno);
    return FALSE;
  }
  return TRUE;
}
