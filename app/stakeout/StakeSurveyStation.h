#pragma once
// Stake-out's station in the program: the survey manager's current set-up and its set-up check,
// the instrument bar's measure mode, the observation bar's stake-out page and the total
// station's map-follow switch.

#include <functional>

#include "app/stakeout/StakeSeams.h"

class COrientate;
class ObservationScreens;
class SurveyManager;
class T2;

// The stake bar's three rows on the observation bar's stake-out screen, in black, green (within
// the tolerance) or red, refreshed at once. Any thread.
void ShowStakeRowsOn(ObservationScreens& screens, const CString* captions, const CString* values, const int* colours);

class StakeSurveyStation : public StakeStationSeam {
 public:
  StakeSurveyStation(std::function<SurveyManager&()> manager, std::function<T2*()> totalStation)
      : manager_(std::move(manager)), ts_(std::move(totalStation)) {}
  int RequireStationSetup() override;
  bool OccupiedPnt(PNT* out) override;
  bool BacksightPnt(PNT* out) override;
  double BacksightReading() override;
  double BacksightAzimuth() override;
  TSObservation BacksightObservation() override;
  // A circle set from the stake info screen: the set-up and the link's copy of it follow.
  void SetBacksightObservation(const TSObservation& obs) override;
  CString NextPointId() override;
  void SetMeasureMode(int mode) override;
  void RestoreMeasureMode() override;
  bool MapFollow() override;

  // The observation bar's screens (null while the bar is not made) and its stake-out switch
  // (which also shows the bar and puts back how it was). Without them the stake bar shows its
  // rows itself.
  void SetObservationBar(std::function<ObservationScreens*()> screens, std::function<void(int on)> stakeMode) {
    screens_ = std::move(screens), stakeMode_ = std::move(stakeMode);
  }
  bool HasObservationBar() override;
  void SetStakeMode(int on) override;
  // Rows in black, green (within the tolerance) or red.
  void ShowStakeValues(const CString* captions, const CString* values, const int* colours) override;

 private:
  COrientate& Setup();
  bool Copy(const PNT* p, PNT* out);

  std::function<SurveyManager&()> manager_;
  std::function<T2*()> ts_;
  std::function<ObservationScreens*()> screens_;
  std::function<void(int)> stakeMode_;
};
