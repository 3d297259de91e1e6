// Reply parsers of the MZQ, KZR and RTS/OTS instruments and of the GSI protocols. Each runs
// on the receive thread under m_lock (DispatchReply takes it), fills the reply record, edits
// the model copy and answers 1 when the reply answers the pending command.
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/totalstation/T2.h"
#include "app/totalstation/T2Fields.h"
#include "app/totalstation/T2Gsi.h"
#include "app/totalstation/T2Texts.h"
#include "platform/system/Sync.h"
#include "tools/calc/AngleText.h"

namespace {

// Turns the text of one received line into values in the reply record, choosing what to look for
// by the command kept in m_lastCommand: the same line can be an answer, an unasked reading or
// noise depending on it. The MZQ, KZR Advanced and RTS parsers first pass the line through Prepare
// and share the readers for the "Ea", "Ee" and "A" replies, while the others split the raw text
// themselves. Refusals and identity replies also change m_model, mostly by setting command lengths
// to 0. The laser-meter parsers fill m_disto under its own lock and announce it through the host.
// Tracking values are written under m_trackMutex.
constexpr char kAck = 0x06;
constexpr char kNak = 0x15;
constexpr char kDc1 = 0x11;
constexpr double kFoot = 0.3048;

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Folds an angle into -180..180 with one shift, which is enough because fmod has already brought
// it within one turn: 350 becomes -10 and -190 becomes 170. Both 180 and -180 stay as they are,
// and a NaN or infinity is handed back unchanged.
double Normalize180(double a) {
  if (!std::isfinite(a)) return a;
  a = std::fmod(a, 360.0);
  if (a > 180.0) a -= 360.0;
  if (a < -180.0) a += 360.0;
  return a;
}

// Leading CR/LF removed, cut at the first LF and then the first CR, blanks become commas.
std::string Prepare(const char* text) {
  // A null pointer is read as an empty line. The leading line ends must go first, since the cuts
  // below would otherwise stop at them and leave nothing.
  std::string s(text ? text : "");
  size_t b = 0;
  while (b < s.size() && (s[b] == '\r' || s[b] == '\n')) ++b;
  s.erase(0, b);
  size_t lf = s.find('\n');
  if (lf != std::string::npos) s.resize(lf);
  size_t cr = s.find('\r');
  if (cr != std::string::npos) s.resize(cr);
  // Each blank becomes its own comma, so a run of blanks is not merged and still counts towards
  // the field numbers. Fields count from 0, and field 0 is the reply's keyword.
  for (char& c : s)
    if (c == ' ') c = ',';
  return s;
}

bool Dbl(const std::string& s, int n, double& out) { return t2fields::GetFieldDouble(s.c_str(), ',', n, out) == 1; }
// A missing or unreadable field gives 0, the same as a real 0. Callers that test for 0 or 1
// therefore decide with this what an absent field means.
int IntOr0(const std::string& s, int n) {
  int v = 0;
  return t2fields::GetFieldInt(s.c_str(), ',', n, v) ? v : 0;
}

// Only the length is cleared; the text bytes stay, so a test on text[0] still sees what was there
// before.
void Remove(T2Command& c) { c.length = 0; }

}  // namespace

std::wstring T2::InfoText(int id, const wchar_t* fallback, const std::wstring& value) const {
  return t2texts::WithText(m_host->Text(id), fallback, value);
}

// The "Ea" reply shared by the MZQ, KZR and RTS instruments: unit flag, distance, zenith, Hz.
// A missing distance keeps the angles; missing angles make the whole reading unusable.
void T2::ReadMeasureAllReply(const std::string& r, bool unitField) {
  // Without a unit field the unit stays empty and the distance is stored as it came. With one, a
  // leading '1' means feet: 100 is stored as 30.48.
  std::string unit;
  if (unitField) t2fields::GetField(r.c_str(), ',', 1, unit);
  double a = 0, b = 0, c = 0;
  // The status is settled from mild to severe: it starts as good, a missing distance lowers it,
  // and missing angles below override both. A missing distance does not write slopeDistance, so
  // the status is what tells a reader whether the distance belongs to this reading.
  m_reply.status = kT2StatusOk;
  if (Dbl(r, 5, c)) m_reply.slopeDistance = !unit.empty() && unit[0] == '1' ? c * kFoot : c;
  else m_reply.status = kT2StatusNoDistance;
  if (Dbl(r, 6, a) && Dbl(r, 7, b)) {
    m_reply.zenith = ddms2d(a);
    m_reply.hz = ddms2d(b);
  } else {
    m_reply.zenith = m_reply.hz = kT2Unset;
    m_reply.status = kT2StatusUnusable;
  }
}

// The "Ee" angle-and-tilt reply; the makers count the cross-axis tilt with opposite signs.
void T2::ReadTiltReply(const std::string& r, double tiltXSign) {
  // This reply carries no distance, so zenith and horizontal angle sit at fields 5 and 6, one
  // earlier than in the "Ea" reply.
  double a = 0, b = 0;
  if (Dbl(r, 5, a) && Dbl(r, 6, b)) {
    m_reply.zenith = ddms2d(a);
    m_reply.hz = ddms2d(b);
    m_reply.status = kT2StatusOk;
  } else {
    m_reply.zenith = m_reply.hz = kT2Unset;
    m_reply.status = kT2StatusUnusable;
  }
  // Tilts arrive as angles on a full circle and are folded to small signed values: with a sign of
  // -1, a decoded 359.5 becomes -359.5 and then 0.5. The second tilt is negated for all callers. A
  // tilt that does not read leaves its old value and does not alter the status.
  if (Dbl(r, 7, a)) m_reply.tiltX = Normalize180(tiltXSign * ddms2d(a));
  if (Dbl(r, 8, b)) m_reply.tiltY = Normalize180(-ddms2d(b));
}

