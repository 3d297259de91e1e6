#include "app/gnss/drivers/G2Topcon.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/gnss/G2.h"
#include "app/gnss/drivers/CommandText.h"
#include "app/gnss/drivers/G2Novatel5.h"
#include "app/gnss/drivers/GrilShared.h"
#include "app/totalstation/GPSSerial.h"

G2Topcon::G2Topcon(CGPSConfig* config, CGPSSerial* port) : G2Javad(config, port) { m_topcon = true; }

G2Topcon::~G2Topcon() { StopThreads(); }

int G2Topcon::CheckReceiver() {
  if (!m_Port) return 0;
  m_Port->SetReadMode(1);
  Send("QUIT", 0);
  const int r = Send("%req%print,/par/rcv:on");
  for (const char* letter : {"a", "b", "c", "d"})
    Send(gnss::CommandText("%%ack%%set,/par/dev/ser/%s/echo,/dev/null", letter));
  return r == 0 ? 1 : 0;
}

int G2Topcon::SetAntennaHeight() {
  Send("%ack%set,/par/ref/ant/offs,{0,0,0}");
  return 1;
}

int G2Topcon::RequestHardwareInfo() {
  bool ok = Send("%req%print,/par/rcv:on") == 0;
  ok = Send(IsKrv5() ? "%req%print,/par/pwr/bat:on" : "%req%print,/par/pwr:on") == 0 && ok;
  return ok ? 1 : 0;
}

int G2Topcon::RequestCorrectionInfo() { return Send("%req%print,/par/pos/pd/ref/pos/geo:on") == 0 ? 1 : 0; }

int G2Topcon::StartOutput() {
  for (const char* c : {"em,/cur/term,/msg/jps/DL:1", "em,/cur/term,/msg/jps/AP:1", "em,/cur/term,/msg/jps/AB:1",
                        "em,/cur/term,/msg/jps/NP:1"})
    Send(c, 0);
  m_OutputsOn = 1;
  return 1;
}

int G2Topcon::StopOutput() {
  const char* empty[kQueueSlots] = {"", "", "", "", "", "", "", ""};
  const int lengths[kQueueSlots] = {};
  QueueCommand(empty, lengths, -1);
  const int r = Send("%ack%dm,/cur/term");
  m_OutputsOn = 0;
  return r == 0 ? 1 : 0;
}

int G2Topcon::SetGlonass(int on) {
  const std::string flags =
      on == 1 ? "y,y,y,y,y,y,y,y,y,y,y,y,y,y,y,y,y,y,y,y" : "n,n,n,n,n,n,n,n,n,n,n,n,n,n,n,n,n,n,n,n";
  bool ok = Send("%ack%set,/par/lock/glo/fcn,{" + flags + "}") == 0;
  ok = Send(on == 1 ? "%ack%set,/par/pos/sys,{on,on}" : "%ack%set,/par/pos/sys,{on,off}") == 0 && ok;
  m_GlonassOn = on;
  return ok ? 1 : 0;
}

int G2Topcon::QueryLogFile(char* buffer, int size) {
  if (RequestFileList() == 0 && Send("%req%print,/cur/log:on") != 0) return 0;
  G2Data copy;
  if (GetLatestData(copy) && buffer && size > 0) copy.Files.GetCurrentFileText(buffer, size);
  return 1;
}

int G2Topcon::StartLogging(const char* file, int rateMs) {
  if (!G2Novatel5::IsSafeFileName(file) || std::strpbrk(file, " {}")) {
    m_LastError = L"The file name holds a quote, a separator, a blank or a control character.";
    return 0;
  }
  StopOutput();
  if (IsKrv5()) Send("%ack%set,/ext/audio/vol/1,0");
  bool ok = Send(gnss::CommandText("%%ack%%create,/log/%s", file)) == 0;
  ok = Send(gnss::CommandText("%%ack%%em,/cur/log,/msg/def:%f", rateMs * 0.001)) == 0 && ok;
  StartOutput();
  return ok ? 1 : 0;
}

int G2Topcon::ResetRtk(int) { return Send("%ack%set,/par/pos/pd/reset,on") == 0 ? 1 : 0; }

int G2Topcon::GetCapabilities() { return m_Profile && m_Profile->CorrectionMode == 8 ? 127 : 111; }

