#include "platform/system/Serial.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cwctype>
#include <map>
#include <mutex>

#include "platform/system/DevicePath.h"
#include "platform/system/Files.h"
#include "platform/system/KernelObject.h"
#include "platform/system/SerialInternal.h"
#include "platform/system/SystemError.h"
#include "platform/system/TextCodec.h"

namespace tw {
namespace {

constexpr DWORD kMax = 0xFFFFFFFF;

struct BaudEntry {
  DWORD rate;
  speed_t code;
};
constexpr BaudEntry kBauds[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
    {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000}};

bool DeviceGoneErrno(int err) { return err == EIO || err == ENXIO || err == ENODEV || err == EBADF || err == EPIPE; }

class SerialPort : public detail::IoObject {
 public:
  SerialPort(int fd, int wake) : fd_(fd), wake_(wake) {
    struct stat st {};
    // Unix98 pseudo-terminal slaves: majors 136 to 143.
    pseudo_ = ::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && major(st.st_rdev) >= 136 && major(st.st_rdev) <= 143;
  }
  ~SerialPort() override {
    ::close(fd_);
    ::close(wake_);
  }

  void OnClose() override {
    closed_ = true;
    Wake();
  }

  bool Gone() const { return gone_ || closed_; }
  // Gone, or the line reports its hang-up now (the reader may not have looked yet).
  bool HungUp() {
    if (Gone()) return true;
    if (Pollable() & (POLLHUP | POLLERR | POLLNVAL)) gone_ = true;
    return gone_;
  }

  bool Read(void* buffer, DWORD size, DWORD& done) override {
    done = 0;
    if (!Usable()) return false;
    if (size == 0) return true;
    COMMTIMEOUTS t;
    {
      std::lock_guard<std::mutex> guard(lock_);
      t = timeouts_;
    }
    auto* out = static_cast<unsigned char*>(buffer);
    const auto start = std::chrono::steady_clock::now();
    const bool atOnce =
        t.ReadIntervalTimeout == kMax && t.ReadTotalTimeoutMultiplier == 0 && t.ReadTotalTimeoutConstant == 0;
    const bool firstByteWait = t.ReadIntervalTimeout == kMax && t.ReadTotalTimeoutMultiplier == kMax &&
                               t.ReadTotalTimeoutConstant > 0 && t.ReadTotalTimeoutConstant < kMax;
    long long total = -1;  // -1: no total limit
    long long interval = -1;
    if (firstByteWait) {
      total = t.ReadTotalTimeoutConstant;
    } else if (!atOnce) {
      if (t.ReadTotalTimeoutMultiplier || t.ReadTotalTimeoutConstant)
        total = static_cast<long long>(t.ReadTotalTimeoutMultiplier) * size + t.ReadTotalTimeoutConstant;
      if (t.ReadIntervalTimeout && t.ReadIntervalTimeout != kMax) interval = t.ReadIntervalTimeout;
    }
    for (;;) {
      const ssize_t n = ::read(fd_, out + done, size - done);
      if (n > 0) {
        done += static_cast<DWORD>(n);
        if (done == size || firstByteWait) return true;
      } else if (n == 0) {
        // A tty that reports end of file has been hung up.
        if (Pollable() & POLLHUP) return MarkGone();
      } else if (errno != EAGAIN && errno != EINTR) {
        if (DeviceGoneErrno(errno)) return MarkGone();
        SetLastErrorFromErrno(errno);
        return false;
      }
      if (atOnce) return true;
      long long wait = -1;
      const long long elapsed =
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
      if (total >= 0) {
        wait = total - elapsed;
        if (wait <= 0) return true;
      }
      if (interval >= 0 && done > 0 && (wait < 0 || interval < wait)) wait = interval;
      const int ready = WaitReadable(wait);
      if (ready < 0) return MarkGone();
      if (ready == 0 && (interval >= 0 && done > 0)) return true;
    }
  }

