#pragma once
// The application and main-frame hooks: the only way the tools library reaches the program.
//
// The library takes the running application object from the framework, treats it as a
// CLQBaseApp and calls its virtual hooks; the main window is reached through GetMainFrame
// and treated as a CLQBaseMainFrame. The program derives its application and frame classes
// from these and overrides the hooks; the defaults here are inert so the library links and
// runs without a program. Nothing is cached between calls: a program that swaps its main
// window or job is seen at the next call.
//
// Pointers handed out by hooks belong to the program; the library never frees them.

#include "platform/framework/Afx.h"
#include "tools/base/PntNames.h"
#include "tools/model/Object.h"

class CKeyMapDlg;
class T2;
class NDCView;
struct TSC_STAT;
class Code4;
struct PNT;
class CgPoint;
class CgPointLQ;
class CEditEx;
class CInverseToolbar;
class CSelectPointToolbar;

// The display theme's colours, filled by the application: entry n of the theme is colour[n-1].
// Buttons read entries 3 to 5 (text of the in, out and focus states) and 6 to 8 (their
// backgrounds, 0 meaning the button's own default).
struct structAppColours {
  COLORREF colour[10] = {};
};

// Base of the job's point-access object, which GetPointsBase hands to the point functions.
class CSvPnts_LQBase : public Object {
 public:
  CSvPnts_LQBase() = default;
  ~CSvPnts_LQBase() override = default;
  // The point the calculation library's id stands for; null when none.
  virtual CgPoint* IdLookup(long id) {
    (void)id;
    return nullptr;
  }

  CPntNames m_PntNames;
};

class CLQBaseMainFrame;

class CLQBaseApp : public CWinApp {
  DECLARE_DYNCREATE(CLQBaseApp)
  DECLARE_MESSAGE_MAP()
 public:
  CLQBaseApp();
  ~CLQBaseApp() override;

  BOOL InitInstance() override;
  int ExitInstance() override;

  virtual int GetFontLarge();
  virtual int IsDesktop();
  virtual int GetScreenWidth();
  virtual int GetScreenHeight();
  virtual CPoint GetXGDialogPosition();
  // An empty result means the surveyor cancelled.
  virtual CString Calculator(CString start, int flag);
  // 1: the program's own key pad replaces the input panel; 3: the program's input method.
  virtual unsigned int GetSIPType();
  virtual void KeyPad(CWnd* target, int numeric, int password);
  virtual CKeyMapDlg* GetKeyMap();
  virtual int IsLandscape();
  // 2: edit fields open their tap menu on a single tap, 3 on a double tap, else never.
  virtual unsigned int GetExtendedEditEnable();
  virtual unsigned int GetInstType();
  virtual T2* GetT2();
  virtual void playSound(int kind);
  virtual int GetMonochrome();
  // -1 switches the buttons' tap-and-hold hints off.
  virtual int GetStartTips();
  virtual structAppColours* GetAppColoursPtr();
  virtual HINSTANCE GetResourceHandle();
  virtual NDCView* GetNDCView();
  virtual int GetLayoutMode();
  virtual TSC_STAT* GetState();
  virtual CSvPnts_LQBase* GetPointsBase();
  virtual int IsLanguageEnglish();
  virtual int GetFullScreen();
  virtual Code4* GetCodebase();
  virtual int GetAlphaNumericID();
  virtual CString GetBuildProd();
  virtual CString GetBuildVer();
  // 0 when a job point has that name (stored through out), 1 when not.
  virtual int crds_IsPntInUse(const wchar_t* name, long* out);
  // 1 when the job point named in the record was found and copied into it.
  virtual int crds_readPnt(PNT* pnt);
  virtual CgPoint* LxDoc_ResolvePntRefBase(const wchar_t* name);
  // 1 when no laser distance meter can be used: edit fields then drop their laser item.
  virtual int CEditEx_IsValidDisto();
  virtual int CEditEx_GetDistoDist(CString* out);
  // The window that gets the laser meter's notification; null ends the wait.
  virtual void CEditEx_SetDistoPost(CWnd* wnd);
  virtual int CEditEx_OpenDialogBar(CWnd* bar);
  virtual int CEditEx_HideDialogBar(CWnd* bar);
  virtual int CEditEx_PopupEditPntsDlg(CString* name);
  virtual int CEditEx_GetDistoDeviceStr(CString* out);
  // Fills an empty popup menu with one entry per item bit (the bit is the command id), then
  // a separator and a cancel entry with id 0.
  virtual int CEditEx_CreateMenu(unsigned int items, CMenu* menu);
  virtual HBITMAP LoadBitmapTW(unsigned int id);
  virtual HICON LoadIconTW(unsigned int id);

  // The framework's main window as the program's frame; null before it exists.
  CLQBaseMainFrame* GetMainFrame();
};

class CLQBaseMainFrame : public CFrameWnd {
  DECLARE_DYNCREATE(CLQBaseMainFrame)
  DECLARE_MESSAGE_MAP()
 public:
  CLQBaseMainFrame() = default;
  ~CLQBaseMainFrame() override = default;

  // 1 registers the controller's application keys (193 to 207) as hot keys, 0 releases them.
  virtual void RegisterPPCHotKey(int reg, HWND wnd);
  virtual void Show();
  virtual void SetFullscreen(int on);
  virtual int GetUIMode();
  virtual CDialogBar* GetWorkerToolbar();
  virtual CInverseToolbar* ActivateInverseTool(int activate, CgPoint* start, CEditEx* field, unsigned int mode);
  virtual CSelectPointToolbar* ActivateSelectPointTool(int activate, const wchar_t* prompt, const wchar_t* startName,
                                                       void (*callback)(int, CgPointLQ*), int databaseOnly,
                                                       CEditEx* field);
  virtual void SetUIMode(int mode);
  virtual void SetCmdMenu();
  virtual CgPoint* DBFBrowseSelect();

  // A button's tap-and-hold notification comes here (the hold timer sends it to the main
  // window); it goes back to the button that sent it, which shows its hint.
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};

// The running application as a CLQBaseApp; null when there is none (or it is another kind).
CLQBaseApp* LQBaseApp();
// The application's main frame; null without an application or before its main window exists.
CLQBaseMainFrame* LQBaseMainFrame();

// Answers of the hooks for library code that has no application to ask (0 or null then).
int LQBase_GetAlphaNumericID();
Code4* LQBase_GetCodebase();
