// The radio modems: the state record, the query and programming sequences of each radio family
// and the parser of their replies (parse mode 1).
#include "app/gnss/G2Radio.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/gnss/G2Base.h"
#include "app/shell/SurveyUtility.h"
#include "platform/deviceport/GPSSerial.h"
#include "platform/system/Threads.h"

// The whole channel table is copied whatever channelCount says, since the count can be the marker
// -1 during a query. reserved2 is not copied and keeps the target's value.
void G2RadioInfo::CopyFrom(const G2RadioInfo& s) {
  // memcpy must not be given overlapping memory, which a copy onto itself would do.
  if (&s == this) return;
  model = s.model;
  channelCount = s.channelCount;
  currentChannel = s.currentChannel;
  for (int i = 0; i < kChannels; ++i) channels[i] = s.channels[i];
  frequency = s.frequency;
  minPower = s.minPower;
  maxPower = s.maxPower;
  power = s.power;
  protocolCount = s.protocolCount;
  std::memcpy(protocols, s.protocols, sizeof protocols);
  protocol = s.protocol;
  modulation = s.modulation;
  scrambling = s.scrambling;
  settingA = s.settingA;
  settingB = s.settingB;
  reserved1 = s.reserved1;
  spacing = s.spacing;
}

// Appends one channel and returns false once the table is full. A negative count, which
// QueryLinkRadio uses as a marker, is taken as an empty table.
bool G2RadioInfo::AddChannel(const CString& label, double value) {
  if (channelCount < 0) channelCount = 0;
  if (channelCount >= kChannels) return false;
  channels[channelCount].label = label;
  channels[channelCount].value = value;
  ++channelCount;
  return true;
}

// Old channel entries stay in the array; a channelCount of 0 is what makes them invalid, so
// readers must go by the count.
void ResetRadioInfo(G2RadioInfo& r) {
  r.model = 1;
  r.channelCount = 0;
  r.currentChannel = 0;
  r.frequency = 0;
  r.minPower = 0;
  r.maxPower = 0;
  r.protocol = 0;
  r.protocolCount = 0;
  r.modulation = 0;
  r.spacing = 0;
}

namespace {

// The format must hold exactly one conversion for a double. Text beyond 63 characters is cut.
std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// The same for an int; a %f format here would be undefined behaviour.
std::string FormatInt(const char* format, int value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// isspace also counts CR and LF, so a reply of "500\r\n" reaches ParseNumber as "500".
double Number(const std::string& text) {
  size_t b = 0, e = text.size();
  while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
  return CSurveyUtility::ParseNumber(CSurveyUtility::AnsiToCString(text.substr(b, e - b).c_str()));
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The fields of a line split at any of the separators, blanks around them trimmed.
std::vector<std::string> Split(const std::string& line, const char* separators) {
  // Starting with one empty field means the result is never empty, so callers may read fields[0]
  // without a check.
  std::vector<std::string> fields(1);
  for (char c : line) {
    if (std::strchr(separators, c)) fields.emplace_back();
    else fields.back().push_back(c);
  }
  for (auto& f : fields) {
    while (!f.empty() && std::isspace(static_cast<unsigned char>(f.back()))) f.pop_back();
    size_t b = 0;
    while (b < f.size() && std::isspace(static_cast<unsigned char>(f[b]))) ++b;
    f.erase(0, b);
  }
  return fields;
}

// The pass-through log's text: between the first ',' after the ';' and the last '*', escaped
// bytes and doubled backslashes removed. Empty when the message is no such log.
bool PassThroughText(const std::string& message, std::string& out) {
  if (message.find("#PASS") == std::string::npos) return false;
  const size_t semi = message.find(';');
  if (semi == std::string::npos) return false;
  const std::string body = message.substr(semi + 1);
  const size_t comma = body.find(','), star = body.rfind('*');
  // The search for '*' runs from the end, so a '*' within the text itself does not cut it short.
  if (comma == std::string::npos || star == std::string::npos || star <= comma) return false;
  const std::string raw = body.substr(comma + 1, star - comma - 1);
  out.clear();
  // An escape such as \x0d is dropped, not decoded: the raw text OK\x0d\x0a comes out as "OK". A
  // backslash that starts neither form is kept.
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\\' && i + 3 < raw.size() + 0 && raw[i + 1] == 'x' &&
        std::isxdigit(static_cast<unsigned char>(raw[i + 2])) &&
        std::isxdigit(static_cast<unsigned char>(raw[i + 3]))) {
      i += 3;
      continue;
    }
    if (raw[i] == '\\' && i + 1 < raw.size() && raw[i + 1] == '\\') {
      ++i;
      continue;
    }
    out.push_back(raw[i]);
  }
  return true;
}

}  // namespace

