// The replies of the bracket-protocol receivers: binary blocks checked by their CRC-16 and the
// bracketed text lines.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/gnss/GnssTime.h"
#include "app/gnss/drivers/G2Navcom.h"
#include "app/shell/SurveyUtility.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Puts the low byte first by shifts, so the result does not depend on the host's byte order or on
// alignment: bytes 34 12 give 0x1234. Like the readers below, it does no bounds check; the caller
// must know the bytes are there.
uint16_t Le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Le32(const unsigned char* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
// Sign-extends a 24-bit two's complement number. Bytes FF FF FF first give 0xFFFFFF; bit 23 is
// set, so 0x1000000 is taken off and -1 is left.
int32_t Le24Signed(const unsigned char* p) {
  int32_t v = static_cast<int32_t>(p[0] | (p[1] << 8) | (p[2] << 16));
  if (v & 0x800000) v -= 0x1000000;
  return v;
}
// Rebuilds the 32 bits as an integer and copies them into the float. A pointer cast in place of
// memcpy would break the aliasing rules.
float LeF32(const unsigned char* p) {
  const uint32_t v = Le32(p);
  float f;
  std::memcpy(&f, &v, 4);
  return f;
}
double LeF64(const unsigned char* p) {
  const uint64_t v = uint64_t{Le32(p)} | (uint64_t{Le32(p + 4)} << 32);
  double d;
  std::memcpy(&d, &v, 8);
  return d;
}
CString Wide(const std::string& s) { return CSurveyUtility::AnsiToCString(s.c_str()); }

// Succeeds only if the whole string is a number: "12.5" passes, while "12.5V", "12 " and the empty
// string fail. On trailing text, out has already been overwritten, so callers must not use it
// after false.
bool ReadDouble(const std::string& s, double& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  return end && *end == 0;
}
// Goes through ReadDouble, so it has the same strictness about trailing text but also accepts
// decimal and exponent forms such as "1e3".
bool ReadInt(const std::string& s, int& out) {
  double d;
  if (!ReadDouble(s, d)) return false;
  out = G2Base::ClampToInt(d);
  return true;
}

// Codes count from 1, so code 1 is the first entry. Code 0 and anything above 10 get the fallback
// text and never index the table.
const char* FailureText(int code) {
  static const char* const kTexts[] = {"Not 3D",
                                       "Too few measurements for navigation initialization",
                                       "Initialization failed",
                                       "Nav initialization completing",
                                       "Too few measurements for navigation",
                                       "Navigation PDOP too high",
                                       "No velocity solution",
                                       "Navigation update too large",
                                       "Export height/velocity limits exceeded",
                                       "Available nav modes disabled or not authorized"};
  return code >= 1 && code <= 10 ? kTexts[code - 1] : "Unknown Nav Failure";
}

// Unlike FailureText this table counts from 0. ParsePvt uses it for the float mode and for the
// fixed modes alike.
const char* RtkFormat(int sub) {
  static const char* const kTexts[] = {
      "Proprietary 5B",   "Proprietary 5E", "RTCM18/19",          "RTCM20/21",       "CMR",    "CMR+",
      "RTCM3 L1-Compact", "RTCM3 L1-Full",  "RTCM3 Dual-Compact", "RTCM3 Dual-Full", "RTCM3.1"};
  return sub >= 0 && sub <= 10 ? kTexts[sub] : "Unknown";
}

}  // namespace

// Walks the line once, cutting at comma, semicolon or asterisk, and keeps a leading bracket group
// as a field of its own: "[RADIO]1,2*AB" gives "[RADIO]", "1", "2", "AB". Quotes and braces
// protect the separators inside them. Quotes stay in the field; a brace pair around the whole
// field is dropped. An empty line gives no fields, but a trailing separator gives a last empty
// one.
std::vector<std::string> G2Navcom::SplitFields(const std::string& line) {
  std::vector<std::string> fields;
  if (line.empty()) return fields;
  std::string field;
  int braces = 0;
  bool quoted = false, bracket = false, ended = false;
  auto finish = [&] {
    if (field.size() >= 2 && field.front() == '{' && field.back() == '}') field = field.substr(1, field.size() - 2);
    fields.push_back(field);
    field.clear();
  };
  for (char c : line) {
    // One separator straight after a bracket group is swallowed, so "[VERSION],x" and "[VERSION]x"
    // split alike. Any other character falls through and starts the next field.
    if (ended) {
      ended = false;
      if (c == ',' || c == ';' || c == '*') continue;  // the group already ended the field
    }
    // Inside a group everything up to the closing bracket is literal, separators included. A group
    // opens only at the start of a field, so "a[1,2]" is still cut at its comma.
    if (bracket) {
      field += c;
      if (c == ']') {
        bracket = false;
        finish();
        ended = true;
      }
      continue;
    }
    if (!quoted && braces == 0 && (c == ',' || c == ';' || c == '*')) {
      finish();
      continue;
    }
    if (c == '"' && braces == 0) quoted = !quoted;
    else if (!quoted && c == '{') ++braces;
    else if (!quoted && c == '}' && braces > 0) --braces;
    else if (!quoted && braces == 0 && c == '[' && field.empty()) bracket = true;
    field += c;
  }
  // A line that ends on a bracket group has stored its last field already; without this test
  // "[OK]" would gain an empty second field.
  if (!ended || !field.empty()) finish();
  return fields;
}

