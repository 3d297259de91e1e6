/*
 * Turns the operations of the receiver interface into "$PASHS" and "$PASHQ" text commands and
 * reports whether the receiver accepted them. Operations that report success as 1 get it from
 * SendAshtechCommand, where 0 means accepted, so the two conventions meet in each return
 * statement. The answers are read by ParseData, which fills the working record and the reply
 * status while the sender waits. Link and caster operations stop the position polls first and
 * start them again before they return. StartLink chooses the port letter that SetBase later puts
 * in its commands, so the port step must come before the base step.
 */
#include "app/gnss/drivers/G2Thales.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/gnss/G2.h"
#include "app/gnss/G2Host.h"
#include "app/gnss/drivers/CommandFields.h"
#include "app/gnss/drivers/CommandText.h"
#include "app/shell/SurveyUtility.h"
#include "platform/deviceport/GPSSerial.h"

namespace {

using gnss::CommandText;

// The field separators of the commands: a profile text holding one cannot be sent.
constexpr const char* kSeparators = ",*$";

std::string Ansi(const CString& text) { return gnss::AnsiText(text); }

}  // namespace

G2Thales::G2Thales(CGPSConfig* config, CGPSSerial* port) : G2Base(config, port) {}

// The threads call the virtual ParseData, which uses members of this class, so they must end
// before those members are destroyed.
G2Thales::~G2Thales() { StopThreads(); }

// A line that would reach kCommandSize with its CR LF is not sent at all and gives 2, the same
// result as no reply. ParseData copies the pending command into a buffer of that size to match
// replies against it.
int G2Thales::SendAshtechCommand(const std::string& text, int timeout) {
  const std::string line = text + "\r\n";
  if (line.size() >= static_cast<size_t>(kCommandSize)) return 2;
  return SendCommand(line.c_str(), static_cast<int>(line.size()), timeout, 1, 1000);
}

// 9600 has no case of its own: it gets the default 5, like every rate that is not listed.
int G2Thales::SpeedCode(int baud) {
  switch (baud) {
    case 300: return 0;
    case 600: return 1;
    case 1200: return 2;
    case 2400: return 3;
    case 4800: return 4;
    case 19200: return 6;
    case 38400: return 7;
    case 57600: return 8;
    case 115200: return 9;
    default: return 5;
  }
}

// Degrees and minutes are written without a gap. 48.5 with 'N' and 'S' gives "4830.0000000000,N",
// and -2.25 with 'E' and 'W' gives "215.0000000000,W". The minutes are padded to two digits before
// the point, since 5 minutes written as "5" would run into the degrees wrongly.
std::string G2Thales::AngleText(double degrees, char positive, char negative) {
  const double a = std::fabs(degrees);
  const double whole = std::floor(a);
  return CommandText("%.0lf%013.10lf,%c", whole, (a - whole) * 60.0, degrees < 0 ? negative : positive);
}

int G2Thales::CheckReceiver() {
  if (!m_Port) return 0;
  m_Port->SetReadMode(1);
  return SendAshtechCommand("$PASHQ,PWR") == 0 ? 1 : 0;
}

// The polls are stopped before the settings go out, and this method does not start them again. The
// results of the single steps are not gathered: it returns 1 whatever the receiver answers. An
// early return between the two SetPortWatch calls would leave the port watch as the first one set
// it.
int G2Thales::InitReceiver() {
  if (m_Port) {
    m_Port->SetWritePause(0.0, false);
    SetPortWatch(0, 5);
    m_Port->SetReadMode(1);
  }
  StopOutput();
  SendAshtechCommand("$PASHS,BEEP,OFF");
  // The answer to this query is what lets ParseData set m_SupportsGlonass.
  SendAshtechCommand("$PASHQ,OPTION");
  SetDynamics(1, 1);
  SetGlonass(1);
  SetAntennaHeight();
  ApplyProfile();
  RequestHardwareInfo();
  SetPortWatch(1, 5);
  return 1;
}