// Returns 0 when the command was accepted, which is what callers compare with. The length is
// passed explicitly because the frames of RadioBinary can contain zero bytes.
int G2Base::RadioSend(const std::string& text, int timeout) {
  return SendCommand(text.data(), static_cast<int>(text.size()), timeout, 1, 1000);
}

// Sends 0x01, the code, the values and a check byte that brings the sum of code, values and check
// to 0xFF modulo 256. Code 0x03 with value 5 sums to 0x08, so the check byte is 0xF7. The leading
// 0x01 is not summed. One byte is sent per value, so values must lie in 0 to 255.
int G2Base::RadioBinary(int code, const int* values, int count) {
  std::string c(1, '\x01');
  int sum = code;
  c.push_back(static_cast<char>(code));
  for (int i = 0; i < count; ++i) {
    c.push_back(static_cast<char>(values[i]));
    sum += values[i];
  }
  c.push_back(static_cast<char>((0xFF - sum) & 0xFF));
  return RadioSend(c, -1);
}

// Tries up to eight times to get the escape accepted, and returns 1 on the first success. Model
// 4096 takes four plus signs and is sent "datamode" after each failed try, before the next escape.
int G2Base::RadioEscape(int model) {
  for (int i = 0; i < 8; ++i) {
    if (RadioSend(model == 4096 ? "++++" : "+++", 1) == 0) return 1;
    if (model == 4096) RadioSend("\r\ndatamode\r\n", 1);
  }
  return 0;
}

namespace {

// Saves the port's framing, terminator and watch and the parse state, and restores them (and
// hands m_Radio to the caller) on every path.
class RadioFrame {
 public:
  // Also switches the inactivity report off for the whole exchange; the destructor sets it again
  // from the watch values passed in.
  RadioFrame(G2Base& base, CGPSSerial* port, int watchOn, int watchSeconds, G2RadioInfo* out)
      : m_base(base), m_port(port), m_watchOn(watchOn), m_watchSeconds(watchSeconds), m_out(out) {
    if (m_port) {
      m_readMode = m_port->GetReadMode();
      m_port->GetTerminator(m_terminator);
      m_port->SetInactivityReport(0, watchSeconds);
    }
  }
  // Runs after the return value is settled, on failures too, so the caller's record then holds
  // whatever had been read by that point. Parse mode 0 ends the use of the radio reply parser.
  ~RadioFrame() {
    m_base.m_RadioModelInUse = 1;
    m_base.m_ParseMode = 0;
    if (m_out) m_out->CopyFrom(m_base.m_Radio);
    if (m_port) {
      m_port->SetTerminator(m_terminator);
      m_port->SetReadMode(m_readMode);
      m_port->SetInactivityReport(m_watchOn, m_watchSeconds);
    }
  }
  RadioFrame(const RadioFrame&) = delete;
  RadioFrame& operator=(const RadioFrame&) = delete;

 private:
  G2Base& m_base;
  CGPSSerial* m_port;
  int m_watchOn, m_watchSeconds;
  G2RadioInfo* m_out;
  int m_readMode = 1;
  char m_terminator[8] = {};
};

// The framing mode of a radio exchange, with no terminator.
void RawFraming(CGPSSerial* port, int mode) {
  if (!port) return;
  port->SetReadMode(mode);
  port->SetTerminator("");
}

// Model 32 gets the command in quotes after the prefix and ended by CR LF: prefix "P " and SL&F?
// give P "SL&F?". Model 8 gets the bare text with no line end. A null prefix counts as empty.
std::string SlCommand(int model, const char* prefix, const std::string& text) {
  if (model == 32) return std::string(prefix ? prefix : "") + "\"" + text + "\"\r\n";
  return text;
}

}  // namespace

