#pragma once
// The base of the program's dialogs: a page the size of the main window with a header band
// (title and tappable icons), up to three soft keys along the bottom, the theme's background,
// a help page, and keys suited to a hand-held: Enter moves to the next field, Escape does
// nothing. Modal runs suspend map updates; modeless runs take the application keys.

#include "platform/framework/Afx.h"

class CXGHeader : public CWnd {
 public:
  CXGHeader();
  void OnPaint() override;
  // The hot-spot value under the point (header coordinates, edges included), 0 for none.
  int HitTest(int x, int y) const;
  int m_nMask = 0;
  COLORREF m_start, m_end, m_text;

 private:
  struct Spot {
    int value;
    RECT rc;
  };
  Spot m_spots[10] = {};
  int m_nSpots = 0;
};

class CXGDialog : public CDialog {
  DECLARE_MESSAGE_MAP()
 public:
  CXGDialog(UINT templateId, CWnd* parent = nullptr);
  ~CXGDialog() override;

  // The command of the middle soft key.
  static constexpr UINT kMiddleKey = 2624;

  INT_PTR DoModal() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  BOOL DestroyWindow() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnPaint() override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnMove(int x, int y) override;
  void OnClose() override;
  void OnLButtonDown(UINT flags, CPoint p) override;
  HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;

  void SetTitle(const CString& title);
  CString GetTitle() const { return m_strTitle; }
  void SetHelpPage(const CString& page);
  CString GetHelpPage() const { return m_strHelpPage; }
  void ShowHelp();
  void SetKeyLayout(int layout);
  int GetKeyLayout() const { return m_nKeyLayout; }
  void SetLeftKey(const CString& text, int icon);
  void SetRightKey(const CString& text, int icon);
  void SetMiddleKey(const CString& text, int icon);
  void SetMiddleKeyTooltip(const CString& text) { m_strTip[2] = text; }
  void UpdateKeys();
  int GetKeyHeight() const { return 32; }
  void RecalcLayout(LPRECT rc);
  // Paints the dialog; when its layout was stale (first paint, new size) it also lays out the
  // header and keys, answers the rectangle left for the dialog's own controls and returns true.
  bool PaintAndLayout(CRect& content);
  int ShowModeless(int activate);
  void HideModeless();
  void CloseModeless();
  void ToggleInputPanel();
  CString GetDefaultKeyText() const { return m_strStock[0]; }
  CString GetAltRightKeyText() const { return m_strStock[1]; }
  CString GetAltRightKeyText2() const { return m_strStock[2]; }
  CString GetAltLeftKeyText() const { return m_strStock[3]; }
  CButton* GetKey(int index) const { return m_pKeys[index]; }

  // Header icons (switched off by derived dialogs before OnInitDialog).
  int m_bLogo = 1, m_bHelpIcon = 1, m_bCalcIcon = 1, m_bStartIcon = 0, m_bKeyboardIcon = 1;
  int m_bPreferRightKey = 1;
  int m_bBoldKeys = 0;
  int m_nBodyTop = 2;

 protected:
  void PlaceDialog();
  int m_bCreated = 0;
  int m_bModalRun = 0;
  int m_bInitialised = 0;
  int m_bLayoutDirty = 1;
  int m_nKeyLayout = 1;
  int m_bHasMiddleKey = 0;
  CString m_strTitle = L"Varnel Layout";
  CString m_strHelpPage = L"File_Not_Found.htm";
  CString m_strKey[3];
  CString m_strTip[3];
  CString m_strStock[4];
  UINT m_nKeyIcon[3] = {594, 595, 0};
  CButton* m_pKeys[3] = {nullptr, nullptr, nullptr};  // left (1), right (2), middle (kMiddleKey)
  CXGHeader* m_pHeader = nullptr;
  CWnd* m_pRemembered = nullptr;
  CBrush m_brush;
  CWnd* m_pParent = nullptr;
  UINT m_nTemplate = 0;
};

// Keeps map updates off while it lives and restores the previous state; the map is drawn once
// when updates come back on.
class MapUpdateGuard {
 public:
  explicit MapUpdateGuard(bool noRefresh = false);
  ~MapUpdateGuard();
  MapUpdateGuard(const MapUpdateGuard&) = delete;
  MapUpdateGuard& operator=(const MapUpdateGuard&) = delete;

 private:
  int m_saved;
  bool m_noRefresh;
  bool m_held = false;
};

// Text by number from the resource library ("???" when it has none).
CString ShellText(UINT id);