// Strips the line ending, so a pending command of only CR LF counts as empty, which ParseText
// relies on when it decides whether an OK has anything to answer.
std::string G2Navcom::PendingText() {
  char c[kCommandSize];
  PendingCommand(c, sizeof c);
  std::string s(c);
  while (!s.empty() && (s.back() == '\r' || s.back() == '\n')) s.pop_back();
  return s;
}

// Looks for the block's name anywhere in the pending command. If it is there, the data is
// published with the acknowledge flag and 1 is returned. If not, the block came unasked: its data
// is still published, but the pending command stays unanswered.
int G2Navcom::AnswerIfAsked(const char* name) {
  if (PendingText().find(name) != std::string::npos) {
    PublishData(0, 1);
    return 1;
  }
  PublishData(0, 0);
  return 0;
}

// Decides between a binary block and a text line. A block is "[NAME", "B]", then L bytes whose
// first two hold L itself, then an asterisk and four hex digits, hence the total h + L + 5. For
// "[PVT1B]" h is 7, so L = 59 needs exactly 71 bytes. Anything that does not fit is read as text.
int G2Navcom::ParseData(const char* bytes, int length) {
  // Comes before the check for empty input, so a call without bytes still gives the edits their
  // turn.
  if (m_edits.Apply(m_WorkingData)) PublishData(0, 0);
  if (!bytes || length <= 0) return 0;
  const auto* b = reinterpret_cast<const unsigned char*>(bytes);
  if (length > 10 && b[0] == '[') {
    const void* close = std::memchr(b, ']', static_cast<size_t>(length));
    if (close) {
      const int at = static_cast<int>(static_cast<const unsigned char*>(close) - b);
      const int h = at + 1;
      if (at > 0 && b[at - 1] == 'B' && length - h >= 2) {
        const int L = Le16(b + h);
        if (L >= 9 && length == h + L + 5) return ParseBlock(b, length, h);
      }
    }
  }
  // strnlen ends the text at the first zero byte and never looks beyond length, so the buffer
  // needs no terminator.
  return ParseText(std::string(bytes, strnlen(bytes, static_cast<size_t>(length))));
}

