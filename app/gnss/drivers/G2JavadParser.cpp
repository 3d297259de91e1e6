// The reply parser of the GRIL receivers: tagged replies (joined when the receiver split them),
// the "NAVPOS", "BASLIN", "POSCOV" and "DLINK" records, the NMEA satellite answers and the
// replies to the driver's queries and state polls.
#include <cmath>
#include <cstring>

#include "app/gnss/G2Host.h"
#include "app/gnss/G2Internet.h"
#include "app/gnss/drivers/G2Javad.h"
#include "app/gnss/GnssTime.h"
#include "app/shell/SurveyUtility.h"
#include "platform/framework/values/NullValue.h"
#include "tools/base/TextUtils.h"

namespace {

bool Has(const CString& line, const wchar_t* text) { return line.Find(text) >= 0; }

// The length is checked first, so a line shorter than the text yields false instead of a negative
// start position for Mid.
bool EndsWith(const CString& line, const wchar_t* text) {
  const int n = static_cast<int>(std::wcslen(text));
  return line.GetLength() >= n && line.Mid(line.GetLength() - n) == text;
}

// The value of key in a group "key,value,key,value..." tried at every (step) position.
bool GroupValue(const CString& group, const wchar_t* key, CString& value, int step = 1) {
  // The loop stops one short of the last field so that every key tested still has a field after
  // it. With step 2 only positions 1, 3, 5 are taken as keys, so a value that happens to equal a
  // key is not mistaken for one; step 1 tests every position. When a key occurs twice, the last
  // one wins.
  const int n = G2Base::CountFields(group);
  bool found = false;
  for (int i = 1; i < n; i += step) {
    CString k;
    if (G2Base::GetField(group, i, k) && k == key && G2Base::GetField(group, i + 1, value)) found = true;
  }
  return found;
}

// Only the first character counts, so longer texts with the same initial map to the same type, and
// an unlisted letter means no solution.
int SolutionOf(const CString& field) {
  switch (field.GetAt(0)) {
    case L'A': return gnss::kSolAutonomous;
    case L'C':
    case L'D': return gnss::kSolDgps;
    case L'F': return gnss::kSolRtkFloat;
    case L'R': return gnss::kSolRtkFixed;
    default: return gnss::kSolNone;
  }
}

// The receiver-time record "~~" with its three hex digits of length opens every epoch of
// binary records.
bool HoldsBinaryEpoch(const char* bytes, int n) {
  auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); };
  // The bound i + 4 < n keeps the five-byte window inside the data. Only upper-case hex digits
  // match: "~~01F" opens an epoch, "~~01f" does not.
  for (int i = 0; i + 4 < n; ++i)
    if (bytes[i] == '~' && bytes[i + 1] == '~' && hex(bytes[i + 2]) && hex(bytes[i + 3]) && hex(bytes[i + 4]))
      return true;
  return false;
}

// One constant both sets the note and recognises it later, so ParseData removes only its own text
// from the status.
const wchar_t* const kBinaryRecordsText =
    L"The receiver sends binary records, which are not read: set its output to text records.";

}  // namespace

// Returns what ParseGrilLine reports: 1 when the message answers the waiting command, otherwise 0.
// Binary data and failed checks also give 0, so they cannot end a wait.
int G2Javad::ParseData(const char* bytes, int length) {
  if (!bytes || length <= 0) return 0;
  // Text ends at the first zero byte even when length is larger; all later offsets count from this
  // n.
  const int n = static_cast<int>(strnlen(bytes, static_cast<size_t>(length)));
  // Binary records reach us as what the text framing keeps of them: say once that they are not
  // read, and take the note back when they stop.
  if (HoldsBinaryEpoch(bytes, n)) {
    // A negative count means no binary data is current, so the note is published once on entry and
    // not again for each epoch.
    if (m_sinceBinary < 0) {
      m_WorkingData.ReceiverStatus = kBinaryRecordsText;
      PublishData(0, 0);
    }
    // Each epoch restarts the quiet count. Returning here, ahead of the checksum test, also keeps
    // binary data out of m_ChecksumFailures.
    m_sinceBinary = 0;
    return 0;
  }
  // The count runs from 0 after an epoch, so messages 1 to 50 leave the note standing and the 51st
  // removes it. That message is then parsed like the others.
  if (m_sinceBinary >= 0 && ++m_sinceBinary > kBinaryQuietMessages) {
    m_sinceBinary = -1;
    if (m_WorkingData.ReceiverStatus == kBinaryRecordsText) m_WorkingData.ReceiverStatus.Empty();
    PublishData(0, 0);
  }
  // GRIL records carry "@hh", NMEA sentences "*hh": a line that fails its check is dropped.
  if (!VerifyChecksum(bytes, n)) {
    ++m_ChecksumFailures;
    return 0;
  }
  CString line = CSurveyUtility::AnsiToCString(bytes);
  // Cuts the "@hh" tail so that it does not stick to the last field. The comma at offset 5 marks a
  // record with a five-character header.
  if (n > 9 && bytes[5] == ',' && bytes[n - 3] == '@') line = line.Left(line.GetLength() - 3);
  return ParseGrilLine(line);
}

