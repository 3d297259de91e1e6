/*
 * Drives a GNSS board by text commands and log requests, sent straight to the board or through a
 * host unit that takes device packets. The model code in the profile picks the path: text lines go
 * through SendText, device packets through Packet, and the built-in modem's packets through
 * SendPacket, which passes them on as text. StartLink prepares the port, radio or modem and then
 * calls SetRover or SetBase; the sourcetable and mount point calls work on the link so prepared.
 * Work that needs a quiet port sits between StopOutput and StartOutput, whose hold count lets such
 * pairs nest. SendText and SendPacket report success as 0, the int operations as 1.
 */
#include "app/gnss/drivers/G2Novatel5.h"

#include <cstdio>
#include <cstring>

#include "app/gnss/G2.h"
#include "app/gnss/drivers/CommandText.h"
#include "app/gnss/G2Host.h"
#include "app/gnss/GnssTime.h"
#include "app/gnss/drivers/ModemPacket.h"
#include "app/shell/SurveyUtility.h"
#include "platform/deviceport/GPSSerial.h"
#include "platform/system/Threads.h"

namespace {

// The buffer bounds the result: at most 511 bytes plus the terminator.
std::string Ansi(const CString& text) {
  char buffer[512];
  CSurveyUtility::WideToAnsi(text, buffer, sizeof buffer);
  return buffer;
}

// Two lower-case digits per byte, high half first: "K" is 0x4b and gives "4b". The loop variable
// is unsigned because a byte from 0x80 up would otherwise shift to a negative index into the
// digits.
std::string HexOf(const std::string& text) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : text) {
    hex.push_back(kDigits[c >> 4]);
    hex.push_back(kDigits[c & 15]);
  }
  return hex;
}

// The index is the profile's CorrectionPort, so the order is part of the profile's meaning.
// SetPortName holds the count as a literal 5, which has to follow any change here.
const char* kPortNames[] = {"com1", "com2", "aux", "xcom2", "xcom3"};

}  // namespace

G2Novatel5::G2Novatel5(CGPSConfig* config, CGPSSerial* port) : G2Base(config, port) {}

// The threads are stopped here, while the object is still whole. In the base destructor the
// members of this class would already be gone and a virtual call such as ParseData would no longer
// reach it.
G2Novatel5::~G2Novatel5() { StopThreads(); }

// Worked out from the profile on each call, not stored. Without a profile the code is 0 and the
// result is kPlain, so any other result proves that m_Profile is set; the code for the A20, S8 and
// modem boards dereferences it on that ground.
G2Novatel5::Variant G2Novatel5::GetVariant() const {
  const int code = m_Profile ? m_Profile->GNSSModel : 0;
  if (code == 0x1000002) return kModemBoard;
  if (code == 0x20001) return kA20;
  if (code == 0x2000001) return kS8;
  return kPlain;
}

std::string G2Novatel5::CorrectionPortName() const { return m_PortName; }

// An index outside 0 to 4 falls back to "com1", so the name is not left empty after this call.
// Index 2 gives "aux", the port whose supply StartLink switches on for the modem board.
void G2Novatel5::SetPortName(int correctionPort) {
  const char* name = correctionPort >= 0 && correctionPort < 5 ? kPortNames[correctionPort] : "com1";
  std::snprintf(m_PortName, sizeof m_PortName, "%s", name);
}

// Adds the CR LF itself, so callers pass the bare command. Returns 2 with nothing sent for a null
// text or one that, with CR LF and a terminator, would not fit in kCommandSize. On the A20 the
// packet result 1 becomes 0 and any other becomes 1, and timeout, tries and delay have no effect
// there. Callers test for 0.
int G2Novatel5::SendText(const char* text, int timeout, int tries, int delayMs) {
  if (!text) return 2;
  const size_t n = std::strlen(text);
  if (n + 2 >= static_cast<size_t>(kCommandSize)) return 2;
  std::string line(text, n);
  line += "\r\n";
  // The A20 unit hands its board's commands on inside device packets of code 11.
  if (GetVariant() == kA20)
    return SendDevicePacket(11, reinterpret_cast<const unsigned char*>(line.data()), static_cast<int>(line.size()),
                            nullptr, nullptr) == 1
               ? 0
               : 1;
  return SendCommand(line.c_str(), static_cast<int>(line.size()), timeout, tries, delayMs);
}

// The packet is turned into a command for the current m_PortName, so the port name must be set
// first. An empty command means that nothing could be built and gives 2, the same value SendText
// uses for text it refuses. Repeated tries are spaced by a delay of 1000.
int G2Novatel5::SendPacket(const ModemPacket& packet, int timeout, int tries) {
  const std::string command = packet.SendHexCommand(m_PortName);
  if (command.empty()) return 2;
  return SendText(command.c_str(), timeout, tries, 1000);
}

bool G2Novatel5::Packet(int code, std::initializer_list<int> payload) {
  return Packet(code, std::vector<int>(payload));
}

// Each number is cut to its low byte, so a value above 255 loses its upper part without an error;
// callers split wider values themselves, as with the caster port. The unit's reply content is not
// asked for, and true means that SendDevicePacket returned 1.
bool G2Novatel5::Packet(int code, const std::vector<int>& payload) {
  std::vector<unsigned char> bytes;
  for (int b : payload) bytes.push_back(static_cast<unsigned char>(b & 0xFF));
  return SendDevicePacket(code, bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr) == 1;
}

// Success means that the version query was accepted. The first attempt starts with CR LF, which
// ends whatever partial line the board may already hold; if that attempt fails, the plain query
// gets a second chance.
int G2Novatel5::CheckReceiver() {
  if (!m_Port) return 0;
  m_Port->SetReadMode(128);
  // This model gets a bare seven-byte word without a line end before the first query. Its result
  // is not used, because the version query decides.
  if (m_Profile && m_Profile->GNSSModel == 0x800010) SendCommand("NOVATEL", 7, 0, 1, 1000);
  if (SendText("\r\nlog versiona once") == 0) return 1;
  return SendText("log versiona once") == 0 ? 1 : 0;
}

// Leaves the output stopped: StopOutput takes a hold that is not given back here. Starting from 0
// the count is 1, RequestHardwareInfo moves it to 2 and back to 1 without sending the logs, and
// the next StartOutput switches them on. The replies to the set-up commands are not checked, and
// the result is 1 in each case.
int G2Novatel5::InitReceiver() {
  if (m_Port) {
    SetPortWatch(0, 5);
    m_Port->SetWritePause(0.0, false);
    SetPortWatch(0, 5);
    m_Port->SetReadMode(128);
  }
  StopOutput();
  for (const char* c : {"datum wgs84", "dynamics foot", "magvar auto", "posave off", "unlockoutall",
                        "undulation user 0", "nmeatalker auto"})
    SendText(c);
  if (GetVariant() == kA20) {
    Packet(26);
  } else if (GetVariant() == kS8) {
    const unsigned char zero = 0;
    SendModemPacket('=', &zero, 1);
  } else {
    SendText("interfacemode novatel novatel on");
  }
  SetAntennaHeight();
  ApplyProfile();
  RequestHardwareInfo();
  SetDynamics(1, 1);
  SetGlonass(1);
  SetPortWatch(1, 5);
  return 1;
}

