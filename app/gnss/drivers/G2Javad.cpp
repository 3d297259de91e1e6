/*
 * Drives receivers that take GRIL text commands: operations build "%ack%" or "%req%" lines and
 * pass them to Send, whose 0 means success. Values asked for with "%req%print" are picked up
 * afterwards from shared members, some under m_stateLock, or from the record m_RadioQuery points
 * at. StartLink is the centre: it stops the periodic output, brings up the radio, GSM or internet
 * path the profile asks for, and stores the port paths that SetRover and SetBase then use. With a
 * caster, the stream starts only later, in ConnectMountpoint.
 */
#include "app/gnss/drivers/G2Javad.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/gnss/G2.h"
#include "app/gnss/drivers/CommandText.h"
#include "app/gnss/G2Host.h"
#include "app/gnss/drivers/G2Novatel5.h"
#include "app/gnss/drivers/GrilShared.h"
#include "app/shell/SurveyUtility.h"
#include "platform/deviceport/GPSSerial.h"

// Degrees as sign letter, whole degrees, whole minutes and seconds (GRIL "%c%.0fd%.0fm%08.5fs").
std::string G2Javad::GrilAngleText(double value, char positive, char negative) {
  // The sign lives only in the letter; the digits come from the absolute value. Zero takes the
  // positive letter.
  const char letter = value < 0 ? negative : positive;
  double a = std::fabs(value);
  // Rounded at the seconds' fifth decimal first, so 59.999999 s never prints as 60.
  const double total = std::round(a * 3600.0 * 1e5) / 1e5;
  // The parts are taken from the rounded total, so they cannot disagree. 48.5125 degrees is 174645
  // s, which leaves 48 degrees, 30 minutes and 45 s: "N48d30m45.00000s". The width of 8 pads 5 s
  // to "05.00000".
  const double degrees = std::floor(total / 3600.0);
  const double minutes = std::floor((total - degrees * 3600.0) / 60.0);
  const double seconds = total - degrees * 3600.0 - minutes * 60.0;
  return gnss::CommandText("%c%.0lfd%.0lfm%08.5lfs", letter, degrees, minutes, seconds);
}

G2Javad::G2Javad(CGPSConfig* config, CGPSSerial* port) : G2Base(config, port) {}

// The threads must end here, while this class's members and overrides still exist; in the base
// destructor a virtual call would no longer reach them.
G2Javad::~G2Javad() { StopThreads(); }

// Callers take 0 as success, the reverse of the operations that return 1, hence the many "== 0 ? 1
// : 0".
int G2Javad::Send(const std::string& text, int wait, int tries) {
  return gril::SendGrilCommand(*this, text.c_str(), wait, tries, 1000);
}

int G2Javad::CheckReceiver() {
  if (!m_Port) return 0;
  m_Port->SetReadMode(1);
  // JoinPort makes QUIT the word that ends a pass-through. Sending it first returns a terminal
  // left echoing by an earlier session to commands; its result is not needed.
  Send("QUIT", 0);
  return Send("%req%print,/par/rcv:on") == 0 ? 1 : 0;
}

// Returns 1 whatever the receiver answered, so a refused setting does not stop the later ones. The
// port watch is off during the set-up and goes back on at the end.
int G2Javad::InitReceiver() {
  if (m_Port) {
    SetPortWatch(0, 5);
    m_Port->SetWritePause(0.0, false);
    m_Port->SetReadMode(1);
    m_Port->SetTerminator("\r\n");
  }
  // Periodic messages are stopped first so that they do not run in between the replies to the
  // settings below.
  StopOutput();
  Send("%ack%set,/par/pos/minsnr,30");
  Send("%ack%set,/par/pos/datum/cur,W84");
  // The Topcon receivers keep their NMEA talker setting.
  if (!m_topcon) Send("%ack%set,/par/nmea/gp,off");
  Send("%req%print,/par/opts:on");
  SetGlonass(1);
  SetDynamics(1, 1);
  SetAntennaHeight();
  ApplyProfile();
  SetPortWatch(1, 5);
  return 1;
}

int G2Javad::SetAntennaHeight() {
  // Without a configuration both heights are 0, which still overwrites the offsets the receiver
  // held.
  const double l1 = m_Config ? m_Config->GetAntennaHeight(1) : 0.0;
  const double arp = m_Config ? m_Config->GetAntennaHeight(2) : 0.0;
  // CommandText formats like printf, so a literal percent is doubled here, while texts handed
  // straight to Send carry single ones. A height of 1.8 is sent as {0,0,1.800}.
  Send(gnss::CommandText("%%ack%%set,/par/ref/ant/offs,{0,0,%.3f}", l1));
  Send(gnss::CommandText("%%ack%%set,/par/ref/ant/arpoffs,{0,0,%.3f}", arp));
  return 1;
}

int G2Javad::ApplyProfile() {
  // The tolerance indexes two profile arrays below, so anything outside 0 to 2, or no profile,
  // falls back to set 0.
  const int set = m_Profile && m_Profile->Tolerance >= 0 && m_Profile->Tolerance < 3 ? m_Profile->Tolerance : 0;
  SetElevationMask(m_Profile ? m_Profile->ToleranceSVMask[set] : 10);
  // 32 is the differential solution, the same value the solution type uses, and selects "cd".
  // Other values, and a missing profile, select "pd".
  const bool dgps = m_Profile && m_Profile->ToleranceSolution[set] == 32;
  Send(gnss::CommandText("%%ack%%set,/par/pos/mode/cur,%s", dgps ? "cd" : "pd"));
  return 1;
}

