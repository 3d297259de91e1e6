/*
 * Drives a GRIL receiver by text commands: Send answers 0 on success, which the driver operations
 * turn into 1, and a failure into 0. StartLink is the hub. It stops the output, picks the serial
 * port letter in m_LinkPort, hands over to a radio, modem or internet step, goes on to SetRover or
 * SetBase, and starts the output again. Pass-through, rover, base and mount point commands read
 * that letter later, so the link comes before them. Talk with a radio or modem runs inside
 * SetPortPassThrough, which has to be closed before receiver commands resume.
 */
#include "app/gnss/drivers/G2Topcon.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/gnss/G2.h"
#include "app/gnss/G2Host.h"
#include "app/gnss/drivers/CommandText.h"
#include "app/gnss/drivers/G2Novatel5.h"
#include "app/gnss/drivers/GrilShared.h"
#include "platform/deviceport/GPSSerial.h"

G2Topcon::G2Topcon(CGPSConfig* config, CGPSSerial* port) : G2Javad(config, port) { m_topcon = true; }

// The threads stop here, while the object is still a whole G2Topcon: the queue thread reaches
// StartOutput through the virtual RunQueueJob, which would no longer resolve to this class once
// its destructor has finished.
G2Topcon::~G2Topcon() { StopThreads(); }

// The result rests on the receiver query alone. The answers to QUIT and to the echo commands are
// not looked at, and without a port the method returns 0 before it sends anything.
int G2Topcon::CheckReceiver() {
  if (!m_Port) return 0;
  m_Port->SetReadMode(1);
  Send("QUIT", 0);
  const int r = Send("%req%print,/par/rcv:on");
  // CommandText takes a printf-style format, so a literal percent sign is doubled: letter a gives
  // %ack%set,/par/dev/ser/a/echo,/dev/null. Texts given straight to Send keep single signs.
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
  // Send stands left of && so that the power query goes out even when the first one failed; with
  // ok on the left it would be skipped. Methods below gather their results in the same order.
  ok = Send(IsKrv5() ? "%req%print,/par/pwr/bat:on" : "%req%print,/par/pwr:on") == 0 && ok;
  return ok ? 1 : 0;
}

int G2Topcon::RequestCorrectionInfo() { return Send("%req%print,/par/pos/pd/ref/pos/geo:on") == 0 ? 1 : 0; }

int G2Topcon::StartOutput() {
  for (const char* c : {"em,/cur/term,/msg/jps/DL:1", "em,/cur/term,/msg/jps/AP:1", "em,/cur/term,/msg/jps/AB:1",
                        "em,/cur/term,/msg/jps/NP:1"})
    Send(c, 0);
  // The replies are not looked at, so the flag means that the commands went out, not that the
  // receiver confirmed them.
  m_OutputsOn = 1;
  return 1;
}

int G2Topcon::StopOutput() {
  // The initialiser lists eight entries for kQueueSlots. With more slots the rest would be null
  // pointers instead of blank texts, and with fewer the code would not compile, so change both
  // together.
  const char* empty[kQueueSlots] = {"", "", "", "", "", "", "", ""};
  const int lengths[kQueueSlots] = {};
  QueueCommand(empty, lengths, -1);
  const int r = Send("%ack%dm,/cur/term");
  m_OutputsOn = 0;
  return r == 0 ? 1 : 0;
}

// The value 1 switches on; any other value sends the n flags and the pair {on,off}. m_GlonassOn
// keeps the value passed in, whatever the replies were.
int G2Topcon::SetGlonass(int on) {
  const std::string flags =
      on == 1 ? "y,y,y,y,y,y,y,y,y,y,y,y,y,y,y,y,y,y,y,y" : "n,n,n,n,n,n,n,n,n,n,n,n,n,n,n,n,n,n,n,n";
  bool ok = Send("%ack%set,/par/lock/glo/fcn,{" + flags + "}") == 0;
  ok = Send(on == 1 ? "%ack%set,/par/pos/sys,{on,on}" : "%ack%set,/par/pos/sys,{on,off}") == 0 && ok;
  m_GlonassOn = on;
  return ok ? 1 : 0;
}

