// The correction link of G2Altus: the correction port, radios through the pass-through, the
// receiver's internal GSM modem in its two AT dialects, the L-band service and the controller's
// own internet link; then rover or base.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/gnss/G2Host.h"
#include "app/gnss/drivers/CommandFields.h"
#include "app/gnss/drivers/CommandText.h"
#include "app/gnss/drivers/G2Altus.h"
#include "platform/deviceport/GPSSerial.h"
#include "platform/system/Threads.h"

namespace {

using gnss::CommandText;

constexpr const char* kDiffCorrUsage = "setDiffCorrUsage, LowLatency, 20, auto, 0, off";
constexpr const char* kRtkModes = "StandAlone+DGPS+RTKFloat+RTKFixed";

std::string Ansi(const CString& text) { return gnss::AnsiText(text); }

// A rate outside the list gives an empty text; no nearest rate is chosen.
const char* BaudText(int baud) {
  switch (baud) {
    case 1200: return "baud1200";
    case 2400: return "baud2400";
    case 4800: return "baud4800";
    case 9600: return "baud9600";
    case 19200: return "baud19200";
    case 38400: return "baud38400";
    case 57600: return "baud57600";
    case 115200: return "baud115200";
    case 230400: return "baud230400";
    case 460800: return "baud460800";
    default: return "";
  }
}

// Receiver codes whose modem takes the "at*e2" commands. ModemSteps picks the dialect by this and
// StartLink the flow control.
bool IsStarModem(int code) { return code == 0x10001 || code == 0x40000001; }
bool IsModuleModem(int code) { return code == 0x10002 || code == 0x40000002; }

}  // namespace

// The modem's command mode from its data mode (the controller already talks to it through the
// pass-through).
int G2Altus::EscapeModem() {
  for (int round = 0; round < 5; ++round) {
    // The pause comes before "+++" because a modem accepts the escape only after a silence on the
    // line. SendAsIs is used since a line end would spoil it.
    PortPause(m_escapeSettleMs);
    // m_ModemKind has to be set before the call: kind 1 takes lines with CR LF, the others a bare
    // CR. The reply to "+++" is ignored; only an accepted "ate0" proves command mode.
    if (m_ModemKind.load() == 1) {
      SendAsIs("+++", 3);
      if (SendAltusCommand("ate0", 1) == 0) return 1;
    } else {
      SendAsIs("+++", 1);
      // If the modem was already in command mode, "+++" is just text on its line; the CR ends that
      // line so that "ate0" starts a new one.
      SendAsIs("\r", 1);
      if (SendAsIs("ate0\r", 1) == 0) return 1;
    }
  }
  return 0;
}

// The modem's account texts: each quoted in its AT command, so a '"' or a control character
// cannot go; the account and its encoded forms are registered with the trace mask first.
bool G2Altus::CheckModemTexts() {
  // Callers check m_Profile for null first.
  const structProfileG2& p = *m_Profile;
  if (!gnss::CheckModemAccounts(*this, p, "\"")) return false;
  // The caster login goes as Base64 of "user:password".
  const std::string login = Ansi(p.NTRIPUsername) + ":" + Ansi(p.NTRIPPassword);
  char encoded[512];
  // With both parts empty the login is just ":", one character, and there is nothing to mask.
  if (login.size() > 1 && Base64Encode(login.c_str(), encoded, sizeof encoded) == 1) AddSecret(encoded);
  return true;
}

