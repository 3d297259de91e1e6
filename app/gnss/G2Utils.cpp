// Framing and time utilities of the driver base: checksums, GPS time, Base64, reply fields,
// byte helpers, the shared NMEA satellite parser and the angle and time readers.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <limits>

#include "app/gnss/G2Base.h"
#include "app/gnss/drivers/NovatelFrame.h"
#include "app/gnss/GnssTime.h"
#include "app/gnss/SentenceFields.h"
#include "app/shell/SurveyUtility.h"
#include "tools/base/TextUtils.h"

namespace {

// Reads exactly the given number of hex digits, in either case. Eight digits would not suit the
// int result, since "FFFFFFFF" would look like the -1 of a failed read; the 32-bit CRC is
// therefore read digit by digit.
int HexValue(const char* text, int digits) {
  unsigned v = 0;
  for (int i = 0; i < digits; ++i) {
    const char c = text[i];
    v <<= 4;
    if (c >= '0' && c <= '9') v |= static_cast<unsigned>(c - '0');
    else if (c >= 'A' && c <= 'F') v |= static_cast<unsigned>(c - 'A' + 10);
    else if (c >= 'a' && c <= 'f') v |= static_cast<unsigned>(c - 'a' + 10);
    else return -1;  // a failed read counts as a wrong checksum
  }
  return static_cast<int>(v);
}

// Start and end (exclusive) of field index in line; false when there is no such field.
bool FindField(const CString& line, int index, int* begin, int* end) {
  if (index < 1) return false;
  int field = 0;
  bool found = false;
  // The callback returns true to go on to the next field and false to stop at the one wanted.
  gnss::ScanFields(line.GetString(), line.GetLength(), [&](int b, int e) {
    if (++field < index) return true;
    *begin = b;
    *end = e;
    found = true;
    return false;
  });
  return found;
}

}  // namespace

// Recognizes the kind of message by its framing and applies the matching check. The result is 0
// only when a recognized check fails; null, empty or short input and text without a known checksum
// give 1. The binary test comes first because the text tests measure the length up to the first
// zero byte.
int G2Base::VerifyChecksum(const char* buffer, int length) {
  if (!buffer || length <= 0) return 1;
  const auto* b = reinterpret_cast<const unsigned char*>(buffer);
  // A binary NovAtel log: whole (header + body + CRC is what was framed) and its CRC right.
  switch (gnss::novatel::CheckBinaryLog(b, length)) {
    case gnss::novatel::BinaryCheck::kValid: return 1;
    case gnss::novatel::BinaryCheck::kNotBinary: break;
    default: return 0;
  }
  // A packet between 0x02 and 0x03 carries the low byte of its sum just before the end mark: in 02
  // 10 20 30 03, 0x10 + 0x20 gives 0x30. A match does not return yet; the text tests still follow.
  if (length >= 3 && b[0] == 0x02 && b[length - 1] == 0x03) {
    unsigned sum = 0;
    for (int i = 1; i <= length - 3; ++i) sum += b[i];
    if ((sum & 0xFF) != b[length - 2]) return 0;
  }
  const int n = static_cast<int>(strnlen(buffer, static_cast<size_t>(length)));
  // Keeps the fixed positions used below, such as buffer[5] and buffer[n - 3], inside the text.
  if (n <= 9) return 1;
  // NMEA: the XOR of everything between '$' and '*'. The star must be third from the end, so the
  // line has to arrive without its CR and LF.
  if (buffer[0] == '$' && buffer[n - 3] == '*') {
    const int want = HexValue(buffer + n - 2, 2);
    unsigned x = 0;
    for (int i = 1; i <= n - 4; ++i) x ^= b[i];
    return want >= 0 && static_cast<int>(x) == want ? 1 : 0;
  }
  // Each step rotates the sum left by two bits and XORs in a byte, the '@' included, and one more
  // rotation ends it. The rotation turns 0xC1 into 0x07.
  if (buffer[5] == ',' && buffer[n - 3] == '@') {
    const int want = HexValue(buffer + n - 2, 2);
    unsigned a = 0;
    for (int i = 0; i <= n - 3; ++i) a = (((a << 2) | (a >> 6)) & 0xFF) ^ b[i];
    a = ((a << 2) | (a >> 6)) & 0xFF;
    return want >= 0 && static_cast<int>(a) == want ? 1 : 0;
  }
  // NovAtel ASCII: eight hex digits follow the star at n - 9. The CRC covers the n - 10 characters
  // between '#' and '*', neither of them included.
  if (n >= 31 && buffer[0] == '#' && buffer[n - 9] == '*') {
    unsigned want = 0;
    for (int i = 0; i < 8; ++i) {
      const int h = HexValue(buffer + n - 8 + i, 1);
      if (h < 0) return 0;
      want = (want << 4) | static_cast<unsigned>(h);
    }
    return gnss::novatel::Crc32(b + 1, static_cast<size_t>(n - 10)) == want ? 1 : 0;
  }
  return 1;
}

