// Reply parser of the New and Old Series: commands framed as SOH "CT" STX text ETX check EOT
// CR LF, replies beginning "TC" and ending in a check character. Runs on the receive thread
// under m_lock (DispatchReply takes it).
#include <cstdio>
#include <cstring>
#include <string>

#include "app/totalstation/T2.h"
#include "app/totalstation/T2Fields.h"
#include "app/totalstation/T2Texts.h"

namespace {

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The text between STX and ETX of a framed command; the command itself when it is not framed.
std::string Inner(const std::string& command) {
  // Unframed commands such as "DISTANCE" come back unchanged, so the parser can compare both kinds
  // in the same way.
  if (command.size() < 4 || command[0] != 0x01 || command.compare(1, 2, "CT") != 0 || command[3] != 0x02)
    return command;
  const size_t etx = command.find('\x03', 4);
  return command.substr(4, etx == std::string::npos ? std::string::npos : etx - 4);
}

// A command framed with its check character: the sum of "CT", STX, the text and ETX modulo 64,
// plus 32 (a printable byte).
std::string Framed(const char* text) {
  // The literal is split because 'C' is a hex digit and would otherwise become part of the "\x01"
  // escape.
  std::string s =
      "\x01"
      "CT\x02";
  s += text;
  s += '\x03';
  // The sum starts at index 1 to leave SOH out. For "?BAT" it is 67 + 84 + 2 + 278 + 3 = 434; 434
  // % 64 is 50, and 50 + 32 = 82 gives 'R'. The result lies between 32 and 95, so it cannot be
  // mistaken for a control character.
  unsigned sum = 0;
  for (size_t i = 1; i < s.size(); ++i) sum += static_cast<unsigned char>(s[i]);
  s += static_cast<char>(sum % 64 + 32);
  s += "\x04\r\n";
  return s;
}

void SetCommand(T2Command& c, const std::string& text) {
  // Several framed commands may be joined in one slot. Text beyond the buffer is cut and the
  // length follows what was stored.
  std::snprintf(c.text, sizeof c.text, "%s", text.c_str());
  c.length = static_cast<int32_t>(std::strlen(c.text));
}

int FieldCount(const std::string& r) { return r.empty() ? 0 : t2fields::CountFields(r.c_str(), ' '); }

// The name and value of a blank-separated field ("HA:1234567" or "HA#1234567").
bool NameValue(const std::string& r, int n, char sep, std::string& name, std::string& value) {
  std::string f;
  if (!t2fields::GetField(r.c_str(), ' ', n, f)) return false;
  return t2fields::GetField(f.c_str(), sep, 0, name) && t2fields::GetField(f.c_str(), sep, 1, value);
}

}  // namespace

std::string T2::SeriesFramedCommand(const char* text) { return Framed(text); }

