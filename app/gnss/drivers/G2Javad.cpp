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
#include "app/totalstation/GPSSerial.h"

// Degrees as sign letter, whole degrees, whole minutes and seconds (GRIL "%c%.0fd%.0fm%08.5fs").
std::string G2Javad::GrilAngleText(double value, char positive, char negative) {
  const char letter = value < 0 ? negative : positive;
  double a = std::fabs(value);
  // Rounded at the seconds' fifth decimal first, so 59.999999 s never prints as 60.
  const double total = std::round(a * 3600.0 * 1e5) / 1e5;
  const double degrees = std::floor(total / 3600.0);
  const double minutes = std::floor((total - degrees * 3600.0) / 60.0);
  const double seconds = total - degrees * 3600.0 - minutes * 60.0;
  return gnss::CommandText("%c%.0lfd%.0lfm%08.5lfs", letter, degrees, minutes, seconds);
}

G2Javad::G2Javad(CGPSConfig* config, CGPSSerial* port) : G2Base(config, port) {}

G2Javad::~G2Javad() { StopThreads(); }

int G2Javad::Send(const std::string& text, int wait, int tries) {
  return gril::SendGrilCommand(*this, text.c_str(), wait, tries, 1000);
}

int G2Javad::CheckReceiver() {
  if (!m_Port) return 0;
  m_Port->SetReadMode(1);
  Send("QUIT", 0);
  return Send("%req%print,/par/rcv:on") == 0 ? 1 : 0;
}

int G2Javad::InitReceiver() {
  if (m_Port) {
    SetPortWatch(0, 5);
    m_Port->SetWritePause(0.0, false);
    m_Port->SetReadMode(1);
    m_Port->SetTerminator("\r\n");
  }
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
  const double l1 = m_Config ? m_Config->GetAntennaHeight(1) : 0.0;
  const double arp = m_Config ? m_Config->GetAntennaHeight(2) : 0.0;
  Send(gnss::CommandText("%%ack%%set,/par/ref/ant/offs,{0,0,%.3f}", l1));
  Send(gnss::CommandText("%%ack%%set,/par/ref/ant/arpoffs,{0,0,%.3f}", arp));
  return 1;
}

int G2Javad::ApplyProfile() {
  const int set = m_Profile && m_Profile->Tolerance >= 0 && m_Profile->Tolerance < 3 ? m_Profile->Tolerance : 0;
  SetElevationMask(m_Profile ? m_Profile->ToleranceSVMask[set] : 10);
  const bool dgps = m_Profile && m_Profile->ToleranceSolution[set] == 32;
  Send(gnss::CommandText("%%ack%%set,/par/pos/mode/cur,%s", dgps ? "cd" : "pd"));
  return 1;
}

