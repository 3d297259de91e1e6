/*
 * Drives three kinds of GNSS unit by packing settings into byte records and handing them to the
 * base class's send calls, choosing the path from the unit code in the profile. One kind takes
 * numbered device packets, another adds modem packets, and the third adds '$$' frames that need
 * the port in another read mode. StopOutput and StartOutput bracket most exchanges and share a
 * hold counter, so output comes back only when the count has run down. StartLink prepares the
 * radio, GSM or internet path and then hands over to SetRover or SetBase; ConnectMountpoint picks
 * the stream later, and StopLink closes it. Most calls answer 1 for success, but SendPacket,
 * SendCommand and SendAppFile answer 0.
 */
#include "app/gnss/drivers/G2TBD900.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/gnss/G2.h"
#include "app/gnss/G2Host.h"
#include "app/gnss/drivers/CommandText.h"
#include "app/shell/SurveyUtility.h"
#include "platform/deviceport/GPSSerial.h"
#include "platform/system/Threads.h"

namespace board = gnss::board;

using gnss::AnsiText;

namespace {
// Keeps the low 8 bits only, so Be16(2101) gives the bytes 0x08 0x35, high byte first.
std::string Byte(int v) { return std::string(1, static_cast<char>(v & 0xFF)); }
std::string Be16(int v) { return Byte(v >> 8) + Byte(v); }
std::string BeDouble(double d) {
  unsigned char b[8];
  board::PutF64(b, d);
  return std::string(reinterpret_cast<const char*>(b), 8);
}
// A text with its length byte before it.
std::string Counted(const std::string& s) { return Byte(static_cast<int>(s.size())) + s; }
}  // namespace

// The port in the '$' framing for one "$$" exchange, back to STX/ETX framing on every path.
class V30Exchange {
 public:
  // The flag goes up before the port changes and comes down after the port is restored, so it is
  // set for the whole time the port is in the other mode. End the scope before calling
  // StartOutput, SetRover or SetBase, because their records do not use '$$' frames.
  explicit V30Exchange(G2TBD900& d) : d_(d) {
    d_.m_v30Framing = true;
    if (d_.m_Port) d_.m_Port->SetReadMode(512);
  }
  ~V30Exchange() {
    if (d_.m_Port) {
      d_.m_Port->SetReadMode(8);
      d_.m_Port->SetTerminator("\x03");
    }
    d_.m_v30Framing = false;
  }

 private:
  G2TBD900& d_;
};

G2TBD900::G2TBD900(CGPSConfig* config, CGPSSerial* port) : G2Base(config, port) {}

// Threads are stopped here because the members and overrides of this class are already gone when
// the base destructor runs.
G2TBD900::~G2TBD900() { StopThreads(); }

// Read from the profile on each call, so a changed profile takes effect at once. Without a profile
// the code is 0 and the result is kOther, for which many calls answer 1 without sending anything.
G2TBD900::Unit G2TBD900::UnitKind() const {
  const unsigned code = m_Profile ? static_cast<unsigned>(m_Profile->GNSSModel) : 0u;
  if (code == 0x20002u) return kA20;
  if (code == 0x10000001u) return kNV3;
  if (code == 0x80000001u) return kV30;
  return kOther;
}

// Tolerance picks one of three mask sets, and a value outside 0 to 2 falls back to set 0.
// Tolerance 5, for example, gives ToleranceSVMask[0].
int G2TBD900::CurrentMask() const {
  if (!m_Profile) return 10;
  const int set = m_Profile->Tolerance >= 0 && m_Profile->Tolerance < 3 ? m_Profile->Tolerance : 0;
  return m_Profile->ToleranceSVMask[set];
}

int G2TBD900::BuildPacket(unsigned char* buffer, int type, const unsigned char* data, int length, int withHeader,
                          int outputType) {
  // Declared outside the if because data may point at it until the packet is built below.
  unsigned char record[8];
  // With no data, an outputType other than 0xFF stands for an 8-byte output record for the current
  // port. Callers that want a truly empty packet must therefore pass 0xFF.
  if (length == 0 && outputType != 0xFF) {
    const unsigned char r[8] = {
        7, 6, 10, static_cast<unsigned char>(m_PortIndex.load()), 3, 0, static_cast<unsigned char>(outputType), 0};
    std::memcpy(record, r, sizeof r);
    data = record;
    length = 8;
  }
  if (length > board::kMaxData) return 0;
  return board::BuildPacket(buffer, type, data, length, withHeader == 1);
}

