// The instrument bar's working part on the MZQ simulator: every mode's measure and target kind,
// its hand-off and failure text, the offset and manual-distance reductions, the layout and the
// lock icon.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/totalstation/T2Bar.h"
#include "app/totalstation/tests/LineLink.h"

namespace {

using Family = tw::testing::LineInstrumentSimulator::Family;
constexpr uint32_t kMzq = 0x40001;

class RecordingBarHost : public T2BarHost {
 public:
  bool StoreSideShot(const TSObservation& o) override {
    stores.push_back({-1, o});
    return true;
  }
  bool StoreObservation(const TSObservation& o, int kind) override {
    stores.push_back({kind, o});
    return true;
  }
  void HandOff(int mode, const TSObservation& o) override { stores.push_back({1000 + mode, o}); }
  bool StartWorkflow(int mode) override {
    started.push_back(mode);
    return startOk;
  }
  bool DistanceOffsets(double* a, double* b, double* c) override {
    *a = offsets[0], *b = offsets[1], *c = offsets[2];
    return dialogOk;
  }
  bool ManualDistance(double* d, int* type) override {
    *d = manualDistance;
    *type = manualType;
    return dialogOk;
  }
  // The plane lies 30 m along every sight; projectOk false: the sight misses it.
  bool ProjectToPlane(TSObservation& o) override {
    if (!projectOk) return false;
    o.SlopeDist = 30, o.TargetHeight = 0;
    return true;
  }
  void Prompt(int, int text) override { prompts.push_back(text); }
  void ModeOption(int mode, int text) override { options.push_back({mode, text}); }
  void ShowObservation(const TSObservation&) override { ++shown; }

  std::vector<std::pair<int, TSObservation>> stores;
  std::vector<int> started, prompts;
  std::vector<std::pair<int, int>> options;  // (mode, text id) handed to the survey
  bool startOk = true, dialogOk = true, projectOk = true;
  double offsets[3] = {0, 0, 0};
  double manualDistance = 100;
  int manualType = 0, shown = 0;
};

bool Sent(LineLink& link, const char* request) {
  const auto r = link.sim.Requests();
  return std::find(r.begin(), r.end(), request) != r.end();
}

struct ModeCase {
  const char* name;
  int mode;
  int backsight;   // the backsight distance setting
  bool distance;   // "Ea" (angles and distance) is asked
  int targetKind;  // whose prism constant applies: 1 foresight, 2 backsight
  int handOff;     // store kind, -1 side shot, 1000 + mode for a workflow
};

TEST(InstrumentBar, MeasureByMode) {
  const ModeCase cases[] = {
      {"measure only", 0, 16, true, 1, 0},
      {"side shot", 1, 16, true, 1, -1},
      {"store dialog", 2, 16, true, 1, 120},
      {"backsight, angles only", 18, 16, false, 1, 1018},
      {"backsight with distance", 18, 20, true, 2, 1018},
      {"check backsight with distance", 22, 20, true, 2, 1022},
      {"check shot", 23, 16, true, 1, 1023},
  };
  LineLink link(Family::Mzq, kMzq);
  ASSERT_EQ(link.t2.Connect(), 1);
  link.sim.Aim(10, 90, 25);
  structProfileT2 p = link.t2.CurrentProfile();
  p.prismOffsetFS = 0.01;
  p.prismOffsetBS = 0.05;
  link.t2.SetCurrentProfile(p);
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingBarHost host;
    t2bar::Core core(link.t2, host);
    core.Settings().backsight = c.backsight;
    core.SetMeasureMode(c.mode);
    link.t2.SetTargetKind(3);
    link.sim.ClearRequests();
    ASSERT_EQ(core.OnMeasure(), 1) << link.t2.LastMeasureError();
    EXPECT_EQ(Sent(link, "Ea"), c.distance);
    if (c.distance) { EXPECT_NEAR(core.LastObservation().SlopeDist, 25 + (c.targetKind == 2 ? 0.05 : 0.01), 1e-9); }
    if (c.handOff == 0) {
      EXPECT_TRUE(host.stores.empty());
    } else {
      ASSERT_EQ(host.stores.size(), 1u);
      EXPECT_EQ(host.stores[0].first, c.handOff);
      EXPECT_NEAR(host.stores[0].second.HorizAngle, 10, 1e-9);
    }
    EXPECT_EQ(host.shown, 1);
  }
}

