/*
 * Plays several families of survey instruments, each with its own framing, over a pseudo-terminal.
 * Run collects the program's bytes, cuts out whole requests and hands each to Answer, which
 * records it, lets Move and FollowScene change the pointing, and takes the reply from Table. Bytes
 * leave through Put, which keeps the counts reported to PortTestClock; a record due later waits in
 * delayed_ until Run finds its time has come. lock_ guards the instrument's state and lineLock_
 * the counts. lineLock_ is taken first where both are needed, so nothing may call Put while
 * holding lock_.
 */
#include "testing/instruments/LineInstrumentSimulator.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "testing/instruments/PortTestClock.h"

namespace tw::testing {

namespace {
constexpr char kAck[] = "\x06";
constexpr char kNak[] = "\x15";

// Degrees as whole degrees, minutes and tenths of seconds.
void Split(double degrees, int& d, int& m, int& tenths) {
  long total = std::lround(degrees * 36000.0);  // tenths of seconds
  d = static_cast<int>(total / 36000);
  total -= static_cast<long>(d) * 36000;
  m = static_cast<int>(total / 600);
  tenths = static_cast<int>(total - static_cast<long>(m) * 600);
}

// The attribute makes the compiler check the arguments against the pattern, as for printf.
std::string Format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
// The result is cut at 511 characters, so longer texts have to be joined from parts.
std::string Format(const char* pattern, ...) {
  char text[512];
  va_list args;
  va_start(args, pattern);
  std::vsnprintf(text, sizeof text, pattern, args);
  va_end(args);
  return text;
}
}  // namespace

LineInstrumentSimulator::LineInstrumentSimulator(PseudoTerminal& pty, Family family)
    : pty_(pty), family_(family), thread_([this] { Run(); }) {}

// stop_ is set under stopLock_ so that Run, when it waits on stopped_ after the terminal closed,
// cannot check the flag and then miss the notification.
LineInstrumentSimulator::~LineInstrumentSimulator() {
  {
    std::lock_guard<std::mutex> guard(stopLock_);
    stop_ = true;
  }
  stopped_.notify_all();
  thread_.join();
}

// The distance holds until a request leaves the telescope pointing at a placed target; FollowScene
// then puts that target's distance in its place.
void LineInstrumentSimulator::Aim(double hzDeg, double zenithDeg, double slopeDistance) {
  std::lock_guard<std::mutex> guard(lock_);
  hz_ = hzDeg;
  zenith_ = zenithDeg;
  distance_ = slopeDistance;
}

LineInstrumentSimulator::Pointing LineInstrumentSimulator::Pointed() const {
  std::lock_guard<std::mutex> guard(lock_);
  return {hz_, zenith_};
}

void LineInstrumentSimulator::SetTilt(double x, double y) {
  std::lock_guard<std::mutex> guard(lock_);
  tiltX_ = x;
  tiltY_ = y;
}

// The unit is a GSI unit digit and affects the two GSI families alone: '2' gon, '4' degrees,
// minutes and seconds, '5' mil, anything else decimal degrees.
void LineInstrumentSimulator::SetAngleUnit(char unit) {
  std::lock_guard<std::mutex> guard(lock_);
  angleUnit_ = unit;
}

// Give the direction in face one, as PointedTarget and RoboticSearch turn the pointing into face
// one before they compare.
void LineInstrumentSimulator::PlaceTarget(double hzDeg, double zenithDeg, double slopeDistance) {
  std::lock_guard<std::mutex> guard(lock_);
  scene_.push_back({hzDeg, zenithDeg, slopeDistance});
}

// Targets count from 0 in the order placed; an index past the end changes nothing. The values are
// copied, so clearing the scene later leaves the pointing as it is.
void LineInstrumentSimulator::AimAtTarget(size_t index) {
  std::lock_guard<std::mutex> guard(lock_);
  if (index >= scene_.size()) return;
  hz_ = scene_[index].hz;
  zenith_ = scene_[index].zenith;
  distance_ = scene_[index].distance;
}

void LineInstrumentSimulator::ClearScene() {
  std::lock_guard<std::mutex> guard(lock_);
  scene_.clear();
}

// The error is added to the Robotic's relative turns, so that a turn ends beside its target and a
// search has something to correct.
void LineInstrumentSimulator::SetTurnError(double hzDeg, double zenithDeg) {
  std::lock_guard<std::mutex> guard(lock_);
  turnErrorHz_ = hzDeg;
  turnErrorZenith_ = zenithDeg;
}

bool LineInstrumentSimulator::Locked() const {
  std::lock_guard<std::mutex> guard(lock_);
  return lockState_;
}

int LineInstrumentSimulator::Searches() const {
  std::lock_guard<std::mutex> guard(lock_);
  return searches_;
}

void LineInstrumentSimulator::SetFault(Fault fault) {
  std::lock_guard<std::mutex> guard(lock_);
  fault_ = fault;
}

// The text must equal the request as Run cuts it out, without its ETX or CR LF. A refused request
// is recorded, gets no answer and does not move the telescope.
void LineInstrumentSimulator::Refuse(const std::string& request) {
  std::lock_guard<std::mutex> guard(lock_);
  refused_.push_back(request);
}

// Like Refuse, but the family's error reply is sent. If a request is in both lists, the silence
// wins.
void LineInstrumentSimulator::RefuseWithError(const std::string& request) {
  std::lock_guard<std::mutex> guard(lock_);
  erred_.push_back(request);
}

// Removes every copy from both lists, so one call is enough however often the request was refused.
void LineInstrumentSimulator::AnswerAgain(const std::string& request) {
  std::lock_guard<std::mutex> guard(lock_);
  refused_.erase(std::remove(refused_.begin(), refused_.end(), request), refused_.end());
  erred_.erase(std::remove(erred_.begin(), erred_.end(), request), erred_.end());
}

// Each reply serves one request, in the order queued, and goes before refusals and faults. The
// request it answers moves nothing.
void LineInstrumentSimulator::SetNextReply(const std::string& bytes) {
  std::lock_guard<std::mutex> guard(lock_);
  nextReplies_.push_back(bytes);
}

// While an Mzq is in command mode its "*ST," records are held back, each replacing the one before,
// and PutAnswer sends the last one when streaming resumes. Anything else goes out at once.
void LineInstrumentSimulator::SendSpontaneous(const std::string& bytes) {
  if (family_ == Family::Mzq && bytes.rfind("*ST,", 0) == 0) {
    std::lock_guard<std::mutex> guard(lock_);
    if (commandMode_) {
      heldRecords_ = bytes;  // the latest reading, as the instrument has it when it streams again
      return;
    }
  }
  Put(bytes);
}

// An empty reply sends nothing but still ends command mode when a resume is pending, which is why
// Run also calls this after sending a reply line by line.
void LineInstrumentSimulator::PutAnswer(const std::string& reply) {
  if (!reply.empty()) Put(reply);
  std::string held;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (!resuming_) return;
    // Streaming again once the request is answered: its answer comes before any record.
    resuming_ = commandMode_ = false;
    held.swap(heldRecords_);
  }
  if (!held.empty()) Put(held);
}

