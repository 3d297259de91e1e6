// The "$>" replies and NMEA sentences of the "$J" receivers.
#include <cstring>
#include <ctime>
#include <string>

#include "app/gnss/G2NMEA.h"
#include "app/gnss/SentenceFields.h"
#include "app/gnss/drivers/G2Hemisphere.h"
#include "app/shell/SurveyUtility.h"

namespace {
// A text shorter than the prefix simply compares unequal, since Left then returns the whole text.
bool Begins(const CString& s, const wchar_t* prefix) { return s.Left(static_cast<int>(wcslen(prefix))) == prefix; }
bool BeginsA(const std::string& s, const char* prefix) { return s.compare(0, std::strlen(prefix), prefix) == 0; }
// The command word of a pending command ("$JAPP" of "$JAPP,2").
std::string Word(const std::string& command) { return command.substr(0, command.find(',')); }
}  // namespace

int G2Hemisphere::ParseData(const char* bytes, int length) {
  // Edits queued by other threads enter the working record here, on the monitor thread, even when
  // the message itself is empty or fails its check.
  if (m_edits.Apply(m_WorkingData)) PublishData(0, 0);
  if (!bytes || length <= 0) return 0;
  const int n = static_cast<int>(strnlen(bytes, static_cast<size_t>(length)));
  if (!VerifyChecksum(bytes, n)) {
    ++m_ChecksumFailures;
    return 0;
  }
  const CString r = CSurveyUtility::AnsiToCString(std::string(bytes, static_cast<size_t>(n)).c_str());
  if (Begins(r, L"$>")) {
    char c[kCommandSize];
    // The pending command is copied and its line end removed, because ParseReply compares some
    // commands whole, such as "$JOFF".
    PendingCommand(c, sizeof c);
    std::string pending(c);
    while (!pending.empty() && (pending.back() == '\r' || pending.back() == '\n')) pending.pop_back();
    return ParseReply(r, pending);
  }
  m_fields.Split(bytes, n);
  ParseSentence(r, m_fields);
  return 0;
}

// Returns 1 when the reply belongs to the pending command, otherwise 0. The record is filled
// before the ownership test, so late replies still update it.
int G2Hemisphere::ParseReply(const CString& r, const std::string& pending) {
  G2Data& w = m_WorkingData;
  const std::string word = Word(pending);
  // Publishes; the reply answers the pending command only when it is that command's.
  auto answer = [&](bool own) {
    PublishData(0, own ? 1 : 0);
    return own ? 1 : 0;
  };
  if (r == L"$>") {
    // The comma in "$JFREQ," matters: a setting command is answered by the plain prompt, while the
    // bare "$JFREQ" query waits for "$>JLBEAM,Sent".
    const bool own = pending == "$JOFF" || pending == "$JNP,7" || BeginsA(pending, "$JMASK,") ||
                     BeginsA(pending, "$JASC,") || BeginsA(pending, "$JDIFF,") || BeginsA(pending, "$JFREQ,");
    return own ? answer(true) : 0;
  }
  if (Begins(r, L"$> Rebooting to Application")) return BeginsA(pending, "$JAPP,") ? answer(true) : 0;
  if (Begins(r, L"$>JAPP,")) {
    CString a, b;
    int na = 0, nb = 0;
    // Fields count from 1 with the reply word first. "$>JAPP,WAAS,LBAND,1,2" makes 1 the current
    // and the WAAS application and 2 the L-band one. If one field is missing, no number changes.
    if (GetField(r, 2, a) && GetField(r, 3, b) && GetFieldInt(r, 4, na) && GetFieldInt(r, 5, nb)) {
      m_CurrentApp = na;
      const CString names[2] = {a, b};
      const int numbers[2] = {na, nb};
      for (int i = 0; i < 2; ++i) {
        if (names[i] == L"LBAND") m_LBandApp = numbers[i];
        else if (names[i] == L"WAAS") m_WaasApp = numbers[i];
        else if (names[i] == L"AUTODIFF") m_AutoDiffApp = numbers[i];
        else if (names[i] == L"LOCDIFF") m_LocDiffApp = numbers[i];
        else if (names[i] == L"RTKBAS") m_RtkBaseApp = numbers[i];
      }
    }
    return answer(word == "$JAPP");
  }
  if (Begins(r, L"$>JI,")) {
    const int slots[5] = {2, 4, 5, 8, 9};
    for (int i = 0; i < 5; ++i) {
      CString f;
      GetField(r, slots[i], f);
      w.Hardware.InfoText[i] = f;
    }
    GetField(r, 2, w.LBand.SerialNumber);
    return answer(word == "$JI");
  }
  if (Begins(r, L"$>JT,")) {
    CString f;
    GetField(r, 2, f);
    w.Hardware.InfoText[5] = f;
    return answer(word == "$JT");
  }
  if (r.Find(L"$>JLBEAM,Sent") >= 0) {
    CString t = r;
    // Blanks become commas so that the blank-separated values can be read by field number; a field
    // 3 of 1551.489 is stored as 1551489000.
    t.Replace(L" ", L",");
    double v = 0;
    if (GetFieldDouble(t, 3, v)) w.LBand.Frequency = v * 1000000.0;
    if (GetFieldDouble(t, 5, v)) w.LBand.StatusFrequency = v * 1000000.0;
    int baud = 0;
    if (GetFieldInt(t, 7, baud)) w.LBand.BaudRate = baud;
    w.LBand.LockTime = -1.0;
    return answer(word == "$JLBEAM" || pending == "$JFREQ");
  }
  if (Begins(r, L"$>JOMS,")) {
    CString date;
    if (GetField(r, 7, date)) {
      // The date is month/day/year: "09/30/2025" gives month 8, day 30 and year 125 in the tm, and
      // mktime reads it as local midnight. The range check lets 02/31 through, which mktime
      // carries over into March.
      date.Replace(L"/", L",");
      int month = 0, day = 0, year = 0;
      if (GetFieldInt(date, 1, month) && GetFieldInt(date, 2, day) && GetFieldInt(date, 3, year) && month >= 1 &&
          month <= 12 && day >= 1 && day <= 31) {
        std::tm t{};
        t.tm_year = year - 1900;
        t.tm_mon = month - 1;
        t.tm_mday = day;
        t.tm_isdst = -1;
        w.LBand.VbsExpiry = static_cast<int64_t>(std::mktime(&t));
      }
    }
    if (m_Profile && m_Profile->CorrectionMode == 32) w.LBand.ServiceName = L"OmniSTAR";
    CString sub;
    GetField(r, 2, sub);
    w.LBand.SubscriptionText = sub;
    return answer(word == "$JOMS");
  }
  return 0;
}

