#pragma once
// A pseudo-terminal for tests and simulators: the program under test opens the slave side
// (mapped to a device name such as "COM5:" with tw::SetComPortPath), the test plays the
// instrument on the master side.

#include <atomic>
#include <mutex>
#include <string>

namespace tw::testing {

class PseudoTerminal {
 public:
  PseudoTerminal();
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  bool ok() const { return master_ >= 0; }
  const std::string& slavePath() const { return slave_; }
  // Maps deviceName ("COM5:") to the slave until destruction.
  void MapTo(const std::wstring& deviceName);

  // Writes all bytes to the master side (what the instrument sends).
  bool Send(const std::string& bytes);
  // Reads what the program wrote, waiting up to timeoutMs for the first byte and then until
  // the line stays quiet for quietMs; empty on time-out. While the program holds no slave
  // open the wait passes without reading.
  std::string Receive(int timeoutMs, int quietMs = 30);
  // Reads until the text ends with terminator or timeoutMs passes.
  std::string ReceiveUntil(const std::string& terminator, int timeoutMs);
  // Closes the master: the instrument goes away. Safe while a simulator thread reads or
  // writes: a wait in progress ends at once, and no read or write begins afterwards. The slave's
  // name goes with it (a program opening it fails, as on an unplugged adapter), and no
  // pseudo-terminal made afterwards, in this process or another, takes that name while this
  // one lives: a program opening the gone port never reaches another test's instrument.
  void CloseMaster();
  // Whether the master is closed (or closing).
  bool closed() const { return closing_; }

 private:
  // Waits up to ms for the master to be readable or the close to begin: true when readable.
  bool WaitReadable(int ms);
  // Closes the master; keepNumber: holds the slave open first, so that its number stays taken.
  void Close(bool keepNumber);

  // reading_ serialises the reads, writing_ the writes; the close takes both, after it has
  // woken a wait in progress through wake_.
  std::mutex reading_, writing_;
  std::atomic<bool> closing_{false};
  int wake_ = -1;
  int master_ = -1;
  // The slave held open from CloseMaster to the end: a pseudo-terminal's number is free again
  // once neither side is open, and the kernel gives the lowest free number to the next one.
  int held_ = -1;
  std::string slave_;
  std::wstring mapped_;
};

}  // namespace tw::testing
