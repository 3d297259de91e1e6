/*
 * Loads a whole file as text, but hands the edit field no more than a note and the tail of it.
 * OnInitDialog does the reading, so the file name must be set before the dialog opens. Both it and
 * OnShowWindow move the caret to the end.
 */
#include "app/cogo/ResultsDlg.h"

#include <string>

#include "platform/system/Files.h"

CString results_readFile(const CString& path) {
  std::string bytes;
  if (path.IsEmpty() || !tw::ReadFileBytes(path.str(), bytes)) return CString();
  // A zero byte ends the text of the block of 1024 bytes it lies in.
  std::string kept;
  kept.reserve(bytes.size());
  // For 1500 bytes with a zero at offset 100, the first block keeps 100 bytes and the second all
  // 476, so 576 remain.
  for (size_t at = 0; at < bytes.size(); at += 1024) {
    const size_t n = std::min<size_t>(1024, bytes.size() - at);
    const size_t zero = bytes.find('\0', at);
    kept.append(bytes, at, zero != std::string::npos && zero < at + n ? zero - at : n);
  }
  if (kept.size() >= 3 && kept.compare(0, 3, "\xEF\xBB\xBF") == 0) return CString::FromUtf8(kept.substr(3));
  return CString(kept.data(), static_cast<int>(kept.size()));
}

CString results_windowText(const CString& text, const CString& note) {
  if (text.GetLength() <= kResultsWindow) return text;
  return note + text.Right(kResultsWindow);
}

BEGIN_MESSAGE_MAP(CDlgResults, CXGDialog)
  ON_WM_SHOWWINDOW()
END_MESSAGE_MAP()

CDlgResults::CDlgResults(CWnd* parent, UINT templateId) : CXGDialog(templateId, parent) { m_strTitle.Empty(); }

BOOL CDlgResults::OnInitDialog() {
  if (GetTitle().IsEmpty()) SetTitle(ShellText(21654));
  SetHelpPage(L"COGO_History.htm");
  SetKeyLayout(2);
  SetRightKey(GetAltRightKeyText2(), -1);
  CXGDialog::OnInitDialog();
  // m_strText holds the full text even when the field shows only its tail.
  m_strText = results_readFile(m_strFile);
  CEdit* field = static_cast<CEdit*>(GetDlgItem(kField));
  if (!field) return TRUE;
  field->SetFocus();
  CRect rc;
  GetClientRect(&rc);
  field->SetWindowPos(nullptr, 1, 20, rc.Width(), rc.Height() - 54, SWP_NOZORDER);
  const CString shown = results_windowText(m_strText, ShellText(21656));
  field->SetWindowText(shown);
  const int end = shown.GetLength();
  field->LineScroll(field->LineFromChar(end));
  field->SetSel(end, end);
  return FALSE;
}

void CDlgResults::OnShowWindow(BOOL show, UINT status) {
  CXGDialog::OnShowWindow(show, status);
  if (CEdit* field = static_cast<CEdit*>(GetDlgItem(kField))) {
    // The length is asked of the field, since the shown text can differ from m_strText.
    const int end = field->GetWindowTextLength();
    field->SetSel(end, end);
    field->Invalidate();
  }
}