// Updates the record from the sentences it knows, then hands every named sentence to
// ParseNmeaSatellites, including those no branch takes.
void G2Hemisphere::ParseSentence(const CString& r, const gnss::SentenceFields& fields) {
  G2Data& w = m_WorkingData;
  CString name;
  if (!GetField(r, 1, name)) return;
  if (name == L"$RD1") {
    CString f6;
    // A missing field 6 means no lock and an unreadable one an error. Of the numbers, 500 is no
    // lock, 20 is excellent and 21 already poor.
    int lock = 500;
    if (!GetField(r, 6, f6)) w.LBand.TrackingStatus = L"No Lock";
    else if (!GetFieldInt(r, 6, lock)) w.LBand.TrackingStatus = L"Error";
    else w.LBand.TrackingStatus = lock == 500 ? L"No Lock" : lock < 21 ? L"Excellent Data" : L"Poor Data";
    double snr = 0;
    if (GetFieldDouble(r, 7, snr)) w.LBand.SignalToNoise = snr;
    PublishData(0, 0);
  } else if (name == L"$GPGGA" && fields.Count() == 16) {
    const NmeaGga gga = ReadGga(fields);
    // GGA carries only a time of day, so the date comes from the last $GPRMC or $GPZDA. A negative
    // result leaves the stored time alone.
    const int64_t t = G2NMEA::MakeTime(m_NmeaDate, CString(std::wstring(gga.time.begin(), gga.time.end())));
    if (t >= 0) w.Position.Time = t;
    // Leaves before the coordinates are touched, so the last accepted position stays in the
    // record.
    if (gga.fromNoSatellites) {
      RefuseFixFromNoSatellites();
      PublishData(1, 0);
      ParseNmeaSatellites(fields, 0);
      return;
    }
    AcceptFixFromSatellites();
    if (gga.hasLatitude) w.Position.Latitude = gga.latitude;
    if (gga.hasLongitude) w.Position.Longitude = gga.longitude;
    const int q = gga.quality;
    // Quality 1 becomes 8, 2 becomes 32, 3 and 4 become 0x8000, 5 becomes 2048 and 9 becomes 64.
    // Other values, 0 among them, become 2.
    w.Position.SolutionType = q == 1 ? 8 : q == 2 ? 32 : q == 3 || q == 4 ? 0x8000 : q == 5 ? 2048 : q == 9 ? 64 : 2;
    if (gga.hasSatellites) w.Satellites.SatellitesUsed = gga.satellites;
    if (gga.hasHdop) w.Satellites.HDOP = gga.hdop;
    TakeGgaHeight(gga, w.Position);
    if (gga.hasAge) w.Correction.Age = gga.age;
    fields.Text(15, w.Correction.StationId);
    PublishData(0, 0);
  } else if (name == L"$GPGST" && CountFields(r) == 10) {
    double v = 0;
    if (GetFieldDouble(r, 7, v)) w.Position.SigmaNorth = v;
    if (GetFieldDouble(r, 8, v)) w.Position.SigmaEast = v;
    if (GetFieldDouble(r, 9, v)) w.Position.SigmaHeight = v;
    PublishData(1, 0);
  } else if (name == L"$GPVTG") {
    double v = 0;
    if (GetFieldDouble(r, 2, v)) w.Position.Course = v;
    // Field 8 is in km/h and the record in m/s: 36 becomes 10. $GPRMC below gives knots instead,
    // so 10 becomes about 5.14.
    if (GetFieldDouble(r, 8, v)) w.Position.Speed = v * 0.2777777777777778;
    PublishData(0, 0);
  } else if (name == L"$GPRMC") {
    double v = 0;
    if (GetFieldDouble(r, 8, v)) w.Position.Speed = v * 0.5144444444444445;
    if (GetFieldDouble(r, 9, v)) w.Position.Course = v;
    CString date;
    if (GetField(r, 10, date)) m_NmeaDate = date;
    PublishData(0, 0);
  } else if (name == L"$GPZDA") {
    CString day, month, year;
    // Builds the same ddmmyy text that $GPRMC delivers: day 5, month 7, year 2025 gives "050725".
    // The length check keeps Mid(2) from returning an empty year.
    if (GetField(r, 3, day) && GetField(r, 4, month) && GetField(r, 5, year) && year.GetLength() >= 3) {
      if (day.GetLength() == 1) day = L"0" + day;
      if (month.GetLength() == 1) month = L"0" + month;
      m_NmeaDate = day + month + year.Mid(2);
    }
    PublishData(0, 0);
  }
  ParseNmeaSatellites(fields, 0);
}
