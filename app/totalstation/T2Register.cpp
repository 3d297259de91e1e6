// Reply parsers of the register-protocol instruments: the trigger and servo series, the 5600
// and the 5600 Robot. Each runs on the receive thread under m_lock (DispatchReply takes it),
// fills the reply record and answers 1 when the reply answers the pending command.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/totalstation/T2.h"
#include "app/totalstation/T2Fields.h"
#include "app/totalstation/T2Texts.h"
#include "platform/system/Sync.h"
#include "tools/calc/AngleText.h"

namespace {

constexpr char kEot = 0x04;
constexpr char kEtx = 0x03;

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The value after '=' of a register field "n=value"; false when it is missing or unreadable.
bool RegisterValue(const std::string& field, double& out) {
  const size_t eq = field.find('=');
  if (eq == std::string::npos) return false;
  // The text after '=' may run on into further registers, so only its first comma field is read:
  // "7=12.5,8=3" gives 12.5. A value of nothing but blanks counts as missing.
  std::string value = field.substr(eq + 1);
  while (!value.empty() && value.back() == ' ') value.pop_back();
  if (value.empty()) return false;
  return t2fields::GetFieldDouble(value.c_str(), ',', 0, out) == 1;
}

// The register number before '=' of a field; -1 when there is none.
int RegisterNumber(const std::string& field) {
  const size_t eq = field.find('=');
  if (eq == std::string::npos || eq == 0) return -1;
  char* end = nullptr;
  const std::string n = field.substr(0, eq);
  const long v = std::strtol(n.c_str(), &end, 10);
  // The whole text before '=' has to be a number, so "7x" is refused. An overflowing number
  // saturates in strtol and then fails the upper limit.
  if (end == n.c_str() || *end != '\0' || v < 0 || v > 1000000) return -1;
  return static_cast<int>(v);
}

// Text of the last command without its line end (CR, LF, EOT).
std::string Bare(const std::string& command) {
  std::string s = command;
  while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == kEot)) s.pop_back();
  return s;
}

}  // namespace

// --- trigger and servo series ------------------------------------------------------------------

int T2::ParseTriggerSeriesReply(const char* text, int length) {
  std::string r(text ? text : "", text && length > 0 ? static_cast<size_t>(length) : 0);
  // Anything from the first NUL on is dropped, so the search for the EOT below sees just the text
  // before it.
  if (size_t z = r.find('\0'); z != std::string::npos) r.resize(z);
  // An instrument whose lines reach us one by one (a terminator at each line end) answers a
  // read with its registers and then the EOT: once a register answered the read, the lines up
  // to that EOT are the answer's tail and answer no command sent meanwhile.
  const bool answerEnds = r.find(kEot) != std::string::npos;
  // While a tail is owed, each reply is swallowed unread and answers 0. The one that carries the
  // EOT clears the flag, and parsing resumes with the reply after it.
  if (m_triggerTailOwed) {
    if (answerEnds) m_triggerTailOwed = false;
    return 0;
  }
  const int result = ParseTriggerSeriesLines(std::move(r));
  // Only register reads can owe a tail. An acknowledged write or trigger command sets nothing,
  // otherwise the reply to the next command would be swallowed.
  if (result == 1 && !answerEnds && StartsWith(m_lastCommand, "RG")) m_triggerTailOwed = true;
  return result;
}