// Fills m_Radio from the radio and returns 1 on success. The sends return only a status: the
// values are stored by ParseRadioText as the replies arrive, so each read of m_Radio below has to
// follow the send that fills it.
int G2Base::QueryRadio(int model, const char* prefix, G2RadioInfo* info) {
  RadioFrame frame(*this, m_Port, m_watchOn, m_watchSeconds, info);
  ResetRadioInfo(m_Radio);
  // Both must be set before the first send, because the parser chooses the reply format by them.
  m_RadioModelInUse = model;
  m_ParseMode = 1;
  switch (model) {
    case 2: {
      RawFraming(m_Port, 2);
      m_Radio.reserved2 = 0;
      PortPause(m_radioSettleMs);
      // The result is ignored; whether the radio listens is decided by the 0x08 message that
      // follows.
      RadioSend("+++", 2);
      if (RadioBinary(0x08, nullptr, 0) != 0) return 0;
      bool ok = true;
      // The call stands to the left of && so that it is made even after an earlier failure. The
      // replies fill the current channel, scrambling, settingA and settingB.
      for (int code : {0x04, 0x0C, 0x2A, 0x59}) ok = RadioBinary(code, nullptr, 0) == 0 && ok;
      const int original = m_Radio.currentChannel;
      m_Radio.channelCount = 0;
      // Finds the channels by selecting them in turn until one is refused: a refusal of 4 leaves
      // the labels 0 to 3. This moves the radio off its own channel, hence the saved original.
      for (int i = 0; i < 16; ++i) {
        if (RadioBinary(0x03, &i, 1) != 0) break;
        m_Radio.AddChannel(CSurveyUtility::AnsiToCString(FormatInt("%d", i).c_str()), 0);
      }
      // Puts the radio back on the channel it had before the probing.
      const int c = original & 0xFF;
      ok = RadioBinary(0x03, &c, 1) == 0 && ok;
      m_Radio.currentChannel = original;
      const int zero = 0;
      ok = RadioBinary(0x1D, &zero, 1) == 0 && ok;
      return ok ? 1 : 0;
    }
    case 8:
    case 32: {
      if (model == 8) RawFraming(m_Port, 1);
      const bool frequency = RadioSend(SlCommand(model, prefix, "SL&F?"), -1) == 0;
      const bool power = RadioSend(SlCommand(model, prefix, "SL@P?"), -1) == 0;
      // Checked after both queries, so the second is sent even if the first fails.
      if (!frequency || !power) return 0;
      const int kept = m_Radio.power;
      // The limits are found by trial: if 10 mW is accepted the minimum is 10, otherwise 1000. The
      // maximum is tried the same way with 10000.
      m_Radio.minPower = RadioSend(SlCommand(model, prefix, "SL@P=10"), -1) == 0 ? 10 : 1000;
      m_Radio.maxPower = RadioSend(SlCommand(model, prefix, "SL@P=10000"), -1) == 0 ? 10000 : 1000;
      m_Radio.power = kept;
      return 1;
    }
    case 2048:
    case 8192:
    case 4096: return QueryLinkRadio(model);
    case 0x10000:
    case 0x20000: {
      unsigned char reply[kCommandSize];
      int n = 0;
      if (!SendDevicePacket(66, nullptr, 0, reply, &n)) return 0;
      m_RadioModelInUse = model;
      const unsigned char* p = reply + 4;
      // The length is tested before the payload bytes are read, and together with the first byte
      // it tells the two reply layouts apart.
      if (n == 8 && (p[0] == 0 || p[0] == 2 || p[0] == 7)) {
        m_Radio.protocol = p[1];
        m_Radio.currentChannel = p[2];
        m_Radio.channelCount = 0;
        for (int i = 0; i < 16; ++i) m_Radio.AddChannel(CSurveyUtility::AnsiToCString(FormatInt("%d", i).c_str()), 0);
        return 1;
      }
      if (n == 11 && p[0] == 32) {
        m_Radio.protocol = p[1];
        // Four bytes, highest first, in whole MHz: 0, 0, 1, 194 give 450, stored as 450000000 Hz.
        // ConfigureRadio packs them the same way.
        const uint32_t mhz = (uint32_t(p[2]) << 24) | (uint32_t(p[3]) << 16) | (uint32_t(p[4]) << 8) | p[5];
        m_Radio.frequency = double(mhz) * 1000000.0;
        return 1;
      }
      return 0;
    }
    default: return 0;
  }
}

