/*
 * Turns the program's receiver operations into command lines, sent one at a time through Send, and
 * folds the replies into a result. The two scales are opposite: Send and SendAll give 0 for
 * accepted, while the operations built on them return 1 for success. Changes to the receiver
 * record are posted to m_edits instead of being written directly, and reads take a copy through
 * GetLatestData. StartLink chooses the correction port and source, then hands over to SetRover or
 * SetBase; SetBase relies on the port text StartLink stored. Corrections take a separate path:
 * SendCorrections cuts them into blocks, PackBlock frames them and SendCommand sends them.
 */
#include "app/gnss/drivers/G2Navcom.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cwchar>
#include <memory>
#include <cstdio>
#include <cstring>

#include "app/gnss/G2.h"
#include "app/gnss/G2Host.h"
#include "app/gnss/drivers/CommandText.h"
#include "app/shell/SurveyUtility.h"
#include "platform/deviceport/GPSSerial.h"
#include "platform/system/Threads.h"

using gnss::CommandText;

using gnss::AnsiText;

namespace {

// Degrees split into signed degrees, minutes and seconds (precision 6).
void Dms(double value, double* d, double* m, double* s) {
  // The sign is carried by the degrees alone, so minutes and seconds stay positive. For -0.5 the
  // degrees become -0.0, which "%.0lf" prints as "-0", so the sign survives even when the whole
  // degrees are zero.
  double sign = 1;
  CSurveyUtility::SplitDMS(value, 6, &sign, d, m, s);
  *d *= sign;
}

// A receiver file name for a quoted delete: no control character, quote, separator or path.
bool IsDeletableName(const char* name) {
  if (!name || !*name) return false;
  if (!std::strcmp(name, ".") || !std::strcmp(name, "..")) return false;
  // The bytes are compared as unsigned, so those from 0x80 up are not mistaken for control
  // characters. The loop ends before the terminating zero, which strchr would otherwise find in
  // its list.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p)
    if (*p < 0x20 || *p == 0x7F || std::strchr("\",;*/\\[]", *p)) return false;
  return true;
}
}  // namespace

G2Navcom::G2Navcom(CGPSConfig* config, CGPSSerial* port) : G2Base(config, port) {}

// The threads must stop while this class's overrides and members still exist, because the monitor
// thread calls ParseData and uses m_edits.
G2Navcom::~G2Navcom() { StopThreads(); }

// The result indexes the profile's per-set arrays, such as ToleranceSVMask and
// ToleranceReferenceID, so a missing profile or a Tolerance outside 0 to 2 falls back to set 0.
int G2Navcom::CurrentSet() const {
  return m_Profile && m_Profile->Tolerance >= 0 && m_Profile->Tolerance < 3 ? m_Profile->Tolerance : 0;
}

int G2Navcom::Send(const std::string& text, int timeout) { return gnss::SendCommandLine(*this, text, timeout); }

// A refusal does not stop the later lines. No result is negative, so nothing cancels out:
// accepted, refused and no reply give 0 + 1 + 2 = 3.
int G2Navcom::SendAll(std::initializer_list<const char*> commands) {
  int sum = 0;
  for (const char* c : commands) sum += Send(c);
  return sum;
}

// Two pings with the short timeout come first; only if both fail does it wait m_pingPauseMs and
// try a last time with the default timeout. One accepted ping is enough for 1.
int G2Navcom::CheckReceiver() {
  if (m_Port) m_Port->SetReadMode(256);
  if (Send("[PING]", 1) == 0) return 1;
  if (Send("[PING]", 1) == 0) return 1;
  PortPause(m_pingPauseMs);
  return Send("[PING]") == 0 ? 1 : 0;
}

