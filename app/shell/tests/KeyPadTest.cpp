// The on-screen keypad: where taps land, typing, erasing, shift, digits-only fields and the
// calculator.

#include <functional>
#include <vector>

#include "app/shell/KeyPadDlg.h"
#include "app/shell/tests/ShellTestSupport.h"

namespace {

// Runs a script from a timer inside the keypad's own modal loop.
class ScriptedKeyPad : public CKeyPadDlg {
 public:
  std::function<void(ScriptedKeyPad&)> script;
  BOOL OnInitDialog() override {
    CKeyPadDlg::OnInitDialog();
    SetTimer(7, 10);
    return FALSE;
  }
  void OnTimer(UINT_PTR id) override {
    if (id != 7) return CKeyPadDlg::OnTimer(id);
    KillTimer(7);
    if (script) script(*this);
  }
  CString Text() {
    CString t;
    GetDlgItemText(kEdit, t);
    return t;
  }
  CEdit* EditCtrl() { return static_cast<CEdit*>(GetDlgItem(kEdit)); }
  // Taps the middle of a key as the hand-held screen knows it, moved with the keyboard block.
  void Tap(int key) {
    const bool landscape = GetLindquayApp()->IsLandscape() == 1;
    const RECT& r = landscape ? KeyTable()[key].landscape : KeyTable()[key].portraitFull;
    const CPoint off = GetKeyOffset();
    OnLButtonDown(0, CPoint((r.left + r.right) / 2 + off.x, (r.top + r.bottom) / 2 + off.y));
  }
  void Click(UINT id) { SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
};

int IndexOf(wchar_t c) {
  for (int i = 0; i < CKeyPadDlg::kKeyCount; ++i)
    if (CKeyPadDlg::KeyTable()[i].normal == c) return i;
  return -1;
}

using KeyPadTest = ShellTest;

TEST_F(KeyPadTest, EveryKeyIsFoundAtItsOwnRectangleInEveryLayout) {
  const CKeyPadDlg::Key* t = CKeyPadDlg::KeyTable();
  for (int i = 0; i < CKeyPadDlg::kKeyCount; ++i) {
    for (int set = 0; set < 3; ++set) {
      const RECT& r = set == 0 ? t[i].landscape : set == 1 ? t[i].portrait : t[i].portraitFull;
      const int landscape = set == 0, full = set == 2;
      EXPECT_EQ(CKeyPadDlg::KeyAt(CPoint(r.left, r.top), landscape, full), i) << i << " set " << set;
      EXPECT_EQ(CKeyPadDlg::KeyAt(CPoint(r.right, r.bottom), landscape, full), i) << i << " set " << set;
    }
  }
  struct Case {
    int x, y, landscape, full;
    wchar_t expected;
  };
  const Case cases[] = {
      {5, 50, 1, 0, L'A'},   {39, 72, 1, 0, L'A'}, {42, 60, 1, 0, 0},     {278, 185, 1, 0, L'"'},
      {200, 50, 1, 0, L'7'}, {1, 51, 0, 1, L'A'},  {49, 171, 0, 1, L' '}, {193, 291, 0, 1, L'"'},
      {1, 291, 0, 1, 0},     {1, 45, 0, 0, L'A'},  {4, 10, 0, 1, 0},      {-5, -5, 1, 0, 0},
  };
  for (const Case& c : cases) {
    const int k = CKeyPadDlg::KeyAt(CPoint(c.x, c.y), c.landscape, c.full);
    EXPECT_EQ(k < 0 ? wchar_t(0) : t[k].normal, c.expected) << c.x << "," << c.y;
  }
  EXPECT_EQ(t[IndexOf(L'0')].shifted, L'@');
  EXPECT_EQ(t[IndexOf(L'"')].shifted, L'`');
}

TEST_F(KeyPadTest, TypingReplacesTheSelectionAndEraseWorksAtTheCaret) {
  ScriptedKeyPad pad;
  CString afterType, afterLetter, afterErase, atStart, withShift;
  int shift = -1;
  pad.script = [&](ScriptedKeyPad& d) {
    d.Tap(IndexOf(L'7'));  // whole text selected: replaced
    afterType = d.Text();
    d.Tap(IndexOf(L'A'));
    afterLetter = d.Text();
    d.Click(CKeyPadDlg::kErase);
    afterErase = d.Text();
    d.EditCtrl()->SetSel(0, 0);
    d.Click(CKeyPadDlg::kErase);  // nothing before the caret
    atStart = d.Text();
    d.EditCtrl()->SetSel(1, 1);
    d.Click(CKeyPadDlg::kShift);
    shift = d.GetShift();
    d.Tap(IndexOf(L'B'));
    withShift = d.Text();
    d.Tap(IndexOf(L'9'));  // shifted: '^'
    d.Click(CKeyPadDlg::kOk);
  };
  EXPECT_EQ(pad.DoModal(L"12.5", 0, 0, -1, 0), IDOK);
  EXPECT_EQ(afterType, CString(L"7"));
  EXPECT_EQ(afterLetter, CString(L"7A"));
  EXPECT_EQ(afterErase, CString(L"7"));
  EXPECT_EQ(atStart, CString(L"7"));
  EXPECT_EQ(shift, 1);
  EXPECT_EQ(withShift, CString(L"7b"));
  EXPECT_EQ(pad.GetText(), CString(L"7b^"));
}

TEST_F(KeyPadTest, DigitsOnlyFieldsSwallowOtherKeysButEraseStillWorks) {
  ScriptedKeyPad pad;
  BOOL backspace = FALSE, letter = FALSE, digit = TRUE;
  CString afterLetterTap, afterDigitTap, afterErase;
  pad.script = [&](ScriptedKeyPad& d) {
    CEdit* e = d.EditCtrl();
    MSG back{e->m_hWnd, WM_KEYDOWN, VK_BACK, 1, 0, {}};
    MSG a{e->m_hWnd, WM_KEYDOWN, 'A', 1, 0, {}};
    MSG five{e->m_hWnd, WM_KEYDOWN, '5', 1, 0, {}};
    backspace = d.PreTranslateMessage(&back);
    letter = d.PreTranslateMessage(&a);
    digit = d.PreTranslateMessage(&five);
    e->SetSel(2, 2);
    d.Tap(IndexOf(L'Q'));
    afterLetterTap = d.Text();
    d.Tap(IndexOf(L'3'));
    afterDigitTap = d.Text();
    d.Click(CKeyPadDlg::kErase);
    afterErase = d.Text();
    d.Click(CKeyPadDlg::kCancel);
  };
  EXPECT_EQ(pad.DoModal(L"12", 1, 0, -1, 1), IDCANCEL);
  EXPECT_TRUE(backspace);
  EXPECT_TRUE(letter);
  EXPECT_FALSE(digit);
  EXPECT_EQ(afterLetterTap, CString(L"12"));
  EXPECT_EQ(afterDigitTap, CString(L"123"));
  EXPECT_EQ(afterErase, CString(L"12"));
}

TEST_F(KeyPadTest, PasswordFieldsShowStarsAndShiftIsOffAtEveryOpening) {
  ScriptedKeyPad pad;
  TCHAR star = 0;
  int shiftAtOpen = -1;
  pad.script = [&](ScriptedKeyPad& d) {
    star = d.EditCtrl()->GetPasswordChar();
    shiftAtOpen = d.GetShift();
    d.Click(CKeyPadDlg::kShift);
    d.Click(CKeyPadDlg::kOk);
  };
  EXPECT_EQ(pad.DoModal(L"secret", 0, 0, -1, 1), IDOK);
  EXPECT_EQ(star, L'*');
  EXPECT_EQ(shiftAtOpen, 0);
  EXPECT_EQ(pad.DoModal(L"secret", 0, 0, -1, 1), IDOK);
  EXPECT_EQ(shiftAtOpen, 0);
}

// Without the COGO tools (the test application installs none) the calculator answers its start
// value: a typed value is kept (OK), and an empty one counts as a cancelled calculator, which
// cancels the keypad.
TEST_F(KeyPadTest, TheCalculatorEndsTheKeypadWithItsResultOrCancels) {
  ScriptedKeyPad pad;
  pad.script = [](ScriptedKeyPad& d) { d.RunCalculator(); };
  EXPECT_EQ(pad.DoModal(L"3.5", 0, 0, -1, 0), IDOK);
  EXPECT_EQ(pad.GetText(), CString(L"3.5"));
  EXPECT_EQ(pad.DoModal(L"", 0, 0, -1, 0), IDCANCEL);
}

// Quick taps come as a press and a double click, again and again: every one types.
TEST_F(KeyPadTest, QuickTapsAllCount) {
  ScriptedKeyPad pad;
  pad.script = [](ScriptedKeyPad& d) {
    const CKeyPadDlg::Key& key = CKeyPadDlg::KeyTable()[IndexOf(L'1')];
    const RECT& r = GetLindquayApp()->IsLandscape() == 1 ? key.landscape : key.portraitFull;
    const CPoint off = d.GetKeyOffset();
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2 + off.x, (r.top + r.bottom) / 2 + off.y);
    for (int i = 0; i < 2; ++i) {
      d.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
      d.SendMessage(WM_LBUTTONUP, 0, at);
      d.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, at);
      d.SendMessage(WM_LBUTTONUP, 0, at);
    }
    d.Click(CKeyPadDlg::kOk);
  };
  EXPECT_EQ(pad.DoModal(L"", 0, 0, -1, 0), IDOK);
  EXPECT_EQ(pad.GetText(), CString(L"1111"));
}

