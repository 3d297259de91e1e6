#pragma once
// The driver of NovAtel OEM3 boards: short text commands ended by CR LF, answered with the port
// prompt ("com1>" or "com2>"), queries answered with NMEA-style sentences. It does not stream:
// the base's queue thread polls five single-shot queries once per output period.
//
// The correction-link set-up counts its port, accept, base and rover commands: one refused or
// unanswered makes it fail, so the link task stops the link.
//
// Threads: the operations run on the calling thread; ParseData, the last RTCM count and the
// prompt port name belong to the monitor thread (the prompt name is read under m_portLock).

#include <mutex>
#include <string>

#include "app/gnss/G2Base.h"

class G2Novatel3 : public G2Base {
 public:
  G2Novatel3(CGPSConfig* config, CGPSSerial* port);
  ~G2Novatel3() override;

  int CheckReceiver() override;
  int InitReceiver() override;
  int SetAntennaHeight() override { return 1; }
  int ApplyProfile() override;
  int RequestHardwareInfo() override;
  int RequestCorrectionInfo() override;
  int RequestSatelliteInfo() override;
  int StartOutput() override;
  int StopOutput() override;
  int SetDynamics(int kinematic, int apply) override;
  int ResetReceiver() override;
  int ClearRtkMode() override;
  int PowerOff() override;
  int HasLinkPage() override { return 1; }
  int StartLink(int kind, void* link, double latitude, double longitude, double height, int stationId) override;
  int StopLink() override;
  int SetRover(int format) override;
  int SetBase(double, double, double, int) override { return 1; }
  int RequestBasePosition() override { return 1; }
  int GetCapabilities() override { return 103; }
  int ParseData(const char* bytes, int length) override;

  int SetElevationMask(int degrees);
  int SendText(const std::string& text, int timeout = -1);
  std::string PromptPort();

  // The waits of the radio set-up (tests shorten them).
  DWORD m_radioWaitMs[3] = {2000, 4000, 1000};

 private:
  int m_LastRtcmCount = -1;
  // A query's log answered it; its prompt is still to come (monitor thread).
  bool m_queryPromptOwed = false;
  std::mutex m_portLock;
  char m_PromptPort[5] = {};
  char m_CorrectionPort[5] = {};
};
