/*
 * Turns the driver operations into ASCII commands for the receiver and judges each by its reply
 * code. Nearly everything goes through SendAltusCommand, while the periodic position query sits in
 * the base's command queue, which StartOutput fills and StopOutput empties. Several operations
 * first send a "get" command, whose reply the parser stores under m_savedLock, and then read the
 * stored copy to restore or decide something. Hence the "get" has to precede the change it
 * protects. Exchanges that join two ports take COM3 away from the command interpreter until
 * kReturnToCommands is sent.
 */
#include "app/gnss/drivers/G2Altus.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "app/gnss/G2.h"
#include "app/gnss/G2Host.h"
#include "app/gnss/drivers/CommandFields.h"
#include "app/gnss/drivers/CommandText.h"
#include "app/gnss/drivers/GrilShared.h"
#include "app/gnss/drivers/NovatelFrame.h"
#include "app/shell/SurveyUtility.h"
#include "platform/deviceport/GPSSerial.h"
#include "platform/system/Threads.h"

namespace {

using gnss::CommandText;

constexpr const char* kReturnToCommands = "SSSSSSSSSS";
// Carries its own CR LF because it goes into the queue as it is, not through SendAltusCommand,
// which adds the line end.
constexpr const char* kPvtQuery = "exeSBFOnce, COM3, PVTGeodetic+PosCovGeodetic+PosCart+EndOfPVT\r\n";
constexpr const char* kDiffCorrUsage = "setDiffCorrUsage, LowLatency, 20, auto, 0, off";
constexpr const char* kRtkModes = "StandAlone+DGPS+RTKFloat+RTKFixed";
// Characters a quoted AT or command field cannot hold.
constexpr const char* kQuoted = "\"";
// Characters a file name of the disk commands cannot hold.
constexpr const char* kFileSeparators = ",;\"*$";

std::string Ansi(const CString& text) { return gnss::AnsiText(text); }

// Matches on part of the name, so "RTCMv2", "RTCMv3" and "CMRv2" all count as corrections, while
// "SBF+NMEA" does not.
bool HasCorrectionOutput(const std::string& mode) {
  return mode.find("CMR") != std::string::npos || mode.find("RTCM") != std::string::npos;
}

// Restores the port's framing and terminator when the power-controller exchange ends, on every
// path (time-outs included).
class FramingScope {
 public:
  explicit FramingScope(CGPSSerial* port) : m_port(port) {
    if (m_port) m_port->GetTerminator(m_terminator);
  }
  // The terminator goes back to the saved text, the read mode to 32, which is what CheckReceiver
  // and InitReceiver set.
  ~FramingScope() {
    if (m_port) {
      m_port->SetTerminator(m_terminator);
      m_port->SetReadMode(32);
    }
  }
  // A copy would restore the port a second time, possibly in the middle of a later exchange.
  FramingScope(const FramingScope&) = delete;
  FramingScope& operator=(const FramingScope&) = delete;

 private:
  CGPSSerial* m_port;
  char m_terminator[8] = {};
};

// WGS84 geodetic (degrees, metres) to earth-centred X, Y, Z; false for a position off the earth.
bool LlhToXyz(double latitude, double longitude, double height, double* x, double* y, double* z) {
  // Longitude needs no range check since sine and cosine repeat every 360 degrees. The outputs
  // stay untouched when false is returned.
  if (!std::isfinite(latitude) || !std::isfinite(longitude) || !std::isfinite(height) || std::fabs(latitude) > 90.0)
    return false;
  constexpr double kA = 6378137.0, kF = 1.0 / 298.257223563, kE2 = kF * (2.0 - kF);
  const double lat = latitude * M_PI / 180.0, lon = longitude * M_PI / 180.0;
  // Radius of curvature in the prime vertical. At latitude 0 it equals kA, so latitude 0,
  // longitude 0, height 0 gives X = 6378137, Y = 0, Z = 0.
  const double n = kA / std::sqrt(1.0 - kE2 * std::sin(lat) * std::sin(lat));
  *x = (n + height) * std::cos(lat) * std::cos(lon);
  *y = (n + height) * std::cos(lat) * std::sin(lon);
  *z = (n * (1.0 - kE2) + height) * std::sin(lat);
  return true;
}

}  // namespace

