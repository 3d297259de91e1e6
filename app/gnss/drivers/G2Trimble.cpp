/*
 * Drives a receiver by binary packets. Settings travel through SendAppRecord as small records that
 * begin with a type byte and a count of the bytes after it. Requests and output lists go through
 * SendTrimblePacket, which has BuildTrimblePacket frame the bytes and then calls SendCommand. Both
 * senders answer 0 on success, which the driver operations turn into 1. The port's read mode and
 * 0x03 terminator have to be set before replies are expected. StartLink stops output and link,
 * sets up port, radio, rover or base, and starts the output again.
 */
#include "app/gnss/drivers/G2Trimble.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/gnss/G2.h"
#include "app/gnss/drivers/GrilShared.h"
#include "platform/deviceport/GPSSerial.h"
#include "platform/system/Threads.h"

namespace board = gnss::board;

G2Trimble::G2Trimble(CGPSConfig* config, CGPSSerial* port) : G2Base(config, port) {}

G2Trimble::~G2Trimble() { StopThreads(); }

// Without a profile the mask is 10. A tolerance index outside 0 to 2 falls back to set 0, so index
// 3 reads ToleranceSVMask[0].
int G2Trimble::CurrentMask() const {
  if (!m_Profile) return 10;
  const int set = m_Profile->Tolerance >= 0 && m_Profile->Tolerance < 3 ? m_Profile->Tolerance : 0;
  return m_Profile->ToleranceSVMask[set];
}

// Uses the same fallback to set 0 as the mask. A result of -1 means that no reference is chosen,
// and StartLink then fills the id fields with ones.
int G2Trimble::CurrentReferenceId() const {
  if (!m_Profile) return -1;
  const int set = m_Profile->Tolerance >= 0 && m_Profile->Tolerance < 3 ? m_Profile->Tolerance : 0;
  return m_Profile->ToleranceReferenceID[set];
}

// Returns the packet length, or 0 when the data is too long. Empty data with a subtype other than
// 0xFF is replaced by a ten-byte output record for the connected port, which is how StopOutput
// gets its record; 0xFF therefore marks a packet that is meant to be empty.
int G2Trimble::BuildTrimblePacket(unsigned char* buffer, int type, const unsigned char* data, int length,
                                  int withHeader, int outputSubtype) {
  // Declared outside the block because data may point to it until BuildPacket has run.
  unsigned char record[10];
  if (length == 0 && outputSubtype != 0xFF) {
    const unsigned char r[10] = {0x07,
                                 0x08,
                                 0x0A,
                                 static_cast<unsigned char>(ConnectedPort.load()),
                                 0x03,
                                 0x00,
                                 static_cast<unsigned char>(outputSubtype),
                                 0x00,
                                 0x00,
                                 0x00};
    std::memcpy(record, r, sizeof r);
    data = record;
    length = 10;
  }
  if (length > board::kMaxData) return 0;
  return board::BuildPacket(buffer, type, data, length, withHeader == 1);
}

// Returns 1 without sending when the data does not fit. The length from the builder is passed on,
// as a packet may hold zero bytes and cannot be measured like a string.
int G2Trimble::SendTrimblePacket(int type, const unsigned char* data, int length, int withHeader, int outputSubtype,
                                 int waitSeconds) {
  if (length > board::kMaxData) return 1;
  unsigned char buffer[kCommandSize];
  const int n = BuildTrimblePacket(buffer, type, data, length, withHeader, outputSubtype);
  if (n == 0) return 1;
  return SendCommand(reinterpret_cast<const char*>(buffer), n, waitSeconds, 3, 1000);
}

// With reverse 1 the range is read from its end: count 4 and offset 2 copy source bytes 5, 4, 3,
// 2. With terminate 1 a zero goes to destination[count], so the destination needs count + 1 bytes.
void G2Trimble::CopyBytes(char* destination, int count, int offset, const unsigned char* source, int reverse,
                          int terminate) {
  for (int i = 0; i < count; ++i)
    destination[i] = static_cast<char>(reverse == 1 ? source[offset + count - 1 - i] : source[offset + i]);
  if (terminate == 1) destination[count] = 0;
}

