#pragma once
// The local transformation's parameters dialog and the holder of the transformation itself
// (CLocalTransform): one object for the whole run, made by the application at start-up. The
// modeless window shows the nine parameters in a grid edited in place; from it the surveyor
// sets the scale from the combined scale factor at the current GNSS position, recomputes the
// job from the raw file, or goes back to the point pairs. Parameters computed or edited are
// written to the raw file whenever the window is left (and at job close and exit).

#include <memory>

#include "app/cogo/LocalTransform.h"
#include "app/shell/XGDialog.h"

class CBtn;
class CGridCtrl;
class CLTPairsDlg;

class CLTParamDlg : public CXGDialog, public CLocalTransform {
 public:
  static constexpr UINT kTemplate = 676;
  static constexpr int kGrid = 1150, kPairs = 1184, kScaleFactor = 1808, kRecompute = 2577;
  static constexpr int kRows = 9;

  explicit CLTParamDlg(CWnd* parent = nullptr);
  ~CLTParamDlg() override;

  // Binds the record, enables the scale-factor button while a receiver is connected, fills
  // the grid and puts the focus on the pairs button.
  void Refresh();
  void FillGrid();
  // The display text of a row's value.
  CString RowText(int row) const;
  // An edit of a row's value: 1 stored (the changed flag set and the set put in force), 0
  // refused with a message (nothing changes).
  int EditRow(int row, const CString& text);

  // Sets the scale to the combined factor at the position: the note text (elevation factor,
  // then grid factor); empty when the converter has no factors or the product is no scale.
  CString SetCombinedScaleFactor(double latitude, double longitude, double height);
  void OnScaleFactor();
  void OnRecompute();
  void OnPairs();
  // Writes the pending note and parameter records when the changed flag is set; clears it.
  void WritePending();

  void SetPairsDlg(CLTPairsDlg* pairs) { m_pPairs = pairs; }
  CGridCtrl& Grid() { return *m_grid; }

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void OnPaint() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 protected:
  virtual void ShowMessage(const CString& text);
  virtual int AskYesNo(const CString& text);

 private:
  std::unique_ptr<CGridCtrl> m_grid;
  std::unique_ptr<CBtn> m_btn[3];
  CLTPairsDlg* m_pPairs = nullptr;
};
