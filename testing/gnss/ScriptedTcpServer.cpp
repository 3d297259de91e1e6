/*
 * Runs a scripted TCP server on a loopback port, with one thread that accepts a client, hands its
 * socket to the script and closes it when the script returns. Clients are served one after
 * another. A pipe wakes the thread's waits at shutdown, and the mutex guards the counters and
 * received bytes that a test reads meanwhile.
 */
#include "testing/gnss/ScriptedTcpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace tw::testing {

ScriptedTcpServer::ScriptedTcpServer(Script script) : script_(std::move(script)) {
  listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free one, which getsockname reads back below.
  a.sin_port = 0;
  int one = 1;
  ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(listen_, 4) == 0) {
    socklen_t n = sizeof a;
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &n);
    port_ = ntohs(a.sin_port);
  }
  if (::pipe2(wake_, O_CLOEXEC) != 0) wake_[0] = wake_[1] = -1;
  // Started last, since Run uses the listening socket and the pipe at once.
  thread_ = std::thread([this] { Run(); });
}

ScriptedTcpServer::~ScriptedTcpServer() {
  {
    std::lock_guard<std::mutex> g(lock_);
    stop_ = true;
  }
  // Nobody reads this byte, so the pipe stays readable and ends a wait inside the script as well
  // as the one in Run. The descriptors are closed only after the join, while no thread uses them.
  if (wake_[1] >= 0) (void)!::write(wake_[1], "x", 1);
  if (thread_.joinable()) thread_.join();
  if (listen_ >= 0) ::close(listen_);
  for (int fd : wake_)
    if (fd >= 0) ::close(fd);
}

int ScriptedTcpServer::connections() const {
  std::lock_guard<std::mutex> g(lock_);
  return connections_;
}

std::string ScriptedTcpServer::Received() const {
  std::lock_guard<std::mutex> g(lock_);
  return received_;
}

bool ScriptedTcpServer::SendAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    // MSG_NOSIGNAL turns a client that has gone into a false result instead of a SIGPIPE that
    // would end the process.
    const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Returns what has arrived even on a time-out, a closed connection or shutdown, so the caller must
// look for the terminator itself. Bytes that came behind it are included.
std::string ScriptedTcpServer::ReadUntil(int fd, const std::string& terminator, int timeoutMs) {
  std::string here;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (here.find(terminator) == std::string::npos) {
    const int left = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
    if (left <= 0) break;
    pollfd p[2] = {{fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (::poll(p, 2, left) <= 0 || (p[1].revents & POLLIN)) break;
    char b[1024];
    const ssize_t n = ::recv(fd, b, sizeof b, 0);
    if (n <= 0) break;
    here.append(b, static_cast<size_t>(n));
    std::lock_guard<std::mutex> g(lock_);
    received_.append(b, static_cast<size_t>(n));
  }
  return here;
}

// The leading zero byte is built separately because a literal starting with it would convert to an
// empty string, which is found at once and would end the wait.
void ScriptedTcpServer::ReadFor(int fd, int ms) { ReadUntil(fd, std::string(1, '\0') + "never", ms); }

void ScriptedTcpServer::Run() {
  for (;;) {
    pollfd p[2] = {{listen_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (::poll(p, 2, -1) <= 0 || (p[1].revents & POLLIN)) return;
    const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    {
      std::lock_guard<std::mutex> g(lock_);
      ++connections_;
    }
    // Called without the lock, since ReadUntil takes it.
    script_(fd, *this);
    ::close(fd);
    std::lock_guard<std::mutex> g(lock_);
    if (stop_) return;
  }
}

}  // namespace tw::testing
