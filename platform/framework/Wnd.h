#pragma once
// Windows: the window tree, messages by number, timers, focus and the user-interface thread.
//
// A CWnd is backed by a widget of the toolkit underneath, created in Create/CreateEx and
// destroyed in DestroyWindow; its HWND is a number from a process-wide table, never a pointer.
// The window class name chooses the kind of window: "Edit", "Button", "Static", "ComboBox",
// "ListBox", "ScrollBar", "msctls_progress32", "msctls_trackbar32", "msctls_updown32",
// "SysTreeView32", "SysListView32"; any other name gives a plain window that draws itself.
//
// Every message goes through the virtual WindowProc: message tables first (commands,
// notifications, user and registered messages), then the virtual OnXxx handlers, then
// DefWindowProc, which for input and paint lets the underlying control do what it does.
//
// Top-level windows: a window made with a parent and without WS_CHILD is owned by that
// parent's top-level window; it always stacks above its owner, and bringing a window forward
// (ShowWindow, BringWindowToTop, SetActiveWindow, SetWindowPos to the top) brings the windows
// it owns along above it. The framework keeps this stacking order itself (GetTopWindow(nullptr)
// and GetWindow(GW_HWNDNEXT) walk it), the same with or without a window manager. Hiding or
// destroying the active window activates its owner, or else the topmost visible window; a
// window behind a modal window comes forward but leaves the input to the modal window. A key
// press reaches only a window that is shown, enabled and not behind a modal window.
// A top-level window's rectangle (CreateEx, MoveWindow, SetWindowPos, GetWindowRect) is its
// outer one, frame included, as the window manager draws it; the client area lies inside it
// (ClientToScreen). A frame that a window manager puts on later is fitted into the rectangle
// when it comes.
//
// Threads: PostMessage and SendMessage may be called from any thread. A posted message
// arrives on the user-interface thread, in the order posted; one posted to a window that is
// gone is dropped. SendMessage from another thread waits for the user-interface thread to
// handle the message, at most the send time-out (5 s by default, tw::SetSendMessageTimeout),
// and then returns 0 without the message having run, so a user-interface thread that is
// itself waiting for the sender cannot deadlock the two. Everything else belongs to the
// user-interface thread.

#include "platform/framework/CmdTarget.h"
#include "platform/framework/Gdi.h"

namespace tw::detail {
class WndImpl;
}

class CScrollBar;
class CMenu;
struct HMENU__;
using HMENU = HMENU__*;

struct CREATESTRUCT {
  LPVOID lpCreateParams = nullptr;
  HINSTANCE hInstance = nullptr;
  HMENU hMenu = nullptr;
  HWND hwndParent = nullptr;
  int cy = 0, cx = 0, y = 0, x = 0;
  LONG style = 0;
  LPCTSTR lpszName = nullptr;
  LPCTSTR lpszClass = nullptr;
  DWORD dwExStyle = 0;
};
using LPCREATESTRUCT = CREATESTRUCT*;

struct SCROLLINFO {
  UINT cbSize = sizeof(SCROLLINFO);
  UINT fMask = 0;
  int nMin = 0;
  int nMax = 0;
  UINT nPage = 0;
  int nPos = 0;
  int nTrackPos = 0;
};
using LPSCROLLINFO = SCROLLINFO*;
constexpr UINT SIF_RANGE = 0x0001;
constexpr UINT SIF_PAGE = 0x0002;
constexpr UINT SIF_POS = 0x0004;
constexpr UINT SIF_DISABLENOSCROLL = 0x0008;
constexpr UINT SIF_TRACKPOS = 0x0010;
constexpr UINT SIF_ALL = 0x0017;

// Owner-drawn controls (buttons, statics) are handed this record in DrawItem.
struct DRAWITEMSTRUCT {
  UINT CtlType = 0;
  UINT CtlID = 0;
  UINT itemID = 0;
  UINT itemAction = 0;
  UINT itemState = 0;
  HWND hwndItem = nullptr;
  HDC hDC = nullptr;
  RECT rcItem{};
  ULONG_PTR itemData = 0;
};
using LPDRAWITEMSTRUCT = DRAWITEMSTRUCT*;
constexpr UINT ODT_BUTTON = 4;
constexpr UINT ODT_STATIC = 5;
constexpr UINT ODA_DRAWENTIRE = 1;
constexpr UINT ODS_SELECTED = 0x0001;
constexpr UINT ODS_DISABLED = 0x0004;
constexpr UINT ODS_CHECKED = 0x0008;
constexpr UINT ODS_FOCUS = 0x0010;