// sending_ goes up before the bytes leave, so the line is not reported idle while they are under
// way. It is a count because the test's thread and Run may both be sending, and lineLock_ is free
// during the Send.
void LineInstrumentSimulator::Put(const std::string& bytes) {
  {
    std::lock_guard<std::mutex> guard(lineLock_);
    ++sending_;
    ReportLocked();
  }
  const bool sent = pty_.Send(bytes);
  std::lock_guard<std::mutex> guard(lineLock_);
  // Bytes count only when the terminal took them.
  if (sent) put_ += bytes.size();
  --sending_;
  ReportLocked();
}

// The caller holds lineLock_. The last argument is true when no send is running, no received bytes
// are being worked on and no delayed record is waiting.
void LineInstrumentSimulator::ReportLocked() {
  bool delayed;
  {
    std::lock_guard<std::mutex> guard(lock_);
    delayed = !delayed_.empty();
  }
  PortTestClock::ReportLine(pty_.slavePath(), taken_, put_, 0, sending_ == 0 && !answering_ && !delayed);
}

// With 0 a reply goes out whole. The gap applies to the families whose requests Run cuts at CR LF;
// the ETX and one-letter families answer in one piece.
void LineInstrumentSimulator::SetLineGap(int ms) { lineGapMs_ = ms; }

// The request is still recorded; then the master side closes without an answer. Answer resets the
// flag as it reads it, so it works once.
void LineInstrumentSimulator::GoAwayAtNextRequest() { goAway_ = true; }

namespace {
// "$body*hh": the XOR of the body's bytes, as NMEA-style sentences carry it.
std::string WithXorChecksum(const std::string& body) {
  unsigned char x = 0;
  for (char c : body) x ^= static_cast<unsigned char>(c);
  return Format("$%s*%02X\r\n", body.c_str(), x);
}
}  // namespace

// Sends a reading nobody asked for, as when the key on the instrument is pressed. Families other
// than Disto and Impulse send nothing. The text is built under lock_ and sent after its release,
// since Put needs that lock.
void LineInstrumentSimulator::PushReading(int distoDirection) {
  std::string bytes;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (family_ == Family::Disto) {
      // Whole millimetres in eight digits: 12.345 m is "31..00+00012345 ". A negative direction
      // leaves out the second word.
      bytes = Format("31..00+%08ld \r\n", std::lround(distance_ * 1000.0));
      if (distoDirection >= 0) bytes += Format("50....+%08d \r\n", distoDirection);
      // The next "cfm" then counts as the confirmation and gets no answer.
      readingUnconfirmed_ = true;
    } else if (family_ == Family::Impulse) {
      const double zenithRad = zenith_ * 3.14159265358979323846 / 180.0;
      // Horizontal distance and inclination come from the zenith angle: 10 m at zenith 60 gives
      // 8.66 m and 30.00 degrees.
      const double hd = distance_ * std::sin(zenithRad);
      bytes = WithXorChecksum(Format("PLTIT,HV,%.2f,M,%.2f,D,%.2f,D,%.2f,M", hd, hz_, 90.0 - zenith_, distance_));
    }
  }
  if (!bytes.empty()) Put(bytes);
}

std::vector<std::string> LineInstrumentSimulator::Requests() const {
  std::lock_guard<std::mutex> guard(lock_);
  return requests_;
}

void LineInstrumentSimulator::ClearRequests() {
  std::lock_guard<std::mutex> guard(lock_);
  requests_.clear();
}

