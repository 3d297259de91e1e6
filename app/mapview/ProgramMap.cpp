/*
 * Connects the map's model and view with the rest of the program. Install registers the object as
 * the map service for the shell, the job data and the tools, and the destructor withdraws it. The
 * view is made by CreateView, at the latest in the first Paint, which copies the rendered frame to
 * the window and writes the map message over it. Mouse input becomes events for the view, while
 * picks are passed on to the main frame. Requests for a repaint from other threads are turned into
 * one posted message, which RunPosted answers.
 */
#include "app/mapview/ProgramMap.h"

#include <cstdint>
#include <string>

#include "app/jobdata/CgPointLQ.h"
#include "app/jobdata/CgPointsLQ.h"
#include "app/jobdata/DXFLayers.h"
#include "app/jobdata/JobData.h"
#include "app/jobdata/LXDocLQ.h"
#include "app/jobdata/ModelCollectionsLQ.h"
#include "app/jobdata/ParcelsLQ.h"
#include "app/mapview/DoublePrecision.h"
#include "app/mapview/DxfSceneGraphics.h"
#include "app/mapview/MapHostCalls.h"
#include "app/mapview/MapToolsProgram.h"
#include "app/mapview/ModelDraw.h"
#include "app/mapview/NDCControl.h"
#include "app/mapview/NDCModel.h"
#include "app/mapview/NDCOperators.h"
#include "app/mapview/NDCView.h"
#include "app/shell/MainFrm.h"
#include "app/shell/SurveyUtility.h"
#include "app/shell/XGDialog.h"
#include "platform/graphics/db/HOpCameraZoomBox.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/LindquayView.h"
#include "platform/graphics/WindowSurface.h"
#include "tools/model/CgPoint.h"
#include "tools/model/SegmentKit.h"

