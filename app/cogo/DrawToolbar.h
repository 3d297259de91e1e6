#pragma once
// The drawing tool bar (UI mode 16): the map used like a pen. From the start point the next
// point is set out by direction and distance (a line step) or by start direction, radius,
// turning sense and the delta, arc length or chord (an arc step); the step is previewed on the
// map and stored as new job points (an arc's centre first), added to the current figure,
// written to the raw file and remembered for undo. Mode 4 joins existing job points with line
// work. A hand-held laser meter connected as the total station can give distances and
// directions.
//
// A step is all or nothing: when its end point cannot be stored, the centre the step stored is
// deleted again. Undo deletes only the points a step stored, never a job point it took.
//
// User-interface thread only.

#include <list>
#include <memory>

#include "app/jobdata/CgPointLQ.h"
#include "app/shell/ComboEx.h"
#include "platform/framework/values/CString.h"
#include "tools/base/Btn.h"
#include "tools/base/EditEx.h"
#include "tools/base/SegmentPnt.h"
#include "app/mapview/MapToolBar.h"
#include "tools/model/Object.h"

// One committed step: what undo needs to take it back.
struct DrawUndo {
  int mode = 0;
  double direction = 0.0;
  CString start, end, centre;
  // Whether the step stored the end and centre point (0: it took an existing job point).
  int endStored = 0, centreStored = 0;
  segment_pnt* node = nullptr;  // the node after which the step's line work was added
};

// What the drawing and baseline tools write to the raw file and read of a laser meter. The
// default writes to the program's raw file and has no laser meter; tests install their own.
class CogoMapRecords {
 public:
  virtual ~CogoMapRecords() = default;
  virtual void WriteBearingObservation(const PNT& start, const PNT& end, double direction, double distance);
  virtual void WriteStorePoint(const PNT& point);
  virtual void WriteDeletePoint(const CString& name);
  virtual void WriteNote(const CString& text);
  // The laser meter's last reading (distance in the job unit, direction in degrees) and its
  // serial number, which grows with every reading; 0 when there is no meter.
  virtual int LaserReading(double* distance, double* direction, unsigned long* serial) {
    (void)distance, (void)direction, (void)serial;
    return 0;
  }
  // Registers (1) or releases (0) the tool as the laser meter's receiver; 1 when registered.
  virtual int SetLaserReceiver(int on) { return (void)on, 0; }
};
CogoMapRecords& GetCogoMapRecords();
void SetCogoMapRecords(CogoMapRecords* records);

class CSurveyUtility;

namespace tw::cogo {
// The job's units (null without the application), and distances in the job unit.
CSurveyUtility* JobUnits();
CString FormatDistance(double value);
double ParseDistance(const CString& text);
}  // namespace tw::cogo

class CDrawToolbar : public CMapToolBar, public Object {
 public:
  static constexpr UINT kTemplate = 2902;
  static constexpr int kUIMode = 16;
  enum : UINT {
    kStartLabel = 2938,
    kStart = 2939,
    kModeLabel = 2940,
    kMode = 2779,
    kDistLabel = 2709,
    kDistance = 1238,
    kDirLabel = 2708,
    kDirection = 1887,
    kTurnLeft = 1153,
    kTurnRight = 2935,
    kAngleStep = 2802,
    kArcDirLabel = 2941,
    kArcDirection = 2945,
    kArcKind = 2803,
    kArcValue = 2943,
    kRadiusLabel = 2944,
    kRadius = 752,
    kCcw = 1154,
    kCw = 2937,
    kConnectLabel = 2942,
    kConnect = 2804,
    kSecondLabel = 2946,
    kSecond = 2947,
    kThirdLabel = 2948,
    kThird = 2949,
    kStore = 2837,
    kStoreDialog = 2936,
    kUndo = 10,
    kClose = 2691,
  };

  CDrawToolbar();
  ~CDrawToolbar() override;

  // Opens the tool on a start point or at the end of a figure (at most one given).
  int Activate(CgPoint* start, figure_rec* figure);
  // Computes the step of the current mode from the start point; 1 when it could.
  int ComputeStep(CgPoint* start, CgPointLQ* end, double* endDirection, CgPointLQ* centre);
  void UpdatePreview(int clearOnly);
  void RefreshFields();

  // Storing, joining and undo.
  void OnStore();
  void OnStoreWithDialog();
  int ConnectPoints();
  segment_pnt* AddFigureStep(const PNT* start, const PNT* end, const PNT* middle, int rotation, int spline);
  int OfferExistingPoint(PNT* record, UINT question);
  void PushUndo(const DrawUndo& record);
  void OnUndo();
  void ClearUndo();
  void OnClose();