// Acknowledgements are kept apart from the requests, so ClearRequests does not reset this count.
int LineInstrumentSimulator::Acknowledgements() const {
  std::lock_guard<std::mutex> guard(lock_);
  return static_cast<int>(acks_.size());
}

// D.MMSS with the tenths of a second dropped, not rounded: 12.5825 becomes "12.3457".
std::string LineInstrumentSimulator::PackedDms(double degrees) {
  int d, m, t;
  Split(degrees, d, m, t);
  return Format("%d.%02d%02d", d, m, t / 10);
}

std::string LineInstrumentSimulator::GsiAngleWord(int index, double degrees, bool wide, char unit) {
  std::string digits;
  const double a = std::fabs(degrees);
  // The sign is written on its own, so the digits are made from the absolute value.
  if (unit == '4') {
    int d, m, t;
    Split(a, d, m, t);
    // Sexagesimal: DDDMMSSs (tenths of seconds in the last digit pair as the instruments write).
    digits = Format("%03d%02d%03d", d, m, t);
  } else {
    // The data digits are the angle in the unit's last-digit steps: 1/100000 gon or degree,
    // 1/10000 mil.
    const double steps = unit == '2' ? a / 0.9 * 100000.0 : unit == '5' ? a * 6400.0 / 360.0 * 10000.0 : a * 100000.0;
    digits = Format("%08ld", std::lround(steps));
  }
  const char sign = degrees < 0 ? '-' : '+';
  if (wide) digits = std::string(16 - digits.size(), '0') + digits;
  return wide ? Format("*%02d.32%c%c%s ", index, unit, sign, digits.c_str())
              : Format("%02d.10%c%c%s ", index, unit, sign, digits.c_str());
}

// 12.345 m is 12345 mm, padded to 8 digits, or to 16 in the wide form.
std::string LineInstrumentSimulator::GsiDistanceWord(double metres, bool wide) {
  const long mm = std::lround(metres * 1000.0);
  return wide ? Format("*31..00+%016ld ", mm) : Format("31..00+%08ld ", mm);
}

void LineInstrumentSimulator::Run() {
  std::string pending;
  while (!stop_) {
    // Waiting here for the destructor keeps the thread from spinning on a closed terminal.
    if (pty_.closed()) {
      // Nothing more can come or go.
      std::unique_lock<std::mutex> guard(stopLock_);
      stopped_.wait(guard, [this] { return stop_.load(); });
      return;
    }
    const std::string got = pty_.Receive(50, 5);
    {
      std::string due;
      {
        std::lock_guard<std::mutex> guard(lock_);
        // Looked at on each pass, with or without new bytes, so a record goes out even when the
        // program is only listening. Swapping it out under lock_ sends it once.
        if (!delayed_.empty() && std::chrono::steady_clock::now() >= delayedAt_) due.swap(delayed_);
      }
      if (!due.empty()) Put(due);
    }
    if (got.empty()) continue;
    {
      std::lock_guard<std::mutex> guard(lineLock_);
      taken_ += got.size();
      // From here until the loop below has used up the whole requests, the line counts as busy,
      // even between two answers.
      answering_ = true;
      ReportLocked();
    }
    pending += got;
    for (;;) {
      std::string request;
      if (family_ == Family::NonRobotic || family_ == Family::Etx300R || family_ == Family::Nts ||
          family_ == Family::Robotic) {
        // The Robotic's radio modem registers are lines.
        if (family_ == Family::Robotic && !pending.empty() && pending[0] == '@') {
          const size_t line = pending.find("\r\n");
          if (line == std::string::npos) break;
          request = pending.substr(0, line);
          pending.erase(0, line + 2);
          const std::string reply = Answer(request);
          PutAnswer(reply);
          continue;
        }
        // Requests end in ETX (the NTS adds CR LF).
        const size_t end = pending.find('\x03');
        if (end == std::string::npos) break;
        request = pending.substr(0, end);
        pending.erase(0, end + 1);
        if (pending.rfind("\r\n", 0) == 0) pending.erase(0, 2);
        const std::string reply = Answer(request);
        PutAnswer(reply);
        continue;
      }
      // All Models: every byte is a one-letter request.
      if (family_ == Family::AllModels) {
        if (pending.empty()) break;
        request = pending.substr(0, 1);
        pending.erase(0, 1);
        const std::string reply = Answer(request);
        PutAnswer(reply);
        continue;
      }
      // A lone control byte (DC1 trigger, DC2 after measuring, a zero byte) is a request.
      if (!pending.empty() && (pending[0] == '\x11' || pending[0] == '\x12' || pending[0] == '\0') &&
          (pending.size() == 1 || pending[1] != '*')) {
        request = pending.substr(0, 1);
        pending.erase(0, 1);
      } else {
        const size_t end = pending.find("\r\n");
        if (end == std::string::npos) break;
        request = pending.substr(0, end);
        pending.erase(0, end + 2);
      }
      const std::string reply = Answer(request);
      // Read once for each reply, so a change from the test's thread takes effect with the next
      // one.
      const int gap = lineGapMs_;
      for (size_t at = 0; at < reply.size();) {
        // With a gap, one line at a time (up to its LF, or the rest).
        const size_t line = gap > 0 ? reply.find('\n', at) : std::string::npos;
        const size_t end = line == std::string::npos ? reply.size() : line + 1;
        // The pause comes between lines, not before the first, so the start of the answer is not
        // delayed.
        if (at > 0) std::this_thread::sleep_for(std::chrono::milliseconds(gap));
        Put(reply.substr(at, end - at));
        at = end;
      }
      PutAnswer({});
    }
    // Every whole request is answered; what is left of a request waits for the program's next
    // bytes.
    std::lock_guard<std::mutex> guard(lineLock_);
    answering_ = false;
    ReportLocked();
  }
}

