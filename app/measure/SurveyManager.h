#pragma once
// The measurement manager: the one object through which the total-station side of the program
// sets the instrument up on a station and stores what it measures. It owns the survey state of
// the open job, the setup in progress, the current setup and the multi-set orientation, the
// next point ID and the three survey settings; the instrument tool bar drives it through its
// measure modes (StartMode, MeasureInMode).
//
// The application makes one at start-up (Init runs then and again for every job created or
// opened); map-pick callbacks of the measure modes reach it through Instance(). Every operation
// runs on the user-interface thread.

#include <functional>
#include <memory>
#include <vector>

#include "app/measure/Orientate.h"
#include "app/measure/Resection.h"

class CAngleOffsetDlg;
class CDistOffsetDlg;
class COrientateSetupDlg;
class CResectionToolbar;
class CTravDefineDlg;
class CMultiSetListDlg;
class CMultiSetObsDlg;
class CTopoToolbar1;
class CLineRowsDlg;
class CLineAngOffsetDlg;
class CLineDistOffsetDlg;
class CLineIntersectDlg;
class CLinePerpPntDlg;
class CReferenceLineDlg;
class CTrilaterationDlg;
class COccupyRoomDlg;
namespace tw::measure {
struct ReferenceLine;
}

class SurveyManager {
 public:
  SurveyManager();
  virtual ~SurveyManager();
  SurveyManager(const SurveyManager&) = delete;
  SurveyManager& operator=(const SurveyManager&) = delete;

  // The instance map picks call back; null before one is made.
  static SurveyManager* Instance();

  // A job is created or opened: the survey state starts afresh and the current setup is gone.
  void Init();
  TSC_STAT* GetState() { return m_pState.get(); }

  // --- settings ------------------------------------------------------------------------------------
  // From the program settings file: the default mode is taken only when it is 1 or 2.
  void TakeSettings(int defaultMode, int quick, int reciprocate);
  int m_nDefaultMeasureMode = 2;
  int m_bQuickMeasureMode = 0;
  int m_bTraverseReciprocate = 0;

  // --- setup queries and drawing -----------------------------------------------------------------
  // Non-zero when measuring may go on: a receiver needs no setup; without a ready setup the
  // surveyor is told (informOnly 1) or asked whether to set up now (0).
  int RequireStationSetup(int informOnly);
  // The setup in the map (null: the current one): its points and, without a backsight point, a
  // ray along the azimuth to the edge of the drawing, never shorter than 20 m.
  void DrawSetup(COrientate* orientate);
  // The end of that ray.
  PNT SetupRayEnd(const PNT& occupied, double gridAzimuth);
  // 1 when the current setup is ready with its backsight observed (the instrument's question).
  int IsStationReady() { return m_current.IsReady(1); }
  // A job opened again goes on from the setup its raw file ends with: the occupied point and
  // the backsight point (empty: the setup is by the azimuth) by name, the backsight azimuth as
  // shown, the backsight reading and the instrument height (job unit). Nothing is written to
  // the raw file. 0, leaving no setup, when a point is not a job point.
  int RestoreSetup(const CString& occupied, const CString& backsight, double backsightAzimuth,
                   const TSObservation& backsightObs, double instrumentHeight);

  // --- instrument tool bar modes -------------------------------------------------------------------
  // Choosing a bar mode (0 to 28); 1 when the mode is taken, 0 when it did not start or is not
  // the survey's (the bar's own modes, the scan dialog and the map's tools; an unknown mode
  // sends the bar back to its persistent mode).
  int StartMode(int mode);
  // An observation measured in the mode; 1 when it was used.
  int MeasureInMode(int mode, TSObservation& obs);
  // A choice of the bar's options menu for a mode, by its text id: the next multi-set step,
  // the resection tool ended, the mode's dialog asked again without an observation, the setup
  // cancelled, the move ended, the stake-out navigation ended, the reference line left. 1 when
  // the choice belongs to the mode.
  int ModeOption(int mode, int textId);

  // --- next point ID -------------------------------------------------------------------------------
  void SetNextPointId(const wchar_t* name, int noRefresh);
  void SetNextPointIdStr(CString name, int noRefresh) { SetNextPointId(name.GetString(), noRefresh); }
  void GetNextPointId(wchar_t* out);  // at least 33 characters
  CString GetNextPointIdStr() const { return m_strNextPointId; }
  void ResetNextPointId();
  // Valid point name: not empty, at most 32 characters, no comma, quote or control character
  // and, unless alphanumeric names are on, a whole number.
  static int IsValidPointName(const CString& name);