// Failures prompt by the last error and hand nothing on; a multi-set with a setting that is
// neither 16 nor 20 sends nothing.
TEST(InstrumentBar, FailuresPromptAndStoreNothing) {
  LineLink link(Family::Mzq, kMzq);
  ASSERT_EQ(link.t2.Connect(), 1);
  RecordingBarHost host;
  t2bar::Core core(link.t2, host);
  core.Settings().multiSet = 5;
  core.SetMeasureMode(3);
  link.sim.ClearRequests();
  EXPECT_EQ(core.OnMeasure(), 0);
  EXPECT_TRUE(link.sim.Requests().empty());
  EXPECT_EQ(host.prompts.size(), 1u);

  // A target on the instrument's axis after the offsets: no direction, nothing stored.
  link.sim.Aim(10, 90, 2);
  core.SetMeasureMode(7);
  host.offsets[0] = -2;
  EXPECT_EQ(core.OnMeasure(), 0);
  EXPECT_TRUE(host.stores.empty());
  // A cancelled offset dialog.
  host.offsets[0] = 0;
  host.dialogOk = false;
  EXPECT_EQ(core.OnMeasure(), 0);
  EXPECT_TRUE(host.stores.empty());
  // A horizontal distance typed at a zenith of 0.
  host.dialogOk = true;
  link.sim.Aim(10, 0, 5);
  core.SetMeasureMode(8);
  EXPECT_EQ(core.OnMeasure(), 0);
  EXPECT_TRUE(host.stores.empty());
  EXPECT_EQ(host.prompts.size(), 4u);
  // 100 horizontal at 90: slope 100, stored as a manual distance.
  link.sim.Aim(10, 90, 5);
  ASSERT_EQ(core.OnMeasure(), 1);
  ASSERT_EQ(host.stores.size(), 1u);
  EXPECT_EQ(host.stores[0].first, 2015);
  EXPECT_NEAR(host.stores[0].second.SlopeDist, 100, 1e-9);

  // A silent instrument: the prompt names the missing answer.
  link.sim.SetFault(tw::testing::LineInstrumentSimulator::Fault::Silent);
  core.SetMeasureMode(1);
  {
    tw::testing::PortTestClock::NothingComes silent(link.clock);
    EXPECT_EQ(core.OnMeasure(), 0);
  }
  EXPECT_EQ(host.prompts.back(), t2bar::FailureTextId(link.t2.LastMeasureError()));
}

// A distance that never comes: after a second the waiting window shows with its Cancel key; the
// key ends the measurement at once, which is no failure (no prompt, nothing stored), and the
// next measurement is measured and stored.
TEST(InstrumentBar, AMeasurementTheSurveyorCancelsSaysNothingFailed) {
  class WindowHost : public ScriptedT2Host {
   public:
    void ProgressShow(int window, const std::wstring&, const std::wstring& text, int) override {
      if (window == 1) shownText = text;
    }
    void ProgressHide(int window) override { hidden += window == 1; }
    int ProgressCancelled(int window) override { return window == 1 && !shownText.empty() ? 1 : 0; }
    std::wstring shownText;
    int hidden = 0;
  };
  WindowHost windowHost;  // outlives the link
  LineLink link(Family::Mzq, kMzq);
  link.t2.SetHost(&windowHost);
  structProfileT2 profile = link.t2.CurrentProfile();
  profile.edmTimeOut = 200;  // far beyond the window's delay, even with the tests' short seconds
  link.t2.SetCurrentProfile(profile);
  ASSERT_EQ(link.t2.Connect(), 1);
  RecordingBarHost host;
  t2bar::Core core(link.t2, host);
  core.SetMeasureMode(1);
  link.sim.Aim(10, 90, 25);
  link.sim.Refuse("Ea");
  // The instrument's later answers must come as they do on the line, so the clock runs (the link's
  // waits here are not moved on by it): the measurement is held against the distance's time-out
  // it would wait without the key, made long (100 s of the clock) so that no machine, however
  // slow, reaches half of it in the window's delay of a second.
  const int64_t start = link.clock.SteadyMs();
  EXPECT_EQ(core.OnMeasure(), 0);
  EXPECT_LT(link.clock.SteadyMs() - start, profile.edmTimeOut * int64_t{link.t2.SecondMs()} / 2);
  EXPECT_EQ(windowHost.shownText, L"Waiting for the instrument");
  EXPECT_EQ(windowHost.hidden, 1);
  EXPECT_EQ(link.t2.LastMeasureError(), kT2StatusCancelled);
  EXPECT_TRUE(host.prompts.empty());
  EXPECT_TRUE(host.stores.empty());

  link.sim.AnswerAgain("Ea");
  windowHost.shownText.clear();
  ASSERT_EQ(core.OnMeasure(), 1) << link.t2.LastMeasureError();
  ASSERT_EQ(host.stores.size(), 1u);
  EXPECT_NEAR(host.stores[0].second.SlopeDist, 25, 1e-9);
}

