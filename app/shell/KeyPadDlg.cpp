/*
 * Runs an on-screen keyboard over one edit field. A single key table, in the coordinates of a 320
 * x 240 or 240 x 320 screen, serves both the drawn fallback picture and the tap look-up. Layout
 * centres the block in the real window and records the offset that turns a tap back into table
 * coordinates. A tap then goes through TypeKeyAt, KeyAt and TypeChar to PutText, which refreshes
 * field, stored text and caret together. Closing with OK or a calculator result leaves the text
 * for the caller to fetch.
 */
#include "app/shell/KeyPadDlg.h"

#include <algorithm>
#include <array>

#include "app/shell/LindquayApp.h"

namespace {

// One key: its two characters and its cell in the landscape grid (8 x 6) and the portrait
// grid (5 columns).
struct KeyCell {
  wchar_t normal, shifted;
  int lc, lr, pc, pr;
};

// The position in this table is the key number KeyAt returns. Portrait cells (2..4, 5) and (0..3,
// 10) stay free because Layout puts erase, shift, OK, calculator and Cancel there. The count must
// stay at kKeyCount: one entry too few still compiles and leaves a zero key on the cell of 'A'.
constexpr KeyCell kCells[CKeyPadDlg::kKeyCount] = {
    {L'A', L'a', 0, 0, 0, 0}, {L'B', L'b', 1, 0, 1, 0}, {L'C', L'c', 2, 0, 2, 0},  {L'D', L'd', 3, 0, 3, 0},
    {L'E', L'e', 4, 0, 4, 0}, {L'F', L'f', 0, 1, 0, 1}, {L'G', L'g', 1, 1, 1, 1},  {L'H', L'h', 2, 1, 2, 1},
    {L'I', L'i', 3, 1, 3, 1}, {L'J', L'j', 4, 1, 4, 1}, {L'K', L'k', 0, 2, 0, 2},  {L'L', L'l', 1, 2, 1, 2},
    {L'M', L'm', 2, 2, 2, 2}, {L'N', L'n', 3, 2, 3, 2}, {L'O', L'o', 4, 2, 4, 2},  {L'P', L'p', 0, 3, 0, 3},
    {L'Q', L'q', 1, 3, 1, 3}, {L'R', L'r', 2, 3, 2, 3}, {L'S', L's', 3, 3, 3, 3},  {L'T', L't', 4, 3, 4, 3},
    {L'U', L'u', 0, 4, 0, 4}, {L'V', L'v', 1, 4, 1, 4}, {L'W', L'w', 2, 4, 2, 4},  {L'X', L'x', 3, 4, 3, 4},
    {L'Y', L'y', 4, 4, 4, 4}, {L'Z', L'z', 0, 5, 0, 5}, {L' ', L' ', 1, 5, 1, 5},  {L'7', L'&', 5, 0, 0, 6},
    {L'8', L'%', 6, 0, 1, 6}, {L'9', L'^', 7, 0, 2, 6}, {L'-', L'_', 5, 4, 3, 6},  {L'+', L';', 6, 4, 4, 6},
    {L'4', L'$', 5, 1, 0, 7}, {L'5', L'(', 6, 1, 1, 7}, {L'6', L')', 7, 1, 2, 7},  {L'/', L'\\', 7, 4, 3, 7},
    {L'=', L':', 5, 5, 4, 7}, {L'1', L'!', 5, 2, 0, 8}, {L'2', L'[', 6, 2, 1, 8},  {L'3', L']', 7, 2, 2, 8},
    {L'*', L'{', 2, 5, 3, 8}, {L'#', L'}', 3, 5, 4, 8}, {L'0', L'@', 5, 3, 0, 9},  {L'.', L'>', 6, 3, 1, 9},
    {L',', L'<', 7, 3, 2, 9}, {L'?', L'|', 4, 5, 3, 9}, {L'\'', L'~', 6, 5, 4, 9}, {L'"', L'`', 7, 5, 4, 10},
};

std::array<CKeyPadDlg::Key, CKeyPadDlg::kKeyCount> MakeTable() {
  std::array<CKeyPadDlg::Key, CKeyPadDlg::kKeyCount> t{};
  for (int i = 0; i < CKeyPadDlg::kKeyCount; ++i) {
    const KeyCell& c = kCells[i];
    // Both pitches exceed the key size, so neighbours never share an edge. For '7' in landscape,
    // column 5 and row 0 give left 5 + 39 * 5 = 200 and top 50, so the key spans 200..234 by
    // 50..72.
    const int lx = 5 + 39 * c.lc, ly = 50 + 27 * c.lr;
    const int px = 1 + 48 * c.pc;
    // The two portrait forms share columns and rows and differ only in row pitch, 20 or 24, which
    // equals the h + 2 that Layout uses for its buttons. Changing one without the other pulls
    // buttons and keys apart.
    const int py1 = 45 + 20 * c.pr, py2 = 51 + 24 * c.pr;
    t[i] = CKeyPadDlg::Key{c.normal, c.shifted, RECT{lx, ly, lx + 34, ly + 22}, RECT{px, py1, px + 45, py1 + 17},
                           RECT{px, py2, px + 45, py2 + 21}};
  }
  return t;
}

// The keyboard pictures' placeholder colour, replaced by the button face so the pictures
// follow the display theme.
constexpr COLORREF kPlaceholder = RGB(238, 0, 0);
constexpr COLORREF kKeyColour = RGB(255, 199, 99);

// Where the picture sits on the hand-held screen, and the top-left of the edit field there.
const CPoint kLandscapePicture{1, 21};
// RenderImage subtracts this origin and Layout adds it back. The landscape origin is subtracted
// the same way, but Layout holds it as plain numbers: (x0 - 5) - (x0 - 6) = 1 and (y0 - 3) - (y0 -
// 24) = 21, so both places must change together.
const CPoint kPortraitPicture{0, 20};

}  // namespace

