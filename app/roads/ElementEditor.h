#pragma once
// What the element editors of an alignment share: a two-column property grid (labels fixed on
// the left, values on the right) with read-only cells in light grey, rotation rows as
// drop-down lists, in-place editing started and abandoned by taps on the value cells, the
// highlight of the edited element in the map's work area with its start, end and
// intermediate markers, the map pick of a point, and the return to the alignment editor.

#include <functional>
#include <memory>
#include <vector>

#include "app/shell/XGDialog.h"
#include "tools/calc/Crds.h"

class CAlignEditor;
class CGridCtrl;
class CImageList;
class CgPointLQ;
class CoordGeomType;
class CSurveyUtility;

class CElementEditor : public CXGDialog {
 public:
  static constexpr UINT kGridId = 1150;
  // Marker images of the highlight: start, end and intermediate points.
  static constexpr int kStartMarker = 1443;
  static constexpr int kEndMarker = 1445;
  static constexpr int kMidMarker = 521;
  // The image on a label whose point can be picked on the map.
  static constexpr int kPickImage = 23;

  CElementEditor(UINT templateId, UINT titleId);
  ~CElementEditor() override;

  CGridCtrl& Grid() { return *m_pGrid; }
  CAlignEditor* Owner() const { return m_pOwner; }
  // The row waiting for a map pick (-1 none).
  int PickRow() const { return m_nPickRow; }

  BOOL OnInitDialog() override;
  void OnPaint() override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  // readOnly 1: the grid's read-only state and the grey background; 0: state and background
  // back to the grid's defaults.
  void SetGridCellReadOnly(int row, int col, int readOnly);
  // A tap on a value cell: abandons the edit open in it, else starts one (read-only cells do
  // not open).
  void OnValueCellClick(int row, int col);

 protected:
  // The grid's taps and ends of in-place edits (column 1 only for the latter).
  virtual void OnGridClick(int row, int col) { OnValueCellClick(row, col); }
  virtual void OnGridEndEdit(int row, const CString& text) { (void)row, (void)text; }
  // Places the dialog's own controls in the area left by the title and keys.
  virtual void PlaceControls(const CRect& area);

  // Makes sure the window exists (an editor opened before it was shown).
  void EnsureWindow();
  // A fresh property grid: rows of labels (text ids; 0 leaves a label empty), the label
  // column fixed and labelWidth wide, row height 18, values editable.
  void BuildPropertyGrid(const std::vector<UINT>& labels, int labelWidth, bool withImages);
  void SetValue(int row, const CString& text);
  // The rotation row: a drop-down list of the two texts, showing the second for rotation 2.
  void SetRotationCell(int row, int rotation, UINT clockwiseText, UINT counterClockwiseText);
  // After an edit of a rotation row: the chosen text lower-cased against the reference text
  // (also lower-cased): equal is 1 (clockwise), else 2.
  static int RotationFromText(const CString& text, UINT referenceText);

  // Values shown and read: distances, stations and coordinates in the job's unit; angles;
  // directions as the job shows them. The null value shows as an empty cell.
  static CSurveyUtility& Unit();
  static CString Dist(double value);
  static CString Angle(double value);
  static CString Direction(double value);
  static double ParseDist(const CString& text);
  static double ParseAngle(const CString& text);
  static CString Text(UINT id);

  // The highlight: the elements drawn by 'draw' into "workarea"/"alignment"/"selected" under
  // the job model's segment, the marker sets emptied and then given the markers. Without
  // 'draw' only clears.
  struct Marker {
    PNT at;
    int symbol;
    int set;
  };
  void Highlight(const std::function<void()>& draw, const std::vector<int>& markerSets,
                 const std::vector<Marker>& markers);
  void ClearHighlight(const std::vector<int>& markerSets) { Highlight(nullptr, markerSets, {}); }

  // The map pick of a point for a row: prompt by text id, the editor hides.
  void StartPick(int row, UINT promptId, void (*callback)(int, CgPointLQ*));
  // The pick tool's answer: tool off (unless keepOn after a confirmed point), the point to
  // the editor, the editor shown again.
  void PickAnswered(int code, CgPointLQ* point, bool keepOn = false);
  virtual void OnPointPicked(int row, CgPointLQ* point) { (void)row, (void)point; }

  // Hides the editor, shows the alignment editor again and hands it the element (with how the
  // editor closed: 1 OK, 0 Cancel).
  void ReturnToOwner(CoordGeomType* element);
  // The solver failed: message with the editor's title and the failure text.
  void ShowFailure(UINT textId);

  CAlignEditor* m_pOwner = nullptr;
  std::unique_ptr<CGridCtrl> m_pGrid;
  std::unique_ptr<CImageList> m_pImages;
  UINT m_nTitleId;
  int m_nPickRow = -1;
  int m_nLabelWidth = 100;
  int m_nClosedWith = 0;
};
