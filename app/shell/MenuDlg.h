#pragma once
// The menus: full-page dialogs of large buttons, one per item, built in code. The buttons sit
// on a panel that lays them out in one column, in two, or in two with a scroll bar.

#include <vector>

#include "app/shell/XGDialog.h"

class CMenu1Dlg;

class CMenu2Dlg : public CWnd {
 public:
  explicit CMenu2Dlg(CMenu1Dlg* owner) : m_pOwner(owner) {}
  ~CMenu2Dlg() override;
  BOOL CreatePanel(CWnd* parent);
  void OnPaint() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnVScroll(UINT code, UINT pos, CScrollBar* bar) override;
  void Layout();
  // One button per item (made once; painting makes them when nothing did before).
  void CreateButtons();
  // Position of the item button that is this window, -1 when it is none of them.
  int ButtonIndex(const CWnd* wnd) const;
  int ItemHeight() const { return 35; }
  // Button at a position (for tests), null when none.
  CButton* Button(int i) const { return i >= 0 && i < static_cast<int>(m_buttons.size()) ? m_buttons[i] : nullptr; }
  CScrollBar& ScrollBar() { return m_scroll; }

  int m_bLayoutNeeded = 1;

 private:
  CMenu1Dlg* m_pOwner;
  std::vector<CButton*> m_buttons;
  CScrollBar m_scroll;
  int m_nLastPos = 0;
  bool m_bCreated = false;
};

class CMenu1Dlg : public CXGDialog {
 public:
  explicit CMenu1Dlg(CWnd* parent = nullptr);
  ~CMenu1Dlg() override;
  int AddItem(const CString& text, int value, int image);
  int DoModal(int mode);
  int GetSelectedItem() const;
  void SelectItem(int index);
  int GetItemCount() const { return static_cast<int>(m_texts.size()); }
  const CString& ItemText(int i) const { return m_texts[i]; }
  int ItemImage(int i) const { return m_images[i]; }
  CMenu2Dlg* Panel() const { return m_pPanel; }

  BOOL OnInitDialog() override;
  void OnPaint() override;
  void OnOK() override;
  void OnCancel() override;
  BOOL PreTranslateMessage(MSG* msg) override;

 private:
  void DestroyPanel();
  CMenu2Dlg* m_pPanel = nullptr;
  std::vector<CString> m_texts;
  std::vector<int> m_values;
  std::vector<int> m_images;
  int m_nChosen = -1;
  int m_nMode = 0;
};

constexpr int kMenuMaxItems = 50;
constexpr int kMenuItemSelected = 8;