G2Altus::G2Altus(CGPSConfig* config, CGPSSerial* port) : G2Base(config, port) {}

// The threads have to end here and not in the base's destructor: ParseData runs on the monitor
// thread and uses members of this class, which are gone by the time ~G2Base runs.
G2Altus::~G2Altus() { StopThreads(); }

int G2Altus::SendAltusCommand(const std::string& text, int timeout, int attempts, int delayMs) {
  // 1997 characters plus CR LF make 1999, which leaves room for a closing zero in 2000 bytes. A
  // text that CommandText had to cut is 1999 long, so it is refused here and not sent shortened.
  if (text.size() > 1997) return 2;
  const std::string line = text + "\r\n";
  return SendCommand(line.c_str(), static_cast<int>(line.size()), timeout, attempts, delayMs);
}

// For modem and power-controller bytes, whose line ends differ from CR LF; the caller supplies the
// terminator.
int G2Altus::SendAsIs(const std::string& bytes, int timeout, int attempts, int delayMs) {
  if (bytes.size() >= static_cast<size_t>(kCommandSize)) return 2;
  return SendCommand(bytes.c_str(), static_cast<int>(bytes.size()), timeout, attempts, delayMs);
}

std::string G2Altus::SavedMode(int port, int output) const {
  std::lock_guard<std::mutex> g(m_savedLock);
  // Two entries per port, input then output: port 3 with output 1 is (3 - 1) * 2 + 1 = 5, the last
  // of six. Another port number gives an empty string, which callers treat as "not known".
  return port >= 1 && port <= 3 ? m_SavedModes[(port - 1) * 2 + (output ? 1 : 0)] : std::string();
}

int G2Altus::UsedCount() const {
  std::lock_guard<std::mutex> g(m_savedLock);
  return m_UsedListCount;
}

// The caller guarantees that offset and length lie inside the block; nothing is checked here.
CString G2Altus::TextFromBlock(const unsigned char* bytes, int offset, int length) {
  std::string s(reinterpret_cast<const char*>(bytes + offset), static_cast<size_t>(length));
  // Cuts the padding: five bytes "ABC" and two zeros become "ABC".
  s = s.c_str();  // up to the first zero
  return CSurveyUtility::AnsiToCString(s.c_str());
}

// --- Slots -------------------------------------------------------------------------------------

int G2Altus::CheckReceiver() {
  if (!m_Port) return 0;
  m_Port->SetReadMode(32);
  PortPause(m_checkSettleMs);
  // StopOutput doubles as the first probe. When it is not accepted, COM3 may still be joined to
  // another port, so the escape text and a fresh port mode are tried. Their results are ignored
  // because the capabilities query below gives the verdict.
  if (StopOutput() != 1) {
    SendAltusCommand(kReturnToCommands, 1);
    SendAltusCommand("setDataInOut, COM3, CMD, SBF+NMEA", 1);
  }
  return SendAltusCommand("getReceiverCapabilities") == 0 ? 1 : 0;
}

// Brings the receiver to a known state after connecting. Single refusals do not stop the sequence
// and the result is 1 regardless; on return the polling is still stopped.
int G2Altus::InitReceiver() {
  m_OutputRate = 2.0;
  // Keeps RequestHardwareInfo, called further down, from starting the output in the middle of the
  // set-up.
  m_initialising = true;
  if (m_Port) {
    m_Port->SetWritePause(0.0, false);
    // The watch is off while the output is silent and comes back as the last step.
    SetPortWatch(0, 5);
    m_Port->SetReadMode(32);
  }
  SendAltusCommand("setCOMSettings, COM1, baud2400, bits8, No, bit1, none");
  // Stream8 is left out; it is the one SetRover uses for the GGA sentences to the correction
  // source.
  for (int s : {1, 2, 3, 4, 5, 6, 7, 9, 10})
    SendAltusCommand(CommandText("setNMEAOutput, Stream%d, none, none, off", s));
  // Stream7 is left out because StartLogging writes the disk log through it, so connecting again
  // does not end a running log.
  for (int s : {1, 2, 3, 4, 5, 6, 8}) SendAltusCommand(CommandText("setSBFOutput, Stream%d, none, none, off", s));
  SendAltusCommand("setNMEAOutput, Stream9, none, none, off");
  SendAltusCommand("setNMEAOutput, Stream10, none, none, off");
  SendAltusCommand("setDatainOut, COM1, CMD, SBF");
  SendAltusCommand("setDataInOut, COM3, CMD, SBF+NMEA");
  StopOutput();
  for (const char* c : {"setGeodeticDatum, WGS84", "setSatelliteUsage, GPS+GLONASS+GALILEO",
                        "setGeoidUndulation, manual, 0.0", "setNMEATalkerID, GN"})
    SendAltusCommand(c);
  SetGlonass(1);
  SetAntennaHeight();
  ApplyProfile();
  RequestHardwareInfo();
  m_initialising = false;
  SetPortWatch(1, 5);
  return 1;
}