  // The laser meter's posted reading: 0 a distance, 1 a direction.
  LRESULT OnT2Message(WPARAM wParam, LPARAM lParam);
  void InputCallback(int code, void* data, long value, unsigned flags) override;

  // The state as the handlers set it (tests and the handlers share these).
  void SetMode(int mode);
  void SetArcKind(int kind);
  void SetConnectKind(int kind);
  void SetRotation(int rotation);
  void TurnByStep(int right);
  void SetStartName(const CString& name);
  void SetSecondName(const CString& name);
  void SetThirdName(const CString& name);
  void SetDistance(double v) { m_dDistance = v; }
  void SetDirection(double v) { m_dDirection = v; }
  void SetRadius(double v) { m_dRadius = v; }
  void SetArcValue(double v) { m_dArcValue = v; }
  void SetAngleStep(double v) { m_dAngleStep = v; }

  int GetMode() const { return m_nMode; }
  int GetArcKind() const { return m_nArcKind; }
  int GetRotation() const { return m_nRotation; }
  int GetConnectKind() const { return m_nConnectKind; }
  double GetDirection() const { return m_dDirection; }
  double GetDistance() const { return m_dDistance; }
  double GetArcValue() const { return m_dArcValue; }
  double GetAngleStep() const { return m_dAngleStep; }
  const CString& GetStartName() const { return m_strStartName; }
  int IsPreviewValid() const { return m_bPreviewValid; }
  figure_rec* GetCurrentFigure() const { return m_pFigure; }
  size_t UndoCount() const { return m_undo.size(); }
  CgPointLQ& EndPoint() { return m_end; }
  CgPointLQ& CentrePoint() { return m_centre; }
  double GetEndDirection() const { return m_dEndDirection; }

  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void Layout() override;

 private:
  void SetUpControls();
  // The start, end and centre records of the previewed step; 0 when there is none.
  int StepRecords(PNT* start, PNT* end, PNT* centre);
  void ShowByMode();
  void ReadField(UINT id, int leaving);
  void StartPick(int target, UINT message);
  void EndPick();
  void CheckStartPoint();
  void CheckSecondPoint();
  void CheckThirdPoint();
  void FocusAfterJoin();
  void FocusField(UINT id);
  void WriteFields();
  void UpdateButtons();
  // Stores a new point of the step (or takes the job point there); 1 when it has a point.
  int StoreStepPoint(PNT* record, UINT question, int* stored);
  void DeleteStepPoint(const CString& name);
  void MoveStart(const PNT& end);
  void AfterCommit(const PNT& start, const PNT& end, const PNT* centre, int endStored, int centreStored);

  // The text members.
  CString m_strDirection, m_strDistance, m_strAngleStep, m_strStart, m_strRadius, m_strArcValue, m_strArcDirection,
      m_strThird, m_strSecond;
  std::list<DrawUndo> m_undo;
  int m_nPickTarget = 0;
  int m_nMode = 0;
  int m_nArcKind = 0;
  int m_nRotation = 0;
  int m_nConnectKind = 0;
  CString m_strStartName, m_strSecondName, m_strThirdName;
  double m_dDirection = 0.0, m_dEndDirection = 0.0, m_dDistance = 0.0, m_dRadius = 0.0, m_dAngleStep = 90.0,
         m_dArcValue = 90.0;
  CgPointLQ m_end, m_centre;
  int m_bPreviewValid = 0;
  figure_rec* m_pFigure = nullptr;
  unsigned long m_nLaserSerial = 0;
  int m_bLaser = 0;

  int m_bControlsReady = 0;
  int m_bUpdating = 0;
  CComboEx m_comboMode, m_comboStep, m_comboArcKind, m_comboConnect;
  CEditEx m_editStart, m_editDistance, m_editDirection, m_editArcDirection, m_editArcValue, m_editRadius, m_editSecond,
      m_editThird;
  CBtn m_btnLeft, m_btnRight, m_btnCcw, m_btnCw, m_btnStore, m_btnStoreDialog, m_btnUndo, m_btnClose;
};

// The figure's last node, its number of nodes, and the direction of travel at its last node
// (the null value when the figure has no direction there).
segment_pnt* DrawFigureLastNode(figure_rec* figure);
int DrawFigureCountNodes(const figure_rec* figure);
double DrawFigureEndDirection(figure_rec* figure);