// Answers 0 for success and 1 for failure. For kA20 the finished packet travels as the payload of
// device packet 11, whose answer of 1 is turned round to fit, and the timeout is not used on that
// path.
int G2TBD900::SendPacket(int type, const unsigned char* data, int length, int withHeader, int outputType, int timeout) {
  if (length > board::kMaxData) return 1;
  unsigned char packet[kCommandSize];
  const int n = BuildPacket(packet, type, data, length, withHeader, outputType);
  if (n == 0) return 1;
  if (UnitKind() == kA20) return SendDevicePacket(11, packet, n, nullptr, nullptr) == 1 ? 0 : 1;
  return SendCommand(reinterpret_cast<const char*>(packet), n, timeout, 1, 1000);
}

// Sends one numbered device packet and answers 1 on success. When a reply is wanted it is copied
// by length, so zero bytes inside it survive, and a failed call leaves it empty instead of holding
// old content.
int G2TBD900::Caret(int code, const std::string& payload, std::string* reply) {
  unsigned char buffer[kCommandSize];
  int n = 0;
  const int ok = SendDevicePacket(code, reinterpret_cast<const unsigned char*>(payload.data()),
                                  static_cast<int>(payload.size()), reply ? buffer : nullptr, reply ? &n : nullptr);
  if (reply) reply->assign(reinterpret_cast<const char*>(buffer), ok == 1 ? static_cast<size_t>(n) : 0u);
  return ok;
}

// The checksum is the XOR of the bytes after the two '$' signs. For '$$VC' followed by two zeros
// it is 0x56 ^ 0x43 = 0x15, and the frame grows from 6 to 9 bytes. The buffer needs room for three
// bytes beyond n.
int G2TBD900::FrameV30(unsigned char* buffer, int n) {
  if (n < 6) return 0;
  unsigned char x = 0;
  for (int i = 2; i < n; ++i) x ^= buffer[i];
  buffer[n] = x;
  buffer[n + 1] = '\r';
  buffer[n + 2] = '\n';
  return n + 3;
}

int G2TBD900::GetIpOctet(const char* address, int index) {
  if (!address || index < 0 || index > 3) return 0;
  const size_t len = std::strlen(address);
  int points = 0;
  for (size_t i = 0; i < len; ++i) {
    if (address[i] != '.') continue;
    if (i == 0 || i + 1 == len || address[i + 1] == '.') return 0;
    ++points;
  }
  if (points != 3) return 0;
  const char* p = address;
  // strchr cannot return null here, since three points were counted and index is at most 3.
  for (int i = 0; i < index; ++i) p = std::strchr(p, '.') + 1;
  return std::atoi(p) % 256;
}

// Works on a copy because framing appends three bytes, so n + 3 must fit in kCommandSize. Callers
// hold a V30Exchange around this, and the 0 for success from SendCommand becomes 1.
int G2TBD900::SendV30(const unsigned char* frame, int n) {
  unsigned char buffer[kCommandSize];
  std::memcpy(buffer, frame, static_cast<size_t>(n));
  const int total = FrameV30(buffer, n);
  if (total == 0) return 0;
  return SendCommand(reinterpret_cast<const char*>(buffer), total, -1, 1, 1000) == 0 ? 1 : 0;
}

// The same 'VC' command as in SetV30Config but with a data length of 0, which makes it a query.
// The result tells only whether the exchange worked; the values are read through GetV30Status.
int G2TBD900::QueryV30Status() {
  const unsigned char f[6] = {'$', '$', 'V', 'C', 0, 0};
  return SendV30(f, 6);
}

// Refuses control characters, DEL and any character listed in refused; an empty value passes. The
// error names the setting and not its value, and an accepted secret is registered with AddSecret
// before it goes into a frame.
bool G2TBD900::CheckSecret(const char* setting, const std::string& value, const char* refused, bool secret) {
  for (unsigned char c : value) {
    if (c < 0x20 || c == 0x7F || (refused && std::strchr(refused, c))) {
      m_LastError.Format(L"The setting %S holds a character the unit cannot take; nothing was sent.", setting);
      return false;
    }
  }
  if (secret) AddSecret(value.c_str());
  return true;
}

