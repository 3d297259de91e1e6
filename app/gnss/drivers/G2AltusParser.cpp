// The messages of the receivers of G2Altus: SBF blocks into the working record, and the text
// lines (echoes, prompts, replies, NMEA, power controller, modem, sourcetable, disk listing).
#include <cmath>
#include <cstring>

#include "app/gnss/G2Host.h"
#include "app/gnss/drivers/CommandFields.h"
#include "app/gnss/drivers/G2Altus.h"
#include "app/gnss/drivers/NovatelFrame.h"
#include "app/shell/SurveyUtility.h"

namespace {

// The float and double forms of the value a block carries where the receiver has none. -2e10 is
// exact in a float too, so an equality test is enough.
constexpr float kDoNotUseF = -2e10f;
constexpr double kDoNotUseD = -2e10;
constexpr double kRadToDeg = 57.2957795130822;
// Lists a stream fills line by line stop growing here (no receiver holds more).
constexpr int kMaxListed = 4096;

// These readers take little-endian bytes one at a time, so neither alignment nor the host's byte
// order matters. They check no bounds: the caller must have tested the length first.
unsigned U16(const unsigned char* b, int at) { return b[at] | (b[at + 1] << 8); }
int S16(const unsigned char* b, int at) { return static_cast<int16_t>(U16(b, at)); }
uint32_t U32(const unsigned char* b, int at) {
  // The top byte is widened before its shift, since as a signed int a value of 0x80 or more would
  // overflow.
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
float F32(const unsigned char* b, int at) {
  const uint32_t u = U32(b, at);
  float f;
  // Copying the bits gives the float without breaking the aliasing rules a pointer cast would
  // break.
  std::memcpy(&f, &u, sizeof f);
  return f;
}
double F64(const unsigned char* b, int at) {
  const uint64_t u = U32(b, at) | (static_cast<uint64_t>(U32(b, at + 4)) << 32);
  double d;
  std::memcpy(&d, &u, sizeof d);
  return d;
}

// Text beyond 49 bytes is cut off, not refused.
std::string Fit(const CString& text) {
  std::string s = gnss::AnsiText(text);
  return s.size() > 49 ? s.substr(0, 49) : s;
}

CString Trimmed(CString s) {
  s.Trim();
  return s;
}

}  // namespace

// CRC-16 with polynomial 0x1021, start value 0 and the highest bit first; the text "123456789"
// gives 0x31C3. Bits shifted above the sixteenth never affect the 0x8000 test, so masking once per
// byte is enough.
unsigned G2Altus::SbfCrc(const unsigned char* bytes, int length) {
  unsigned crc = 0;
  for (int i = 0; i < length; ++i) {
    crc ^= static_cast<unsigned>(bytes[i]) << 8;
    for (int k = 0; k < 8; ++k) crc = (crc & 0x8000) ? ((crc << 1) ^ 0x1021) : (crc << 1);
    crc &= 0xFFFF;
  }
  return crc;
}

// The header holds the sync pair, the CRC at 2, the block number at 4 and the length at 6. The
// first test also keeps these reads inside the buffer. The declared length must equal the received
// one and be a multiple of 4, and the CRC covers everything after itself.
bool G2Altus::CheckSbfBlock(const unsigned char* b, int length) {
  if (length < 8 || b[0] != '$' || b[1] != '@') return false;
  const int declared = static_cast<int>(U16(b, 6));
  if (declared != length || declared % 4 != 0) return false;
  return SbfCrc(b + 4, length - 4) == U16(b, 2);
}

// Sorts one message by its first two bytes into block or text. A nonzero return comes only from
// ParseText and means that the line ends the pending command; damaged input is counted and
// otherwise ignored.
int G2Altus::ParseData(const char* bytes, int length) {
  if (!bytes || length <= 0) return 0;
  const auto* b = reinterpret_cast<const unsigned char*>(bytes);
  if (length > 2 && b[0] == '$' && b[1] == '@') {
    // A block is read only when it is whole and its CRC holds; it never answers a command.
    if (!CheckSbfBlock(b, length)) {
      ++m_ChecksumFailures;
      return 0;
    }
    ParseSbf(b, length);
    return 0;
  }
  const int n = static_cast<int>(strnlen(bytes, static_cast<size_t>(length)));
  if (!VerifyChecksum(bytes, n)) {
    ++m_ChecksumFailures;
    return 0;
  }
  return ParseText(CSurveyUtility::AnsiToCString(bytes));
}

// Expects a block that CheckSbfBlock has passed. The cases gather one epoch piece by piece in the
// working record, and the EndOfPVT case publishes it. A fixed-layout block shorter than its
// furthest field is skipped.
void G2Altus::ParseSbf(const unsigned char* b, int length) {
  G2Data& w = m_WorkingData;
  // The low 13 bits are the block number and the upper three its revision: 0x4FA7 is revision 2 of
  // block 4007.
  const int id = static_cast<int>(U16(b, 4) & 0x1FFF);
  // The sub-blocks of a counted list must fit the block, or it is dropped.
  auto list = [&](int minimum, int* count, int* size) {
    if (length < 16) return false;
    *count = b[14];
    *size = b[15];
    // The minimum is the number of bytes the case reads from a sub-block; a smaller size would let
    // the last one be read past its end. An empty list passes whatever size it states.
    if (*count > 0 && *size < minimum) return false;
    // Ten sub-blocks of 8 bytes need 16 + 80 = 96 bytes. The product is at most 255 * 255, so it
    // can't overflow.
    return 16 + *count * *size <= length;
  };
  switch (id) {
    case 4007: {  // PVTGeodetic
      if (length < 80) break;
      G2DataPosition& p = w.Position;
      const int mode = b[14];
      // With bit 7 set the solution counts as none, whatever the low four bits say: 0x04 is RTK
      // fixed, but 0x84 is none.
      if (mode & 0x80) {
        p.SolutionType = gnss::kSolNone;
      } else {
        switch (mode & 0x0F) {
          case 1:
          case 3: p.SolutionType = gnss::kSolAutonomous; break;
          case 2: p.SolutionType = gnss::kSolDgps; break;
          case 4: p.SolutionType = gnss::kSolRtkFixed; break;
          case 5: p.SolutionType = gnss::kSolRtkFloat; break;
          case 6: p.SolutionType = gnss::kSolSbas; break;
          case 9: p.SolutionType = 1024; break;
          case 10: p.SolutionType = 512; break;
          default: p.SolutionType = gnss::kSolNone; break;
        }
      }
      // The time of week comes in milliseconds and is cut to whole seconds: 345600500 becomes
      // 345600.
      p.Time = GpsTimeToTime(static_cast<int>(U16(b, 12)), static_cast<int>(U32(b, 8) / 1000));
      p.Latitude = F64(b, 16) * kRadToDeg;
      p.Longitude = F64(b, 24) * kRadToDeg;
      p.Height = F64(b, 32);
      p.AntennaHeight = m_Config ? m_Config->GetAntennaHeight(1) : 0.0;
      p.AntennaApplied = 1;
      const float vn = F32(b, 44), ve = F32(b, 48), course = F32(b, 56);
      // Horizontal speed only, from the north and east parts: 3 and 4 give 5. If either part is
      // missing, the speed is 0.
      p.Speed = vn == kDoNotUseF || ve == kDoNotUseF ? 0.0 : std::sqrt(double(vn) * vn + double(ve) * ve);
      p.Course = course == kDoNotUseF ? 0.0 : course;
      const unsigned age = U16(b, 78);
      // The age comes in hundredths of a second, so 250 is 2.5 s. The marker 65535 becomes 99.0,
      // which reads as very old and not as fresh.
      w.Correction.Age = age == 65535 ? 99.0 : age * 0.01;
      // The lock covers the copy in m_LastPosition; the working record above is written without
      // it.
      std::lock_guard<std::mutex> g(m_savedLock);
      m_LastPosition[0] = p.Latitude;
      m_LastPosition[1] = p.Longitude;
      m_LastPosition[2] = p.Height;
      break;
    }
    case 4008: {  // PVTSatCartesian
      int count = 0, size = 0;
      if (!list(1, &count, &size)) {
        ++m_ChecksumFailures;
        break;
      }
      std::lock_guard<std::mutex> g(m_savedLock);
      // Each valid block replaces the whole list, which FillUsed also fills from NMEA text and the
      // GSV branch of ParseText reads.
      m_UsedListCount = 0;
      for (int i = 0; i < count; ++i) {
        // Number 62 is left out, and entries beyond the fiftieth are dropped to stay within the
        // list.
        const int prn = b[16 + i * size];
        if (prn != 62 && m_UsedListCount < 50) m_UsedList[m_UsedListCount++] = prn;
      }
      break;
    }
    case 4012: {  // SatVisibility
      int count = 0, size = 0;
      if (!list(6, &count, &size)) {
        ++m_ChecksumFailures;
        break;
      }
      // Cleared only after the list has passed its check, so a bad block leaves the previous
      // satellites in place.
      w.Satellites.Clear();
      for (int i = 0; i < count; ++i) {
        const unsigned char* s = b + 16 + i * size;
        G2DataSatellite sat;
        sat.Prn = s[0];
        // Angles come in hundredths of a degree and lose their fraction: 27399 becomes 273.
        // Elevation is read as signed because a satellite can be below the horizon.
        sat.Azimuth = static_cast<int>(U16(s, 2)) / 100;
        sat.Elevation = S16(s, 4) / 100;
        w.Satellites.Add(sat);
      }
      break;
    }
    case 4044: {  // PosCart
      if (length < 99) break;
      G2DataPosition& p = w.Position;
      p.BaselineX = F64(b, 40);
      p.BaselineY = F64(b, 48);
      p.BaselineZ = F64(b, 56);
      // The six terms fill the diagonal (0, 4, 8) and upper triangle (1, 2, 5) of a 3 by 3 matrix
      // stored by rows. The lower triangle isn't written here.
      p.Covariance[0] = F32(b, 64);
      p.Covariance[4] = F32(b, 68);
      p.Covariance[8] = F32(b, 72);
      p.Covariance[1] = F32(b, 76);
      p.Covariance[2] = F32(b, 80);
      p.Covariance[5] = F32(b, 84);
      // X alone is tested and stands for the whole baseline; when it is missing, the covariance is
      // cleared as well.
      if (p.BaselineX == kDoNotUseD) {
        p.BaselineX = p.BaselineY = p.BaselineZ = 0.0;
        for (int k : {0, 4, 8, 1, 2, 5}) p.Covariance[k] = 0.0;
      }
      w.Satellites.PDOP = U16(b, 88) * 0.01;
      w.Satellites.HDOP = U16(b, 90) * 0.01;
      w.Satellites.VDOP = U16(b, 92) * 0.01;
      // 255 means that the number of satellites is not known and is stored as 0.
      w.Satellites.SatellitesUsed = b[98] == 255 ? 0 : b[98];
      break;
    }
    case 4201: {  // LBandTrackerStatus
      int count = 0, size = 0;
      if (!list(22, &count, &size)) {
        ++m_ChecksumFailures;
        break;
      }
      // An empty list leaves the L-band values as they were; of a longer one, only the first
      // sub-block is used.
      if (count < 1) break;
      const unsigned char* s = b + 16;
      G2DataLBand& l = w.LBand;
      l.Frequency = U32(s, 0);
      l.BaudRate = static_cast<int>(U16(s, 4));
      const float offset = F32(s, 8);
      // The measured offset is added to the nominal frequency; without one, the nominal frequency
      // stands in.
      l.StatusFrequency = offset == kDoNotUseF ? l.Frequency : l.Frequency + offset;
      l.SignalToNoise = U16(s, 12);
      static const wchar_t* const kStates[] = {L"Idle", L"Searching", L"Frame Searching", L"Locked"};
      // The byte is unsigned, so this one comparison keeps the index inside the four names.
      l.TrackingStatus = s[18] <= 3 ? kStates[s[18]] : L"Error";
      l.LockTime = U16(s, 20);
      // A placeholder until an LBAS1DecoderStatus block writes the real text; a text already there
      // is kept.
      if (l.ServiceName.IsEmpty()) l.ServiceName = L"Waiting for update";
      break;
    }
    case 4202: {  // LBAS1DecoderStatus
      if (length < 18) break;
      static const wchar_t* const kDecoder[] = {L"No signal", L"Searching", L"Locked"};
      w.LBand.ServiceName.Format(L"%s - %s", b[16] <= 2 ? kDecoder[b[16]] : L"Error",
                                 b[17] == 1 ? L"Access enabled" : L"Access disabled");
      break;
    }
    case 5902:  // ReceiverSetup
      if (length < 216) break;
      w.Hardware.InfoText[0] = TextFromBlock(b, 176, 20);
      w.Hardware.InfoText[1] = TextFromBlock(b, 196, 20);
      w.Hardware.InfoText[2] = TextFromBlock(b, 156, 20);
      break;
    case 5906: {  // PosCovGeodetic
      if (length < 28) break;
      const float v[3] = {F32(b, 16), F32(b, 20), F32(b, 24)};
      double* out[3] = {&w.Position.SigmaNorth, &w.Position.SigmaEast, &w.Position.SigmaHeight};
      // Variances become standard deviations: 0.0004 gives 0.02. A missing or negative variance
      // gives 0, which keeps the square root from yielding NaN.
      for (int k = 0; k < 3; ++k) *out[k] = v[k] == kDoNotUseF || v[k] < 0 ? 0.0 : std::sqrt(double(v[k]));
      break;
    }
    case 5919:  // DiffCorrIn
      ++w.Correction.MessageCount;
      break;
    case 5921:  // EndOfPVT
      // The blocks of the epoch's position have come by now, so the record goes out as one set.
      PublishData(1, 0);
      break;
    case 5949: {  // BaseStation
      if (length < 44) break;
      G2DataCorrection& c = w.Correction;
      c.StationId.Format(L"%d", static_cast<int>(U16(b, 14)));
      switch (b[17]) {
        case 0:
        case 2: c.Format = L"RTCM2"; break;
        case 4: c.Format = L"CMR"; break;
        case 8: c.Format = L"RTCM3"; break;
        case 9: c.Format = L"RTCMV"; break;
        case 10: c.Format = L"CMR+"; break;
        default: c.Format = L"Unknown"; break;
      }
      const double x = F64(b, 20), y = F64(b, 28), z = F64(b, 36);
      // Three zeros would be the earth's centre, which has no latitude or longitude, so they are
      // stored as no base position.
      if (x == 0.0 && y == 0.0 && z == 0.0) c.RefLatitude = c.RefLongitude = c.RefHeight = 0.0;
      else gnss::novatel::XyzToLlh(x, y, z, &c.RefLatitude, &c.RefLongitude, &c.RefHeight);
      break;
    }
    default: break;
  }
}

// Reads the twelve satellite slots of a GSA sentence, fields 4 to 15 when the sentence name is
// field 1. Without append the list starts again; with it, the satellites of a further sentence
// join those already there.
void G2Altus::FillUsed(const CString& line, bool append) {
  std::lock_guard<std::mutex> g(m_savedLock);
  if (!append) m_UsedListCount = 0;
  for (int f = 4; f <= 15; ++f) {
    CString field;
    if (!GetField(line, f, field)) continue;
    wchar_t* end = nullptr;
    int prn = static_cast<int>(std::wcstol(field.GetString(), &end, 10));
    // No digits were read, as in an unused slot, so nothing is added.
    if (end == field.GetString()) continue;
    // NMEA numbers SBAS satellites 33 to 64; adding 87 gives their PRN, so 46 becomes 133. The GSV
    // branch of ParseText does the same, and the two must agree for the used flags to match.
    if (prn >= 33 && prn <= 64) prn += 87;
    if (m_UsedListCount < 50) m_UsedList[m_UsedListCount++] = prn;
  }
}

// Runs a line through several groups of rules in turn; a later group can override the result of an
// earlier one. The return is 1 when the line ends the pending command, and m_ReplyStatus then
// holds 0 for success or the error.
int G2Altus::ParseText(const CString& text) {
  G2Data& w = m_WorkingData;
  char pendingAnsi[kCommandSize];
  PendingCommand(pendingAnsi, sizeof pendingAnsi);
  const CString pending = CSurveyUtility::AnsiToCString(pendingAnsi);
  auto has = [&](const wchar_t* s) { return text.Find(s) >= 0; };
  auto pendingHas = [&](const wchar_t* s) { return pending.Find(s) >= 0; };
  auto starts = [&](const wchar_t* s) { return text.Find(s) == 0; };
  int result = 0;
  // The error is only remembered here, because the command ends at the prompt that follows, where
  // it is copied to m_ReplyStatus.
  if (has(L"$R?")) m_ReplyError = 1;
  else if (has(L"$R:") || has(L"$R;")) m_ReplyError = 0;
  // A prompt such as "COM1>" has its bracket at index 4; the length test makes that index valid.
  if (text.GetLength() >= 5 && text[4] == L'>' && (has(L"COM") || has(L"USB") || has(L"IP1"))) {
    m_ReplyStatus = m_ReplyError;
    result = 1;
  }
  if (has(L"NMEAOnce")) result = 0;
  if (starts(L"$GPGSA")) {
    FillUsed(text, false);
    m_ReplyStatus = 0;
    result = 1;
  } else if (starts(L"$GNGSA")) {
    // With m_GnMode at 0 the sentence starts a new list and the command stays open. Later ones
    // append and end it, so the satellites of several systems add up.
    if (m_GnMode == 0) {
      m_GnMode = 1;
      FillUsed(text, false);
    } else {
      FillUsed(text, true);
      m_ReplyStatus = 0;
      result = 1;
    }
  } else if (starts(L"$GPGSV") || (starts(L"$GLGSV") && m_GnMode == 1)) {
    int total = 0, number = 0;
    GetFieldInt(text, 2, total);
    GetFieldInt(text, 3, number);
    // Only the first $GPGSV clears the list, so that $GLGSV sentences add to the GPS satellites.
    if (number == 1 && starts(L"$GPGSV")) w.Satellites.Clear();
    for (int g = 0; g < 4; ++g) {
      // Each sentence has up to four satellites of four fields, starting at fields 5, 9, 13 and
      // 17. One without number, elevation or azimuth is skipped; a missing signal is stored as 0.
      const int f = 5 + 4 * g;
      int prn = 0, elevation = 0, azimuth = 0;
      if (!GetFieldInt(text, f, prn) || !GetFieldInt(text, f + 1, elevation) || !GetFieldInt(text, f + 2, azimuth))
        continue;
      G2DataSatellite sat;
      sat.Prn = prn >= 33 && prn <= 64 ? prn + 87 : prn;
      sat.Elevation = elevation;
      sat.Azimuth = azimuth;
      double signal = 0.0;
      sat.Signal[0] = GetFieldDouble(text, f + 3, signal) ? signal : 0.0;
      // A cycle whose first sentence never comes stops growing.
      if (w.Satellites.GetCount() < kMaxListed) w.Satellites.Add(sat);
    }
    // In GN mode the GLONASS sentences close the cycle, otherwise the GPS ones do, so sentence 3
    // of 3 of $GPGSV publishes only while m_GnMode is 0.
    const bool lastOfCycle = number == total && (starts(L"$GLGSV") || m_GnMode == 0);
    if (lastOfCycle) {
      w.Satellites.ClearUsedFlags();
      {
        // The inner block releases the lock before the list is sorted and published.
        std::lock_guard<std::mutex> g(m_savedLock);
        for (int i = 0; i < m_UsedListCount; ++i) w.Satellites.SetUsed(m_UsedList[i], 1);
      }
      w.Satellites.SortByPrn();
      PublishData(0, 1);
      result = 1;
    }
  }
  // The power controller's replies.
  struct Power {
    // The tag picks the PowerText slot and the field layout. Two tags share slot 2, so the later
    // reply overwrites the earlier.
    const wchar_t* tag;
    int target;
    bool withCharge;
  } powers[] = {{L"@BA,", 0, true}, {L"@BB,", 1, true}, {L"@BD,", 2, false}, {L"@BS,", 2, true}};
  for (const Power& pw : powers) {
    if (!has(pw.tag)) continue;
    double capacity = 0, remaining = 0, millivolts = 0;
    int state = 0;
    if (pw.withCharge) {
      GetFieldDouble(text, 2, capacity);
      GetFieldDouble(text, 3, remaining);
      GetFieldDouble(text, 4, millivolts);
      GetFieldInt(text, 6, state);
    } else {
      GetFieldDouble(text, 2, millivolts);
      GetFieldInt(text, 3, state);
    }
    const wchar_t* stateText = state == 0 ? L"Not Present" : state == 1 ? L"In Use" : L"Stand By";
    // With capacity 5000, remaining 2500, 7400 mV and state 1 the text is "7.4 V (50%) In Use". A
    // capacity of 0 shows 0% instead of dividing by zero.
    CString& out = w.Hardware.PowerText[pw.target];
    if (pw.withCharge)
      out.Format(L"%.1f V (%.0f%%) %s", millivolts * 0.001, capacity > 0 ? remaining / capacity * 100.0 : 0.0,
                 stateText);
    else out.Format(L"%.1f V %s", millivolts * 0.001, stateText);
    m_ReplyStatus = 0;
    result = 1;
    break;
  }
  // The modem's replies, the first rule that applies.
  const bool okReply = has(L"OK");
  // A bare OK doesn't say what it answers, so it counts only while one of these commands is
  // pending.
  if (has(L"@PS,") || (okReply && (pendingHas(L"+++") || pendingHas(L"at+cgact") || pendingHas(L"at*e2est") ||
                                   pendingHas(L"at*e2ips") || pendingHas(L"at+cgdcont") || pendingHas(L"at*e2ipa") ||
                                   pendingHas(L"at*enad") || pendingHas(L"ate") || pendingHas(L"at+mipclose") ||
                                   pendingHas(L"at+cpin")))) {
    m_ReplyStatus = 0;
    result = 1;
  } else if (has(L"CONNECT") && pendingHas(L"at*e2ipo")) {
    w.Correction.LinkStatus = Host().LoadText(15149);
    m_ReplyStatus = 0;
    result = 1;
  } else if ((has(L"+CSQ:") || okReply) && pendingHas(L"at+csq")) {
    if (has(L"+CSQ:")) {
      CString copy = text;
      // Turning the colon into a comma makes the strength field 2: "+CSQ: 17,99" becomes "+CSQ,
      // 17,99". The value is kept for the OK, which may come on a later line.
      copy.Replace(L":", L",");
      int quality = 0;
      if (GetFieldInt(copy, 2, quality)) m_SignalQuality = quality;
    }
    if (okReply) {
      // 0 to 31 are signal strengths (31 the best); only 99 means none is known.
      if (m_SignalQuality == 99 || m_SignalQuality < 0 || m_SignalQuality > 31) {
        w.Correction.LinkStatus = L"No signal";
        m_ReplyStatus = 1;
      } else {
        m_ReplyStatus = 0;
      }
      result = 1;
    }
  } else if (has(L"OEM Module") && pendingHas(L"ati7")) {
    // The comma operator puts both assignments under the condition. A module with neither mark
    // still ends the command but leaves kind and status alone.
    if (has(L"G24")) m_ModemKind = 2, m_ReplyStatus = 0;
    else if (has(L"C24")) m_ModemKind = 3, m_ReplyStatus = 0;
    result = 1;
  } else if (has(L"+MIPCALL:") && pendingHas(L"at+mipcall=")) {
    m_ReplyStatus = 0;
    result = 1;
  } else if (has(L"+MIPODM: 1,1") && pendingHas(L"at+mipodm=")) {
    w.Correction.LinkStatus = Host().LoadText(15149);
    m_ReplyStatus = 0;
    result = 1;
  } else if (has(L"ERROR")) {
    // Fails whatever command is pending. As the last rule of the chain it is reached only if no
    // success rule above has matched.
    w.Correction.LinkStatus = L"Connection error";
    m_ReplyStatus = 1;
    result = 1;
  }
  // The caster's sourcetable relayed by the modem.
  if (starts(L"SOURCETABLE")) {
    // The match must be at the start of the line, which keeps ENDSOURCETABLE out of this branch.
    // Entries of an earlier listing are dropped.
    w.Sourcetable.Reset();
    result = 0;
  } else if (starts(L"STR;")) {
    G2DataNTRIPMountpoint entry;
    // A listing that never ends stops growing at the client's own limit.
    if (w.Sourcetable.GetCount() < G2Internet::kMaxSourcetableEntries &&
        G2Internet::ParseSourcetableLine(text, &entry) == 1)
      w.Sourcetable.Add(entry);
    result = 0;
  } else if (starts(L"ENDSOURCETABLE")) {
    m_ReplyStatus = 0;
    PublishData(0, 0);
    result = 1;
  }
  if (starts(L"ICY 200 OK")) {
    m_ReplyStatus = 0;
    result = 1;
  }
  // Reply lines that fill the saved values; the prompt that follows ends the command.
  CString f3, f4;
  if (has(L"DataInOut") && pendingHas(L"getDataInOut")) {
    CString port;
    GetField(text, 2, port);
    // Each port owns two neighbouring slots, so COM2 has index 1 and fills slots 2 and 3; other
    // ports are ignored.
    int index = port.Find(L"COM1") >= 0 ? 0 : port.Find(L"COM2") >= 0 ? 1 : port.Find(L"COM3") >= 0 ? 2 : -1;
    if (index >= 0) {
      GetField(text, 3, f3);
      GetField(text, 4, f4);
      std::lock_guard<std::mutex> g(m_savedLock);
      m_SavedModes[index * 2] = Fit(Trimmed(f3));
      m_SavedModes[index * 2 + 1] = Fit(Trimmed(f4));
    }
  } else if (has(L"LBandSelectMode") && pendingHas(L"getLBandSelectMode")) {
    std::lock_guard<std::mutex> g(m_savedLock);
    // Zeroed first, so that a reply without a frequency doesn't leave the old one.
    m_LBandFrequency = 0;
    if (GetField(text, 4, f4)) {
      f4.Replace(L"|", L",");
      int frequency = 0;
      if (GetFieldInt(f4, 2, frequency)) m_LBandFrequency = frequency;
    }
  } else if (has(L"StaticPosGeodetic") && pendingHas(L"getStaticPosGeodetic")) {
    std::lock_guard<std::mutex> g(m_savedLock);
    GetFieldDouble(text, 3, m_BasePosition[0]);
    GetFieldDouble(text, 4, m_BasePosition[1]);
    GetFieldDouble(text, 5, m_BasePosition[2]);
  } else if (has(L"SatelliteTracking") && pendingHas(L"getSatelliteTracking")) {
    CString list;
    if (GetField(text, 2, list)) {
      std::lock_guard<std::mutex> g(m_savedLock);
      m_SavedTracking = Trimmed(list);
      m_ReplyStatus = 0;
    }
  } else if (has(L"FileNaming") && pendingHas(L"getFileNaming")) {
    if (GetField(text, 3, f3) && GetField(text, 4, f4)) {
      f3.Remove(L' ');
      f4.Remove(L' ');
      f4.Remove(L'"');
      std::lock_guard<std::mutex> g(m_savedLock);
      m_SavedNaming[0] = Fit(f3);
      m_SavedNaming[1] = Fit(f4);
    }
  }
  // The disk listing.
  if (has(L"<Disk ") || has(L"<File ")) {
    CString line = Trimmed(text);
    // Spaces and equals signs become commas, so names and values alternate as fields: <File
    // name="A" size="20480" gives A in field 3 and 20480, or 20 KB, in field 5.
    line.Replace(L" ", L",");
    line.Replace(L"=", L",");
    line.Remove(L'"');
    int v = 0;
    if (text.Find(L"<Disk ") >= 0) {
      if (GetFieldInt(line, 5, v)) w.Files.MemoryTotal = v / 1024;
      if (GetFieldInt(line, 7, v)) w.Files.MemoryFree = v / 1024;
      // The two memory figures are carried across Reset, which starts the file list again for this
      // disk.
      const int total = w.Files.MemoryTotal, free = w.Files.MemoryFree;
      w.Files.Reset();
      w.Files.MemoryTotal = total;
      w.Files.MemoryFree = free;
    } else {
      G2DataFile file;
      GetField(line, 3, file.Name);
      if (GetFieldInt(line, 5, v)) file.SizeKB = v / 1024;
      CString current;
      file.Current = GetField(line, 7, current) && current == L"yes" ? 1 : 0;
      if (w.Files.GetCount() < kMaxListed) w.Files.Add(file);
    }
  } else if (has(L"</Disk>")) {
    // Publishes the finished listing but leaves the result alone; the prompt that follows ends the
    // command.
    PublishData(0, 0);
  }
  return result;
}
