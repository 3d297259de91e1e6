/*
 * Simulates a receiver board at packet level and builds the packets and report pages that tests
 * send. ChunkResponder gathers incoming bytes in pending_ and cuts whole packets out of them,
 * while Answer takes one packet directly; both end in AnswerLocked, which records the packet and
 * picks the reply. That method expects lock_ to be held already, because the mutex cannot be
 * locked twice by one thread.
 */
#include "testing/gnss/BoardScript.h"

#include <cstdint>
#include <cstring>

namespace tw::testing {

std::string BoardPacket(int type, const std::string& data, int status) {
  std::string p;
  p.push_back('\x02');
  p.push_back(static_cast<char>(status));
  p.push_back(static_cast<char>(type));
  p.push_back(static_cast<char>(data.size()));
  p += data;
  unsigned sum = 0;
  // Sums status, type, length and data but not the STX, and keeps the low byte: type 0x77 without
  // data gives 02 00 77 00 77 03. The length is one byte, so data may hold at most 255.
  for (size_t i = 1; i < p.size(); ++i) sum += static_cast<unsigned char>(p[i]);
  p.push_back(static_cast<char>(sum & 0xFF));
  p.push_back('\x03');
  return p;
}

std::vector<std::string> GsofPages(const std::string& records, int pageBytes, int transmission) {
  std::vector<std::string> out;
  // Rounds up: 500 bytes at 200 a page make 3 pages, and each page's third byte then holds 2, the
  // last index. Empty records still give one page. The three leading bytes limit pageBytes to 252.
  const int pages = records.empty() ? 1 : static_cast<int>((records.size() + pageBytes - 1) / pageBytes);
  for (int i = 0; i < pages; ++i) {
    std::string d;
    d.push_back(static_cast<char>(transmission));
    d.push_back(static_cast<char>(i));
    d.push_back(static_cast<char>(pages - 1));
    d += records.substr(static_cast<size_t>(i) * pageBytes, static_cast<size_t>(pageBytes));
    out.push_back(BoardPacket(0x40, d));
  }
  return out;
}

std::string GsofRecord(int type, const std::string& content) {
  return std::string(1, static_cast<char>(type)) + std::string(1, static_cast<char>(content.size())) + content;
}

std::string BeU16(unsigned v) { return {static_cast<char>(v >> 8), static_cast<char>(v)}; }
std::string BeU32(unsigned v) { return BeU16(v >> 16) + BeU16(v & 0xFFFF); }
std::string BeF32(float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  return BeU32(v);
}
std::string BeF64(double d) {
  uint64_t v;
  std::memcpy(&v, &d, 8);
  // High word first, the reverse of the SBF writers' order.
  return BeU32(static_cast<unsigned>(v >> 32)) + BeU32(static_cast<unsigned>(v & 0xFFFFFFFFu));
}

std::function<std::string(const std::string&)> BoardScript::ChunkResponder() {
  return [this](const std::string& chunk) {
    std::lock_guard<std::mutex> g(lock_);
    pending_ += chunk;
    std::string out;
    for (;;) {
      const size_t at = pending_.find('\x02');
      if (at == std::string::npos) {
        pending_.clear();
        break;
      }
      // Drops stray bytes ahead of the STX.
      pending_.erase(0, at);
      if (pending_.size() < 4) break;
      // Four bytes before the data and two after: a length of 10 makes 16. An incomplete packet
      // waits in pending_ for the next chunk.
      const size_t n = static_cast<unsigned char>(pending_[3]) + 6u;
      if (pending_.size() < n) break;
      const std::string packet = pending_.substr(0, n);
      pending_.erase(0, n);
      out += AnswerLocked(packet);
    }
    return out;
  };
}

std::string BoardScript::Answer(const std::string& packet) {
  std::lock_guard<std::mutex> g(lock_);
  return AnswerLocked(packet);
}

std::string BoardScript::AnswerLocked(const std::string& packet) {
  if (packet.size() < 6 || packet[0] != '\x02') return {};
  const int type = static_cast<unsigned char>(packet[2]);
  // Recorded first, so silenced and refused packets show up in Packets() too. A type that is both
  // gets no answer.
  packets_.push_back({type, packet.substr(4, packet.size() - 6), packet});
  if (silent_.count(type)) return {};
  if (refused_.count(type)) return "\x15";
  switch (type) {
    case 0x06: return BoardPacket(0x07, "SIMBOARD4.12    012300045001500");
    case 0x08: return BoardPacket(0x09, "0012000085");
    case 0x4A: {
      std::string d(32, '\0');
      // Data offset 6 is packet offset 10. The port is sent one higher here, 3 as 4, but unchanged
      // in the 0x6E text.
      d[6] = static_cast<char>(port_ + 1);
      d[29] = static_cast<char>(2000 >> 8);
      d[30] = static_cast<char>(2000 & 0xFF);
      d[31] = 25;
      return BoardPacket(0x4B, d);
    }
    case 0x6F: return BoardPacket(0x6E, "BOARD,SIM,1.0," + std::to_string(port_));
    case 0x77: return BoardPacket(0x77, "");
    case 0x9C: {
      std::string out;
      for (const auto& p : filePages_) out += BoardPacket(0x9D, p);
      // Without pages set, the request still gets one page, holding a single zero byte.
      return out.empty() ? BoardPacket(0x9D, std::string(1, '\0')) : out;
    }
    default: return "\x06";
  }
}

std::vector<BoardScript::Packet> BoardScript::Packets() const {
  std::lock_guard<std::mutex> g(lock_);
  return packets_;
}
void BoardScript::Clear() {
  std::lock_guard<std::mutex> g(lock_);
  // Forgets the record only; refusals, port, file pages and a half-received packet stay.
  packets_.clear();
}
void BoardScript::Refuse(int type) {
  std::lock_guard<std::mutex> g(lock_);
  refused_.insert(type);
}
void BoardScript::Silent(int type) {
  std::lock_guard<std::mutex> g(lock_);
  silent_.insert(type);
}
void BoardScript::Allow(int type) {
  // Undoes both Refuse and Silent for the type.
  std::lock_guard<std::mutex> g(lock_);
  refused_.erase(type);
  silent_.erase(type);
}
void BoardScript::SetPort(int port) {
  std::lock_guard<std::mutex> g(lock_);
  port_ = port;
}
void BoardScript::SetFilePages(std::vector<std::string> pages) {
  std::lock_guard<std::mutex> g(lock_);
  filePages_ = std::move(pages);
}

}  // namespace tw::testing