int G2Javad::SetElevationMask(int degrees) {
  bool ok = Send(gnss::CommandText("%%ack%%set,/par/pos/elm,%d", degrees)) == 0;
  // Send stands before "&& ok" so that it runs even after an earlier failure; the other way round,
  // the short circuit would skip the command. The same pattern is used throughout.
  ok = Send(gnss::CommandText("%%ack%%set,/par/out/elm/cur/log,%d", degrees)) == 0 && ok;
  ok = Send(gnss::CommandText("%%ack%%set,/par/out/elm/cur/term,%d", degrees)) == 0 && ok;
  if (!ok) return 0;
  // Remembered only when all three commands were accepted. After a partial failure the receiver
  // may hold the new mask in some places while this member keeps the old one.
  m_ElevationMask = degrees;
  return 1;
}

int G2Javad::RequestHardwareInfo() {
  bool ok = Send("%req%print,/par/rcv:on") == 0;
  ok = Send("%req%print,/par/pwr:on") == 0 && ok;
  return ok ? 1 : 0;
}

int G2Javad::RequestCorrectionInfo() {
  bool ok = Send("%req%print,/par/pos/pd/ref/pos/geo:on") == 0;
  ok = Send("out,/cur/term,/msg/jps/DL:0") == 0 && ok;
  return ok ? 1 : 0;
}

int G2Javad::RequestSatelliteInfo() {
  // The collection is started before the GSA and GSV sentences are asked for, so that they fall
  // into the new set.
  m_Satellites.Start();
  bool ok = Send("out,/cur/term,/msg/nmea/GSA:0") == 0;
  ok = Send("out,/cur/term,/msg/nmea/GSV:0") == 0 && ok;
  return ok ? 1 : 0;
}

int G2Javad::StartOutput() {
  bool ok = true;
  for (const char* c :
       {"%ack%em,/cur/term,/msg/jps/AB:1", "%ack%em,/cur/term,/msg/jps/AP:1", "%ack%em,/cur/term,/msg/jps/NP:1"})
    ok = Send(c) == 0 && ok;
  return ok ? 1 : 0;
}

// No message list is given, so this ends all periodic messages on the current terminal, not just
// the three StartOutput enables.
int G2Javad::StopOutput() { return Send("%ack%dm,/cur/term") == 0 ? 1 : 0; }

int G2Javad::SetDynamics(int kinematic, int apply) { return gril::SetGrilDynamics(*this, kinematic, apply); }

int G2Javad::SetGlonass(int on) {
  const std::string flags =
      on == 1 ? "y,y,y,y,y,y,y,y,y,y,y,y,y,y,y,y,y,y,y,y" : "n,n,n,n,n,n,n,n,n,n,n,n,n,n,n,n,n,n,n,n";
  const int r = Send("%ack%set,/par/lock/glo/fcn,{" + flags + "}");
  // Holds what was asked for, even when the receiver refused the command; the return value tells
  // the difference.
  m_GlonassOn = on;
  return r == 0 ? 1 : 0;
}

int G2Javad::ResetReceiver() { return Send("%ack%set,/par/reset,yes") == 0 ? 1 : 0; }

int G2Javad::ClearRtkMode() {
  bool ok = Send("%ack%set,/par/base/mode/,off") == 0;
  ok = Send("%ack%set,/par/rover/mode/,off") == 0 && ok;
  return ok ? 1 : 0;
}

int G2Javad::PowerOff() { return Send("%ack%set,/par/power,off") == 0 ? 1 : 0; }
int G2Javad::RequestMemoryInfo() { return Send("%req%print,/par/dev/blk/a:on") == 0 ? 1 : 0; }

int G2Javad::RequestFileList() {
  bool ok = Send("%req%print,/log:on") == 0;
  ok = Send("%req%print,/cur/log:on") == 0 && ok;
  return ok ? 1 : 0;
}

int G2Javad::QueryLogFile(char* buffer, int size) { return gril::QueryLogFromFileList(*this, buffer, size); }

int G2Javad::StartLogging(const char* file, int rateMs) {
  // Blanks and braces are refused on top of the shared name check, since they would break up the
  // command the name is placed in.
  if (!G2Novatel5::IsSafeFileName(file) || std::strpbrk(file, " {}")) {
    m_LastError = L"The file name holds a quote, a separator, a blank or a control character.";
    return 0;
  }
  bool ok = Send(gnss::CommandText("%%ack%%create,/log/%s", file)) == 0;
  // The period is sent in seconds: 250 ms gives "/msg/def:0.250000".
  ok = Send(gnss::CommandText("%%ack%%em,/cur/log,/msg/def:%f", rateMs * 0.001)) == 0 && ok;
  return ok ? 1 : 0;
}

int G2Javad::StopLogging() { return Send("%ack%dm,/cur/log") == 0 ? 1 : 0; }

int G2Javad::AnnotateLog(int kind, const char* text1, const char* text2) {
  return gril::AnnotateGrilLog(*this, kind, text1, text2);
}

int G2Javad::DeleteFile(const char* file) {
  // The single name "*" stands for the whole log directory and is handled before the character
  // check; any other name removes one entry.
  if (file && std::strcmp(file, "*") == 0) return Send("%ack%remove,/log/") == 0 ? 1 : 0;
  // The name as the file list gave it, path included; nothing that ends the command's field.
  if (!file || !*file) return 0;
  // Read as unsigned, so bytes from 0x80 up are not taken for control characters as negative chars
  // would be. The loop stops at the end mark, which strchr would otherwise find in its list.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(file); *p; ++p)
    if (*p < 0x20 || *p == 0x7F || std::strchr("\",{}; ", *p)) {
      m_LastError = L"The file name holds a quote, a separator, a blank or a control character.";
      return 0;
    }
  return Send(gnss::CommandText("%%ack%%remove,%s", file)) == 0 ? 1 : 0;
}