int G2Javad::ParseGrilLine(CString line) {
  // Replies the receiver split over several lines are joined first.
  if (line.Left(2) == L"RE" && !m_PendingReply.IsEmpty()) {
    // A continuation brings its own five-character header and may repeat the tag. Both are cut,
    // since the stored first part already holds them and a second copy would land in the middle of
    // a value.
    line = line.Mid(5);
    line.TrimLeft(L' ');
    if (line.GetAt(0) == L'%') {
      const int close = line.Find(L'%', 1);
      line = close >= 0 ? line.Mid(close + 1) : CString();
      line.TrimLeft(L' ');
    }
  }
  // A trailing comma means that more is to come, so the part is stored and 0 is returned: the
  // command keeps waiting until the last part arrives.
  if (EndsWith(line, L",") || (!m_topcon && EndsWith(line, L"{"))) {
    // A reply never grows without end: one that keeps going past a command's length is dropped.
    if (m_PendingReply.GetLength() + line.GetLength() > 64 * 1024) m_PendingReply.Empty();
    else m_PendingReply += line;
    return 0;
  }
  // The stored text goes in front, so the joined line starts with the first part's header and tag,
  // where the tests below look for them.
  if (!m_PendingReply.IsEmpty()) {
    line = m_PendingReply + line;
    m_PendingReply.Empty();
  }
  // Groups that touch become separate fields: "{a,1}{b,2}" turns into "{a,1},{b,2}".
  line.Replace(L"}{", L"},{");

  int result = 0;
  // The header takes positions 0 to 4, so a tag directly after it starts at 5. The Topcon test
  // looks there, while the other dialect expects "%ack%" at the end of the line. A line starting
  // with "RE" counts as accepted, anything else as refused.
  const CString tag = line.Mid(5, 5);
  if (m_topcon ? line.GetLength() >= 10 && (tag == L"%ack%" || tag == L"%req%") : EndsWith(line, L"%ack%")) {
    m_ReplyStatus = line.Left(2) == L"RE" ? 0 : 1;
    result = 1;
  }
  CString name;
  GetField(line, 2, name);
  G2Data& w = m_WorkingData;
  if (name == L"NAVPOS") {
    ParseNavPos(line);
  } else if (name == L"BASLIN" || name == L"POSCOV") {
    CString valid;
    const bool ok = GetField(line, 5, valid) && valid == L"V";
    G2DataPosition& p = w.Position;
    if (name == L"BASLIN") {
      // Cleared before the validity flag is used, so a record not marked "V" leaves zeros and not
      // the baseline of an earlier epoch.
      p.BaselineX = p.BaselineY = p.BaselineZ = 0.0;
      if (ok)
        GetFieldDouble(line, 7, p.BaselineX), GetFieldDouble(line, 8, p.BaselineY),
            GetFieldDouble(line, 9, p.BaselineZ);
    } else {
      for (double& c : p.Covariance) c = 0.0;
      if (ok) {
        // The array is a 3 by 3 matrix stored by rows. Fields 7, 8 and 9 fill the diagonal at 0, 4
        // and 8; fields 11, 12 and 14 fill the upper half at 1, 2 and 5.
        GetFieldDouble(line, 7, p.Covariance[0]);
        GetFieldDouble(line, 8, p.Covariance[4]);
        GetFieldDouble(line, 9, p.Covariance[8]);
        GetFieldDouble(line, 11, p.Covariance[1]);
        GetFieldDouble(line, 12, p.Covariance[2]);
        GetFieldDouble(line, 14, p.Covariance[5]);
        // The matrix is symmetric, so the lower half is copied: element 3 from 1, 6 from 2 and 7
        // from 5.
        p.Covariance[3] = p.Covariance[1], p.Covariance[6] = p.Covariance[2], p.Covariance[7] = p.Covariance[5];
      }
    }
    PublishData(0, 0);
  } else if (name == L"DLINK") {
    CString d = line;
    // An "@" still in the line becomes a separator, which keeps the last link's group apart from
    // what follows it.
    d.Replace(L'@', L',');
    int links = 0;
    G2DataCorrection& c = w.Correction;
    // Field 3 holds the number of links and their groups start at field 4. A missing, unreadable
    // or zero number takes the branch that reports no corrections.
    if (GetFieldInt(d, 3, links) && links > 0) {
      int best = -1;
      double bestAge = 0.0;
      CString chosen;
      for (int i = 0; i < links && i < 64; ++i) {
        CString group;
        double age = 0.0;
        if (!GetField(d, 4 + i, group) || !GetFieldDouble(group, 4, age)) continue;
        // The link with the smallest age wins, and on a tie the earlier one: ages 3, 1 and 1
        // choose the second link. The age serves only this choice; the published Age comes from
        // field 26 of "NAVPOS".
        if (best < 0 || age < bestAge) best = i, bestAge = age, chosen = group;
      }
      if (best >= 0) {
        CString f;
        if (GetField(chosen, 2, f)) {
          c.Format = f == L"R" ? L"RTCM2" : f == L"T" ? L"RTCM3" : f == L"C" ? L"CMR" : f == L"J" ? L"JPS" : L"Unknown";
        }
        if (GetField(chosen, 3, f)) c.StationId = f;
        // Without a reference position the station number is withheld. ParseReplies stores 0, 0
        // when the reference reply uses a datum other than W84, which has the same effect.
        if (c.RefLatitude == 0.0 && c.RefLongitude == 0.0) c.StationId.Empty();
        GetFieldInt(chosen, 5, c.MessageCount);
        GetFieldInt(chosen, 7, c.LinkQuality);
      }
    } else {
      if (!m_topcon) c.StationId.Empty();
      c.Age = 99.0;
      c.Format = L"None";
      c.MessageCount = 0;
      c.LinkQuality = 0;
    }
    if (m_topcon) {
      PublishData(0, 0);  // a periodic record: it answers nothing
    } else {
      // In this dialect the record is itself the reply to a query, so it ends the wait.
      PublishData(0, 1);
      result = 1;
    }
  }
  if (line.Find(L'$') >= 0) {
    // kAnswers ends the wait without publishing; kFinished also publishes the satellite list.
    // Other results leave the command waiting.
    switch (m_Satellites.Read(line, w.Satellites)) {
      case SatelliteQuery::kAnswers: m_ReplyStatus = 0, result = 1; break;
      case SatelliteQuery::kFinished: PublishData(0, 1), result = 1; break;
      default: break;
    }
  }
  // Every reply to a query carries its tag; the records and sentences carry none.
  if (line.Find(L'%') < 0) {
    // Modem and radio answers carry no tag, so the command now waiting is the only way to tell
    // what they belong to. With none waiting, the line is ignored here.
    if (m_topcon) {
      char pending[kCommandSize];
      PendingCommand(pending, sizeof pending);
      if (pending[0]) ParseTopconReplies(line, CSurveyUtility::AnsiToCString(pending), result);
    }
    return result;
  }
  return ParseReplies(line, result);
}

