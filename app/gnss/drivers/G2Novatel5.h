#pragma once
// The driver of receivers built on a NovAtel OEM4 or OEMV board: abbreviated ASCII commands
// ended by CR LF, acknowledged with "<OK" or "<ERROR", answered with ASCII or binary logs.
// Variants by receiver code: the plain board, the modem board (an internal cellular modem
// behind a board port, driven with modem packets through "sendhex" and read from the
// pass-through logs), and the A20 and S8 host units in front of the board.
//
// Every message is checked before it is read: binary logs are taken only whole and with their
// CRC-32 right, ASCII logs ("#...*xxxxxxxx") only with their CRC-32 right, NMEA sentences with
// their "*hh"; anything else is dropped, counted in m_ChecksumFailures and answers nothing.
//
// Threads: the operations run on the calling thread (the user-interface thread or the task
// thread); ParseData and everything it keeps (the used-satellite list, the pass-through text,
// the sourcetable line, the last GGA, the fixed position, the current log file) belong to the
// monitor thread. The flags the parser reads (sourcetable, S8, GLONASS GSA) and the correction
// port name are atomics or are written before the command whose replies they govern is sent.

#include <atomic>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/gnss/G2Base.h"
#include "app/gnss/drivers/SatelliteQuery.h"

class ModemPacket;

class G2Novatel5 : public G2Base {
 public:
  enum Variant { kPlain, kModemBoard, kA20, kS8 };

  G2Novatel5(CGPSConfig* config, CGPSSerial* port);
  ~G2Novatel5() override;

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
  int SetStaticInit(int value) override;
  int SetGlonass(int on) override;
  int SupportsGlonass() override { return m_GlonassCapable.load(); }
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
  int RequestSourcetable(int answer) override;
  int ConnectMountpoint(const char* mountpoint, int format, int sendNmea) override;
  int HasLinkPage() override { return 1; }
  int StartLink(int kind, void* link, double latitude, double longitude, double height, int stationId) override;
  int StopLink() override;
  int SetRover(int format) override;
  int SetBase(double latitude, double longitude, double height, int stationId) override;
  int RequestBasePosition() override;
  int GetCapabilities() override;
  int ParseData(const char* bytes, int length) override;

  // Outputs may be null.
  int RequestBasePosition(double* latitude, double* longitude, double* height);
  int SetElevationMask(int degrees);
  // One command line (CR LF appended): 0 answered, 1 refused, 2 no answer.
  int SendText(const char* text, int timeout = -1, int tries = 1, int delayMs = 1000);
  // The calendar time of a "#DIRENTA" date yyyymmdd and time hhmmss (left-padded with 0).
  static int64_t ParseFileTime(const CString& date, const CString& time);
  // A file name that may go into a command in double quotes: no quote, control character,
  // path or field separator.
  static bool IsSafeFileName(const char* name);
  Variant GetVariant() const;
  int OutputHoldCount() const { return m_OutputHold; }
  std::string CorrectionPortName() const;

  // The waits of the link set-up (tests shorten them).
  DWORD m_auxSettleMs = 2000;
  DWORD m_signalWaitMs = 1000;
  // The S8 unit's modem: the wait after routing it to the controller, and after its reset.
  DWORD m_s8RouteWaitMs = 3000, m_s8ResetWaitMs = 15000;

 private:
  int SendPacket(const ModemPacket& packet, int timeout, int tries);
  // One '^' device packet of the A20 unit (payload bytes as ints); true when accepted.
  bool Packet(int code, std::initializer_list<int> payload = {});
  bool Packet(int code, const std::vector<int>& payload);
  // The modem board's modem link: pass-through log, bearer and connect packets.
  bool StartModemLink();
  // Texts that go into modem packets: refused with a message when one holds a control
  // character; otherwise each is registered, plain and in hexadecimal, with the trace mask.
  bool CheckPacketTexts(std::initializer_list<const CString*> texts);
  // Changes of the working record asked for by the calling thread; the monitor applies them
  // (and publishes) before its next message.
  void ApplyEdits();
  enum { kEditResetHardware = 1, kEditLinkConnected = 2, kEditLinkCleared = 4, kEditSourcetable = 8 };
  // The A20 unit's link, sourcetable and mount point through its device packets.
  bool StartLinkA20(int kind);
  // The S8 unit: its routing ('$' code 59) and the "SOUTH," modem with the caster's account.
  bool StartLinkS8();
  // A "SOUTH," field: refused with a message when it holds a comma, ':' or a control character.
  bool CheckSouthField(const char* name, const std::string& value);
  // The S8 unit's modem as the caster's client: its sourcetable, and a mount point's stream.
  int RequestSourcetableS8();
  int ConnectMountpointS8(const char* mountpoint, int sendNmea);
  std::atomic<int> m_S8SourcetableFlag{0}, m_S8StreamFlag{0};  // set by the caller, read by the parser
  int RequestSourcetableA20();
  int ConnectMountpointA20(const char* mountpoint, int format, int sendNmea);
  // A text with its length byte; refused with a message beyond 255 bytes. A secret is
  // registered with the trace mask first.
  bool AppendText(std::vector<int>& payload, const CString& text, bool secret);
  // The controller's own fetch of the caster's table, handed to the monitor for the record.
  bool FetchSourcetable();
  std::unique_ptr<G2DataNTRIPSourcetable> m_fetchedTable;  // under m_fixedLock
  std::atomic<int> m_edits{0};
  int ParseBinary(const unsigned char* bytes, int length);
  int ParseText(const char* bytes, int length);
  int ParsePassThrough(const CString& line, const CString& pending);
  void StoreSolution(int statusOk, int solution, double lat, double lon, double height, float sn, float se, float sh,
                     double age, int used);
  void SetPortName(int correctionPort);

  int m_OutputHold = 0;
  char m_PortName[8] = {};  // written before the commands that name it
  std::string m_LastGga;    // monitor thread, read by the S8 mount-point step after its reply
  CString m_PassThrough;
  std::atomic<int> m_SourcetableFlag{0};
  CString m_SourcetableLine;
  CString m_CurrentLogFile;
  std::atomic<int> m_GlonassCapable{0};
  SatelliteQuery m_Satellites;
  double m_Fixed[3] = {};
  std::mutex m_fixedLock;  // the fixed position: written by the monitor, read by the caller
};