// Individual refusals are not reported: the result is 1 whatever the receiver answers. The port
// watch is off during the setup and comes back on at the end, so an early return added here would
// have to restore it.
int G2Navcom::InitReceiver() {
  if (m_Port) {
    SetPortWatch(0, 5);
    m_Port->SetWritePause(0.0, false);
    m_Port->SetReadMode(256);
    m_Port->SetTerminator("\r\n");
  }
  Send("[OUTPUT]NONE", 1);
  for (const char* c : {"[OUTPUT]OK", "[OUTPUT]??", "[DATUM]DEFAULT", "[GEOIDALMODEL]NONE", "[FORCETALKERID]OFF",
                        "[INPUTSWOPTION]", "[SOLIDEARTHTIDE]OFF"})
    Send(c);
  SetGlonass(1);
  SetDynamics(1, 1);
  SetAntennaHeight();
  SetRtkParameters();
  SetElevationMask(m_Profile ? m_Profile->ToleranceSVMask[CurrentSet()] : 10);
  Send("[PRDGPSMODE]RTCM1,OFF");
  Send("[PRDGPSMODE]SFRTG,OFF");
  // This has to follow the SFRTG,OFF line, since StartLBand switches the same mode on again for
  // instrument type 4.
  if (Host().GetInstrumentType() == 4) StartLBand(1, nullptr);
  else StopLBand();
  SetPortWatch(1, 5);
  return 1;
}

// The result is 1 whatever the receiver replies, and this method does not change the speed of the
// local port.
int G2Navcom::SetBaudRate(int baud) {
  Send(CommandText("[PORT],%lu", static_cast<unsigned long>(baud)), 1);
  return 1;
}

int G2Navcom::SetAntennaHeight() {
  const double h = m_Config ? m_Config->GetAntennaHeight(1) : 0.0;
  // The height goes out multiplied by 1000 and rounded to a whole number, so 1.543 is sent as
  // 1543. Without a configuration it is 0.
  Send(CommandText("[ANTENNAHEIGHT]ON,%.0lf,%.0lf,%.0lf", 0.0, h * 1000.0, 0.0));
  return 1;
}

// Only the elevation mask decides the result; the reply to SetRover is not passed on.
int G2Navcom::ApplyProfile() {
  if (!m_Profile) return 0;
  if (Host().GetInstrumentType() == 4) SetRover(m_Profile->CorrectionMsg);
  return SetElevationMask(m_Profile->ToleranceSVMask[CurrentSet()]);
}

// Both masks are sent even if the first is refused, and m_ElevationMask changes only when both
// were accepted, so it never holds a half-applied value.
int G2Navcom::SetElevationMask(int degrees) {
  const int a = Send(CommandText("[NAVELEVMASK]%d", degrees));
  const int b = Send(CommandText("[TRACKELEVMASK]%d", degrees));
  if (a != 0 || b != 0) return 0;
  m_ElevationMask = degrees;
  return 1;
}

int G2Navcom::SetRtkParameters() {
  return SendAll({"[PDOPLIMIT]99", "[RTKFIXMODE]FIXED", "[RTKTIMEOUT]15", "[RTKFLOATTIMEOUT]300",
                  "[RTKSYNCMODE]LOWLATENCY"}) == 0
             ? 1
             : 0;
}

// A result of 1 means the requests were accepted. The values arrive as messages that the monitor
// thread parses into the record.
int G2Navcom::RequestHardwareInfo() {
  return SendAll({"[OUTPUT]BATSTAT,ONCE,,", "[PRODUCTINFO]", "[VERSION]NAV", "[VERSION]BOOT1", "[VERSION]BOOT2",
                  "[VERSION]PIOBOOT", "[VERSION]PIOAPP", "[VERSION]BLUETOOTH"}) == 0
             ? 1
             : 0;
}

int G2Navcom::RequestCorrectionInfo() {
  return SendAll({"[OUTPUT]SFLICENSEB,ONCE", "[OUTPUT]SFSTATUS1B,ONCE", "[RTGQUICKSTART]"}) == 0 ? 1 : 0;
}

int G2Navcom::RequestSatelliteInfo() { return Send("[OUTPUT]CHNLSTATUS1B,ONCE,,") == 0 ? 1 : 0; }

// Starts the same three blocks that StopOutput turns off. StartLink and StopLink use the pair to
// silence the stream while they reconfigure the receiver, so a block added to one belongs in the
// other too.
int G2Navcom::StartOutput() {
  return SendAll({"[OUTPUT]PVT1B,ONTIME,1,", "[OUTPUT]ECHODGPSB,ONCHANGE,,", "[OUTPUT]RTKSTATUS1B,ONTIME,1,"}) == 0 ? 1
                                                                                                                    : 0;
}

