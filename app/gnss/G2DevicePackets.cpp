// The device packets of host units: '^' packets (a head of '^', the code, the code's
// complement and the payload length, the payload, an XOR check byte) and '$' packets (the same
// head with a zero byte before the payload), their exchanges and their replies.
#include <algorithm>
#include <cstring>

#include "app/gnss/G2Base.h"
#include "app/gnss/G2Internet.h"
#include "app/shell/SurveyUtility.h"
#include "platform/deviceport/GPSSerial.h"
#include "platform/system/Threads.h"

namespace {

// Restores the parse mode, the port framing, terminator and inactivity watch when the
// exchange ends, on every path.
class ExchangeScope {
 public:
  // The constructor takes the port's read mode and terminator before the sender changes them, so
  // it has to be built ahead of any SetReadMode or SetTerminator of the exchange. Without a port
  // the scope looks after the parse mode alone.
  ExchangeScope(std::atomic<int>& parseMode, CGPSSerial* port) : m_parseMode(parseMode), m_port(port) {
    if (m_port) {
      m_readMode = m_port->GetReadMode();
      m_port->GetTerminator(m_terminator);
    }
  }
  ~ExchangeScope() {
    if (m_port) {
      m_port->SetReadMode(m_readMode);
      m_port->SetTerminator(m_terminator);
    }
    // The parse mode goes to 0, not back to an earlier value, so exchanges must not nest: an inner
    // one that ended would leave the outer with a mode ParseDevicePacket ignores.
    m_parseMode = 0;
  }
  ExchangeScope(const ExchangeScope&) = delete;
  ExchangeScope& operator=(const ExchangeScope&) = delete;

 private:
  std::atomic<int>& m_parseMode;
  CGPSSerial* m_port;
  int m_readMode = 1;
  char m_terminator[8] = {};
};

std::string Build(char lead, int code, const unsigned char* payload, int length, bool zero) {
  // An empty string is the refusal both senders test for. The length has to fit its single byte,
  // and a payload may be null just when the length is 0.
  if (length < 0 || length > 255 || (length > 0 && !payload)) return {};
  std::string p;
  p.push_back(lead);
  p.push_back(static_cast<char>(code & 0xFF));
  p.push_back(static_cast<char>((code & 0xFF) ^ 0xFF));
  p.push_back(static_cast<char>(length));
  if (zero) p.push_back('\0');
  if (length > 0) p.append(reinterpret_cast<const char*>(payload), static_cast<size_t>(length));
  unsigned char check = 0;
  // The check byte covers everything before it, the lead and the zero byte included. A '^' packet
  // with code 5 and no payload is 5E 05 FA 00, which XORs to A1.
  for (unsigned char c : p) check ^= c;
  p.push_back(static_cast<char>(check));
  return p;
}

}  // namespace

std::string G2Base::BuildDevicePacket(int code, const unsigned char* payload, int length) {
  return Build('^', code, payload, length, false);
}

std::string G2Base::BuildModemPacket(int code, const unsigned char* payload, int length) {
  return Build('$', code, payload, length, true);
}

int G2Base::SendDevicePacket(int code, const unsigned char* payload, int length, unsigned char* reply,
                             int* replyLength) {
  const std::string packet = BuildDevicePacket(code, payload, length);
  if (packet.empty()) {
    m_LastError = L"The host unit's packet would be longer than 255 bytes; it was not sent.";
    return 0;
  }
  int timeout = -1;
  std::unique_ptr<ExchangeScope> scope;
  // Code 11 goes out with the parse mode and port framing as they stand. The others set mode 2,
  // for which ParseDevicePacket chooses ParseCaretPacket, and some replace the -1 passed as
  // timeout with a value of their own.
  if (code != 11) {
    scope = std::make_unique<ExchangeScope>(m_ParseMode, m_Port);
    m_ParseMode = 2;
    if (m_Port) m_Port->SetReadMode(64);
    if (code == 24 || code == 25 || code == 27) timeout = 20;
    else if (code == 50) timeout = 30;
    else if (code == 67 || code == 68) timeout = 10;
  }
  {
    std::lock_guard<std::mutex> g(m_replyLock);
    // Emptied before sending, so that what is copied out below can only come from this exchange.
    // ParseCaretPacket fills it on the codes it stores whole; for other codes the caller gets
    // length 0.
    m_deviceReply.clear();
  }
  // The corrections are held back before the settling pause and released after the second one, so
  // the packet and its answer do not mix with correction bytes on the way to the unit.
  m_Internet.SetPaused(1);
  PortPause(m_packetSettleMs);
  const int status = SendCommand(packet.data(), static_cast<int>(packet.size()), timeout, 1, 1000);
  PortPause(m_packetSettleMs);
  m_Internet.SetPaused(0);
  if (status == 0 && reply && replyLength) {
    std::lock_guard<std::mutex> g(m_replyLock);
    // The caller's buffer must hold kCommandSize bytes, the most that is copied. It receives the
    // packet from its '^' on, not the payload alone; on a failed exchange neither reply nor
    // replyLength is written.
    const size_t n = std::min(m_deviceReply.size(), static_cast<size_t>(kCommandSize));
    std::memcpy(reply, m_deviceReply.data(), n);
    *replyLength = static_cast<int>(n);
  }
  return status == 0 ? 1 : 0;
}

