// The reply parser of the NovAtel OEM4/OEMV driver: binary and ASCII position logs, command
// acknowledgements, NMEA satellite sentences, hardware, L-band, file and pass-through logs.
#include <cmath>
#include <cstring>

#include "app/gnss/G2Internet.h"
#include "app/gnss/GnssTime.h"
#include "app/gnss/drivers/G2Novatel5.h"
#include "app/gnss/drivers/ModemPacket.h"
#include "app/gnss/drivers/NovatelFrame.h"
#include "app/shell/SurveyUtility.h"

namespace {

using namespace gnss::novatel;

// Maps the status and type numbers of a binary position log to a solution type. A status other
// than 0 or 13 gives kSolNone whatever the type. With a good status, type 50 gives kSolRtkFixed,
// while a type outside the switch, such as 19, keeps the previous value; TextSolution gives
// kSolNone for a name it does not know.
int BinarySolution(uint32_t status, uint32_t type, int previous) {
  if (status != 0 && status != 13) return gnss::kSolNone;
  switch (type) {
    case 1:
    case 16: return gnss::kSolAutonomous;
    case 17: return gnss::kSolDgps;
    case 18: return gnss::kSolSbas;
    case 20: return 512;
    case 32:
    case 33:
    case 34: return gnss::kSolRtkFloat;
    case 48:
    case 49:
    case 50: return gnss::kSolRtkFixed;
    case 64:
    case 65: return 1024;
    case 66: return gnss::kSolDgps2;
    default: return previous;
  }
}

// The ASCII counterpart of BinarySolution. Names are compared whole and with case, so the caller
// strips the quotes from the line first.
int TextSolution(const CString& status, const CString& type) {
  if (status != L"SOL_COMPUTED" && status != L"INTEGRITY_WARNING") return gnss::kSolNone;
  struct Row {
    const wchar_t* name;
    int value;
  };
  static const Row kRows[] = {
      {L"SINGLE", 8},        {L"FIXEDPOS", 8},          {L"PSRDIFF", 32},        {L"CDGPS", 128},
      {L"OMNISTAR", 512},    {L"OMNISTAR_HP", 1024},    {L"OMNISTAR_XP", 1024},  {L"WAAS", 64},
      {L"L1_FLOAT", 2048},   {L"IONOFREE_FLOAT", 2048}, {L"NARROW_FLOAT", 2048}, {L"L1_INT", 0x8000},
      {L"WIDE_INT", 0x8000}, {L"NARROW_INT", 0x8000},
  };
  for (const Row& r : kRows)
    if (type == r.name) return r.value;
  return gnss::kSolNone;
}

// VDOP from PDOP and HDOP; a rounded HDOP at or above the PDOP gives 0, never NaN.
double Vdop(double pdop, double hdop) { return std::sqrt(std::max(0.0, pdop * pdop - hdop * hdop)); }

bool Contains(const CString& text, const wchar_t* what) { return text.Find(what) >= 0; }

// Works on its own copy, so the field passed in keeps its quotes. Every quote goes, not just the
// outer pair.
CString Unquoted(CString text) {
  text.Remove(L'"');
  return text;
}

// Turns a service status word into one text. The table order is the priority, because the first
// set bit wins: 0x8001 gives "Updating" and 0x03 gives "Expired". Zero, or only bits outside the
// table, gives "No Errors".
const wchar_t* ServiceStatusText(unsigned v) {
  struct Bit {
    unsigned bit;
    const wchar_t* text;
  };
  static const Bit kBits[] = {{0x8000, L"Updating"}, {0x01, L"Expired"},     {0x02, L"Region Error"},
                              {0x04, L"Wet Error"},  {0x08, L"Link Error"},  {0x10, L"No Remote Sites"},
                              {0x20, L"No Almanac"}, {0x40, L"No Position"}, {0x80, L"No Time"}};
  for (const Bit& b : kBits)
    if (v & b.bit) return b.text;
  return L"No Errors";
}

}  // namespace

