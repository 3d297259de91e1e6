#pragma once
// The program's one map view: the job's scene in the main window on the graphics kit. It owns
// the segments above the job model (work area, orientation and target marks, heads-up overlay,
// section include), the serialised refresh path every thread uses, the message written over
// the map, the display modes, the colour map and the turning of a pick into a job object or
// job point.
//
// Threads: made, set up and driven on the user-interface thread. UpdateMap may be called from
// any thread: on a worker it takes the update mutex with the same 10 ms drop rule and asks the
// host for a repaint, which the user-interface thread performs; a worker never draws on the
// window or waits for the user-interface thread.

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/graphics/db/HBaseView.h"

namespace gk::qt {
struct PictureTexts;
}

class NDCModel;
class Object;
class CgPoint;
struct PNT;

class NDCView : public HBaseView {
 public:
  NDCView(NDCModel* model, const char* alias, const char* driverType, const char* instanceName, void* window,
          void* colorMap = nullptr);
  ~NDCView() override;
  void Init() override;
  // Fits the camera to the job model's contents, keeping the viewing direction, up vector and
  // projection; a scene whose grown box has no size keeps the camera. The centre of the framed
  // box (z 0) is written to centre when given.
  virtual void FitToScene();
  void FitToScene(HPoint* centre);
  // Whether the job model holds any geometry.
  bool SceneHasContents() const;

  static HC_KEY CreateControlDriver(void* controlWindow);

  // Refresh. Flags bit 1 also redraws the overlay.
  void UpdateMap(int flags);
  // The same refresh on the user-interface thread's next turn, coalesced with other posted
  // work: the caller (any thread) does not wait for the picture.
  void RequestUpdate(int flags);
  void DoUpdate(int flags);
  void RedrawSegment(HC_KEY key);
  void ClearOverlay();
  // The refresh mutex ("MutexToProtectUpdate").
  std::timed_mutex& UpdateMutex() { return updateMutex_; }

  // Message over the map: mode 0 also remembers it; mode 1 with an empty text brings the
  // remembered one back.
  void SetMapMessage(const wchar_t* text, int mode);
  void DrawMapMessage();
  const std::wstring& GetMapMessage() const { return message_; }
  unsigned long GetMessageColour() const { return messageColour_; }

  // Display.
  void SetModelDisplayMode(int mode, int applyGrey);
  int GetModelDisplayMode() const { return displayMode_; }
  void SetWorkareaTextPinned(int on) { workareaTextPinned_ = on; }
  void SetMarkersSelectable(int on);
  void SetLinesSelectable(int on);
  int GetMarkersSelectable() const { return markersSelectable_; }
  int GetLinesSelectable() const { return linesSelectable_; }
  void SetColorMap(int openRoot);
  HC_KEY IncludeInWorkarea(HC_KEY key);
  void DeleteByKey(HC_KEY key);
  // Puts op in place of the operator in place, which is deleted; the view owns op from now on
  // (deleted with the view).
  void ReplaceOperator(HBaseOperator* op);
  static unsigned MapMouseFlags(unsigned flags);