// Checks the CRC, then hands the payload to the branch for its name. h is the offset just past the
// bracket. ParseData has made sure that L is at least 9 and that the asterisk and four digits lie
// inside the buffer; another caller would have to do the same.
int G2Navcom::ParseBlock(const unsigned char* b, int length, int h) {
  (void)length;
  const int L = Le16(b + h);
  char hex[5] = {};
  std::memcpy(hex, b + h + L + 1, 4);
  char* end = nullptr;
  const unsigned long want = std::strtoul(hex, &end, 16);
  // The CRC covers the L bytes from the length field up to the asterisk, not the bracketed name.
  // The test on end turns down a checksum field with a character that is not a hex digit.
  if (b[h + L] != '*' || !end || *end != 0 || want != Crc16(b + h, static_cast<size_t>(L))) {
    ++m_ChecksumFailures;
    m_ReplyStatus = 1;
    return 0;
  }
  const std::string name(reinterpret_cast<const char*>(b), static_cast<size_t>(h));
  const int week = Le16(b + h + 2);
  const uint32_t tow = Le32(b + h + 4);
  // The nine bytes skipped are the length (2), week (2), time of week (4) and one byte not read
  // here. n can therefore be 0, so each branch has to test n before it reads from p.
  const unsigned char* p = b + h + 9;
  const int n = L - 9;
  G2Data& w = m_WorkingData;
  if (name == "[PVT1B]") return ParsePvt(p, n, week, tow);
  if (name == "[CHNLSTATUS1B]") {
    if (!ParseChannels(p, n)) return 0;
    return AnswerIfAsked("CHNLSTATUS1B");
  }
  if (name == "[RTKSTATUS1B]") {
    if (n < 14) return 0;
    if (p[0] & 5) {
      // The three components are counted back from the asterisk, not forward from p, and n >= 14
      // keeps that inside the payload. They are signed, in units of 1/2048, so a raw 4096 is 2.0.
      const unsigned char* star = b + h + L;
      const double e = static_cast<int32_t>(Le32(star - 14)) / 2048.0;
      const double nn = static_cast<int32_t>(Le32(star - 10)) / 2048.0;
      const double u = static_cast<int32_t>(Le32(star - 6)) / 2048.0;
      // Turns the east, north and up components into earth-centred X, Y, Z at the latitude and
      // longitude in the working data, so the result depends on the last position stored there. At
      // latitude 0 and longitude 0, up becomes X, east becomes Y and north becomes Z.
      const double phi = w.Position.Latitude * kPi / 180.0, lam = w.Position.Longitude * kPi / 180.0;
      w.Position.BaselineX =
          -std::sin(phi) * std::cos(lam) * nn - std::sin(lam) * e + std::cos(phi) * std::cos(lam) * u;
      w.Position.BaselineY =
          -std::sin(phi) * std::sin(lam) * nn + std::cos(lam) * e + std::cos(phi) * std::sin(lam) * u;
      w.Position.BaselineZ = std::cos(phi) * nn + std::sin(phi) * u;
    } else {
      w.Position.BaselineX = w.Position.BaselineY = w.Position.BaselineZ = 0.0;
    }
    return AnswerIfAsked("RTKSTATUS1B");
  }
  if (name == "[SFLICENSEB]") {
    if (n < 1) return 0;
    const int count = p[0];
    // Six bytes precede the 16-byte entries. This check lets the loops below read every entry
    // without further tests.
    if (6 + 16 * count > n) return 0;
    // Finds the entry that ends last. Entries with bit 4 are skipped. With bit 2 the end is a
    // number of days from now, so 30 days add 2592000 seconds; otherwise the days count from
    // kLicenceTimeDefault. An end must be strictly later to replace the best one, so the first of
    // two equal entries wins. If none is chosen, the stored licence fields stay as they were.
    int64_t best = gnss::kLicenceTimeDefault;
    int chosen = -1;
    for (int i = 0; i < count; ++i) {
      const unsigned char* e = p + 6 + 16 * i;
      if (e[1] & 4) continue;
      const int64_t endTime = (e[1] & 2) ? gnss::UtcNow() + int64_t{Le16(e + 14)} * 86400
                                         : gnss::kLicenceTimeDefault + int64_t{Le16(e + 8)} * 86400;
      if (endTime > best) best = endTime, chosen = i;
    }
    if (chosen >= 0) {
      const unsigned char* e = p + 6 + 16 * chosen;
      w.LBand.ServiceText1 = (e[1] & 1) ? L"Precise" : L"Good";
      w.LBand.ServiceText2 = (e[1] & 2) ? L"Run-time" : L"Calendar";
      w.LBand.ServiceValue = 1;
      const int area = Le16(e + 10);
      w.LBand.ServiceText3 = area == 0x4000 ? L"Land Only" : area == 0x8000 ? L"Global License" : L"Reserved";
      w.LBand.ServiceText4 = e[0] == 0 ? L"All Nets" : e[0] == 1 ? L"Net 1" : e[0] == 2 ? L"Net 2" : L"Undefined";
      w.LBand.LicenceEnd = best;
    }
    return AnswerIfAsked("SFLICENSEB");
  }
  // Compares just the first 16 characters, so the name may carry any suffix. The block is
  // acknowledged without a look at the pending command.
  if (name.compare(0, 16, "[POINTRADIUSDATA") == 0) {
    PublishData(0, 1);
    return 1;
  }
  if (name == "[SFSATLIST1B]") {
    if (n < 1 || 1 + 12 * p[0] > n) return 0;
    // The pointer is loaded once so that the whole list goes into one record. Setting the count to
    // zero makes a repeated list replace the previous one. Without a record the block can still
    // answer the command.
    if (G2RadioInfo* r = m_LinkRecord.load()) {
      r->channelCount = 0;
      for (int i = 0; i < p[0]; ++i) {
        const unsigned char* e = p + 1 + 12 * i;
        char text[64];
        // A double printed in full can run to hundreds of digits; snprintf cuts the text to the
        // buffer.
        std::snprintf(text, sizeof text, "%u,%.1lf,%u", e[10], LeF64(e + 2), e[11]);
        r->AddChannel(Wide(text), Le16(e));  // the record keeps 60
      }
    }
    if (PendingText().find("SFSATLIST1B") == std::string::npos) return 0;
    m_ReplyStatus = 0;
    return 1;
  }
  if (name == "[SFSTATUS1B]") {
    // Byte 30 is the last one read, hence 31. Both tables have ten entries, so an index above 9
    // becomes "Unknown" for the service and an empty text for the tracking state.
    if (n < 31) return 0;
    static const wchar_t* const kServices[] = {L"Unknown",     L"PAC-E, 97.65W",  L"PAC-W, 143.5E", L"IND-W, 25E",
                                               L"PAC-C, 142W", L"IND-E, 109E",    L"AOR-E, 15.5W",  L"Unknown",
                                               L"Unknown",     L"Manual Override"};
    static const wchar_t* const kTracking[] = {L"Wait for Power",     L"Processing Disabled",
                                               L"Wait on AGC Settle", L"Start of Processing",
                                               L"Signal Detection",   L"Signal Detect Fail",
                                               L"Frequency Verify",   L"Acq: AFC&Code-PI",
                                               L"AFC + Costas PI",    L"Locked"};
    w.LBand.StatusValue[3] = static_cast<int>(Le32(p));
    w.LBand.ServiceName = p[4] <= 9 ? kServices[p[4]] : L"Unknown";
    w.LBand.SignalToNoise = LeF32(p + 6) * 0.25;
    w.LBand.ServiceDouble[0] = LeF32(p + 14);
    w.LBand.ServiceDouble[1] = LeF32(p + 18);
    w.LBand.StatusCode = p[30];
    w.LBand.LicenceText = p[30] == 1 ? L"Licensed/Enabled" : L"Not Lic./Enabled";
    w.LBand.TrackingStatus = p[5] <= 9 ? kTracking[p[5]] : L"";
    return AnswerIfAsked("SFSTATUS1B");
  }
  if (name == "[ECHODGPSB]") return ParseEcho(p, n);
  return 0;
}