// The internal modem's set-up by receiver code (failures counted by the caller): 1 when it
// succeeded.
int G2Altus::ModemSteps(int) {
  const structProfileG2& p = *m_Profile;
  G2Host& host = Host();
  const int code = static_cast<int>(p.GNSSModel);
  const std::string pin = Ansi(p.GSMPIN), apn = Ansi(p.GSMAPN), user = Ansi(p.GSMUsername),
                    password = Ansi(p.GSMPassword);
  // Sends the login twice with a pause between and does not look at the replies.
  auto tcpLogin = [&] {
    std::string login;
    G2Internet::BuildTcpLogin(Ansi(p.NetworkUsername), Ansi(p.NetworkPassword), login);
    SendAsIs(login, 0);
    PortPause(m_loginPauseMs);
    SendAsIs(login, 0);
  };
  if (IsStarModem(code)) {
    // Set before EscapeModem, which chooses its dialect by it.
    m_ModemKind = 1;
    if (!EscapeModem()) return 0;
    bool ok = true;
    if (!pin.empty()) ok = SendAltusCommand(CommandText("at+cpin=\"%s\"", pin.c_str())) == 0 && ok;
    ok = SendAltusCommand("at*e2est=2") == 0 && ok;
    ok = SendAltusCommand("at*e2ips=2,8,2,1020,1,64") == 0 && ok;
    // Its result is not counted, unlike those of its neighbours.
    SendAltusCommand("at*e2ipa=0,1");
    ok = SendAltusCommand(CommandText("at+cgdcont=1,\"ipv4\",\"%s\"", apn.c_str())) == 0 && ok;
    ok = SendAltusCommand(CommandText("at*enad=1,\"GPRS 1\",\"%s\",\"%s\",1", user.c_str(), password.c_str())) == 0 &&
         ok;
    // The set-up commands are all sent before the check, but the slow waits below start only if
    // each counted one was accepted.
    if (!ok) return 0;
    host.UpdateWaitDialog(host.LoadText(15146));
    // Up to 20 attempts; at the default pause of 1000 ms that gives the modem about 20 seconds to
    // reach an accepted answer.
    if (SendAltusCommand("at+csq", -1, 20, static_cast<int>(m_signalPauseMs)) != 0) return 0;
    host.UpdateWaitDialog(host.LoadText(15147));
    if (SendAltusCommand("at*e2ipa=1,1", 15, 5) != 0) return 0;
    // Only mode 4 opens its TCP connection here. A caster connection is opened later, by
    // SendCasterRequestThroughModem.
    if (p.MobileMode == 4) {
      SendAltusCommand("at*e2ipc");
      host.UpdateWaitDialog(host.LoadText(15148));
      if (SendAltusCommand(CommandText("at*e2ipo=1,\"%s\",%d", Ansi(p.NetworkIPAddress).c_str(), p.NetworkPort), 15,
                           30) != 0)
        return 0;
      tcpLogin();
    }
    return 1;
  }
  if (IsModuleModem(code)) {
    if (!EscapeModem()) return 0;
    // Has to come before m_ModemKind is read: the parser sets the kind from the modem's
    // identification.
    if (SendAsIs("ati7\r", -1) != 0) return 0;
    const int kind = m_ModemKind.load();
    if (kind == 3) {
      m_LastError = L"The receiver's modem module is not supported.";
      return 0;
    }
    if (kind == 2) {
      SendAsIs("at+mipclose=1\r", -1);
      SendAsIs("at+mipcall=0\r", -1);
      if (!pin.empty()) SendAsIs(CommandText("at+cpin=\"%s\"\r", pin.c_str()), -1);
      host.UpdateWaitDialog(host.LoadText(15146));
      if (SendAsIs("at+csq\r", -1, 20, static_cast<int>(m_signalPauseMs)) != 0) return 0;
      host.UpdateWaitDialog(L"Creating wireless link");
      if (SendAsIs(CommandText("at+mipcall=1,\"%s\",\"%s\",\"%s\"\r", apn.c_str(), user.c_str(), password.c_str()),
                   30) != 0)
        return 0;
    }
    if (p.MobileMode == 4) {
      SendAsIs("at+mipclose=1\r", -1);
      if (SendAsIs(CommandText("at+mipodm=1,0,\"%s\",%d,0\r", Ansi(p.NetworkIPAddress).c_str(), p.NetworkPort), 15,
                   30) != 0)
        return 0;
      tcpLogin();
    }
    return 1;
  }
  // Other receiver codes have no modem steps, which counts as success.
  return 1;
}