int G2Altus::SetAntennaHeight() {
  // Without a configuration the height is 0. Four decimals go out, so 1.8 is sent as "1.8000".
  const double antenna = m_Config ? m_Config->GetAntennaHeight(1) : 0.0;
  SendAltusCommand(
      CommandText("setAntennaOffset, MAIN ,0.0000 ,0.0000 , %.4f, \"APS_APS-3       NONE\", APS-3", antenna));
  return 1;
}

int G2Altus::ApplyProfile() {
  // Only 0, 1 and 2 index the mask table; a Tolerance of 5 falls back to entry 0. Without a
  // profile the mask is 10 degrees.
  const int set = m_Profile && m_Profile->Tolerance >= 0 && m_Profile->Tolerance < 3 ? m_Profile->Tolerance : 0;
  SetElevationMask(m_Profile ? m_Profile->ToleranceSVMask[set] : 10);
  return 1;
}

int G2Altus::SetElevationMask(int degrees) {
  if (SendAltusCommand(CommandText("setElevationMask, Tracking+PVT,%d", degrees)) != 0) return 0;
  // Stored only after the receiver accepted it, so the member keeps the last mask known to be in
  // force.
  m_ElevationMask = degrees;
  return 1;
}

int G2Altus::SetGpioPattern(int pattern) {
  static const bool kHigh[4][3] = {{true, false, false}, {false, true, true}, {true, true, true}, {false, false, true}};
  // A pattern outside 0 to 3 sends nothing and counts as success; StartLink passes -1 to leave the
  // pins as they are.
  if (pattern < 0 || pattern > 3) return 1;
  bool ok = true;
  // Pattern 1 sets GP1 low and GP2 and GP3 high. The send stands before "&& ok", so a refused pin
  // does not keep the remaining ones from being set.
  for (int i = 0; i < 3; ++i)
    ok = SendAltusCommand(CommandText("setGPIOFunctionality, GP%d, Output, none, %s", i + 1,
                                      kHigh[pattern][i] ? "LevelHigh" : "LevelLow")) == 0 &&
         ok;
  return ok ? 1 : 0;
}

// Puts back the modes the parser stored from the last getDataInOut reply. That query has to run
// before the port is changed, or the changed mode would be restored. If either half is missing,
// COM2 is closed and the other ports return to plain command use.
void G2Altus::RestorePort(int port) {
  const std::string in = SavedMode(port, 0), out = SavedMode(port, 1);
  if (!in.empty() && !out.empty())
    SendAltusCommand(CommandText("setDataInOut, COM%d, %s, %s", port, in.c_str(), out.c_str()));
  else if (port == 2) SendAltusCommand("setDataInOut, COM2, none, none");
  else SendAltusCommand(CommandText("setDataInOut, COM%d, CMD, SBF+NMEA", port));
}

// COM3 joined to the power controller on COM1 for the commands (text lines ended by "\n"), then
// both ports as they were; the framing comes back on every path.
int G2Altus::PowerControllerExchange(const char* const* commands, int count) {
  // Both queries come before the joining commands, since RestorePort needs the modes from before
  // it.
  bool ok = SendAltusCommand("getDataInOut, COM1") == 0;
  ok = SendAltusCommand("getDataInOut, COM3") == 0 && ok;
  // The two lines cross over: what enters COM3 leaves on COM1 through DC2, and the answers come
  // back through DC1.
  ok = SendAltusCommand("setDataInOut, COM1, DC1, DC2") == 0 && ok;
  ok = SendAltusCommand("setDataInOut, COM3, DC2, DC1") == 0 && ok;
  {
    // The inner block ends the scope before the escape text is sent, so the reply to that is read
    // with the normal terminator again.
    FramingScope scope(m_Port);
    if (m_Port) {
      m_Port->SetReadMode(1);
      m_Port->SetTerminator("\n");
    }
    // A failed command does not stop the later ones; it only lowers the result.
    for (int i = 0; i < count; ++i) ok = SendAsIs(commands[i], 1) == 0 && ok;
  }
  // Until this is accepted COM3 does not take receiver commands, hence three attempts and the
  // place before RestorePort.
  ok = SendAltusCommand(kReturnToCommands, -1, 3, 1000) == 0 && ok;
  RestorePort(3);
  RestorePort(1);
  return ok ? 1 : 0;
}

