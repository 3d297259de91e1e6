#pragma once
// The driver of receivers that speak in proprietary NMEA-style sentences: queries "$PLEIQ,",
// settings "$PLEIS,", each with its "*hh" checksum and CR LF, answered with "$PLEIR" sentences.
// Positions are not streamed: the base's queue polls the position and correction status once
// per output period. Three variants, fixed at construction: the SR500 family (port selection
// instead of the driver's configuration set, its own device names and "any station" number),
// the GPS900 (port field of radio RTK sentences) and the others.
//
// A reply answers only the pending sentence of its own type, and an acknowledgement only the
// type it names; a sentence whose checksum is wrong or missing is dropped and counted.
// The link set-up counts every sentence it sends for a radio or dial-up link; profile texts that
// go into sentences are checked for separators before the first is sent, and the account
// fields are registered with the port's trace mask.
//
// Threads: the operations run on the calling thread; ParseData on the monitor thread. The
// expected link phrase and the directory-listing state are written before the sentence the
// parser answers goes out and read after its wait (the reply protocol orders them); the phrase
// sits under m_expectedLock all the same.

#include <mutex>
#include <string>

#include "app/gnss/G2Base.h"

class G2Leica : public G2Base {
 public:
  G2Leica(CGPSConfig* config, CGPSSerial* port, int isSr500, int isGps900);
  ~G2Leica() override;

  int CheckReceiver() override;
  int InitReceiver() override;
  int SetAntennaHeight() override;
  int ApplyProfile() override;
  int RequestHardwareInfo() override;
  int RequestCorrectionInfo() override;
  int RequestSatelliteInfo() override;
  int StartOutput() override;
  int StopOutput() override;
  int SetDynamics(int, int) override { return 1; }
  int SetGlonass(int on) override;
  int SupportsGlonass() override { return m_GlonassOption.load(); }
  int ClearRtkMode() override;
  int PowerOff() override;
  int RequestMemoryInfo() override;
  int RequestFileList() override;
  int QueryLogFile(char* buffer, int size) override;
  int StartLogging(const char* file, int rateMs) override;
  int StopLogging() override;
  int AnnotateLog(int kind, const char* text1, const char* text2) override;
  int DeleteFile(const char* file) override;
  int ConfirmSourcetable() override { return 1; }
  int RequestSourcetable(int details) override;
  int ConnectMountpoint(const char* mountpoint, int format, int sendNmea) override;
  int HasLinkPage() override { return 1; }
  int StartLink(int kind, void* link, double latitude, double longitude, double height, int stationId) override;
  int StopLink() override;
  int SetRover(int format) override;
  int SetBase(double, double, double, int) override { return 1; }
  int RequestBasePosition() override { return 1; }
  int GetCapabilities() override { return 93; }
  int ParseData(const char* bytes, int length) override;

  // One sentence (without "*hh" and line end) with its checksum and CR LF: 0 accepted, 1 refused,
  // 2 no reply, the send lock busy or too long. timeout -1: the default.
  int SendSentence(const std::string& sentence, int timeout = -1, int tries = 1, int delayMs = 1000,
                   const wchar_t* expected = L"");
  int SetElevationMask(int degrees);
  // Whole degrees then minutes ("%.0f%013.10f"), the sign on the degrees: 47.5 -> 4730.0000000000.
  static std::string FormatBaseCoordinate(double degrees);
  // Date ddmmyy and time hhmmss (more ignored); -1 when they are not a time.
  static int64_t MakeTime(const CString& date, const CString& time);
  // The receiver port of the correction link ("1" ... "13"), as the last link set-up chose it.
  std::string LinkPort() const;

  // The pause before every tenth mount-point detail request (tests shorten it).
  DWORD m_sourcetablePauseMs = 3000;

  int m_IsSr500 = 0;
  int m_IsGps900 = 0;
  std::atomic<int> m_GlonassOption{0};
  std::atomic<int> m_MoreFiles{0};
  std::atomic<int> m_FileCount{0};
  int m_SourcetableIndex = 0;

 private:
  int SendDct(const std::string& sentence);
  bool CheckLinkTexts();
  void RegisterLinkSecrets();
  int ParseReply(const CString& line, int fields, const CString& type, const CString& third, bool answers);

  mutable std::mutex m_expectedLock;
  CString m_ExpectedText;
  std::string m_LinkPort;
  std::string m_RtkFormat;
  std::string m_MessageCode;
  std::string m_FormatFlag;
  std::string m_StationId;
};
