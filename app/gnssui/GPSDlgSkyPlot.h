#pragma once
// The satellites the receiver tracks: a polar sky plot (azimuth clockwise from north, the
// horizon on the outer circle, the elevation mask dashed red) or a list (number, azimuth,
// elevation and one column per signal the receiver reports). The left key switches pages, the
// middle key switches GLONASS tracking for receivers that track it; every 5 seconds the
// receiver is asked for its satellites and the view refreshed. Closing restarts the receiver's
// position output.
//
// User-interface thread only; the receiver is reached through GnssSeam.

#include <memory>

#include "app/gnss/G2Data.h"
#include "app/shell/XGDialog.h"

class CGridCtrl;
class CImageList;

namespace gnssui {

class CGPSDlgSkyPlot : public CXGDialog {
 public:
  static constexpr int kList = 1150;
  static constexpr UINT_PTR kTimer = 1;
  // Images of the row icons: not used in the solution, used.
  static constexpr int kImageUnused = 12, kImageUsed = 13;

  // Where the plot goes in a client rectangle.
  struct Geometry {
    int cx = 0, cy = 0, r = 0;
  };
  static Geometry PlotGeometry(const CRect& client);
  // A satellite's place (whole degrees) and the elevation mask's radius.
  static CPoint SatellitePoint(const Geometry& g, int azimuth, int elevation);
  static int MaskRadius(const Geometry& g, int mask);

  explicit CGPSDlgSkyPlot(CWnd* parent = nullptr);
  ~CGPSDlgSkyPlot() override;

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnTimer(UINT_PTR id) override;
  void OnPaint() override;

  // Asks for the satellites and shows the newest list; nothing changes without one.
  void Refresh();
  // 0 the plot, 1 the list.
  void ShowPage(int page);
  int Page() const { return m_page; }
  CGridCtrl& List() { return *m_list; }
  const G2DataSatelliteList& Satellites() const { return m_data.Satellites; }
  // Draws the plot of the newest list into the rectangle.
  void DrawPlot(CDC& dc, const CRect& client);
  // Cells written by the last fill (an unchanged list writes none).
  int LastWrites() const { return m_writes; }

 private:
  void FillList();
  void BuildColumns();
  void SetGlonassKey();
  int SetCell(int row, int col, const CString& text, int image = -1);

  int m_page = 0;
  std::unique_ptr<CGridCtrl> m_list;
  std::unique_ptr<CImageList> m_images;
  std::unique_ptr<CFont> m_font;
  G2Data m_data;
  int m_columnsReady = 0;
  int m_signalMask = -1;
  int m_signalColumn[6] = {-1, -1, -1, -1, -1, -1};
  int m_writes = 0;
  CRect m_plotRect;
};

}  // namespace gnssui
