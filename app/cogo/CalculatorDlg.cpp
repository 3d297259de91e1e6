/*
 * Puts the calculator engine on screen and feeds it taps, key presses and button clicks. All of
 * these end in RunKey, which copies the entry box into the engine, runs the key there, then shows
 * the entry and stack again and reports a message if there is one. The keypad is painted from a
 * table rather than built from controls, and taps are matched against the same table and origin,
 * so the controls must be laid out before either works. On closing, the stack can be saved to a
 * file and the top value handed back as text.
 */
#include "app/cogo/CalculatorDlg.h"

#include <cmath>

#include "app/shell/LindquayApp.h"
#include "app/shell/Prompt.h"
#include "app/shell/SurveyUtility.h"

namespace {

// The three rectangles of a key follow the result of Layout(): landscape, portrait, full-screen
// portrait. Their last two numbers are a width and a height although they sit in the right and
// bottom members of a RECT, so they must be converted before a drawing call gets them. Code 25 is
// not used.
constexpr CalcKey kKeys[CCalculatorDlg::kKeyCount] = {
    {1, L"0", L"0", {{5, 212, 34, 22}, {1, 245, 45, 17}, {1, 289, 45, 21}}},
    {2, L"1", L"1", {{5, 185, 34, 22}, {1, 225, 45, 17}, {1, 265, 45, 21}}},
    {3, L"2", L"2", {{44, 185, 34, 22}, {49, 225, 45, 17}, {49, 265, 45, 21}}},
    {4, L"3", L"3", {{83, 185, 34, 22}, {97, 225, 45, 17}, {97, 265, 45, 21}}},
    {5, L"4", L"4", {{5, 158, 34, 22}, {1, 205, 45, 17}, {1, 241, 45, 21}}},
    {6, L"5", L"5", {{44, 158, 34, 22}, {49, 205, 45, 17}, {49, 241, 45, 21}}},
    {7, L"6", L"6", {{83, 158, 34, 22}, {97, 205, 45, 17}, {97, 241, 45, 21}}},
    {8, L"7", L"7", {{5, 131, 34, 22}, {1, 185, 45, 17}, {1, 217, 45, 21}}},
    {9, L"8", L"8", {{44, 131, 34, 22}, {49, 185, 45, 17}, {49, 217, 45, 21}}},
    {10, L"9", L"9", {{83, 131, 34, 22}, {97, 185, 45, 17}, {97, 217, 45, 21}}},
    {11, L".", L".", {{44, 212, 34, 22}, {49, 245, 45, 17}, {49, 289, 45, 21}}},
    {12, L"EEX", L"EEX", {{200, 185, 34, 22}, {1, 145, 45, 17}, {1, 169, 45, 21}}},
    {13, L"\u2190", L"\u2190", {{83, 212, 34, 22}, {97, 245, 45, 17}, {97, 289, 45, 21}}},
    {14, L"+", L"+", {{122, 212, 34, 22}, {145, 245, 45, 17}, {145, 289, 45, 21}}},
    {15, L"-", L"-", {{122, 185, 34, 22}, {145, 225, 45, 17}, {145, 265, 45, 21}}},
    {16, L"\u00F7", L"\u00F7", {{122, 131, 34, 22}, {145, 185, 45, 17}, {145, 217, 45, 21}}},
    {17, L"\u00D7", L"\u00D7", {{122, 158, 34, 22}, {145, 205, 45, 17}, {145, 241, 45, 21}}},
    {18, L"Enter", L"Enter", {{161, 212, 73, 22}, {145, 165, 93, 17}, {145, 193, 93, 21}}},
    {19, L"Edit", L"Edit", {{161, 104, 34, 22}, {193, 185, 45, 17}, {193, 217, 45, 21}}},
    {20, L"Drop", L"Drop", {{161, 185, 34, 22}, {193, 245, 45, 17}, {193, 289, 45, 21}}},
    {21, L"Clr", L"Clr", {{161, 158, 34, 22}, {193, 225, 45, 17}, {193, 265, 45, 21}}},
    {22, L"x\u2194y", L"x\u2194y", {{161, 131, 34, 22}, {193, 205, 45, 17}, {193, 241, 45, 21}}},
    {23, L"+/-", L"+/-", {{200, 158, 34, 22}, {1, 165, 45, 17}, {1, 193, 45, 21}}},
    {24, L"1/x", L"\u03C0", {{200, 131, 34, 22}, {49, 145, 45, 17}, {49, 169, 45, 21}}},
    {26, L"log", L"10^x", {{278, 131, 34, 22}, {145, 105, 45, 17}, {145, 121, 45, 21}}},
    {27, L"ln", L"e^x", {{278, 158, 34, 22}, {145, 125, 45, 17}, {145, 145, 45, 21}}},
    {28, L"sin", L"asin", {{200, 104, 34, 22}, {1, 125, 45, 17}, {1, 145, 45, 21}}},
    {29, L"cos", L"acos", {{239, 104, 34, 22}, {49, 125, 45, 17}, {49, 145, 45, 21}}},
    {30, L"tan", L"atan", {{278, 104, 34, 22}, {97, 125, 45, 17}, {97, 145, 45, 21}}},
    {31, L"x\u00B2", L"y^x", {{239, 158, 34, 22}, {145, 145, 45, 17}, {145, 169, 45, 21}}},
    {32, L"\u221Ax", L"x\u221Ay", {{239, 131, 34, 22}, {97, 145, 45, 17}, {97, 169, 45, 21}}},
    {33, L"m", L"m", {{200, 23, 34, 22}, {193, 45, 45, 17}, {193, 49, 45, 21}}},
    {34, L"ft", L"ft", {{239, 23, 34, 22}, {193, 65, 45, 17}, {193, 73, 45, 21}}},
    {35, L"ftUS", L"ftUS", {{278, 23, 34, 22}, {193, 85, 45, 17}, {193, 97, 45, 21}}},
    {36, L"deg", L"deg", {{200, 50, 34, 22}, {193, 105, 45, 17}, {193, 121, 45, 21}}},
    {37, L"rad", L"rad", {{239, 50, 34, 22}, {193, 125, 45, 17}, {193, 145, 45, 21}}},
    {38, L"grad", L"grad", {{278, 50, 34, 22}, {193, 145, 45, 17}, {193, 169, 45, 21}}},
    {39, L"\u2192R", L"\u2192P", {{200, 77, 34, 22}, {1, 105, 45, 17}, {1, 121, 45, 21}}},
    {40, L"\u2192D", L"\u2192DMS", {{239, 77, 34, 22}, {49, 105, 45, 17}, {49, 121, 45, 21}}},
    {41, L"D+", L"D-", {{278, 77, 34, 22}, {97, 105, 45, 17}, {97, 121, 45, 21}}},
};

}  // namespace

