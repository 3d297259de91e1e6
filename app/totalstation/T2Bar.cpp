/*
 * Turns a press of the measure button into a stored observation. The current mode decides which
 * target kind and measure kind the instrument gets, and every shot lands in one shared observation
 * that the later steps read. Core::OnMeasure runs the path in a fixed order: MeasureByMode fills
 * the observation, UpdateObservation shows it and derives a point from it, and HandOff stores it
 * or passes it to the workflow that owns the mode. The free functions beside it work without the
 * instrument: they reduce offset and manual distances, build option menus and place the buttons.
 */
#include "app/totalstation/T2Bar.h"

#include <cmath>

#include "app/totalstation/T2.h"
#include "tools/calc/DCalc.h"
#include "tools/calc/TsCalc.h"

// False when no offsets were given or the shifted target is unusable; either way obs keeps its
// measured values.
bool T2BarHost::DistanceOffsetShot(TSObservation& obs) {
  double dHD = 0, dLR = 0, dV = 0;
  if (!DistanceOffsets(&dHD, &dLR, &dV)) return false;
  return t2bar::ApplyDistanceOffset(obs, dHD, dLR, dV);
}

namespace t2bar {

namespace {
constexpr double kUnset = -99999999.0;
constexpr double kDegPerRad = 57.295779513093144;
constexpr int kTitleFailed = 28321;
constexpr int kTextSetUpFirst = 28457;

// The unset marker is itself a finite number, so isfinite alone would let a missing reading into
// the geometry.
bool Finite(double v) { return std::isfinite(v) && v != kUnset; }

// The measure kinds and target kinds of the modes that simply measure.
struct Plan {
  int targetKind;  // 0 leaves it
  int kind;        // 1 angles and distance, 2 angles only, 0 the object's default; -1 fails
};

// A setting other than 16 or 20 yields kind -1, which makes MeasureByMode fail before it changes
// the target kind or sends anything.
Plan ByDistanceSetting(int setting, int targetFor16, int targetFor20) {
  if (setting == 16) return {targetFor16, 2};
  if (setting == 20) return {targetFor20, 1};
  return {0, -1};
}
}  // namespace

bool IsOneShotMode(int m) {
  return (m >= 3 && m <= 6) || (m >= 11 && m <= 15) || (m >= 17 && m <= 19) || (m >= 21 && m <= 24);
}

// SetMeasureMode spells out the same set; change both together, or the remembered return mode no
// longer agrees with this test. Modes 10 and 28 are in neither this set nor the one-shot set.
bool IsPersistentMode(int m) { return m == 0 || m == 1 || m == 2 || m == 7 || m == 8 || m == 9 || m == 31; }

int ModeCaptionId(int mode) {
  switch (mode) {
    case 0: return 28433;
    case 1: return 28335;
    case 2: return 28432;
    case 3: return 28328;
    case 4: return 28326;
    case 5: return 28340;
    case 6: return 28339;
    case 7: return 28341;
    case 8: return 28346;
    case 9: return 28342;
    case 10: return 28343;
    case 11: return 28347;
    case 12: return 28349;
    case 13: return 28348;
    case 14: return 28350;
    case 17: return 28345;
    case 18: return 28322;
    case 19: return 28325;
    case 21: return 28330;
    case 22: return 28331;
    case 23: return 28332;
    case 24: return 28351;
    case 28: return 28316;
    case 31: return 28429;
    default: return 0;
  }
}

// Modes 3 and 4 treat any setting but 16 as the distance variant, while 18 and 22 give no suffix
// for an unknown setting.
int ModeSuffixId(int mode, const DistanceSettings& s) {
  switch (mode) {
    case 3: return s.multiSet == 16 ? 28324 : 28323;
    case 4: return s.resection == 16 ? 28324 : 28323;
    case 18:
    case 22: return s.backsight == 16 ? 28324 : s.backsight == 20 ? 28323 : 0;
    default: return 0;
  }
}

// The cases are reply status values. Those without a text of their own, such as 512, get the
// general one; OnMeasure asks for the worded reason first, which covers an unread angle unit.
int FailureTextId(int lastError) {
  switch (lastError) {
    case 64: return 28450;
    case 128: return 28451;
    case 256: return 28452;
    case 2048: return 28449;
    case 4096: return 28454;
    default: return 28453;
  }
}

// Moves the target by dHD along the line of sight, dLR across it and dV in height, then recomputes
// angles and slope distance. With hd 35, vd 0, dHD 5, dLR 30 and dV 0, hd2 is sqrt(40² + 30²) =
// 50, the slope distance is 50 and the direction grows by asin(0.6), about 36.87 degrees.
bool ApplyDistanceOffset(TSObservation& obs, double dHD, double dLR, double dV) {
  if (!Finite(obs.SlopeDist) || !Finite(obs.Zenith) || !Finite(obs.HorizAngle) || !std::isfinite(dHD) ||
      !std::isfinite(dLR) || !std::isfinite(dV))
    return false;
  const double hd = hdist(&obs), vd = vdist(&obs);
  const double hd2 = std::sqrt((hd + dHD) * (hd + dHD) + dLR * dLR);
  const double vd2 = vd + dV;
  const double sd = std::sqrt(vd2 * vd2 + hd2 * hd2);
  // A target on the instrument's axis has no direction: nothing sensible can be stored.
  if (!(hd2 > 0) || !(sd > 0) || !std::isfinite(hd2) || !std::isfinite(sd)) return false;
  const double hz = normang(obs.HorizAngle + kDegPerRad * std::asin(dLR / hd2));
  double zenith = kDegPerRad * std::acos(vd2 / sd);
  // acos answers only 0 to 180, so a reading taken in the second face is mirrored back: a computed
  // 80 becomes 280.
  if (obs.Zenith > 180) zenith = 360 - zenith;
  if (!std::isfinite(hz) || !std::isfinite(zenith)) return false;
  // obs is written only after all checks have passed, so a failure leaves the reading whole.
  obs.HorizAngle = hz;
  obs.Zenith = zenith;
  obs.SlopeDist = sd;
  return true;
}

// Type 0 is a horizontal distance, any other type is already a slope distance. A horizontal 50 at
// zenith 30 gives 50 / 0.5 = 100; the absolute sine gives the same at zenith 330.
bool ManualSlopeDistance(double distance, int type, double zenithDeg, double* slope) {
  if (!std::isfinite(distance) || !slope) return false;
  if (type != 0) {
    *slope = distance;
    return true;
  }
  if (!std::isfinite(zenithDeg)) return false;
  const double s = std::fabs(std::sin(zenithDeg / kDegPerRad));
  // At a zenith of 0 or 180 a horizontal distance has no slope distance.
  if (s < 1e-12) return false;
  *slope = distance / s;
  // A huge distance over a tiny sine can overflow after slope was written, so the caller must go
  // by the result.
  return std::isfinite(*slope);
}

// The setting items hold pointers into s, which RunModeOption writes through later, so s must
// outlive the menu. The kShow texts are chosen when the menu is built and do not follow later
// changes.
ModeOptionsMenu ModeOptions(int mode, DistanceSettings& s) {
  using A = ModeOptionItem;
  ModeOptionsMenu m;
  const auto show = [](int id) { return A{id, A::kShow, nullptr, 0}; };
  const auto set = [](int id, int& setting, int value) { return A{id, A::kSetting, &setting, value}; };
  const auto survey = [](int id, A::Action a = A::kSurvey) { return A{id, a, nullptr, 0}; };
  switch (mode) {
    case 3:
      m = {28357,
           L"measurement_mode_muti_set.htm",
           {set(28354, s.multiSet, 20), set(28355, s.multiSet, 16), survey(28360)}};
      break;
    case 4:
      m = {28353,
           L"measurement_mode_resection.htm",
           {set(28354, s.resection, 20), set(28355, s.resection, 16), survey(28356, A::kSurveyThenReturn)}};
      break;
    case 5:
    case 6: m = {mode == 5 ? 28374 : 28378, L"", {show(s.angleOffset == 16 ? 28368 : 28354), survey(28363)}}; break;
    case 11: m = {28361, L"", {show(28354), survey(28363)}}; break;
    case 12: m = {28367, L"", {show(s.lineAngleOffset == 16 ? 28368 : 28354), survey(28363)}}; break;
    case 13: m = {28364, L"", {show(28354), survey(28363)}}; break;
    case 14: m = {28371, L"", {show(28354), survey(28363)}}; break;
    case 17: m = {28402, L"", {survey(28403, A::kReturnThenSurvey)}}; break;
    case 18:
      m = {28382, L"", {set(28354, s.backsight, 20), set(28368, s.backsight, 16), survey(28385, A::kSurveyThenReturn)}};
      break;
    case 19: m = {28325, L"", {show(28354), survey(28388)}}; break;
    case 21: m = {28389, L"", {show(28354), survey(28391, A::kSurveyThenReturn)}}; break;
    case 22:
      m = {28392, L"", {set(28354, s.backsight, 20), set(28368, s.backsight, 16), survey(28395, A::kSurveyThenReturn)}};
      break;
    case 23: m = {28396, L"", {show(28354), survey(28398, A::kSurveyThenReturn)}}; break;
    case 24: m = {28399, L"", {show(28400), survey(28401)}}; break;
    case 28: m = {28428, L"", {survey(28329, A::kReturnThenSurvey)}}; break;
    default: break;
  }
  return m;
}

Layout TotalStationLayout(int W, int H, bool hasSearch, bool hasEdm, bool landscape) {
  Layout l;
  int y = landscape ? 1 : 2;
  // Below a height of 160 the search, height and EDM rows shrink to leave room for the measure
  // button. In portrait with both optional rows and H 150, rows of 19 put the button at 128 with
  // 21 pixels; rows of 32 would leave it none.
  const int r = hasSearch && H / 5 < 32 ? 19 : 32;
  if (hasSearch) {
    l.search = {1, y, W - 2, r};
    y += r + 1;
  }
  l.tracking = {1, y, W / 2 - 2, 32};
  // Taking the rest of the width, not W / 2, gives the odd pixel of an uneven width to this
  // button.
  l.settings = {W / 2, y, W - W / 2 - 1, 32};
  l.mode = {1, y + 33, W - 2, 32};
  l.height = {1, y + 66, W - 2, r};
  int next = y + 66 + r + 1;
  if (hasEdm) {
    l.edm = {1, next, W - 2, r};
    next += r + 1;
  }
  l.measure = {1, next, W - 2, H - next - 1 > 0 ? H - next - 1 : 0};
  return l;
}

Layout TotalStationRowsLayout(int W, bool hasSearch, bool hasEdm) {
  Layout l;
  constexpr int h = 32, top = 1, bottom = 34;
  // Upper row: the mode (half), the target height and the EDM mode.
  const int half = W / 2;
  l.mode = {1, top, half - 2, h};
  if (hasEdm) {
    const int quarter = (W - half) / 2;
    l.height = {half, top, quarter - 1, h};
    l.edm = {half + quarter, top, W - half - quarter - 1, h};
  } else {
    l.height = {half, top, W - half - 1, h};
  }
  // Lower row: search, tracking and settings in sixths, the measure button the half right.
  const int sixth = W / 6;
  int x = 1;
  if (hasSearch) {
    l.search = {x, bottom, sixth - 1, h};
    x += sixth;
  }
  l.tracking = {x, bottom, sixth - 1, h};
  x += sixth;
  l.settings = {x, bottom, sixth - 1, h};
  x += sixth;
  // The button takes whatever the sixths leave: at W 240 it starts at 121 with search and at 81
  // without.
  l.measure = {x, bottom, W - x - 1, h};
  return l;
}

GnssLayout GnssRowsLayout(int W) {
  GnssLayout l;
  const int q = W / 4;
  l.follow = {1, 1, q - 2, 32};
  l.tasks = {q, 1, q - 1, 32};
  l.dop = {2 * q, 1, q - 1, 32};
  l.satellites = {3 * q, 1, W - 3 * q - 1, 32};
  l.measure = {1, 34, W - 2, 32};
  return l;
}

GnssLayout GnssButtonsLayout(int W, int H) {
  GnssLayout l;
  l.follow = {1, 1, W / 2 - 1, 32};
  l.tasks = {W / 2 + 1, 1, W - W / 2 - 2, 32};
  l.dop = {1, 34, W - 2, 32};
  l.satellites = {1, 67, W - 2, 32};
  l.measure = {1, 100, W - 2, H - 101 > 0 ? H - 101 : 0};
  return l;
}

// A running search overrides the lock state. For an unknown state the outputs stay untouched, so
// the caller must test the result.
bool LockIcon(int searching, int lockState, int* icon, int* sound) {
  const int state = searching ? 2 : lockState;
  switch (state) {
    case 0: *icon = 2970, *sound = 3; return true;
    case 1: *icon = 2971, *sound = 1; return true;
    case 2: *icon = 2972, *sound = 5; return true;
    default: return false;
  }
}

// --- the measuring state ------------------------------------------------------------------------

void Core::SetMeasureMode(int mode) {
  // Only a persistent mode replaces m_returnMode, so a one-shot mode leaves the earlier one there
  // to go back to.
  m_mode = mode;
  if (mode == 0 || mode == 1 || mode == 2 || mode == 7 || mode == 8 || mode == 9 || mode == 31) m_returnMode = mode;
}

void Core::ChooseModeForRebuild() { SetMeasureMode(m_t2.IsStationReady() == 1 ? m_host.DefaultMeasureMode() : 31); }

void Core::RunMeasureMode(int mode) {
  switch (mode) {
    case 0:
    case 1:
    case 2:
    case 7:
    case 8:
    case 9: SetMeasureMode(mode); return;
    case 4:
      // The mode changes only if the workflow started; a refusal keeps the current one.
      if (m_host.StartWorkflow(4)) SetMeasureMode(4);
      return;
    case 5:
    case 6:
    case 11:
    case 12:
    case 13:
    // StartWorkflow runs before m_mode is read, so after a refusal a mode set during the call is
    // kept.
    case 14: SetMeasureMode(m_host.StartWorkflow(mode) ? mode : m_mode); return;
    case 28:
      // Mode 28 is entered whatever the workflow answers.
      m_host.StartWorkflow(28);
      SetMeasureMode(28);
      return;
    default: m_host.StartWorkflow(mode); return;
  }
}

void Core::RunModeOption(const ModeOptionItem& item) {
  // Copied first because restoring the mode may change m_mode, and the host must still get the
  // mode the option belongs to.
  const int mode = m_mode;
  switch (item.action) {
    case ModeOptionItem::kShow: return;
    case ModeOptionItem::kSetting:
      if (item.setting) *item.setting = item.value;
      return;
    case ModeOptionItem::kSurvey: m_host.ModeOption(mode, item.textId); return;
    case ModeOptionItem::kSurveyThenReturn:
      m_host.ModeOption(mode, item.textId);
      RestoreMeasureMode();
      return;
    case ModeOptionItem::kReturnThenSurvey:
      RestoreMeasureMode();
      m_host.ModeOption(mode, item.textId);
      return;
  }
}

// Simple modes leave the switch with a plan for the common Measure call at the end; the others
// measure and return by themselves. After a failure m_last may be partly new, as when mode 8 has
// read angles but gets no distance.
int Core::MeasureByMode(int mode) {
  Plan p{1, 1};
  switch (mode) {
    case 0:
    case 1:
    case 2:
    case 11:
    case 13:
    case 14:
    case 19:
    case 21:
    case 23:
    case 24:
    case 28: break;
    case 3: p = ByDistanceSetting(m_settings.multiSet, 0, 0); break;
    case 4: p = ByDistanceSetting(m_settings.resection, 1, 1); break;
    case 5:
    case 6:
    case 12: {
      const int setting = mode == 12 ? m_settings.lineAngleOffset : m_settings.angleOffset;
      // Kind 0 in the plan means the object's default, so the choice is put there first, and it
      // stays set after this shot. Any setting but 16 measures a distance here.
      m_t2.SetDefaultMeasureKind(setting == 16 ? 2 : 1);
      p = {1, 0};
      break;
    }
    case 18:
    case 22: p = ByDistanceSetting(m_settings.backsight, 1, 2); break;
    case 17:
      m_t2.SetTargetKind(1);
      m_t2.SetTracking(0, 1);
      if (m_t2.Measure(m_last, 1) == 1) return 1;
      return 0;
    case 7: {
      m_t2.SetTargetKind(1);
      if (m_t2.Measure(m_last, 1) != 1) return 0;
      return m_host.DistanceOffsetShot(m_last) ? 1 : 0;
    }
    case 8: {
      m_t2.SetTargetKind(1);
      // The angles come first because a horizontal distance typed in needs this zenith to become a
      // slope distance.
      if (m_t2.Measure(m_last, 2) != 1) return 0;
      double distance = 0, slope = 0;
      int type = 1;
      if (!m_host.ManualDistance(&distance, &type)) return 0;
      if (!ManualSlopeDistance(distance, type, m_last.Zenith, &slope)) return 0;
      m_last.SlopeDist = slope;
      return 1;
    }
    case 9: {
      // The host edits a copy, so a refused or zero-distance entry leaves the last observation
      // alone.
      TSObservation o = m_last;
      if (!m_host.ManualObservation(o) || o.SlopeDist == 0 || !std::isfinite(o.SlopeDist)) return 0;
      m_last.HorizAngle = o.HorizAngle;
      m_last.Zenith = o.Zenith;
      m_last.SlopeDist = o.SlopeDist;
      // No measurement fills the target height in this mode, so it is fetched here.
      m_last.TargetHeight = m_t2.GetTargetHeight(1);
      return 1;
    }
    case 10:
      m_t2.SetTargetKind(1);
      if (m_t2.Measure(m_last, 2) != 1) return 0;
      return m_host.ProjectToPlane(m_last) ? 1 : 0;
    default: return 0;  // 15, 20, 25-27 and above 28 measure nothing
  }
  if (p.kind < 0) return 0;
  if (p.targetKind) m_t2.SetTargetKind(p.targetKind);
  const int r = m_t2.Measure(m_last, p.kind);
  // Mode 0 keeps angles without a distance.
  if (r != 1 && mode == 0 && m_t2.LastMeasureError() == kT2StatusNoDistance) return 1;
  return r == 1 ? 1 : 0;
}

void Core::HandOff(int mode) {
  switch (mode) {
    case 0:
    case 17: return;
    case 1: m_host.StoreSideShot(m_last); return;
    case 2:
    case 9: m_host.StoreObservation(m_last, 120); return;
    case 7: m_host.StoreObservation(m_last, 2008); return;
    case 8: m_host.StoreObservation(m_last, 2015); return;
    case 10: m_host.StoreObservation(m_last, 2009); return;
    default: m_host.HandOff(mode, m_last); return;
  }
}

int Core::OnMeasure() {
  // Waits and dialogs can let messages through, so a second press may arrive while the first still
  // runs.
  if (m_busy) return 0;
  // Without a station nothing can be measured into the job: the surveyor is told where to set
  // one up.
  if (m_mode == kNoStationMode) {
    m_host.Prompt(kTitleFailed, kTextSetUpFirst);
    return 0;
  }
  m_busy = true;
  // The hand-off must go to the mode that was measured, even if a host call changes m_mode
  // meanwhile.
  const int mode = m_mode;
  const int ok = MeasureByMode(mode);
  if (ok) {
    // The result is ignored on purpose of the flow: an observation without a computable point is
    // still handed off.
    UpdateObservation();
    m_host.PlaySound(2);
  } else if (m_t2.LastMeasureError() == kT2StatusCancelled) {
    m_host.ClearNavigation();  // the surveyor cancelled: nothing failed, nothing to say
  } else {
    // Both are read before the prompt opens, so the level test after it still judges this
    // measurement.
    const int error = m_t2.LastMeasureError();
    const std::wstring reason = m_t2.LastMeasureFailureText();
    if (!reason.empty()) m_host.PromptText(kTitleFailed, reason);
    else m_host.Prompt(kTitleFailed, FailureTextId(error));
    if (error == kT2StatusUnusable && t2models::HasTiltReading(m_t2.ModelCopy())) m_host.ShowLevelDialog();
    m_host.ClearNavigation();
  }
  // m_busy stays set during the hand-off, so presses made while a workflow handles the shot are
  // ignored.
  if (ok) HandOff(mode);
  m_busy = false;
  return ok;
}

// The observation is shown even when 0 is returned; staking and the live position need a slope
// distance, a ready station and a computed point.
int Core::UpdateObservation() {
  m_host.ShowObservation(m_last);
  if (!Finite(m_last.SlopeDist) || m_t2.IsStationReady() != 1) return 0;
  PNT p{};
  if (m_t2.CalcPointFromObservation(m_last, &p, 0, nullptr) != 1) return 0;
  m_host.StakeObservation(m_last);
  m_host.LivePosition(p.N, p.E, p.Z);
  return 1;
}

}  // namespace t2bar