int G2Novatel5::SetAntennaHeight() {
  SendText("rtkantenna l1pc disable");
  return 1;
}

// A Tolerance of 0, 1 or 2 selects its entry in ToleranceSVMask. Any other value, or no profile,
// gives a mask of 10 degrees.
int G2Novatel5::ApplyProfile() {
  const int set = m_Profile ? m_Profile->Tolerance : 0;
  SetElevationMask(m_Profile && set >= 0 && set < 3 ? m_Profile->ToleranceSVMask[set] : 10);
  return 1;
}

// The three masks are meant to agree, so m_ElevationMask changes only when the board took all
// three commands. After a partial refusal it keeps the former value and the result is 0.
int G2Novatel5::SetElevationMask(int degrees) {
  bool ok = SendText(gnss::CommandText("ecutoff %d", degrees).c_str()) == 0;
  // SendText stands to the left of "&& ok" on purpose: the command goes out even after an earlier
  // refusal. With the operands swapped, the first failure would suppress the rest. The same
  // pattern is used throughout this driver.
  ok = SendText(gnss::CommandText("gloecutoff %d", degrees).c_str()) == 0 && ok;
  ok = SendText(gnss::CommandText("rtkelevmask user %d", degrees).c_str()) == 0 && ok;
  if (!ok) return 0;
  m_ElevationMask = degrees;
  return 1;
}

// What is asked depends on the variant: a series of device packets on the A20, two modem packets
// on the S8 and text queries on the other boards. One failed request makes the whole result 0,
// though the remaining ones are still sent.
int G2Novatel5::RequestHardwareInfo() {
  StopOutput();
  bool ok = true;
  if (GetVariant() == kA20) {
    for (int code : {1, 2, 17, 18, 3, 4, 5}) ok = Packet(code) && ok;
  } else if (GetVariant() == kS8) {
    ok = SendModemPacket('4', nullptr, 0) == 1;
    ok = SendModemPacket('>', nullptr, 0) == 1 && ok;
  } else {
    for (const char* c : {"log rxhwlevelsa once", "log rxstatusa once", "log versiona once"})
      ok = SendText(c) == 0 && ok;
  }
  StartOutput();
  if (ok) return 1;
  // Stale version and power texts are not shown; the working record is the monitor's, which
  // resets and publishes it before its next message.
  m_edits |= kEditResetHardware;
  return 0;
}

int G2Novatel5::RequestCorrectionInfo() {
  bool ok = SendText("log refstationa once") == 0;
  ok = SendText("log portstatsa once") == 0 && ok;
  // Bits 32 and 256 are the correction modes for which StartLink assigns an L-band source. A model
  // with neither is not asked for the L-band logs, so their refusal cannot spoil the result.
  if (m_Config && (m_Config->Model().CorrectionModes & (32 | 256))) {
    for (const char* c : {"log lbandinfoa once", "log lbandstata once", "log hpdebuga once"})
      ok = SendText(c) == 0 && ok;
  }
  return ok ? 1 : 0;
}

int G2Novatel5::RequestSatelliteInfo() {
  m_Satellites.Start();
  bool ok = SendText("log gpgsa once") == 0;
  ok = SendText("log gpgsv once") == 0 && ok;
  return ok ? 1 : 0;
}

// Undoes one StopOutput and sends the three logs only when the last hold goes. For example,
// SetRover called from StartLink stops at count 2; its own StartOutput sees 2, sends nothing and
// leaves 1, and the one at the end of StartLink sees 1, sends the logs and leaves 0. With no hold
// at all, the logs are simply requested again.
int G2Novatel5::StartOutput() {
  if (m_OutputHold <= 1) {
    const char* const* logs;
    static const char* const kBinary[] = {"log psrdopb ontime 1.0", "log bslnxyzb ontime 1.0",
                                          "log bestposb ontime 1.0"};
    static const char* const kAscii[] = {"log psrdopa ontime 1.0", "log bslnxyza ontime 1.0",
                                         "log bestposa ontime 1.0"};
    // The A20 is asked for the binary form of the same three logs, the other variants for the
    // ASCII form. Both lists must keep three entries to match the loop.
    logs = GetVariant() == kA20 ? kBinary : kAscii;
    for (int i = 0; i < 3; ++i) SendText(logs[i]);
  }
  if (m_OutputHold > 0) --m_OutputHold;
  return 1;
}

// The hold is taken even when the board refuses the command, so a StartOutput is owed whatever the
// result.
int G2Novatel5::StopOutput() {
  ++m_OutputHold;
  return SendText("unlogall thisport") == 0 ? 1 : 0;
}

// With apply other than 1 nothing is sent and the result is 0.
int G2Novatel5::SetDynamics(int kinematic, int apply) {
  if (apply != 1) return 0;
  return SendText(kinematic == 1 ? "rtkdynamics dynamic" : "rtkdynamics static") == 0 ? 1 : 0;
}

int G2Novatel5::SetStaticInit(int value) {
  return SendText(value == 1 ? "hpstaticinit disable" : "hpstaticinit enable") == 0 ? 1 : 0;
}

int G2Novatel5::SetGlonass(int on) {
  m_GlonassOn = on;
  return SendText(on == 1 ? "unassignall" : "assignall glol1l2 idle") == 0 ? 1 : 0;
}

int G2Novatel5::ResetReceiver() { return SendText("reset") == 0 ? 1 : 0; }
int G2Novatel5::ClearRtkMode() { return SendText("interfacemode all novatel novatel on") == 0 ? 1 : 0; }
int G2Novatel5::PowerOff() { return SendText("softpower now") == 0 ? 1 : 0; }
int G2Novatel5::RequestMemoryInfo() { return SendText("log filechannela once") == 0 ? 1 : 0; }

int G2Novatel5::RequestFileList() {
  StopOutput();
  const int r = SendText("log direnta once", 15) == 0 ? 1 : 0;
  StartOutput();
  return r;
}

// The name does not come from the reply to this call directly but from the latest published data,
// read after the query. The buffer is filled even when the query failed, so the return value and
// the name have to be judged separately.
int G2Novatel5::QueryLogFile(char* buffer, int size) {
  const int r = RequestMemoryInfo();
  if (buffer && size > 0) {
    G2Data copy;
    GetLatestData(copy);
    CSurveyUtility::WideToAnsi(copy.Files.CurrentFile, buffer, size);
  }
  return r;
}

// Decides whether a name can stand between the double quotes of a file command. A quote would end
// the name early, and a control character such as CR would end the command line. Null and empty
// names fail too. Bytes from 0x80 up pass, because the comparison is made on unsigned values.
bool G2Novatel5::IsSafeFileName(const char* name) {
  if (!name || !*name) return false;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p)
    if (*p < 0x20 || *p == 0x7F || std::strchr("\"/\\,;*", *p)) return false;
  return true;
}