// Sets up the correction path for the profile's mode, then acts by kind: 1 makes a rover, 2 a
// base, 3 reads the radio or L-band settings into link, 4 writes them from it. link is a
// G2RadioInfo and may be null. Output and port watch are off in between and come back on failure
// too.
int G2Altus::StartLink(int kind, void* link, double latitude, double longitude, double height, int stationId) {
  if (!m_Profile) return 0;
  structProfileG2& p = *m_Profile;
  G2Host& host = Host();
  auto* radio = static_cast<G2RadioInfo*>(link);
  // Stands before the watch and the output are stopped, so a refused text leaves the receiver as
  // it was.
  if (p.CorrectionMode == 8 && !CheckModemTexts()) return 0;
  SetPortWatch(0, 5);
  StopOutput();
  bool failed = false;
  const int code = static_cast<int>(p.GNSSModel);
  // The internal modem needs fixed port settings: 115200 baud, with flow 0 for one family and 2
  // for the other. They overwrite the profile and are written back.
  if (p.CorrectionPort == 2 && (p.CorrectionMode == 4 || p.CorrectionMode == 8)) {
    p.CorrectionBaud = 115200;
    if (IsStarModem(code)) p.CorrectionFlow = 0;
    if (IsModuleModem(code)) p.CorrectionFlow = 2;
    WriteBackCorrectionPort(p.CorrectionBaud, p.CorrectionFlow);
  }
  // Another port value keeps the name chosen earlier.
  if (p.CorrectionPort == 0) m_CorrectionPort = "COM3";
  else if (p.CorrectionPort == 1 || p.CorrectionPort == 2) m_CorrectionPort = "COM2";
  const int mode = p.CorrectionMode;
  // Cleared where neither rover nor base set-up applies, so the step near the end is skipped
  // without counting as a failure.
  bool modeStep = true;
  // First link of the if-chain: when the port settings are refused, no mode branch runs at all.
  if ((mode == 2 || mode == 4 || mode == 8 || mode == 1024) &&
      SendAltusCommand(CommandText("setCOMSettings, %s, %s, bits8, No, bit1, %s", m_CorrectionPort.c_str(),
                                   BaudText(p.CorrectionBaud), p.CorrectionFlow == 2 ? "RTS|CTS" : "none")) != 0) {
    failed = true;
  } else if (mode == 2) {
    SetModemPower(0);
    SetGpioPattern(2);
    m_PvtModes = kRtkModes;
    SendAltusCommand(kDiffCorrUsage);
  } else if (mode == 4) {
    SetModemPower(0);
    const int model = p.RadioModel;
    if (model == 2 || model == 8) SetGpioPattern(2);
    else if (model == 2048) SetGpioPattern(p.CorrectionPort == 1 ? 2 : p.CorrectionPort == 2 ? 0 : -1);
    if ((model == 2 || model == 8 || model == 2048) && radio) {
      SetPassThrough(1);
      if (kind == 3) {
        host.UpdateWaitDialog(host.LoadText(15143));
        failed = QueryRadio(model, nullptr, radio) != 1;
      } else if (kind == 4) {
        host.UpdateWaitDialog(host.LoadText(15144));
        int r = 0;
        if (model == 2) {
          r = ConfigureRadio(2, nullptr, 4, radio->currentChannel, radio->protocol, 0, radio);
        } else if (model == 8) {
          r = ConfigureRadio(8, nullptr, 4, static_cast<int>(radio->frequency), 0, radio->power, nullptr);
        } else {
          const int i = radio->currentChannel;
          // The channel's label is text holding a number: "12" gives 12. An index out of range or
          // a label without a number gives 0.
          const double label =
              i >= 0 && i < G2RadioInfo::kChannels ? std::wcstod(radio->channels[i].label.GetString(), nullptr) : 0.0;
          r = ConfigureRadio(2048, nullptr, 4, static_cast<int>(label), radio->protocol, radio->power, radio);
        }
        failed = r != 1;
      }
      SetPassThrough(0);
    }
    m_PvtModes = kRtkModes;
    SendAltusCommand(kDiffCorrUsage);
  } else if (mode == 8) {
    SetGpioPattern(1);
    // Power comes before the pass-through because SetModemPower needs COM3 for its own exchange.
    SetModemPower(1);
    SetPassThrough(1);
    host.UpdateWaitDialog(host.LoadText(15145));
    failed = ModemSteps(kind) != 1;
    // Runs after failed modem steps as well, otherwise COM3 would stay joined to the modem.
    SetPassThrough(0);
    m_PvtModes = kRtkModes;
    SendAltusCommand(kDiffCorrUsage);
  } else if (mode == 512) {
    SetModemPower(0);
    if (kind == 1) {
      m_PvtModes = "StandAlone+PPP";
      SendAltusCommand("setDiffCorrUsage, LowLatency, 120, auto, 0, off");
      SendAltusCommand("setLBAS1RefStations, RTCMV, \"all\"");
      // SetRover is later called with this value, and 0 selects "none" as the input of the
      // correction port.
      p.CorrectionMsg = 0;
    } else if (kind == 3) {
      host.UpdateWaitDialog(host.LoadText(15154));
      if (SendAltusCommand("getLBandSelectMode") != 0) {
        // This early return repeats the closing steps of the normal path; a step added there
        // belongs here too.
        StartOutput();
        SetPortWatch(1, 5);
        m_LinkActive = 1;
        return 0;
      }
      std::lock_guard<std::mutex> g(m_savedLock);
      if (radio) radio->frequency = m_LBandFrequency;
    } else if (kind == 4) {
      host.UpdateWaitDialog(host.LoadText(15155));
      failed = SendAltusCommand(
                   CommandText("setLBandSelectMode, manual, LBAS1, LBAS1|%.0f", radio ? radio->frequency : 0.0)) != 0;
    } else {
      // A base (kind 2) has nothing to set up with the L-band service.
      modeStep = false;
    }
  } else if (mode == 1024) {
    host.UpdateWaitDialog(L"Testing internet connection");
    SetModemPower(0);
    SetGpioPattern(2);
    m_PvtModes = kRtkModes;
    SendAltusCommand(kDiffCorrUsage);
    SendAltusCommand("setNMEAOutput, Stream8, none, none, off");
    m_Internet.OutputKind = 1;
    m_Internet.SetPortSettings(p.InternetDataPort, p.CorrectionBaud, 8, 1, 0);
    // Mode 4 starts streaming at once. Mode 8 only fetches the sourcetable; its stream starts in
    // ConnectMountpoint once a mount point is known.
    if (p.InternetMode == 4) {
      failed = m_Internet.SetTcpServer(Ansi(p.NetworkIPAddress).c_str(), p.NetworkPort, Ansi(p.NetworkUsername).c_str(),
                                       Ansi(p.NetworkPassword).c_str(), p.NetworkNMEA) != 1 ||
               m_Internet.StartStream(4) != 1;
    } else if (p.InternetMode == 8) {
      host.UpdateWaitDialog(L"Testing internet connection");
      failed = m_Internet.SetCaster(Ansi(p.NTRIPIPAddress).c_str(), p.NTRIPPort, nullptr, nullptr, nullptr, 0) != 1 ||
               m_Internet.GetSourcetable(&m_WorkingData.Sourcetable) != 1;
    }
  } else {
    SetGpioPattern(2);
    m_PvtModes = "all";
    SendAltusCommand(kDiffCorrUsage);
    modeStep = false;
  }
  // Rover or base is set up only after the path itself succeeded; kinds 3 and 4 pass through.
  if (!failed && modeStep) {
    if (kind == 1) {
      host.UpdateWaitDialog(host.LoadText(15150));
      failed = SetRover(p.CorrectionMsg) != 1;
    } else if (kind == 2) {
      host.UpdateWaitDialog(host.LoadText(15150));
      failed = SetBase(latitude, longitude, height, stationId) != 1;
    }
  }
  StartOutput();
  SetPortWatch(1, 5);
  // Set after a failure as well, so the flag says that a start ran, not that it worked.
  m_LinkActive = 1;
  return failed ? 0 : 1;
}