// Works on a private copy of the reply and relies on the caller for the tail rule. Single-register
// reads return at once, while a bare "RG" gathers registers 7, 8 and 9 from one reply, or from
// several, since the values stay in m_reply between calls.
int T2::ParseTriggerSeriesLines(std::string r) {
  const std::string& last = m_lastCommand;
  int result = 0;
  const bool ackable = StartsWith(last, "WG,21") || StartsWith(last, "WG,27") || StartsWith(last, "WG,26") ||
                       StartsWith(last, "WS=P") || StartsWith(last, "TG");
  // Tested before the next step strips the terminator, because an acknowledgement may consist of
  // nothing but that one character.
  if (ackable && !r.empty() && (r[0] == kEot || r[0] == '>')) result = 1;
  if (!r.empty() && (r.back() == kEot || r[0] == '>')) r.pop_back();
  // Line ends become field separators, so a reply of several lines reads as one list: "7=90.3000",
  // CR, LF, "8=85.1000" turns into "7=90.3000 ,8=85.1000". The blank left by the CR is trimmed in
  // RegisterValue.
  for (char& c : r) {
    if (c == '\r') c = ' ';
    else if (c == '\n') c = ',';
  }
  // A single register: the text up to the first comma or blank, "n=value".
  auto single = [&](double& out) {
    const std::string head = r.substr(0, r.find_first_of(", "));
    return t2fields::CountFields(head.c_str(), '=') == 2 && RegisterValue(head, out);
  };
  double v = 0;
  if (StartsWith(last, "RG,7") && StartsWith(r, "7=")) {
    if (!single(v)) return result;
    m_reply.hz = ddms2d(v);
    // The angle is stored without touching the status; the zenith and distance reads are the ones
    // that set it.
    return 1;
  }
  if (StartsWith(last, "RG,8") && StartsWith(r, "8=")) {
    if (!single(v)) return result;
    m_reply.zenith = ddms2d(v);
    m_reply.status = kT2StatusOk;
    return 1;
  }
  if (StartsWith(last, "RG,9") && StartsWith(r, "9=")) {
    if (!single(v)) return result;
    m_reply.slopeDistance = m_host->JobToMetres(v);
    // The stream gets the angles already in the record, so registers 7 and 8 must have been read
    // beforehand for the three values to belong together.
    SetStream(m_reply.hz, m_reply.zenith, m_reply.slopeDistance, false);
    m_reply.status = kT2StatusOk;
    return 1;
  }
  // A bare "RG", with or without a line end, asks for no particular register. With a comma after
  // it the command names one, and the branches above deal with it.
  if (StartsWith(last, "RG") && (last.size() == 2 || last[2] != ',') && t2fields::CountFields(r.c_str(), ',') >= 1) {
    bool faulty = false;
    const int n = t2fields::CountFields(r.c_str(), ',');
    for (int i = 0; i < n; ++i) {
      std::string field;
      t2fields::GetField(r.c_str(), ',', i, field);
      while (!field.empty() && field.front() == ' ') field.erase(0, 1);
      const int reg = RegisterNumber(field);
      // Fields without a usable register number come back as -1 and are passed over here too, so
      // foreign text in the list does not count as a fault.
      if (reg != 7 && reg != 8 && reg != 9) continue;
      if (!RegisterValue(field, v)) {
        // The flag stays set for the rest of the reply. In "7=x,8=85.1000" the zenith is still
        // stored, but it no longer answers the command.
        faulty = true;
        continue;
      }
      if (reg == 7) m_reply.hz = ddms2d(v);
      if (reg == 8) {
        m_reply.zenith = ddms2d(v);
        // A status of kT2StatusNoDistance keeps the angles from answering, so the command stays
        // pending until register 9 arrives. Otherwise the zenith is answer enough, and the loop
        // still goes on to pick up a distance from the same reply.
        if (!faulty && m_reply.status != kT2StatusNoDistance) {
          m_reply.status = kT2StatusOk;
          result = 1;
        }
      }
      if (reg == 9) {
        m_reply.slopeDistance = m_host->JobToMetres(v);
        // A distance line without angles (the tail of an earlier answer, cut at its line
        // ends) answers nothing.
        if (!faulty && m_reply.hz != kT2Unset && m_reply.zenith != kT2Unset) {
          SetStream(m_reply.hz, m_reply.zenith, m_reply.slopeDistance, false);
          m_reply.status = kT2StatusOk;
          result = 1;
        }
      }
    }
  }
  return result;
}

// --- 5600 ----------------------------------------------------------------------------------------