constexpr UINT CTLCOLOR_MSGBOX = 0;
constexpr UINT CTLCOLOR_EDIT = 1;
constexpr UINT CTLCOLOR_LISTBOX = 2;
constexpr UINT CTLCOLOR_BTN = 3;
constexpr UINT CTLCOLOR_DLG = 4;
constexpr UINT CTLCOLOR_SCROLLBAR = 5;
constexpr UINT CTLCOLOR_STATIC = 6;

// Messages the standard controls answer (besides their C++ operations).
constexpr UINT BM_GETCHECK = 0x00F0;
constexpr UINT BM_SETCHECK = 0x00F1;
constexpr UINT BM_CLICK = 0x00F5;
constexpr UINT EM_GETSEL = 0x00B0;
constexpr UINT EM_SETSEL = 0x00B1;
constexpr UINT EM_SCROLLCARET = 0x00B7;
constexpr UINT EM_LIMITTEXT = 0x00C5;
constexpr UINT EM_SETREADONLY = 0x00CF;
constexpr UINT CB_GETCURSEL = 0x0147;
constexpr UINT CB_SETCURSEL = 0x014E;
constexpr UINT CB_SHOWDROPDOWN = 0x014F;
constexpr UINT CB_SETTOPINDEX = 0x015C;
constexpr UINT CB_ERR = static_cast<UINT>(-1);
constexpr UINT BST_UNCHECKED = 0;
constexpr UINT BST_CHECKED = 1;
constexpr UINT BST_INDETERMINATE = 2;

using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

inline int GET_X_LPARAM(LPARAM lp) { return static_cast<short>(LOWORD(static_cast<std::uintptr_t>(lp))); }
inline int GET_Y_LPARAM(LPARAM lp) { return static_cast<short>(HIWORD(static_cast<std::uintptr_t>(lp))); }
inline LPARAM PointToLParam(int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }

class CWnd : public CCmdTarget {
  DECLARE_DYNCREATE(CWnd)
  DECLARE_MESSAGE_MAP()
 public:
  CWnd();
  ~CWnd() override;
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  HWND m_hWnd = nullptr;
  HWND GetSafeHwnd() const { return m_hWnd; }
  operator HWND() const { return m_hWnd; }

