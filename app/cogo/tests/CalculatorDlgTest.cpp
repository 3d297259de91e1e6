// The calculator dialog: a tap at the centre of every key in each layout runs that key, the
// start value, the close key with its result text and stack file, and the hardware keys.

#include <string>

#include "app/cogo/CalculatorDlg.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "testing/ScriptedDialog.h"

namespace {

using Calc = Scripted<CCalculatorDlg>;

// The value counts only where the tag is non-zero: tag 0 marks an empty slot, so a number left
// behind in it makes no difference.
bool SameState(const CalcEngine& a, const CalcEngine& b) {
  for (int i = 0; i < CalcEngine::kSlots; ++i)
    if (a.slot[i].tag != b.slot[i].tag || (a.slot[i].tag && a.slot[i].value != b.slot[i].value)) return false;
  return a.entry == b.entry && a.entryMode == b.entryMode && a.shift == b.shift;
}

// The rectangle's right and bottom hold width and height, so a key with left 10 and right 40 is
// tapped at x = 10 + 20 = 30, plus the keypad's origin in the dialog.
void Tap(Calc& d, const CalcKey& k, int layout) {
  const RECT& r = k.rc[layout];
  const CPoint o = d.KeypadOrigin();
  d.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(o.x + r.left + r.right / 2, o.y + r.top + r.bottom / 2));
}

class CalculatorTest : public ShellTest {
 protected:
  // The screen size belongs to the shared application object, so it goes back to portrait before
  // the base class tears down.
  void TearDown() override {
    TestApp().SetScreenSize(240, 320);
    ShellTest::TearDown();
  }
};

}  // namespace

TEST(CalculatorKeys, EveryRectangleFindsItsKeyEdgesIncluded) {
  for (int layout = 0; layout < 3; ++layout) {
    for (int i = 0; i < CCalculatorDlg::kKeyCount; ++i) {
      const CalcKey& k = CCalculatorDlg::KeyTable()[i];
      const RECT& r = k.rc[layout];
      EXPECT_EQ(CCalculatorDlg::KeyAt(CPoint(r.left, r.top), layout), k.code) << layout << " " << k.code;
      // With right and bottom as sizes, left + right is the far edge itself, and a hit there must
      // still give this key, not a neighbour.
      EXPECT_EQ(CCalculatorDlg::KeyAt(CPoint(r.left + r.right, r.top + r.bottom), layout), k.code);
    }
  }
  EXPECT_EQ(CCalculatorDlg::KeyAt(CPoint(0, 0), 0), 0);
  EXPECT_EQ(CCalculatorDlg::KeyAt(CPoint(239, 319), 2), 0);
}

TEST_F(CalculatorTest, ATapAtTheCentreOfEveryKeyRunsThatKeyInBothScreenShapes) {
  for (const bool landscape : {true, false}) {
    TestApp().SetScreenSize(landscape ? 320 : 240, landscape ? 240 : 320);
    Calc dlg(nullptr);
    int checked = 0;
    dlg.script = [&](Calc& d) {
      const int layout = d.Layout();
      // Layout 0 belongs to landscape; the index the dialog chose also picks the rectangles for
      // the taps below.
      EXPECT_EQ(layout == 0, landscape);
      for (int shift = 0; shift < 2; ++shift) {
        for (int i = 0; i < CCalculatorDlg::kKeyCount; ++i) {
          const CalcKey& k = CCalculatorDlg::KeyTable()[i];
          CalcEngine& e = d.Engine();
          // Each key starts from a fresh stack, 0.5 above 2, so the result of one key can't reach
          // the next.
          e = CalcEngine();
          e.PushValue(2.0, 1);
          e.PushValue(0.5, 1);
          e.shift = shift;
          CalcEngine expect = e;
          // The same key run directly on a copy gives the expected state, refusals included.
          expect.RunKey(k.code);
          d.SetShift(shift);
          ShellMessages().clear();
          Tap(d, k, layout);
          EXPECT_TRUE(SameState(d.Engine(), expect)) << "key " << k.code << " shift " << shift << " layout " << layout;
          // Ends an entry the key may have started before the next round replaces the engine.
          d.Engine().SetEntryMode(0);
          ++checked;
        }
      }
      d.EndDialog(IDCANCEL);
    };
    dlg.DoModal();
    // A script that never ran would leave the count at 0 and otherwise pass unnoticed.
    EXPECT_EQ(checked, 2 * CCalculatorDlg::kKeyCount);
  }
}

TEST_F(CalculatorTest, CloseKeyKeepsTheStackAndGivesTheResultWithItsUnit) {
  Calc dlg(nullptr);
  dlg.SetInitialValue(L"+1");
  dlg.SetStackFolder(1, L"\\Programs");
  dlg.SetReturnMode(1);
  dlg.script = [&](Calc& d) {
    const int layout = d.Layout();
    auto key = [&](int code) {
      for (int i = 0; i < CCalculatorDlg::kKeyCount; ++i)
        if (CCalculatorDlg::KeyTable()[i].code == code) Tap(d, CCalculatorDlg::KeyTable()[i], layout);
    };
    // The first unit key only tags the plain 1 as feet; the second converts it, 1 x 0.3048.
    key(34);  // feet
    key(33);  // to metres
    d.SendMessage(WM_COMMAND, MAKEWPARAM(CCalculatorDlg::kClose, BN_CLICKED), 0);
  };
  dlg.DoModal();
  EXPECT_EQ(dlg.GetResult(), CString(L"0.3048_m"));
  // 20 slots of 12 bytes, an 8-byte value and a 4-byte tag.
  EXPECT_EQ(Read("Programs/CalcStack.bin").size(), 240u);

  // Opened again (the same object), the stack is read back; the division by zero is refused
  // with a message and the stack stays.
  Calc again(nullptr);
  again.SetStackFolder(1, L"\\Programs");
  again.script = [&](Calc& d) {
    EXPECT_EQ(d.Engine().ResultText(), CString(L"0.3048_m"));
    d.Engine().PushValue(0.0, 1);
    d.RunKey(16);
    // Both operands, 0.3048 and 0, remain after the refusal.
    EXPECT_EQ(d.Engine().Count(), 2);
    d.EndDialog(IDCANCEL);
  };
  again.DoModal();
  ASSERT_EQ(ShellMessages().size(), 1u);
  EXPECT_EQ(ShellMessages()[0], ShellText(CalcEngine::kMsgInfinite));
}

TEST_F(CalculatorTest, StartValuesInTheirForms) {
  const struct {
    const wchar_t* start;
    const wchar_t* top;
  } cases[] = {{L"12.5", L"12.5"}, {L"+3", L"3"}, {L"N45\u00B030'15\"E", L"45.3015"}, {L"abc", L"0"}};
  for (const auto& c : cases) {
    Calc dlg(nullptr);
    dlg.SetInitialValue(c.start);
    dlg.script = [&](Calc& d) {
      EXPECT_EQ(d.Engine().ResultText(), CString(c.top)) << CString(c.start).ToUtf8();
      d.EndDialog(IDCANCEL);
    };
    dlg.DoModal();
  }
}
