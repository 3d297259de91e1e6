/*
 * Carries text between the receiver and one edit control across two threads. Receive queues blocks
 * on the driver's thread and posts a message; WindowProc answers it with TakeReceived, which
 * appends them to the console. Commands from the send button, the Enter key and the script timer
 * all pass through SendCommand, so each gets the same filtering, length limit and history entry.
 * DoModal takes the port before the window exists and gives it back after the dialog has ended, so
 * the queue and m_target must cope with blocks that arrive while there is no window.
 */
#include "app/gnssui/GPSDlgTerminal.h"

#include <climits>

#include "app/gnssui/GnssSeam.h"
#include "app/shell/FileBrowseDlg.h"
#include "app/shell/LindquayApp.h"
#include "platform/system/TextCodec.h"
#include "tools/base/LoadStr.h"

namespace gnssui {
namespace {
constexpr int kCommandEdit = 1001;  // the edit box inside the command list
constexpr int kScrollToEnd = 1 << 24;

// The number is assigned at run time, so WindowProc compares it with an if; it could not be a case
// label.
UINT PortMessage() {
  static const UINT id = RegisterWindowMessage(L"CGPSSerial_Message");
  return id;
}
}  // namespace

CGPSDlgTerminal::CGPSDlgTerminal(CWnd* parent) : CXGDialog(3054, parent) {}

CGPSDlgTerminal::~CGPSDlgTerminal() { StopScript(); }

std::string CGPSDlgTerminal::Printable(const char* bytes, int length) {
  std::string out(bytes, bytes + (length > 0 ? length : 0));
  for (char& c : out) {
    // Plain char may be signed; without the cast, bytes from 0x80 up could compare as negative. CR
    // and LF become blanks too, so a block always makes exactly one console line, which the count
    // in m_lines relies on.
    const unsigned char b = static_cast<unsigned char>(c);
    if (b < 0x20 || b > 0x7E) c = ' ';
  }
  return out;
}

INT_PTR CGPSDlgTerminal::DoModal() {
  GnssSeam& seam = TheGnssSeam();
  seam.BeginTerminal([this](const char* bytes, int length) { Receive(bytes, length); });
  const INT_PTR r = CXGDialog::DoModal();
  // From here on, blocks are only queued and no message goes to the closed window. The queue is
  // emptied last, so that leftovers do not show at the next opening.
  m_target.store(nullptr);
  seam.EndTerminal();
  StopScript();
  {
    std::lock_guard<std::mutex> lock(m_inboxLock);
    m_inbox.clear();
  }
  return r;
}

BOOL CGPSDlgTerminal::OnInitDialog() {
  SetTitle(CLoadStr(26453));
  SetHelpPage(L"GPS_Terminal.htm");
  SetKeyLayout(3);
  SetLeftKey(L"Run Script", 0);
  SetMiddleKey(L"Clear Console", 0);
  SetRightKey(CLoadStr(26296), 595);
  CXGDialog::OnInitDialog();
  m_command.SubclassDlgItem(kCommand, this);
  ShowHistory();
  if (CEdit* console = static_cast<CEdit*>(GetDlgItem(kConsole))) {
    console->SetReadOnly(TRUE);
    console->SetWindowText(L"");
  }
  m_lines = 0;
  // The target is set before the queue is read. Blocks that came earlier were queued without a
  // message and are picked up by the call below; later ones post their own. In the opposite order
  // a block arriving in between could wait unseen until the next one.
  m_target.store(GetSafeHwnd());
  TakeReceived();
  m_command.SetFocus();
  m_bLayoutDirty = 1;
  return FALSE;
}

void CGPSDlgTerminal::ShowHistory() {
  if (!m_command.GetSafeHwnd()) return;
  m_command.ResetContent();
  for (const CString& h : m_history) m_command.AddString(h);
  // The newest command stands first, so selecting entry 0 puts it back in the edit box.
  if (!m_history.empty()) m_command.SetCurSel(0);
}

void CGPSDlgTerminal::Receive(const char* bytes, int length) {
  if (!bytes || length <= 0) return;
  {
    std::lock_guard<std::mutex> lock(m_inboxLock);
    m_inbox.push_back(Printable(bytes, length));
  }
  // Posting returns at once, so the driver's thread never waits for the window. With no target
  // yet, the block just stays queued.
  if (HWND target = m_target.load()) ::PostMessage(target, PortMessage(), 0, 0);
}

void CGPSDlgTerminal::TakeReceived() {
  std::deque<std::string> blocks;
  {
    std::lock_guard<std::mutex> lock(m_inboxLock);
    // The swap keeps the lock short: the driver's thread can go on queueing while the console is
    // updated. One call takes all the waiting blocks, so the messages posted for the others may
    // find the queue empty.
    blocks.swap(m_inbox);
  }
  if (blocks.empty()) return;
  CEdit* console = static_cast<CEdit*>(GetDlgItem(kConsole));
  if (console) console->SetRedraw(FALSE);
  for (const std::string& b : blocks) Append(b);
  if (console) {
    console->LineScroll(kScrollToEnd);  // the scroll bar stops at the last line (no count of lines)
    console->SetRedraw(TRUE);
    console->Invalidate();
  }
}

void CGPSDlgTerminal::Append(const std::string& block) {
  CEdit* console = static_cast<CEdit*>(GetDlgItem(kConsole));
  if (!console) return;
  CString text(tw::AnsiToWide(block).c_str());
  // The line end goes in front of each block but the first, so the console never ends in an empty
  // line and m_lines matches the lines shown.
  if (m_lines > 0) text = L"\r\n" + text;
  // The caret to the end without reading the text back (a start past the end stops there).
  console->SetSel(INT_MAX, -1, TRUE);
  console->ReplaceSel(text);
  ++m_lines;
  if (m_lines > kMaxLines + kTrimStep) {
    // The oldest lines go, with their line ends, a step at a time: the cost stays flat.
    console->SetSel(0, console->LineIndex(m_lines - kMaxLines), TRUE);
    console->ReplaceSel(L"");
    m_lines = kMaxLines;
  }
}

CString CGPSDlgTerminal::ConsoleText() const {
  CString text;
  if (CWnd* console = GetDlgItem(kConsole)) console->GetWindowText(text);
  return text;
}

void CGPSDlgTerminal::ClearConsole() {
  if (CWnd* console = GetDlgItem(kConsole)) console->SetWindowText(L"");
  m_lines = 0;
}

void CGPSDlgTerminal::SendCommand(const CString& text) {
  CString command;
  for (int i = 0; i < text.GetLength(); ++i)
    if (text[i] != L'\n' && text[i] != L'\r') command += text[i];
  if (!command.IsEmpty()) {
    std::string bytes = tw::WideToAnsi(command.GetString());
    // The cut comes before CR LF is added, so even the longest command is ended properly: at most
    // 2,002 bytes go out. The history keeps the uncut text.
    if (bytes.size() > static_cast<size_t>(kMaxCommandBytes)) bytes.resize(kMaxCommandBytes);
    bytes += "\r\n";
    TheGnssSeam().SendData(bytes.c_str(), static_cast<int>(bytes.size()));
    for (auto it = m_history.begin(); it != m_history.end();) {
      // Repeats are found without regard to case, so a command typed again moves to the top in its
      // new spelling.
      if (it->CompareNoCase(command) == 0) it = m_history.erase(it);
      else ++it;
    }
    m_history.insert(m_history.begin(), command);
    ShowHistory();
  }
  if (m_command.GetSafeHwnd()) {
    m_command.SetFocus();
    // The whole text is selected, so the next typing replaces it. This also happens after an empty
    // command.
    m_command.SetEditSel(0, -1);
  }
}

int CGPSDlgTerminal::ChooseScript(CString& path) {
  CFileBrowse browse(this);
  browse.SetTitle(L"Script File");
  browse.SetFilter(L"*.*");
  CString start = m_lastScript;
  // Browsing starts in the folder of the last script, for example "C:\Jobs" after
  // "C:\Jobs\init.txt", or in the data path when none has been chosen yet.
  if (start.IsEmpty()) {
    if (CLindquayApp* app = GetLindquayApp()) start = app->GetDataPath();
  } else {
    const int slash = start.ReverseFind(L'\\');
    if (slash >= 0) start = start.Left(slash);
  }
  browse.SetInitialPath(start);
  if (browse.DoModal() != IDOK) return 0;
  path = browse.GetFilePath();
  return path.IsEmpty() ? 0 : 1;
}

// Does not call the base class, so choosing a script leaves the terminal open.
void CGPSDlgTerminal::OnOK() {
  CString path;
  if (!ChooseScript(path)) return;
  m_lastScript = path;
  Invalidate();
  PlayScript(path);
}

int CGPSDlgTerminal::PlayScript(const CString& path) {
  StopScript();
  m_script = std::fopen(tw::WideToAnsi(path.GetString()).c_str(), "r");
  if (!m_script) return 0;
  // The first line goes out at once and the timer sends the rest. An empty file ends in ScriptStep
  // and starts no timer, yet the result is 1 because the file did open.
  if (ScriptStep() && GetSafeHwnd()) SetTimer(kScriptTimer, kScriptPauseMs);
  return 1;
}

int CGPSDlgTerminal::ScriptStep() {
  if (!m_script) return 0;
  char line[999];
  if (!std::fgets(line, sizeof line, m_script)) {
    StopScript();
    return 0;
  }
  // A blank line sends nothing but still uses up its 500 ms step.
  SendCommand(CString(tw::AnsiToWide(line).c_str()));
  return 1;
}

void CGPSDlgTerminal::StopScript() {
  if (m_script) std::fclose(m_script);
  m_script = nullptr;
  // The end of the file comes through here too, so the timer stops itself.
  if (GetSafeHwnd()) KillTimer(kScriptTimer);
}

void CGPSDlgTerminal::OnTimer(UINT_PTR id) {
  if (id != kScriptTimer) return CXGDialog::OnTimer(id);
  ScriptStep();
}

void CGPSDlgTerminal::OnCancel() {
  StopScript();
  CXGDialog::OnCancel();
}

BOOL CGPSDlgTerminal::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  if (id == kSend && HIWORD(wParam) == BN_CLICKED) {
    CString text;
    m_command.GetWindowText(text);
    SendCommand(text);
    return TRUE;
  }
  if (id == kMiddleKey) {
    ClearConsole();
    return TRUE;
  }
  return CXGDialog::OnCommand(wParam, lParam);
}

