#pragma once

#include <functional>
// The application object, message boxes, system colours and metrics, cursors, icons, and the
// hand-held shell's services (full screen, input panel, hot keys).
//
// Start-up: a program defines one global CWinApp-derived object and calls AfxWinMain(argc,
// argv) from main. AfxWinMain creates the user-interface toolkit, sets number formatting to the
// "C" locale, runs InitInstance, then the message pump (Run) and ExitInstance.
//
// Ending from outside: under AfxWinMain, SIGTERM, SIGINT and SIGHUP are requests to close the
// program, not an end without saving. The signal handler only writes a byte to a pipe; the
// user-interface thread reads it (in any message loop, modal ones included) and calls the
// application's OnEndSessionRequest, which shuts the program down the normal way without
// asking anything. A second signal that arrives before the user-interface thread has taken up
// the first (the thread is stuck) ends the program as the signal would by default.
//
// Full screen: the main window takes the whole screen; the screen size is the real one or the
// controller's simulated one from the environment variable TW_SCREEN ("480x640").
// Input panel: there is no on-screen keyboard; switching it only records the state
// (SipGetInfo reports it), since a desktop keyboard is always at hand.

#include "platform/framework/Wnd.h"

class CDocTemplate;
class CDocument;

class CWinApp : public CCmdTarget {
  DECLARE_DYNAMIC(CWinApp)
  DECLARE_MESSAGE_MAP()
 public:
  explicit CWinApp(LPCTSTR appName = nullptr);
  ~CWinApp() override;

  LPCTSTR m_pszAppName = nullptr;
  LPCTSTR m_pszExeName = nullptr;
  HINSTANCE m_hInstance = nullptr;
  LPTSTR m_lpCmdLine = nullptr;
  int m_nCmdShow = SW_SHOW;
  CWnd* m_pMainWnd = nullptr;

  virtual BOOL InitInstance();
  virtual int ExitInstance();
  // The message pump: runs until the main window is gone or PostQuitMessage.
  virtual int Run();
  virtual BOOL PreTranslateMessage(MSG* msg);
  virtual BOOL OnIdle(LONG count);
  virtual CWnd* GetMainWnd() { return m_pMainWnd; }
  // The system asked the program to end (SIGTERM, SIGINT or SIGHUP): called on the
  // user-interface thread. The program saves and closes without questions. The default posts
  // WM_CLOSE to the main window (PostQuitMessage(0) when there is none).
  virtual void OnEndSessionRequest();

  // n > 0 starts a wait cursor level, n < 0 ends one, 0 restores the current state.
  virtual void DoWaitCursor(int n);
  HICON LoadIcon(UINT id) const;
  HICON LoadStandardIcon(LPCTSTR name) const;
  HCURSOR LoadCursor(UINT id) const;
  HCURSOR LoadStandardCursor(LPCTSTR name) const;

  // Document templates (single-document programs have one).
  void AddDocTemplate(CDocTemplate* tmpl);
  CDocTemplate* GetFirstDocTemplate() const;
  virtual CDocument* OpenDocumentFile(LPCTSTR path);
  void OnFileNew();
  void OnFileOpen();

  // PreTranslateMessage from the message's window up to its top-level window.
  static BOOL WalkPreTranslateTree(MSG& msg);

  CString m_strCmdLine;

 private:
  struct Impl;
  Impl* m_impl;
};

CWinApp* AfxGetApp();
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE module);
// Creates the toolkit, runs the application object; the program's exit code.
int AfxWinMain(int argc, char** argv);
// For programs and tests that drive windows without an application object.
BOOL AfxWinInit(int argc = 0, char** argv = nullptr);
namespace tw {
// Turns SIGTERM, SIGINT and SIGHUP into calls of the application's OnEndSessionRequest on the
// user-interface thread (AfxWinMain does this before InitInstance). False when it cannot.
bool InstallEndSessionSignals();
// Ends every screen that runs its own loop (modal dialogs, pop-up menus), innermost first, each
// as cancelled, and refuses new ones from then on (the program is ending); `then` runs once the
// outermost loop has returned, from the main loop. False (and nothing done) when no such loop
// runs.
// A shutdown requested from inside a nested dialog goes this way, so no dialog returns into
// a window that the shutdown destroyed.
bool EndModalLoopsThen(std::function<void()> then);
// True once EndModalLoopsThen has ended the loops.
bool EndingModalLoops();
}  // namespace tw