// The "A" identity reply: model, serial number and the two version fields.
void T2::ReadIdentityReply(const std::string& r) {
  std::string model;
  t2fields::GetField(r.c_str(), ',', 1, model);
  // The model text is used as a plain prefix with its own fallback, unlike the three texts below,
  // which are patterns filled in by InfoText. Those numbers go through IntOr0, so a serial number
  // that is not an integer shows as 0.
  m_reply.infoModel = m_host->Text(35517);
  if (m_reply.infoModel.empty()) m_reply.infoModel = L"Model: ";
  m_reply.infoModel += std::wstring(model.begin(), model.end());
  m_reply.infoSerial = InfoText(35518, L"Serial number: %ls", std::to_wstring(IntOr0(r, 2)));
  m_reply.infoVersion = InfoText(35519, L"Version: %ls", std::to_wstring(IntOr0(r, 3)));
  m_reply.infoVersion2 = InfoText(35520, L"Version: %ls", std::to_wstring(IntOr0(r, 4)));
}

// --- MZQ ------------------------------------------------------------------------------------

int T2::ParseMzqReply(const char* text, int) {
  const std::string r = Prepare(text);
  const std::string& last = m_lastCommand;
  const bool pending = !last.empty();
  // An acknowledge byte ends the wait except for these commands, whose real answer follows as
  // text: the settings line for "B", and "OK" or "E575" for the others. For them the byte matches
  // nothing further down and the result is 0.
  if (!r.empty() && r[0] == kAck && last != "B\r\n" && !StartsWith(last, "*DHA") && !StartsWith(last, "*SJ") &&
      !StartsWith(last, "*TBON"))
    return 1;
  // Refusing the guide-light-off command tells that the model lacks it, so it and the third light
  // level are dropped. Only "*ST0" and "*ST1" count as answered by a refusal; for other commands
  // the result is 0.
  if (!r.empty() && r[0] == kNak) {
    if (last == "*GLOFF\r\n") Remove(m_model.guideLightOff), Remove(m_model.guideLight3);
    return last == "*ST0\r\n" || last == "*ST1\r\n" ? 1 : 0;
  }
  // These commands are answered by an echo of their first two characters. The size test keeps a
  // shorter line from being compared.
  if ((StartsWith(last, "T1 ") || StartsWith(last, "T2 ") || StartsWith(last, "Ts ")) && r.size() >= 2 &&
      r.compare(0, 2, last, 0, 2) == 0)
    return 1;
  const int fields = t2fields::CountFields(r.c_str(), ',');
  double a = 0, b = 0, c = 0;
  // The field count includes the keyword, so eight fields guarantee that index 7, the last one
  // read, exists.
  if (last == "Ea\r\n" && StartsWith(r, "Ea") && fields >= 8) {
    ReadMeasureAllReply(r, true);
    SetStream(m_reply.hz, m_reply.zenith, m_reply.slopeDistance, true);
    return 1;
  }
  if (last == "Ee\r\n" && StartsWith(r, "Ee") && fields >= 9) {
    ReadTiltReply(r, -1);
    return 1;
  }
  if (StartsWith(last, "*DHA") && r == "OK") return 1;
  if (StartsWith(last, "*SJ") || StartsWith(last, "*TBON")) {
    if (r == "OK") {
      m_reply.status = kT2StatusOk;
      return 1;
    }
    if (r == "E575") {
      m_reply.status = kT2StatusNotFound;
      return 1;
    }
  }
  // A status line is also taken when no command is pending, because the instrument can send it by
  // itself while tracking. The values are stored either way, and the return value at the end tells
  // the two cases apart.
  if (StartsWith(r, "*ST") && fields >= 6 && (last == "*ST1\r\n" || last == "*ST3\r\n" || last.empty())) {
    // Lock state and battery text are updated before the mutex is tried, so they stay current even
    // when the tracking values have to be skipped. The battery text is kept in a member because
    // the "A" reply, which has no battery field, takes it from there.
    m_prismLocked = IntOr0(r, 1) == 5 ? 1 : 0;
    wchar_t battery[64];
    std::swprintf(battery, 64, L"Battery: %d%%", IntOr0(r, 2));
    m_batteryText = battery;
    // The stream values change together under m_trackMutex, so a reader holding it does not see an
    // angle from one line with a distance from another. This runs on the receive thread, so the
    // wait is limited to 500 ms; after that the line's stream values are dropped.
    if (m_trackMutex && WaitForSingleObject(m_trackMutex, 500) == WAIT_OBJECT_0) {
      if (Dbl(r, 3, a) && Dbl(r, 4, b)) {
        m_reply.streamHz = ddms2d(a);
        m_reply.streamZenith = ddms2d(b);
        m_reply.status = kT2StatusOk;
      } else {
        m_reply.streamHz = m_reply.streamZenith = kT2Unset;
        m_reply.status = kT2StatusUnusable;
      }
      // This line has no unit flag of its own. Its distance is read in the unit remembered from
      // the last "B" reply, and without a readable distance the old one is cleared rather than
      // kept beside new angles.
      m_reply.streamDistance = Dbl(r, 5, c) ? (m_distanceFeet ? c * kFoot : c) : kT2Unset;
      ReleaseMutex(m_trackMutex);
    }
    return pending ? 1 : 0;
  }
  if (last == "A\r\n" && StartsWith(r, "A") && fields >= 5) {
    ReadIdentityReply(r);
    m_reply.infoBattery = m_batteryText;
    return 1;
  }
  if (last == "B\r\n" && StartsWith(r, "B")) {
    ApplySettingsReply(r, "*ST0\r\n/B %d,%d,%d,0,0,0,0,%d,%d,%d,%d,0\r\n");
    // Remembered for the "*ST" lines, and set whether or not the profile lets the settings be
    // written back.
    m_distanceFeet = IntOr0(r, 1) == 1;
    return 1;
  }
  // The instrument's own measure key arrives as an unasked line. It is passed to the host and 0 is
  // returned, so it does not end the wait of a pending command.
  if (StartsWith(r, "*RCA")) m_host->PostMeasureKey();
  return 0;
}