int T2::Parse5600Reply(const char* text) {
  std::string r = text ? text : "";
  while (!r.empty() && (r.back() == '\r' || r.back() == '\n')) r.pop_back();
  const std::string& last = m_lastCommand;
  int result = 0;
  double v = 0;
  // Exactly one '=' is allowed in the whole reply, so here a reply with several registers is
  // refused, not cut at the first comma.
  auto single = [&](double& out) { return t2fields::CountFields(r.c_str(), '=') == 2 && RegisterValue(r, out); };
  if (StartsWith(last, "TG") && StartsWith(r, ">")) result = 1;
  if (StartsWith(last, "RG,7") && StartsWith(r, "7=") && single(v)) {
    m_reply.hz = ddms2d(v);
    result = 1;
  }
  if (StartsWith(last, "RG,8") && StartsWith(r, "8=") && single(v)) {
    m_reply.zenith = ddms2d(v);
    m_reply.status = kT2StatusOk;
    result = 1;
  }
  // Register 9 is accepted for any "RG" command, not just "RG,9", since a bare read may be
  // answered by the distance alone.
  if (StartsWith(last, "RG") && StartsWith(r, "9=") && single(v)) {
    m_reply.slopeDistance = m_host->JobToMetres(v);
    SetStream(m_reply.hz, m_reply.zenith, m_reply.slopeDistance, false);
    m_reply.status = kT2StatusOk;
    result = 1;
  }
  if ((StartsWith(last, "WG,27") || StartsWith(last, "WG,26") || StartsWith(last, "WS=P") ||
       StartsWith(last, "WG,21")) &&
      StartsWith(r, ">"))
    result = 1;
  return result;
}

// --- 5600 Robot ----------------------------------------------------------------------------------