int G2Altus::RequestHardwareInfo() {
  StopOutput();
  bool ok = SendAltusCommand("exeSBFOnce, COM3, ReceiverSetup") == 0;
  // Each text brings its own "\n" because SendAsIs adds nothing.
  const char* const battery[] = {"#BAFG\n", "#BBFG\n", "#BEFG\n"};
  ok = PowerControllerExchange(battery, 3) == 1 && ok;
  // Not while the connection set-up runs (the watch is off then): it starts the output itself.
  if (!m_initialising) StartOutput();
  return ok ? 1 : 0;
}

// Uses COM3 for its own exchange and ends by returning it to commands, so it must not be called
// while SetPassThrough is on.
int G2Altus::SetModemPower(int on) {
  const char* const power[] = {on ? "#PSPO,1\n" : "#PSPO,0\n"};
  return PowerControllerExchange(power, 1);
}

int G2Altus::SetPassThrough(int on) {
  bool ok = true;
  if (on) {
    // The queries lead the list so that the stored modes are the ones from before the join.
    // Afterwards COM3 talks to whatever is on COM2.
    for (const char* c : {"getDataInOut, COM2", "getDataInOut, COM3", "setDataInOut, COM2, CMD, SBF+NMEA",
                          "setDataInOut, COM2, DC1, DC2", "setDataInOut, COM3, DC2, DC1"})
      ok = SendAltusCommand(c) == 0 && ok;
  } else {
    // The escape has to come first, as RestorePort's commands would otherwise go out on COM2.
    ok = SendAltusCommand(kReturnToCommands, -1, 3, 1000) == 0;
    RestorePort(3);
    RestorePort(2);
  }
  return ok ? 1 : 0;
}

int G2Altus::RequestSatelliteInfo() {
  m_GnMode = 0;
  // Polling pauses so that the two single sentences are not mixed with queued queries.
  StopOutput();
  SendAltusCommand("exeNMEAOnce, COM3, GSA");
  SendAltusCommand("exeNMEAOnce, COM3, GSV");
  StartOutput();
  return 1;
}

int G2Altus::StartOutput() {
  StopOutput();
  const char* polls[kQueueSlots] = {kPvtQuery, "", "", "", "", "", "", ""};
  // The remaining lengths are zero by initialisation, matching the empty slots.
  int lengths[kQueueSlots] = {static_cast<int>(std::strlen(kPvtQuery))};
  QueueCommand(polls, lengths, -1);
  SendAltusCommand("setSBFOutput, Stream6, COM3, BaseStation+DiffCorrIn, Onchange");
  // The leading "+" adds these blocks to the list set by the line before, so the two lines cannot
  // change places.
  SendAltusCommand("setSBFOutput, Stream6, COM3, +LBandTrackerStatus+LBAS1DecoderStatus, Onchange");
  return 1;
}

// Empties the queue first, then switches off Stream6. The result reflects only the receiver's
// answer, which lets CheckReceiver use it as a sign of life.
int G2Altus::StopOutput() {
  const char* empty[kQueueSlots] = {"", "", "", "", "", "", "", ""};
  const int lengths[kQueueSlots] = {};
  QueueCommand(empty, lengths, -1);
  return SendAltusCommand("setSBFOutput, Stream6, none, none, off") == 0 ? 1 : 0;
}

int G2Altus::SetGlonass(int on) {
  // Only exactly 1 selects every constellation; other values leave GLONASS out.
  const int r = SendAltusCommand(on == 1 ? "setSatelliteTracking, all" : "setSatelliteTracking, GPS+GALILEO+SBAS");
  m_GlonassOn = on;
  return r == 0 ? 1 : 0;
}