// Reads power, frequency, channels and the remaining settings, and returns 1 when at least one
// channel was found. Power and channel are changed on the radio while probing, so both are saved
// first and sent back afterwards.
int G2Base::QueryLinkRadio(int model) {
  if (!RadioEscape(model)) {
    RadioSend("datamode\r\n", 0);
    return 0;
  }
  RadioSend("state temp\r\n", 1);
  int kept = 0;
  if (RadioSend("link pwrw\r\n", -1) == 0) {
    kept = m_Radio.power;
    if (model == 4096) {
      // Sets a power, then reads back what the radio really took: if 30 is asked and 100 reported,
      // the limit is 100. If either command fails, the asked value stands.
      auto probe = [&](int value) {
        return RadioSend(FormatInt("link pwrw %d\r\n", value), -1) == 0 && RadioSend("link pwrw\r\n", -1) == 0
                   ? m_Radio.power
                   : value;
      };
      m_Radio.minPower = probe(30);
      m_Radio.maxPower = probe(35000);
    } else {
      m_Radio.minPower = 30;
      // The first accepted value wins, so the values run upwards here and downwards for the
      // maximum. If none is accepted, the default set just before remains.
      for (int v : {30, 100, 320, 2000})
        if (RadioSend(FormatInt("link pwrw %d\r\n", v), -1) == 0) {
          m_Radio.minPower = v;
          break;
        }
      m_Radio.maxPower = 1000;
      for (int v : {35000, 15000, 2000, 1000})
        if (RadioSend(FormatInt("link pwrw %d\r\n", v), -1) == 0) {
          m_Radio.maxPower = v;
          break;
        }
    }
    // The read-backs above overwrote m_Radio.power through the parser. This mends the record; the
    // radio itself gets the value near the end.
    m_Radio.power = kept;
  }
  // A count of -1 tells the "state freq" branch of ParseLinkRadio to store the reply as the
  // radio's own frequency instead of a table entry.
  m_Radio.channelCount = -1;
  RadioSend("state freq\r\n", -1);
  m_Radio.channelCount = 0;
  if (RadioSend("link chan\r\n", -1) == 0) {
    // Taken now because currentChannel is later replaced by a position in the table.
    const int number = m_Radio.currentChannel;
    m_Radio.channelCount = 0;
    if (model == 4096) {
      RadioSend("link map\r\n", -1);
    } else if (RadioSend("map\r\n", -1) != 0) {
      // Stepped one channel at a time until the radio refuses one or the table is full.
      m_Radio.channelCount = 0;
      // The order matters: the "state chan" reply writes the label into the free slot, and the
      // "state freq" reply writes the value and then raises the count. That count also ends the
      // loop once the table is full.
      for (int n = 1; n <= 9601 && m_Radio.channelCount < G2RadioInfo::kChannels; ++n) {
        if (RadioSend(FormatInt("link chan %d\r\n", n), -1) != 0) break;
        RadioSend("state chan\r\n", -1);
        RadioSend("state freq\r\n", -1);
      }
    }
    int match = -1;
    for (int i = 0; i < m_Radio.channelCount; ++i) {
      // With a channel number of 1 or more the labels are compared, otherwise the frequencies.
      // Model 4096 keeps the last hit, the others the first.
      const bool hit = number >= 1 ? std::lround(CSurveyUtility::ParseNumber(m_Radio.channels[i].label)) == number
                                   : m_Radio.channels[i].value == m_Radio.frequency;
      if (hit && (match < 0 || model == 4096)) match = i;
    }
    // From here on currentChannel is an index into channels, or -1 if nothing matched.
    m_Radio.currentChannel = match;
    // Must come after the matching, which still needs the radio's own numbers in the labels.
    // ConfigureLinkRadio takes an index for this model, and the new labels equal it.
    if (model == 4096) {
      for (int i = 0; i < m_Radio.channelCount; ++i)
        m_Radio.channels[i].label = CSurveyUtility::AnsiToCString(FormatInt("%d", i).c_str());
    } else if (match >= 0) {
      // Stepping through the channels may have left the radio on another one.
      RadioSend(FormatInt("link chan %d\r\n", number), -1);
    }
  }
  const int found = m_Radio.channelCount > 0 ? 1 : 0;
  // Their results are ignored: a setting the radio does not report does not fail the query.
  for (const char* c : {"link /?\r\n", "link prot\r\n", "link mod\r\n", "link scram\r\n"}) RadioSend(c, -1);
  if (model != 4096) RadioSend("link space\r\n", -1);
  RadioSend(FormatInt("link pwrw %d\r\n", kept), -1);
  RadioSend("datamode\r\n", 0);
  return found;
}