int G2Thales::SetAntennaHeight() {
  SendAshtechCommand("$PASHS,ANR,OFF");
  SendAshtechCommand(CommandText("$PASHS,ANH,%.3f,V", m_Config ? m_Config->GetAntennaHeight(1) : 0.0));
  return 1;
}

// The profile's tolerance picks one of three satellite masks. A value outside 0 to 2 uses the
// first, and without a profile the mask is 10 degrees.
int G2Thales::ApplyProfile() {
  const int set = m_Profile && m_Profile->Tolerance >= 0 && m_Profile->Tolerance < 3 ? m_Profile->Tolerance : 0;
  SetElevationMask(m_Profile ? m_Profile->ToleranceSVMask[set] : 10);
  return 1;
}

// Both commands are sent even if the first is refused, but m_ElevationMask changes only when both
// were accepted.
int G2Thales::SetElevationMask(int degrees) {
  const bool a = SendAshtechCommand(CommandText("$PASHS,ELM,%d", degrees)) == 0;
  const bool b = SendAshtechCommand(CommandText("$PASHS,PEM,%d", degrees)) == 0;
  if (a && b) m_ElevationMask = degrees;
  return a && b ? 1 : 0;
}

int G2Thales::RequestHardwareInfo() {
  const bool a = SendAshtechCommand("$PASHQ,PWR") == 0;
  const bool b = SendAshtechCommand("$PASHQ,RID") == 0;
  return a && b ? 1 : 0;
}

int G2Thales::RequestCorrectionInfo() { return SendAshtechCommand("$PASHQ,CPD,POS") == 0 ? 1 : 0; }
int G2Thales::RequestSatelliteInfo() { return SendAshtechCommand("$PASHQ,SAT") == 0 ? 1 : 0; }

// The lengths go with the texts: "$PASHQ,GST" has 10 characters and CR LF makes 12. A poll of
// another length needs its own number here, and the slots without a number have length zero.
int G2Thales::StartOutput() {
  const char* polls[kQueueSlots] = {
      "$PASHQ,GST\r\n", "$PASHQ,GGA\r\n", "$PASHQ,VEC\r\n", "$PASHQ,POS\r\n", "", "", "", ""};
  int lengths[kQueueSlots] = {12, 12, 12, 12};
  QueueCommand(polls, lengths, -1);
  return 1;
}

// Every slot is overwritten with length zero, so the polls set by StartOutput do not stay in the
// queue.
int G2Thales::StopOutput() {
  const char* empty[kQueueSlots] = {"", "", "", "", "", "", "", ""};
  const int lengths[kQueueSlots] = {};
  QueueCommand(empty, lengths, -1);
  return 1;
}

// With apply other than 1 nothing is sent and the result is 0.
int G2Thales::SetDynamics(int kinematic, int apply) {
  if (apply != 1) return 0;
  return SendAshtechCommand(kinematic == 1 ? "$PASHS,DYN,8" : "$PASHS,DYN,1") == 0 ? 1 : 0;
}

int G2Thales::SetGlonass(int on) {
  const int r = SendAshtechCommand(on == 1 ? "$PASHS,GLO,ON" : "$PASHS,GLO,OFF");
  m_GlonassOn = on;
  return r == 0 ? 1 : 0;
}

int G2Thales::ResetReceiver() { return SendAshtechCommand("$PASHS,RST") == 0 ? 1 : 0; }
int G2Thales::PowerOff() { return SendAshtechCommand("$PASHS,PWR,OFF") == 0 ? 1 : 0; }
int G2Thales::ResetRtk(int) { return SendAshtechCommand("$PASHS,CPD,RST") == 0 ? 1 : 0; }
int G2Thales::StopLogging() { return SendAshtechCommand("$PASHS,REC,N") == 0 ? 1 : 0; }

// The index of -1 must be stored before the query: it tells ParseData to take the file count and
// memory figures without adding a file entry.
int G2Thales::RequestMemoryInfo() {
  m_FileIndex = -1;
  const bool a = SendAshtechCommand("$PASHS,MEM,0") == 0;
  const bool b = SendAshtechCommand("$PASHQ,FLS,0") == 0;
  return a && b ? 1 : 0;
}