int G2Altus::RequestFileList() { return SendAltusCommand("lstDiskInfo, DSK1") == 0 ? 1 : 0; }

int G2Altus::QueryLogFile(char* buffer, int size) { return gril::QueryLogFromFileList(*this, buffer, size); }

int G2Altus::StartLogging(const char* file, int rateMs) {
  // The name is checked before anything is sent, as it goes unquoted into the file naming and
  // quoted into the marker.
  if (!gnss::IsSafeFileName(file, kFileSeparators)) {
    m_LastError = L"The file name holds a separator, a quote, a path or a control character.";
    return 0;
  }
  const char* interval = "";
  switch (rateMs) {
    case 100: interval = "msec100"; break;
    case 200: interval = "msec200"; break;
    case 500: interval = "msec500"; break;
    case 1000: interval = "sec1"; break;
    case 2000: interval = "sec2"; break;
    case 5000: interval = "sec5"; break;
    case 10000: interval = "sec10"; break;
    case 15000: interval = "sec15"; break;
    case 30000: interval = "sec30"; break;
    case 60000: interval = "sec60"; break;
    // A rate outside the table leaves the interval field empty; 5000 gives "sec5".
    default: break;
  }
  // Its reply fills m_SavedNaming, from which StopLogging restores the naming, so it has to
  // precede setFileNaming.
  bool ok = SendAltusCommand("getFileNaming") == 0;
  ok = SendAltusCommand(CommandText("setFileNaming, DSK1, FileName, %s", file)) == 0 && ok;
  ok = SendAltusCommand(CommandText("setMarkerParameters, \"%s\"", file)) == 0 && ok;
  ok = SendAltusCommand(CommandText("setSBFOutput, Stream7, DSK1, Rinex+Support+PosCovGeodetic, %s", interval)) == 0 &&
       ok;
  ok = SendAltusCommand("setObserverComment, \"ANTENNA;APS_APS-3       NONE;0.114;0.094\"") == 0 && ok;
  return ok ? 1 : 0;
}

int G2Altus::StopLogging() {
  bool ok = SendAltusCommand("setSBFOutput, Stream1, none, none, off") == 0;
  ok = SendAltusCommand("setSBFOutput, Stream7, none, none, off") == 0 && ok;
  std::string mode, name;
  {
    // The lock covers only the copying. Holding it over a send would block the parser, which takes
    // the same lock while the command waits for its reply.
    std::lock_guard<std::mutex> g(m_savedLock);
    mode = m_SavedNaming[0];
    name = m_SavedNaming[1];
  }
  // Both parts are needed; with one missing the receiver's naming is left as it is.
  if (!mode.empty() && !name.empty())
    ok = SendAltusCommand(CommandText("setFileNaming, DSK1, %s, \"%s\"", mode.c_str(), name.c_str())) == 0 && ok;
  return ok ? 1 : 0;
}

// Kind 0 writes the start of a point with the antenna height and, if the last position converts,
// its earth-centred coordinates. Kind 1 writes the end with the user's two texts. Other kinds send
// nothing, and the result is 1 in each case.
int G2Altus::AnnotateLog(int kind, const char* text1, const char* text2) {
  const double antenna = m_Config ? m_Config->GetAntennaHeight(1) : 0.0;
  if (kind == 0) {
    SendAltusCommand(CommandText("setObserverComment, \"BEGIN_POINT;;;%.3f\"", antenna));
    double p[3];
    {
      std::lock_guard<std::mutex> g(m_savedLock);
      std::memcpy(p, m_LastPosition, sizeof p);
    }
    double x = 0, y = 0, z = 0;
    if (LlhToXyz(p[0], p[1], p[2], &x, &y, &z))
      SendAltusCommand(CommandText("setObserverComment, \"XYZ;%.4f;%.4f;%.4f\"", x, y, z));
  } else if (kind == 1) {
    const std::string a = gnss::AnnotationText(text1, ",*$\""), b = gnss::AnnotationText(text2, ",*$\"");
    SendAltusCommand(CommandText("setObserverComment, \"END_POINT;%s;%s;%.3f\"", a.c_str(), b.c_str(), antenna));
  }
  return 1;
}

