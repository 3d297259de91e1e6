/*
 * Plays a GNSS receiver to a driver under test: each line received goes to Answer, which returns
 * the text and binary bytes to send back. Answer records the line, then tries the test's own
 * settings and the fixed replies for power controller, modem, caster and receiver in turn, so the
 * first match wins and the order of the checks matters. Receiver commands are wrapped by Echo, and
 * polls add blocks that SbfBlock builds with the Put writers. One mutex guards the settings and
 * the record, so a test can change them while the responder runs on another thread.
 */
#include "testing/gnss/AltusScript.h"

#include <cmath>
#include <cstring>

#include "testing/gnss/NmeaText.h"

namespace tw::testing {

// Overwrites bytes in place and does not grow the string, so b must already reach past at + 1.
// Only the low 16 bits are kept: 4007 (0x0FA7) is stored as A7 0F.
void PutU16(std::string& b, size_t at, unsigned v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
void PutU32(std::string& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
// Copies the float's bits into an integer so that PutU32 fixes the byte order: 1.0f (0x3F800000)
// is stored as 00 00 80 3F.
void PutF32(std::string& b, size_t at, float v) {
  uint32_t u;
  std::memcpy(&u, &v, 4);
  PutU32(b, at, u);
}
void PutF64(std::string& b, size_t at, double v) {
  uint64_t u;
  std::memcpy(&u, &v, 8);
  // Low word first, so the eight bytes as a whole are little-endian.
  PutU32(b, at, static_cast<uint32_t>(u));
  PutU32(b, at + 4, static_cast<uint32_t>(u >> 32));
}

namespace {
// CRC-16-CCITT (polynomial 0x1021, start 0), as the SBF reference specifies.
unsigned Crc(const std::string& b, size_t from) {
  unsigned crc = 0;
  for (size_t i = from; i < b.size(); ++i) {
    crc ^= static_cast<unsigned char>(b[i]) << 8;
    // Shifts out one bit at a time from the top; the mask drops what moves past bit 15.
    for (int k = 0; k < 8; ++k) crc = ((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1) & 0xFFFF;
  }
  return crc;
}
}  // namespace

std::string SbfBlock(int id, uint32_t towMs, int week, const std::string& body) {
  std::string b(14, '\0');
  b[0] = '$';
  b[1] = '@';
  b += body;
  while (b.size() % 4) b.push_back('\0');
  PutU16(b, 4, static_cast<unsigned>(id));
  // The length counts header and padding: a 16-byte body gives 14 + 16 = 30, padded to 32.
  PutU16(b, 6, static_cast<unsigned>(b.size()));
  PutU32(b, 8, towMs);
  PutU16(b, 12, static_cast<unsigned>(week));
  // Must come last: the CRC runs from the id at offset 4 to the end, so the fields and padding
  // have to be final. The sync bytes and the CRC itself stay out of it.
  PutU16(b, 2, Crc(b, 4));
  return b;
}

std::string PvtGeodeticBody(int mode, double latitudeDeg, double longitudeDeg, double height, unsigned age) {
  // Filled at offsets counted from the start of the block; the 14 header bytes are cut off at the
  // end because SbfBlock adds its own.
  std::string b(80, '\0');
  b[14] = static_cast<char>(mode);
  // Degrees to radians, by dividing by 180/pi: 47.25 becomes about 0.8247.
  PutF64(b, 16, latitudeDeg / 57.2957795130822);
  PutF64(b, 24, longitudeDeg / 57.2957795130822);
  PutF64(b, 32, height);
  PutF32(b, 44, 3.0f);
  PutF32(b, 48, 4.0f);
  PutF32(b, 56, 123.5f);
  PutU16(b, 78, age);
  return b.substr(14);
}

std::function<std::string(const std::string&)> AltusScript::Responder() {
  // The returned function holds this object's address, so the script must outlive it.
  return [this](const std::string& line) { return Answer(line); };
}
std::vector<std::string> AltusScript::Commands() const {
  std::lock_guard<std::mutex> g(lock_);
  return commands_;
}
void AltusScript::ClearCommands() {
  std::lock_guard<std::mutex> g(lock_);
  commands_.clear();
}
void AltusScript::Refuse(const std::string& command) {
  std::lock_guard<std::mutex> g(lock_);
  refused_.insert(command);
}
void AltusScript::Ignore(const std::string& command) {
  std::lock_guard<std::mutex> g(lock_);
  ignored_.insert(command);
}
void AltusScript::SetReply(const std::string& line, const std::string& reply) {
  std::lock_guard<std::mutex> g(lock_);
  replies_[line] = reply;
}
void AltusScript::SetModule(const std::string& module) {
  std::lock_guard<std::mutex> g(lock_);
  module_ = module;
}
void AltusScript::SetPvtMode(int mode) {
  std::lock_guard<std::mutex> g(lock_);
  pvtMode_ = mode;
}

// A refused getX, for instance, gives "$R? getX", a line end and the prompt "COM3>".
std::string AltusScript::Echo(const std::string& line, const std::string& replies, char mark) const {
  return std::string("$R") + mark + " " + line + "\r\n" + replies + "COM3>";
}

std::string AltusScript::Answer(std::string line) {
  std::lock_guard<std::mutex> g(lock_);
  // The modem's escape has no line end: it arrives in front of the next line.
  while (line.rfind("+++", 0) == 0) line = line.substr(3);
  if (line.empty()) return {};
  // Recorded before any setting is looked at, so Commands() also shows ignored and refused lines,
  // without their "+++". For a line with several settings, Ignore wins over SetReply, and SetReply
  // over Refuse.
  commands_.push_back(line);
  if (ignored_.count(line)) return {};
  auto r = replies_.find(line);
  if (r != replies_.end()) return r->second;
  if (refused_.count(line)) return Echo(line, "", '?');
  // The power controller.
  if (line == "#BAFG") return "@BA,2000,1500,7400,0,1\n";
  if (line == "#BBFG") return "@BB,2000,500,7100,0,2\n";
  if (line == "#BEFG") return "@BD,12500,0\n";
  // Returns the arguments after the 6-character prefix: "#PSPO,1,0" brings "@PS,1,0".
  if (line.rfind("#PSPO,", 0) == 0) return "@PS," + line.substr(6) + "\n";
  if (line == "SSSSSSSSSS") return "COM3>";
  // The modem through the pass-through.
  if (line == "ati7") return "OEM Module: " + module_ + "\r\nOK\r\n";
  if (line == "at+csq") return "+CSQ: 17,99\r\nOK\r\n";
  if (line.rfind("at+mipcall=1", 0) == 0) return "+MIPCALL: 10.1.2.3\r\n";
  if (line.rfind("at+mipodm=", 0) == 0) return "+MIPODM: 1,1\r\n";
  if (line.rfind("at*e2ipo=", 0) == 0) return "CONNECT\r\n";
  // Accepts any other modem command, so the specific ones have to stand above it.
  if (line.rfind("at", 0) == 0) return "OK\r\n";
  // The bare root asks for the source table and must be tested before the "GET /" prefix, which
  // takes a request for a mount point. The second entry has a quote inside its name.
  if (line == "GET / HTTP/1.0")
    return "SOURCETABLE 200 OK\r\nSTR;MP1;Town;RTCM 3.0;1004(1);2;GPS;NET;DEU;48.12;11.57;1;0;sNTRIP;none;B;N;2400;\r\n"
           "STR;BAD\"MP;Town;RTCM 3.0;1004(1);2;GPS;NET;DEU;48.12;11.57;1;0;sNTRIP;none;B;N;2400;\r\n"
           "ENDSOURCETABLE\r\n";
  if (line.rfind("GET /", 0) == 0) return "ICY 200 OK\r\n";
  // Header lines of a request already answered at its GET line get no reply of their own.
  if (line.rfind("User-Agent", 0) == 0 || line.rfind("Authorization", 0) == 0 || line.rfind("Accept", 0) == 0 ||
      line.rfind("Host", 0) == 0 || line.rfind("Ntrip", 0) == 0 || line.rfind("Connection", 0) == 0 ||
      line.rfind("$GPUID", 0) == 0)
    return {};
  // The receiver's commands.
  if (line.rfind("getDataInOut, ", 0) == 0) {
    const std::string port = line.substr(14);
    // A port not in the table is added here with two empty strings.
    const auto& m = ports_[port];
    return Echo(line, "  DataInOut, " + port + ", " + m.first + ", " + m.second + "\r\n");
  }
  if (line.rfind("setDataInOut, ", 0) == 0) {
    // Splits port, input and output at the separators. "setDataInOut, COM2, , SBF" has an empty
    // input, which keeps the old one, while the output becomes SBF. With fewer than two separators
    // nothing is stored, yet the command is still echoed.
    const size_t a = line.find(", ", 14), b = a == std::string::npos ? a : line.find(", ", a + 2);
    if (b != std::string::npos) {
      auto& m = ports_[line.substr(14, a - 14)];
      const std::string in = line.substr(a + 2, b - a - 2);
      if (!in.empty()) m.first = in;
      m.second = line.substr(b + 2);
    }
    return Echo(line, "");
  }
  if (line == "exeSBFOnce, COM3, PVTGeodetic+PosCovGeodetic+PosCart+EndOfPVT") {
    std::string cov(16, '\0');
    // Offsets here count from the start of the body, 14 less than in the block. The values are the
    // squares of 0.02, 0.03 and 0.04.
    PutF32(cov, 2, 0.0004f);
    PutF32(cov, 6, 0.0009f);
    PutF32(cov, 10, 0.0016f);
    std::string cart(86, '\0');
    PutU16(cart, 74, 120);
    PutU16(cart, 76, 80);
    PutU16(cart, 78, 95);
    cart[84] = 12;
    // The blocks follow the prompt. All four carry the same time, 388800000 ms or 4 days 12 hours
    // into the week, so they form one epoch.
    return Echo(line, "") + SbfBlock(4007, 388800000, 2321, PvtGeodeticBody(pvtMode_, 47.25, 8.5, 512.5, 150)) +
           SbfBlock(5906, 388800000, 2321, cov) + SbfBlock(4044, 388800000, 2321, cart) +
           SbfBlock(5921, 388800000, 2321, std::string(4, '\0'));
  }
  if (line == "exeSBFOnce, COM3, ReceiverSetup") {
    std::string setup(202, '\0');
    // The texts are copied without a closing zero; the zero-filled buffer supplies it.
    std::memcpy(&setup[156 - 14], "3100123", 7);
    std::memcpy(&setup[176 - 14], "APS-3", 5);
    std::memcpy(&setup[196 - 14], "3.5.2", 5);
    return Echo(line, "") + SbfBlock(5902, 0, 0, setup);
  }
  if (line == "exeNMEAOnce, COM3, GSA") return Echo(line, "") + Nmea("GPGSA,A,3,05,12,25,,,,,,,,,,1.5,0.9,1.2", true);
  if (line == "exeNMEAOnce, COM3, GSV")
    return Echo(line, "") + Nmea("GPGSV,1,1,03,05,45,120,44,12,30,200,40,25,05,010,", true);
  if (line == "getSatelliteTracking") return Echo(line, "  SatelliteTracking, GPS+GLONASS\r\n");
  if (line == "getFileNaming") return Echo(line, "  FileNaming, DSK1, Incremental, \"log\"\r\n");
  if (line == "getStaticPosGeodetic, Geodetic1")
    return Echo(line, "  StaticPosGeodetic, Geodetic1, 47.12345678, 8.54321, 501.250\r\n");
  if (line == "getLBandSelectMode") return Echo(line, "  LBandSelectMode, manual, LBAS1, LBAS1|1545905000\r\n");
  if (line == "lstDiskInfo, DSK1")
    return Echo(line,
                "<Disk name=\"DSK1\" size=\"1048576000\" free=\"524288000\" >\r\n"
                "<File name=\"log1\" size=\"20480\" current=\"no\" />\r\n"
                "<File name=\"log2\" size=\"4096\" current=\"yes\" />\r\n</Disk>\r\n",
                ';');
  // Any other line counts as an accepted command; a test that wants "$R?" has to call Refuse.
  return Echo(line, "");
}

}  // namespace tw::testing
