/*
 * Sets up the graphics kit's view of the map and carries out its refreshes, message text, display
 * modes and picking. Init must come first: it creates the work area and the hud inside the scene,
 * whose keys the other methods open. Refreshes enter through UpdateMap, which renders at once on
 * the user-interface thread; for other threads it leaves the flags under liveLock_ until RunPosted
 * comes back with them. Picking leads from a kit key to its owning segment and on to the Object
 * pointer stored there. Kit errors collect in a locked, process-wide trace.
 */
#include "app/mapview/NDCView.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/mapview/ColorTable.h"
#include "app/mapview/DoublePrecision.h"
#include "app/mapview/MapHostCalls.h"
#include "app/mapview/NDCModel.h"
#include "platform/graphics/WindowSurface.h"
#include "tools/model/Object.h"

namespace tw::mapview {

namespace {
// Lock and list are function statics, created on first use, so the error handler can run at any
// stage of start-up. Whoever uses the reference from Trace() must hold this lock.
std::mutex& TraceLock() {
  static std::mutex m;
  return m;
}
std::vector<std::string>& Trace() {
  static std::vector<std::string> t;
  return t;
}
}  // namespace

std::vector<std::string> KitErrorTrace() {
  // The lock outlives the copy made for the return value, so the caller gets a list that later
  // errors do not touch.
  std::lock_guard<std::mutex> g(TraceLock());
  return Trace();
}

void ClearKitErrorTrace() {
  std::lock_guard<std::mutex> g(TraceLock());
  Trace().clear();
}

void KitErrorHandler(int category, int specific, int severity, int msgc, const char* const* msgv, int stackc,
                     const char* const* stackv) {
  std::string line = "graphics kit (" + std::to_string(category) + "/" + std::to_string(specific) + "/" +
                     std::to_string(severity) + ")";
  // Only the first stack entry is named, in front of the message parts: "graphics kit (1/2/3)
  // name: text". Null entries are skipped.
  if (stackc > 0 && stackv[0]) line += std::string(" ") + stackv[0] + ":";
  for (int i = 0; i < msgc; ++i)
    if (msgv[i]) line += std::string(" ") + msgv[i];
  // A missing segment and the like are part of normal use: the lines go to the trace kept
  // here, and to stderr only for a debug trace (TW_GRAPHICS_TRACE set).
  if (const char* debug = std::getenv("TW_GRAPHICS_TRACE"); debug && *debug) std::fprintf(stderr, "%s\n", line.c_str());
  std::lock_guard<std::mutex> g(TraceLock());
  // After 1000 lines further errors are dropped, so the trace keeps the earliest ones until
  // ClearKitErrorTrace empties it.
  if (Trace().size() < 1000) Trace().push_back(std::move(line));
}

void ComputeArrowHead(const HIC_DC_Point& from, const HIC_DC_Point& tip, HIC_DC_Point* left, HIC_DC_Point* right) {
  // Going through the angle avoids dividing by the length: if both points coincide, atan2(0, 0) is
  // 0 and the head simply points along +x.
  const double phi = std::atan2(tip.y - from.y, tip.x - from.x);
  const double ux = std::cos(phi), uy = std::sin(phi);
  const double nx = -uy, ny = ux;
  // The two back corners lie 12 units behind the tip and 4 to either side. For a line from (0, 0)
  // to (100, 0) they are (88, 4) and (88, -4).
  left->x = static_cast<float>(tip.x - 12 * ux + 4 * nx);
  left->y = static_cast<float>(tip.y - 12 * uy + 4 * ny);
  right->x = static_cast<float>(tip.x - 12 * ux - 4 * nx);
  right->y = static_cast<float>(tip.y - 12 * uy - 4 * ny);
  left->z = right->z = tip.z;
}

}  // namespace tw::mapview