int G2Javad::ResetRtk(int) {
  bool ok = Send("%ack%set,/par/pos/filt/reset,on") == 0;
  ok = Send("%ack%set,/par/pos/pd/reset,on") == 0 && ok;
  return ok ? 1 : 0;
}

// Works in two steps: it asks for the base mode and goes on to the position only if that is on.
// Returns 0 without touching the outputs when a request fails or the receiver is not a base.
int G2Javad::RequestBasePosition(double* latitude, double* longitude, double* height) {
  if (Send("%req%print,/par/base/mode:on") != 0) return 0;
  {
    // The lock covers only the read. Held across the next Send, it would keep out the thread that
    // stores the reply under the same lock.
    std::lock_guard<std::mutex> g(m_stateLock);
    if (m_BaseModeOn != 1) return 0;
  }
  if (Send("%req%print,/par/ref/pos/gps/geo:on") != 0) return 0;
  std::lock_guard<std::mutex> g(m_stateLock);
  // A caller may pass null for a value it does not want.
  if (latitude) *latitude = m_BaseLatitude;
  if (longitude) *longitude = m_BaseLongitude;
  if (height) *height = m_BaseHeight;
  return 1;
}

int G2Javad::GetCapabilities() {
  const int mode = m_Profile ? m_Profile->CorrectionMode : 1;
  // 111 is 127 without the bit of value 16, so correction modes 4 and 1024 lose exactly one
  // capability.
  return mode == 4 || mode == 1024 ? 111 : 127;
}

int G2Javad::PowerToDbm(int milliwatts) {
  // The whole part of 10 log10(W) + 30, held between 15 and 30 (a power of 0 or below: 15).
  if (milliwatts <= 0) return 15;
  // 500 mW is 26.99 and gives 26; 10 mW gives 10 and is raised to 15; 2000 mW gives 33 and is cut
  // to 30. The 1e-9 keeps a whole result such as 20 for 100 mW from falling to 19 through rounding
  // noise.
  const int dbm = static_cast<int>(std::floor(10.0 * std::log10(milliwatts * 0.001) + 30.0 + 1e-9));
  return dbm < 15 ? 15 : dbm > 30 ? 30 : dbm;
}

int G2Javad::SetPortPassThrough(int on, const char* letter) {
  // The length test also turns away an empty text, whose end mark strchr would find in "abd".
  if (!letter || std::strlen(letter) != 1 || !std::strchr("abd", letter[0])) return 1;
  if (on == 1) return JoinPort(letter);
  LeavePort(letter);
  return 0;
}

// Joins the port and the terminal in both directions: input at the port is echoed to the terminal,
// and input at the terminal to the port, so a radio behind the receiver can be addressed directly.
int G2Javad::JoinPort(const char* letter) {
  int sum = 0;
  sum += Send(gnss::CommandText("%%ack%%set,/par/dev/ser/%s/echo,/cur/term", letter));
  sum += Send(gnss::CommandText("%%ack%%set,/par/dev/ser/%s/imode,echo", letter));
  // The ending word must be set before the terminal enters echo mode, or LeavePort would have no
  // way back.
  sum += Send("%ack%set,/par/cur/term/eoff,QUIT");
  sum += Send("%ack%set,/par/cur/term/echo,/dev/null");
  sum += Send("%ack%set,/par/cur/term/imode,echo");
  sum += Send(gnss::CommandText("%%ack%%set,/par/cur/term/echo,/dev/ser/%s", letter));
  return sum;
}

void G2Javad::LeavePort(const char* letter) {
  // Must go first: while the terminal is echoing, the commands below would travel on to the radio
  // instead of being read by the receiver.
  Send("QUIT", 0);
  Send("%ack%set,/par/cur/term/imode,cmd");
  Send(gnss::CommandText("%%ack%%set,/par/dev/ser/%s/echo,/dev/null", letter));
  Send(gnss::CommandText("%%ack%%set,/par/dev/ser/%s/imode,cmd", letter));
}

void G2Javad::SendBaseSettings() {
  // These results are not collected, so a receiver refusing one option can still become a base.
  // SetBase counts only what follows, such as the station number and the position.
  for (const char* c :
       {"%ack%set,/par/rtcm/base/ver,v2.3", "%ack%set,/par/rtcm/base/locdtm,off", "%ack%set,/par/rtcm/base/sys,{on,on}",
        "%ack%set,/par/rtcm/base/svm,0", "%ack%set,/par/rtcm/base/health,good", "%ack%set,/par/rtcm/base/meas/ca,on",
        "%ack%set,/par/rtcm/base/meas/p1,off", "%ack%set,/par/rtcm/base/meas/p2,off",
        "%ack%set,/par/cmr/base/motion,unknown", "%ack%set,/par/cmr/base/meas/p2,on",
        "%ack%set,/par/cmr/base/pcode,off", "%ack%set,/par/cmr/base/glo/type,3", "%ack%set,/par/ref/avg/mode,off"})
    Send(c);
}