// The instrument's own settings written back through the prism-constant slot.
void T2::ApplySettingsReply(const std::string& r, const char* pattern) {
  // The pattern must hold exactly seven %d, filled from fields 1 to 3 and 8 to 11; what lies
  // between is written as zeros by the pattern itself. With "/B ..." a reply of
  // "B,0,1,2,9,9,9,9,3,4,5,6" gives "/B 0,1,2,0,0,0,0,3,4,5,6,0". Nothing changes unless the
  // profile applies the prism offset.
  if (m_profile.prismOffsetApply != 1) return;
  char text[sizeof m_model.prismConstant.text];
  // The text is built in a local buffer of the same size, so the stored command is replaced only
  // once the new one is known to fit. snprintf's count leaves out the terminator, hence the extra
  // byte in the copy.
  const int n = std::snprintf(text, sizeof text, pattern, IntOr0(r, 1), IntOr0(r, 2), IntOr0(r, 3), IntOr0(r, 8),
                              IntOr0(r, 9), IntOr0(r, 10), IntOr0(r, 11));
  if (n <= 0 || n >= static_cast<int>(sizeof text)) return;  // never a cut command
  std::memcpy(m_model.prismConstant.text, text, static_cast<size_t>(n) + 1);
  m_model.prismConstant.length = n;
}

// --- KZR Advanced, KZR Basic ------------------------------------------------------------------

int T2::ParseKzrAdvancedReply(const char* text, int) {
  const std::string r = Prepare(text);
  const std::string& last = m_lastCommand;
  if (!r.empty() && r[0] == kAck) return 1;
  if (!r.empty() && r[0] == kNak) {
    if (last == "*GLOFF\r\n") Remove(m_model.guideLightOff), Remove(m_model.guideLight3);
    return 0;
  }
  const int fields = t2fields::CountFields(r.c_str(), ',');
  double a = 0, b = 0;
  // Unasked lines, and answers to commands starting with DC1, carry zenith and horizontal angle as
  // whole numbers with four digits that belong behind the point: 901530 becomes 90.1530 before
  // ddms2d converts it.
  if ((last.empty() || last[0] == kDc1) && fields > 2) {
    if (!Dbl(r, 1, a) || !Dbl(r, 2, b)) return 0;
    m_reply.zenith = ddms2d(a * 0.0001);
    m_reply.hz = ddms2d(b * 0.0001);
    m_reply.status = kT2StatusOk;
    return 1;
  }
  if (last == "Ea\r\n" && StartsWith(r, "Ea") && fields >= 8) {
    ReadMeasureAllReply(r, true);
    SetStream(m_reply.hz, m_reply.zenith, m_reply.slopeDistance, true);
    return 1;
  }
  if (last == "A\r\n" && StartsWith(r, "A") && fields >= 5) {
    ReadIdentityReply(r);
    return 1;
  }
  // The answer to "C" switches the first two EDM modes to other command texts. Both are 10 bytes
  // long, counting CR and LF. The loop gives the same length to modes 2 to 5 over the text they
  // already hold, so a change to one of these texts must keep that length or set its own.
  if (last == "C\r\n" && StartsWith(r, "C,")) {
    std::snprintf(m_model.edmModes[0].command.text, sizeof m_model.edmModes[0].command.text, "/C 0\r\nXa\r\n");
    std::snprintf(m_model.edmModes[1].command.text, sizeof m_model.edmModes[1].command.text, "/C 0\r\nXc\r\n");
    for (int i = 0; i < 6; ++i) m_model.edmModes[i].command.length = 10;
    return 1;
  }
  if (last == "B\r\n" && StartsWith(r, "B") && fields >= 13) {
    ApplySettingsReply(r, "/B %d,%d,%d,0,0,0,0,%d,%d,%d,%d,0\r\n");
    return 1;
  }
  return 0;
}

// Prepare is not used here: the line has no keyword, so the values start at field 0 and are split
// at blanks. All three must read, otherwise nothing is stored.
int T2::ParseKzrBasicReply(const char* text) {
  const std::string& last = m_lastCommand;
  if (!(last.empty() || last[0] == kDc1)) return 0;
  std::string r = text ? text : "";
  while (!r.empty() && (r.back() == '\r' || r.back() == '\n')) r.pop_back();
  double d = 0, a = 0, b = 0;
  if (!t2fields::GetFieldDouble(r.c_str(), ' ', 0, d) || !t2fields::GetFieldDouble(r.c_str(), ' ', 1, a) ||
      !t2fields::GetFieldDouble(r.c_str(), ' ', 2, b))
    return 0;
  // The distance comes in thousandths of the job's unit: 12345 is 12.345 job units, which are then
  // turned into metres.
  m_reply.slopeDistance = m_host->JobToMetres(d * 0.001);
  m_reply.zenith = ddms2d(a * 0.0001);
  m_reply.hz = ddms2d(b * 0.0001);
  m_reply.status = kT2StatusOk;
  SetStream(m_reply.hz, m_reply.zenith, m_reply.slopeDistance, false);
  return 1;
}