namespace {

namespace host = tw::mapview::host;

bool Inside(const HIC_Rendition* nr, const HIC_DC_Point& p) {
  // Points exactly on the border count as outside, on all four sides.
  return p.x > 0 && p.y > 0 && p.x < HIC_Show_Device_Width(nr) && p.y < HIC_Show_Device_Height(nr);
}

void DrawHead(HIC_Rendition* nr, const HIC_DC_Point& from, const HIC_DC_Point& tip) {
  // A line that ends beyond the device gets no head, even if part of the line is visible.
  if (!Inside(nr, tip)) return;
  HIC_DC_Point tri[3];
  tri[0] = tip;
  tw::mapview::ComputeArrowHead(from, tip, &tri[1], &tri[2]);
  HIC_Draw_DC_Polygon(nr, 3, tri);
}

void ArrowLine(HIC_Rendition* nr, int count, const HIC_DC_Point* pts) {
  HIC_Draw_DC_Polyline(nr, count, pts);
  // The last segment alone gives the direction of the head.
  if (count >= 2) DrawHead(nr, pts[count - 2], pts[count - 1]);
}

void ArrowCcw(HIC_Rendition* nr, int count, const HIC_DC_Point* pts) {
  HIC_Draw_DC_Polyline(nr, count, pts);
  // On a curve the direction comes from the chord over the last two segments, which is steadier
  // than one very short segment; this is why three points are needed.
  if (count >= 3) DrawHead(nr, pts[count - 3], pts[count - 1]);
}

void ArrowCw(HIC_Rendition* nr, int count, const HIC_DC_Point* pts) {
  HIC_Draw_DC_Polyline(nr, count, pts);
  // The mirror case of ArrowCcw: the points keep their order, and the head sits on the first one,
  // directed along the chord from the third.
  if (count >= 3) DrawHead(nr, pts[2], pts[0]);
}

void SketchMarkerAt(HIC_Rendition* nr, const HIC_DC_Point* point, float depth) {
  HIC_Set_Marker_Size(nr, HIC_Show_Marker_Size(nr));
  // The point passed in is constant, so its depth is replaced in a copy. The two callbacks below
  // differ only in that depth.
  HIC_DC_Point p = *point;
  p.z = depth;
  HIC_Draw_DC_Marker(nr, &p);
}

void SketchMarker(HIC_Rendition* nr, const HIC_DC_Point* point) { SketchMarkerAt(nr, point, 1.0f); }
void SketchMarkerContrast(HIC_Rendition* nr, const HIC_DC_Point* point) { SketchMarkerAt(nr, point, 0.0f); }
void DrawDcMarker(HIC_Rendition* nr, const HIC_DC_Point* point) { HIC_Draw_DC_Marker(nr, point); }

std::string PathOf(HC_KEY key) {
  char path[1024] = "";
  HC_Show_Segment(key, path);
  return path;
}

}  // namespace

// uiThread_ takes the id of the constructing thread, so the view has to be created on the
// user-interface thread.
NDCView::NDCView(NDCModel* model, const char* alias, const char* driverType, const char* instanceName, void* window,
                 void* colorMap)
    : HBaseView(model, alias, driverType, instanceName, window, colorMap),
      ndcModel_(model),
      uiThread_(std::this_thread::get_id()) {}

NDCView::~NDCView() {
  // The operator in place is the view's own (ReplaceOperator): it goes with the view.
  ReplaceOperator(nullptr);
  // The text source set in Init captures this view, so it must be gone before the view is.
  gk::qt::SetPictureTextSource(GetViewKey(), {});
  // The base class would otherwise still point to the selection set when the members are
  // destroyed.
  if (GetSelection() == selectionSet_.get()) SetSelection(nullptr);
}

