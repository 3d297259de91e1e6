#pragma once
// The line measure modes of the instrument tool bar: a few sightings in a grid of rows, from
// which one point is computed and stored.
// - CLineAngOffsetDlg (mode 12): two points of a line, then a sighting with angles only; the
//   point where the sight meets the line.
// - CLineDistOffsetDlg (mode 13): two points of a line; the point a typed distance along the
//   line, square off it and above or below it.
// - CLineIntersectDlg (mode 11): two points on each of two lines; their crossing.
// - CLinePerpPntDlg (mode 14): two points of a line and a third point, measured or taken from
//   the job; the foot of the perpendicular from the third point.
// They share CLineRowsDlg: the rows (observation, the point reduced from the current setup,
// the instrument height at the time), the grid that shows them, the selected row that the
// next measurement fills and the store key that needs every row. The survey manager makes
// each on first use, keeps it, runs it modally and feeds it the observations; the store
// writes the sightings to the raw file as notes before the stored point. User-interface
// thread only.

#include <memory>
#include <vector>

#include "app/measure/MeasureDialog.h"
#include "app/measure/MeasureSeams.h"
#include "tools/base/EditEx.h"

class CGridCtrl;
class SurveyManager;

namespace tw::measure {

// One row of a line dialog.
struct MeasuredRow {
  TSObservation obs{kNull, kNull, kNull, 0.0};
  PNT point{};                      // reduced from the observation (or a job point)
  double instrumentHeight = kNull;  // job length unit
};

}  // namespace tw::measure

class CLineRowsDlg : public CMeasureDialog {
 public:
  enum : int { kLabel = 2653, kGrid = 1150, kStore = 2624 };
  // The dialog's rows, its title and its grid's first column and row captions.
  CLineRowsDlg(UINT templateId, int rows, int titleId, int firstColumnId, int firstRowId);
  ~CLineRowsDlg() override;

  // A new observation for the selected row (null: shown again), or everything cleared (reset).
  virtual void Prepare(const TSObservation* obs, int reset);
  // The grid from the rows, the next row selected, the store key.
  virtual void Refresh();
  // A tap on a grid row: that row is measured next.
  void OnRowClick(int gridRow);
  // Computes the point and stores it; 1 when stored.
  virtual int OnStore() = 0;

  int RowCount() const { return static_cast<int>(m_rows.size()); }
  tw::measure::MeasuredRow& Row(int i) { return m_rows[static_cast<size_t>(i)]; }
  virtual bool IsComplete(int i) const;
  int CompleteCount() const;
  virtual bool CanStore() const { return CompleteCount() == RowCount(); }
  int m_nCurrent = -1;
  // The grid's texts as shown (row 1 the first measured row), for a look without a window.
  CString CellText(int row, int col) const;
  CGridCtrl* Grid() const { return m_grid.get(); }

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  void OnPaint() override;

 protected:
  // What OK tells the map: the prompt and the row's text.
  virtual CString MeasurePrompt() const = 0;
  virtual CString HelpPage() const = 0;
  virtual void SetUpKeys() = 0;
  // The rows measured with distance that define lines: the construction drawn on OK.
  virtual void DrawLines();
  virtual void Layout(const CRect& content);
  // Whether a row's observation gives it a line point.
  virtual bool HasLinePoint(int i) const { return (void)i, true; }
  // The row's observation emptied.
  virtual void EmptyRow(int i);
  // The row's point reduced from the current setup and its instrument height taken.
  void ReduceRow(int i);
  // The note of a measured row: "HI…,HR…,AR…,ZE…,SD…,--" and the label.
  CString RowNote(int i, const CString& label) const;
  // The line points of the rows, with the setup message when they cannot be had.
  bool LinePoints(std::initializer_list<int> rows);
  // Stores the computed point under the next point ID with the notes before its SP record.
  int StorePoint(PNT& x, const std::vector<CString>& notes);
  // The grid's advance: the next row after a refresh (the perpendicular point advances as it
  // takes an observation instead).
  bool m_bAdvanceOnRefresh = true;
  // Set while the dialog closes: the fields losing the focus then change nothing.
  bool m_bClosing = false;
  int m_nTitle;
  int m_nFirstColumn, m_nFirstRow;
  std::vector<tw::measure::MeasuredRow> m_rows;
  std::vector<CString> m_cells;  // (rows + 1) x 6
  std::unique_ptr<CGridCtrl> m_grid;
};