// Reads the fixed part of 50 bytes, whose last byte announces the satellite sets that follow, and
// fills position, precision, solution type and course. The size checks come before the first
// write, so a short block leaves the working data alone.
int G2Navcom::ParsePvt(const unsigned char* p, int n, int week, uint32_t towMs) {
  if (n < 50) return 0;
  int sets = 0;
  // Each of the five low bits announces one set of 8 bytes. With 0b00011 there are two sets, and
  // the block needs at least 66 bytes.
  for (int bit = 0; bit < 5; ++bit) sets += (p[49] >> bit) & 1;
  if (50 + 8 * sets > n) return 0;  // the announced satellite sets do not fit the block
  G2Data& w = m_WorkingData;
  // Milliseconds are rounded to the nearest second: 345600499 gives 345600 and 345600500 gives
  // 345601.
  w.Position.Time = GpsTimeToTime(week, static_cast<int>(towMs * 0.001 + 0.5));
  const bool threeD = (p[0] & 5) != 0;
  // One unit is 1/7372800 degree, so a raw 368640000 is 50 degrees. Byte 9 refines both
  // coordinates by sixteenths of a unit, its high half for latitude and its low half for
  // longitude. The sixteenths are added for negative values too.
  w.Position.Latitude = (static_cast<int32_t>(Le32(p + 1)) + (p[9] >> 4) / 16.0) / 7372800.0;
  w.Position.Longitude = (static_cast<int32_t>(Le32(p + 5)) + (p[9] & 15) / 16.0) / 7372800.0;
  w.Position.Height = static_cast<int32_t>(Le32(p + 10)) * 0.001;
  w.Position.SigmaNorth = Le16(p + 17) / 1024.0;
  w.Position.SigmaEast = Le16(p + 19) / 1024.0;
  w.Position.SigmaHeight = Le16(p + 21) / 1024.0;
  const double vn = Le24Signed(p + 26) / 1024.0, ve = Le24Signed(p + 29) / 1024.0;
  int used = 0, k = 0;
  // The sets are packed without gaps, so k must advance for every announced set, even one that is
  // then skipped. With 0b00101, bit 0 is at offset 50 and bit 2 at 58. Only bits 0 and 1 mark
  // satellites as used.
  for (int bit = 0; bit < 5; ++bit) {
    if (!((p[49] >> bit) & 1)) continue;
    const unsigned char* block = p + 50 + 8 * k++;
    if (bit > 1) continue;
    const uint32_t mask = Le32(block);
    for (int i = 0; i < 32; ++i)
      if (mask & (1u << i)) {
        // Set 0 numbers its satellites from 1 and set 1 from 38, matching the ranges ParseChannels
        // gives systems 1 and 2.
        w.Satellites.SetUsed(bit == 0 ? i + 1 : i + 38, 1);
        ++used;
      }
  }
  w.Satellites.SatellitesUsed = used;
  // Three bytes of 0xFF are stored as zeros; taken as numbers they would give 25.5 each.
  if (p[23] == 0xFF && p[24] == 0xFF && p[25] == 0xFF) {
    w.Satellites.PDOP = w.Satellites.HDOP = w.Satellites.VDOP = 0.0;
  } else {
    // The horizontal value is put together from two parts in tenths: bytes 6 and 8 give 1.0. With
    // a vertical byte of 24, that is 2.4, PDOP becomes 2.6.
    w.Satellites.HDOP = std::sqrt(std::pow(p[23] / 10.0, 2) + std::pow(p[24] / 10.0, 2));
    w.Satellites.VDOP = p[25] / 10.0;
    w.Satellites.PDOP = std::sqrt(w.Satellites.HDOP * w.Satellites.HDOP + w.Satellites.VDOP * w.Satellites.VDOP);
  }
  w.Position.AntennaHeight = m_Config ? m_Config->GetAntennaHeight(1) : 0.0;
  w.Position.AntennaApplied = 1;
  w.Satellites.FigureOfMerit = p[41];
  if (!threeD) {
    w.Position.SolutionType = gnss::kSolNone;
    w.Correction.LinkStatus = Wide(FailureText(p[42]));
  } else {
    w.Correction.LinkStatus = L"3D Solution";
    w.Correction.Format = L"None";
    // The high half of the byte is the mode and the low half a subtype whose meaning depends on
    // the mode. 0x12 is mode 1, subtype 2, which ends as solution type 256 after the correction
    // below.
    const int mode = p[36] >> 4, sub = p[36] & 15;
    switch (mode) {
      case 0: w.Position.SolutionType = gnss::kSolAutonomous; break;
      case 1: {
        static const wchar_t* const kSub[] = {L"(DGPS) WAAS",  L"(DGPS) WAAS Test", L"(DGPS) StarfireGPS",
                                              L"(DGPS) RTCM1", L"(DGPS) RTCM9",     L"(DGPS) EGNOS",
                                              L"(DGPS) MSAS",  L"(DGPS) GAGAN",     L"(DGPS)StarFireGNSS"};
        w.Position.SolutionType = gnss::kSolSbas;
        w.Correction.Format = sub <= 8 ? kSub[sub] : L"(DGPS) Unknown";
        if (sub == 2) w.Position.SolutionType = 256;
        else if (sub == 3 || sub == 4 || sub > 8) w.Position.SolutionType = gnss::kSolDgps;
        break;
      }
      case 2: w.Position.SolutionType = 4096, w.Correction.Format = L"StarFire Dual"; break;
      case 3: w.Position.SolutionType = gnss::kSolRtkFloat, w.Correction.Format = Wide(RtkFormat(sub)); break;
      case 4: w.Position.SolutionType = 0x4000, w.Correction.Format = L"StarFire RTK-X"; break;
      case 5:
      case 6:
      case 7: w.Position.SolutionType = gnss::kSolRtkFixed, w.Correction.Format = Wide(RtkFormat(sub)); break;
      case 8: w.Position.SolutionType = 512, w.Correction.Format = L"StarFire Degrade"; break;
      default: w.Position.SolutionType = gnss::kSolNone, w.Correction.Format = L"Unknown"; break;
    }
  }
  const double age = Le16(p + 37) * 0.1;
  // An age of 0 is stored as 99.0; the smallest other value is 0.1, from a raw 1.
  w.Correction.Age = age == 0.0 ? 99.0 : age;
  // Has to follow the switch, since it overrides whatever the mode chose when fewer than four
  // satellites are used.
  if (used < 4) w.Position.SolutionType = gnss::kSolNone;
  w.Position.Speed = std::sqrt(vn * vn + ve * ve);
  // Degrees clockwise from north, in 0..360 (a westward course is 270, not -90).
  double course = 90.0 - std::atan2(vn, ve) * 180.0 / kPi;
  // atan2 lies between -180 and 180 degrees, so the course starts between -90 and 270. With vn = 1
  // and ve = -1 it is 90 - 135 = -45 and becomes 315.
  if (course < 0.0) course += 360.0;
  // A tiny negative course can round to exactly 360.0 after the addition; this brings it back to
  // 0.
  if (course >= 360.0) course -= 360.0;
  w.Position.Course = course;
  PublishData(1, 0);
  return 0;
}