int G2Topcon::QueryLogFile(char* buffer, int size) {
  // The current log is asked for only when the file list request returns 0, so the method fails
  // only when both requests do.
  if (RequestFileList() == 0 && Send("%req%print,/cur/log:on") != 0) return 0;
  G2Data copy;
  // The text comes from a copy of the latest data and needs a buffer with a positive size. Without
  // these the buffer stays untouched and the result is still 1, because it tells of the request
  // and not of the copy.
  if (GetLatestData(copy) && buffer && size > 0) copy.Files.GetCurrentFileText(buffer, size);
  return 1;
}

// The name is checked before anything is sent, because it goes unquoted into the create command,
// where a blank or a brace would change the meaning. The output is stopped around the log commands
// and started again even if one of them fails.
int G2Topcon::StartLogging(const char* file, int rateMs) {
  if (!G2Novatel5::IsSafeFileName(file) || std::strpbrk(file, " {}")) {
    m_LastError = L"The file name holds a quote, a separator, a blank or a control character.";
    return 0;
  }
  StopOutput();
  if (IsKrv5()) Send("%ack%set,/ext/audio/vol/1,0");
  bool ok = Send(gnss::CommandText("%%ack%%create,/log/%s", file)) == 0;
  // The period is written in seconds: 500 ms gives 0.500000 and 1000 ms gives 1.000000.
  ok = Send(gnss::CommandText("%%ack%%em,/cur/log,/msg/def:%f", rateMs * 0.001)) == 0 && ok;
  StartOutput();
  return ok ? 1 : 0;
}

int G2Topcon::ResetRtk(int) { return Send("%ack%set,/par/pos/pd/reset,on") == 0 ? 1 : 0; }

// The two values differ only in the bit worth 16, which is set with correction mode 8, the mode in
// which this class leaves mount points and source tables to the receiver's own client.
int G2Topcon::GetCapabilities() { return m_Profile && m_Profile->CorrectionMode == 8 ? 127 : 111; }

// Kinds 1 and 2 go on to SetRover and SetBase after the device step. There is no early return: a
// failed step clears ok and the steps after it are skipped, but output, port watch and the active
// flag are still set at the end. Correction mode 1, also assumed without a profile, skips the
// whole setup.
int G2Topcon::StartLink(int kind, void* link, double latitude, double longitude, double height, int stationId) {
  G2Host& host = Host();
  StopOutput();
  SetPortWatch(0, 5);
  bool ok = true;
  const int mode = m_Profile ? m_Profile->CorrectionMode : 1;
  if (mode != 1) {
    structProfileG2& p = *m_Profile;
    // Cleared before the query so that a letter left from an earlier link is not taken for the
    // present terminal port; StartModemLink reads it to choose the link port.
    m_TerminalPort[0] = 0;
    Send("%req%print,/cur/term:on");
    const int port = p.CorrectionPort;
    // Ports 1, 2 and 3 become b, c and d, and any other number becomes a. Just the first character
    // is written; the second stays zero and ends the string that the commands print.
    m_LinkPort[0] = port == 1 ? 'b' : port == 2 ? 'c' : port == 3 ? 'd' : 'a';
    if (IsKrv5()) {
      Send("%ack%set,/par/pwr/switch/2,y");
      // With the internal radio or the modem on port 2 the serial settings are forced to 115200
      // baud, 8 data bits and 1 stop bit. They are written into the profile itself, so they
      // outlast this call, and they must be there before SendPortSettings is called.
      if (port == 2 && ((mode == 4 && p.RadioModel == 4096) || mode == 8)) {
        p.CorrectionBaud = 115200, p.CorrectionDataBits = 8, p.CorrectionStopBits = 1;
        p.CorrectionParity = 0, p.CorrectionFlow = 0;
      }
    } else {
      Send("%ack%set,/par/pwr/slots,on");
      Send("%ack%set,/par/pwr/switch,{y,y,y}");
    }
    ok = SendPortSettings(("dev/ser/" + std::string(m_LinkPort)).c_str());
    // Tells whether a rover or base step is still to come. The modem step clears it when its
    // client takes that over, and internet mode 8 clears it as well.
    bool roverOrBase = ok;
    if (ok && mode == 4) {
      ok = StartRadioLink(kind, static_cast<G2RadioInfo*>(link));
    } else if (ok && mode == 8) {
      ok = StartModemLink(roverOrBase);
    } else if (ok && mode == 1024) {
      ok = StartInternetLink();
      roverOrBase = ok && p.InternetMode != 8;
    }
    if (ok && roverOrBase && (kind == 1 || kind == 2)) {
      host.UpdateWaitDialog(host.LoadText(15150));
      ok = (kind == 1 ? SetRover(p.CorrectionMsg) : SetBase(latitude, longitude, height, stationId)) == 1;
    }
  }
  StartOutput();
  SetPortWatch(1, 5);
  m_LinkActive = 1;
  return ok ? 1 : 0;
}