  bool Write(const void* buffer, DWORD size, DWORD& done) override {
    done = 0;
    if (!Usable()) return false;
    COMMTIMEOUTS t;
    {
      std::lock_guard<std::mutex> guard(lock_);
      t = timeouts_;
    }
    const long long total =
        t.WriteTotalTimeoutMultiplier || t.WriteTotalTimeoutConstant
            ? static_cast<long long>(t.WriteTotalTimeoutMultiplier) * size + t.WriteTotalTimeoutConstant
            : -1;
    const auto start = std::chrono::steady_clock::now();
    const auto* in = static_cast<const unsigned char*>(buffer);
    while (done < size) {
      const ssize_t n = ::write(fd_, in + done, size - done);
      if (n > 0) {
        done += static_cast<DWORD>(n);
        continue;
      }
      if (n < 0 && errno != EAGAIN && errno != EINTR) {
        if (DeviceGoneErrno(errno)) return MarkGone();
        SetLastErrorFromErrno(errno);
        return false;
      }
      long long wait = -1;
      if (total >= 0) {
        wait = total -
               std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        if (wait <= 0) {
          SetLastError(ERROR_TIMEOUT);
          return false;
        }
      }
      pollfd fds[2] = {{fd_, POLLOUT, 0}, {wake_, POLLIN, 0}};
      ::poll(fds, 2, static_cast<int>(wait < 0 ? -1 : wait));
      if (closed_ || (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))) return MarkGone();
    }
    return true;
  }

  // 1 readable, 0 time-out, -1 gone or closed. wait < 0: no limit. Returns early (0) when
  // woken by SetCommMask or a purge.
  int WaitReadable(long long wait) {
    if (Gone()) return -1;
    pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_, POLLIN, 0}};
    int rc;
    do {
      rc = ::poll(fds, 2, static_cast<int>(wait < 0 ? -1 : std::min<long long>(wait, 1 << 30)));
    } while (rc < 0 && errno == EINTR);
    if (closed_) return -1;
    if (fds[1].revents & POLLIN) {
      uint64_t v;
      (void)!::read(wake_, &v, sizeof v);
    }
    if (fds[0].revents & (POLLERR | POLLNVAL)) return -1;
    if (fds[0].revents & POLLIN) return 1;
    if (fds[0].revents & POLLHUP) return -1;
    return 0;
  }

  void Wake() {
    const uint64_t one = 1;
    (void)!::write(wake_, &one, sizeof one);
  }

  int fd() const { return fd_; }
  std::mutex& lock() { return lock_; }
  COMMTIMEOUTS& timeouts() { return timeouts_; }
  DCB& dcb() { return dcb_; }
  DWORD& mask() { return mask_; }
  // A pseudo-terminal carries whole bytes whatever the framing asked for; the kernel keeps it at
  // eight bits without parity.
  bool pseudo() const { return pseudo_; }

  bool MarkGone() {
    gone_ = true;
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }

  bool Usable() {
    if (Gone()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return false;
    }
    return true;
  }

 private:
  short Pollable() {
    pollfd p{fd_, POLLIN, 0};
    ::poll(&p, 1, 0);
    return p.revents;
  }

  const int fd_;
  const int wake_;
  std::atomic<bool> gone_{false};
  std::atomic<bool> closed_{false};
  std::mutex lock_;  // guards timeouts_, dcb_, mask_
  COMMTIMEOUTS timeouts_;
  DCB dcb_;
  DWORD mask_ = 0;
  bool pseudo_ = false;
};

std::shared_ptr<SerialPort> PortOf(HANDLE h) {
  auto port = detail::FindHandleAs<SerialPort>(h);
  if (!port) SetLastError(ERROR_INVALID_HANDLE);
  else if (!port->Usable()) return nullptr;
  return port;
}

struct PortTable {
  std::mutex lock;
  std::map<std::wstring, std::string> paths;  // by upper-case device name without ':'
};

PortTable& Ports() {
  static auto* t = new PortTable;
  return *t;
}