  // --- creation ---------------------------------------------------------------------------------
  virtual BOOL Create(LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                      void* context = nullptr);
  virtual BOOL CreateEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect,
                        CWnd* parent, UINT id, LPVOID param = nullptr);
  BOOL CreateEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style, int x, int y, int w, int h,
                HWND parent, HMENU idOrMenu, LPVOID param = nullptr);
  virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
  virtual BOOL DestroyWindow();
  virtual void PostNcDestroy();
  virtual void PreSubclassWindow();

  // Makes this object the C++ side of an existing window (created from a template, or by
  // another object, which lets go of it).
  BOOL SubclassWindow(HWND hwnd);
  BOOL SubclassDlgItem(UINT id, CWnd* parent);
  HWND UnsubclassWindow();
  BOOL Attach(HWND hwnd) { return SubclassWindow(hwnd); }
  HWND Detach() { return UnsubclassWindow(); }
  static CWnd* FromHandle(HWND hwnd);
  static CWnd* FromHandlePermanent(HWND hwnd) { return FromHandle(hwnd); }

  // --- messages ---------------------------------------------------------------------------------
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Default();
  virtual BOOL PreTranslateMessage(MSG* msg);
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
  // A notification of this control that its parent passes back to it first.
  virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0, BOOL deep = TRUE);
  // Reflected control colour: a control answering its own WM_CTLCOLOR (null: not handled).
  virtual HBRUSH CtlColor(CDC* dc, UINT ctlColor);
  virtual void DrawItem(LPDRAWITEMSTRUCT dis);

  // --- tree -------------------------------------------------------------------------------------
  CWnd* GetParent() const;
  CWnd* SetParent(CWnd* parent);
  CWnd* GetOwner() const { return GetParent(); }
  CWnd* GetTopLevelParent() const;
  CWnd* GetWindow(UINT cmd) const;
  CWnd* GetDlgItem(int id) const;
  void GetDlgItem(int id, HWND* out) const;
  int GetDlgCtrlID() const;
  int SetDlgCtrlID(int id);
  CWnd* GetNextDlgTabItem(CWnd* ctrl, BOOL previous = FALSE) const;
  CWnd* GetNextDlgGroupItem(CWnd* ctrl, BOOL previous = FALSE) const;
  BOOL IsChild(const CWnd* wnd) const;
  CWnd* ChildWindowFromPoint(POINT p) const;
  static CWnd* WindowFromPoint(POINT screen);

  // --- state ------------------------------------------------------------------------------------
  BOOL ShowWindow(int cmd);
  BOOL IsWindowVisible() const;
  BOOL IsWindowEnabled() const;
  BOOL EnableWindow(BOOL enable = TRUE);
  DWORD GetStyle() const;
  DWORD GetExStyle() const;
  BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
  BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT flags = 0);
  void SetWindowText(LPCTSTR text);
  void GetWindowText(CString& text) const;
  int GetWindowText(LPTSTR buffer, int maxCount) const;
  int GetWindowTextLength() const;
  void SetFont(CFont* font, BOOL redraw = TRUE);
  CFont* GetFont() const;
  HICON SetIcon(HICON icon, BOOL big);

  // --- geometry ---------------------------------------------------------------------------------
  void MoveWindow(int x, int y, int w, int h, BOOL repaint = TRUE);
  void MoveWindow(LPCRECT rc, BOOL repaint = TRUE);
  BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
  void GetWindowRect(LPRECT rc) const;  // screen coordinates
  void GetClientRect(LPRECT rc) const;  // (0, 0, width, height)
  void ClientToScreen(LPPOINT p) const;
  void ClientToScreen(LPRECT rc) const;
  void ScreenToClient(LPPOINT p) const;
  void ScreenToClient(LPRECT rc) const;
  void MapWindowPoints(CWnd* to, LPRECT rc) const;
  void MapWindowPoints(CWnd* to, LPPOINT pts, UINT count) const;
  void CenterWindow(CWnd* alternateOwner = nullptr);
  void BringWindowToTop();
  void SetForegroundWindow() {
    BringWindowToTop();
    SetActiveWindow();
  }
  void ScrollWindow(int dx, int dy, LPCRECT scrollRect = nullptr, LPCRECT clipRect = nullptr);

  // --- drawing ----------------------------------------------------------------------------------
  void Invalidate(BOOL erase = TRUE);
  void InvalidateRect(LPCRECT rc, BOOL erase = TRUE);
  void ValidateRect(LPCRECT rc);
  void UpdateWindow();
  BOOL RedrawWindow(LPCRECT rc = nullptr, CRgn* rgn = nullptr, UINT flags = RDW_INVALIDATE | RDW_ERASE);
  void SetRedraw(BOOL redraw = TRUE);
  CDC* GetDC();
  CDC* GetWindowDC() { return GetDC(); }
  int ReleaseDC(CDC* dc);
  // Draws the window and its children into the DC (a memory DC with a bitmap selected).
  void Print(CDC* dc, DWORD flags = 0) const;

  // --- focus, activation, capture -----------------------------------------------------------------
  CWnd* SetFocus();
  static CWnd* GetFocus();
  CWnd* SetActiveWindow();
  static CWnd* GetActiveWindow();
  CWnd* SetCapture();
  static CWnd* GetCapture();

  // --- timers -----------------------------------------------------------------------------------
  UINT_PTR SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc = nullptr);
  BOOL KillTimer(UINT_PTR id);

  // --- dialog items -----------------------------------------------------------------------------
  void SetDlgItemText(int id, LPCTSTR text);
  int GetDlgItemText(int id, CString& text) const;
  void SetDlgItemInt(int id, UINT value, BOOL isSigned = TRUE);
  UINT GetDlgItemInt(int id, BOOL* translated = nullptr, BOOL isSigned = TRUE) const;
  void CheckDlgButton(int id, UINT check);
  UINT IsDlgButtonChecked(int id) const;
  void CheckRadioButton(int first, int last, int check);
  int GetCheckedRadioButton(int first, int last) const;
  LRESULT SendDlgItemMessage(int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

  // --- scroll bars of the window itself (WS_VSCROLL, WS_HSCROLL) ------------------------------------
  BOOL SetScrollInfo(int bar, LPSCROLLINFO info, BOOL redraw = TRUE);
  BOOL GetScrollInfo(int bar, LPSCROLLINFO info, UINT mask = SIF_ALL);
  int SetScrollPos(int bar, int pos, BOOL redraw = TRUE);
  int GetScrollPos(int bar) const;
  void SetScrollRange(int bar, int minPos, int maxPos, BOOL redraw = TRUE);
  void ShowScrollBar(UINT bar, BOOL show = TRUE);

  // --- handlers of the standard messages --------------------------------------------------------------
  virtual int OnCreate(LPCREATESTRUCT cs);
  virtual void OnDestroy();
  virtual void OnNcDestroy();
  virtual void OnPaint();
  virtual BOOL OnEraseBkgnd(CDC* dc);
  virtual void OnSize(UINT type, int cx, int cy);
  virtual void OnMove(int x, int y);
  virtual void OnTimer(UINT_PTR id);
  virtual void OnClose();
  virtual void OnSetFocus(CWnd* oldWnd);
  virtual void OnKillFocus(CWnd* newWnd);
  virtual void OnActivate(UINT state, CWnd* other, BOOL minimized);
  virtual void OnShowWindow(BOOL show, UINT status);
  virtual void OnEnable(BOOL enable);
  virtual void OnLButtonDown(UINT flags, CPoint p);
  virtual void OnLButtonUp(UINT flags, CPoint p);
  virtual void OnLButtonDblClk(UINT flags, CPoint p);
  virtual void OnRButtonDown(UINT flags, CPoint p);
  virtual void OnRButtonUp(UINT flags, CPoint p);
  virtual void OnMButtonDown(UINT flags, CPoint p);
  virtual void OnMButtonUp(UINT flags, CPoint p);
  virtual void OnMouseMove(UINT flags, CPoint p);
  virtual BOOL OnMouseWheel(UINT flags, short delta, CPoint screen);
  virtual void OnKeyDown(UINT ch, UINT repeat, UINT flags);
  virtual void OnKeyUp(UINT ch, UINT repeat, UINT flags);
  virtual void OnChar(UINT ch, UINT repeat, UINT flags);
  virtual void OnSysKeyDown(UINT ch, UINT repeat, UINT flags);
  virtual void OnHotKey(UINT id, UINT modifiers, UINT vk);
  virtual BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
  virtual HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor);
  virtual void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
  virtual void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
  virtual UINT OnGetDlgCode();
  virtual void OnSettingChange(UINT flags, LPCTSTR section);
  virtual void OnCaptureChanged(CWnd* wnd);
  virtual void OnSysColorChange();
  virtual void OnContextMenu(CWnd* wnd, CPoint screen);

  tw::detail::WndImpl* Impl() const { return m_impl; }

 protected:
  friend class tw::detail::WndImpl;
  tw::detail::WndImpl* m_impl = nullptr;  // owned by the handle table while the window exists
};