int G2Navcom::StopOutput() {
  return SendAll({"[OUTPUT]PVT1B,OFF", "[OUTPUT]ECHODGPSB,OFF", "[OUTPUT]RTKSTATUS1B,OFF"}) == 0 ? 1 : 0;
}

// With apply other than 1 nothing is sent and the result is 0.
int G2Navcom::SetDynamics(int kinematic, int apply) {
  if (apply != 1) return 0;
  return Send(kinematic == 1 ? "[DYNAMICS]MEDIUM" : "[DYNAMICS]STATIC") == 0 ? 1 : 0;
}

int G2Navcom::SetGlonass(int on) {
  int sum;
  // L5 and GLONASS exclude each other in both commands: switching one on switches the other off.
  if (on == 1) {
    sum = Send("[TRACKINGMODE]L2,ON,L2C,ON,L5,OFF,STARFIRE,ON,G1,ON,G2,ON");
    sum += Send("[NAVMEASUSE]L1,ON,L2,ON,L2C,ON,L5,OFF,GLONASS,ON");
  } else {
    sum = Send("[TRACKINGMODE]L2,ON,L2C,ON,G1,OFF,G2,OFF,L5,ON,STARFIRE,ON");
    sum += Send("[NAVMEASUSE]L1,ON,L2,ON,L2C,ON,GLONASS,OFF,L5,ON");
  }
  const int mask = on == 1 ? 55 : 15;
  // The mask is captured by value because the edit runs later on the monitor thread, after this
  // call may have returned.
  m_edits.Post([mask](G2Data& w) { w.Satellites.SignalMask = mask; });
  m_GlonassOn = on;
  return sum == 0 ? 1 : 0;
}

int G2Navcom::ResetReceiver() { return Send("[COLDSTART]") == 0 ? 1 : 0; }
int G2Navcom::PowerOff() { return Send("[SHUTDOWN]HALT") == 0 ? 1 : 0; }
int G2Navcom::RequestMemoryInfo() { return Send("[FSDRIVE]") == 0 ? 1 : 0; }
int G2Navcom::ResetRtk(int) { return Send("[RTKNAVRESET]") == 0 ? 1 : 0; }
int G2Navcom::StopLBand() { return Send("[PRDGPSMODE]SFRTG,OFF") == 0 ? 1 : 0; }

// Selects the drive and folder, empties the recorded list, then asks for the directory and the
// current log file. The pauses give the replies time to reach the record, so a successful call
// takes at least 200 + 200 + 3000 + 500 ms with the default values.
int G2Navcom::RequestFileList() {
  const int a = Send("[FSDRIVE]A:");
  PortPause(m_listPauseMs[0]);
  const int b = Send("[FSCD]\"\\datalog\"");
  PortPause(m_listPauseMs[0]);
  // Posted before [FSDIR] so that the old entries are gone when the new ones arrive; otherwise the
  // two listings would mix. The memory figures are carried over because the fresh list would lose
  // them.
  m_edits.Post([](G2Data& w) {
    G2DataFileList list;
    list.MemoryTotal = w.Files.MemoryTotal;
    list.MemoryFree = w.Files.MemoryFree;
    w.Files = list;
  });
  const int c = Send("[FSDIR]A:");
  int sum = a + b + c;
  if (sum == 0) {
    PortPause(m_listPauseMs[1]);
    sum += Send("[LOGFILE]");
    if (sum == 0) PortPause(m_listPauseMs[2]);
  }
  return sum == 0 ? 1 : 0;
}

// The result is 1 only with a file name in the buffer. Both other outcomes give 0 and differ in
// the text: empty when the listing failed, "<auto-name>" when it worked but no current file is
// known. DeleteFile compares against that exact text.
int G2Navcom::QueryLogFile(char* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  const int r = RequestFileList();
  if (r != 1) {
    buffer[0] = 0;
    return r;
  }
  G2Data d;
  GetLatestData(d);
  d.Files.GetCurrentFileText(buffer, size);
  if (buffer[0]) return 1;
  std::snprintf(buffer, static_cast<size_t>(size), "%s", "<auto-name>");
  return 0;
}

