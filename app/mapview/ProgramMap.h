#pragma once
// The map as the program installs it: the one map model and map view, made on the map
// window's first paint; the shell's map service (paint, refresh, pointer), the map window the
// map view's host calls draw on and repaint (MapHostCalls.h), and the job data's map seam
// (point markers and collection segments).

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/jobdata/JobDataSeams.h"
#include "app/jobdata/ModelSeams.h"
#include "app/mapview/MapNeighbours.h"
#include "app/shell/MapService.h"

class CNDCControl;
class CgPointLQ;
class NDCModel;
class NDCView;

namespace tw::mapview {

class DxfSceneGraphics;

class ProgramMap : public tw::shell::MapService, public MapNeighbours, public tw::jobdata::MapSeam {
 public:
  ProgramMap();
  ~ProgramMap() override;
  // Installs this object as the map service, the program's map (Current) and the job data's
  // map seam.
  void Install();
  // The installed program's map (any thread may ask), or null.
  static ProgramMap* Current();

  // The model exists from construction (the job's segments are made before the first paint).
  NDCModel* Model() const { return model_.get(); }

  // tw::shell::MapService
  BOOL Paint(CWnd* mapWindow, CDC* dc, const CRect& client) override;
  void Reactivated() override;
  void UpdateMap(int flags) override;
  void RequestUpdate(int flags) override;
  void FitIfPending() override;
  void ResetNavigation() override;
  void ResetPlanView() override;
  bool Is3DView() override;
  void Set3DView(int on) override;
  void LButtonDown(UINT flags, CPoint p) override;
  void LButtonUp(UINT flags, CPoint p) override;
  void MouseMove(UINT flags, CPoint p) override;
  void ArrowKey(int key, int navigationMode) override;
  void Wheel(int delta) override;
  void MiddleButton(int param) override;
  NDCView* GetNDCView() override { return view_.get(); }
  bool InstallCameraOperator(int mode) override;
  bool InstallPickOperator(int mode) override;
  void ClearCameraMode() override;
  void SetMapMessage(const wchar_t* text, int mode) override;
  void DrawScaleBar() override;
  bool GetCamera(float values[8]) override;
  void SetCamera(const float values[8]) override;
  void RunPosted() override;
  long AttachHostedControl(CWnd* control) override;

  // MapNeighbours (the map window's part; the main frame's pick hand-over and the later
  // subsystems' parts keep their defaults until those subsystems exist)
  void SaveRestoreCamera(int save) override;
  void SetLastClickPoint(int x, int y) override;
  void SetLastPick(Object* item) override;
  // The main frame's pick hand-over (to the listening map tool bar, or the point tool bar).
  int GetPickMode() override;
  void SendPickToRequester(Object* item, long key) override;
  void OnItemPicked(Object* item) override;
  void SendPickedId(segment_pnt* node) override;
  void CancelPickRequest() override;
  // A tapped alignment: the main frame keeps it, and the command posted after it (22) opens
  // the road settings on it.
  void SetPickedAlignment(Object* alignment) override;
  void PostFrameCommand(int command) override;
  // A tapped parcel's boundary: the main frame's parcel tool on that parcel.
  void ActivateParcelTool(int on, Object* parcel) override;
  // The figure model's part (nodes by key, the current node, node accessors), forwarded to
  // the object the figure model installs; null keeps the defaults.
  void SetFigureNeighbours(MapNeighbours* figures) { figures_ = figures; }
  // The stake-out bar's navigation step: every live position goes there (none: nowhere).
  void SetNavigation(std::function<void(double, double, double)> step) { navigation_ = std::move(step); }
  // The GNSS receiver's connected state and whether the job's coordinate system is a
  // south-oriented one (its grid counts southwards), for the live position's arrow. Set once
  // at start-up.
  void SetReceiverState(std::function<int()> connected, std::function<int()> southOriented) {
    receiverConnected_ = std::move(connected);
    southOriented_ = std::move(southOriented);
  }
  int ReceiverConnected() override { return receiverConnected_ && receiverConnected_() ? 1 : 0; }
  int SouthOrientedProjection() override { return southOriented_ && southOriented_() ? 1 : 0; }
  void UpdateNavigation(double northing, double easting, double elevation, double speed, double heading) override {
    (void)speed, (void)heading;
    if (navigation_) navigation_(northing, easting, elevation);
  }
  segment_pnt* FindNodeByHandle(long key) override;
  void SetCurrentNode(segment_pnt* node) override;
  segment_pnt* NodeNext(segment_pnt* node) override;
  segment_pnt* NodePrevious(segment_pnt* node) override;
  bool NodePoint(segment_pnt* node, PNT* out) override;
  int NodeKind(segment_pnt* node) override;
  int FigureClosed(segment_pnt* node) override;
  segment_pnt* FigureFirstNode(segment_pnt* node) override;
  segment_pnt* FigureLastNode(segment_pnt* node) override;

  // The map window as the map view's host calls use it (MapHostCalls.h): its client size
  // (480 x 640 without one), the DXF points the map keeps, the window itself (null before the
  // first paint), the message lines written during a paint and the repaint requests.
  int ScreenWidth();
  int ScreenHeight();
  // A DXF layer's marker as a point (element type 61); the map keeps the latest ones.
  Object* MarkerToPoint(Object* layer, long markerKey);
  CWnd* Window() const { return window_; }
  int MessageLineHeight(const std::wstring& text);
  void DrawMessageLine(int x, int y, const std::wstring& text, unsigned long colour);
  void RequestRepaint();
  void RequestUserInterfaceRun();
  // A DXF layer's tapped item: its kind, and a polyline or arc as the layer's figure.
  int DxfSelectionKind(Object* dxf, long key) override;
  segment_pnt* DxfSelectionToFigure(Object* dxf, long key) override;

  // tw::jobdata::MapSeam
  long InsertMarker(CgPointsLQ* collection, const CString& styleName, double easting, double northing,
                    double elevation) override;
  void DeleteMarker(long key) override;
  long CreateSegment(CgPointsLQ* collection, const CString& name) override;
  void DeleteSegment(long key) override;

 private:
  void CreateView(CWnd* mapWindow);
  void Pointer(int type, UINT flags, CPoint p);

  std::unique_ptr<NDCModel> model_;
  std::unique_ptr<DxfSceneGraphics> dxfGraphics_;
  std::vector<std::unique_ptr<CgPointLQ>> dxfPoints_;
  std::unique_ptr<NDCView> view_;
  CWnd* window_ = nullptr;
  MapNeighbours* figures_ = nullptr;
  std::function<void(double, double, double)> navigation_;
  std::function<int()> receiverConnected_, southOriented_;
  std::atomic<HWND> hwnd_{nullptr};
  std::atomic<bool> runPosted_{false};
  CDC* paintDc_ = nullptr;
  bool fitted_ = false;
  bool painting_ = false;
  std::unique_ptr<CFont> messageFont_;
  std::vector<std::uint32_t> pixels_;
  std::vector<std::unique_ptr<CNDCControl>> controls_;
};

}  // namespace tw::mapview
