/*
 * Splits the byte stream of a host unit into three kinds of packet and has each answered by its
 * own party. ChunkResponder() gathers chunks in pending_, answers "$$" frames through
 * AnswerFrame() and passes the others to the board and the unit. A status set changes the fields
 * that the next StatusReport() carries.
 */
#include "testing/gnss/HostBoardScript.h"

namespace tw::testing {

// The XOR skips the two "$" signs. Code "GC" with two zero bytes gives 0x47 ^ 0x43 = 0x04 as
// checksum and a frame of nine bytes.
std::string V30Frame(const std::string& code, const std::string& payload) {
  std::string f = "$$" + code + payload;
  unsigned char x = 0;
  for (size_t i = 2; i < f.size(); ++i) x ^= static_cast<unsigned char>(f[i]);
  f.push_back(static_cast<char>(x));
  return f + "\r\n";
}

std::string HostBoardScript::StatusReport() const {
  // Offsets below are those of the whole frame, hence the minus 4. Byte 4 holds 46, which fits the
  // rule of byte 4 plus 9: 55 bytes, made of 4 before the payload, 48 of payload, the checksum and
  // CR LF.
  std::string p(48, '\0');  // bytes 4 to 51 of the frame
  auto at = [&](int offset, int value) { p[static_cast<size_t>(offset - 4)] = static_cast<char>(value); };
  at(4, 46);
  const std::string serial = "V300123";
  for (size_t i = 0; i < serial.size(); ++i) at(7 + static_cast<int>(i), serial[i]);
  at(14, 20), at(15, 9), at(16, 3), at(17, 14);
  at(19, 12), at(20, 23);
  at(29, mode_), at(30, link_), at(32, channel_);
  at(33, 74), at(34, 80);
  at(43, 15), at(45, module_), at(46, power_), at(48, setting_);
  return V30Frame("VC", p);
}

std::function<std::string(const std::string&)> HostBoardScript::ChunkResponder() {
  return [this](const std::string& chunk) {
    std::string out;
    std::vector<std::string> packets, modem;
    {
      std::lock_guard<std::mutex> g(lock_);
      pending_ += chunk;
      for (;;) {
        if (pending_.empty()) break;
        const unsigned char c0 = static_cast<unsigned char>(pending_[0]);
        if (c0 == 0x02) {
          if (pending_.size() < 4) break;
          // Byte 3 counts the payload and six bytes frame it, so a count of 10 makes a packet of
          // 16. An incomplete packet stays in pending_ for the next chunk.
          const size_t n = static_cast<unsigned char>(pending_[3]) + 6u;
          if (pending_.size() < n) break;
          packets.push_back(pending_.substr(0, n));
          pending_.erase(0, n);
          continue;
        }
        if (c0 == '$') {
          if (pending_.size() < 5) break;
          size_t n;
          if (pending_[1] == '$') {
            const std::string code = pending_.substr(2, 2);
            const int b4 = static_cast<unsigned char>(pending_[4]);
            // GC and GA frames have fixed sizes here, while the others give theirs in byte 4: 7
            // means 16 bytes.
            n = code == "GC" ? 169 : code == "GA" ? (b4 == 100 ? 69 : 9) : static_cast<size_t>(b4) + 9;
            if (pending_.size() < n) break;
            const std::string frame = pending_.substr(0, n);
            pending_.erase(0, n);
            frames_.push_back({code, frame});
            if (!silent_) out += AnswerFrame(frame);
            continue;
          }
          n = 5 + static_cast<unsigned char>(pending_[3]) + 1u;
          if (pending_.size() < n) break;
          modem.push_back(pending_.substr(0, n));
          pending_.erase(0, n);
          continue;
        }
        pending_.erase(0, 1);
      }
    }
    // The board and the unit are called after lock_ is released. Their replies follow those to the
    // "$$" frames, whatever the order in the chunk.
    for (const auto& p : packets) out += board_.Answer(p);
    for (const auto& m : modem) out += unitResponder_(m);
    return out;
  };
}

// Runs with lock_ held by ChunkResponder(), so nothing called from here may take it again.
std::string HostBoardScript::AnswerFrame(const std::string& frame) {
  const std::string code = frame.substr(2, 2);
  const int b4 = static_cast<unsigned char>(frame[4]);
  if (code == "VC" && b4 == 0) return StatusReport();
  if (code == "VC" && b4 == 7 && frame.size() >= 16) {
    mode_ = static_cast<unsigned char>(frame[6]);
    link_ = static_cast<unsigned char>(frame[7]);
    channel_ = static_cast<unsigned char>(frame[9]);
    power_ = static_cast<unsigned char>(frame[10]);
    setting_ = static_cast<unsigned char>(frame[11]);
    // Two zero bytes make byte 4 zero, so the acknowledgement is a nine-byte frame.
    return V30Frame("VC", std::string(2, '\0'));
  }
  if (code == "GC" || code == "GA") return V30Frame(code, std::string(2, '\0'));
  return {};
}

std::vector<HostBoardScript::Frame> HostBoardScript::Frames() const {
  std::lock_guard<std::mutex> g(lock_);
  return frames_;
}
void HostBoardScript::ClearFrames() {
  std::lock_guard<std::mutex> g(lock_);
  frames_.clear();
}
void HostBoardScript::SetStatus(int mode, int link, int channel, int power, int setting, int moduleType) {
  std::lock_guard<std::mutex> g(lock_);
  mode_ = mode, link_ = link, channel_ = channel, power_ = power, setting_ = setting, module_ = moduleType;
}
// Silent frames are still recorded, but a status set then changes nothing, as AnswerFrame() is not
// called.
void HostBoardScript::SilentFrames(bool silent) {
  std::lock_guard<std::mutex> g(lock_);
  silent_ = silent;
}

}  // namespace tw::testing
