/*
 * Drives a button control with real mouse messages inside a small popup window and checks what its
 * parent is told. The fixture makes both windows anew for each test. Presses go straight to the
 * button, while the parent counts the resulting clicks and notes the check state it reads at that
 * moment. Further checks cover stored settings, refused values, the click sound and the
 * tap-and-hold hint.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/framework/Afx.h"
#include "platform/framework/tests/FrameworkFixture.h"
#include "platform/grid/CeButtonST.h"

namespace {

class CButtonParent : public CWnd {
 public:
  std::vector<int> checksSeen;  // the button's check state when each click arrived
  CCeButtonST* button = nullptr;
  int clicks = 0;
  BOOL CreateTop() {
    return CreateEx(0, L"TwTest", L"buttons", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 100), nullptr, 0);
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    const BOOL r = CWnd::OnCommand(wParam, lParam);
    // The high word carries the notification and the low word the control id, so the number here
    // must match the id used in SetUp.
    if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == 2807) {
      ++clicks;
      checksSeen.push_back(button ? button->GetCheck() : -1);
    }
    return r;
  }
};

class CHintButton : public CCeButtonST {
 public:
  // Starts at a point no test expects, so a hint that never arrives fails the comparison.
  CPoint hintAt{-1, -1};
  void OnTapAndHold(CPoint screen) override { hintAt = screen; }
};

class ButtonTest : public FrameworkTest {
 protected:
  CButtonParent parent;
  CHintButton button;
  void SetUp() override {
    ASSERT_TRUE(parent.CreateTop());
    ASSERT_TRUE(button.Create(L"New job", WS_VISIBLE, CRect(10, 10, 110, 42), &parent, 2807));
    parent.button = &button;
  }
  void TearDown() override {
    button.DestroyWindow();
    parent.DestroyWindow();
  }
  // The point is in the button's own client coordinates, inside its 100 by 32 area. Passing the
  // double-click message replaces only the button-down half; the release stays the same.
  void Press(UINT down = WM_LBUTTONDOWN) {
    button.SendMessage(down, MK_LBUTTON, PointToLParam(20, 10));
    button.SendMessage(WM_LBUTTONUP, 0, PointToLParam(20, 10));
  }
};

TEST_F(ButtonTest, ATapClicksAndADoubleTapCountsTwice) {
  Press();
  ASSERT_TRUE(PumpUntil([&] { return parent.clicks == 1; }));
  // The second tap of a double click arrives as a double-click message: it is a press too.
  Press();
  Press(WM_LBUTTONDBLCLK);
  ASSERT_TRUE(PumpUntil([&] { return parent.clicks == 3; }));
  EXPECT_FALSE(button.IsPressed());
}

TEST_F(ButtonTest, CheckBoxModeTogglesBeforeTheParentHears) {
  button.SetCheckBox(TRUE);
  EXPECT_EQ(button.GetCheck(), BST_UNCHECKED);
  Press();
  Press();
  Press(WM_LBUTTONDBLCLK);
  ASSERT_TRUE(PumpUntil([&] { return parent.clicks == 3; }));
  // All three presses are made before the pump runs. If the clicks waited in the queue until then,
  // the parent would read the final state three times instead of this alternation.
  EXPECT_EQ(parent.checksSeen, (std::vector<int>{BST_CHECKED, BST_UNCHECKED, BST_CHECKED}));
  // The program sets the state too, through the call or the standard message.
  button.SetCheck(0, TRUE);
  EXPECT_EQ(button.SendMessage(BM_GETCHECK), BST_UNCHECKED);
  parent.CheckDlgButton(2807, BST_CHECKED);
  EXPECT_EQ(parent.IsDlgButtonChecked(2807), static_cast<UINT>(BST_CHECKED));
}

TEST_F(ButtonTest, SettingsAreKeptAndBadValuesRefused) {
  EXPECT_EQ(button.SetColor(BTNST_COLOR_BK_OUT, RGB(1, 2, 3)), BTNST_OK);
  COLORREF c = 0;
  EXPECT_EQ(button.GetColor(BTNST_COLOR_BK_OUT, &c), BTNST_OK);
  EXPECT_EQ(c, RGB(1, 2, 3));
  EXPECT_EQ(button.SetColor(6, 0), BTNST_INVALIDINDEX);
  EXPECT_EQ(button.SetAlign(7), BTNST_INVALIDALIGN);
  EXPECT_EQ(button.SetAlign(ST_ALIGN_VERT), BTNST_OK);
  button.SetFlat(FALSE);
  button.DrawBorder(FALSE);
  EXPECT_FALSE(button.GetFlat());
  EXPECT_FALSE(button.GetBorder());
  button.SetTooltipText(L"Create a new job");
  EXPECT_TRUE(button.IsTooltipActive());
  EXPECT_EQ(button.GetTooltipText(), CString(L"Create a new job"));
  // A missing icon or bitmap number is reported, not drawn.
  EXPECT_EQ(button.SetIcon(999999, CSize(32, 32)), BTNST_INVALIDRESOURCE);
  EXPECT_EQ(button.SetBitmaps(999999, RGB(255, 255, 255)), BTNST_INVALIDRESOURCE);
  // Number 0 is accepted and leaves the button without a picture, unlike an unknown number.
  EXPECT_EQ(button.SetIcon(0, CSize(32, 32)), BTNST_OK);
  EXPECT_FALSE(button.HasPicture());
  // It still draws in every state.
  button.Invalidate();
  button.UpdateWindow();
}

// The state is static because the player is a plain function with no object to carry it.
struct SoundLog {
  static inline int plays = 0;
  static inline LPCTSTR last = nullptr;
  static void Play(LPCTSTR sound, HINSTANCE) {
    ++plays;
    last = sound;
  }
};

TEST_F(ButtonTest, ClickSoundAndTapAndHoldHint) {
  tw::SetButtonSoundPlayer(&SoundLog::Play);
  button.SetSound(MAKEINTRESOURCE(65), nullptr);
  Press();
  ASSERT_TRUE(PumpUntil([&] { return parent.clicks == 1; }));
  EXPECT_EQ(SoundLog::plays, 1);
  // MAKEINTRESOURCE packs the number into the pointer itself, so this compares pointer values and
  // reads no text.
  EXPECT_EQ(SoundLog::last, MAKEINTRESOURCE(65));
  button.SetSound(nullptr);
  Press();
  ASSERT_TRUE(PumpUntil([&] { return parent.clicks == 2; }));
  EXPECT_EQ(SoundLog::plays, 1);
  // The player is set outside any one button, so it is taken out again before other tests run.
  tw::SetButtonSoundPlayer(nullptr);

  NMTAPHOLD hold;
  hold.hdr.hwndFrom = button.m_hWnd;
  hold.hdr.code = BTNST_TAPHOLD;
  hold.ptAction = {150, 60};
  button.SendMessage(WM_NOTIFY, BTNST_TAPHOLD, reinterpret_cast<LPARAM>(&hold));
  EXPECT_EQ(button.hintAt, CPoint(150, 60));
}

}  // namespace