bool G2Javad::SendReferencePosition(double latitude, double longitude, double height) {
  // The reference-point commands carry the phase-centre height too, as the receivers expect;
  // the antenna height is asked again before each.
  bool ok = true;
  for (const char* path :
       {"/par/ref/pos/gps/geo", "/par/ref/pos/glo/geo", "/par/ref/arp/gps/geo", "/par/ref/arp/glo/geo"}) {
    // The plus flag writes the sign in either case: a height of 100 with an antenna height of 1.8
    // is sent as +101.800.
    const double h = height + (m_Config ? m_Config->GetAntennaHeight(1) : 0.0);
    ok = Send(gnss::CommandText("%%ack%%set,%s,{W84,%s,%s,%+.3lf}", path, GrilAngleText(latitude, 'N', 'S').c_str(),
                                GrilAngleText(longitude, 'E', 'W').c_str(), h)) == 0 &&
         ok;
  }
  return ok;
}

// Returns 0 when the modem reached the wanted state, unlike the methods where 1 is success.
// Switching on is a full cycle of off, wait, uhf, wait, with up to 25 tries for each state.
int G2Javad::SetInternalUhfModem(int on) {
  if (on == 1) {
    // A modem that already reports ready is left alone, which spares the slow restart.
    if (Send("%req-ready%print,/par/modem/c/state:on") == 0) return 0;
    Send("%ack%set,/par/modem/c/mode,off");
    int sum = Send("%req-off%print,/par/modem/c/state:on", -1, 25);
    Send("%ack%set,/par/modem/c/mode,uhf");
    sum += Send("%req-ready%print,/par/modem/c/state:on", -1, 25);
    return sum;
  }
  Send("%ack%set,/par/modem/c/mode,off");
  return Send("%req-off%print,/par/modem/c/state:on", -1, 25);
}

std::string G2Javad::Ansi(const CString& text) {
  char buffer[512];
  CSurveyUtility::WideToAnsi(text, buffer, sizeof buffer);
  return buffer;
}

// Needs a profile; StartLink calls it only in modes that imply one. The path comes without a
// leading slash, so "dev/ser/b" gives "/par/dev/ser/b/rate".
bool G2Javad::SendPortSettings(const char* path) {
  const structProfileG2& p = *m_Profile;
  bool ok = Send(gnss::CommandText("%%ack%%set,/par/%s/rate,%d", path, p.CorrectionBaud)) == 0;
  ok = Send(gnss::CommandText("%%ack%%set,/par/%s/bits,%d", path, p.CorrectionDataBits)) == 0 && ok;
  ok = Send(gnss::CommandText("%%ack%%set,/par/%s/stops,%d", path, p.CorrectionStopBits)) == 0 && ok;
  ok = Send(gnss::CommandText("%%ack%%set,/par/%s/parity,%s", path,
                              p.CorrectionParity == 1   ? "odd"
                              : p.CorrectionParity == 2 ? "even"
                                                        : "N")) == 0 &&
       ok;
  return Send(gnss::CommandText("%%ack%%set,/par/%s/rtscts,%s", path, p.CorrectionFlow == 2 ? "on" : "off")) == 0 && ok;
}

bool G2Javad::StartInternetLink() {
  const structProfileG2& p = *m_Profile;
  bool ok = true;
  m_Internet.OutputKind = 1;
  m_Internet.SetPortSettings(p.InternetDataPort, p.CorrectionBaud, 8, 1, 0);
  // The two modes differ in how far they go: a plain TCP server is connected and streaming on
  // return, while for a caster only the source table is fetched. Its stream waits until
  // ConnectMountpoint is given a name.
  if (p.InternetMode == 4) {
    const std::string user = Ansi(p.NetworkUsername), password = Ansi(p.NetworkPassword);
    ok = m_Internet.SetTcpServer(Ansi(p.NetworkIPAddress).c_str(), p.NetworkPort, user.c_str(), password.c_str(),
                                 p.NetworkNMEA) == 1 &&
         m_Internet.StartStream(4) == 1;
  } else if (p.InternetMode == 8) {
    Host().UpdateWaitDialog(L"Testing internet connection");
    ok = m_Internet.SetCaster(Ansi(p.NTRIPIPAddress).c_str(), p.NTRIPPort, nullptr, nullptr, nullptr, 0) == 1 &&
         m_Internet.GetSourcetable(&m_WorkingData.Sourcetable) == 1;
  }
  // A text already set is kept; the connection's own error only fills an empty one.
  if (!ok && m_LastError.IsEmpty()) m_LastError = m_Internet.LastError();
  return ok;
}