void G2Novatel5::ApplyEdits() {
  // The exchange takes and clears all requests in one step, so a bit set by the calling thread
  // just afterwards stays for the next message.
  const int e = m_edits.exchange(0);
  if (!e) return;
  if (e & kEditResetHardware) m_WorkingData.Hardware.Reset();
  if (e & kEditLinkConnected) m_WorkingData.Correction.LinkStatus = L"Connected to internet";
  // Runs after the connected text is set, so if both bits are pending the status ends up empty.
  // The bits do not record which request came first.
  if (e & kEditLinkCleared) m_WorkingData.Correction.LinkStatus.Empty();
  if (e & kEditSourcetable) {
    // The calling thread hands the table over under this lock. It is copied into the record and
    // then released; if none is there, the record keeps its present sourcetable.
    std::lock_guard<std::mutex> g(m_fixedLock);
    if (m_fetchedTable) m_WorkingData.Sourcetable = *m_fetchedTable;
    m_fetchedTable.reset();
  }
  PublishData(0, 0);
}

// Returns 1 when the message settles the waiting command and 0 otherwise. Pending edits are
// applied before the check, so even a message that is then dropped brings them into the record.
int G2Novatel5::ParseData(const char* bytes, int length) {
  if (!bytes || length <= 0) return 0;
  ApplyEdits();
  const auto* b = reinterpret_cast<const unsigned char*>(bytes);
  // A damaged binary log is counted and dropped, never retried as text; only bytes that are not a
  // binary log at all go to ParseText.
  switch (CheckBinaryLog(b, length)) {
    case BinaryCheck::kValid: return ParseBinary(b, length);
    case BinaryCheck::kNotBinary: return ParseText(bytes, length);
    default: ++m_ChecksumFailures; return 0;
  }
}

// The common end of the binary and ASCII position logs, so both apply the antenna height and the
// satellite limit alike. It fills the record only; the caller publishes.
void G2Novatel5::StoreSolution(int statusOk, int solution, double lat, double lon, double height, float sn, float se,
                               float sh, double age, int used) {
  (void)statusOk;
  G2DataPosition& p = m_WorkingData.Position;
  p.SolutionType = solution;
  p.Latitude = lat;
  p.Longitude = lon;
  const double antenna = m_Config ? m_Config->GetAntennaHeight(1) : 0.0;
  // The stored height is reduced by the configured antenna height: 105.2 with an antenna of 2.0 is
  // stored as 103.2. Without a configuration nothing is subtracted.
  p.Height = height - antenna;
  p.AntennaHeight = antenna;
  p.AntennaApplied = 1;
  p.SigmaNorth = sn;
  p.SigmaEast = se;
  p.SigmaHeight = sh;
  // An age of exactly zero is stored as 99, so readers of the record never see 0 here.
  m_WorkingData.Correction.Age = age == 0.0 ? 99.0 : age;
  m_WorkingData.Satellites.SatellitesUsed = used;
  // Fewer than four satellites overrides the reported type, though the coordinates stay stored.
  // ParseBinary passes this field on as the previous type, so an unlisted type in the next log
  // then also gives kSolNone.
  if (used < 4) p.SolutionType = gnss::kSolNone;
}

