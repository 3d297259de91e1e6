#pragma once
// The map grids of the 3D map and their settings: a horizontal grid (segment "xygrid") of
// cells at a chosen origin and elevation, and a vertical grid (segment "vertgrid") standing on
// the line between the survey state's two plane points. The dialog edits the horizontal grid's
// origin, extents and spacing, the vertical spacing and which parts are drawn; the same object
// builds and removes both grids for the 3D control bar.
//
// A grid whose interval or length is zero, negative or undefined, or a drawing with no extent,
// draws no grid; a grid of more than a million cells is refused with a message.

#include "app/shell/XGDialog.h"
#include "tools/base/Btn.h"
#include "tools/base/EditEx.h"
#include "tools/calc/Crds.h"

class C3DSettingsDlg : public CXGDialog {
 public:
  static constexpr UINT kTemplate = 715;
  static constexpr long kMaxCells = 1000000;
  enum : UINT {
    kOriginE = 2901,
    kOriginN = 2900,
    kOriginZ = 1284,
    kLengthX = 1837,
    kLengthY = 764,
    kIntervalX = 782,
    kIntervalY = 791,
    kVertical = 2659,
    kHorizontalFaces = 1420,
    kVerticalFaces = 1415,
    kVerticalEdges = 1426,
    kPick = 1835,
    kFit = 1151,
  };
  static constexpr int kPickResult = 3;

  explicit C3DSettingsDlg(CWnd* parent = nullptr);
  ~C3DSettingsDlg() override;

  // Cells along one side: the length over the interval rounded up; false when either is zero,
  // negative or undefined.
  static bool CellCount(double length, double interval, long* cells);
  // Build (1) or remove the grid; false when it was not drawn (nothing to draw, or refused).
  bool ApplyHorizontalGrid(int on);
  bool ApplyVerticalGrid(int on);
  // The horizontal grid over the drawing's extent in five cells each way; false for an empty
  // drawing (the values stay).
  bool FitToDrawing();

  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnOK() override;
  void OnCancel() override;

  PNT m_origin{};
  double m_lengthX = kNullValue, m_lengthY = kNullValue;
  double m_intervalX = kNullValue, m_intervalY = kNullValue;
  double m_verticalInterval = 5.0;
  int m_bHorizontalFaces = 0, m_bVerticalFaces = 1, m_bVerticalEdges = 1;
  int m_bHorizontalOn = 0, m_bVerticalOn = 0;

 private:
  void ShowValues();
  void ReadValues();
  void StyleGrid(const char* segment, int faces, int edges);

  CEditEx m_edits[8];
  CBtn m_btnPick;
  PNT m_savedOrigin{};
  double m_saved[4] = {};
};