int G2Navcom::StartLogging(const char* file, int rateMs) {
  (void)file;  // the receiver names the file
  double interval = rateMs * 0.001;
  G2Data d;
  GetLatestData(d);
  int rate = 0;
  // Option text 4 is read as the highest rate per second, and a shorter interval is lengthened to
  // match. With rateMs 50 and the text "10", 1/10 - 0.05 = 0.05 exceeds the margin, so the
  // interval becomes 0.1. The margin keeps rounding noise from counting when both are equal. The
  // notice lands in m_LastError although logging can still succeed.
  if (std::swscanf(d.Hardware.OptionText[4].GetString(), L"%d", &rate) == 1 && rate > 0 &&
      1.0 / rate - interval > 0.000001) {
    CString text;
    text.Format(Host().LoadText(35571).GetString(), rate);
    m_LastError = text;
    interval = 1.0 / rate;
  }
  const std::string i = CommandText("%0.2lf", interval);
  // The first line clears what was set for FH1 before, so it must stay ahead of the others.
  // EPHEM1B and ALM1B are requested ONCE as well as ONCHANGE, so the log need not wait for a
  // change to get them.
  const std::string commands[] = {"[OUTPUT]NONE,,,FH1",
                                  "[OUTPUT]PVT1B,ONTIME," + i + ",FH1",
                                  "[OUTPUT]MEAS1B,ONTIME," + i + ",FH1",
                                  "[OUTPUT]EPHEM1B,ONCE,,FH1",
                                  "[OUTPUT]EPHEM1B,ONCHANGE,,FH1",
                                  "[OUTPUT]ALM1B,ONCE,,FH1",
                                  "[OUTPUT]ALM1B,ONCHANGE,,FH1",
                                  "[OUTPUT]CHNLSTATUS1B,ONTIME," + i + ",FH1",
                                  "[OUTPUT]ECHODGPSB,ONCHANGE,,FH1",
                                  "[OUTPUT]MSGPRODUCTINFO,ONTIME,60,FH1",
                                  "[OUTPUT]MSGVERSION,ONTIME,60,FH1",
                                  "[OUTPUT]RTKSTATUS1B,ONTIME," + i + ",FH1",
                                  "[OUTPUT]SDCARD,ONCHANGE,,FH1",
                                  "[OUTPUT]SFSTATUS1B,ONTIME," + i + ",FH1",
                                  "[OUTPUT]TXRXINFOA,ONTIME," + i + ",FH1"};
  int sum = 0;
  for (const auto& c : commands) sum += Send(c);
  // Recording starts only when every output was accepted; outputs accepted before a refusal stay
  // configured.
  if (sum != 0) return 0;
  if (Send("[LOGFILE]A:,START") != 0) {
    m_LastError = Host().LoadText(35578);
    return 0;
  }
  PortPause(m_logPauseMs[1]);
  return 1;
}

int G2Navcom::StopLogging() {
  const int r = Send("[LOGFILE]A:,STOP");
  PortPause(m_logPauseMs[0]);
  return r == 0 ? 1 : 0;
}

// Deletes one file, or every listed file for "*", but leaves out the file being logged. With files
// A, B and C where B is being logged, A and C are deleted, m_LastError gets the notice and the
// result is 0.
int G2Navcom::DeleteFile(const char* file) {
  if (!file) return 0;
  char logged[256] = {};
  // This call also refreshes the file list that the "*" branch reads below, so it has to come
  // first.
  QueryLogFile(logged, sizeof logged);
  const std::string current = std::strcmp(logged, "<auto-name>") == 0 ? std::string() : std::string(logged);
  int failures = 0;
  bool skipped = false;
  auto remove = [&](const std::string& name) {
    if (!current.empty() && name == current) {
      skipped = true;
      return;
    }
    if (!IsDeletableName(name.c_str())) {
      ++failures;
      return;
    }
    // The comparison counts a refusal (1) and a missing reply (2) as one failure each.
    failures += Send("[FSDELETE]\"" + name + "\"") != 0;
  };
  if (std::strcmp(file, "*") == 0) {
    G2Data d;
    // The loop walks a copy, so messages that change the live record meanwhile do not disturb the
    // indexes.
    GetLatestData(d);
    for (int i = 0; i < d.Files.GetCount(); ++i) remove(AnsiText(d.Files.GetAt(i)->Name));
  } else {
    remove(file);
  }
  if (skipped) m_LastError = Host().LoadText(35535);
  return failures == 0 && !skipped ? 1 : 0;
}

