#include "testing/instruments/PseudoTerminal.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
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
  // Raw on the master side too, so bytes pass unchanged both ways.
  termios t{};
  if (::tcgetattr(master_, &t) == 0) {
    ::cfmakeraw(&t);
    ::tcsetattr(master_, TCSANOW, &t);
  }
}

PseudoTerminal::~PseudoTerminal() {
  if (!mapped_.empty()) tw::SetComPortPath(mapped_, "");
  CloseMaster();
}

void PseudoTerminal::MapTo(const std::wstring& deviceName) {
  mapped_ = deviceName;
  tw::SetComPortPath(deviceName, slave_);
}

bool PseudoTerminal::Send(const std::string& bytes) {
  std::lock_guard<std::mutex> guard(io_);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

std::string PseudoTerminal::Receive(int timeoutMs, int quietMs) {
  std::lock_guard<std::mutex> guard(io_);
  std::string out;
  int wait = timeoutMs;
  for (;;) {
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, wait) <= 0 || !(p.revents & POLLIN)) break;
    char buf[512];
    const ssize_t n = ::read(master_, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
    wait = quietMs;
  }
  return out;
}

std::string PseudoTerminal::ReceiveUntil(const std::string& terminator, int timeoutMs) {
  std::lock_guard<std::mutex> guard(io_);
  std::string out;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (out.size() < terminator.size() || out.compare(out.size() - terminator.size(), terminator.size(), terminator)) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
    if (left <= 0) break;
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left)) <= 0 || !(p.revents & POLLIN)) break;
    char c;
    if (::read(master_, &c, 1) != 1) break;
    out += c;
  }
  return out;
}

void PseudoTerminal::CloseMaster() {
  std::lock_guard<std::mutex> guard(io_);
  if (master_ >= 0) ::close(master_);
  master_ = -1;
}

}  // namespace tw::testing