// Reads the three binary logs the record uses. It always returns 0: binary logs update and publish
// the record but never answer a command.
int G2Novatel5::ParseBinary(const unsigned char* b, int length) {
  const int header = b[3];
  const int id = Le16(b + 4);
  // The 4 bytes taken off are the trailing CRC: a 104-byte log with a 28-byte header has a 72-byte
  // body.
  const int bodyLength = length - header - 4;  // equals the header's message length (checked)
  const unsigned char* body = b + header;
  // Each branch demands the bytes it reads: 66 here for body[65], 12 for the HDOP float at offset
  // 8, 44 for the third sigma at offset 40. Shorter or other logs are passed over without
  // publishing. Raise the limit when reading a further field.
  if (id == kIdBestPos && bodyLength >= 66) {
    const int week = Le16(b + 14);
    const uint32_t ms = Le32(b + 16);
    // The division drops the fraction of a second: 345600500 ms becomes second 345600 of the week.
    m_WorkingData.Position.Time = GpsTimeToTime(week, static_cast<int>(ms / 1000));
    StoreSolution(1, BinarySolution(Le32(body), Le32(body + 4), m_WorkingData.Position.SolutionType),
                  LeDouble(body + 8), LeDouble(body + 16), LeDouble(body + 24), LeFloat(body + 40), LeFloat(body + 44),
                  LeFloat(body + 48), LeFloat(body + 56), body[65]);
    PublishData(1, 0);
  } else if (id == kIdPsrDop && bodyLength >= 12) {
    G2DataSatelliteList& s = m_WorkingData.Satellites;
    s.PDOP = LeFloat(body + 4);
    s.HDOP = LeFloat(body + 8);
    s.VDOP = Vdop(s.PDOP, s.HDOP);
    PublishData(1, 0);
  } else if (id == kIdBslnXyz && bodyLength >= 44) {
    G2DataPosition& p = m_WorkingData.Position;
    p.BaselineX = LeDouble(body + 8);
    p.BaselineY = LeDouble(body + 16);
    p.BaselineZ = LeDouble(body + 24);
    // Only the diagonal of the 3 by 3 matrix, at indexes 0, 4 and 8, is filled with variances; a
    // sigma of 0.02 gives 0.0004. Clearing first leaves the other elements at 0.
    for (double& c : p.Covariance) c = 0.0;
    for (int i = 0; i < 3; ++i) {
      const double sigma = LeFloat(body + 32 + 4 * i);
      p.Covariance[4 * i] = sigma * sigma;
    }
    PublishData(0, 0);
  }
  return 0;
}