int G2Altus::StopLink() {
  StopOutput();
  m_Internet.Close();
  // Sent in each mode, since the modem may be on from an earlier link.
  SetModemPower(0);
  m_WorkingData.Correction.LinkStatus = L"";
  // Published after the status is cleared, so that listeners get the empty text.
  PublishData(0, 1);
  StartOutput();
  m_LinkActive = 0;
  return 1;
}

// The modem's TCP connection to the caster (pass-through open); 1 when it was opened.
int G2Altus::OpenModemConnection(const std::string& address, int port) {
  const int kind = m_ModemKind.load();
  if (kind == 1) {
    SendAltusCommand("at*e2ipc");
    return SendAltusCommand(CommandText("at*e2ipo=1,\"%s\",%d", address.c_str(), port), 15, 30) == 0 ? 1 : 0;
  }
  if (kind == 2 || kind == 3) {
    SendAsIs("at+mipclose=1\r", -1);
    return SendAsIs(CommandText("at+mipodm=1,0,\"%s\",%d,0\r", address.c_str(), port), 15, 30) == 0 ? 1 : 0;
  }
  return 1;
}

// A caster request through the receiver's own modem: pass-through on, the modem escaped to its
// command mode where its kind needs it, the connection opened and the request sent, pass-through
// off again. -1 when the modem's texts were refused and nothing was sent, 0 on failure, 1 sent.
int G2Altus::SendCasterRequestThroughModem(const std::string& request) {
  // Checked before the pass-through opens, so a refusal needs no clean-up.
  if (!CheckModemTexts()) return -1;
  const structProfileG2& p = *m_Profile;
  SetPassThrough(1);
  const int kind = m_ModemKind.load();
  bool sent = false;
  if ((kind != 1 && kind != 2 && kind != 3) || EscapeModem()) {
    // The request goes out only on an opened connection. SetPassThrough(0) follows on each path
    // from here.
    sent = OpenModemConnection(Ansi(p.NTRIPIPAddress), p.NTRIPPort) == 1 && SendAsIs(request, 20) == 0;
  }
  SetPassThrough(0);
  return sent ? 1 : 0;
}

