#pragma once
// The zone editor: the station-dependent parts of one zone of a road template in one grid, by
// mode: 0 the zone's own values (read-only), 1 its slope transitions, 2 its width transitions,
// 3 its cut and fill slope ranges. Three push-on buttons choose the list, three more add,
// delete and delete all. Edits change the zone at once; Cancel puts back the copy taken on
// opening. The template editor makes it once and keeps it. User-interface thread only.

#include <memory>

#include "app/shell/XGDialog.h"
#include "platform/grid/GridCtrl.h"

class Zone;

class CZoneEditorDlg : public CXGDialog {
 public:
  static constexpr UINT kTemplate = 2628;
  enum : UINT {
    kGrid = 1150,
    kSlopes = 2618,
    kWidths = 2619,
    kCutFill = 1610,
    kAdd = 2587,
    kDelete = 1721,
    kDeleteAll = 1602
  };

  explicit CZoneEditorDlg(CWnd* parent = nullptr);
  ~CZoneEditorDlg() override;

  void Open(Zone* zone, CXGDialog* caller);
  static double SlopeFromVertDistance(double width, double vertDistance);

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void OnPaint() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  // The steps of the screen (also what tests drive).
  void SetMode(int mode);
  void OnGridClick(int row, int column);
  void OnGridEndEdit(int row, int column, const CString& text);
  void OnAdd();
  void OnDelete();
  void OnDeleteAll();
  int Mode() const { return m_nMode; }
  int SelectedRow() const { return m_nSelected; }
  Zone* EditedZone() const { return m_pZone; }
  CGridCtrl& Grid() { return m_grid; }
  // The caption a list button shows (its count).
  CString ButtonCaption(UINT id) const;

 private:
  void FillGrid();
  void FillZoneGrid();
  void FillSlopeGrid();
  void FillWidthGrid();
  void FillCutFillGrid();
  void WriteSlopeRow(int row);
  void UpdateButtons();
  void Close();
  void EnsureGrid();
  int ListCount(int mode) const;

  CXGDialog* m_pCaller = nullptr;
  int m_nMode = 0;
  int m_nSelected = -1;
  std::unique_ptr<Zone> m_pBackup;
  Zone* m_pZone = nullptr;
  CGridCtrl m_grid;
  int m_bLayout = 1;
};