void NDCView::Init() {
  // Installed before the other set-up calls, so that their errors already reach the trace.
  HC_Define_Error_Handler(&tw::mapview::KitErrorHandler);
  HImManager::GetCurrentHImManager()->RegisterOneCallback("ndc_draw_dc_marker", &DrawDcMarker);
  HC_Define_Callback_Name("arrow_line", &ArrowLine);
  HC_Define_Callback_Name("arrow_ccw", &ArrowCcw);
  HC_Define_Callback_Name("arrow_cw", &ArrowCw);
  HC_Define_Callback_Name("sketch_marker", &SketchMarker);
  HC_Define_Callback_Name("sketch_marker_contrast", &SketchMarkerContrast);
  // No segment is open yet, so the call has to open the root itself.
  SetColorMap(1);
  HBaseView::Init();
  // From here on the kit may call DrawLabelsInto whenever it renders a picture of this view.
  gk::qt::SetPictureTextSource(GetViewKey(), [this](gk::qt::PictureTexts& out) { DrawLabelsInto(out); });
  selectionSet_ = std::make_unique<HSelectionSet>(this);
  SetSelection(selectionSet_.get());
  selectionSet_->Init();
  HC_Define_System_Options("font directory = windows");

  const int bg = host::BackgroundColorIndex(), fg = host::ForegroundColorIndex();
  HC_Open_Segment_By_Key(GetViewKey());
  HC_Set_Heuristics("related selection limit=5");
  HC_Set_Handedness("right");
  HC_Set_Driver_Options("selection proximity=0.15");
  char opt[128];
  std::snprintf(opt, sizeof opt, "physical size = (%f, %f)", host::ScreenWidth() / 41.0, host::ScreenHeight() / 41.0);
  HC_Set_Driver_Options(opt);
  HC_Set_Driver_Options("no double-buffering, debug=80, disable input");
  HC_Set_Rendering_Options("no lighting interpolation, hsra = software z buffer, technology = sfb");
  HC_Set_Heuristics("no backplane culls, no concave polygons, hidden surfaces=on");
  HC_Set_Visibility("lines=on, faces=on, text=on, edges=on, markers=on");
  HC_Set_Color_By_Index("windows", bg);
  HC_Set_Color_By_Index("lines,edges,markers,text", fg);
  HC_Set_Selectability("everything=off,geometry=on");
  HC_Set_Color("ambient=white");
  HC_Close_Segment();

  if (ndcModel_) ndcModel_->SetViewSceneKey(GetSceneKey());
  HC_Open_Segment_By_Key(GetSceneKey());
  HC_Set_Camera_Target(0, 0, 0);
  // The camera looks straight down at the origin, with x to the right and y up until
  // SetMapRotation turns the up vector.
  HC_Set_Camera_Position(0, 0, 1000);
  HC_Set_Camera_Projection("orthographic");
  HC_Set_Rendering_Options("no color interpolation, no color index interpolation");
  HC_Set_Visibility("lights=off, markers=on, faces=on, edges=on, lines=on, text=on, images=on");
  HC_Set_Selectability("everything = off");
  workarea_ = HC_KOpen_Segment("workarea");
  // Closed again before BuildOrientationSegments, which opens it by its key; the scene itself
  // stays open, so the hud below becomes its child too.
  HC_Close_Segment();
  BuildOrientationSegments();
  hud_ = HC_KOpen_Segment("hud");
  HC_Set_Handedness("left");
  // A camera of its own, stretched over the window, keeps the overlays in place when the map's
  // camera moves. Whatever is drawn in the hud uses coordinates from -1 to 1.
  HC_Set_Camera_By_Volume("stretched", -1, 1, -1, 1);
  HC_Set_Selectability("everything=off");
  HC_Set_Visibility("text=on,faces=on,lines=on,edges=on,markers=on,images=on");
  HC_Style_Segment("?style library/hudfont");
  HC_Set_Color_By_Index("text,geometry", fg);
  HC_Close_Segment();
  HC_Close_Segment();

  HC_Open_Segment_By_Key(GetWindowspaceKey());
  const int ws = host::MonochromeMap() ? fg : (host::MapColorScheme() == 2 ? 5 : 2);
  HC_Set_Color_By_Index("geometry", ws);
  HC_Set_Marker_Symbol("+");
  HC_Close_Segment();

  sectionInclude_ = HC_KOpen_Segment("?include library/section");
  HC_Style_Segment("?style library/mapfont");
  HC_Set_Color_By_Index("geometry", 5);
  HC_Close_Segment();

  SetAxisMode(0);
  SetModelDisplayMode(1, 0);
  // Comes last because it draws the north arrow into the hud. The literal 0 selects the overload
  // with the int flag.
  SetMapRotation(rotation_, 0);
}

