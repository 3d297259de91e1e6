// The lines of the receivers of G2Thales: "$PASHR" replies and NMEA sentences into the working
// record, and the verdict of the pending command.
#include <cmath>
#include <cstring>

#include "app/gnss/drivers/CommandFields.h"
#include "app/gnss/drivers/G2Thales.h"
#include "app/shell/SurveyUtility.h"
#include "tools/base/TextUtils.h"

namespace {

// Degrees and minutes (dddmm.mmmm) with its hemisphere field.
bool ReadAngle(const CString& line, int field, double& out) {
  CString value, hemisphere;
  if (!G2Base::GetField(line, field, value) || !G2Base::GetField(line, field + 1, hemisphere)) return false;
  // 4830.5 gives 48 whole degrees and 30.5 minutes, so 48.508333. The sign comes from the
  // hemisphere letter alone. If either field is missing, the output keeps its former value.
  const double v = std::fabs(tatof(value));
  const double whole = std::floor(v / 100.0);
  double d = whole + (v - 100.0 * whole) / 60.0;
  if (hemisphere == L"S" || hemisphere == L"W") d = -d;
  out = d;
  return true;
}

// A field counts as a number when it starts with one, so "12V" passes as 12, while an empty field
// or plain text fails.
bool IsNumber(const CString& line, int field, double& out) {
  CString text;
  if (!G2Base::GetField(line, field, text)) return false;
  wchar_t* end = nullptr;
  out = std::wcstod(text.GetString(), &end);
  return end != text.GetString();
}

}  // namespace

