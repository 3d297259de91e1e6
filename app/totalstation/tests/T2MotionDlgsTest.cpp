// The joystick's buttons show their speeds' colours, its arrow keys step the speed and stop,
// closing it stops the motors once; the turn-to-angle buttons point the simulated telescope,
// the face change included.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "app/shell/tests/ShellTestSupport.h"
#include "app/totalstation/T2Pages.h"
#include "app/totalstation/tests/LineLink.h"
#include "platform/grid/CeButtonST.h"
#include "testing/ScriptedDialog.h"

namespace {

using Family = tw::testing::LineInstrumentSimulator::Family;
constexpr uint32_t kMzq = 0x40001;
using Joystick = Scripted<CT2JoystickDlg>;
using SetAngle = Scripted<CT2SetAngleDlg>;

class MotionDialogs : public ShellTest {};

void Key(CT2JoystickDlg& d, int key) {
  MSG msg{};
  msg.hwnd = d.GetSafeHwnd();
  msg.message = WM_KEYDOWN;
  msg.wParam = static_cast<WPARAM>(key);
  EXPECT_TRUE(d.PreTranslateMessage(&msg));
}

TEST_F(MotionDialogs, JoystickKeysStepTheSpeedAndStop) {
  LineLink link(Family::Mzq, kMzq);
  ASSERT_EQ(link.t2.Connect(), 1);
  Joystick dlg(link.t2);
  dlg.script = [&](Joystick& d) {
    // The faces carry the colours of their speeds (no captions), stop red.
    const std::pair<UINT, COLORREF> faces[] = {
        {1154, RGB(0x66, 0x66, 0xFF)}, {1158, RGB(0x40, 0x40, 0xFF)}, {1156, RGB(0, 0, 0xFF)}, {1499, RGB(0xFF, 0, 0)}};
    for (const auto& [id, colour] : faces) {
      auto* b = dynamic_cast<CCeButtonST*>(d.GetDlgItem(id));
      ASSERT_NE(b, nullptr) << id;
      COLORREF out = 0, focus = 0;
      b->GetColor(BTNST_COLOR_BK_OUT, &out);
      b->GetColor(BTNST_COLOR_BK_FOCUS, &focus);
      EXPECT_EQ(out, colour) << id;
      EXPECT_EQ(focus, colour) << id;
    }
    for (int expected : {1, 2, 3, 1}) {
      Key(d, VK_RIGHT);
      EXPECT_EQ(d.Direction(), VK_RIGHT);
      EXPECT_EQ(d.Speed(), expected);
    }
    Key(d, VK_UP);  // another direction only stops
    EXPECT_EQ(d.Speed(), 0);
    EXPECT_EQ(d.Stopped(), 1);
    Key(d, VK_UP);
    EXPECT_EQ(d.Direction(), VK_UP);
    EXPECT_EQ(d.Speed(), 1);
    EXPECT_EQ(link.t2.PollingPaused(), 1);
    link.sim.ClearRequests();
    d.OnCancel();  // closing while moving stops once
  };
  dlg.DoModal();
  const auto r = link.sim.Requests();
  EXPECT_EQ(std::count(r.begin(), r.end(), "*JH+00V+00"), 1);
  EXPECT_EQ(link.t2.PollingPaused(), 0);
}

TEST_F(MotionDialogs, TurnToAngleButtonsPointTheTelescope) {
  LineLink link(Family::Mzq, kMzq);
  ASSERT_EQ(link.t2.Connect(), 1);
  SetAngle dlg(link.t2);
  dlg.script = [&](SetAngle& d) {
    // Every key shows what it does.
    for (int id : {CT2SetAngleDlg::kTurnTo, CT2SetAngleDlg::kTurnBy, CT2SetAngleDlg::kMinus90, CT2SetAngleDlg::kPlus90,
                   CT2SetAngleDlg::kFace}) {
      CString face;
      d.GetDlgItem(id)->GetWindowText(face);
      EXPECT_FALSE(face.IsEmpty()) << id;
    }
    // Only a horizontal angle: the line of sight stays level.
    d.SetDlgItemText(CT2SetAngleDlg::kHorizontal, L"45");
    d.SendMessage(WM_COMMAND, MAKEWPARAM(CT2SetAngleDlg::kHorizontal, EN_KILLFOCUS), 0);
    d.Turn(CT2SetAngleDlg::kTurnTo);
    EXPECT_NEAR(link.sim.Pointed().hz, 45, 1e-3);
    EXPECT_NEAR(link.sim.Pointed().zenith, 90, 1e-3);
    d.Turn(CT2SetAngleDlg::kPlus90);
    EXPECT_NEAR(link.sim.Pointed().hz, 135, 1e-3);
    // The other face of 300/80 is 480 (120) and 280.
    ASSERT_EQ(link.t2.TurnTo(300, 80, 1), 1);
    d.Turn(CT2SetAngleDlg::kFace);
    EXPECT_NEAR(link.sim.Pointed().hz, 120, 1e-3);
    EXPECT_NEAR(link.sim.Pointed().zenith, 280, 1e-3);
    d.OnCancel();
  };
  dlg.DoModal();
  // Without a connected instrument only the closing key works.
  T2 idle;
  idle.SelectModel(kMzq);
  SetAngle off(idle);
  off.script = [&](SetAngle& d) {
    EXPECT_FALSE(d.GetDlgItem(CT2SetAngleDlg::kTurnTo)->IsWindowEnabled());
    EXPECT_FALSE(d.GetDlgItem(CT2SetAngleDlg::kHorizontal)->IsWindowEnabled());
    d.OnCancel();
  };
  off.DoModal();
}

}  // namespace