namespace {
// Whether the segment or anything below it holds geometry (stops at the first found).
bool HoldsGeometry(const std::string& path) {
  char type[64];
  HC_KEY key = 0;
  HC_Begin_Contents_Search(path.c_str(), "geometry");
  const bool found = HC_Find_Contents(type, &key);
  HC_End_Contents_Search();
  if (found) return true;
  // The segments are gathered first and visited after the search is closed, so that the searches
  // of the recursion are not nested in this one.
  std::vector<std::string> subs;
  HC_Begin_Contents_Search(path.c_str(), "segments, includes");
  while (HC_Find_Contents(type, &key)) {
    // An include has a key of its own, which must be resolved to the segment it refers to before a
    // path can be asked for.
    const HC_KEY seg = std::string(type) == "include" ? HC_Show_Include_Segment(key) : key;
    subs.push_back(PathOf(seg));
  }
  HC_End_Contents_Search();
  for (const std::string& s : subs)
    if (HoldsGeometry(s)) return true;
  return false;
}
}  // namespace

bool NDCView::SceneHasContents() const { return GetModel() && HoldsGeometry(PathOf(GetModel()->GetModelKey())); }

HC_KEY NDCView::CreateControlDriver(void* controlWindow) {
  if (!controlWindow) return 0;
  // Each control window gets its own driver segment, as in window0+1 and window0+2. The counter is
  // atomic, so two threads cannot draw the same number.
  static std::atomic<int> counter{0};
  const int n = ++counter;
  char path[64];
  std::snprintf(path, sizeof path, "/driver/msw/window0+%d", n);
  const HC_KEY key = HC_KOpen_Segment(path);
  char opt[128];
  std::snprintf(opt, sizeof opt, "disable input = all, use window id =0x%llx",
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(controlWindow)));
  HC_Set_Driver_Options(opt);
  HC_Set_Driver_Options("no double-buffering, debug=80, disable input");
  HC_Set_Rendering_Options("no lighting interpolation, hsra = software z buffer, technology = sfb");
  HC_Set_Heuristics("no concave polygons, no hidden surfaces, no backplane culls, no quick moves");
  HC_Close_Segment();
  return key;
}

// ---------------------------------------------------------------------------------------------
// Refresh

void NDCView::UpdateMap(int flags) {
  if (host::IsMapUpdateEnabled() != 1) return;
  // Waits at most 10 ms for the mutex (polled: the timed wait of the threads library is one
  // the race checker cannot follow).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(10);
  // The mutex must not already be held by the calling thread, as trying a timed_mutex again from
  // its owner is undefined. Code reached from DoUpdate therefore must not call UpdateMap.
  bool locked = updateMutex_.try_lock();
  while (!locked && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::microseconds(100));
    locked = updateMutex_.try_lock();
  }
  if (!locked) {
    // The refresh is given up, not put off; only the counter tells of it. A caller that depends on
    // the picture cannot assume that it was drawn.
    ++dropped_;
    return;
  }
  // The mutex is already held here; the guard only takes over its release on every way out.
  std::lock_guard<std::timed_mutex> g(updateMutex_, std::adopt_lock);
  if (OnUserInterfaceThread()) {
    DoUpdate(flags);
  } else {
    // A worker's refresh is performed by the user-interface thread, so the picture it asks
    // for is rendered, not only presented again.
    RequestUpdate(flags);
  }
}

void NDCView::RequestUpdate(int flags) {
  {
    std::lock_guard<std::mutex> l(liveLock_);
    renderPending_ = true;
    // Flags from several requests are merged into one refresh: 0 followed by 1 leaves 1, so a
    // wanted scale bar is not lost.
    renderFlags_ |= flags;
  }
  PostToUserInterface();
}