const CalcKey* CCalculatorDlg::KeyTable() { return kKeys; }

// Takes a point relative to m_ptOrigin. Both edges count as inside, so in layout 0 the key with
// code 1 covers x from 5 to 39 and y from 212 to 234. A result of 0 means no key, which is free
// because codes start at 1.
int CCalculatorDlg::KeyAt(CPoint p, int layout) {
  if (layout < 0 || layout > 2) return 0;
  for (const CalcKey& k : kKeys) {
    const RECT& r = k.rc[layout];  // left, top, width, height
    if (p.x >= r.left && p.x <= r.left + r.right && p.y >= r.top && p.y <= r.top + r.bottom) return k.code;
  }
  return 0;
}

CCalculatorDlg::CCalculatorDlg(CWnd* parent) : CXGDialog(kTemplate, parent) {
  m_nKeyLayout = 0;
  m_bCalcIcon = 0;
}

void CCalculatorDlg::SetStackFolder(int enable, const CString& folder) {
  // Only the value 1 turns the stack file on; another non-zero value leaves it off.
  m_bStackFile = enable == 1 ? 1 : 0;
  m_strFolder = folder;
}

CString CCalculatorDlg::StackPath() const {
  CString f = m_strFolder;
  // The empty test has to come first, as an empty folder has no last character to look at.
  if (f.IsEmpty() || f[f.GetLength() - 1] != L'\\') f += L"\\";
  return f + L"CalcStack.bin";
}

// CloseWithKey sets the mode to 0 when the shift button is checked, and the result is then empty.
CString CCalculatorDlg::GetResult() const { return m_nReturnMode == 1 ? m_calc.ResultText() : CString(); }

// The result indexes the rectangles in kKeys, so it must stay within 0 to 2. Without an
// application object it is 1.
int CCalculatorDlg::Layout() const {
  CLindquayApp* app = GetLindquayApp();
  if (app && app->IsLandscape() == 1) return 0;
  return app && app->GetFullScreen() == 1 ? 2 : 1;
}