// Mode 12: the line through rows 1 and 2 met by the sighting of row 3.
class CLineAngOffsetDlg : public CLineRowsDlg {
 public:
  static constexpr UINT kTemplate = 2655;
  CLineAngOffsetDlg();
  int OnStore() override;
  bool IsComplete(int i) const override;

 protected:
  CString MeasurePrompt() const override;
  CString HelpPage() const override { return L"Line_-_Angle_Offset.htm"; }
  void SetUpKeys() override;
  bool HasLinePoint(int i) const override { return i < 2; }
  void EmptyRow(int i) override;
};

// Mode 13: along, square off and above the line through rows 1 and 2.
class CLineDistOffsetDlg : public CLineRowsDlg {
 public:
  enum : int {
    kAlong = 746,
    kSquare = 745,
    kHeight = 1284,
    kAlongSign = 1153,
    kSquareSign = 1152,
    kHeightSign = 1151,
  };
  static constexpr UINT kTemplate = 2654;
  CLineDistOffsetDlg();
  void Prepare(const TSObservation* obs, int reset) override;
  void Refresh() override { RefreshAll(1); }
  // grid 1: the grid too and the next row; 0 the distances and sign captions only.
  void RefreshAll(int grid);
  int OnStore() override;
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  double m_dAlong = 0.0, m_dSquare = 0.0, m_dHeight = 0.0;
  double m_dAlongSign = 1.0, m_dSquareSign = 1.0, m_dHeightSign = 1.0;
  CString m_strAlong, m_strSquare, m_strHeight;
  CString SignCaption(int id) const;

 protected:
  CString MeasurePrompt() const override;
  CString HelpPage() const override { return L"Line_-_Distance_Offset.htm"; }
  void SetUpKeys() override;
  void Layout(const CRect& content) override;

 private:
  void ShowTexts();
  CEditEx m_alongEdit, m_squareEdit, m_heightEdit;
};

// Mode 11: the crossing of the line through rows 1 and 2 with the line through rows 3 and 4.
class CLineIntersectDlg : public CLineRowsDlg {
 public:
  static constexpr UINT kTemplate = 2652;
  CLineIntersectDlg();
  int OnStore() override;

 protected:
  CString MeasurePrompt() const override;
  CString HelpPage() const override { return L"Two_Line_Intersection.htm"; }
  void SetUpKeys() override;
  void DrawLines() override;
};

// Mode 14: the foot of the perpendicular from row 3 (measured, or a job point) onto the line
// through rows 1 and 2.
class CLinePerpPntDlg : public CLineRowsDlg {
 public:
  enum : int { kPointName = 2654, kPick = 1151 };
  static constexpr UINT kTemplate = 2656;
  static constexpr int kPickResult = 3;
  CLinePerpPntDlg();
  // An observation for the selected row, or a job point for the third row.
  void Prepare(const TSObservation* obs, int reset) override { Prepare(obs, nullptr, reset); }
  void Prepare(const TSObservation* obs, CgPoint* point, int reset);
  void Refresh() override;
  int OnStore() override;
  bool IsComplete(int i) const override;
  bool CanStore() const override;
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // The name typed for the third point: a job point fills it, anything else empties it.
  void OnPointNameKillFocus();
  // The third point is a job point (row 3 then has no observation).
  bool ThirdIsJobPoint() const { return m_rows[2].point.name[0] != L'\0' && !IsComplete(2); }
  CString m_strName;

 protected:
  CString MeasurePrompt() const override;
  CString HelpPage() const override { return L"Line_-_Perpendicular_Point.htm"; }
  void SetUpKeys() override;
  void Layout(const CRect& content) override;
  void EmptyRow(int i) override;

 private:
  CEditEx m_nameEdit;
};
