#pragma once
// The driver of Ashtech-protocol receivers: "$PASHS" settings and "$PASHQ" queries ended by
// CR LF, answered with "$PASHR" replies ("ACK", "NAK" and the queried data) and NMEA sentences.
// Positions are polled: the base's queue asks for GST, GGA, VEC and POS once a second. The
// receiver's ports: "A" serial (corrections from an outside device), "D" its radio, "E" its
// modem with the receiver's own NTRIP and direct-IP clients.
//
// Port A runs at the speed code of the profile's correction rate; the base set-up counts every
// command it sends; profile texts that reach a command are refused with a field separator or a
// control character, and the account fields are registered with the port's trace mask.
//
// Threads: the operations run on the calling thread (the task thread for the link tasks);
// ParseData on the monitor thread. The file index is written before the query the parser
// answers; the base position is written by the parser before its answer (under m_baseLock).

#include <atomic>
#include <mutex>
#include <string>

#include "app/gnss/G2Base.h"
#include "app/gnss/SentenceFields.h"

class G2Thales : public G2Base {
 public:
  G2Thales(CGPSConfig* config, CGPSSerial* port);
  ~G2Thales() override;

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
  int SupportsGlonass() override { return m_SupportsGlonass.load(); }
  int ResetReceiver() override;
  int ClearRtkMode() override { return 1; }
  int PowerOff() override;
  int RequestMemoryInfo() override;
  int RequestFileList() override;
  int QueryLogFile(char* buffer, int size) override;
  int StartLogging(const char* file, int rateMs) override;
  int StopLogging() override;
  int AnnotateLog(int kind, const char* text1, const char* text2) override;
  // The receiver deletes by index: a name is looked up in the published file list, and a name
  // it does not hold deletes nothing.
  int DeleteFile(const char* file) override;
  int DeleteFile(const char* file, int index);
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
  int GetCapabilities() override { return 116; }
  int ParseData(const char* bytes, int length) override;

  // One command with CR LF: 0 accepted, 1 refused, 2 no reply, busy or too long.
  int SendAshtechCommand(const std::string& text, int timeout = -1);
  int SetElevationMask(int degrees);
  // The receiver's speed code of a line rate (300 -> 0 ... 115200 -> 9, any other rate 5).
  static int SpeedCode(int baud);
  // Degrees as whole degrees and zero-padded minutes with the hemisphere letter.
  static std::string AngleText(double degrees, char positive, char negative);
  std::string PortLetter() const { return m_PortLetter; }

  std::atomic<int> m_FileCount{0};
  std::atomic<int> m_FileIndex{-1};

 private:
  bool CheckModemTexts();

  std::atomic<int> m_SupportsGlonass{0};
  // A GGA sentence being read, split once (monitor thread).
  gnss::SentenceFields m_fields;
  std::string m_PortLetter;
  std::mutex m_baseLock;
  double m_BasePosition[3] = {};
};