// Works in two passes. The first "FLS,0" runs with index -1 and yields only the count; then each
// file is asked for by its index. With 3 files the queries are FLS,0 for the count, then FLS,0,
// FLS,1 and FLS,2, and the answer at index 0 clears the old list.
int G2Thales::RequestFileList() {
  m_FileIndex = -1;
  // Zeroed first, so a count query without an answer leaves no old count for the loop.
  m_FileCount = 0;
  bool ok = SendAshtechCommand("$PASHS,MEM,0") == 0;
  // The send stands left of "&& ok" so that it is carried out even after an earlier failure. The
  // same order is used wherever every command must go out.
  ok = SendAshtechCommand("$PASHQ,FLS,0") == 0 && ok;
  m_FileIndex = 0;
  const int count = m_FileCount.load();
  for (int i = 0; i < count; ++i) {
    m_FileIndex = i;
    ok = SendAshtechCommand(CommandText("$PASHQ,FLS,%d", i)) == 0 && ok;
  }
  return ok ? 1 : 0;
}

// The file list is read anew first, because ParseData takes the last file of the list as the
// current one when the receiver reports that it is recording. The name is then read from the
// published copy.
int G2Thales::QueryLogFile(char* buffer, int size) {
  const int r = RequestFileList();
  if (r != 1) return r;
  if (SendAshtechCommand("$PASHQ,REC") != 0) return 0;
  G2Data copy;
  if (GetLatestData(copy) && buffer && size > 0) copy.Files.GetCurrentFileText(buffer, size);
  return 1;
}

// The name becomes part of a command, so it is checked before anything is sent. The rate is
// converted to seconds: 500 ms goes out as "0.500000". A name under four characters is padded with
// leading spaces, and a longer one is not cut.
int G2Thales::StartLogging(const char* file, int rateMs) {
  if (!gnss::IsSafeFileName(file, ",*$\"")) {
    m_LastError = L"The file name holds a separator, a quote, a path or a control character.";
    return 0;
  }
  bool ok = SendAshtechCommand(CommandText("$PASHS,DRI,%lf", rateMs * 0.001)) == 0;
  ok = SendAshtechCommand(CommandText("$PASHS,SIT,%4s", file)) == 0 && ok;
  ok = SendAshtechCommand("$PASHS,REC,Y") == 0 && ok;
  return ok ? 1 : 0;
}

// Kinds other than 0 and 1 send nothing and count as done. Each text is cut to 399 characters,
// which bounds the command, since SendAshtechCommand sends nothing when the line is too long.
int G2Thales::AnnotateLog(int kind, const char* text1, const char* text2) {
  if (kind != 0 && kind != 1) return 1;
  // Point names and descriptions lose control characters and the command's separators.
  std::string a = gnss::AnnotationText(text1, ",*$\""), b = gnss::AnnotationText(text2, ",*$\"");
  if (a.size() > 399) a.resize(399);
  if (b.size() > 399) b.resize(399);
  return SendAshtechCommand(CommandText("$PASHS,OCC,0,%d,%s,%s", kind, a.c_str(), b.c_str())) == 0 ? 1 : 0;
}

// The position in the published list serves as the receiver's index. That holds because
// RequestFileList asks for the files in index order and ParseData appends them in that order. "*"
// skips the lookup and deletes all files.
int G2Thales::DeleteFile(const char* file) {
  if (file && std::strcmp(file, "*") == 0) return DeleteFile(file, 999);
  G2Data copy;
  if (!file || !*file || !GetLatestData(copy)) return 0;
  const CString name = CSurveyUtility::AnsiToCString(file);
  for (int i = 0; i < copy.Files.GetCount(); ++i)
    if (copy.Files.GetAt(i)->Name == name) return DeleteFile(file, i);
  m_LastError = L"The receiver holds no file of that name.";
  return 0;
}

int G2Thales::DeleteFile(const char* file, int index) {
  if (file && std::strcmp(file, "*") == 0) return SendAshtechCommand("$PASHS,FIL,D,999") == 0 ? 1 : 0;
  return SendAshtechCommand(CommandText("$PASHS,FIL,D,%d", index)) == 0 ? 1 : 0;
}

