/*
 * Configures and polls a receiver with text commands and turns its comma-separated logs into
 * position, satellite, hardware and correction data. Set-up commands go out one at a time through
 * SendText, while StartOutput queues a set of one-shot logs for polling; StopOutput empties that
 * queue before the port or link is reconfigured. Replies come back through ParseData, which reads
 * them against the pending command: a plain command is answered by the port prompt, a query by its
 * log, whose own prompt is then dropped. ParseData fills the shared working data and publishes it,
 * and also records the prompt's port, which StopOutput needs.
 */
#include "app/gnss/drivers/G2Novatel3.h"

#include <cstdio>
#include <cstring>

#include "app/gnss/G2.h"
#include "app/gnss/drivers/CommandText.h"
#include "app/gnss/G2NMEA.h"
#include "app/gnss/drivers/NovatelFrame.h"
#include "app/shell/SurveyUtility.h"
#include "platform/deviceport/GPSSerial.h"
#include "platform/framework/values/NullValue.h"
#include "platform/system/Threads.h"
#include "tools/base/TextUtils.h"

G2Novatel3::G2Novatel3(CGPSConfig* config, CGPSSerial* port) : G2Base(config, port) {}

// Stops the threads here because the members of this class, such as m_portLock, are destroyed as
// soon as this body ends.
G2Novatel3::~G2Novatel3() { StopThreads(); }

// Returns a copy made under the lock, since ParseData rewrites the buffer whenever a prompt
// arrives.
std::string G2Novatel3::PromptPort() {
  std::lock_guard<std::mutex> g(m_portLock);
  return m_PromptPort;
}

// Adds the line ending, so callers pass the bare command. Callers take 0 as success; 2 means the
// line would not fit a command buffer with its terminating zero, and nothing was sent.
int G2Novatel3::SendText(const std::string& text, int timeout) {
  const std::string line = text + "\r\n";
  if (line.size() >= static_cast<size_t>(kCommandSize)) return 2;
  return SendCommand(line.c_str(), static_cast<int>(line.size()), timeout, 1, 1000);
}

int G2Novatel3::CheckReceiver() {
  if (!m_Port) return 0;
  m_Port->SetReadMode(1);
  return SendText("log vera,once") == 0 ? 1 : 0;
}

// Stops polling first so that queued logs do not mix with the set-up commands. The results of
// single commands are not looked at: it returns 1 even if some fail.
int G2Novatel3::InitReceiver() {
  if (m_Port) {
    SetPortWatch(0, 5);
    m_Port->SetWritePause(0.0, false);
    m_Port->SetReadMode(1);
  }
  StopOutput();
  for (const char* c : {"sleep off", "datum wgs84", "dynamics foot", "magvar auto", "resethealthall", "undulation 0"})
    SendText(c);
  SetAntennaHeight();
  ApplyProfile();
  RequestHardwareInfo();
  SendText("log prtka,once");
  SetPortWatch(1, 5);
  return 1;
}

// Tolerance picks one of three masks; a value outside 0 to 2 falls back to the first, and without
// a profile the mask is 10 degrees.
int G2Novatel3::ApplyProfile() {
  const int set = m_Profile && m_Profile->Tolerance >= 0 && m_Profile->Tolerance < 3 ? m_Profile->Tolerance : 0;
  SetElevationMask(m_Profile ? m_Profile->ToleranceSVMask[set] : 10);
  return 1;
}

// Sets the mask in two places, for the general cutoff and for RTK. The stored value changes even
// if a command fails.
int G2Novatel3::SetElevationMask(int degrees) {
  SendText(gnss::CommandText("ecutoff %d", degrees));
  SendText(gnss::CommandText("rtkmode elev_mask %d", degrees));
  m_ElevationMask = degrees;
  return 1;
}

int G2Novatel3::RequestHardwareInfo() {
  for (const char* c : {"battery", "pversion", "log vera,once"}) SendText(c);
  return 1;
}

int G2Novatel3::RequestCorrectionInfo() {
  SendText("log rpsa,once");
  SendText("log cdsa,once");
  return 1;
}

int G2Novatel3::RequestSatelliteInfo() {
  SendText("log gpgsa,once");
  SendText("log gpgsv,once");
  return 1;
}