// The read mode and terminator come first so that replies to the packets below are read in the
// right way. Output is stopped ahead of the query, and the result rests on the query alone.
int G2Trimble::CheckReceiver() {
  if (m_Port) {
    m_Port->SetReadMode(8);
    m_Port->SetTerminator("\x03");
  }
  StopOutput();
  return SendTrimblePacket(0x6F, nullptr, 0, 0, 0xFF, -1) == 0 ? 1 : 0;
}

// The port watch is off while the settings go out and on again at the end. Replies are not
// gathered, so the result is 1 even if a setting failed.
int G2Trimble::InitReceiver() {
  if (m_Port) {
    SetPortWatch(0, 5);
    m_Port->SetWritePause(0.0, false);
    m_Port->SetReadMode(8);
    m_Port->SetTerminator("\x03");
  }
  StopOutput();
  SetDynamics(1, 1);
  SetAntennaHeight();
  ApplyProfile();
  SetPortWatch(1, 5);
  return 1;
}

// The count byte is 12 in a record of 14 bytes. The height, a double in bytes 2 to 9, is zero, so
// the receiver applies no antenna height of its own; StartLink adds it to the base height instead.
int G2Trimble::SetAntennaHeight() {
  unsigned char r[14] = {0x08, 12};
  board::PutF64(r + 2, 0.0);
  r[10] = r[11] = r[12] = 0x00;
  r[13] = 0xFF;
  SendAppRecord(r, sizeof r);
  return 1;
}

int G2Trimble::ApplyProfile() {
  SetElevationMask(CurrentMask());
  return 1;
}

// The record holds one byte for the mask, and m_ElevationMask changes only after the record was
// sent successfully.
int G2Trimble::SetElevationMask(int mask) {
  const unsigned char r[8] = {0x01, 6, static_cast<unsigned char>(mask), 0x00, 0xFF, 0x00, 0x00, 0x00};
  if (SendAppRecord(r, sizeof r) != 0) return 0;
  m_ElevationMask = mask;
  return 1;
}

int G2Trimble::RequestHardwareInfo() {
  const int a = SendTrimblePacket(0x06, nullptr, 0, 0, 0xFF, -1);
  const int b = SendTrimblePacket(0x08, nullptr, 0, 0, 0xFF, -1);
  return a == 0 && b == 0 ? 1 : 0;
}

// Packs nine ten-byte records into one packet. Record i starts at 10 * i with its subtype in byte
// 6, so subtype 8 (i = 3) lands in data[36]. The first record, subtype 0, equals the one
// StopOutput sends, so it has to stay ahead of those that switch messages on.
int G2Trimble::StartOutput() {
  static const unsigned char kSubtypes[9] = {0, 1, 6, 8, 9, 11, 12, 14, 2};
  unsigned char data[90];
  for (int i = 0; i < 9; ++i) {
    const unsigned char r[10] = {
        0x07, 0x08, 0x0A, static_cast<unsigned char>(ConnectedPort.load()), 0x03, 0x00, kSubtypes[i], 0x00, 0x00, 0x00};
    std::memcpy(data + 10 * i, r, sizeof r);
  }
  return SendTrimblePacket(0x64, data, sizeof data, 1, 0xFF, -1) == 0 ? 1 : 0;
}

int G2Trimble::StopOutput() { return SendTrimblePacket(0x64, nullptr, 0, 1, 0, -1) == 0 ? 1 : 0; }

// The code byte runs against the argument: kinematic 1 is sent as 0x00, anything else as 0x01. The
// result is 0 on both paths and says nothing about success.
int G2Trimble::SetDynamics(int kinematic, int apply) {
  if (apply == 1) {
    const unsigned char r[3] = {0x0A, 1, static_cast<unsigned char>(kinematic == 1 ? 0x00 : 0x01)};
    SendAppRecord(r, sizeof r);
  }
  return 0;
}

int G2Trimble::PowerOff() {
  const unsigned char d = 0x00;
  return SendTrimblePacket(0x5A, &d, 1, 0, 0xFF, -1) == 0 ? 1 : 0;
}

