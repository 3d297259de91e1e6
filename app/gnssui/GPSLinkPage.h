#pragma once
// The correction link page: where the receiver's corrections come from (or go to, for a
// reference): the correction mode with its radio or modem, the receiver port and its serial
// settings, the message format, and for a reference the RTCM message type and station ID.
// It starts and stops the link and opens the modem page or the mount point list.

#include "app/gnssui/GPSConfig.h"
#include "app/shell/ComboEx.h"
#include "app/shell/XGDialog.h"

namespace gnssui {

class CPageGPSCfgLnk : public CXGDialog {
 public:
  static constexpr int kMode = 1246, kSetup = 1266, kPort = 1218, kBaud = 1219, kParity = 1229, kDataBits = 1221,
                       kStopBits = 1227, kFlow = 1224, kFormat = 1271, kRtcm = 1272, kRtcmLabel = 2930,
                       kReference = 3053, kReferenceLabel = 3052;

  explicit CPageGPSCfgLnk(CGPSConfig* config, CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;  // the left key: start or stop the link
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void Refresh();
  // Whether the left key stops the link (else it starts it).
  bool StopState() const { return m_stop; }

  CComboEx m_mode, m_port, m_baud, m_parity, m_dataBits, m_stopBits, m_flow, m_format, m_rtcm, m_reference;

 protected:
  // The NTRIP choice after the link started: 0 the mount point list, 1 the profile's mount
  // point, -1 cancelled (tests answer it).
  virtual int ChooseNtripStart();
  virtual int RunNtripDialog();
  virtual void RunModemPage();
  virtual void RunRadioPage(int kind);

 private:
  void StopLink();
  void Start();
  CGPSConfig* m_config;
  bool m_stop = false;
  int m_refFirst = -1, m_refLast = -2;
};

}  // namespace gnssui