// The form follows the family: an empty register 7, the code 021 with ETX, a GSI error word, or an
// E code line for the rest.
std::string LineInstrumentSimulator::ErrorReply() const {
  if (family_ == Family::TriggerSeries || family_ == Family::Register5600) return "7=\r\n\x04";
  if (family_ == Family::NonRobotic || family_ == Family::Etx300R || family_ == Family::Nts ||
      family_ == Family::Robotic)
    return "021\x03";
  return family_ == Family::GsiOnline || family_ == Family::Gsi8 ? "@E158\r\n" : std::string("E999\r\n");
}

// Runs under lock_ from start to end, so the helpers it calls rely on the lock and must not take
// it. The order counts: recording, then going away, scripted replies, refusals, errors, and only
// then the movement, the fault and the family's table.
std::string LineInstrumentSimulator::Answer(const std::string& request) {
  std::lock_guard<std::mutex> guard(lock_);
  // Checked first, so an acknowledgement is not listed as a request and does not use up a scripted
  // reply.
  if (!request.empty() && request[0] == '\x06') {  // the program acknowledging a record
    acks_.push_back(request);
    return {};
  }
  requests_.push_back(request);
  // The stream's state changes before the scripted replies and refusals below, so a refused "*ST1"
  // still restarts the stream once PutAnswer runs.
  if (family_ == Family::Mzq && request == "*ST0") commandMode_ = true;
  if (family_ == Family::Mzq && commandMode_ && (request == "*ST1" || request == "*ST3")) resuming_ = true;
  if (goAway_.exchange(false)) {
    pty_.CloseMaster();
    return {};
  }
  if (!nextReplies_.empty()) {
    const std::string reply = nextReplies_.front();
    nextReplies_.erase(nextReplies_.begin());
    return reply;
  }
  if (std::find(refused_.begin(), refused_.end(), request) != refused_.end()) return {};
  if (std::find(erred_.begin(), erred_.end(), request) != erred_.end()) return ErrorReply();
  // The telescope moves before the reply is built, so the reply already shows the new pointing and
  // the distance of a target there. Under a fault nothing moves.
  if (fault_ == Fault::None) {
    Move(request);
    FollowScene();
  }
  switch (fault_) {
    case Fault::Silent: return {};
    case Fault::Garbage: return "\x7f\xff#?!garbage\r\n";
    case Fault::Nak: return kNak;
    case Fault::Error: return ErrorReply();
    case Fault::LongLine: return std::string(2500, 'Z') + "\r\n";
    case Fault::None: break;
  }
  return Table(request);
}