int G2Trimble::RequestMemoryInfo() { return SendTrimblePacket(0x4A, nullptr, 0, 0, 0xFF, -1) == 0 ? 1 : 0; }

int G2Trimble::RequestFileList() {
  const unsigned char d[2] = {0x01, 0x00};
  return SendTrimblePacket(0x9C, d, 2, 0, 0xFF, -1) == 0 ? 1 : 0;
}

int G2Trimble::QueryLogFile(char* buffer, int size) { return gril::QueryLogFromFileList(*this, buffer, size); }

int G2Trimble::StartLogging(const char* file, int rateMs) {
  (void)file;  // the receiver names its files
  unsigned char d[33] = {0x06, 0x01, 0x00, 0x00};
  d[4] = static_cast<unsigned char>(CurrentMask());
  // The rate goes out in 16 bits, high byte first: 1000 ms is 0x03E8, sent as 0x03 and 0xE8. A
  // value above 65535 would lose its upper bits.
  d[5] = static_cast<unsigned char>((rateMs >> 8) & 0xFF);
  d[6] = static_cast<unsigned char>(rateMs & 0xFF);
  // bytes 7 to 22 stay zero
  d[23] = 0x01;
  d[24] = 0x00;
  // Bytes 25 to 32 are blanks and fill the packet to its 33 bytes.
  std::memset(d + 25, ' ', 8);
  const int status = SendTrimblePacket(0x4C, d, sizeof d, 0, 0xFF, -1);
  PortPause(m_settleMs);
  return status == 0 ? 1 : 0;
}

int G2Trimble::StopLogging() {
  const unsigned char d = 0x00;
  return SendTrimblePacket(0x4D, &d, 1, 0, 0xFF, -1) == 0 ? 1 : 0;
}

namespace {
// A user's text for a fixed field: control characters dropped.
std::string FieldText(const char* text) {
  std::string out;
  // A null pointer reads as an empty text. The cast keeps bytes from 0x80 up, which a signed char
  // would make negative and so drop.
  for (const char* p = text ? text : ""; *p; ++p)
    if (static_cast<unsigned char>(*p) >= 0x20 && *p != 0x7F) out += *p;
  return out;
}
}  // namespace

// Handles kind 1 alone. The first text fills bytes 0 to 54, cut or padded with blanks, and its
// first eight characters are repeated in bytes 59 to 66 after the V. The second text takes bytes
// 67 to 86. None of the fields has a closing zero.
int G2Trimble::AnnotateLog(int kind, const char* text1, const char* text2) {
  if (kind != 1) return 0;
  const std::string a = FieldText(text1), b = FieldText(text2);
  const int s1 = SendTrimblePacket(0x01, nullptr, 0, 0, 0xFF, -1);
  unsigned char d[87];
  std::memset(d, ' ', 55);
  std::memcpy(d, a.data(), std::min<size_t>(a.size(), 55));
  d[55] = d[56] = d[57] = 0x00;
  d[58] = 'V';
  std::memset(d + 59, ' ', 8);
  std::memcpy(d + 59, a.data(), std::min<size_t>(a.size(), 8));
  std::memset(d + 67, 0x00, 20);
  // The second text is set to the right over zeros: a text of three characters goes to bytes 84 to
  // 86. Beyond 20 characters the rest is cut off.
  const size_t n2 = std::min<size_t>(b.size(), 20);
  std::memcpy(d + 87 - n2, b.data(), n2);
  const int s2 = SendTrimblePacket(0x03, d, sizeof d, 0, 0xFF, -1);
  SetDynamics(1, 1);
  return s1 == 0 && s2 == 0 ? 1 : 0;
}

namespace {
// A receiver file name for the delete packet: 12 characters, none a control character or a
// path separator.
bool IsFileName(const std::string& name) {
  if (name.size() != 12) return false;
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') return false;
  return true;
}
}  // namespace

