// The replies of the host units' board and of the V30 unit, and the board's paged GSOF reports.
#include <cstdio>
#include <cstring>

#include "app/gnss/drivers/G2TBD900.h"
#include "app/shell/SurveyUtility.h"

namespace board = gnss::board;

// A frame starts with STX and carries its type in b[2], its data length in b[3] and the data from
// b[4]. Any other first byte is read as a one-byte verdict: ACK sets m_ReplyStatus to 0,
// everything else to 1. Posted record edits are applied first, even when the call brings no bytes.
int G2TBD900::ParseData(const char* bytes, int length) {
  if (m_edits.Apply(m_WorkingData)) PublishData(0, 0);
  if (!bytes || length <= 0) return 0;
  const auto* b = reinterpret_cast<const unsigned char*>(bytes);
  if (m_v30Framing.load()) return ParseV30Reply(b, length);
  if (b[0] != board::kStx) {
    m_ReplyStatus = b[0] == board::kAck ? 0 : 1;
    return 1;
  }
  // PacketFits has to come first, because b[3] and the data bytes are read on the strength of it.
  if (!board::PacketFits(b, length) || !VerifyChecksum(bytes, length)) {
    ++m_ChecksumFailures;
    return 0;
  }
  const int n = b[3];
  switch (b[2]) {
    case 7: PublishData(0, 1); return 1;
    case 75:
      // The port number is the seventh data byte (b[10]), so shorter data are refused. It counts
      // from one: a reported 1 is stored as index 0.
      if (n < 7) return 0;
      m_PortIndex = b[10] - 1;
      PublishData(0, 1);
      return 1;
    case 64:
      if (m_Gsof.AddPage(b + 4, n)) {
        board::GsofRules rules;
        rules.records = board::Record(1) | board::Record(2) | board::Record(6) | board::Record(8) | board::Record(9) |
                        board::Record(11) | board::Record(12) | board::Record(34) | board::Record(35);
        rules.antennaHeight = m_Config ? m_Config->GetAntennaHeight(1) : 0.0;
        rules.clearSolutionWithoutFix = true;
        rules.ageWithPosition = true;
        rules.dopsOnlyWithSolution = true;
        rules.onPosition = [this] { PublishData(1, 1); };
        board::ApplyGsofRecords(m_Gsof.Report(), m_Gsof.Length(), rules, m_WorkingData);
      }
      // A report page returns 0 even after it has updated the record, unlike the answers of types
      // 7 and 75.
      return 0;
    default: return 0;
  }
}

// The check byte is the XOR of b[2] up to b[length - 4] and stands at b[length - 3]. A mismatch
// counts as a refusal and returns 1, whereas ParseData drops a bad board packet with 0.
int G2TBD900::ParseV30Reply(const unsigned char* b, int length) {
  if (length < 5) return 0;
  unsigned char x = 0;
  for (int i = 2; i <= length - 4; ++i) x ^= b[i];
  if (x != b[length - 3]) {
    ++m_ChecksumFailures;
    m_ReplyStatus = 1;
    return 1;
  }
  if (b[0] != '$' || b[1] != '$') return 0;
  if (b[2] == 'V' && b[3] == 'C') {
    // b[4] tells the forms apart: 0 is an acceptance, 1 to 43 a refusal, and from 44 on a status
    // report follows. At the minimum length of 52 the last checked byte is b[48], the last field
    // read below.
    if (b[4] == 0) return m_ReplyStatus = 0, 1;
    if (b[4] < 44) return m_ReplyStatus = 1, 1;
    if (length < 52) return 0;  // a status report shorter than its fields
    V30Status s;
    std::memcpy(s.SerialText, b + 7, 7);
    s.SerialText[7] = 0;
    // The year comes as two bytes, century and year: 20 and 24 give 2024.
    s.Year = b[14] * 100 + b[15];
    s.Month = b[16];
    s.Day = b[17];
    s.Version2 = b[19];
    s.Version1 = b[20];
    s.Mode = b[29];
    s.Link = b[30];
    s.Channel = b[32];
    s.BatteryVolts = b[33];
    s.BatteryPercent = b[34];
    s.ModuleVersion = b[43];
    s.ModuleType = b[45];
    s.Power = b[46];
    s.RadioSetting = b[48];
    {
      // The report is built in a local and copied whole, so a reader never gets fields of two
      // reports.
      std::lock_guard<std::mutex> g(m_statusLock);
      m_V30Status = s;
    }
    G2DataHardware& hw = m_WorkingData.Hardware;
    hw.InfoText[0].Format(L"%.1f", s.Version1 / 10.0);
    hw.InfoText[1].Format(L"%.1f", s.Version2 / 10.0);
    hw.InfoText[2].Format(L"%4d-%02d-%02d", s.Year, s.Month, s.Day);
    hw.InfoText[3] = CSurveyUtility::AnsiToCString(s.SerialText);
    static const wchar_t* const kModules[] = {L"GM-200 (v%.1f)", L"GM-300 (v%.1f)", L"GM-46 (v%.1f)", L"GM-46X (v%.1f)",
                                              L"GM-46P (v%.1f)"};
    if (s.ModuleType >= 1 && s.ModuleType <= 5) {
      hw.InfoText[4].Format(kModules[s.ModuleType - 1], s.ModuleVersion / 10.0);
    } else {
      hw.InfoText[4] = L"None";
      if (m_Config) m_Config->Model().CorrectionModes &= ~4;  // no radio to link through
    }
    hw.PowerText[0].Format(L"%.1fV (%d%%)", s.BatteryVolts / 10.0, s.BatteryPercent);
    PublishData(0, 1);
    return 1;
  }
  // The caster and GPRS frames are acknowledged alike.
  if (b[2] == 'G' && (b[3] == 'C' || b[3] == 'A') && b[4] == 0) return m_ReplyStatus = 0, 1;
  return 0;
}