int G2TBD900::SetV30Caster() {
  if (!m_Profile) return 0;
  const structProfileG2& p = *m_Profile;
  const std::string address = AnsiText(p.NTRIPIPAddress), apn = AnsiText(p.GSMAPN), user = AnsiText(p.NTRIPUsername),
                    password = AnsiText(p.NTRIPPassword);
  // The user name may not hold a colon, because the first colon in "user:password" marks where the
  // password begins.
  if (!CheckSecret("NTRIPUsername", user, ":", true) || !CheckSecret("NTRIPPassword", password, nullptr, true) ||
      !CheckSecret("GSMAPN", apn, nullptr, false))
    return 0;
  char pair[200], encoded[300];
  std::snprintf(pair, sizeof pair, "%s:%s", user.c_str(), password.c_str());
  if (!Base64Encode(pair, encoded, sizeof encoded)) return 0;
  const std::string cut(encoded, std::min<size_t>(std::strlen(encoded), 30));
  AddSecret(encoded);
  // The shortened text is what goes into the frame, and a search for the full encoded text would
  // not find it, so both are registered.
  AddSecret(cut.c_str());
  // The length byte 0xA0 is 160, the 166 bytes of the frame less its 6-byte head. Unused bytes
  // stay zero, and the texts at 35 and 65 are cut to 30 bytes so that neither runs into the next
  // field.
  unsigned char f[166] = {'$', '$', 'G', 'C', 0xA0};
  f[11] = 0xFF;
  for (int i = 0; i < 4; ++i) f[12 + i] = static_cast<unsigned char>(GetIpOctet(address.c_str(), i));
  f[16] = static_cast<unsigned char>((p.NTRIPPort >> 8) & 0xFF);
  f[17] = static_cast<unsigned char>(p.NTRIPPort & 0xFF);
  std::memcpy(f + 35, apn.data(), std::min<size_t>(apn.size(), 30));
  std::memcpy(f + 65, cut.data(), cut.size());
  std::memcpy(f + 95, "CMR+", 4);
  return SendV30(f, sizeof f);
}

// Sends the login fields and then the same command with no data. The second frame goes out even if
// the first failed, and the result is 1 only when both succeeded.
int G2TBD900::SetV30GprsLogin() {
  if (!m_Profile) return 0;
  const std::string user = AnsiText(m_Profile->GSMUsername), password = AnsiText(m_Profile->GSMPassword);
  if (!CheckSecret("GSMUsername", user, nullptr, true) || !CheckSecret("GSMPassword", password, nullptr, true))
    return 0;
  const std::string u = user.substr(0, 30), w = password.substr(0, 30);
  AddSecret(u.c_str());
  AddSecret(w.c_str());
  unsigned char f[66] = {'$', '$', 'G', 'A', 100, 0};
  std::memcpy(f + 6, u.data(), u.size());
  std::memcpy(f + 36, w.data(), w.size());
  const int a = SendV30(f, sizeof f);
  const unsigned char apply[6] = {'$', '$', 'G', 'A', 0, 0};
  const int b = SendV30(apply, 6);
  return a == 1 && b == 1 ? 1 : 0;
}

// Returns a copy made under the lock, so callers can change it without touching the shared status.
G2TBD900::V30Status G2TBD900::GetV30Status() {
  std::lock_guard<std::mutex> g(m_statusLock);
  return m_V30Status;
}

// Settings equal to the stored ones answer 1 at once, with no frame and no pause. The lock covers
// only the comparison and the store, so other users of the status do not wait through the send and
// the pause after it.
int G2TBD900::SetV30Config(const V30Status& s) {
  {
    std::lock_guard<std::mutex> g(m_statusLock);
    const V30Status& c = m_V30Status;
    if (c.Mode == s.Mode && c.Link == s.Link && c.Channel == s.Channel && c.Power == s.Power &&
        c.RadioSetting == s.RadioSetting)
      return 1;
    m_V30Status = s;
  }
  const unsigned char f[13] = {'$', '$', 'V', 'C', 7, 0, s.Mode, s.Link, 0xFF, s.Channel, s.Power, s.RadioSetting,
                               0xFF};
  const int r = SendV30(f, sizeof f);
  PortPause(m_v30ConfigWaitMs);
  return r;
}

int G2TBD900::CheckReceiver() {
  if (m_Port) {
    m_Port->SetReadMode(8);
    m_Port->SetTerminator("\x03");
  }
  if (UnitKind() == kNV3) {
    const unsigned char five = 5;
    SendModemPacket(';', &five, 1);
  }
  StopOutput();
  // Drops the hold just taken by StopOutput along with any older ones, so the next StartOutput
  // really sends its records.
  m_OutputHold = 0;
  return SendPacket(6, nullptr, 0, 0, 0xFF, -1) == 0 ? 1 : 0;
}

// Runs the whole sequence with the port watch off and answers 1 whatever the single steps return.
// Starting from a hold of 0, StopOutput makes it 1, and RequestHardwareInfo raises it to 2 and
// lowers it to 1, so output still waits for another StartOutput.
int G2TBD900::InitReceiver() {
  if (m_Port) {
    SetPortWatch(0, 5);
    m_Port->SetReadMode(8);
    m_Port->SetTerminator("\x03");
  }
  SendPacket(74, nullptr, 0, 0, 0xFF, -1);
  StopOutput();
  SetAntennaHeight();
  ApplyProfile();
  RequestHardwareInfo();
  if (UnitKind() == kA20) Caret(26, "");
  SetPortWatch(1, 5);
  return 1;
}