const CKeyPadDlg::Key* CKeyPadDlg::KeyTable() {
  static const auto table = MakeTable();
  return table.data();
}

int CKeyPadDlg::KeyAt(CPoint p, int landscape, int fullScreen) {
  const Key* t = KeyTable();
  for (int i = 0; i < kKeyCount; ++i) {
    const RECT& r = landscape ? t[i].landscape : fullScreen ? t[i].portraitFull : t[i].portrait;
    // Both edges count as inside; a tap in the gap between keys matches nothing and gives -1.
    if (p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom) return i;
  }
  return -1;
}

CKeyPadDlg::CKeyPadDlg(CWnd* parent) : CXGDialog(kTemplate, parent) {
  m_nKeyLayout = 0;
  m_bCalcIcon = 0;
  m_bKeyboardIcon = 0;
}

// The handles were taken from the m_image buffers, so they are dropped here without being deleted.
CKeyPadDlg::~CKeyPadDlg() {
  for (HBITMAP& h : m_hImage) h = nullptr;
}

bool CKeyPadDlg::Landscape() const {
  CLindquayApp* app = GetLindquayApp();
  return app && app->IsLandscape() == 1;
}

// With no application object this is true while Landscape is false, so the full-screen portrait
// form is the fallback.
bool CKeyPadDlg::FullScreen() const {
  CLindquayApp* app = GetLindquayApp();
  return !app || app->GetFullScreen() == 1;
}

// The application keeps one keypad for many fields, so every input is set again on each run.
// GetText is meaningful only after OK: tapped keys change m_strText at once, and Cancel does not
// restore it.
INT_PTR CKeyPadDlg::DoModal(const CString& text, int inputMode, int selStart, int selEnd, int password) {
  m_strText = text;
  m_nInputMode = inputMode == 1 ? 1 : 0;
  m_nSelStart = selStart;
  m_nSelEnd = selEnd;
  m_nPassword = password == 1 ? 1 : 0;
  return CXGDialog::DoModal();
}

CEdit* CKeyPadDlg::Edit() { return static_cast<CEdit*>(GetDlgItem(kEdit)); }

// --- pictures ---------------------------------------------------------------------------------------

// The pictures come from the resource library when it has them; otherwise they are drawn
// from the key table, so the keys always sit where the taps are looked up.
void CKeyPadDlg::BuildImages() {
  const int landscape = Landscape() ? 1 : 0;
  // The mark starts at -1, which equals neither orientation, so the first opening always builds
  // the pictures.
  if (m_bImagesLandscape == landscape) return;
  const UINT ids[2] = {landscape      ? 2872u
                       : FullScreen() ? 2876u
                                      : 2874u,
                       landscape      ? 2873u
                       : FullScreen() ? 2877u
                                      : 2875u};
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  for (int s = 0; s < 2; ++s) {
    CSTScreenBuffer& b = m_image[s];
    if (!b.LoadBmp(ids[s])) RenderImage(b, s == 1);
    // Drawn pictures need this pass as well as loaded ones, since RenderImage creates its buffer
    // with the placeholder colour and paints only the keys over it.
    for (int y = 0; y < b.GetHeight(); ++y)
      for (int x = 0; x < b.GetWidth(); ++x)
        if (b.GetPointRGB(x, y) == kPlaceholder) b.SetPointRGB(x, y, face);
    m_hImage[s] = b.GetHBitmap();
  }
  m_bImagesLandscape = landscape;
}

