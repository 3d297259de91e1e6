/*
 * Simulates the receiver side of a protocol that mixes text lines with binary blocks in one byte
 * stream. ChunkResponder collects incoming bytes, cuts them into complete "[PACKB]" blocks and
 * command lines, and joins the replies into one string. Blocks are verified and unpacked on the
 * spot, while lines go to Answer, where the test's settings come before the fixed table.
 * NavcomBlock and the little-endian helpers build the binary replies. All script state is guarded
 * by lock_, which the callback holds while Answer runs.
 */
#include "testing/gnss/NavcomScript.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/gnss/drivers/G2Navcom.h"

namespace tw::testing {

// The braces build a string of exactly two characters, low byte first, so zero bytes survive:
// 0x8000 becomes 00 80. Higher bits are dropped.
std::string Le16Bytes(unsigned v) { return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }
std::string Le32Bytes(unsigned v) { return Le16Bytes(v & 0xFFFF) + Le16Bytes(v >> 16); }

std::string NavcomBlock(const std::string& name, int week, unsigned towMs, const std::string& payload, bool lineEnd) {
  // The length counts itself (2), the week (2), the time (4), the single byte (1) and the payload,
  // so 50 payload bytes give 59. The CRC covers the same bytes and leaves out the bracketed name.
  std::string body = Le16Bytes(static_cast<unsigned>(payload.size() + 9)) + Le16Bytes(static_cast<unsigned>(week)) +
                     Le32Bytes(towMs) + std::string(1, '\0') + payload;
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%04X",
                G2Navcom::Crc16(reinterpret_cast<const unsigned char*>(body.data()), body.size()));
  return "[" + name + "]" + body + tail + (lineEnd ? "\r\n" : "");
}

std::string NavcomPvtPayload(const NavcomPvt& v) {
  // Starts as zeros, so offsets not written below go out as 0.
  std::string p(50, '\0');
  auto put32 = [&](int at, long long value) {
    const std::string b = Le32Bytes(static_cast<unsigned>(value));
    p.replace(static_cast<size_t>(at), 4, b);
  };
  auto put16 = [&](int at, unsigned value) { p.replace(static_cast<size_t>(at), 2, Le16Bytes(value)); };
  auto put24 = [&](int at, int value) {
    // Keeps the low 24 bits in two's complement, so -1 is sent as FF FF FF.
    const unsigned u = static_cast<unsigned>(value) & 0xFFFFFF;
    p[at] = static_cast<char>(u & 0xFF), p[at + 1] = static_cast<char>((u >> 8) & 0xFF),
    p[at + 2] = static_cast<char>(u >> 16);
  };
  p[0] = static_cast<char>(v.flags);
  const double lat = v.latitude * 7372800.0, lon = v.longitude * 7372800.0;
  // floor, not truncation, keeps the remainder non-negative for southern and western positions:
  // -0.25 units becomes -1 plus 0.75, and 0.75 x 16 gives 12. Byte 9 carries the latitude's
  // sixteenths in its high half and the longitude's in its low half.
  const double latW = std::floor(lat), lonW = std::floor(lon);
  put32(1, static_cast<long long>(latW));
  put32(5, static_cast<long long>(lonW));
  p[9] = static_cast<char>((static_cast<int>((lat - latW) * 16) << 4) | static_cast<int>((lon - lonW) * 16));
  put32(10, static_cast<long long>(std::llround(v.height * 1000)));
  put16(17, static_cast<unsigned>(v.sigmaN));
  put16(19, static_cast<unsigned>(v.sigmaE));
  put16(21, static_cast<unsigned>(v.sigmaH));
  for (int i = 0; i < 3; ++i) p[23 + i] = static_cast<char>(v.dop[i]);
  put24(26, v.vNorth);
  put24(29, v.vEast);
  p[36] = static_cast<char>(v.mode);
  put16(37, static_cast<unsigned>(v.age));
  p[41] = static_cast<char>(v.fom);
  p[42] = static_cast<char>(v.failure);
  // These bits must agree with the sets appended below, 8 bytes each with GPS first. The defaults
  // set only bit 0, giving 58 bytes in all.
  p[49] = static_cast<char>((v.gpsSet ? 1 : 0) | (v.gloSet ? 2 : 0));
  if (v.gpsSet) p += Le32Bytes(v.gpsUsed) + std::string(4, '\0');
  if (v.gloSet) p += Le32Bytes(v.gloUsed) + std::string(4, '\0');
  return p;
}