void NDCView::DoUpdate(int flags) {
  ++drawn_;
  HBaseOperator* op = GetOperator();
  // During a camera drag the picture is cut down to what must follow the camera. The scale bar
  // waits, even when flag 1 asks for it.
  if (cameraMode_ != 0 && op && op->m_bOpStarted) {
    // The labels are left out of the pictures of a camera drag (and come back after it).
    labelsWanted_ = false;
    // Mode 1 reuses the stored position, so the zeros are ignored. The redraw is needed because
    // the arrow is sized in pixels and the camera field may have changed.
    DrawPositionArrow(1, 0, 0, 0, 0, 0);
    HC_Control_Update_By_Key(GetViewKey(), "redraw everything");
    HC_Update_Display();
    DrawMapMessage();
    host::RequestRepaint();
    return;
  }
  // The point labels are drawn into the picture (see DrawLabelsInto): a picture kept from an
  // earlier refresh keeps its labels unless they would now come out differently. The greyed
  // model (stake-out) keeps its labels: the points to stake by are named on it too.
  const bool wantLabels = displayMode_ == 1 || displayMode_ == 0;
  const unsigned long labelState = host::LabelState();
  // Also true for the first refresh after a drag, since the drag set labelsWanted_ to false; that
  // is how the labels come back.
  if (wantLabels != labelsWanted_ || (wantLabels && labelState != labelState_)) gk::qt::InvalidatePicture(GetViewKey());
  // Must be stored before the update below, during which DrawLabelsInto reads it.
  labelsWanted_ = wantLabels;
  labelState_ = labelState;
  HC_Control_Update_By_Key(GetViewKey(), "redraw everything");
  HC_Update_Display();
  // The bar is measured with the current camera, so it is rebuilt on request and the hud gets an
  // update of its own.
  if (flags & 1) {
    DrawScaleBar();
    HC_Control_Update_By_Key(hud_, "redraw everything");
    HC_Update_Display();
  }
  DrawMapMessage();
  // The new frame is presented by the window's next paint.
  host::RequestRepaint();
}

void NDCView::DrawLabelsInto(gk::qt::PictureTexts& out) {
  if (labelsWanted_) host::DrawLabels(out);
}

void NDCView::RedrawSegment(HC_KEY key) {
  if (key == 0) {
    HC_Open_Segment("/");
    HC_Close_Segment();
  }
  // A key of 0 stands for the whole view. This call only marks what is to be drawn again;
  // UpdateMap does the drawing.
  HC_Control_Update_By_Key(key == 0 ? GetViewKey() : key, "redraw everything");
  UpdateMap(0);
}

void NDCView::ClearOverlay() {
  dp_flush_contents(PathOf(hud_).c_str(), "text,geometry");
  UpdateMap(0);
}

// ---------------------------------------------------------------------------------------------
// Message

void NDCView::SetMapMessage(const wchar_t* text, int mode) {
  std::wstring t = text ? text : L"";
  // Mode 0 text is remembered, and mode 1 without text brings it back: after "A" in mode 0 and "B"
  // in mode 1, a null text in mode 1 shows "A" again.
  if (mode == 0) savedMessage_ = t;
  if (mode == 1 && t.empty()) t = savedMessage_;
  messageColour_ = host::MapColorScheme() == 2 ? 0xFFFFFFul : 0ul;
  // message_ still holds the old text here. It is painted over in white for scheme 2 and in black
  // otherwise, so the new text must not be stored before this call.
  DrawMapMessage();
  if (!host::MonochromeMap()) {
    messageColour_ = 0xFF0000ul;
  } else {
    messageColour_ = host::MapColorScheme() == 2 ? 0ul : 0xFFFFFFul;
  }
  message_ = t;
  DrawMapMessage();
}

