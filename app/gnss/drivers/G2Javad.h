#pragma once
// The driver of Javad receivers, commanded in the GRIL language. Every command line carries a
// reply tag: "%ack%" on settings and message switching, "%req%" on queries, "%req-ready%",
// "%req-off%", "%req-connect%", "%req-connected%" on state queries (accepted only when the
// reported state equals the tag's, so several tries poll until it is reached). Positions come
// from the receiver's "NAVPOS" records, satellites from NMEA GSA/GSV sentences asked for once.
//
// Every message is checked first: GRIL records with their "@hh" and NMEA sentences with their
// "*hh"; a failed one is dropped, counted in m_ChecksumFailures and answers nothing. Binary
// records (each epoch opens with "~~" and three hex digits of length) are not read: while they
// come, the receiver status says so.
//
// Threads: the operations run on the calling thread; ParseData and the parser state
// (PendingReply, the used-satellite list) belong to the monitor thread. The base position is
// written by the monitor and read by the caller after its query was answered (m_stateLock).

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "app/gnss/G2Base.h"
#include "app/gnss/drivers/SatelliteQuery.h"

class G2Javad : public G2Base {
 public:
  G2Javad(CGPSConfig* config, CGPSSerial* port);
  ~G2Javad() override;

  int CheckReceiver() override;
  int InitReceiver() override;
  int SetAntennaHeight() override;
  int ApplyProfile() override;
  int RequestHardwareInfo() override;
  int RequestCorrectionInfo() override;
  int RequestSatelliteInfo() override;
  int StartOutput() override;
  int StopOutput() override;
  int SetDynamics(int kinematic, int apply) override;
  int SetGlonass(int on) override;
  int SupportsGlonass() override { return m_GlonassOption.load(); }
  int ResetReceiver() override;
  int ClearRtkMode() override;
  int PowerOff() override;
  int RequestMemoryInfo() override;
  int RequestFileList() override;
  int QueryLogFile(char* buffer, int size) override;
  int StartLogging(const char* file, int rateMs) override;
  int StopLogging() override;
  int AnnotateLog(int kind, const char* text1, const char* text2) override;
  int DeleteFile(const char* file) override;
  int ResetRtk(int value) override;
  int CanResetRtk() override { return 1; }
  int HasLinkPage() override { return 1; }
  int StartLink(int kind, void* link, double latitude, double longitude, double height, int stationId) override;
  int StopLink() override;
  int ConnectMountpoint(const char* mountpoint, int format, int sendNmea) override;
  int RequestSourcetable(int answer) override;
  int SetRover(int format) override;
  int SetBase(double latitude, double longitude, double height, int stationId) override;
  int RequestBasePosition() override { return RequestBasePosition(nullptr, nullptr, nullptr); }
  int GetCapabilities() override;
  int ParseData(const char* bytes, int length) override;

  int RequestBasePosition(double* latitude, double* longitude, double* height);
  int SetElevationMask(int degrees);
  int SetPortPassThrough(int on, const char* portLetter);
  int SetInternalUhfModem(int on);
  // One GRIL command (LF CR appended): 0 accepted, 1 refused, 2 no reply.
  int Send(const std::string& text, int wait = -1, int tries = 1);
  // The UHF power in milliwatts as the dBm the modem takes.
  static int PowerToDbm(int milliwatts);
  // An angle as the GRIL reference commands take it: "N51d07m00.00000s".
  static std::string GrilAngleText(double degrees, char positive, char negative);
  std::string LinkPortPath() const { return m_LinkPortPath; }
  // One reply of the internal UHF modem (path and value) into the record; false when the path is
  // none of the modem's settings or the value does not read.
  static bool ReadUhfReply(const CString& path, const CString& value, G2RadioInfo& record);

 protected:
  // The shared command sets of the GRIL drivers (the Topcon driver calls these bodies).
  // The fixed base settings and the reference position of both GRIL receivers; joining and
  // leaving the pass-through between a receiver port and the controller's terminal.
  void SendBaseSettings();
  // The link port's rate, bits, stops, parity and flow (path "dev/ser/b"); true when all were taken.
  bool SendPortSettings(const char* path);
  // The controller's own internet link (TCP server or NTRIP caster test) on its data port.
  bool StartInternetLink();
  static std::string Ansi(const CString& text);
  bool SendReferencePosition(double latitude, double longitude, double height);
  int JoinPort(const char* letter);
  void LeavePort(const char* letter);
  int ParseGrilLine(CString line);
  int ParseNavPos(CString line);
  int ParseReplies(CString line, int result);

  // The Topcon dialect of the replies (set by the Topcon driver): a reply's status from the tag
  // after its header, data-link records published without answering, its own error, state and
  // sourcetable replies, and the AT modem and internal radio dialogues.
  bool m_topcon = false;
  std::atomic<int> m_OutputsOn{0};
  std::atomic<int> m_LastSolutionType{2};
  int m_RadioSwitchState = 0;
  int m_LastCsq = -1;  // per driver, the last "+CSQ:" signal value
  char m_TerminalPort[2] = {};
  void ParseTopconReplies(const CString& line, const CString& pending, int& result);

  // The link record being filled while the internal UHF modem is read (task thread sets it,
  // the parser only reads it).
  std::atomic<G2RadioInfo*> m_RadioQuery{nullptr};
  bool ReadInternalUhf(G2RadioInfo* record);
  // The channel number the radio knows its current entry by (the number its label starts with);
  // -1 when no entry is current.
  static int EntryChannelNumber(const G2RadioInfo& record);
  void ProgramInternalUhf(const G2RadioInfo& record);
  // The receiver's GSM/GPRS modem and its TCP or NTRIP client; ok carries the port's failures.
  bool StartGsmLink(bool ok);

  CString m_PendingReply;
  // Messages since the last binary record (monitor thread); the status note on them goes after
  // kBinaryQuietMessages without one.
  static constexpr int kBinaryQuietMessages = 50;
  int m_sinceBinary = -1;
  char m_LinkPortPath[51] = {};
  char m_CorrectionInputPath[51] = {};
  std::atomic<int> m_GlonassOption{0};
  SatelliteQuery m_Satellites;
  std::mutex m_stateLock;  // the base-mode answer and the base position
  int m_BaseModeOn = 0;
  double m_BaseLatitude = 0.0, m_BaseLongitude = 0.0, m_BaseHeight = 0.0;
};