// "COM5:", "com5", "\\.\COM5" -> "COM5"; empty when it is no device name (three letters and
// a number).
std::wstring DeviceKey(std::wstring name) {
  if (name.rfind(L"\\\\.\\", 0) == 0) name = name.substr(4);
  if (!name.empty() && name.back() == L':') name.pop_back();
  if (name.size() < 4 || name.size() > 6) return {};
  for (size_t i = 0; i < name.size(); ++i) {
    const wchar_t c = name[i];
    if (i < 3 ? !((c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z')) : !(c >= L'0' && c <= L'9')) return {};
    if (i < 3) name[i] = static_cast<wchar_t>(std::towupper(c));
  }
  return name;
}

std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return {};
  const size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

}  // namespace

std::string ComPortPath(const std::wstring& deviceName) {
  const std::wstring key = DeviceKey(deviceName);
  if (key.empty()) return {};
  {
    auto& t = Ports();
    std::lock_guard<std::mutex> guard(t.lock);
    if (auto it = t.paths.find(key); it != t.paths.end()) return it->second;
  }
  if (const char* env = std::getenv(("TW_" + WideToUtf8(key)).c_str()); env && *env) return env;
  std::string table;
  if (ReadFileBytes(L"\\ComPorts.txt", table)) {
    size_t start = 0;
    while (start < table.size()) {
      size_t end = table.find('\n', start);
      if (end == std::string::npos) end = table.size();
      const std::string line = table.substr(start, end - start);
      start = end + 1;
      const size_t eq = line.find('=');
      if (eq == std::string::npos || Trim(line).rfind(";", 0) == 0) continue;
      if (DeviceKey(Utf8ToWide(Trim(line.substr(0, eq)))) == key) {
        const std::string path = Trim(line.substr(eq + 1));
        if (!path.empty()) return path;
      }
    }
  }
  if (key.compare(0, 3, L"COM") == 0) {
    const int n = std::stoi(key.substr(3));
    if (n >= 1) return "/dev/ttyS" + std::to_string(n - 1);
  }
  return {};
}

void SetComPortPath(const std::wstring& deviceName, const std::string& ttyPath) {
  const std::wstring key = DeviceKey(deviceName);
  if (key.empty()) return;
  auto& t = Ports();
  std::lock_guard<std::mutex> guard(t.lock);
  if (ttyPath.empty()) t.paths.erase(key);
  else t.paths[key] = ttyPath;
}

bool IsDeviceGone(HANDLE port) {
  auto p = detail::FindHandleAs<SerialPort>(port);
  return !p || p->HungUp();
}

int WaitForSerialInput(HANDLE port, DWORD milliseconds) {
  auto p = detail::FindHandleAs<SerialPort>(port);
  if (!p) {
    SetLastError(ERROR_INVALID_HANDLE);
    return -1;
  }
  const int r = p->WaitReadable(milliseconds == kMax ? -1 : static_cast<long long>(milliseconds));
  if (r < 0) p->MarkGone();
  return r;
}

void WakeSerialWait(HANDLE port) {
  if (auto p = detail::FindHandleAs<SerialPort>(port)) p->Wake();
}

namespace detail {

bool IsSerialName(std::wstring_view name, std::string& ttyPath) {
  if (!DeviceKey(std::wstring(name)).empty()) {
    ttyPath = ComPortPath(std::wstring(name));
    return true;
  }
  if (name.rfind(L"/dev/", 0) == 0) {
    ttyPath = WideToUtf8(name);
    return true;
  }
  return false;
}

HANDLE OpenSerialPort(const std::string& ttyPath) {
  if (ttyPath.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  const int fd = ::open(ttyPath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    SetLastErrorFromErrno(errno == ENXIO || errno == ENODEV ? ENOENT : errno);
    return INVALID_HANDLE_VALUE;
  }
  // Exclusive: flock keeps out every other open through this layer, in this program or
  // another; TIOCEXCL keeps out other programs that do not ask.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    SetLastError(ERROR_SHARING_VIOLATION);
    return INVALID_HANDLE_VALUE;
  }
  ::ioctl(fd, TIOCEXCL);
  struct termios tio {};
  if (::tcgetattr(fd, &tio) == 0) {
    // Raw bytes in both directions and no hang-up side effects; the line settings come later.
    ::cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    ::tcsetattr(fd, TCSANOW, &tio);
  }
  const int wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wake < 0) {
    SetLastErrorFromErrno(errno);
    ::close(fd);
    return INVALID_HANDLE_VALUE;
  }
  auto port = std::make_shared<SerialPort>(fd, wake);
  return AddHandle(port);
}

}  // namespace detail
}  // namespace tw

using tw::PortOf;

BOOL GetCommState(HANDLE h, LPDCB dcb) {
  auto port = PortOf(h);
  if (!port || !dcb) return port ? (SetLastError(ERROR_INVALID_PARAMETER), FALSE) : FALSE;
  struct termios tio {};
  if (::tcgetattr(port->fd(), &tio) != 0) {
    tw::SetLastErrorFromErrno(errno);
    return FALSE;
  }
  std::lock_guard<std::mutex> guard(port->lock());
  DCB d = port->dcb();
  const speed_t speed = ::cfgetospeed(&tio);
  for (const auto& b : tw::kBauds)
    if (b.code == speed) d.BaudRate = b.rate;
  if (!port->pseudo()) {
    switch (tio.c_cflag & CSIZE) {
      case CS5: d.ByteSize = 5; break;
      case CS6: d.ByteSize = 6; break;
      case CS7: d.ByteSize = 7; break;
      default: d.ByteSize = 8; break;
    }
    if (!(tio.c_cflag & PARENB)) d.Parity = NOPARITY;
    else if (tio.c_cflag & CMSPAR) d.Parity = (tio.c_cflag & PARODD) ? MARKPARITY : SPACEPARITY;
    else d.Parity = (tio.c_cflag & PARODD) ? ODDPARITY : EVENPARITY;
  }
  if (!(tio.c_cflag & CSTOPB)) d.StopBits = ONESTOPBIT;
  else if (d.StopBits != ONE5STOPBITS) d.StopBits = TWOSTOPBITS;
  d.fOutX = (tio.c_iflag & IXON) ? 1 : 0;
  d.fInX = (tio.c_iflag & IXOFF) ? 1 : 0;
  d.fParity = (tio.c_iflag & INPCK) ? 1 : 0;
  d.DCBlength = sizeof(DCB);
  *dcb = d;
  return TRUE;
}

