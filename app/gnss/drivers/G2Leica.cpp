/*
 * Drives a receiver with text commands: each operation builds a sentence, and SendSentence adds
 * the checksum and passes it to the base's SendCommand, where 0 means accepted. Positions come
 * from two polls that StartOutput puts in the base's queue and StopOutput takes out again.
 * StartLink works out the correction port, format codes and station number and keeps them in
 * members. ConnectMountpoint, StopLink and ClearRtkMode reuse some of these, so the link set-up
 * has to run before a mount point is chosen. InitReceiver and StartLink bracket their sentences
 * with SetPortWatch(0, 5) and SetPortWatch(1, 5).
 */
#include "app/gnss/drivers/G2Leica.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "app/gnss/G2.h"
#include "app/gnss/G2Host.h"
#include "app/gnss/G2NMEA.h"
#include "app/gnss/drivers/CommandFields.h"
#include "app/gnss/drivers/CommandText.h"
#include "app/gnss/drivers/GrilShared.h"
#include "app/shell/SurveyUtility.h"
#include "platform/deviceport/GPSSerial.h"
#include "platform/system/Threads.h"

namespace {

using gnss::CommandText;

// The field separators of the sentences: a profile text holding one cannot be sent.
constexpr const char* kSeparators = ",*$";
// The configuration set the driver selects (created when the receiver does not know it).
constexpr const char* kConfigSet = "Lindquai";

std::string Ansi(const CString& text) { return gnss::AnsiText(text); }

// The device name as the DPM and DCT sentences carry it. Models 4 and 0x4000 have a second
// spelling with a leading "|" for the SR500 family; an unlisted model gives an empty name.
const char* RadioName(int model, bool sr500) {
  switch (model) {
    case 4: return sr500 ? "|Pacific Crest PDL" : "PacificCrest PDL";
    case 64: return "|Satelline 3AS";
    case 128: return "Intuicom 1200 DL";
    case 0x4000: return sr500 ? "|Pacific Crest RFM96W" : "PacificCrest RFM";
    default: return "";
  }
}

// Sets both outputs in every case: an unlisted subtype leaves them empty. They point at string
// literals, so the caller may keep them and must not free them.
void ModemDevice(int subType, const char** name, const char** code) {
  struct Row {
    int subType;
    const char* name;
    const char* code;
  };
  static const Row kRows[] = {{0, "USER", "2"},
                              {9, "Siemens MC45", "2"},
                              {12, "MultiTechVerizon", "17"},
                              {13, "MultiTech Bell", "17"},
                              {14, "Siemens MC75", "2"},
                              {15, "MultiTech AllTel", "17"},
                              {50, "AirLink CDMA", "17"},
                              {51, "Motorola Phone", "2"},
                              {52, "Nokia Phone", "2"},
                              {53, "Sony Ericsson", "2"}};
  *name = "";
  *code = "";
  for (const Row& r : kRows)
    if (r.subType == subType) *name = r.name, *code = r.code;
}

// Maps a profile value to the receiver's code by the first matching row. A value outside the table
// gives an empty string, which leaves that field of the sentence empty.
const char* Code(int value, std::initializer_list<std::pair<int, const char*>> table) {
  for (const auto& e : table)
    if (e.first == value) return e.second;
  return "";
}

}  // namespace

G2Leica::G2Leica(CGPSConfig* config, CGPSSerial* port, int isSr500, int isGps900)
    : G2Base(config, port), m_IsSr500(isSr500), m_IsGps900(isGps900) {}

// The threads must end here and not in the base destructor: the monitor thread calls this class's
// ParseData, which uses members that are gone once this destructor has finished.
G2Leica::~G2Leica() { StopThreads(); }

std::string G2Leica::LinkPort() const { return m_LinkPort; }