// Kind 1 starts from a position and needs one, kind 2 cancels and kind 3 resets. Any other kind
// sends nothing and counts as success.
int G2Navcom::QuickStart(const G2DataPosition* position, int kind) {
  if (kind == 2) return Send("[RTGQUICKSTART]CANCEL") == 0 ? 1 : 0;
  if (kind == 3) return Send("[RTGQUICKSTART]RESET") == 0 ? 1 : 0;
  if (kind != 1) return 1;
  if (!position) return 0;
  // The antenna height is added, so the height sent is that of the raised antenna and not of the
  // point below it.
  const double raised = position->Height + (m_Config ? m_Config->GetAntennaHeight(1) : 0.0);
  double ad, am, as, od, om, os;
  Dms(position->Latitude, &ad, &am, &as);
  Dms(position->Longitude, &od, &om, &os);
  return Send(CommandText("[RTGQUICKSTART]START,%.0lf,%.0lf,%.4lf,%.0lf,%.0lf,%.4lf,%.2lf", ad, am, as, od, om, os,
                          raised)) == 0
             ? 1
             : 0;
}

// Only correction mode 1024 has a source table to fetch; without a profile or in another mode the
// call succeeds without doing anything.
int G2Navcom::RequestSourcetable(int) {
  if (!m_Profile || m_Profile->CorrectionMode != 1024) return 1;
  auto table = std::make_shared<G2DataNTRIPSourcetable>();
  if (m_Internet.GetSourcetable(table.get()) != 1) {
    m_LastError = m_Internet.LastError();
    return 0;
  }
  // The lambda shares ownership of the table, which keeps it alive until the monitor thread
  // applies the edit.
  m_edits.Post([table](G2Data& w) { w.Sourcetable = *table; });
  return 1;
}

// The format argument is ignored in favour of the profile's CorrectionMsg. The stream is started
// before the receiver is set to rover, and the rover command's reply does not affect the result.
int G2Navcom::ConnectMountpoint(const char* mountpoint, int format, int sendNmea) {
  (void)format;
  if (!m_Profile || m_Profile->CorrectionMode != 1024) return 1;
  const structProfileG2& p = *m_Profile;
  if (!mountpoint || !IsValidMountpoint(mountpoint)) {
    m_LastError = L"The mount point is not a valid name.";
    return 0;
  }
  const std::string address = AnsiText(p.NTRIPIPAddress), user = AnsiText(p.NTRIPUsername),
                    password = AnsiText(p.NTRIPPassword);
  if (!m_Internet.SetCaster(address.c_str(), p.NTRIPPort, mountpoint, user.c_str(), password.c_str(), sendNmea) ||
      m_Internet.StartStream(8) != 1) {
    m_LastError = m_Internet.LastError();
    return 0;
  }
  SetRover(p.CorrectionMsg);
  return 1;
}

// Format -1, a missing profile and a format without a keyword all return 1 with nothing sent, so 1
// does not prove that the mode changed. A negative reference ID becomes 0: format 8 with ID -1
// sends "[RTKMODE]ROVER,CMR+,0,,".
int G2Navcom::SetRover(int format) {
  if (format == -1 || !m_Profile) return 1;
  const int id = std::max(0, m_Profile->ToleranceReferenceID[CurrentSet()]);
  const char* kind = format == 1 || format == 2 ? "RTCM"
                     : format == 4              ? "CMR"
                     : format == 8              ? "CMR+"
                     : format == 128            ? "NCT"
                                                : nullptr;
  if (!kind) return 1;
  return Send(CommandText("[RTKMODE]ROVER,%s,%d,,", kind, id)) == 0 ? 1 : 0;
}