int G2Topcon::StartLink(int kind, void*, double latitude, double longitude, double height, int stationId) {
  // The link port; the radio, modem and internet set-ups of the link are not part of this
  // build: the link port is configured for the rover or base only.
  SetPortWatch(0, 5);
  bool ok = true;
  const int mode = m_Profile ? m_Profile->CorrectionMode : 1;
  if (mode != 1) {
    const int port = m_Profile->CorrectionPort;
    m_LinkPort[0] = port == 1 ? 'b' : port == 2 ? 'c' : port == 3 ? 'd' : 'a';
    if (kind == 1) ok = SetRover(m_Profile->CorrectionMsg) == 1;
    else if (kind == 2) ok = SetBase(latitude, longitude, height, stationId) == 1;
  }
  SetPortWatch(1, 5);
  m_LinkActive = 1;
  return ok ? 1 : 0;
}

int G2Topcon::StopLink() {
  m_Internet.Close();
  StopOutput();
  for (const char* c : {"%ack%set,/par/ppp/speed,115200", "%ack%set,/par/ntrip/mode,off",
                        "%ack%set,/par/mobile/mode,off", "%ack%set,/par/modem/c/mode,off"})
    Send(c);
  StartOutput();
  m_LinkActive = 0;
  return 1;
}

int G2Topcon::SetRover(int format) {
  bool ok = Send("%ack%set,/par/base/mode/,off") == 0;
  if (format == -1 || !m_LinkPort[0]) return ok ? 1 : 0;
  const char* port = m_LinkPort;
  Send(gnss::CommandText("%%ack%%dm,dev/ser/%s\r\n", port));
  static const char* const kFixed[] = {
      "%ack%set,/par/rtcm/rover/ver,v2.3",  "%ack%set,/par/rtcm/rover/locdtm,off", "%ack%set,/par/rtcm/rover/usenm,on",
      "%ack%set,/par/rtcm/rover/seqnum,on", "%ack%set,/par/rtcm/rover/mmi,off",    "%ack%set,/par/rtcm/rover/full,def",
      "%ack%set,/par/cmr/rover/glo/type,3", "%ack%set,/par/pos/sp/meas,ca",        "%ack%set,/par/pos/cd/maxage,1",
      "%ack%set,/par/pos/pd/mode,extrap",   "%ack%set,/par/pos/pd/aflevel,medium", "%ack%set,/par/pos/pd/fixpos,off",
      "%ack%set,/par/pos/pd/meas/ca,on",    "%ack%set,/par/pos/pd/meas/p1,on",     "%ack%set,/par/pos/pd/meas/p2,on",
      "%ack%set,/par/pos/pd/scale,1",       "%ack%set,/par/pos/pd/period,1",       "%ack%set,/par/pos/pd/ion,on",
      "%ack%set,/par/pos/pd/ionr,4000",     "%ack%set,/par/pos/pd/mem,0.9995",     "%ack%set,/par/pos/pd/si,{off,off}",
      "%ack%set,/par/pos/pd/se,on",         "%ack%set,/par/pos/pd/check,17",       "%ack%set,/par/pos/pd/minsat,4",
      "%ack%set,/par/pos/pd/dyn,1",         "%ack%set,/par/pos/pd/env,open",       "%ack%set,/par/pos/pd/ionf,4.0",
      "%ack%set,/par/pos/pd/ref/clean,on",  "%ack%set,/par/pos/pd/ref/keep,off",   "%ack%set,/par/pos/pd/reset,on",
      "%ack%set,/par/pos/pd/port,any",      "%ack%set,/par/pos/mode/sp,on",        "%ack%set,/par/pos/mode/cd,on",
  };
  for (const char* c : kFixed) Send(c);
  std::string last;
  switch (format) {
    case 0: last = "%ack%set,/par/rover/mode/,off"; break;
    case 1: last = gnss::CommandText("%%ack%%set,/par/dev/ser/%s/imode,rtcm", port); break;
    case 2: last = gnss::CommandText("%%ack%%set,/par/dev/ser/%s/imode,rtcm3", port); break;
    case 4:
    case 8: last = gnss::CommandText("%%ack%%set,/par/dev/ser/%s/imode,cmr", port); break;
    case 32: last = gnss::CommandText("%%ack%%set,/par/dev/ser/%s/imode,jps", port); break;
    default: break;
  }
  if (!last.empty()) ok = Send(last) == 0 && ok;
  return ok ? 1 : 0;
}