// Planar projection: angles only, the sight carried onto the plane and stored as kind 2009 — the
// plane is not asked for again; a sight that misses the plane stores nothing.
TEST(InstrumentBar, PlanarProjectionStoresTheProjectedShot) {
  LineLink link(Family::Mzq, kMzq);
  ASSERT_EQ(link.t2.Connect(), 1);
  link.sim.Aim(10, 80, 25);
  RecordingBarHost host;
  t2bar::Core core(link.t2, host);
  core.SetMeasureMode(10);
  link.sim.ClearRequests();
  ASSERT_EQ(core.OnMeasure(), 1);
  EXPECT_FALSE(Sent(link, "Ea"));
  EXPECT_TRUE(host.started.empty());
  ASSERT_EQ(host.stores.size(), 1u);
  EXPECT_EQ(host.stores[0].first, 2009);
  EXPECT_NEAR(host.stores[0].second.HorizAngle, 10, 1e-9);
  EXPECT_NEAR(host.stores[0].second.SlopeDist, 30, 1e-9);
  EXPECT_EQ(core.MeasureMode(), 10);

  host.projectOk = false;
  EXPECT_EQ(core.OnMeasure(), 0);
  EXPECT_EQ(host.stores.size(), 1u);
  EXPECT_EQ(host.prompts.size(), 1u);
  EXPECT_TRUE(host.started.empty());
}

TEST(InstrumentBar, DistanceOffsetKeepsTheFace) {
  for (const double zenith : {80.0, 280.0}) {
    TSObservation o{30, zenith, 50, 0};
    ASSERT_TRUE(t2bar::ApplyDistanceOffset(o, 0, 0, 0));
    EXPECT_NEAR(o.HorizAngle, 30, 1e-9);
    EXPECT_NEAR(o.Zenith, zenith, 1e-9);
    EXPECT_NEAR(o.SlopeDist, 50, 1e-9);
  }
  TSObservation o{0, 90, 10, 0};
  ASSERT_TRUE(t2bar::ApplyDistanceOffset(o, 0, 10, 0));  // 10 right of a target 10 away
  EXPECT_NEAR(o.HorizAngle, 45, 1e-9);
  EXPECT_NEAR(o.SlopeDist, std::sqrt(200.0), 1e-9);
}

TEST(InstrumentBar, ModesRebuildAndBusy) {
  EXPECT_TRUE(t2bar::IsOneShotMode(3));
  EXPECT_TRUE(t2bar::IsOneShotMode(24));
  EXPECT_FALSE(t2bar::IsOneShotMode(2));
  EXPECT_FALSE(t2bar::IsOneShotMode(28));
  t2bar::DistanceSettings s;
  s.backsight = 16;
  EXPECT_EQ(t2bar::ModeSuffixId(18, s), 28324);
  s.backsight = 7;
  EXPECT_EQ(t2bar::ModeSuffixId(18, s), 0);
  EXPECT_EQ(t2bar::ModeSuffixId(3, s), 28323);

  ScriptedT2Host t2host;
  T2 t2;
  t2.SetHost(&t2host);
  RecordingBarHost host;
  t2bar::Core core(t2, host);
  // No station set up: mode 31, which measures nothing and says where to set one up.
  core.ChooseModeForRebuild();
  EXPECT_EQ(core.MeasureMode(), 31);
  host.prompts.clear();
  EXPECT_EQ(core.OnMeasure(), 0);
  EXPECT_EQ(host.prompts, std::vector<int>{28457});
  // One-shot modes return to the last persistent one.
  core.SetMeasureMode(1);
  core.SetMeasureMode(23);
  core.RestoreMeasureMode();
  EXPECT_EQ(core.MeasureMode(), 1);
  // A workflow that does not start leaves the mode.
  host.startOk = false;
  core.RunMeasureMode(5);
  EXPECT_EQ(core.MeasureMode(), 1);
}

