#pragma once
// The spiral-curve-spiral editor: a symmetric transition group (entry spiral, circular curve,
// exit spiral) entered in one dialog from the rotation, the two spiral lengths, the radius and
// the curve length. The three working copies are chained end to start and solved in turn; OK
// writes them into the three elements (disabled while the last chain failed).

#include <memory>

#include "app/roads/ElementEditor.h"

class AlignmentLQ;
class CurveLQ;
class SpiralLQ;

class CSCSEditor : public CElementEditor {
 public:
  static constexpr UINT kTemplate = 2583;
  static constexpr int kRows = 19;
  enum Row {
    kRot,
    kEntryLength,
    kExitLength,
    kRadius,
    kCurveLength,
    kStartStation,
    kStartNorth,
    kStartEast,
    kDirStart,
    kCurveStation,
    kCurveNorth,
    kCurveEast,
    kExitStation,
    kExitNorth,
    kExitEast,
    kEndStation,
    kEndNorth,
    kEndEast,
    kDirEnd
  };

  CSCSEditor();
  ~CSCSEditor() override;

  // Does nothing for a null curve; the alignment is not used.
  void Open(SpiralLQ* entry, CurveLQ* curve, SpiralLQ* exit, AlignmentLQ* alignment, CAlignEditor* owner);
  void Recalculate(int rebuild);
  SpiralLQ* GetEntryCopy() const { return m_pEntry.get(); }
  CurveLQ* GetCurveCopy() const { return m_pCurve.get(); }
  SpiralLQ* GetExitCopy() const { return m_pExit.get(); }
  int LastSolveFailed() const { return m_bFailed; }

  void OnOK() override;
  void OnCancel() override;

 protected:
  void OnGridEndEdit(int row, const CString& text) override;

 private:
  void DrawHighlight();
  void Close();

  SpiralLQ* m_pEntryElement = nullptr;
  CurveLQ* m_pCurveElement = nullptr;
  SpiralLQ* m_pExitElement = nullptr;
  std::unique_ptr<SpiralLQ> m_pEntry;
  std::unique_ptr<CurveLQ> m_pCurve;
  std::unique_ptr<SpiralLQ> m_pExit;
  int m_bFailed = 0;
};