// Shared handles of the framework.
namespace tw {
// Window classes of the program's own controls, created by name from dialog templates.
using WindowFactory = CWnd* (*)();
void RegisterControlClass(const wchar_t* className, WindowFactory factory);
WindowFactory FindControlClass(const wchar_t* className);
void SetSendMessageTimeout(DWORD milliseconds);
// True on the thread that runs the windows.
bool IsUiThread();
// Runs posted messages, timers and toolkit events until the queue is empty (tests, progress loops).
void PumpMessages();
// Runs messages until cond() holds or the time-out passes; false on time-out.
bool PumpUntil(bool (*cond)(void*), void* arg, DWORD timeoutMs);
}  // namespace tw

// --- Free functions of the window layer -----------------------------------------------------------
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Equal names give equal ids (0xC000 upwards) within the process; 0 for an empty name.
UINT RegisterWindowMessage(LPCTSTR name);
void PostQuitMessage(int exitCode);
BOOL IsWindow(HWND hwnd);
BOOL IsWindowVisible(HWND hwnd);
BOOL ShowWindow(HWND hwnd, int cmd);
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL DestroyWindow(HWND hwnd);
BOOL InvalidateRect(HWND hwnd, const RECT* rc, BOOL erase);
BOOL UpdateWindow(HWND hwnd);
BOOL MoveWindow(HWND hwnd, int x, int y, int w, int h, BOOL repaint);
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL GetWindowRect(HWND hwnd, LPRECT rc);
BOOL GetClientRect(HWND hwnd, LPRECT rc);
HWND GetParent(HWND hwnd);
HWND GetDlgItem(HWND dlg, int id);
HWND GetFocus();
HWND SetFocus(HWND hwnd);
HWND GetForegroundWindow();
BOOL SetForegroundWindow(HWND hwnd);
HWND GetDesktopWindow();
// With a null window: the topmost top-level window; GetWindow(h, GW_HWNDNEXT) walks down the
// stacking order from there (hidden windows included).
HWND GetTopWindow(HWND hwnd);
HWND GetWindow(HWND hwnd, UINT cmd);
LONG GetWindowLong(HWND hwnd, int index);
LONG SetWindowLong(HWND hwnd, int index, LONG value);
// Our windows have no class names of another program; finding one gives null.
HWND FindWindow(LPCTSTR className, LPCTSTR windowName);
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);
BOOL ScreenToClient(HWND hwnd, LPPOINT p);
BOOL ClientToScreen(HWND hwnd, LPPOINT p);
BOOL GetCursorPos(LPPOINT p);
BOOL ReleaseCapture();
HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC dc);
CWnd* AfxGetMainWnd();