// --- Message boxes ---------------------------------------------------------------------------------
// Usable before any resource library is loaded; the caption is the application's name.
int AfxMessageBox(LPCTSTR text, UINT type = MB_OK, UINT helpId = 0);
int AfxMessageBox(UINT textId, UINT type = MB_OK, UINT helpId = UINT(-1));
int MessageBox(HWND owner, LPCTSTR text, LPCTSTR caption, UINT type);
namespace tw {
// Tests answer message boxes without a person: the function gets the text and type and
// returns the button; null restores the real boxes.
using MessageBoxHook = int (*)(const CString& text, const CString& caption, UINT type);
void SetMessageBoxHook(MessageBoxHook hook);
}  // namespace tw

// --- System colours and metrics --------------------------------------------------------------------
COLORREF GetSysColor(int index);
BOOL SetSysColors(int count, const int* indices, const COLORREF* values);
int GetSystemMetrics(int index);
void MessageBeep(UINT type);

// --- Cursors and icons -----------------------------------------------------------------------------
#define MAKEINTRESOURCE(i) (reinterpret_cast<LPCTSTR>(static_cast<std::uintptr_t>(static_cast<WORD>(i))))
#define IS_INTRESOURCE(p) ((reinterpret_cast<std::uintptr_t>(p) >> 16) == 0)
#define IDC_ARROW MAKEINTRESOURCE(32512)
#define IDC_IBEAM MAKEINTRESOURCE(32513)
#define IDC_WAIT MAKEINTRESOURCE(32514)
#define IDC_CROSS MAKEINTRESOURCE(32515)
#define IDC_UPARROW MAKEINTRESOURCE(32516)
#define IDC_SIZEALL MAKEINTRESOURCE(32646)
#define IDC_NO MAKEINTRESOURCE(32648)
#define IDC_HAND MAKEINTRESOURCE(32649)
#define IDC_HELP MAKEINTRESOURCE(32651)
#define IDI_APPLICATION MAKEINTRESOURCE(32512)
#define IDI_HAND MAKEINTRESOURCE(32513)
#define IDI_QUESTION MAKEINTRESOURCE(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCE(32515)
#define IDI_ASTERISK MAKEINTRESOURCE(32516)
constexpr UINT IMAGE_BITMAP = 0;
constexpr UINT IMAGE_ICON = 1;
constexpr UINT IMAGE_CURSOR = 2;
constexpr UINT LR_DEFAULTCOLOR = 0;
constexpr UINT LR_LOADFROMFILE = 0x0010;

HCURSOR LoadCursor(HINSTANCE module, LPCTSTR name);
HCURSOR SetCursor(HCURSOR cursor);
// Icons by number from the resource library (drawn or from an image) at the given size.
HICON LoadIcon(HINSTANCE module, LPCTSTR name);
HANDLE LoadImage(HINSTANCE module, LPCTSTR name, UINT type, int cx, int cy, UINT flags);
HBITMAP LoadBitmap(HINSTANCE module, LPCTSTR name);

// --- Keys --------------------------------------------------------------------------------------------
BOOL RegisterHotKey(HWND hwnd, int id, UINT modifiers, UINT vk);
BOOL UnregisterHotKey(HWND hwnd, int id);
SHORT GetKeyState(int vk);
SHORT GetAsyncKeyState(int vk);

// --- The hand-held shell -------------------------------------------------------------------------------
constexpr DWORD SHFS_SHOWTASKBAR = 0x0001;
constexpr DWORD SHFS_HIDETASKBAR = 0x0002;
constexpr DWORD SHFS_SHOWSIPBUTTON = 0x0004;
constexpr DWORD SHFS_HIDESIPBUTTON = 0x0008;
constexpr DWORD SHFS_SHOWSTARTICON = 0x0010;
constexpr DWORD SHFS_HIDESTARTICON = 0x0020;
// Hiding the task bar makes the window cover the whole screen; showing it gives it back.
BOOL SHFullScreen(HWND hwnd, DWORD state);
constexpr DWORD SIPF_OFF = 0;
constexpr DWORD SIPF_ON = 1;
struct SIPINFO {
  DWORD cbSize = sizeof(SIPINFO);
  DWORD fdwFlags = 0;
  RECT rcVisibleDesktop{};
  RECT rcSipRect{};
  DWORD dwImDataSize = 0;
  void* pvImData = nullptr;
};
struct CLSID {
  DWORD Data1 = 0;
  WORD Data2 = 0, Data3 = 0;
  BYTE Data4[8] = {};
};
// A globally unique identifier has the class id's 16 bytes.
using GUID = CLSID;
BOOL SipShowIM(DWORD flags);
BOOL SipGetInfo(SIPINFO* info);
BOOL SipSetDefaultRect(const RECT* rc);
BOOL SipSetCurrentIM(const CLSID* clsid);
// Opens a document or web address with the desktop's handler ("open" verb).
BOOL ShellOpen(LPCTSTR path);
