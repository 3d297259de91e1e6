#include "app/shell/StartTipsDlg.h"

#include <fstream>
#include <iterator>

#include "app/shell/LindquayApp.h"
#include "platform/system/DevicePath.h"

namespace {
constexpr UINT kTipText = 2761;
constexpr UINT kCheck = 1402;
}  // namespace

std::vector<CString> starttips_split(const std::string& bytes) {
  // Code units two bytes at a time; an odd last byte is not a character.
  std::wstring text;
  text.reserve(bytes.size() / 2);
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const wchar_t u =
        static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
    if (u == 0) break;  // the text ends at the first zero, as wide text does
    text.push_back(u);
  }
  std::vector<CString> tips;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(L'~', start);
    if (end == std::wstring::npos) end = text.size();
    if (end > start) {
      size_t first = start;
      while (first < end && (text[first] == L'\r' || text[first] == L'\n')) ++first;
      tips.emplace_back(text.substr(first, end - first).c_str());
    }
    start = end + 1;
  }
  return tips;
}

CStartTipsDlg::CStartTipsDlg(CWnd* parent) : CXGDialog(2685, parent) {}
CStartTipsDlg::~CStartTipsDlg() = default;

int& CStartTipsDlg::StartTips() {
  if (CLindquayApp* app = GetLindquayApp()) return app->Settings().startTips;
  return m_nFallback;
}

int CStartTipsDlg::Run(const CString& helpFolder) {
  if (StartTips() < 1) return 2;
  CString folder = helpFolder;
  if (folder.Right(1) == L"\\") folder = folder.Left(folder.GetLength() - 1);
  const CString path = folder + L"\\StartTips.txt";
  m_tips.clear();
  std::ifstream in(tw::HostPath(path.str()), std::ios::binary);
  if (!in) return 2;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!bytes.empty()) m_tips = starttips_split(bytes);
  if (m_tips.empty()) return 2;
  return static_cast<int>(DoModal());
}

void CStartTipsDlg::ShowTip() {
  int& n = StartTips();
  if (static_cast<int>(m_tips.size()) < n || n < 1) n = 1;
  m_strTip = m_tips.empty() ? CString() : m_tips[n - 1];
  if (m_hWnd) UpdateData(FALSE);
}

void CStartTipsDlg::DoDataExchange(CDataExchange* dx) {
  CXGDialog::DoDataExchange(dx);
  DDX_Text(dx, kTipText, m_strTip);
  DDX_Check(dx, kCheck, m_bCheck);
}

BOOL CStartTipsDlg::OnInitDialog() {
  SetTitle(ShellText(24859));
  SetHelpPage(L"Tip_of_the_Day.htm");
  SetKeyLayout(1);
  SetLeftKey(ShellText(24860), 594);
  SetRightKey(ShellText(24861), 0);
  CXGDialog::OnInitDialog();
  m_bLayoutDirty = 1;
  Invalidate();
  ShowTip();
  if (m_pKeys[0]) m_pKeys[0]->SetFocus();
  return FALSE;
}

// The right key steps on to the next tip and wraps after the last one; it never closes.
void CStartTipsDlg::OnCancel() {
  ++StartTips();
  ShowTip();
}

void CStartTipsDlg::OnOK() {
  if (m_hWnd) UpdateData(TRUE);
  int& n = StartTips();
  n = m_bCheck == 1 ? -1 : n + 1;
  if (CLindquayApp* app = GetLindquayApp()) app->SaveSettings();
  CXGDialog::OnOK();
}

BOOL CStartTipsDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(static_cast<DWORD>(wParam)) == kCheck && HIWORD(static_cast<DWORD>(wParam)) == BN_CLICKED) {
    UpdateData(TRUE);
    return TRUE;
  }
  return CXGDialog::OnCommand(wParam, lParam);
}

void CStartTipsDlg::OnPaint() {
  CRect r;
  if (!PaintAndLayout(r)) return;
  if (CWnd* tip = GetDlgItem(kTipText)) tip->MoveWindow(r.left + 5, r.top + 5, r.Width() - 10, r.Height() - 30);
  if (CWnd* check = GetDlgItem(kCheck)) check->MoveWindow(r.left + 5, r.bottom - 20, r.Width() - 10, 15);
  m_bLayoutDirty = 0;
}
