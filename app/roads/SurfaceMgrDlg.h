#pragma once
// The surface manager: the job's surfaces as a tree (surface groups, their surfaces and under
// each surface its three map displays: contours, triangle edges, shaded faces). A tap on an
// item's icon switches displays, which builds or clears the surface in the surface engine and
// redraws the map; a double tap shows a surface's report. Surface files are loaded and saved
// here, and the surface settings and volume calculation are reached from here. It also fills
// the surface lists of the other surface screens (FillSurfaceCombo). One instance, owned by the
// program, hidden when closed. User-interface thread only.

#include "app/shell/XGDialog.h"
#include "tools/base/Btn.h"

class SurfaceLQ;
class SurfacesLQ;

class CSurfaceMgrDlg : public CXGDialog {
 public:
  static constexpr UINT kTemplate = 2039;
  enum : UINT { kVolume = 1152, kSettings = 1151, kSave = 1263, kLoad = 1153, kTree = 1375 };
  // The display bits of a surface (the Object flag word), by the display item's data.
  static constexpr unsigned kDisplayBits[3] = {0x2000, 0x200, 0x1000};
  // The longest storage name the surface engine keeps.
  static constexpr int kMaxStoreName = 63;

  explicit CSurfaceMgrDlg(CWnd* parent = nullptr);
  ~CSurfaceMgrDlg() override;

  BOOL OnInitDialog() override;
  void OnCancel() override;
  void OnPaint() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  BOOL PreTranslateMessage(MSG* msg) override;

  void RefreshTree();
  void FillTree(int incremental);
  static void FillSurfaceCombo(CComboBox* box);
  void RebuildSurfaces(int force);
  SurfaceLQ* GetSelectedSurface(int report);
  // A tap on an item's icon; 1 when handled.
  int OnIconTap(HTREEITEM item);
  void OnTreeDblClk();
  void OnLoadSurfaceFile();
  void OnSaveSurfaceFile();
  void OnSurfaceSettings();
  void OnVolume();
  void UpdateCheckImages();
  CTreeCtrl& Tree() { return m_tree; }
  // The tree item of a model object (a group or a surface); null when not listed.
  HTREEITEM FindItem(const void* data) const;

  int m_bTreeFilled = 0;
  CComboBox* m_pRefillCombo = nullptr;

 protected:
  // The surface settings, run modally: true after OK.
  virtual bool RunSurfaceSettings();

 private:
  // The item of a listed group; null when not listed (an item of another group object of the
  // same name is dropped).
  HTREEITEM FindGroupItem(SurfacesLQ* group);
  // Lists the group's surfaces under its item: items of surfaces it no longer holds go, its new
  // surfaces are added.
  void ListSurfaces(HTREEITEM groupItem, SurfacesLQ* group);
  void AddDisplayItems(HTREEITEM surfaceItem);
  void EnsureControls();

  CBtn m_buttons[4];
  CTreeCtrl m_tree;
  CImageList m_images;
  int m_bButtonsReady = 0;
};
