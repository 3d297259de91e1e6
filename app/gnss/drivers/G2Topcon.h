#pragma once
// The driver of Topcon receivers in the GRIL language, the KRV5 among them. It shares the GRIL
// reply parser and the bodies of ResetReceiver, PowerOff and RequestMemoryInfo with the Javad
// driver, and differs where the receivers do: the antenna offsets are zero in the receiver (the
// program subtracts the antenna height itself), four JPS messages ("DL" among them) are enabled
// without acknowledgement, stopping the output also empties the periodic queue, GLONASS also
// switches the position systems, and the KRV5 has its battery query, audio volume and internal
// radio switch.
//
// When the position record reports a new solution while the outputs are on, the outputs are
// restarted by the queue thread (the monitor never sends).

#include "app/gnss/drivers/G2Javad.h"

class G2Topcon : public G2Javad {
 public:
  G2Topcon(CGPSConfig* config, CGPSSerial* port);
  ~G2Topcon() override;

  int CheckReceiver() override;
  int SetAntennaHeight() override;
  int RequestHardwareInfo() override;
  int RequestCorrectionInfo() override;
  int StartOutput() override;
  int StopOutput() override;
  int SetGlonass(int on) override;
  int ClearRtkMode() override { return 0; }
  int QueryLogFile(char* buffer, int size) override;
  int StartLogging(const char* file, int rateMs) override;
  int ResetRtk(int value) override;
  int StartLink(int kind, void* link, double latitude, double longitude, double height, int stationId) override;
  int StopLink() override;
  int ConnectMountpoint(const char* mountpoint, int format, int sendNmea) override;
  int RequestSourcetable(int answer) override;
  int SetRover(int format) override;
  int SetBase(double latitude, double longitude, double height, int stationId) override;
  int GetCapabilities() override;

  bool IsKrv5() const { return m_Profile && m_Profile->GNSSModel == 0x1000001; }
  int SetPortPassThrough(int on, int setFlow);
  int SetInternalRadioSwitch(int value);
  std::string LinkPort() const { return m_LinkPort; }

 protected:
  void RunQueueJob() override { StartOutput(); }

 private:
  // The radio of the link: an external one behind the link port's pass-through, the hopping
  // modem, or the KRV5's internal radio; read into or programmed from the page's record (kinds 3
  // and 4). False when the radio operation did not answer 1.
  bool StartRadioLink(int kind, G2RadioInfo* record);
  // The receiver's GSM/GPRS modem and its TCP or NTRIP client; roverOrBase is cleared when the
  // client sets the rover itself (or leaves it to the mount point).
  bool StartModemLink(bool& roverOrBase);
  char m_LinkPort[2] = {};
};
