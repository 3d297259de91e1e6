#pragma once
// The driver of receivers that only stream NMEA 0183: no configuration commands; the receiver
// counts as found when a recognised sentence arrives within 5 s of a CR LF. Position, quality,
// dilutions, satellites, speed, course, date and time come from the GGA, GSA, GSV, VTG, RMC and
// ZDA sentences of the talkers receivers send (GP, GN, GL, GA, GB, BD, GQ); standard deviations
// from the HDOP and the fix quality. An autonomous fix from no satellites gives no position and
// says so in the receiver status. Sentences with a wrong checksum are dropped and counted.
//
// Threads: ParseData and m_Date belong to the monitor thread.

#include <string>
#include <string_view>

#include "app/gnss/G2Base.h"
#include "app/gnss/SentenceFields.h"

class G2NMEA : public G2Base {
 public:
  using G2Base::G2Base;
  ~G2NMEA() override;

  int CheckReceiver() override;
  int InitReceiver() override;
  int SetAntennaHeight() override { return 1; }
  int ApplyProfile() override { return 1; }
  int RequestHardwareInfo() override { return 1; }
  int RequestCorrectionInfo() override { return 1; }
  int RequestSatelliteInfo() override { return 1; }
  int StartOutput() override { return 1; }
  int StopOutput() override { return 1; }
  int SetDynamics(int, int) override { return 1; }
  int ClearRtkMode() override { return 1; }
  int PowerOff() override { return 1; }
  int StartLink(int kind, void* link, double latitude, double longitude, double height, int stationId) override;
  int StopLink() override;
  int GetCapabilities() override { return 52; }
  int ParseData(const char* bytes, int length) override;

  // The time of a fix from a date ddmmyy (empty or impossible: the UTC date nearest now) and a
  // time hhmmss[.ss]; -1 when the time of day is impossible.
  static int64_t MakeTime(const CString& date, const CString& time);
  static int64_t MakeTime(std::string_view date, std::string_view time);

  // The time the link start waits with no correction link (tests shorten it).
  DWORD m_linkWaitMs = 5000;

 private:
  std::string m_Date;
  // The sentence being read, split once.
  gnss::SentenceFields m_fields;
};
