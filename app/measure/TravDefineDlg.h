#pragma once
// The traverse being measured: its station list (filled while the raw file is re-read, and by
// the closure with one closing record) and the definition dialog in which the surveyor names
// the known closing station, the closing point or a reference azimuth and chooses how the
// traverse closes. The closing definition lives in the survey state's traverse fields and
// survives every re-reading of the raw file after the first. One object per survey manager,
// made on first use and kept; user-interface thread only.

#include <memory>
#include <vector>

#include "app/measure/MeasureDialog.h"
#include "app/measure/MeasureSeams.h"

class SurveyManager;

// One traverse station. kind: 0 backsight of the first setup, 1 start station, 2 traverse
// station, 3 end station (or end point), 4 closing backsight, 5 closing foresight.
struct structTravRec {
  PNT point{};
  TSObservation obs{};
  int kind = 0;
};

// A record that refers to a point: a name and a position.
int TravIsPresent(const PNT& p);

class CTravDefineDlg : public CMeasureDialog {
 public:
  enum : int {
    kCloseToBacksight = 1424,
    kCloseToForesight = 2762,
    kCloseToAzimuth = 2763,
    kClosingPoint = 1822,
    kClosingStation = 852,
    kAzimuth = 853,
    kAzimuthLabel = 848,
    kEndCaption = 1824,
    kForesightCaption = 1823,
    kClosingPointButton = 1821,
    kClosingStationButton = 1758,
  };
  static constexpr UINT kTemplate = 711;
  static constexpr int kPickClosingPoint = 3, kPickClosingStation = 4;
  explicit CTravDefineDlg(SurveyManager& manager);
  ~CTravDefineDlg() override;

  using Stations = std::vector<std::unique_ptr<structTravRec>>;
  Stations& GetStations() { return m_stations; }
  void AddStation(const PNT& point, const TSObservation* obs, int kind);
  void ClearStations();
  // A traverse starts at the survey manager's current setup (nothing when it is not ready with
  // its backsight), or at the given setup (the one the raw file's re-reading has reached).
  void StartFromCurrentSetup();
  void StartFromSetup(const PNT& occupied, const PNT* backsight);
  // At the start of every pass that re-reads the raw file.
  void ResetTraverseState();
  // The nearest other job point within the limit (job unit; a point exactly at it counts),
  // copied into result; result cleared when there is none. Also used by the COGO tools.
  static PNT* FindNearestPoint(PNT* result, const PNT* start, double limit);
  void DrawTraverse();
  void UpdateClosing();
  // What opening does before the window shows: re-read the raw file, find the closing points
  // near the ends, the captions. The closing method's handler follows.
  void Prepare();
  // The closing methods: 0 a known station with a backsight to the closing point, 1 a foresight
  // onto the closing point, 2 a known station with an entered reference azimuth.
  void SetClosingMethod(int method);
  // The closing names and azimuth as typed (a name is cut to 32 characters).
  void TakeClosingTexts(const CString& point, const CString& station, const CString& azimuth);

  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  int m_nClosingMethod = 0;
  int m_bClosingCleared = 0;
  int m_bBusy = 0;
  CString m_strEndCaption, m_strForesightCaption, m_strClosingPoint, m_strClosingStation, m_strAzimuth;
  int m_bCanClose = 0;

 private:
  void ShowTexts();
  TSC_STAT& State();
  SurveyManager& m_manager;
  Stations m_stations;
};
