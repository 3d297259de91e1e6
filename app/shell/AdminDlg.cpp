#include "app/shell/AdminDlg.h"

#include "app/shell/LindquayApp.h"

namespace {
int AdminMode() {
  CLindquayApp* app = GetLindquayApp();
  return app ? app->IsAdminMode(0) : 0;
}
}  // namespace

CAdminDlg::CAdminDlg(CWnd* parent) : CXGDialog(3040, parent) {}

CAdminDlg::~CAdminDlg() = default;

BOOL CAdminDlg::OnInitDialog() {
  SetTitle(ShellText(15001));
  SetHelpPage(L"Administrator.htm");
  SetKeyLayout(2);
  SetRightKey(GetAltRightKeyText2(), -1);
  CXGDialog::OnInitDialog();
  m_status.SubclassDlgItem(kStatus, this);
  m_settings.Initialize(this, kSettings, 2954, ShellText(19040).GetString(), 0, 0, 13, 0, 16);
  m_settings.SetWindowText(ShellText(19040));
  // Outside the mode the button shows a grey picture beside its grey text.
  m_settings.SetIcon(2954, CSize(16, 16), 2954, CSize(16, 16), kDisabledIcon, CSize(16, 16));
  m_settings.EnableWindow(AdminMode() ? TRUE : FALSE);
  m_password.SubclassDlgItem(kPassword, this);
  m_password.Init(256);
  m_password.SetPassword(1);
  m_bInit = 1;
  RefreshStatus();
  if (!AdminMode()) m_password.SetFocus();
  return TRUE;
}

void CAdminDlg::RefreshStatus() {
  if (!m_bInit) return;
  const int on = AdminMode();
  m_password.EnableWindow(on ? FALSE : TRUE);
  m_settings.EnableWindow(on ? TRUE : FALSE);
  m_strStatus = ShellText(on ? 15003 : 15002);
  m_status.SetTextColor(on ? RGB(0, 128, 0) : RGB(255, 0, 0));
  m_status.SetWindowText(m_strStatus);
  m_status.Invalidate();
}

void CAdminDlg::TryLogin() {
  if (!m_bInit || AdminMode()) return;
  CString entry;
  m_password.GetWindowTextW(entry);
  CLindquayApp* app = GetLindquayApp();
  const int on = app && !entry.IsEmpty() ? app->AdminLogin(entry) : 0;
  entry.Empty();
  // An accepted password does not stay in the window, even masked.
  if (on) m_password.SetWindowText(L"");
  RefreshStatus();
}

void CAdminDlg::OpenSettings() {
  // The button is disabled outside the mode; a command sent to it anyway is refused too.
  CLindquayApp* app = GetLindquayApp();
  if (!app || !app->IsAdminMode(0)) return;
  app->ShowSettings(0);
}

BOOL CAdminDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(static_cast<DWORD>(wParam));
  const UINT code = HIWORD(static_cast<DWORD>(wParam));
  if (id == kPassword && (code == EN_CHANGE || code == EN_KILLFOCUS)) {
    TryLogin();
    return TRUE;
  }
  if (id == kSettings && code == BN_CLICKED) {
    OpenSettings();
    return TRUE;
  }
  return CXGDialog::OnCommand(wParam, lParam);
}