// The leap seconds are looked up twice: the inner lookup gives a near-UTC moment, and the outer
// one uses that moment, which matters close to a leap second. With 18 leap seconds, week 2000 and
// second 20 give the epoch plus 1209600002.
int64_t G2Base::GpsTimeToTime(int week, int seconds) {
  // The week is widened before the multiplication, as a 32-bit product would overflow from week
  // 3551 on.
  const int64_t gps = gnss::kGpsEpoch + static_cast<int64_t>(week) * 604800 + seconds;
  // GPS time runs ahead of UTC by the leap seconds in force at that moment.
  return gps - gnss::LeapSeconds(gps - gnss::LeapSeconds(gps));
}

// Encodes text up to its terminating zero. Null input gives an empty output and 1; an output too
// small gives an empty string and 0, never a partial encoding.
int G2Base::Base64Encode(const char* input, char* output, int size) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  if (!output || size <= 0) return 0;
  output[0] = 0;
  if (!input) return 1;
  const size_t n = std::strlen(input);
  // Every started group of three bytes takes four characters, plus the terminating zero: 4 input
  // bytes need 9.
  if ((n + 2) / 3 * 4 + 1 > static_cast<size_t>(size)) return 0;
  const auto* in = reinterpret_cast<const unsigned char*>(input);
  char* out = output;
  for (size_t i = 0; i < n; i += 3) {
    const unsigned b0 = in[i];
    // Missing bytes of the last group count as zero and their characters become '=', so "A"
    // encodes to "QQ==".
    const unsigned b1 = i + 1 < n ? in[i + 1] : 0;
    const unsigned b2 = i + 2 < n ? in[i + 2] : 0;
    *out++ = kAlphabet[b0 >> 2];
    *out++ = kAlphabet[((b0 & 3) << 4) | (b1 >> 4)];
    *out++ = i + 1 < n ? kAlphabet[((b1 & 15) << 2) | (b2 >> 6)] : '=';
    *out++ = i + 2 < n ? kAlphabet[b2 & 63] : '=';
  }
  *out = 0;
  return 1;
}

int G2Base::CountFields(const CString& line) {
  int fields = 0;
  gnss::ScanFields(line.GetString(), line.GetLength(), [&](int, int) { return ++fields, true; });
  return fields;
}

// Fields count from 1. A missing or empty field returns 0 and leaves out untouched. One pair of
// enclosing braces is removed, so "{}" returns 1 with an empty string.
int G2Base::GetField(const CString& line, int index, CString& out) {
  int begin = 0, end = 0;
  if (!FindField(line, index, &begin, &end) || end <= begin) return 0;
  if (end - begin >= 2 && line[begin] == L'{' && line[end - 1] == L'}') out = line.Mid(begin + 1, end - begin - 2);
  else out = line.Mid(begin, end - begin);
  return 1;
}

int G2Base::GetFieldAnsi(const CString& line, int index, char* out, int size) {
  CString field;
  if (!out || size <= 0 || !GetField(line, index, field)) return 0;
  CSurveyUtility::WideToAnsi(field, out, size);
  return 1;
}

