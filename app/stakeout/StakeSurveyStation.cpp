/*
 * Answers stake-out's station questions from the survey manager's current set-up, which is fetched
 * anew for each question and not kept here. Points, and the backsight reading and azimuth, are
 * given only while that set-up reports itself ready. Stake rows and the stake-out switch go on to
 * the observation bar; its accessors may be unset or return null, and then those calls do nothing.
 */
#include "app/stakeout/StakeSurveyStation.h"

#include <cstdint>

#include "app/measure/InstrumentCalls.h"
#include "app/measure/MeasureSeams.h"
#include "app/measure/ObservationScreens.h"
#include "app/measure/Orientate.h"
#include "app/measure/SurveyManager.h"
#include "app/stakeout/StakeNavigation.h"
#include "app/totalstation/T2.h"

int StakeSurveyStation::RequireStationSetup() { return manager_().RequireStationSetup(0) ? 1 : 0; }
bool StakeSurveyStation::OccupiedPnt(PNT* out) { return Copy(Setup().GetOccupiedPnt(), out); }
bool StakeSurveyStation::BacksightPnt(PNT* out) { return Copy(Setup().GetBacksightPnt(), out); }
double StakeSurveyStation::BacksightReading() {
  return Setup().IsReady(1) ? Setup().Station().backsightHz : kNullValue;
}
double StakeSurveyStation::BacksightAzimuth() {
  return Setup().IsReady(1) ? Setup().Station().backsightAzimuth : kNullValue;
}
// No readiness check, unlike the reading and azimuth: the observation is returned as the set-up
// holds it.
TSObservation StakeSurveyStation::BacksightObservation() { return Setup().m_backsightObs; }
void StakeSurveyStation::SetBacksightObservation(const TSObservation& obs) {
  // Stored before SetupChanged, so that whatever the notice sets off finds the new observation.
  Setup().m_backsightObs = obs;
  manager_().SetupChanged();
}
CString StakeSurveyStation::NextPointId() {
  // Zero-filled, so the result is an empty string if the manager writes nothing.
  wchar_t name[40] = {};
  manager_().GetNextPointId(name);
  return CString(name);
}
void StakeSurveyStation::SetMeasureMode(int mode) { tw::measure::instrumentbar::SetMode(mode); }
void StakeSurveyStation::RestoreMeasureMode() { tw::measure::instrumentbar::ReturnToPersistentMode(); }
bool StakeSurveyStation::MapFollow() {
  T2* ts = ts_ ? ts_() : nullptr;
  return ts && ts->Follow() == 1;
}
bool StakeSurveyStation::HasObservationBar() { return screens_ && screens_() != nullptr; }
void StakeSurveyStation::SetStakeMode(int on) {
  if (stakeMode_ && HasObservationBar()) stakeMode_(on);
}
void StakeSurveyStation::ShowStakeValues(const CString* captions, const CString* values, const int* colours) {
  if (ObservationScreens* screens = screens_ ? screens_() : nullptr)
    ShowStakeRowsOn(*screens, captions, values, colours);
}

void ShowStakeRowsOn(ObservationScreens& screens, const CString* captions, const CString* values, const int* colours) {
  // Windows colour values with red in the lowest byte: 0x8000 is green at 128, 255 is full red,
  // and other codes give black.
  std::uint32_t rgb[3];
  for (int i = 0; i < 3; ++i)
    rgb[i] = colours[i] == StakeRows::kGreen ? 0x8000u : colours[i] == StakeRows::kRed ? 255u : 0u;
  screens.ShowStakeValues(0, captions, values, rgb, 1);
}
COrientate& StakeSurveyStation::Setup() { return manager_().CurrentSetup(); }
bool StakeSurveyStation::Copy(const PNT* p, PNT* out) {
  // On failure out stays untouched, so callers must go by the return value.
  if (!p || !out || !Setup().IsReady(0)) return false;
  *out = *p;
  return true;
}