// The result 1 says that the name was acceptable and the commands were sent; the board's answers
// are not evaluated. An unacceptable name stops the call before the running group is touched.
int G2Novatel5::StartLogging(const char* file, int rateMs) {
  if (!IsSafeFileName(file)) {
    m_LastError = L"The file name holds a quote, a separator or a control character.";
    return 0;
  }
  const double antenna = m_Config ? m_Config->GetAntennaHeight(1) : 0.0;
  // The order matters: the group is stopped and cleared before new logs are added, and started
  // last, when its contents, mask and antenna height are in place. The rate is given in
  // milliseconds and the command takes seconds, so 200 becomes "0.200".
  const std::string commands[] = {
      "groupuse stop lindquay",
      "group clear",
      "grouplog add lindquay file almanacb onchanged 0.0",
      "grouplog add lindquay file ionutcb onchanged 0.0",
      "grouplog add lindquay file bestposb onchanged 30.0",
      gnss::CommandText("grouplog add lindquay file rangecmpb ontime %.3f", rateMs / 1000.0),
      "grouplog add lindquay file rawephemb onchanged 0.0",
      "groupecutoff set lindquay 0",
      gnss::CommandText("groupantheight set lindquay %.3f", antenna),
      "groupantsn clear lindquay",
      "groupsitename clear lindquay",
      "groupmode set lindquay kinematic",
      "groupposave clear lindquay",
      gnss::CommandText("groupuse start lindquay file \"%s\"", file),
  };
  for (const auto& c : commands) SendText(c.c_str());
  return 1;
}

// The close command needs the name of the open file, so it is looked up first. The buffer starts
// as zeros: if no name arrives it stays empty, fails the name check, and the method returns 0
// without sending a close.
int G2Novatel5::StopLogging() {
  char name[256] = {};
  QueryLogFile(name, sizeof name);
  if (!IsSafeFileName(name)) return 0;
  return SendText(gnss::CommandText("logfile close \"%s\"", name).c_str()) == 0 ? 1 : 0;
}

// Works in two steps around a point. Kind 0 drops any open site and enters a temporary one; kind 1
// gives that site its name and antenna height and leaves it. Without active raw logging, for
// another kind or for an empty name there is nothing to note, which counts as success.
int G2Novatel5::AnnotateLog(int kind, const char* text1, const char*) {
  if (!m_Profile || m_Profile->RawLoggingActive != 1) return 1;
  if (kind == 0) {
    SendText("site cancel");
    return SendText("site enter temp") == 0 ? 1 : 0;
  }
  if (kind != 1 || !text1 || !*text1) return 1;
  // A point name goes into the log annotation without control characters or double quotes.
  std::string name;
  // A double quote turns into a single one and control characters vanish, so 12"A is written as
  // 12'A. A line break left in would split the command in two.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text1); *p; ++p) {
    if (*p < 0x20 || *p == 0x7F) continue;
    name.push_back(*p == '"' ? '\'' : static_cast<char>(*p));
  }
  const double antenna = m_Config ? m_Config->GetAntennaHeight(1) : 0.0;
  bool ok = SendText(gnss::CommandText("siteupdatename set %s", name.c_str()).c_str()) == 0;
  ok = SendText(gnss::CommandText("siteupdateantheight set %.3f", antenna).c_str()) == 0 && ok;
  ok = SendText("siteupdateanttype clear") == 0 && ok;
  // Sent whatever the answers above were, so that a refused name does not leave the temporary site
  // open. Its own result does not count.
  SendText("site leave");
  return ok ? 1 : 0;
}

// The asterisk means all files and has to be tested before the name check, which refuses that
// character.
int G2Novatel5::DeleteFile(const char* file) {
  if (file && std::strcmp(file, "*") == 0) return SendText("del all") == 0 ? 1 : 0;
  if (!IsSafeFileName(file)) {
    m_LastError = L"The file name holds a quote, a separator or a control character.";
    return 0;
  }
  return SendText(gnss::CommandText("del file \"%s\"", file).c_str()) == 0 ? 1 : 0;
}

int G2Novatel5::ResetRtk(int) { return SendText("rtkcommand reset") == 1 ? 0 : 1; }

int G2Novatel5::RequestBasePosition() { return RequestBasePosition(nullptr, nullptr, nullptr); }

// The query must succeed before the stored position is read; otherwise the outputs stay untouched
// and the result is 0. A null pointer skips that value. The three values are copied under one lock
// so that they are taken together.
int G2Novatel5::RequestBasePosition(double* latitude, double* longitude, double* height) {
  if (SendText("log fixa once") != 0) return 0;
  std::lock_guard<std::mutex> g(m_fixedLock);
  if (latitude) *latitude = m_Fixed[0];
  if (longitude) *longitude = m_Fixed[1];
  if (height) *height = m_Fixed[2];
  return 1;
}

// The two values differ in a single bit, 16, which the A20 and S8 units do not report.
int G2Novatel5::GetCapabilities() { return GetVariant() == kA20 || GetVariant() == kS8 ? 103 : 119; }

// On the A20 one packet carries the whole set-up and its result is returned. On the other variants
// the general commands are sent without looking at their answers, and the result can turn to 0
// only through the periodic GGA log.
int G2Novatel5::SetRover(int format) {
  StopOutput();
  bool ok = true;
  if (GetVariant() == kA20) {
    if (format == -1) {
      ok = Packet(8, {2});
    } else {
      const int port = m_Profile ? m_Profile->CorrectionPort : 0, mode = m_Profile ? m_Profile->CorrectionMode : 1;
      // Routing depends on port first and mode second. Its low digit is 2 here, while SetBase uses
      // 1 for the same high digits: port 2 with mode 8 is 0x22 for a rover and 0x21 for a base.
      const int routing = port == 1      ? (mode == 4 ? 0x82 : 0x02)
                          : mode == 4    ? 0x12
                          : mode == 8    ? 0x22
                          : mode == 1024 ? 0x42
                                         : 0x02;
      // Formats 1 and 2 map to 0 and 1, both 4 and 8 to 2, the rest to 0. With port 2, mode 8,
      // format 4 and a mask of 10 the packet is 0x22, 2, 255, 10, 99.
      const int kind = format == 1 ? 0 : format == 2 ? 1 : (format == 4 || format == 8) ? 2 : 0;
      const int set = m_Profile && m_Profile->Tolerance >= 0 && m_Profile->Tolerance < 3 ? m_Profile->Tolerance : 0;
      const int mask = m_Profile ? m_Profile->ToleranceSVMask[set] & 0xFF : 10;
      ok = Packet(8, {routing, kind, 255, mask, 99});
    }
  } else {
    // "fix none" removes the fixed position that an earlier SetBase gave the board; with it in
    // place the receiver would go on acting as a stationary base.
    for (const char* c :
         {"fix none", "dgpstimeout 10", "rtktimeout 10", "rtksolution auto", "rtkbaseline unknown",
          "rtkdynamics dynamic", "rtknetwork auto", "rtksource auto \"any\"", "psrdiffsource auto \"any\""})
      SendText(c);
    // An unknown format leaves kind null, and the port then keeps the interface mode it has.
    const char* kind = format == 1 ? "rtcm" : format == 2 ? "rtcmv3" : (format == 4 || format == 8) ? "cmr" : nullptr;
    if (kind) SendText(gnss::CommandText("interfacemode %s %s novatel", m_PortName, kind).c_str());
    if (GetVariant() != kS8 && m_PortName[0]) {
      // The board sends its own position out through the correction port at an interval of 5 only
      // when the profile asks for it on a mobile caster link. In the other cases an earlier
      // request is cancelled, and a refusal of that is ignored, since there may be nothing to
      // cancel.
      if (m_Profile && m_Profile->CorrectionMode == 8 && m_Profile->MobileMode == 8 && m_Profile->NTRIPCasterNMEA == 1)
        ok = SendText(gnss::CommandText("log %s gpgga ontime 5", m_PortName).c_str()) == 0;
      else SendText(gnss::CommandText("unlog %s gpgga", m_PortName).c_str());
    }
  }
  StartOutput();
  return ok ? 1 : 0;
}