// Queued texts do not pass through SendText, so they carry their own line ending. Each contains
// "log" and "once", by which ParseData knows a query. The unused slots need their empty strings:
// strlen on a null pointer would crash.
int G2Novatel3::StartOutput() {
  const char* queries[kQueueSlots] = {"log gpzda,once\r\n",
                                      "log gpgsa,once\r\n",
                                      "log spha,once\r\n",
                                      "log rtkoa,once\r\n",
                                      "log prtka,once\r\n",
                                      "",
                                      "",
                                      ""};
  int lengths[kQueueSlots] = {};
  for (int i = 0; i < kQueueSlots; ++i) lengths[i] = static_cast<int>(std::strlen(queries[i]));
  QueueCommand(queries, lengths, 2);
  return 1;
}

// Empties the queue before cancelling the logs, so polling does not go on behind the command. The
// port is the one named by the last prompt that ParseData recorded.
int G2Novatel3::StopOutput() {
  const char* empty[kQueueSlots] = {"", "", "", "", "", "", "", ""};
  const int lengths[kQueueSlots] = {};
  QueueCommand(empty, lengths, -1);
  SendText("unlogall " + PromptPort());
  return 1;
}

int G2Novatel3::SetDynamics(int kinematic, int apply) {
  if (apply == 1) SendText(kinematic == 1 ? "rtkmode kinematic" : "rtkmode static");
  return 1;
}

int G2Novatel3::ResetReceiver() { return SendText("reset"), 1; }
// Cancels the fixed position that StartLink sends for a base. SetRover uses it for the same
// reason.
int G2Novatel3::ClearRtkMode() { return SendText("unfix"), 1; }
int G2Novatel3::PowerOff() { return SendText("sleep"), 1; }
int G2Novatel3::SetRover(int) { return ClearRtkMode(); }