int G2TBD900::SetAntennaHeight() {
  SetModemDataMode(0);
  // In these records the second byte counts the bytes after it: 12 here, for 14 in all. The height
  // sent is zero; for kV30, SetBase adds the antenna height to the base position itself.
  unsigned char r[14] = {8, 12};
  board::PutF64(r + 2, 0.0);
  r[13] = 0xFF;
  SendAppFile(r, sizeof r);
  SetModemDataMode(1);
  return 1;
}

int G2TBD900::ApplyProfile() {
  const int mask = CurrentMask();
  SetModemDataMode(0);
  const unsigned char r10[3] = {10, 1, 0};
  // Two records in one send: {10, 1, 0}, then type 1 with 8 bytes that begin with the mask.
  const unsigned char both[13] = {10, 1, 0, 1, 8, static_cast<unsigned char>(mask), 1, 99, 0, 0, 0, 0, 0};
  const int a = SendAppFile(r10, sizeof r10);
  const int b = SendAppFile(both, sizeof both);
  // Data mode is restored before the results are checked, so a refused record does not leave the
  // modem out of it. The mask is stored only after both sends succeed.
  SetModemDataMode(1);
  if (a != 0 || b != 0) return 0;
  m_ElevationMask = mask;
  return 1;
}

int G2TBD900::RequestHardwareInfo() {
  StopOutput();
  bool ok = true;
  switch (UnitKind()) {
    case kA20:
      // The call stands before && ok so that the remaining codes are still asked after one has
      // failed.
      for (int code : {1, 2, 17, 18, 3, 4, 5}) ok = Caret(code, "") == 1 && ok;
      break;
    case kNV3:
      ok = SendModemPacket('4', nullptr, 0) == 1;
      ok = SendModemPacket('>', nullptr, 0) == 1 && ok;
      break;
    case kV30: {
      // The case block ends the exchange, which puts the port back in its normal framing before
      // StartOutput below.
      V30Exchange exchange(*this);
      ok = QueryV30Status() == 1;
      break;
    }
    default: break;
  }
  StartOutput();
  if (ok) return 1;
  // After a failed request the stored hardware data is cleared, so that values from an earlier
  // answer are not taken for current ones.
  m_edits.Post([](G2Data& w) { w.Hardware.Reset(); });
  return 0;
}

// Sends the nine output records only when at most one hold is left; otherwise it just lowers the
// count and answers 1. With two holds, the first call sends nothing and the second sends. The
// count stops at 0, so a surplus call does no harm to later pairs.
int G2TBD900::StartOutput() {
  int result = 1;
  if (m_OutputHold <= 1) {
    static const unsigned char kTypes[9] = {1, 6, 8, 9, 11, 12, 34, 35, 2};
    unsigned char data[72];
    for (int i = 0; i < 9; ++i) {
      const unsigned char r[8] = {7, 6, 10, static_cast<unsigned char>(m_PortIndex.load()), 3, 0, kTypes[i], 0};
      std::memcpy(data + 8 * i, r, 8);
    }
    result = SendAppFile(data, sizeof data) == 0 ? 1 : 0;
    SetModemDataMode(1);
  }
  m_OutputHold = std::max(0, m_OutputHold - 1);
  return result;
}

int G2TBD900::StopOutput() {
  SetModemDataMode(0);
  const unsigned char r[6] = {7, 4, 0xFF, static_cast<unsigned char>(m_PortIndex.load()), 0, 0};
  const int status = SendAppFile(r, sizeof r);
  // Counted even when the send failed, so the matching StartOutput still finds its hold.
  ++m_OutputHold;
  return status == 0 ? 1 : 0;
}

// The posted edit shares ownership of the table, so the table lives until the edit has run, even
// after this call returns. On failure the earlier table stays and the error text is taken from
// m_Internet.
bool G2TBD900::FetchSourcetable() {
  auto table = std::make_shared<G2DataNTRIPSourcetable>();
  if (m_Internet.GetSourcetable(table.get()) != 1) {
    m_LastError = m_Internet.LastError();
    return false;
  }
  m_edits.Post([table](G2Data& w) { w.Sourcetable = *table; });
  return true;
}

