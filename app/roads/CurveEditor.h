#pragma once
// The curve editor: one circular curve of an alignment, entered by one of fifteen calculation
// methods (which pair of values is given). The model's curve solver derives the rest on a
// working copy; OK writes the copy into the curve, Cancel drops it. While the last solve
// failed, OK stays disabled so that no half-computed curve goes into the alignment.

#include <memory>

#include "app/roads/ElementEditor.h"

class CurveLQ;
class CComboBox;

class CCurveEditor : public CElementEditor {
 public:
  static constexpr UINT kTemplate = 2179;
  static constexpr UINT kMethodList = 2605;
  static constexpr int kRows = 25;
  enum Row {
    kRot,
    kLength,
    kRadius,
    kChord,
    kChordDir,
    kDelta,
    kDegreeArc,
    kDegreeChord,
    kTangent,
    kCenterName,
    kCenterNorth,
    kCenterEast,
    kStartName,
    kStartStation,
    kStartNorth,
    kStartEast,
    kDirStart,
    kEndName,
    kEndStation,
    kEndNorth,
    kEndEast,
    kDirEnd,
    kPIStation,
    kPINorth,
    kPIEast
  };
  // The fifteen methods in list order: text id and method word.
  struct Method {
    UINT text;
    unsigned word;
  };
  static const Method kMethods[15];

  CCurveEditor();
  ~CCurveEditor() override;

  // Does nothing for a null curve.
  void Open(CurveLQ* curve, CAlignEditor* owner);
  void Recalculate(int rebuild);
  // The method list's choice (list index).
  void OnMethodChange(int index);

  CurveLQ* GetWorkingCopy() const { return m_pCopy.get(); }
  CurveLQ* GetCurve() const { return m_pCurve; }
  int LastSolveFailed() const { return m_bFailed; }
  CComboBox* MethodList() const;
  // The point names kept for the centre, start and end rows.
  const CString& PointName(int row) const;

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  static void OnPointPickedCallback(int code, CgPointLQ* point);

 protected:
  void OnGridClick(int row, int col) override;
  void OnGridEndEdit(int row, const CString& text) override;
  void OnPointPicked(int row, CgPointLQ* point) override;
  void PlaceControls(const CRect& area) override;

 private:
  void TakePoint(int row, CgPointLQ* point);
  void DrawHighlight();
  void Close();

  static CCurveEditor* s_pThis;
  CurveLQ* m_pCurve = nullptr;
  std::unique_ptr<CurveLQ> m_pCopy;
  CString m_names[3];  // centre, start, end
  int m_bFailed = 0;
};