// The blocks are tried in turn and one line may match several, so a later block can overrule the
// result of an earlier one. A result of 1 completes the waiting command, and m_ReplyStatus carries
// its verdict (0 accepted, 1 refused). Data blocks also publish the record.
int G2Thales::ParseData(const char* bytes, int length) {
  if (!bytes || length <= 0) return 0;
  const int n = static_cast<int>(strnlen(bytes, static_cast<size_t>(length)));
  if (!VerifyChecksum(bytes, n)) {
    ++m_ChecksumFailures;
    return 0;
  }
  CString line = CSurveyUtility::AnsiToCString(bytes);
  char pendingAnsi[kCommandSize];
  // The text of the waiting command decides what an ACK means and which data reply may complete
  // the wait.
  PendingCommand(pendingAnsi, sizeof pendingAnsi);
  const std::string pending = pendingAnsi;
  auto pendingHas = [&](const char* s) { return pending.find(s) != std::string::npos; };
  G2Data& w = m_WorkingData;
  CString f1, kind, f3, f4;
  GetField(line, 1, f1);
  GetField(line, 2, kind);
  const bool has3 = GetField(line, 3, f3) == 1;
  const bool has4 = GetField(line, 4, f4) == 1;
  const bool reply = f1 == L"$PASHR";
  int result = 0;
  double d = 0.0;
  int v = 0;
  // For these three commands the ACK is not yet the outcome; it follows in a later "MDM" or "NTR"
  // reply. Taking the ACK would end the wait too early.
  if (reply && kind == L"ACK" && !pendingHas("$PASHS,MDM,INI") && !pendingHas("$PASHS,NTR,LOD") &&
      !pendingHas("$PASHS,NTR,MTP")) {
    m_ReplyStatus = 0;
    result = 1;
  }
  if (reply && kind == L"NAK") {
    m_ReplyStatus = 1;
    result = 1;
  }
  if (reply && kind == L"POS") {
    G2DataPosition& p = w.Position;
    // A missing or unreadable mode means no solution, while a code that is not listed leaves the
    // solution type as it was.
    int mode = -1;
    if (!GetFieldInt(line, 3, mode)) mode = -1;
    switch (mode) {
      case -1: p.SolutionType = gnss::kSolNone; break;
      case 0: p.SolutionType = gnss::kSolAutonomous; break;
      case 1: p.SolutionType = gnss::kSolDgps; break;
      case 2: p.SolutionType = gnss::kSolRtkFloat; break;
      case 3: p.SolutionType = gnss::kSolRtkFixed; break;
      default: break;
    }
    GetFieldInt(line, 4, w.Satellites.SatellitesUsed);
    CString time;
    if (GetField(line, 5, time)) {
      const int64_t t = TextToFixTime(CString(), time);
      // A negative time means the text could not be read, and the previous time stays.
      if (t >= 0) p.Time = t;
    }
    // Both angles are read into locals first, so a reply lacking one never mixes a new latitude
    // with an old longitude. The solution is withdrawn instead.
    double latitude = 0, longitude = 0;
    if (ReadAngle(line, 6, latitude) && ReadAngle(line, 8, longitude)) {
      p.Latitude = latitude;
      p.Longitude = longitude;
    } else {
      p.SolutionType = gnss::kSolNone;
    }
    // The reported height is that of the antenna: 102.0 with an antenna of 2.0 is stored as 100.0.
    // AntennaApplied records that the subtraction has been done.
    const double antenna = m_Config ? m_Config->GetAntennaHeight(1) : 0.0;
    // A reply without the height gives none: the fix before it had its own.
    p.Height = GetFieldDouble(line, 10, d) ? d - antenna : kNullValue;
    p.AntennaHeight = antenna;
    p.AntennaApplied = 1;
    GetFieldDouble(line, 12, p.Course);
    // Knots to metres per second: 10 becomes about 5.144.
    if (GetFieldDouble(line, 13, d)) p.Speed = d * 0.51444444;
    GetFieldDouble(line, 15, w.Satellites.PDOP);
    GetFieldDouble(line, 16, w.Satellites.HDOP);
    GetFieldDouble(line, 17, w.Satellites.VDOP);
    // POS is the one reply published with a first argument of 1. GGA writes the position too but
    // publishes with 0, so one polling round does not announce two positions.
    PublishData(1, 1);
    result = 1;
  }
  if (reply && kind == L"VEC") {
    G2DataPosition& p = w.Position;
    GetFieldDouble(line, 6, p.BaselineX);
    GetFieldDouble(line, 7, p.BaselineY);
    GetFieldDouble(line, 8, p.BaselineZ);
    // The covariance is a 3 by 3 matrix stored by rows. Fields 9 to 11 fill the diagonal (0, 4,
    // 8), and each of fields 12 to 14 is written to both mirrored places to keep it symmetric.
    GetFieldDouble(line, 9, p.Covariance[0]);
    GetFieldDouble(line, 10, p.Covariance[4]);
    GetFieldDouble(line, 11, p.Covariance[8]);
    if (GetFieldDouble(line, 12, d)) p.Covariance[1] = p.Covariance[3] = d;
    if (GetFieldDouble(line, 13, d)) p.Covariance[2] = p.Covariance[6] = d;
    if (GetFieldDouble(line, 14, d)) p.Covariance[5] = p.Covariance[7] = d;
    PublishData(0, 1);
    result = 1;
  }
  if (f1 == L"$GPGST" || f1 == L"$GLGST" || f1 == L"$GNGST") {
    // Fields are counted from 1 with the sentence name as the first, so the three sigmas are
    // fields 7 to 9.
    GetFieldDouble(line, 7, w.Position.SigmaNorth);
    GetFieldDouble(line, 8, w.Position.SigmaEast);
    GetFieldDouble(line, 9, w.Position.SigmaHeight);
    PublishData(0, 1);
    result = 1;
  }
  if (f1 == L"$GPGGA") {
    // The answer to the GGA poll also carries the position (when the receiver has one).
    m_fields.Split(bytes, n);
    const NmeaGga gga = ReadGga(m_fields);
    G2DataPosition& p = w.Position;
    // A fix reported without satellites leaves the stored coordinates and solution type alone in
    // this block.
    if (gga.fromNoSatellites) {
      RefuseFixFromNoSatellites();
    } else if (gga.hasLatitude && gga.hasLongitude && gga.hasQuality) {
      AcceptFixFromSatellites();
      p.Latitude = gga.latitude;
      p.Longitude = gga.longitude;
      // The numbering differs from the POS mode: here 4 is fixed and 5 is float, while POS uses 3
      // for fixed and 2 for float. Any quality not listed gives no solution.
      switch (gga.quality) {
        case 1: p.SolutionType = gnss::kSolAutonomous; break;
        case 2: p.SolutionType = gnss::kSolDgps; break;
        case 4: p.SolutionType = gnss::kSolRtkFixed; break;
        case 5: p.SolutionType = gnss::kSolRtkFloat; break;
        default: p.SolutionType = gnss::kSolNone; break;
      }
      if (gga.hasSatellites) w.Satellites.SatellitesUsed = gga.satellites;
      if (gga.hasHdop) w.Satellites.HDOP = gga.hdop;
      TakeGgaHeight(gga, p);
    }
    // An age of exactly 0 is stored as 99.0, and a field that is not a number keeps the last age.
    if (gga.ageIsNumber) w.Correction.Age = gga.age == 0.0 ? 99.0 : gga.age;
    m_fields.Text(15, w.Correction.StationId);
    PublishData(0, 1);
    result = 1;
  }
  if (reply && kind == L"SAT") {
    w.Satellites.Clear();
    int count = 0;
    if (GetFieldInt(line, 3, count) && count > 0) {
      const int fields = CountFields(line);
      // Each satellite takes five fields starting at field 4, so the second begins at field 9. The
      // loop also ends when the line runs out of fields, whatever count the reply claims.
      for (int i = 0; i < count && 4 + 5 * i < fields; ++i) {
        const int b = 4 + 5 * i;
        G2DataSatellite sat;
        sat.Prn = sat.Azimuth = sat.Elevation = 0;
        GetFieldInt(line, b, sat.Prn);
        GetFieldInt(line, b + 1, sat.Azimuth);
        GetFieldInt(line, b + 2, sat.Elevation);
        GetFieldDouble(line, b + 3, sat.Signal[0]);
        CString used;
        sat.Used = GetField(line, b + 4, used) && used == L"U" ? 1 : 0;
        w.Satellites.Add(sat);
      }
      PublishData(0, 1);
      result = 1;
    }
  }
  if (reply && kind == L"PWR") {
    // A numeric field 7 is shown as a percentage. Only without one is field 8 shown as an external
    // voltage, and if neither is a number the old text stays.
    if (IsNumber(line, 7, d)) w.Hardware.PowerText[0].Format(L"%.0f%%", d);
    else if (IsNumber(line, 8, d)) w.Hardware.PowerText[0].Format(L"%.2fV (Ext)", d);
    PublishData(0, 1);
    result = 1;
  }
  if (reply && kind == L"RID") {
    GetField(line, 8, w.Hardware.InfoText[0]);
    GetField(line, 5, w.Hardware.InfoText[1]);
    GetField(line, 6, w.Hardware.InfoText[2]);
    PublishData(0, 1);
    result = 1;
  }
  // Only the option "S" sets the flag and completes the query; other options fall through with
  // result 0.
  if (reply && kind == L"OPTION" && f3 == L"S") {
    m_SupportsGlonass = 1;
    m_ReplyStatus = 0;
    result = 1;
  }
  // Completes the parameter query that StartLink sends for radio model 4.
  if (reply && kind == L"RDP" && f3 == L"PAR") {
    m_ReplyStatus = 0;
    result = 1;
  }
  if (reply && kind == L"CPD" && f3 == L"MOD" && has4) {
    // Any mode but "BAS" is reported as refused, which is how RequestBasePosition learns that the
    // receiver is not a base.
    m_ReplyStatus = f4 == L"BAS" ? 0 : 1;
    result = 1;
  }
  if (reply && kind == L"CPD" && f3 == L"POS") {
    G2DataCorrection& c = w.Correction;
    ReadAngle(line, 4, c.RefLatitude);
    ReadAngle(line, 6, c.RefLongitude);
    GetFieldDouble(line, 8, c.RefHeight);
    {
      std::lock_guard<std::mutex> g(m_baseLock);
      m_BasePosition[0] = c.RefLatitude;
      m_BasePosition[1] = c.RefLongitude;
      m_BasePosition[2] = c.RefHeight;
    }
    PublishData(0, 1);
    result = 1;
  }
  if (reply && kind == L"MDM" && f3 == L"INI" && has4) {
    // This is the real verdict on the modem start, whose ACK was passed over above.
    m_ReplyStatus = f4 == L"OK" ? 0 : 1;
    result = 1;
  }
  if (reply && kind == L"NTR" && has3) {
    m_ReplyStatus = f3 == L"OK" ? 0 : 1;
    result = 1;
  }
  // Switching the mount point off is settled by its ACK. The general ACK test above skipped it,
  // because its text also contains "$PASHS,NTR,MTP".
  if (reply && kind == L"ACK" && pendingHas("$PASHS,NTR,MTP,OFF")) {
    m_ReplyStatus = 0;
    result = 1;
  }
  // The table's heading only opens the listing. The result goes back to 0 so that the wait lasts
  // until the "ENDSOURCETABLE" line.
  if (reply && kind == L"NTR" && f3 == L"TBL") {
    w.Sourcetable.Reset();
    result = 0;
  }
  if (f1.Find(L"SOURCETABLE") == 0) w.Sourcetable.Reset();
  if (line.Find(L"STR;") >= 0) {
    // The fields of an "STR" line are separated by semicolons, so commas and asterisks are mere
    // text in it. They are replaced before parsing and do not reach the stored entry.
    line.Replace(L",", L" ");
    line.Replace(L"*", L"-");
    // The caster's own line, read by the caster client's rules: a mount point it would not take
    // never enters the list. (A listing that never ends stops growing at the client's limit.)
    G2DataNTRIPMountpoint e;
    const int at = line.Find(L"STR;");
    if (G2Internet::ParseSourcetableLine(line.Mid(at), &e) &&
        w.Sourcetable.GetCount() < G2Internet::kMaxSourcetableEntries)
      w.Sourcetable.Add(e);
  }
  if (f1 == L"ENDSOURCETABLE") {
    PublishData(0, 1);
    result = 1;
  }
  if (reply && kind == L"FLS") {
    G2DataFileList& files = w.Files;
    GetFieldInt(line, 3, files.MemoryFree);
    int count = 0;
    if (!GetFieldInt(line, 4, count)) count = 0;
    if (count > 99) count = 99;
    const int index = m_FileIndex.load();
    // The memory figures are saved around Reset, so clearing the file entries does not lose them.
    auto clearList = [&files] {
      const int total = files.MemoryTotal, free = files.MemoryFree;
      files.Reset();
      files.MemoryTotal = total;
      files.MemoryFree = free;
    };
    if (count <= 0) clearList();
    // A negative index marks the counting query, which stores the count and adds nothing. From 0
    // on, each answer adds one file, and index 0 first empties the list so that a new listing does
    // not pile onto the old one.
    if (index < 0) m_FileCount = count;
    if (index >= 0 && count > 0) {
      if (index == 0) clearList();
      G2DataFile file;
      GetField(line, 6, file.Name);
      CString t;
      // Nine characters hold the GPS week (4), the day from 1 (1), the hour (2) and the minute
      // (2). "235031430" is week 2350, day 3, 14:30, so 2 * 86400 + 14 * 3600 + 30 * 60 = 225000
      // seconds into the week. A text of another length sets no time.
      if (GetField(line, 7, t) && t.GetLength() == 9) {
        const int week = static_cast<int>(std::wcstol(t.Left(4).GetString(), nullptr, 10));
        const int day = t[4] - L'0';
        const int hour = static_cast<int>(std::wcstol(t.Mid(5, 2).GetString(), nullptr, 10));
        const int minute = static_cast<int>(std::wcstol(t.Mid(7, 2).GetString(), nullptr, 10));
        file.Time = GpsTimeToTime(week, (day - 1) * 86400 + hour * 3600 + minute * 60);
      }
      GetFieldInt(line, 8, file.SizeKB);
      files.Add(file);
    }
    PublishData(0, 1);
    result = 1;
  }
  if (reply && kind == L"REC") {
    const int count = w.Files.GetCount();
    // The reply is not searched for a name: while recording, the last file of the list is taken as
    // the current one. The list must therefore be fresh, which QueryLogFile sees to.
    if (f3.Find(L"Y") >= 0 && count > 0) w.Files.SetCurrentFile(w.Files.GetAt(count - 1)->Name);
    PublishData(0, 1);
    result = 1;
  }
  (void)v;
  // A data reply answers only its own query: a poll's late answer, or a sentence the receiver
  // streams, never completes a setting or another query that waits.
  if (result == 1) {
    // Stays null for ACK, NAK, "MDM", "NTR" and the end of the source table, so their result
    // passes unchanged.
    const char* query = nullptr;
    if (reply) {
      static const struct {
        const wchar_t* kind;
        const char* query;
      } kQueries[] = {{L"POS", "$PASHQ,POS"}, {L"VEC", "$PASHQ,VEC"}, {L"SAT", "$PASHQ,SAT"},
                      {L"PWR", "$PASHQ,PWR"}, {L"RID", "$PASHQ,RID"}, {L"OPTION", "$PASHQ,OPTION"},
                      {L"RDP", "$PASHQ,RDP"}, {L"CPD", "$PASHQ,CPD"}, {L"REC", "$PASHQ,REC"},
                      {L"FLS", "$PASHQ,FLS"}};
      for (const auto& q : kQueries)
        if (kind == q.kind) query = q.query;
    } else if (f1 == L"$GPGST" || f1 == L"$GLGST" || f1 == L"$GNGST") {
      query = "$PASHQ,GST";
    } else if (f1 == L"$GPGGA") {
      query = "$PASHQ,GGA";
    }
    // If a POS poll's answer arrives while "$PASHS,ELM,10" waits, its data are stored and
    // published, but the result drops to 0 and the setting keeps waiting for its own ACK.
    if (query && !pendingHas(query)) result = 0;
  }
  return result;
}
