// Reply parser of the Robotic instrument (commands ending in a checksum and ETX, fixed-position
// 'Q' records) and of its radio link on the second port (STX ... ETX records). Runs on the
// receive thread under m_lock (DispatchReply takes it).
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/totalstation/T2.h"
#include "app/totalstation/T2Fields.h"
#include "app/totalstation/T2Texts.h"
#include "platform/system/Sync.h"
#include "platform/system/SystemTime.h"

namespace {

constexpr double kFoot = 0.3048;

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// An angle at [at, at + 8) in the record's unit: 'd' DDDMMSSs, 'g' gon and 'm' mil digits.
bool RoboticAngle(const std::string& s, size_t at, char unit, double& out) {
  // The 'd' form reads degrees, minutes and tenths of a second from eight digits. "12330455" is
  // 123 degrees, 30 minutes and 45.5 seconds, so 123 + 30/60 + 455/36000 = 123.51264.
  double d = 0, m = 0, t = 0;
  switch (unit) {
    case 'd':
      if (!t2fields::DigitsAt(s, at, 3, d) || !t2fields::DigitsAt(s, at + 3, 2, m) ||
          !t2fields::DigitsAt(s, at + 5, 3, t))
        return false;
      out = d + m / 60.0 + t / 36000.0;
      return true;
    case 'g':
      if (!t2fields::DigitsAt(s, at, 8, d)) return false;
      // Gon digits carry five decimals and a gon is 0.9 degree: "10000000" is 100 gon, which gives
      // 90.
      out = d * 0.00001 * 0.9;
      return true;
    case 'm':
      if (!t2fields::DigitsAt(s, at, 8, d)) return false;
      // Mil digits carry four decimals and 6400 mils make a circle, so one is 0.05625 degree:
      // "16000000" is 1600 mils, which gives 90.
      out = d * 0.0001 * 0.05625;
      return true;
    default: return false;
  }
}

// The horizontal angle after its sign character: '-' before h (not 0) means 360 - h.
double SignedHz(char sign, double hz) { return sign == '-' && hz != 0 ? 360.0 - hz : hz; }

// Lock state by a digit: 0 and 3 unlocked, 1 locked, 2 (and 6 where allowed) searching; other
// digits leave it.
void LockFromDigit(std::atomic<int>& lock, char digit, bool sixSearches) {
  if (digit == '0' || digit == '3') lock = 0;
  else if (digit == '1') lock = 1;
  else if (digit == '2' || (sixSearches && digit == '6')) lock = 2;
}

// Enables a slot by giving it the length of the text it already holds. SendSlot skips a slot whose
// length is below 1.
void Available(T2Command& c) { c.length = static_cast<int32_t>(std::strlen(c.text)); }

// The length is counted from the stored text, not from the argument, so the two still agree when a
// long command is cut to the buffer.
void SetCommand(T2Command& c, const std::string& text) {
  std::snprintf(c.text, sizeof c.text, "%s", text.c_str());
  c.length = static_cast<int32_t>(std::strlen(c.text));
}

// The literal is split because "\x06" followed directly by "08" would be read as one longer hex
// escape. It holds five bytes, the count that ackBack writes.
const char kRadioAck[] =
    "\x02\x06"
    "08\x03";

}  // namespace

