#pragma once
// The driver of receivers that speak the Septentrio-style ASCII command language ("set", "get",
// "exe", "lst" commands, each answered by a "$R" echo, its reply lines and the port prompt) and
// output SBF blocks and NMEA sentences. The controller is on the receiver's COM3; COM1 leads to
// the receiver's power controller, COM2 is the correction port (radio or internal modem), DSK1
// its disk. Positions are polled: the base's queue asks for the PVT blocks twice a second and
// the end-of-PVT block publishes them.
//
// SBF blocks are read only when their CRC and length hold and every count inside fits the
// block; a failed one is dropped and counted. Profile texts that reach a command are checked
// for the characters that would shift its fields, and the modem's account fields are registered
// with the port's trace mask before they are sent (the receiver echoes commands in "$R" lines).
//
// Threads: the operations run on the calling thread (the task thread for the link tasks);
// ParseData on the monitor thread. The saved port modes, tracking list, naming and base position
// are written by the parser while the command that asked for them waits and read after its
// answer; m_savedLock guards them all the same.

#include <mutex>
#include <string>

#include "app/gnss/G2Base.h"

class G2Altus : public G2Base {
 public:
  G2Altus(CGPSConfig* config, CGPSSerial* port);
  ~G2Altus() override;

  int CheckReceiver() override;
  int InitReceiver() override;
  int SetAntennaHeight() override;
  int ApplyProfile() override;
  int RequestHardwareInfo() override;
  int RequestCorrectionInfo() override { return 1; }
  int RequestSatelliteInfo() override;
  int StartOutput() override;
  int StopOutput() override;
  int SetDynamics(int, int) override { return 1; }
  int SetGlonass(int on) override;
  int SupportsGlonass() override { return m_SupportsGlonass; }
  int ClearRtkMode() override { return StopOutput(); }
  int RequestMemoryInfo() override { return RequestFileList(); }
  int RequestFileList() override;
  int QueryLogFile(char* buffer, int size) override;
  int StartLogging(const char* file, int rateMs) override;
  int StopLogging() override;
  int AnnotateLog(int kind, const char* text1, const char* text2) override;
  int DeleteFile(const char* file) override;
  int ResetRtk(int value) override;
  int CanResetRtk() override { return 1; }
  int RequestSourcetable(int answer) override;
  int ConnectMountpoint(const char* mountpoint, int format, int sendGga) override;
  int HasLinkPage() override { return 1; }
  int StartLink(int kind, void* link, double latitude, double longitude, double height, int stationId) override;
  int StopLink() override;
  int SetRover(int format) override;
  int SetBase(double latitude, double longitude, double height, int stationId) override;
  int RequestBasePosition() override { return RequestBasePosition(nullptr, nullptr, nullptr); }
  int RequestBasePosition(double* latitude, double* longitude, double* height);
  int GetCapabilities() override;
  int ParseData(const char* bytes, int length) override;

  // One command with CR LF: 0 accepted, 1 refused ("$R?"), 2 no reply, busy or too long.
  int SendAltusCommand(const std::string& text, int timeout = -1, int attempts = 1, int delayMs = 1000);
  // Bytes as they are (no line end).
  int SendAsIs(const std::string& bytes, int timeout, int attempts = 1, int delayMs = 1000);
  int SetElevationMask(int degrees);
  int SetGpioPattern(int pattern);
  int SetModemPower(int on);
  int SetPassThrough(int on);
  static CString TextFromBlock(const unsigned char* bytes, int offset, int length);

  // The SBF block check: sync, a length that is a multiple of 4 and at least 8, and the CRC-16
  // (CCITT, polynomial 0x1021, start 0) of the bytes after the CRC field.
  static bool CheckSbfBlock(const unsigned char* bytes, int length);
  static unsigned SbfCrc(const unsigned char* bytes, int length);

  // What the parser saved (copies, under the lock).
  std::string SavedMode(int port, int output) const;
  int ModemKind() const { return m_ModemKind.load(); }
  std::string CorrectionPortName() const { return m_CorrectionPort; }
  std::string PvtModes() const { return m_PvtModes; }
  int UsedCount() const;

  // The waits of the exchanges (tests shorten them).
  DWORD m_checkSettleMs = 2000;
  DWORD m_escapeSettleMs = 500;
  DWORD m_loginPauseMs = 1000;
  DWORD m_signalPauseMs = 1000;  // between the signal-quality queries

 private:
  void RestorePort(int port);
  int PowerControllerExchange(const char* const* commands, int count);
  int EscapeModem();
  int SendCasterRequestThroughModem(const std::string& request);
  int ModemSteps(int kind);
  int OpenModemConnection(const std::string& address, int port);
  bool CheckModemTexts();
  void ParseSbf(const unsigned char* b, int length);
  int ParseText(const CString& text);
  void FillUsed(const CString& line, bool append);

  int m_SupportsGlonass = 1;
  std::atomic<int> m_ModemKind{0};
  int m_ReplyError = 2;
  int m_GnMode = 0;
  int m_UsedList[50] = {};
  int m_UsedListCount = 0;
  std::string m_CorrectionPort;
  std::string m_PvtModes;
  mutable std::mutex m_savedLock;
  std::string m_SavedModes[6];
  CString m_SavedTracking;
  std::string m_SavedNaming[2];
  double m_LastPosition[3] = {};
  double m_BasePosition[3] = {};
  int m_LBandFrequency = 0;
  int m_SignalQuality = 99;
  bool m_initialising = false;
};