int G2Topcon::SetBase(double latitude, double longitude, double height, int stationId) {
  bool ok = Send("%ack%set,/par/rover/mode/,off") == 0;
  ok = Send("%ack%set,/par/base/mode/,off") == 0 && ok;
  const char* port = m_LinkPort;
  Send(gnss::CommandText("%%ack%%dm,dev/ser/%s", port));
  SendBaseSettings();
  Send(gnss::CommandText("%%ack%%set,/par/rtcm/base/stid,%d", stationId));
  Send(gnss::CommandText("%%ack%%set,/par/rtcm3/base/stid,%d", stationId));
  Send(gnss::CommandText("%%ack%%set,/par/cmr/base/desc,{\"%d\",\"%d\",\"%d\"}", stationId, stationId, stationId));
  Send(gnss::CommandText("%%ack%%set,/par/cmr/base/stid,%d", stationId));
  SendReferencePosition(latitude, longitude, height);
  std::string output;
  switch (m_Profile ? m_Profile->CorrectionMsg : 0) {
    case 1:
      switch (m_Profile->CorrectionMsgRTCM) {
        case 1: output = gnss::CommandText("%%ack%%em,/dev/ser/%s,rtcm{/18:1,/19:1,/22:15,/3:15}", port); break;
        case 2: output = gnss::CommandText("%%ack%%em,/dev/ser/%s,rtcm{/1:1,/31:1,/3:15}", port); break;
        case 4:
          output = gnss::CommandText("%%ack%%em,/dev/ser/%s,rtcm{/18:1,/19:1,/22:15,/3:15,/1:1,/31:1}", port);
          break;
        default: break;
      }
      break;
    case 2:
      output = gnss::CommandText("%%ack%%em,/dev/ser/%s,/msg/rtcm3{/1004:1,/1012:1,/1006:10,/1008:10}", port);
      break;
    case 4: output = gnss::CommandText("%%ack%%em,/dev/ser/%s,cmr{/10:1,/0:1,/1:10}", port); break;
    case 8: output = gnss::CommandText("%%ack%%em,/dev/ser/%s,cmr{/10:1,/0:1,/9:1}", port); break;
    case 32: output = gnss::CommandText("%%ack%%em,/dev/ser/%s,/msg/rtk/jps/max", port); break;
    default: break;
  }
  if (!output.empty()) ok = Send(output) == 0 && ok;
  return ok ? 1 : 0;
}

int G2Topcon::SetPortPassThrough(int on, int setFlow) {
  const char* p = m_LinkPort[0] ? m_LinkPort : "a";
  if (on == 1) {
    if (setFlow == 1) Send(gnss::CommandText("%%ack%%set,/par/dev/ser/%s/rtscts,off", p));
    return JoinPort(p);
  }
  LeavePort(p);
  if (setFlow == 1)
    Send(gnss::CommandText("%%ack%%set,/par/dev/ser/%s/rtscts,%s", p,
                           m_Profile && m_Profile->CorrectionFlow == 2 ? "on" : "off"));
  return 0;
}

int G2Topcon::SetInternalRadioSwitch(int value) {
  SetPortPassThrough(1, 1);
  bool escaped = false;
  for (int i = 0; i < 8 && !escaped; ++i) {
    escaped = SendCommand("++++", 0, 1, 1, 1000) == 0;
    if (!escaped) SendCommand("\r\ndatamode\r\n", 0, 1, 1, 1000);
  }
  int result = 0;
  if (escaped) {
    SendCommand("state temp\r\n", 0, 1, 1, 1000);
    if (SendCommand("link rfsw\r\n", 0, 1, 1, 1000) == 0) {
      result = 1;
      if (m_RadioSwitchState != value) {
        SendCommand(value == 0 ? "link rfsw 0\r\n" : "link rfsw 1\r\n", 0, 3, 1, 1000);
        SendCommand("save\r\n", 0, 10, 1, 1000);
      }
    }
    SendCommand("datamode\r\n", 0, 0, 1, 1000);
  }
  SetPortPassThrough(0, 1);
  return result;
}

void RegisterG2Topcon() {
  G2::RegisterDriver("G2Topcon",
                     [](CGPSConfig* config, CGPSSerial* port) -> G2Base* { return new G2Topcon(config, port); });
}