// --- RTS/OTS -----------------------------------------------------------------------------------

int T2::ParseRtsReply(const char* text, int) {
  const std::string r = Prepare(text);
  const std::string& last = m_lastCommand;
  if (!r.empty() && r[0] == kAck) return 1;
  if (!r.empty() && r[0] == kNak) return 0;
  const int fields = t2fields::CountFields(r.c_str(), ',');
  double a = 0, b = 0;
  // With no command pending, a line of angles is a tracking reading. It carries no distance, so
  // the stream is given the one the record already holds.
  if (last.empty() && fields > 2) {
    if (!Dbl(r, 1, a) || !Dbl(r, 2, b)) return 0;
    m_reply.zenith = ddms2d(a * 0.0001);
    m_reply.hz = ddms2d(b * 0.0001);
    m_reply.status = kT2StatusOk;
    SetStream(m_reply.hz, m_reply.zenith, m_reply.slopeDistance, false);
    return 1;
  }
  if (last == "Ea\r\n" && StartsWith(r, "Ea") && fields >= 8) {
    ReadMeasureAllReply(r, false);
    // The verdict comes from the latest "Ee" reply, so a tilt reading has to precede the
    // measurement to affect it. It stays in force until another "Ee" reply replaces it.
    if (m_compensatorWarning) m_reply.status = kT2StatusUnusable;
    SetStream(m_reply.hz, m_reply.zenith, m_reply.slopeDistance, true);
    return 1;
  }
  if (last == "Ee\r\n" && StartsWith(r, "Ee") && fields >= 9) {
    ReadTiltReply(r, 1);
    // An unset tilt counts as 0, so one known axis is enough for the test. The two are combined as
    // a vector: 0.04 on each axis gives about 0.057 and sets the warning although neither alone
    // exceeds 0.05.
    const double x = m_reply.tiltX == kT2Unset ? 0 : m_reply.tiltX, y = m_reply.tiltY == kT2Unset ? 0 : m_reply.tiltY;
    m_compensatorWarning = std::sqrt(x * x + y * y) > 0.05;
    return 1;
  }
  if (last == "A\r\n" && StartsWith(r, "A") && fields >= 2) {
    std::string serial;
    t2fields::GetField(r.c_str(), ',', 1, serial);
    m_reply.infoSerial = InfoText(35518, L"Serial number: %ls", std::wstring(serial.begin(), serial.end()));
    return 1;
  }
  if (last == "Dq\r\n" && StartsWith(r, "Dq")) {
    // The flags do not share one polarity: 0 in the first removes EDM modes 3 to 8, while 1 in the
    // second or third removes the level or guide-light commands. Since missing fields read as 0, a
    // short reply loses those modes but keeps the level and the lights.
    if (IntOr0(r, 1) == 0)
      for (int i = 3; i <= 8; ++i) m_model.edmModes[i].command.length = 0;
    if (IntOr0(r, 2) == 1) {
      Remove(m_model.levelOn), Remove(m_model.levelOff);
      m_levelAvailable = 0;
    } else {
      m_levelAvailable = 1;
    }
    if (IntOr0(r, 3) == 1)
      Remove(m_model.guideLightOff), Remove(m_model.guideLight1), Remove(m_model.guideLight2),
          Remove(m_model.guideLight3);
    return 1;
  }
  if (last == "De\r\n" && StartsWith(r, "De")) {
    Dbl(r, 3, m_rtsValues[0]);
    Dbl(r, 4, m_rtsValues[1]);
    Dbl(r, 5, m_rtsValues[2]);
    return 1;
  }
  if (StartsWith(last, "/Dp ") && StartsWith(r, "Dp")) {
    // The item number echoed in the reply, not the one in the command, decides where the value
    // goes. Other items still answer the command but store nothing. Item 9 counts in tenths, so 23
    // is shown as 2.3.
    const int item = IntOr0(r, 1);
    double v = 0;
    Dbl(r, 2, v);
    if (item == 3) m_rtsIntSetting = static_cast<int>(v);
    if (item == 8) m_reply.infoBattery = t2texts::WithDouble(m_host->Text(35009), L"Battery: %g", v);
    if (item == 9) m_reply.infoVersion = t2texts::WithDouble(m_host->Text(35010), L"Version: %.1f", v * 0.1);
    return 1;
  }
  if (StartsWith(last, "/Dm ") && StartsWith(r, "Dm")) {
    const int item = IntOr0(r, 1);
    // Items 0, 1, 3 and 4 are packed into the four slots 0 to 3. Any other item gives -1 and is
    // not stored, which keeps the index within the array.
    const int slot = item == 0 ? 0 : item == 1 ? 1 : item == 3 ? 2 : item == 4 ? 3 : -1;
    if (slot >= 0) m_rtsLevels[slot] = IntOr0(r, 4);
    return 1;
  }
  return 0;
}

// --- GSI -----------------------------------------------------------------------------------------

// An angle word in a unit the decoder does not read answers the command: the wait ends at once
// and the failure names the unit, rather than timing out as if the instrument were silent.
bool T2::RefuseAngleUnit(char unit) {
  // True means refused. Callers ask this before decoding the angle, because a failed decode
  // returns 0 and would leave the command waiting. The unit is kept in the record so that
  // LastMeasureFailureText can name it.
  if (t2gsi::IsAngleUnit(unit)) return false;
  m_reply.status = kT2StatusAngleUnit;
  m_reply.angleUnit = unit;
  return true;
}