// Programs the radio and returns 1 only if every required step succeeded. The record in info is
// input and output: it is copied into m_Radio here and written back by the frame on return.
int G2Base::ConfigureRadio(int model, const char* prefix, int linkKind, int channel, int protocol, int powerMw,
                           G2RadioInfo* info) {
  RadioFrame frame(*this, m_Port, m_watchOn, m_watchSeconds, info);
  // The "SL" radios and the hopping modem take everything from the arguments: they need no record.
  if (info) m_Radio.CopyFrom(*info);
  else if (model != 256 && model != 8 && model != 32) return 0;
  m_RadioModelInUse = model;
  m_ParseMode = 1;
  switch (model) {
    case 2: {
      RawFraming(m_Port, 2);
      // Rejected before anything is sent, so a bad channel leaves the radio untouched.
      if (channel < 0 || channel > 15) return 0;
      m_Radio.reserved2 = 0;
      PortPause(m_radioSettleMs);
      RadioSend("+++", 2);
      // Cut to one byte each, as RadioBinary needs.
      const int p = protocol & 0xFF, s = m_Radio.scrambling & 0xFF, a = m_Radio.settingA & 0xFF,
                b = m_Radio.settingB & 0xFF, zero = 0;
      bool ok = RadioBinary(0x07, &p, 1) == 0;
      PortPause(m_radioSettleMs);
      RadioSend("+++", 2);
      // As in the query, a refused step does not stop the later ones; it only makes the result 0.
      ok = RadioBinary(0x03, &channel, 1) == 0 && ok;
      ok = RadioBinary(0x0B, &s, 1) == 0 && ok;
      ok = RadioBinary(0x29, &a, 1) == 0 && ok;
      ok = RadioBinary(0x58, &b, 1) == 0 && ok;
      ok = RadioBinary(0x1E, nullptr, 0) == 0 && ok;
      ok = RadioBinary(0x1D, &zero, 1) == 0 && ok;
      return ok ? 1 : 0;
    }
    case 8:
    case 32: {
      if (model == 8) RawFraming(m_Port, 1);
      // For these radios the channel argument is a frequency in Hz: 450125000 is sent as
      // SL&F=450.12500.
      bool ok = RadioSend(SlCommand(model, prefix, Format("SL&F=%.5lf", channel / 1000000.0)), -1) == 0;
      ok = RadioSend(SlCommand(model, prefix, FormatInt("SL@P=%d", powerMw)), -1) == 0 && ok;
      ok = RadioSend(SlCommand(model, prefix, "SL**>"), -1) == 0 && ok;
      return ok ? 1 : 0;
    }
    case 256: {
      if (channel < 1 || channel > 5) return 0;
      PortPause(m_radioEscapeSettleMs);
      bool ok = RadioSend("+++", 2) == 0;
      // Four percent signs in the format leave two in the command. A linkKind of 1 gives type 1
      // and anything else type 2.
      ok = RadioSend(FormatInt("%%%%set,modem/fh/type,%d\r\n", linkKind == 1 ? 1 : 2), 1) == 0 && ok;
      ok = RadioSend(FormatInt("%%%%set,modem/fh/base,%d\r\n", channel), 1) == 0 && ok;
      ok = RadioSend("ato\r\n", 1) == 0 && ok;
      return ok ? 1 : 0;
    }
    case 2048:
    case 8192:
    case 4096: return ConfigureLinkRadio(model, channel, protocol, powerMw);
    case 0x10000: {
      // The channel comes from the record, not from the channel argument.
      const int c = m_Radio.currentChannel;
      if (c < 0 || c > 15) return 0;
      const unsigned char byte = static_cast<unsigned char>(c);
      return SendDevicePacket(67, &byte, 1, nullptr, nullptr);
    }
    case 0x20000: {
      // The frequency also comes from the record, where 0 means not set. It goes out in whole MHz,
      // highest byte first.
      if (m_Radio.frequency == 0) return 0;
      const uint32_t mhz = static_cast<uint32_t>(m_Radio.frequency / 1000000.0);
      const unsigned char payload[5] = {static_cast<unsigned char>(m_Radio.protocol + 208),
                                        static_cast<unsigned char>(mhz >> 24), static_cast<unsigned char>(mhz >> 16),
                                        static_cast<unsigned char>(mhz >> 8), static_cast<unsigned char>(mhz)};
      return SendDevicePacket(68, payload, 5, nullptr, nullptr);
    }
    default: return 0;
  }
}