// In mode 8 a kA20 unit is asked to fetch the table itself; kNV3, and kA20 in mode 1024, fetch it
// through m_Internet. Other combinations have nothing to request and answer 1.
int G2TBD900::RequestSourcetable(int) {
  if (!m_Profile) return 0;
  const structProfileG2& p = *m_Profile;
  const Unit unit = UnitKind();
  if (unit == kA20 && p.CorrectionMode == 8) {
    const std::string address = AnsiText(p.NTRIPIPAddress), user = AnsiText(p.NTRIPUsername),
                      password = AnsiText(p.NTRIPPassword);
    // Checked before StopOutput, so a refused setting can return without leaving a hold behind.
    if (!CheckSecret("NTRIPIPAddress", address, nullptr, false) || !CheckSecret("NTRIPUsername", user, nullptr, true) ||
        !CheckSecret("NTRIPPassword", password, nullptr, true))
      return 0;
    const std::string payload = Byte(0) + Counted(address) + Be16(p.NTRIPPort) + Counted(user) + Counted(password);
    StopOutput();
    Caret(8, Byte(0));
    const int ok = Caret(50, payload);
    StartOutput();
    return ok;
  }
  if ((unit == kA20 && p.CorrectionMode == 1024) || unit == kNV3) return FetchSourcetable() ? 1 : 0;
  return 1;
}

// A null or empty mount point means disconnect, which in mode 8 sends code 53. The format argument
// is ignored; the rover format comes from CorrectionMsg in the profile.
int G2TBD900::ConnectMountpoint(const char* mountpoint, int format, int sendNmea) {
  (void)format;
  if (!m_Profile) return 0;
  const structProfileG2& p = *m_Profile;
  const Unit unit = UnitKind();
  const bool connect = mountpoint && *mountpoint;
  if (connect && !IsValidMountpoint(mountpoint)) {
    m_LastError = L"The mount point is not a valid name.";
    return 0;
  }
  const std::string address = AnsiText(p.NTRIPIPAddress), user = AnsiText(p.NTRIPUsername),
                    password = AnsiText(p.NTRIPPassword);
  if (unit == kNV3 || (unit == kA20 && p.CorrectionMode == 1024)) {
    if (m_Internet.SetCaster(address.c_str(), p.NTRIPPort, mountpoint, user.c_str(), password.c_str(), sendNmea) != 1 ||
        m_Internet.StartStream(8) != 1) {
      m_LastError = m_Internet.LastError();
      return 0;
    }
    if (unit == kA20) SetRover(p.CorrectionMsg);
    return 1;
  }
  if (unit == kA20 && p.CorrectionMode == 8) {
    if (connect &&
        (!CheckSecret("NTRIPIPAddress", address, nullptr, false) ||
         !CheckSecret("NTRIPUsername", user, nullptr, true) || !CheckSecret("NTRIPPassword", password, nullptr, true)))
      return 0;
    StopOutput();
    int ok;
    if (connect) {
      Caret(8, Byte(0));
      ok = Caret(56, Byte(0) + Counted(address) + Be16(p.NTRIPPort) + Counted(mountpoint) + Counted(user) +
                         Counted(password) + Byte(0));
      // SetRover takes and releases a hold of its own inside this one, so output restarts at the
      // StartOutput below and not in the middle of the exchange.
      if (ok == 1) SetRover(p.CorrectionMsg);
    } else {
      ok = Caret(53, "");
    }
    StartOutput();
    return ok;
  }
  return 1;
}

// For kA20, format -1 sends the single byte 2, and other formats send link, format and mask
// together. With CorrectionPort 2, CorrectionMode 8 and format 2, the bytes are 0x22, 1, 0xFF, the
// mask and 99. For kV30 it stops the output on the link port, where SetBase would have started it.
int G2TBD900::SetRover(int format) {
  if (!m_Profile) return 0;
  const structProfileG2& p = *m_Profile;
  switch (UnitKind()) {
    case kA20: {
      StopOutput();
      int ok;
      if (format == -1) {
        ok = Caret(8, Byte(2));
      } else {
        int link;
        if (p.CorrectionPort == 1) link = p.CorrectionMode == 4 ? 0x82 : 2;
        else link = p.CorrectionMode == 4 ? 0x12 : p.CorrectionMode == 8 ? 0x22 : p.CorrectionMode == 1024 ? 0x42 : 2;
        const int f = format == 1 ? 0 : format == 2 ? 1 : 2;
        ok = Caret(8, Byte(link) + Byte(f) + Byte(0xFF) + Byte(CurrentMask()) + Byte(99));
      }
      StartOutput();
      return ok;
    }
    case kV30: {
      const unsigned char r[6] = {7, 4, 0xFF, static_cast<unsigned char>(m_V30Port), 0, 0};
      return SendAppFile(r, sizeof r) == 0 ? 1 : 0;
    }
    default: return 1;
  }
}

