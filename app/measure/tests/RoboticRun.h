#pragma once
// The program's total station (the instrument bar's, MeasureTest::t2()) as a Robotic on a pseudo-terminal:
// the fixture of the end-to-end runs on the robotic simulator (a port of its own, no radio on a
// second port), the dialogs answered by steps.

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>

#include "app/measure/tests/MeasureDoubles.h"
#include "app/measure/tests/ScriptedRuns.h"
#include "app/measure/tests/SimulatedRobotic.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "testing/instruments/PortTestClock.h"
#include "testing/instruments/LineInstrumentSimulator.h"
#include "testing/instruments/PseudoTerminal.h"

namespace mt {

class RoboticRun : public MeasureTest, public DialogSteps {
 protected:
  static constexpr uint32_t kRobotic = 0x20001;
  void SetUp() override {
    TestApp().GetSurveyUtility().SetLengthUnit(1, 0);  // metres
    TestApp().GetSurveyUtility().m_nAngleUnit = 6;     // decimal degrees
    MeasureTest::SetUp();
    ASSERT_TRUE(OnPseudoTerminal(t2(), pty_, 7, kRobotic));
    structProfileT2 profile = t2().CurrentProfile();
    profile.ports[1].port = 0;  // no radio on a second port
    t2().SetCurrentProfile(profile);
    levelKeys_.Start();
  }
  void TearDown() override {
    CMeasureDialog::SetScript(nullptr);
    t2().Disconnect();
    levelKeys_.Stop();
    MeasureTest::TearDown();
  }
  // The requests the simulator saw, for a failure's message.
  std::string Requests() const {
    std::string out;
    for (const auto& r : sim_.Requests()) out += "[" + r + "]";
    return out;
  }
  void SetSearchMode(int mode) {
    T2SearchRecord search = t2().CurrentProfile().search;
    search.mode = mode;
    t2().SetSearchParameters(search);
  }
  // The instrument set up over `at` at height hi: the targets (th over each point) seen from
  // there, each turned by the circle's arbitrary orientation, the distances read `edm` long.
  void Stand(const Xyz& at, std::initializer_list<Xyz> targets, double circle, double hi, double th, double edm = 0.0) {
    sim_.ClearScene();
    for (const Xyz& p : targets) {
      const Sight t = SightOf(at, p, hi, th);
      sim_.PlaceTarget(std::fmod(t.hz + circle, 360.0), t.zenith, t.slope + edm);
    }
  }
  TSObservation Measure(double targetHeight) {
    TSObservation obs{};
    EXPECT_EQ(t2().Measure(obs, 1), 1) << t2().LastMeasureError();
    obs.TargetHeight = targetHeight;
    return obs;
  }
  tw::testing::PortTestClock clock_;  // the link's pauses pass at once
  tw::testing::PseudoTerminal pty_;
  tw::testing::LineInstrumentSimulator sim_{pty_, tw::testing::LineInstrumentSimulator::Family::Robotic};
  LevelKeys levelKeys_;  // the level window of each connection closed
};

}  // namespace mt
