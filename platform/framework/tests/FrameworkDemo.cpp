// Shows the framework's sample dialog from the resource library in a real window, with a
// docked bar under a main frame, for a look at how the program's windows come out.
//   tw_framework_demo [--quit-after ms] [--full-screen]
// With --full-screen the main window takes the whole screen (TW_SCREEN, or the display's size)
// by its frame, and a page the way the program shows its screens covers the main window's
// client area: a header band with a title and icons at its right end, and a key along the
// bottom. The whole header and the key must be on the screen, with or without a window manager.

#include <cstdlib>
#include <cstring>

#include "platform/framework/Afx.h"
#include "platform/resources/ResourceLibrary.h"

namespace {

class CDemoDialog : public CDialog {
 public:
  CDemoDialog() : CDialog(61000) {}
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    SetDlgItemText(61001, L"CP104");
    SetDlgItemText(61002, L"1.650");
    auto* code = static_cast<CComboBox*>(GetDlgItem(61003));
    code->SetItemData(code->AddString(L"FENCE"), 1);
    code->SetItemData(code->AddString(L"TREE"), 2);
    code->SetCurSel(1);
    CheckDlgButton(61004, BST_CHECKED);
    auto* progress = static_cast<CProgressCtrl*>(GetDlgItem(61005));
    progress->SetRange32(0, 10);
    progress->SetPos(6);
    return TRUE;
  }
};

// A page over the main window: header band, two icons at its right end, a key at the bottom.
class CDemoPage : public CWnd {
 public:
  void OnPaint() override {
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, RGB(236, 233, 216));
    dc.FillSolidRect(0, 0, rc.Width(), 20, RGB(146, 164, 176));
    dc.SetBkMode(TRANSPARENT);
    CRect title(4, 0, rc.right - 40, 20);
    dc.DrawText(L"Page header", &title, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    for (int i = 0; i < 2; ++i) {
      if (HICON icon = ::LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(61000 + i)))
        dc.DrawIconEx(rc.right - 17 * (i + 1), 2, icon, 16, 16);
    }
    CRect key(1, rc.bottom - 33, rc.right - 1, rc.bottom - 1);
    dc.FillSolidRect(&key, RGB(90, 110, 140));
    dc.SetTextColor(RGB(255, 255, 255));
    dc.DrawText(L"Bottom key", &key, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
};

class CDemoApp : public CWinApp {
 public:
  CDemoApp() : CWinApp(L"Framework check") {}
  int quitAfter = 0;
  bool fullScreen = false;
  BOOL InitInstance() override {
    std::string error;
    HINSTANCE res = tw::res::LoadDefaultModule(&error);
    if (!res) {
      AfxMessageBox(L"Corrupt Installation, missing twresources.dll", MB_ICONERROR);
      return FALSE;
    }
    AfxSetResourceHandle(res);
    auto* frame = new CFrameWnd;
    frame->Create(nullptr, L"Framework check", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 480, 360));
    m_pMainWnd = frame;
    auto* bar = new CDialogBar;
    bar->Create(frame, 61001, CBRS_BOTTOM | WS_VISIBLE, 61001);
    frame->RecalcLayout();
    frame->ShowWindow(SW_SHOW);
    if (quitAfter > 0)
      frame->SetTimer(1, static_cast<UINT>(quitAfter), [](HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(0); });
    if (fullScreen) {
      frame->MoveWindow(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
      // The page follows once the main window stands where it goes.
      frame->SetTimer(3, 1000, [](HWND h, UINT, UINT_PTR, DWORD) {
        KillTimer(h, 3);
        CWnd* main = CWnd::FromHandle(h);
        CRect place;
        main->GetClientRect(&place);
        main->ClientToScreen(&place);
        static CDemoPage page;
        page.CreateEx(0, L"TwDemoPage", L"Page", WS_POPUP, place, main, 0);
        page.ShowWindow(SW_SHOW);
      });
      return TRUE;
    }
    // The dialog runs modally once the main window is up, as the program's dialogs do.
    frame->SetTimer(2, 200, [](HWND h, UINT, UINT_PTR, DWORD) {
      KillTimer(h, 2);
      CDemoDialog dlg;
      dlg.m_pParentWnd = CWnd::FromHandle(h);
      dlg.DoModal();
    });
    return TRUE;
  }
};

CDemoApp theApp;

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--quit-after") == 0 && i + 1 < argc) theApp.quitAfter = std::atoi(argv[++i]);
    else if (std::strcmp(argv[i], "--full-screen") == 0) theApp.fullScreen = true;
  }
  return AfxWinMain(argc, argv);
}