// Channel -1 means no channel number: model 4096 then keeps its channel, while the others are
// given the record's frequency. Otherwise channel is a table index for model 4096 and the radio's
// own number for the others.
int G2Base::ConfigureLinkRadio(int model, int channel, int protocol, int powerMw) {
  if (channel < -1 || channel > 9601) return 0;
  // Guards the read of m_Radio.channels below, and comes before the escape so that a bad index
  // sends nothing.
  if (model == 4096 && channel >= m_Radio.channelCount) return 0;
  if (!RadioEscape(model)) return 0;
  bool ok = RadioSend("state temp\r\n", 1) == 0;
  if (model == 4096) {
    if (channel != -1) {
      const double hz = m_Radio.channels[channel].value;
      // The number is computed from the frequency in steps of 6250 Hz above 410 MHz: 410012500 Hz
      // gives 1 + 2 = 3. The "link map" branch of ParseLinkRadio does the reverse. lround absorbs
      // the floating point error.
      ok = RadioSend(FormatInt("link chan %d\r\n", 1 + static_cast<int>(std::lround((hz - 410000000.0) / 6250.0))),
                     -1) == 0 &&
           ok;
    }
  } else if (channel == -1) {
    ok = RadioSend(Format("map f%.0f\r\n", m_Radio.frequency), -1) == 0 && ok;
  } else {
    ok = RadioSend(FormatInt("link chan %d\r\n", channel), -1) == 0 && ok;
  }
  ok = RadioSend(FormatInt("link prot %d\r\n", protocol), -1) == 0 && ok;
  ok = RadioSend(FormatInt("link scram %d\r\n", m_Radio.scrambling), -1) == 0 && ok;
  if (model != 4096) {
    // The codes are the positions in kSpacing in ParseLinkRadio, so the two must change together.
    // A spacing not listed sends nothing.
    const int code = m_Radio.spacing == 6250    ? 2
                     : m_Radio.spacing == 12500 ? 1
                     : m_Radio.spacing == 20000 ? 3
                     : m_Radio.spacing == 25000 ? 0
                                                : -1;
    if (code >= 0) ok = RadioSend(FormatInt("link space %d\r\n", code), -1) == 0 && ok;
  }
  ok = RadioSend(FormatInt("link pwrw %d\r\n", powerMw), -1) == 0 && ok;
  ok = RadioSend("save\r\n", 10) == 0 && ok;
  // Sent whatever the outcome, so a refused setting does not leave the radio in command mode.
  RadioSend("datamode\r\n", 0);
  return ok ? 1 : 0;
}