// The order matters: the mount point is released, the receiver loads the table from the caster,
// and only then is the table read. The polls are restarted on failure too.
int G2Thales::RequestSourcetable(int) {
  StopOutput();
  bool ok = SendAshtechCommand("$PASHS,NTR,MTP,OFF") == 0;
  ok = SendAshtechCommand("$PASHS,NTR,LOD") == 0 && ok;
  ok = SendAshtechCommand("$PASHQ,NTR,TBL") == 0 && ok;
  StartOutput();
  return ok ? 1 : 0;
}

// An empty or null name disconnects. The name is checked before the polls are stopped, so a
// refused name leaves them running. When connecting, the GGA setting is sent only if the mount
// point was accepted; when disconnecting, both commands go out regardless.
int G2Thales::ConnectMountpoint(const char* mountpoint, int, int sendGga) {
  if (mountpoint && *mountpoint && !IsValidMountpoint(mountpoint)) {
    m_LastError = L"The mount point is not a valid name.";
    return 0;
  }
  StopOutput();
  bool ok = true;
  if (mountpoint && *mountpoint) {
    ok = SendAshtechCommand(CommandText("$PASHS,NTR,MTP,%s", mountpoint)) == 0;
    if (ok) ok = SendAshtechCommand(sendGga == 1 ? "$PASHS,NME,GGA,E,ON,5" : "$PASHS,NME,GGA,E,OFF") == 0;
  } else {
    ok = SendAshtechCommand("$PASHS,NTR,MTP,OFF") == 0;
    ok = SendAshtechCommand("$PASHS,NME,GGA,E,OFF") == 0 && ok;
  }
  StartOutput();
  return ok ? 1 : 0;
}

// The modem and client texts of the link: none may hold a separator or a control character;
// the account fields are registered with the trace mask before anything is sent.
bool G2Thales::CheckModemTexts() { return gnss::CheckModemAccounts(*this, *m_Profile, kSeparators); }