// Both branches give the board its fixed coordinates before its corrections are directed to the
// link. A message type without a case below results in the position command alone.
int G2Novatel5::SetBase(double latitude, double longitude, double height, int stationId) {
  StopOutput();
  bool ok = true;
  if (GetVariant() == kA20) {
    const std::string text = gnss::CommandText("%.8lf %.8lf %.3lf", latitude, longitude, height);
    const int msg = m_Profile ? m_Profile->CorrectionMsg : 0;
    // The payload is message kind, station number, text length, text and a closing zero. Latitude
    // 50, longitude 8 and height 100 give "50.00000000 8.00000000 100.000", so the length byte is
    // 30; the closing zero is not counted in it. Of the station number only the low byte is sent.
    std::vector<int> payload = {msg == 1   ? 0
                                : msg == 4 ? 2
                                : msg == 8 ? 3
                                           : 1,
                                stationId & 0xFF, static_cast<int>(text.size())};
    for (unsigned char c : text) payload.push_back(c);
    payload.push_back(0);
    ok = Packet(114, payload);
    StopOutput();
    const int port = m_Profile ? m_Profile->CorrectionPort : 0, mode = m_Profile ? m_Profile->CorrectionMode : 1;
    const int routing = port == 1 ? (mode == 8 ? 0x01 : 0x81) : (mode == 8 ? 0x21 : 0x11);
    ok = Packet(8, {routing}) && ok;
  } else {
    const double antenna = m_Config ? m_Config->GetAntennaHeight(1) : 0.0;
    std::vector<std::string> c;
    // The antenna height is added because the position to be fixed is that of the antenna: a point
    // at 100.000 under an antenna at 1.800 is sent as 101.800.
    c.push_back(gnss::CommandText("fix position %.10lf %.10lf %.3lf", latitude, longitude, height + antenna));
    const char* p = m_PortName;
    switch (m_Profile ? m_Profile->CorrectionMsg : 0) {
      case 1: {
        // The final "off" silences the board's command responses on this port, so that they do not
        // mix with the correction stream. The other message types do the same.
        c.push_back(gnss::CommandText("interfacemode %s none rtcm off", p));
        c.push_back(gnss::CommandText("dgpstxid rtcm \"%d\"", stationId));
        c.push_back(gnss::CommandText("log %s rtcm3 ontime 15.0", p));
        c.push_back(gnss::CommandText("log %s rtcm22 ontime 15.0", p));
        // The profile is known to exist here, since without one the switch value is 0. Setting 1
        // sends message 18/19, 2 sends message 1, and 4 sends both.
        const int rtcm = m_Profile->CorrectionMsgRTCM;
        if (rtcm == 1) c.push_back(gnss::CommandText("log %s rtcm1819 ontime 1.0", p));
        if (rtcm == 2 || rtcm == 4) c.push_back(gnss::CommandText("log %s rtcm1 ontime 1.0", p));
        if (rtcm == 4) c.push_back(gnss::CommandText("log %s rtcm1819 ontime 1.0", p));
        break;
      }
      case 2:
        c.push_back(gnss::CommandText("interfacemode %s none rtcmv3 off", p));
        c.push_back(gnss::CommandText("dgpstxid rtcmv3 \"%d\"", stationId));
        c.push_back(gnss::CommandText("log %s rtcm1006 ontime 10", p));
        c.push_back(gnss::CommandText("log %s rtcm1004 ontime 1", p));
        c.push_back(gnss::CommandText("log %s rtcm1012 ontime 1", p));
        break;
      case 4:
        c.push_back(gnss::CommandText("interfacemode %s none cmr off", p));
        c.push_back(gnss::CommandText("dgpstxid cmr \"%d\"", stationId));
        c.push_back(gnss::CommandText("log %s cmrobs ontime 1.0", p));
        c.push_back(gnss::CommandText("log %s cmrref ontime 10.0", p));
        c.push_back(gnss::CommandText("log %s cmrdesc ontime 10.0", p));
        break;
      case 8:
        c.push_back(gnss::CommandText("interfacemode %s none cmr off", p));
        c.push_back(gnss::CommandText("dgpstxid cmr \"%d\"", stationId));
        c.push_back(gnss::CommandText("log %s cmrobs ontime 1.0", p));
        c.push_back(gnss::CommandText("log %s cmrplus ontime 1.0", p));
        break;
      default: break;
    }
    for (const auto& s : c) ok = SendText(s.c_str()) == 0 && ok;
  }
  StartOutput();
  return ok ? 1 : 0;
}

// --- Correction link ----------------------------------------------------------------------------