int G2Leica::SendSentence(const std::string& sentence, int timeout, int tries, int delayMs, const wchar_t* expected) {
  std::string line = sentence;
  G2Internet::AppendNmeaChecksum(line);
  // Nothing is sent for an oversized sentence, and the expected phrase of the sentence before it
  // stays as it was.
  if (line.size() >= static_cast<size_t>(kCommandSize)) return 2;
  {
    std::lock_guard<std::mutex> g(m_expectedLock);
    // Set before the send because the monitor thread may parse the answer at once. The default
    // empty phrase also clears the one left by an earlier call, so that a later MSG reply is not
    // judged by it.
    m_ExpectedText = expected ? expected : L"";
  }
  return SendCommand(line.c_str(), static_cast<int>(line.size()), timeout, tries, delayMs);
}

// The stored mask follows the receiver: it changes only after the sentence was accepted.
int G2Leica::SetElevationMask(int degrees) {
  if (SendSentence(CommandText("$PLEIS,CUT,%d", degrees)) != 0) return 0;
  m_ElevationMask = degrees;
  return 1;
}

std::string G2Leica::FormatBaseCoordinate(double degrees) {
  const double a = std::fabs(degrees);
  // The minutes take 13 characters with zero padding: two digits, the point and ten decimals. For
  // -12.25, whole is 12 and minutes is 15, giving "-1215.0000000000". Negating whole keeps the
  // sign even below one degree: -0.5 gives "-030.0000000000", since a negative zero prints as
  // "-0".
  const double whole = std::floor(a);
  const double minutes = (a - whole) * 60.0;
  return CommandText("%.0f%013.10f", degrees < 0 ? -whole : whole, minutes);
}

int64_t G2Leica::MakeTime(const CString& date, const CString& time) {
  // Both texts are cut to six characters, so fractions of a second are dropped: "101530.25" is
  // read as "101530".
  if (date.GetLength() < 6) return -1;
  return G2NMEA::MakeTime(date.Left(6), time.Left(6));
}

// --- Slots -------------------------------------------------------------------------------------

int G2Leica::CheckReceiver() {
  // The battery query serves as the probe: any receiver of this family that accepts it counts as
  // present.
  if (!m_Port) return 0;
  m_Port->SetReadMode(1);
  return SendSentence("$PLEIQ,BAT,0,200") == 0 ? 1 : 0;
}

int G2Leica::InitReceiver() {
  if (m_Port) {
    m_Port->SetWritePause(0.0, false);
    SetPortWatch(0, 5);
    m_Port->SetReadMode(1);
  }
  const int gnssPort = m_Profile ? m_Profile->GNSSPort : 0;
  // The profile counts its ports from 0 and the receiver from 1, so GNSSPort 2 becomes "3". Values
  // outside 1 to 3 fall back to port "1".
  const char* port = gnssPort == 1 ? "2" : gnssPort == 2 ? "3" : gnssPort == 3 ? "4" : "1";
  if (m_IsSr500) SendSentence(CommandText("$PLEIS,RPP,%s", port));
  StopOutput();
  // A refused or unanswered selection is taken to mean that the set does not exist yet: SCC
  // creates it and CNF then selects it. The SR500 family skips this and was given its port above.
  if (!m_IsSr500 && SendSentence(CommandText("$PLEIS,CNF,%s", kConfigSet)) != 0) {
    SendSentence(CommandText("$PLEIS,SCC,1,%s,Lindquay Tarnwick,Lindquay", kConfigSet));
    SendSentence(CommandText("$PLEIS,CNF,%s", kConfigSet));
  }
  SendSentence("$PLEIS,PUR,4");
  SendSentence("$PLEIS,CFG,16,0");
  SetAntennaHeight();
  ApplyProfile();
  RequestHardwareInfo();
  SetGlonass(1);
  SetPortWatch(1, 5);
  return 1;
}

int G2Leica::SetAntennaHeight() {
  // The receiver is told a zero height: the driver applies the antenna height itself.
  for (const char* s : {"$PLEIS,ANT,0,AT502 Tripod,0,0,0,0,0,0,0,0,0", "$PLEIS,ANT,0,Leica,Leica,0,0,0,0,0,0,0,0",
                        "$PLEIS,AHT,0,0,0", "$PLEIS,AHT,2,0,0"})
    SendSentence(s);
  return 1;
}