void NDCView::DrawMapMessage() {
  if (!host::HasMapWindow() || message_.empty()) return;
  const int lineHeight = host::MessageLineHeight(message_);
  std::size_t start = 0;
  int line = 0;
  while (start < message_.size()) {
    std::size_t lf = message_.find(L'\n', start);
    if (lf == std::wstring::npos) lf = message_.size();
    host::DrawMessageLine(5, line * lineHeight, message_.substr(start, lf - start), messageColour_);
    ++line;
    start = lf + 1;
  }
}

// ---------------------------------------------------------------------------------------------
// Display

void NDCView::SetModelDisplayMode(int mode, int applyGrey) {
  const HC_KEY model = GetModel() ? GetModel()->GetModelKey() : 0;
  if (mode == 1) {
    displayMode_ = 1;
    if (model) {
      HC_Open_Segment_By_Key(model);
      // Takes away the colour lock that mode 0 may have set, so that colours set lower in the
      // model count again.
      HC_UnSet_Rendering_Options();
      HC_Close_Segment();
    }
    // A pinned work area keeps its text when the normal display returns.
    if (!workareaTextPinned_ && workarea_) {
      HC_Open_Segment_By_Key(workarea_);
      HC_Set_Visibility("text=off");
      HC_Close_Segment();
    }
    return;
  }
  // Values other than 0 and 1 change nothing, displayMode_ included.
  if (mode != 0) return;
  displayMode_ = 0;
  if (applyGrey == 1 && model) {
    HC_Open_Segment_By_Key(model);
    HC_Set_Color_By_Index("geometry", host::MapColorScheme() == 2 ? 253 : 249);
    // The lock stops colours set deeper in the model from overriding the grey. With applyGrey
    // other than 1, only the work area text and displayMode_ change.
    HC_Set_Rendering_Options("attribute lock=color");
    HC_Close_Segment();
  }
  if (workarea_) {
    HC_Open_Segment_By_Key(workarea_);
    HC_Set_Visibility("text=on");
    HC_Close_Segment();
  }
}

void NDCView::SetMarkersSelectable(int on) {
  if (GetModel()) {
    HC_Open_Segment_By_Key(GetModel()->GetModelKey());
    HC_Set_Selectability(on == 1 ? "markers=on" : "markers=off");
    HC_Close_Segment();
  }
  // Remembered even when there is no model to apply it to. Only the value 1 switches selection on.
  markersSelectable_ = on;
}

void NDCView::SetLinesSelectable(int on) {
  if (GetModel()) {
    HC_Open_Segment_By_Key(GetModel()->GetModelKey());
    HC_Set_Selectability(on == 1 ? "lines=on" : "lines=off");
    HC_Close_Segment();
  }
  linesSelectable_ = on;
}

void NDCView::SetColorMap(int openRoot) {
  HRGB values[256];
  for (int i = 0; i < 256; ++i) {
    const tw::mapview::MapColor& c = tw::mapview::kMapColors[i];
    // Bytes from 0 to 255 become fractions from 0 to 1, for example 51 becomes 0.2.
    values[i] = {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f};
  }
  // With any value but 1 the map goes to the segment the caller has open, so one must be open.
  if (openRoot == 1) HC_Open_Segment("/");
  HC_Set_Color_Map_By_Value("RGB", 256, values);
  if (openRoot == 1) HC_Close_Segment();
}

HC_KEY NDCView::IncludeInWorkarea(HC_KEY key) {
  HC_Open_Segment_By_Key(workarea_);
  const HC_KEY include = HC_Include_Segment_By_Key(key);
  HC_Close_Segment();
  // This is the key of the inclusion, not of the included segment: deleting it takes the content
  // out of the work area and leaves the segment itself alone.
  return include;
}

void NDCView::DeleteByKey(HC_KEY key) { dp_delete_by_key(key); }

void NDCView::ReplaceOperator(HBaseOperator* op) {
  // The view owns its operator. The old one is deleted first, so op must not be the operator
  // already in place; null just removes it.
  delete GetOperator();
  SetOperator(op);
}