// Returns 1 when the message settles the pending command, with m_ReplyStatus 0 for accepted and 1
// for refused. It returns 0 when the message is not recognised or more is to come.
int G2Base::ParseRadioText(const char* bytes, int length) {
  if (!bytes || length <= 0) return 0;
  char pendingBuffer[kCommandSize];
  // A reply does not say which value it carries, so the command still waiting for it decides where
  // the value is stored.
  const int pendingLength = PendingCommand(pendingBuffer, sizeof pendingBuffer);
  const std::string pending(pendingBuffer, static_cast<size_t>(pendingLength > 0 ? pendingLength : 0));
  const std::string text(bytes, static_cast<size_t>(length));
  // The comma operator is at work: the status is assigned first, then 1 is returned. The one-line
  // returns in ParseLinkRadio work the same way.
  auto accept = [&] { return m_ReplyStatus = 0, 1; };
  auto refuse = [&] { return m_ReplyStatus = 1, 1; };
  const int model = m_RadioModelInUse;
  if (model == 2) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    if (length < 3 || b[0] != 0x01) return 0;
    // A reply has the code of its request plus 0x80: 0x04 is answered by 0x84. Replies to queries
    // carry a value in the third byte, replies to settings a status where 0 is success.
    switch (b[1]) {
      case 0x84: m_Radio.currentChannel = b[2]; return accept();
      case 0x88: m_Radio.protocol = b[2]; return accept();
      case 0x8C: m_Radio.scrambling = b[2] >= 2 ? 1 : b[2]; return accept();
      case 0xAA: m_Radio.settingA = b[2]; return accept();
      case 0xD9: m_Radio.settingB = b[2]; return accept();
      case 0x83:
      case 0x87:
      case 0x8B:
      case 0x9D:
      case 0x9E:
      case 0xA9:
      case 0xD8: return b[2] == 0 ? accept() : refuse();
      default: return 0;
    }
  }
  if (model == 8 || model == 32) {
    std::string own = text;
    if (model == 32 && !PassThroughText(text, own)) return 0;
    // A value may be split between two messages: "450.12" is kept, and with "500 MHz" it reads
    // 450.12500 MHz. A verdict clears the kept text, so it cannot leak into the next reply.
    const std::string joined = m_radioKeptText + own;
    auto complete = [&](int verdict) {
      m_radioKeptText.clear();
      return verdict == 0 ? accept() : refuse();
    };
    if (joined.find("OK") != std::string::npos) return complete(0);
    if (joined.find("ERROR") != std::string::npos) return complete(1);
    size_t at = joined.find(" MHz");
    if (pending.find("SL&F?") != std::string::npos && at != std::string::npos) {
      // The number is taken from the nine characters before the unit, the length of 450.12500. A
      // shorter text is read from its start.
      const size_t from = at >= 9 ? at - 9 : 0;
      m_Radio.frequency = Number(joined.substr(from, at - from)) * 1000000.0;
      return complete(0);
    }
    at = joined.find(" mW");
    if (pending.find("SL@P?") != std::string::npos && at != std::string::npos) {
      // Five characters are enough for 10000, the highest power QueryRadio tries.
      const size_t from = at >= 5 ? at - 5 : 0;
      m_Radio.power = G2Base::ClampToInt(Number(joined.substr(from, at - from)));
      return complete(0);
    }
    // Bounded: an unfinished reply is at most one message long.
    m_radioKeptText = own.substr(0, kCommandSize);
    return 0;
  }
  if (model == 256) return StartsWith(text, "OK") ? accept() : 0;
  if (model == 2048 || model == 4096 || model == 8192) return ParseLinkRadio(text, pending);
  return 0;
}