  // Camera. Window aspect ratio (width / height) of the view's window, 1 when unknown.
  double WindowAspect() const;
  // Frames x1..x2, y1..y2 (local frame) grown on each side by the margin factor of its size.
  void FitVolume(double x1, double x2, double y1, double y2, HC_KEY segment, double margin, int stretched);
  // Projection: 1 leaves the camera; 2 top, 3 bottom, 4 and 5 along y, 6 and 7 along x,
  // 8 isometric, each after fitting the scene; other values only fit.
  void SetProjectionMode(int mode);
  int GetProjectionMode() const { return projectionMode_; }
  // Whether the map is in its 3D view (0 at start; no screen switches it yet).
  void Set3DView(int on) { threeD_ = on; }
  int Is3DView() const { return threeD_; }
  // Frames two points (world coordinates) with a margin factor; with keepPixels each point also
  // lies at least that many pixels inside the window's edges (room for the marks drawn on it).
  // The caller refreshes.
  void ZoomToPnts(const PNT* p1, const PNT* p2, double margin, int keepPixels = 0);
  // Eye-level perspective from the eye point (0.1 above its elevation, the target's when it
  // has none) towards the middle of p1 and p2, h high; missing records do nothing.
  void SetPerspectiveCamera(const PNT* p1, const PNT* p2, const PNT* eye, double h);
  // Centres on a point record (world coordinates); the caller refreshes.
  void CenterOnPnt(const PNT* p, int mark);
  // Centres on a point of the local frame, looking down from five field widths above it.
  void CenterOnLocal(double x, double y, double z);
  // Centres on a job point (its record); the caller refreshes. None does nothing.
  void CenterOnObject(CgPoint* point, int mark);
  // A vertical grid plane in the segment the caller has open, standing on p1 → p2 (local
  // frame) h high: 10 by 10 cells, or cells of the given interval along and up. Points equal
  // within 1e-5 draw nothing (0); otherwise the grid's key. The plane is kept in the view.
  HC_KEY SetSectionPlane(const PNT* p1, const PNT* p2, double h, double interval = 0.0);
  HC_KEY BuildSectionGrid(const HPoint& p1, const HPoint& p2, float h, double interval = 0.0);
  static bool FloatPointsEqual(const HPoint& a, const HPoint& b);
  const HPlane& GetSectionPlane() const { return sectionPlane_; }
  HC_KEY GetSectionGridKey() const { return sectionGrid_; }
  // Steps of 10 % of the field (dx 1 moves the camera towards -x); with a segment its camera
  // moves and no change is reported. Refreshes with 0.
  void PanSteps(int dx, int dy, HC_KEY segment = 0);
  // Orbits by 5-degree steps; refreshes with 0.
  void OrbitSteps(int dx, int dy);
  // One zoom step: in by 1.25 for step >= 1, out by 0.75 otherwise. Without a segment it
  // reports the change and refreshes with 1.
  void ZoomStep(int step, HC_KEY segment = 0);
  // Saved cameras: position, target (3 floats each), field width and height.
  void SetCamera(const float* position, const float* target, float width, float height);
  void GetCameraF(float* position, float* target, float* width, float* height) const;
  void GetCameraFieldTarget(float* width, float* height, float* target) const;

  // Camera-tool mode of the installed operator: 0 none, 1 zoom, 2 zoom window, 6 pan, 12 orbit.
  void SetCameraMode(int mode) { cameraMode_ = mode; }
  int GetCameraMode() const { return cameraMode_; }

  // Selection: the object or job point a pick means; tap is an optional screen position
  // {x, y} for the choice menu among several points.
  Object* GetPickedObject(HSelectionSet* set, const int* tap);
  Object* GetObjectByKey(HC_KEY key);
  // Highlights the item with that key in the selection set.
  void SelectionSetCall(HC_KEY key);

  // Map rotation (degrees): the camera's up vector turned by the azimuth less the oriented
  // coordinates' reference azimuth, and the north arrow with its label. label 0: no label.
  void SetMapRotation(double azimuth, int label);
  // A given label is used and pinned, an empty one clears the pinned one, null uses the pinned.
  void SetMapRotation(double azimuth, const wchar_t* label);
  void ReapplyMapRotation();
  double GetMapRotation() const { return rotation_; }
  void BuildOrientationSegments();

  // Overlays. The scale bar (plan view, switch on) in the lower right corner; the north arrow
  // and its label in the upper right.
  void DrawScaleBar();
  void DrawNorthArrow(const wchar_t* label);
  // Scale-bar rule: for a budget (scene units) the step, decimals and the bar's length.
  static void ScaleBarStep(double budget, double* step, int* decimals, double* length);
  const std::wstring& GetRotationLabel() const { return rotationLabel_; }

  // Live position. Any thread may call these: changes to the scene are made on the
  // user-interface thread (a worker's call is posted, latest position wins), the arrow state
  // and the last positions sit behind a lock.
  void ResetNavigation();
  // Hides the position marks; 1 when the arrow was shown.
  int ClearNavigation();
  void UpdateLivePosition(double northing, double easting, double elevation, double speed, double heading);
  // Mode 0 stores and draws a new position; mode 1 redraws the stored one.
  void DrawPositionArrow(int mode, double northing, double easting, double elevation, double speed, double heading);
  bool IsArrowShown() const;
  // Work posted by other threads (positions, refreshes), run on the user-interface thread.
  void RunPosted();
  // Counts for tests and benchmarks: position marks drawn, fixes handed to the stake-out bar.
  long ArrowDraws() const { return arrowDraws_; }
  long NavigationUpdates() const { return navigationUpdates_; }