namespace tw::mapview {

namespace {

CLindquayApp* App() { return GetLindquayApp(); }

// Atomic, so Current can be read from any thread while Install or the destructor changes it.
std::atomic<ProgramMap*> g_current{nullptr};

// Each character from 128 up becomes an underscore, so "Höhe" gives "H_he" and different names can
// end up equal.
std::string Narrow(const CString& s) {
  std::string out;
  for (const wchar_t* p = s.GetString(); p && *p; ++p) out += static_cast<char>(*p < 128 ? *p : '_');
  return out;
}

// The model's graphics calls, on the kit.
class KitSegments : public tw::model::SegmentKit {
 public:
  void OpenSegmentByKey(long key) override { HC_Open_Segment_By_Key(static_cast<HC_KEY>(key)); }
  // The temporary string lives until the whole call expression ends, so the pointer into it is
  // valid during the call.
  long KOpenSegment(const wchar_t* name) override { return HC_KOpen_Segment(name ? Narrow(name).c_str() : ""); }
  void SetUserIndex(long index, void* value) override { HC_Set_User_Index(static_cast<int>(index), value); }
  void CloseSegment() override { HC_Close_Segment(); }
  void SetVisibility(const char* options) override { HC_Set_Visibility(options); }
  void UnSetVisibility() override { HC_UnSet_Visibility(); }
  void SetUserOptions(const char* options) override { HC_Set_User_Options(options); }
  void RestartInk() override {
    NDCModel::RestartInk();
    HC_Restart_Ink();
  }
};

}  // namespace

// The DXF graphics receive the model's address, so model_ must be declared before dxfGraphics_ in
// the class: members are built in the order of declaration and destroyed in reverse.
ProgramMap::ProgramMap()
    : model_(std::make_unique<NDCModel>()), dxfGraphics_(std::make_unique<DxfSceneGraphics>(model_.get())) {}

ProgramMap::~ProgramMap() {
  // This and the next registrations are withdrawn only where they still name this object, so a map
  // installed later keeps its own.
  if (&tw::shell::GetMapService() == this) tw::shell::SetMapService(nullptr);
  // The exchange takes the expected value by reference and overwrites it on failure, which this
  // cannot stand for.
  ProgramMap* self = this;
  g_current.compare_exchange_strong(self, nullptr);
  if (tw::jobdata::GetSeams().map == this) tw::jobdata::SetMapSeam(nullptr);
  if (&GetMapNeighbours() == this) SetMapNeighbours(nullptr);
  if (&tw::jobdata::GetDxfGraphics() == dxfGraphics_.get()) tw::jobdata::SetDxfGraphics(nullptr);
  RemoveModelDrawing(model_.get());
  tw::model::SetSegmentKit(nullptr);
}

void ProgramMap::Install() {
  tw::shell::SetMapService(this);
  g_current = this;
  tw::jobdata::SetMapSeam(this);
  SetMapNeighbours(this);
  // The DXF layers' graphics are the map's scene segments.
  tw::jobdata::SetDxfGraphics(dxfGraphics_.get());
  // The job model's collections draw into the map model.
  InstallModelDrawing(model_.get());
  // The kit holds no state, and as a static it outlives any map that registers it.
  static KitSegments kit;
  tw::model::SetSegmentKit(&kit);
}

// Null before the first Install and after the installed map is destroyed.
ProgramMap* ProgramMap::Current() { return g_current.load(); }

// ---------------------------------------------------------------------------------------------
// The map window

void ProgramMap::CreateView(CWnd* mapWindow) {
  window_ = mapWindow;
  // The handle is kept apart from window_ as an atomic so that RequestUserInterfaceRun can read it
  // from another thread.
  hwnd_ = mapWindow ? mapWindow->GetSafeHwnd() : nullptr;
  view_ = std::make_unique<NDCView>(model_.get(), "?project", "msw", nullptr, nullptr);
  view_->Init();
  ResetPlanView();
  // The view starts with the aperture pick, so a tap selects until a camera operator replaces it.
  InstallPickOperator(1);
}

// Answers FALSE when the surface cannot be bound or no frame can be copied even after rendering;
// nothing has been drawn on the window's device context by then.
BOOL ProgramMap::Paint(CWnd* mapWindow, CDC* dc, const CRect& client) {
  struct Painting {
    bool& flag;
    explicit Painting(bool& f) : flag(f) { flag = true; }
    // The destructor clears the flag on every way out, including the early returns. Left set, it
    // would make RequestRepaint drop each later request on the user interface thread.
    ~Painting() { flag = false; }
  } painting(painting_);
  if (!view_) CreateView(mapWindow);
  // A job's map is fitted the first time it has something to show.
  FitIfPending();
  const int w = client.Width(), h = client.Height();
  if (!gk::qt::BindWindowSurface(view_->GetViewKey(), w, h)) return FALSE;
  pixels_.resize(static_cast<std::size_t>(w) * h);
  // A frame that is already there is copied as it is, so an ordinary repaint does not render the
  // scene. Only when the copy fails is the map updated and the copy tried once more.
  if (!gk::qt::CopyFrame(view_->GetViewKey(), w, h, pixels_.data())) {
    view_->UpdateMap(0);  // first paint, or the window changed size
    if (!gk::qt::CopyFrame(view_->GetViewKey(), w, h, pixels_.data())) return FALSE;
  }
  CBitmap bitmap;
  bitmap.CreateBitmap(w, h, 1, 32, pixels_.data());
  CDC memory;
  memory.CreateCompatibleDC(dc);
  CBitmap* old = memory.SelectObject(&bitmap);
  dc->BitBlt(client.left, client.top, w, h, &memory, 0, 0, SRCCOPY);
  // The bitmap must not be selected in a device context when it is destroyed, so the former one is
  // put back first.
  memory.SelectObject(old);
  // The message functions draw on this context. It belongs to the caller and is valid only during
  // the paint, so the pointer is dropped right after use.
  paintDc_ = dc;
  view_->DrawMapMessage();
  paintDc_ = nullptr;
  return TRUE;
}

void ProgramMap::Reactivated() { ResetNavigation(); }

void ProgramMap::UpdateMap(int flags) {
  if (view_) view_->UpdateMap(flags);
}

void ProgramMap::RequestUpdate(int flags) {
  if (view_) view_->RequestUpdate(flags);
}

void ProgramMap::FitIfPending() {
  // An empty scene leaves the fit pending, so a later paint tries again. Once done, it is not
  // repeated until ResetNavigation clears fitted_.
  if (fitted_ || !view_ || !view_->SceneHasContents()) return;
  // Set before the reset, so a call that comes back here while the map updates returns at once.
  fitted_ = true;
  ResetPlanView();
}

void ProgramMap::ResetNavigation() {
  fitted_ = false;  // a job was opened: fit its map when it is next shown
  if (view_) view_->ResetNavigation();
}

bool ProgramMap::Is3DView() { return view_ && view_->Is3DView() == 1; }

void ProgramMap::Set3DView(int on) {
  // Only 1 turns the 3D view on; any other value turns it off.
  if (view_) view_->Set3DView(on == 1 ? 1 : 0);
}

void ProgramMap::ResetPlanView() {
  if (!view_) return;
  view_->SetProjMode(2);
  if (view_->Is3DView() == 1) {
    // Out of the 3D view: an orthographic view along the y axis, framing the whole model
    // (setting the projection fits the camera to it).
    view_->SetProjectionMode(4);
    UpdateMap(1);
    return;
  }
  view_->SetProjectionMode(2);
  // Setting the projection fits the camera anew, so the map's rotation has to be applied after it.
  view_->ReapplyMapRotation();
  view_->DrawPositionArrow(1, 0, 0, 0, 0, 0);
  if (view_->GetModelDisplayMode() != 1) view_->SetModelDisplayMode(1, 0);
  view_->SetMapMessage(L"", 1);
  UpdateMap(1);
}

// An unknown mode is refused before anything changes, so the operator in use and the camera mode
// stay as they were.
bool ProgramMap::InstallCameraOperator(int mode) {
  if (!view_) return false;
  HBaseOperator* op = nullptr;
  switch (mode) {
    case 6: op = new NDCOpCameraPan(view_.get()); break;
    case 1: op = new NDCOpCameraZoom(view_.get()); break;
    case 2:
      // Projection mode 2, which ResetPlanView sets for the plan view, gets the map's own zoom
      // box; other projections get the general one.
      if (view_->GetProjectionMode() == 2) op = new NDCOpCameraZoomBox(view_.get());
      else op = new HOpCameraZoomBox(view_.get());
      break;
    case 12: op = new NDCOpCameraOrbit(view_.get()); break;
    default: return false;
  }
  view_->ReplaceOperator(op);
  view_->SetCameraMode(mode);
  // Orbiting switches to projection mode 1, in which BuildPointLabels does not apply its level of
  // detail. ResetPlanView goes back to 2.
  if (mode == 12) view_->SetProjMode(1);
  return true;
}

bool ProgramMap::InstallPickOperator(int mode) {
  if (!view_) return false;
  // Modes 0 to 5 pick at a spot and 6 to 8 pick by area. For 9 the answer is false and the present
  // operator stays.
  if (mode >= 0 && mode <= 5) {
    view_->ReplaceOperator(new NDCOpSelectAperture(view_.get(), mode));
  } else if (mode >= 6 && mode <= 8) {
    view_->ReplaceOperator(new NDCOpSelectArea(view_.get(), mode));
  } else {
    return false;
  }
  // Camera mode 0 means that no camera operator is at work.
  view_->SetCameraMode(0);
  return true;
}

void ProgramMap::ClearCameraMode() {
  if (view_) view_->SetCameraMode(0);
}

void ProgramMap::SetMapMessage(const wchar_t* text, int mode) {
  if (view_) view_->SetMapMessage(text, mode);
}

void ProgramMap::DrawScaleBar() {
  if (view_) view_->DrawScaleBar();
}

bool ProgramMap::GetCamera(float values[8]) {
  if (!view_) return false;
  // The eight values are two groups of three followed by two single ones, at indexes 0, 3, 6 and
  // 7. SetCamera reads the same layout, so an array filled here can be given back to it.
  view_->GetCameraF(values, values + 3, values + 6, values + 7);
  return true;
}

void ProgramMap::SetCamera(const float values[8]) {
  if (view_) view_->SetCamera(values, values + 3, values[6], values[7]);
}

long ProgramMap::AttachHostedControl(CWnd* control) {
  if (!view_ || !control || !control->GetSafeHwnd()) return 0;
  auto hosted = std::make_unique<CNDCControl>();
  // A failed attachment returns 0, and the wrapper is freed on leaving.
  if (!hosted->SubclassWindow(control->GetSafeHwnd())) return 0;
  // The key is read before the move, which leaves hosted empty. The wrapper has to live as long as
  // the window is subclassed, so controls_ keeps it.
  const long key = static_cast<long>(hosted->GetKey());
  controls_.push_back(std::move(hosted));
  return key;
}

void ProgramMap::RunPosted() {
  // Cleared before the work, so a request made while it runs posts a new message. Cleared
  // afterwards, such a request would be lost.
  runPosted_ = false;
  if (view_) view_->RunPosted();
}

namespace {

// The map window: the one the map paints into, else the main frame's.
CLindquayView* MapWindow(CWnd* painted) {
  // The cast gives null for a window of another class as well as for none, and both lead to the
  // main frame's map view.
  if (auto* v = dynamic_cast<CLindquayView*>(painted)) return v;
  CLindquayApp* app = App();
  CMainFrame* frame = app ? app->GetMainFrame() : nullptr;
  return frame ? frame->GetMapView() : nullptr;
}

}  // namespace

void ProgramMap::SaveRestoreCamera(int save) {
  if (CLindquayView* v = MapWindow(window_)) v->SaveRestoreCamera(save);
}

void ProgramMap::SetLastClickPoint(int x, int y) {
  CLindquayView* v = MapWindow(window_);
  if (!v) return;
  POINT p{x, y};
  // The view is given screen coordinates. Without a window there is nothing to convert by, and the
  // point is passed as it came.
  if (v->GetSafeHwnd()) v->ClientToScreen(&p);
  v->SetLastClickPoint(&p);
}

void ProgramMap::SetLastPick(Object* item) {
  if (CLindquayView* v = MapWindow(window_)) v->SetLastPick(item);
}

// Like the pick calls below, this depends on the main frame. Without an application or a frame the
// mode is 0 and the other calls do nothing.
int ProgramMap::GetPickMode() {
  CMainFrame* frame = App() ? App()->GetMainFrame() : nullptr;
  return frame ? frame->GetPickMode() : 0;
}
void ProgramMap::SendPickToRequester(Object* item, long key) {
  if (CMainFrame* frame = App() ? App()->GetMainFrame() : nullptr) frame->SendPickToRequester(item, key);
}
void ProgramMap::OnItemPicked(Object* item) {
  if (CMainFrame* frame = App() ? App()->GetMainFrame() : nullptr) frame->OnItemPicked(item);
}
void ProgramMap::SendPickedId(segment_pnt* node) {
  if (CMainFrame* frame = App() ? App()->GetMainFrame() : nullptr) frame->SendPickedId(node);
}
void ProgramMap::CancelPickRequest() {
  if (CMainFrame* frame = App() ? App()->GetMainFrame() : nullptr) frame->CancelPickRequest();
}

void ProgramMap::SetPickedAlignment(Object* alignment) {
  if (CMainFrame* frame = App() ? App()->GetMainFrame() : nullptr) frame->SetPickedAlignment(alignment);
}
void ProgramMap::PostFrameCommand(int command) {
  CMainFrame* frame = App() ? App()->GetMainFrame() : nullptr;
  // The command is posted, not sent, so it runs after the current input handling has returned.
  if (frame && frame->GetSafeHwnd()) frame->PostMessage(WM_COMMAND, static_cast<WPARAM>(command), 0);
}

// An object that is not a parcel reaches the tool as null.
void ProgramMap::ActivateParcelTool(int on, Object* parcel) {
  if (CMainFrame* frame = App() ? App()->GetMainFrame() : nullptr)
    frame->ActivateParcelTool(on, dynamic_cast<ParcelLQ*>(parcel));
}

// Node questions are answered by figures_. Without it this one falls back to the base class, while
// the others answer null, false or 0.
segment_pnt* ProgramMap::FindNodeByHandle(long key) {
  return figures_ ? figures_->FindNodeByHandle(key) : MapNeighbours::FindNodeByHandle(key);
}
void ProgramMap::SetCurrentNode(segment_pnt* node) {
  if (figures_) figures_->SetCurrentNode(node);
}
segment_pnt* ProgramMap::NodeNext(segment_pnt* node) { return figures_ ? figures_->NodeNext(node) : nullptr; }
segment_pnt* ProgramMap::NodePrevious(segment_pnt* node) { return figures_ ? figures_->NodePrevious(node) : nullptr; }
bool ProgramMap::NodePoint(segment_pnt* node, PNT* out) { return figures_ && figures_->NodePoint(node, out); }
int ProgramMap::NodeKind(segment_pnt* node) { return figures_ ? figures_->NodeKind(node) : 0; }
int ProgramMap::FigureClosed(segment_pnt* node) { return figures_ ? figures_->FigureClosed(node) : 0; }
segment_pnt* ProgramMap::FigureFirstNode(segment_pnt* node) {
  return figures_ ? figures_->FigureFirstNode(node) : nullptr;
}
segment_pnt* ProgramMap::FigureLastNode(segment_pnt* node) {
  return figures_ ? figures_->FigureLastNode(node) : nullptr;
}

void ProgramMap::Pointer(int type, UINT flags, CPoint p) {
  if (!view_) return;
  HEventInfo e(view_.get(), static_cast<HEventType>(type), p.x, p.y, NDCView::MapMouseFlags(flags));
  switch (e.GetType()) {
    case HEventType::LButtonDown: view_->OnLButtonDown(e); break;
    case HEventType::LButtonUp: view_->OnLButtonUp(e); break;
    // Any event type other than button down or up is handled as a move.
    default: view_->OnLButtonDownAndMove(e); break;
  }
}

void ProgramMap::LButtonDown(UINT flags, CPoint p) { Pointer(static_cast<int>(HEventType::LButtonDown), flags, p); }
void ProgramMap::LButtonUp(UINT flags, CPoint p) { Pointer(static_cast<int>(HEventType::LButtonUp), flags, p); }
void ProgramMap::MouseMove(UINT flags, CPoint p) { Pointer(static_cast<int>(HEventType::MouseMove), flags, p); }

void ProgramMap::ArrowKey(int key, int navigationMode) { StepCamera(view_.get(), key, navigationMode); }

void ProgramMap::Wheel(int delta) {
  // Only the sign counts, so a delta of 120 and one of 360 both give a single step. Zero counts as
  // forward.
  if (view_) view_->ZoomStep(delta < 0 ? -1 : 1);
}

void ProgramMap::MiddleButton(int param) {
  if (view_) view_->PanSteps(0, param < 0 ? -1 : 1);
}

// ---------------------------------------------------------------------------------------------
// The map view's host calls

int ProgramMap::ScreenWidth() {
  // This size stands in until there is a window to measure.
  CRect r(0, 0, 480, 640);
  if (window_ && window_->GetSafeHwnd()) window_->GetClientRect(&r);
  return r.Width();
}
int ProgramMap::ScreenHeight() {
  CRect r(0, 0, 480, 640);
  if (window_ && window_->GetSafeHwnd()) window_->GetClientRect(&r);
  return r.Height();
}

Object* ProgramMap::MarkerToPoint(Object* layer, long markerKey) {
  auto* dxf = dynamic_cast<tw::jobdata::DXFObjectLQ*>(layer);
  if (!dxf) return nullptr;
  // The new point is owned here at once, so it is freed if a later step fails before the list
  // takes it.
  std::unique_ptr<CgPointLQ> point(dxf->MarkerToPoint(markerKey));
  if (!point) return nullptr;
  // A point of a DXF layer: no job point, no owner (its point record says so).
  point->setType(eDXFObject);
  // The tools hold the picked point while it is worked on; the latest ones are kept.
  constexpr std::size_t kKept = 16;
  // The oldest point is freed before the new one goes in, so the list never exceeds 16. A returned
  // pointer is therefore good only until 16 further points have been made: the 17th frees the
  // first.
  if (dxfPoints_.size() >= kKept) dxfPoints_.erase(dxfPoints_.begin());
  dxfPoints_.push_back(std::move(point));
  return dxfPoints_.back().get();
}

int ProgramMap::DxfSelectionKind(Object* dxf, long key) {
  // The item decides (a tapped marker comes as its point, a line as its layer).
  (void)dxf;
  // The questions below take no key and ask about the shared selection, so the item must be
  // selected first. The answer is 1 for a marker, 2 for a polyline or an arc and 0 for anything
  // else.
  dxfGraphics_->Select(key);
  if (tw::jobdata::DXFObjectLQ::IsMarkerSelected()) return 1;
  if (tw::jobdata::DXFObjectLQ::IsPolylineSelected() || tw::jobdata::DXFObjectLQ::IsArcSelected()) return 2;
  return 0;
}

segment_pnt* ProgramMap::DxfSelectionToFigure(Object* dxf, long key) {
  auto* layer = dynamic_cast<tw::jobdata::DXFObjectLQ*>(dxf);
  if (!layer) return nullptr;
  // SelectionToFigure works from the current selection, so this call decides which item becomes
  // the figure. The caller gets the figure's first node, or null if there is none.
  dxfGraphics_->Select(key);
  figure_rec* figure = layer->SelectionToFigure();
  return figure ? figure->first : nullptr;
}

int ProgramMap::MessageLineHeight(const std::wstring& text) {
  // Text can be measured only on the paint's device context; outside a paint the font's nominal
  // height of 16 is used.
  if (!paintDc_) return 16;
  // The font is made at the first measurement and kept. DrawMessageLine selects it without making
  // it, so a line has to be measured before it is drawn.
  if (!messageFont_) {
    messageFont_ = std::make_unique<CFont>();
    messageFont_->CreateFont(16, 0, 0, 0, 700, 0, 0, 0, 0, 0, 0, 0, 0, L"Tahoma");
  }
  CFont* old = paintDc_->SelectObject(messageFont_.get());
  const SIZE s = GetTextSize(paintDc_, CString(text.c_str()));
  paintDc_->SelectObject(old);
  return s.cy;
}

void ProgramMap::DrawMessageLine(int x, int y, const std::wstring& text, unsigned long colour) {
  if (!paintDc_) {
    // Outside a paint the window is asked to paint; the message is written over the new frame.
    RequestRepaint();
    return;
  }
  CFont* old = paintDc_->SelectObject(messageFont_.get());
  // The map stays visible between the letters.
  paintDc_->SetBkMode(TRANSPARENT);
  paintDc_->SetTextColor(static_cast<COLORREF>(colour));
  paintDc_->TextOut(x, y, CString(text.c_str()));
  paintDc_->SelectObject(old);
}

void ProgramMap::RequestRepaint() {
  // A window is invalidated only from the user interface thread. Other threads post a message to
  // it instead.
  if (!tw::IsUiThread()) return RequestUserInterfaceRun();
  // A frame rendered by the paint itself is presented by that paint.
  if (painting_) return;
  // The background is not erased, because the paint covers the whole client area with its frame
  // and erasing would only flicker.
  if (window_ && window_->GetSafeHwnd()) window_->Invalidate(FALSE);
}

void ProgramMap::RequestUserInterfaceRun() {
  HWND h = hwnd_.load();
  // The exchange returns the former value, so any number of requests before the next run post one
  // message. The handle is tested first: without a window the flag stays clear and a later request
  // can still post.
  if (!h || runPosted_.exchange(true)) return;
  ::PostMessage(h, tw::shell::MapService::kRunPostedMessage, 0, 0);
}

// ---------------------------------------------------------------------------------------------
// Job data

long ProgramMap::CreateSegment(CgPointsLQ* collection, const CString& name) {
  // Two segments are opened, the model's and the collection's own inside it, and the two closes at
  // the end must match them.
  HC_Open_Segment_By_Key(model_->GetModelKey());
  const HC_KEY key = HC_KOpen_Segment(Narrow(name).c_str());
  // The pointer is stored as an Object, so whoever reads it back must cast it to Object before
  // going down to the collection.
  HC_Set_User_Index(0, static_cast<const void*>(static_cast<Object*>(collection)));
  HC_Style_Segment("?style library/fcode/nocode");
  // Markers without a feature style of their own show in the map's foreground colour.
  HC_Set_Color_By_Index("markers", host::ForegroundColorIndex());
  HC_Close_Segment();
  HC_Close_Segment();
  return key;
}

void ProgramMap::DeleteSegment(long key) {
  // A key of 0 stands for no segment.
  if (key != 0) dp_delete_by_key(static_cast<HC_KEY>(key));
}

long ProgramMap::InsertMarker(CgPointsLQ* collection, const CString& styleName, double easting, double northing,
                              double elevation) {
  // A collection without a segment has nowhere to put a marker; the answer 0 is the key that
  // DeleteMarker ignores.
  if (!collection || collection->getNDCkey() == 0) return 0;
  HC_Open_Segment_By_Key(static_cast<HC_KEY>(collection->getNDCkey()));
  const std::string style = Narrow(styleName);
  // A marker with a style goes into a segment below the collection's, for example "fcode/TREE" for
  // TREE. With an empty name or a single space it lies directly in the collection's segment and
  // takes the style set by CreateSegment.
  if (!style.empty() && style != " ") HC_Open_Segment(("fcode/" + style).c_str());
  const HC_KEY key = model_->InsertMarker(easting, northing, elevation, 1);
  // The condition must stay the same as at the opening, or the segments would no longer be closed
  // in pairs.
  if (!style.empty() && style != " ") HC_Close_Segment();
  HC_Close_Segment();
  return key;
}

void ProgramMap::DeleteMarker(long key) {
  if (key != 0) dp_delete_by_key(static_cast<HC_KEY>(key));
}

}  // namespace tw::mapview
