/*
 * Plays a host unit that takes '^' packets, '$' modem packets and plain text lines on one stream.
 * Responder() gathers chunks in pending_ and cuts off each complete item: '^' packets go to
 * Answer(), '$' packets are echoed or get a set reply, and lines go to South() or to the board
 * behind the unit. All of this runs under lock_, which the setters take too.
 */
#include "testing/gnss/HostUnitScript.h"

#include <cstdlib>

namespace tw::testing {

// The code is followed by its complement, and the last byte is the XOR of all before it. Code 50
// with payload 0x01 gives 5E 32 CD 01 01 A1. The length is one byte, so a payload may have at most
// 255.
std::string CaretPacket(int code, const std::string& payload) {
  std::string p;
  p.push_back('^');
  p.push_back(static_cast<char>(code));
  p.push_back(static_cast<char>(code ^ 0xFF));
  p.push_back(static_cast<char>(payload.size()));
  p += payload;
  unsigned char x = 0;
  for (unsigned char c : p) x ^= c;
  p.push_back(static_cast<char>(x));
  return p;
}

std::function<std::string(const std::string&)> HostUnitScript::Responder() {
  return [this](const std::string& chunk) {
    std::lock_guard<std::mutex> g(lock_);
    pending_ += chunk;
    std::string out;
    for (;;) {
      if (pending_.empty()) break;
      if (pending_[0] != '^' && pending_[0] != '$') {
        // Text outside packets goes to the board behind the unit, line by line.
        // A "SOUTH," line may quote an NMEA sentence: its '$' starts no packet.
        const bool southLine = south_ && pending_.rfind("SOUTH,", 0) == 0;
        const size_t end = pending_.find_first_of("\r\n"), packet = pending_.find_first_of("^$");
        // Text cut short by the start of a packet is dropped, so that the packet is read from its
        // first byte.
        if (!southLine && packet != std::string::npos && (end == std::string::npos || packet < end)) {
          pending_.erase(0, packet);
          continue;
        }
        if (end == std::string::npos) break;
        const std::string line = pending_.substr(0, end);
        // One end character is removed. After CR LF the LF is left as an empty line, which the
        // board never sees.
        pending_.erase(0, end + 1);
        if (south_ && line.rfind("SOUTH,", 0) == 0) out += South(line);
        else if (!line.empty() && board_) out += board_(line);
        continue;
      }
      const bool dollar = pending_[0] == '$';
      const size_t head = dollar ? 5 : 4;
      if (pending_.size() < head) break;
      const size_t n = static_cast<unsigned char>(pending_[3]);
      // Both kinds keep the payload length in byte 3, and one checksum byte follows the payload. A
      // '^' packet with one payload byte is thus 4 + 1 + 1 = 6 bytes long.
      if (pending_.size() < head + n + 1) break;
      Packet p{pending_[0], static_cast<unsigned char>(pending_[1]), pending_.substr(head, n)};
      const std::string whole = pending_.substr(0, head + n + 1);
      pending_.erase(0, head + n + 1);
      packets_.push_back(p);
      if (dollar) {
        auto m = modemReplies_.find(p.code);
        out += m != modemReplies_.end() ? m->second : garbage_ + whole;  // else the unit echoes it
        continue;
      }
      out += Answer(p);
    }
    return out;
  };
}

// Silence comes first, then a raw reply. Codes 11 and 50 are handled before the reply payloads, so
// for them only silence or a raw reply changes the outcome.
std::string HostUnitScript::Answer(const Packet& p) {
  if (silent_.count(p.code)) return {};
  if (auto raw = rawReplies_.find(p.code); raw != rawReplies_.end()) return raw->second;
  // The payload is a command for the board. Line ends around it are stripped so that the board
  // gets the bare line, and its answer goes back without a '^' packet around it.
  if (p.code == 11) {
    std::string text = p.payload;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    while (!text.empty() && (text.front() == '\n' || text.front() == '\r')) text.erase(0, 1);
    return board_ ? board_(text) : std::string();
  }
  if (p.code == 50) {
    std::string out = CaretPacket(50, std::string(1, '\x01'));
    // The table travels in pieces of 40 characters between an opening and a closing packet of code
    // 50: 100 characters make pieces of 40, 40 and 20. An empty table sends just those two.
    for (size_t at = 0; at < sourcetable_.size(); at += 40) out += CaretPacket(51, sourcetable_.substr(at, 40));
    return out + CaretPacket(50, std::string(1, '\0'));
  }
  auto r = replies_.find(p.code);
  return CaretPacket(p.code, r != replies_.end() ? r->second : std::string(1, '\x11'));
}

// The board is called with lock_ held, so it must not call a method of this script that locks.
void HostUnitScript::SetBoard(std::function<std::string(const std::string&)> board) {
  std::lock_guard<std::mutex> g(lock_);
  board_ = std::move(board);
}
void HostUnitScript::SetReplyPayload(int code, const std::string& payload) {
  std::lock_guard<std::mutex> g(lock_);
  replies_[code] = payload;
}
// Affects '^' packets alone; they are still recorded.
void HostUnitScript::Silent(int code) {
  std::lock_guard<std::mutex> g(lock_);
  silent_[code] = true;
}
void HostUnitScript::SetRawReply(int code, const std::string& bytes) {
  std::lock_guard<std::mutex> g(lock_);
  rawReplies_[code] = bytes;
}
void HostUnitScript::SetModemReply(int code, const std::string& text) {
  std::lock_guard<std::mutex> g(lock_);
  modemReplies_[code] = text;
}
void HostUnitScript::SetEchoGarbage(const std::string& garbage) {
  std::lock_guard<std::mutex> g(lock_);
  garbage_ = garbage;
}
void HostUnitScript::SetSourcetable(const std::string& text) {
  std::lock_guard<std::mutex> g(lock_);
  sourcetable_ = text;
}
// Until this is called, "SOUTH," lines go to the board like other text.
void HostUnitScript::SetSouthModem(const std::string& storedAddress, int storedPort, int signal) {
  std::lock_guard<std::mutex> g(lock_);
  south_ = true, southAddress_ = storedAddress, southPort_ = storedPort, southSignal_ = signal;
}
std::vector<std::string> HostUnitScript::SouthCommands() const {
  std::lock_guard<std::mutex> g(lock_);
  return southCommands_;
}
std::string HostUnitScript::South(const std::string& line) {
  southCommands_.push_back(line);
  if (line == "SOUTH,READALL")
    return "SOUTH,ALL,GPRS,NTRIP,OFF,x,x,x," + southAddress_ + "," + std::to_string(southPort_) + "\r\n";
  if (line == "SOUTH,CSQ") return "SOUTH,CSQ," + std::to_string(southSignal_) + "\r\n";
  if (line.rfind("SOUTH,IPSET,", 0) == 0) {
    // 12 is the length of "SOUTH,IPSET,". From "host,2101,MOUNT,," come the address "host", the
    // port 2101 and the mount "MOUNT". Without a port the old one stays and the mount is emptied.
    const std::string rest = line.substr(12);
    const size_t comma = rest.find(',');
    southAddress_ = rest.substr(0, comma);
    if (comma != std::string::npos) southPort_ = std::atoi(rest.c_str() + comma + 1);
    const size_t mount = comma == std::string::npos ? std::string::npos : rest.find(',', comma + 1);
    southMount_ = mount == std::string::npos ? std::string() : rest.substr(mount + 1);
    while (!southMount_.empty() && southMount_.back() == ',') southMount_.pop_back();
  }
  if (line == "SOUTH,OPEN") {
    // A stored mount opens the stream; with none the caster's table is sent.
    if (!southMount_.empty()) return "ICY 200 OK\r\n";
    return "SOURCETABLE 200 OK\r\n"
           "STR;RTCM3;Test;RTCM 3.0;1004(1);2;GPS;TEST;DEU;49.27;-123.18;0;0;RTKLIB;none;N;N;0;\r\n"
           "STR;CMR;Test;CMR;;2;GPS;TEST;DEU;49.27;-123.18;0;0;RTKLIB;none;N;N;0;\r\n"
           "ENDSOURCETABLE\r\n";
  }
  // Other commands, "SOUTH,IPSET" among them, are echoed with ",OK".
  return line + ",OK\r\n";
}
std::vector<HostUnitScript::Packet> HostUnitScript::Packets() const {
  std::lock_guard<std::mutex> g(lock_);
  return packets_;
}

}  // namespace tw::testing
