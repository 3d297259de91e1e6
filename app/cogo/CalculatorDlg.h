#pragma once
// The stack calculator: the keypad (drawn from the key table), the stack list, the entry field
// and the shift and close buttons over the calculator's arithmetic (CalcEngine). One object
// per program, kept between openings with its stack; the stack file keeps it over restarts.

#include "app/cogo/CalcEngine.h"
#include "app/shell/XGDialog.h"

struct CalcKey {
  int code;
  const wchar_t* normal;
  const wchar_t* shifted;
  RECT rc[3];  // x, y, width, height in the landscape, portrait and full-screen portrait keypads
};

class CCalculatorDlg : public CXGDialog {
 public:
  static constexpr UINT kTemplate = 2664;
  static constexpr UINT kPicture = 2893, kStack = 2701, kEntry = 2663, kClose = 2691, kShift = 2687;
  static constexpr int kKeyCount = 40;
  static const CalcKey* KeyTable();
  // The key at a point relative to the keypad's corner in a layout (0 landscape, 1 portrait,
  // 2 full-screen portrait), edges included; 0 when none.
  static int KeyAt(CPoint p, int layout);

  explicit CCalculatorDlg(CWnd* parent = nullptr);

  void SetInitialValue(const CString& text) { m_strInitial = text; }
  void SetStackFolder(int enable, const CString& folder);
  void SetReturnMode(int mode) { m_nReturnMode = mode; }
  CString GetResult() const;
  CString StackPath() const;
  CalcEngine& Engine() { return m_calc; }
  int Layout() const;  // 0, 1 or 2 as KeyAt takes it
  CPoint KeypadOrigin() const { return m_ptOrigin; }
  // Runs a key as a tap would: entry field read, key run, message shown, field and list shown.
  void RunKey(int code);
  void SetShift(int on);

  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void OnPaint() override;
  void OnLButtonDown(UINT flags, CPoint p) override;

 private:
  void LayoutControls(const CRect& rc);
  void RefreshStack(int rebuild);
  void ReadEntry();
  void ShowEntry();
  void CloseWithKey();
  double ReadInitial(const CString& text) const;

  CalcEngine m_calc;
  int m_nReturnMode = 1;
  int m_bStackFile = 0;
  CString m_strFolder;
  CString m_strInitial;
  CPoint m_ptOrigin{0, 0};
  int m_bPlaced = 0;
};