// The kind selects the work: 1 sets up a rover, 2 a base, 3 reads the radio into the record behind
// link, and 4 programs the radio from it. The coordinates and station number matter for kind 2
// only. There is no early return, so output and port watch are restored on each path.
int G2Javad::StartLink(int kind, void* link, double latitude, double longitude, double height, int stationId) {
  G2Host& host = Host();
  StopOutput();
  SetPortWatch(0, 5);
  bool ok = true;
  const int mode = m_Profile ? m_Profile->CorrectionMode : 1;
  // Mode 1 is also what a missing profile gives, so inside this block m_Profile is not null.
  if (mode != 1) {
    const structProfileG2& p = *m_Profile;
    const char letter = p.CorrectionPort == 1 ? 'b' : p.CorrectionPort == 2 ? 'd' : 'a';
    const char letterText[2] = {letter, 0};
    std::snprintf(m_LinkPortPath, sizeof m_LinkPortPath, "dev/ser/%c", letter);
    // Corrections enter through the serial port unless StartGsmLink replaces this path with the
    // receiver's TCP client.
    std::snprintf(m_CorrectionInputPath, sizeof m_CorrectionInputPath, "%s", m_LinkPortPath);
    if (letter != 'd') { ok = SendPortSettings(m_LinkPortPath) && ok; }
    bool roverOrBase = true;
    if (mode == 4) {
      auto* record = static_cast<G2RadioInfo*>(link);
      const int model = p.RadioModel;
      if (!ok) {
        roverOrBase = false;
      } else if (model == 2 || model == 8 || (model == 8192 && letter != 'd')) {
        // Model 8192 has two routes: on port d it is the internal modem handled further down, on
        // another port it is driven as radio 2048 through the pass-through.
        const int radio = model == 8192 ? 2048 : model;
        if (SetPortPassThrough(1, letterText) != 1) {
          ok = false;
        } else {
          if (kind == 3 && record) {
            host.UpdateWaitDialog(host.LoadText(15143));
            ok = QueryRadio(radio, nullptr, record) == 1 && ok;
          } else if (kind == 4 && record) {
            host.UpdateWaitDialog(host.LoadText(15144));
            int result = 0;
            if (radio == 2) {
              result = ConfigureRadio(2, nullptr, 4, record->currentChannel, record->protocol, 0, record);
            } else if (radio == 8) {
              result = ConfigureRadio(8, nullptr, 4, static_cast<int>(record->frequency), 0, record->power, nullptr);
            } else {
              result = ConfigureRadio(2048, nullptr, 4, EntryChannelNumber(*record), record->protocol, record->power,
                                      record);
            }
            ok = result == 1 && ok;
          }
          // The pass-through must be closed before SetRover or SetBase, whose commands would
          // otherwise go to the radio.
          SetPortPassThrough(0, letterText);
        }
      } else if (model == 8192) {
        if (kind == 3 && record) {
          ok = ReadInternalUhf(record) && ok;
        } else if (kind == 4 && record) {
          ProgramInternalUhf(*record);
          roverOrBase = false;
        } else if (kind == 1 || kind == 2) {
          host.UpdateWaitDialog(host.LoadText(15156));
          SetInternalUhfModem(1);
        }
      }
    } else if (mode == 8) {
      ok = StartGsmLink(ok) && ok;
      roverOrBase = ok;
    } else if (mode == 1024) {
      ok = StartInternetLink() && ok;
    }
    // Rover and base settings go out last, once the correction path exists, and are skipped when
    // it failed.
    if (ok && roverOrBase) {
      if (kind == 1) ok = SetRover(p.CorrectionMsg) == 1;
      else if (kind == 2) ok = SetBase(latitude, longitude, height, stationId) == 1;
    }
  }
  // Runs after a failure too, so the application keeps receiving positions.
  StartOutput();
  SetPortWatch(1, 5);
  m_LinkActive = 1;
  return ok ? 1 : 0;
}

// The number comes from the label, not from the index: entry 3 labelled "7" gives 7. An index
// outside either the used count or the array gives -1.
int G2Javad::EntryChannelNumber(const G2RadioInfo& record) {
  const int c = record.currentChannel;
  if (c < 0 || c >= record.channelCount || c >= G2RadioInfo::kChannels) return -1;
  return static_cast<int>(CSurveyUtility::ParseNumber(record.channels[c].label));
}

bool G2Javad::ReadInternalUhf(G2RadioInfo* record) {
  G2Host& host = Host();
  host.UpdateWaitDialog(host.LoadText(15143));
  // The replies are stored through this pointer while the requests run. It is cleared before
  // returning because the record belongs to the caller.
  m_RadioQuery = record;
  bool ok = true;
  for (const char* c : {"%req%print,/par/modem/c/uhf/link/freq:on", "%req%print,/par/modem/c/uhf/link/pwr:on",
                        "%req%print,/par/modem/c/uhf/link/prot:on"})
    ok = Send(c) == 0 && ok;
  // Can be read only now, after the protocol request above has been answered, since it decides
  // which branch of settings to ask for.
  const int protocol = record->protocol;
  const char* family = protocol == 1 || protocol == 2     ? "sim"
                       : protocol == 7 || protocol == 8   ? "trm"
                       : protocol == 12 || protocol == 13 ? "tmo"
                                                          : nullptr;
  if (protocol == 14 || protocol == 15) ok = Send("%req%print,/par/modem/c/uhf/link/protst/stl/space:on") == 0 && ok;
  if (family) {
    ok = Send(gnss::CommandText("%%req%%print,/par/modem/c/uhf/link/protst/%s/scr:on", family)) == 0 && ok;
    ok = Send(gnss::CommandText("%%req%%print,/par/modem/c/uhf/link/protst/%s/space:on", family)) == 0 && ok;
  }
  m_RadioQuery = nullptr;
  return ok;
}

