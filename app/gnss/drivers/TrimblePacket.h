#pragma once
// The board's data-collector packets and general-output (GSOF) reports, shared by the drivers
// of receivers with this board (the receiver itself, and the host units built around it):
//  - BuildPacket lays out STX, status, type, length, data, sum, ETX (with the application-file
//    header when asked); data over 255 bytes are never built;
//  - PacketFits checks a received frame's length byte against its size, the sum is checked by
//    the base's VerifyChecksum;
//  - GsofAssembler collects a report's pages (2000 bytes at most) and hands it over at its last
//    page; a page that would overflow the buffer, or whose length byte is below 3, drops the
//    report collected so far, and collection restarts at the next first page;
//  - ApplyGsofRecords decodes the records of a report into a working record, each record only
//    when it fits its length, by the rules of the driver that asks.
// Numbers in packets are big-endian; floats and doubles IEEE 754. Nothing here is thread-aware:
// a parser's assembler belongs to its monitor thread.

#include <cstdint>
#include <functional>
#include <string>

class G2Data;

namespace gnss::board {

constexpr unsigned char kStx = 0x02;
constexpr unsigned char kEtx = 0x03;
constexpr unsigned char kAck = 0x06;
constexpr unsigned char kNak = 0x15;
constexpr int kMaxData = 255;
// The header that opens the data of an application-file packet.
constexpr unsigned char kAppHeader[7] = {0x00, 0x00, 0x00, 0x03, 0x00, 0x01, 0x00};

// The whole packet into out (at least 262 bytes); its length, or 0 when the data (with the header
// when withHeader is set) would exceed 255 bytes.
int BuildPacket(unsigned char* out, int type, const unsigned char* data, int length, bool withHeader);
std::string BuildPacket(int type, const std::string& data, bool withHeader);
// A frame that starts with STX and whose length byte matches its size (n + 6 bytes).
bool PacketFits(const unsigned char* bytes, int length);

uint16_t U16(const unsigned char* p);
uint32_t U32(const unsigned char* p);
float F32(const unsigned char* p);
double F64(const unsigned char* p);
void PutU16(unsigned char* p, unsigned v);
void PutU32(unsigned char* p, uint32_t v);
void PutF64(unsigned char* p, double v);

class GsofAssembler {
 public:
  static constexpr int kCapacity = 2000;
  // One type-64 page: the packet's data and its length byte (transmission, page, last page,
  // records). True when the page completed a report (Report/Length hold it until the next page).
  bool AddPage(const unsigned char* data, int length);
  const unsigned char* Report() const { return m_buffer; }
  int Length() const { return m_reportLength; }
  int Pending() const { return m_length; }
  // Reports dropped because a page did not fit or was too short.
  int Dropped() const { return m_dropped; }

 private:
  unsigned char m_buffer[kCapacity] = {};
  int m_length = 0;
  int m_reportLength = 0;
  bool m_discarding = false;
  int m_dropped = 0;
};

// How a driver reads the records of a report.
struct GsofRules {
  // The record types read (bit per type below 64); others are skipped.
  uint64_t records = 0;
  // Antenna height subtracted from record 2's height (vertical to the L1 phase centre).
  double antennaHeight = 0.0;
  // Record 1 without a new position: ClearSolution (else solution 2 and no satellites).
  bool clearSolutionWithoutFix = false;
  // Record 2 sets the correction age to 0 (the board's set carries none).
  bool ageWithPosition = false;
  // Record 9 writes the DOPs only while there is a solution.
  bool dopsOnlyWithSolution = false;
  // Record 2 reached: the driver publishes.
  std::function<void()> onPosition;
};
constexpr uint64_t Record(int type) { return uint64_t{1} << type; }

// Decodes a report's records in order; a record whose length runs past the report ends the
// decoding, and one shorter than its fields is skipped. The number of records read.
int ApplyGsofRecords(const unsigned char* report, int length, const GsofRules& rules, G2Data& w);

}  // namespace gnss::board