// Takes degrees and metres-style height as given, and sends the angles in radians: 45 degrees goes
// out as about 0.7854.
int G2TBD900::SetBase(double latitude, double longitude, double height, int stationId) {
  if (!m_Profile) return 0;
  const structProfileG2& p = *m_Profile;
  const double k = M_PI / 180.0;
  switch (UnitKind()) {
    case kA20: {
      StopOutput();
      const int f = p.CorrectionMsg == 1 ? 0 : p.CorrectionMsg == 4 ? 2 : p.CorrectionMsg == 8 ? 3 : 1;
      const std::string payload = Byte(f) + Byte(stationId & 0xFF) + std::string(" Base    ") + BeDouble(latitude * k) +
                                  BeDouble(longitude * k) + BeDouble(height);
      const int a = Caret(114, payload);
      StopOutput();
      int port;
      if (p.CorrectionPort == 1) port = p.CorrectionMode == 8 ? 1 : 0x81;
      else port = p.CorrectionMode == 8 ? 0x21 : 0x11;
      const int b = Caret(8, Byte(port));
      StartOutput();
      return a == 1 && b == 1 ? 1 : 0;
    }
    case kV30: {
      const unsigned char off[6] = {7, 4, 0xFF, static_cast<unsigned char>(m_V30Port), 0, 0};
      const int a = SendAppFile(off, sizeof off);
      unsigned char r3[39] = {3, 37, 0, 0};
      char name[16];
      // The station number goes in three times: as text of up to 8 characters, as 16 bits and as
      // its low 8 bits. Station 300 gives "300", 0x012C and 0x2C.
      std::snprintf(name, sizeof name, "%d", stationId);
      std::memcpy(r3 + 4, name, std::min<size_t>(std::strlen(name), 8));
      board::PutF64(r3 + 12, latitude * k);
      board::PutF64(r3 + 20, longitude * k);
      board::PutF64(r3 + 28, height + (m_Config ? m_Config->GetAntennaHeight(1) : 0.0));
      board::PutU16(r3 + 36, static_cast<unsigned>(stationId) & 0xFFFF);
      r3[38] = static_cast<unsigned char>(stationId & 0xFF);
      const int b = SendAppFile(r3, sizeof r3);
      // CorrectionMsg chooses the kind, and for value 1 CorrectionMsgRTCM also chooses the
      // message: 1 with 2 gives kind 3, message 10.
      int kind = 0, message = 0;
      switch (p.CorrectionMsg) {
        case 1:
          kind = 3;
          message = p.CorrectionMsgRTCM == 1 ? 9 : p.CorrectionMsgRTCM == 2 ? 10 : p.CorrectionMsgRTCM == 4 ? 11 : 0;
          break;
        case 2: kind = 3, message = 33; break;
        case 4: kind = 2, message = 2; break;
        case 8: kind = 2, message = 0; break;
        default: break;
      }
      const unsigned char r7[10] = {7, 8, static_cast<unsigned char>(kind),    static_cast<unsigned char>(m_V30Port),
                                    3, 0, static_cast<unsigned char>(message), 0,
                                    0, 0};
      const int c = SendAppFile(r7, sizeof r7);
      return a == 0 && b == 0 && c == 0 ? 1 : 0;
    }
    default: return 1;
  }
}

int G2TBD900::RequestBasePosition() { return RequestBasePosition(nullptr, nullptr, nullptr); }

// Units other than kA20 answer 1 without writing the outputs, so callers should set these
// beforehand. Each pointer may be null.
int G2TBD900::RequestBasePosition(double* latitude, double* longitude, double* height) {
  if (UnitKind() != kA20) return 1;
  std::string reply;
  // The exact size is required because the doubles are read at fixed offsets 15, 23 and 31.
  if (Caret(114, "", &reply) != 1 || reply.size() != 40) return 0;
  const auto* r = reinterpret_cast<const unsigned char*>(reply.data());
  if (latitude) *latitude = board::F64(r + 15) * 180.0 / M_PI;
  if (longitude) *longitude = board::F64(r + 23) * 180.0 / M_PI;
  if (height) *height = board::F64(r + 31);
  return 1;
}

// Kind 1 sets up a rover, 2 a base, 3 reads the radio settings and 4 writes them. The link pointer
// must be null or point to a G2RadioInfo, since the cast cannot check it. The helpers use
// m_Profile without testing it and rely on the check here.
int G2TBD900::StartLink(int kind, void* link, double latitude, double longitude, double height, int stationId) {
  if (!m_Profile) return 0;
  auto* record = static_cast<G2RadioInfo*>(link);
  SetPortWatch(0, 5);
  int failures = 0;
  switch (UnitKind()) {
    case kA20: failures = StartLinkA20(kind, record, latitude, longitude, height, stationId); break;
    case kNV3: failures = StartLinkNV3(); break;
    case kV30: failures = StartLinkV30(kind, record, latitude, longitude, height, stationId); break;
    default: break;
  }
  SetPortWatch(1, 5);
  m_LinkActive = 1;
  return failures == 0 ? 1 : 0;
}

