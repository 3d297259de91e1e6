// The replies of the receivers of G2Leica: "$PLEIR" sentences into the working record, and the
// verdict of the pending sentence.
#include <cmath>
#include <cstring>

#include "app/gnss/drivers/CommandFields.h"
#include "app/gnss/drivers/G2Leica.h"
#include "app/shell/SurveyUtility.h"
#include "platform/framework/values/NullValue.h"

namespace {

// Degrees and minutes (ddmm.mmmm) with the sign on the number, to decimal degrees.
double DegreesFromNmea(double v) {
  // The reverse of G2Leica::FormatBaseCoordinate: for -1215.0, whole is 12 and the rest 15
  // minutes, giving -12.25. Working on the absolute value keeps floor from rounding negative
  // degrees away from zero.
  const double a = std::fabs(v);
  const double whole = std::floor(a / 100.0);
  const double d = whole + (a - 100.0 * whole) / 60.0;
  return v < 0 ? -d : d;
}

// The sentence type of a "$PLEIQ,"/"$PLEIS," command (its second field); empty for anything else.
std::string SentenceType(const char* command) {
  // Both prefixes are seven characters long, so one offset serves both: "$PLEIQ,TPV,0,200,0" gives
  // "TPV".
  if (std::strncmp(command, "$PLEIQ,", 7) != 0 && std::strncmp(command, "$PLEIS,", 7) != 0) return {};
  const char* b = command + 7;
  return std::string(b, std::strcspn(b, ",*\r\n"));
}

// The receiver's model number is the index, so the order of the names is fixed. Numbers 0 to 7 are
// also the range that the INF reply treats as the SR500 family.
const wchar_t* ModelName(int model) {
  static const wchar_t* const kNames[] = {
      L"SR510",          L"SR520",      L"SR530",       L"SR540",    L"GS50",    L"RS500",       L"MC500",
      L"GS50+",          L"GX1210",     L"GX1220",      L"GX1230",   L"GRX1200", L"GRX1200 Pro", L"GRX1200 Lite",
      L"MNS1210",        L"MNS1230",    L"RX1250",      L"GTX1230",  L"AGRS",    L"RX1250X",     L"GX1230 GG",
      L"GRX1200 GG Pro", L"MNS1200 GG", L"MNS1230 MPC", L"RX900",    L"ZGP800C", L"GX1220 GG",   L"MNS1230 GG MPC",
      L"RX1250T",        L"RX1250GC",   L"RX1250XC",    L"RX1250TC", L"RX900C",  L"RX900CS",     L"RX900CSC"};
  return model >= 0 && model < static_cast<int>(sizeof kNames / sizeof kNames[0]) ? kNames[model] : L"Unknown";
}

// A count inside a reply never reads past the sentence: entries stop at the checksum field.

}  // namespace

int G2Leica::ParseData(const char* bytes, int length) {
  if (!bytes || length <= 0) return 0;
  // The test below looks for "*" third from the end, so a sentence has to arrive without its CR
  // LF.
  const int n = static_cast<int>(strnlen(bytes, static_cast<size_t>(length)));
  // Every reply carries its "*hh": one without it, or with a wrong one, is dropped.
  if (n > 0 && bytes[0] == '$' && (n <= 9 || bytes[n - 3] != '*' || !VerifyChecksum(bytes, n))) {
    ++m_ChecksumFailures;
    return 0;
  }
  // Fields are read from the sentence without its checksum (a "code" field must never be the
  // checksum); the field counts of the table include it.
  const CString whole = CSurveyUtility::AnsiToCString(bytes);
  const int star = whole.ReverseFind(L'*');
  const CString line = star >= 0 ? whole.Left(star) : whole;
  CString address, type, third;
  GetField(line, 1, address);
  GetField(line, 2, type);
  GetField(line, 3, third);
  // A reply answers only the pending sentence of its own type; an acknowledgement only the type
  // it names.
  char pending[kCommandSize];
  PendingCommand(pending, sizeof pending);
  const std::string pendingType = SentenceType(pending);
  // An acknowledgement carries the type in its third field: "$PLEIR,ACK,CUT,0" answers a pending
  // "$PLEIS,CUT,10". If the pending text is no command of this driver, its type is empty and
  // nothing counts as its answer.
  const std::string replyType = gnss::AnsiText(type == L"ACK" ? third : type);
  const bool answers = !pendingType.empty() && pendingType == replyType;
  return ParseReply(line, CountFields(whole), type, third, answers);
}

