#include "testing/gnss/NmeaSimulator.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <stdlib.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <chrono>

#include "platform/system/Serial.h"
#include "testing/instruments/PortTestClock.h"

namespace tw::testing {

namespace {
long long NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int SpeedToBaud(speed_t s) {
  switch (s) {
    case B1200: return 1200;
    case B2400: return 2400;
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    case B230400: return 230400;
    default: return 0;
  }
}
}  // namespace

NmeaSimulator::NmeaSimulator(int baud) : baud_(baud) {
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0) return;
  char name[128];
  if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0 || ::ptsname_r(master_, name, sizeof name) != 0) {
    ::close(master_);
    master_ = -1;
    return;
  }
  slave_ = name;
  // Opened and closed once, the line reports a hang-up while no program holds it, so nothing is
  // sent into it before the program opens it.
  const int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave >= 0) ::close(slave);
  termios t{};
  if (::tcgetattr(master_, &t) == 0) {
    ::cfmakeraw(&t);
    ::tcsetattr(master_, TCSANOW, &t);
  }
  if (::pipe2(wakeFd_, O_CLOEXEC | O_NONBLOCK) != 0) wakeFd_[0] = wakeFd_[1] = -1;
  thread_ = std::thread([this] { Run(); });
}

NmeaSimulator::~NmeaSimulator() {
  stop_ = true;
  if (wakeFd_[1] >= 0) (void)!::write(wakeFd_[1], "x", 1);
  if (thread_.joinable()) thread_.join();
  if (!mapped_.empty()) tw::SetComPortPath(mapped_, "");
  CloseMaster();
  for (int fd : wakeFd_)
    if (fd >= 0) ::close(fd);
}

void NmeaSimulator::MapTo(const std::wstring& deviceName) {
  mapped_ = deviceName;
  tw::SetComPortPath(deviceName, slave_);
}

int NmeaSimulator::SlaveBaud() const {
  std::lock_guard<std::mutex> g(lock_);
  termios t{};
  if (master_ < 0 || ::tcgetattr(master_, &t) != 0) return 0;
  return SpeedToBaud(::cfgetospeed(&t));
}

void NmeaSimulator::SetScript(std::vector<std::string> lines, int periodMs) {
  StartScript(std::move(lines), periodMs, false);
}

void NmeaSimulator::SetScriptOnce(std::vector<std::string> lines, int periodMs) {
  StartScript(std::move(lines), periodMs, true);
}

// The script and its mode change together: the thread never sees a once-only script as a
// looping one, which would pass over an entry nobody could hear yet instead of holding it.
void NmeaSimulator::StartScript(std::vector<std::string> lines, int periodMs, bool once) {
  {
    std::lock_guard<std::mutex> g(lock_);
    script_ = std::move(lines);
    periodMs_ = periodMs;
    next_ = 0;
    once_ = once;
    nextSendMs_ = PortTestClock::LinesMs();
    ReportLocked();
  }
  if (wakeFd_[1] >= 0) (void)!::write(wakeFd_[1], "x", 1);
}

void NmeaSimulator::SetAnswer(const std::string& key, const std::string& answer) {
  std::lock_guard<std::mutex> g(lock_);
  answers_[key] = answer;
}

void NmeaSimulator::SetResponder(std::function<std::string(const std::string&)> responder) {
  std::lock_guard<std::mutex> g(lock_);
  responder_ = std::move(responder);
  partial_.clear();
}

void NmeaSimulator::SetChunkResponder(std::function<std::string(const std::string&)> responder) {
  std::lock_guard<std::mutex> g(lock_);
  chunkResponder_ = std::move(responder);
}

void NmeaSimulator::OnSent(std::function<void(int, long long)> callback) {
  std::lock_guard<std::mutex> g(lock_);
  onSent_ = std::move(callback);
}

