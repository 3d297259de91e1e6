#include "app/shell/Prompt.h"

#include <algorithm>

#include "app/shell/LindquayApp.h"

namespace {
constexpr int kLabel = 2626, kLongBox = 2810, kDetail = 1402, kInput = 2978;
}

BEGIN_MESSAGE_MAP(CPrompt, CXGDialog)
END_MESSAGE_MAP()

CPrompt::CPrompt(const CString& title, CWnd* parent) : CXGDialog(555, parent) {
  m_strTitle = title.IsEmpty() ? CString(L"Varnel Layout") : title;
  m_bCalcIcon = 0;
  m_bKeyboardIcon = 0;
}

void CPrompt::ShowMessage(const CString& message, const CString& detail) {
  SetKeyLayout(2);
  SetRightKey(GetDefaultKeyText(), 594);
  DoPrompt(message, 1, detail);
}

int CPrompt::AskYesNo(const CString& message, int focusLeft, const CString& detail) {
  SetKeyLayout(1);
  SetLeftKey(ShellText(24061), 594);
  SetRightKey(ShellText(24062), 595);
  return DoPrompt(message, focusLeft, detail);
}

int CPrompt::AskConfirm(const CString& message, int, const CString& detail) {
  SetKeyLayout(1);
  SetLeftKey(ShellText(24064), 594);
  return DoPrompt(message, 1, detail);
}

void CPrompt::ShowNotice(const CString& message, const CString& detail) {
  SetKeyLayout(2);
  SetRightKey(ShellText(24064), 594);
  DoPrompt(message, 0, detail);
}

int CPrompt::Prompt(const CString& message, int focusLeft, const CString& detail) {
  return DoPrompt(message, focusLeft, detail);
}

int CPrompt::Prompt3(const CString& message, int focusLeft, const CString& detail) {
  SetKeyLayout(3);
  return DoPrompt(message, focusLeft, detail);
}

int CPrompt::AskText(const CString& message, const CString& initial, int maxLength) {
  m_strInput = initial;
  m_nMaxInput = maxLength;
  m_nFlags |= 2;
  return DoPrompt(message, 0, CString());
}

int CPrompt::AskPassword(const CString& message, int maxLength) {
  m_nFlags |= 4;
  return AskText(message, CString(), maxLength);
}

int CPrompt::DoPrompt(const CString& message, int focusLeft, const CString& detail) {
  m_strMessage = message;
  m_strDetail = detail;
  m_bPreferRightKey = focusLeft == 0 ? 1 : 0;
  if (!detail.IsEmpty()) m_nFlags |= 1;
  return static_cast<int>(DoModal());
}

INT_PTR CPrompt::DoModal() {
  const INT_PTR r = CXGDialog::DoModal();
  return r == IDCANCEL ? 0 : r;
}

BOOL CPrompt::OnInitDialog() {
  CXGDialog::OnInitDialog();
  m_strMessageCopy = m_strMessage;
  m_strMessageCopy.Replace(L"\n", L"\r\r\n");
  for (int id : {kLabel, kLongBox, kDetail, kInput})
    if (CWnd* w = GetDlgItem(id)) w->ShowWindow(SW_HIDE);
  if (auto* box = static_cast<CEdit*>(GetDlgItem(kLongBox))) box->SetReadOnly(TRUE);
  SetDlgItemText(kLabel, m_strMessage);
  SetDlgItemText(kLongBox, m_strMessageCopy);
  SetDlgItemText(kDetail, m_strDetail);
  CheckDlgButton(kDetail, m_nDetailState ? BST_CHECKED : BST_UNCHECKED);
  SetDlgItemText(kInput, m_strInput);
  if ((m_nFlags & 2) && GetDlgItem(kInput)) {
    auto* input = static_cast<CEdit*>(GetDlgItem(kInput));
    if (m_nMaxInput > 0) input->LimitText(m_nMaxInput);
    if (m_nFlags & 4) input->SetPasswordChar(L'*');
    input->SetFocus();
    input->SetSel(0, -1);
  } else if ((m_bPreferRightKey || m_nKeyLayout == 2) && m_pKeys[1]) {
    m_pKeys[1]->SetFocus();
  } else if (m_pKeys[0]) {
    m_pKeys[0]->SetFocus();
  }
  if (CLindquayApp* app = GetLindquayApp()) app->playSound(4);
  m_bLayoutDirty = 1;
  return FALSE;
}

