#pragma once
// A TCP server on the loopback interface for tests of the correction client: it accepts one
// connection at a time and runs the test's script for it on its own thread. The script reads
// what the client sends (kept for the test) and answers as it likes: split answers, closes,
// silence. The destructor closes everything and joins the thread.

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace tw::testing {

class ScriptedTcpServer {
 public:
  // One connection: the socket and the server (for its helpers).
  using Script = std::function<void(int fd, ScriptedTcpServer& server)>;
  explicit ScriptedTcpServer(Script script);
  ~ScriptedTcpServer();
  ScriptedTcpServer(const ScriptedTcpServer&) = delete;
  ScriptedTcpServer& operator=(const ScriptedTcpServer&) = delete;

  int port() const { return port_; }
  int connections() const;
  // Everything the clients sent.
  std::string Received() const;

  // Helpers for scripts.
  static bool SendAll(int fd, const std::string& bytes);
  // Reads until the text received on this connection contains terminator or timeoutMs passes.
  std::string ReadUntil(int fd, const std::string& terminator, int timeoutMs);
  // Reads for ms milliseconds (or until the client closes).
  void ReadFor(int fd, int ms);
  bool stopping() const { return stop_; }

 private:
  void Run();

  Script script_;
  int listen_ = -1;
  int wake_[2] = {-1, -1};
  int port_ = 0;
  mutable std::mutex lock_;
  std::string received_;
  int connections_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace tw::testing