bool NmeaSimulator::HeardLocked() {
  if (master_ < 0) return false;
  // Nobody holds the slave open: a receiver's bytes would wait in the line for a later reader
  // at whatever rate it then uses, so none are sent.
  pollfd p{master_, 0, 0};
  if (::poll(&p, 1, 0) > 0 && (p.revents & POLLHUP)) return false;
  termios t{};
  return ::tcgetattr(master_, &t) == 0 && SpeedToBaud(::cfgetospeed(&t)) == baud_.load();
}

bool NmeaSimulator::WriteLocked(const std::string& bytes) {
  if (!HeardLocked() || !RateSettledLocked()) return false;
  // Not quiet until the bytes are on the line and counted.
  ReportLocked(true);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
    put_ += static_cast<uint64_t>(n);
  }
  return true;
}

void NmeaSimulator::ReportLocked(bool writing) {
  // Quiet with no answer to send; with a script, until its next entry is due.
  const bool quiet = !writing && deferred_.empty();
  const int64_t due = !script_.empty() && periodMs_ > 0 ? nextSendMs_ : -1;
  const Report now{taken_, put_, 0, quiet, due};
  if (reported_ && now.taken == last_.taken && now.put == last_.put && now.quiet == last_.quiet && now.due == last_.due)
    return;
  reported_ = true;
  last_ = now;
  PortTestClock::ReportLine(slave_, taken_, put_, 0, quiet, due);
}

bool NmeaSimulator::RateSettledLocked() {
  termios t{};
  const long long now = NowNs();
  if (::tcgetattr(master_, &t) != 0 || SpeedToBaud(::cfgetospeed(&t)) != baud_.load()) {
    matchSince_ = 0;
    return false;
  }
  // A port being opened passes through the line's old rate before it is set: only a rate that
  // has stood for 20 ms is the program's.
  if (matchSince_ == 0) matchSince_ = now;
  return now - matchSince_ >= 20000000LL;
}

bool NmeaSimulator::AnswerLocked(const std::string& bytes) {
  if (!HeardLocked()) return false;
  if (deferred_.empty() && WriteLocked(bytes)) return true;
  deferred_ += bytes;
  return true;
}

void NmeaSimulator::FlushAnswersLocked() {
  if (deferred_.empty()) return;
  // The program left the rate: the bytes are lost to it, as a receiver's would be.
  if (!HeardLocked()) deferred_.clear();
  else if (WriteLocked(deferred_)) deferred_.clear();
}

bool NmeaSimulator::Send(const std::string& bytes) {
  std::lock_guard<std::mutex> g(lock_);
  const bool sent = AnswerLocked(bytes);
  ReportLocked();
  return sent;
}

std::string NmeaSimulator::Received() const {
  std::lock_guard<std::mutex> g(lock_);
  return received_;
}

void NmeaSimulator::ClearReceived() {
  std::lock_guard<std::mutex> g(lock_);
  received_.clear();
}

bool NmeaSimulator::WaitReceived(const std::string& text, int timeoutMs) const {
  std::unique_lock<std::mutex> g(lock_);
  return changed_.wait_for(g, std::chrono::milliseconds(timeoutMs),
                           [&] { return received_.find(text) != std::string::npos; });
}

void NmeaSimulator::CloseMaster() {
  std::lock_guard<std::mutex> g(lock_);
  if (master_ >= 0) ::close(master_);
  master_ = -1;
}