int G2Javad::ParseNavPos(CString line) {
  line.Remove(L'"');
  G2Data& w = m_WorkingData;
  G2DataPosition& p = w.Position;
  CString f;
  if (GetField(line, 4, f)) {
    // The time is taken even from a record without a valid solution; a negative result means
    // unreadable text and keeps the earlier time.
    const int64_t t = TextToFixTime(CString(), f);
    if (t >= 0) p.Time = t;
  }
  int valid = -1;
  // Here 0 means valid. A missing or unreadable flag leaves -1 and clears the solution like any
  // other value.
  if (GetField(line, 5, f) && GetFieldInt(line, 5, valid) && valid == 0) {
    GetField(line, 6, f);
    p.SolutionType = SolutionOf(f);
    // A new solution restarts the outputs; the monitor never sends: the queue thread does it.
    if (m_topcon && p.SolutionType != m_LastSolutionType.load() && m_OutputsOn.load() == 1) {
      // The type is remembered only inside this branch, so a change that happens while the outputs
      // are off is still noticed at the first record after they are on.
      m_LastSolutionType = p.SolutionType;
      PostQueueJob();
    }
    CString group;
    int a = 0, b = 0;
    // The field is a group whose first two numbers are added: "{9,6}" gives 15 used satellites. If
    // either is unreadable, the earlier total stays.
    if (GetField(line, 7, group) && GetFieldInt(group, 1, a) && GetFieldInt(group, 2, b))
      w.Satellites.SatellitesUsed = a + b;
    if (GetField(line, 9, f)) p.Latitude = ParseGrilAngle(f);
    if (GetField(line, 10, f)) p.Longitude = ParseGrilAngle(f);
    // The configured antenna height is subtracted from the reported one: 100.00 with an antenna of
    // 1.80 gives 98.20. AntennaApplied tells users of the record that this is done, so it must not
    // be subtracted again.
    const double antenna = m_Config ? m_Config->GetAntennaHeight(1) : 0.0;
    double h = 0.0;
    // A record without the height gives none: the fix before it had its own.
    p.Height = GetFieldDouble(line, 11, h) ? h - antenna : kNullValue;
    p.AntennaHeight = antenna;
    p.AntennaApplied = 1;
    G2DataSatelliteList& s = w.Satellites;
    // PDOP is not read but computed from its two parts: 0.6 and 0.8 give 1.0. If either is
    // missing, the earlier PDOP stays.
    if (GetFieldDouble(line, 14, s.HDOP) && GetFieldDouble(line, 15, s.VDOP))
      s.PDOP = std::sqrt(s.HDOP * s.HDOP + s.VDOP * s.VDOP);
    // The record gives one horizontal sigma, used for both north and east.
    if (GetFieldDouble(line, 16, p.SigmaNorth)) p.SigmaEast = p.SigmaNorth;
    GetFieldDouble(line, 17, p.SigmaHeight);
    // Converts km/h to m/s: 36 becomes 10.
    if (GetFieldDouble(line, 18, p.Speed)) p.Speed *= 1.0 / 3.6;
    GetFieldDouble(line, 20, p.Course);
    GetFieldDouble(line, 26, w.Correction.Age);
  } else {
    w.ClearSolution();
  }
  // Published for invalid records too, so that the loss of a solution is seen at once.
  PublishData(1, 0);
  return 0;
}