// Sets up the correction port, an optional radio, and then a base (kind 2) or a rover (any other
// kind). Without a profile, or with CorrectionMode 1, the port and message commands are left out
// and the call still succeeds. Output is restarted and the link marked active even when a command
// failed; only the return value tells.
int G2Novatel3::StartLink(int kind, void*, double latitude, double longitude, double height, int stationId) {
  StopOutput();
  SetPortWatch(0, 5);
  const structProfileG2* p = m_Profile;
  std::snprintf(m_CorrectionPort, sizeof m_CorrectionPort, "%s", p && p->CorrectionPort == 1 ? "com2" : "com1");
  const char* port = m_CorrectionPort;
  // Every port, accept, base and rover command counts: the board answers each with its prompt.
  bool ok = true;
  // SendText stands before ok in the condition, so the remaining commands are still sent after one
  // has failed. The other way round, the first failure would stop them all.
  auto counted = [&](const std::string& c) { ok = SendText(c) == 0 && ok; };
  if (p && p->CorrectionMode != 1) {
    const char parity = p->CorrectionParity == 1 ? 'o' : p->CorrectionParity == 2 ? 'e' : 'n';
    const char* flow = p->CorrectionFlow == 1 ? "xon" : p->CorrectionFlow == 2 ? "cts" : "n";
    counted(gnss::CommandText("%s %d,%c,%d,%d,%s,off,on", port, p->CorrectionBaud, parity, p->CorrectionDataBits,
                              p->CorrectionStopBits, flow));
    if (p->CorrectionMode == 4) {
      // Stops the port from interpreting input while the radio is being set up; the accept after
      // the radio commands opens it again.
      counted(gnss::CommandText("accept %s none", port));
      if (p->RadioModel == 4 || p->RadioModel == 0x4000) {
        const int channel = p->RadioChannel & 0xFF;
        PortPause(m_radioWaitMs[0]);
        SendText(gnss::CommandText("sendhex %s 2B2B2B", port));
        PortPause(m_radioWaitMs[0]);
        // The last byte makes the message add up to a multiple of 256: for channel 5 it is F7, and
        // 1 + 3 + 5 + 247 = 256. The mask keeps it to two hex digits for channels above 252.
        SendText(gnss::CommandText("sendhex %s 0103%02X%02X", port, channel, (252 - channel) & 0xFF));
        PortPause(m_radioWaitMs[1]);
        SendText(gnss::CommandText("sendhex %s 011EE1", port));
        PortPause(m_radioWaitMs[1]);
        SendText(gnss::CommandText("sendhex %s 011D00E2", port));
        PortPause(m_radioWaitMs[1]);
      } else if (p->RadioModel == 16) {
        SendText(gnss::CommandText("send %s SL&F=%.5lf", port, p->RadioFrequency));
        PortPause(m_radioWaitMs[2]);
        SendText(gnss::CommandText("send %s SL**>", port));
        PortPause(m_radioWaitMs[2]);
      }
      counted(gnss::CommandText("accept %s commands", port));
    }
    if (kind == 2) {
      // The fixed position is given with the antenna height added, the reverse of what ParseData
      // does: a point at 100.000 under a 2.000 antenna is sent as 102.000.
      const double antenna = m_Config ? m_Config->GetAntennaHeight(1) : 0.0;
      counted(
          gnss::CommandText("fix position %.10lf,%.10lf,%.3lf,%d,0", latitude, longitude, height + antenna, stationId));
      if (p->CorrectionMsg == 1) {
        counted("rtcmrule 6cr");
        counted("rtkmode rtcmver 2.2");
        counted(gnss::CommandText("log %s,rtcm3,ontime,15.0", port));
        counted(gnss::CommandText("log %s,rtcm22,ontime,15.0", port));
        // Value 4 asks for both kinds of correction, so it appears in both tests. These logs run
        // every second, the ones above every 15.
        if (p->CorrectionMsgRTCM == 2 || p->CorrectionMsgRTCM == 4)
          counted(gnss::CommandText("log %s,rtcm1,ontime,1.0", port));
        if (p->CorrectionMsgRTCM == 1 || p->CorrectionMsgRTCM == 4)
          counted(gnss::CommandText("log %s,rtcm1819,ontime,1.0", port));
      } else if (p->CorrectionMsg == 4) {
        counted(gnss::CommandText("log %s,cmrref,ontime,15.0", port));
        counted(gnss::CommandText("log %s,cmrobs,ontime,1.0", port));
      }
    } else {
      for (const char* c : {"dgpstimeout 30", "rtkmode default", "rtkmode enable", "rtkmode kinematic", "rtkmode fixed",
                            "setdgpsid all"})
        counted(c);
      if (p->CorrectionMsg == 1) {
        counted("rtcmrule 6cr\r\n");
        counted(gnss::CommandText("accept %s,rtcm", port));
      } else if (p->CorrectionMsg == 4) {
        counted(gnss::CommandText("accept %s,cmr", port));
      }
    }
  }
  StartOutput();
  SetPortWatch(1, 5);
  m_LinkActive = 1;
  return ok ? 1 : 0;
}

// Works out the port again from the current profile, so it does not depend on an earlier
// StartLink. The second command is sent even if the first fails, and the link is marked inactive
// in any case.
int G2Novatel3::StopLink() {
  std::snprintf(m_CorrectionPort, sizeof m_CorrectionPort, "%s",
                m_Profile && m_Profile->CorrectionPort == 1 ? "com2" : "com1");
  bool ok = SendText(gnss::CommandText("accept %s none", m_CorrectionPort)) == 0;
  ok = SendText(gnss::CommandText("unlogall %s", m_CorrectionPort)) == 0 && ok;
  m_LinkActive = 0;
  return ok ? 1 : 0;
}

