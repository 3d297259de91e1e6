/*
 * Turns NMEA sentences into position, satellite, speed and course data. A sentence enters through
 * ParseData, which drops it on a bad checksum, splits it into m_fields, updates m_WorkingData and
 * calls PublishData. GGA carries a time of day but no date, so RMC and ZDA leave theirs in m_Date,
 * and MakeTime joins the two for the next GGA. The data persists between sentences: a field left
 * empty keeps its earlier value.
 */
#include "app/gnss/G2NMEA.h"

#include "app/gnss/G2.h"
#include "app/gnss/GnssTime.h"
#include "app/gnss/SentenceFields.h"
#include "platform/deviceport/GPSSerial.h"
#include "platform/system/Threads.h"

// The monitor thread runs ParseData, which uses m_Date and m_fields. It must end here, because
// both members are already destroyed when the base class destructor runs.
G2NMEA::~G2NMEA() { StopThreads(); }

int G2NMEA::CheckReceiver() {
  if (!m_Port) return 0;
  m_Port->SetReadMode(1);
  // SendCommand reports success as 0, so the result is inverted into the 1 for found that callers
  // expect.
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
  // A character outside ASCII becomes '?', which is no digit: in a time it leads to -1, in a date
  // to the fallback on the nearest day.
  auto narrowed = [](const CString& t) {
    std::string bytes;
    for (int i = 0; i < t.GetLength(); ++i) bytes += t[i] > 0x7F ? '?' : static_cast<char>(t[i]);
    return bytes;
  };
  return MakeTime(std::string_view(narrowed(date)), std::string_view(narrowed(time)));
}

int64_t G2NMEA::MakeTime(std::string_view date, std::string_view time) {
  // Reads two digits at an offset, or gives -1 when either is missing or not a digit: "123519" at
  // 2 gives 35.
  auto two = [](std::string_view t, size_t at) {
    if (t.size() < at + 2 || t[at] < '0' || t[at] > '9' || t[at + 1] < '0' || t[at + 1] > '9') return -1;
    return (t[at] - '0') * 10 + (t[at + 1] - '0');
  };
  const int hour = two(time, 0), minute = two(time, 2), second = two(time, 4);
  // Second 60 is let through for a leap second.
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 60) return -1;
  const int day = two(date, 0), month = two(date, 2), year = two(date, 4);
  // "150624" with "123519" becomes 15 June 2024, 12:35:19. An empty or partial date skips this
  // branch.
  if (date.size() == 6 && day >= 1 && day <= 31 && month >= 1 && month <= 12 && year >= 0)
    return gnss::UtcFromFields(2000 + year, month, day, hour, minute, second);
  return gnss::NearestUtcWithTimeOfDay(gnss::UtcNow(), hour * 3600 + minute * 60 + second);
}

int G2NMEA::ParseData(const char* bytes, int length) {
  if (!bytes) return 0;
  if (!VerifyChecksum(bytes, length)) {
    ++m_ChecksumFailures;
    return 0;
  }
  gnss::SentenceFields& f = m_fields;
  f.Split(bytes, length);
  if (!f.Has(1)) return 0;
  const std::string_view name = f.Field(1);
  int result = 0;
  double value = 0.0;
  if (IsNmeaSentence(name, "GGA") && f.Count() == 16) {
    const NmeaGga gga = ReadGga(f);
    const int64_t fix = MakeTime(m_Date, gga.time);
    if (fix < 0) return 0;  // an impossible time of day: the whole sentence is suspect
    G2DataPosition& p = m_WorkingData.Position;
    p.Time = fix;
    G2DataSatelliteList& s = m_WorkingData.Satellites;
    if (gga.fromNoSatellites) {
      // A position computed from no satellite is none (gpsd drops these too).
      RefuseFixFromNoSatellites();
      PublishData(1, 1);
      return ParseNmeaSatellites(f, 1);
    }
    AcceptFixFromSatellites();
    if (gga.hasLatitude) p.Latitude = gga.latitude;
    if (gga.hasLongitude) p.Longitude = gga.longitude;
    double factor = 4.0;
    switch (gga.quality) {
      case 1: p.SolutionType = gnss::kSolAutonomous, factor = 4.0; break;
      case 2: p.SolutionType = gnss::kSolDgps, factor = 1.0; break;
      case 3:
      case 4: p.SolutionType = gnss::kSolRtkFixed, factor = 0.01; break;
      case 5: p.SolutionType = gnss::kSolRtkFloat, factor = 0.2; break;
      case 9: p.SolutionType = gnss::kSolSbas, factor = 1.0; break;
      default: p.SolutionType = gnss::kSolNone, factor = 4.0; break;
    }
    if (gga.hasSatellites) s.SatellitesUsed = gga.satellites;
    if (gga.hasHdop) s.HDOP = gga.hdop;
    TakeGgaHeight(gga, p);
    if (gga.hasAge) m_WorkingData.Correction.Age = gga.age;
    f.Text(15, m_WorkingData.Correction.StationId);
    // The fix quality sets the metres per unit of HDOP: an HDOP of 0.9 gives 0.9 m for a DGPS fix
    // and 0.009 m for a fixed RTK one.
    p.SigmaNorth = p.SigmaEast = factor * s.HDOP;
    // A VDOP of 0 was never reported: the height takes the horizontal figure.
    p.SigmaHeight = s.VDOP > 0.0 && s.VDOP < 99.0 ? s.VDOP * factor : factor * s.HDOP;
    PublishData(1, 1);
    result = 1;
  }
  result = ParseNmeaSatellites(f, result);
  if (IsNmeaSentence(name, "VTG")) {
    if (f.Double(2, value)) m_WorkingData.Position.Course = value;
    // From km/h to m/s: 36 becomes 10.
    if (f.Double(8, value)) m_WorkingData.Position.Speed = value * 0.2777777777777778;
    PublishData(0, 1);
    result = 1;
  } else if (IsNmeaSentence(name, "RMC")) {
    // RMC gives knots, not km/h: 10 becomes about 5.14 m/s.
    if (f.Double(8, value)) m_WorkingData.Position.Speed = value * 0.5144444444444445;
    if (f.Double(9, value)) m_WorkingData.Position.Course = value;
    if (f.Has(10)) m_Date = f.Field(10);
    PublishData(0, 1);
    result = 1;
  } else if (IsNmeaSentence(name, "ZDA")) {
    if (f.Has(3) && f.Has(4) && f.Has(5)) {
      const std::string_view day = f.Field(3), month = f.Field(4), year = f.Field(5);
      // Rebuilt in the ddmmyy layout of RMC, with single digits padded: 5, 6 and 2024 give
      // "050624".
      m_Date.clear();
      if (day.size() == 1) m_Date += '0';
      m_Date += day;
      if (month.size() == 1) m_Date += '0';
      m_Date += month;
      if (year.size() > 2) m_Date += year.substr(2);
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