// A result of 1 says that the field is there and not empty, not that it holds a number.
int G2Base::GetFieldDouble(const CString& line, int index, double& out) {
  CString field;
  if (!GetField(line, index, field)) return 0;
  out = tatof(field);
  return 1;
}

// As with the double reader, only presence is tested: "12x" gives 12, and "abc" gives 0 with a
// result of 1.
int G2Base::GetFieldInt(const CString& line, int index, int& out) {
  CString field;
  if (!GetField(line, index, field)) return 0;
  out = static_cast<int>(std::wcstol(field, nullptr, 10));
  return 1;
}

// Converting an out-of-range double to int is undefined, so the limits are tested first: 3e9 gives
// 2147483647 and NaN gives 0. Values inside the range lose their fraction.
int G2Base::ClampToInt(double value) {
  if (std::isnan(value)) return 0;
  if (value >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (value <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}

int G2Base::ExtractBytes(const unsigned char* source, unsigned char* destination, int destinationSize, int offset,
                         int count) {
  // A count equal to the destination size is refused, so at least one zero byte always follows the
  // copied data. The source length is not known here; the caller must make sure that offset +
  // count lies within it.
  if (count >= destinationSize || count < 0 || offset < 0) return 0;
  std::memset(destination, 0, static_cast<size_t>(destinationSize));
  std::memcpy(destination, source + offset, static_cast<size_t>(count));
  return 1;
}

// Stores the high byte first and drops bits above the sixteenth: 0x12345 is written as 23 45.
void G2Base::WriteU16BE(unsigned char* bytes, int position, int value) {
  bytes[position] = static_cast<unsigned char>((value >> 8) & 0xFF);
  bytes[position + 1] = static_cast<unsigned char>(value & 0xFF);
}

uint64_t G2Base::ReadU64BE(const unsigned char* bytes, int position) {
  uint64_t v = 0;
  // The byte at position ends up highest; all eight bytes from there must be readable.
  for (int i = 0; i < 8; ++i) v = (v << 8) | bytes[position + i];
  return v;
}

void G2Base::WriteU64BE(unsigned char* bytes, int position, uint64_t value) {
  // Filled from the last byte backwards, as each step takes the lowest eight bits left.
  for (int i = 7; i >= 0; --i) {
    bytes[position + i] = static_cast<unsigned char>(value & 0xFF);
    value >>= 8;
  }
}

namespace {
// A wide line as the 8-bit line it was widened from.
std::string Narrowed(const CString& line) {
  std::string bytes(static_cast<size_t>(line.GetLength()), '\0');
  for (int i = 0; i < line.GetLength(); ++i) bytes[static_cast<size_t>(i)] = static_cast<char>(line[i] & 0xFF);
  return bytes;
}
}  // namespace

bool G2Base::IsNmeaSentence(const CString& name, const wchar_t* type) {
  // Narrowing keeps only the low byte, which would turn the character 0x0124 into '$'. Names with
  // non-ASCII characters are refused before that can make them match.
  for (int i = 0; i < name.GetLength(); ++i)
    if (name[i] > 0x7F) return false;
  std::string t;
  for (const wchar_t* c = type; *c; ++c) t += static_cast<char>(*c);
  return IsNmeaSentence(std::string_view(Narrowed(name)), t);
}

bool G2Base::IsNmeaSentence(std::string_view name, std::string_view type) {
  static const char* const kTalkers[] = {"GP", "GN", "GL", "GA", "GB", "BD", "GQ"};
  // The name must be exactly '$', two talker letters and the type: "$GPGSV" matches "GSV", while a
  // longer or shorter name does not.
  if (name.size() != 3 + type.size() || name[0] != '$' || name.substr(3) != type) return false;
  const std::string_view talker = name.substr(1, 2);
  for (const char* t : kTalkers)
    if (talker == t) return true;
  return false;
}

int G2Base::ParseNmeaSatellites(const CString& sentence, int result) {
  const std::string bytes = Narrowed(sentence);
  gnss::SentenceFields fields;
  fields.Split(bytes.c_str(), static_cast<int>(bytes.size()));
  return ParseNmeaSatellites(fields, result);
}

// Collects satellites in view from GSV and satellites used from GSA into the working data. Returns
// 1 once it has published something; other sentences, unreadable ones and unfinished GSV cycles
// return the caller's result unchanged.
int G2Base::ParseNmeaSatellites(const gnss::SentenceFields& sentence, int result) {
  if (!sentence.Has(1)) return result;
  const std::string_view name = sentence.Field(1);
  // Consecutive GSA sentences belong together, as a receiver may send one for each satellite
  // system. Any other sentence in between makes the next GSA start a new used list.
  const bool afterGsa = m_LastWasGsa;
  m_LastWasGsa = false;
  if (IsNmeaSentence(name, "GSV")) {
    int inView = 0, count = 0, number = 0;
    if (sentence.Count() < 4 || !sentence.Int(4, inView)) return result;
    if (!sentence.Int(2, count) || !sentence.Int(3, number)) return result;
    const std::string_view talker = name.substr(1, 2);
    // Each talker has its own cycle, so GP and GL sentences can alternate without clearing each
    // other's satellites. The part being read is kept apart from the last complete cycle.
    GsvTalker* cycle = nullptr;
    for (GsvTalker& t : m_GsvTalkers)
      if (t.talker == talker) cycle = &t;
    if (!cycle) {
      m_GsvTalkers.push_back(GsvTalker{std::string(talker), {}, {}});
      cycle = &m_GsvTalkers.back();
    }
    G2DataSatelliteList& buffer = cycle->reading;
    if (number == 1) buffer.Clear();
    const bool checksummed = sentence.Line().find('*') != std::string_view::npos;
    for (int group = 0; group < 4; ++group) {
      // The groups start at fields 5, 9, 13 and 17, each holding number, elevation, azimuth and
      // signal.
      const int f = 5 + group * 4;
      G2DataSatellite s;
      // A group lacking one of the first three values is skipped, which also passes over the
      // unused groups of a short sentence.
      if (!sentence.Int(f, s.Prn) || !sentence.Int(f + 1, s.Elevation) || !sentence.Int(f + 2, s.Azimuth)) continue;
      // The checksum is a field of its own: a short last group must not read it as a number.
      const std::string_view signal = sentence.Field(f + 3);
      // In a sentence ending "05,40,083*CS" with one group, the checksum sits at field 8, where
      // the signal would be.
      if (!signal.empty() && !(sentence.Count() == f + 3 && checksummed))
        s.Signal[0] = gnss::SentenceFields::ReadDouble(signal);
      s.System = talker == "GL" ? 2 : talker == "GP" ? 1 : 0;
      buffer.Add(s);
    }
    // Publishing waits for the last sentence of the cycle, so a half-read list never replaces a
    // complete one.
    if (number != count) return result;
    cycle->complete.CopyFrom(buffer, 1);
    // The list is rebuilt from the complete cycles of all talkers, so one talker's update keeps
    // the others' satellites.
    m_SatelliteBuffer.Clear();
    for (const GsvTalker& t : m_GsvTalkers)
      for (int i = 0; i < t.complete.GetCount(); ++i) m_SatelliteBuffer.Add(*t.complete.GetAt(i));
    // The rebuilt list comes from GSV alone, so the marks from the last GSA run have to be set
    // again.
    for (int i = 0; i < m_UsedCount; ++i) m_SatelliteBuffer.SetUsed(m_UsedPrn[i], 1);
    m_WorkingData.Satellites.CopyFrom(m_SatelliteBuffer, 1);
    PublishData(0, 1);
    return 1;
  }
  if (IsNmeaSentence(name, "GSA")) {
    if (!afterGsa) m_UsedCount = 0;
    m_LastWasGsa = true;
    constexpr int kUsedRoom = static_cast<int>(sizeof m_UsedPrn / sizeof m_UsedPrn[0]);
    // Twelve satellite slots, of which empty ones are skipped. The room test stops a long run of
    // GSA sentences from writing past the array.
    for (int f = 4; f <= 15 && m_UsedCount < kUsedRoom; ++f) {
      int prn = 0;
      if (sentence.Int(f, prn)) m_UsedPrn[m_UsedCount++] = prn;
    }
    // A DOP field that cannot be read keeps the earlier value.
    double v = 0;
    if (sentence.Double(16, v)) m_WorkingData.Satellites.PDOP = v;
    if (sentence.Double(17, v)) m_WorkingData.Satellites.HDOP = v;
    if (sentence.Double(18, v)) m_WorkingData.Satellites.VDOP = v;
    m_WorkingData.Satellites.SatellitesUsed = m_UsedCount;
    PublishData(0, 1);
    return 1;
  }
  return result;
}

double G2Base::ParseNmeaAngle(const CString& value, const CString& hemisphere) {
  return ParseNmeaAngle(std::string_view(Narrowed(value)), std::string_view(Narrowed(hemisphere)));
}

// For "4807.038" with "N", the point is at 4, so degrees are 48, minutes 07 and the fraction 38 /
// 1000, giving 48 + 7.038 / 60 = 48.1173. South and west are negative. Without a point the whole
// text is degrees and minutes; with fewer than two digits before the point, they are minutes
// alone.
double G2Base::ParseNmeaAngle(std::string_view value, std::string_view hemisphere) {
  // dddmm.mmmm: the digits before the minutes' two are degrees; the decimals' own digits only.
  size_t p = value.find('.');
  if (p == std::string_view::npos) p = value.size();
  const double degrees = p > 2 ? static_cast<double>(gnss::SentenceFields::ReadLong(value.substr(0, p - 2))) : 0.0;
  const double minutes = p >= 2 ? static_cast<double>(gnss::SentenceFields::ReadLong(value.substr(p - 2, 2)))
                                : static_cast<double>(gnss::SentenceFields::ReadLong(value.substr(0, p)));
  double fraction = 0.0;
  if (p < value.size()) {
    // The decimals are read as a whole number and scaled by their count, which keeps leading zeros
    // significant. Characters after the first non-digit are ignored.
    const std::string_view decimals = value.substr(p + 1);
    size_t count = 0;
    while (count < decimals.size() && decimals[count] >= '0' && decimals[count] <= '9') ++count;
    if (count > 0)
      fraction = gnss::SentenceFields::ReadDouble(decimals.substr(0, count)) / std::pow(10.0, static_cast<int>(count));
  }
  double result = degrees + (minutes + fraction) / 60.0;
  if (hemisphere == "S" || hemisphere == "W") result = -result;
  return result;
}

// Takes the GGA fields apart without judging the fix; each has-flag tells whether its value was
// read, so a real zero differs from a missing field.
G2Base::NmeaGga G2Base::ReadGga(const gnss::SentenceFields& f) {
  NmeaGga g;
  g.time = f.Field(2);
  // The hemisphere is required too, since without it the sign of the angle would be unknown.
  g.hasLatitude = f.Has(3) && f.Has(4);
  if (g.hasLatitude) g.latitude = ParseNmeaAngle(f.Field(3), f.Field(4));
  g.hasLongitude = f.Has(5) && f.Has(6);
  if (g.hasLongitude) g.longitude = ParseNmeaAngle(f.Field(5), f.Field(6));
  g.hasQuality = f.Int(7, g.quality) == 1;
  g.hasSatellites = f.Int(8, g.satellites) == 1;
  // Only a count of digits alone says "no satellites"; a damaged one says nothing.
  g.fromNoSatellites = g.quality == 1 && g.hasSatellites && g.satellites == 0 &&
                       f.Field(8).find_first_not_of("0123456789") == std::string_view::npos;
  g.hasHdop = f.Double(9, g.hdop) == 1;
  // GGA gives the altitude above the geoid, and the geoid separation turns it into an ellipsoidal
  // height: 545.4 + 46.9 = 592.3. Without both there is no height.
  double altitude = 0.0, separation = 0.0;
  g.hasHeight = f.Double(10, altitude) == 1 && f.Double(12, separation) == 1;
  if (g.hasHeight) g.height = altitude + separation;
  g.hasAge = f.Double(14, g.age) == 1;
  if (g.hasAge) {
    size_t used = 0;
    // The characters consumed show whether the age field really begins with a number.
    str_readDouble(f.Field(14), &used);
    g.ageIsNumber = used > 0;
  }
  g.hasStation = f.Has(15);
  return g;
}

// Reduces the antenna's height to the point below it: 592.3 with a 2.0 antenna gives 590.3.
// AntennaApplied records the subtraction, so it must not be made again later. A missing height
// becomes kNullValue, not a negative antenna height.
void G2Base::TakeGgaHeight(const NmeaGga& gga, G2DataPosition& p) const {
  const double antenna = m_Config ? m_Config->GetAntennaHeight(1) : 0.0;
  p.Height = gga.hasHeight ? gga.height - antenna : kNullValue;
  p.AntennaHeight = antenna;
  p.AntennaApplied = 1;
}

namespace {
const wchar_t* const kFixFromNoSatellitesText = L"The receiver reports a fix from no satellites: no position.";
}  // namespace

// Marks the working position as no solution, with standard deviations of 99 and no satellites
// used, and leaves the reason in the receiver status. The coordinates themselves are not touched
// here.
void G2Base::RefuseFixFromNoSatellites() {
  G2DataPosition& p = m_WorkingData.Position;
  p.SolutionType = gnss::kSolNone;
  p.SigmaNorth = p.SigmaEast = p.SigmaHeight = 99.0;
  m_WorkingData.Satellites.SatellitesUsed = 0;
  m_WorkingData.ReceiverStatus = kFixFromNoSatellitesText;
}

void G2Base::AcceptFixFromSatellites() {
  // Clears only the message set above; a status text from another source stays.
  if (m_WorkingData.ReceiverStatus == kFixFromNoSatellitesText) m_WorkingData.ReceiverStatus.Empty();
}

// For "N48d07m30.0s" the hemisphere letter is removed and the unit marks become commas, so the
// fields 48, 07 and 30.0 give 48.125. The sign is taken first, before the letter goes. Empty text
// or a missing part returns 0.0.
double G2Base::ParseGrilAngle(const CString& text) {
  if (text.IsEmpty()) return 0.0;
  const double sign = text[0] == L'S' || text[0] == L'W' ? -1.0 : 1.0;
  CString t = text;
  for (const wchar_t* c = L"NSEW"; *c; ++c) t.Remove(*c);
  for (const wchar_t* c = L"o'dms"; *c; ++c) t.Replace(*c, L',');
  double d = 0, m = 0, s = 0;
  if (!GetFieldDouble(t, 1, d) || !GetFieldDouble(t, 2, m) || !GetFieldDouble(t, 3, s)) return 0.0;
  return (s / 3600.0 + m / 60.0 + d) * sign;
}

// Reads the date as ddmmyy and the time as hhmmss, so "150624" and "123519" mean 15 June 2024,
// 12:35:19. An empty date stands for the current UTC day. Unreadable or out-of-range parts return
// -1.
int64_t G2Base::TextToFixTime(const CString& date, const CString& time) {
  auto number = [](const CString& t, int at) {
    // Short text or a non-digit gives -1, which the range tests below then refuse along with other
    // bad values.
    if (t.GetLength() < at + 2 || !iswdigit(t[at]) || !iswdigit(t[at + 1])) return -1;
    return (t[at] - L'0') * 10 + (t[at + 1] - L'0');
  };
  int year = 0, month = 0, day = 0;
  if (!date.IsEmpty()) {
    day = number(date, 0);
    month = number(date, 2);
    year = number(date, 4);
    if (day < 1 || day > 31 || month < 1 || month > 12 || year < 0) return -1;
    year += 2000;
  } else {
    int h, mi, s;
    gnss::FieldsFromUtc(gnss::UtcNow(), &year, &month, &day, &h, &mi, &s);
  }
  const int hour = number(time, 0), minute = number(time, 2), second = number(time, 4);
  // Second 60 is allowed for a leap second.
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 60) return -1;
  return gnss::UtcFromFields(year, month, day, hour, minute, second);
}