bool G2Topcon::StartRadioLink(int kind, G2RadioInfo* record) {
  G2Host& host = Host();
  const structProfileG2& p = *m_Profile;
  host.UpdateWaitDialog(host.LoadText(15159));
  const int model = p.RadioModel;
  // Reading and programming need the page's record.
  if ((kind == 3 || kind == 4) && !record && model != 256) return false;
  // Stays 1 where there is nothing to do, such as model 4096 with kind 0 or a model without a
  // branch, so those links count as started.
  int result = 1;
  if (model == 2 || model == 8) {
    // Models 2 and 8 need work only for reading and programming; a rover or base link leaves the
    // radio as it is.
    if (kind != 3 && kind != 4) return true;
    host.UpdateWaitDialog(kind == 3 ? host.LoadText(15143) : host.LoadText(15144));
    // The radio is reached between opening and closing the pass-through. The second argument 0
    // leaves the port's rtscts setting alone, while the internal radio below passes 1.
    SetPortPassThrough(1, 0);
    if (kind == 3) result = QueryRadio(model, nullptr, record);
    else if (model == 2) result = ConfigureRadio(2, nullptr, 4, record->currentChannel, record->protocol, 0, record);
    else result = ConfigureRadio(8, nullptr, 4, static_cast<int>(record->frequency), 0, record->power, nullptr);
    SetPortPassThrough(0, 0);
  } else if (model == 256) {
    SetPortPassThrough(1, 0);
    // Model 256 gets no record, which is why the check above lets a null one through for it; its
    // channel comes from the profile.
    result = ConfigureRadio(256, nullptr, kind, p.RadioChannel, 0, 0, nullptr);
    SetPortPassThrough(0, 0);
  } else if (model == 4096 && kind != 0) {
    if (kind == 1 || kind == 2) {
      // No pass-through is opened here because SetInternalRadioSwitch opens and closes its own.
      result = SetInternalRadioSwitch(0);
    } else if (kind == 3) {
      host.UpdateWaitDialog(host.LoadText(15143));
      SetPortPassThrough(1, 1);
      result = QueryRadio(4096, nullptr, record);
      SetPortPassThrough(0, 1);
    } else if (kind == 4) {
      host.UpdateWaitDialog(host.LoadText(15144));
      SetPortPassThrough(1, 1);
      result = ConfigureRadio(4096, nullptr, 4, EntryChannelNumber(*record), record->protocol, record->power, record);
      SetPortPassThrough(0, 1);
    }
  }
  return result == 1;
}