  // --- storing measured points ---------------------------------------------------------------------
  // Through the store dialog; 1 when stored. kind: 120 plain, 2005 rounds, 2006 to 2009 the
  // offset modes, 2015 manual distance.
  int StoreObservation(TSObservation& obs, int kind, CString name, PNT* stored = nullptr,
                       CgPoint** storedPoint = nullptr);
  // The automatic side shot; 1 when stored.
  int StoreSideShot(TSObservation& obs);

  // --- offset and projection modes ------------------------------------------------------------
  // Angle offset (remoteHeight 0) or remote height (1) from the object's direction sighting
  // and the prism sighting; kinds 2006 and 2007. 0 when nothing was stored (a remote height
  // sighted straight up or down has no solution).
  int StoreAngleOffset(const TSObservation& direction, const TSObservation& distance, int remoteHeight);
  // Distance offset (kind 2008) of the measured observation by the signed offsets; obs becomes
  // the reduced observation. 0 when the offsets bring the point onto the instrument.
  int StoreDistanceOffset(TSObservation& obs, double dH, double dL, double dV);
  // Accepting a solved resection: the station through the store dialog, then the raw records
  // (the observed points, each used observation with its heights, the error figures, the
  // station) and, with an observation flagged as backsight, the setup's backsight result
  // (state 4) on the stored station keeping the circle as it reads. 1 when stored.
  int AcceptResection(tw::measure::CResection& resection);
  // Two-line intersection from four sightings (rows 1 and 2 the first line, 3 and 4 the
  // second) with the instrument height of each: the crossing through the store dialog, then
  // the note, the four sightings and the stored point in the raw file. 0 when nothing was
  // stored: no ready setup (the setup message), parallel lines (a message) or the store
  // dialog cancelled.
  struct LineRow {
    TSObservation obs;
    double instrumentHeight;
  };
  int StoreLineIntersection(const LineRow rows[4]);
  // A point computed by a line mode: through the store dialog under the next point ID, then
  // the notes and its SP record in the raw file. 1 when stored.
  int StoreComputedPoint(PNT& x, const std::vector<CString>& notes);
  // The line modes' dialogs (LineModes.cpp): the start (1 when left with OK) and each
  // observation measured in the mode (null: the dialog shown again).
  int StartLineAngOffset();
  int LineAngOffsetShot(const TSObservation* obs);
  int StartLineDistOffset();
  int LineDistOffsetShot(const TSObservation* obs);
  int StartLineIntersection();
  int LineIntersectionShot(const TSObservation* obs);
  // The perpendicular point: its third point may come from the map's pick.
  int StartPerpPoint();
  int PerpPointShot(const TSObservation* obs, CgPoint* point, int reset = 0);
  static void OnPerpPointPicked(int code, CgPoint* point);
  CLineAngOffsetDlg* LineAngOffsetDlg();
  CLineDistOffsetDlg* LineDistOffsetDlg();
  CLineIntersectDlg* LineIntersectDlg();
  CLinePerpPntDlg* LinePerpPntDlg();
  // The plane of the planar projection, through two job points (kept in the survey state,
  // where the raw file's record of each projected point reads their names).
  void SetPlanePoints(const PNT& a, const PNT& b) { m_pState->PlanePoint1 = a, m_pState->PlanePoint2 = b; }
  // Mode 10: the plane chosen in its dialog (typed or picked); the bar measures in the mode
  // once two different job points are given. 1 when it does.
  int StartPlanarProjection();
  static void OnPlanePointPicked(int code, CgPoint* point);
  // Rewrites an angles-only sighting to where it pierces the plane (face one, target height
  // 0); 0 without a ready setup or when the sighting does not meet the plane ahead.
  int ProjectToPlane(TSObservation& obs);