void CKeyPadDlg::RenderImage(CSTScreenBuffer& buffer, bool shifted) {
  const bool landscape = Landscape(), full = FullScreen();
  const CPoint origin = landscape ? kLandscapePicture : kPortraitPicture;
  const CSize size = landscape ? CSize(317, 216) : full ? CSize(240, 296) : CSize(240, 244);
  if (!buffer.Create(size.cx, size.cy, kPlaceholder)) return;
  CDC* dc = buffer.GetDC();
  if (!dc) return;
  CFont font;
  font.CreateFont(landscape ? 13 : full ? 15 : 13, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, L"Tahoma");
  CFont* old = dc->SelectObject(&font);
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(RGB(0, 0, 0));
  const Key* t = KeyTable();
  for (int i = 0; i < kKeyCount; ++i) {
    RECT r = landscape ? t[i].landscape : full ? t[i].portraitFull : t[i].portrait;
    // From screen to picture coordinates: 'A' in landscape moves from (5, 50) to (4, 29). Drawn at
    // m_ptPicture it lands on (x0 - 1, y0 + 26), the same point that m_ptOffset plus (5, 50) gives
    // for the tap.
    r.left -= origin.x;
    r.right -= origin.x;
    r.top -= origin.y;
    r.bottom -= origin.y;
    dc->FillSolidRect(&r, RGB(255, 255, 255));
    dc->Draw3dRect(&r, RGB(160, 160, 160), RGB(64, 64, 64));
    const wchar_t c = shifted ? t[i].shifted : t[i].normal;
    const CString label = c == L' ' ? CString(L"space") : CString(c, 1);
    dc->DrawText(label, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  // The local font must leave the device context before its destructor runs, because GDI does not
  // delete a selected font.
  dc->SelectObject(old);
  buffer.ReleaseDC();
}

// --- dialog -------------------------------------------------------------------------------------------

BOOL CKeyPadDlg::OnInitDialog() {
  SetTitle(ShellText(15035));
  SetHelpPage(L"Keypad.htm");
  CXGDialog::OnInitDialog();
  // The object outlives a run, so shift left on last time is cleared here, in step with the
  // unchecked button below.
  m_nShift = 0;
  BuildImages();
  if (CWnd* picture = GetDlgItem(kPicture)) picture->ShowWindow(SW_HIDE);  // drawn by the dialog

  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  struct Setup {
    UINT id;
    int icon;
    CString text;
    COLORREF colour;
    int check;
  };
  // The order fixes the indexes into m_btn; ToggleShift relies on the shift button being number 3.
  const Setup setups[5] = {
      {kOk, 0, ShellText(2629), face, 0},       {kCancel, 0, ShellText(26291), face, 0},
      {kCalc, 0, ShellText(15036), face, 0},    {kShift, 0, ShellText(26299), kKeyColour, 1},
      {kErase, 2665, CString(), kKeyColour, 0},
  };
  for (int i = 0; i < 5; ++i) {
    const Setup& s = setups[i];
    if (!GetDlgItem(s.id)) continue;
    CBtn& b = m_btn[i];
    // A font of the button's own, so "Cancel" fits the narrow portrait key.
    b.Initialize(this, static_cast<int>(s.id), s.icon, s.text, s.check, 1, 12, 0, 16);
    b.SetWindowText(s.text);
    b.DrawBorder(TRUE, FALSE);
    for (BYTE slot : {BTNST_COLOR_BK_IN, BTNST_COLOR_BK_OUT, BTNST_COLOR_BK_FOCUS}) b.SetColor(slot, s.colour, FALSE);
    if (s.check) b.SetCheck(0, FALSE);
  }
  if (CWnd* calc = GetDlgItem(kCalc)) {
    CLindquayApp* app = GetLindquayApp();
    calc->EnableWindow(app && app->HasCalculator() ? TRUE : FALSE);
  }
  if (CEdit* e = Edit()) {
    e->SetPasswordChar(m_nPassword ? L'*' : 0);
    e->SetWindowText(m_strText);
    e->SetFocus();
    // The selection is set after the text, as setting the text resets it. The application passes 0
    // and -1, which selects everything, so the first key replaces the old value.
    e->SetSel(m_nSelStart, m_nSelEnd);
  }
  Layout();
  // FALSE tells Windows that the focus is already placed; TRUE would move it from the edit field
  // to the first control.
  return FALSE;
}

void CKeyPadDlg::Layout() {
  if (!GetSafeHwnd()) return;
  CRect rc;
  GetClientRect(&rc);
  RecalcLayout(&rc);
  const int L = rc.left, T = rc.top, R = rc.right, B = rc.bottom, T1 = T + 1;
  auto move = [&](UINT id, int x, int y, int w, int h) {
    if (CWnd* c = GetDlgItem(id)) c->MoveWindow(x, y, w, h);
  };
  if (Landscape()) {
    const int y0 = T1 + (B - T1 - 216) / 2 + 2, x0 = L + (R - L - 312) / 2 + 2;
    // For a work area of 0..320 by 20..240, x0 is 6 and y0 is 24, so the offset is (0, 0) and the
    // block sits exactly at the table's coordinates.
    m_ptOffset = CPoint(x0 - 6, y0 - 24);
    m_ptPicture = CPoint(x0 - 5, y0 - 3);
    move(kEdit, x0, y0, 191, 23);
    move(kErase, x0 + 195, y0, 35, 23);
    move(kShift, x0 + 234, y0, 74, 23);
    move(kOk, x0, y0 + 189, 113, 23);
    move(kCalc, x0 + 117, y0 + 189, 74, 23);
    move(kCancel, x0 + 195, y0 + 189, 113, 23);
  } else {
    const bool full = FullScreen();
    const int h = full ? 22 : 18;
    const int y0 = T1 + (B - 12 * (h + 2) - T1) / 2 + 1, x0 = L + (R - L - 240) / 2 + 1;
    m_ptOffset = CPoint(x0 - 1, y0 - (full ? 27 : 25));
    m_ptPicture = CPoint(kPortraitPicture.x + m_ptOffset.x, kPortraitPicture.y + m_ptOffset.y);
    move(kEdit, x0, y0, 238, h);
    // Row 6 counted from the edit field is key row 5, where 'Z' and space take the first two
    // columns; erase takes the third and shift the last two.
    move(kErase, x0 + 96, y0 + 6 * (h + 2), 46, h);
    move(kShift, x0 + 144, y0 + 6 * (h + 2), 94, h);
    move(kOk, x0, y0 + 11 * (h + 2), 94, h);
    move(kCalc, x0 + 96, y0 + 11 * (h + 2), 46, h);
    // One column wide only, because the '"' key occupies the last cell of this row.
    move(kCancel, x0 + 144, y0 + 11 * (h + 2), 46, h);
    if (CWnd* calc = GetDlgItem(kCalc)) calc->SetWindowText(ShellText(15036));
  }
  m_bLayoutDirty = 0;
}

void CKeyPadDlg::OnPaint() {
  CPaintDC dc(this);
  CRect rc;
  GetClientRect(&rc);
  dc.FillRect(&rc, &m_brush);
  // Must come before the picture is drawn, as Layout sets m_ptPicture.
  if (m_bLayoutDirty) Layout();
  m_image[m_nShift ? 1 : 0].Draw(&dc, m_ptPicture);
}

BOOL CKeyPadDlg::PreTranslateMessage(MSG* msg) {
  if (m_nInputMode == 1 && (msg->message == WM_KEYDOWN || msg->message == WM_CHAR)) {
    const WPARAM k = msg->wParam;
    // Key-down and character messages are both tested: Shift+1 passes as key '1' but its character
    // '!' is stopped. The number pad codes count only for key-down, since as characters the same
    // values are '`' and 'a' to 'i'.
    const bool digit =
        (k >= L'0' && k <= L'9') || (msg->message == WM_KEYDOWN && k >= VK_NUMPAD0 && k <= VK_NUMPAD0 + 9);
    if (!digit) return TRUE;
  }
  return CXGDialog::PreTranslateMessage(msg);
}

void CKeyPadDlg::TypeKeyAt(CPoint p) {
  if (m_bLayoutDirty) Layout();
  // In a work area of 0..640 by 20..480 the offset is (160, 120), so a landscape tap at (370, 180)
  // becomes (210, 60) and finds '7', or '&' with shift on.
  const int key = KeyAt(CPoint(p.x - m_ptOffset.x, p.y - m_ptOffset.y), Landscape() ? 1 : 0, FullScreen() ? 1 : 0);
  if (key >= 0) TypeChar(m_nShift ? KeyTable()[key].shifted : KeyTable()[key].normal);
}

void CKeyPadDlg::OnLButtonDown(UINT flags, CPoint p) {
  TypeKeyAt(p);
  CXGDialog::OnLButtonDown(flags, p);
}

void CKeyPadDlg::OnLButtonDblClk(UINT flags, CPoint p) {
  TypeKeyAt(p);
  CXGDialog::OnLButtonDblClk(flags, p);
}

BOOL CKeyPadDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(static_cast<DWORD>(wParam));
  const UINT code = HIWORD(static_cast<DWORD>(wParam));
  if (code == BN_CLICKED) {
    switch (id) {
      case kErase: Erase(); return TRUE;
      case kShift: ToggleShift(); return TRUE;
      case kCalc:
        // Until the program has a calculator the key stays disabled and does nothing.
        if (CWnd* calc = GetDlgItem(kCalc); calc && calc->IsWindowEnabled()) RunCalculator();
        return TRUE;
      case kOk:
        // Characters from a hardware keyboard go straight into the control and bypass m_strText,
        // so the field is read once more before closing.
        if (CEdit* e = Edit()) e->GetWindowText(m_strText);
        CXGDialog::OnOK();
        return TRUE;
      case kCancel: CXGDialog::OnCancel(); return TRUE;
      default: break;
    }
  }
  return CXGDialog::OnCommand(wParam, lParam);
}

// --- typing ---------------------------------------------------------------------------------------------

void CKeyPadDlg::PutText(const CString& text, int caret) {
  m_strText = text;
  CEdit* e = Edit();
  if (!e) return;
  e->SetWindowText(text);
  e->SetSel(caret, caret);
  e->SetFocus();
}

void CKeyPadDlg::TypeChar(wchar_t c) {
  // Taps do not pass through the filter in PreTranslateMessage, so digits-only mode is enforced
  // here again.
  if (m_nInputMode == 1 && (c < L'0' || c > L'9')) return;
  CEdit* e = Edit();
  if (!e) return;
  CString text;
  e->GetWindowText(text);
  int start = 0, end = 0;
  e->GetSel(start, end);
  start = std::clamp(start, 0, text.GetLength());
  // Start is clamped first because it is the lower bound here; the deleted length can then not be
  // negative. Typing '9' over the "23" of "1234" gives "194" with the caret at 2.
  end = std::clamp(end, start, text.GetLength());
  text.Delete(start, end - start);
  text.Insert(start, c);
  PutText(text, start + 1);
}

void CKeyPadDlg::Erase() {
  CEdit* e = Edit();
  if (!e) return;
  CString text;
  e->GetWindowText(text);
  int start = 0, end = 0;
  e->GetSel(start, end);
  start = std::clamp(start, 0, text.GetLength());
  end = std::clamp(end, start, text.GetLength());
  if (end > start) {
    // A selection goes as a whole; otherwise the character before the caret goes and the caret
    // steps back. At the start of the text nothing is removed, yet PutText still returns the
    // focus.
    text.Delete(start, end - start);
  } else if (start > 0) {
    text.Delete(start - 1, 1);
    --start;
  }
  PutText(text, start);
}

// Shift stays on until pressed again, as typing does not clear it. The repaint is what swaps the
// picture.
void CKeyPadDlg::ToggleShift() {
  m_nShift = m_nShift ? 0 : 1;
  if (m_btn[3].GetSafeHwnd()) m_btn[3].SetCheck(m_nShift);
  Invalidate();
  if (CEdit* e = Edit()) e->SetFocus();
}

void CKeyPadDlg::RunCalculator() {
  CString text;
  if (CEdit* e = Edit()) e->GetWindowText(text);
  CLQBaseApp* app = LQBaseApp();
  const CString result = app ? app->Calculator(text, 1) : CString();
  // An empty answer, also the result when there is no application, closes the keypad as cancelled,
  // so the caller's field keeps its text.
  if (result.IsEmpty()) {
    CXGDialog::OnCancel();
    return;
  }
  // Stores the result in m_strText before the dialog ends, since this path does not read the field
  // again.
  PutText(result, result.GetLength());
  CXGDialog::OnOK();
}