int G2Altus::DeleteFile(const char* file) {
  // Tested before the name check, which would refuse "*" because it is among kFileSeparators.
  if (file && std::strcmp(file, "*") == 0) return SendAltusCommand("exeRemoveFile, DSK1, all") == 0 ? 1 : 0;
  if (!gnss::IsSafeFileName(file, kFileSeparators)) {
    m_LastError = L"The file name holds a separator, a quote, a path or a control character.";
    return 0;
  }
  return SendAltusCommand(CommandText("exeRemoveFile, DSK1, %s", file)) == 0 ? 1 : 0;
}

int G2Altus::ResetRtk(int) {
  if (SendAltusCommand("exeResetNavFilter, all") != 0) return 0;
  // Stores the present tracking list, because the next steps switch all tracking off and then back
  // on.
  if (SendAltusCommand("getSatelliteTracking") != 0) return 0;
  CString saved;
  {
    std::lock_guard<std::mutex> g(m_savedLock);
    saved = m_SavedTracking;
  }
  // Without a stored list tracking stays on, as there would be nothing to restore it from.
  if (saved.IsEmpty()) return 1;
  if (SendAltusCommand("setSatelliteTracking, none") != 0) return 0;
  return SendAltusCommand("setSatelliteTracking, " + Ansi(saved)) == 0 ? 1 : 0;
}

int G2Altus::SetRover(int format) {
  bool ok = SendAltusCommand("getDataInOut, COM2") == 0;
  ok = SendAltusCommand("getDataInOut, COM3") == 0 && ok;
  // Ends correction output left from base use: a stored COM2 output of "RTCMv3" is replaced, one
  // of "SBF+NMEA" is not touched.
  if (HasCorrectionOutput(SavedMode(2, 1))) ok = SendAltusCommand("setDataInOut, COM2, , SBF+NMEA") == 0 && ok;
  if (HasCorrectionOutput(SavedMode(3, 1))) ok = SendAltusCommand("setDataInOut, COM3, , SBF+NMEA") == 0 && ok;
  // Format -1, or a correction port StartLink has not yet chosen, leaves the port's input alone.
  if (format != -1 && !m_CorrectionPort.empty()) {
    const char* input = "none";
    // The comma sets input whether or not the usage command was accepted. Formats 4 and 8 share
    // CMRv2, and a value such as 0 keeps "none", which shuts off corrections on the port.
    if (format == 1) ok = SendAltusCommand("setRTCMv2Usage, all") == 0 && ok, input = "RTCMv2";
    else if (format == 2) ok = SendAltusCommand("setRTCMv3Usage, all") == 0 && ok, input = "RTCMv3";
    else if (format == 4 || format == 8) ok = SendAltusCommand("setCMRv2Usage, all") == 0 && ok, input = "CMRv2";
    ok = SendAltusCommand(CommandText("setDataInOut, %s, %s, SBF+NMEA", m_CorrectionPort.c_str(), input)) == 0 && ok;
  }
  const structProfileG2* p = m_Profile;
  // The position goes back every 5 seconds only over the receiver's own modem, and only if the
  // caster or the network server is marked as wanting it.
  const bool gga = p && p->CorrectionMode == 8 &&
                   ((p->MobileMode == 8 && p->NTRIPCasterNMEA) || (p->MobileMode == 4 && p->NetworkNMEA));
  ok = SendAltusCommand(gga ? "setNMEAOutput, Stream8, COM2, GGA, sec5" : "setNMEAOutput, Stream8, none, none, off") ==
           0 &&
       ok;
  // m_PvtModes is filled by the mode branches of StartLink, which therefore has to run first.
  ok = SendAltusCommand("setPVTMode, Rover, " + m_PvtModes) == 0 && ok;
  return ok ? 1 : 0;
}