// Collects the satellites in a local list and replaces the stored ones only after the whole block
// has been walked, so a truncated block returns 0 and leaves the previous list in place.
int G2Navcom::ParseChannels(const unsigned char* p, int n) {
  if (n < 9) return 0;
  const int channels = p[8] & 63;
  std::vector<G2DataSatellite> list;
  int at = 9;
  for (int c = 0; c < channels; ++c) {
    if (at + 4 > n) return 0;
    // The word packs the PRN in bits 0-7, the signal count in 8-12, elevation in 16-22 and azimuth
    // in 23-31. 0x5A2D0305 is PRN 5 with 3 signals, elevation 45 and azimuth 180.
    const uint32_t word = Le32(p + at);
    const int signals = (word >> 8) & 31;
    if (at + 4 + 6 * signals > n) return 0;  // the signal blocks run past the block
    G2DataSatellite s;
    s.Prn = static_cast<int>(word & 0xFF);
    s.Azimuth = static_cast<int>((word >> 23) & 0x1FF);
    s.Elevation = static_cast<int>((word >> 16) & 0x7F);
    s.System = s.Prn >= 1 && s.Prn <= 32 ? 1 : s.Prn >= 38 && s.Prn <= 61 ? 2 : s.Prn >= 120 && s.Prn <= 138 ? 4 : 0;
    bool valid = false;
    if (s.System == 1 || s.System == 2) {
      for (int k = 0; k < signals; ++k) {
        const unsigned char* sig = p + at + 4 + 6 * k;
        const int code = (sig[1] >> 2) & 31, state = (sig[2] >> 3) & 31;
        // A state of 5 or more is enough to list the satellite, but its signal strength is taken
        // only from 10 up.
        if (state < 5) continue;
        valid = true;
        if (state < 10) continue;
        int slot = -1;
        // Several codes share a slot, so when two of them occur in one channel the later one in
        // the block stays. A code not named here stores nothing.
        switch (code) {
          case 0:
          case 3:
          case 11:
          case 13:
          case 15:
          case 17: slot = 0; break;
          case 1:
          case 4:
          case 12:
          case 14:
          case 16: slot = 1; break;
          case 5:
          case 6: slot = 2; break;
          case 2:
          case 7:
          case 8: slot = 3; break;
          case 26: slot = 4; break;
          case 27: slot = 5; break;
          default: break;
        }
        if (slot >= 0) s.Signal[slot] = sig[3] * 0.25;
      }
    }
    // Must run for skipped satellites too, since the next channel starts after this one's signal
    // blocks.
    at += 4 + 6 * signals;
    if (valid) list.push_back(s);
  }
  G2Data& w = m_WorkingData;
  w.Satellites.ClearUsedFlags();
  w.Satellites.Clear();
  for (const auto& s : list) w.Satellites.Add(s);
  return 1;
}