// Every button shows its text or its picture; the calculator key is disabled while the program
// has no calculator, and a press on it neither closes the keypad nor changes the text.
TEST_F(KeyPadTest, EveryButtonShowsItsFunctionAndCalcWaitsForTheCalculator) {
  ScriptedKeyPad pad;
  BOOL calcEnabled = TRUE, openAfterCalc = FALSE;
  std::vector<std::pair<CString, int>> faces;
  pad.script = [&](ScriptedKeyPad& d) {
    for (int i = 0; i < 5; ++i) {
      CString text;
      d.Button(i).GetWindowText(text);
      faces.emplace_back(text, d.Button(i).HasPicture() ? 1 : 0);
    }
    calcEnabled = d.GetDlgItem(CKeyPadDlg::kCalc)->IsWindowEnabled();
    d.Click(CKeyPadDlg::kCalc);
    openAfterCalc = d.IsWindowVisible();
    d.Click(CKeyPadDlg::kOk);
  };
  EXPECT_EQ(pad.DoModal(L"7", 0, 0, -1, 0), IDOK);
  EXPECT_EQ(pad.GetText(), CString(L"7"));
  EXPECT_FALSE(calcEnabled);
  EXPECT_TRUE(openAfterCalc);
  // The buttons paint their own faces (colours, the erase picture): a template button that a
  // drawing button takes over is made owner-drawn from the start, or it shows a plain face.
  const auto library = tw::res::Current();
  ASSERT_TRUE(library);
  const tw::res::DialogTemplate* t = library->Dialog(CKeyPadDlg::kTemplate);
  ASSERT_NE(t, nullptr);
  for (UINT id : {CKeyPadDlg::kOk, CKeyPadDlg::kCancel, CKeyPadDlg::kCalc, CKeyPadDlg::kShift, CKeyPadDlg::kErase})
    for (const auto& item : t->items)
      if (item.id == static_cast<int>(id)) EXPECT_EQ(item.style & BS_TYPEMASK, static_cast<DWORD>(BS_OWNERDRAW)) << id;
  ASSERT_EQ(faces.size(), 5u);
  for (const auto& [text, picture] : faces) {
    EXPECT_TRUE(!text.IsEmpty() || picture) << text.ToUtf8();
    EXPECT_NE(text, L"???");
  }
}

}  // namespace
