// Reply parsers of the instruments whose commands end in a checksum and ETX (the Non-Robotic
// and 300R, the NTS) and of All Models. Each runs on the receive thread under m_lock
// (DispatchReply takes it), fills the reply record and answers 1 when the reply answers the
// pending command.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/totalstation/T2.h"
#include "app/totalstation/T2Fields.h"
#include "platform/system/Sync.h"

namespace {

constexpr double kFoot = 0.3048;

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Degrees, minutes and seconds (or tenths of seconds when secondsDigits is 3) at fixed places.
bool Sexagesimal(const std::string& s, size_t degreesAt, size_t secondsDigits, double& out) {
  // All three parts must parse before out is written. With two seconds digits 0903036 gives 90 +
  // 30/60 + 36/3600 = 90.51; with three, 155 means 15.5 seconds.
  double d = 0, m = 0, sec = 0;
  if (!t2fields::DigitsAt(s, degreesAt, 3, d) || !t2fields::DigitsAt(s, degreesAt + 3, 2, m) ||
      !t2fields::DigitsAt(s, degreesAt + 5, secondsDigits, sec))
    return false;
  if (secondsDigits == 3) sec *= 0.1;
  out = d + m / 60.0 + sec / 3600.0;
  return true;
}

// Vertical angle at v, the horizontal sign at v + 7 (+1 with tenths) and the horizontal angle
// after it; '-' before a horizontal angle h (not 0) means 360 - h.
bool AnglePair(const std::string& s, size_t v, size_t secondsDigits, double& zenith, double& hz) {
  // The vertical angle takes 3 + 2 + secondsDigits places: with v = 1 and two digits the sign is
  // at 8, with three at 9.
  const size_t sign = v + 5 + secondsDigits;
  if (sign >= s.size() || (s[sign] != '+' && s[sign] != '-')) return false;
  if (!Sexagesimal(s, v, secondsDigits, zenith) || !Sexagesimal(s, sign + 1, secondsDigits, hz)) return false;
  // Minus 10.5 becomes 349.5, while 0 stays 0 instead of turning into 360.
  if (s[sign] == '-' && hz != 0) hz = 360.0 - hz;
  return true;
}

// The length of a command text, as the model's slots keep it.
void SetText(T2Command& c, const char* text) {
  // The length is taken from the stored copy, so it stays right even if snprintf had to cut the
  // text.
  std::snprintf(c.text, sizeof c.text, "%s", text);
  c.length = static_cast<int>(std::strlen(c.text));
}

}  // namespace

// --- Non-Robotic, 300R, NTS ------------------------------------------------------------------

int T2::ParseNonRoboticReply(const char* text) { return ParseEtxRecord(text, false); }

int T2::ParseNtsReply(const char* text) { return ParseEtxRecord(text, true); }

// Strips the framing, then matches the record with m_lastCommand: first bare acknowledgements,
// then measurements, then data without a command. Answering 0 leaves the pending command
// unanswered.
int T2::ParseEtxRecord(const char* text, bool nts) {
  std::string r = text ? text : "";
  while (!r.empty() && (r.back() == '\r' || r.back() == '\n' || r.back() == 0x03)) r.pop_back();
  while (!r.empty() && (r.front() == 0x06 || r.front() == '\r' || r.front() == '\n')) r.erase(0, 1);
  // Kept with its terminators, so the comparisons below include ETX, and for the NTS also CR and
  // LF.
  const std::string& last = m_lastCommand;
  // Split in two because a hex escape takes in all hex digits after it; joined, the 006 would
  // become part of \x06. Five bytes go out, without the closing null.
  static const char kAck[] =
      "\x06"
      "006\x03";
  auto acknowledge = [&] {
    if (!nts && m_ports[0].IsOpen()) m_ports[0].Write(kAck, 5);
  };

  if (r == "006") {
    if (nts) return last == "Z10091\x03\r\n" || last == "Z34093\x03\r\n" || last == "Z32091\x03\r\n" ? 1 : 0;
    if (last == "<060\x03" || last == "(040\x03" || last == "?063\x03" || last == "Z10091\x03" ||
        last == "Z12089\x03" || last == "ZB0040\x03" || last == "ZA0043\x03" || StartsWith(last, "J"))
      return 1;
    if (StartsWith(last, "TMP")) {
      m_model.turnTo.length = -1;
      m_model.turnToWait = 30;
      return 1;
    }
    // The lengths are set again from the kept texts. The branch below tests the length of mode 2,
    // so this acknowledgement changes the command it builds.
    if (last == "ZB1041\x03") {
      for (int i = 2; i <= 3; ++i)
        m_model.edmModes[i].command.length = static_cast<int>(std::strlen(m_model.edmModes[i].command.text));
      return 1;
    }
    if (last == "Z34093\x03" || last == "Z32091\x03") {
      const int entry = last == "Z34093\x03" ? 0 : 1;
      // When mode 2 has a command, the stored text is two commands in a row, such as ZB0040 ETX
      // Z34093 ETX; otherwise it is the acknowledged one alone.
      const std::string command =
          (m_model.edmModes[2].command.length > 0 ? std::string("ZB0040\x03") : std::string()) + last;
      SetText(m_model.edmModes[entry].command, command.c_str());
      return 1;
    }
    if (last == "ZA1042\x03") {
      m_model.guideLightOff.length = static_cast<int>(std::strlen(m_model.guideLightOff.text));
      m_model.guideLight3.length = static_cast<int>(std::strlen(m_model.guideLight3.text));
      return 1;
    }
  }

  const bool measuring = nts ? last == "C067\x03\r\n" : last == "C067\x03";
  if (measuring && !r.empty()) {
    double zenith = 0, hz = 0, d = 0;
    bool accepted = false;
    if (r[0] == '<' || r[0] == '\'') {
      // Both angles are parsed into locals first, so a damaged record leaves m_reply untouched and
      // is not acknowledged.
      if (!AnglePair(r, 1, r[0] == '<' ? 2 : 3, zenith, hz)) return 0;
      m_reply.zenith = zenith;
      m_reply.hz = hz;
      accepted = true;
    } else if ((r[0] == '(' && !nts) || r[0] == '?') {
      const bool fine = r[0] == '(';
      const size_t unitAt = fine ? 11 : 10;
      if (!t2fields::DigitsAt(r, 1, fine ? 10 : 9, d) || unitAt >= r.size() || (r[unitAt] != 'f' && r[unitAt] != 'm'))
        return 0;
      // Ten digits count in 0.0001 and nine in 0.001: ?000012345m is 12.345 m. Feet are converted,
      // so the reply record holds metres.
      d *= fine ? 0.0001 : 0.001;
      if (r[unitAt] == 'f') d *= kFoot;
      // Where the measurement must include angles, a distance without readable ones is refused
      // before anything is stored.
      if (nts || m_model.measureAll.length != 0) {
        if (!AnglePair(r, 11, 2, zenith, hz)) return 0;
        m_reply.zenith = zenith;
        m_reply.hz = hz;
      }
      m_reply.slopeDistance = d;
      accepted = true;
    }
    if (accepted) {
      acknowledge();
      m_reply.status = kT2StatusOk;
      return 1;
    }
  }
  if (!nts && last.empty() && !r.empty() && (r[0] == '?' || r[0] == '<')) {
    // Acknowledged, yet the answer is 0 because no command was waiting for it.
    acknowledge();  // data the instrument sent by itself
    return 0;
  }
  if (!nts && StartsWith(r, "TMS") && StartsWith(last, "TFA")) {
    acknowledge();
    return 1;
  }
  return 0;
}