// Reads one text line against the command now waiting. '#' logs are finished inside their own
// block; other lines go on to the S8 modem answers and then to the satellite sentences. Several
// tests may set the result in turn, and the last one counts.
int G2Novatel5::ParseText(const char* bytes, int length) {
  // The cleaned line: no CR or LF, and without the first bracketed part (the port prompt).
  std::string raw;
  raw.reserve(static_cast<size_t>(length));
  for (int i = 0; i < length && bytes[i]; ++i)
    if (bytes[i] != '\r' && bytes[i] != '\n') raw.push_back(bytes[i]);
  // "[COM1]<OK" becomes "<OK". This has to precede the tests below, which look at the first
  // character or compare the whole line.
  const size_t open = raw.find('['), close = raw.find(']');
  if (open != std::string::npos && close != std::string::npos && close > open) raw.erase(open, close - open + 1);
  // A bare CR LF or a lone prompt ends here, before raw[0] is read and without counting as a
  // checksum failure.
  if (raw.empty()) return 0;
  // Every log and sentence is checked before it is read; an ASCII log must carry its CRC.
  if (!VerifyChecksum(raw.c_str(), static_cast<int>(raw.size())) ||
      (raw[0] == '#' && (raw.size() < 31 || raw[raw.size() - 9] != '*'))) {
    // Also reached by '#' lines without a CRC: the '*' must stand ninth from the end, ahead of
    // eight digits, in a line of at least 31 characters.
    ++m_ChecksumFailures;
    return 0;
  }
  char pendingAnsi[kCommandSize];
  PendingCommand(pendingAnsi, sizeof pendingAnsi);
  const CString pending = CSurveyUtility::AnsiToCString(pendingAnsi);
  CString line = CSurveyUtility::AnsiToCString(raw.c_str());

  int result = 0;
  // These set the result without leaving the method, so a later step can still change it. A reply
  // status of 0 means accepted and 1 refused.
  auto answer = [&] { m_ReplyStatus = 0, result = 1; };
  auto refuse = [&] { m_ReplyStatus = 1, result = 1; };
  auto publishAck = [&] { PublishData(0, 1), result = 1; };

  // "<OK" does not settle a "log ... once" command or one containing "send", because their real
  // answer comes later: "log gpgga once" is settled by the $GPGGA sentence and "sendhex" by the
  // pass-through text.
  if (line == L"<OK" && pendingAnsi[0] && !(Contains(pending, L"log") && Contains(pending, L"once")) &&
      !Contains(pending, L"send"))
    answer();
  if (Contains(line, L"<ERROR")) refuse();

  if (line[0] == L'#') {
    CString header;
    int sequence = -1;
    // The sequence number sits in the log header, so it is read before the header is cut out. It
    // stays -1 if unreadable, which #DIRENTA does not take for the last entry.
    GetFieldInt(line, 3, sequence);
    const int comma = line.Find(L','), semi = line.Find(L';');
    // Moves the header aside so that body fields count on from the name:
    // "#BESTPOSA,COM1,0,...;SOL_COMPUTED,SINGLE" becomes "#BESTPOSA,SOL_COMPUTED,SINGLE", with the
    // status as field 2. All field numbers below rely on this.
    if (comma >= 0 && semi > comma) {
      header = line.Mid(comma + 1, semi - comma);
      line = line.Left(comma + 1) + line.Mid(semi + 1);
    }
    CString name;
    GetField(line, 1, name);
    const int fields = CountFields(line);
    G2Data& w = m_WorkingData;
    CString f;
    double d = 0.0;
    int n = 0;
    if (name == L"#BESTPOSA" && fields == 23) {
      int week = 0;
      double seconds = 0.0;
      if (GetFieldInt(header, 5, week) && GetFieldDouble(header, 6, seconds))
        w.Position.Time = GpsTimeToTime(week, ClampToInt(seconds));
      line.Remove(L'"');
      CString status, type;
      GetField(line, 2, status);
      GetField(line, 3, type);
      // Latitude and longitude start from the last stored position and the rest from 0. If the
      // satellite count stays 0, StoreSolution sets the type to kSolNone.
      double lat = w.Position.Latitude, lon = w.Position.Longitude, h = 0.0, sn = 0, se = 0, sh = 0, age = 0;
      int used = 0;
      GetFieldDouble(line, 4, lat);
      GetFieldDouble(line, 5, lon);
      GetFieldDouble(line, 6, h);
      GetFieldDouble(line, 9, sn);
      GetFieldDouble(line, 10, se);
      GetFieldDouble(line, 11, sh);
      GetFieldDouble(line, 13, age);
      GetFieldInt(line, 16, used);
      StoreSolution(1, TextSolution(status, type), lat, lon, h, static_cast<float>(sn), static_cast<float>(se),
                    static_cast<float>(sh), age, used);
      PublishData(1, 0);
      // Position logs do not settle a command, so the caller's wait goes on.
      result = 0;
    } else if (name == L"#PSRDOPA") {
      double pdop = 0, hdop = 0;
      if (fields > 7 && GetFieldDouble(line, 3, pdop) && GetFieldDouble(line, 4, hdop)) {
        G2DataSatelliteList& s = w.Satellites;
        // A PDOP of exactly 10000 is taken as no usable value, and all three figures are set to 0.
        if (pdop == 10000.0) s.PDOP = s.HDOP = s.VDOP = 0.0;
        else s.PDOP = pdop, s.HDOP = hdop, s.VDOP = Vdop(pdop, hdop);
        PublishData(0, 0);
        result = 0;
      }
    } else if (name == L"#BSLNXYZA") {
      double v[6];
      bool all = true;
      // The read stands left of && so that every field is tried even after a failure. One failure
      // leaves the stored baseline and covariance as they were.
      for (int i = 0; i < 6; ++i) all = GetFieldDouble(line, 4 + i, v[i]) && all;
      if (all) {
        w.Position.BaselineX = v[0], w.Position.BaselineY = v[1], w.Position.BaselineZ = v[2];
        for (double& c : w.Position.Covariance) c = 0.0;
        for (int i = 0; i < 3; ++i) w.Position.Covariance[4 * i] = v[3 + i] * v[3 + i];
      }
      PublishData(0, 0);
      result = 0;
    } else if (name == L"#BATSTATUSA" && fields == 16) {
      if (GetFieldDouble(line, 3, d)) w.Hardware.PowerText[0].Format(L"%.1fV", d);
      if (GetFieldDouble(line, 4, d)) w.Hardware.PowerText[1].Format(L"%.1fV", d);
      publishAck();
    } else if (name == L"#RXHWLEVELSA" && fields == 12) {
      if (GetFieldDouble(line, 5, d)) w.Hardware.PowerText[0].Format(L"%.1fV", d);
      publishAck();
    } else if (name == L"#RXSTATUSA") {
      wchar_t* end = nullptr;
      if (GetField(line, 12, f)) {
        const unsigned long v = std::wcstoul(f, &end, 16);
        // wcstoul leaves end at the start when it finds no hexadecimal digit; such a field neither
        // changes the flag nor acknowledges the command.
        if (end && end != f.GetString()) {
          if (v & 0x800) w.Hardware.HardwareFlags = 0;
          // Tested last, so 0x1800 gives 1. With neither bit set the flag keeps its value.
          if (v & 0x1000) w.Hardware.HardwareFlags = 1;
          publishAck();
        }
      }
    } else if (name == L"#VERSIONA") {
      // The field count must fit the number of components, 8 fields each: two components need 19
      // fields, and the second starts at field 11. The range test comes first, which keeps the
      // product small.
      if (GetFieldInt(line, 2, n) && n >= 0 && n < 64 && fields == 8 * n + 3) {
        for (int i = 0; i < n; ++i) {
          CString type, text;
          GetField(line, 8 * i + 3, type);
          if (type == L"ENCLOSURE" && GetField(line, 8 * i + 5, text)) w.Hardware.InfoText[0] = Unquoted(text);
          if (type == L"GPSCARD" && GetField(line, 8 * i + 7, text)) {
            w.Hardware.InfoText[1] = Unquoted(text);
            CString model;
            // A 'G' anywhere in the card's model name switches on what SupportsGlonass returns.
            // The parser never switches it off again.
            if (GetField(line, 8 * i + 4, model) && model.Find(L'G') >= 0) m_GlonassCapable = 1;
          }
          if (type == L"CONTROLLER" && GetField(line, 8 * i + 7, text)) w.Hardware.InfoText[2] = Unquoted(text);
          if (type == L"DB_OMNISTARDSP" && GetField(line, 8 * i + 7, text)) w.Hardware.InfoText[3] = Unquoted(text);
        }
        publishAck();
      }
    } else if (name == L"#PORTSTATSA") {
      const CString port = CSurveyUtility::AnsiToCString(m_PortName);
      if (!port.IsEmpty() && GetFieldInt(line, 2, n)) {
        // Entries are 10 fields apart, so the second port's name is field 13 and its count field
        // 16. The limit of 64 bounds the loop whatever number the log gives.
        for (int i = 0; i < n && i < 64; ++i) {
          int count = 0;
          if (GetField(line, 10 * i + 3, f) && f.CompareNoCase(port) == 0 && GetFieldInt(line, 10 * i + 6, count))
            w.Correction.MessageCount = count;
        }
      }
      publishAck();
    } else if (name == L"#REFSTATIONA") {
      double x, y, z;
      // The reference position is converted and stored only when all three coordinates could be
      // read.
      if (GetFieldDouble(line, 3, x) && GetFieldDouble(line, 4, y) && GetFieldDouble(line, 5, z))
        XyzToLlh(x, y, z, &w.Correction.RefLatitude, &w.Correction.RefLongitude, &w.Correction.RefHeight);
      if (GetField(line, 7, f)) w.Correction.Format = f;
      if (GetField(line, 8, f)) w.Correction.StationId = Unquoted(f);
      publishAck();
    } else if (name == L"#FIXA") {
      if (GetField(line, 2, f)) {
        if (f != L"POSITION") {
          refuse();
        } else {
          double v[3] = {};
          for (int i = 0; i < 3; ++i) GetFieldDouble(line, 3 + i, v[i]);
          {
            // The position is stored before answer() is called, so a caller that reads it after
            // the reply gets the new one. The lock covers just the copy.
            std::lock_guard<std::mutex> g(m_fixedLock);
            std::memcpy(m_Fixed, v, sizeof v);
          }
          answer();
        }
      }
    } else if (name == L"#LBANDINFOA") {
      G2DataLBand& l = w.LBand;
      // The service name comes from the profile's correction mode, not from the log; without a
      // profile it is "User".
      const int mode = m_Profile ? m_Profile->CorrectionMode : 0;
      l.ServiceName = mode == 32 ? L"OmniSTAR" : mode == 256 ? L"CDGPS" : L"User";
      if (GetFieldDouble(line, 2, d)) l.Frequency = d * 1000.0;
      if (GetFieldInt(line, 3, n)) l.BaudRate = n;
      if (GetField(line, 4, f)) l.ServiceId = f;
      if (GetField(line, 6, f)) l.SerialNumber = f;
      if (GetField(line, 7, f)) l.SubscriptionText = f;
      int week = 0, seconds = 0;
      if (GetFieldInt(line, 8, week) && GetFieldInt(line, 9, seconds)) l.VbsExpiry = GpsTimeToTime(week, seconds);
      if (GetField(line, 10, f)) l.HpSubscription = f;
      if (GetFieldInt(line, 11, week) && GetFieldInt(line, 12, seconds)) l.HpExpiry = GpsTimeToTime(week, seconds);
      publishAck();
    } else if (name == L"#LBANDSTATA") {
      G2DataLBand& l = w.LBand;
      if (GetFieldDouble(line, 2, d)) l.StatusFrequency = d * 0.000001;
      if (GetFieldDouble(line, 3, d)) l.SignalToNoise = d;
      if (GetFieldDouble(line, 4, d)) l.LockTime = d;
      // Reads a hexadecimal field into v and returns false, leaving v alone, when the field is
      // missing. It uses the shared f as scratch space.
      auto hex = [&](int i, unsigned& v) {
        if (!GetField(line, i, f)) return false;
        v = static_cast<unsigned>(std::wcstoul(f, nullptr, 16));
        return true;
      };
      unsigned v = 0;
      if (hex(6, v)) {
        l.TrackingStatus.Empty();
        static const wchar_t* const kTrack[] = {L"Searching", L"Pull-in", L"Tracking", L""};
        // The low two bits choose the text, 0x80 adds to it and 0x8000 replaces it: 0x82 gives
        // "Tracking - Locked" and 0x8082 gives "Error".
        l.TrackingStatus = kTrack[v & 3];
        if (v & 0x80) l.TrackingStatus += L" - Locked";
        if (v & 0x8000) l.TrackingStatus = L"Error";
      }
      if (hex(7, v)) l.ServiceStatus = ServiceStatusText(v);
      for (int i = 0; i < 3; ++i)
        if (GetFieldInt(line, 8 + i, n)) l.StatusValue[i] = n;
      if (hex(11, v)) l.HpStatus = ServiceStatusText(v);
      if (hex(12, v)) {
        l.HpConvergence = L"Not Converged";
        if (!(v & 0x01)) l.HpConvergence = L"Coverged";
        // Tested last, so it overrides the convergence bit: 0x01 leaves "Not Converged" but 0x11
        // gives "Not Enabled".
        if (v & 0x10) l.HpConvergence = L"Not Enabled";
      }
      if (GetFieldInt(line, 22, n)) l.StatusCode = n;
      publishAck();
    } else if (name == L"#HPDEBUGA") {
      if (GetFieldInt(line, 6, n)) {
        // The count is held to the six slots of the record, so 9 becomes 6 and a negative count 0.
        // Slots beyond it are cleared below, so that stations of an earlier, longer list do not
        // remain.
        n = std::max(0, std::min(n, 6));
        for (int i = 0; i < 6; ++i) {
          int value = 0;
          if (i < n) GetFieldInt(line, 7 + 2 * i, value);
          w.LBand.HpDebugValues[i] = i < n ? value : 0;
          // Each entry starts with the identifier of a station the solution tracks.
          w.LBand.TrackedStations[i] = w.LBand.HpDebugValues[i];
        }
        w.LBand.TrackedStationCount = n;
      }
      publishAck();
    } else if (name == L"#FILECHANNELA") {
      // Whole-number division rounds down: 2047 becomes 1.
      if (GetFieldInt(line, 2, n)) w.Files.MemoryFree = n / 1024;
      if (GetFieldInt(line, 5, n)) w.Files.MemoryTotal = n / 1024;
      // Kept beyond this log because the end of a #DIRENTA list uses it to mark the current file.
      // A missing field empties it.
      m_CurrentLogFile = GetField(line, 12, f) ? Unquoted(f) : CString();
      w.Files.CurrentFile = m_CurrentLogFile;
      publishAck();
    } else if (name == L"#DIRENTA") {
      // A log with an empty name adds no file but still reaches the sequence test, so an empty
      // directory can finish the command.
      if (GetField(line, 2, f) && !Unquoted(f).IsEmpty()) {
        G2DataFile file;
        file.Name = Unquoted(f);
        if (GetFieldInt(line, 3, n)) file.SizeKB = n / 1024;
        CString date, time;
        if (GetField(line, 5, date) && GetField(line, 6, time)) file.Time = ParseFileTime(date, time);
        w.Files.Add(file);
      }
      // The sequence number reaches 0 on the last log of a series. Until then files are only
      // collected, and the command keeps waiting.
      if (sequence == 0) {
        w.Files.SetCurrentFile(m_CurrentLogFile);
        publishAck();
      } else {
        result = 0;
      }
    } else if (name.Left(5) == L"#PASS" && pending.Left(4) == L"send") {
      // Pass-through text is read only while a command beginning with "send" waits; at other times
      // it is ignored.
      result = ParsePassThrough(line, pending);
    }
    return result;
  }

  // The S8 unit's modem, while a "SOUTH," command waits: the caster's sourcetable and answer.
  if (Contains(pending, L"SOUTH") && m_S8SourcetableFlag.load()) {
    G2Data& w = m_WorkingData;
    // Must be tested before "SOURCETABLE", which this word contains; otherwise the end of the
    // table could be taken for a new start.
    if (Contains(line, L"ENDSOURCETABLE")) {
      publishAck();
      return result;
    }
    if (Contains(line, L"SOURCETABLE") && Contains(line, L"OK")) {
      w.Sourcetable.Reset();
      return result;
    }
    if (Contains(line, L"STR;")) {
      G2DataNTRIPMountpoint entry;
      // Whatever precedes "STR;" in the line is cut off. An entry that does not parse is skipped,
      // and the table goes on.
      if (G2Internet::ParseSourcetableLine(line.Mid(line.Find(L"STR;")), &entry)) w.Sourcetable.Add(entry);
      return result;
    }
  }
  if (Contains(pending, L"SOUTH") && m_S8StreamFlag.load() && Contains(line, L"ICY 200 OK")) {
    answer();
    return result;
  }
  if (Contains(pending, L"SOUTH") && Contains(line, L"SOUTH")) {
    // The two checks that follow may overturn this acceptance, since a line can carry ",OK" and
    // still report no signal or other settings.
    if (Contains(line, L",OK")) answer();
    if (Contains(pending, L"CSQ") && Contains(line, L"CSQ")) {
      int signal = 99;
      if (!GetFieldInt(line, 3, signal)) signal = 99;
      // 99 is the modem's value for an unknown signal, and an unreadable field is treated the
      // same: 17 answers, 99 refuses.
      signal < 99 ? answer() : refuse();
    }
    if (Contains(pending, L"READALL") && Contains(line, L"ALL")) {
      CString address;
      int port = -1;
      // Reading the settings back succeeds only if the unit holds the caster address and port of
      // the profile. Without a profile it is refused.
      const bool same = m_Profile && GetField(line, 9, address) && GetFieldInt(line, 10, port) &&
                        address == m_Profile->NTRIPIPAddress && port == m_Profile->NTRIPPort;
      same ? answer() : refuse();
    }
    return result;
  }

  // NMEA sentences.
  if (Contains(line, L"$GPGGA") && Contains(pending, L"log gpgga once")) {
    // Stored before answering, because the S8 mount-point step reads the sentence after the reply.
    m_LastGga = raw;
    answer();
  }
  switch (m_Satellites.Read(line, m_WorkingData.Satellites)) {
    case SatelliteQuery::kAnswers: answer(); break;
    case SatelliteQuery::kFinished: publishAck(); break;
    // The sentence was used but more are to come, so the wait goes on. The default case instead
    // leaves a result set above, such as that of "<OK", untouched.
    case SatelliteQuery::kTaken: result = 0; break;
    default: break;
  }
  return result;
}

