#pragma once
// The 5600 Robot on a pseudo-terminal: numbered registers read with "RG,n" and written with
// "PV,", "WG,", "WA," and "WX," (requests end in EOT, radio-modem "AT" lines in CR), angles in
// gon and distances in metres. Writes answer a status value ("240" taken, "111" refused), reads
// answer "n=value"; every reply ends in CR and EOT, so it completes whichever of the two the
// program's port waits for.
//
// Remote control: register 127 holds a challenge. When the program writes the right answer back
// ("WG,127=") and then switches the record output on ("WA,157=1"), the instrument stops waiting
// to be asked: it streams angle records ("A,165=hz,166=zenith,8=lock") five times a second and
// distance records ("D,9=distance,8=lock") while the distance meter runs (measurement started
// with "PV,4=1" or tracking with "PV,3=1"). The answer is a function of the challenge that the
// test plugs in; without one every answer is refused and the instrument stays on its registers.
//
// Faults: silence, garbage, a refusing status, a register read answered with another register,
// a NAK, an over-long line.

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "testing/instruments/PseudoTerminal.h"

namespace tw::testing {

class Robot5600Simulator {
 public:
  using Handshake = std::function<unsigned(unsigned challenge)>;
  enum class Fault { None, Silent, Garbage, Refuse, WrongRegister, Nak, LongLine };

  Robot5600Simulator(PseudoTerminal& pty, unsigned challenge, Handshake answer);
  ~Robot5600Simulator();
  Robot5600Simulator(const Robot5600Simulator&) = delete;
  Robot5600Simulator& operator=(const Robot5600Simulator&) = delete;

  // The aimed target as seen from the station: degrees and metres; tilt in degrees (beyond
  // 0.1 degree the compensator is out of range).
  void Aim(double hzDeg, double zenithDeg, double slopeDistance);
  void SetTilt(double xDeg, double yDeg);
  void SetFault(Fault fault);
  // Requests (exactly as received, EOT or line end removed) that get no answer at all.
  void Refuse(const std::string& request);
  struct Pointing {
    double hz, zenith;
  };
  Pointing Pointed() const;
  // True once the handshake succeeded and the records stream.
  bool Streaming() const;
  std::vector<std::string> Requests() const;
  void ClearRequests();

  // Gon as the instrument writes it.
  static std::string Gon(double degrees);

 private:
  void Run();
  std::string Answer(const std::string& request);
  std::string Write(int reg, const std::string& verb, const std::string& value);
  std::string Read(int reg);
  std::string StreamRecords();  // lock_ held

  PseudoTerminal& pty_;
  const unsigned challenge_;
  const Handshake answer_;
  mutable std::mutex lock_;  // guards everything below but the thread and the stop flag
  double hz_ = 0, zenith_ = 90, distance_ = 10, tiltX_ = 0, tiltY_ = 0;
  Fault fault_ = Fault::None;
  std::vector<std::string> refused_;
  std::vector<std::string> requests_;
  bool handshakeAnswered_ = false, streaming_ = false;
  bool measuring_ = false, tracking_ = false, lockOn_ = false;
  std::chrono::steady_clock::time_point measureSince_{};
  std::chrono::steady_clock::time_point nextStream_{};
  std::string afterReply_;  // a record sent right after the reply (tilt read)
  std::string delayed_;     // a reply sent once delayedAt_ has passed (a distance being measured)
  std::chrono::steady_clock::time_point delayedAt_{};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace tw::testing
