#pragma once
// The image button: an owner-drawn push button that shows an icon or a bitmap beside or above
// its caption, in colours of its own for three states (in: the stylus is on it; out: normal;
// focus), flat or raised, optionally with a border, a tool tip, a click sound, a check-box
// (push-on/push-off) mode and a popup menu.
//
// Clicks reach the parent as the standard button's BN_CLICKED (WM_COMMAND with the id). A
// double click counts as a second press, so quick repeated taps each give a click. In check-box
// mode every click toggles the check state before the parent hears of it.
//
// Tap and hold: a WM_NOTIFY whose code is BTNST_TAPHOLD (an NMTAPHOLD record, the point in
// screen coordinates) that reaches the button calls OnTapAndHold, which the program's buttons
// override to show their hint.

#include <memory>

#include "platform/framework/Controls.h"

// Colour slots (SetColor): even numbers backgrounds, odd numbers texts.
constexpr BYTE BTNST_COLOR_BK_IN = 0;
constexpr BYTE BTNST_COLOR_FG_IN = 1;
constexpr BYTE BTNST_COLOR_BK_OUT = 2;
constexpr BYTE BTNST_COLOR_FG_OUT = 3;
constexpr BYTE BTNST_COLOR_BK_FOCUS = 4;
constexpr BYTE BTNST_COLOR_FG_FOCUS = 5;
constexpr BYTE BTNST_MAX_COLORS = 6;

// Results of the setters.
constexpr DWORD BTNST_OK = 0;
constexpr DWORD BTNST_INVALIDRESOURCE = 1;
constexpr DWORD BTNST_FAILEDMASK = 2;
constexpr DWORD BTNST_INVALIDINDEX = 3;
constexpr DWORD BTNST_INVALIDALIGN = 4;

// Where the picture sits (SetAlign).
constexpr BYTE ST_ALIGN_HORIZ = 0;        // picture left, caption right
constexpr BYTE ST_ALIGN_VERT = 1;         // picture above the caption
constexpr BYTE ST_ALIGN_HORIZ_RIGHT = 2;  // caption left, picture right

// The tap-and-hold notification and its record (the timer of the tool-bar base sends it).
constexpr UINT BTNST_TAPHOLD = 2341;
struct NMTAPHOLD {
  NMHDR hdr;
  POINT ptAction{};  // screen coordinates
};

namespace tw::detail {
struct ButtonStImpl;
}

class CCeButtonST : public CButton {
  DECLARE_DYNAMIC(CCeButtonST)
 public:
  CCeButtonST();
  ~CCeButtonST() override;

  // Creates the button as a child window; the owner-drawn style is added.
  BOOL Create(LPCTSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id);

  // Icons by number from the resource library, each at its size (a size of 0 takes 32): in
  // (pressed), out (normal; 0 uses the in icon) and disabled (0: drawn greyed from the out
  // icon). An icon id of 0 removes the pictures.
  DWORD SetIcon(int iconIn, CSize sizeIn, int iconOut = 0, CSize sizeOut = CSize(0, 0), int iconDisabled = 0,
                CSize sizeDisabled = CSize(0, 0));
  DWORD SetIcon(int iconIn, int cxIn = 32, int cyIn = 32) { return SetIcon(iconIn, CSize(cxIn, cyIn)); }
  DWORD SetIcon(HICON iconIn, CSize sizeIn, HICON iconOut = nullptr, CSize sizeOut = CSize(0, 0),
                HICON iconDisabled = nullptr, CSize sizeDisabled = CSize(0, 0));
  // Bitmaps by number (or handle); pixels of the transparent colour are left out.
  DWORD SetBitmaps(int bitmapIn, COLORREF transparentIn, int bitmapOut = 0, COLORREF transparentOut = 0);
  DWORD SetBitmaps(HBITMAP bitmapIn, COLORREF transparentIn, HBITMAP bitmapOut = nullptr, COLORREF transparentOut = 0);
  BOOL HasPicture() const;

  DWORD SetColor(BYTE index, COLORREF color, BOOL repaint = TRUE);
  DWORD GetColor(BYTE index, COLORREF* color) const;
  DWORD SetDefaultColors(BOOL repaint = TRUE);

  DWORD SetFlat(BOOL flat = TRUE, BOOL repaint = TRUE);
  BOOL GetFlat() const;
  DWORD DrawBorder(BOOL enable = TRUE, BOOL repaint = TRUE);
  BOOL GetBorder() const;
  DWORD SetAlign(BYTE align, BOOL repaint = TRUE);
  BYTE GetAlign() const;
  DWORD DrawTransparent(BOOL repaint = FALSE);

  // Check-box mode: every click toggles the check state.
  void SetCheckBox(BOOL checkBox = TRUE);
  BOOL IsCheckBox() const;
  DWORD SetCheck(int check, BOOL repaint = TRUE);
  int GetCheck() const;

  // The sound played on a click: a wave resource of the module (by number), or a file name;
  // null stops it. The player is the program's (tw::SetButtonSoundPlayer).
  DWORD SetSound(LPCTSTR sound, HINSTANCE module = nullptr, BOOL playOnClick = TRUE);

  void SetTooltipText(LPCTSTR text, BOOL activate = TRUE);
  void SetTooltipText(int textId, BOOL activate = TRUE);
  CString GetTooltipText() const;
  void ActivateTooltip(BOOL activate = TRUE);
  BOOL IsTooltipActive() const;

  // A popup menu shown under the button when it is pressed; the chosen command goes to the
  // owner window after the button's own click notification.
  // The resource library holds no menus: the id form only records the id; the handle form
  // (the caller keeps the menu) is the one that shows.
  DWORD SetMenu(UINT menuId, HWND owner, BOOL repaint = TRUE);
  DWORD SetMenu(HMENU menu, HWND owner, BOOL repaint = TRUE);

  // True while the stylus is down on the button.
  BOOL IsPressed() const;

  // The tap-and-hold hint; the base does nothing.
  virtual void OnTapAndHold(CPoint screen);

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void DrawItem(LPDRAWITEMSTRUCT dis) override;
  void PreSubclassWindow() override;
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;

 protected:
  // Draws the face: background, border, picture and caption in the colours of the state.
  virtual void DrawFace(CDC* dc, const CRect& rc, BOOL pressed, BOOL focused, BOOL disabled);

 private:
  void OnClicked();
  std::unique_ptr<tw::detail::ButtonStImpl> m_st;
};

namespace tw {
// Plays a button's click sound: the sound given to SetSound and its module. The program sets
// the player (the system layer's sound); without one clicks are silent.
using ButtonSoundPlayer = void (*)(LPCTSTR sound, HINSTANCE module);
void SetButtonSoundPlayer(ButtonSoundPlayer player);
}  // namespace tw