// Returns 1 when the record completes m_lastCommand and 0 while the wait should go on. Success or
// failure is in m_reply.status, so a 1 can come with an error status. The steps run in order and
// several fall through, so a record may refresh the lock state or the stream and still return 0.
int T2::ParseRoboticReply(const char* text, int port) {
  std::string r = text ? text : "";
  while (!r.empty() && (r.back() == '\r' || r.back() == '\n')) r.pop_back();
  // The port's framer keeps the ETX that cut the record.
  if (!r.empty() && r.back() == 0x03 && !(r.size() >= 2 && r[0] == 0x02)) r.pop_back();
  const std::string& last = m_lastCommand;
  const bool remote = m_profile.radioConnection == 3;
  // Tick differences below are unsigned, so they stay right when the counter wraps.
  const DWORD now = CPortClock::Current().TickMs();
  auto ackBack = [&] {
    // The acknowledgement goes back out on the port that delivered the record.
    CGPSSerial& p = m_ports[port == 1 ? 1 : 0];
    if (p.IsOpen()) p.Write(kRadioAck, 5);
  };

  // 1. The radio modem.
  if (StartsWith(last, "@REG") || StartsWith(last, "@RST")) return StartsWith(r, "P0") ? 1 : 0;

  // 2. Acknowledgement.
  if (r == "006") {
    // An accepted ZBA1 fills EDM modes 0 to 3 with two commands each, every one closed by its own
    // ETX, and enables modes 5 and 6. ZBA2 enables 7 and 8. With the remote connection the slots
    // stay as they are.
    if (StartsWith(last, "ZB")) {
      if (StartsWith(last, "ZBA1") && !remote) {
        static const char* const kEdm[4] = {"ZBA0105\x03ZB23025\x03", "ZBA0105\x03ZB24030\x03",
                                            "ZBA0105\x03ZB21027\x03", "ZBA0105\x03ZB22024\x03"};
        for (int i = 0; i < 4; ++i) SetCommand(m_model.edmModes[i].command, kEdm[i]);
        Available(m_model.edmModes[5].command);
        Available(m_model.edmModes[6].command);
      } else if (StartsWith(last, "ZBA2") && !remote) {
        Available(m_model.edmModes[7].command);
        Available(m_model.edmModes[8].command);
      }
      return 1;
    }
    // An accepted ZH0 command fills both laser slots, with the checksum appended to each.
    // SetLaserPointer sends nothing unless both are filled.
    if (StartsWith(last, "ZH0")) {
      std::string on = "ZH01", off = "ZH00";
      t2fields::AppendXorChecksum(on);
      t2fields::AppendXorChecksum(off);
      SetCommand(m_model.laserOn, on);
      SetCommand(m_model.laserOff, off);
      return 1;
    }
    for (const char* p : {"ZD", "ZP", "ZC4", "T1C", "T10", "T1a", "T3", "T40", "N"})
      if (StartsWith(last, p)) return 1;
    // For a C command the acknowledgement is not the answer. Returning 0 keeps the wait open for
    // the Q record that carries the data. F103 is treated the same way, as its distance arrives in
    // step 8.
    if (StartsWith(last, "C")) return 0;
    if (StartsWith(last, "F")) return StartsWith(last, "F103") ? 0 : 1;
  }

  // 3. Refusal.
  if (r == "021") {
    // A refused C56064 in search mode 0x1000 changes the mode to 0x400 and reports no error. A
    // second refusal no longer meets this condition and sets the error status.
    if (last == "C56064\x03" && m_profile.search.mode == 0x1000) {
      m_profile.search.mode = 0x400;
      return 1;
    }
    // While "Angle" is pending a refusal matches nothing further down, so the method returns 0 and
    // the wait for an angle record continues.
    if (last != "Angle\x03") {
      m_reply.status = kT2StatusError;
      return 1;
    }
  }

  const bool isQ = !r.empty() && r[0] == 'Q';
  const bool streaming = m_trackingOn || m_liveUpdate;

  // 4. Angles and distance.
  if (isQ && r.size() == 38 &&
      ((!remote && last == "C12064\x03") || (remote && (last.empty() || last == "Angle\x03")))) {
    // The lock digit is taken before the angles are checked, so the lock state follows the record
    // even when its angles cannot be read.
    LockFromDigit(m_prismLocked, r[33], true);
    double d = 0, zenith = 0, hz = 0;
    // A '*' in the distance field means there is none. The record is still used for its angles.
    bool haveDistance = r[2] != '*' && t2fields::DigitsAt(r, 1, 10, d);
    if (haveDistance) {
      // Ten digits with four decimals, brought to metres: "0001234567" is 123.4567, and with 'f'
      // it becomes 123.4567 * 0.3048 = 37.6296.
      d *= 0.0001;
      if (r[11] == 'f') d *= kFoot;
    }
    const char unit = r[29];
    bool angles;
    if (unit == 'd') {
      double vd = 0, vm = 0, vt = 0, hd = 0, hm = 0, ht = 0;
      angles = t2fields::DigitsAt(r, 12, 3, vd) && t2fields::DigitsAt(r, 15, 2, vm) &&
               t2fields::DigitsAt(r, 17, 3, vt) && t2fields::DigitsAt(r, 21, 3, hd) &&
               t2fields::DigitsAt(r, 24, 2, hm) && t2fields::DigitsAt(r, 26, 3, ht);
      zenith = vd + vm / 60 + vt / 36000;
      hz = hd + hm / 60 + ht / 36000;
    } else {
      angles = RoboticAngle(r, 12, unit, zenith) && RoboticAngle(r, 21, unit, hz);
    }
    if (angles) {
      hz = SignedHz(r[20], hz);
      // When live update runs without a new distance, the previous stream distance is passed on
      // with a false flag, so the angles can move while the distance stays.
      if ((m_trackingOn && haveDistance) || m_liveUpdate)
        SetStream(hz, zenith, haveDistance ? d : m_reply.streamDistance, haveDistance);
      if (last == "C12064\x03") return 1;
      // Only a pending "Angle" copies the angles into m_reply. For C12064 they reach the stream
      // alone.
      if (last == "Angle\x03") {
        m_reply.hz = hz;
        m_reply.zenith = zenith;
        m_reply.status = kT2StatusOk;
        return 1;
      }
    }
  }

  // 5. Search status.
  if (last == "C50070\x03" && isQ && r.size() == 7) {
    // Elapsed time counts from NoteSearchStart, which has to run before the status is polled. A
    // '1' received at 1500 ms keeps the wait open, and the same digit at 2001 ms ends it with OK.
    const DWORD elapsed = now - m_searchStartTick;
    if (r[1] == '1') {
      if (elapsed <= 2000) return 0;
      m_reply.status = kT2StatusOk;
      return 1;
    }
    if (r[1] == '0' || r[1] == ';') {
      // When a result is awaited, '0' and ';' both mean not found, but only after the first 2000
      // ms. Otherwise they count at once, and '0' is then OK.
      if (m_awaitingSearchResult) {
        if (elapsed <= 2000) return 0;
        m_reply.status = kT2StatusNotFound;
        return 1;
      }
      m_reply.status = r[1] == ';' ? kT2StatusNotFound : kT2StatusOk;
      return 1;
    }
    return 0;
  }

  // 6. Angles.
  if (isQ && r.size() == 32 && ((!remote && last == "C31065\x03") || remote)) {
    double zenith = 0, hz = 0;
    if (!RoboticAngle(r, 1, r[24], zenith) || !RoboticAngle(r, 10, r[24], hz)) {
      // The status tells a caller whose wait runs out that records came but held no usable angles.
      m_reply.status = kT2StatusAnglesPending;
      return 0;
    }
    hz = SignedHz(r[9], hz);
    LockFromDigit(m_prismLocked, r[26], false);
    if (streaming) SetStream(hz, zenith, m_reply.streamDistance, false);
    m_reply.status = kT2StatusOk;
    // A remote record can arrive while some other command is pending. It then updates the lock,
    // stream and status and falls through to 0, leaving m_reply.hz and zenith alone.
    if (last == "C31065\x03") return 1;
    if (last == "Angle\x03") {
      m_reply.hz = hz;
      m_reply.zenith = zenith;
      return 1;
    }
  }

  // 7. Angles and tilt.
  if (isQ && r.size() == 39 && ((!remote && last == "C32066\x03") || remote)) {
    const char unit = r[30];
    double zenith = 0, hz = 0, tx = 0, ty = 0;
    if (!RoboticAngle(r, 1, unit, zenith) || !RoboticAngle(r, 10, unit, hz)) {
      m_reply.status = kT2StatusAnglesPending;
      return 0;
    }
    if (unit == 'd') {
      double xm, xt, ym, yt;
      if (!t2fields::DigitsAt(r, 19, 2, xm) || !t2fields::DigitsAt(r, 21, 3, xt) || !t2fields::DigitsAt(r, 25, 2, ym) ||
          !t2fields::DigitsAt(r, 27, 3, yt))
        return 0;
      // Tilt in this unit has no degrees field, just two digits of minutes and three of tenths of
      // a second: "05300" is 5/60 + 300/36000 = 0.09167 degree.
      tx = xm / 60 + xt / 36000;
      ty = ym / 60 + yt / 36000;
    } else {
      if (!t2fields::DigitsAt(r, 19, 5, tx) || !t2fields::DigitsAt(r, 25, 5, ty)) return 0;
      // RoboticAngle has already turned away other units, so anything but 'g' is mil here. "01000"
      // in gon is 0.01 gon, or 0.009 degree.
      const double f = unit == 'g' ? 0.00001 * 0.9 : 0.00001 * 0.05625;
      tx *= f;
      ty *= f;
    }
    if (r[18] == '-') tx = -tx;
    if (r[24] == '-') ty = -ty;
    // Nothing is stored until each field has been read, so angles and tilt in m_reply come from
    // the same record.
    m_reply.hz = SignedHz(r[9], hz);
    m_reply.zenith = zenith;
    m_reply.tiltX = tx;
    m_reply.tiltY = ty;
    // A '?' still leaves the values in m_reply but marks them unusable, which GetTilt passes on as
    // a first member of 1.
    m_reply.status = r[31] == '?' ? kT2StatusUnusable : kT2StatusOk;
    if (last == "C32066\x03") return 1;
  }

  // 8. Distance.
  if (isQ && r.size() == 66 && (last == "C10066\x03" || last == "F103116\x03")) {
    double d = 0;
    if (r[2] == '*') {
      // The status is noted but the wait goes on, since a later record may bring the distance.
      m_reply.status = kT2StatusNoDistance;
      return 0;
    }
    if (!t2fields::DigitsAt(r, 1, 10, d)) return 0;
    d *= 0.0001;
    if (r[11] == 'f') d *= kFoot;
    m_reply.slopeDistance = d;
    m_reply.status = kT2StatusOk;
    return 1;
  }

  // 9. Battery.
  if (last == "C51071\x03" && isQ && r.size() == 5) {
    // The digit counts quarters used: '0' shows 100%, '1' 75% and '3' 25%.
    const int e = r[1] - '0';
    if (e < 0 || e > 3) return 0;
    m_reply.infoBattery = t2texts::WithInt(m_host->Text(35525), L"Battery: %d%%", 100 - 25 * e);
    return 1;
  }

  // 10. Lock and radio state.
  if (last == "C56064\x03" && isQ && r.size() == 8) {
    int result = 0;
    if (r[2] == '2') m_prismLocked = 2;
    else if (r[2] == '1') {
      m_prismLocked = 1;
      result = 1;
    }
    // The radio command goes out only when the state differs from m_radioFlag, so repeated polls
    // with the same digit do not send it again.
    if (r[1] == '1' && m_radioFlag == 0) {
      m_radioFlag = 1;
      if (m_ports[1].IsOpen()) m_ports[1].Write("\x02I0172\x03", 7);
    } else if (r[1] == '2' && m_radioFlag == 1) {
      m_radioFlag = 0;
      if (m_ports[1].IsOpen()) m_ports[1].Write("\x02I0071\x03", 7);
    }
    if (result) return 1;
  }

  // 11. Radio acknowledgements.
  if ((r == "06" || r == "08" || r == std::string(kRadioAck, 5)) &&
      (last == "\x02Kt93\x03" || last == "\x02Kn87\x03" || last == "\x02I0071\x03" || last == "\x02I0172\x03" ||
       StartsWith(last, "\x02V3")))
    return 1;

  // 12. Remote-control poll.
  if (last == "\x02O81\x03" && !r.empty() && r[0] == 'O') {
    ackBack();
    // The first poll starts the clock that the gap below is measured from.
    if (!m_pollTickSet) {
      m_pollTick = now;
      m_pollTickSet = true;
    }
    const char c = r.size() > 2 ? r[2] : 0;
    if (c == '2') {
      m_reply.status = kT2StatusOk;
      return 1;
    }
    if (c >= '1' && c <= '9') {
      m_pollTick = now;
      return 0;
    }
    // For any other character the time since the last tick decides: after 1500 ms the clock
    // restarts and the wait goes on, while after 500 or 3500 ms the poll ends as not found.
    const DWORD back = now - m_pollTick;
    if (back > 999 && back <= 3000) {
      m_pollTick = now;
      return 0;
    }
    m_reply.status = kT2StatusNotFound;
    return 1;
  }

  // 13. Other radio replies.
  const std::string body = !r.empty() && r[0] == 0x02 ? r.substr(1) : r;
  if (last == "ZRC000000075\x03" && StartsWith(r, "QR")) {
    m_reply.status = StartsWith(r, "QR00003") ? kT2StatusOk : kT2StatusNotFound;
    return 1;
  }
  if (last == "\x02Y91\x03" && StartsWith(body, "Y")) {
    ackBack();
    std::string v = r;
    if (!v.empty() && v.back() == 0x03) v.pop_back();
    else if (v.size() >= 2) v[v.size() - 2] = '/';
    std::string f1, f2;
    t2fields::GetField(v.c_str(), '/', 1, f1);
    t2fields::GetField(v.c_str(), '/', 2, f2);
    const std::wstring w1(f1.begin(), f1.end()), w2(f2.begin(), f2.end());
    m_reply.infoVersion = InfoText(34900, L"Radio: %ls", w1);
    m_reply.infoVersion2 = InfoText(34901, L"Radio firmware: %ls", w1 + L" " + w2);
    return 1;
  }
  if (last == "\x02I1072\x03" && StartsWith(body, "I2")) {
    ackBack();
    m_radioFlag = body.size() > 2 && body[2] == '0' ? 0 : 1;
    return 1;
  }
  if (last == "\x02T86\x03" && StartsWith(body, "T")) {
    ackBack();
    if (body.size() >= 4) {
      char hex[4] = {body[1], body[2], body[3], 0};
      char* end = nullptr;
      const long v = std::strtol(hex, &end, 16);
      // All three characters must be hex digits. The scale ends at 1023, so "1FF" is 511 and shows
      // as 50%. The text is appended to infoVersion, so this query has to follow Y91, which
      // assigns that field anew.
      if (end == hex + 3) {
        char pct[32];
        std::snprintf(pct, sizeof pct, " %.0f%%", v * 100.0 / 1023.0);
        m_reply.infoVersion += std::wstring(pct, pct + std::strlen(pct));
      }
    }
    return 1;
  }
  if (last == "\x02V440\x03" && StartsWith(body, "V5")) {
    ackBack();
    return 1;
  }
  return r == "OK" && StartsWith(last, "SLC0") ? 1 : 0;
}

// Sets the two values step 5 reads, under the lock the parser runs with. The caller must not hold
// m_lock already, because std::mutex cannot be taken twice by one thread.
void T2::NoteSearchStart(bool awaitResult) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_searchStartTick = CPortClock::Current().TickMs();
  m_awaitingSearchResult = awaitResult;
}