// The order is fixed: check the fields, set the radio switch to 1, look for a signal, choose the
// link port, dial, then set up the client. A mobile mode other than 4 or 8 ends after the dialling
// and leaves roverOrBase set, so StartLink goes on to the rover or base.
bool G2Topcon::StartModemLink(bool& roverOrBase) {
  G2Host& host = Host();
  const structProfileG2& p = *m_Profile;
  const std::string user = Ansi(p.GSMUsername), password = Ansi(p.GSMPassword), apn = Ansi(p.GSMAPN),
                    pin = Ansi(p.GSMPIN);
  std::string address, accountUser, accountPassword;
  const bool tcp = p.MobileMode == 4, ntrip = p.MobileMode == 8;
  if (tcp) {
    address = Ansi(p.NetworkIPAddress), accountUser = Ansi(p.NetworkUsername);
    accountPassword = Ansi(p.NetworkPassword);
  } else if (ntrip) {
    address = Ansi(p.NTRIPIPAddress), accountUser = Ansi(p.NTRIPUsername), accountPassword = Ansi(p.NTRIPPassword);
  }
  // Every account field is checked (and the secrets masked) before the first is sent.
  const char* prefix = tcp ? "Network" : "NTRIP";
  // The texts go into the commands further down without escaping, so this check has to stay ahead
  // of them. The last argument is true for user names, passwords and the PIN, and false for the
  // APN and the address.
  if (!gril::CheckGrilField(*this, "GSMUsername", user, true) ||
      !gril::CheckGrilField(*this, "GSMPassword", password, true) ||
      !gril::CheckGrilField(*this, "GSMAPN", apn, false) || !gril::CheckGrilField(*this, "GSMPIN", pin, true) ||
      !gril::CheckGrilField(*this, (prefix + std::string("IPAddress")).c_str(), address, false) ||
      !gril::CheckGrilField(*this, (prefix + std::string("Username")).c_str(), accountUser, true) ||
      !gril::CheckGrilField(*this, (prefix + std::string("Password")).c_str(), accountPassword, true))
    return false;

  Send("%ack%set,/par/rover/mode/,off");
  if (SetInternalRadioSwitch(1) != 1) return false;
  host.UpdateWaitDialog(L"Waiting for signal");
  SetPortPassThrough(1, 1);
  bool signal = false;
  // Up to five rounds, with 500 ms between them and no pause before the first. A round succeeds
  // when ate0 and then at+csq are answered; the signal figure itself is not compared here.
  for (int round = 0; round < 5 && !signal; ++round) {
    if (round) PortPause(500);
    SendCommand("+++", 0, 1, 1, 1000);
    if (SendCommand("ate0\r\n", 0, 1, 1, 1000) == 0) signal = SendCommand("at+csq\r\n", 0, 20, 1, 1000) == 0;
  }
  // Closed before the result is tested, so that a missing signal does not leave the port joined.
  SetPortPassThrough(0, 1);
  if (!signal) return false;
  if (IsKrv5()) {
    // The link takes the port of the pair a and d that the terminal does not use: terminal a gives
    // d, terminal d gives a, and another letter keeps StartLink's choice. This waits until the
    // pass-through is closed, because SetPortPassThrough takes its port from m_LinkPort and would
    // otherwise leave a different port than it joined.
    if (m_TerminalPort[0] == 'a') m_LinkPort[0] = 'd';
    else if (m_TerminalPort[0] == 'd') m_LinkPort[0] = 'a';
  } else {
    m_LinkPort[0] = 'b';
  }

  host.UpdateWaitDialog(L"Configuring GSM modem");
  if (!pin.empty()) Send(gnss::CommandText("%%ack%%set,/par/modem/c/pin,\"%s\"", pin.c_str()));
  for (const char* c :
       {"%ack%set,/par/ppp/modem,arwest", "%ack%set,/par/ppp/debug,off", "%ack%set,/par/ppp/speed,115200",
        "%ack%set,/par/ppp/gprs/dial,\"*99***1#\"", "%ack%set,/par/modem/c/mode,off"})
    Send(c);
  // The APN and the account follow only after this query for the off state succeeds. On a failure
  // the ppp error is requested and the setup ends.
  if (Send("%req-off%print,/par/ppp/state:on", -1, 20) != 0) {
    Send("%req%print,/par/ppp/error:on");
    return false;
  }
  Send(gnss::CommandText("%%ack%%set,/par/ppp/gprs/pdp/apn,\"%s\"", apn.c_str()));
  Send(gnss::CommandText("%%ack%%set,/par/ppp/gprs/user,\"%s\"", user.c_str()));
  Send(gnss::CommandText("%%ack%%set,/par/ppp/gprs/passwd,\"%s\"", password.c_str()));
  // The modem goes to gprs mode once the APN, user and password are in place, as the connection
  // needs them.
  Send("%ack%set,/par/modem/c/mode,gprs");
  if (Send("%req-connected%print,/par/ppp/state:on", -1, 60) != 0) {
    Send("%req%print,/par/ppp/error:on");
    return false;
  }

  bool ok = true;
  if (tcp) {
    host.UpdateWaitDialog(L"Configuring Network");
    // Both clients are switched off first, so that the address and account do not change under a
    // running one and the two do not compete for the connection.
    Send("%ack%set,/par/ntrip/mode,off");
    Send("%req-off%print,/par/ntrip/state:on", -1, 30);
    Send("%ack%set,/par/mobile/debug,off");
    Send("%ack%set,/par/mobile/mode,off");
    Send("%req-off%print,/par/mobile/state:on", -1, 30);
    Send("%ack%set,/par/mobile/service,ip");
    Send(gnss::CommandText("%%ack%%set,/par/mobile/ip/addr,%s", address.c_str()));
    Send(gnss::CommandText("%%ack%%set,/par/mobile/ip/port,%d", p.NetworkPort));
    Send(gnss::CommandText("%%ack%%set,/par/mobile/ip/user,\"%s\"", accountUser.c_str()));
    Send(gnss::CommandText("%%ack%%set,/par/mobile/ip/passwd,\"%s\"", accountPassword.c_str()));
    Send(gnss::CommandText("%%ack%%set,/par/mobile/data/port,/dev/ser/%s", m_LinkPort));
    Send(p.NetworkNMEA == 1 ? "%ack%set,/par/mobile/ip/gga,10" : "%ack%set,/par/mobile/ip/gga,0");
    host.UpdateWaitDialog(host.LoadText(15150));
    // The rover is set before the client is switched on, so the port already expects the right
    // format when corrections arrive. If this fails, the client stays off.
    ok = SetRover(p.CorrectionMsg) == 1;
    if (ok) {
      Send("%ack%set,/par/mobile/mode,on");
      ok = Send("%req-available%print,/par/mobile/state:on", -1, 10) == 0;
    }
    Send("%req%print,/par/mobile/error:on");
    // The rover was set above, so StartLink must not go on to its own rover or base step.
    roverOrBase = false;
  } else if (ntrip) {
    host.UpdateWaitDialog(L"Configuring NTRIP");
    Send("%ack%set,/par/mobile/mode,off");
    Send("%req-off%print,/par/mobile/state:on", -1, 30);
    Send("%ack%set,/par/ntrip/debug,off");
    Send("%ack%set,/par/ntrip/mode,off");
    Send("%req-off%print,/par/ntrip/state:on", -1, 30);
    Send(gnss::CommandText("%%ack%%set,/par/ntrip/caster/addr,%s", address.c_str()));
    Send(gnss::CommandText("%%ack%%set,/par/ntrip/caster/port,%d", p.NTRIPPort));
    Send(gnss::CommandText("%%ack%%set,/par/ntrip/caster/user,\"%s\"", accountUser.c_str()));
    Send(gnss::CommandText("%%ack%%set,/par/ntrip/caster/passwd,\"%s\"", accountPassword.c_str()));
    Send("%req%print,/par/ntrip/error:on");
    // The client is left switched off and without a mount point; ConnectMountpoint later sets the
    // data port and the rover and switches it on.
    roverOrBase = false;
  }
  return ok;
}