int G2Novatel5::StartLink(int kind, void*, double latitude, double longitude, double height, int stationId) {
  G2Host& host = Host();
  StopOutput();
  SetPortWatch(0, 5);
  bool ok = true;
  const Variant v = GetVariant();
  const structProfileG2* p = m_Profile;
  // Without a profile the mode is 1 and the variant kPlain. Every use of p below lies behind a
  // mode other than 1 or a variant that implies a profile, so the null pointer is not followed.
  const int mode = p ? p->CorrectionMode : 1;
  if (v == kA20) {
    ok = StartLinkA20(kind);
  } else if (v == kS8) {
    ok = StartLinkS8();
    if (ok && mode != 1 && (kind == 1 || kind == 2)) host.UpdateWaitDialog(host.LoadText(15150));
  } else if (mode != 1) {
    SetPortName(p->CorrectionPort);
    const char* port = m_PortName;
    if (mode == 2 || mode == 4 || mode == 8) {
      // The port's supply comes on first, and the pause gives the device on it time to start
      // before the port is configured.
      if (v == kModemBoard && p->CorrectionPort == 2) {
        SendText("comvout aux on");
        PortPause(m_auxSettleMs);
      }
      const char parity = p->CorrectionParity == 1 ? 'o' : p->CorrectionParity == 2 ? 'e' : 'n';
      const char* flow = p->CorrectionFlow == 1 ? "xon" : p->CorrectionFlow == 2 ? "cts" : "n";
      // A port "com2" at 38400 baud, no parity, 8 data bits, 1 stop bit and no flow control gives
      // "com com2 38400 n 8 1 n off on". Parity and flow values other than 1 and 2 count as none.
      ok = SendText(gnss::CommandText("com %s %d %c %d %d %s off on", port, p->CorrectionBaud, parity,
                                      p->CorrectionDataBits, p->CorrectionStopBits, flow)
                        .c_str()) == 0;
      ok = SendText(gnss::CommandText("interfacemode %s novatel novatel", port).c_str()) == 0 && ok;
      if (mode == 4) {
        host.UpdateWaitDialog(host.LoadText(15159));
        if (p->RadioModel == 4 || p->RadioModel == 0x4000) {
          // While this log is on, the bytes the radio sends back on its port are reported to the
          // command port. It is cancelled after the last radio frame.
          ok = SendText(gnss::CommandText("log pass%sa onnew", port).c_str()) == 0 && ok;
          const int channel = p->RadioChannel & 0xFF;
          SendText(gnss::CommandText("sendhex %s 3 2B2B2B", port).c_str(), 2);
          // The last byte is a checksum that brings the sum of the frame to a multiple of 256.
          // Channel 5 gives 01 03 05 F7, and 1 + 3 + 5 + 247 = 256. The two fixed frames below
          // follow the same rule, so a changed byte needs a new last byte.
          SendText(gnss::CommandText("sendhex %s 4 0103%02X%02X", port, channel, (252 - channel) & 0xFF).c_str());
          SendText(gnss::CommandText("sendhex %s 3 011EE1", port).c_str(), 4);
          SendText(gnss::CommandText("sendhex %s 4 011D00E2", port).c_str(), 4);
          SendText(gnss::CommandText("unlog pass%sa", port).c_str());
        } else if (p->RadioModel == 32) {
          m_LastError = L"This radio is not supported on a board port.";
          ok = false;
        }
      } else if (mode == 8) {
        host.UpdateWaitDialog(host.LoadText(15145));
        if (v == kModemBoard) ok = StartModemLink() && ok;
      }
    } else if (mode == 32) {
      host.UpdateWaitDialog(host.LoadText(15161));
      // Two independent bits of OmniStarMode: 4 selects the service for the RTK solution, 2 for
      // the differential one. A cleared bit switches that source off explicitly.
      SendText((p->OmniStarMode & 4) ? "rtksource omnistar" : "rtksource none");
      SendText((p->OmniStarMode & 2) ? "psrdiffsource omnistar" : "psrdiffsource none");
      SendText("hpstaticinit disable");
      if (kind == 3) {
        host.UpdateWaitDialog(host.LoadText(15154));
        ok = SendText("log lbandinfoa once") == 0;
      } else if (kind == 4) {
        host.UpdateWaitDialog(host.LoadText(15155));
        ok = SendText(gnss::CommandText("assignlband omnistar %.0f %d", p->RadioFrequency, p->RadioRate).c_str()) == 0;
      }
    } else if (mode == 256) {
      host.UpdateWaitDialog(host.LoadText(15162));
      SendText(gnss::CommandText("assignlband cdgps %d %d", static_cast<int>(p->RadioFrequency * 1000.0), p->RadioRate)
                   .c_str());
      SendText("psrdiffsource cdgps");
    }
  }
  if (ok && mode != 1) {
    if (kind == 1) {
      host.UpdateWaitDialog(host.LoadText(15150));
      ok = SetRover(p->CorrectionMsg) == 1;
    } else if (kind == 2) {
      host.UpdateWaitDialog(host.LoadText(15150));
      ok = SetBase(latitude, longitude, height, stationId) == 1;
    }
  }
  StartOutput();
  SetPortWatch(1, 5);
  m_LinkActive = 1;
  return ok ? 1 : 0;
}

// Checks the texts before any of them goes into a packet and stops at the first bad one. Each is
// registered as a secret both as plain text and in hex, because packets leave through
// SendHexCommand and the plain form would not match there.
bool G2Novatel5::CheckPacketTexts(std::initializer_list<const CString*> texts) {
  for (const CString* t : texts) {
    const std::string s = Ansi(*t);
    if (!IsPacketText(s.c_str())) {
      m_LastError = L"A modem setting holds a line break or another control character.";
      return false;
    }
    AddSecret(s.c_str());
    AddSecret(HexOf(s).c_str());
  }
  return true;
}

// Needs a profile and a port name, both given when StartLink calls it. The order is fixed: drop
// any old connection, open the GPRS bearer, then connect over it. The pass-through log is switched
// on at the start and off again on each way out after that.
bool G2Novatel5::StartModemLink() {
  const structProfileG2& p = *m_Profile;
  G2Host& host = Host();
  const char* port = m_PortName;
  if (!CheckPacketTexts({&p.GSMUsername, &p.GSMPassword, &p.NetworkUsername, &p.NetworkPassword})) return false;
  bool ok = SendText(gnss::CommandText("log pass%sa onnew", port).c_str()) == 0;
  ok = SendText("appcontrol USERGPIO 1 0") == 0 && ok;
  ModemPacket packet;
  packet.MakeDisconnect();
  // There may be no connection to close, so the result is not looked at.
  SendPacket(packet, 5, 4);
  packet.MakeGprsBearer(Ansi(p.GSMUsername).c_str(), Ansi(p.GSMPassword).c_str(), Ansi(p.GSMAPN).c_str(), 0);
  if (SendPacket(packet, 30, 1) != 0) {
    SendText(gnss::CommandText("unlog pass%sa", port).c_str());
    return false;
  }
  bool built = false;
  // Mode 4 connects to the configured network address, mode 8 only opens TCP to the caster, whose
  // mount point follows later through ConnectMountpoint. Any other mode leaves built false, and no
  // connect packet is sent.
  if (p.MobileMode == 4) {
    host.UpdateWaitDialog(L"Connecting to internet");
    built = packet.MakeInternetConnect(Ansi(p.NetworkUsername).c_str(), Ansi(p.NetworkPassword).c_str(),
                                       Ansi(p.NetworkIPAddress).c_str(), p.NetworkPort, "");
  } else if (p.MobileMode == 8) {
    host.UpdateWaitDialog(host.LoadText(15147));
    built = packet.MakeTcpConnect(Ansi(p.NTRIPIPAddress).c_str(), p.NTRIPPort);
  }
  // A connect packet that fails does not fail the set-up.
  if (built && SendPacket(packet, 30, 1) == 0) {
    if (p.MobileMode == 4 && p.NetworkNMEA == 1) SendText(gnss::CommandText("log %s gpgga ontime 5", port).c_str());
    m_edits |= kEditLinkConnected;
  }
  SendText(gnss::CommandText("unlog pass%sa", port).c_str());
  return ok;
}

// The internet client is closed first for every variant, as it may be the one feeding corrections.
// What follows depends on the hardware that StartLink switched on.
int G2Novatel5::StopLink() {
  m_Internet.Close();
  const Variant v = GetVariant();
  bool ok = true;
  if (v == kA20) {
    StopOutput();
    Packet(8, {0});
    Packet(25, {0});
    Packet(24, {0});  // radio and modem off
    StartOutput();
  } else if (v == kS8) {
    if (m_Profile && m_Profile->CorrectionMode == 8) {
      // Modem packet 53 switches where the text commands go: 2 leads to the unit's modem, 0 back
      // to the board. The pause lets the switch take effect before the first modem command, and
      // the source commands for the board have to wait until the route is back.
      const unsigned char route = 2, back = 0;
      SendModemPacket(53, &route, 1);
      PortPause(m_s8RouteWaitMs);
      SendText("SOUTH,CLOSE");
      SendModemPacket(53, &back, 1);
      for (const char* c : {"rtksource auto", "psrdiffsource auto"}) ok = SendText(c) == 0 && ok;
    }
  } else {
    for (const char* c : {"rtksource none", "psrdiffsource none", "unlogall all_ports"}) ok = SendText(c) == 0 && ok;
    if (v == kModemBoard) {
      SendText("comvout aux off");
      m_edits |= kEditLinkCleared;
    }
  }
  m_LinkActive = 0;
  return ok ? 1 : 0;
}

