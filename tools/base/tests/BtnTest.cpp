// The program's push button: taps and double taps, the hold hint and its switch, the theme's
// colours, icons, own font and the check-box mode.

#include <vector>

#include "tools/base/Btn.h"
#include "tools/base/tests/UiFixture.h"

namespace {

// A panel on the main frame that counts its buttons' clicks.
class CButtonPanel : public CWnd {
 public:
  std::vector<UINT> clicks;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    const BOOL r = CWnd::OnCommand(wParam, lParam);
    if (HIWORD(wParam) == BN_CLICKED) clicks.push_back(LOWORD(wParam));
    return r;
  }
};

struct Sounds {
  static inline std::vector<LPCTSTR> played;
  static void Play(LPCTSTR sound, HINSTANCE) { played.push_back(sound); }
};

class BtnTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    MakeFrame();
    ASSERT_TRUE(panel.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 320, 200), frame, 100));
    Sounds::played.clear();
    tw::SetButtonSoundPlayer(&Sounds::Play);
  }
  void TearDown() override {
    tw::SetButtonSoundPlayer(nullptr);
    TapAndHold_Cancel();
    UiTest::TearDown();
  }
  CBtn* Add(CBtn* existing, int checkBox = 0, int tabStop = 0) {
    return CBtn::AddButton(&panel, 2807, CRect(200, 100, 300, 140), 594, 0, 0, L"Store the point", checkBox, 0, 13, 0,
                           0, 32, tabStop, existing);
  }
  static void Tap(CWnd& b, UINT down = WM_LBUTTONDOWN) {
    b.SendMessage(down, MK_LBUTTON, PointToLParam(20, 10));
    b.SendMessage(WM_LBUTTONUP, 0, PointToLParam(20, 10));
  }

  CButtonPanel panel;
};

TEST_F(BtnTest, TapsAndDoubleTapsEachClickWithTheClickSound) {
  CBtn button;
  ASSERT_EQ(Add(&button), &button);
  Tap(button);
  EXPECT_FALSE(TapAndHold_Pending());  // lifting the stylus ends the hold
  // A double tap arrives as a press, a release, a double click and a release: two clicks.
  Tap(button);
  Tap(button, WM_LBUTTONDBLCLK);
  ASSERT_TRUE(PumpUntil([&] { return panel.clicks.size() == 3; }));
  EXPECT_EQ(panel.clicks, (std::vector<UINT>{2807, 2807, 2807}));
  ASSERT_EQ(Sounds::played.size(), 3u);
  EXPECT_EQ(Sounds::played[0], MAKEINTRESOURCE(CBtn::kClickSound));
  EXPECT_FALSE(TapAndHold_Pending());
  EXPECT_FALSE(CHintWnd::IsShown());
}

TEST_F(BtnTest, HoldingTheStylusShowsTheCaptionUnlessHintsAreSwitchedOff) {
  for (const int startTips : {0, 1, -1}) {
    app->startTips = startTips;
    CBtn button;
    ASSERT_NE(Add(&button), nullptr);
    EXPECT_TRUE(button.GetWindowTextLength() == 0);  // the caption is the hint, not the face
    button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(5, 5));
    ASSERT_TRUE(TapAndHold_Pending());
    ASSERT_TRUE(PumpUntil([&] { return !TapAndHold_Pending(); }, 3000)) << startTips;
    tw::PumpMessages();
    if (startTips == -1) {
      EXPECT_FALSE(CHintWnd::IsShown());
      EXPECT_EQ(button.GetHint().m_hWnd, nullptr);
      continue;
    }
    ASSERT_TRUE(CHintWnd::IsShown()) << startTips;
    CString shown;
    button.GetHint().GetWindowText(shown);
    EXPECT_EQ(shown, CString(L"Store the point"));
    CRect hintRc, buttonRc;
    button.GetHint().GetWindowRect(&hintRc);
    button.GetWindowRect(&buttonRc);
    EXPECT_EQ(hintRc.BottomRight(), CPoint(buttonRc.left + 5, buttonRc.top + 5));  // ends at the press
    // Lifting the stylus (the hint holds the capture) closes the hint without a click.
    button.GetHint().SendMessage(WM_LBUTTONUP, 0, 0);
    EXPECT_FALSE(CHintWnd::IsShown());
    EXPECT_TRUE(panel.clicks.empty());
  }
}

TEST_F(BtnTest, AButtonClosedDuringItsHoldDoesNotBlockTheNextOne) {
  {
    CBtn first;
    ASSERT_NE(Add(&first), nullptr);
    first.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(5, 5));
  }  // the bar closes while the stylus is still down
  CBtn second;
  ASSERT_NE(Add(&second), nullptr);
  second.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(5, 5));
  ASSERT_TRUE(PumpUntil([&] { return CHintWnd::IsShown(); }, 3000));
  second.GetHint().SendMessage(WM_LBUTTONUP, 0, 0);
}

