#pragma once
// RTKLIB's str2str as a real NTRIP version 1 caster on loopback: whatever is written to its
// input port is served on mount point "RTCM3" (account user/secret).

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "platform/system/Socket.h"
#include "testing/WaitFor.h"
#include "testing/gnss/ScriptedTcpServer.h"

namespace tw::testing {

// str2str's path on the search path ("" without it).
inline std::string Str2StrPath() {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "";
  for (size_t at = 0; at <= dirs.size();) {
    const size_t end = std::min(dirs.find(':', at), dirs.size());
    const std::string file = dirs.substr(at, end - at) + "/str2str";
    if (end > at && ::access(file.c_str(), X_OK) == 0) return file;
    at = end + 1;
  }
  return "";
}

// A loopback port nobody listens on now.
inline int FreePort() {
  ScriptedTcpServer s([](int, ScriptedTcpServer&) {});
  return s.port();
}

class Str2Str {
 public:
  Str2Str(int inPort, int casterPort) {
    // All made before the fork: the test's other threads may hold the allocator's locks, so the
    // child only executes the program.
    const std::string program = Str2StrPath();
    const std::string in = "tcpsvr://:" + std::to_string(inPort);
    // The text after the mount point is the rest of its sourcetable line.
    const std::string out = "ntripc://user:secret@:" + std::to_string(casterPort) +
                            "/RTCM3:RTCM3;RTCM 3.0;1004(1);2;GPS+GLO;TEST;DEU;49.27;-123.18;0;0;RTKLIB;none;N;N;0;";
    const char* argv[] = {"str2str", "-in", in.c_str(), "-out", out.c_str(), nullptr};
    pid_ = fork();
    if (pid_ == 0) {
      if (!program.empty()) execv(program.c_str(), const_cast<char* const*>(argv));
      _exit(127);
    }
  }
  ~Str2Str() { Kill(); }
  Str2Str(const Str2Str&) = delete;
  Str2Str& operator=(const Str2Str&) = delete;
  void Kill() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }

 private:
  pid_t pid_ = -1;
};

// Feeds bytes to the caster's input port once the program's stream has joined the caster (the
// caster passes on only what comes after that, and joining can take any time on a loaded
// machine): filler bytes ('Z') go ahead until received() shows some of them at the receiver,
// then the bytes, 4096 at a time, each once the receiver has all but the last 4096 of those sent
// before it (a caster drops what a client too slow to read it leaves behind, and a loaded
// machine can make the program that client). Fails, naming the step, when the feed does not
// connect or the filler or the bytes do not come through within the tests' wait limit. The
// receiver gets the filler before the bytes.
inline ::testing::AssertionResult FeedWhenJoined(int inPort, const std::string& bytes,
                                                 const std::function<std::string()>& received) {
  tw::TcpSocket feed;
  if (!feed.Connect("127.0.0.1", static_cast<unsigned short>(inPort), 2000))
    return ::testing::AssertionFailure() << "the caster's input port took no connection";
  const std::string filler(64, 'Z');
  const auto joined = WaitUntil(
      "the filler at the receiver", [&] { return received().find(filler.substr(0, 16)) != std::string::npos; },
      [&] {
        feed.Send(filler, 2000);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      });
  if (!joined) return joined;
  const size_t before = received().size();
  constexpr size_t kChunk = 4096;
  for (size_t at = 0; at < bytes.size(); at += kChunk) {
    if (at >= kChunk) {
      const auto read =
          WaitUntil("the receiver to read what was sent", [&] { return received().size() + kChunk >= before + at; });
      if (!read) return read;
    }
    feed.Send(bytes.substr(at, kChunk), 2000);
  }
  return ::testing::AssertionSuccess();
}

// Whether got ends with bytes: all of them, in order, after whatever came before.
inline bool EndsWith(const std::string& got, const std::string& bytes) {
  return got.size() >= bytes.size() && got.compare(got.size() - bytes.size(), bytes.size(), bytes) == 0;
}

inline bool WaitListening(int port) {
  for (int i = 0; i < 100; ++i) {
    tw::TcpSocket s;
    if (s.Connect("127.0.0.1", static_cast<unsigned short>(port), 200)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

}  // namespace tw::testing