int G2Leica::ApplyProfile() {
  // The tolerance picks one of three mask sets; a value outside 0 to 2 uses set 0. Without a
  // profile the mask is 10 degrees.
  const int set = m_Profile && m_Profile->Tolerance >= 0 && m_Profile->Tolerance < 3 ? m_Profile->Tolerance : 0;
  SetElevationMask(m_Profile ? m_Profile->ToleranceSVMask[set] : 10);
  return 1;
}

int G2Leica::RequestHardwareInfo() {
  bool ok = true;
  for (const char* s : {"$PLEIQ,INF,0,200,0,5", "$PLEIQ,INF,0,200,2,5", "$PLEIQ,INF,0,200,2,12", "$PLEIQ,BAT,0,200"})
    ok = SendSentence(s) == 0 && ok;
  return ok ? 1 : 0;
}

int G2Leica::RequestCorrectionInfo() {
  // Both results are taken before they are combined; a direct && between the calls would skip the
  // MSG query when RTP fails.
  const bool a = SendSentence("$PLEIQ,RTP,0,200,0") == 0;
  const bool b = SendSentence("$PLEIQ,MSG,0,200,0") == 0;
  return a && b ? 1 : 0;
}

int G2Leica::RequestSatelliteInfo() {
  return SendSentence(m_IsSr500 ? "$PLEIQ,SVP,0,200" : "$PLEIQ,SVP,0,200,0") == 0 ? 1 : 0;
}

int G2Leica::StartOutput() {
  std::string rtd = "$PLEIQ,RTD,0,200", tpv = "$PLEIQ,TPV,0,200,0";
  // Queued polls do not pass through SendSentence, so their checksums are added here. The six
  // other slots stay empty with length 0.
  G2Internet::AppendNmeaChecksum(rtd);
  G2Internet::AppendNmeaChecksum(tpv);
  const char* polls[kQueueSlots] = {rtd.c_str(), tpv.c_str(), "", "", "", "", "", ""};
  int lengths[kQueueSlots] = {static_cast<int>(rtd.size()), static_cast<int>(tpv.size())};
  QueueCommand(polls, lengths, -1);
  return 1;
}

int G2Leica::StopOutput() {
  const char* empty[kQueueSlots] = {"", "", "", "", "", "", "", ""};
  const int lengths[kQueueSlots] = {};
  // The queue is emptied before STP goes out, so that no further poll is queued behind the stop.
  QueueCommand(empty, lengths, -1);
  return SendSentence("$PLEIS,STP,0,0") == 0 ? 1 : 0;
}

int G2Leica::SetGlonass(int on) {
  const int r = SendSentence(on == 1 ? "$PLEIS,CFG,64,1" : "$PLEIS,CFG,64,0");
  m_GlonassOn = on;
  return r == 0 ? 1 : 0;
}

// Leaves the output stopped; StartOutput has to be called before positions are polled again. The
// port is released only when an earlier link set-up has chosen one, and refusals do not change the
// result.
int G2Leica::ClearRtkMode() {
  StopOutput();
  SendSentence("$PLEIS,RTK,2");
  SendSentence("$PLEIS,POE,RTK,0,0");
  if (!m_LinkPort.empty()) SendSentence(CommandText("$PLEIS,NET,100,%s,0,0", m_LinkPort.c_str()), 20);
  return 1;
}

int G2Leica::PowerOff() { return SendSentence("$PLEIS,PWR,0") == 0 ? 1 : 0; }

int G2Leica::RequestMemoryInfo() {
  SendSentence("$PLEIQ,MEM,0,200");
  SendSentence("$PLEIQ,MST,0,200");
  return 1;
}

