/*
 * Drives a receiver through "$J" text commands, sent by way of Send, where 0 means success; the
 * public operations turn that into 1 for success and 0 for failure. Queries for hardware and
 * correction details silence the periodic sentences first and restart them afterwards. StartLink
 * chooses the receiver application, correction source and tuning from the profile, and the
 * registration at the end makes the driver available by name.
 */
#include "app/gnss/drivers/G2Hemisphere.h"

#include "app/gnss/G2.h"
#include "app/gnss/G2Host.h"
#include "app/gnss/drivers/CommandText.h"
#include "platform/deviceport/GPSSerial.h"
#include "platform/system/Threads.h"

using gnss::CommandText;

G2Hemisphere::G2Hemisphere(CGPSConfig* config, CGPSSerial* port) : G2Base(config, port) {}

// Threads stop here, while this class's members still exist; in the base destructor they would
// already be gone.
G2Hemisphere::~G2Hemisphere() { StopThreads(); }

int G2Hemisphere::Send(const std::string& text, int timeout) { return gnss::SendCommandLine(*this, text, timeout); }

int G2Hemisphere::CheckReceiver() {
  if (m_Port) m_Port->SetReadMode(1);
  return Send("$JOFF", 5) == 0 ? 1 : 0;
}

int G2Hemisphere::InitReceiver() {
  if (m_Port) {
    SetPortWatch(0, 5);
    m_Port->SetWritePause(0.0, false);
    SetPortWatch(1, 5);
  }
  ApplyProfile();
  Send("$JNP,7");
  return 1;
}

int G2Hemisphere::ApplyProfile() {
  // Only tolerance sets 0 to 2 are accepted; anything else uses set 0.
  const int set = m_Profile && m_Profile->Tolerance >= 0 && m_Profile->Tolerance < 3 ? m_Profile->Tolerance : 0;
  SetElevationMask(m_Profile ? m_Profile->ToleranceSVMask[set] : 10);
  return 1;
}

int G2Hemisphere::SetElevationMask(int degrees) {
  // As unsigned, a negative angle becomes huge, so one test rejects both -1 and 61. The stored
  // mask changes only after the receiver accepts.
  if (static_cast<unsigned>(degrees) > 60u) return 0;
  if (Send(CommandText("$JMASK,%d", degrees)) != 0) return 0;
  m_ElevationMask = degrees;
  return 1;
}

int G2Hemisphere::RequestHardwareInfo() {
  StopOutput();
  const int a = Send("$JI");
  const int b = Send("$JT");
  StartOutput();
  return a == 0 && b == 0 ? 1 : 0;
}

int G2Hemisphere::RequestCorrectionInfo() {
  StopOutput();
  Send("$JI");
  Send("$JFREQ");
  Send("$JOMS");
  StartOutput();
  return 1;
}

int G2Hemisphere::StartOutput() {
  StopOutput();
  for (const char* c : {"$JASC,D1,1", "$JASC,GPZDA,1", "$JASC,GPGSA,1", "$JASC,GPGSV,1", "$JASC,GPVTG,1",
                        "$JASC,GPGST,1", "$JASC,GPGGA,1"})
    Send(c);
  return 1;
}

int G2Hemisphere::StopOutput() {
  Send("$JOFF");
  return 1;
}

int G2Hemisphere::StartLink(int kind, void* link, double, double, double, int) {
  if (!m_Profile) return 0;
  auto* record = static_cast<G2RadioInfo*>(link);
  G2Host& host = Host();
  StopOutput();
  m_LinkActive = 0;
  Send("$JAPP");
  bool ok = false;
  const int mode = m_Profile->CorrectionMode;
  if (mode == 1) {
    ok = true;
  } else if (mode == 16 || mode == 32) {
    const int app = mode == 16 ? m_WaasApp.load() : m_LBandApp.load();
    // -1 means that no application is known for this source, so the link can't be set up.
    ok = app != -1;
    if (ok && app != m_CurrentApp.load()) ok = Send(CommandText("$JAPP,%d", app)) == 0;
    if (ok) {
      PortPause(m_restartPauseMs);
      ok = Send(mode == 16 ? "$JDIFF,WAAS" : "$JDIFF,LBAND") == 0;
    }
    if (ok && mode == 32 && record) {
      // Kind 3 reads the tuned frequency back into the caller's record; kind 4 sends the record's
      // values, scaled by 0.001: 1535185000 goes out as 1535185.
      if (kind == 3) {
        host.UpdateWaitDialog(host.LoadText(15154));
        ok = Send("$JFREQ") == 0;
        G2Data d;
        GetLatestData(d);
        record->frequency = d.LBand.StatusFrequency;
        record->settingB = 1200;  // the data rate
      } else if (kind == 4) {
        host.UpdateWaitDialog(host.LoadText(15155));
        ok = Send(CommandText("$JFREQ,%.0f,%d", record->frequency * 0.001, record->settingB)) == 0;
      }
    }
  }
  // Output restarts after a failure too, since it was stopped above.
  StartOutput();
  m_LinkActive = 1;
  return ok ? 1 : 0;
}

int G2Hemisphere::StopLink() {
  Send("$JDIFF,NONE");
  m_LinkActive = 0;
  return 1;
}

void RegisterG2Hemisphere() {
  G2::RegisterDriver("G2Hemisphere",
                     [](CGPSConfig* config, CGPSSerial* port) -> G2Base* { return new G2Hemisphere(config, port); });
}
