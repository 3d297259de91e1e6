#pragma once
// A TCP client connection: the correction streams from an NTRIP caster or a TCP server.
//
// Every call that waits takes a time-out in milliseconds (INFINITE for none) and sleeps in the
// kernel until something happens; none of them polls. A connection the far end has closed in
// order is reported as Closed, every time it is asked, so a receive loop can tell "nothing yet"
// (TimedOut) from "nothing ever again" (Closed). Writing to a connection the far end has gone
// from fails with an error; it never ends the program.
//
// Threads: one thread receives while another sends; Abort may be called from any thread and
// wakes a receive or send in progress, which then answers Aborted. Close and Connect belong to
// the owner, once no other thread uses the socket.

#include <atomic>
#include <cstddef>
#include <string>

#include "platform/framework/values/WinTypes.h"

namespace tw {

class TcpSocket {
 public:
  enum class Result { Ok, TimedOut, Closed, Aborted, Error };

  TcpSocket();
  ~TcpSocket();
  TcpSocket(const TcpSocket&) = delete;
  TcpSocket& operator=(const TcpSocket&) = delete;

  // host: dotted IPv4 ("192.168.1.10") or a name to look up (the look-up counts against the
  // time-out). False with LastError() set: WSAECONNREFUSED, WSAETIMEDOUT, WSAHOST_NOT_FOUND ...
  bool Connect(const std::string& host, unsigned short port, DWORD timeoutMs);

  // Sends all bytes: Ok, TimedOut, Aborted or Error (the far end is gone: WSAECONNRESET).
  Result Send(const void* data, size_t size, DWORD timeoutMs = 0xFFFFFFFFu);
  Result Send(const std::string& text, DWORD timeoutMs = 0xFFFFFFFFu) {
    return Send(text.data(), text.size(), timeoutMs);
  }

  // Ok with received > 0, or TimedOut, Closed (orderly close by the far end), Aborted, Error.
  Result Receive(void* buffer, size_t size, size_t& received, DWORD timeoutMs);

  // Ends the sending direction (the far end sees an orderly close) and keeps receiving.
  void ShutdownSend();
  // Wakes and fails every wait in progress or to come, from any thread.
  void Abort();
  void Close();

  bool IsOpen() const { return fd_ >= 0; }
  DWORD LastError() const { return lastError_; }

 private:
  Result Fail(DWORD error);
  int WaitFor(short events, DWORD timeoutMs);  // 1 ready, 0 time-out, -1 aborted

  int fd_ = -1;
  int wake_ = -1;
  bool peerClosed_ = false;
  std::atomic<bool> aborted_{false};
  DWORD lastError_ = 0;
};

}  // namespace tw
