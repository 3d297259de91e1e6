/*
 * Emulates a radio's command line over a small set of stored settings. Answer strips the escape
 * signs, records the line, then either reads a setting back, changes it or refuses. The getters
 * let a test compare the resulting state with the commands sent; they share lock_ with Answer, so
 * the two may run on different threads.
 */
#include "testing/gnss/LinkRadioScript.h"

#include <algorithm>
#include <cstdio>

namespace tw::testing {

namespace {
// Five decimals show a 6250 Hz step exactly: channel 4501 is 410 MHz + 4500 x 6250 Hz, printed as
// "438.12500".
std::string Mhz(int channel) {
  char text[32];
  std::snprintf(text, sizeof text, "%.5f", (410000000.0 + (channel - 1) * 6250.0) / 1000000.0);
  return text;
}
// Needs a space after the command, so the bare query form never matches. Without a leading number,
// or with one too large for int, it returns false and the line ends at the "@01" reply.
bool Reads(const std::string& line, const std::string& command, int& value) {
  if (line.rfind(command + " ", 0) != 0) return false;
  try {
    value = std::stoi(line.substr(command.size() + 1));
    return true;
  } catch (...) { return false; }
}
}  // namespace

LinkRadioScript::LinkRadioScript(std::vector<int> channels) : map_(std::move(channels)) {
  // Reads map_, because channels has already been moved from.
  channel_ = map_.empty() ? 0 : map_.front();
}

std::vector<std::string> LinkRadioScript::Commands() const {
  std::lock_guard<std::mutex> g(lock_);
  return commands_;
}
int LinkRadioScript::Channel() const {
  std::lock_guard<std::mutex> g(lock_);
  return channel_;
}
int LinkRadioScript::Power() const {
  std::lock_guard<std::mutex> g(lock_);
  return power_;
}
int LinkRadioScript::Protocol() const {
  std::lock_guard<std::mutex> g(lock_);
  return protocol_;
}
int LinkRadioScript::Scrambling() const {
  std::lock_guard<std::mutex> g(lock_);
  return scrambling_;
}
int LinkRadioScript::Saves() const {
  std::lock_guard<std::mutex> g(lock_);
  return saves_;
}

std::string LinkRadioScript::Answer(const std::string& raw) {
  std::lock_guard<std::mutex> g(lock_);
  // A line of nothing but '+' gives npos, which min turns into the line's length, so substr yields
  // an empty string instead of throwing.
  const std::string line = raw.substr(std::min(raw.find_first_not_of('+'), raw.size()));
  if (line.empty()) return {};
  commands_.push_back(line);
  int n = 0;
  if (line == "state temp") return "31 C\r\n";
  if (line == "link pwrw") return std::to_string(power_) + "\r\n";
  if (Reads(line, "link pwrw", n)) {
    // An out-of-range power is still accepted with "@00": with the default limits 5000 is stored
    // as 1000, which only a read-back reveals. minPower must not exceed maxPower, as std::clamp
    // requires.
    power_ = std::clamp(n, minPower, maxPower);
    return "@00\r\n";
  }
  if (line == "state freq") return Mhz(channel_) + "\r\n";
  if (line == "state chan") return std::to_string(channel_) + "\r\n";
  if (line == "link chan") return std::to_string(channel_) + "\r\n";
  if (Reads(line, "link chan", n)) {
    // A channel outside the map is refused and the current one stays in force.
    if (std::find(map_.begin(), map_.end(), n) == map_.end()) return "@03\r\n";
    channel_ = n;
    return "@00\r\n";
  }
  if (line == "link map") {
    std::string out;
    for (int c : map_) out += std::to_string(c) + "," + Mhz(c) + ",MHz\r\n";
    return out + "@00\r\n";
  }
  if (line == "link /?")
    return "PROT : 0 - Transparent\r\n 1 - Trimtalk\r\n 2 - Satel\r\nMOD : 0 - GMSK\r\n 1 - 4FSK\r\n@00\r\n";
  if (line == "link prot") return std::to_string(protocol_) + "\r\n";
  if (Reads(line, "link prot", n)) return protocol_ = n, "@00\r\n";
  if (line == "link mod") return "0\r\n";
  if (line == "link scram") return std::to_string(scrambling_) + "\r\n";
  if (Reads(line, "link scram", n)) return scrambling_ = n, "@00\r\n";
  if (line == "link rfsw") return std::to_string(switch_) + "\r\n";
  if (Reads(line, "link rfsw", n)) return switch_ = n, "@00\r\n";
  // Only counts the request; the settings are already in effect when their commands are answered.
  if (line == "save") return ++saves_, "@00\r\n";
  if (line == "datamode") return {};
  return "@01\r\n";
}

}  // namespace tw::testing
