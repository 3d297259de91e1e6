#pragma once
// The instrument seam on the total-station object: what the survey manager and its dialogs ask
// of the instrument, kept to the object's public operations.

#include "app/measure/MeasureSeams.h"

class T2;

class T2InstrumentSeam : public tw::measure::InstrumentSeam {
 public:
  explicit T2InstrumentSeam(T2* t2) : m_t2(t2) {}
  T2* Instrument() const { return m_t2; }
  void SetInstrument(T2* t2) { m_t2 = t2; }

  int IsConnected() override;
  int Connect() override;
  void Disconnect() override;
  int CalcPoint(const TSObservation& obs, const tw::measure::StationCopy& station, PNT* out) override;
  double GetTargetHeight(int kind) override;
  void SetTargetHeight(double metres, int kind) override;
  int TargetKind() override;
  void SetTargetKind(int kind) override;
  int IsReflectorlessMode() override;
  int ReadAngles(TSObservation& obs) override;
  // Setting the horizontal circle, on models whose table has the command.
  int CanSetHorizontalAngle() override;
  int SetHorizontalAngle(double degrees) override;
  int PrismLocked() override;
  void SetLock(int on) override;
  void SearchPrism() override;
  // The robotic model in its remote-control link (the profile's radio connection 3) keeps its
  // lock through the backsight shot.
  int KeepsLockOnBacksight() override;
  // The instrument's current target kind, which picks the prism constant of the next reading.
  void SetPrismTarget(int target) override;
  double GetTolerance(int kind) override;
  CString ProfileName() override;
  CString ModelName() override;
  void SelectDemoModel() override;
  int IsLaserMeter() override;
  double LaserDistance() override;
  CString LaserDevice() override;
  void SetLaserReceiver(CWnd* window) override;
  int ProfileCount() override;
  CString ProfileAt(int index) override;
  int CurrentProfile() override;
  void SelectProfile(int index) override;
  void AddProfile(const CString& name) override;
  void DeleteProfile(int index) override;
  // The configuration menu of the current profile; the settings are saved afterwards.
  void ShowConfiguration() override;
  // Turning, searching and the search mode (checks and rounds).
  int CanTurn() override;
  int CanSearch() override;
  int TurnTo(double hz, double zenith) override;
  int SearchMode() override;
  void SetSearchMode(int mode) override;
  unsigned ModelCode() override;
  int CheckTolerances(const CString& title, double hzSeconds, double vSeconds, double distance) override;

 private:
  T2* m_t2;
};
