/*
 * Builds a view as a small segment tree under a driver and turns mouse events into selections in
 * it. A view's constructor opens the driver segment and makes two children: a scene, which
 * includes the model's segment, and windowspace, which has its own fixed camera for overlays.
 * Mouse handlers work in local window coordinates computed by the event; they either pick items
 * into the view's selection set or draw a rectangle in windowspace. Selection sets mirror their
 * keys into the database's highlighted set. Most calls work on the currently open segment, so each
 * open here needs its matching close.
 */
#include "platform/graphics/db/HBaseView.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/graphics/db/Database.h"

// ---------------------------------------------------------------------------------------------

HDB::HDB() { gk::Database::Reset(); }

HDB::~HDB() { gk::Database::Reset(); }

void HDB::Init() { HC_Define_System_Options("no warnings, no message limit"); }

// ---------------------------------------------------------------------------------------------

HBaseModel::HBaseModel() {
  // The counter is atomic and shared by the whole process, so models made on different threads
  // still get distinct paths: model0, model1 and so on.
  static std::atomic<int> counter{0};
  char path[64];
  std::snprintf(path, sizeof path, "/include library/model%d", counter++);
  model_ = HC_KCreate_Segment(path);
}

HBaseModel::~HBaseModel() {
  gk::Locked l;
  // The segment may have gone before this object does, so its key is looked up first. The lock
  // spans the lookup and the delete, so that no other holder of the lock can come between them.
  if (l.db().SegmentByKey(model_)) HC_Delete_By_Key(model_);
}

// Empties the segment but does not delete it, so model_ stays valid and views that include it need
// no new include.
void HBaseModel::Flush() {
  HC_Open_Segment_By_Key(model_);
  HC_Flush_Contents(".", "geometry, segments, includes, styles");
  HC_Close_Segment();
}

// ---------------------------------------------------------------------------------------------

HEventInfo::HEventInfo(HBaseView* view, HEventType type, int pixelX, int pixelY, unsigned flags)
    : view_(view), type_(type), flags_(flags) {
  pixel_ = {static_cast<float>(pixelX), static_cast<float>(pixelY), 0.0f};
  // Without a view there is nothing to convert with: only the pixel is set.
  if (!view) return;
  HC_Compute_Coordinates_By_Key(view->GetSceneKey(), "local pixels", &pixel_, "local window", &window_);
  // The depth is zeroed before the second conversion, so the world point is taken at window depth
  // 0.
  window_.z = 0.0f;
  HC_Compute_Coordinates_By_Key(view->GetSceneKey(), "local window", &window_, "world", &world_);
}

// Both points start at the press, so a click without a move describes an extent of zero.
int HBaseOperator::OnLButtonDown(HEventInfo& event) {
  m_bOpStarted = true;
  m_ptFirst = m_ptNew = event.GetMouseWindowPos();
  return HOP_OK;
}
int HBaseOperator::OnLButtonUp(HEventInfo&) {
  m_bOpStarted = false;
  return HOP_READY;
}
int HBaseOperator::OnLButtonDblClk(HEventInfo&) { return HOP_OK; }
int HBaseOperator::OnLButtonDownAndMove(HEventInfo& event) {
  if (m_bOpStarted) m_ptNew = event.GetMouseWindowPos();
  return HOP_OK;
}
// The copy shares the view but not a drag in progress; the caller owns the returned object.
HBaseOperator* HBaseOperator::Clone() { return new HBaseOperator(m_pView); }
const char* HBaseOperator::GetName() { return "Base Operator"; }

// ---------------------------------------------------------------------------------------------

int HOpSelectAperture::OnLButtonDown(HEventInfo& event) { return OnLButtonDown_Hoops7(event); }

int HOpSelectAperture::OnLButtonDown_Hoops7(HEventInfo& event) {
  HBaseView* view = m_pView;
  if (!view || !view->GetSelection()) return HOP_OK;
  const HPoint w = event.GetMouseWindowPos();
  char display[512], start[512];
  HC_Show_Segment(view->GetViewKey(), display);
  // The search starts at the scene, a sibling of windowspace, so overlay geometry is not meant to
  // be picked.
  HC_Show_Segment(view->GetSceneKey(), start);
  HSelectionSet* set = view->GetSelection();
  if (HC_Compute_Selection(display, start, "v", w.x, w.y) > 0) {
    // A positive result means a first hit is already current, hence the test at the end: each pass
    // reads one hit, then steps to the next. Hits are added to the set; earlier selections stay.
    do {
      HC_KEY key = 0;
      HC_Show_Selection_Element(&key, nullptr, nullptr, nullptr);
      if (!set->IsSelected(key)) set->Select(key);
    } while (HC_Find_Related_Selection());
  }
  return HOP_OK;
}

HBaseOperator* HOpSelectAperture::Clone() { return new HOpSelectAperture(m_pView); }
const char* HOpSelectAperture::GetName() { return "Select Aperture"; }

int HOpConstructRectangle::OnLButtonDown(HEventInfo& event) {
  m_bOpStarted = true;
  m_bRectangleExists = false;
  m_ptFirst = m_ptNew = event.GetMouseWindowPos();
  return HOP_OK;
}