void NmeaSimulator::Run() {
  while (!stop_) {
    int fd = -1;
    int wait = 10;  // the line's rate is watched every 10 ms
    {
      std::lock_guard<std::mutex> g(lock_);
      fd = master_;
      if (fd >= 0) {
        pollfd hup{fd, 0, 0};
        if (::poll(&hup, 1, 0) > 0 && (hup.revents & POLLHUP)) {
          matchSince_ = 0;
          deferred_.clear();
        } else {
          RateSettledLocked();
          FlushAnswersLocked();
        }
        ReportLocked();
      }
      if (!script_.empty() && periodMs_ > 0) {
        // A time that went back (another clock in place) starts the period again.
        const int64_t now = PortTestClock::LinesMs();
        if (nextSendMs_ > now + periodMs_) nextSendMs_ = now;
        const int64_t left = nextSendMs_ - now;
        wait = left < 0 ? 0 : left < wait ? static_cast<int>(left) : wait;
      }
    }
    pollfd p[2] = {{fd, POLLIN, 0}, {wakeFd_[0], POLLIN, 0}};
    const int n = ::poll(p, 2, wait);
    if (stop_) break;
    if (n > 0 && (p[1].revents & POLLIN)) {
      char b[64];
      while (::read(wakeFd_[0], b, sizeof b) > 0) {}
    }
    if (n > 0 && fd >= 0 && (p[0].revents & POLLIN)) {
      char buf[1024];
      const ssize_t r = ::read(fd, buf, sizeof buf);
      if (r > 0) {
        std::lock_guard<std::mutex> g(lock_);
        taken_ += static_cast<uint64_t>(r);
        received_.append(buf, static_cast<size_t>(r));
        if (chunkResponder_) {
          const std::string reply = chunkResponder_(std::string(buf, static_cast<size_t>(r)));
          if (!reply.empty()) AnswerLocked(reply);
        }
        if (responder_) {
          for (ssize_t i = 0; i < r; ++i) {
            const char c = buf[i];
            if (c != '\r' && c != '\n') {
              partial_.push_back(c);
              continue;
            }
            if (partial_.empty()) continue;
            const std::string reply = responder_(partial_);
            partial_.clear();
            if (!reply.empty()) AnswerLocked(reply);
          }
        }
        for (auto& [key, answer] : answers_) {
          const size_t at = received_.rfind(key);
          if (at != std::string::npos && at + key.size() + static_cast<size_t>(r) > received_.size())
            AnswerLocked(answer);
        }
        ReportLocked();
        changed_.notify_all();
      } else if (r == 0 || (p[0].revents & (POLLHUP | POLLERR))) {
        // No program holds the slave open: wait a little instead of spinning on the hang-up.
        ::poll(&p[1], 1, 20);
      }
    } else if (n > 0 && fd >= 0 && (p[0].revents & (POLLHUP | POLLERR))) {
      ::poll(&p[1], 1, 20);
    }
    std::function<void(int, long long)> callback;
    int index = -1;
    long long writtenAt = 0;
    {
      std::lock_guard<std::mutex> g(lock_);
      const int64_t now = PortTestClock::LinesMs();
      if (script_.empty() || periodMs_ <= 0 || now < nextSendMs_) continue;
      // The program has just come to the rate: the entry waits (in real time, the line not at
      // rest meanwhile) until the rate has stood, rather than pass for one it cannot hear.
      if (HeardLocked() && !RateSettledLocked()) continue;
      index = static_cast<int>(next_);
      const std::string& line = script_[next_];
      writtenAt = NowNs();
      // An entry the program cannot hear yet (another line rate) waits for the next period.
      if (WriteLocked(line)) {
        ++sent_;
        next_ = (next_ + 1) % script_.size();
        if (once_ && next_ == 0) script_.clear();
      } else if (!once_) {
        next_ = (next_ + 1) % script_.size();
      }
      nextSendMs_ += periodMs_;
      if (nextSendMs_ < now) nextSendMs_ = now;
      ReportLocked();
      callback = onSent_;
    }
    if (callback) callback(index, writtenAt);
  }
}

double NmeaSimulator::CpuSeconds() const {
  clockid_t clock;
  timespec t{};
  if (pthread_getcpuclockid(const_cast<std::thread&>(thread_).native_handle(), &clock) != 0 ||
      clock_gettime(clock, &t) != 0)
    return 0.0;
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

}  // namespace tw::testing
