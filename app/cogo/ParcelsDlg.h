#pragma once
// The parcels list: the job's LandXML parcel groups with, under each expanded group, its
// parcels. A tap on a group's name opens or closes it, on its image shows or hides the group on
// the map; a tap on a parcel's name selects it for storing, on its image highlights it on the
// map. Store writes the selected parcel's boundary as job points (with or without a figure).
//
// Groups and parcels are kept by name and looked up in the job's document on every fill, tap
// and store: a parcel that went with its job is never followed (its row is refilled instead).
// One list for the program, modeless, hidden on close. User-interface thread only.

#include <set>
#include <vector>

#include "app/shell/XGDialog.h"
#include "platform/grid/GridCtrl.h"
#include "tools/base/Btn.h"

class ParcelLQ;
class ParcelsLQ;
class ParcelsCollectionLQ;

class CParcelsDlg : public CXGDialog {
 public:
  static constexpr UINT kTemplate = 2559;
  enum : UINT { kGrid = 1150, kStore = 1771, kSecond = 1016 };
  // Images of the rows (bitmap 430).
  enum : int { kCollapsed = 26, kExpanded = 27, kParcelImage = 28, kOff = 32, kOn = 33 };

  explicit CParcelsDlg(CWnd* parent = nullptr);
  ~CParcelsDlg() override;

  // Each opening: no parcel selected, the rows filled afresh from the job's parcels, shown
  // modeless with the focus.
  void Open();
  // The job closes: selection, highlight and the groups' states are forgotten.
  void JobClosed();

  BOOL OnInitDialog() override;
  BOOL DestroyWindow() override;
  void OnPaint() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  void FillGrid();
  void OnGridClick(int row, int column);
  void OnStorePoints();
  void EnableButtons();

  // The selected and the highlighted parcel as they are now in the job (null when none or gone).
  ParcelLQ* SelectedParcel() const;
  ParcelLQ* HighlightedParcel() const;
  int IsExpanded(const CString& group) const { return m_expanded.count(group) ? 1 : 0; }
  CGridCtrl& Grid() { return m_grid; }
  // What a row stands for: 0 group, 1 parcel, -1 none.
  int RowKind(int row) const;

  // The store question (yes: points only); the test answers it.
  virtual int AskYesNo(const CString& title, const CString& text);

  // A parcel of the job's document by its group's and its own name (null when either is gone),
  // and the names a parcel is kept under there (false when it is in no group).
  static ParcelLQ* Resolve(const CString& group, const CString& parcel);
  static bool NamesOf(const ParcelLQ* parcel, CString& group, CString& name);

 private:
  // A grid row's group and parcel names (the parcel empty on a group's row).
  struct Row {
    CString group, parcel;
  };
  static ParcelsCollectionLQ* Collection();
  void EnsureControls();
  void Layout();

  CGridCtrl m_grid;
  CImageList m_images;
  CBtn m_buttons[2];
  int m_bControls = 0;
  std::vector<Row> m_rows;
  std::set<CString> m_expanded;
  Row m_selected, m_highlighted;
  CString m_lastGroup;
};