int G2Base::SendModemPacket(int code, const unsigned char* payload, int length) {
  const std::string packet = BuildModemPacket(code, payload, length);
  if (packet.empty()) {
    m_LastError = L"The host unit's packet would be longer than 255 bytes; it was not sent.";
    return 0;
  }
  // The watch is kept here because ExchangeScope saves just the framing. It is set again after the
  // inner block, when the scope has already put the port back.
  const int watchOn = m_watchOn, watchSeconds = m_watchSeconds;
  int status = 2;
  {
    ExchangeScope scope(m_ParseMode, m_Port);
    m_ParseMode = 3;
    if (m_Port) {
      // These two codes are answered by a text sentence, which ParseModemPacket reads, so the port
      // frames on a carriage return. The codes of the next branch are answered by an echo of
      // binary bytes and get an empty terminator.
      if (code == '4' || code == '>') {
        SetPortWatch(0, watchSeconds);
        m_Port->SetReadMode(1);
        m_Port->SetTerminator("\r");
      } else if (code == '5' || code == ';' || code == '=') {
        SetPortWatch(0, watchSeconds);
        m_Port->SetReadMode(2);
        m_Port->SetTerminator("");
        if (code == '5') PortPause(m_modemSettleMs);
      }
    }
    status = SendCommand(packet.data(), static_cast<int>(packet.size()), -1, 1, 1000);
    // This pause stands inside the block so that the parse mode and framing of the exchange stay
    // in force until it is over.
    if (code == ';') PortPause(m_modemSettleMs);
  }
  SetPortWatch(watchOn, watchSeconds);
  return status == 0 ? 1 : 0;
}

void G2Base::SetModemDataMode(int on) {
  if (!m_Profile || m_Profile->GNSSModel != 0x10000001 || m_Profile->InternetDataPort != 0 || !m_Internet.IsConnected())
    return;
  const unsigned char six = 6, five = 5;
  // The paused state guards both branches, so a repeated call sends nothing. Switching on sends
  // the packet first and then releases the corrections; switching off holds them first and then
  // sends.
  if (on == 1 && m_Internet.IsPaused()) {
    SendModemPacket(';', &six, 1);
    m_Internet.SetPaused(0);
  } else if (on == 0 && !m_Internet.IsPaused()) {
    m_Internet.SetPaused(1);
    SendModemPacket(';', &five, 1);
  }
}

int G2Base::ParseDevicePacket(int mode, const char* bytes, int length) {
  if (!bytes || length <= 0) return 0;
  const auto* b = reinterpret_cast<const unsigned char*>(bytes);
  return mode == 2 ? ParseCaretPacket(b, length) : mode == 3 ? ParseModemPacket(b, length) : 0;
}

