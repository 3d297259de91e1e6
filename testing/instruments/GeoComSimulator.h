#pragma once
// A GeoCOM instrument on a pseudo-terminal: answers ASCII requests "%R1Q,<rpc>,<tid>:<params>"
// with "%R1P,0,<tid>:<rc>,<values>\r\n" after the public GeoCOM manuals. The aimed target
// gives the angles (radians on the wire) and the slope distance; the telescope turns with
// AUT_MakePositioning and the circle is set with TMC_SetOrientation; while locked onto the prism
// (SetLocked, or AUT_LockIn onto the aimed target; switching the lock off releases it) it reports
// the lock (MOT_ReadLockStatus) and quick distances to the aimed target (TMC_QuickDist), as a
// tracking instrument does; faults can be injected.

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "testing/instruments/PseudoTerminal.h"

namespace tw::testing {

class GeoComSimulator {
 public:
  enum class Fault { None, Silent, Garbage, WrongTransaction, ErrorCode };

  explicit GeoComSimulator(PseudoTerminal& pty);
  ~GeoComSimulator();

  // The aimed target as seen from the station: degrees and metres.
  void Aim(double hzDeg, double zenithDeg, double slopeDistance);
  // The instrument's tilt across and along the telescope (degrees), as TMC_GetAngle1 gives it.
  void SetTilt(double crossDeg, double lengthDeg);
  void SetFault(Fault fault, int errorCode = 0);
  // The requests of one RPC answered with their values as usual but with the return code (an
  // instrument that measured and warns about the measurement); 0 ends it.
  void SetWarning(int rpc, int returnCode);
  // Where the telescope points (degrees): positioning and set-orientation requests move it.
  struct Pointing {
    double hz, zenith;
  };
  Pointing Pointed() const;
  void SetInstrumentName(const std::string& name);
  // Locked onto the prism: lock status 1 and quick distances answered (else both refused).
  void SetLocked(bool locked);
  // How MOT_ReadLockStatus is answered: with the state (0 locked out, 1 locked in), as the
  // manuals give it; with the return code only (an instrument without the lock function); or
  // not at all.
  enum class LockReply { State, CodeOnly, None };
  void SetLockReply(LockReply reply);
  // The requests of one RPC answered with the return code only and not carried out, as AUT_LockIn
  // without a prism in view (8710); kNoAnswer leaves them unanswered; 0 answers them again.
  static constexpr int kNoAnswer = -1;
  void Refuse(int rpc, int returnCode);
  // The bytes sent in answer to the next request instead of the protocol's reply.
  void SetNextReply(const std::string& bytes);
  // Every request received, in order.
  std::vector<std::string> Requests() const;

 private:
  void Run();
  std::string Answer(const std::string& request);
  void Warn(const std::string& request, std::string& reply);

  PseudoTerminal& pty_;
  mutable std::mutex lock_;  // guards everything below but the thread and the stop flag
  double hz_ = 0, zenith_ = 90, distance_ = 10, tiltCross_ = 0, tiltLength_ = 0;
  Fault fault_ = Fault::None;
  int errorCode_ = 0;
  int warnRpc_ = 0, warnCode_ = 0;
  bool locked_ = false;
  LockReply lockReply_ = LockReply::State;
  std::map<int, int> refused_;  // RPC to its return code (kNoAnswer: none)
  std::string name_ = "TS16";
  std::vector<std::string> requests_;
  std::vector<std::string> nextReplies_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace tw::testing