  // --- offset dialogs and the resection bar (SurveyOffsets.cpp) ---------------------------------
  // Modes 5 (angle offset) and 6 (remote height): the dialog started afresh, or shown again
  // with a sighting (null: unchanged). 1 when it was left with OK (the bar stays in the mode).
  int StartAngleOffset();
  int StartRemoteHeight();
  int AngleOffsetShot(TSObservation* obs);
  int RemoteHeightShot(TSObservation* obs);
  CAngleOffsetDlg* GetAngleOffsetDlg() const { return m_pAngleOffsetDlg.get(); }
  // Mode 7: the offsets of the measured observation asked for; on OK the survey state keeps
  // the observation as measured and the signed offsets, and obs becomes the reduced one.
  // 0 when cancelled or when the offsets bring the point onto the instrument.
  int DistanceOffsetShot(TSObservation& obs);
  // The same without the dialog: the offsets signed.
  int TakeDistanceOffset(TSObservation& obs, double dH, double dL, double dV);
  CDistOffsetDlg& GetDistOffsetDlg();
  // The point an observation gives from the current setup, without a message; 0 when there
  // is no ready setup.
  int PreviewPoint(const TSObservation& obs, PNT& out);
  // Mode 4: the resection bar the frame made (none: the mode is not taken).
  void SetResectionBar(CResectionToolbar* bar) { m_pResectionBar = bar; }
  CResectionToolbar* GetResectionBar() const { return m_pResectionBar; }
  // An observation measured in mode 4 goes to the bar's resection; 0 without a bar.
  int ResectionShot(const TSObservation& obs);
  // 1 while the resection tool bar has a known point named to measure.
  int ResectionHasTarget() const;

  // --- reference line, trilateration, occupy by room (SurveyStations.cpp) ---------------------------
  // Mode 28: the reference line dialog shown afresh; each sighting of the mode goes to it.
  int StartReferenceLine();
  CReferenceLineDlg* ReferenceLineDlg();
  // The solved reference line applied: the station, A, C, D and B stored as job points under
  // the next point IDs, the station with A as backsight made the current setup, the setup
  // records written and drawn. 0 when a point could not be stored (the setup is then as before).
  int ApplyReferenceLine(const tw::measure::ReferenceLine& line);
  // Mode 15: the trilateration dialog shown, asking before its list is discarded.
  int StartTrilateration();
  CTrilaterationDlg* TrilaterationDlg();
  // Mode 19: the room dialog reset and run; each sighting of the mode goes to it, and the
  // second opens it again. The bar goes back to its persistent mode when it is cancelled.
  int StartOccupyRoom();
  int OccupyRoomShot(const TSObservation& obs);
  COccupyRoomDlg* OccupyRoomDlg();
  // The room's station through the store dialog, then the instrument height, the current
  // setup (no backsight point; azimuth to the origin), the raw notes and setup records and
  // the map. 1 when stored.
  int ApplyRoomStation(PNT station, const PNT& origin, const TSObservation obs[2], double instrumentHeight,
                       int direction);

  // --- station setup ---------------------------------------------------------------------------------
  // States: 0 start, 1 start for multi-set rounds, 2 setup accepted (measure the backsight),
  // 3 cancel, 4 backsight measured.
  void StationSetup(int state, SetupRecord* record = nullptr, TSObservation* backsightObs = nullptr,
                    CgPoint* occupied = nullptr, CgPoint* backsight = nullptr);
  // Makes the setup in progress current; 1 when it was applied.
  int ApplySetup();
  void CheckBacksightResiduals(SetupRecord& record);
  void PrepareBacksightShot();

  COrientate& CurrentSetup() { return m_current; }
  COrientate& MultiSetOrientation() { return m_multiSet; }
  SetupRecord& SetupInProgress() { return m_setup; }
  COrientateSetupDlg* GetSetupDlg() const { return m_pSetupDlg.get(); }
  int LockMemory() const { return m_nLockMemory; }

  // Told on the user-interface thread whenever the current setup may have changed (applied,
  // cleared, a job opened).
  void SetSetupListener(std::function<void()> listener) { m_setupListener = std::move(listener); }
  void SetupChanged() {
    if (m_setupListener) m_setupListener();
  }

  // The measure tool bar that holds the code, line command and point ID display (may be none).
  void SetTopoToolbar(CTopoToolbar1* bar) { m_pTopoBar = bar; }
  CTopoToolbar1* GetTopoToolbar() const { return m_pTopoBar; }

  // --- checks, benchmark and moving the instrument (SurveyChecks.cpp) -----------------------------
  // Modes 22 (check backsight), 23 (check shot), 21 (benchmark) and 24 (move instrument): the
  // start, then the measurement (none: the mode is left); picks call back the plain functions.
  void StartCheckBacksight();
  void CheckBacksight(TSObservation* obs);
  void StartCheckShot();
  static void OnCheckShotPointPicked(int code, CgPoint* point);
  void CheckShot(TSObservation* obs);
  // The GNSS measurement's check shot: the picked point against the averaged position; the
  // dialog's answer (1: store the position). The mode is ended with CheckShot(nullptr).
  int CheckShotPosition(const PNT& position);
  void StartShootBenchmark();
  void ShootBenchmark(TSObservation* obs);
  static void OnBenchmarkPointPicked(int code, CgPoint* point);
  // States: 0 end, 1 start, 2 the new station stored (its record).
  void MoveInstrument(int state, const PNT* station = nullptr);
  int MeasureMoveStation(TSObservation& obs);
  PNT m_checkPnt{};
  double m_dCheckHI = 0.0;
  TSObservation m_checkObs{};