// Runs port, radio, rover or base, then modem and network client, and skips the later stages once
// one has failed. The two early returns come before StopOutput, so they leave the polls untouched.
int G2Thales::StartLink(int kind, void*, double latitude, double longitude, double height, int stationId) {
  if (!m_Profile) return 0;
  const structProfileG2& p = *m_Profile;
  if (p.CorrectionMode == 8 && !CheckModemTexts()) return 0;
  G2Host& host = Host();
  StopOutput();
  SetPortWatch(0, 5);
  bool failed = false;
  if (p.CorrectionPort == 0) {
    m_PortLetter = "A";
    // Port A runs at the correction device's rate (a fixed code would miss any other rate).
    failed = SendAshtechCommand(CommandText("$PASHS,PRT,A,%d", SpeedCode(p.CorrectionBaud))) != 0 ||
             SendAshtechCommand(p.CorrectionFlow == 2 ? "$PASHS,CTS,A,ON" : "$PASHS,CTS,A,OFF") != 0;
  } else if (p.CorrectionPort == 3 && p.CorrectionMode == 4) {
    m_PortLetter = "D";
  } else {
    m_PortLetter.clear();
  }
  const char* letter = m_PortLetter.c_str();
  if (!failed && p.CorrectionMode == 4) {
    host.UpdateWaitDialog(host.LoadText(15159));
    // Only these two radio models are set up by command. Each step needs the one before it, so "ok
    // &&" stops at the first refusal. The port code 7 is the one SpeedCode gives for 38400.
    if (p.RadioModel == 4 || p.RadioModel == 512) {
      const char* type = p.RadioModel == 4 ? "PDL" : "MLG";
      bool ok = SendAshtechCommand(CommandText("$PASHS,PRT,%s,7", letter)) == 0;
      ok = ok && SendAshtechCommand(CommandText("$PASHS,RDP,TYP,%s,%s", letter, type)) == 0;
      ok = ok && SendAshtechCommand("$PASHS,RDP,ON", 10) == 0;
      if (p.RadioModel == 4) ok = ok && SendAshtechCommand(CommandText("$PASHQ,RDP,PAR,%s", letter)) == 0;
      ok = ok && SendAshtechCommand(CommandText("$PASHS,RDP,PAR,%s,%s,%d", letter, type, p.RadioChannel), 30) == 0;
      failed = !ok;
    }
  }
  if (!failed) {
    host.UpdateWaitDialog(host.LoadText(15150));
    // A kind other than 1 or 2 sets up neither role and does not fail for it.
    if (kind == 1) failed = SetRover(p.CorrectionMsg) != 1;
    else if (kind == 2) failed = SetBase(latitude, longitude, height, stationId) != 1;
  }
  // The parameters must reach the modem before "MDM,INI" starts it. ParseData does not take a
  // plain ACK as the verdict on that command but waits for the "MDM,INI" reply, hence the largest
  // timeout here.
  if (!failed && p.CorrectionMode == 8 && (p.MobileMode == 4 || p.MobileMode == 8)) {
    host.UpdateWaitDialog(host.LoadText(15163));
    bool ok = SendAshtechCommand("$PASHS,MDM,ON", 30) == 0;
    ok = ok &&
         SendAshtechCommand(CommandText("$PASHS,MDM,PAR,PWR,MAN,PIN,%s,BND,%d,PTC,1,CBS,0,APN,%s,LGN,%s,PWD,%s,IPT,0",
                                        Ansi(p.GSMPIN).c_str(), p.GSMBand, Ansi(p.GSMAPN).c_str(),
                                        Ansi(p.GSMUsername).c_str(), Ansi(p.GSMPassword).c_str())) == 0;
    if (ok) host.UpdateWaitDialog(host.LoadText(15145));
    ok = ok && SendAshtechCommand("$PASHS,MDM,INI", 60) == 0;
    // Mode 4 connects straight to an address and port, mode 8 sets up the NTRIP client. The mount
    // point is not part of this; ConnectMountpoint chooses it.
    if (p.MobileMode == 4) {
      std::string dip = CommandText("$PASHS,DIP,RIP,%s,PRT,%d", Ansi(p.NetworkIPAddress).c_str(), p.NetworkPort);
      // The login fields are appended only when there is a user name, and the password only
      // together with one.
      if (!p.NetworkUsername.IsEmpty()) {
        dip += ",LGN," + Ansi(p.NetworkUsername);
        if (!p.NetworkPassword.IsEmpty()) dip += ",PWD," + Ansi(p.NetworkPassword);
      }
      ok = ok && SendAshtechCommand(dip) == 0;
    } else {
      ok = ok && SendAshtechCommand(CommandText("$PASHS,NTR,PAR,ADD,%s,PRT,%d,LGN,%s,PWD,%s,TYP,0",
                                                Ansi(p.NTRIPIPAddress).c_str(), p.NTRIPPort,
                                                Ansi(p.NTRIPUsername).c_str(), Ansi(p.NTRIPPassword).c_str())) == 0;
    }
    failed = !ok;
  }
  // Failed links come through here as well, so the polls and the port watch return on every path
  // after StopOutput.
  StartOutput();
  SetPortWatch(1, 5);
  m_LinkActive = 1;
  return failed ? 0 : 1;
}

// Modem, radio and correction messages are all switched off, whichever the link used, and a
// refusal does not keep the later commands from going out. The polls are restarted in any case.
int G2Thales::StopLink() {
  StopOutput();
  bool ok = SendAshtechCommand("$PASHS,MDM,OFF", 30) == 0;
  ok = SendAshtechCommand("$PASHS,RDP,OFF", 30) == 0 && ok;
  ok = SendAshtechCommand("$PASHS,RTC,TYP,0") == 0 && ok;
  ok = SendAshtechCommand("$PASHS,RTC,TYP,1000") == 0 && ok;
  m_LinkActive = 0;
  StartOutput();
  return ok ? 1 : 0;
}