// The replies of each family to the requests the program sends.
std::string LineInstrumentSimulator::Table(const std::string& r) {
  const std::string hz = PackedDms(hz_), zen = PackedDms(zenith_);
  switch (family_) {
    case Family::Mzq:
    case Family::KzrAdvanced:
      if (r == "Ea") return Format("Ea,0,0,0,0,%.4f,%s,%s\r\n", distance_, zen.c_str(), hz.c_str());
      // In this family's reply a negative tilt goes out as its size and a positive one as zero:
      // -0.01 degrees is sent as "0.0036", 36 seconds.
      if (r == "Ee")
        return Format("Ee,0,0,0,0,%s,%s,%s,%s\r\n", zen.c_str(), hz.c_str(),
                      PackedDms(-tiltX_ < 0 ? 0 : -tiltX_).c_str(), PackedDms(-tiltY_ < 0 ? 0 : -tiltY_).c_str());
      if (r == "A") return "A,MZQ-5,123456,210,310\r\n";
      if (r == "B") return std::string(kAck) + "B,0,1,2,0,0,0,0,3,4,5,6,0\r\n";
      // The two families share this table and differ here: an Mzq refuses with NAK.
      if (r == "C") return family_ == Family::KzrAdvanced ? "C,0\r\n" : kNak;
      // Zenith first, then horizontal, each as DDDMMSS in whole seconds: 12.5825 becomes 0123457.
      if (r == "\x11" || r == std::string(1, '\0')) {  // the angle output
        int d, m, t, d2, m2, t2;
        Split(zenith_, d, m, t);
        Split(hz_, d2, m2, t2);
        return Format("0,%03d%02d%02d,%03d%02d%02d\r\n", d, m, t / 10, d2, m2, t2 / 10);
      }
      if (r.rfind("*TBON", 0) == 0 || r.rfind("*SJ", 0) == 0 || r.rfind("*DHA", 0) == 0) return "OK\r\n";
      return kAck;
    case Family::KzrBasic:
      if (r == std::string(1, '\0') || r == "\x11") {
        int d, m, t, d2, m2, t2;
        Split(zenith_, d, m, t);
        Split(hz_, d2, m2, t2);
        // The distance is in whole millimetres, separated by blanks, with zenith before
        // horizontal.
        return Format("%ld %03d%02d%02d %03d%02d%02d\r\n", std::lround(distance_ * 1000), d, m, t / 10, d2, m2,
                      t2 / 10);
      }
      return {};
    case Family::Rts:
      if (r == std::string(1, '\0')) {  // the angle output
        int d, m, t, d2, m2, t2;
        Split(zenith_, d, m, t);
        Split(hz_, d2, m2, t2);
        return Format("0,%03d%02d%02d,%03d%02d%02d\r\n", d, m, t / 10, d2, m2, t2 / 10);
      }
      if (r == "Dq") return "Dq,1,0,0\r\n";
      if (r == "Ea") return Format("Ea,0,0,0,0,%.4f,%s,%s\r\n", distance_, zen.c_str(), hz.c_str());
      if (r == "Ee")
        return Format("Ee,0,0,0,0,%s,%s,%s,%s\r\n", zen.c_str(), hz.c_str(), PackedDms(tiltX_).c_str(),
                      PackedDms(tiltY_ < 0 ? -tiltY_ : 0).c_str());
      if (r == "A") return "A,S7Z10021\r\n";
      if (r == "De") return "De,0.000,0.000,20,1013,0\r\n";
      // The parameter after the four characters of "/Dp " is echoed: "/Dp 5" gives "Dp,5,87".
      if (r.rfind("/Dp ", 0) == 0) return Format("Dp,%s,87\r\n", r.substr(4).c_str());
      if (r.rfind("/Dm ", 0) == 0) return Format("Dm,%s,0,0,3\r\n", r.substr(4).c_str());
      return kAck;
    case Family::GsiOnline: {
      // The measuring (M) and the stored (I) form get the same current value, as a wide word.
      if (r == "GET/M/WI21" || r == "GET/I/WI21") return GsiAngleWord(21, hz_, true, angleUnit_) + "\r\n";
      if (r == "GET/M/WI22" || r == "GET/I/WI22") return GsiAngleWord(22, zenith_, true, angleUnit_) + "\r\n";
      if (r == "GET/M/WI31" || r == "GET/I/WI31") return GsiDistanceWord(distance_, true) + "\r\n";
      if (r == "GET/I/WI61" || r == "GET/M/WI61") return GsiAngleWord(61, tiltX_, true, angleUnit_) + "\r\n";
      if (r == "GET/I/WI62" || r == "GET/M/WI62") return GsiAngleWord(62, tiltY_, true, angleUnit_) + "\r\n";
      if (r == "GET/I/WI13") return "*13....+0000TCRP1201R300 \r\n";
      if (r == "GET/I/WI12") return "*12....+0000000000635911 \r\n";
      // Has to come before the general CONF line, which would answer it with 0000. Others get
      // that, for example "CONF/137" gives "137/0000".
      if (r == "CONF/90") return "0090/0009\r\n";
      if (r.rfind("CONF/", 0) == 0) return r.substr(5) + "/0000\r\n";
      // Also the answer to the POSIT and PUT requests that Move has just carried out.
      return "?\r\n";
    }
    case Family::Gsi8:
      if (r == "p")
        return GsiAngleWord(21, hz_, false, angleUnit_) + GsiAngleWord(22, zenith_, false, angleUnit_) + "\r\n";
      if (r == "u" || r == "B")
        return GsiAngleWord(21, hz_, false, angleUnit_) + GsiAngleWord(22, zenith_, false, angleUnit_) +
               GsiDistanceWord(distance_, false) + "\r\n";
      return "?\r\n";
    case Family::TriggerSeries:
    case Family::Register5600: {
      // Registers 7 and 8 hold packed D.MMSS angles, 9 the slope distance; the trigger series
      // ends each answer with EOT, the 5600 answers line by line and prompts with '>'.
      const std::string end = family_ == Family::TriggerSeries ? "\x04" : "";
      const std::string r7 = "7=" + hz + "\r\n", r8 = "8=" + zen + "\r\n";
      const std::string r9 = Format("9=%.3f\r\n", distance_);
      if (r == "RG") return r7 + r8 + r9 + end;
      if (r == "RG,7") return r7 + end;
      if (r == "RG,8") return r8 + end;
      if (r == "RG,9") return r9 + end;
      // Writing registers and starting a movement get the bare end sign; Move has already taken in
      // the values.
      if (r.rfind("TG", 0) == 0 || r.rfind("WG,", 0) == 0 || r.rfind("WS=", 0) == 0)
        return family_ == Family::TriggerSeries ? "\x04" : ">";
      return {};
    }
    case Family::NonRobotic:
    case Family::Etx300R:
    case Family::Nts: {
      // Requests without their ETX; records are fixed-position digits ending in ETX.
      const std::string end = family_ == Family::Nts ? "\x03\r\n" : "\x03";
      // The literal is split after "\x06" because a hex escape runs on over all hex digits that
      // follow and would swallow the "006".
      const std::string ack = family_ == Family::Nts ? "006" + end
                                                     : "\x06"
                                                       "006" +
                                                           end;
      int d, m, t, d2, m2, t2;
      Split(zenith_, d, m, t);
      Split(hz_, d2, m2, t2);
      const std::string angles = Format("%03d%02d%02d+%03d%02d%02d", d, m, t / 10, d2, m2, t2 / 10);
      // Mode requests only set the flag here and are acknowledged at the end; the flag decides
      // what the next "C067" returns.
      if (r == "<060" || r == "Z10091") distanceMode_ = false;
      if (r == "(040" || r == "?063" || r == "Z34093" || r == "Z32091") distanceMode_ = true;
      if (r == "C067") {
        // Angles alone outside distance mode, except that the Nts sends the distance in either
        // mode.
        if (!distanceMode_ && family_ != Family::Nts) return "<" + angles + end;
        // Tenths of a millimetre without angles: 12.345 m is "(0000123450m". The other two
        // families send millimetres in nine digits, followed by the angles.
        if (family_ == Family::NonRobotic) return Format("(%010ldm", std::lround(distance_ * 10000)) + end;
        return Format("?%09ldm", std::lround(distance_ * 1000)) + angles + end;
      }
      if (r.rfind("TFA", 0) == 0) return "TMS" + end;
      return ack;
    }
    case Family::Robotic: return RoboticTable(r);
    case Family::NewSeries:
    case Family::OldSeries: return SeriesTable(r);
    case Family::Disto:
      // "cfm" wakes the meter (it answers '?') or confirms the last reading (no answer).
      if (r != "cfm") return {};
      // The same request has two meanings: after a reading it confirms and stays unanswered,
      // otherwise it wakes the meter. Two in a row after a reading therefore give silence and then
      // '?'.
      if (readingUnconfirmed_) {
        readingUnconfirmed_ = false;
        return {};
      }
      return "?\r\n";
    case Family::Impulse: return r == "$PLTIT,RQ,HV" ? WithXorChecksum("PLTIT,RQ,OK") : std::string();
    case Family::Elta: return EltaTable(r);
    case Family::AllModels: {
      // "e": horizontal direction and zenith as D.M.S; "a": horizontal distance, height
      // difference and slope distance with the unit ("LM" metres).
      int d, m, t, d2, m2, t2;
      Split(hz_, d, m, t);
      Split(zenith_, d2, m2, t2);
      if (r == "e") return Format("HHD %d.%02d.%02d V%d.%02d.%02d\r", d, m, t / 10, d2, m2, t2 / 10);
      if (r == "a") {
        // 10 m at zenith 60 gives 8.660 horizontal, 5.000 height difference and 10.000 slope.
        const double z = zenith_ * 3.14159265358979323846 / 180.0;
        return Format("S %.3f %.3f 0 LM %.3f\r", distance_ * std::sin(z), distance_ * std::cos(z), distance_);
      }
      return {};
    }
  }
  return {};
}