// The tests are independent blocks, each matched by tag and path. The result passed in may already
// be 1 and is only ever raised. Topcon lines leave through ParseTopconReplies before the modem,
// TCP and sourcetable blocks at the end.
int G2Javad::ParseReplies(CString line, int result) {
  G2Data& w = m_WorkingData;
  auto publish = [&] { PublishData(0, 1), result = 1; };
  // The replies that follow the field rules: "=" is a separator, path and value.
  CString fields = line;
  fields.Replace(L'=', L',');
  // Exactly two fields means a path with one value. Most blocks require this, so a reply without a
  // value does not overwrite stored data.
  const bool two = CountFields(fields) == 2;
  CString value, v;
  if (two) GetField(fields, 2, value);
  if (Has(line, L"%req%/par/pwr") && two) {
    if (GroupValue(value, L"ext", v, 2)) w.Hardware.PowerText[2].Format(L"%.1fV", tatof(v));
    // The Topcon reply lists batteries a and b directly as pairs; the other dialect nests them in
    // a "bat" group, read below.
    if (m_topcon && GroupValue(value, L"a", v, 2)) w.Hardware.PowerText[0].Format(L"%.1fV", tatof(v));
    if (m_topcon && GroupValue(value, L"b", v, 2)) w.Hardware.PowerText[1].Format(L"%.1fV", tatof(v));
    CString bat;
    if (GroupValue(value, L"bat", bat, 2)) {
      if (GroupValue(bat, L"a", v)) w.Hardware.PowerText[0].Format(L"%.1fV", tatof(v));
      if (GroupValue(bat, L"b", v)) w.Hardware.PowerText[1].Format(L"%.1fV", tatof(v));
    }
    publish();
  }
  if (Has(line, L"%req%/par/rcv") && two) {
    const int n = CountFields(value);
    // Each position is tried as a key, not just the odd ones. "id" and "sn" share one slot, so the
    // later of them stays.
    for (int i = 1; i < n; ++i) {
      CString k;
      if (!GetField(value, i, k) || !GetField(value, i + 1, v)) continue;
      if (k == L"id" || k == L"sn") w.Hardware.InfoText[0] = v;
      if (k == L"model") w.Hardware.InfoText[1] = v;
      CString main;
      if (k == L"ver" && GroupValue(v, L"main", main)) {
        main.Remove(L'"');
        w.Hardware.InfoText[2] = main;
      }
    }
    publish();
  }
  if (Has(line, L"%req%/par/opts") && two) {
    CString glo;
    int cur = 0;
    if (GroupValue(value, L"_GLO", glo) && GroupValue(glo, L"cur", v)) {
      cur = static_cast<int>(std::wcstol(v, nullptr, 10));
      // The flag is only raised here; a reply without the option, or with a value of 0, leaves it
      // unchanged.
      if (cur > 0) m_GlonassOption = 1;
    }
    m_ReplyStatus = 0, result = 1;
  }
  if (Has(line, L"%req%/par/base/mode")) {
    std::lock_guard<std::mutex> g(m_stateLock);
    m_BaseModeOn = Has(line, L"=on") ? 1 : 0;
    m_ReplyStatus = 0, result = 1;
  }
  // Two positions share one format: the receiver's own base position, and the reference station of
  // the corrections, which goes into the working data.
  const bool basePos = Has(line, L"%req%/par/ref/pos/gps/geo");
  if (basePos || Has(line, L"%req%/par/pos/pd/ref/pos/geo")) {
    CString group, datum;
    if (GetField(fields, 2, group) && GetField(group, 1, datum)) {
      // The zeros are stored as they are when the datum is not W84, so coordinates of another
      // datum never pass for W84 ones.
      double lat = 0, lon = 0, h = 0;
      if (datum == L"W84") {
        CString a;
        if (GetField(group, 2, a)) lat = ParseGrilAngle(a);
        if (GetField(group, 3, a)) lon = ParseGrilAngle(a);
        GetFieldDouble(group, 4, h);
      }
      if (basePos) {
        // The lock ends with this block, and the values are in place before publish() reports the
        // answer that the caller waits for.
        std::lock_guard<std::mutex> g(m_stateLock);
        m_BaseLatitude = lat, m_BaseLongitude = lon, m_BaseHeight = h;
      } else {
        w.Correction.RefLatitude = lat, w.Correction.RefLongitude = lon, w.Correction.RefHeight = h;
      }
    }
    publish();
  }
  if (Has(line, L"%req%/par/dev/blk/a") && two) {
    if (GroupValue(value, L"size", v)) w.Files.MemoryTotal = ClampToInt(tatof(v) / 1024);
    if (GroupValue(value, L"free", v)) w.Files.MemoryFree = ClampToInt(tatof(v) / 1024);
    publish();
  }
  if (Has(line, L"%req%/log") && two) {
    // The list is built anew so that files no longer reported disappear. Memory figures and the
    // current file come from other replies and are carried over, or replacing the list would lose
    // them.
    G2DataFileList files;
    files.MemoryTotal = w.Files.MemoryTotal, files.MemoryFree = w.Files.MemoryFree;
    files.CurrentFile = w.Files.CurrentFile;
    const int n = CountFields(value);
    // Names stand at odd fields and their groups at even ones: with 4 fields, k = 1 reads 1 and 2,
    // k = 2 reads 3 and 4. A last name without a group is left out.
    for (int k = 1; 2 * k <= n; ++k) {
      CString name, group;
      if (!GetField(value, 2 * k - 1, name) || !GetField(value, 2 * k, group)) continue;
      G2DataFile file;
      file.Name = name;
      double size = 0;
      if (GetFieldDouble(group, 1, size)) file.SizeKB = ClampToInt(size / 1000);
      CString date;
      if (GetField(group, 2, date)) {
        // The unit letters become separators: "2024Y03M05D10h20m30s" turns into
        // "2024,03,05,10,20,30,", six numbers in order.
        for (const wchar_t* c : {L"Y", L"M", L"D", L"h", L"m", L"s"}) date.Replace(c, L",");
        int t[6];
        bool all = true;
        // The read stands before "&& all" so that it runs for each field even after one has
        // failed. The time is set only when all six were read.
        for (int i = 0; i < 6; ++i) all = GetFieldInt(date, i + 1, t[i]) && all;
        if (all) file.Time = gnss::UtcFromFields(t[0], t[1], t[2], t[3], t[4], t[5]);
      }
      file.Current = 0;
      files.Add(file);
    }
    w.Files = files;
    publish();
  }
  if (m_topcon && (Has(line, L"%req%/cur/log") || Has(line, L"%req%/cur/file"))) {
    // Five leading characters are cut, the length of "/log/": "/log/site1" becomes "site1". In the
    // Topcon dialect a reply without a value means no current file and clears the name.
    w.Files.SetCurrentFile(two ? value.Mid(5) : CString());
    publish();
  } else if (Has(line, L"%req%/cur/log") && two) {
    w.Files.SetCurrentFile(value.Mid(5));
    publish();
  }
  if (Has(line, L"%req%/par/modem/c/uhf/") && two) {
    G2RadioInfo* record = m_RadioQuery.load();
    CString path;
    GetField(fields, 1, path);
    // Without a record being filled the reply is ignored, and a path or value that ReadUhfReply
    // rejects does not end the wait.
    if (record && ReadUhfReply(path, value, *record)) publish();
  }
  if (m_topcon) {
    char pending[kCommandSize];
    PendingCommand(pending, sizeof pending);
    ParseTopconReplies(line, CSurveyUtility::AnsiToCString(pending), result);
    return result;
  }
  if (Has(line, L"%/par/modem/c/state") || Has(line, L"%/par/net/tcpcl/state")) {
    // 2 stands when the reply has no readable state. With one, the status becomes 0 or 1, and in
    // each case the poll is answered so that the next try can start.
    m_ReplyStatus = 2;
    if (two) {
      struct Pair {
        const wchar_t *tag, *state;
      } pairs[] = {{L"%req-ready%", L"ready"},
                   {L"%req-connect%", L"connect"},
                   {L"%req-off%", L"off"},
                   {L"%req-detect%", L"detect"},
                   {L"%req-connected%", L"connected"}};
      const bool modem = Has(line, L"%/par/modem/c/state");
      int status = 1;
      for (const auto& p : pairs) {
        // The modem is never matched against "connected", and the TCP client only against
        // "connected" and "off". So "%req-ready%" with the value "ready" gives 0, while "off"
        // under the same tag gives 1.
        const bool allowed = modem ? std::wcscmp(p.state, L"connected") != 0
                                   : (std::wcscmp(p.state, L"connected") == 0 || std::wcscmp(p.state, L"off") == 0);
        if (allowed && Has(line, p.tag) && value == p.state) status = 0;
      }
      m_ReplyStatus = status;
      if (modem && Has(line, L"%req-connect%")) {
        if (value == L"detect") Host().UpdateWaitDialog(Host().LoadText(15157));
        else if (Has(value, L"registration")) Host().UpdateWaitDialog(Host().LoadText(15158));
      }
    }
    result = 1;
  }
  if ((Has(line, L"%req%/par/modem/c/err") || Has(line, L"%req%/par/net/tcpcl/error")) && two) {
    value.Remove(L'"');
    w.Correction.LinkStatus.Format(L"Errors: %s", value.GetString());
    publish();
  }
  if (Has(line, L"%req%/par/net/tcpcl/ntrip/table") && Has(line, L"=")) {
    const CString rest = line.Mid(line.Find(L'=') + 1);
    // The table comes in several lines. The opening one empties the list, each "STR;" line adds an
    // entry, and only "ENDSOURCETABLE" answers the query. Left(11) keeps that closing word from
    // counting as an opening one.
    if (rest.Left(11) == L"SOURCETABLE") w.Sourcetable.Reset();
    if (Has(rest, L"STR;")) {
      G2DataNTRIPMountpoint entry;
      // The caster's line goes through the client's own line check (mount point included).
      if (G2Internet::ParseSourcetableLine(rest.Mid(rest.Find(L"STR;")), &entry)) w.Sourcetable.Add(entry);
    }
    if (Has(rest, L"ENDSOURCETABLE")) publish();
  }
  return result;
}

