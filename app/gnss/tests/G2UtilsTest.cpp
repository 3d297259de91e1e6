// The framing and time utilities of the driver base.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/gnss/G2Base.h"
#include "app/gnss/GnssTime.h"
#include "app/gnss/SentenceFields.h"
#include "testing/gnss/NmeaText.h"

namespace {

using tw::testing::Nmea;

// An answer of 1 means either that the checksum matched or that the text was not taken for a
// checked frame, so callers cannot tell the two apart. An answer of 0 means a recognised frame
// whose sum or checksum digits are wrong.
TEST(G2Utils, ChecksumsOfTheFourFramings) {
  // A NovAtel ASCII log with its documented CRC (OEM4 manual's VERSION example shape).
  std::string crcBody = "VERSIONA,COM1,0,71.5,FINESTEERING,1362,340308.478,00000008,3681,2291;1,GPSCARD";
  // The CRC is computed by the reflected algorithm; build the frame with it.
  uint32_t crc = 0;
  // Bitwise CRC-32 that starts from 0 and has no final inversion. The common zlib variant starts
  // from all ones and inverts the result, so it cannot replace this loop.
  for (unsigned char c : crcBody) {
    uint32_t x = (crc ^ c) & 0xFF;
    for (int k = 0; k < 8; ++k) x = (x & 1) ? (x >> 1) ^ 0xEDB88320u : x >> 1;
    crc = (crc >> 8) ^ x;
  }
  char crcText[16];
  std::snprintf(crcText, sizeof crcText, "%08x", crc);
  const std::string crcGood = "#" + crcBody + "*" + crcText;
  std::string crcBad = crcGood;
  // Index 5 is the "I" of VERSIONA, inside the summed body, so the eight checksum digits stay well
  // formed and only the comparison can fail.
  crcBad[5] = 'X';
  // An STX/ETX packet: the sum byte of the body.
  std::string packet =
      "\x02"
      "ABC";
  // The sum leaves out the STX: 0x41 + 0x42 + 0x43 = 0xC6. The literal above is split because
  // "\x02ABC" would be read as one long hex escape.
  packet += static_cast<char>(('A' + 'B' + 'C') & 0xFF);
  packet += "\x03";
  std::string badPacket = packet;
  badPacket[1] = 'Z';
  // A packet whose sum is right goes on to the text checks: with its sum byte and ETX this
  // body reads as a rotate-XOR text whose checksum digits are not hexadecimal.
  std::string nmeaLike = std::string("\x02") + "ABCD,EFGH@";
  unsigned sum = 0;
  // Starts at 1 to skip the STX. The body adds up to 656, so the sum byte is 0x90, and the two
  // bytes after "@" are 0x90 and 0x03.
  for (size_t i = 1; i < nmeaLike.size(); ++i) sum += static_cast<unsigned char>(nmeaLike[i]);
  nmeaLike += static_cast<char>(sum & 0xFF);
  nmeaLike += "\x03";
  struct Case {
    std::string text;
    int expected;
  } cases[] = {
      {Nmea("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"), 1},
      {"$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*48", 0},
      {"$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*ZZ", 0},
      {Nmea("GPGGA,1,2,3", true), 1},  // still carrying CR LF: not recognised
      {"$GPGGA*00", 1},                // nine characters are never checked
      {crcGood, 1},
      {crcBad, 0},
      {packet, 1},
      {badPacket, 0},
      {nmeaLike, 0},  // the sum is right, the text inside is not
      {"plain reply text", 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(G2Base::VerifyChecksum(c.text.data(), static_cast<int>(c.text.size())), c.expected) << c.text;
  // The rotate-XOR framing: the checksum follows "@".
  std::string body = "PASHR,POS,1@";
  unsigned a = 0;
  // Each step rotates the 8-bit value left by two, then XORs the next character, with the "@"
  // included. After "P" the value is 0x50; rotated it is 0x41, and XOR "A" makes it 0.
  for (unsigned char c : body) a = (((a << 2) | (a >> 6)) & 0xFF) ^ c;
  // One more rotation follows the last character; without it the digits would not match.
  a = ((a << 2) | (a >> 6)) & 0xFF;
  char hex[4];
  std::snprintf(hex, sizeof hex, "%02X", a);
  const std::string rot = body + hex;
  EXPECT_EQ(G2Base::VerifyChecksum(rot.data(), static_cast<int>(rot.size())), 1);
  const std::string rotBad = body + "00";
  // If the computed checksum happened to be 0, the digits "00" would be correct, so the
  // expectation follows the value of a.
  EXPECT_EQ(G2Base::VerifyChecksum(rotBad.data(), static_cast<int>(rotBad.size())), a == 0 ? 1 : 0);
}

// RFC 4648 section 10.
TEST(G2Utils, Base64OfTheStandardsVectors) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"", ""},
               {"f", "Zg=="},
               {"fo", "Zm8="},
               {"foo", "Zm9v"},
               {"foob", "Zm9vYg=="},
               {"fooba", "Zm9vYmE="},
               {"foobar", "Zm9vYmFy"},
               {"\xff\xfe\x80", "//6A"}};
  // The last vector has bytes above 0x7F, which would encode wrongly if they were sign-extended as
  // plain char.
  for (const auto& c : cases) {
    char out[32];
    EXPECT_EQ(G2Base::Base64Encode(c.in, out, sizeof out), 1);
    EXPECT_STREQ(out, c.out) << c.in;
  }
  // Four characters fit but their terminator does not: the call must fail and leave an empty
  // string, not a cut encoding.
  char small[4];
  EXPECT_EQ(G2Base::Base64Encode("foo", small, sizeof small), 0);  // needs 5 bytes
  EXPECT_STREQ(small, "");
}