// Every command counts: one refused or unanswered makes the base set-up fail (and the link
// task stops the link).
int G2Altus::SetBase(double latitude, double longitude, double height, int stationId) {
  const double antenna = m_Config ? m_Config->GetAntennaHeight(1) : 0.0;
  bool ok = true;
  // Sends first and combines afterwards, so one refusal is remembered without skipping the
  // commands behind it.
  auto send = [&](const std::string& c) { ok = SendAltusCommand(c) == 0 && ok; };
  // The antenna height is added to the point's height: 545.4 with an antenna of 1.8 goes out as
  // 547.200. The position is stored as Geodetic1 before the next command refers to it.
  send(CommandText("setStaticPosGeodetic, Geodetic1, %.8f, %.8f, %.3f, WGS84", latitude, longitude, height + antenna));
  send("setPVTMode, Static, , Geodetic1");
  const char* port = m_CorrectionPort.c_str();
  const int msg = m_Profile ? m_Profile->CorrectionMsg : 0;
  const int rtcm = m_Profile ? m_Profile->CorrectionMsgRTCM : 0;
  // Message type 1 needs one of three known RTCM sets. If no branch matches, only the static
  // position is set up.
  if (msg == 1 && (rtcm == 1 || rtcm == 2 || rtcm == 4)) {
    for (const char* c :
         {"setRTCMv2Interval, RTCM1, 1", "setRTCMv2Interval, RTCM3, 15", "setRTCMv2Interval, RTCM16, 15",
          "setRTCMv2Interval, RTCM22, 15", "setRTCMv2Interval, RTCM23|24, 30"})
      send(c);
    // Types 18 and 19 get an interval only for the two sets that also output them.
    if (rtcm == 2 || rtcm == 4) send("setRTCMv2IntervalObs, RTCM18|19, 1");
    send(CommandText("setRTCMv2Formatting, %d", stationId));
    send(CommandText("setDataInOut, %s, none, RTCMv2", port));
    const char* out = rtcm == 1   ? "RTCM1+RTCM3+RTCM22+RTCM23|24"
                      : rtcm == 2 ? "RTCM3+RTCM18|19+RTCM22+RTCM23|24"
                                  : "RTCM1+RTCM3+RTCM18|19+RTCM22+RTCM23|24";
    send(CommandText("setRTCMv2Output, %s, %s", port, out));
  } else if (msg == 2) {
    for (const char* c : {"setRTCMv3Interval, RTCM1003|4, 1", "setRTCMv3Interval, RTCM1005|6, 15",
                          "setRTCMv3Interval, RTCM1007|8, 15", "setRTCMv3Interval, RTCM1011|12, 1"})
      send(c);
    send(CommandText("setRTCMv3Formatting, %d", stationId));
    send(CommandText("setDataInOut, %s, none, RTCMv3", port));
    send(CommandText("setRTCMv3Output, %s, RTCM1004+RTCM1006+RTCM1008+RTCM1012", port));
  } else if (msg == 4) {
    for (const char* c : {"setCMRv2Interval, CMR0, 1", "setCMRv2Interval, CMR1, 1", "setCMRv2Interval, CMR3, 1"})
      send(c);
    send(CommandText("setCMRv2Formatting, %d", stationId));
    send(CommandText("setDataInOut, %s, none, CMRv2", port));
    send(CommandText("setCMRv2Output, %s, CMR0+CMR1+CMR3", port));
  }
  return ok ? 1 : 0;
}

int G2Altus::RequestBasePosition(double* latitude, double* longitude, double* height) {
  if (SendAltusCommand("getDataInOut, COM2") != 0 || SendAltusCommand("getDataInOut, COM3") != 0) return 0;
  // A receiver sending no corrections on COM2 or COM3 is not acting as a base, so it is not asked
  // for a position.
  if (!HasCorrectionOutput(SavedMode(2, 1)) && !HasCorrectionOutput(SavedMode(3, 1))) return 0;
  if (SendAltusCommand("getStaticPosGeodetic, Geodetic1") != 0) return 0;
  // Taken only after the last command, whose reply has filled m_BasePosition. Each output pointer
  // may be null.
  std::lock_guard<std::mutex> g(m_savedLock);
  if (latitude) *latitude = m_BasePosition[0];
  if (longitude) *longitude = m_BasePosition[1];
  if (height) *height = m_BasePosition[2];
  return 1;
}

// The two values differ by 16, added for profiles that use the receiver's own modem.
int G2Altus::GetCapabilities() { return m_Profile && m_Profile->CorrectionMode == 8 ? 119 : 103; }

void RegisterG2Altus() {
  G2::RegisterDriver("G2Altus",
                     [](CGPSConfig* config, CGPSSerial* port) -> G2Base* { return new G2Altus(config, port); });
}