// Results are not collected. The modem is switched off before its settings change and stays off;
// StartLink switches it on again for a rover or base.
void G2Javad::ProgramInternalUhf(const G2RadioInfo& r) {
  G2Host& host = Host();
  host.UpdateWaitDialog(host.LoadText(15144));
  SetInternalUhfModem(0);
  Send(gnss::CommandText("%%ack%%set,/par/modem/c/uhf/link/freq,%.0f", r.frequency));
  // The record holds milliwatts and the receiver takes dBm: 1000 becomes 30.
  Send(gnss::CommandText("%%ack%%set,/par/modem/c/uhf/link/pwr,%d", PowerToDbm(r.power)));
  static const struct {
    int code;
    const char* name;
  } kProtocols[] = {{1, "simrx"}, {2, "simtx"}, {7, "trmrx"}, {8, "trmtx"}, {12, "tmorx"}, {13, "tmotx"}};
  for (const auto& k : kProtocols)
    if (k.code == r.protocol) Send(gnss::CommandText("%%ack%%set,/par/modem/c/uhf/link/prot,%s", k.name));
  const char* family = r.protocol == 1 || r.protocol == 2     ? "sim"
                       : r.protocol == 7 || r.protocol == 8   ? "trm"
                       : r.protocol == 12 || r.protocol == 13 ? "tmo"
                                                              : nullptr;
  if (family) {
    Send(gnss::CommandText("%%ack%%set,/par/modem/c/uhf/link/protst/%s/scr,%d", family, r.scrambling));
    Send(gnss::CommandText("%%ack%%set,/par/modem/c/uhf/link/protst/%s/space,%d", family, r.spacing));
  } else if (r.protocol == 14 || r.protocol == 15) {
    Send(gnss::CommandText("%%ack%%set,/par/modem/c/uhf/link/protst/stl/space,%d", r.spacing));
  }
}

// The incoming ok tells whether the port settings succeeded; when they did not, the modem is still
// set up, but the TCP client is not.
bool G2Javad::StartGsmLink(bool ok) {
  G2Host& host = Host();
  const structProfileG2& p = *m_Profile;
  host.UpdateWaitDialog(host.LoadText(15145));
  // From here on SetRover directs the correction format to the TCP client instead of the serial
  // port.
  std::snprintf(m_CorrectionInputPath, sizeof m_CorrectionInputPath, "dev/tcpcl/a");
  const std::string user = Ansi(p.GSMUsername), password = Ansi(p.GSMPassword), apn = Ansi(p.GSMAPN),
                    pin = Ansi(p.GSMPIN);
  // Every account field is checked (and the secrets masked) before the first is sent.
  if (!gril::CheckGrilField(*this, "GSMUsername", user, true) ||
      !gril::CheckGrilField(*this, "GSMPassword", password, true) ||
      !gril::CheckGrilField(*this, "GSMAPN", apn, false) || !gril::CheckGrilField(*this, "GSMPIN", pin, true))
    return false;
  std::string ntripAddress, ntripUser, ntripPassword, tcpAddress;
  // Only the fields of the chosen mobile mode are read and checked, so a bad entry for the other
  // mode does not block this one.
  if (p.MobileMode == 8) {
    ntripAddress = Ansi(p.NTRIPIPAddress), ntripUser = Ansi(p.NTRIPUsername), ntripPassword = Ansi(p.NTRIPPassword);
    if (!gril::CheckGrilField(*this, "NTRIPIPAddress", ntripAddress, false) ||
        !gril::CheckGrilField(*this, "NTRIPUsername", ntripUser, true) ||
        !gril::CheckGrilField(*this, "NTRIPPassword", ntripPassword, true))
      return false;
  } else if (p.MobileMode == 4) {
    tcpAddress = Ansi(p.NetworkIPAddress);
    if (!gril::CheckGrilField(*this, "NetworkIPAddress", tcpAddress, false)) return false;
  }
  Send("%ack%set,/par/net/tcpcl/mode,off");
  Send("%ack%set,/par/modem/c/type,gsm");
  Send(gnss::CommandText("%%ack%%set,/par/net/ppp/gprs/user,%s", user.c_str()));
  Send(gnss::CommandText("%%ack%%set,/par/net/ppp/gprs/passwd,%s", password.c_str()));
  Send(gnss::CommandText("%%ack%%set,/par/net/ppp/gprs/pdp/apn,%s", apn.c_str()));
  if (!pin.empty()) Send(gnss::CommandText("%%ack%%set,/par/modem/c/pin,\"%s\"", pin.c_str()));
  // A modem already connected skips the restart. Otherwise it is taken down, confirmed off and
  // brought up, with up to 75 tries because joining the network is slow.
  if (Send("%req-connect%print,/par/modem/c/state:on") != 0) {
    Send("%ack%set,/par/modem/c/mode,off");
    ok = Send("%req-off%print,/par/modem/c/state:on", -1, 25) == 0 && ok;
    Send("%ack%set,/par/modem/c/mode,gprs");
    ok = Send("%req-connect%print,/par/modem/c/state:on", -1, 75) == 0 && ok;
  }
  // The modem's error is asked for before the early return, so it is requested on failure as well.
  Send("%req%print,/par/modem/c/err:on");
  if (!ok) return false;
  if (p.MobileMode == 4) {
    // The client is stopped and confirmed off before its address changes, and started only when
    // the settings are complete.
    Send("%ack%set,/par/net/tcpcl/mode,off");
    ok = Send("%req-off%print,/par/net/tcpcl/state:on", -1, 15) == 0 && ok;
    Send(gnss::CommandText("%%ack%%set,/par/net/tcpcl/rcv/addr,%s", tcpAddress.c_str()));
    Send(gnss::CommandText("%%ack%%set,/par/net/tcpcl/rcv/port,%d", p.NetworkPort));
    Send("%ack%set,/par/net/tcpcl/rcv/login,\"\"");
    Send("%ack%set,/par/net/tcpcl/rcv/passwd,\"\"");
    Send("%ack%set,/par/net/tcpcl/rcv/raw,on");
    host.UpdateWaitDialog(host.LoadText(15148));
    Send("%ack%set,/par/net/tcpcl/mode,rcv");
    ok = Send("%req-connected%print,/par/net/tcpcl/state:on", -1, 30) == 0 && ok;
  } else if (p.MobileMode == 8) {
    Send("%ack%set,/par/net/tcpcl/mode,off");
    ok = Send("%req-off%print,/par/net/tcpcl/state:on", -1, 15) == 0 && ok;
    // Only the caster's address and account are stored here. The client stays off until
    // ConnectMountpoint supplies the mount point.
    Send(gnss::CommandText("%%ack%%set,/par/net/tcpcl/ntrip/addr,%s", ntripAddress.c_str()));
    Send(gnss::CommandText("%%ack%%set,/par/net/tcpcl/ntrip/port,%d", p.NTRIPPort));
    Send(gnss::CommandText("%%ack%%set,/par/net/tcpcl/ntrip/user,\"%s\"", ntripUser.c_str()));
    Send(gnss::CommandText("%%ack%%set,/par/net/tcpcl/ntrip/passwd,\"%s\"", ntripPassword.c_str()));
  }
  Send("%req%print,/par/net/tcpcl/error:on");
  return ok;
}