// Empty for any other error, so the caller needs its own text for those.
std::wstring T2::LastMeasureFailureText() const {
  if (m_lastMeasureError != kT2StatusAngleUnit) return std::wstring();
  return t2texts::WithText(m_host->Text(28456),
                           L"The instrument gives its angles in %ls, a unit this program does not read. Set the "
                           L"instrument's angle unit to gon, decimal degrees, degrees minutes seconds or mil.",
                           t2gsi::UnitName(Reply().angleUnit));
}

int T2::ParseGsiOnlineReply(const char* text) {
  // The command is reduced to its first line without CR and LF. The comparisons below therefore
  // use bare names, unlike those in the other parsers.
  std::string last = m_lastCommand;
  if (size_t p = last.find('\n'); p != std::string::npos) last.resize(p);
  if (size_t p = last.find('\r'); p != std::string::npos) last.resize(p);
  std::string r = text ? text : "";
  while (!r.empty() && (r.back() == '\r' || r.back() == '\n')) r.pop_back();
  while (!r.empty() && (r.front() == '\r' || r.front() == '\n')) r.erase(0, 1);

  if (!r.empty() && r[0] == '@' && r.size() > 2) {
    int n = 0;
    // The number starts after '@' and one more character: "@E139" gives 139. A line whose number
    // does not read is not treated as an error here and goes on to the checks below.
    if (t2fields::GetFieldInt(r.c_str() + 2, ',', 0, n)) {
      if (n != 127) {
        m_reply.status = n == 139 ? kT2StatusNoDistance : n == 158 ? kT2StatusUnusable : kT2StatusError;
        return 1;
      }
      // Error 127 is used to learn what the model lacks, so it still answers the command. A
      // refused "QUINDARO" only leaves a blank in connect.text[0] as a mark; a later refusal of
      // "GSI/EXTEND" needs that mark to remove the motor commands. The order of these two commands
      // therefore matters, while "CONF/151" decides alone.
      if (last == "QUINDARO") {
        m_model.connect.text[0] = ' ';
      } else if ((last == "GSI/EXTEND" && m_model.connect.text[0] == ' ') || last == "CONF/151") {
        Remove(m_model.search), Remove(m_model.turnTo), Remove(m_model.atrOn), Remove(m_model.atrOff);
        m_model.joystick = 0;
      } else if (last == "SET/80/0") {
        m_model.guideLightOff.text[0] = ' ';
      } else if (last == "SET/35/0" && m_model.guideLightOff.text[0] == ' ') {
        Remove(m_model.guideLightOff), Remove(m_model.guideLight1), Remove(m_model.guideLight2),
            Remove(m_model.guideLight3);
      } else if (last == "SET/36/0") {
        Remove(m_model.laserOn), Remove(m_model.laserOff);
      } else if (last == "SET/158/0") {
        Remove(m_model.atrOn), Remove(m_model.atrOff);
      } else if (last == "GET/I/WI13") {
        for (int i = 0; i <= 4; ++i) m_model.edmModes[i].command.length = 0;
      } else if (last == "GET/M/WI61") {
        Remove(m_model.readTilt);
      } else if (StartsWith(last, "POSIT/S/")) {
        m_reply.status = kT2StatusNotFound;
      } else if (StartsWith(last, "SET/160/0")) {
        // Remembered beyond this reply: while it is set, the angle and distance readings below get
        // an error status although their values are stored. It is cleared when "SET/160/0" is
        // accepted.
        m_measureRefused = true;
      }
      return 1;
    }
  }
  const std::string verb = last.substr(0, last.find('/'));
  if (verb == "CONF") {
    const int n = std::atoi(last.c_str() + 5);
    int echoed = -1;
    double v = 0;
    // The reply must repeat the requested number, so a late answer to another query is not taken
    // for this one. For 90 the value runs on a scale of nine, so "90/8" shows 89%; for 182 it is
    // in hundredths, so 315 shows as 3.15.
    if (t2fields::GetFieldInt(r.c_str(), '/', 0, echoed) && echoed == n) {
      if (t2fields::GetFieldDouble(r.c_str(), '/', 1, v)) {
        if (n == 90) m_reply.infoBattery = t2texts::WithDouble(m_host->Text(35527), L"Battery: %.0f%%", v * 100 / 9);
        if (n == 182) m_reply.infoVersion = t2texts::WithDouble(m_host->Text(35528), L"Version: %.2f", v * 0.01);
      }
      return 1;
    }
  } else if (verb == "SET") {
    if (StartsWith(last, "SET/160/0")) m_measureRefused = false;
    return 1;
  } else if (verb == "PUT") {
    return 1;
  } else if (verb == "POSIT") {
    m_reply.status = kT2StatusOk;
    return 1;
  } else if (verb == "GET") {
    std::string third;
    t2fields::GetField(last.c_str(), '/', 2, third);
    // The word index expected back is the number after the 'I' in the command: "GET/M/WI21"
    // expects 21. A reply with another index falls through to the end and returns 0.
    const size_t i = third.find('I');
    const int w = i == std::string::npos ? -1 : std::atoi(third.c_str() + i + 1);
    t2gsi::Word word;
    if (t2gsi::ReadWord(r, word) && word.index == w) {
      double v = 0;
      const int measured = m_measureRefused ? kT2StatusError : kT2StatusOk;
      switch (w) {
        case 12: {
          if (!t2gsi::Numeric(word)) return 0;
          // Leading zeros are padding. The last character is kept even if it is a zero, so
          // "00001234" gives "1234" and "00000000" gives "0".
          size_t z = 0;
          while (z + 1 < word.data.size() && word.data[z] == '0') ++z;
          const std::string serial = word.data.substr(z);
          m_reply.infoSerial = InfoText(35518, L"Serial number: %ls", std::wstring(serial.begin(), serial.end()));
          return 1;
        }
        case 13: {
          size_t z = 0;
          while (z + 1 < word.data.size() && word.data[z] == '0') ++z;
          const std::string type = word.data.substr(z);
          m_reply.infoModel = m_host->Text(35517);
          if (m_reply.infoModel.empty()) m_reply.infoModel = L"Model: ";
          m_reply.infoModel += std::wstring(type.begin(), type.end());
          // The options are read from what follows the seventh character of the type,
          // case-sensitively. Without an 'R' EDM modes 3 and 4 go; without a 'u' or 'p' search,
          // ATR and joystick go. A type of seven characters or fewer has an empty tail and loses
          // all of these.
          const std::string tail = type.size() > 7 ? type.substr(7) : std::string();
          if (tail.find('R') == std::string::npos)
            m_model.edmModes[3].command.length = m_model.edmModes[4].command.length = 0;
          if (tail.find("au") == std::string::npos && tail.find('u') == std::string::npos &&
              tail.find('p') == std::string::npos) {
            Remove(m_model.search), Remove(m_model.atrOn), Remove(m_model.atrOff);
            m_model.joystick = 0;
          }
          return 1;
        }
        case 21:
          if (RefuseAngleUnit(word.unit)) return 1;
          if (!t2gsi::Angle(word, v)) return 0;
          // No status is set yet, because the direction is complete only with the zenith. The
          // horizontal angle has to be read first: the zenith case tests for it before it sets the
          // status and updates the stream.
          m_reply.hz = v;
          return 1;
        case 22:
          if (RefuseAngleUnit(word.unit)) return 1;
          if (!t2gsi::Angle(word, v)) return 0;
          m_reply.zenith = v;
          if (m_reply.hz != kT2Unset) {
            m_reply.status = measured;
            if (m_trackMutex && WaitForSingleObject(m_trackMutex, 500) == WAIT_OBJECT_0) {
              m_reply.streamHz = m_reply.hz;
              m_reply.streamZenith = m_reply.zenith;
              ReleaseMutex(m_trackMutex);
            }
          }
          return 1;
        case 31:
          if (!t2gsi::Distance(word, v)) return 0;
          m_reply.slopeDistance = v;
          m_reply.status = measured;
          if (m_trackMutex && WaitForSingleObject(m_trackMutex, 500) == WAIT_OBJECT_0) {
            m_reply.streamDistance = v;
            ReleaseMutex(m_trackMutex);
          }
          return 1;
        case 61:
        case 62:
          if (RefuseAngleUnit(word.unit)) return 1;
          if (!t2gsi::Angle(word, v)) return 0;
          // The sign stands apart from the digits in the word and is applied here, since tilts can
          // lie on either side of zero.
          if (word.sign == '-') v = -v;
          (w == 61 ? m_reply.tiltX : m_reply.tiltY) = v;
          m_reply.status = kT2StatusOk;
          return 1;
        default: return 1;
      }
    }
  }
  // The null and clear commands are answered with "?": other bytes are no instrument's answer.
  if (last == "a" || last == "c") return r == "?" ? 1 : 0;
  // For these two commands any line that was not handled as an error counts as the answer.
  return last == "QUINDARO" || last == "GSI/EXTEND" ? 1 : 0;
}