unsigned NDCView::MapMouseFlags(unsigned flags) {
  // Built bit by bit because the two sets of flags need not share values: 0x5 becomes MVO_LBUTTON
  // with MVO_SHIFT. Unlisted bits are dropped.
  unsigned out = 0;
  if (flags & 0x1) out |= MVO_LBUTTON;
  if (flags & 0x2) out |= MVO_RBUTTON;
  if (flags & 0x10) out |= MVO_MBUTTON;
  if (flags & 0x4) out |= MVO_SHIFT;
  if (flags & 0x8) out |= MVO_CONTROL;
  return out;
}

// ---------------------------------------------------------------------------------------------
// Selection

Object* NDCView::OwnerOf(HC_KEY key, std::string* type) {
  char t[64] = "";
  HC_Show_Key_Type(key, t);
  // Filled in before the owner is looked up, so the caller learns the type even when the result is
  // null.
  if (type) *type = t;
  char owner[1024] = "";
  HC_Show_Owner_By_Key(key, owner);
  if (!*owner) return nullptr;
  void* value = nullptr;
  HC_Open_Segment(owner);
  // User index 0 carries the Object pointer. The net query also sees values inherited from
  // segments above, so geometry in a sub-segment still leads to its object.
  const bool found = HC_Show_One_Net_User_Index(0, &value);
  HC_Close_Segment();
  return found ? static_cast<Object*>(value) : nullptr;
}

Object* NDCView::GetPickedObject(HSelectionSet* set, const int* tap) {
  if (!set || set->GetSize() == 0) return nullptr;
  const int n = set->GetSize();
  std::string type;
  const HC_KEY first = set->GetAt(0);
  if (first == 0) return nullptr;
  Object* obj = OwnerOf(first, &type);
  // A first hit that is not a marker decides the pick at once, and later hits are not looked at.
  // Markers go on, because several points may lie under one tap.
  if (obj && type != "marker") {
    lastPicked_ = first;
    return obj;
  }
  constexpr int kMaxCandidates = 10;
  std::vector<Object*> points;
  for (int i = 0; i < n && static_cast<int>(points.size()) < kMaxCandidates; ++i) {
    const HC_KEY key = set->GetAt(i);
    Object* owner = OwnerOf(key, &type);
    // Other geometry among the later hits is passed over here; it gets its turn in the last loop
    // if no point is found.
    if (!owner || type != "marker") continue;
    Object* point = nullptr;
    if (owner->getType() == 7) {
      point = host::PointFromKey(owner, key);
    } else if (owner->getType() == 61) {
      point = host::MarkerToPoint(owner, key);
    }
    if (!point) continue;
    points.push_back(point);
    lastPicked_ = key;
  }
  if (points.size() > 1 && tap) {
    std::vector<std::wstring> items;
    for (Object* p : points) items.push_back(host::PointMenuText(p));
    const int chosen = host::TrackMenu(L"Multiple Pts", items, tap[0], tap[1]);
    // A choice outside the list, such as a negative one, returns null and not the first point.
    return chosen >= 0 && chosen < static_cast<int>(points.size()) ? points[chosen] : nullptr;
  }
  // Reached with a single point, or with several when no tap position was given to place a menu
  // at.
  if (!points.empty()) return points.front();
  // No hit led to a point, so the first key that has any owner is taken.
  for (int i = 0; i < n; ++i) {
    const HC_KEY key = set->GetAt(i);
    if (Object* owner = OwnerOf(key, nullptr)) {
      lastPicked_ = key;
      return owner;
    }
  }
  return nullptr;
}

Object* NDCView::GetObjectByKey(HC_KEY key) {
  std::string type;
  Object* owner = OwnerOf(key, &type);
  if (!owner) return nullptr;
  if (type == "marker" && owner->getType() == 7) {
    // If the marker has no point of its own, the owner is returned instead.
    if (Object* point = host::PointFromKey(owner, key)) return point;
  }
  return owner;
}

void NDCView::SelectionSetCall(HC_KEY key) {
  // A key of 0 or a missing selection set is ignored.
  if (GetSelection() && key != 0) GetSelection()->Select(key);
}