// The Elta R Series: '|'-separated labelled blocks ("Hz 123.4530 DMS"), settings as "!K" lines
// answered by 'Q'; angles as D.MMSS.
std::string LineInstrumentSimulator::EltaTable(const std::string& r) {
  const std::string angles = "Hz " + PackedDms(hz_) + " DMS |V1 " + PackedDms(zenith_) + " DMS |";
  if (r == "FMW") return "For M5|Adr 00001|" + angles + "\r\n";
  if (r == "FMS") return "For M5|Adr 00002|" + Format("SD %.3f m |", distance_) + angles + "\r\n";
  if (r == "?K00a") return "!K00a|654321|\r\n";
  if (r == "?K00A") return "!K00A| R55 2.10 |\r\n";
  if (r.rfind("!KHz", 0) == 0 || r.rfind("!KA ", 0) == 0) return "Q\r\n";
  return {};
}

namespace {
// Degrees as DDDMMSSs (tenths of seconds), the Robotic's and New Series' fixed digits.
std::string TenthsDigits(double degrees, int degreeDigits) {
  int d, m, t;
  Split(degrees, d, m, t);
  return Format("%0*d%02d%03d", degreeDigits, d, m, t);
}
}  // namespace

// The Robotic: 'Q' records at fixed positions (sexagesimal unit 'd'), "006" acknowledges.
std::string LineInstrumentSimulator::RoboticTable(const std::string& r) {
  const std::string end = "\x03";
  const std::string v = TenthsDigits(zenith_, 3), h = TenthsDigits(hz_, 3);
  const std::string dist = Format("%010ldm", std::lround(distance_ * 10000));
  if (r == "C51071") return "Q1000" + end;       // battery
  if (!r.empty() && r[0] == '@') return "P0\r";  // radio modem register or reset
  if (r.rfind("\x02V4", 0) == 0) return "\x02V5" + end;
  if (r.rfind("\x02V3", 0) == 0) return "06" + end;
  if (r == "C56064") return std::string("Q0") + (lockState_ ? "1" : "0") + "00000" + end;  // radio, lock
  if (r == "C32066") {                                                                     // angles and tilt
    // Sign, two digits of minutes and three of tenths of seconds: -0.02 degrees is 720 tenths,
    // sent as "-01120".
    auto tilt = [](double deg) {
      const long tenths = std::lround(std::fabs(deg) * 36000.0);
      return Format("%c%02ld%03ld", deg < 0 ? '-' : '+', tenths / 600, tenths % 600);
    };
    return "Q" + v + "+" + h + tilt(tiltX_) + tilt(tiltY_) + "d 0000000" + end;
  }
  if (r == "C31065") return "Q" + v + "+" + h + "      d 100000" + end;
  if (r == "C12064") return "Q" + dist + v + "+" + h + "d000" + (lockState_ ? "1" : "0") + "0000" + end;
  // Acknowledged at once, while the distance follows from Run at least 100 ms later. There is room
  // for one waiting record, so a second request before that replaces it and starts the wait again.
  if (r == "C10066") {
    delayed_ = "Q" + dist + std::string(54, '0') + end;
    delayedAt_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    return "006" + end;
  }
  // Reports the last search: 1 for found, 0 for not found. A turn clears the failure.
  if (r == "C50070") return std::string("Q") + (searchFailed_ ? "0" : "1") + std::string(5, '0') + end;
  return "006" + end;
}