// The format is not used: the same four commands serve every correction format.
int G2Thales::SetRover(int) {
  bool ok = true;
  for (const char* c : {"$PASHS,CPD,MOD,ROV,0", "$PASHS,CPD,FST,ON", "$PASHS,CPD,AFP,99.0", "$PASHS,CPD,REM,AUT"})
    ok = SendAshtechCommand(c) == 0 && ok;
  return ok ? 1 : 0;
}

// Every command counts: one refused or unanswered makes the base set-up fail (and the link
// task stops the link).
int G2Thales::SetBase(double latitude, double longitude, double height, int stationId) {
  const double antenna = m_Config ? m_Config->GetAntennaHeight(1) : 0.0;
  bool ok = true;
  auto send = [&](const std::string& c) { ok = SendAshtechCommand(c) == 0 && ok; };
  send("$PASHS,CPD,MOD,BAS,0");
  // The antenna height is added to the given height, the reverse of ParseData, which subtracts it
  // from a reported position. A height of 100.000 with an antenna of 2.000 is sent as 102.000.
  send(CommandText("$PASHS,POS,%s,%s,%.3lf", AngleText(latitude, 'N', 'S').c_str(),
                   AngleText(longitude, 'E', 'W').c_str(), height + antenna));
  // These two go out before any message is chosen; StopLink sends the same pair. The messages of
  // the chosen format must follow them.
  send("$PASHS,RTC,TYP,0");
  send("$PASHS,RTC,TYP,1000");
  send(CommandText("$PASHS,STI,%d", stationId));
  const char* port = m_PortLetter.c_str();
  const int msg = m_Profile ? m_Profile->CorrectionMsg : 0;
  const int rtcm = m_Profile ? m_Profile->CorrectionMsgRTCM : 0;
  // The setting selects the message set: 1 sends types 3, 18 and 22, 2 sends 1, 3 and 22, and 4
  // sends 1, 3, 18 and 22.
  if (msg == 1 && (rtcm == 1 || rtcm == 2 || rtcm == 4)) {
    send(CommandText("$PASHS,BAS,%s,RT2", port));
    if (rtcm != 1) send("$PASHS,RTC,TYP,1,1");
    send("$PASHS,RTC,TYP,3,30");
    if (rtcm != 2) send("$PASHS,RTC,TYP,18,1");
    send("$PASHS,RTC,TYP,22,30");
  } else if (msg == 2) {
    send(CommandText("$PASHS,BAS,%s,RT3", port));
    for (const char* c :
         {"$PASHS,RTC,TYP,1004,1", "$PASHS,RTC,TYP,1006,30", "$PASHS,RTC,TYP,1012,1", "$PASHS,RTC,TYP,1033,30"})
      send(c);
  } else if (msg == 4 || msg == 8) {
    // Both formats share message types 0, 1 and 2; only the format of value 8 adds type 3.
    send(CommandText("$PASHS,BAS,%s,%s", port, msg == 4 ? "CMR" : "CMP"));
    for (const char* c : {"$PASHS,CMR,TYP,0,1", "$PASHS,CMR,TYP,1,30", "$PASHS,CMR,TYP,2,30"}) send(c);
    if (msg == 8) send("$PASHS,CMR,TYP,3,1");
  }
  return ok ? 1 : 0;
}

// The mode is asked first because ParseData reports any mode other than "BAS" as refused, so a
// receiver that is not a base returns 0 here. Null pointers are allowed for values the caller does
// not need.
int G2Thales::RequestBasePosition(double* latitude, double* longitude, double* height) {
  if (SendAshtechCommand("$PASHQ,CPD,MOD") != 0 || SendAshtechCommand("$PASHQ,CPD,POS") != 0) return 0;
  std::lock_guard<std::mutex> g(m_baseLock);
  if (latitude) *latitude = m_BasePosition[0];
  if (longitude) *longitude = m_BasePosition[1];
  if (height) *height = m_BasePosition[2];
  return 1;
}

// G2 knows the driver by this name only after this call. The factory makes a new object on each
// use.
void RegisterG2Thales() {
  G2::RegisterDriver("G2Thales",
                     [](CGPSConfig* config, CGPSSerial* port) -> G2Base* { return new G2Thales(config, port); });
}
