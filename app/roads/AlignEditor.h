#pragma once
// The horizontal alignment editor: the elements of one alignment (lines, curves, spirals,
// chains) listed with their lengths and the station at each end; elements added after the
// selected one or at the end with the start values of the element before, opened in the
// editor of their kind, deleted; the alignment drawn in the map's work area while it is
// edited, with a small map preview under the list. OK keeps the changes, Cancel restores the
// elements as they were when the editor opened.
//
// Modeless; user-interface thread only.

#include <memory>
#include <vector>

#include "app/shell/XGDialog.h"

class AlignmentLQ;
class CoordGeomLQ;
class CoordGeomType;
class CGridCtrl;
class CImageList;
class CBtn;
class CMenu;
class CRoadEditorOwner;
class CLineEditor;
class CCurveEditor;
class CSpiralEditor;
class CSCSEditor;
class CChainEditor;

class CAlignEditor : public CXGDialog {
 public:
  static constexpr UINT kTemplate = 2114;
  static constexpr UINT kGridId = 1150;
  static constexpr UINT kAddButton = 1718;
  static constexpr UINT kEditButton = 1015;
  static constexpr UINT kDeleteButton = 1721;
  static constexpr UINT kPreviewButton = 1722;
  static constexpr UINT kMapButton = 1723;
  static constexpr UINT kPreview = 2611;
  // The add menu's commands: line, curve, spiral, spiral-curve-spiral, chain.
  static constexpr UINT kAddLine = 31508;
  static constexpr UINT kAddCurve = 31509;
  static constexpr UINT kAddSpiral = 31510;
  static constexpr UINT kAddSpiralCurveSpiral = 31511;
  static constexpr UINT kAddChain = 31512;

  explicit CAlignEditor(CWnd* parent = nullptr);
  ~CAlignEditor() override;

  // Begins an edit of the alignment's first geometry group; the owner (may be null) is shown
  // again and told the result when the editor closes.
  void Open(AlignmentLQ* alignment, CRoadEditorOwner* owner);
  // An element editor closed (after OK or Cancel) with this element.
  void ElementEdited(CoordGeomType* element);
  // How the element editor about to call ElementEdited closed: 1 OK, 0 Cancel. New elements
  // left with Cancel right after Add go again, all three of a spiral-curve-spiral group.
  void NoteEditorResult(int ok) { m_nEditorResult = ok; }

  void EditElement();
  void OnDeleteElement();
  void OnTogglePreview();
  void OnShowMap();
  // Commands kAddLine .. kAddChain.
  void AddElement(UINT command);

  AlignmentLQ* GetAlignment() const { return m_pAlignment; }
  CoordGeomLQ* GetGeometry() const { return m_pGeometry; }
  CoordGeomType* GetSelectedElement() const { return m_pSelected; }
  int GetSelectedRow() const { return m_nSelectedRow; }
  int IsPreviewShown() const { return m_bPreview; }
  int GetResult() const { return m_nResult; }
  CGridCtrl& Grid() { return *m_pGrid; }
  CLineEditor& GetLineEditor() { return *m_pLineEditor; }
  CCurveEditor& GetCurveEditor() { return *m_pCurveEditor; }
  CSpiralEditor& GetSpiralEditor() { return *m_pSpiralEditor; }
  CSCSEditor& GetSCSEditor() { return *m_pSCSEditor; }
  CChainEditor& GetChainEditor() { return *m_pChainEditor; }
  // The element editor window shown last (for the program's screens and tests).
  CXGDialog* GetOpenEditor() const { return m_pOpenEditor; }

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void OnPaint() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  void FillElementGrid();
  void InsertElement(CoordGeomType* element);
  void RemoveElement(CoordGeomType* element);
  void DrawWorkArea(int fullRedraw);
  void UpdateButtons();
  void OpenEditorFor(CoordGeomType* element);
  void Close();
  void Layout(const CRect& area);
  void SetupPreview();

  AlignmentLQ* m_pAlignment = nullptr;
  CoordGeomLQ* m_pGeometry = nullptr;
  CoordGeomType* m_pSelected = nullptr;
  int m_nSelectedRow = -1;
  std::unique_ptr<CoordGeomLQ> m_pBackup;
  double m_dBackupLength = 0.0;
  CRoadEditorOwner* m_pOwner = nullptr;
  int m_nResult = 0;
  int m_bPreview = 0;
  long m_nPreviewKey = 0;
  std::unique_ptr<CGridCtrl> m_pGrid;
  std::unique_ptr<CImageList> m_pImages;
  std::unique_ptr<CBtn> m_pButtons[5];
  std::unique_ptr<CMenu> m_pAddMenu;
  std::unique_ptr<CLineEditor> m_pLineEditor;
  std::unique_ptr<CCurveEditor> m_pCurveEditor;
  std::unique_ptr<CSpiralEditor> m_pSpiralEditor;
  std::unique_ptr<CSCSEditor> m_pSCSEditor;
  std::unique_ptr<CChainEditor> m_pChainEditor;
  CXGDialog* m_pOpenEditor = nullptr;
  std::vector<CoordGeomType*> m_justAdded;
  int m_nEditorResult = 1;
};