// A null or empty mount point means disconnect. Correction mode 8 is the one handled here, which
// also ensures that m_Profile is not null further down. A bad name is refused before the output is
// stopped, so nothing has been sent by then.
int G2Topcon::ConnectMountpoint(const char* mountpoint, int format, int sendNmea) {
  const int mode = m_Profile ? m_Profile->CorrectionMode : 1;
  if (mode != 8) return G2Javad::ConnectMountpoint(mountpoint, format, sendNmea);
  const bool connect = mountpoint && *mountpoint;
  if (connect && !IsValidMountpoint(mountpoint)) {
    m_LastError = L"The mount point is not a valid name.";
    return 0;
  }
  StopOutput();
  bool ok = Send("%ack%set,/par/ntrip/mode,off") == 0;
  if (connect) {
    ok = Send("%req-off%print,/par/ntrip/state:on", -1, 30) == 0 && ok;
    ok = Send(gnss::CommandText("%%ack%%set,/par/ntrip/data/port,/dev/ser/%s", m_LinkPort)) == 0 && ok;
    Send(sendNmea == 1 ? "%ack%set,/par/ntrip/caster/nmea,10" : "%ack%set,/par/ntrip/caster/nmea,0");
    ok = Send(gnss::CommandText("%%ack%%set,/par/ntrip/caster/mountpt,%s", mountpoint)) == 0 && ok;
    // The client is switched on only if the replies counted so far were good, and after the rover
    // is set, so that the data finds the port ready.
    if (ok) {
      SetRover(m_Profile->CorrectionMsg);
      ok = Send("%ack%set,/par/ntrip/mode,on") == 0;
      ok = Send("%req-data%print,/par/ntrip/state:on", -1, 10) == 0 && ok;
    }
  } else {
    ok = Send("%req-off%print,/par/ntrip/state:on", -1, 10) == 0 && ok;
  }
  Send("%req%print,/par/ntrip/error:on");
  // SetRover sends the same two commands, but it does not run on a disconnect or after an earlier
  // failure, so they are sent here for those paths too.
  ok = Send("%ack%set,/par/pos/pd/ref/clean,on") == 0 && ok;
  ok = Send("%ack%set,/par/pos/pd/ref/keep,off") == 0 && ok;
  StartOutput();
  return ok ? 1 : 0;
}