bool G2Javad::ReadUhfReply(const CString& path, const CString& value, G2RadioInfo& record) {
  wchar_t* end = nullptr;
  const double number = std::wcstod(value.GetString(), &end);
  // The whole text must be a finite number; "12x" or an empty value is not.
  const bool numeric = !value.IsEmpty() && end && *end == 0 && std::isfinite(number);
  if (EndsWith(path, L"/link/freq")) {
    if (!numeric) return false;
    record.frequency = number;
    return true;
  }
  if (EndsWith(path, L"/link/pwr")) {
    if (!numeric || number < -100 || number > 100) return false;
    // dBm to milliwatts, whole milliwatts (a hair added so that 20 dBm reads 100, not 99).
    record.power = static_cast<int>(std::floor(std::pow(10.0, (number - 30) * 0.1) * 1000.0 + 1e-6));
    record.minPower = 100;
    record.maxPower = 1000;
    return true;
  }
  if (EndsWith(path, L"/link/prot")) {
    static const struct {
      const wchar_t* name;
      int code;
    } kProtocols[] = {{L"simrx", 1},  {L"simtx", 2},  {L"trmrx", 7},  {L"trmtx", 8},
                      {L"tmorx", 12}, {L"tmotx", 13}, {L"stlrx", 14}, {L"stltx", 15}};
    // An unknown name leaves 0 but still counts as read. The codes 14 and 15 are recognised,
    // though not among the six offered.
    record.protocol = 0;
    for (const auto& k : kProtocols)
      if (value == k.name) record.protocol = k.code;
    const int offered[] = {1, 2, 7, 8, 12, 13};
    record.protocolCount = 6;
    for (int i = 0; i < 6; ++i) record.protocols[i] = offered[i];
    return true;
  }
  for (const wchar_t* family : {L"sim", L"trm", L"tmo", L"stl"}) {
    CString scr, space;
    scr.Format(L"link/protst/%s/scr", family);
    space.Format(L"link/protst/%s/space", family);
    // The "stl" family has a spacing but no scrambling setting here.
    const bool isScr = std::wcscmp(family, L"stl") != 0 && EndsWith(path, scr);
    if (!isScr && !EndsWith(path, space)) continue;
    // Only whole numbers up to 1e9 in size pass, so the conversion to int is exact and cannot
    // overflow.
    if (!numeric || number != std::floor(number) || std::fabs(number) > 1e9) return false;
    (isScr ? record.scrambling : record.spacing) = static_cast<int>(number);
    return true;
  }
  return false;
}