int G2TBD900::StartLinkA20(int kind, G2RadioInfo* record, double latitude, double longitude, double height,
                           int stationId) {
  structProfileG2& p = *m_Profile;
  G2Host& host = Host();
  StopOutput();
  if (p.CorrectionPort == 1) {
    const int b = p.CorrectionBaud;
    // Rates not listed, 38400 among them, get code 3.
    const int code = b == 4800 ? 0 : b == 9600 ? 1 : b == 19200 ? 2 : b == 57600 ? 4 : b == 115200 ? 5 : 3;
    Caret(115, Byte(code));  // answer not counted
  }
  bool ok = true;
  if (p.CorrectionMode == 4 && p.CorrectionPort == 2) {
    if (kind >= 1 && kind <= 3) {
      host.UpdateWaitDialog(L"Powering radio");
      ok = Caret(25, Byte(1)) == 1 && Caret(24, Byte(0)) == 1;
    }
    if (ok && kind == 3) {
      host.UpdateWaitDialog(host.LoadText(15143));
      ok = QueryRadio(p.RadioModel, nullptr, record) == 1;
    } else if (ok && kind == 4) {
      host.UpdateWaitDialog(host.LoadText(15144));
      ok = ConfigureRadio(p.RadioModel, nullptr, 4, record ? record->currentChannel : 0, record ? record->protocol : 0,
                          0, record) == 1;
    }
  } else if (p.CorrectionMode == 8) {
    host.UpdateWaitDialog(L"Powering GSM");
    ok = Caret(25, Byte(0)) == 1 && Caret(24, Byte(0)) == 1;
    if (ok) {
      const std::string user = AnsiText(p.GSMUsername), password = AnsiText(p.GSMPassword), apn = AnsiText(p.GSMAPN);
      ok = CheckSecret("GSMUsername", user, nullptr, true) && CheckSecret("GSMPassword", password, nullptr, true) &&
           CheckSecret("GSMAPN", apn, nullptr, false);
      if (ok) {
        host.UpdateWaitDialog(host.LoadText(15145));
        Caret(35, Byte(0x82));  // answer not counted
        // All four calls are made even if one fails; each success adds 1, so only a sum of 4
        // counts as success.
        int sum = Caret(33, Counted(user) + Counted(password));
        sum += Caret(34, Counted(apn));
        sum += Caret(24, Byte(1));
        sum += Caret(53, "");
        ok = sum == 4;
      }
    }
    if (ok) {
      host.UpdateWaitDialog(L"Waiting for signal");
      bool signal = false;
      // Up to 30 tries, ending at the first reply whose fifth byte is below 30. A failed call or a
      // reply of another size uses up a try without the pause.
      for (int i = 0; i < 30 && !signal; ++i) {
        std::string reply;
        if (Caret(40, "", &reply) != 1 || reply.size() != 6) continue;
        if (static_cast<unsigned char>(reply[4]) < 30) signal = true;
        else PortPause(m_signalWaitMs);
      }
      ok = signal;
    }
  } else if (p.CorrectionMode == 1024) {
    // Written into the profile because SetRover would otherwise send link 2 for port 1; with port
    // 2 it sends 0x42 for this mode.
    p.CorrectionPort = 2;
    ok = Caret(25, Byte(0)) == 1 && Caret(24, Byte(0)) == 1;
    if (ok) {
      m_Internet.OutputKind = 2;
      // The source table needs only address and port; mount point and login follow in
      // ConnectMountpoint.
      ok = m_Internet.SetCaster(AnsiText(p.NTRIPIPAddress).c_str(), p.NTRIPPort, nullptr, nullptr, nullptr, 0) == 1 &&
           FetchSourcetable();
    }
  }
  int failures = ok ? 0 : 1;
  if (ok && p.CorrectionMode != 1) {
    if (kind == 1) {
      host.UpdateWaitDialog(host.LoadText(15150));
      failures += SetRover(p.CorrectionMsg) != 1;
    } else if (kind == 2) {
      host.UpdateWaitDialog(host.LoadText(15150));
      failures += SetBase(latitude, longitude, height, stationId) != 1;
    }
  }
  // Reached after failures too, so the hold taken at the top is released.
  StartOutput();
  return failures;
}