TEST_F(BtnTest, ColoursComeFromTheThemeAndADesktopKeepsTheKitsOwn) {
  CBtn kit;  // the kit's defaults, for comparison
  COLORREF defaults[BTNST_MAX_COLORS];
  for (BYTE i = 0; i < BTNST_MAX_COLORS; ++i) kit.GetColor(i, &defaults[i]);

  app->hasColours = true;
  for (int i = 0; i < 10; ++i) app->colours.colour[i] = RGB(10 * (i + 1), 0, 0);
  struct Case {
    const char* name;
    int desktop;
    bool zeroBackgrounds;
    COLORREF expected[BTNST_MAX_COLORS];  // bk in, fg in, bk out, fg out, bk focus, fg focus
  };
  const COLORREF white = RGB(255, 255, 255);
  const Case cases[] = {
      {"theme", 0, false, {RGB(60, 0, 0), RGB(30, 0, 0), RGB(70, 0, 0), RGB(40, 0, 0), RGB(80, 0, 0), RGB(50, 0, 0)}},
      {"no backgrounds", 0, true, {defaults[0], RGB(30, 0, 0), defaults[2], RGB(40, 0, 0), defaults[4], RGB(50, 0, 0)}},
      {"desktop", 1, false, {white, defaults[1], defaults[2], defaults[3], defaults[4], defaults[5]}},
  };
  for (const Case& c : cases) {
    app->desktop = c.desktop;
    for (int i = 5; i < 8; ++i) app->colours.colour[i] = c.zeroBackgrounds ? 0 : RGB(10 * (i + 1), 0, 0);
    CBtn button;
    ASSERT_NE(Add(&button), nullptr);
    for (BYTE slot = 0; slot < BTNST_MAX_COLORS; ++slot) {
      COLORREF got = 0;
      button.GetColor(slot, &got);
      EXPECT_EQ(got, c.expected[slot]) << c.name << " slot " << int(slot);
    }
    button.UpdateWindow();  // draws in every colour set
  }
}

TEST_F(BtnTest, InitializeTakesOverADialogsButtonWithIconFontAndCheckBox) {
  CButton plain;  // stands for the template's control
  ASSERT_TRUE(plain.Create(L"Close", WS_CHILD | WS_VISIBLE, CRect(10, 60, 90, 90), &panel, 52));
  CBtn button;
  const CString longCaption(L'x', 300);
  button.Initialize(&panel, 52, 595, longCaption, 1, 1, 13, 1);
  ASSERT_EQ(button.m_hWnd, panel.GetDlgItem(52)->m_hWnd);
  EXPECT_EQ(button.GetIcon(), 595);
  EXPECT_TRUE(button.HasPicture());
  EXPECT_EQ(button.GetHintText().GetLength(), CBtn::kMaxHint);
  EXPECT_TRUE(button.IsCheckBox());
  EXPECT_FALSE(button.GetFlat());
  EXPECT_FALSE(button.GetBorder());
  ASSERT_TRUE(button.HasOwnFont());
  LOGFONT lf{};
  button.GetFont()->GetLogFont(&lf);
  EXPECT_EQ(lf.lfHeight, 13);
  EXPECT_EQ(lf.lfWeight, FW_BOLD);
  Tap(button);
  ASSERT_TRUE(PumpUntil([&] { return panel.clicks.size() == 1; }));
  EXPECT_EQ(button.GetCheck(), BST_CHECKED);

  // A second request finds a font there already: it stays, but is no longer counted as made
  // here, so Clear leaves it to the button's end.
  button.Initialize(&panel, 52, 0, L"Close", 0, 1, 20, 0);
  EXPECT_FALSE(button.HasOwnFont());
  button.Clear();
  EXPECT_NE(button.GetOwnFontObject(), nullptr);

  // SetIcon records the id; 0 removes the pictures.
  EXPECT_EQ(button.SetIcon(0, CSize(32, 32)), BTNST_OK);
  EXPECT_EQ(button.GetIcon(), 0);
  EXPECT_FALSE(button.HasPicture());
}

TEST_F(BtnTest, AddButtonMakesACheckBoxATabStopAndFreesItsOwnFontOnClear) {
  std::unique_ptr<CBtn> made(
      CBtn::AddButton(&panel, 2624, CRect(0, 0, 60, 32), 0, 0, 0, CString(L"Next"), 1, 1, 13, 0, 0, 32, 0));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetCaption(), CString(L"Next"));
  EXPECT_TRUE(made->GetStyle() & WS_TABSTOP);
  EXPECT_TRUE(made->IsCheckBox());
  EXPECT_EQ(made->GetIcon(), -1);
  ASSERT_TRUE(made->HasOwnFont());
  made->Clear();
  EXPECT_EQ(made->GetOwnFontObject(), nullptr);
  EXPECT_NE(made->GetFont(), nullptr);  // back on the standard font
  made->UpdateWindow();

  CBtn plainButton;
  ASSERT_NE(Add(&plainButton), nullptr);
  EXPECT_FALSE(plainButton.GetStyle() & WS_TABSTOP);
  // A window that cannot be made gives no button.
  EXPECT_EQ(CBtn::AddButton(nullptr, 1, CRect(0, 0, 1, 1), 0, 0, 0, L"", 0, 0, 13, 0, 0, 32, 0), nullptr);
}

}  // namespace
