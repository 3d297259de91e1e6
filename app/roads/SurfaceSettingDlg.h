#pragma once
// The surface engine's settings for building surfaces and contours (contour interval, minimum
// elevation, TIN or triangulated grid with its cell size, longest triangle side) and the two
// program switches of surface drawing (face colours, keeping the triangles of LandXML surfaces).
// Run modally by the surface manager; OK checks every field before anything is applied.
// User-interface thread only.

#include "app/shell/XGDialog.h"

class CSurfaceSettingDlg : public CXGDialog {
 public:
  static constexpr UINT kTemplate = 2847;
  enum : UINT {
    kMinZ = 745,
    kInterval = 2838,
    kGridSize = 2842,
    kMaxSide = 2843,
    kColours = 2841,
    kGrid = 2840,
    kPreserve = 2839,
    kLimitSide = 1402,
  };

  explicit CSurfaceSettingDlg(CWnd* parent = nullptr);

  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  // Reads the fields and, when every one is valid, hands them to the engine and the program
  // settings: true. Otherwise a message names the first bad field and nothing is applied.
  bool Apply();
  // 1 after OK was accepted.
  int Accepted() const { return m_bAccepted; }

 private:
  void EnableFields();
  int m_bAccepted = 0;
};