// --- All Models -----------------------------------------------------------------------------

int T2::ParseAllModelsReply(const char* text) {
  const std::string& last = m_lastCommand;
  // Only commands beginning with a (distance) or e (angles) are answered here.
  if (!(StartsWith(last, "a") || StartsWith(last, "e"))) return 0;
  std::string r = text ? text : "";
  if (r.size() > 1998) return 0;
  while (!r.empty() && (r.back() == '\r' || r.back() == '\n')) r.pop_back();
  // Only the first of each letter becomes a separator, so a reply starting with HHD turns into one
  // starting with ,HD and the later test for HD can match.
  for (const char c : {'H', 'V', 'S'})
    if (size_t p = r.find(c); p != std::string::npos) r[p] = ',';
  for (char& c : r)
    if (c == ' ') c = ',';
  const int fields = t2fields::CountFields(r.c_str(), ',');
  // Wants exactly three parts between dots: 123.30.36 gives 123 + 0.5 + 0.01 = 123.51.
  auto dms = [&](int n, double& out) {
    std::string f;
    t2fields::GetField(r.c_str(), ',', n, f);
    if (t2fields::CountFields(f.c_str(), '.') != 3) return false;
    double d = 0, m = 0, s = 0;
    if (t2fields::GetFieldDouble(f.c_str(), '.', 0, d) != 1 || t2fields::GetFieldDouble(f.c_str(), '.', 1, m) != 1 ||
        t2fields::GetFieldDouble(f.c_str(), '.', 2, s) != 1)
      return false;
    out = d + m / 60.0 + s / 3600.0;
    return true;
  };
  if (last[0] == 'e') {
    if (fields != 5) {
      // A wrong field count still answers the command, with a status that marks the reply as
      // unusable; unreadable angles in a complete reply answer 0 instead.
      m_reply.status = kT2StatusUnusable;
      return 1;
    }
    std::string f;
    t2fields::GetField(r.c_str(), ',', 1, f);
    double hz = 0, zenith = 0;
    if (f != "HD" || !dms(2, hz) || !dms(4, zenith)) return 0;
    m_reply.hz = hz;
    m_reply.zenith = zenith;
    m_reply.status = kT2StatusOk;
    return 1;
  }
  if (fields != 7) return 0;
  double d = 0;
  if (t2fields::GetFieldDouble(r.c_str(), ',', 6, d) != 1) return 0;
  std::string unit;
  t2fields::GetField(r.c_str(), ',', 5, unit);
  // LF marks feet: 100 becomes 30.48 m. Any other unit is taken as it stands.
  if (unit == "LF") d *= kFoot;
  m_reply.slopeDistance = d;
  m_reply.status = kT2StatusOk;
  // This reply brings only a distance; the angles passed on are those already in the reply record.
  SetStream(m_reply.hz, m_reply.zenith, m_reply.slopeDistance, false);
  return 1;
}
