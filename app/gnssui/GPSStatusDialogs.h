#pragma once
// The receiver's status as two-column lists, refreshed once a second while open:
// - CGPSDlgDatumInfo: the current position (geodetic, grid through the converter and the local
//   transformation), antenna height, baseline, solution, precisions, PDOP, satellites, time;
// - CGPSDlgInfo: the receiver's model, versions, batteries and options, labelled by the
//   receiver table's row of the model;
// - CGPSDlgLinkInfo: the correction link of a correction mode (base link, satellite service or
//   the receiver's own L-band service).
// Each reads the newest published record through GnssSeam and only writes cells whose text
// changed. User-interface thread only; the driver's answers to the requests arrive on its own
// threads and show at a later tick.

#include <memory>

#include "app/gnss/G2Data.h"
#include "app/gnssui/GPSConfig.h"
#include "app/gnssui/GPSStatusList.h"
#include "app/shell/XGDialog.h"

class CGridCtrl;
class CGPSPosition;

namespace gnssui {

// The base of the three: the list over the whole client area and timer 1.
class CGPSStatusDialog : public CXGDialog {
 public:
  static constexpr int kList = 1150;
  static constexpr UINT_PTR kTimer = 1;

  CGPSStatusDialog(UINT templateId, CWnd* parent);
  ~CGPSStatusDialog() override;
  void OnPaint() override;
  CStatusList& List() { return *m_rows; }
  CGridCtrl& Grid() { return *m_grid; }

 protected:
  // Creates the list (not yet set up).
  void CreateList();

  std::unique_ptr<CGridCtrl> m_grid;
  std::unique_ptr<CStatusList> m_rows;
};

class CGPSDlgDatumInfo : public CGPSStatusDialog {
 public:
  // Rows, in order.
  enum Row {
    kLatitude,
    kLongitude,
    kHeight,
    kAntenna,
    kBaseline,
    kAxis0,
    kAxis1,
    kAxis2,
    kSystem,
    kGeoid,
    kSolution,
    kHorizontal,
    kVertical,
    kPdop,
    kSatellites,
    kDate,
    kTime,
    kRowCount
  };

  CGPSDlgDatumInfo(CGPSConfig* config, CGPSPosition* converter, CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void OnTimer(UINT_PTR id) override;
  // Reads the newest record and shows it; nothing changes when there is none.
  void Refresh();

 private:
  void Show(int row, const CString& text, int red = 0);
  CGPSConfig* m_config;
  CGPSPosition* m_converter;
};

class CGPSDlgInfo : public CGPSStatusDialog {
 public:
  explicit CGPSDlgInfo(CGPSConfig* config, CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void OnTimer(UINT_PTR id) override;
  // One tick: the hardware request every 16th tick, then the values.
  void Fill();

 private:
  CGPSConfig* m_config;
  G2ReceiverModel m_model;  // the rows' model, taken at the first fill
  int m_firstFill = 1;
  int m_countdown = 0;
};

class CGPSDlgLinkInfo : public CGPSStatusDialog {
 public:
  explicit CGPSDlgLinkInfo(CGPSConfig* config, CWnd* parent = nullptr);
  // The correction mode to show: 2, 4, 8, 1024 base link; 32, 256, 512 satellite service;
  // 2048 the receiver's L-band service; any other an empty list.
  INT_PTR RunModal(int linkType);
  void SetLinkType(int linkType) { m_linkType = linkType; }
  BOOL OnInitDialog() override;
  void OnTimer(UINT_PTR id) override;
  void OnCancel() override;
  // One tick: the correction request, then the rows (first fill) and their values.
  void Fill();

 private:
  void AddBaseRows();
  void ShowBaseValues();
  void AddServiceRows();
  void ShowServiceValues();
  void AddLBandRows();
  void ShowLBandValues();
  bool AltusOrNovatel() const;
  bool HpRows() const;

  CGPSConfig* m_config;
  int m_linkType = 0;
  int m_firstFill = 1;
  G2Data m_data;
};

}  // namespace gnssui