// The New and Old Series: framed requests SOH "CT" STX text ETX check EOT; replies begin "TC"
// and end in a check character. A distance follows "$MSR" or "$TRK" on its own.
std::string LineInstrumentSimulator::SeriesTable(const std::string& request) {
  std::string r = request;
  // Takes the text out of its frame, from the fifth character up to the ETX; the check characters
  // behind it are not examined. Text without a frame is used as it is.
  if (r.size() > 4 && r[0] == 0x01 && r.compare(1, 2, "CT") == 0 && r[3] == 0x02) {
    const size_t etx = r.find('\x03', 4);
    r = r.substr(4, etx == std::string::npos ? std::string::npos : etx - 4);
  }
  const std::string end = "?\r\n";
  if (r == "?HAN") return "TCHAN HA:" + TenthsDigits(hz_, 4) + end;
  if (r == "?VAN") return "TCVAN VA:" + TenthsDigits(zenith_, 4) + end;
  if (r == "?CND") return "TCCND:00000000Z0M" + end;  // metres (0.1 mm digits)
  if (r == "?BAT") return "TCBAT:4" + end;
  if (r == "?SER") return "TCSER:123456" + end;
  if (r == "!TGTN" || r == "!TGTR") return "TC=\r\n";
  if (r == "$MSR" || r == "$TRK") {
    // Tenths of a millimetre: 12.345 m is "SD:123450". The "TC" reply below goes first, the
    // distance at least 150 ms later, once for each request, for "$TRK" too.
    delayed_ = Format("TCSD SD:%ld X:0 Y:0", std::lround(distance_ * 10000)) + end;
    delayedAt_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(150);
  }
  return "TC" + end;
}

