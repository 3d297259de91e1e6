#pragma once
// The coordinate database: a grid over the job's points table with buttons to edit, delete,
// add, find, stake out, offset, summarise and show points in the map. In browse mode the main
// frame keeps one instance and shows it modeless; in selection mode a caller runs one modally
// to let the surveyor pick one job point.

#include "app/shell/XGDialog.h"
#include "platform/grid/GridCtrl.h"
#include "tools/base/Btn.h"

class CgPointLQ;
class CgPointsLQ;

class CCgPointDBFDlg : public CXGDialog {
 public:
  static constexpr UINT kTemplate = 2140;
  static constexpr UINT kGridId = 1150;
  enum Button {
    kNextPage,
    kEdit,
    kDelete,
    kAdd,
    kFind,
    kPrevPage,
    kStake,
    kOffset,
    kSummary,
    kMap,
    kRotateTranslate,
    kTransform,
    kButtonCount
  };
  static const UINT kButtonIds[kButtonCount];

  explicit CCgPointDBFDlg(CWnd* parent = nullptr);

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  BOOL DestroyWindow() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void OnPaint() override;

  // Runs modally to pick one job point (mode 1); the modal result.
  virtual INT_PTR BrowseSelect(int mode);
  void SetMode(int mode);
  int GetMode() const { return m_nMode; }
  // The point chosen by the last selection run that ended with OK (null when none).
  CgPointLQ* ChosenPoint() const { return m_pChosen; }
  CGridCtrl& Grid() { return m_grid; }

  // Which commands the number of selected rows allows.
  struct ButtonStates {
    bool edit, remove, transform, stake, offset, okKey;
  };
  static ButtonStates StatesFor(int selectedRows);
  // The width of one of the five button places for a client width.
  static int PlaceWidth(int clientWidth);
  // The number of rows with a selected cell (from the selected range).
  int SelectedRows();

 private:
  CgPointsLQ* Points();
  void ShowPage(int page);
  void UpdateButtonStates();
  void Edit();
  void Delete();
  void AddPoints();
  void Find();
  void Summary();
  void ShowOnMap();
  // The point of the single selected row (null unless exactly one row is selected).
  CgPointLQ* SinglePoint();
  void Stake();
  void Offset();
  void Transform();
  void RotateTranslate();
  void Close(bool postMenu);
  // The screen takes the activation back after a dialog run over it.
  void TakeBackActivation();

  CBtn m_buttons[kButtonCount];
  CGridCtrl m_grid;
  int m_bSelectRun = 0;
  int m_nMode = 0;
  CgPointLQ* m_pChosen = nullptr;
  int m_nPage = 0;
  int m_bButtonsReady = 0;
};