// In mode 8 a null or empty name means disconnect: the client is switched off and not started
// again. In modes other than 8 and 1024 nothing is sent and 1 is returned.
int G2Javad::ConnectMountpoint(const char* mountpoint, int, int sendNmea) {
  const int mode = m_Profile ? m_Profile->CorrectionMode : 1;
  const bool connect = mountpoint && *mountpoint;
  // Checked before anything is stopped, so a bad name leaves a running stream untouched.
  if (connect && !IsValidMountpoint(mountpoint)) {
    m_LastError = L"The mount point is not a valid name.";
    return 0;
  }
  const structProfileG2& p = *m_Profile;
  if (mode == 1024) {
    const std::string user = Ansi(p.NTRIPUsername), password = Ansi(p.NTRIPPassword);
    if (!m_Internet.SetCaster(Ansi(p.NTRIPIPAddress).c_str(), p.NTRIPPort, mountpoint, user.c_str(), password.c_str(),
                              sendNmea) ||
        !m_Internet.StartStream(8)) {
      m_LastError = m_Internet.LastError();
      return 0;
    }
    SetRover(p.CorrectionMsg);
    return 1;
  }
  if (mode != 8) return 1;
  StopOutput();
  Send("%ack%set,/par/net/tcpcl/mode,off");
  bool ok = Send("%req-off%print,/par/net/tcpcl/state:on", -1, 15) == 0;
  if (connect) {
    // The position option and the mount point must be in place before the mode change below, which
    // opens the connection.
    Send(sendNmea == 1 ? "%ack%set,/par/net/tcpcl/ntrip/nmea,10" : "%ack%set,/par/net/tcpcl/ntrip/nmea,-1");
    Send(gnss::CommandText("%%ack%%set,/par/net/tcpcl/ntrip/mountpt,%s", mountpoint));
    Send("%ack%set,/par/net/tcpcl/mode,ntrip");
    ok = Send("%req-connected%print,/par/net/tcpcl/state:on", -1, 30) == 0 && ok;
    if (ok) SetRover(p.CorrectionMsg);
  }
  Send("%req%print,/par/net/tcpcl/error:on");
  StartOutput();
  return ok ? 1 : 0;
}

int G2Javad::RequestSourcetable(int) {
  const int mode = m_Profile ? m_Profile->CorrectionMode : 1;
  if (mode == 1024) {
    if (m_Internet.GetSourcetable(&m_WorkingData.Sourcetable) != 1) {
      m_LastError = m_Internet.LastError();
      return 0;
    }
    PublishData(0, 0);
    return 1;
  }
  if (mode != 8) return 1;
  StopOutput();
  // The table can be long, so this request waits 30 and is tried once. The periodic output is off
  // meanwhile, so its messages do not mix with the table.
  const bool ok = Send("%req%print,/par/net/tcpcl/ntrip/table:on", 30, 1) == 0;
  Send("%req%print,/par/net/tcpcl/error:on");
  StartOutput();
  return ok ? 1 : 0;
}

// Closes the internet connection and the internal modem whatever the profile's mode, and returns 1
// even if the modem did not confirm.
int G2Javad::StopLink() {
  m_Internet.Close();
  SetInternalUhfModem(0);
  m_LinkActive = 0;
  return 1;
}