int T2::ParseGsi8Reply(const char* text) {
  std::string r = text ? text : "";
  while (!r.empty() && (r.back() == '\r' || r.back() == '\n')) r.pop_back();
  while (!r.empty() && (r.front() == '\r' || r.front() == '\n')) r.erase(0, 1);
  const std::string& last = m_lastCommand;
  if (!r.empty() && r[0] == '?') return 0;
  if (StartsWith(r, "@E158")) {
    m_reply.status = kT2StatusUnusable;
    return 1;
  }
  // The instrument does not know "u", so the model's distance command becomes "B" and later
  // measurements use that. This is why "B" is accepted beside "u" further down. The reply ends the
  // wait but stores no reading.
  if (StartsWith(r, "@E127") && last == "u\r\n") {
    std::snprintf(m_model.measureDistance.text, sizeof m_model.measureDistance.text, "B\r\n");
    m_model.measureDistance.length = 3;
    return 1;
  }
  // The words are gathered in locals and copied to the record only after the whole line has been
  // checked, so a refused line does not leave half a reading behind.
  double hz = kT2Unset, zenith = kT2Unset, distance = kT2Unset;
  char unreadUnit = 0;
  // The line's first word sets the width of all its words (a GSI-16 line marks only that one).
  const int digits = t2gsi::BlockDigits(r);
  size_t at = 0;
  while (at < r.size()) {
    size_t end = r.find(' ', at);
    if (end == std::string::npos) end = r.size();
    const std::string text = r.substr(at, end - at);
    at = end + 1;
    if (text.empty()) continue;
    t2gsi::Word w;
    if (!t2gsi::ReadWord(text, digits, w)) {
      // A measurement word that does not read refuses the line; a missing distance would be
      // taken for an angle-only answer.
      const size_t o = text[0] == '*' ? 1 : 0;
      if (text.compare(o, 2, "21") == 0 || text.compare(o, 2, "22") == 0 || text.compare(o, 2, "31") == 0) return 0;
      continue;
    }
    double v = 0;
    if ((w.index == 21 || w.index == 22) && !t2gsi::IsAngleUnit(w.unit)) unreadUnit = w.unit;
    if (w.index == 21 && t2gsi::Angle(w, v)) hz = v;
    if (w.index == 22 && t2gsi::Angle(w, v)) zenith = v;
    if (w.index == 31) {
      if (!t2gsi::Distance(w, v)) return 0;
      distance = v;
    }
  }
  const bool measuring = last == "p\r\n" || last == "u\r\n" || last == "B\r\n";
  // This must come before the test for missing angles: an unread unit leaves its angle unset, and
  // that test would return 0 and keep the command waiting instead of reporting the unit.
  if (measuring && unreadUnit != 0 && RefuseAngleUnit(unreadUnit)) return 1;
  if (hz == kT2Unset || zenith == kT2Unset) return 0;
  if (last == "p\r\n") {
    m_reply.hz = hz;
    m_reply.zenith = zenith;
    m_reply.status = kT2StatusOk;
    return 1;
  }
  if (last == "u\r\n" || last == "B\r\n") {
    // The distance may still be unset here, when the line held no word 31. The answer is then
    // angles only and still counts as good.
    m_reply.slopeDistance = distance;
    m_reply.hz = hz;
    m_reply.zenith = zenith;
    m_reply.status = kT2StatusOk;
    SetStream(hz, zenith, distance, false);
    return 1;
  }
  return 0;
}