int G2TBD900::StartLinkNV3() {
  structProfileG2& p = *m_Profile;
  if (p.CorrectionMode != 1024) return 0;
  // A data port in the profile makes m_Internet write to that port at 19200 baud; without one,
  // OutputKind 2 is used and the modem gets 6 in place of 5.
  if (p.InternetDataPort != 0) {
    const unsigned char five = 5;
    SendModemPacket(';', &five, 1);
    m_Internet.OutputKind = 1;
    m_Internet.SetPortSettings(p.InternetDataPort, 19200, 8, 1, 0);
  } else {
    const unsigned char six = 6;
    SendModemPacket(';', &six, 1);
    m_Internet.OutputKind = 2;
  }
  if (m_Internet.SetCaster(AnsiText(p.NTRIPIPAddress).c_str(), p.NTRIPPort, nullptr, nullptr, nullptr, 0) != 1 ||
      !FetchSourcetable())
    return 1;
  return 0;
}

int G2TBD900::StartLinkV30(int kind, G2RadioInfo* record, double latitude, double longitude, double height,
                           int stationId) {
  structProfileG2& p = *m_Profile;
  G2Host& host = Host();
  int failures = 0;
  // Set first, because SetRover and SetBase put this port number into their records.
  m_V30Port = 1;
  V30Status copy = GetV30Status();
  if (kind == 1) copy.Mode = 1;
  else if (kind == 2) copy.Mode = 0;
  if (p.CorrectionMode == 2) copy.Link = 2;
  else if (p.CorrectionMode == 8) copy.Link = 1;
  else if (p.CorrectionMode == 4) {
    copy.Link = 0;
    if (kind == 3) {
      host.UpdateWaitDialog(host.LoadText(15143));
      StopOutput();
      {
        V30Exchange exchange(*this);
        failures += QueryV30Status() != 1;
      }
      StartOutput();
      const V30Status now = GetV30Status();
      // Taken over from the fresh status, so that the SetV30Config below does not overwrite the
      // radio's own values with older ones. The record carries RadioSetting in reserved1, where
      // kind 4 reads it back.
      copy.Channel = now.Channel, copy.Power = now.Power, copy.RadioSetting = now.RadioSetting;
      if (record) {
        ResetRadioInfo(*record);
        record->currentChannel = copy.Channel;
        record->power = copy.Power;
        record->reserved1 = copy.RadioSetting;
        for (int i = 0; i < 16; ++i) {
          CString label;
          label.Format(L"%d", i);
          record->AddChannel(label, i);
        }
        record->channelCount = 16;
      }
    } else if (kind == 4) {
      host.UpdateWaitDialog(host.LoadText(15144));
      if (record) {
        copy.Channel = static_cast<unsigned char>(record->currentChannel);
        copy.Power = static_cast<unsigned char>(record->power);
        copy.RadioSetting = static_cast<unsigned char>(record->reserved1);
      }
    }
  }
  StopOutput();
  {
    // One exchange covers all the '$$' frames and ends before StartOutput.
    V30Exchange exchange(*this);
    if (p.CorrectionMode == 8) {
      failures += SetV30Caster() != 1;
      failures += SetV30GprsLogin() != 1;
    }
    failures += SetV30Config(copy) != 1;
  }
  StartOutput();
  // The role is set only after every earlier step succeeded.
  if (failures == 0 && kind == 1) {
    host.UpdateWaitDialog(host.LoadText(15150));
    failures += SetRover(p.CorrectionMsg) != 1;
  } else if (failures == 0 && kind == 2) {
    host.UpdateWaitDialog(host.LoadText(15150));
    failures += SetBase(latitude, longitude, height, stationId) != 1;
  }
  return failures;
}

// Closes the internet stream for every unit kind and ignores the answers of the unit, so the link
// counts as inactive even if the unit does not respond.
int G2TBD900::StopLink() {
  m_Internet.Close();
  const Unit unit = UnitKind();
  if (unit == kA20) {
    StopOutput();
    Caret(8, Byte(0));
    Caret(25, Byte(0));
    Caret(24, Byte(0));
    StartOutput();
  } else if (unit == kNV3) {
    const unsigned char five = 5;
    SendModemPacket(';', &five, 1);
  }
  m_LinkActive = 0;
  return 1;
}

// The name can be used to create this driver only after this has run. Each call of the factory
// makes a new object and leaves its deletion to the receiver of the pointer.
void RegisterG2TBD900() {
  G2::RegisterDriver("G2TBD900",
                     [](CGPSConfig* config, CGPSSerial* port) -> G2Base* { return new G2TBD900(config, port); });
}
