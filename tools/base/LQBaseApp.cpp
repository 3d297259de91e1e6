#include "tools/base/LQBaseApp.h"

#include "tools/base/DataHooks.h"
#include "tools/base/GridHooks.h"
#include "tools/base/HintWnd.h"
#include "tools/calc/CalcHooks.h"
#include "tools/calc/Crds.h"
#include "tools/model/CgPoint.h"

namespace {

// The calculation library's hooks, answered by whatever application is running at the call.
class CAppCalcHooks : public CalcAppHooks {
 public:
  bool PointIdName(long id, CString& name) override {
    CLQBaseApp* app = LQBaseApp();
    CSvPnts_LQBase* points = app ? app->GetPointsBase() : nullptr;
    CgPoint* p = points ? points->IdLookup(id) : nullptr;
    if (!p) return false;
    name = p->getName();
    return true;
  }
  int NameIsInList(const wchar_t* name, const wchar_t* first, const wchar_t* last) override {
    CLQBaseApp* app = LQBaseApp();
    CSvPnts_LQBase* points = app ? app->GetPointsBase() : nullptr;
    if (points) return points->m_PntNames.IsInList(name, first, last);
    CPntNames names;
    return names.IsInList(name, first, last);
  }
  void ErrorBox(const CString& text) override {
    if (LQBaseApp()) AfxMessageBox(text, MB_OK | MB_ICONERROR);
  }
  void ErrorBeep() override { MessageBeep(MB_ICONERROR); }
};

CAppCalcHooks g_calcHooks;

}  // namespace

CLQBaseApp* LQBaseApp() { return dynamic_cast<CLQBaseApp*>(AfxGetApp()); }

CLQBaseMainFrame* LQBaseMainFrame() {
  CLQBaseApp* app = LQBaseApp();
  return app ? app->GetMainFrame() : nullptr;
}

int LQBase_GetAlphaNumericID() {
  CLQBaseApp* app = LQBaseApp();
  return app ? app->GetAlphaNumericID() : 0;
}

Code4* LQBase_GetCodebase() {
  CLQBaseApp* app = LQBaseApp();
  return app ? app->GetCodebase() : nullptr;
}

// --- CLQBaseApp -------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CLQBaseApp, CWinApp)

BEGIN_MESSAGE_MAP(CLQBaseApp, CWinApp)
END_MESSAGE_MAP()

// The calculation library and the grid learn of the application here, once it exists; the
// hooks ask the running application at every call, so nothing is kept of this object.
CLQBaseApp::CLQBaseApp() {
  calc_setAppHooks(&g_calcHooks);
  LQBase_InstallGridHooks();
  // These ask the running application at every call and answer 0 or null without one, so
  // they stay installed when this object goes.
  BaseDataHooks data;
  data.alphaNumericId = &LQBase_GetAlphaNumericID;
  data.codebase = &LQBase_GetCodebase;
  base_setDataHooks(data);
}
CLQBaseApp::~CLQBaseApp() {
  if (&calc_appHooks() == &g_calcHooks) calc_setAppHooks(nullptr);
}

BOOL CLQBaseApp::InitInstance() { return TRUE; }
int CLQBaseApp::ExitInstance() { return CWinApp::ExitInstance(); }