// The callback holds this, so the script must outlive it. Input may be split anywhere: an
// incomplete block or line stays in pending_ until a later chunk completes it.
std::function<std::string(const std::string&)> NavcomScript::ChunkResponder() {
  return [this](const std::string& chunk) {
    std::lock_guard<std::mutex> g(lock_);
    pending_ += chunk;
    std::string out;
    for (;;) {
      // Blocks are tested before lines because their data may contain CR or LF. A head cut short,
      // such as "[PACK", has no line end and so waits below.
      if (pending_.compare(0, 7, "[PACKB]") == 0) {
        if (pending_.size() < 11) break;
        const unsigned L = static_cast<unsigned char>(pending_[7]) | (static_cast<unsigned char>(pending_[8]) << 8);
        const unsigned notL = static_cast<unsigned char>(pending_[9]) | (static_cast<unsigned char>(pending_[10]) << 8);
        // L counts from its own field at offset 7; the other 14 bytes are the 7-byte name, "*"
        // with four hex digits, and CR LF. Three data bytes make L 14 and the total 28.
        const size_t total = L + 14;
        if (pending_.size() < total) break;
        const std::string block = pending_.substr(0, total);
        pending_.erase(0, total);
        char crc[8];
        std::snprintf(crc, sizeof crc, "*%04X",
                      G2Navcom::Crc16(reinterpret_cast<const unsigned char*>(block.data()) + 7, L));
        // L must cover at least its own fields, 11 bytes, before any data. The second field must
        // be its complement. A failed block is consumed and counted but gets no reply.
        if (L < 11 || (notL ^ 0xFFFF) != L || block.compare(7 + L, 5, crc) != 0 ||
            block.compare(total - 2, 2, "\r\n") != 0) {
          ++badBlocks_;
          continue;
        }
        // Data starts at 18, after the name and 11 field bytes. XOR with 0x55 undoes itself, so
        // the same operation packs and unpacks.
        for (size_t i = 18; i < 7 + L; ++i) unpacked_.push_back(static_cast<char>(block[i] ^ 0x55));
        // Records the size on the wire, not the number of data bytes.
        blockSizes_.push_back(static_cast<int>(total));
        out += "[OK]PACKB\r\n";
        continue;
      }
      const size_t end = pending_.find_first_of("\r\n");
      if (end == std::string::npos) break;
      const std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      // CR alone ends a line, so the LF of a CR LF pair leaves an empty line, which is dropped
      // here.
      if (line.empty()) continue;
      commands_.push_back(line);
      out += Answer(line);
    }
    return out;
  };
}