int G2Javad::SetRover(int format) {
  bool ok = Send("%ack%set,/par/base/mode/,off") == 0;
  // A format of -1 only ends base mode. The same happens while StartLink has not yet stored an
  // input path.
  if (format == -1 || !m_CorrectionInputPath[0]) return ok ? 1 : 0;
  static const char* const kFixed[] = {
      "%ack%set,/par/rtcm/rover/ver,v2.3",    "%ack%set,/par/rtcm/rover/locdtm,off",
      "%ack%set,/par/rtcm/rover/usenm,on",    "%ack%set,/par/rtcm/rover/seqnum,on",
      "%ack%set,/par/rtcm/rover/mmi,off",     "%ack%set,/par/rtcm/rover/full,def",
      "%ack%set,/par/cmr/rover/glo/type,3",   "%ack%set,/par/pos/sp/meas,ca",
      "%ack%set,/par/pos/cd/maxage,10",       "%ack%set,/par/pos/cd/port,any",
      "%ack%set,/par/pos/cd/src/mode,any",    "%ack%set,/par/pos/pd/mode,extrap",
      "%ack%set,/par/pos/pd/port,any",        "%ack%set,/par/pos/pd/aflevel,medium",
      "%ack%set,/par/pos/pd/fixpos,off",      "%ack%set,/par/pos/pd/meas/ca,on",
      "%ack%set,/par/pos/pd/meas/p1,on",      "%ack%set,/par/pos/pd/meas/p2,on",
      "%ack%set,/par/pos/pd/scale,1",         "%ack%set,/par/pos/pd/period,1",
      "%ack%set,/par/pos/pd/ion,on",          "%ack%set,/par/pos/pd/ionr,4000",
      "%ack%set,/par/pos/pd/mem,0.9995",      "%ack%set,/par/pos/pd/si,{off,off}",
      "%ack%set,/par/pos/pd/se,on",           "%ack%set,/par/pos/pd/check,17",
      "%ack%set,/par/pos/pd/minsat,4",        "%ack%set,/par/pos/pd/dyn,1",
      "%ack%set,/par/pos/pd/env,open",        "%ack%set,/par/pos/pd/ionf,4.0",
      "%ack%set,/par/pos/pd/ref/clean,on",    "%ack%set,/par/pos/pd/ref/keep,off",
      "%ack%set,/par/pos/mode/sp,on",         "%ack%set,/par/pos/mode/cd,on",
      "%ack%set,/par/pos/mode/pf,on",         "%ack%set,/par/dev/ser/a/imode,cmd",
      "%ack%set,/par/dev/ser/b/imode,cmd",    "%ack%set,/par/dev/ser/d/imode,none",
      "%ack%set,/par/dev/tcpcl/a/imode,none",
  };
  // Must come before the switch: the list resets the input modes of the ports and the TCP client,
  // which would undo the format chosen below. Its results are not collected.
  for (const char* c : kFixed) Send(c);
  const char* input = m_CorrectionInputPath;
  // With input "dev/ser/b", format 2 sends "/par/dev/ser/b/imode,rtcm3". Formats 4 and 8 differ
  // for a base but are read the same way by a rover. Format 0 switches rover mode off.
  switch (format) {
    case 1: Send(gnss::CommandText("%%ack%%set,/par/%s/imode,rtcm", input)); break;
    case 2: Send(gnss::CommandText("%%ack%%set,/par/%s/imode,rtcm3", input)); break;
    case 4:
    case 8: Send(gnss::CommandText("%%ack%%set,/par/%s/imode,cmr", input)); break;
    case 32: Send(gnss::CommandText("%%ack%%set,/par/%s/imode,jps", input)); break;
    case 0: ok = Send("%ack%set,/par/rover/mode/,off") == 0 && ok; break;
    default: break;
  }
  return ok ? 1 : 0;
}

// Relies on m_LinkPortPath from StartLink. Messages are enabled last, after station number and
// position, so the first ones sent already carry them.
int G2Javad::SetBase(double latitude, double longitude, double height, int stationId) {
  bool ok = Send("%ack%set,/par/rover/mode/,off") == 0;
  ok = Send("%ack%set,/par/base/mode/,off") == 0 && ok;
  Send(gnss::CommandText("%%ack%%dm,%s", m_LinkPortPath));
  SendBaseSettings();
  ok = Send(gnss::CommandText("%%ack%%set,/par/rtcm/base/stid,%d", stationId)) == 0 && ok;
  ok = Send(gnss::CommandText("%%ack%%set,/par/cmr/base/desc,{\"%d\",\"%d\",\"%d\"}", stationId, stationId,
                              stationId)) == 0 &&
       ok;
  ok = Send(gnss::CommandText("%%ack%%set,/par/cmr/base/stid,%d", stationId)) == 0 && ok;
  ok = SendReferencePosition(latitude, longitude, height) && ok;
  const char* p = m_LinkPortPath;
  std::string messages;
  // Each entry is a message and its period: "/18:1" goes out every second, "/22:15" every 15.
  // Without a profile the value is 0, so the inner switch never reads a null one.
  switch (m_Profile ? m_Profile->CorrectionMsg : 0) {
    case 1:
      switch (m_Profile->CorrectionMsgRTCM) {
        case 1: messages = gnss::CommandText("%%ack%%em,/%s,/msg/rtcm{/18:1,/19:1,/22:15,/3:15}", p); break;
        case 2: messages = gnss::CommandText("%%ack%%em,/%s,/msg/rtcm{/1:1,/31:1,/3:15}", p); break;
        case 4: messages = gnss::CommandText("%%ack%%em,/%s,/msg/rtcm{/18:1,/19:1,/22:15,/3:15,/1:1,/31:1}", p); break;
        default: break;
      }
      break;
    case 2: messages = gnss::CommandText("%%ack%%em,/%s,/msg/rtcm3{/1004:1,/1012:1,/1006:10,/1008:10}", p); break;
    case 4: messages = gnss::CommandText("%%ack%%em,/%s,/msg/cmr{/10:1,/0:1,/1:10}", p); break;
    case 8: messages = gnss::CommandText("%%ack%%em,/%s,/msg/cmr{/10:1,/0:1,/9:1}", p); break;
    case 32: messages = gnss::CommandText("%%ack%%em,/%s,/msg/rtk/jps/max", p); break;
    default: break;
  }
  // A format without a case leaves the text empty; nothing is enabled, and the result rests on the
  // earlier steps.
  if (!messages.empty()) ok = Send(messages) == 0 && ok;
  return ok ? 1 : 0;
}

// Has to run before G2 is asked for a driver of this name. Each call of the factory builds a new
// object.
void RegisterG2Javad() {
  G2::RegisterDriver("G2Javad",
                     [](CGPSConfig* config, CGPSSerial* port) -> G2Base* { return new G2Javad(config, port); });
}