// Variants without a way to fetch a table here return 1 with nothing sent; that includes an S8
// outside mode 8. For the modem board the request is sent as packets through the port named by
// m_PortName, and an empty name skips the exchange.
int G2Novatel5::RequestSourcetable(int) {
  if (GetVariant() == kA20) return RequestSourcetableA20();
  if (GetVariant() == kS8 && m_Profile && m_Profile->CorrectionMode == 8) return RequestSourcetableS8();
  if (GetVariant() != kModemBoard) return 1;
  const structProfileG2& p = *m_Profile;
  StopOutput();
  bool ok = true;
  if (m_PortName[0]) {
    const char* port = m_PortName;
    ok = SendText(gnss::CommandText("interfacemode %s novatel novatel", port).c_str(), 30) == 0;
    ok = SendText(gnss::CommandText("log pass%sa onnew", port).c_str()) == 0 && ok;
    ModemPacket packet;
    if (packet.MakeTcpConnect(Ansi(p.NTRIPIPAddress).c_str(), p.NTRIPPort)) SendPacket(packet, 30, 1);
    packet.MakeType27();
    SendPacket(packet, 0, 1);
    // Asking a caster for the root path makes it answer with its sourcetable. The size passed
    // below leaves out the terminating zero of the literal, which does not belong to the request.
    static const char kRequest[] =
        "GET / HTTP/1.0\r\nUser-Agent: NTRIP Tarnwick\r\nAccept: */*\r\nConnection: close\r\n\r\n";
    packet.MakeData(reinterpret_cast<const unsigned char*>(kRequest), static_cast<int>(sizeof kRequest - 1));
    ok = SendPacket(packet, 30, 1) == 0 && ok;
    m_SourcetableFlag = 0;
    ok = SendText(gnss::CommandText("unlog pass%sa", port).c_str()) == 0 && ok;
    // The port was put into command mode for the exchange; this sets it back to the correction
    // format of the profile.
    SetRover(p.CorrectionMsg);
  }
  StartOutput();
  return ok ? 1 : 0;
}

// A null or empty mount point means disconnect. Names and credentials are checked before
// StopOutput, so a refused setting returns without an open hold and without disturbing the board.
int G2Novatel5::ConnectMountpoint(const char* mountpoint, int format, int sendNmea) {
  if (GetVariant() == kA20) return ConnectMountpointA20(mountpoint, format, sendNmea);
  if (GetVariant() == kS8 && m_Profile && m_Profile->CorrectionMode == 8)
    return ConnectMountpointS8(mountpoint, sendNmea);
  if (GetVariant() != kModemBoard) return 1;
  const structProfileG2& p = *m_Profile;
  const bool connect = mountpoint && *mountpoint;
  if (connect && !IsValidMountpoint(mountpoint)) {
    m_LastError = L"The mount point is not a valid name.";
    return 0;
  }
  if (connect && !CheckPacketTexts({&p.NTRIPUsername, &p.NTRIPPassword})) return 0;
  StopOutput();
  const char* port = m_PortName;
  bool ok = SendText(gnss::CommandText("interfacemode %s novatel novatel", port).c_str(), 30) == 0;
  ok = SendText(gnss::CommandText("log pass%sa onnew", port).c_str()) == 0 && ok;
  ModemPacket packet;
  if (connect) {
    ok = packet.MakeNtripConnect(Ansi(p.NTRIPUsername).c_str(), Ansi(p.NTRIPPassword).c_str(),
                                 Ansi(p.NTRIPIPAddress).c_str(), p.NTRIPPort, mountpoint, sendNmea == 1) &&
         ok;
    ok = SendPacket(packet, 30, 1) == 0 && ok;
    ok = SendText(gnss::CommandText("unlog pass%sa", port).c_str()) == 0 && ok;
    // The switch back to the correction format comes after the pass-through log has ended, and
    // only when the whole exchange went well.
    if (ok) SetRover(p.CorrectionMsg);
  } else {
    packet.MakeDisconnect();
    ok = SendPacket(packet, 5, 5) == 0 && ok;
    SendText(gnss::CommandText("unlog pass%sa", port).c_str());
    SendText(gnss::CommandText("unlog %s gpgga", port).c_str());
  }
  StartOutput();
  return ok ? 1 : 0;
}

// --- The A20 unit's link -----------------------------------------------------------------------

bool G2Novatel5::AppendText(std::vector<int>& payload, const CString& text, bool secret) {
  const std::string t = Ansi(text);
  if (t.size() > 255) {
    m_LastError = L"A setting is longer than 255 bytes and cannot go to the host unit.";
    return false;
  }
  if (secret) AddSecret(t.c_str());
  payload.push_back(static_cast<int>(t.size()));
  for (unsigned char c : t) payload.push_back(c);
  return true;
}

// Returns false at the first packet that fails, with m_LastError set only where a text is given.
// The caller holds the output and restarts it in both cases.
bool G2Novatel5::StartLinkA20(int kind) {
  const structProfileG2& p = *m_Profile;
  G2Host& host = Host();
  std::snprintf(m_PortName, sizeof m_PortName, "%s", "com2");
  bool ok = true;
  if (p.CorrectionPort == 1) {
    const int b = p.CorrectionBaud;
    // The unit takes a code for the speed: 4800, 9600 and 19200 are 0 to 2, 57600 is 4, 115200 is
    // 5, and anything else, 38400 included, is sent as 3.
    ok = Packet(115, {b == 4800 ? 0 : b == 9600 ? 1 : b == 19200 ? 2 : b == 57600 ? 4 : b == 115200 ? 5 : 3});
  }
  if (!ok) return false;
  switch (p.CorrectionMode) {
    case 4:
      if (p.CorrectionPort != 2) break;
      if (kind >= 1 && kind <= 3) {
        host.UpdateWaitDialog(L"Powering radio");
        // Packet 25 switches the radio and packet 24 the modem. Each mode turns on the one it uses
        // and turns the other off; mode 1024 needs neither.
        if (!Packet(25, {1}) || !Packet(24, {0})) return false;
      }
      if (kind == 3 || kind == 4) {
        m_LastError = L"Reading and programming the unit's radio is not available in this build.";
        return false;
      }
      break;
    case 8: {
      host.UpdateWaitDialog(L"Powering GSM");
      if (!Packet(25, {0}) || !Packet(24, {1})) return false;
      host.UpdateWaitDialog(host.LoadText(15145));
      std::vector<int> account, apn;
      if (!AppendText(account, p.GSMUsername, true) || !AppendText(account, p.GSMPassword, true) ||
          !AppendText(apn, p.GSMAPN, false))
        return false;
      if (!Packet(35, {0x82}) || !Packet(33, account) || !Packet(34, apn)) return false;
      host.UpdateWaitDialog(L"Waiting for signal");
      bool signal = false;
      // At most 30 rounds. The reply length is tested before the fifth byte is read, so a short or
      // empty reply is not interpreted. The pause follows a reply without signal; a failed packet
      // uses up its round without one.
      for (int round = 0; round < 30 && !signal; ++round) {
        unsigned char reply[kCommandSize];
        int length = 0;
        if (SendDevicePacket(40, nullptr, 0, reply, &length) != 1) continue;
        if (length == 6 && reply[4] < 30) signal = true;
        else PortPause(m_signalWaitMs);
      }
      if (!signal) {
        m_LastError = L"The unit's modem found no signal.";
        return false;
      }
      break;
    }
    case 1024: {
      // Written into the profile itself, because SetRover looks at the port before the mode: with
      // port 1 it would pick routing 0x02, with port 2 mode 1024 gets 0x42.
      m_Profile->CorrectionPort = 2;
      if (!Packet(25, {0}) || !Packet(24, {0})) return false;
      // The unit takes corrections only on the board's command port: the client writes there.
      m_Internet.OutputKind = 2;
      const std::string address = Ansi(p.NTRIPIPAddress);
      // No mount point or account is needed to read the sourcetable. ConnectMountpointA20 sets the
      // caster again with both.
      if (!m_Internet.SetCaster(address.c_str(), p.NTRIPPort, nullptr, nullptr, nullptr, 0)) {
        m_LastError = m_Internet.LastError();
        return false;
      }
      if (!FetchSourcetable()) return false;
      break;
    }
    default: break;
  }
  if (p.CorrectionMode != 1 && (kind == 1 || kind == 2)) host.UpdateWaitDialog(host.LoadText(15150));
  return true;
}

