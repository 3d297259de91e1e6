#pragma once
// The configuration pages of the current GNSS profile. Each page keeps a pointer to the
// configuration and writes every choice into the current profile the moment it is made (through
// CGPSConfig::Edit); closing keeps it. The launchers of CGPSConfig run them modally, validate
// the profile and save the settings file afterwards.

#include "app/gnssui/GPSConfig.h"
#include "app/shell/ComboEx.h"
#include "app/shell/StaticEx.h"
#include "app/shell/XGDialog.h"

namespace gnssui {

// The receiver of the profile and how the controller talks to it; connects and disconnects.
class CPageGPSCfgSen : public CXGDialog {
 public:
  static constexpr int kConnection = 975, kMakeList = 2922, kModelList = 1240, kReceiverPort = 1218,
                       kReceiverPortLabel = 2911, kPortList = 1220, kBaudList = 1223, kBaudLabel = 2971,
                       kParityList = 1229, kParityLabel = 2972, kDataBitsList = 1226, kDataBitsLabel = 3006,
                       kStopBitsList = 1227, kStopBitsLabel = 3007, kSearchButton = 1151, kDeviceLine = 2976;

  explicit CPageGPSCfgSen(CGPSConfig* config, CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;  // the connect / disconnect key
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void Refresh();

  // The page's lists (tests read them).
  CComboEx m_make, m_model, m_receiverPort, m_port, m_baud, m_parity, m_dataBits, m_stopBits;
  CStaticEx m_connection;

 private:
  void ChooseModel(uint32_t code);
  void SearchDevice();
  CGPSConfig* m_config;
};

// The antenna: model from the antenna table, measured height, offsets. Mode 1 (from the task
// menu) keeps the offsets read-only even for the user-defined antenna.
class CPageGPSCfgAnt : public CXGDialog {
 public:
  static constexpr int kModelList = 1240, kHeight = 1239, kDesc = 3024, kL1 = 744, kHorz = 3022, kVert = 3023;

  explicit CPageGPSCfgAnt(CGPSConfig* config, CWnd* parent = nullptr);
  INT_PTR RunModal(int mode);
  BOOL OnInitDialog() override;
  void OnCancel() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void Refresh();

  CComboEx m_model;

 private:
  void StoreEdit(int id);
  CGPSConfig* m_config;
  int m_mode = 0;
};

// How auto-recording spaces its points: by distance or by time.
class CPageGPSCfgAuto : public CXGDialog {
 public:
  static constexpr int kModeList = 1246, kDistance = 1238, kTime = 1291;

  explicit CPageGPSCfgAuto(CGPSConfig* config, CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void Refresh();

  CComboEx m_mode;

 private:
  CGPSConfig* m_config;
};

}  // namespace gnssui
