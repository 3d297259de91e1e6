// The replies of the data-collector packet receivers: one-byte acknowledgements, query answers
// and the paged GSOF reports.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/gnss/drivers/G2Trimble.h"
#include "app/shell/SurveyUtility.h"

namespace board = gnss::board;

namespace {
// A number written as text in a fixed field.
double FieldNumber(const unsigned char* data, int offset, int count) {
  // Callers ask for at most 7 characters, so the copy and its terminator fit; atof reads text
  // without a leading number as 0.
  char text[32];
  G2Trimble::CopyBytes(text, count, offset, data, 0, 1);
  return std::atof(text);
}
}  // namespace

int G2Trimble::ParseData(const char* bytes, int length) {
  if (!bytes || length <= 0) return 0;
  const auto* b = reinterpret_cast<const unsigned char*>(bytes);
  // Without STX only the first byte counts: ACK sets status 0, and anything else, NAK included,
  // counts as a refusal.
  if (b[0] != board::kStx) {
    m_WorkingData.Correction.Age = 99.0;
    m_ReplyStatus = b[0] == board::kAck ? 0 : 1;
    return 1;
  }
  if (!board::PacketFits(b, length) || !VerifyChecksum(bytes, length)) {
    ++m_ChecksumFailures;
    return 0;
  }
  // Age works as a flag here: 0.0 when bit 0x40 of the status byte is set, otherwise 99.0.
  m_WorkingData.Correction.Age = (b[1] & 0x40) ? 0.0 : 99.0;
  return ParsePacket(b, length);
}

// Dispatches on the type byte b[2], with b[3] data bytes starting at b + 4. Each length test
// covers the last byte its case reads; a shorter packet breaks out to the shared end and counts as
// refused, like an unknown type.
int G2Trimble::ParsePacket(const unsigned char* b, int length) {
  (void)length;
  G2Data& w = m_WorkingData;
  const int n = b[3];
  const unsigned char* d = b + 4;
  char text[300];
  switch (b[2]) {
    case 0x07:
      if (n < 31) break;
      CopyBytes(text, 8, 0, d, 0, 1);
      w.Hardware.InfoText[0] = CSurveyUtility::AnsiToCString(text);
      CopyBytes(text, 8, 8, d, 0, 1);
      w.Hardware.InfoText[1] = CSurveyUtility::AnsiToCString(text);
      // Three five-character fields at 16, 21 and 26 end at byte 31, hence the test above; "00482"
      // shows as 4.82.
      for (int i = 0; i < 3; ++i) w.Hardware.InfoText[2 + i].Format(L"%.2f", FieldNumber(d, 16 + 5 * i, 5) * 0.01);
      PublishData(0, 1);
      return 1;
    case 0x09:
      if (n < 10) break;
      w.Satellites.SatellitesUsed = static_cast<int>(FieldNumber(d, 2, 2));
      w.Hardware.PowerText[0].Format(L"%.0f%%", FieldNumber(d, 7, 3));
      PublishData(0, 1);
      return 1;
    case 0x15:
      if (n < 11) break;
      w.Position.Time = GpsTimeToTime(static_cast<int>(FieldNumber(d, 7, 4)), static_cast<int>(FieldNumber(d, 0, 7)));
      PublishData(0, 1);
      return 1;
    case 0x31: {
      if (n < 29) break;
      const double l1 = m_Config ? m_Config->GetAntennaHeight(1) : 0.0;
      w.Position.Latitude = board::F64(d + 5);
      w.Position.Longitude = board::F64(d + 13);
      // The stored height has the antenna height already taken off, 102.0 with a 2.0 antenna
      // giving 100.0, and AntennaApplied records that.
      w.Position.Height = board::F64(d + 21) - l1;
      w.Position.AntennaHeight = l1;
      w.Position.AntennaApplied = 1;
      PublishData(1, 1);
      return 1;
    }
    case 0x40: {
      // Nothing is applied until AddPage returns true. Either way the case returns 0 and leaves
      // m_ReplyStatus alone, so streamed reports do not settle a pending command.
      if (m_Gsof.AddPage(d, n)) {
        board::GsofRules rules;
        rules.records = board::Record(1) | board::Record(2) | board::Record(6) | board::Record(8) | board::Record(9) |
                        board::Record(11) | board::Record(12) | board::Record(14);
        rules.antennaHeight = m_Config ? m_Config->GetAntennaHeight(1) : 0.0;
        rules.onPosition = [this] { PublishData(1, 1); };
        board::ApplyGsofRecords(m_Gsof.Report(), m_Gsof.Length(), rules, w);
      }
      return 0;
    }
    case 0x4B: {
      if (n < 32) break;
      w.Files.MemoryTotal = board::U16(d + 29);
      // d[31] is the percentage in use: 25 with a total of 200 leaves 150 free.
      w.Files.MemoryFree = static_cast<int>((1.0 - d[31] * 0.01) * w.Files.MemoryTotal);
      PublishData(0, 1);
      return 1;
    }
    case 0x6E: {
      CopyBytes(text, n, 0, d, 0, 1);
      int port = 0;
      if (GetFieldInt(CSurveyUtility::AnsiToCString(text), 4, port)) {
        // Only a readable field 4 replaces the port; otherwise the earlier number stays and the
        // status is 1.
        ConnectedPort = port;
        m_ReplyStatus = 0;
      } else {
        m_ReplyStatus = 1;
      }
      return 1;
    }
    case 0x77: m_ReplyStatus = 0; return 1;
    case 0x9D: return ParseFilePage(d, n);
    default: break;
  }
  m_ReplyStatus = 1;
  return 0;
}

int G2Trimble::ParseFilePage(const unsigned char* d, int n) {
  if (n < 1) {
    m_ReplyStatus = 1;
    return 0;
  }
  G2Data& w = m_WorkingData;
  const int page = d[0];
  // Entries of 31 bytes follow the page byte: n = 63 gives 2, and a trailing partial entry is
  // ignored.
  const int entries = (n - 1) / 31;
  // A listing over several pages adds up: the list is emptied at its first page only.
  if (page == 0x80 || (entries > 0 && !m_fileListOpen)) {
    // The memory figures come from packet 0x4B, so they are carried over into the emptied list.
    G2DataFileList list;
    list.MemoryTotal = w.Files.MemoryTotal;
    list.MemoryFree = w.Files.MemoryFree;
    w.Files = list;
  }
  // Updated after the test above, which needs the state the previous page left.
  m_fileListOpen = (page & 0x80) != 0;
  for (int i = 0; i < entries; ++i) {
    const unsigned char* e = d + 1 + 31 * i;
    char name[13];
    CopyBytes(name, 12, 1, e, 0, 1);
    // Indexes 9 and 11 are the first and third extension letters of an 8.3 name, so "ABCDEFGH.DAT"
    // is skipped.
    if (name[9] == 'D' || name[11] == 'D') continue;
    G2DataFile f;
    f.Name = CSurveyUtility::AnsiToCString(name);
    f.Current = e[0] == 1 ? 1 : 0;
    f.SizeKB = static_cast<int>(board::U32(e + 15) / 1000);
    f.Time = GpsTimeToTime(0, static_cast<int>(board::U32(e + 19)));
    w.Files.Add(f);
  }
  // Bit 0x80 announces another page; the list is published only with the page that lacks it.
  if (page & 0x80) return 0;
  PublishData(0, 1);
  return 1;
}