int G2Novatel5::RequestSourcetableS8() {
  const structProfileG2& p = *m_Profile;
  const std::string caster = Ansi(p.NTRIPIPAddress);
  if (!CheckSouthField("NTRIPIPAddress", caster)) return 0;
  StopOutput();
  const unsigned char route = 2, back = 0;
  SendModemPacket(53, &route, 1);
  PortPause(m_s8RouteWaitMs);
  bool ok = SendText("SOUTH,CLOSE") == 0;
  if (ok) {
    ok = SendText(gnss::CommandText("SOUTH,IPSET,%s,%d,,", caster.c_str(), p.NTRIPPort).c_str()) == 0;
    ok = SendText("SOUTH,SAVECONFIG") == 0 && ok;
    // The flag is raised just before the open command, during which the table is expected, and
    // lowered again on each path below.
    m_S8SourcetableFlag = 1;
    ok = SendText("SOUTH,OPEN", 30) == 0 && ok;
    if (ok) SendText("SOUTH,CLOSE");
  }
  m_S8SourcetableFlag = 0;
  // The route goes back even after a failure. Otherwise the log commands of StartOutput would end
  // up at the modem.
  SendModemPacket(53, &back, 1);
  StartOutput();
  return ok ? 1 : 0;
}

// The board and the modem share one text channel, so the order is strict: position query to the
// board, route to the modem, modem settings, route back, and then the rover commands for the
// board. An empty mount point only closes the connection.
int G2Novatel5::ConnectMountpointS8(const char* mountpoint, int sendNmea) {
  const structProfileG2& p = *m_Profile;
  const bool connect = mountpoint && *mountpoint;
  const std::string caster = Ansi(p.NTRIPIPAddress);
  if (connect && (!IsValidMountpoint(mountpoint) || !CheckSouthField("The mount point", mountpoint))) {
    if (m_LastError.IsEmpty()) m_LastError = L"The mount point is not a valid name.";
    return 0;
  }
  if (!CheckSouthField("NTRIPIPAddress", caster)) return 0;
  StopOutput();
  const unsigned char route = 2, back = 0;
  bool ok = true;
  if (connect) {
    // Asked while the route still leads to the board, so that m_LastGga can be current when it is
    // handed to the modem further down.
    ok = SendText("log gpgga once") == 0;
    if (ok) {
      SendModemPacket(53, &route, 1);
      PortPause(m_s8RouteWaitMs);
      ok = SendText("SOUTH,CLOSE") == 0;
    }
    if (ok) {
      ok = SendText(gnss::CommandText("SOUTH,IPSET,%s,%d,%s", caster.c_str(), p.NTRIPPort, mountpoint).c_str()) == 0;
      if (sendNmea == 1) {
        // The stored sentence may end with CR LF. That would break the command line inside the
        // quotes, so the line end is removed first.
        std::string gga = m_LastGga;
        while (!gga.empty() && (gga.back() == '\r' || gga.back() == '\n')) gga.pop_back();
        ok = SendText("SOUTH,USEGGA,ON,10") == 0 && ok;
        ok = SendText(("SOUTH,GGA,\"" + gga + "\"").c_str()) == 0 && ok;
      } else {
        ok = SendText("SOUTH,USEGGA,OFF") == 0 && ok;
        SendText("SOUTH,GGA,\"\"");
      }
      SendText("SOUTH,SAVECONFIG");
      m_S8StreamFlag = 1;
      ok = SendText("SOUTH,OPEN", 60) == 0 && ok;
      m_S8StreamFlag = 0;
      ok = SendText("SOUTH,SAVECONFIG") == 0 && ok;
    }
    SendModemPacket(53, &back, 1);
    if (ok) ok = SetRover(p.CorrectionMsg) == 1;
  } else {
    SendModemPacket(53, &route, 1);
    SendText("SOUTH,CLOSE");
    SendModemPacket(53, &back, 1);
  }
  StartOutput();
  return ok ? 1 : 0;
}

// Commas separate the fields of the modem's commands and a colon separates user and password in
// SOUTH,USER, so a value holding either would be split in the wrong place. An empty value passes.
// The name is used only in the error text; the value itself is not shown.
bool G2Novatel5::CheckSouthField(const char* name, const std::string& value) {
  for (unsigned char c : value) {
    if (c >= 0x20 && c != 0x7F && c != ',' && c != ':') continue;
    CString text;
    if (c < 0x20 || c == 0x7F) text.Format(L"%hs holds a control character and cannot go to the unit's modem.", name);
    else text.Format(L"%hs holds the character '%c', which the unit's modem takes as a separator.", name, c);
    m_LastError = text;
    return false;
  }
  return true;
}

