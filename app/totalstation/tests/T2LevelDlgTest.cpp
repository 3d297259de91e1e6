// The electronic level on the MZQ simulator: the first reading is skipped, the bubbles follow the
// instrument's tilt, an unchanged reading repaints nothing, closing switches the level off.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/shell/tests/ShellTestSupport.h"
#include "app/totalstation/T2LevelDlg.h"
#include "app/totalstation/tests/LineLink.h"
#include "testing/ScriptedDialog.h"

namespace {

using TestDlg = Scripted<CT2LevelDlg>;
using Family = tw::testing::LineInstrumentSimulator::Family;

class LevelDialog : public ShellTest {};

TEST_F(LevelDialog, ShowsTheTiltAndSwitchesTheLevelOff) {
  LineLink link(Family::Rts, 0x4000001);
  ASSERT_EQ(link.t2.Connect(), 1);
  link.sim.SetTilt(0, -0.1);
  TestDlg dlg(link.t2, 1);
  bool ran = false;
  dlg.script = [&](TestDlg& d) {
    ran = true;
    auto reading = [&] {
      link.t2.ReadTilt();
      d.OnT2Message(0, 0);
    };
    reading();  // skipped: may be stale
    EXPECT_EQ(d.Readings().TextX(), L"");
    EXPECT_EQ(d.Invalidations(), 0);
    reading();
    EXPECT_TRUE(d.Readings().Valid());
    EXPECT_NEAR(link.t2.GetTilt().y, -0.1, 1e-3);
    EXPECT_EQ(d.Bubbles().circleDx, 35);
    EXPECT_EQ(d.Bubbles().horizontalDx, 46);
    EXPECT_EQ(d.Invalidations(), 1);
    reading();  // the same again: nothing to repaint
    EXPECT_EQ(d.Invalidations(), 1);
    link.sim.ClearRequests();
    d.OnOK();
  };
  dlg.DoModal();
  EXPECT_TRUE(ran);
  EXPECT_EQ(link.t2.LevelMode(), 0);
}

}  // namespace