// The station number sent is the profile's ReferenceID, not the stationId argument. Each step is
// sent even after a refusal, and the sum decides the result.
int G2Navcom::SetBase(double latitude, double longitude, double height, int stationId) {
  (void)stationId;
  if (!m_Profile) return 0;
  const structProfileG2& p = *m_Profile;
  int sum = Send("[PRDGPSMODE]RTCM1,OFF");
  sum += Send("[PRDGPSMODE]SFRTG,OFF");
  double ad, am, as, od, om, os;
  Dms(latitude, &ad, &am, &as);
  Dms(longitude, &od, &om, &os);
  const double h = (m_Config ? m_Config->GetAntennaHeight(1) : 0.0) + height;
  // The seconds are padded with zeros to eight characters, so 5.5 is sent as 05.50000.
  sum += Send(CommandText("[REFSTNPOS]%.0lf,%.0lf,%08.5lf,%.0lf,%.0lf,%08.5lf,%.3lf", ad, am, as, od, om, os, h));
  const std::string port = AnsiText(m_CorrectionPortText);
  // Clears the outputs of the correction port before the base mode claims it.
  sum += Send("[OUTPUT]NONE,,," + port);
  const char* mode = nullptr;
  if (p.CorrectionMsg == 1 && p.CorrectionMsgRTCM == 1) mode = "BaseRTCM1819";
  else if (p.CorrectionMsg == 1 && p.CorrectionMsgRTCM == 2) mode = "BaseRTCM9";
  else if (p.CorrectionMsg == 2) mode = "BaseRTCM1003";
  else if (p.CorrectionMsg == 4) mode = "BaseCMR";
  else if (p.CorrectionMsg == 8) mode = "BaseCMRPLUS";
  else if (p.CorrectionMsg == 128) mode = "Base5E";
  // A message type with no match above leaves mode null; the position is then sent without a base
  // mode.
  if (mode) sum += Send(CommandText("[RTKMODE]%s,,%d,%s,STATIC,Auto", mode, p.ReferenceID, port.c_str()));
  return sum == 0 ? 1 : 0;
}

int G2Navcom::ApplyStarFireSatellite() {
  if (!m_Profile) return 0;
  const structProfileG2& p = *m_Profile;
  if (p.RadioChannel == 0) return Send("[STARFIREALTSAT]OFF") == 0 ? 1 : 0;
  if (p.RadioChannel == 1) {
    // The frequency test is written as a negated range so that a NaN is refused as well.
    if (p.RadioProtocol < 320 || p.RadioProtocol > 680 || !(p.RadioFrequency >= 15.0 && p.RadioFrequency <= 16.0))
      return 0;
    // The satellite has to be defined before it can be selected, so a refused definition ends
    // here. Protocol 680 with frequency 15.0666 sends "DEFINE,680,15066600" and then "ON,680".
    if (Send(CommandText("[DEFINESFSAT]DEFINE,%d,%.0lf", p.RadioProtocol, p.RadioFrequency * 1000000.0)) != 0) return 0;
    return Send(CommandText("[STARFIREALTSAT]ON,%d", p.RadioProtocol)) == 0 ? 1 : 0;
  }
  return Send(CommandText("[STARFIREALTSAT]ON,%d", p.RadioChannel)) == 0 ? 1 : 0;
}

int G2Navcom::StartLBand(int kind, G2RadioInfo* record) {
  G2Host& host = Host();
  if (kind == 3) {
    m_edits.Post([](G2Data& w) { w.LBand.Reset(); });
    // While this pointer is set, the monitor thread can fill the caller's record from the
    // satellite list. The values written below remain if no list arrives.
    m_LinkRecord = record;
    host.UpdateWaitDialog(host.LoadText(15268));
    if (record) {
      record->protocol = 680;
      record->frequency = 15066600.0;
    }
    int sum = Send("[DEFINESFSAT]");
    sum += Send("[OUTPUT]SFSATLIST1B,ONCE");
    // The list may come after the command was acknowledged, so the record stays open for this time
    // before it is withdrawn.
    PortPause(m_satListPauseMs);
    // The record is the page's: a late list must not write into it once the page has it back.
    m_LinkRecord = nullptr;
    // Stores the frequency in the profile's scale: 15066600 becomes 15.0666, inside the 15.0 to
    // 16.0 that ApplyStarFireSatellite accepts.
    if (record && m_Profile) {
      m_Profile->RadioProtocol = record->protocol;
      m_Profile->RadioFrequency = record->frequency * 0.000001;
    }
    return sum == 0 ? 1 : 0;
  }
  if (kind == 4) {
    host.UpdateWaitDialog(host.LoadText(15266));
    return ApplyStarFireSatellite();
  }
  // The wait text's own number is taken by the background map manager's message.
  host.UpdateWaitDialog(host.LoadText(15270));
  int sum = Send("[PRDGPSMODE]SFRTG,ON");
  sum += Send("[PRDGPSTIMEOUT]SFRTG,1200");
  // The satellite is chosen only if both mode commands were accepted; the && skips it otherwise.
  return sum == 0 && ApplyStarFireSatellite() == 1 ? 1 : 0;
}

