#pragma once
// The spiral editor: one transition spiral (clothoid) of an alignment from its rotation, the
// radius at each end (one infinite) and its length, solved by the model on a working copy. OK
// writes the copy into the spiral (disabled while the last solve failed), Cancel drops it.

#include <memory>

#include "app/roads/ElementEditor.h"

class AlignmentLQ;
class SpiralLQ;

class CSpiralEditor : public CElementEditor {
 public:
  static constexpr UINT kTemplate = 2181;
  static constexpr int kRows = 15;
  enum Row {
    kRot,
    kRadiusStart,
    kRadiusEnd,
    kLength,
    kTheta,
    kStartStation,
    kStartNorth,
    kStartEast,
    kDirStart,
    kEndStation,
    kEndNorth,
    kEndEast,
    kDirEnd,
    kPINorth,
    kPIEast
  };

  CSpiralEditor();
  ~CSpiralEditor() override;

  void Open(SpiralLQ* spiral, AlignmentLQ* alignment, CAlignEditor* owner);
  void Recalculate(int rebuild);
  SpiralLQ* GetWorkingCopy() const { return m_pCopy.get(); }
  int LastSolveFailed() const { return m_bFailed; }

  void OnOK() override;
  void OnCancel() override;
  virtual void Close();

 protected:
  void OnGridEndEdit(int row, const CString& text) override;

 private:
  void DrawHighlight();

  SpiralLQ* m_pSpiral = nullptr;
  AlignmentLQ* m_pAlignment = nullptr;
  std::unique_ptr<SpiralLQ> m_pCopy;
  int m_bFailed = 0;
};