int G2Base::ParseLinkRadio(const std::string& text, const std::string& pending) {
  auto accept = [&] { return m_ReplyStatus = 0, 1; };
  // Matches a bare query only: "link chan" followed by a line end passes, "link chan 5" does not.
  // So the reply to a setting is never stored as a value, and "map" is not confused with "map f".
  auto is = [&](const char* command) {
    return StartsWith(pending, command) &&
           (pending.size() == std::strlen(command) || pending[std::strlen(command)] == '\r' ||
            pending[std::strlen(command)] == '\n');
  };
  // For "state temp" this code is not enough; that command is accepted at the end of the method,
  // by a reply with a 'C' in it.
  if (text.find("@00") != std::string::npos && !is("state temp")) return accept();
  for (const char* e : {"@01", "@02", "@03", "@04", "@05"})
    if (text.find(e) != std::string::npos) return m_ReplyStatus = 1, 1;
  if (is("link chan")) return m_Radio.currentChannel = G2Base::ClampToInt(Number(text)), accept();
  if (is("link /?")) {
    size_t start = 0;
    while (start <= text.size()) {
      size_t end = text.find_first_of("\r\n", start);
      if (end == std::string::npos) end = text.size();
      const std::string line = text.substr(start, end - start);
      start = end + 1;
      if (line.empty()) continue;
      const bool header = line.find(" : ") != std::string::npos;
      // The first PROT header opens the list and carries the first entry: "PROT : 0-A" splits into
      // PROT, 0 and A, and the 0 is stored. Lines without " : " add further entries until another
      // header closes it. The open flag is a member, so the list can run over several messages.
      if (header && line.find("PROT") != std::string::npos && !m_radioListOpen && m_Radio.protocolCount == 0) {
        m_radioListOpen = true;
        const auto f = Split(line, ":-");
        if (f.size() >= 2 && !f[1].empty() && m_Radio.protocolCount < G2RadioInfo::kProtocolsKept)
          m_Radio.protocols[m_Radio.protocolCount++] = G2Base::ClampToInt(Number(f[1]));
      } else if (header) {
        m_radioListOpen = false;
      } else if (m_radioListOpen) {
        const auto f = Split(line, "-");
        if (!f[0].empty() && m_Radio.protocolCount < G2RadioInfo::kProtocolsKept)
          m_Radio.protocols[m_Radio.protocolCount++] = G2Base::ClampToInt(Number(f[0]));
      }
    }
    // The lines only collect data; the command stays pending until an "@" code arrives.
    return 0;
  }
  if (is("link prot")) return m_Radio.protocol = G2Base::ClampToInt(Number(text)), accept();
  if (is("link mod")) return m_Radio.modulation = G2Base::ClampToInt(Number(text)), accept();
  if (is("link scram")) return m_Radio.scrambling = G2Base::ClampToInt(Number(text)), accept();
  if (is("link space")) {
    // The index is the code the radio reports, so 1 means 12500 Hz. A code outside 0 to 3 keeps
    // the old spacing but still counts as answered.
    static const int kSpacing[] = {25000, 12500, 6250, 20000};
    const int n = G2Base::ClampToInt(Number(text));
    if (n >= 0 && n <= 3) m_Radio.spacing = kSpacing[n];
    return accept();
  }
  if (is("link pwrw")) return m_Radio.power = G2Base::ClampToInt(Number(text)), accept();
  if (is("state chan")) {
    // Writes the label without raising the count; the "state freq" reply that follows completes
    // the entry.
    if (m_Radio.channelCount >= 0 && m_Radio.channelCount < G2RadioInfo::kChannels) {
      std::string label = text;
      while (!label.empty() && (label.back() == '\r' || label.back() == '\n' || label.back() == ' ')) label.pop_back();
      m_Radio.channels[m_Radio.channelCount].label = CSurveyUtility::AnsiToCString(label.c_str());
    }
    return accept();
  }
  if (is("state freq")) {
    const double hz = Number(text) * 1000000.0;
    // The radio answers in MHz, the record holds Hz. The marker -1 from QueryLinkRadio selects the
    // single frequency over the table.
    if (m_Radio.channelCount == -1) {
      m_Radio.frequency = hz;
    } else if (m_Radio.channelCount < G2RadioInfo::kChannels) {
      m_Radio.channels[m_Radio.channelCount].value = hz;
      ++m_Radio.channelCount;
    }
    return accept();
  }
  if (is("link map")) {
    const CString line = CSurveyUtility::AnsiToCString(text.c_str());
    CString first;
    if (CountFields(line) == 3 && GetField(line, 1, first)) {
      const double n = CSurveyUtility::ParseNumber(first);
      // Channel 3 gives 2 * 6250 + 410000000 = 410012500 Hz.
      m_Radio.AddChannel(first, (n - 1) * 6250.0 + 410000000.0);
    }
    return 0;
  }
  if (is("map")) {
    std::vector<std::string> f;
    for (const auto& s : Split(text, " \t"))
      if (!s.empty()) f.push_back(s);
    // "C5 F450125000" followed by two more fields adds label "5" with the value 450125000. Blank
    // fields were dropped above, so reading the first character is valid.
    if (f.size() == 4 && f[0][0] == 'C' && f[1][0] == 'F')
      m_Radio.AddChannel(CSurveyUtility::AnsiToCString(f[0].substr(1).c_str()), Number(f[1].substr(1)));
    return 0;
  }
  if (is("state temp") && text.find('C') != std::string::npos) return accept();
  return 0;
}
