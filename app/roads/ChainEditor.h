#pragma once
// The chain editor: an alignment element given by an ordered list of job point names, built
// from points and line-work lines picked on the map, edited in place (Cancel restores it). On
// OK the chain may become a vertical profile of the alignment made from the points'
// elevations.

#include <memory>

#include "app/roads/ElementEditor.h"

class AlignmentLQ;
class ChainLQ;
class CBtn;
struct figure_rec;

class CChainEditor : public CElementEditor {
 public:
  static constexpr UINT kTemplate = 2630;
  static constexpr UINT kPickPoint = 2607;
  static constexpr UINT kRemovePoint = 1721;
  static constexpr UINT kPickLine = 2606;
  static constexpr UINT kRemoveAll = 1602;

  CChainEditor();
  ~CChainEditor() override;

  void Open(ChainLQ* chain, AlignmentLQ* alignment, CAlignEditor* owner);
  // Appends a name not yet in the list (empty names ignored); with refresh the grid and the
  // buttons follow.
  void AddPoint(const CString& name, int refresh);
  void RemovePoint(const CString& name);
  // The picked line's points in its order, each name once.
  void AddPickedLines(figure_rec* line);
  void FillGrid();
  void UpdateButtons();
  // Asks for a profile name and makes the alignment's profile of that name from the chain's
  // points; 1 when one was made. A name already used is refused and asked again.
  int CreateProfileFromChain();
  ChainLQ* GetChain() const { return m_pChain; }
  int GetSelectedRow() const { return m_nSelectedRow; }

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  static void OnPointPickedCallback(int code, CgPointLQ* point);

 protected:
  void OnGridClick(int row, int col) override;
  void OnGridEndEdit(int row, const CString& text) override { (void)row, (void)text; }
  void OnPointPicked(int row, CgPointLQ* point) override;
  void PlaceControls(const CRect& area) override;

 private:
  void Close();

  static CChainEditor* s_pThis;
  ChainLQ* m_pChain = nullptr;
  AlignmentLQ* m_pAlignment = nullptr;
  std::unique_ptr<ChainLQ> m_pBackup;
  int m_nSelectedRow = 0;
  std::unique_ptr<CBtn> m_pButtons[4];
};