// The measure-mode button's menu per mode: settings change the bar, survey choices reach the
// host, and "return" items end the one-shot mode before or after the survey's step.
TEST(InstrumentBar, ModeOptionsMenu) {
  ScriptedT2Host t2host;
  T2 t2;
  t2.SetHost(&t2host);
  RecordingBarHost host;
  t2bar::Core core(t2, host);
  // Persistent modes and mode 10 have none: the measure-modes menu opens instead.
  for (int mode : {0, 1, 2, 7, 8, 9, 10, 31}) EXPECT_EQ(t2bar::ModeOptions(mode, core.Settings()).titleId, 0) << mode;

  core.SetMeasureMode(2);
  core.SetMeasureMode(3);
  t2bar::ModeOptionsMenu multiSet = t2bar::ModeOptions(3, core.Settings());
  ASSERT_EQ(multiSet.items.size(), 3u);
  EXPECT_EQ(multiSet.titleId, 28357);
  core.RunModeOption(multiSet.items[1]);  // angles only
  EXPECT_EQ(core.Settings().multiSet, 16);
  EXPECT_EQ(core.MeasureMode(), 3);
  core.RunModeOption(multiSet.items[2]);  // the rounds' next step stays in the mode
  EXPECT_EQ(host.options.back(), std::make_pair(3, 28360));
  EXPECT_EQ(core.MeasureMode(), 3);

  // The angle-offset state item shows the setting and does nothing.
  core.Settings().angleOffset = 16;
  const t2bar::ModeOptionsMenu offset = t2bar::ModeOptions(5, core.Settings());
  EXPECT_EQ(offset.items[0].textId, 28368);
  const size_t before = host.options.size();
  core.RunModeOption(offset.items[0]);
  EXPECT_EQ(host.options.size(), before);

  // Ending the resection: the survey first, then back to the return mode.
  core.SetMeasureMode(4);
  core.RunModeOption(t2bar::ModeOptions(4, core.Settings()).items[2]);
  EXPECT_EQ(host.options.back(), std::make_pair(4, 28356));
  EXPECT_EQ(core.MeasureMode(), 2);
  // Backsight settings belong to modes 18 and 22 alike.
  core.SetMeasureMode(22);
  core.RunModeOption(t2bar::ModeOptions(22, core.Settings()).items[0]);
  EXPECT_EQ(core.Settings().backsight, 20);
  // Stake-out ends: back to the return mode, then the stake-out bar ends its navigation.
  core.SetMeasureMode(17);
  core.RunModeOption(t2bar::ModeOptions(17, core.Settings()).items[0]);
  EXPECT_EQ(host.options.back(), std::make_pair(17, 28403));
  EXPECT_EQ(core.MeasureMode(), 2);
}

TEST(InstrumentBar, LayoutAndLockIcon) {
  // Without a search button the rows stay 32 pixels whatever the height.
  t2bar::Layout l = t2bar::TotalStationLayout(100, 120, false, true, true);
  EXPECT_EQ(l.height.h, 32);
  EXPECT_EQ(l.edm.h, 32);
  EXPECT_EQ(l.search.h, 0);
  // With it and less than 160 pixels: 19-pixel search, target-height and EDM rows.
  l = t2bar::TotalStationLayout(100, 150, true, true, true);
  EXPECT_EQ(l.search.h, 19);
  EXPECT_EQ(l.height.h, 19);
  EXPECT_EQ(l.edm.h, 19);
  EXPECT_EQ(l.tracking.y, 21);
  // Manual entry has no EDM button: the measure button starts right below the target height.
  l = t2bar::TotalStationLayout(100, 300, true, false, false);
  EXPECT_EQ(l.measure.y, l.height.y + l.height.h + 1);
  EXPECT_EQ(l.measure.y + l.measure.h, 299);

  // Along the bottom edge: two rows within the bar's height, no button over another, the
  // measure button the widest.
  for (const bool search : {false, true}) {
    l = t2bar::TotalStationRowsLayout(480, search, true);
    const t2bar::Rect all[] = {l.search, l.tracking, l.settings, l.mode, l.height, l.edm, l.measure};
    for (const t2bar::Rect& a : all) {
      if (a.w == 0) continue;
      EXPECT_GE(a.x, 0);
      EXPECT_LE(a.x + a.w, 480);
      EXPECT_GE(a.y, 0);
      EXPECT_LE(a.y + a.h, t2bar::kRowsHeight);
      EXPECT_LE(a.w, l.measure.w);
      for (const t2bar::Rect& b : all)
        if (&a != &b && b.w > 0)
          EXPECT_TRUE(a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y || b.y + b.h <= a.y);
    }
  }

  int icon = 0, sound = 0;
  ASSERT_TRUE(t2bar::LockIcon(0, 1, &icon, &sound));
  EXPECT_EQ(icon, 2971);
  EXPECT_EQ(sound, 1);
  ASSERT_TRUE(t2bar::LockIcon(1, 1, &icon, &sound));
  EXPECT_EQ(icon, 2972);
  EXPECT_EQ(sound, 5);
  ASSERT_TRUE(t2bar::LockIcon(0, 0, &icon, &sound));
  EXPECT_EQ(sound, 3);
  EXPECT_FALSE(t2bar::LockIcon(0, 7, &icon, &sound));
}

}  // namespace
