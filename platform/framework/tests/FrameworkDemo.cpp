// Shows the framework's sample dialog from the resource library in a real window, with a
// docked bar under a main frame, for a look at how the program's windows come out.
//   tw_framework_demo [--quit-after ms]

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

class CDemoApp : public CWinApp {
 public:
  CDemoApp() : CWinApp(L"Framework check") {}
  int quitAfter = 0;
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
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--quit-after") == 0) theApp.quitAfter = std::atoi(argv[i + 1]);
  return AfxWinMain(argc, argv);
}
