#pragma once
// The stake list screen: the job's stake list (points with a stake order, kept in the job's
// points table) as a grid of name, code, staked image and the hidden order. Points are added
// through the point search or picked on the map, removed, cleared, moved, renumbered in name
// order or ordered by nearest neighbour; staking a row puts the stake points screen into list
// order from that point. One instance, made by the stake-out manager on first use and kept
// hidden between uses; the map pick reaches it through the single instance's pointer.
// User-interface thread only.

#include <memory>

#include "app/shell/XGDialog.h"
#include "platform/grid/GridCtrl.h"
#include "tools/base/Btn.h"

class CgPointLQ;
class StkManager;

class CStakeListDlg : public CXGDialog {
 public:
  static constexpr UINT kTemplate = 2161, kGrid = 1150;
  static constexpr UINT kAddByFind = 1873, kAddFromMap = 1990, kRemove = 1721, kClear = 1602, kMoveUp = 1993,
                        kMoveDown = 1994, kStake = 1995, kRenumber = 1151, kNearest = 1152;
  // The command of a confirmed map pick.
  static constexpr int kPickConfirmed = 2382;

  explicit CStakeListDlg(StkManager& manager, CWnd* parent = nullptr);
  ~CStakeListDlg() override;

  // The single instance (null while there is none).
  static CStakeListDlg* Instance();

  // Shown for a caller (the screen shown again on close; null: none): the list is refilled.
  void SetMode(CWnd* caller);
  void Fill();
  void UpdateButtons();

  BOOL OnInitDialog() override;
  BOOL DestroyWindow() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  void OnPaint() override;

  void OnAddByFind();
  void OnAddFromMap();
  // The map pick's end: the command (kPickConfirmed when a point was confirmed) and the point.
  static void OnPointPicked(int command, CgPointLQ* point);
  void OnRemove();
  void OnClear();
  void OnMoveUp() { Move(1); }
  void OnMoveDown() { Move(0); }
  void OnStake();
  void OnRenumber();
  void OnOrderByNearest();
  void OnClose();

  CGridCtrl& Grid() { return m_grid; }
  CWnd* Caller() const { return m_caller; }

 private:
  void Move(int up);
  void Refresh();
  void Layout();
  // The one selected data row, or -1.
  int SingleRow() const;

  StkManager& m_mgr;
  CWnd* m_caller = nullptr;
  CGridCtrl m_grid;
  std::unique_ptr<CImageList> m_images;
  CBtn m_buttons[9];
};