TEST(G2Utils, FieldsOfRepliesAndSentences) {
  const CString gga = L"$GPGGA,123519,4807.038,N,,E*47";
  CString f;
  // The "*" separates fields just as a comma does, and the empty fifth field counts, which makes
  // seven. Field numbers start at 1.
  EXPECT_EQ(G2Base::CountFields(gga), 7);
  EXPECT_EQ(G2Base::GetField(gga, 1, f), 1);
  EXPECT_EQ(f, L"$GPGGA");
  EXPECT_EQ(G2Base::GetField(gga, 7, f), 1);
  EXPECT_EQ(f, L"47");
  // A marker value: a failed read must leave the caller's string as it was.
  f = L"kept";
  EXPECT_EQ(G2Base::GetField(gga, 5, f), 0);  // empty
  EXPECT_EQ(G2Base::GetField(gga, 0, f), 0);
  EXPECT_EQ(G2Base::GetField(gga, 8, f), 0);
  EXPECT_EQ(f, L"kept");
  // Commas inside braces or quotes do not separate fields, so this line has three.
  const CString gril = L"RE{1,2,3},\"a,b\",x{4,5}";
  EXPECT_EQ(G2Base::CountFields(gril), 3);
  G2Base::GetField(gril, 1, f);
  EXPECT_EQ(f, L"RE{1,2,3}");
  G2Base::GetField(gril, 2, f);
  EXPECT_EQ(f, L"\"a,b\"");
  G2Base::GetField(gril, 3, f);
  EXPECT_EQ(f, L"x{4,5}");
  // Braces that enclose the whole field are removed, while the prefixed "RE{1,2,3}" above keeps
  // them.
  G2Base::GetField(L"{1,2},z", 1, f);
  EXPECT_EQ(f, L"1,2");
  EXPECT_EQ(G2Base::GetField(L"a,b,", 3, f), 0);
  EXPECT_EQ(G2Base::GetField(L",b", 1, f), 0);
  EXPECT_EQ(G2Base::CountFields(L""), 0);
  int i = 0;
  double d = 0;
  // Reading stops at the first character that cannot belong to the number, so the trailing letters
  // do no harm.
  EXPECT_EQ(G2Base::GetFieldInt(L"x,-42abc", 2, i), 1);
  EXPECT_EQ(i, -42);
  EXPECT_EQ(G2Base::GetFieldDouble(L"x,1.5e2", 2, d), 1);
  EXPECT_EQ(d, 150.0);
  // The 8-bit field fits the caller's buffer.
  char small[4];
  // Three characters and the terminator fill the four bytes; a longer field is cut and the call
  // still succeeds.
  EXPECT_EQ(G2Base::GetFieldAnsi(L"x,MOUNTPOINT", 2, small, sizeof small), 1);
  EXPECT_STREQ(small, "MOU");
}

// The one-pass split gives every field, text and number, as the field functions give it from
// the widened line, including the lines a receiver should not send.
TEST(G2Utils, TheOnePassSplitReadsEveryFieldAsTheFieldFunctions) {
  const std::string lines[] = {
      "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47",
      "RE{1,2,3},\"a,b\",x{4,5},{7.5},{},{{1,2},3}",
      ",lead,,trail,",
      "x, 12,+5,-7,-0x1A,0x1p4,1e400,1e-400,99999999999999999999,-99999999999999999999,12abc,.5,5.,nan,inf,--3",
      "x,\xB012,1\xB0,\xA0 4,\t9;a*b",
      "\"open,quote",
      "}},{,;",
      "",
  };
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    CString wide;
    // Going through unsigned char makes byte 0xB0 the character U+00B0; a signed char would widen
    // to a negative value.
    for (unsigned char c : line) wide += static_cast<wchar_t>(c);
    gnss::SentenceFields fields;
    fields.Split(line.c_str(), static_cast<int>(line.size()));
    EXPECT_EQ(fields.Count(), G2Base::CountFields(wide));
    // Runs from 0 to one past the count, so both out-of-range numbers are compared as well.
    for (int i = 0; i <= fields.Count() + 1; ++i) {
      CString want, got = L"kept";
      const int found = G2Base::GetField(wide, i, want);
      EXPECT_EQ(fields.Text(i, got), found) << i;
      if (found) EXPECT_EQ(got, want) << i;
      double wantD = 0, gotD = 0;
      EXPECT_EQ(fields.Double(i, gotD), G2Base::GetFieldDouble(wide, i, wantD)) << i;
      // Compares the bits, since a NaN never equals itself and 0.0 equals -0.0. Both values start
      // at 0, so a read that fails in both must leave both untouched.
      EXPECT_EQ(std::memcmp(&gotD, &wantD, sizeof gotD), 0) << i << " " << gotD << " " << wantD;
      int wantI = 0, gotI = 0;
      EXPECT_EQ(fields.Int(i, gotI), G2Base::GetFieldInt(wide, i, wantI)) << i;
      EXPECT_EQ(gotI, wantI) << i;
    }
  }
}