// Digs the reference station's number out of an echoed correction message. Each format in p[0]
// keeps it elsewhere, with its own minimum length. It publishes only when the number changes,
// while the message count rises for every echo, even an empty one.
int G2Navcom::ParseEcho(const unsigned char* p, int n) {
  G2Data& w = m_WorkingData;
  ++w.Correction.MessageCount;
  // The numbers read below have at most 12 bits, so 0xFFFF matches none of them and the first one
  // found always counts as a change.
  unsigned short current = 0xFFFF;
  if (!w.Correction.StationId.IsEmpty()) std::swscanf(w.Correction.StationId.GetString(), L"%hu", &current);
  if (n < 1) return 0;
  int id = -1;
  switch (p[0]) {
    case 16:
      if (n >= 14) id = Le16(p + 12) & 0x3FF;
      break;
    case 80:
      if (n >= 6) id = Le16(p + 4) & 0x3FF;
      break;
    case 96:
      if (n >= 5 && (p[2] == 0x93 || p[2] == 0x94)) id = p[2] == 0x93 ? (p[4] & 31) : p[4];
      break;
    case 64:
      if (n >= 4) {
        // The type is the top six bits of byte 2, and the station number is its low two bits
        // followed by byte 3. Bytes 49 02 give type 18 and station 258.
        const int type = p[2] >> 2;
        if (type == 1 || type == 2 || type == 3 || type == 9 || type == 16 || type == 18 || type == 19 || type == 22 ||
            type == 34)
          id = (p[2] & 3) * 256 + p[3];
      }
      break;
    case 112:
      // The type takes 12 bits and the station the next 12. Bytes 3E C1 05 give type 1004 and
      // station 261.
      if (n >= 7 && p[4] * 16 + (p[5] >> 4) == 1004) id = (p[5] & 15) * 256 + p[6];
      break;
    case 144:
      if (n >= 8) id = Le16(p + 6) & 0x3FF;
      break;
    default: break;
  }
  if (id >= 0 && id != current) {
    w.Correction.StationId.Format(L"%hu", static_cast<unsigned short>(id));
    PublishData(0, 0);  // an echo never answers a command
  }
  return 0;
}

