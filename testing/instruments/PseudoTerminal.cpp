#include "testing/instruments/PseudoTerminal.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>

#include "platform/system/Serial.h"

namespace tw::testing {

PseudoTerminal::PseudoTerminal() {
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0) return;
  if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
    ::close(master_);
    master_ = -1;
    return;
  }
  char name[128];
  if (::ptsname_r(master_, name, sizeof name) != 0) {
    ::close(master_);
    master_ = -1;
    return;
  }
  slave_ = name;
  wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  // Raw on the master side too, so bytes pass unchanged both ways.
  termios t{};
  if (::tcgetattr(master_, &t) == 0) {
    ::cfmakeraw(&t);
    ::tcsetattr(master_, TCSANOW, &t);
  }
}

PseudoTerminal::~PseudoTerminal() {
  if (!mapped_.empty()) tw::SetComPortPath(mapped_, "");
  Close(false);
  if (held_ >= 0) ::close(held_);
  if (wake_ >= 0) ::close(wake_);
}

void PseudoTerminal::MapTo(const std::wstring& deviceName) {
  mapped_ = deviceName;
  tw::SetComPortPath(deviceName, slave_);
}

bool PseudoTerminal::Send(const std::string& bytes) {
  std::lock_guard<std::mutex> guard(writing_);
  if (closing_) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool PseudoTerminal::WaitReadable(int ms) {
  if (closing_ || master_ < 0) return false;
  pollfd p[2] = {{master_, POLLIN, 0}, {wake_, POLLIN, 0}};
  if (::poll(p, 2, ms) <= 0 || closing_) return false;
  if (p[0].revents & POLLIN) return true;
  // A hang-up (no slave open) reports at once: the rest of the wait passes on the wake-up alone.
  if (p[0].revents & (POLLHUP | POLLERR)) ::poll(&p[1], 1, ms);
  return false;
}

std::string PseudoTerminal::Receive(int timeoutMs, int quietMs) {
  std::lock_guard<std::mutex> guard(reading_);
  std::string out;
  int wait = timeoutMs;
  while (WaitReadable(wait)) {
    char buf[512];
    const ssize_t n = ::read(master_, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
    wait = quietMs;
  }
  return out;
}

std::string PseudoTerminal::ReceiveUntil(const std::string& terminator, int timeoutMs) {
  std::lock_guard<std::mutex> guard(reading_);
  std::string out;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (out.size() < terminator.size() || out.compare(out.size() - terminator.size(), terminator.size(), terminator)) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
    if (left <= 0 || !WaitReadable(static_cast<int>(left))) break;
    char c;
    if (::read(master_, &c, 1) != 1) break;
    out += c;
  }
  return out;
}

void PseudoTerminal::CloseMaster() { Close(true); }

void PseudoTerminal::Close(bool keepNumber) {
  closing_ = true;
  if (wake_ >= 0) {
    const uint64_t one = 1;
    (void)!::write(wake_, &one, sizeof one);
  }
  std::scoped_lock guard(reading_, writing_);
  if (master_ < 0) return;
  // Opened before the master closes: afterwards the name is gone. Where a program holds the
  // slave for its exclusive use and this process may not share it, the program's own open keeps
  // the number while it lasts.
  if (keepNumber && held_ < 0) held_ = ::open(slave_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  ::close(master_);
  master_ = -1;
}

}  // namespace tw::testing
