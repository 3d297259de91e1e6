#pragma once
// The line editor: one straight element of an alignment, edited in place. The start comes
// from the element before; the surveyor sets direction and length, or the end by coordinates,
// by end station or by a job point named or picked on the map. Cancel restores the line.

#include <memory>

#include "app/roads/ElementEditor.h"

class AlignmentLQ;
class LineLQ;

class CLineEditor : public CElementEditor {
 public:
  static constexpr UINT kTemplate = 2177;
  // Rows: start station, start point, start northing, start easting (read-only), direction,
  // length, end northing, end easting, end station, end point.
  enum Row {
    kStartStation,
    kStartPoint,
    kStartNorth,
    kStartEast,
    kDir,
    kLength,
    kEndNorth,
    kEndEast,
    kEndStation,
    kEndPoint
  };

  CLineEditor();
  ~CLineEditor() override;

  // Does nothing for a null line; the alignment is not used.
  void Open(LineLQ* line, AlignmentLQ* alignment, CAlignEditor* owner);
  void FillGrid();
  LineLQ* GetLine() const { return m_pLine; }

  void OnOK() override;
  void OnCancel() override;

  // The pick tool's callback (it carries no context).
  static void OnEndPointPicked(int code, CgPointLQ* point);

 protected:
  void OnGridClick(int row, int col) override;
  void OnGridEndEdit(int row, const CString& text) override;
  void OnPointPicked(int row, CgPointLQ* point) override;

 private:
  void SetEndPointName(const CString& name);
  void Close();

  static CLineEditor* s_pThis;
  LineLQ* m_pLine = nullptr;
  std::unique_ptr<LineLQ> m_pBackup;
};
