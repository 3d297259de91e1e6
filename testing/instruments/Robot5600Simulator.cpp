/*
 * Plays a surveying instrument on the master side of a pseudo-terminal, so that a link can be
 * tested without the hardware. One thread reads requests, cuts them out of the byte stream,
 * answers them from a small model of pointing, tilt, distance and switches, and sends periodic
 * records once the handshake has let streaming start. The test's own thread changes or inspects
 * that model through the setters and getters, and lock_ guards it on both sides. Periods and
 * measuring times run on steady_clock, in real time.
 */
#include "testing/instruments/Robot5600Simulator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tw::testing {

namespace {
constexpr char kEnd[] = "\r\x04";
constexpr double kGonPerDegree = 400.0 / 360.0;
constexpr auto kStreamPeriod = std::chrono::milliseconds(200);
constexpr auto kMeasureTakes = std::chrono::milliseconds(300);

// Gives what snprintf fits into 64 bytes; a longer result would be cut.
std::string Number(const char* pattern, double value) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}
}  // namespace

// The thread starts within the initialiser list, so whatever Run touches must be declared before
// thread_ in the class. The pseudo-terminal has to outlive the simulator, as Run uses it until the
// join.
Robot5600Simulator::Robot5600Simulator(PseudoTerminal& pty, unsigned challenge, Handshake answer)
    : pty_(pty), challenge_(challenge), answer_(std::move(answer)), thread_([this] { Run(); }) {}

// Run sees stop_ only between passes, so on a silent line the join can take the 50 ms of a
// Receive.
Robot5600Simulator::~Robot5600Simulator() {
  stop_ = true;
  thread_.join();
}

void Robot5600Simulator::Aim(double hzDeg, double zenithDeg, double slopeDistance) {
  std::lock_guard<std::mutex> guard(lock_);
  hz_ = hzDeg;
  zenith_ = zenithDeg;
  distance_ = slopeDistance;
}

void Robot5600Simulator::SetTilt(double xDeg, double yDeg) {
  std::lock_guard<std::mutex> guard(lock_);
  tiltX_ = xDeg;
  tiltY_ = yDeg;
}

void Robot5600Simulator::SetFault(Fault fault) {
  std::lock_guard<std::mutex> guard(lock_);
  fault_ = fault;
}

// Matched against the whole request text without its line end; such a request is still recorded
// but gets no reply.
void Robot5600Simulator::Refuse(const std::string& request) {
  std::lock_guard<std::mutex> guard(lock_);
  refused_.push_back(request);
}

Robot5600Simulator::Pointing Robot5600Simulator::Pointed() const {
  std::lock_guard<std::mutex> guard(lock_);
  return {hz_, zenith_};
}

bool Robot5600Simulator::Streaming() const {
  std::lock_guard<std::mutex> guard(lock_);
  return streaming_;
}

std::vector<std::string> Robot5600Simulator::Requests() const {
  std::lock_guard<std::mutex> guard(lock_);
  return requests_;
}

void Robot5600Simulator::ClearRequests() {
  std::lock_guard<std::mutex> guard(lock_);
  requests_.clear();
}

// A full circle is 400 gon, so 90 degrees gives "100.00000".
std::string Robot5600Simulator::Gon(double degrees) { return Number("%.5f", degrees * kGonPerDegree); }

void Robot5600Simulator::Run() {
  std::string pending;
  while (!stop_) {
    // The short time-out keeps the loop turning on a silent line, so that periodic records and a
    // delayed answer go out without a request.
    const std::string got = pty_.Receive(50, 5);
    {
      std::string records;
      {
        // Held only while the records are built: Send may block, and the test's calls should not
        // wait for it.
        std::lock_guard<std::mutex> guard(lock_);
        records = StreamRecords();
        if (!delayed_.empty() && std::chrono::steady_clock::now() >= delayedAt_)
          records += std::move(delayed_), delayed_.clear();
      }
      if (!records.empty()) pty_.Send(records);
    }
    pending += got;
    for (;;) {
      std::string request;
      if (pending.rfind("+++", 0) == 0) {  // the radio modem's escape has no line end
        request = "+++";
        pending.erase(0, 3);
      } else {
        // Either character ends a request. For one ended by both, the second leaves an empty
        // request, which is skipped below.
        const size_t end = pending.find_first_of("\x04\r");
        if (end == std::string::npos) break;
        request = pending.substr(0, end);
        pending.erase(0, end + 1);
        if (!pending.empty() && pending[0] == '\n') pending.erase(0, 1);
        if (request.empty()) continue;
      }
      std::string reply = Answer(request);
      if (!reply.empty()) pty_.Send(reply);
      std::string after;
      {
        std::lock_guard<std::mutex> guard(lock_);
        // Taken after the reply has been sent, so a record that Write queues follows its status on
        // the line.
        after.swap(afterReply_);
      }
      if (!after.empty()) pty_.Send(after);
    }
  }
}