// An asterisk deletes the files of the latest list already received, without asking for a new one.
// A name that fails the check, or a packet that fails, counts as a failure and the loop goes on;
// an empty list gives 1.
int G2Trimble::DeleteFile(const char* file) {
  if (!file) return 0;
  if (std::strcmp(file, "*") == 0) {
    G2Data d;
    GetLatestData(d);
    int failures = 0;
    for (int i = 0; i < d.Files.GetCount(); ++i) {
      // A longer name is cut to 63 characters and still fails the 12-character check. The packet
      // takes exactly 12 bytes, without the closing zero.
      char name[64];
      std::snprintf(name, sizeof name, "%ls", d.Files.GetAt(i)->Name.GetString());
      if (!IsFileName(name)) {
        ++failures;
        continue;
      }
      failures += SendTrimblePacket(0xA0, reinterpret_cast<const unsigned char*>(name), 12, 0, 0xFF, -1) != 0;
    }
    return failures == 0 ? 1 : 0;
  }
  if (!IsFileName(file)) {
    m_LastError = L"The file name is not a receiver file name; nothing was deleted.";
    return 0;
  }
  return SendTrimblePacket(0xA0, reinterpret_cast<const unsigned char*>(file), 12, 0, 0xFF, -1) == 0 ? 1 : 0;
}

// Sends both the RTCM and the CMR record for the correction port, since it does not track which
// one was on. The second goes out even if the first fails.
int G2Trimble::StopLink() {
  const int port = m_Profile ? m_Profile->CorrectionPort : 0;
  const unsigned char rtcm[10] = {0x07, 0x08, 0x03, static_cast<unsigned char>(port), 0, 0, 0x03, 0, 0, 0};
  const unsigned char cmr[10] = {0x07, 0x08, 0x02, static_cast<unsigned char>(port), 0, 0, 0, 0, 0, 0};
  const int a = SendAppRecord(rtcm, sizeof rtcm);
  const int b = SendAppRecord(cmr, sizeof cmr);
  m_LinkActive = 0;
  return a == 0 && b == 0 ? 1 : 0;
}

namespace {
// Gives the code byte for the serial record, so 38400 becomes 5 and 115200 becomes 7.
int BaudCode(int baud) {
  switch (baud) {
    case 2400: return 1;
    case 4800: return 2;
    case 19200: return 4;
    case 38400: return 5;
    case 57600: return 6;
    case 115200: return 7;
    default: return 0;
  }
}
}  // namespace