// Expects lock_ to be held; locking again here would deadlock. Keys are whole lines, and silence
// beats refusal, which beats a set answer.
std::string NavcomScript::Answer(const std::string& line) {
  if (silent_.count(line)) return {};
  if (refused_.count(line)) return "[??]" + line + "\r\n";
  auto a = answers_.find(line);
  if (a != answers_.end()) return a->second;
  const std::string ok = "[OK]\r\n";
  if (line == "[PING]") return "[OK]PING\r\n";
  if (line == "[PRODUCTINFO]") return "[PRODUCTINFO]SF-3050,SN 12345,REV B\r\n";
  if (line == "[VERSION]NAV") return "[VERSION]NAV,\"3.2.1, Core  V 4.5.6\"\r\n";
  // The NAV case must stay above this one, which would otherwise answer it with "1.0.0".
  if (line.compare(0, 9, "[VERSION]") == 0) return "[VERSION]" + line.substr(9) + ",\"1.0.0\"\r\n";
  if (line == "[OUTPUT]BATSTAT,ONCE,,") return ok + "[BATSTAT]BAT1,x,7.4,7.3,25.0,Charging,7.2,24.0,Idle\r\n";
  if (line == "[INPUTSWOPTION]")
    return "[INPUTSWOPTION]Option_L1: 1, Option_L2: 1, Option_L2C: 0, Option_G1: 1, Option_G2: 1, Option_SF: 1, "
           "Option_DataRate: 5, Option_NavRate: 5, Option_RTK_Rover: 1\r\n";
  if (line == "[FSDRIVE]") return "[FSDRIVE]A:,FAT,2097152,USED:1048576\r\n";
  // The listing is fixed and does not follow SetLoggedFile; the default logged file is one of its
  // entries.
  if (line == "[FSDIR]A:")
    return "[FSDIR] Volume serial number is 1234-ABCD\r\n"
           "[FSDIR]01/15/2009 10:20:30 123456 FILE0001.NCT\r\n"
           "[FSDIR]02/16/2009 11:21:31 654321 FILE0002.NCT\r\n"
           "[FSDIR]02/16/2009 11:21:31 <DIR> OLD\r\n"
           "[FSDIR]    2 File(s) 1 Dir(s)\r\n";
  if (line == "[LOGFILE]")
    return logged_.empty() ? "[LOGFILE]A:,STOPPED\r\n" : "[LOGFILE]A:\\DATALOG\\" + logged_ + ",RUNNING\r\n";
  if (line == "[RADIO]") return "[RADIO]ON,450.12500,500,-118,1\r\n";
  if (line == "[DEFINESFSAT]") return "[DEFINESFSAT]DEFINE,600,15468000\r\n";
  if (line == "[RTGQUICKSTART]") return "[RTGQUICKSTART]3,45.5,-122.5,100.0,0,0\r\n";
  if (line == "[OUTPUT]SFSATLIST1B,ONCE") {
    // One count byte, then 12 bytes an entry: a 2-byte number, an 8-byte double, the index and a
    // 1. Three entries make 37 bytes. The double is copied in the host's byte order.
    std::string p(1, static_cast<char>(satellites_));
    for (int i = 0; i < satellites_; ++i) {
      double mhz = 1545.0 + i * 0.1;
      std::string e = Le16Bytes(static_cast<unsigned>(600 + i));
      char d[8];
      std::memcpy(d, &mhz, 8);
      e += std::string(d, 8) + std::string(1, static_cast<char>(i)) + std::string(1, '\x01');
      p += e;
    }
    return ok + NavcomBlock("SFSATLIST1B", 1500, 1000, p);
  }
  if (line == "[OUTPUT]SFSTATUS1B,ONCE") {
    std::string p(31, '\0');
    p[4] = 2, p[5] = 9, p[30] = 1;
    const float snr = 160.0f;
    std::memcpy(&p[6], &snr, 4);
    return ok + NavcomBlock("SFSTATUS1B", 1500, 1000, p);
  }
  if (line == "[OUTPUT]SFLICENSEB,ONCE") {
    std::string p = std::string(1, '\x01') + std::string(5, '\0');
    std::string e(16, '\0');
    e[1] = 1;
    e.replace(8, 2, Le16Bytes(10000));
    e.replace(10, 2, Le16Bytes(0x8000));
    return ok + NavcomBlock("SFLICENSEB", 1500, 1000, p + e);
  }
  if (line == "[OUTPUT]CHNLSTATUS1B,ONCE,,") {
    std::string p(9, '\0');
    p[8] = 1;
    // Packs four values at bits 0, 8, 16 and 23, giving 0x64280105, sent as 05 01 28 64.
    p += Le32Bytes(5u | (1u << 8) | (40u << 16) | (200u << 23));
    p += std::string(1, '\0') + std::string(1, '\0') + std::string(1, static_cast<char>(12 << 3)) +
         std::string(1, static_cast<char>(180)) + std::string(2, '\0');
    return ok + NavcomBlock("CHNLSTATUS1B", 1500, 1000, p);
  }
  // A command the table does not know is accepted, so a test that needs a refusal must call
  // Refuse.
  return ok;
}

std::vector<std::string> NavcomScript::Commands() const {
  std::lock_guard<std::mutex> g(lock_);
  return commands_;
}
// Forgets only the command lines; unpacked data, block sizes and the bad-block count remain.
void NavcomScript::ClearCommands() {
  std::lock_guard<std::mutex> g(lock_);
  commands_.clear();
}
void NavcomScript::Refuse(const std::string& c) {
  std::lock_guard<std::mutex> g(lock_);
  refused_.insert(c);
}
void NavcomScript::Silent(const std::string& c) {
  std::lock_guard<std::mutex> g(lock_);
  silent_.insert(c);
}
// Lifts both refusal and silence, but a text given to SetAnswer stays in force.
void NavcomScript::Allow(const std::string& c) {
  std::lock_guard<std::mutex> g(lock_);
  refused_.erase(c);
  silent_.erase(c);
}
void NavcomScript::SetAnswer(const std::string& c, const std::string& a) {
  std::lock_guard<std::mutex> g(lock_);
  answers_[c] = a;
}
void NavcomScript::SetLoggedFile(const std::string& name) {
  std::lock_guard<std::mutex> g(lock_);
  logged_ = name;
}
void NavcomScript::SetSatelliteListSize(int n) {
  std::lock_guard<std::mutex> g(lock_);
  satellites_ = n;
}
std::string NavcomScript::Unpacked() const {
  std::lock_guard<std::mutex> g(lock_);
  return unpacked_;
}
std::vector<int> NavcomScript::BlockSizes() const {
  std::lock_guard<std::mutex> g(lock_);
  return blockSizes_;
}
int NavcomScript::BadBlocks() const {
  std::lock_guard<std::mutex> g(lock_);
  return badBlocks_;
}

}  // namespace tw::testing
