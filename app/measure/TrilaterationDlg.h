#pragma once
// Trilateration (mode 15 of the instrument tool bar): new points located from two job points
// A and B by one horizontal distance from each (taped, or read from a laser distance meter),
// on the chosen side of the line from A to B. The dialog keeps the list of new points with
// their distances and side, draws both circles and the solution in the map, and stores a
// point on request as a job point with a note in the raw file. No station setup is used.
//
// CTrilaterationDlg is modeless: the survey manager makes it on first use and keeps it, its
// list too, until the program ends; each start of the mode asks before discarding the list.
// CTrilaterationAddDlg edits a new point's name, code and side before it joins the list.
// User-interface thread only.

#include <memory>
#include <vector>

#include "app/measure/MeasureDialog.h"
#include "app/measure/MeasureSeams.h"
#include "tools/base/EditEx.h"

class CGridCtrl;

// One new point: its record (name, code, position once computed), its distances from A and
// B (kNull until entered), its side (1 right of A->B, 0 left) and whether it was stored.
struct structObsRec {
  PNT pnt{};
  double distA = tw::measure::kNull, distB = tw::measure::kNull;
  int side = 1;
  int stored = 0;
};

class CTrilaterationAddDlg : public CMeasureDialog {
 public:
  enum : int { kName = 1282, kCode = 1158, kLeftSide = 1200, kRightSide = 1207 };
  static constexpr UINT kTemplate = 2804;
  explicit CTrilaterationAddDlg(structObsRec& rec);
  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void Show();

 private:
  void TakeName();
  structObsRec& m_rec;
  CEditEx m_name;
};

class CTrilaterationDlg : public CMeasureDialog {
 public:
  enum : int {
    kPointA = 2753,
    kPointB = 2754,
    kGrid = 1150,
    kAdd = 1190,
    kStore = 1263,
    kMap = 1157,
    kFlip = 1151,
  };
  static constexpr UINT kWide = 2805, kTall = 2803;
  CTrilaterationDlg();
  ~CTrilaterationDlg() override;

  // Each start: with points in the list, asks whether to start anew; the grid set up and filled.
  void Reset();
  // The grid from the list, the current point's row selected.
  void Fill();
  // The record's position from A, B, its distances and side; 0 when it has none.
  int Compute(structObsRec& rec);
  // The name for a new point: the survey manager's next point ID for the first, else the last
  // point's name incremented past every name in the list.
  CString NextFreeName() const;
  void OnAdd();
  // The distance from A (0) or B (1) of the selected unstored point.
  void EnterDistance(int index);
  void OnFlip();
  void OnStore();
  void OnMap();
  // The name typed into field 2753 or 2754 resolved to a job point (a message when unknown).
  void ResolvePoint(int id);
  // A, B, the circles of the selected point and its solution in the map (clearOnly: emptied).
  void DrawConstruction(bool clearOnly);
  // A grid row tapped (row 1 the first point).
  void OnRowClick(int gridRow);

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  void OnPaint() override;

  // The grid's texts as shown (row 0 the header), for a look without a window.
  CString CellText(int row, int col) const;
  structObsRec* Selected() const;

  std::vector<std::unique_ptr<structObsRec>> m_points;
  structObsRec* m_pCurrent = nullptr;
  int m_nDistanceIndex = -1;
  int m_nDefaultSide = 1;
  PNT m_a{}, m_b{};
  bool m_bHasA = false, m_bHasB = false;
  CString m_strA, m_strB;

 protected:
  // The manual distance dialog (typed or from a laser meter); 1 with the distance on OK.
  virtual int RunDistanceDialog(int titleId, double& distance);
  // The add dialog on a new record; 1 on OK.
  virtual int RunAddDialog(structObsRec& rec);

 private:
  CString FieldText(int id) const;
  std::vector<CString> m_cells;  // (points + 1) x 5
  std::unique_ptr<CGridCtrl> m_grid;
  bool m_bClosing = false;
  CEditEx m_editA, m_editB;
};