// Kinds 1 and 2 end in rover and base mode; kinds 3 and 4 read and write the settings of the
// receiver's radio. Once the port watch is off, errors are only noted in failed and never returned
// early, so the outputs and the watch are restored on every path.
int G2Navcom::StartLink(int kind, void* link, double latitude, double longitude, double height, int stationId) {
  if (!m_Profile) return 0;
  structProfileG2& p = *m_Profile;
  G2Host& host = Host();
  auto* record = static_cast<G2RadioInfo*>(link);
  bool failed = false;
  SetPortWatch(0, 5);
  StopOutput();
  // Another port number leaves the text of an earlier call in place.
  if (p.CorrectionPort == 0) m_CorrectionPortText = L"1";
  else if (p.CorrectionPort == 1) m_CorrectionPortText = L"2";
  else if (p.CorrectionPort == 2) m_CorrectionPortText = L"RADIO";
  if (p.CorrectionMode == 4 && p.RadioModel == 0x40000) {
    if (kind == 3) {
      host.UpdateWaitDialog(host.LoadText(15143));
      // The record is open to the monitor thread only while this one command runs, since it
      // belongs to the caller.
      m_LinkRecord = record;
      failed = Send("[RADIO]") != 0;
      m_LinkRecord = nullptr;
    } else if (kind == 4) {
      host.UpdateWaitDialog(host.LoadText(15144));
      const double mhz = record ? record->frequency * 0.000001 : 0.0;
      const long mw = record ? record->power : 0;
      failed = Send(CommandText("[RADIO],%.5lf,%ld,-118,1", mhz, mw)) != 0;
    } else {
      host.UpdateWaitDialog(host.LoadText(15156));
      int sum = Send("[RADIO]ON");
      sum += Send("[PRDGPSMODE]RTCM1,ON");
      sum += Send("[PRDGPSTIMEOUT]RTCM1,300");
      failed = sum != 0;
    }
  } else if (p.CorrectionMode == 1024) {
    host.UpdateWaitDialog(host.LoadText(15267));
    int sum = Send("[RADIO]OFF");
    sum += Send("[PRDGPSMODE]RTCM1,ON");
    failed = sum != 0;
    m_Internet.SetPortSettings(p.InternetDataPort, p.CorrectionBaud, 8, 1, 0);
    m_Internet.OutputKind = 4;
    // Mode 4 opens its stream right here. Mode 8 only fetches the source table, without mount
    // point or login; its stream starts later in ConnectMountpoint.
    if (p.InternetMode == 4) {
      const std::string a = AnsiText(p.NetworkIPAddress), u = AnsiText(p.NetworkUsername),
                        w = AnsiText(p.NetworkPassword);
      if (!failed && (m_Internet.SetTcpServer(a.c_str(), p.NetworkPort, u.c_str(), w.c_str(), p.NetworkNMEA) != 1 ||
                      m_Internet.StartStream(4) != 1)) {
        m_LastError = m_Internet.LastError();
        failed = true;
      }
    } else if (p.InternetMode == 8 && !failed) {
      const std::string a = AnsiText(p.NTRIPIPAddress);
      auto table = std::make_shared<G2DataNTRIPSourcetable>();
      if (m_Internet.SetCaster(a.c_str(), p.NTRIPPort, nullptr, nullptr, nullptr, 0) != 1 ||
          m_Internet.GetSourcetable(table.get()) != 1) {
        m_LastError = m_Internet.LastError();
        failed = true;
      } else {
        m_edits.Post([table](G2Data& w) { w.Sourcetable = *table; });
      }
    }
  }
  if (!failed && kind == 1) {
    host.UpdateWaitDialog(host.LoadText(15150));
    failed = SetRover(p.CorrectionMsg) != 1;
    if (!failed && p.CorrectionMode == 4 && !m_CorrectionPortText.IsEmpty())
      failed = Send("[OUTPUT]NMEAGGA,ONTIME,60," + AnsiText(m_CorrectionPortText)) != 0;
  } else if (!failed && kind == 2) {
    host.UpdateWaitDialog(host.LoadText(15150));
    failed = SetBase(latitude, longitude, height, stationId) != 1;
  }
  StartOutput();
  SetPortWatch(1, 5);
  m_LinkActive = 1;
  return failed ? 0 : 1;
}