int T2::Parse5600RobotReply(const char* text) {
  std::string r = text ? text : "";
  while (!r.empty() && (r.back() == '\r' || r.back() == '\n' || r.back() == kEot)) r.pop_back();
  // The line end has to go because the stream branch compares whole commands, such as "Angle" or
  // "RD,8", for equality.
  const std::string last = Bare(m_lastCommand);
  const int radio = m_profile.radioConnection;

  // With radio connection 1 the reply must contain '>' somewhere; with 2 any reply will do, even
  // an empty one.
  if (StartsWith(last, "?") && ((radio == 1 && r.find('>') != std::string::npos) || radio == 2)) return 1;

  // Stream records, read as (key, value) pairs.
  if ((last.empty() || last == "Angle" || last == "Distance" || last == "RD,8" || last == "WA,157=3") &&
      (StartsWith(r, "A,") || StartsWith(r, "D,"))) {
    std::string copy = r;
    // Turning '=' into a comma puts keys at odd positions and values behind them:
    // "A,165=100,166=110" becomes "0,165,100,166,110".
    for (char& c : copy) {
      if (c == '=') c = ',';
      else if (c == 'A' || c == 'D') c = '0';
    }
    const int n = t2fields::CountFields(copy.c_str(), ',');
    if (n < 3) return 0;
    // The whole record is read before it answers, so that an answer never carries a value the
    // record replaces further on.
    int answer = 0;
    // The bound lets i reach the last field, so a key without a value is met and the record
    // answers 0. Values read before that point stay in m_reply.
    for (int i = 1; i + 1 <= n; i += 2) {
      int key = 0;
      double value = 0;
      if (!t2fields::GetFieldInt(copy.c_str(), ',', i, key)) return 0;
      if (i + 1 >= n || t2fields::GetFieldDouble(copy.c_str(), ',', i + 1, value) != 1) return 0;
      switch (key) {
        case 8:
          // The zenith tested is the one held so far, already scaled by 0.9; a zenith further on
          // in this record comes too late for it.
          m_prismLocked = static_cast<int>(value) == 1 &&
                                  (m_lockRequested == 1 || (m_reply.zenith != kT2Unset && m_reply.zenith > 180))
                              ? 1
                              : 0;
          if (last == "RD,8") answer = 1;
          break;
        case 9:
          // Stored as received, without the JobToMetres conversion the other two parsers apply.
          m_reply.slopeDistance = value;
          if (last == "Distance") {
            m_reply.status = kT2StatusOk;
            answer = 1;
          }
          // Streams only while no command is pending. The lock flag may come from key 8 earlier in
          // this same record.
          if (last.empty() && m_trackingOn == 1 && m_prismLocked == 1)
            SetStream(m_reply.hz, m_reply.zenith, m_reply.slopeDistance, false);
          break;
        case 139: m_reply.tiltX = value * 0.9; break;
        case 140: m_reply.tiltY = value * 0.9; break;
        case 165:
          // The factor takes a full circle of 400 to 360. For "A,165=100,166=110" under "Angle",
          // hz becomes 90 and sets the answer, then the loop goes on and zenith becomes 99 before
          // the function returns.
          m_reply.hz = value * 0.9;
          if (last == "Angle") {
            m_reply.status = kT2StatusOk;
            answer = 1;
          }
          break;
        case 166: m_reply.zenith = value * 0.9; break;
        default: break;
      }
    }
    return answer;
  }

  if (StartsWith(last, "AT") && (r == "0.6" || r == "1.6")) return 1;

  std::string verb, second;
  t2fields::GetField(last.c_str(), ',', 0, verb);
  // The register the command addresses: 20 for "WG,20=1", 7 for "RG,7", and -1 for a bare "RG".
  int q = -1;
  if (t2fields::GetField(last.c_str(), ',', 1, second)) {
    const size_t eq = second.find('=');
    const std::string n = second.substr(0, eq);
    char* end = nullptr;
    const long v = std::strtol(n.c_str(), &end, 10);
    if (end != n.c_str() && *end == '\0' && v >= 0 && v < 100000) q = static_cast<int>(v);
  }
  auto is = [](double v, double w) { return std::fabs(v - w) < 1e-9; };

  if (verb == "PV" || verb == "WX" || verb == "WG" || verb == "WA") {
    double v = 0;
    // The reply code is the number before '=', or the whole reply when there is none. Text
    // trailing the number is tolerated.
    const std::string number = r.substr(0, r.find('='));
    char* end = nullptr;
    v = std::strtod(number.c_str(), &end);
    if (number.empty() || end == number.c_str() || !std::isfinite(v)) return 0;
    // Which codes count depends on the register written. Returning 1 means the reply belongs to
    // the command, not that the command succeeded; registers 13 and 20 put the outcome in
    // m_reply.status. A code not listed leaves the command pending.
    switch (q) {
      case 0:
      case 3:
      case 4:
      case 7:
      case 8:
      case 16: return is(v, 240) || is(v, 240.8) ? 1 : 0;
      case 17: return is(v, 240) ? 1 : 0;
      case 15: return is(v, 158240) || is(v, 159240) || is(v, 240) || is(v, 240.8) ? 1 : 0;
      case 13:
        if (is(v, 158240) || is(v, 158.1224)) {
          m_reply.status = kT2StatusNotFound;
          return 1;
        }
        if (is(v, 159240) || is(v, 159.1224)) {
          m_reply.status = kT2StatusOk;
          return 1;
        }
        return 0;
      case 20:
        if (is(v, 233240) || is(v, 233.1524)) {
          m_reply.status = kT2StatusUnusable;
          // Remembered beyond this command: a later read of register 8 takes its status from
          // m_levelAck.
          m_levelAck = 0;
          return 1;
        }
        if (is(v, 240) || is(v, 240.8)) {
          m_levelAck = 1;
          m_reply.status = kT2StatusOk;
          return 1;
        }
        return 0;
      case 51:
      case 52:
      case 67: return is(v, 240) || is(v, 0.6) ? 1 : 0;
      case 102: return is(v, 240) || is(v, 0) || is(v, 0.6) ? 1 : 0;
      case 127: return is(v, 240) || is(v, 0) ? 1 : 0;
      case 157: return is(v, 40) || is(v, 0.15) ? 1 : 0;
      default: return 0;
    }
  }
  if (verb != "RG") return 0;

  std::string reply = r;
  if (q != -1) {
    // Two characters replace two, and the leading zeros vanish in the decimal conversion:
    // "G,7=100" becomes "007=100", register 7. A reply for another register than the one asked for
    // is refused.
    if (StartsWith(reply, "G,")) reply.replace(0, 2, "00");
    if (RegisterNumber(reply.substr(0, reply.find(','))) != q) return 0;
  }
  // A bare "RG" is handled as a distance read, and its reply skips the register check above.
  const int reg = q == -1 ? 9 : q;
  // Field 1 is the value after the register's '='.
  std::string fields = reply;
  for (char& c : fields)
    if (c == '=') c = ',';
  double v = 0;
  const bool have = t2fields::GetFieldDouble(fields.c_str(), ',', 1, v) == 1;
  auto quoted = [&]() {
    std::string f;
    t2fields::GetField(fields.c_str(), ',', 1, f);
    std::string out;
    for (char c : f)
      if (c != '"') out += c;
    return std::wstring(out.begin(), out.end());
  };
  switch (reg) {
    case 7:
    case 102:
      if (!have) return 0;
      m_reply.hz = v * 0.9;
      return 1;
    case 8:
      if (!have) return 0;
      m_reply.zenith = v * 0.9;
      // The zenith is stored either way; the status depends on the last result from register 20 or
      // register 32.
      m_reply.status = m_levelAck == 1 ? kT2StatusOk : kT2StatusUnusable;
      return 1;
    case 9: {
      double d = 0;
      bool got = false;
      if (q != -1) got = have, d = v;
      else if (!reply.empty() && reply[0] != kEtx) got = t2fields::GetFieldDouble(fields.c_str(), ',', 3, d) == 1;
      // A distance of zero counts as no measurement, so the command stays pending and the record
      // keeps its earlier distance.
      if (!got || d == 0) return 0;
      m_reply.slopeDistance = d;
      if (m_trackingOn == 1) SetStream(m_reply.hz, m_reply.zenith, m_reply.slopeDistance, false);
      m_reply.status = kT2StatusOk;
      return 1;
    }
    case 13:
      if (!have) return 0;
      m_reply.infoBattery = t2texts::WithDouble(m_host->Text(35525), L"Battery: %.0f%%", v * 20);
      return 1;
    case 32: {
      if (!have) return 0;
      const int s = static_cast<int>(v);
      // For example, 5 gives lock 1 with m_levelAck 1, and 13 gives the same lock with m_levelAck
      // 0. Likewise 4 and 12 both give lock 2, and other values give 0.
      m_prismLocked = s == 5 || s == 13 ? 1 : s == 4 || s == 12 ? 2 : 0;
      m_levelAck = s > 7 ? 0 : 1;
      return 1;
    }
    case 55: {
      // Read as text, so there is no test for a number, and quotes are kept, unlike in the model
      // and firmware texts.
      std::string f;
      t2fields::GetField(fields.c_str(), ',', 1, f);
      m_reply.infoSerial = InfoText(35518, L"Serial number: %ls", std::wstring(f.begin(), f.end()));
      return 1;
    }
    case 127:
      if (!have) return 0;
      // Only the distance is stored; status and stream stay as they were, unlike for register 9.
      m_reply.slopeDistance = v;
      return 1;
    case 157:
      m_reply.infoModel = m_host->Text(35517);
      // The English label stands in when the host has no text for the id.
      if (m_reply.infoModel.empty()) m_reply.infoModel = L"Model: ";
      m_reply.infoModel += quoted();
      return 1;
    case 201:
      m_reply.infoVersion = m_host->Text(35534);
      if (m_reply.infoVersion.empty()) m_reply.infoVersion = L"Firmware: ";
      m_reply.infoVersion += quoted();
      return 1;
    default: return 0;
  }
}