int G2Base::ParseCaretPacket(const unsigned char* b, int length) {
  unsigned char pending[kCommandSize];
  const int pendingLength = PendingCommand(reinterpret_cast<char*>(pending), sizeof pending);
  // A reply counts only against a pending '^' command, and 5 bytes is the shortest packet: a head
  // of 4 and the check byte. Code 51 is also let through while 50 is pending, since it carries the
  // sourcetable asked for.
  if (length < 5 || pendingLength < 5 || pending[0] != 0x5E) return 0;
  const int code = b[1], want = pending[1];
  if (code != want && !(code == 51 && want == 50)) return 0;
  // The payload is bounded by its length byte and by what was framed.
  const int n = b[3];
  if (4 + n > length) return 0;
  const unsigned char* payload = b + 4;
  auto text = [&](CString& out) {
    // A payload of 250 bytes or more is not taken as text: the field keeps its old value and the
    // packet is left unclaimed.
    if (n >= 250) return false;
    out = CSurveyUtility::AnsiToCString(std::string(reinterpret_cast<const char*>(payload), n).c_str());
    return true;
  };
  // Both helpers return 1, meaning the packet was the answer; m_ReplyStatus carries the verdict, 0
  // for accepted and 1 for refused. A plain return of 0 leaves that status untouched.
  auto accept = [&] { return m_ReplyStatus = 0, 1; };
  auto refuse = [&] { return m_ReplyStatus = 1, 1; };
  G2DataHardware& hw = m_WorkingData.Hardware;
  static const struct { int code, entry; } kInfo[] = {{2, 0}, {1, 1}, {18, 2}, {17, 3}, {4, 4}, {3, 5}};
  for (const auto& i : kInfo)
    if (code == i.code) return text(hw.InfoText[i.entry]) ? accept() : 0;
  switch (code) {
    case 5:
      if (n < 2) return 0;
      // The two bytes form a number with the high byte first, in steps of 0.012435 V: 04 00 is
      // 1024 and shows as 12.73V.
      hw.PowerText[0].Format(L"%.2fV", ((payload[0] << 8) | payload[1]) * 0.012435);
      return accept();
    // Both halves of the byte must be non-zero: 0x11 is accepted, 0x10 and 0x01 are refused.
    case 8: return n >= 1 && (payload[0] >> 4) && (payload[0] & 0x0F) ? accept() : refuse();
    case 26:
      if (m_Config && n >= 1) {
        if (payload[0] == 1) m_Config->Model().ModemSet = 0x10000;
        if (payload[0] == 2) m_Config->Model().ModemSet = 0x20000;
      }
      return accept();
    case 24:
    case 25:
    case 27:
    case 52:
    case 53: return accept();
    case 33:
    case 34:
    case 35:
    case 40:
    case 49:
    case 56:
    case 66:
    case 114: {
      std::lock_guard<std::mutex> g(m_replyLock);
      m_deviceReply.assign(reinterpret_cast<const char*>(b), static_cast<size_t>(std::min(length, kCommandSize)));
      return accept();
    }
    case 50:
      // Six bytes are the head, one payload byte and the check. Payload 1 empties the table and
      // the waiting text for the code 51 pieces and claims nothing yet; payload 0 accepts the
      // command.
      if (length != 6) return 0;
      if (payload[0] == 1) {
        m_WorkingData.Sourcetable.Reset();
        m_sourcetableText.clear();
        return 0;
      }
      return payload[0] == 0 ? accept() : 0;
    case 51: {
      // The caster's lines arrive in pieces; each whole "STR;" line goes through the client's
      // own line check. The text kept waiting is bounded.
      m_sourcetableText.append(reinterpret_cast<const char*>(payload), static_cast<size_t>(n));
      for (;;) {
        const size_t at = m_sourcetableText.find("STR;");
        if (at == std::string::npos) {
          // The last three characters stay because a piece may end inside the tag: "ST" now and
          // "R;" with the next piece still make "STR;".
          if (m_sourcetableText.size() > 3) m_sourcetableText.erase(0, m_sourcetableText.size() - 3);
          break;
        }
        m_sourcetableText.erase(0, at);
        const size_t end = m_sourcetableText.find("\r\n");
        if (end == std::string::npos) {
          if (m_sourcetableText.size() > 4096) m_sourcetableText.clear();
          break;
        }
        G2DataNTRIPMountpoint entry;
        if (G2Internet::ParseSourcetableLine(CSurveyUtility::AnsiToCString(m_sourcetableText.substr(0, end).c_str()),
                                             &entry)) {
          m_WorkingData.Sourcetable.Add(entry);
          PublishData(0, 0);
        }
        m_sourcetableText.erase(0, end + 2);
      }
      return 0;
    }
    case 67: return n >= 1 && payload[0] == 0 ? accept() : refuse();
    case 68: return n >= 2 && payload[0] == 1 && payload[1] == 1 ? accept() : refuse();
    // An empty payload and values 0 to 5 are accepted; 6 and above, or a set top bit, are refused.
    case 115: return n >= 1 && ((payload[0] & 0x80) || payload[0] > 5) ? refuse() : accept();
    default: return 0;
  }
}

int G2Base::ParseModemPacket(const unsigned char* b, int length) {
  unsigned char pending[kCommandSize];
  const int pendingLength = PendingCommand(reinterpret_cast<char*>(pending), sizeof pending);
  if (pendingLength <= 5 || pending[0] != '$') return 0;
  const int code = pending[1];
  CString line = CSurveyUtility::AnsiToCString(std::string(reinterpret_cast<const char*>(b), length).c_str());
  // The board's port prompt may still stand before the unit's sentence: it starts at its "$".
  for (const wchar_t* tag : {L"$GPXXX,", L"$GPYYY,"}) {
    const int at = line.Find(tag);
    if (at > 0) line = line.Mid(at);
  }
  CString f;
  switch (code) {
    case '4':
      if (line.Left(7) != L"$GPXXX,") return 0;
      if (GetField(line, 2, f)) m_WorkingData.Hardware.InfoText[0] = f.Mid(4);
      if (GetField(line, 4, f)) m_WorkingData.Hardware.InfoText[1] = f;
      if (GetField(line, 8, f)) m_WorkingData.Hardware.InfoText[2] = f;
      PublishData(0, 1);
      return 1;
    case '5':
    case ';':
    case '=': {
      // The unit's echo of the packet's head, possibly after other bytes.
      if (length < pendingLength) return 0;
      // Only the lead, code and complement are compared, at each offset that leaves room for the
      // whole packet. A 7-byte packet in 9 received bytes is looked for at offsets 0, 1 and 2.
      for (int at = 0; at <= length - pendingLength; ++at)
        if (std::memcmp(b + at, pending, 3) == 0) return m_ReplyStatus = 0, 1;
      return 0;
    }
    case '>': {
      if (line.Left(7) != L"$GPYYY,") return 0;
      double v = 0;
      if (GetFieldDouble(line, 2, v)) m_WorkingData.Hardware.PowerText[0].Format(L"%.0f%%", v);
      PublishData(0, 1);
      return 1;
    }
    default: return 0;
  }
}