namespace {
// Brings an angle into 0 up to but not including 360. fmod keeps the sign, so -10 stays -10 and
// needs the extra turn to become 350.
double Wrap(double a) {
  a = std::fmod(a, 360.0);
  return a < 0 ? a + 360.0 : a;
}
// DDDMMSS digits (seconds) from a text position; false when they are not digits.
bool Dms7(const std::string& s, size_t at, double& out) {
  if (at + 7 > s.size()) return false;
  for (size_t i = at; i < at + 7; ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  out = std::stod(s.substr(at, 3)) + std::stod(s.substr(at + 3, 2)) / 60 + std::stod(s.substr(at + 5, 2)) / 3600;
  return true;
}
// The reverse of PackedDms: 12.3457 is 12 degrees, 34 minutes and 57 seconds, so 12.5825. The
// small amounts added before floor keep a value such as 12.30, stored slightly too low, from being
// read as 29 minutes. Expects zero or more.
double PackedToDegrees(double packed) {
  const double d = std::floor(packed + 1e-9);
  const double rest = (packed - d) * 100;
  const double m = std::floor(rest + 1e-7);
  return d + m / 60 + (rest - m) * 100 / 3600;
}
}  // namespace

// Either face: the face-1 direction the telescope looks along.
namespace {
// A zenith above 180 means face two: 190 and 270 become 10 and 90.
LineInstrumentSimulator::Pointing FaceOne(double hz, double zenith) {
  if (zenith > 180.0) return {Wrap(hz - 180.0), 360.0 - zenith};
  return {hz, zenith};
}
}  // namespace

// Call it with lock_ held and do not keep the pointer, which leads into scene_. It is null when no
// target is within 0.01 degrees in both angles.
const LineInstrumentSimulator::Target* LineInstrumentSimulator::PointedTarget() const {
  const Pointing p = FaceOne(hz_, zenith_);
  const Target* found = nullptr;  // the last placed wins, as the scene is read in order
  for (const Target& t : scene_)
    if (std::fabs(std::remainder(p.hz - t.hz, 360.0)) < 0.01 && std::fabs(p.zenith - t.zenith) < 0.01) found = &t;
  return found;
}

// Turns to the target nearest the pointing inside the window and locks on it; at equal distance
// the first placed wins. Without one the telescope stays, the lock is lost and the failure is kept
// for "C50070". Each search counts, found or not.
void LineInstrumentSimulator::RoboticSearch(double halfV, double halfH) {
  ++searches_;
  const Pointing p = FaceOne(hz_, zenith_);
  const Target* best = nullptr;
  double bestOff = 0;
  for (const Target& t : scene_) {
    const double dh = std::fabs(std::remainder(p.hz - t.hz, 360.0)), dv = std::fabs(p.zenith - t.zenith);
    if (dh > halfH || dv > halfV) continue;
    const double off = std::hypot(dh, dv);
    if (!best || off < bestOff) best = &t, bestOff = off;
  }
  searchFailed_ = best == nullptr;
  lockState_ = best != nullptr;
  if (!best) return;
  // The telescope keeps its face: a target at 10 and 80 is pointed at as 190 and 280 in face two.
  const bool face2 = zenith_ > 180.0;
  hz_ = face2 ? Wrap(best->hz + 180.0) : best->hz;
  zenith_ = face2 ? 360.0 - best->zenith : best->zenith;
}

// Away from every target the last distance stays.
void LineInstrumentSimulator::FollowScene() {
  if (const Target* t = PointedTarget()) distance_ = t->distance;
}

// The pointing moves with the families' turn and set-circle requests.
void LineInstrumentSimulator::Move(const std::string& r) {
  double a = 0, b = 0;
  switch (family_) {
    case Family::Mzq:
      // Both angles are read before either is stored, the horizontal one from position 4 and the
      // zenith from 13.
      if (r.rfind("*DHA", 0) == 0 && r.size() >= 18 && Dms7(r, 4, a) && Dms7(r, 13, b)) {
        hz_ = a;
        zenith_ = b;
      }
      [[fallthrough]];
    case Family::KzrAdvanced:
    case Family::Rts:
      if (r.rfind("/Dc ", 0) == 0) hz_ = PackedToDegrees(std::atof(r.c_str() + 4));
      break;
    case Family::GsiOnline:
      if (r.rfind("POSIT/A/", 0) == 0 && std::sscanf(r.c_str() + 8, "%lf/%lf", &a, &b) == 2) {
        hz_ = PackedToDegrees(a);
        zenith_ = PackedToDegrees(b);
      }
      // The digits are steps of 1/100000 degree, so 01234500 sets the circle to 12.345. A word
      // with another unit digit than 3 is not taken.
      if (r.rfind("PUT/21...3+", 0) == 0) hz_ = std::atof(r.c_str() + 11) / 100000.0;
      break;
    case Family::TriggerSeries:
    case Family::Register5600:
      // The two target angles only wait here until "WS=PH" starts the movement; register 21 below
      // sets the circle at once.
      if (r.rfind("WG,27=", 0) == 0) pendingHz_ = PackedToDegrees(std::atof(r.c_str() + 6));
      if (r.rfind("WG,26=", 0) == 0) pendingZenith_ = PackedToDegrees(std::atof(r.c_str() + 6));
      if (r.rfind("WS=PH", 0) == 0) {
        hz_ = pendingHz_;
        zenith_ = pendingZenith_;
      }
      if (r.rfind("WG,21=", 0) == 0) hz_ = PackedToDegrees(std::atof(r.c_str() + 6));
      break;
    case Family::Robotic:
      // "T10" vertical sign and DDDMMSS, horizontal sign and DDDMMSS, 'd', checksum: relative.
      if (r.rfind("T10", 0) == 0 && r.size() >= 20 && Dms7(r, 4, a) && Dms7(r, 12, b)) {
        // A positive vertical turn raises the telescope and so lowers the zenith angle: from 90,
        // "+0100000" leads to 80. The error from SetTurnError comes on top.
        zenith_ = Wrap(zenith_ + (r[3] == '-' ? a : -a) + turnErrorZenith_);
        hz_ = Wrap(hz_ + (r[11] == '-' ? -b : b) + turnErrorHz_);
        // A turn gives up the lock, so the program has to search or lock again afterwards.
        lockState_ = searchFailed_ = false;
      }
      if (r.rfind("T30087", 0) == 0) lockState_ = false;  // lock off
      // Locks only when a placed target is in the pointing; otherwise the lock state stays as it
      // was.
      if (r.rfind("T34083", 0) == 0 && PointedTarget()) lockState_ = true;
      // "ZC4", vertical and horizontal half-widths of the search window in whole degrees.
      if (r.rfind("ZC4", 0) == 0 && r.size() >= 11) {
        // Four digits each: "ZC400050010" searches 5 degrees up and down and 10 to either side.
        // Anything but digits starts no search.
        const std::string v = r.substr(3, 4), h = r.substr(7, 4);
        if (std::all_of(v.begin(), v.end(), ::isdigit) && std::all_of(h.begin(), h.end(), ::isdigit))
          RoboticSearch(std::stod(v), std::stod(h));
      }
      // Setting the circle turns every reading by the same amount, the scene's too.
      if (r.rfind("ZB1+", 0) == 0 && Dms7(r, 4, a)) {
        // The shift needs the old hz_, so the targets move first: with the telescope at 10 and a
        // target at 30, setting the circle to 0 puts the target at 20.
        for (Target& t : scene_) t.hz = Wrap(t.hz + a - hz_);
        hz_ = a;
      }
      break;
    case Family::NonRobotic:
    case Family::Etx300R:
      if (r.rfind("J+", 0) == 0 && Dms7(r, 2, a)) hz_ = a;
      break;
    case Family::Elta:
      // "!KHz   |   DDD.MMSS DMS "
      if (r.rfind("!KHz", 0) == 0 && r.find('|') != std::string::npos) {
        // atof skips the blanks after the bar and stops at the unit, so "   123.4530 DMS" is read
        // as 123.4530, or 123.7583 degrees.
        const double packed = std::atof(r.c_str() + r.find('|') + 1);
        hz_ = PackedToDegrees(packed);
      }
      break;
    case Family::NewSeries:
    case Family::OldSeries: {
      // Searched for anywhere in the text because the request still has its frame here;
      // SeriesTable removes it only later.
      const size_t at = r.find("!HAN");
      if (at != std::string::npos && Dms7(r, at + 4, a)) hz_ = a;
      break;
    }
    // The other families have no request here that moves the telescope; the test sets their
    // pointing.
    default: break;
  }
}

}  // namespace tw::testing