// Failures are counted instead of ending the method, so that output and port watch come back after
// a failed step. StopLink clears m_LinkActive on the way, and the end sets it again. Without a
// profile nothing is sent.
int G2Trimble::StartLink(int kind, void* link, double latitude, double longitude, double height, int stationId) {
  (void)link;
  if (!m_Profile) return 0;
  const structProfileG2& p = *m_Profile;
  int failures = 0;
  SetPortWatch(0, 5);
  failures += StopOutput() != 1;
  failures += StopLink() != 1;
  if (p.CorrectionMode != 1) {
    const unsigned char serial[8] = {0x02,
                                     6,
                                     static_cast<unsigned char>(p.CorrectionPort),
                                     static_cast<unsigned char>(BaudCode(p.CorrectionBaud)),
                                     static_cast<unsigned char>(p.CorrectionParity),
                                     static_cast<unsigned char>(p.CorrectionFlow == 2 ? 1 : 0),
                                     0x00,
                                     0x72};
    failures += SendAppRecord(serial, sizeof serial) != 0;
    if (p.CorrectionMode == 4 && p.RadioModel == 1024) {
      // Correction port 1 gives 130 and connected port 0 gives 129. The channel packet has to stay
      // between this route and the second 0x84 packet.
      const unsigned char route[2] = {static_cast<unsigned char>((p.CorrectionPort + 129) & 0xFF),
                                      static_cast<unsigned char>((ConnectedPort.load() + 129) & 0xFF)};
      const unsigned char channel[2] = {0x0E, static_cast<unsigned char>(p.RadioChannel)};
      const unsigned char back[2] = {0x04, 0x04};
      failures += SendTrimblePacket(0x84, route, 2, 0, 0xFF, -1) != 0;
      failures += SendTrimblePacket(0x77, channel, 2, 0, 0xFF, -1) != 0;
      failures += SendTrimblePacket(0x84, back, 2, 0, 0xFF, -1) != 0;
    }
    if (kind == 1) {
      const int id = CurrentReferenceId();
      unsigned char r10[8] = {0x10, 6};
      board::PutU32(r10 + 2, 100000);
      // An id of -1 becomes 0xFFFF here and 0xFF in the next record. Id 300 is sent whole as
      // 0x012C here, but as its low byte 0x2C there.
      board::PutU16(r10 + 6, id == -1 ? 0xFFFF : static_cast<unsigned>(id & 0xFFFF));
      const unsigned char r19[5] = {0x19, 3, static_cast<unsigned char>(id == -1 ? 0xFF : id & 0xFF), 0, 0};
      failures += SendAppRecord(r10, sizeof r10) != 0;
      failures += SendAppRecord(r19, sizeof r19) != 0;
    } else if (kind == 2) {
      // The count byte 37 and the two leading bytes make up the 39 of the record. Station 300
      // appears three times: as the text 300 from byte 4, as 0x012C in bytes 36 and 37, and as
      // 0x2C in byte 38.
      unsigned char r3[39] = {0x03, 37, 0x00, 0x00};
      char name[16];
      std::snprintf(name, sizeof name, "%d", stationId);
      std::memcpy(r3 + 4, name, std::min<size_t>(std::strlen(name), 8));  // zero-padded
      const double l1 = m_Config ? m_Config->GetAntennaHeight(1) : 0.0;
      // Angles go out in radians, so 45 degrees becomes about 0.7854.
      board::PutF64(r3 + 12, latitude * M_PI / 180.0);
      board::PutF64(r3 + 20, longitude * M_PI / 180.0);
      board::PutF64(r3 + 28, height + l1);
      board::PutU16(r3 + 36, static_cast<unsigned>(stationId) & 0xFFFF);
      r3[38] = static_cast<unsigned char>(stationId & 0xFF);
      failures += SendAppRecord(r3, sizeof r3) != 0;
      // Gives the receiver time to take in the base position before its correction output is
      // switched on.
      PortPause(m_settleMs);
      unsigned char r7[10] = {0x07, 8};
      const unsigned char port = static_cast<unsigned char>(p.CorrectionPort);
      bool known = true;
      if (p.CorrectionMsg == 1) {
        // RTCM choices 1, 2 and 4 map to codes 1, 2 and 3, and 0x10 is added, so choice 4 is sent
        // as 0x13. Code 0 marks an unlisted choice, which is not sent.
        const int code = p.CorrectionMsgRTCM == 1 ? 1 : p.CorrectionMsgRTCM == 2 ? 2 : p.CorrectionMsgRTCM == 4 ? 3 : 0;
        const unsigned char r[8] = {0x03, port, 0x03, 0x00, static_cast<unsigned char>(code + 0x10), 0, 0, 0};
        known = code != 0;
        std::memcpy(r7 + 2, r, 8);
      } else if (p.CorrectionMsg == 4) {
        // Correction kinds 4 and 8 share the record type and differ only in the fifth byte, 0x02
        // here and 0x00 below.
        const unsigned char r[8] = {0x02, port, 0x03, 0x00, 0x02, 0, 0, 0};
        std::memcpy(r7 + 2, r, 8);
      } else if (p.CorrectionMsg == 8) {
        const unsigned char r[8] = {0x02, port, 0x03, 0x00, 0x00, 0, 0, 0};
        std::memcpy(r7 + 2, r, 8);
      } else {
        known = false;
      }
      // A message kind without an output record of its own: the base sends nothing and fails.
      if (known) failures += SendAppRecord(r7, sizeof r7) != 0;
      else ++failures;
    }
  }
  PortPause(m_settleMs);
  failures += StartOutput() != 1;
  SetPortWatch(1, 5);
  m_LinkActive = 1;
  return failures == 0 ? 1 : 0;
}

void RegisterG2Trimble() {
  G2::RegisterDriver("G2Trimble",
                     [](CGPSConfig* config, CGPSSerial* port) -> G2Base* { return new G2Trimble(config, port); });
}
