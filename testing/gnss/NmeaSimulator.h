#pragma once
// A scripted GNSS receiver on a pseudo-terminal for tests and benchmarks. The program opens the
// slave side (mapped to "COM<n>:"); the simulator plays the receiver on the master side:
//  - it speaks at one line rate and sends only while the slave is set to that rate (it reads
//    the slave's settings through the master), so an automatic baud search is real;
//  - it streams a script of lines (any bytes; CR LF is not added) every period, cycling, or
//    sends bytes on request;
//  - it answers the program's writes from a table (a received text containing a key brings the
//    answer), and keeps everything the program wrote; an answer to a write made before the
//    program's new rate has stood 20 ms waits until it has.
// A thread of its own reads and writes the master; every member is safe from any thread.
// It tells the test clock in place (PortTestClock::ReportLine) what it took from the line and
// put on it, and whether it sends nothing more until the program writes again (no answer kept
// back) or until its script's next entry is due. The script's period runs on the links' clock,
// so the program's waits on the line that only a time-out can end pass at once on that clock,
// with the entries coming in between as they would in real time.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tw::testing {

class NmeaSimulator {
 public:
  explicit NmeaSimulator(int baud = 9600);
  ~NmeaSimulator();
  NmeaSimulator(const NmeaSimulator&) = delete;
  NmeaSimulator& operator=(const NmeaSimulator&) = delete;

  bool ok() const { return master_ >= 0; }
  const std::string& slavePath() const { return slave_; }
  void MapTo(const std::wstring& deviceName);

  void SetBaud(int baud) { baud_ = baud; }
  int Baud() const { return baud_; }
  // The rate the program set on the slave (0 when it is none of the usual ones).
  int SlaveBaud() const;
  // Lines streamed every periodMs, cycling (empty: nothing streamed). Each entry is sent as is.
  void SetScript(std::vector<std::string> lines, int periodMs);
  // Sends the entries of the script once each, in order, then stops streaming.
  void SetScriptOnce(std::vector<std::string> lines, int periodMs);
  // When a write of the program contains key, the answer is sent (at the line rate only).
  void SetAnswer(const std::string& key, const std::string& answer);
  // Called with every complete line the program writes (split at CR or LF, empty lines
  // skipped); what it returns is sent at once (empty: nothing). Runs on the simulator's thread
  // under its lock: it must not call the simulator.
  void SetResponder(std::function<std::string(const std::string& line)> responder);
  // Called with every chunk of bytes the program writes, for binary protocols; what it returns is
  // sent at once. Same thread and lock rules as SetResponder.
  void SetChunkResponder(std::function<std::string(const std::string& chunk)> responder);
  // Sends bytes when the slave's rate matches: now, or once the rate has stood (as answers are);
  // false when the rate differs or no program holds the line.
  bool Send(const std::string& bytes);
  // Everything the program wrote so far; Clear empties it.
  std::string Received() const;
  void ClearReceived();
  // Waits until the program's writes contain text.
  bool WaitReceived(const std::string& text, int timeoutMs) const;
  // Number of script entries sent.
  int Sent() const { return sent_.load(); }
  // Called after each script entry has been written, with the time (steady clock, ns) taken
  // just before the write began.
  void OnSent(std::function<void(int index, long long ns)> callback);
  // The receiver goes away: the master closes.
  void CloseMaster();
  // Processor time the simulator's own thread has used, in seconds (benchmarks leave it out of
  // the program's share).
  double CpuSeconds() const;

 private:
  void Run();
  void StartScript(std::vector<std::string> lines, int periodMs, bool once);
  // Whether a program holds the line at the simulator's rate.
  bool HeardLocked();
  bool WriteLocked(const std::string& bytes);
  bool RateSettledLocked();
  // Tells the test clock how the line stands when it changed (writing: bytes are about to go out).
  void ReportLocked(bool writing = false);
  // An answer to the program: sent at once while the program's rate has stood, else kept until
  // it has (a program that writes as soon as it has set the rate hears the answer), or dropped
  // when the program leaves the rate meanwhile; false when it is not at the rate now.
  bool AnswerLocked(const std::string& bytes);
  void FlushAnswersLocked();

  mutable std::mutex lock_;
  mutable std::condition_variable changed_;
  int master_ = -1;
  std::string slave_;
  std::wstring mapped_;
  std::atomic<int> baud_;
  long long matchSince_ = 0;  // since when the slave has been at baud_ (0: it is not)
  std::string deferred_;      // answers kept until the rate has stood
  std::vector<std::string> script_;
  bool once_ = false;
  int periodMs_ = 0;
  size_t next_ = 0;
  int64_t nextSendMs_ = 0;  // when the next entry is due (links' clock)
  std::map<std::string, std::string> answers_;
  std::string received_;
  uint64_t taken_ = 0, put_ = 0;  // bytes read from the line and written to it
  struct Report {
    uint64_t taken, put;
    int rate;
    bool quiet;
    int64_t due;
  };
  Report last_{};  // the last report to the clock
  bool reported_ = false;
  std::function<void(int, long long)> onSent_;
  std::function<std::string(const std::string&)> responder_;
  std::string partial_;
  std::function<std::string(const std::string&)> chunkResponder_;
  std::atomic<int> sent_{0};
  std::atomic<bool> stop_{false};
  int wakeFd_[2] = {-1, -1};
  std::thread thread_;
};

}  // namespace tw::testing