// Records the instrument sends by itself once in remote control (lock_ held).
std::string Robot5600Simulator::StreamRecords() {
  const auto now = std::chrono::steady_clock::now();
  if (!streaming_ || fault_ == Fault::Silent || now < nextStream_) return {};
  // Counted from now rather than from the missed due time, so a late pass sends one record and not
  // a burst.
  nextStream_ = now + kStreamPeriod;
  const char* lock = lockOn_ ? "1" : "0";
  std::string out = "A,165=" + Gon(hz_) + ",166=" + Gon(zenith_) + ",8=" + lock + kEnd;
  // Tracking gives a distance with each record; a single measurement gives one only after its 300
  // ms have passed.
  if (tracking_ || (measuring_ && now - measureSince_ >= kMeasureTakes))
    out += "D,9=" + Number("%.4f", distance_) + ",8=" + lock + kEnd;
  return out;
}

std::string Robot5600Simulator::Answer(const std::string& request) {
  std::lock_guard<std::mutex> guard(lock_);
  requests_.push_back(request);
  // Refusals come before the faults, and both before any parsing, so they cover the wake-up and
  // modem requests too.
  if (std::find(refused_.begin(), refused_.end(), request) != refused_.end()) return {};
  switch (fault_) {
    case Fault::Silent: return {};
    case Fault::Garbage: return std::string("\x7f#?!garbage") + kEnd;
    case Fault::Nak: return "\x15";
    case Fault::LongLine: return std::string(2500, 'Z') + kEnd;
    default: break;
  }
  if (request == "?") return std::string(">") + kEnd;  // awake
  if (request == "+++" || request.rfind("AT", 0) == 0) return std::string("0.6") + kEnd;
  // verb,register[=value]
  const size_t comma = request.find(',');
  const std::string verb = request.substr(0, comma);
  // Stays -1 when the request names no register, which Read takes as a request for all values.
  // "WG,127=4711" gives verb "WG", register 127 and value "4711".
  int reg = -1;
  std::string value;
  if (comma != std::string::npos) {
    const std::string rest = request.substr(comma + 1);
    const size_t eq = rest.find('=');
    reg = std::atoi(rest.substr(0, eq).c_str());
    if (eq != std::string::npos) value = rest.substr(eq + 1);
  }
  if (verb == "RG") {
    const std::string value = Read(reg);
    // An empty result means the answer is deferred, so no line end may be added: Run sends it
    // later from delayed_.
    return value.empty() ? value : value + kEnd;
  }
  if (verb == "RD" && reg == 8) return std::string("D,8=") + (lockOn_ ? "1" : "0") + kEnd;
  if (verb == "PV" || verb == "WG" || verb == "WA" || verb == "WX") {
    if (fault_ == Fault::Refuse) return std::string("111") + kEnd;
    return Write(reg, verb, value) + kEnd;
  }
  return {};
}