// --- laser distance meters, Elta R Series ---------------------------------------------------------

void T2::SetDistoWindow(int registered) { m_distoWindow = registered ? 1 : 0; }

// Returns a copy, because the receive thread can change the record as soon as the lock is
// released.
DistoReading T2::GetDistoReading() const {
  std::lock_guard<std::mutex> guard(m_distoLock);
  return m_disto;
}

// Called only after m_distoLock has been released, so a receiver that fetches the reading at once
// through GetDistoReading does not block on it. Without a registered window the device gets no
// confirmation and nothing is posted, though the reading itself is already stored.
void T2::AnnounceDisto(int kind, bool confirm) {
  if (!m_distoWindow) return;
  if (confirm && m_ports[0].IsOpen()) m_ports[0].Write("cfm\r\n", 5);
  m_host->PostDistoReading(kind);
}

int T2::ParseDistoReply(const char* text) {
  std::string r = text ? text : "";
  while (!r.empty() && (r.back() == '\r' || r.back() == '\n')) r.pop_back();
  if (!r.empty() && r[0] == '?') {
    std::lock_guard<std::mutex> guard(m_distoLock);
    m_disto.device = L"Disto";
    return 1;
  }
  // The fixed positions read below reach index 14, so a shorter line cannot be a record. Readings
  // return 0 because the device sends them by itself; only the "?" answer ends a command.
  if (r.size() < 15) return 0;
  auto digits = [&](size_t from, size_t count, double& out) {
    out = 0;
    for (size_t i = from; i < from + count; ++i) {
      if (!std::isdigit(static_cast<unsigned char>(r[i]))) return false;
      out = out * 10 + (r[i] - '0');
    }
    return true;
  };
  if (r.compare(0, 2, "31") == 0) {
    double value = 0;
    // All eight digits are checked here, which is why the cases that split them again can ignore
    // the result of digits.
    if (!digits(7, 8, value) || !std::isdigit(static_cast<unsigned char>(r[5]))) return 0;
    double feet = -1, metres = -1, a = 0, b = 0, c = 0;
    // The character at position 5 selects unit and resolution. For '3', "00012316" is 123 and
    // 16/32 inches, about 10.29 ft; for '9', "00120616" is 12 ft 6 and 16/32 inches, about 12.54
    // ft. Digits without a case are read as thousandths of a metre. feet starts negative so that
    // the line after the switch can tell which unit was filled.
    switch (r[5]) {
      case '1': feet = value * 0.01; break;
      case '2': feet = value / 120.0; break;
      case '3':
        digits(7, 6, a), digits(13, 2, b);
        feet = (a + b / 32.0) / 12.0;
        break;
      case '5': metres = value * 0.01; break;
      case '6': metres = value * 0.0001; break;
      case '7': feet = value * 0.0001; break;
      case '8': metres = value * 0.00001; break;
      case '9':
        digits(7, 4, a), digits(11, 2, b), digits(13, 2, c);
        feet = a + (b + c / 32.0) / 12.0;
        break;
      default: metres = value * 0.001; break;
    }
    if (feet >= 0) metres = feet * 0.3048;
    {
      std::lock_guard<std::mutex> guard(m_distoLock);
      m_disto.distance = m_host->MetresToJob(metres);
    }
    AnnounceDisto(0, true);
    return 0;
  }
  if (r.compare(0, 2, "50") == 0) {
    double value = 0;
    if (!digits(7, 8, value)) return 0;
    // Pairs of received key value and own code. The codes run in steps of 45 degrees from 0: value
    // 6 gives code 3 and direction 90. A value not listed changes nothing and is not announced.
    static const int kKeys[][2] = {{2, 1}, {8, 2}, {6, 3}, {15, 4}, {1, 5}, {10, 6}, {3, 7}, {4, 8}};
    for (const auto& k : kKeys) {
      if (static_cast<int>(value) != k[0]) continue;
      {
        std::lock_guard<std::mutex> guard(m_distoLock);
        m_disto.code = k[1];
        m_disto.direction = (k[1] - 1) * 45.0;
      }
      AnnounceDisto(1, true);
    }
  }
  return 0;
}