TEST(G2Utils, AnglesAndTimes) {
  // The last two digits before the point begin the minutes: 4916.45 is 49 degrees and 16.45
  // minutes, about 49.27417.
  EXPECT_NEAR(G2Base::ParseNmeaAngle(L"4916.45", L"N"), 49.0 + 16.45 / 60.0, 1e-12);
  EXPECT_NEAR(G2Base::ParseNmeaAngle(L"4916.45", L"S"), -(49.0 + 16.45 / 60.0), 1e-12);
  EXPECT_NEAR(G2Base::ParseNmeaAngle(L"12311.12", L"W"), -123.185333333333, 1e-9);
  EXPECT_NEAR(G2Base::ParseNmeaAngle(L"4134.49821229", L"N"), 41.574970204833, 1e-11);
  EXPECT_NEAR(G2Base::ParseGrilAngle(L"S33d52m10.123456s"), -33.86947874, 1e-8);
  // An angle without its seconds gives 0.0, not the part that could be read.
  EXPECT_EQ(G2Base::ParseGrilAngle(L"N33d52m"), 0.0);
  EXPECT_EQ(G2Base::GpsTimeToTime(0, 0), gnss::UtcFromFields(1980, 1, 6, 0, 0, 0));
  EXPECT_EQ(G2Base::GpsTimeToTime(1, 0) - G2Base::GpsTimeToTime(0, 0), 604800);
  // Week 2300 (2024) is 18 leap seconds behind; weeks beyond 32-bit seconds stay exact.
  EXPECT_EQ(G2Base::GpsTimeToTime(2300, 18), gnss::kGpsEpoch + 2300LL * 604800);
  // 4000 weeks are 2,419,200,000 seconds, more than a signed 32-bit integer holds.
  EXPECT_EQ(G2Base::GpsTimeToTime(4000, 0), gnss::kGpsEpoch + 4000LL * 604800 - 18);
  // The date is day, month, year: 050324 is 5 March 2024.
  EXPECT_EQ(G2Base::TextToFixTime(L"050324", L"123456.00"), gnss::UtcFromFields(2024, 3, 5, 12, 34, 56));
  int y, mo, d, h, mi, s;
  gnss::FieldsFromUtc(G2Base::TextToFixTime(L"", L"123456.00"), &y, &mo, &d, &h, &mi, &s);
  // Without a date text only the time of day is determined by the input, so nothing else is
  // checked.
  EXPECT_EQ(h * 10000 + mi * 100 + s, 123456);
  EXPECT_EQ(G2Base::TextToFixTime(L"", L"256000"), -1);
}

TEST(G2Utils, BytesAndMountPoints) {
  unsigned char b[16] = {};
  // The highest byte goes to offset 2 and the lowest to offset 9, leaving bytes 0 and 1 for the
  // 16-bit write below.
  G2Base::WriteU64BE(b, 2, 0x0102030405060708ull);
  EXPECT_EQ(b[2], 1);
  EXPECT_EQ(b[9], 8);
  EXPECT_EQ(G2Base::ReadU64BE(b, 2), 0x0102030405060708ull);
  G2Base::WriteU16BE(b, 0, 0xABCD);
  EXPECT_EQ(G2Base::ReadU8(b, 0), 0xAB);
  unsigned char out[4];
  // Four bytes do not fit a four-byte buffer because a closing zero is added; three do, with the
  // zero in out[3].
  EXPECT_EQ(G2Base::ExtractBytes(b, out, 4, 2, 4), 0);
  EXPECT_EQ(G2Base::ExtractBytes(b, out, 4, 2, 3), 1);
  EXPECT_EQ(out[3], 0);
  struct Case {
    const char* name;
    bool valid;
  } cases[] = {{"VRS_RTCM3", true}, {"MP-1.x", true}, {"", false},      {"A B", false},     {"a;b", false},
               {"a,b", false},      {"a\"b", false},  {"a{b", false},   {"a*b", false},     {"a$b", false},
               {"a%b", false},      {"a\\b", false},  {"a\x7f", false}, {"\xc3\xa4", false}};
  for (const auto& c : cases) EXPECT_EQ(G2Base::IsValidMountpoint(c.name), c.valid) << c.name;
  // The longest accepted name has 64 characters; one more is refused.
  EXPECT_TRUE(G2Base::IsValidMountpoint(std::string(64, 'M').c_str()));
  EXPECT_FALSE(G2Base::IsValidMountpoint(std::string(65, 'M').c_str()));
}

}  // namespace