  // The zoom window's selection in progress (set by that operator only).
  bool ZoomSelectionBusy() const { return zoomSelectionBusy_; }
  void SetZoomSelectionBusy(bool busy) { zoomSelectionBusy_ = busy; }
  // The key a pick resolved last.
  HC_KEY LastPickedKey() const { return lastPicked_; }

  HC_KEY GetWorkareaKey() const { return workarea_; }
  HC_KEY GetHudKey() const { return hud_; }
  HC_KEY GetOrientationKey() const { return orientation_; }
  HC_KEY GetTargetKey() const { return target_; }
  HC_KEY GetSectionIncludeKey() const { return sectionInclude_; }
  NDCModel* GetNDCModel() const { return ndcModel_; }

  // Counts of refreshes drawn and dropped (for tests and benchmarks).
  long DrawnUpdates() const { return drawn_; }
  long DroppedUpdates() const { return dropped_; }

 private:
  bool OnUserInterfaceThread() const { return std::this_thread::get_id() == uiThread_; }
  // Model segment, picked key → owner object and key type.
  Object* OwnerOf(HC_KEY key, std::string* type);

  NDCModel* ndcModel_;
  int cameraMode_ = 0;
  std::wstring message_;
  std::wstring savedMessage_;
  unsigned long messageColour_ = 0;
  int displayMode_ = 1;
  int workareaTextPinned_ = 0;
  int markersSelectable_ = 1;
  int linesSelectable_ = 1;
  int projectionMode_ = 0;
  int threeD_ = 0;
  HC_KEY hud_ = 0, workarea_ = 0, orientation_ = 0, target_ = 0, sectionInclude_ = 0;
  HPoint sectionEnds_[2]{};
  HPlane sectionPlane_{};
  HC_KEY sectionGrid_ = 0;
  double rotation_ = 0.0;
  std::wstring rotationLabel_;
  std::timed_mutex updateMutex_;
  std::thread::id uiThread_;
  std::unique_ptr<HSelectionSet> selectionSet_;
  std::atomic<long> drawn_{0};
  std::atomic<long> dropped_{0};

  // Live position (liveLock_ guards everything below it up to the counters).
  void PostToUserInterface();
  void DrawArrowNow(int mode, double n, double e, double z, double speed, double heading);
  void DrawArrowStored(int mode, bool wasShown, double n, double e, double z, double speed, double heading);
  mutable std::mutex liveLock_;
  struct Arrow {
    int shown = 0;
    double n = 0, e = 0, z = 0, heading = 0, speed = 0;
  } arrow_;
  bool navPending_ = false;
  double nav_[5] = {0, 0, 0, 0, 0};
  bool arrowPending_ = false;       // a new position to draw (mode 0)
  bool arrowPendingShown_ = false;  // whether the arrow was shown before it
  bool arrowRedraw_ = false;        // a redraw of the stored one (mode 1)
  bool renderPending_ = false;
  int renderFlags_ = 0;
  bool posted_ = false;
  bool clearPending_ = false;
  std::atomic<long> arrowDraws_{0};
  std::atomic<long> navigationUpdates_{0};
  bool zoomSelectionBusy_ = false;
  HC_KEY lastPicked_ = 0;
  // Point labels: whether the picture drawn next carries them (display mode 1, no camera
  // drag), and the host's label state they were drawn with.
  std::atomic<bool> labelsWanted_{false};
  unsigned long labelState_ = 0;

 public:
  // The point labels the picture drawn last carries (none while a camera drag is drawn).
  void DrawLabelsInto(gk::qt::PictureTexts& out);
};

namespace tw::mapview {

// Kit errors reported since the last clear: the view's handler ignores them for the user and
// writes them here (and to the standard error stream) so tests can assert none were raised.
std::vector<std::string> KitErrorTrace();
void ClearKitErrorTrace();
void KitErrorHandler(int category, int specific, int severity, int msgc, const char* const* msgv, int stackc,
                     const char* const* stackv);

// Device-coordinate arrow head: tip and the point the direction comes from; out: the two base
// corners (tip − 12·u ± 4·n).
void ComputeArrowHead(const HIC_DC_Point& from, const HIC_DC_Point& tip, HIC_DC_Point* left, HIC_DC_Point* right);

}  // namespace tw::mapview