int HOpConstructRectangle::OnLButtonDownAndMove(HEventInfo& event) {
  if (!m_bOpStarted || !m_pView) return HOP_OK;
  m_ptNew = event.GetMouseWindowPos();
  char path[512];
  HC_Show_Segment(m_pView->GetWindowspaceKey(), path);
  // The previous rectangle is removed before the new one goes in, so a drag shows one rectangle
  // and not a trail of them.
  HC_Flush_Contents(path, "geometry");
  // Event coordinates go in unchanged because the windowspace camera spans -1 to 1 both ways, as
  // the local window does.
  HUtility::InsertRectangle(path, m_ptFirst.x, m_ptFirst.y, m_ptNew.x, m_ptNew.y);
  m_bRectangleExists = true;
  return HOP_OK;
}

int HOpConstructRectangle::OnLButtonUp(HEventInfo& event) {
  if (m_bOpStarted) m_ptNew = event.GetMouseWindowPos();
  m_bOpStarted = false;
  if (m_pView) {
    char path[512];
    HC_Show_Segment(m_pView->GetWindowspaceKey(), path);
    HC_Flush_Contents(path, "geometry");
  }
  return HOP_READY;
}

HBaseOperator* HOpConstructRectangle::Clone() { return new HOpConstructRectangle(m_pView); }
const char* HOpConstructRectangle::GetName() { return "Construct Rectangle"; }

// ---------------------------------------------------------------------------------------------

HSelectionSet::~HSelectionSet() {
  gk::Locked l;
  for (HC_KEY k : keys_) l.db().highlighted.erase(k);
}

void HSelectionSet::Init() { DeSelectAll(); }

// An unknown key is reported and a key already held is ignored, both before anything changes;
// baseRevision moves only on a real addition.
void HSelectionSet::Select(HC_KEY key) {
  gk::Locked l;
  if (!l.db().Ref(key)) return l.db().Error("HSelectionSet::Select", "no item has this key");
  if (std::find(keys_.begin(), keys_.end(), key) != keys_.end()) return;
  keys_.push_back(key);
  l.db().highlighted.insert(key);
  ++l.db().baseRevision;
}

void HSelectionSet::DeSelect(HC_KEY key) {
  gk::Locked l;
  // Later keys move down: with 5, 7, 9 held, removing 7 makes GetAt(1) return 9. A loop that
  // deselects by index should run from the end.
  keys_.erase(std::remove(keys_.begin(), keys_.end(), key), keys_.end());
  l.db().highlighted.erase(key);
  ++l.db().baseRevision;
}

void HSelectionSet::DeSelectAll() {
  gk::Locked l;
  for (HC_KEY k : keys_) l.db().highlighted.erase(k);
  keys_.clear();
  ++l.db().baseRevision;
}

bool HSelectionSet::IsSelected(HC_KEY key) const { return std::find(keys_.begin(), keys_.end(), key) != keys_.end(); }

// An index out of range gives 0, which callers can take as no key.
HC_KEY HSelectionSet::GetAt(int index) const {
  if (index < 0 || index >= GetSize()) return 0;
  return keys_[index];
}

void HSelectionSet::SetSelectionFaceColor(float r, float g, float b) {
  gk::Locked l;
  l.db().highlightColor = {r, g, b};
  ++l.db().baseRevision;
}

void HSelectionSet::SetSelectionMarkerSize(float scale) {
  // Written as a negated test so that NaN is turned away along with zero and negative sizes.
  if (!(scale > 0.0f)) return;
  gk::Locked l;
  l.db().highlightMarkerScale = scale;
  ++l.db().baseRevision;
}

// ---------------------------------------------------------------------------------------------

HBaseView::HBaseView(HBaseModel* model, const char* alias, const char* driverType, const char* instanceName,
                     void* window, void* /*colorMap*/)
    : model_(model) {
  static std::atomic<int> counter{0};
  const std::string type = driverType && *driverType ? driverType : "msw";
  std::string name = instanceName && *instanceName ? instanceName : "";
  // Only unnamed views use up a number.
  if (name.empty()) name = "window" + std::to_string(counter++);
  const std::string path = "/driver/" + type + "/" + name;
  driver_ = HC_KOpen_Segment(path.c_str());
  if (window) {
    char opt[96];
    std::snprintf(opt, sizeof opt, "use window id = 0x%llx",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(window)));
    HC_Set_Driver_Options(opt);
  }
  // The relative names below resolve against the open segment, so the order of opens and closes
  // decides the tree: scene and windowspace both lie directly under the driver.
  scene_ = HC_KOpen_Segment("scene");
  light_ = HC_KInsert_Distant_Light(0, 0, -1);
  construction_ = HC_KCreate_Segment("construction");
  // The model is included, not copied, so several views can show one model.
  if (model_) HC_Include_Segment_By_Key(model_->GetModelKey());
  HC_Close_Segment();
  windowspace_ = HC_KOpen_Segment("windowspace");
  // With a camera of its own, windowspace forms a layer drawn after the one it sits in, and
  // FitWorld, which changes the scene's camera, leaves it alone.
  HC_Set_Camera_By_Volume("stretched", -1, 1, -1, 1);
  HC_Close_Segment();
  HC_Close_Segment();
  if (alias && *alias == '?') {
    gk::Locked l;
    l.db().DefineAlias(alias, path + "/scene");
  }
}