void CPrompt::OnPaint() {
  const bool dirty = m_bLayoutDirty && m_pKeys[1];
  CXGDialog::OnPaint();
  if (!dirty) return;
  CRect r;
  GetClientRect(&r);
  RecalcLayout(&r);
  const int x = r.left + 5, y = r.top + 5, w = r.Width() - 10;
  CWnd* label = GetDlgItem(kLabel);
  CWnd* box = GetDlgItem(kLongBox);
  if (!label || !box) return;
  if (m_nFlags & 1) {
    const int hd = 40;
    label->MoveWindow(x, y, w, r.Height() - 10 - (hd + 10));
    box->MoveWindow(x, y, w, r.Height() - 10 - (hd + 10));
    if (CWnd* d = GetDlgItem(kDetail)) {
      d->MoveWindow(x, y + r.Height() - 10 - (hd + 10), w, hd + 10);
      d->ShowWindow(SW_SHOW);
    }
  } else if (m_nFlags & 2) {
    const int l = std::min(60, r.Height() / 3);
    label->MoveWindow(x, y + r.Height() / 3 - l, w, l);
    if (CWnd* in = GetDlgItem(kInput)) {
      in->MoveWindow(x, y + r.Height() / 3, w, 24);
      in->ShowWindow(SW_SHOW);
    }
  } else {
    label->MoveWindow(x, y, w, r.Height() - 10);
    box->MoveWindow(x, y, w, r.Height() - 10);
  }
  // A message too long for the page is shown in the scrolling box instead of being cut.
  const int lines = m_strMessage.GetLength() / 40 + 1;
  int breaks = 0;
  for (int i = 0; i < m_strMessage.GetLength(); ++i) breaks += m_strMessage[i] == L'\n';
  if (!(m_nFlags & 2) && (lines + breaks) * 16 > r.Height() - 10) box->ShowWindow(SW_SHOW);
  else label->ShowWindow(SW_SHOW);
  m_bLayoutDirty = 0;
}

void CPrompt::TakeControls() {
  GetDlgItemText(kInput, m_strInput);
  m_nDetailState = IsDlgButtonChecked(kDetail) == BST_CHECKED ? 1 : 0;
}

void CPrompt::OnOK() {
  TakeControls();
  CXGDialog::OnOK();
}

BOOL CPrompt::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(static_cast<DWORD>(wParam));
  if (id == kMiddleKey) {
    TakeControls();
    EndDialog(kMiddleKey);
    return TRUE;
  }
  if (id == IDCANCEL) TakeControls();
  if (id == kDetail) TakeControls();
  return CXGDialog::OnCommand(wParam, lParam);
}

BOOL CPrompt::PreTranslateMessage(MSG* msg) {
  if ((m_nFlags & 2) && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
    OnOK();
    return TRUE;
  }
  return CXGDialog::PreTranslateMessage(msg);
}

void ComboAddItem(CComboBox* combo, const CString& text, unsigned long data) {
  const int i = combo->AddString(text);
  if (i >= 0) combo->SetItemData(i, data);
}

void ComboSelectByData(CComboBox* combo, unsigned long data) {
  for (int i = 0; i < combo->GetCount(); ++i)
    if (combo->GetItemData(i) == data) {
      combo->SetCurSel(i);
      return;
    }
}

unsigned long ComboGetSelData(CComboBox* combo) {
  const int i = combo->GetCurSel();
  if (i < 0) return static_cast<unsigned long>(CB_ERR);
  return static_cast<unsigned long>(combo->GetItemData(i));
}

int PromptMessageBox(const CString& text, const CString& caption, UINT type) {
  CPrompt prompt(caption);
  if ((type & MB_TYPEMASK) == MB_YESNO)
    return prompt.AskYesNo(text, (type & MB_DEFBUTTON2) ? 0 : 1) == 1 ? IDYES : IDNO;
  prompt.ShowMessage(text);
  return IDOK;
}

void InstallPromptMessageBoxes() { tw::SetMessageBoxHook(&PromptMessageBox); }

namespace {
ShellMessageHook g_messageHook = nullptr;
}

void ShellSetMessageHook(ShellMessageHook hook) { g_messageHook = hook; }

void ShellShowMessage(const CString& title, const CString& text, const wchar_t* helpPage) {
  if (g_messageHook) {
    g_messageHook(title, text);
    return;
  }
  CPrompt prompt(title);
  if (helpPage && *helpPage) prompt.SetHelpPage(helpPage);
  prompt.ShowMessage(text);
}
