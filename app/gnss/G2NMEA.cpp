#include "app/gnss/G2NMEA.h"

#include "app/gnss/G2.h"
#include "app/gnss/GnssTime.h"
#include "app/shell/SurveyUtility.h"
#include "platform/deviceport/GPSSerial.h"
#include "platform/system/Threads.h"

G2NMEA::~G2NMEA() { StopThreads(); }

int G2NMEA::CheckReceiver() {
  if (!m_Port) return 0;
  m_Port->SetReadMode(1);
  return SendCommand("\r\n", 2, 5, 1, 1000) == 0 ? 1 : 0;
}

int G2NMEA::InitReceiver() {
  if (m_Port) {
    SetPortWatch(0, 4);
    m_Port->SetWritePause(0.0, false);
    SetPortWatch(1, 5);
  }
  SetAntennaHeight();
  ApplyProfile();
  return 1;
}

int G2NMEA::StartLink(int, void*, double, double, double, int) {
  m_LinkActive = 0;
  if (!m_Profile || m_Profile->CorrectionMode != 1) return 0;
  PortPause(m_linkWaitMs);
  return 1;
}

int G2NMEA::StopLink() {
  m_LinkActive = 0;
  return 1;
}

int64_t G2NMEA::MakeTime(const CString& date, const CString& time) {
  auto two = [](const CString& t, int at) {
    if (t.GetLength() < at + 2 || !iswdigit(t[at]) || !iswdigit(t[at + 1])) return -1;
    return (t[at] - L'0') * 10 + (t[at + 1] - L'0');
  };
  const int hour = two(time, 0), minute = two(time, 2), second = two(time, 4);
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 60) return -1;
  const int day = two(date, 0), month = two(date, 2), year = two(date, 4);
  if (date.GetLength() == 6 && day >= 1 && day <= 31 && month >= 1 && month <= 12 && year >= 0)
    return gnss::UtcFromFields(2000 + year, month, day, hour, minute, second);
  return gnss::NearestUtcWithTimeOfDay(gnss::UtcNow(), hour * 3600 + minute * 60 + second);
}

int G2NMEA::ParseData(const char* bytes, int length) {
  if (!bytes) return 0;
  if (!VerifyChecksum(bytes, length)) {
    ++m_ChecksumFailures;
    return 0;
  }
  const CString line = CSurveyUtility::AnsiToCString(bytes);
  CString name;
  if (!GetField(line, 1, name)) return 0;
  int result = 0;
  CString text;
  double value = 0.0;
  if (IsNmeaSentence(name, L"GGA") && CountFields(line) == 16) {
    CString time;
    GetField(line, 2, time);
    const int64_t fix = MakeTime(m_Date, time);
    if (fix < 0) return 0;  // an impossible time of day: the whole sentence is suspect
    G2DataPosition& p = m_WorkingData.Position;
    p.Time = fix;
    int quality = -1;
    GetFieldInt(line, 7, quality);
    G2DataSatelliteList& s = m_WorkingData.Satellites;
    int used = -1;
    CString usedText;
    if (GetField(line, 8, usedText) && usedText.SpanIncluding(L"0123456789") == usedText) GetFieldInt(line, 8, used);
    if (quality == 1 && used == 0) {
      // A position computed from no satellite is none (gpsd drops these too); the previous
      // coordinates stay, marked as no position.
      p.SolutionType = gnss::kSolNone;
      p.SigmaNorth = p.SigmaEast = p.SigmaHeight = 99.0;
      s.SatellitesUsed = 0;
      m_WorkingData.ReceiverStatus = L"The receiver reports a fix from no satellites: no position.";
      PublishData(1, 1);
      return ParseNmeaSatellites(line, 1);
    }
    m_WorkingData.ReceiverStatus.Empty();
    CString a, h;
    if (GetField(line, 3, a) && GetField(line, 4, h)) p.Latitude = ParseNmeaAngle(a, h);
    if (GetField(line, 5, a) && GetField(line, 6, h)) p.Longitude = ParseNmeaAngle(a, h);
    double factor = 4.0;
    switch (quality) {
      case 1: p.SolutionType = gnss::kSolAutonomous, factor = 4.0; break;
      case 2: p.SolutionType = gnss::kSolDgps, factor = 1.0; break;
      case 3:
      case 4: p.SolutionType = gnss::kSolRtkFixed, factor = 0.01; break;
      case 5: p.SolutionType = gnss::kSolRtkFloat, factor = 0.2; break;
      case 9: p.SolutionType = gnss::kSolSbas, factor = 1.0; break;
      default: p.SolutionType = gnss::kSolNone, factor = 4.0; break;
    }
    GetFieldInt(line, 8, s.SatellitesUsed);
    GetFieldDouble(line, 9, s.HDOP);
    const double antenna = m_Config ? m_Config->GetAntennaHeight(1) : 0.0;
    if (GetFieldDouble(line, 10, value)) {
      double separation = 0.0;
      GetFieldDouble(line, 12, separation);
      p.Height = value + separation - antenna;
    }
    p.AntennaHeight = antenna;
    p.AntennaApplied = 1;
    GetFieldDouble(line, 14, m_WorkingData.Correction.Age);
    if (GetField(line, 15, text)) m_WorkingData.Correction.StationId = text;
    p.SigmaNorth = p.SigmaEast = factor * s.HDOP;
    // A VDOP of 0 was never reported: the height takes the horizontal figure.
    p.SigmaHeight = s.VDOP > 0.0 && s.VDOP < 99.0 ? s.VDOP * factor : factor * s.HDOP;
    PublishData(1, 1);
    result = 1;
  }
  result = ParseNmeaSatellites(line, result);
  if (IsNmeaSentence(name, L"VTG")) {
    if (GetFieldDouble(line, 2, value)) m_WorkingData.Position.Course = value;
    if (GetFieldDouble(line, 8, value)) m_WorkingData.Position.Speed = value * 0.2777777777777778;
    PublishData(0, 1);
    result = 1;
  } else if (IsNmeaSentence(name, L"RMC")) {
    if (GetFieldDouble(line, 8, value)) m_WorkingData.Position.Speed = value * 0.5144444444444445;
    if (GetFieldDouble(line, 9, value)) m_WorkingData.Position.Course = value;
    if (GetField(line, 10, text)) m_Date = text;
    PublishData(0, 1);
    result = 1;
  } else if (IsNmeaSentence(name, L"ZDA")) {
    CString day, month, year;
    if (GetField(line, 3, day) && GetField(line, 4, month) && GetField(line, 5, year)) {
      if (day.GetLength() == 1) day = L"0" + day;
      if (month.GetLength() == 1) month = L"0" + month;
      m_Date = day + month + year.Mid(2);
    }
    PublishData(0, 1);
    result = 1;
  }
  return result;
}

// The manager's factory creates this class for the generic NMEA receivers.
void RegisterG2NMEA() {
  G2::RegisterDriver("G2NMEA",
                     [](CGPSConfig* config, CGPSSerial* port) -> G2Base* { return new G2NMEA(config, port); });
}