// A register write: the pointing, switches and the handshake follow it (lock_ held).
std::string Robot5600Simulator::Write(int reg, const std::string& verb, const std::string& value) {
  const std::string taken = "240";
  switch (reg) {
    case 127: {
      // Without an answer function the expected value is 65536, just beyond what 16 bits hold, so
      // no 16-bit answer matches it.
      const unsigned expected = answer_ ? answer_(challenge_) & 0xFFFFu : 0x10000u;
      char* end = nullptr;
      const unsigned long got = std::strtoul(value.c_str(), &end, 10);
      // The whole value must be a decimal number: "12x" fails. Each write decides anew, so a wrong
      // answer withdraws an earlier success.
      handshakeAnswered_ = verb == "WG" && end != value.c_str() && *end == '\0' && got == expected;
      return handshakeAnswered_ ? taken : "111";
    }
    case 157: {
      const int mode = std::atoi(value.c_str());
      // The status is "40" whether or not streaming starts; without the handshake the program sees
      // only that no records come.
      if (mode == 1 && handshakeAnswered_) streaming_ = true;
      if (mode == 3)  // one tilt record after the status
        afterReply_ = "A,139=" + Gon(tiltX_) + ",140=" + Gon(tiltY_) + kEnd;
      return "40";
    }
    case 20:  // level mode: refused while the compensator is out of range
      return std::fabs(tiltX_) > 0.1 || std::fabs(tiltY_) > 0.1 ? "233240" : taken;
    case 4: {
      const int mode = std::atoi(value.c_str());
      if (mode == 1) {
        measuring_ = true;
        // Writing 1 again restarts the measuring time.
        measureSince_ = std::chrono::steady_clock::now();
      } else if (mode == 0) {
        measuring_ = false;
      }
      return taken;
    }
    case 3: tracking_ = std::atoi(value.c_str()) == 1; return taken;
    case 15:  // lock on, off, or a search window (the target is always found)
      lockOn_ = value != "0";
      return taken;
    case 7: {  // turn: "hz:precision#v:precision" in gon
      double h = 0, v = 0;
      // The skipped precision does not count in sscanf's result, hence 2. "100:5#50:5" turns to 90
      // degrees horizontal and 45 zenith and drops the lock; a value that does not parse moves
      // nothing but is still acknowledged.
      if (std::sscanf(value.c_str(), "%lf:%*d#%lf", &h, &v) == 2) {
        hz_ = h / kGonPerDegree;
        zenith_ = v / kGonPerDegree;
        lockOn_ = false;
      }
      return taken;
    }
    case 102: hz_ = std::atof(value.c_str()) / kGonPerDegree; return taken;
    default: return taken;
  }
}

// A register read "n=value" (lock_ held).
std::string Robot5600Simulator::Read(int reg) {
  // The fault alters only the number shown; the value is still that of the register asked for.
  const int shown = fault_ == Fault::WrongRegister ? reg + 1 : reg;
  const std::string head = std::to_string(shown) + "=";
  const bool levelOk = std::fabs(tiltX_) <= 0.1 && std::fabs(tiltY_) <= 0.1;
  switch (reg) {
    case -1: {
      // All: horizontal, vertical and the distance; while the distance is being measured the
      // answer comes when it is done, without a measurement the distance is 0.
      const std::string all = "0," + Gon(hz_) + "," + Gon(zenith_) + ",";
      if (!measuring_) return all + "0";
      const auto done = measureSince_ + kMeasureTakes;
      if (std::chrono::steady_clock::now() >= done) return all + Number("%.4f", distance_);
      // Run sends this text directly, so it carries its own line end. Asked 100 ms into a
      // measurement, it goes out about 200 ms later, on Run's first pass after that time. The
      // distance is fixed here, and a second read before then replaces the text, leaving one
      // answer for both.
      delayed_ = all + Number("%.4f", distance_) + kEnd;
      delayedAt_ = done;
      return {};
    }
    case 7:
    case 102: return head + Gon(hz_);
    case 8: return head + Gon(zenith_);
    case 9: return head + Number("%.4f", distance_);
    case 13: return head + "4";
    // The two parts add up: locked and level gives 5, unlocked and tilted 8, locked and tilted 13.
    case 32: return head + std::to_string((lockOn_ ? 5 : 0) + (levelOk ? 0 : 8));
    case 55: return head + "98765";
    case 127: return head + std::to_string(challenge_);
    case 157: return head + "\"5600 DR200+\"";
    case 201: return head + "\"R7.2.1\"";
    default: return head;
  }
}

}  // namespace tw::testing