double CCalculatorDlg::ReadInitial(const CString& start) const {
  CString text = start;
  if (text.Find(L'\u00B0') >= 0) {
    // Turns a written angle into DD.MMSS digits: 12°30'45.5" becomes 12.30455. The decimal points
    // must go before the degree sign turns into one, or the number would have two. Quadrant
    // letters are dropped, so N 45°30'15" E gives 45.3015.
    text.Remove(L'.');
    text.Remove(L'\'');
    text.Remove(L'"');
    text.Replace(L'\u00B0', L'.');
    text.MakeLower();
    for (const wchar_t c : {L'n', L's', L'e', L'w'}) text.Remove(c);
    return CalcEngine::LeadingNumber(text.Trim());
  }
  if (text.Find(L'\'') >= 0 && text.Find(L'"') >= 0) {
    CLindquayApp* app = GetLindquayApp();
    const double v = app ? app->GetSurveyUtility().ReadDistance(text) : 0.0;
    // A distance that is not finite, or is 99999998 or more in size, starts the calculator with 0.
    return std::isfinite(v) && std::fabs(v) < 99999998.0 ? v : 0.0;
  }
  // With the plus signs gone, a text such as 10+50.25 reads as 1050.25 rather than stopping at 10.
  text.Remove(L'+');
  return CalcEngine::LeadingNumber(text.Trim());
}

BOOL CCalculatorDlg::OnInitDialog() {
  SetTitle(ShellText(20639));
  SetHelpPage(L"Calculator_Overview.htm");
  CXGDialog::OnInitDialog();
  if (CWnd* picture = GetDlgItem(kPicture)) picture->ShowWindow(SW_HIDE);  // the dialog draws the keypad
  SetDlgItemText(kShift, ShellText(20651));
  SetDlgItemText(kClose, m_nReturnMode == 1 ? ShellText(20683) : ShellText(20650));
  // The saved stack is loaded before the starting value is pushed, so that value ends up on top
  // and the loaded ones move down a slot.
  if (m_bStackFile) m_calc.LoadStack(StackPath());
  m_calc.SetEntryMode(0);
  m_calc.shift = 0;
  if (CButton* b = static_cast<CButton*>(GetDlgItem(kShift))) b->SetCheck(0);
  m_bPlaced = 0;
  if (!m_strInitial.IsEmpty()) {
    const double v = ReadInitial(m_strInitial);
    m_strInitial.Empty();
    m_calc.entry = CalcEngine::FormatValue(v);
    // Push reads the entry only in entry mode; otherwise it would duplicate the loaded top. Going
    // through the entry makes the starting value a plain number of at most ten digits.
    m_calc.entryMode = 1;
    m_calc.Push();
  }
  ShowEntry();
  RefreshStack(1);
  return TRUE;
}

void CCalculatorDlg::LayoutControls(const CRect& rc) {
  auto move = [this](UINT id, int x, int y, int w, int h) {
    if (CWnd* c = GetDlgItem(id)) c->SetWindowPos(nullptr, x, y, w, h, SWP_NOZORDER);
  };
  const int top1 = rc.top + 1;
  if (Layout() == 0) {
    // Centres a block 312 wide and 216 high: in an area 320 wide starting at 0, x0 is (320 - 312)
    // / 2 + 2 = 6. The origin is stored because painting and tap matching both add the key
    // rectangles to it.
    const int x0 = rc.left + (rc.Width() - 312) / 2 + 2, y0 = top1 + (rc.bottom - top1 - 216) / 2 + 2;
    m_ptOrigin = CPoint(x0, y0);
    move(kStack, x0, y0, 191, 77);
    move(kEntry, x0, y0 + 81, 152, 23);
    move(kShift, x0 + 234, y0 + 162, 74, 23);
    move(kClose, x0 + 234, y0 + 189, 74, 23);
  } else {
    // f is 1 in full-screen portrait and 0 otherwise, so it switches the extra offsets on: the
    // entry box sits 72 below y0 with it and 60 without.
    const int f = Layout() == 2 ? 1 : 0, h = f ? 22 : 18;
    const int x0 = rc.left + (rc.Width() - 240) / 2 + 1, y0 = top1 + (rc.bottom - 48 * f - top1 - 240) / 2 + 1;
    m_ptOrigin = CPoint(x0, y0);
    move(kStack, x0, y0, 190, f ? 70 : 58);
    move(kEntry, x0, y0 + 12 * f + 60, 190, h);
    move(kClose, x0 + 192, y0, 46, h);
    move(kShift, x0 + 48, y0 + 28 * f + 140, 94, h);
  }
  m_bPlaced = 1;
}