int T2::ParseImpulseReply(const char* text) {
  std::string r = text ? text : "";
  while (!r.empty() && (r.back() == '\r' || r.back() == '\n')) r.pop_back();
  // The '*' that ends the data becomes a separator too, so the last data field does not run into
  // what follows it.
  for (char& c : r)
    if (c == '*') c = ',';
  const std::string init(m_model.init.command.text);
  const bool record = StartsWith(r, "$PLTIT,HV,");
  // While the start command is pending, any line that is not a measurement record is taken as its
  // answer. A record arriving in that time is still handled as a measurement. Without a start
  // command in the model this branch is not entered.
  if (!init.empty() && m_lastCommand.compare(0, 12, init, 0, 12) == 0 && !record) {
    std::lock_guard<std::mutex> guard(m_distoLock);
    m_disto.device = L"Impulse";
    return 1;
  }
  if (!record) return 0;
  double d = 0;
  std::string unit;
  if (!t2fields::GetFieldDouble(r.c_str(), ',', 2, d)) return 0;
  t2fields::GetField(r.c_str(), ',', 3, unit);
  {
    std::lock_guard<std::mutex> guard(m_distoLock);
    m_disto.distance = m_host->MetresToJob(unit == "F" ? d * 0.3048 : d);
  }
  AnnounceDisto(0, false);
  return 0;
}

int T2::ParseEltaReply(const char* text) {
  std::string r = text ? text : "";
  while (!r.empty() && (r.back() == '\r' || r.back() == '\n')) r.pop_back();
  const std::string& last = m_lastCommand;
  const bool fms = StartsWith(last, "FMS"), fmw = StartsWith(last, "FMW");
  // Outside the two measuring commands only identity and motion answers are expected. "K00a" and
  // "K00A" differ in case alone: the first gives the serial number, the second the firmware text.
  if (!fms && !fmw) {
    std::string field;
    if (StartsWith(r, "!K00a") && StartsWith(last, "?K00a")) {
      int serial = 0;
      t2fields::GetFieldInt(r.c_str(), '|', 1, serial);
      m_reply.infoSerial = InfoText(35518, L"Serial number: %ls", std::to_wstring(serial));
      return 1;
    }
    if (StartsWith(r, "!K00A") && StartsWith(last, "?K00A")) {
      t2fields::GetField(r.c_str(), '|', 1, field);
      const size_t b = field.find_first_not_of(' '), e = field.find_last_not_of(' ');
      field = b == std::string::npos ? std::string() : field.substr(b, e - b + 1);
      m_reply.infoVersion = InfoText(34905, L"Firmware: %ls", std::wstring(field.begin(), field.end()));
      return 1;
    }
    return !r.empty() && r[0] == 'Q' && (StartsWith(last, "!KHz") || StartsWith(last, "!KA ")) ? 1 : 0;
  }
  for (char& c : r)
    if (c == '|') c = ' ';
  std::string sd, hz, v1, distUnit, angleUnit = "DMS";
  size_t at = 0;
  std::vector<std::string> tokens;
  while (at < r.size()) {
    const size_t b = r.find_first_not_of(' ', at);
    if (b == std::string::npos) break;
    const size_t e = r.find(' ', b);
    tokens.push_back(r.substr(b, e == std::string::npos ? std::string::npos : e - b));
    at = e == std::string::npos ? r.size() : e;
  }
  // Values are kept as text until the whole line has been read, because the unit may follow the
  // value it belongs to. Taking a value with ++i also keeps it from being looked at as a label.
  // Without an angle unit DMS is assumed.
  for (size_t i = 0; i < tokens.size(); ++i) {
    const std::string& t = tokens[i];
    const bool hasNext = i + 1 < tokens.size();
    if (t == "SD" && hasNext) sd = tokens[++i];
    else if (t == "Hz" && hasNext) hz = tokens[++i];
    else if (t == "V1" && hasNext) v1 = tokens[++i];
    else if (t == "m" || t == "ft") distUnit = t;
    else if (t == "DMS" || t == "deg" || t == "grd" || t == "mil") angleUnit = t;
  }
  auto number = [](const std::string& s, double& out) {
    return !s.empty() && t2fields::GetFieldDouble(s.c_str(), ' ', 0, out) == 1;
  };
  auto angle = [&](const std::string& s, double& out) {
    double v = 0;
    if (!number(s, v)) return false;
    if (angleUnit == "deg") out = v;
    else if (angleUnit == "grd") out = v * 0.9;
    else if (angleUnit == "mil") out = v * 360.0 / 6400.0;
    else {
      // D.MMSS as text: the integer part, then minutes and seconds from the last four digits.
      const size_t dot = s.find('.');
      const std::string frac = dot == std::string::npos ? std::string() : s.substr(dot + 1);
      // Minutes and seconds are cut from the text, not computed from the number, which avoids
      // rounding trouble: "90.1530" gives 90 + 15/60 + 30/3600, about 90.258. Fewer than four
      // decimals cannot hold both and are refused.
      if (frac.size() < 4) return false;
      const double minutes = std::atof(frac.substr(frac.size() - 4, 2).c_str());
      const double seconds = std::atof(frac.substr(frac.size() - 2).c_str());
      out = std::floor(std::fabs(v)) + minutes / 60.0 + seconds / 3600.0;
    }
    return true;
  };
  double d = kT2Unset, h = kT2Unset, z = kT2Unset;
  // A distance without a unit is taken to be in the job's unit.
  if (number(sd, d)) d = distUnit == "ft" ? d * 0.3048 : distUnit == "m" ? d : m_host->JobToMetres(d);
  else d = kT2Unset;
  if (!angle(hz, h)) h = kT2Unset;
  if (!angle(v1, z)) z = kT2Unset;
  // "FMW" needs only the two angles, "FMS" the distance as well. The record is written after this
  // test, so an incomplete line leaves it untouched; with "FMW" its slopeDistance is not changed
  // and the stream gets the one already there.
  const bool ok = h != kT2Unset && z != kT2Unset && (fmw || d != kT2Unset);
  if (!ok) return 0;
  m_reply.hz = h;
  m_reply.zenith = z;
  if (fms) m_reply.slopeDistance = d;
  m_reply.status = kT2StatusOk;
  SetStream(h, z, m_reply.slopeDistance, false);
  return 1;
}
