#pragma once
// The driver of receivers commanded with the board's binary data-collector packets (STX/ETX
// frames with an additive sum, TrimblePacket.h). Plain commands are answered with one ACK or
// NAK byte, queries with their own packet types; positions, satellites and baselines stream as
// GSOF reports in type-0x40 packets, spread over pages. Rover and base need no set-up of their
// own: StartLink writes the correction port, radio and output records.
//
// Every packet goes three times at most (1000 ms apart) when refused or unanswered; none is
// longer than 255 data bytes. StartLink counts every packet it sends: one refused or
// unanswered makes it fail, so the link task stops the link. A frame whose sum or length byte
// is wrong is dropped (counted in m_ChecksumFailures) and answers nothing.
//
// Threads: the operations run on the calling thread; ParseData, the GSOF assembler and the
// connected port number are the monitor thread's (the port number is atomic, read by senders).

#include <atomic>
#include <string>

#include "app/gnss/G2Base.h"
#include "app/gnss/drivers/TrimblePacket.h"

class G2Trimble : public G2Base {
 public:
  G2Trimble(CGPSConfig* config, CGPSSerial* port);
  ~G2Trimble() override;

  int CheckReceiver() override;
  int InitReceiver() override;
  int SetAntennaHeight() override;
  int ApplyProfile() override;
  int RequestHardwareInfo() override;
  int RequestCorrectionInfo() override { return 1; }
  int RequestSatelliteInfo() override { return 1; }
  int StartOutput() override;
  int StopOutput() override;
  int SetDynamics(int kinematic, int apply) override;
  int PowerOff() override;
  int RequestMemoryInfo() override;
  int RequestFileList() override;
  int QueryLogFile(char* buffer, int size) override;
  int StartLogging(const char* file, int rateMs) override;
  int StopLogging() override;
  int AnnotateLog(int kind, const char* text1, const char* text2) override;
  int DeleteFile(const char* file) override;
  int HasLinkPage() override { return 1; }
  int StartLink(int kind, void* link, double latitude, double longitude, double height, int stationId) override;
  int StopLink() override;
  int SetRover(int) override { return 1; }
  int SetBase(double, double, double, int) override { return 1; }
  int RequestBasePosition() override { return 1; }
  int GetCapabilities() override { return 20; }
  int ParseData(const char* bytes, int length) override;

  // The packet (with the application-file header when withHeader is 1); length 0 with a subtype
  // other than 0xFF makes the data one GSOF output record of that subtype. 0 when it does not fit.
  int BuildTrimblePacket(unsigned char* buffer, int type, const unsigned char* data, int length, int withHeader,
                         int outputSubtype);
  // 0 accepted, 1 refused (also data over 255 bytes), 2 no reply; wait -1: the default.
  int SendTrimblePacket(int type, const unsigned char* data, int length, int withHeader, int outputSubtype,
                        int waitSeconds);
  int SendAppRecord(const unsigned char* record, int length) {
    return SendTrimblePacket(0x64, record, length, 1, 0xFF, -1);
  }
  int SetElevationMask(int mask);
  static void CopyBytes(char* destination, int count, int offset, const unsigned char* source, int reverse,
                        int terminate);

  std::atomic<int> ConnectedPort{0};
  // The pauses after a logging start and around the link records (tests shorten them).
  DWORD m_settleMs = 2000;

 private:
  int CurrentMask() const;
  int CurrentReferenceId() const;
  int ParsePacket(const unsigned char* b, int length);
  int ParseFilePage(const unsigned char* data, int n);
  gnss::board::GsofAssembler m_Gsof;
  bool m_fileListOpen = false;  // a listing's later pages follow
};