BOOL CGPSDlgTerminal::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
    CWnd* focus = CWnd::GetFocus();
    // The focus may be on the combo box or on the edit box inside it, so both are checked. Taking
    // Enter here keeps the dialog from treating it as its default key.
    if (focus && (focus == &m_command || focus->GetDlgCtrlID() == kCommandEdit || focus->GetParent() == &m_command)) {
      CString text;
      m_command.GetWindowText(text);
      SendCommand(text);
      return TRUE;
    }
  }
  return CXGDialog::PreTranslateMessage(msg);
}

LRESULT CGPSDlgTerminal::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == PortMessage()) {
    TakeReceived();
    return 0;
  }
  return CXGDialog::WindowProc(message, wParam, lParam);
}

void CGPSDlgTerminal::OnPaint() {
  CRect r;
  if (!PaintAndLayout(r)) return;
  CWnd* console = GetDlgItem(kConsole);
  CWnd* send = GetDlgItem(kSend);
  CRect sendRect(0, 0, 60, 21);
  if (send) send->GetWindowRect(&sendRect);
  // Only the width is used, so it does not matter that the rectangle is in screen coordinates. In
  // an area 240 high starting at 0, the console covers 1 to 216 and the command row 217 to 238.
  const int w = sendRect.Width();
  if (console) console->MoveWindow(r.left + 1, r.top + 1, r.Width() - 2, r.Height() - 25);
  if (m_command.GetSafeHwnd()) m_command.MoveWindow(r.left + 1, r.bottom - 23, r.Width() - w - 3, 21);
  if (send) send->MoveWindow(r.right - w - 1, r.bottom - 23, w, 21);
}

}  // namespace gnssui