int G2Topcon::RequestSourcetable(int answer) {
  const int mode = m_Profile ? m_Profile->CorrectionMode : 1;
  if (mode != 8) return G2Javad::RequestSourcetable(answer);
  StopOutput();
  const bool ok = Send("%req-sourcetable%print,/par/ntrip/caster/table:on", 30, 1) == 0;
  Send("%req%print,/par/ntrip/error:on");
  StartOutput();
  return ok ? 1 : 0;
}

// Closes the internet link and switches off both modem clients and the modem mode without asking
// which was in use. The result is 1 whatever the replies were.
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

// Format -1, or a link port not yet chosen by StartLink, just switches base mode off. Otherwise
// the result also counts the closing format command; the replies to the fixed settings in between
// are not counted.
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
  // The input format comes last, after the solver settings, so that corrections are not taken in
  // under the old ones. Format 2 on port c gives %ack%set,/par/dev/ser/c/imode,rtcm3, and a format
  // without a case sends nothing.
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

// Rover and base mode are switched off and the link port's messages stopped before new settings go
// out. Station id and reference position precede the output command, so the first messages can
// already carry them.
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
      // Choice 4 joins the lists of 1 and 2 and names message 3 once: 18, 19, 22, 3, 1 and 31.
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

// Joining returns JoinPort's result, leaving returns 0. The flow setting is changed before joining
// and put back after leaving, because in between the text goes to the device on the port and not
// to the receiver.
int G2Topcon::SetPortPassThrough(int on, int setFlow) {
  const char* p = m_LinkPort[0] ? m_LinkPort : "a";
  if (on == 1) {
    if (setFlow == 1) Send(gnss::CommandText("%%ack%%set,/par/dev/ser/%s/rtscts,off", p));
    return JoinPort(p);
  }
  LeavePort(p);
  // Flow choice 2 turns rtscts back on; another choice, or no profile, leaves it off.
  if (setFlow == 1)
    Send(gnss::CommandText("%%ack%%set,/par/dev/ser/%s/rtscts,%s", p,
                           m_Profile && m_Profile->CorrectionFlow == 2 ? "on" : "off"));
  return 0;
}

// A result of 1 means that the link rfsw query was answered; the replies to setting and saving are
// not part of it. StartRadioLink asks for 0 and StartModemLink for 1.
int G2Topcon::SetInternalRadioSwitch(int value) {
  SetPortPassThrough(1, 1);
  bool escaped = false;
  // Up to eight tries. After an unanswered ++++ the radio is sent datamode, so that one still in
  // command mode returns to data mode and can take the next escape.
  for (int i = 0; i < 8 && !escaped; ++i) {
    escaped = SendCommand("++++", 0, 1, 1, 1000) == 0;
    if (!escaped) SendCommand("\r\ndatamode\r\n", 0, 1, 1, 1000);
  }
  int result = 0;
  if (escaped) {
    SendCommand("state temp\r\n", 0, 1, 1, 1000);
    if (SendCommand("link rfsw\r\n", 0, 1, 1, 1000) == 0) {
      result = 1;
      // The switch is written and saved only when m_RadioSwitchState differs from the wanted
      // value, so a setting already in place is not saved again.
      if (m_RadioSwitchState != value) {
        SendCommand(value == 0 ? "link rfsw 0\r\n" : "link rfsw 1\r\n", 0, 3, 1, 1000);
        SendCommand("save\r\n", 0, 10, 1, 1000);
      }
    }
    // Command mode is left before the pass-through closes; otherwise the radio would take later
    // link data for commands.
    SendCommand("datamode\r\n", 0, 0, 1, 1000);
  }
  SetPortPassThrough(0, 1);
  return result;
}

void RegisterG2Topcon() {
  G2::RegisterDriver("G2Topcon",
                     [](CGPSConfig* config, CGPSSerial* port) -> G2Base* { return new G2Topcon(config, port); });
}
