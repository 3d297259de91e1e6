#pragma once
// The radio page: the correction receiver a correction mode uses — a UHF radio modem with its
// channel, frequency, protocol and power, or an L-band service and its satellite. It is opened
// with the correction mode as its kind (4 radio, 32 and 512 L-band satellites, 256 frequency and
// rate, 2048 the L-band channel list of the task menu). Live kinds read the receiver's radio
// into the page's own record before anything is shown (a failed read ends the page) and the left
// key writes the record back; the others only edit the profile.
//
// The record's fields as the page uses them: the channel table, frequency (Hz), power and its
// limits (mW), the supported protocols and the protocol (for the 0x20000 radio: its modulation),
// spacing, scrambling (the 0-255 or on/off setting), setting A (sensitivity), setting B (yes/no)
// and reserved1 (the rate).
//
// Threads: the user-interface thread; the receiver exchanges run behind the wait dialog and
// return before the page touches its record again.

#include "app/gnss/G2Radio.h"
#include "app/gnssui/GPSConfig.h"
#include "app/shell/ComboEx.h"
#include "app/shell/XGDialog.h"

namespace gnssui {

class CPageGPSCfgRad : public CXGDialog {
 public:
  static constexpr int kTemplate = 409;
  static constexpr int kChannel = 1242, kChannelLabel = 1555, kFrequency = 1336, kFrequencyLabel = 1556, kSecond = 3048,
                       kSecondLabel = 3049, kSatellite = 2803, kProtocol = 1337, kProtocolLabel = 1561, kSpacing = 3051,
                       kSpacingLabel = 3050, kSetting = 2779, kSettingLabel = 3008, kPower = 2802, kPowerLabel = 2915,
                       kSensitivity = 2781, kSensitivityLabel = 3010, kYesNo = 2780, kYesNoLabel = 3009, kRate = 1331,
                       kRateLabel = 1559, kServiceA = 1402, kServiceB = 1403;

  explicit CPageGPSCfgRad(CGPSConfig* config, CWnd* parent = nullptr);
  // Opens the page for a correction mode; IDCANCEL at once for another kind, without a receiver
  // or when the receiver does not give its radio settings.
  INT_PTR RunModal(int kind);
  BOOL OnInitDialog() override;
  void OnOK() override;  // the left key of live pages: write the record to the receiver
  void OnCancel() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnPaint() override;
  void Refresh();

  // The page mode (0 radio, 1 and 2 L-band satellites, 3 frequency and rate, 4 L-band channels).
  int PageMode() const { return m_pageMode; }
  bool Live() const { return m_live; }
  G2RadioInfo& Record() { return m_record; }

  CComboEx m_channel, m_satellite, m_protocol, m_spacing, m_setting, m_power, m_sensitivity, m_yesNo, m_rate;

 protected:
  // The receiver exchange: kind 3 reads into the record, 4 writes it; 1 when it succeeded.
  virtual int Exchange(int request);
  virtual void ShowMessage(const CString& title, const CString& text);
  // The receiver row's L-band service flags (bits 2 and 4).
  virtual uint32_t ServiceFlags() const { return m_config->Model().LBandFlags; }

 private:
  void FillRadio();
  void FillSatellites(int mode);
  void FillRate(int selected, bool enabled);
  void FillPower();
  void StoreFrequency();
  void StoreSecondValue();
  void OnServiceBox(int id);
  void Place();
  CGPSConfig* m_config;
  int m_kind = 0, m_pageMode = -1, m_model = 0;
  bool m_live = false, m_ready = false, m_filledNetworkIds = false;
  CString m_frequencyText, m_secondText;
  G2RadioInfo m_record;
};

}  // namespace gnssui