// Handles one text line by its first field. A return of 1 means the line settles the pending
// command, whether it succeeded or was refused; 0 means it does not.
int G2Navcom::ParseText(const std::string& r) {
  const std::vector<std::string> f = SplitFields(r);
  if (f.empty()) return 0;
  const std::string& f1 = f[0];
  // Numbers fields from 1, with the bracketed name as field 1. A missing field reads as an empty
  // string, which ReadDouble and ReadInt turn down.
  auto field = [&](size_t i) -> std::string { return i >= 1 && i <= f.size() ? f[i - 1] : std::string(); };
  auto has = [&](const char* t) { return r.find(t) != std::string::npos; };
  G2Data& w = m_WorkingData;
  if (f1 == "OK" || f1 == "[OK]" || f1 == "[PING]") {
    // With no command pending there is nothing to confirm, so a stray OK is ignored.
    if (PendingText().empty()) return 0;
    m_ReplyStatus = 0;
    return 1;
  }
  if (f1 == "[??]" || f1 == "??") {
    m_ReplyStatus = 1;
    return 1;
  }
  if (f1 == "[CHKDSK]" && has("SUCCESS")) {
    m_ReplyStatus = 0;
    return 1;
  }
  if (f1 == "[LOGFILE]") {
    m_ReplyStatus = 0;
    if (!has("RUNNING") && !has("STOPPED") && !has("ERROR")) return 0;
    // An error counts as a stop as well, so the current file is cleared in both cases. Publishing
    // without the acknowledge flag keeps the status set just above.
    if (has("STOPPED") || has("ERROR")) {
      if (has("ERROR")) m_ReplyStatus = 1;
      w.Files.SetCurrentFile(CString());
      PublishData(0, 0);
    }
    return 1;
  }
  if (f1 == "[REFSTNPOS]") {
    m_ReplyStatus = 0;
    return 1;
  }
  if (f1 == "[PRODUCTINFO]" || f1 == "[MSGPRODUCTINFO]") {
    // A bracket group is kept unchanged as the first field, so its size is also the offset of the
    // rest of the raw line.
    std::string rest = r.substr(f1.size());
    for (char& c : rest)
      if (c == ',') c = '/';
    w.Hardware.InfoText[0] = Wide(rest);
    PublishData(0, 1);
    return 1;
  }
  if (f1 == "[VERSION]") {
    const std::string part = field(2);
    std::string text;
    for (char c : field(3))
      if (c != '"') text += c;
    auto ends = [&](const char* s) {
      const size_t k = std::strlen(s);
      return part.size() >= k && part.compare(part.size() - k, k, s) == 0;
    };
    if (ends("NAV")) {
      const size_t at = text.find("Core");
      // The text for InfoText[2] starts 8 characters from the start of "Core". The size test keeps
      // substr from throwing when the text ends sooner.
      if (at != std::string::npos && at + 8 <= text.size()) {
        const std::string core = text.substr(at + 8);
        w.Hardware.InfoText[2] = Wide(core);
        w.Hardware.InfoText[1] =
            Wide(text.size() >= core.size() + 2 ? text.substr(0, text.size() - core.size() - 2) : "");
      }
    } else {
      const char* names[] = {"BOOT1", "BOOT2", "PIOBOOT", "PIOAPP", "BLUETOOTH"};
      for (int i = 0; i < 5; ++i)
        if (ends(names[i])) w.Hardware.InfoText[3 + i] = Wide(text);
    }
    PublishData(0, 1);
    return 1;
  }
  if (f1 == "[BATSTAT]") {
    if (f.size() < 10) return 0;
    std::string b2;
    for (char c : field(2))
      if (c != ' ') b2 += c;
    w.Hardware.HardwareFlags = b2 == "BAT1" ? 1 : b2 == "BAT2" ? 2 : 0;
    // Indexed by field number, hence 11 entries for fields up to 10. Fields 7 and 10 are text and
    // skip the number check. One bad number returns before any power text changes.
    double v[11] = {};
    for (int i = 4; i <= 10; ++i)
      if (i != 7 && i != 10 && !ReadDouble(field(static_cast<size_t>(i)), v[i])) return 0;
    w.Hardware.PowerText[2].Format(L"%.1fV", v[4]);
    w.Hardware.PowerText[0].Format(L"%.1fV %ls %.1f\u00B0C", v[5], Wide(field(7)).GetString(), v[6]);
    w.Hardware.PowerText[1].Format(L"%.1fV %ls %.1f\u00B0C", v[8], Wide(field(10)).GetString(), v[9]);
    PublishData(0, 1);
    return 1;
  }
  if (f1 == "[RADIO]") {
    G2RadioInfo* rec = m_LinkRecord.load();
    double mhz, mw, a, b;
    // Fields 5 and 6 are not stored but must be numbers for the line to be accepted. The frequency
    // arrives in MHz and is kept in Hz: 461.05 becomes 461050000.
    if (!rec || f.size() != 6 || !ReadDouble(field(3), mhz) || !ReadDouble(field(4), mw) || !ReadDouble(field(5), a) ||
        !ReadDouble(field(6), b))
      return 0;
    rec->frequency = mhz * 1000000.0;
    rec->power = ClampToInt(mw);
    rec->minPower = 100;
    rec->maxPower = 1000;
    PublishData(0, 1);
    return 1;
  }
  if (f1 == "[INPUTSWOPTION]") {
    const std::string o = r.substr(f1.size());
    // The colon right after the key keeps similar names apart: "Option_L2: 1" does not match
    // "Option_L2C: 1".
    auto on = [&](const char* key) { return o.find(std::string(key) + ": 1") != std::string::npos; };
    auto word = [&](const char* key) { return on(key) ? std::string("Enabled") : std::string("Disabled"); };
    std::string bands = on("Option_L1") ? "L1" : "";
    if (on("Option_L2")) bands += " L2";
    if (on("Option_L2C")) bands += " L2C";
    if (on("Option_L5")) bands += " L5";
    w.Hardware.OptionText[0] = Wide(bands);
    std::string glo = "n/a";
    if (on("Option_G1")) glo = "G1";
    if (on("Option_G2")) glo = (glo == "n/a" ? "" : glo + " ") + "G2";
    // Only ever raised here; a later line without these options does not clear it.
    if (on("Option_G1") || on("Option_G2")) m_GlonassCapable = 1;
    w.Hardware.OptionText[1] = Wide(glo);
    w.Hardware.OptionText[2] = L"n/a";
    w.Hardware.OptionText[3] = Wide(word("Option_SF"));
    // The key must include its colon, since atoi starts right behind it and skips blanks. A
    // missing key gives 0.
    auto number = [&](const char* key) {
      const size_t at = o.find(key);
      return at == std::string::npos ? 0 : std::atoi(o.c_str() + at + std::strlen(key));
    };
    w.Hardware.OptionText[4].Format(L"%dHz / %dHz", number("Option_DataRate:"), number("Option_NavRate:"));
    w.Hardware.OptionText[5] = Wide(word("Option_OnePPSEventLatch"));
    w.Hardware.OptionText[6] = Wide(word("Option_SBAS"));
    w.Hardware.OptionText[7] = Wide(word("Option_RTK_Base") + " / " + word("Option_RTK_MovingBase"));
    w.Hardware.OptionText[8] = Wide(word("Option_RTK_Rover") + " / " + word("Option_RTK_Extend"));
    w.Hardware.OptionText[9] = Wide(word("Option_NRTK"));
    PublishData(0, 1);
    return 1;
  }
  if (f1 == "[FSDRIVE]") {
    // Turning colons into commas splits each label from its value. The two numbers are the fifth
    // and seventh fields, g being indexed from 0. A line of another shape leaves the sizes alone
    // but is still acknowledged.
    std::string t = r;
    for (char& c : t)
      if (c == ':') c = ',';
    const auto g = SplitFields(t);
    double total, free;
    if (g.size() == 7 && ReadDouble(g[4], total) && ReadDouble(g[6], free)) {
      w.Files.MemoryTotal = ClampToInt(total / 1024);
      w.Files.MemoryFree = ClampToInt(free / 1024);
    }
    PublishData(0, 1);
    return 1;
  }
  // A directory listing arrives line by line: each file line adds one entry without publishing,
  // and the closing "Dir(s)" line publishes them together.
  if (f1 == "[FSDIR]" || f1 == "[PIOFSDIR]") {
    m_ReplyStatus = 0;
    if (has("DRIVE NOT SELECTED")) {
      w.Files.SetCurrentFile(CString());
      m_ReplyStatus = 1;
      PublishData(0, 0);
      return 1;
    }
    // The slash of the date marks an entry line; subdirectories are passed over.
    if (r.find('/') != std::string::npos) {
      if (has("<DIR>")) return 1;
      int mo, d, y, hh, mi, ss, size;
      char name[256];
      const char* format =
          f1 == "[FSDIR]" ? "[FSDIR]%d/%d/%d %d:%d:%d %d %255s" : "[PIOFSDIR][FSDIR]%d/%d/%d %d:%d:%d %d %255s";
      if (std::sscanf(r.c_str(), format, &mo, &d, &y, &hh, &mi, &ss, &size, name) == 8 && mo > 0 && d > 0 && mo <= 12 &&
          d <= 31) {
        G2DataFile file;
        file.Name = Wide(name);
        file.Time = gnss::UtcFromFields(y, mo, d, hh, mi, ss);
        file.SizeKB = size / 1024;
        file.Current = 0;
        w.Files.Add(file);
        // Each file overwrites the name, so the last one listed is the current file when the
        // closing line comes.
        w.Files.CurrentFile = file.Name;
      }
      return 1;
    }
    if (has("Volume serial number")) w.Files.SetCurrentFile(CString());
    if (has("Dir(s)")) {
      // Copied first so that SetCurrentFile is not handed the very field it works on.
      const CString current = w.Files.CurrentFile;
      w.Files.SetCurrentFile(current);
      PublishData(0, 1);
    }
    return 1;
  }
  if (f1 == "[RTGQUICKSTART]") {
    int state;
    double v[8];
    if (f.size() != 7 || !ReadInt(field(2), state)) return 0;
    for (int i = 3; i <= 7; ++i)
      if (!ReadDouble(field(static_cast<size_t>(i)), v[i])) return 0;
    w.LBand.QuickStartState.Format(L"%d", state);
    static const wchar_t* const kStates[] = {L"Idle", L"Initiated", L"In Progress", L"Completed", L"Failed:NavProx."};
    w.LBand.ServiceStatus = state >= 0 && state <= 4 ? kStates[state] : L"";
    // Two doubles are stored bit for bit across pairs of ints, field 4 in elements 0-1 and field 3
    // in 2-3. Whoever reads them must copy 8 bytes back into a double; as ints they mean nothing.
    std::memcpy(&w.LBand.ServiceInt[0], &v[4], 8);
    std::memcpy(&w.LBand.ServiceInt[2], &v[3], 8);
    PublishData(0, 1);
    return 1;
  }
  if (f1 == "[DEFINESFSAT]") {
    G2RadioInfo* rec = m_LinkRecord.load();
    if (!rec) return 0;
    // Both DEFINE and NONE confirm the command, but only DEFINE with two readable numbers changes
    // the record. The frequency is stored as sent, without the MHz conversion of "[RADIO]".
    if (field(2) == "DEFINE") {
      int id;
      double hz;
      if (ReadInt(field(3), id) && ReadDouble(field(4), hz)) {
        rec->protocol = id;
        rec->frequency = hz;
      }
    } else if (field(2) != "NONE") {
      return 0;
    }
    m_ReplyStatus = 0;
    return 1;
  }
  return 0;
}