HBaseView::~HBaseView() {
  gk::Locked l;
  if (l.db().SegmentByKey(driver_)) HC_Delete_By_Key(driver_);
}

void HBaseView::Init() {}

void HBaseView::FitWorld() {
  HPoint lo, hi;
  if (!HC_Compute_Circumcuboid_By_Key(scene_, &lo, &hi)) return;
  HC_Open_Segment_By_Key(scene_);
  // Each side gets a margin of 5%: a box from 0 to 200 in x gives a camera from -10 to 210. The
  // floor of 1e-6 gives a box without width or height a margin too.
  const double w = std::max(1e-6, static_cast<double>(hi.x - lo.x));
  const double h = std::max(1e-6, static_cast<double>(hi.y - lo.y));
  HC_Set_Camera_By_Volume("orthographic", lo.x - w * 0.05, hi.x + w * 0.05, lo.y - h * 0.05, hi.y + h * 0.05);
  HC_Close_Segment();
}

int HBaseView::GetHandedness() const {
  gk::Locked l;
  gk::Segment* s = l.db().SegmentByKey(scene_);
  return s && l.db().NetByOwners(s).rightHanded ? 1 : 0;
}

void HBaseView::SetViewMode(int mode, bool /*redraw*/) { viewMode_ = mode; }

// Returns 1 for perspective and 2 for every other projection, so passing the result back to
// SetProjMode turns a stretched camera orthographic.
int HBaseView::GetProjMode() const {
  HC_Open_Segment_By_Key(scene_);
  char proj[32] = "";
  HC_Show_Net_Camera_Projection(proj);
  HC_Close_Segment();
  return std::strcmp(proj, "perspective") == 0 ? 1 : 2;
}

void HBaseView::SetProjMode(int mode) {
  HC_Open_Segment_By_Key(scene_);
  HC_Set_Camera_Projection(mode == 1 ? "perspective" : "orthographic");
  HC_Close_Segment();
}

void HBaseView::CameraPositionChanged(bool, bool) { ++cameraChanges_; }

void HBaseView::Update() {
  HC_Control_Update_By_Key(driver_, "redraw everything");
  HC_Update_Display();
}

void HBaseView::EmitDeSelectAllMessage() {
  if (selection_) selection_->DeSelectAll();
}

// ---------------------------------------------------------------------------------------------

HImManager* HImManager::GetCurrentHImManager() {
  // Made on the first call and kept until the program ends; callers must not delete it.
  static HImManager manager;
  return &manager;
}

void HImManager::RegisterOneCallback(const char* name, HIC_Marker_Callback callback) {
  HC_Define_Callback_Name(name, callback);
}

void HImManager::RegisterOneCallback(const char* name, HIC_Polyline_Callback callback) {
  HC_Define_Callback_Name(name, callback);
}

// Sorts each axis on its own, so the results are box corners, not necessarily the points given:
// (5, 1) and (2, 4) become (2, 1) and (5, 4).
void HUtility::Order(HPoint* a, HPoint* b) {
  if (!a || !b) return;
  if (a->x > b->x) std::swap(a->x, b->x);
  if (a->y > b->y) std::swap(a->y, b->y);
  if (a->z > b->z) std::swap(a->z, b->z);
}

void HUtility::InsertBox(const HPoint* min, const HPoint* max) {
  if (!min || !max) return;
  const double x[2] = {min->x, max->x}, y[2] = {min->y, max->y}, z[2] = {min->z, max->z};
  // Each of the four passes draws one edge along x, one along y and one along z, giving the box's
  // 12 edges. They go into whichever segment the caller has open.
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) {
      HC_Insert_Line(x[0], y[i], z[j], x[1], y[i], z[j]);
      HC_Insert_Line(x[i], y[0], z[j], x[i], y[1], z[j]);
      HC_Insert_Line(x[i], y[j], z[0], x[i], y[j], z[1]);
    }
}

void HUtility::InsertRectangle(const char* segment, float x0, float y0, float x1, float y1, float z, bool fill) {
  HC_Open_Segment(segment);
  // The fifth point repeats the first to close the polyline; the polygon takes only the first
  // four.
  const HPoint pts[5] = {{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}, {x0, y0, z}};
  if (fill) HC_Insert_Polygon(4, pts);
  else HC_Insert_Polyline(5, pts);
  HC_Close_Segment();
}

// The angle is in radians, counted from the x direction towards y: centre (1, 2), radius 3 and
// angle 0 give (4, 2).
void HUtilityGeometryCreation::GeneratePointOnCircle(HPoint* point, const HPoint& center, float radius, int /*axis*/,
                                                     float angle) {
  if (!point) return;
  point->x = center.x + radius * std::cos(angle);
  point->y = center.y + radius * std::sin(angle);
  point->z = center.z;
}