// Returns 1 when the line settles the pending sentence, else 0. Data replies update and publish
// the working record even when nobody waits for them; ack only tells PublishData and the caller
// whether they were asked for.
int G2Leica::ParseReply(const CString& line, int fields, const CString& type, const CString& third, bool answers) {
  G2Data& w = m_WorkingData;
  const int ack = answers ? 1 : 0;
  int code = 0;
  const bool hasCode = GetFieldInt(line, 4, code) == 1;
  if (type == L"ACK") {
    // The position poll's "no position" (code 4) holds whoever asked.
    const bool noPosition = third == L"TPV" && hasCode && code == 4;
    if (noPosition) {
      w.Position.SolutionType = gnss::kSolNone;
      PublishData(1, 0);
    }
    if (!answers) return 0;
    // Code 0 alone is an acceptance; another code or a missing one is a refusal.
    m_ReplyStatus = hasCode && code == 0 ? 0 : 1;
    // For the position poll, "no position" is a proper answer, so it must not look like a refused
    // command.
    if (noPosition) m_ReplyStatus = 0;
    // An acknowledgement of the poll without its code is no answer.
    return third == L"TPV" && !hasCode ? 0 : 1;
  }
  CString address;
  if (!GetField(line, 1, address) || address != L"$PLEIR") return 0;
  CString f;
  double d = 0.0;
  int v = 0;
  if (type == L"TPV") {
    // The 27 fields include the checksum, so field 26, the last one read below, is the last data
    // field.
    if (fields != 27) return 0;
    G2DataPosition& p = w.Position;
    CString time, date;
    if (GetField(line, 3, time) && GetField(line, 4, date)) {
      const int64_t t = MakeTime(date, time);
      if (t >= 0) p.Time = t;
    }
    int clear = 0;
    // The clear flag goes before the solution code. Codes 253 to 255 map like 1 to 3, so 254 is a
    // fixed RTK solution; other codes mean none. If field 8 is missing, the type stays as it was.
    if (GetFieldInt(line, 10, clear) && GetField(line, 5, f) && clear == 1) {
      w.ClearSolution();
    } else if (GetFieldInt(line, 8, v)) {
      p.SolutionType = v == 1 || v == 253   ? gnss::kSolDgps
                       : v == 2 || v == 254 ? gnss::kSolRtkFixed
                       : v == 3 || v == 255 ? gnss::kSolAutonomous
                                            : gnss::kSolNone;
    }
    if (GetFieldDouble(line, 13, d)) p.Latitude = DegreesFromNmea(d);
    if (GetFieldDouble(line, 14, d)) p.Longitude = DegreesFromNmea(d);
    // SetAntennaHeight told the receiver a zero height, so the height is that of the antenna and
    // is reduced here: 102.0 with a 2.0 antenna gives 100.0.
    const double antenna = m_Config ? m_Config->GetAntennaHeight(1) : 0.0;
    // A reply without the height gives none: the fix before it had its own.
    p.Height = GetFieldDouble(line, 15, d) ? d - antenna : kNullValue;
    p.AntennaHeight = antenna;
    p.AntennaApplied = 1;
    GetFieldDouble(line, 16, p.SigmaNorth);
    GetFieldDouble(line, 17, p.SigmaEast);
    GetFieldDouble(line, 18, p.SigmaHeight);
    // Knots to metres per second, by the 1852 m of a nautical mile: 10 gives about 5.14.
    if (GetFieldDouble(line, 19, d)) p.Speed = d * 1852.0 / 3600.0;
    GetFieldDouble(line, 20, p.Course);
    G2DataSatelliteList& s = w.Satellites;
    GetFieldDouble(line, 21, s.HDOP);
    GetFieldDouble(line, 22, s.VDOP);
    // Calculated from the two parts: HDOP 1.2 and VDOP 1.6 give sqrt(1.44 + 2.56) = 2.0.
    s.PDOP = std::sqrt(s.HDOP * s.HDOP + s.VDOP * s.VDOP);
    GetFieldInt(line, 26, s.SatellitesUsed);
    PublishData(1, ack);
    return ack;
  }
  if (type == L"SVP") {
    int count = 0;
    // Without a count the reply is ignored before the clear, so the previous satellites stay.
    if (!GetFieldInt(line, 5, count)) return 0;
    G2DataSatelliteList& s = w.Satellites;
    s.Clear();
    for (int i = 0; i < count; ++i) {
      const int b = 6 + 4 * i;
      // Each satellite takes four fields from field 6 on. With 14 fields, groups start at 6 and
      // 10; a third would start at the checksum and ends the loop, whatever the count says.
      if (b >= fields) break;
      G2DataSatellite sat;
      sat.Prn = sat.Azimuth = sat.Elevation = 0;
      GetFieldInt(line, b, sat.Prn);
      GetFieldInt(line, b + 1, sat.Azimuth);
      GetFieldInt(line, b + 2, sat.Elevation);
      int status = 0;
      sat.Used = GetFieldInt(line, b + 3, status) && status == 7 ? 1 : 0;
      s.Add(sat);
    }
    s.SignalMask = 0;
    PublishData(0, ack);
    return ack;
  }
  if (type == L"RTD") {
    G2DataCorrection& c = w.Correction;
    int state = 0;
    if (GetFieldInt(line, 3, state) && state > 0) {
      // Milliseconds to seconds: 1500 gives 1.5.
      if (GetFieldDouble(line, 6, d)) c.Age = d * 0.001;
      if (GetFieldInt(line, 7, v)) c.LinkQuality = v / 100;
      int present = 0, format = 0;
      // The format is replaced only when field 8 is positive; otherwise the last known one stays.
      if (GetFieldInt(line, 8, present) && present > 0 && GetFieldInt(line, 9, format)) {
        c.Format = format >= 0 && format <= 4                                      ? L"Leica"
                   : (format >= 5 && format <= 15) || format == 22 || format == 23 ? L"RTCM"
                   : format >= 16 && format <= 21                                  ? L"CMR"
                                                                                   : L"Unknown";
      }
    } else {
      // Without a positive state the age becomes 99.0 and the format empty, so that the last
      // correction does not pass for a current one. The link quality is left alone.
      c.Age = 99.0;
      c.Format = L"";
    }
    PublishData(0, ack);
    return ack;
  }
  if (type == L"RTP") {
    G2DataCorrection& c = w.Correction;
    if (GetFieldDouble(line, 6, d)) c.RefLatitude = DegreesFromNmea(d);
    if (GetFieldDouble(line, 7, d)) c.RefLongitude = DegreesFromNmea(d);
    GetFieldDouble(line, 8, c.RefHeight);
    PublishData(0, ack);
    return ack;
  }
  if (type == L"RTK") {
    if (!answers) return 0;
    int state = -1;
    // States 0 and 10 accept the pending RTK sentence; another state or none refuses it. Nothing
    // goes into the working record.
    m_ReplyStatus = GetFieldInt(line, 3, state) && (state == 0 || state == 10) ? 0 : 1;
    return 1;
  }
  if (type == L"MSG") {
    CString expected;
    {
      std::lock_guard<std::mutex> g(m_expectedLock);
      // Phrase and text are both put in upper case, so the search ignores case. The record gets
      // the text before that change.
      m_ExpectedText.MakeUpper();
      expected = m_ExpectedText;
    }
    int state = 0;
    int status = 1;
    if (GetFieldInt(line, 4, state) && state > 0) {
      CString text;
      GetField(line, 7, text);
      w.Correction.LinkStatus = text;
      text.MakeUpper();
      // Without an expected phrase any status text is an acceptance. With one, a different text is
      // a refusal, which is what keeps StartLink's connection query trying.
      status = expected.IsEmpty() || text.Find(expected) >= 0 ? 0 : 1;
    } else {
      w.Correction.LinkStatus = L"";
      status = expected.IsEmpty() ? 0 : 1;
    }
    PublishData(0, 0);
    if (!answers) return 0;
    m_ReplyStatus = status;
    return 1;
  }
  if (type == L"BAT") {
    if (fields != 10) return 0;
    for (int j = 0; j < 3; ++j) {
      // An unreadable field keeps the earlier text of its slot. Otherwise the value counts tenths:
      // 7 becomes "70%", -1 "None", and anything else outside 0 to 10 "Error".
      if (!GetFieldInt(line, 4 + j, v)) continue;
      CString& t = w.Hardware.PowerText[j];
      if (v == -1) t = L"None";
      else if (v >= 0 && v <= 10) t.Format(L"%d%%", v * 10);
      else t = L"Error";
    }
    PublishData(0, ack);
    return ack;
  }
  if (type == L"INF") {
    if (fields < 7) return 0;
    int model = -1;
    if (!GetFieldInt(line, 3, model)) model = -1;
    G2DataHardware& h = w.Hardware;
    h.InfoText[0] = ModelName(model);
    CString serial;
    int kind = 0;
    if (GetField(line, 4, serial)) {
      h.InfoText[1] = serial;
      // Field 5 tells what the rest holds: 5 is a list of versions, 12 the option that
      // SupportsGlonass returns. The call also fills kind for the test of 12 below.
      if (GetFieldInt(line, 5, kind) && kind == 5) {
        int count = 0;
        GetFieldInt(line, 6, count);
        // Versions come in groups of three from field 7 on: which one, then its two numbers. The
        // second condition stops a count that is larger than the sentence.
        for (int i = 0; i < count && 7 + 3 * i < fields; ++i) {
          int k = 0, a = 0, b = 0;
          if (!GetFieldInt(line, 7 + 3 * i, k) || !GetFieldInt(line, 8 + 3 * i, a) || !GetFieldInt(line, 9 + 3 * i, b))
            continue;
          // Keeps the index 2 + k within InfoText[2] to InfoText[4].
          if (k < 0 || k > 2) continue;
          // The SR500 family writes its firmware and boot versions the other way round.
          const bool asGiven = model >= 0 && model <= 7 && k != 2;
          // With k 0, a 4 and b 20, model 2 gives "4.20" and model 10 gives "20.04".
          h.InfoText[2 + k].Format(L"%d.%02d", asGiven ? a : b, asGiven ? b : a);
        }
      } else if (kind == 12 && GetFieldInt(line, 7, v)) {
        m_GlonassOption = v;
      }
    }
    PublishData(0, ack);
    return ack;
  }
  if (type == L"NET" && third == L"103") {
    G2DataNTRIPSourcetable& table = w.Sourcetable;
    // Reset would also drop the caster text, which this reply does not carry, so it is put back
    // afterwards.
    const CString caster = table.CasterText;
    table.Reset();
    table.CasterText = caster;
    int count = 0;
    GetFieldInt(line, 4, count);
    for (int i = 0; i < count && 5 + i < fields; ++i) {
      CString name;
      GetField(line, 5 + i, name);
      // Names that could change a command never enter the list.
      if (!IsValidMountpoint(gnss::AnsiText(name).c_str())) continue;
      G2DataNTRIPMountpoint entry;
      entry.Mountpoint = name;
      table.Add(entry);
    }
    PublishData(0, ack);
    return ack;
  }
  if (type == L"NET" && third == L"104") {
    G2DataNTRIPMountpoint e;
    GetField(line, 4, e.Mountpoint);
    GetField(line, 5, e.Identifier);
    GetField(line, 6, e.Format);
    GetField(line, 7, e.FormatDetails);
    GetFieldInt(line, 9, e.Nmea);
    GetFieldInt(line, 11, e.Carrier);
    GetField(line, 12, e.NavSystem);
    GetField(line, 13, e.Network);
    GetField(line, 14, e.Country);
    GetFieldDouble(line, 15, e.Latitude);
    GetFieldDouble(line, 16, e.Longitude);
    GetFieldInt(line, 17, e.Solution);
    // RequestSourcetable asks for one entry at a time; a reply without a name cannot be matched to
    // an entry and changes nothing.
    if (!e.Mountpoint.IsEmpty()) w.Sourcetable.UpdateMountpoint(e);
    PublishData(0, ack);
    return ack;
  }
  if (type == L"MEM") {
    if (fields != 9) return 0;
    G2DataFileList& files = w.Files;
    GetFieldInt(line, 8, files.MemoryTotal);
    int used = 0;
    GetFieldInt(line, 7, used);
    // The receiver reports total and used: 2000 and 500 give 1500 free.
    files.MemoryFree = files.MemoryTotal - used;
    PublishData(0, ack);
    return ack;
  }
  if (type == L"MST") {
    int devices = 0;
    if (fields < 4 || !GetFieldInt(line, 3, devices)) return 0;
    G2DataFileList& files = w.Files;
    if (devices & 4) {
      // Each device present adds a pair of fields, total and used, from field 4 on. k counts the
      // pairs before that of bit 4: for devices 6 it is 1, so the total is field 6 and the used
      // memory field 7. Without that device both values become -1.
      const int k = ((devices & 1) ? 1 : 0) + ((devices & 2) ? 1 : 0);
      GetFieldInt(line, 2 * k + 4, files.MemoryTotal);
      int used = 0;
      GetFieldInt(line, 2 * k + 5, used);
      files.MemoryFree = files.MemoryTotal - used;
    } else {
      files.MemoryTotal = files.MemoryFree = -1;
    }
    PublishData(0, ack);
    return ack;
  }
  if (type == L"DIR") {
    G2DataFileList& files = w.Files;
    // The list restarts with the first page of a listing; the memory values stay.
    auto clearList = [&files] {
      const int total = files.MemoryTotal, free = files.MemoryFree;
      const CString current = files.CurrentFile;
      files.Reset();
      files.MemoryTotal = total, files.MemoryFree = free, files.CurrentFile = current;
    };
    if (m_FileCount.load() == 0) clearList();
    int last = 1, count = 0;
    const bool hasLast = GetFieldInt(line, 3, last) == 1;
    // A reply without the flag counts as the last page, so that the loop in RequestFileList comes
    // to an end.
    if (!hasLast) last = 1;
    if (hasLast && GetFieldInt(line, 4, count) && count > 0) {
      for (int i = 0; i < count; ++i) {
        // A file takes 11 fields, so the entries start at fields 6, 17, 28 and so on.
        const int b = 6 + 11 * i;
        if (b >= fields) break;
        G2DataFile file;
        CString name, time, date;
        GetField(line, b, name);
        const int point = name.Find(L'.');
        // The name is kept without its extension: "A1.m00" gives "A1". A name without a point is
        // stored empty.
        file.Name = point >= 0 ? name.Left(point) : CString();
        if (GetFieldInt(line, b + 1, v)) file.SizeKB = v / 1000;
        if (GetField(line, b + 2, time) && GetField(line, b + 3, date)) {
          const int64_t t = MakeTime(date, time);
          if (t >= 0) file.Time = t;
        }
        GetFieldInt(line, b + 4, file.Current);
        files.Add(file);
        // From the first file on the count is above 0, which keeps the following pages from
        // clearing the list.
        ++m_FileCount;
      }
    } else if (m_FileCount.load() == 0) {
      // An empty page clears the list only when it is the listing's first: a last page that
      // holds no file keeps the files of the pages before it.
      clearList();
    }
    // Must happen before this reply ends the wait, since RequestFileList tests the flag as soon as
    // SendSentence returns.
    if (last == 1) m_MoreFiles = 0;
    PublishData(0, ack);
    return ack;
  }
  // Other sentence types are ignored and leave the pending sentence waiting.
  return 0;
}