// Returns 1 when the line answers the pending command. A line with a bad checksum is counted and
// dropped before any field is read.
int G2Novatel3::ParseData(const char* bytes, int length) {
  if (!bytes || length <= 0) return 0;
  if (!VerifyChecksum(bytes, static_cast<int>(strnlen(bytes, static_cast<size_t>(length))))) {
    ++m_ChecksumFailures;
    return 0;
  }
  const CString line = CSurveyUtility::AnsiToCString(bytes);
  CString name;
  if (!GetField(line, 1, name)) return 0;
  const bool prompt = line.CompareNoCase(L"com1>") == 0 || line.CompareNoCase(L"com2>") == 0;
  if (prompt) {
    std::lock_guard<std::mutex> g(m_portLock);
    std::snprintf(m_PromptPort, sizeof m_PromptPort, "%s", line.Find(L'1') >= 0 ? "com1" : "com2");
  }
  // The board ends every answer with its prompt, a query's after its log: that prompt is the
  // query's own, not the answer of a command sent meanwhile.
  if (prompt && m_queryPromptOwed) {
    // Cleared by the first prompt, so a second one counts for the command pending by then.
    m_queryPromptOwed = false;
    return 0;
  }
  char pendingAnsi[kCommandSize];
  PendingCommand(pendingAnsi, sizeof pendingAnsi);
  // Needs both words, so "log com1,rtcm3,ontime,15.0" is a plain command answered by a prompt.
  // With no query pending, lines other than prompts are ignored.
  const bool query = (std::strstr(pendingAnsi, "log") && std::strstr(pendingAnsi, "once")) ||
                     std::strstr(pendingAnsi, "battery") || std::strstr(pendingAnsi, "pversion");
  if (!query) {
    if (!prompt) return 0;
    PublishData(0, 1);
    return 1;
  }
  G2Data& w = m_WorkingData;
  const int fields = CountFields(line);
  CString f;
  double d = 0.0;
  // The field count is tested with the name, so a log of another length is not read by the wrong
  // positions.
  if (name == L"$PRTKA" && fields == 21) {
    G2DataPosition& p = w.Position;
    GetFieldDouble(line, 4, w.Correction.Age);
    GetFieldInt(line, 5, w.Satellites.SatellitesUsed);
    GetFieldDouble(line, 8, p.Latitude);
    GetFieldDouble(line, 9, p.Longitude);
    // The log's height is at the antenna; taking the antenna height off gives the point below it,
    // so 102.0 with a 2.0 antenna is stored as 100.0.
    const double antenna = m_Config ? m_Config->GetAntennaHeight(1) : 0.0;
    // A log without the height gives none: the fix before it had its own.
    p.Height = GetFieldDouble(line, 10, d) ? d - antenna : kNullValue;
    p.AntennaHeight = antenna;
    p.AntennaApplied = 1;
    GetFieldDouble(line, 13, p.SigmaNorth);
    GetFieldDouble(line, 14, p.SigmaEast);
    GetFieldDouble(line, 15, p.SigmaHeight);
    if (GetField(line, 20, f)) w.Correction.StationId = f;
    int status = 0, rtk = 0, type = 0;
    if (GetFieldInt(line, 16, status)) {
      // Uses the satellite count read from field 5 above, so that line must come first. If field
      // 16, 17 or 18 cannot be read where it is needed, the solution type keeps its old value.
      if (status != 0 || w.Satellites.SatellitesUsed < 4) {
        p.SolutionType = gnss::kSolNone;
      } else if (GetFieldInt(line, 17, rtk) && GetFieldInt(line, 18, type)) {
        switch (type) {
          case 1: p.SolutionType = gnss::kSolAutonomous; break;
          case 2: p.SolutionType = gnss::kSolDgps; break;
          case 3: p.SolutionType = gnss::kSolRtkFloat; break;
          // Type 4 counts as fixed only while the RTK status is 0 or 1; with any other status it
          // is stored as float.
          case 4: p.SolutionType = rtk == 0 || rtk == 1 ? gnss::kSolRtkFixed : gnss::kSolRtkFloat; break;
          case 5: p.SolutionType = gnss::kSolSbas; break;
          default: p.SolutionType = gnss::kSolNone; break;
        }
      }
    }
    PublishData(1, 1);
  } else if (name == L"$SPHA" && fields == 8) {
    GetFieldDouble(line, 4, w.Position.Speed);
    GetFieldDouble(line, 5, w.Position.Course);
    PublishData(0, 1);
  } else if (name == L"$RTKOA" && fields > 30) {
    GetFieldDouble(line, 21, w.Position.BaselineX);
    GetFieldDouble(line, 22, w.Position.BaselineY);
    GetFieldDouble(line, 23, w.Position.BaselineZ);
    for (int i = 0; i < 9; ++i) GetFieldDouble(line, 12 + i, w.Position.Covariance[i]);
    PublishData(0, 1);
  } else if (name == L"$BATA" && fields == 5) {
    // The log gives thousandths of a volt: 12345 becomes "12.3V".
    if (GetFieldDouble(line, 3, d)) w.Hardware.PowerText[0].Format(L"%.1fV", d * 0.001);
    if (GetFieldDouble(line, 4, d)) w.Hardware.PowerText[1].Format(L"%.1fV", d * 0.001);
    if (GetField(line, 2, f)) w.Hardware.HardwareFlags = f == L"A" ? 0 : 1;
    PublishData(0, 1);
  } else if (name == L"$PSNA" && fields == 5) {
    if (GetField(line, 4, f)) w.Hardware.InfoText[0] = f;
    PublishData(0, 1);
  } else if (name == L"$VERA" && fields == 5) {
    if (GetField(line, 4, f)) {
      // Drops everything through the character after "SW", so "SW1.2" style text must have one
      // separator there, as in "SW=1.2". Without "SW" just the first two characters go.
      const int sw = f.Find(L"SW");
      f = sw >= 0 ? f.Mid(sw + 3) : f.Mid(2);
      w.Hardware.InfoText[1] = f;
    }
    PublishData(0, 1);
  } else if (name == L"$PDCVERA" && fields == 6) {
    if (GetField(line, 2, f)) w.Hardware.InfoText[2] = f;
    PublishData(0, 1);
  } else if (name == L"$RPSA") {
    double x, y, z;
    if (GetFieldDouble(line, 4, x) && GetFieldDouble(line, 5, y) && GetFieldDouble(line, 6, z)) {
      G2DataCorrection& c = w.Correction;
      // Latitude and longitude are undefined at the earth's centre, so all-zero coordinates skip
      // the conversion and are stored as zeros.
      if (x == 0.0 && y == 0.0 && z == 0.0) c.RefLatitude = c.RefLongitude = c.RefHeight = 0.0;
      else gnss::novatel::XyzToLlh(x, y, z, &c.RefLatitude, &c.RefLongitude, &c.RefHeight);
      PublishData(0, 1);
    }
  } else if (name == L"$CDSA") {
    int rtcm = 0, cmr = 0;
    if (GetFieldInt(line, 23, rtcm) && GetFieldInt(line, 29, cmr)) {
      // Tells the formats apart by whether the RTCM count has moved since the last log. With 40
      // stored, a count of 41 means RTCM; 41 again on the next log means CMR, and the CMR count is
      // used.
      if (rtcm == m_LastRtcmCount) w.Correction.MessageCount = cmr, w.Correction.Format = L"CMR";
      else w.Correction.MessageCount = rtcm, w.Correction.Format = L"RTCM";
      m_LastRtcmCount = rtcm;
      PublishData(0, 1);
    }
  } else if (name == L"$GPZDA") {
    CString time, day, month, year;
    if (GetField(line, 2, time) && GetField(line, 3, day) && GetField(line, 4, month) && GetField(line, 5, year)) {
      // MakeTime is given the date as ddmmyy, so single digits are padded: day 7, month 3, 2024
      // becomes 070324. A negative result leaves the old time in place.
      if (day.GetLength() == 1) day = L"0" + day;
      if (month.GetLength() == 1) month = L"0" + month;
      const int64_t t = G2NMEA::MakeTime(day + month + year.Mid(year.GetLength() - 2), time.Left(6));
      if (t >= 0) w.Position.Time = t;
      PublishData(0, 1);
    }
  }
  int result = ParseNmeaSatellites(line, 0);
  // The date log answers its query even when its fields could not be read.
  if (name == L"$GPZDA") result = 1;
  // A sentence above that published with acknowledge answered the query.
  if (m_ReplyStatus.load() == 0) result = 1;
  // Set only once the query has been answered, so the prompt of a plain command is never dropped
  // for it.
  if (result == 1) m_queryPromptOwed = true;
  return result;
}

// Registers a factory under the driver's name; it has to run before a driver is asked for by that
// name. The object comes from new, so whoever receives the pointer has to delete it.
void RegisterG2Novatel3() {
  G2::RegisterDriver("G2Novatel3",
                     [](CGPSConfig* config, CGPSSerial* port) -> G2Base* { return new G2Novatel3(config, port); });
}