  // --- traverse (SurveyTraverse.cpp) ---------------------------------------------------------------
  // The traverse definition, made on first use and kept (its station list is filled by every
  // re-reading of the raw file).
  CTravDefineDlg* GetTravDefineDlg();
  // Runs the definition (the calculations menu); its pick buttons start a map pick of the
  // closing point or station, and the dialog opens again with the picked name.
  void RunTraverseDefinition();
  static void OnTraverseClosingPicked(int code, CgPoint* point);
  // The reciprocal step of a traverse from the rounds' setup record; 1 when it stored and wrote.
  int ReciprocateTraverse(SetupRecord& record);

  // --- multi-set rounds (SurveyMultiSet.cpp) ---------------------------------------------------------
  // States: 0 start (use the complete setup or set up anew), 1 a setup for rounds accepted,
  // 2 a reading taken in the bar's rounds mode (obs), 3 the targets list shown.
  void MultiSet(int state, TSObservation* obs = nullptr);
  // The targets list, made on first use and kept with its targets until the next reset.
  CMultiSetListDlg* GetMultiSetListDlg();
  // The rounds dialog that is storing its foresight's mean (kind 2005 reports the stored point).
  CMultiSetObsDlg* m_pMultiSetObsDlg = nullptr;

 protected:
  // The dialogs, so that tests can answer them: the result dialog on a copy of the record
  // (1 accept, 2 cancel, 100 measure again), and the modeless setup dialog.
  virtual int RunResultDialog(SetupRecord& record);
  virtual void ShowSetupDialog(int multiSet);
  // The message boxes of the manager.
  void Message(int titleId, int textId);

 private:
  void PrepareSetup(int multiSet, CgPoint* occupied, CgPoint* backsight);
  void WriteSetupNotes(int storedBacksight);
  int StoreBacksightPoint();
  tw::measure::StationCopy CurrentStation();
  int ReducedPoint(const TSObservation& obs, PNT& pnt);

  std::unique_ptr<TSC_STAT> m_pState;
  int m_nPlanePick = 0;  // the plane point the map's pick is for (1 or 2)
  SetupRecord m_setup;
  int m_nLockMemory = 0;
  COrientate m_current;
  COrientate m_multiSet;
  CString m_strNextPointId;
  std::unique_ptr<COrientateSetupDlg> m_pSetupDlg;
  CTopoToolbar1* m_pTopoBar = nullptr;
  std::function<void()> m_setupListener;
  std::unique_ptr<CTravDefineDlg> m_pTravDefineDlg;
  std::unique_ptr<CMultiSetListDlg> m_pMultiSetList;
  int RunAngleOffset(const TSObservation* obs, int mode, int reset);
  std::unique_ptr<CAngleOffsetDlg> m_pAngleOffsetDlg;
  std::unique_ptr<CDistOffsetDlg> m_pDistOffsetDlg;
  CResectionToolbar* m_pResectionBar = nullptr;
  int RunLineDialog(CLineRowsDlg& dlg, const TSObservation* obs, int reset, int mode);
  std::unique_ptr<CLineAngOffsetDlg> m_pLineAngDlg;
  std::unique_ptr<CLineDistOffsetDlg> m_pLineDistDlg;
  std::unique_ptr<CLineIntersectDlg> m_pLineIntersectDlg;
  std::unique_ptr<CLinePerpPntDlg> m_pPerpPntDlg;
  int RunOccupyRoom();
  // A mode's dialog, made on first use and kept.
  template <class T>
  static T* Made(std::unique_ptr<T>& dlg) {
    if (!dlg) dlg = std::make_unique<T>();
    return dlg.get();
  }
  std::unique_ptr<CReferenceLineDlg> m_pReferenceLineDlg;
  std::unique_ptr<CTrilaterationDlg> m_pTrilaterationDlg;
  std::unique_ptr<COccupyRoomDlg> m_pOccupyRoomDlg;
};