int G2Novatel5::ParsePassThrough(const CString& line, const CString& pending) {
  CString data;
  GetField(line, 3, data);
  // A phrase may be split over two logs, so the previous piece is put in front: "TCP Connection
  // request " followed by "succeeded!" is still found. Only one earlier piece is kept.
  const CString combined = m_PassThrough + data;
  // Each success phrase answers only the packet it belongs to; the connect packets of types 34
  // and 35 take any of them. A "sendhex" that is no packet (radio commands) takes any phrase.
  char pendingAnsi[kCommandSize];
  CSurveyUtility::WideToAnsi(pending, pendingAnsi, sizeof pendingAnsi);
  const int type = ModemPacket::TypeOfSendHex(pendingAnsi);
  const bool any = type == -1 || type == ModemPacket::kInternetConnect || type == ModemPacket::kNtripConnect;
  int decision = -1;  // 0 answers, 1 refuses
  if (Contains(combined, L"PACKET_TYPE_DISCONNECT successful.") && (any || type == ModemPacket::kDisconnect))
    decision = 0;
  if (Contains(combined, L"Setting GPRS Wireless bearer selection successful!") &&
      (any || type == ModemPacket::kGprsBearer))
    decision = 0;
  if (Contains(combined, L"SuccessSuccessSuccessSuccess") && any) decision = 0;
  if (Contains(combined, L"TCP Connection request succeeded!") && (any || type == ModemPacket::kTcpConnect))
    decision = 0;
  // Tested after the success phrases, so an error in the same text wins over them.
  if (Contains(combined, L"Error")) decision = 1;
  if (data == L"OK" && any) decision = 0;
  int result = 0;
  if (decision >= 0) {
    m_ReplyStatus = decision;
    result = 1;
    // Emptied so that the phrase just handled is not found again when the next piece arrives.
    data.Empty();
  } else if (Contains(line, L"ENDSOURCETABLE")) {
    data.Empty();
    m_SourcetableFlag = 0;
    // The end of the table settles only a data packet or a command that is no packet. For other
    // packets the collecting stops, but they go on waiting.
    if (type == ModemPacket::kData || type == -1) {
      PublishData(0, 1);
      result = 1;
    }
  } else if (Contains(line, L"SOURCETABLE")) {
    m_WorkingData.Sourcetable.Reset();
    m_SourcetableFlag = 1;
    m_SourcetableLine.Empty();
  } else if (m_SourcetableFlag) {
    CString t = line;
    // The entry's own separators are hidden so that GetField returns it whole.
    // "#PASSCOM1A,80,STR;A;B,C" becomes "#PASSCOM1A,80,STR~A~B C": all commas turn into blanks,
    // then the first two are put back. Semicolons return once the entry is complete; its inner
    // commas stay blanks.
    t.Replace(L';', L'~');
    t.Replace(L',', L' ');
    for (int k = 0, at = 0; k < 2 && (at = t.Find(L' ')) >= 0; ++k) t.SetAt(at, L',');
    CString part;
    GetField(t, 3, part);
    // "STR;" starts a new entry and discards an unfinished one. Other pieces are appended only
    // when an entry has been started.
    if (Contains(line, L",STR;")) m_SourcetableLine = part;
    else if (!m_SourcetableLine.IsEmpty()) m_SourcetableLine += part;
    // The line end arrives as eight visible characters, not as CR LF bytes. Until they appear, the
    // entry is kept for the next log.
    if (Contains(m_SourcetableLine, L"\\x0d\\x0a")) {
      CString entryLine = m_SourcetableLine;
      entryLine.Replace(L"\\x0d\\x0a", L"");
      entryLine.Replace(L'~', L';');
      m_SourcetableLine.Empty();
      // The caster's line goes through the client's own line check (mount point included).
      G2DataNTRIPMountpoint entry;
      if (G2Internet::ParseSourcetableLine(entryLine, &entry)) m_WorkingData.Sourcetable.Add(entry);
    }
  }
  m_PassThrough = data;
  return result;
}
