#pragma once
// The driver of receivers commanded with "$J" lines (CR LF ended), answered with "$>" lines and
// streaming NMEA sentences. Corrections come from the receiver's own applications: the SBAS
// ("WAAS") or the L-band one, which the link set-up switches between (the receiver restarts into
// the other application, so "$JDIFF" follows after a pause).
//
// Replies answer only their own command: a plain "$>" the commands that take it, "$>JAPP," a
// pending "$JAPP", "$>JI," "$JI", "$>JT," "$JT", "$>JOMS," "$JOMS" and "$>JLBEAM,Sent" a pending
// "$JFREQ" query or "$JLBEAM"; a reply that arrives for another command updates the record
// without answering it. Sentences go through their "*hh" check first: a failed one is dropped
// (counted in m_ChecksumFailures) and changes nothing.
//
// Threads: the operations run on the calling thread; ParseData, the NMEA date and the working
// record are the monitor thread's; the application numbers are atomic (the parser writes them,
// the link set-up reads them).

#include <atomic>
#include <string>

#include "app/gnss/G2Base.h"
#include "app/gnss/SentenceFields.h"
#include "app/gnss/drivers/RecordEdits.h"

class G2Hemisphere : public G2Base {
 public:
  G2Hemisphere(CGPSConfig* config, CGPSSerial* port);
  ~G2Hemisphere() override;

  int CheckReceiver() override;
  int InitReceiver() override;
  int SetAntennaHeight() override { return 1; }
  int ApplyProfile() override;
  int RequestHardwareInfo() override;
  int RequestCorrectionInfo() override;
  int RequestSatelliteInfo() override { return 1; }
  int StartOutput() override;
  int StopOutput() override;
  int SetDynamics(int, int) override { return 1; }
  int ClearRtkMode() override { return 1; }
  int PowerOff() override { return 1; }
  int HasLinkPage() override { return 1; }
  int StartLink(int kind, void* link, double latitude, double longitude, double height, int stationId) override;
  int StopLink() override;
  int SetRover(int) override { return 1; }
  int SetBase(double, double, double, int) override { return 1; }
  int RequestBasePosition() override { return 1; }
  int GetCapabilities() override { return 52; }
  int ParseData(const char* bytes, int length) override;

  // Refused above 60 degrees (negative values too) without sending.
  int SetElevationMask(int degrees);
  int Send(const std::string& text, int timeout = -1);

  std::atomic<int> m_CurrentApp{-1}, m_LBandApp{-1}, m_WaasApp{-1}, m_AutoDiffApp{-1}, m_LocDiffApp{-1},
      m_RtkBaseApp{-1};
  // The pause after switching application (tests shorten it).
  DWORD m_restartPauseMs = 3000;

 private:
  int ParseReply(const CString& r, const std::string& pending);
  void ParseSentence(const CString& r, const gnss::SentenceFields& fields);
  CString m_NmeaDate;
  gnss::RecordEdits m_edits;
  // The message being read, split once.
  gnss::SentenceFields m_fields;
};