BOOL SetCommState(HANDLE h, LPDCB dcb) {
  auto port = PortOf(h);
  if (!port || !dcb) return port ? (SetLastError(ERROR_INVALID_PARAMETER), FALSE) : FALSE;
  speed_t speed = 0;
  bool known = false;
  for (const auto& b : tw::kBauds)
    if (b.rate == dcb->BaudRate) {
      speed = b.code;
      known = true;
    }
  if (!known || dcb->ByteSize < 5 || dcb->ByteSize > 8 || dcb->Parity > SPACEPARITY || dcb->StopBits > TWOSTOPBITS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  struct termios tio {};
  if (::tcgetattr(port->fd(), &tio) != 0) {
    tw::SetLastErrorFromErrno(errno);
    return FALSE;
  }
  ::cfmakeraw(&tio);
  tio.c_cflag |= CLOCAL | CREAD;
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  ::cfsetispeed(&tio, speed);
  ::cfsetospeed(&tio, speed);
  tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  static const tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
  tio.c_cflag |= sizes[dcb->ByteSize - 5];
  switch (dcb->Parity) {
    case ODDPARITY: tio.c_cflag |= PARENB | PARODD; break;
    case EVENPARITY: tio.c_cflag |= PARENB; break;
    case MARKPARITY: tio.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case SPACEPARITY: tio.c_cflag |= PARENB | CMSPAR; break;
    default: break;
  }
  if (dcb->StopBits != ONESTOPBIT) tio.c_cflag |= CSTOPB;
  if (dcb->fOutxCtsFlow || dcb->fRtsControl == RTS_CONTROL_HANDSHAKE) tio.c_cflag |= CRTSCTS;
  tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | INPCK);
  if (dcb->fOutX) tio.c_iflag |= IXON;
  if (dcb->fInX) tio.c_iflag |= IXOFF;
  if (dcb->fParity && dcb->Parity != NOPARITY) tio.c_iflag |= INPCK;
  tio.c_cc[VSTART] = static_cast<cc_t>(dcb->XonChar);
  tio.c_cc[VSTOP] = static_cast<cc_t>(dcb->XoffChar);
  struct termios before {};
  ::tcgetattr(port->fd(), &before);
  if (::tcsetattr(port->fd(), TCSANOW, &tio) != 0) {
    if (errno == EIO || errno == ENXIO) return port->MarkGone();
    tw::SetLastErrorFromErrno(errno);
    return FALSE;
  }
  // tcsetattr succeeds when the device took any part of the settings; a device that cannot
  // run the line as asked (mark parity on many adapters) must not be reported as set.
  struct termios now {};
  const tcflag_t framing = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB;
  const tcflag_t checked = port->pseudo() ? tcflag_t(CSTOPB) : framing;
  if (::tcgetattr(port->fd(), &now) != 0 || ::cfgetospeed(&now) != speed ||
      (now.c_cflag & checked) != (tio.c_cflag & checked)) {
    ::tcsetattr(port->fd(), TCSANOW, &before);
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Modem lines: a pseudo-terminal or a Bluetooth link has none, which is not an error.
  int dtr = TIOCM_DTR, rts = TIOCM_RTS;
  ::ioctl(port->fd(), dcb->fDtrControl == DTR_CONTROL_DISABLE ? TIOCMBIC : TIOCMBIS, &dtr);
  if (dcb->fRtsControl != RTS_CONTROL_HANDSHAKE)
    ::ioctl(port->fd(), dcb->fRtsControl == RTS_CONTROL_DISABLE ? TIOCMBIC : TIOCMBIS, &rts);
  std::lock_guard<std::mutex> guard(port->lock());
  port->dcb() = *dcb;
  return TRUE;
}

BOOL GetCommTimeouts(HANDLE h, LPCOMMTIMEOUTS timeouts) {
  auto port = PortOf(h);
  if (!port || !timeouts) return port ? (SetLastError(ERROR_INVALID_PARAMETER), FALSE) : FALSE;
  std::lock_guard<std::mutex> guard(port->lock());
  *timeouts = port->timeouts();
  return TRUE;
}

BOOL SetCommTimeouts(HANDLE h, LPCOMMTIMEOUTS timeouts) {
  auto port = PortOf(h);
  if (!port || !timeouts) return port ? (SetLastError(ERROR_INVALID_PARAMETER), FALSE) : FALSE;
  std::lock_guard<std::mutex> guard(port->lock());
  port->timeouts() = *timeouts;
  return TRUE;
}

BOOL SetupComm(HANDLE h, DWORD, DWORD) { return PortOf(h) ? TRUE : FALSE; }

BOOL PurgeComm(HANDLE h, DWORD flags) {
  auto port = PortOf(h);
  if (!port) return FALSE;
  if ((flags & PURGE_RXCLEAR) && (flags & PURGE_TXCLEAR)) ::tcflush(port->fd(), TCIOFLUSH);
  else if (flags & PURGE_RXCLEAR) ::tcflush(port->fd(), TCIFLUSH);
  else if (flags & PURGE_TXCLEAR) ::tcflush(port->fd(), TCOFLUSH);
  if (flags & (PURGE_RXABORT | PURGE_TXABORT)) port->Wake();
  return TRUE;
}

BOOL SetCommBreak(HANDLE h) {
  auto port = PortOf(h);
  if (!port) return FALSE;
  if (::ioctl(port->fd(), TIOCSBRK) != 0 && errno != ENOTTY && errno != EINVAL) {
    tw::SetLastErrorFromErrno(errno);
    return FALSE;
  }
  return TRUE;
}

BOOL ClearCommBreak(HANDLE h) {
  auto port = PortOf(h);
  if (!port) return FALSE;
  if (::ioctl(port->fd(), TIOCCBRK) != 0 && errno != ENOTTY && errno != EINVAL) {
    tw::SetLastErrorFromErrno(errno);
    return FALSE;
  }
  return TRUE;
}

BOOL EscapeCommFunction(HANDLE h, DWORD function) {
  auto port = PortOf(h);
  if (!port) return FALSE;
  int bits = 0;
  unsigned long request = 0;
  switch (function) {
    case SETDTR:
      bits = TIOCM_DTR;
      request = TIOCMBIS;
      break;
    case CLRDTR:
      bits = TIOCM_DTR;
      request = TIOCMBIC;
      break;
    case SETRTS:
      bits = TIOCM_RTS;
      request = TIOCMBIS;
      break;
    case CLRRTS:
      bits = TIOCM_RTS;
      request = TIOCMBIC;
      break;
    case SETBREAK: return SetCommBreak(h);
    case CLRBREAK: return ClearCommBreak(h);
    default: SetLastError(ERROR_INVALID_PARAMETER); return FALSE;
  }
  ::ioctl(port->fd(), request, &bits);  // no modem lines on a link without them
  return TRUE;
}

BOOL ClearCommError(HANDLE h, LPDWORD errors, LPCOMSTAT stat) {
  auto port = PortOf(h);
  if (!port) return FALSE;
  if (errors) *errors = 0;
  if (stat) {
    *stat = COMSTAT{};
    int in = 0, out = 0;
    if (::ioctl(port->fd(), FIONREAD, &in) == 0 && in > 0) stat->cbInQue = static_cast<DWORD>(in);
    if (::ioctl(port->fd(), TIOCOUTQ, &out) == 0 && out > 0) stat->cbOutQue = static_cast<DWORD>(out);
  }
  return TRUE;
}

BOOL SetCommMask(HANDLE h, DWORD mask) {
  auto port = PortOf(h);
  if (!port) return FALSE;
  {
    std::lock_guard<std::mutex> guard(port->lock());
    port->mask() = mask;
  }
  port->Wake();
  return TRUE;
}

BOOL GetCommMask(HANDLE h, LPDWORD mask) {
  auto port = PortOf(h);
  if (!port || !mask) return port ? (SetLastError(ERROR_INVALID_PARAMETER), FALSE) : FALSE;
  std::lock_guard<std::mutex> guard(port->lock());
  *mask = port->mask();
  return TRUE;
}

BOOL WaitCommEvent(HANDLE h, LPDWORD event, LPVOID overlapped) {
  auto port = PortOf(h);
  if (!port) return FALSE;
  if (overlapped) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  DWORD mask;
  {
    std::lock_guard<std::mutex> guard(port->lock());
    mask = port->mask();
  }
  const int r = port->WaitReadable(-1);
  if (r < 0) return port->MarkGone();
  if (event) *event = r > 0 ? (mask & EV_RXCHAR) : 0;
  return TRUE;
}