// Gets tagged replies from ParseReplies and untagged ones from ParseGrilLine. The tagged blocks go
// by the line alone; the radio and modem blocks at the end depend on the pending command.
void G2Javad::ParseTopconReplies(const CString& line, const CString& pending, int& result) {
  G2Data& w = m_WorkingData;
  CString fields = line;
  fields.Replace(L'=', L',');
  const bool two = CountFields(fields) == 2;
  CString value;
  if (two) GetField(fields, 2, value);
  if (Has(line, L"%req%/cur/term") && two) {
    CString path = value, name;
    // With slashes as separators "/dev/ser/a" becomes ",dev,ser,a", whose fourth field is the port
    // letter. Only a to d are accepted; another terminal leaves the query unanswered here.
    path.Replace(L'/', L',');
    if (GetField(path, 4, name) && name.GetLength() == 1 && Has(L"abcd", name)) {
      m_TerminalPort[0] = static_cast<char>(name[0]);
      PublishData(0, 1), result = 1;
    }
  }
  if (Has(line, L"%req%/par/ntrip/error") || Has(line, L"%req%/par/mobile/error") ||
      Has(line, L"%req%/par/ppp/error")) {
    if (two) {
      value.Remove(L'"');
      // "none" means no error and is shown as a working connection; other texts are shown as they
      // come.
      w.Correction.LinkStatus = value == L"none" ? CString(L"Connected to internet") : value;
    }
    PublishData(0, 1), result = 1;
  }
  struct Poll {
    const wchar_t* path;
    const wchar_t* tag;
    const wchar_t* state;
  } polls[] = {{L"%/par/ppp/state", L"%req-off%", L"off"},
               {L"%/par/ppp/state", L"%req-off%", L"disconnected"},
               {L"%/par/ppp/state", L"%req-connected%", L"connected"},
               {L"%/par/ntrip/state", L"%req-off%", L"off"},
               {L"%/par/ntrip/state", L"%req-data%", L"data"},
               {L"%/par/mobile/state", L"%req-off%", L"off"},
               {L"%/par/mobile/state", L"%req-available%", L"available"}};
  for (const wchar_t* path : {L"%/par/ppp/state", L"%/par/ntrip/state", L"%/par/mobile/state"}) {
    if (!Has(line, path)) continue;
    result = 1;
    if (!two) continue;
    // 0 needs a row whose path, tag and state all fit. "%req-off%/par/ppp/state=disconnected"
    // gives 0, since that path has two rows for off; "connecting" under "%req-connected%" gives 1
    // and updates the dialog.
    int status = 1;
    for (const auto& p : polls)
      if (std::wcscmp(p.path, path) == 0 && Has(line, p.tag) && value == p.state) status = 0;
    m_ReplyStatus = status;
    if (std::wcscmp(path, L"%/par/ppp/state") == 0 && Has(line, L"%req-connected%") && value == L"connecting")
      Host().UpdateWaitDialog(L"Connecting GSM modem");
  }
  if (Has(line, L"%req-sourcetable%/par/ntrip/caster/table") && Has(line, L"=")) {
    const CString rest = line.Mid(line.Find(L'=') + 1);
    if (rest.Left(11) == L"SOURCETABLE") w.Sourcetable.Reset();
    if (Has(rest, L"STR;")) {
      G2DataNTRIPMountpoint entry;
      if (G2Internet::ParseSourcetableLine(rest.Mid(rest.Find(L"STR;")), &entry)) w.Sourcetable.Add(entry);
    }
    if (Has(rest, L"ENDSOURCETABLE")) PublishData(0, 1), result = 1;
  }
  // The internal radio's dialogue behind the pass-through.
  if (Has(pending, L"++++") || Has(pending, L"save") || Has(pending, L"link rfsw") || Has(pending, L"state temp")) {
    m_ReplyStatus = Has(line, L"@00") || Has(line, L"C") ? 0 : 1;
    result = 1;
    // A line starting with 0 or 1 is the switch state itself, so it replaces the refusal that the
    // test above sets when no "@00" or "C" is found.
    if (Has(pending, L"link rfsw") && (line.GetAt(0) == L'0' || line.GetAt(0) == L'1')) {
      GetFieldInt(line, 1, m_RadioSwitchState);
      m_ReplyStatus = 0;
    }
  }
  // The AT modem's dialogue (3GPP TS 27.007: +CSQ signal 0-31, 99 unknown).
  if (Has(line, L"OK") && (Has(pending, L"+++") || Has(pending, L"ate"))) m_ReplyStatus = 0, result = 1;
  if ((Has(line, L"+CSQ:") || Has(line, L"OK")) && Has(pending, L"at+csq")) {
    // The modem answers in two lines. "+CSQ: 17,0" only stores the 17; the "OK" after it ends the
    // wait and judges the stored value.
    if (Has(line, L"+CSQ:")) {
      CString csq = line;
      csq.Replace(L':', L',');
      GetFieldInt(csq, 2, m_LastCsq);
    } else {
      if (m_LastCsq == 99) {
        m_ReplyStatus = 1;
        w.Correction.LinkStatus = L"No signal";
      } else {
        m_ReplyStatus = 0;
      }
      result = 1;
    }
  }
}
