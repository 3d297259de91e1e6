#pragma once
// The driver of receivers that speak the bracket protocol: every command is one line that opens
// with a bracketed keyword and ends with CR LF; the receiver answers with bracketed text lines
// ("[OK]", "[??]", "[VERSION]...") and streams binary blocks whose keyword ends in 'B', each
// closed by '*' and a CRC-16 (XMODEM) in four hexadecimal digits. StarFire L-band, the RTG quick
// start, base mode, the receiver's radio and the controller's internet link are set up here;
// corrections from the controller's link reach the receiver packed into "[PACKB]" blocks.
//
// Replies answer only the command they belong to: the status blocks (channel, RTK, licence,
// StarFire satellites and status) acknowledge a pending command only when it asked for that
// block, so the RTK status that streams every second never releases another command. Binary
// blocks whose CRC fails, and blocks whose counts run past their length, change nothing.
//
// Threads: the operations run on the calling thread; SendCorrections runs on the correction
// client's stream thread and takes the send mutex per block (inside SendCommand), never across
// blocks. ParseData and the working record are the monitor thread's; changes the senders make to
// the record are posted (RecordEdits) and applied before the next message.

#include <atomic>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/gnss/G2Base.h"
#include "app/gnss/drivers/RecordEdits.h"

class G2Navcom : public G2Base {
 public:
  G2Navcom(CGPSConfig* config, CGPSSerial* port);
  ~G2Navcom() override;

  int CheckReceiver() override;
  int InitReceiver() override;
  int SetBaudRate(int baud) override;
  int SetAntennaHeight() override;
  int ApplyProfile() override;
  int RequestHardwareInfo() override;
  int RequestCorrectionInfo() override;
  int RequestSatelliteInfo() override;
  int StartOutput() override;
  int StopOutput() override;
  int SetDynamics(int kinematic, int apply) override;
  int SetGlonass(int on) override;
  int SupportsGlonass() override { return m_GlonassCapable.load(); }
  int ResetReceiver() override;
  int ClearRtkMode() override { return 1; }
  int PowerOff() override;
  int RequestMemoryInfo() override;
  int RequestFileList() override;
  int QueryLogFile(char* buffer, int size) override;
  int StartLogging(const char* file, int rateMs) override;
  int StopLogging() override;
  int DeleteFile(const char* file) override;
  int QuickStart(const G2DataPosition* position, int kind) override;
  int ResetRtk(int value) override;
  int CanResetRtk() override { return 1; }
  int RequestSourcetable(int answer) override;
  int ConnectMountpoint(const char* mountpoint, int format, int sendNmea) override;
  int HasLinkPage() override { return 1; }
  int StartLink(int kind, void* link, double latitude, double longitude, double height, int stationId) override;
  int StopLink() override;
  // The service start of the connect (kind 1); kinds 3 and 4 take the L-band page's record.
  int StartLBand() override { return StartLBand(1, nullptr); }
  int StartLBand(int kind, G2RadioInfo* record) override;
  int StopLBand() override;
  int SetRover(int format) override;
  int SetBase(double latitude, double longitude, double height, int stationId) override;
  int GetCapabilities() override { return 119; }
  int SendCorrections(const char* bytes, int length) override;
  int ParseData(const char* bytes, int length) override;

  int SetElevationMask(int degrees);
  int SetRtkParameters();
  int ApplyStarFireSatellite();
  // One command line (CR LF added): 0 accepted, 1 refused, 2 no reply.
  int Send(const std::string& text, int timeout = -1);
  // Each line in turn: the sum of their results (0 when all were accepted).
  int SendAll(std::initializer_list<const char*> commands);

  // The "[PACKB]" block around up to 512 correction bytes.
  static std::string PackBlock(const unsigned char* bytes, int n);
  static uint16_t Crc16(const unsigned char* bytes, size_t n);
  // The fields of a reply line: a bracketed group is a field of its own.
  static std::vector<std::string> SplitFields(const std::string& line);

  CString m_CorrectionPortText;
  std::atomic<int> m_GlonassCapable{0};
  std::atomic<G2RadioInfo*> m_LinkRecord{nullptr};
  // Pauses of the ping retry, the file listing and logging (tests shorten them).
  DWORD m_pingPauseMs = 1500;
  DWORD m_listPauseMs[3] = {200, 3000, 500};
  DWORD m_logPauseMs[2] = {1000, 5000};
  DWORD m_satListPauseMs = 2000;

 private:
  int ParseBlock(const unsigned char* b, int length, int h);
  int ParseText(const std::string& r);
  int ParsePvt(const unsigned char* p, int n, int week, uint32_t towMs);
  int ParseChannels(const unsigned char* p, int n);
  int ParseEcho(const unsigned char* p, int n);
  // The status blocks answer the pending command only when it asked for them.
  int AnswerIfAsked(const char* name);
  std::string PendingText();
  int CurrentSet() const;
  gnss::RecordEdits m_edits;
};