int G2Leica::RequestFileList() {
  // Both values must be set before the first query. The parser restarts its list while the count
  // is 0, and it sets m_MoreFiles to 0 at the last page, which ends the loop below.
  m_MoreFiles = 1;
  m_FileCount = 0;
  int page = 0, result = 1;
  while (m_MoreFiles.load() == 1) {
    // The page field is 0 for the first query and 1 for each one after it, so it asks for the
    // start or for the continuation and is not a page number. A failed query ends the listing with
    // result 0.
    if (SendSentence(CommandText("$PLEIQ,DIR,0,200,1,54,%d,DBX\\|.m00", page)) != 0) {
      m_MoreFiles = 0;
      result = 0;
    } else {
      page = 1;
    }
  }
  return result;
}

int G2Leica::QueryLogFile(char* buffer, int size) { return gril::QueryLogFromFileList(*this, buffer, size); }

int G2Leica::StartLogging(const char* file, int rateMs) {
  if (!gnss::IsSafeFileName(file, ",*$|\"")) {
    m_LastError = L"The file name holds a separator, a quote, a path or a control character.";
    return 0;
  }
  // The interval code goes into the sentence twice: 1000 ms gives "$PLEIS,LOG,4,4,...".
  const char* code = Code(rateMs, {{50, "150"},
                                   {100, "1"},
                                   {200, "2"},
                                   {500, "3"},
                                   {1000, "4"},
                                   {2000, "5"},
                                   {5000, "8"},
                                   {10000, "10"},
                                   {15000, "12"},
                                   {30000, "14"},
                                   {60000, "15"}});
  const double antenna = m_Config ? m_Config->GetAntennaHeight(1) : 0.0;
  return SendSentence(CommandText("$PLEIS,LOG,%s,%s,10,1,0,%s,,%.3f,0", code, code, file, antenna)) == 0 ? 1 : 0;
}

int G2Leica::StopLogging() { return SendSentence("$PLEIS,LOG,0,0,0,1,0,,,0,0") == 0 ? 1 : 0; }

int G2Leica::AnnotateLog(int kind, const char* text1, const char*) {
  // Having nothing to annotate is a success: without active raw logging, or for a kind other than
  // 1, no sentence is sent. The second text is not used.
  if (!m_Profile || m_Profile->RawLoggingActive != 1 || kind != 1) return 1;
  const std::string text = gnss::AnnotationText(text1, ",*$\"");
  return SendSentence(CommandText("$PLEIS,POQ,1,%s,0,0", text.c_str())) == 0 ? 1 : 0;
}

int G2Leica::DeleteFile(const char* file) {
  // A lone "*" deletes by a wildcard pattern and must be tested before the name check, as it is no
  // file name.
  if (file && std::strcmp(file, "*") == 0) return SendSentence("$PLEIS,DEL,1,200,0,DBX\\|.|") == 0 ? 1 : 0;
  if (!gnss::IsSafeFileName(file, ",*$|\"")) {
    m_LastError = L"The file name holds a separator, a quote, a path or a control character.";
    return 0;
  }
  return SendSentence(CommandText("$PLEIS,DEL,1,200,0,DBX\\%s.|", file)) == 0 ? 1 : 0;
}

int G2Leica::RequestSourcetable(int details) {
  // The polls stay off during the whole download and are started again below on success and
  // failure alike.
  StopOutput();
  int result = SendSentence("$PLEIQ,NET,0,200,103", 20) == 0 ? 1 : 0;
  G2Data copy;
  // The 103 reply has filled the table by now. The loop walks a copy, because the parser updates
  // the working record while the detail replies come in.
  if (result == 1 && details == 1 && GetLatestData(copy)) {
    for (m_SourcetableIndex = 0; m_SourcetableIndex < copy.Sourcetable.GetCount() && result == 1;
         ++m_SourcetableIndex) {
      // With the default pause this waits 3 seconds before entries 10, 20, 30 and so on, but not
      // before the first.
      if (m_SourcetableIndex > 0 && m_SourcetableIndex % 10 == 0) PortPause(m_sourcetablePauseMs);
      const std::string name = Ansi(copy.Sourcetable.GetAt(m_SourcetableIndex)->Mountpoint);
      // The list holds only names that passed the mount-point check.
      if (!IsValidMountpoint(name.c_str())) continue;
      if (SendSentence(CommandText("$PLEIQ,NET,0,200,104,%s", name.c_str()), 20) != 0) result = 0;
    }
  }
  StartOutput();
  return result;
}