// Refused radio or mode commands do not fail the stop as long as the RTK reset was accepted. The
// correction record is cleared before the outputs restart, so new status blocks are not wiped by
// the pending reset.
int G2Navcom::StopLink() {
  m_Internet.Close();
  StopOutput();
  int sum = Send("[OUTPUT]NONE,,,RADIO");
  sum += Send("[RADIO]OFF");
  sum += Send("[PRDGPSMODE]RTCM1,OFF");
  const int reset = ResetRtk(0);
  m_edits.Post([](G2Data& w) { w.Correction.Reset(); });
  StartOutput();
  m_LinkActive = 0;
  return sum == 0 ? 1 : reset;
}

uint16_t G2Navcom::Crc16(const unsigned char* bytes, size_t n) {
  // Each entry is the remainder of one leading byte under polynomial 0x1021. For i = 1, 0x0100
  // shifts up to 0x8000 in seven steps and the eighth gives 0x1021. The static is built once, even
  // when several threads arrive together.
  static const auto table = [] {
    std::array<uint16_t, 256> t{};
    for (int i = 0; i < 256; ++i) {
      uint16_t c = static_cast<uint16_t>(i << 8);
      for (int k = 0; k < 8; ++k) c = static_cast<uint16_t>((c & 0x8000) ? (c << 1) ^ 0x1021 : c << 1);
      t[static_cast<size_t>(i)] = c;
    }
    return t;
  }();
  uint16_t crc = 0;
  for (size_t i = 0; i < n; ++i) crc = static_cast<uint16_t>((crc << 8) ^ table[((crc >> 8) ^ bytes[i]) & 0xFF]);
  return crc;
}

std::string G2Navcom::PackBlock(const unsigned char* bytes, int n) {
  std::string b = "[PACKB]";
  // The length covers all that follows the keyword up to the '*': 4 length bytes, 7 zero bytes and
  // n data bytes. For n = 512, L is 523 (0x020B), sent low byte first as 0B 02, followed by its
  // complement 0xFDF4 as F4 FD.
  const unsigned L = static_cast<unsigned>(n) + 11u, notL = ~L & 0xFFFFu;
  b.push_back(static_cast<char>(L & 0xFF));
  b.push_back(static_cast<char>(L >> 8));
  b.push_back(static_cast<char>(notL & 0xFF));
  b.push_back(static_cast<char>(notL >> 8));
  b.append(7, '\0');
  // Each data byte is sent XORed with 0x55, so 0xD3 goes out as 0x86.
  for (int i = 0; i < n; ++i) b.push_back(static_cast<char>(bytes[i] ^ 0x55));
  // The checksum skips the 7 characters of "[PACKB]" and runs over the L bytes after them, in
  // their XORed form, so it has to be computed before the tail is added.
  const uint16_t crc = Crc16(reinterpret_cast<const unsigned char*>(b.data()) + 7, L);
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%04X", crc);
  return b + tail + "\r\n";
}

int G2Navcom::SendCorrections(const char* bytes, int length) {
  if (!bytes || length <= 0) return 0;
  int sum = 0;
  // 1300 bytes go out as 512, 512 and 276. A failed block does not hold back the rest, but it
  // makes the result 0.
  for (int at = 0; at < length; at += 512) {
    const int n = std::min(512, length - at);
    const std::string block = PackBlock(reinterpret_cast<const unsigned char*>(bytes) + at, n);
    // SendCommand is called directly because the block already ends in CR LF, which Send would add
    // again. The size is passed along since the block contains zero bytes.
    sum += SendCommand(block.data(), static_cast<int>(block.size()), -1, 1, 1000);
  }
  return sum == 0 ? 1 : 0;
}

// Has to run before a driver is requested under this name. The factory returns a plain new object,
// so ownership passes to its caller.
void RegisterG2Navcom() {
  G2::RegisterDriver("G2Navcom",
                     [](CGPSConfig* config, CGPSSerial* port) -> G2Base* { return new G2Navcom(config, port); });
}
