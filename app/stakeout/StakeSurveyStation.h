#pragma once
// Stake-out's station in the program: the survey manager's current set-up and its set-up check,
// the instrument bar's measure mode and the total station's map-follow switch.

#include <functional>

#include "app/stakeout/StakeSeams.h"

class COrientate;
class SurveyManager;
class T2;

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

 private:
  COrientate& Setup();
  bool Copy(const PNT* p, PNT* out);

  std::function<SurveyManager&()> manager_;
  std::function<T2*()> ts_;
};