int G2Leica::ConnectMountpoint(const char* mountpoint, int, int) {
  // An empty name means disconnect: only the CTL sentence that switches the connection off is
  // sent.
  if (!mountpoint || !*mountpoint) return SendSentence("$PLEIS,CTL,128,0") == 0 ? 1 : 0;
  if (!IsValidMountpoint(mountpoint)) {
    m_LastError = L"The mount point is not a valid name.";
    return 0;
  }
  const std::string user = m_Profile ? Ansi(m_Profile->NTRIPUsername) : "";
  const std::string password = m_Profile ? Ansi(m_Profile->NTRIPPassword) : "";
  if (!gnss::CheckCommandField(*this, "NTRIPUsername", user, kSeparators, true) ||
      !gnss::CheckCommandField(*this, "NTRIPPassword", password, kSeparators, true))
    return 0;
  // The order matters: the connection is switched off, then the caster login and the RTK settings
  // are written, then it is switched on. The format, station and message codes are those StartLink
  // stored. Note that the password comes before the user name in NET,102.
  const std::string sentences[] = {
      "$PLEIS,CTL,128,0", CommandText("$PLEIS,NET,102,5,2,0,%s,%s,%s", mountpoint, password.c_str(), user.c_str()),
      CommandText("$PLEIS,RTK,11,%s,5,%s,,0,%s,%s,1,1,0,0", m_RtkFormat.c_str(), m_StationId.c_str(),
                  m_FormatFlag.c_str(), m_MessageCode.c_str()),
      "$PLEIS,CTL,128,1"};
  for (const auto& s : sentences)
    if (SendSentence(s) != 0) return 0;
  return 1;
}

// The radio and dial-up DCT sentence: sent again while refused, five sends at most.
int G2Leica::SendDct(const std::string& sentence) {
  // Only a refusal (1) is repeated. No reply (2) ends the loop at once, so a silent receiver costs
  // one timeout and not five.
  int r = SendSentence(sentence, 10, 1, 0);
  for (int i = 0; i < 4 && r == 1; ++i) r = SendSentence(sentence, 10, 1, 0);
  return r;
}

// The profile texts of the chosen link that go into sentences; false (m_LastError set) when one
// holds a separator or a control character. Account fields are registered with the trace mask.
bool G2Leica::CheckLinkTexts() {
  // The profile is used without a null test, so the caller has to check it first, as StartLink
  // does.
  const structProfileG2& p = *m_Profile;
  // Only the mobile link puts profile texts into its sentences; the radio link uses fixed device
  // names and numbers.
  if (p.CorrectionMode != 8) return true;
  struct Field {
    const char* name;
    const CString& value;
    bool secret;
  };
  const Field dial[] = {{"MobileDialNumber", p.MobileDialNumber, false}};
  const Field network[] = {{"GSMUsername", p.GSMUsername, true},
                           {"GSMPassword", p.GSMPassword, true},
                           {"GSMAPN", p.GSMAPN, false},
                           {"NetworkIPAddress", p.NetworkIPAddress, false},
                           {"NetworkUsername", p.NetworkUsername, true},
                           {"NetworkPassword", p.NetworkPassword, true}};
  const Field caster[] = {{"GSMUsername", p.GSMUsername, true},
                          {"GSMPassword", p.GSMPassword, true},
                          {"GSMAPN", p.GSMAPN, false},
                          {"NTRIPIPAddress", p.NTRIPIPAddress, false},
                          {"NTRIPUsername", p.NTRIPUsername, true},
                          {"NTRIPPassword", p.NTRIPPassword, true}};
  // Stops at the first text that fails, so the fields after it are neither checked nor registered;
  // StartLink then sends nothing.
  auto check = [&](const Field* f, size_t n) {
    for (size_t i = 0; i < n; ++i)
      if (!gnss::CheckCommandField(*this, f[i].name, Ansi(f[i].value), kSeparators, f[i].secret)) return false;
    return true;
  };
  if (p.MobileMode == 2) return check(dial, 1);
  if (p.MobileMode == 4) return check(network, 6);
  if (p.MobileMode == 8) return check(caster, 6);
  return true;
}