int G2Altus::RequestSourcetable(int) {
  if (!m_Profile) return 0;
  const structProfileG2& p = *m_Profile;
  StopOutput();
  bool failed = false;
  if (p.CorrectionMode == 8) {
    std::string request;
    G2Internet::BuildSourcetableRequest(request);
    // Success in this mode means the request was sent, not that the table has arrived. With mode
    // 1024 the table is filled by the call itself and published at once.
    failed = SendCasterRequestThroughModem(request) != 1;
  } else if (p.CorrectionMode == 1024) {
    if (m_Internet.GetSourcetable(&m_WorkingData.Sourcetable) == 1) PublishData(0, 0);
    else failed = true;
  }
  StartOutput();
  return failed ? 0 : 1;
}

int G2Altus::ConnectMountpoint(const char* mountpoint, int, int sendGga) {
  if (!m_Profile) return 0;
  const structProfileG2& p = *m_Profile;
  // Checked before the output is stopped, since the name becomes part of the request to the
  // caster.
  if (!mountpoint || !IsValidMountpoint(mountpoint)) {
    m_LastError = L"The mount point is not a valid name.";
    return 0;
  }
  StopOutput();
  bool failed = false;
  if (p.CorrectionMode == 8) {
    std::string request;
    G2Internet::BuildStreamRequest(mountpoint, Ansi(p.NTRIPUsername), Ansi(p.NTRIPPassword), request);
    const int sent = SendCasterRequestThroughModem(request);
    // The account texts were refused, so the output is restarted and the rover set-up left out.
    if (sent < 0) {
      StartOutput();
      return 0;
    }
    failed = sent != 1;
  } else if (p.CorrectionMode == 1024) {
    failed = m_Internet.SetCaster(Ansi(p.NTRIPIPAddress).c_str(), p.NTRIPPort, mountpoint,
                                  Ansi(p.NTRIPUsername).c_str(), Ansi(p.NTRIPPassword).c_str(), sendGga) != 1 ||
             m_Internet.StartStream(8) != 1;
  }
  // SetRover stands first in the expression so that it runs even when the connection failed.
  failed = SetRover(p.CorrectionMsg) != 1 || failed;
  StartOutput();
  return failed ? 0 : 1;
}