// Mode 2 needs one device packet, mode 8 the full modem set-up, and other modes nothing. The mount
// point is left empty here and comes later through ConnectMountpointS8.
bool G2Novatel5::StartLinkS8() {
  const structProfileG2& p = *m_Profile;
  G2Host& host = Host();
  std::snprintf(m_PortName, sizeof m_PortName, "%s", "com2");
  if (p.CorrectionMode == 2) {
    const unsigned char device = 5;
    return SendModemPacket(59, &device, 1) == 1;
  }
  if (p.CorrectionMode != 8) return true;
  const std::string apn = Ansi(p.GSMAPN), user = Ansi(p.GSMUsername), password = Ansi(p.GSMPassword),
                    caster = Ansi(p.NTRIPIPAddress), casterUser = Ansi(p.NTRIPUsername),
                    casterPassword = Ansi(p.NTRIPPassword);
  // Every field is checked, and the secrets masked, before the first goes out.
  if (!CheckSouthField("GSMAPN", apn) || !CheckSouthField("GSMUsername", user) ||
      !CheckSouthField("GSMPassword", password) || !CheckSouthField("NTRIPIPAddress", caster) ||
      !CheckSouthField("NTRIPUsername", casterUser) || !CheckSouthField("NTRIPPassword", casterPassword))
    return false;
  for (const std::string* secret : {&user, &password, &casterUser, &casterPassword})
    if (!secret->empty()) AddSecret(secret->c_str());
  host.UpdateWaitDialog(host.LoadText(15145));
  const unsigned char modem = 4, route = 2, back = 0;
  SendModemPacket(59, &modem, 1);
  SendModemPacket(53, &route, 1);
  PortPause(m_s8RouteWaitMs);
  bool ok = SendText("SOUTH,CLOSE") == 0;
  if (ok) {
    for (const std::string& c :
         {std::string("SOUTH,COM,19200,115200"), std::string("SOUTH,MODEGPRS"), std::string("SOUTH,MODENTRIP"),
          std::string("SOUTH,USEGGA,OFF"), "SOUTH,APN," + apn + "," + user + "," + password + ","})
      ok = SendText(c.c_str()) == 0 && ok;
    // A result of 1 is taken to mean that the modem's settings differ from the wanted ones. The
    // modem is then reset after saving, and the wait covers its restart; otherwise the restart is
    // spared.
    const bool differs = SendText("SOUTH,READALL") == 1;
    ok = SendText(gnss::CommandText("SOUTH,IPSET,%s,%d,,", caster.c_str(), p.NTRIPPort).c_str()) == 0 && ok;
    ok = SendText(("SOUTH,USER," + casterUser + ":" + casterPassword).c_str()) == 0 && ok;
    ok = SendText("SOUTH,SAVECONFIG") == 0 && ok;
    if (ok && differs) {
      host.UpdateWaitDialog(L"Activating changes");
      ok = SendText("SOUTH,RESET,ON") == 0;
      PortPause(m_s8ResetWaitMs);
      ok = SendText("SOUTH,CLOSE") == 0 && ok;
    }
    if (ok) {
      host.UpdateWaitDialog(L"Waiting for signal");
      // Asks up to 60 times with a delay of 1000 ms, so the wait for a signal can last about a
      // minute or more.
      ok = SendText("SOUTH,CSQ", -1, 60, 1000) == 0;
      if (!ok) m_LastError = L"The unit's modem found no signal.";
    }
  }
  SendModemPacket(53, &back, 1);
  return ok;
}

// The download runs without the lock, which is held only while the finished table is moved over.
// The edit flag is set afterwards, so whoever acts on it finds the new table in place. On failure
// the former table stays.
bool G2Novatel5::FetchSourcetable() {
  auto table = std::make_unique<G2DataNTRIPSourcetable>();
  if (m_Internet.GetSourcetable(table.get()) != 1) {
    m_LastError = m_Internet.LastError();
    return false;
  }
  {
    std::lock_guard<std::mutex> g(m_fixedLock);
    m_fetchedTable = std::move(table);
  }
  m_edits |= kEditSourcetable;
  return true;
}

int G2Novatel5::RequestSourcetableA20() {
  const structProfileG2& p = *m_Profile;
  if (p.CorrectionMode == 1024) return FetchSourcetable() ? 1 : 0;
  if (p.CorrectionMode != 8) return 1;
  // After the leading zero come the address, the port as two bytes with the high one first, and
  // the account. Port 2101 is sent as 8 and 53. Each text carries its own length byte, and the
  // total has to stay within 255 as well.
  std::vector<int> payload = {0};
  if (!AppendText(payload, p.NTRIPIPAddress, false)) return 0;
  payload.push_back((p.NTRIPPort >> 8) & 0xFF);
  payload.push_back(p.NTRIPPort & 0xFF);
  if (!AppendText(payload, p.NTRIPUsername, true) || !AppendText(payload, p.NTRIPPassword, true)) return 0;
  if (payload.size() > 255) {
    m_LastError = L"The caster settings are longer than one host-unit packet; nothing was sent.";
    return 0;
  }
  StopOutput();
  Packet(8, {0});
  const bool ok = Packet(50, payload);
  StartOutput();
  return ok ? 1 : 0;
}

// In mode 1024 the program's own internet client opens the stream, and the unit is only set up as
// a rover. In mode 8 the unit's modem connects, and the mount point stands between the port and
// the account in the payload.
int G2Novatel5::ConnectMountpointA20(const char* mountpoint, int, int sendNmea) {
  const structProfileG2& p = *m_Profile;
  const bool connect = mountpoint && *mountpoint;
  if (connect && !IsValidMountpoint(mountpoint)) {
    m_LastError = L"The mount point is not a valid name.";
    return 0;
  }
  if (p.CorrectionMode == 1024) {
    const std::string address = Ansi(p.NTRIPIPAddress), user = Ansi(p.NTRIPUsername), password = Ansi(p.NTRIPPassword);
    if (!m_Internet.SetCaster(address.c_str(), p.NTRIPPort, mountpoint, user.c_str(), password.c_str(), sendNmea) ||
        !m_Internet.StartStream(8)) {
      m_LastError = m_Internet.LastError();
      return 0;
    }
    SetRover(p.CorrectionMsg);
    return 1;
  }
  if (p.CorrectionMode != 8) return 1;
  // The whole packet is built and checked before anything is sent.
  std::vector<int> payload = {0};
  if (connect) {
    bool built = AppendText(payload, p.NTRIPIPAddress, false);
    payload.push_back((p.NTRIPPort >> 8) & 0xFF);
    payload.push_back(p.NTRIPPort & 0xFF);
    built = built && AppendText(payload, CString(mountpoint), false) && AppendText(payload, p.NTRIPUsername, true) &&
            AppendText(payload, p.NTRIPPassword, true);
    payload.push_back(0);
    if (built && payload.size() > 255) {
      m_LastError = L"The caster settings are longer than one host-unit packet; nothing was sent.";
      built = false;
    }
    if (!built) return 0;
  }
  bool ok = true;
  StopOutput();
  if (connect) {
    // The connect packet goes out only if the unit accepted packet 8 with 0, the same one StopLink
    // begins with. The rover set-up follows only after both succeeded.
    ok = Packet(8, {0}) && Packet(56, payload);
    if (ok) SetRover(p.CorrectionMsg);
  } else {
    ok = Packet(53);
  }
  StartOutput();
  return ok ? 1 : 0;
}

// Expects the date as eight digits, year first, and returns -1 for anything that is not a
// plausible time. The time may lack leading zeros: "93005" is padded to "093005" and read as
// 9:30:05. Second 60 is allowed for a leap second, while the day is checked against 31 without
// regard to the month.
int64_t G2Novatel5::ParseFileTime(const CString& date, const CString& time) {
  CString t = time;
  while (t.GetLength() < 6) t = L"0" + t;
  // Gives -1 as soon as a character is not a digit. A real field cannot be negative, so the range
  // checks below catch it.
  auto num = [](const CString& s, int at, int n) {
    int v = 0;
    for (int i = 0; i < n; ++i) {
      const wchar_t c = s[at + i];
      if (c < L'0' || c > L'9') return -1;
      v = v * 10 + (c - L'0');
    }
    return v;
  };
  const int year = num(date, 0, 4), month = num(date, 4, 2), day = num(date, 6, 2);
  const int hour = num(t, 0, 2), minute = num(t, 2, 2), second = num(t, 4, 2);
  if (year < 0 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 ||
      minute > 59 || second < 0 || second > 60)
    return -1;
  return gnss::UtcFromFields(year, month, day, hour, minute, second);
}

// Has to run before a driver is requested under this name.
void RegisterG2Novatel5() {
  G2::RegisterDriver("G2Novatel5",
                     [](CGPSConfig* config, CGPSSerial* port) -> G2Base* { return new G2Novatel5(config, port); });
}
