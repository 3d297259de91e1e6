/*
 * Answers GeoCOM requests read from a pseudo-terminal with replies built from one aimed target. A
 * thread of its own collects bytes in Run, cuts them at CR LF and passes each request through
 * Answer and then Warn before the reply goes out. Answer tries a scripted reply first, then checks
 * the request's form, a refusal, the injected fault and last the RPC itself. The test's thread may
 * change the target and faults meanwhile, so both sides take lock_; angles are kept in degrees and
 * become radians on the wire.
 */
#include "testing/instruments/GeoComSimulator.h"

#include <cstdio>
#include <cstdlib>

namespace tw::testing {

namespace {
constexpr double kRadiansPerDegree = 0.0174532925199432958;
}

// thread_ is the last member declared, so everything Run uses is initialised before the thread
// starts. Moving it up in the class would break that.
GeoComSimulator::GeoComSimulator(PseudoTerminal& pty) : pty_(pty), thread_([this] { Run(); }) {}

// Run sees the flag after its current Receive returns; the join keeps the members alive until
// then.
GeoComSimulator::~GeoComSimulator() {
  stop_ = true;
  thread_.join();
}

GeoComSimulator::Pointing GeoComSimulator::Pointed() const {
  std::lock_guard<std::mutex> guard(lock_);
  return {hz_, zenith_};
}

void GeoComSimulator::Aim(double hzDeg, double zenithDeg, double slopeDistance) {
  std::lock_guard<std::mutex> guard(lock_);
  hz_ = hzDeg;
  zenith_ = zenithDeg;
  distance_ = slopeDistance;
}

void GeoComSimulator::SetTilt(double crossDeg, double lengthDeg) {
  std::lock_guard<std::mutex> guard(lock_);
  tiltCross_ = crossDeg;
  tiltLength_ = lengthDeg;
}

// errorCode matters only for Fault::ErrorCode. The fault stays until it is set again.
void GeoComSimulator::SetFault(Fault fault, int errorCode) {
  std::lock_guard<std::mutex> guard(lock_);
  fault_ = fault;
  errorCode_ = errorCode;
}

// One RPC at a time is warned about; a second call replaces the first. A returnCode of 0 puts 0 in
// place of 0, which leaves replies as they are.
void GeoComSimulator::SetWarning(int rpc, int returnCode) {
  std::lock_guard<std::mutex> guard(lock_);
  warnRpc_ = rpc;
  warnCode_ = returnCode;
}

void GeoComSimulator::SetInstrumentName(const std::string& name) {
  std::lock_guard<std::mutex> guard(lock_);
  name_ = name;
}

void GeoComSimulator::SetLocked(bool locked) {
  std::lock_guard<std::mutex> guard(lock_);
  locked_ = locked;
}

void GeoComSimulator::SetLockReply(LockReply reply) {
  std::lock_guard<std::mutex> guard(lock_);
  lockReply_ = reply;
}

void GeoComSimulator::Refuse(int rpc, int returnCode) {
  std::lock_guard<std::mutex> guard(lock_);
  if (returnCode == 0) refused_.erase(rpc);
  else refused_[rpc] = returnCode;
}

// Replies queue up and each serves one request, whatever it asks; that request is recorded but not
// carried out.
void GeoComSimulator::SetNextReply(const std::string& bytes) {
  std::lock_guard<std::mutex> guard(lock_);
  nextReplies_.push_back(bytes);
}

std::vector<std::string> GeoComSimulator::Requests() const {
  std::lock_guard<std::mutex> guard(lock_);
  return requests_;
}

void GeoComSimulator::Run() {
  std::string pending;
  while (!stop_) {
    const std::string got = pty_.Receive(50, 5);
    if (got.empty()) continue;
    pending += got;
    // One read may bring several requests or part of one, so whole ones are taken in turn and the
    // rest stays in pending for the next read.
    for (size_t end = pending.find("\r\n"); end != std::string::npos; end = pending.find("\r\n")) {
      const std::string request = pending.substr(0, end);
      pending.erase(0, end + 2);
      // Answer and Warn each take lock_ themselves, so they have to run one after the other, and
      // the reply is sent with the lock free.
      std::string reply = Answer(request);
      Warn(request, reply);
      if (!reply.empty()) pty_.Send(reply);
    }
  }
}

namespace {
std::string Reply(int tid, int rc) {
  char text[64];
  std::snprintf(text, sizeof text, "%%R1P,0,%d:%d\r\n", tid, rc);
  return text;
}
}  // namespace

// "%R1P,0,<tid>:0,<values>" becomes "%R1P,0,<tid>:<code>,<values>" for the warned RPC.
void GeoComSimulator::Warn(const std::string& request, std::string& reply) {
  std::lock_guard<std::mutex> guard(lock_);
  int rpc = 0;
  // An RPC of 0 or less switches the warning off.
  if (warnRpc_ <= 0 || std::sscanf(request.c_str(), "%%R1Q,%d,", &rpc) != 1 || rpc != warnRpc_) return;
  const size_t colon = reply.find(':');
  const size_t comma = colon == std::string::npos ? colon : reply.find(',', colon);
  // Only a reply with code 0 followed by values is changed: with code 5, "%R1P,0,7:0,1.5" becomes
  // "%R1P,0,7:5,1.5". A refusal or a bare acknowledgement has no comma after the colon and stays
  // as it is.
  if (comma != std::string::npos && reply.compare(colon + 1, comma - colon - 1, "0") == 0)
    reply.replace(colon + 1, comma - colon - 1, std::to_string(warnCode_));
}

std::string GeoComSimulator::Answer(const std::string& request) {
  std::lock_guard<std::mutex> guard(lock_);
  requests_.push_back(request);
  if (!nextReplies_.empty()) {
    const std::string reply = nextReplies_.front();
    nextReplies_.erase(nextReplies_.begin());
    return reply;
  }
  int rpc = 0, tid = 0;
  // Two converted numbers are enough; sscanf does not report whether the colon after them was
  // there.
  if (std::sscanf(request.c_str(), "%%R1Q,%d,%d:", &rpc, &tid) != 2) {
    return "%R1P,1,0:2\r\n";  // GRC_IVPARAM: not a request
  }
  // Refusals go before the fault, so a refused RPC gets its own code with the right transaction
  // number even under WrongTransaction.
  if (const auto refusal = refused_.find(rpc); refusal != refused_.end())
    return refusal->second == kNoAnswer ? std::string() : Reply(tid, refusal->second);
  switch (fault_) {
    case Fault::Silent: return {};
    case Fault::Garbage: return "%R1P,\x7f\xff#garbage\r\n";
    // The request is still carried out below; only the number in the reply is wrong, for example 8
    // for request 7.
    case Fault::WrongTransaction: tid += 1; break;
    case Fault::ErrorCode: {
      char text[64];
      std::snprintf(text, sizeof text, "%%R1P,0,%d:%d\r\n", tid, errorCode_);
      return text;
    }
    case Fault::None: break;
  }
  char text[160];
  switch (rpc) {
    case 2003:  // TMC_GetAngle1: Hz, V, accuracy, time, cross and length inclination, accuracy, time, face
      std::snprintf(text, sizeof text, "%%R1P,0,%d:0,%.13f,%.13f,0.0000048,0,%.13f,%.13f,0.0000048,0,0\r\n", tid,
                    hz_ * kRadiansPerDegree, zenith_ * kRadiansPerDegree, tiltCross_ * kRadiansPerDegree,
                    tiltLength_ * kRadiansPerDegree);
      return text;
    case 2107:  // TMC_GetAngle5
      std::snprintf(text, sizeof text, "%%R1P,0,%d:0,%.13f,%.13f\r\n", tid, hz_ * kRadiansPerDegree,
                    zenith_ * kRadiansPerDegree);
      return text;
    case 2108:  // TMC_GetSimpleMea
      std::snprintf(text, sizeof text, "%%R1P,0,%d:0,%.13f,%.13f,%.4f\r\n", tid, hz_ * kRadiansPerDegree,
                    zenith_ * kRadiansPerDegree, distance_);
      return text;
    // Radians come in and degrees are stored: 1.5707963 becomes 90. Both values must be read
    // before either is stored, so a bad request leaves the pointing alone.
    case 9027: {  // AUT_MakePositioning: Hz, V (radians), position mode, ATR mode, 0
      double h = 0, v = 0;
      if (std::sscanf(request.c_str(), "%%R1Q,%*d,%*d:%lf,%lf", &h, &v) != 2) return Reply(tid, 2);
      hz_ = h / kRadiansPerDegree;
      zenith_ = v / kRadiansPerDegree;
      return Reply(tid, 0);
    }
    case 2113: {  // TMC_SetOrientation: the horizontal circle reads the given angle
      double h = 0;
      if (std::sscanf(request.c_str(), "%%R1Q,%*d,%*d:%lf", &h) != 1) return Reply(tid, 2);
      hz_ = h / kRadiansPerDegree;
      return Reply(tid, 0);
    }
    case 6021:  // MOT_ReadLockStatus: 0 locked out, 1 locked in
      // An empty reply makes Run send nothing.
      if (lockReply_ == LockReply::None) return {};
      if (lockReply_ == LockReply::CodeOnly) return Reply(tid, 5);  // GRC_NOT_IMPL
      std::snprintf(text, sizeof text, "%%R1P,0,%d:0,%d\r\n", tid, locked_ ? 1 : 0);
      return text;
    case 18007:   // AUS_SetUserLockState: off releases the prism
    case 9020: {  // AUT_SetLockStatus, the older series' form
      int on = 0;
      if (std::sscanf(request.c_str(), "%%R1Q,%*d,%*d:%d", &on) != 1) return Reply(tid, 2);
      // Switching on does not lock by itself; that takes AUT_LockIn or SetLocked.
      if (on == 0) locked_ = false;
      return Reply(tid, 0);
    }
    case 9013:  // AUT_LockIn: locks onto the prism aimed at
      locked_ = true;
      return Reply(tid, 0);
    case 2117:  // TMC_QuickDist: Hz, V (radians), slope distance of the tracked prism
      // Without a lock the reply is the return code alone, with no values for the program to read.
      if (!locked_) return Reply(tid, 1285);
      std::snprintf(text, sizeof text, "%%R1P,0,%d:0,%.13f,%.13f,%.4f\r\n", tid, hz_ * kRadiansPerDegree,
                    zenith_ * kRadiansPerDegree, distance_);
      return text;
    // 0x3FFFF goes out as 262143, which has the lowest 18 configuration bits all set.
    case 5035:  // CSV_GetDeviceConfig: precision, configuration bits (motorised, ATR, lock, EGL, RL ...)
      std::snprintf(text, sizeof text, "%%R1P,0,%d:0,3,%d\r\n", tid, 0x3FFFF);
      return text;
    case 5004:  // CSV_GetInstrumentName
      std::snprintf(text, sizeof text, "%%R1P,0,%d:0,\"%s\"\r\n", tid, name_.c_str());
      return text;
    // Any other RPC is acknowledged with code 0 and no values.
    default: std::snprintf(text, sizeof text, "%%R1P,0,%d:0\r\n", tid); return text;
  }
}

}  // namespace tw::testing
