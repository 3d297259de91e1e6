#pragma once
// Two small modal building blocks other screens use: the read-only report viewer and the
// pop-up list, which either hosts a grid the caller hands in (a pick list) or shows a column
// or two of item buttons as a menu.

#include <vector>

#include "app/shell/XGDialog.h"

class CBtn;
class CGridCtrl;
class Object;

class CTextDlg : public CXGDialog {
 public:
  explicit CTextDlg(CWnd* parent = nullptr);
  // Shows the report; mode 0 has one closing key, any other value the two standard keys.
  // Answers 1 or 2 for the soft keys, 2624 for the middle key.
  int ShowText(const CString& title, const CString& text, int mode);

  BOOL OnInitDialog() override;
  void OnPaint() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // Takes the caret and any selection out of the text and hands the focus to the right key.
  void ClearCaret();

  static constexpr UINT kEdit = 1015;

 private:
  CString m_strText;
  int m_nMode = 0;
};

class CSmartMenu : public CXGDialog {
 public:
  explicit CSmartMenu(CWnd* parent = nullptr);
  ~CSmartMenu() override;

  static constexpr UINT kCommandBase = 2505;
  static constexpr int kMaxCommands = 21;
  static constexpr UINT kGridId = 1150;

  void Setup(Object* listener, CGridCtrl* grid, const CString& title, int mode);
  // Button form: the title first, then one caption per item; optional bitmap ids per item.
  void SetItems(const std::vector<CString>& items, const std::vector<int>& bitmaps = {});
  INT_PTR DoModal() override;

  BOOL OnInitDialog() override;
  void OnPaint() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  BOOL DestroyWindow() override;

  // The item buttons' rectangles for n items in a client area: one column up to six items,
  // two beyond; 32 high unless the rows do not fit, centred.
  static std::vector<CRect> LayoutButtons(int n, const CRect& client);
  // Auto-size: each column as wide as its widest text plus 24.
  void AutoSizeColumns();

  int m_bExpandColumns = 1;
  int m_bAutoSizeColumns = 0;
  int m_nPreselectedRow = -1;
  int m_bKeysEnabled = 0;
  CString m_strHelp;

 private:
  std::vector<CString> m_items;
  std::vector<int> m_bitmaps;
  std::vector<CBtn*> m_buttons;
  CGridCtrl* m_pGrid = nullptr;
  CWnd* m_pGridParent = nullptr;
  Object* m_pListener = nullptr;
  int m_bGridForm = 0;
};