// Returns 1 when the reply answers the last command, 0 when it does not fit or cannot be read.
// Comparisons use the text inside the frame, so the frame's check character plays no part in them.
int T2::ParseSeriesReply(const char* text) {
  std::string r = text ? text : "";
  while (!r.empty() && (r.back() == '\r' || r.back() == '\n')) r.pop_back();
  if (r.empty()) return 0;
  // The check character is taken off before any comparison. Its value matters only for the target
  // commands below, which need '='.
  const char cut = r.back();
  r.pop_back();
  const std::string last = Inner(m_lastCommand);
  // One separator serves the whole reply: ':' if it occurs anywhere, '#' otherwise.
  const char sep = r.find(':') != std::string::npos ? ':' : '#';

  if (r == "TC") {
    if (last == "\x06" || last == "$MSR" || last == "$TRK" || StartsWith(last, "!HAN") || last == "!TGTP" ||
        last == "$DNX")
      return 1;
    // An accepted target command rewrites EDM modes 0 to 3. Each command in a mode is framed
    // separately and then joined, so one slot sends a sequence with a check character for every
    // part.
    if ((last == "!TGTN" || last == "!TGTR") && cut == '=') {
      const char* const kModes[4][4] = {{"!TGTP", "$DNX", "$MSR", nullptr},
                                        {"!TGTP", "$DNX", "$TRK", nullptr},
                                        {"!TGTR", "!TGTN", "$DNX", "$MSR"},
                                        {"!TGTR", "!TGTN", "$DNX", "$TRK"}};
      for (int i = 0; i < 4; ++i) {
        std::string joined;
        for (const char* c : kModes[i])
          if (c) joined += Framed(c);
        SetCommand(m_model.edmModes[i].command, joined);
      }
      return 1;
    }
    return 0;
  }
  if (StartsWith(r, "TCCND") && last == "?CND") {
    std::string first, second;
    t2fields::GetField(r.c_str(), ':', 0, first);
    if (first != "TCCND" || !t2fields::GetField(r.c_str(), ':', 1, second) || second.size() < 10) return 0;
    char c = second[9];
    // The unit letter is at index 9, or one place later when a digit from 0 to 5 stands there. A
    // missing letter becomes 0 and selects unit 3.
    if (c >= '0' && c <= '5') c = second.size() > 10 ? second[10] : 0;
    m_seriesUnit = c == 'F' ? 1 : (c == 'I' || c == 'N') ? 2 : 3;
    return 1;
  }
  if ((last == "?HAN" || last == "?VAN") && FieldCount(r) == 2) {
    std::string name, value;
    if (!NameValue(r, 1, sep, name, value) || name != (last == "?HAN" ? "HA" : "VA")) return 0;
    double d = 0, m = 0, t = 0;
    if (!t2fields::DigitsAt(value, 0, 4, d) || !t2fields::DigitsAt(value, 4, 2, m) ||
        !t2fields::DigitsAt(value, 6, 3, t))
      return 0;
    // Four digits of degrees, two of minutes and three of tenths of a second: "009015304" gives 90
    // + 15/60 + 304/36000 = 90.25844.
    const double a = d + m / 60.0 + t / 36000.0;
    // The horizontal angle leaves the status alone and the zenith sets it to OK, so ?VAN has to
    // come after ?HAN for the status to stand for the pair.
    if (last == "?HAN") {
      m_reply.hz = a;
    } else {
      m_reply.zenith = a;
      m_reply.status = kT2StatusOk;
    }
    return 1;
  }
  if (m_lastCommand == "DISTANCE" && FieldCount(r) == 4) {
    std::string name, value;
    if (!NameValue(r, 1, sep, name, value) || name != "SD") return 0;
    double v = 0;
    if (!t2fields::DigitsAt(value, 0, value.size(), v) || value.empty()) return 0;
    // The unit read by ?CND picks the scale. A value of 100000 is 30.48006 m in US survey feet
    // (1), 30.48 m in international feet (2) and 10 m in unit 3. Any other unit takes the value as
    // thousandths of the job unit.
    switch (m_seriesUnit) {
      case 1: v *= 0.0003048006096012192; break;
      case 2: v *= 0.0003048; break;
      case 3: v *= 0.0001; break;
      default: v = m_host->JobToMetres(v * 0.001); break;
    }
    m_reply.slopeDistance = v;
    // The stream gets the angles held from the last ?HAN and ?VAN, so those must be read before
    // the distance to belong to it.
    SetStream(m_reply.hz, m_reply.zenith, v, false);
    m_reply.status = kT2StatusOk;
    return 1;
  }
  if (StartsWith(r, "TCBAT") && last == "?BAT") {
    std::string first;
    int v = 0;
    t2fields::GetField(r.c_str(), ':', 0, first);
    if (first != "TCBAT" || !t2fields::GetFieldInt(r.c_str(), ':', 1, v)) return 0;
    // Each step of the battery value stands for 20 percent: 3 shows as 60%.
    m_reply.infoBattery = t2texts::WithDouble(m_host->Text(35527), L"Battery: %.0f%%", v * 20.0);
    return 1;
  }
  if (StartsWith(r, "TCSER") && last == "?SER") {
    std::string first;
    int v = 0;
    t2fields::GetField(r.c_str(), ':', 0, first);
    if (first != "TCSER" || !t2fields::GetFieldInt(r.c_str(), ':', 1, v)) return 0;
    // The number passes through an int, so leading zeros are not shown.
    m_reply.infoSerial = InfoText(35518, L"Serial number: %ls", std::to_wstring(v));
    return 1;
  }
  return 0;
}