void CCalculatorDlg::OnPaint() {
  CRect content;
  if (PaintAndLayout(content) || !m_bPlaced) {
    // An empty content area would put the block in the wrong place, so the whole client area is
    // used instead.
    if (content.Width() <= 0) GetClientRect(&content);
    LayoutControls(content);
    RefreshStack(1);
  }
  CClientDC dc(this);
  CFont font;
  font.CreateFont(12, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, L"Tahoma");
  CFont* old = dc.SelectObject(&font);
  dc.SetBkMode(TRANSPARENT);
  const int layout = Layout();
  for (const CalcKey& k : kKeys) {
    const RECT& t = k.rc[layout];
    CRect r(m_ptOrigin.x + t.left, m_ptOrigin.y + t.top, m_ptOrigin.x + t.left + t.right,
            m_ptOrigin.y + t.top + t.bottom);
    const bool unit = k.code >= 33 && k.code <= 38;
    // Orange marks the keys whose label changes under the shift. The unit keys carry the same
    // label twice, so they keep their blue tint.
    dc.FillSolidRect(&r, m_calc.shift && std::wcscmp(k.normal, k.shifted) != 0 ? RGB(255, 199, 99)
                         : unit                                                ? RGB(220, 232, 248)
                                                                               : RGB(255, 255, 255));
    dc.Draw3dRect(&r, RGB(160, 160, 160), RGB(64, 64, 64));
    dc.SetTextColor(RGB(0, 0, 0));
    dc.DrawText(m_calc.shift ? k.shifted : k.normal, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  // The font is destroyed before the device context, so it must be deselected first.
  dc.SelectObject(old);
}

// The edit box takes typing directly, so the engine's copy of the text, selection and caret can be
// behind. Outside entry mode the box is not read, and the engine's empty entry stands.
void CCalculatorDlg::ReadEntry() {
  CEdit* e = static_cast<CEdit*>(GetDlgItem(kEntry));
  if (!e || !m_calc.entryMode) return;
  e->GetWindowText(m_calc.entry);
  int a = 0, b = 0;
  e->GetSel(a, b);
  m_calc.selStart = a;
  m_calc.selEnd = b;
  m_calc.caret = b;
}

void CCalculatorDlg::ShowEntry() {
  CEdit* e = static_cast<CEdit*>(GetDlgItem(kEntry));
  if (!e) return;
  e->LimitText(CalcEngine::kMaxEntry);
  CString shown;
  e->GetWindowText(shown);
  // Text is set only when it differs, and before SetSel, because setting it resets the selection.
  if (shown != m_calc.entry) e->SetWindowText(m_calc.entry);
  // The box must be enabled before it can take the focus; outside entry mode the focus moves to
  // the stack list instead.
  e->EnableWindow(m_calc.entryMode ? TRUE : FALSE);
  if (m_calc.entryMode) {
    e->SetFocus();
    e->SetSel(std::min(m_calc.selStart, m_calc.selEnd), std::max(m_calc.selStart, m_calc.selEnd));
  } else if (CWnd* list = GetDlgItem(kStack)) {
    list->SetFocus();
  }
}

void CCalculatorDlg::RefreshStack(int rebuild) {
  CListBox* list = static_cast<CListBox*>(GetDlgItem(kStack));
  if (!list) return;
  if (rebuild || list->GetCount() != CalcEngine::kSlots) {
    list->ResetContent();
    for (int i = 0; i < CalcEngine::kSlots; ++i) list->AddString(L"");
  }
  for (int row = 0; row < CalcEngine::kSlots; ++row) {
    // The stack is shown upside down: row 19 holds slot 0 and is labelled 1:, row 0 holds slot 19
    // and is labelled 20:.
    const CalcSlot& s = m_calc.slot[CalcEngine::kSlots - 1 - row];
    CString value = s.tag ? CalcEngine::FormatValue(s.value) + CalcEngine::Suffix(s.tag) : CString();
    CString text;
    text.Format(L"%d:", CalcEngine::kSlots - row);
    // No-break spaces fill the line to 22 characters, pushing the value to the right: 1: with 5_m
    // gets 17 of them. A longer line gets none.
    const int pad = 22 - text.GetLength() - value.GetLength();
    if (pad > 0) text += CString(wchar_t(160), pad);
    text += value;
    CString old;
    list->GetText(row, old);
    // Only changed rows are replaced. Deleting and inserting at the same index keeps the row count
    // at twenty.
    if (old != text) {
      list->DeleteString(row);
      list->InsertString(row, text);
    }
  }
  // Clearing the selection makes a picked row count for one key only. Scrolling to the last row
  // keeps the top of the stack in view.
  list->SetCurSel(-1);
  list->SetTopIndex(CalcEngine::kSlots - 1);
}

void CCalculatorDlg::SetShift(int on) {
  const int was = m_calc.shift;
  m_calc.shift = on ? 1 : 0;
  if (CButton* b = static_cast<CButton*>(GetDlgItem(kShift)); b && was != m_calc.shift) b->SetCheck(m_calc.shift);
  // In return mode the close button's text follows the shift, because closing with the shift
  // button checked hands nothing back.
  if (m_nReturnMode == 1) SetDlgItemText(kClose, m_calc.shift ? ShellText(20678) : ShellText(20683));
  Invalidate();
}

void CCalculatorDlg::RunKey(int code) {
  // The entry must be read before the engine runs, or text typed straight into the box would be
  // missed and then overwritten by ShowEntry. The row must be read before RefreshStack clears it.
  // The message comes last, when the screen already shows the outcome.
  ReadEntry();
  int row = -1;
  if (CListBox* list = static_cast<CListBox*>(GetDlgItem(kStack))) row = list->GetCurSel();
  const int wasShift = m_calc.shift;
  const int msg = m_calc.RunKey(code, row);
  if (wasShift != m_calc.shift) SetShift(m_calc.shift);
  ShowEntry();
  RefreshStack(0);
  if (msg) ShellShowMessage(ShellText(20688), ShellText(msg));
}

void CCalculatorDlg::CloseWithKey() {
  // Saving comes before the pending entry is pushed, so a number still being typed reaches the
  // result but not the stack file.
  if (m_bStackFile) m_calc.SaveStack(StackPath());
  CButton* shift = static_cast<CButton*>(GetDlgItem(kShift));
  if (shift && shift->GetCheck()) {
    m_nReturnMode = 0;
  } else {
    ReadEntry();
    // Without the entry-mode test, Push would duplicate the top.
    if (m_calc.entryMode) m_calc.Push();
  }
  CXGDialog::OnOK();
}

BOOL CCalculatorDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(static_cast<DWORD>(wParam));
  const UINT code = HIWORD(static_cast<DWORD>(wParam));
  if (id == kClose && code == BN_CLICKED) {
    CloseWithKey();
    return TRUE;
  }
  if (id == kShift && code == BN_CLICKED) {
    SetShift(m_calc.shift ? 0 : 1);
    if (CButton* b = static_cast<CButton*>(GetDlgItem(kShift))) b->SetCheck(m_calc.shift);
    return TRUE;
  }
  if (id == IDOK) {  // Enter reaches the dialog as its default command
    RunKey(18);
    return TRUE;
  }
  return CXGDialog::OnCommand(wParam, lParam);
}

BOOL CCalculatorDlg::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN) {
    const WPARAM k = msg->wParam;
    if (k == VK_RETURN) {
      RunKey(18);
      return TRUE;
    }
    const bool digit = (k >= 48 && k <= 57) || (k >= 96 && k <= 105);
    // Covers the main-row and keypad digits and both point keys, but only outside entry mode;
    // within it the edit box takes them itself. Keypad 7 has code 103, so c is 7 and key code 8
    // runs. Returning TRUE stops the press from also arriving as a character in the box that has
    // just received the focus.
    if ((digit || k == 110 || k == 190) && !m_calc.entryMode) {
      const wchar_t c = k == 110 || k == 190 ? L'.' : static_cast<wchar_t>(L'0' + (k >= 96 ? k - 96 : k - 48));
      RunKey(c == L'.' ? 11 : (c - L'0') + 1);
      return TRUE;
    }
    // The keypad operators run in entry mode too, so keypad minus subtracts and is not typed into
    // the entry.
    const int op = k == 106 ? 17 : k == 107 ? 14 : k == 109 ? 15 : k == 111 ? 16 : 0;
    if (op) {
      RunKey(op);
      return TRUE;
    }
  }
  return CXGDialog::PreTranslateMessage(msg);
}

void CCalculatorDlg::OnLButtonDown(UINT flags, CPoint p) {
  // A tap before the first layout would be measured from an origin that has not been set.
  if (!m_bPlaced) {
    CRect rc;
    GetClientRect(&rc);
    LayoutControls(rc);
  }
  if (const int key = KeyAt(CPoint(p.x - m_ptOrigin.x, p.y - m_ptOrigin.y), Layout())) RunKey(key);
  CXGDialog::OnLButtonDown(flags, p);
}
