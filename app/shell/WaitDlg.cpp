#include "app/shell/WaitDlg.h"

#include "app/shell/Prompt.h"
#include "platform/system/SystemTime.h"

const UINT WM_WAITUPDATE = RegisterWindowMessage(L"WaitUpdate");

namespace {
constexpr int kText = 1270, kProgress = 2931, kTitle = 2932;
}

BEGIN_MESSAGE_MAP(CWaitDlg, CDialog)
  ON_REGISTERED_MESSAGE(WM_WAITUPDATE, OnWaitUpdate)
END_MESSAGE_MAP()

CWaitDlg::CWaitDlg(CWnd* parent) : CDialog(2896, parent) {}

void CWaitDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, kTitle, m_title);
}

uint32_t CWaitDlg::Now() const { return m_clock ? m_clock() : static_cast<uint32_t>(GetTickCount()); }

bool CWaitDlg::Finished() {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_bFinished;
}

void CWaitDlg::SetTitleText(const CString& title) { m_strTitle = title; }

void CWaitDlg::SetMessageText(const CString& text) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_strText = text;
}

CString CWaitDlg::GetMessageText() {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_strText;
}

BOOL CWaitDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  CenterWindow(GetParent());
  SetDlgItemText(kTitle, m_strTitle);
  m_title.SetFontBold(1);
  SetDlgItemText(kText, GetMessageText());
  if (auto* bar = static_cast<CProgressCtrl*>(GetDlgItem(kProgress))) {
    bar->SetRange32(0, 10);
    bar->SetPos(0);
  }
  m_bEnded = false;
  m_openedAt = Now();
  SetTimer(4, 500);
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_bOpen = true;
    if (m_nPendingEnd != 0) PostMessage(WM_WAITUPDATE, static_cast<WPARAM>(m_nPendingEnd), 0);
    m_nPendingEnd = 0;
  }
  return TRUE;
}

void CWaitDlg::Finish(int end) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_bFinished = true;
  // The window handle is read only once the dialog has said (under the lock) that it is open.
  if (m_bOpen) ::PostMessage(GetSafeHwnd(), WM_WAITUPDATE, static_cast<WPARAM>(end), 0);
  else m_nPendingEnd = end;
}

void CWaitDlg::OnTimer(UINT_PTR id) {
  if (id != 4) {
    CDialog::OnTimer(id);
    return;
  }
  if (++m_nCounter > 10) m_nCounter = 0;
  if (auto* bar = static_cast<CProgressCtrl*>(GetDlgItem(kProgress))) bar->SetPos(m_nCounter);
  if (m_deadlineMs != 0 && !m_bEnded && Now() - m_openedAt >= m_deadlineMs) {
    m_bEnded = true;
    KillTimer(4);
    CString text;
    text.Format(L"The task did not end within %u seconds and was stopped.", m_deadlineMs / 1000);
    SetMessageText(text);
    EndDialog(kTimedOut);
  }
}

void CWaitDlg::OnCancel() {
  if (m_bEnded) return;
  m_bEnded = true;
  KillTimer(4);
  SetMessageText(L"Cancelled.");
  EndDialog(kCancelled);
}

LRESULT CWaitDlg::OnWaitUpdate(WPARAM wParam, LPARAM) {
  if (m_bEnded) return 0;
  if (wParam == 1 || wParam == 2) m_bEnded = true;
  switch (wParam) {
    case 0: SetDlgItemText(kText, GetMessageText()); break;
    case 1: {
      KillTimer(4);
      CPrompt prompt(m_strTitle, this);
      prompt.ShowMessage(GetMessageText());
      EndDialog(2);
      break;
    }
    case 2:
      KillTimer(4);
      EndDialog(1);
      break;
    default: break;
  }
  return 0;
}