int G2Javad::SetElevationMask(int degrees) {
  bool ok = Send(gnss::CommandText("%%ack%%set,/par/pos/elm,%d", degrees)) == 0;
  ok = Send(gnss::CommandText("%%ack%%set,/par/out/elm/cur/log,%d", degrees)) == 0 && ok;
  ok = Send(gnss::CommandText("%%ack%%set,/par/out/elm/cur/term,%d", degrees)) == 0 && ok;
  if (!ok) return 0;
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

int G2Javad::StopOutput() { return Send("%ack%dm,/cur/term") == 0 ? 1 : 0; }

int G2Javad::SetDynamics(int kinematic, int apply) { return gril::SetGrilDynamics(*this, kinematic, apply); }

int G2Javad::SetGlonass(int on) {
  const std::string flags =
      on == 1 ? "y,y,y,y,y,y,y,y,y,y,y,y,y,y,y,y,y,y,y,y" : "n,n,n,n,n,n,n,n,n,n,n,n,n,n,n,n,n,n,n,n";
  const int r = Send("%ack%set,/par/lock/glo/fcn,{" + flags + "}");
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
  if (!G2Novatel5::IsSafeFileName(file) || std::strpbrk(file, " {}")) {
    m_LastError = L"The file name holds a quote, a separator, a blank or a control character.";
    return 0;
  }
  bool ok = Send(gnss::CommandText("%%ack%%create,/log/%s", file)) == 0;
  ok = Send(gnss::CommandText("%%ack%%em,/cur/log,/msg/def:%f", rateMs * 0.001)) == 0 && ok;
  return ok ? 1 : 0;
}

int G2Javad::StopLogging() { return Send("%ack%dm,/cur/log") == 0 ? 1 : 0; }

int G2Javad::AnnotateLog(int kind, const char* text1, const char* text2) {
  return gril::AnnotateGrilLog(*this, kind, text1, text2);
}

int G2Javad::DeleteFile(const char* file) {
  if (file && std::strcmp(file, "*") == 0) return Send("%ack%remove,/log/") == 0 ? 1 : 0;
  // The name as the file list gave it, path included; nothing that ends the command's field.
  if (!file || !*file) return 0;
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

int G2Javad::RequestBasePosition(double* latitude, double* longitude, double* height) {
  if (Send("%req%print,/par/base/mode:on") != 0) return 0;
  {
    std::lock_guard<std::mutex> g(m_stateLock);
    if (m_BaseModeOn != 1) return 0;
  }
  if (Send("%req%print,/par/ref/pos/gps/geo:on") != 0) return 0;
  std::lock_guard<std::mutex> g(m_stateLock);
  if (latitude) *latitude = m_BaseLatitude;
  if (longitude) *longitude = m_BaseLongitude;
  if (height) *height = m_BaseHeight;
  return 1;
}

int G2Javad::GetCapabilities() {
  const int mode = m_Profile ? m_Profile->CorrectionMode : 1;
  return mode == 4 || mode == 1024 ? 111 : 127;
}

int G2Javad::PowerToDbm(int milliwatts) {
  // The whole part of 10 log10(W) + 30, held between 15 and 30 (a power of 0 or below: 15).
  if (milliwatts <= 0) return 15;
  const int dbm = static_cast<int>(std::floor(10.0 * std::log10(milliwatts * 0.001) + 30.0 + 1e-9));
  return dbm < 15 ? 15 : dbm > 30 ? 30 : dbm;
}

int G2Javad::SetPortPassThrough(int on, const char* letter) {
  if (!letter || std::strlen(letter) != 1 || !std::strchr("abd", letter[0])) return 1;
  if (on == 1) return JoinPort(letter);
  LeavePort(letter);
  return 0;
}

int G2Javad::JoinPort(const char* letter) {
  int sum = 0;
  sum += Send(gnss::CommandText("%%ack%%set,/par/dev/ser/%s/echo,/cur/term", letter));
  sum += Send(gnss::CommandText("%%ack%%set,/par/dev/ser/%s/imode,echo", letter));
  sum += Send("%ack%set,/par/cur/term/eoff,QUIT");
  sum += Send("%ack%set,/par/cur/term/echo,/dev/null");
  sum += Send("%ack%set,/par/cur/term/imode,echo");
  sum += Send(gnss::CommandText("%%ack%%set,/par/cur/term/echo,/dev/ser/%s", letter));
  return sum;
}

void G2Javad::LeavePort(const char* letter) {
  Send("QUIT", 0);
  Send("%ack%set,/par/cur/term/imode,cmd");
  Send(gnss::CommandText("%%ack%%set,/par/dev/ser/%s/echo,/dev/null", letter));
  Send(gnss::CommandText("%%ack%%set,/par/dev/ser/%s/imode,cmd", letter));
}

void G2Javad::SendBaseSettings() {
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
    const double h = height + (m_Config ? m_Config->GetAntennaHeight(1) : 0.0);
    ok = Send(gnss::CommandText("%%ack%%set,%s,{W84,%s,%s,%+.3lf}", path, GrilAngleText(latitude, 'N', 'S').c_str(),
                                GrilAngleText(longitude, 'E', 'W').c_str(), h)) == 0 &&
         ok;
  }
  return ok;
}

int G2Javad::SetInternalUhfModem(int on) {
  if (on == 1) {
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

int G2Javad::StartLink(int kind, void*, double latitude, double longitude, double height, int stationId) {
  // The paths of the link port; the radio, modem and internet set-ups of the link are not part
  // of this build: the link port is configured for the rover or base only.
  SetPortWatch(0, 5);
  bool ok = true;
  const int mode = m_Profile ? m_Profile->CorrectionMode : 1;
  if (mode != 1) {
    const int port = m_Profile->CorrectionPort;
    std::snprintf(m_LinkPortPath, sizeof m_LinkPortPath, "dev/ser/%c", port == 1 ? 'b' : port == 2 ? 'd' : 'a');
    std::snprintf(m_CorrectionInputPath, sizeof m_CorrectionInputPath, "%s",
                  mode == 8 ? "dev/tcpcl/a" : m_LinkPortPath);
    if (kind == 1) ok = SetRover(m_Profile->CorrectionMsg) == 1;
    else if (kind == 2) ok = SetBase(latitude, longitude, height, stationId) == 1;
  }
  SetPortWatch(1, 5);
  m_LinkActive = 1;
  return ok ? 1 : 0;
}

int G2Javad::StopLink() {
  m_Internet.Close();
  SetInternalUhfModem(0);
  m_LinkActive = 0;
  return 1;
}

int G2Javad::SetRover(int format) {
  bool ok = Send("%ack%set,/par/base/mode/,off") == 0;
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
  for (const char* c : kFixed) Send(c);
  const char* input = m_CorrectionInputPath;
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
  if (!messages.empty()) ok = Send(messages) == 0 && ok;
  return ok ? 1 : 0;
}

void RegisterG2Javad() {
  G2::RegisterDriver("G2Javad",
                     [](CGPSConfig* config, CGPSSerial* port) -> G2Base* { return new G2Javad(config, port); });
}
