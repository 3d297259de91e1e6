#pragma once
// The alignment manager: the job's road alignments grouped by their alignment groups, the
// selected one highlighted on the map and in a small map preview; New, Delete, and Settings,
// which hands the alignment to the road settings through the stake-out manager. One instance,
// made by the stake-out manager's road screens on first use and kept. User-interface thread
// only.

#include <memory>

#include "app/shell/XGDialog.h"
#include "platform/grid/GridCtrl.h"
#include "tools/base/Btn.h"

class AlignmentLQ;
class Alignments;
class AlignmentsCollectionLQ;
class CNDCControl;

class CAlignmentDlg : public CXGDialog {
 public:
  static constexpr UINT kTemplate = 2171;
  enum : UINT { kGrid = 1150, kNew = 2807, kSettings = 1184, kDelete = 1188, kMap = 1186, kPreview = 2611 };

  explicit CAlignmentDlg(CWnd* parent = nullptr);
  ~CAlignmentDlg() override;

  void Open(AlignmentsCollectionLQ* collection, Alignments* group, const CString& fileName);
  void OpenSettings(AlignmentLQ* alignment);

  BOOL OnInitDialog() override;
  void OnPaint() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  void FillList();
  void UpdateButtons();
  void OnRowClick(int row, int column);
  void OnRowDoubleClick(int row, int column);
  void OnNew();
  void OnDelete();
  void OnClose();
  void HighlightSelected(int clearOnly);

  AlignmentLQ* Selected() const { return m_pSelected; }
  Alignments* CurrentGroup() const { return m_pGroup; }
  CGridCtrl& Grid() { return m_grid; }
  // The expanded state of a group (the dialog's own; 0 when a group is first listed).
  int IsExpanded(const Alignments* group) const;

 private:
  void EnsureControls();
  void Layout();

  AlignmentsCollectionLQ* m_pCollection = nullptr;
  Alignments* m_pGroup = nullptr;
  AlignmentLQ* m_pSelected = nullptr;
  CString m_fileName;
  int m_bFilledOnce = 0;
  std::vector<const Alignments*> m_expanded;
  CGridCtrl m_grid;
  CImageList m_images;
  CBtn m_buttons[4];
  std::unique_ptr<CNDCControl> m_pView;
  int m_bControls = 0;
};