int G2Leica::StartLink(int kind, void*, double latitude, double longitude, double height, int stationId) {
  if (!m_Profile) return 0;
  const structProfileG2& p = *m_Profile;
  if (!CheckLinkTexts()) return 0;
  const bool rover = kind == 1;
  int counter = 0;
  // A sentence whose answer counts: refused or unanswered makes the set-up fail.
  auto counted = [&](int r) { counter += r != 0 ? 1 : 0; };
  SetPortWatch(0, 5);
  StopOutput();
  bool baseStep = false;
  // Correction mode 1 skips the whole link configuration: only the output is stopped and started
  // again.
  if (p.CorrectionMode != 1) {
    static const char* const kPorts[] = {"1", "2", "3", "4", "13", "9", "10", "11"};
    // The index is the profile's and the text is the receiver's: CorrectionPort 4 gives "13". An
    // index outside 0 to 7 keeps the port of the last set-up.
    if (p.CorrectionPort >= 0 && p.CorrectionPort <= 7) m_LinkPort = kPorts[p.CorrectionPort];
    const std::string rtkPort = m_IsGps900 ? "0" : m_LinkPort;
    const char* networkType = Code(p.NetworkType, {{0, "0"}, {1, "4"}, {2, "5"}, {3, "6"}, {4, "1"}, {5, "2"}});
    // The format codes and the base's message list.
    std::string messages;
    // The codes go into members because ConnectMountpoint builds its own RTK sentence from them
    // later. The message list is needed only here, for the base position.
    auto formats = [&](const char* rtk, const char* list, const char* flag, const char* code) {
      m_RtkFormat = rtk, messages = list, m_FormatFlag = flag, m_MessageCode = code;
    };
    switch (p.CorrectionMsg) {
      case 1:
        // A rover takes format "7" whichever RTCM variant the profile names; the variant matters
        // only for a base.
        if (rover || p.CorrectionMsgRTCM == 1) formats("7", "0,12,0,4,0", "6", "3");
        else if (p.CorrectionMsgRTCM == 2) formats("3", "12,4,14,10", "6", "3");
        else if (p.CorrectionMsgRTCM == 4) formats("10", "0,12,0,4,0,4,14,10", "6", "3");
        else formats("", "", "", "0");
        break;
      case 2: formats("13", "4,12,14,0", "6", "4"); break;
      case 4:
        if (rover) formats("12", "0,4", "0", "0");
        else formats("9", "0,12,15,4", "0", "0");
        break;
      case 8: formats("12", "0,4", "0", "0"); break;
      case 16: formats("0", "0,0,0,12,15,4,0", "0", "0"); break;
      default: formats("", "", "", "0"); break;
    }
    const char* protocol = Code(p.GSMProtocol, {{0, "0"}, {1, "1"}, {2, "2"}});
    const char* rate =
        Code(p.GSMDataRate, {{0, "0"}, {5, "1"}, {6, "2"}, {7, "3"}, {8, "5"}, {9, "7"}, {10, "8"}, {11, "9"}});
    const char* element = Code(p.GSMElement, {{0, "0"}, {1, "1"}});
    const std::string networkUser = Ansi(p.NetworkUsername), networkPassword = Ansi(p.NetworkPassword);
    // The login field is "0" when neither name nor password is set, else "1" followed by both, so
    // its number of fields differs.
    const std::string login = networkUser.empty() && networkPassword.empty()
                                  ? "0"
                                  : CommandText("1,%s,%s", networkUser.c_str(), networkPassword.c_str());
    if (rover) {
      // The rover's reference number belongs to the chosen tolerance set, and -1 stands for any
      // station. A base uses the number passed by the caller.
      const int id = p.ToleranceReferenceID[p.Tolerance >= 0 && p.Tolerance < 3 ? p.Tolerance : 0];
      m_StationId = id == -1 ? (m_IsSr500 ? "65534" : "65535") : CommandText("%d", id);
    } else {
      m_StationId = CommandText("%d", stationId);
    }
    const double antenna = m_Config ? m_Config->GetAntennaHeight(1) : 0.0;
    // The height sent includes the antenna height, because SetAntennaHeight told the receiver that
    // it is zero: 100.0 with a 2.0 antenna is sent as "102.000". The message list of the format
    // closes the text.
    const std::string basePosition =
        CommandText("%s,%s,%.3lf,3,%s", FormatBaseCoordinate(latitude).c_str(), FormatBaseCoordinate(longitude).c_str(),
                    height + antenna, messages.c_str());
    const char* lp = m_LinkPort.c_str();
    const char* id = m_StationId.c_str();
    G2Host& host = Host();
    if (p.CorrectionMode == 4) {
      host.UpdateWaitDialog(host.LoadText(15159));
      const char* device = RadioName(p.RadioModel, m_IsSr500 != 0);
      // The port is released first, then given its device, then the RTK mode is set; DCT comes
      // last since it addresses the device that DPM attached.
      counted(SendSentence(CommandText("$PLEIS,NET,100,%s,0,0", lp)));
      counted(SendSentence(CommandText("$PLEIS,DPM,101,%s,%s", device, lp)));
      if (rover)
        counted(SendSentence(CommandText("$PLEIS,RTK,1,%s,%s,%s,%s,0,0,%s,1", m_RtkFormat.c_str(), rtkPort.c_str(), id,
                                         id, m_MessageCode.c_str())));
      else
        counted(SendSentence(CommandText("$PLEIS,RTK,0,%s,%s,%s,%s,0,0,%s,%s", m_RtkFormat.c_str(), rtkPort.c_str(), id,
                                         id, m_MessageCode.c_str(), basePosition.c_str())));
      counted(SendDct(CommandText("$PLEIS,DCT,%s,%s,1,%d", lp, device, p.RadioChannel)));
      baseStep = true;
    } else if (p.CorrectionMode == 8) {
      host.UpdateWaitDialog(host.LoadText(15160));
      const char *device = "", *deviceCode = "";
      ModemDevice(p.MobileModelSubType, &device, &deviceCode);
      const std::string gsmUser = Ansi(p.GSMUsername), gsmPassword = Ansi(p.GSMPassword), apn = Ansi(p.GSMAPN);
      if (p.MobileMode == 2) {
        counted(SendSentence(CommandText("$PLEIS,NET,100,%s,0,0", lp)));
        counted(SendSentence(CommandText("$PLEIS,DPM,101,%s,%s", device, lp)));
        if (rover) {
          counted(SendSentence(
              CommandText("$PLEIS,RTK,1,%s,%s,%s,,0,0,%s,1", m_RtkFormat.c_str(), lp, id, m_MessageCode.c_str())));
          // Only a rover dials out. The base of a dial-up link gets no DCT sentence and goes on to
          // the POB step instead.
          counted(SendDct(CommandText("$PLEIS,DCT,%s,%s,%s,%s,%s,0,%s,%s,1", lp, device, deviceCode,
                                      Ansi(p.MobileDialNumber).c_str(), protocol, rate, element)));
        } else {
          counted(SendSentence(CommandText("$PLEIS,RTK,0,%s,%s,%s,,0,0,%s,%s", m_RtkFormat.c_str(), lp, id,
                                           m_MessageCode.c_str(), basePosition.c_str())));
          baseStep = true;
        }
      } else if ((p.MobileMode == 4 || p.MobileMode == 8) && !rover) {
        // The receiver's internet link serves rovers only.
        counter = 1;
      } else if (p.MobileMode == 4 || p.MobileMode == 8) {
        counted(SendSentence(CommandText("$PLEIS,DPM,112,%s,%s", device, lp)));
        counted(SendSentence(CommandText("$PLEIS,NET,100,%s,1,0,%s,%s", lp, gsmUser.c_str(), gsmPassword.c_str())));
        // Sent without counting: a refusal of the access point sentence does not fail the set-up.
        SendSentence(CommandText("$PLEIS,NET,101,%s,1,0,,,%s,0,0", device, apn.c_str()));
        if (p.MobileMode == 4) {
          counted(SendSentence("$PLEIS,NET,102,5,0,0"));
          counted(
              SendSentence(CommandText("$PLEIS,PRT,5,2,0,%s,%d,0", Ansi(p.NetworkIPAddress).c_str(), p.NetworkPort)));
          counted(SendSentence(CommandText("$PLEIS,RTK,11,%s,5,%s,,0,%s,%s,1,%s,%s,0", m_RtkFormat.c_str(), id,
                                           m_FormatFlag.c_str(), m_MessageCode.c_str(), networkType, login.c_str())));
          counted(SendSentence("$PLEIS,CTL,128,1"));
        } else {
          // "temp" fills the mount point field until ConnectMountpoint sends the sentence again
          // with the chosen name.
          counted(SendSentence(CommandText("$PLEIS,NET,102,5,2,0,temp,%s,%s", Ansi(p.NTRIPPassword).c_str(),
                                           Ansi(p.NTRIPUsername).c_str())));
          counted(SendSentence(CommandText("$PLEIS,PRT,5,2,0,%s,%d,0", Ansi(p.NTRIPIPAddress).c_str(), p.NTRIPPort)));
        }
        // The receiver's own internet connection: its status text names it once it is up.
        SendSentence("$PLEIQ,MSG,0,200,0", -1, 30, 1000, L"connected to the internet");
      } else {
        baseStep = true;
      }
    } else {
      baseStep = true;
    }
  }
  // baseStep can also be set for a rover, so the kind is tested as well before POB is sent.
  if (baseStep && kind == 2) counted(SendSentence("$PLEIS,POB"));
  StartOutput();
  SetPortWatch(1, 5);
  // The link counts as active even when a sentence was refused; only the return value tells of
  // that.
  m_LinkActive = 1;
  return counter == 0 ? 1 : 0;
}

int G2Leica::StopLink() {
  // This sentence alone decides the result; the release of the port below does not affect it.
  const int r = SendSentence("$PLEIS,RTK,2");
  SetDynamics(1, 1);
  if (!m_LinkPort.empty()) SendSentence(CommandText("$PLEIS,NET,100,%s,0,0", m_LinkPort.c_str()), 20);
  m_LinkActive = 0;
  return r == 0 ? 1 : 0;
}

int G2Leica::SetRover(int) {
  SendSentence("$PLEIS,RTK,2");
  SendSentence("$PLEIS,POE,RTK,0,0");
  return 1;
}

void RegisterG2Leica() {
  G2::RegisterDriver("G2Leica", [](CGPSConfig* config, CGPSSerial* port) -> G2Base* {
    const G2::DriverRow* row = config ? G2::FindDriverRow(static_cast<int>(config->Model().Code)) : nullptr;
    // Bit 0 of the flags selects the SR500 variant and bit 1 the GPS900: flags 2 gives isSr500 0
    // and isGps900 1. Without a configuration or a table row both are 0.
    const int flags = row ? row->flags : 0;
    return new G2Leica(config, port, (flags & 1) ? 1 : 0, (flags & 2) ? 1 : 0);
  });
}