int CLQBaseApp::GetFontLarge() { return 0; }
int CLQBaseApp::IsDesktop() { return 0; }
int CLQBaseApp::GetScreenWidth() { return 0; }
int CLQBaseApp::GetScreenHeight() { return 0; }
CPoint CLQBaseApp::GetXGDialogPosition() { return CPoint(0, 0); }
CString CLQBaseApp::Calculator(CString, int) { return CString(); }
unsigned int CLQBaseApp::GetSIPType() { return 0; }
void CLQBaseApp::KeyPad(CWnd*, int, int) {}
CKeyMapDlg* CLQBaseApp::GetKeyMap() { return nullptr; }
int CLQBaseApp::IsLandscape() { return 0; }
unsigned int CLQBaseApp::GetExtendedEditEnable() { return 0; }
unsigned int CLQBaseApp::GetInstType() { return 0; }
T2* CLQBaseApp::GetT2() { return nullptr; }
void CLQBaseApp::playSound(int) {}
int CLQBaseApp::GetMonochrome() { return 0; }
int CLQBaseApp::GetStartTips() { return 0; }
structAppColours* CLQBaseApp::GetAppColoursPtr() { return nullptr; }
HINSTANCE CLQBaseApp::GetResourceHandle() { return nullptr; }
NDCView* CLQBaseApp::GetNDCView() { return nullptr; }
int CLQBaseApp::GetLayoutMode() { return 0; }
TSC_STAT* CLQBaseApp::GetState() { return nullptr; }
CSvPnts_LQBase* CLQBaseApp::GetPointsBase() { return nullptr; }
int CLQBaseApp::IsLanguageEnglish() { return 0; }
int CLQBaseApp::GetFullScreen() { return 0; }
Code4* CLQBaseApp::GetCodebase() { return nullptr; }
int CLQBaseApp::GetAlphaNumericID() { return 0; }
CString CLQBaseApp::GetBuildProd() { return CString(); }
CString CLQBaseApp::GetBuildVer() { return CString(); }
int CLQBaseApp::crds_IsPntInUse(const wchar_t*, long*) { return 0; }
int CLQBaseApp::crds_readPnt(PNT*) { return 0; }
CgPoint* CLQBaseApp::LxDoc_ResolvePntRefBase(const wchar_t*) { return nullptr; }
int CLQBaseApp::CEditEx_IsValidDisto() { return 0; }
int CLQBaseApp::CEditEx_GetDistoDist(CString*) { return 0; }
void CLQBaseApp::CEditEx_SetDistoPost(CWnd*) {}
int CLQBaseApp::CEditEx_OpenDialogBar(CWnd*) { return 0; }
int CLQBaseApp::CEditEx_HideDialogBar(CWnd*) { return 0; }
int CLQBaseApp::CEditEx_PopupEditPntsDlg(CString*) { return 0; }
int CLQBaseApp::CEditEx_GetDistoDeviceStr(CString*) { return 0; }
int CLQBaseApp::CEditEx_CreateMenu(unsigned int, CMenu*) { return 0; }
HBITMAP CLQBaseApp::LoadBitmapTW(unsigned int) { return nullptr; }
HICON CLQBaseApp::LoadIconTW(unsigned int) { return nullptr; }

CLQBaseMainFrame* CLQBaseApp::GetMainFrame() { return dynamic_cast<CLQBaseMainFrame*>(m_pMainWnd); }

// --- CLQBaseMainFrame --------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CLQBaseMainFrame, CFrameWnd)

BEGIN_MESSAGE_MAP(CLQBaseMainFrame, CFrameWnd)
END_MESSAGE_MAP()

void CLQBaseMainFrame::RegisterPPCHotKey(int, HWND) {}
void CLQBaseMainFrame::Show() {}
void CLQBaseMainFrame::SetFullscreen(int) {}
int CLQBaseMainFrame::GetUIMode() { return 0; }
CDialogBar* CLQBaseMainFrame::GetWorkerToolbar() { return nullptr; }
CInverseToolbar* CLQBaseMainFrame::ActivateInverseTool(int, CgPoint*, CEditEx*, unsigned int) { return nullptr; }
CSelectPointToolbar* CLQBaseMainFrame::ActivateSelectPointTool(int, const wchar_t*, const wchar_t*,
                                                               void (*)(int, CgPointLQ*), int, CEditEx*) {
  return nullptr;
}
void CLQBaseMainFrame::SetUIMode(int) {}
void CLQBaseMainFrame::SetCmdMenu() {}
CgPoint* CLQBaseMainFrame::DBFBrowseSelect() { return nullptr; }

BOOL CLQBaseMainFrame::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  auto* hdr = reinterpret_cast<NMHDR*>(lParam);
  if (hdr && hdr->code == kTapAndHoldCode) {
    // Only a window that still exists gets it; a button closed during the hold is skipped.
    if (hdr->hwndFrom && IsWindow(hdr->hwndFrom) && hdr->hwndFrom != m_hWnd)
      ::SendMessage(hdr->hwndFrom, WM_NOTIFY, wParam, lParam);
    if (result) *result = 0;
    return TRUE;
  }
  return CFrameWnd::OnNotify(wParam, lParam, result);
}
