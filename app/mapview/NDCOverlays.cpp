// What the map view draws over the job on its own: the scale bar, the north arrow with the
// rotation label, the map rotation, and the live position (dot, arrow, guide line to the
// occupied station) with its filters and its hand-over from the instrument threads.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/mapview/DoublePrecision.h"
#include "app/mapview/MapHostCalls.h"
#include "app/mapview/MapNeighbours.h"
#include "app/mapview/NDCModel.h"
#include "app/mapview/NDCView.h"
#include "tools/calc/Crds.h"
#include "tools/calc/DCalc.h"

namespace {

namespace host = tw::mapview::host;
using tw::mapview::GetMapNeighbours;

// The view keeps segment keys while dp_flush_contents takes a path, so keys are turned into paths
// here. The result stays empty if the kit writes nothing into the buffer.
std::string PathOf(HC_KEY key) {
  char path[1024] = "";
  HC_Show_Segment(key, path);
  return path;
}

// Wide text to the system's 8-bit code page (Latin-1 range; anything else becomes '?').
std::string Narrow(const std::wstring& w) {
  std::string out;
  // Codes 128 to 255 keep their value, so the degree sign U+00B0 in a rotation label becomes the
  // single byte 0xB0.
  for (wchar_t c : w) out += static_cast<char>(c < 256 ? c : '?');
  return out;
}

// DrawArrowStored draws no guide line to the occupied point for these types.
bool IsReceiverType(int type) { return type == 4 || type == 16 || type == 32; }

// The last position handed on by UpdateLivePosition and the last one drawn (process-wide).
struct LastPositions {
  // Compared and replaced by UpdateLivePosition under liveLock_, for fixes it then drops as well.
  double handed[3] = {0, 0, 0};
  // Changed only when DrawArrowStored really draws, so small moves add up against it until they
  // pass the threshold.
  double drawn[4] = {0, 0, 0, 0};  // northing, easting, elevation, speed
};
LastPositions& Last() {
  static LastPositions l;
  return l;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Work-area content

void NDCView::BuildOrientationSegments() {
  // Empties the work area and builds its sub-segments again. orientation_ and target_ are taken
  // anew here, so keys copied from them earlier must not be kept across a call. The work area
  // stays open throughout, which places the new segments below it.
  const int fg = host::ForegroundColorIndex();
  dp_flush_contents(PathOf(workarea_).c_str(), "everything");
  HC_Open_Segment_By_Key(workarea_);
  HC_Style_Segment("?style library/mapfont");
  HC_Set_Text_Alignment("<v");
  HC_Set_Color_By_Index("geometry", 5);
  HC_Set_Color_By_Index("text", fg);
  HC_Set_Marker_Symbol("()");
  HC_Set_Marker_Size(0.5);
  HC_Set_Visibility("text=off");
  orientation_ = HC_KOpen_Segment("orientation");
  HC_Close_Segment();
  // The live position and the tools' sketches change often and alone: they are drawn over
  // the kept picture of the rest ("quick moves").
  HC_Open_Segment("sketch");
  HC_Set_Heuristics("quick moves");
  HC_Close_Segment();
  target_ = HC_KOpen_Segment("target");
  HC_Set_Heuristics("quick moves");
  // Hidden until there is a position: DrawArrowStored switches edges, lines and markers on, and
  // decides about the faces inside the arrow segment.
  HC_Set_Visibility("off");
  HC_Set_Color_By_Index("geometry", host::MonochromeMap() ? fg : 5);
  HC_Open_Segment("arrow");
  // The tip points along +y (north) and the centroid lies at the origin, so DrawArrowStored can
  // rotate and scale the triangle about the position itself. It is inserted only here and later
  // just transformed.
  const HPoint tri[3] = {{-0.5f, -0.5f, 0.0f}, {0.5f, -0.5f, 0.0f}, {0.0f, 1.0f, 0.0f}};
  HC_Insert_Polygon(3, tri);
  HC_Close_Segment();
  HC_Close_Segment();
  HC_Close_Segment();
}

void NDCView::ResetNavigation() {
  // Clearing comes first, while target_ still names the old segment; it also forgets the stored
  // arrow, so a later redraw finds nothing to put back.
  ClearNavigation();
  BuildOrientationSegments();
}

int NDCView::ClearNavigation() {
  int was = 0;
  {
    // The stored state is reset at once on whichever thread calls, so IsArrowShown and the filter
    // see it immediately. The scene part follows on the user-interface thread. The return value is
    // the shown flag from before the call.
    std::lock_guard<std::mutex> l(liveLock_);
    was = arrow_.shown;
    arrow_ = Arrow();
    arrowPending_ = arrowRedraw_ = false;
    // RunPosted acts on this only if no newer fix has set the arrow again in the meantime.
    if (!OnUserInterfaceThread()) clearPending_ = true;
  }
  if (!OnUserInterfaceThread()) {
    // The marks are hidden by the user-interface thread: a posted redraw of no arrow.
    PostToUserInterface();
    return was;
  }
  if (!target_) return was;
  HC_Open_Segment_By_Key(target_);
  HC_Open_Segment("arrow");
  HC_UnSet_Modelling_Matrix();
  HC_Close_Segment();
  HC_Close_Segment();
  // Removes the marker and the guide line. The triangle in the arrow segment has to survive, as no
  // draw inserts it again.
  dp_flush_contents(PathOf(target_).c_str(), "geometry");
  HC_Open_Segment_By_Key(target_);
  HC_Set_Visibility("geometry=off");
  HC_Close_Segment();
  return was;
}

bool NDCView::IsArrowShown() const {
  std::lock_guard<std::mutex> l(liveLock_);
  return arrow_.shown != 0;
}

// ---------------------------------------------------------------------------------------------
// Live position

void NDCView::UpdateLivePosition(double n, double e, double z, double speed, double heading) {
  tw::mapview::MapNeighbours& nb = GetMapNeighbours();
  const int type = nb.InstrumentType();
  // Type 3, and type 2 while CanSearch() is false, get every fix handed on, even one that repeats
  // the last position.
  const bool filtered = type != 3 && (type != 2 || nb.CanSearch());
  {
    std::lock_guard<std::mutex> l(liveLock_);
    double* last = Last().handed;
    const bool same =
        std::fabs(n - last[0]) <= 0.001 && std::fabs(e - last[1]) <= 0.001 && std::fabs(z - last[2]) <= 0.001;
    last[0] = n, last[1] = e, last[2] = z;
    // The repeat is dropped only while an arrow is shown; after ClearNavigation the same position
    // passes and brings the mark back.
    if (arrow_.shown && filtered && same) return;
    if (!OnUserInterfaceThread()) {
      // The stake-out bar and the scene are the user-interface thread's: the latest position
      // waits there, and the arrow state is stored now so the next fix is filtered against it.
      navPending_ = true;
      nav_[0] = n, nav_[1] = e, nav_[2] = z, nav_[3] = speed, nav_[4] = heading;
      // Taken only for the first fix of a batch: it must tell whether an arrow stood in the
      // picture before any waiting fix, and arrow_.shown is already 1 by the second.
      if (!arrowPending_) arrowPendingShown_ = arrow_.shown != 0;
      arrow_ = Arrow{1, n, e, z, heading, speed};
      arrowPending_ = true;
    }
  }
  // Posting waits until the lock above is released, because PostToUserInterface takes liveLock_
  // itself and the mutex is not recursive.
  if (!OnUserInterfaceThread()) {
    PostToUserInterface();
    return;
  }
  ++navigationUpdates_;
  nb.UpdateNavigation(n, e, z, speed, heading);
  DrawPositionArrow(0, n, e, z, speed, heading);
}

// Mode 0 stores a new position and draws it. Any other mode draws the stored one again and ignores
// the coordinates passed, so callers may give zeros; without a shown arrow it does nothing.
void NDCView::DrawPositionArrow(int mode, double n, double e, double z, double speed, double heading) {
  if (OnUserInterfaceThread()) {
    DrawArrowNow(mode, n, e, z, speed, heading);
    return;
  }
  {
    std::lock_guard<std::mutex> l(liveLock_);
    if (mode != 0) {
      if (!arrow_.shown) return;
      arrowRedraw_ = true;
    } else {
      if (!arrowPending_) arrowPendingShown_ = arrow_.shown != 0;
      arrow_ = Arrow{1, n, e, z, heading, speed};
      arrowPending_ = true;
    }
  }
  PostToUserInterface();
}

void NDCView::DrawArrowNow(int mode, double n, double e, double z, double speed, double heading) {
  bool wasShown = false;
  {
    // Values are copied out under the lock and drawn after its release: drawing can end in
    // UpdateMap, and DoUpdate may come back here for the arrow and lock again.
    std::lock_guard<std::mutex> l(liveLock_);
    if (mode != 0) {
      if (!arrow_.shown) return;
      n = arrow_.n, e = arrow_.e, z = arrow_.z, speed = arrow_.speed, heading = arrow_.heading;
    } else {
      wasShown = arrow_.shown != 0;
      arrow_ = Arrow{1, n, e, z, heading, speed};
    }
  }
  return DrawArrowStored(mode, wasShown, n, e, z, speed, heading);
}

void NDCView::DrawArrowStored(int mode, bool wasShown, double n, double e, double z, double speed, double heading) {
  if (!target_) return;
  tw::mapview::MapNeighbours& nb = GetMapNeighbours();
  float w = 0, h = 0;
  HC_Open_Segment_By_Key(GetSceneKey());
  HC_Show_Net_Camera_Field(&w, &h);
  HC_Close_Segment();
  // The shorter side of the camera field sets the threshold for a move. With a field of 200 by
  // 100, m is 100, and a slow fix is skipped while northing and easting are both within 1 unit of
  // the last drawn position.
  const double m = std::min(w, h);
  double* drawn = Last().drawn;
  // Both the new and the last drawn speed must be below 0.1, so the first fix after a stop is
  // still drawn and the filled arrow gives way to its outline. A change of height alone does not
  // cause a draw.
  if (mode == 0 && wasShown && std::fabs(n - drawn[0]) < 0.01 * m && std::fabs(e - drawn[1]) < 0.01 * m &&
      speed < 0.1 && drawn[3] < 0.1)
    return;
  drawn[0] = n, drawn[1] = e, drawn[2] = z, drawn[3] = speed;
  ++arrowDraws_;

  const int fg = host::ForegroundColorIndex();
  HC_Open_Segment_By_Key(target_);
  HC_Open_Segment("arrow");
  // The rotations, scale and translation below are added to the matrix in place, so without this
  // reset each draw would build on the previous one.
  HC_UnSet_Modelling_Matrix();
  HC_Close_Segment();
  HC_Close_Segment();
  dp_flush_contents(PathOf(target_).c_str(), "geometry");
  HC_Open_Segment_By_Key(target_);
  HC_Set_Marker_Symbol(".");
  HC_Set_Visibility("edges=on,lines=on,markers=on");
  HC_Set_Line_Pattern("....");
  if (host::MonochromeMap()) {
    HC_Set_Color_By_Index("geometry", fg);
  } else {
    HC_Set_Color_By_Index("edges", 5);
    HC_Set_Color_By_Index("lines", fg);
  }
  NDCModel* model = GetNDCModel();
  PNT pos;
  crds_initPnt(&pos);
  // A receiver's fix without a height has no elevation: its mark lies at 0.
  pos.N = n, pos.E = e, pos.Z = IsDefinedValue(z) ? z : 0.0;
  // Only the copy is shifted to local coordinates; pos stays as given for the guide line and the
  // azimuth.
  PNT local = pos;
  model->ToLocalPnt(&local);
  // Easting is the scene's x and northing its y.
  HC_Insert_Marker(local.E, local.N, local.Z);
  const int type = nb.InstrumentType();
  PNT occupied;
  crds_initPnt(&occupied);
  const bool station = !IsReceiverType(type) && nb.GetOccupiedPnt(&occupied);
  if (station) model->InsertLinePnts(&pos, &occupied, 1);
  HC_Open_Segment("arrow");
  if (nb.ReceiverConnected() && nb.SouthOrientedProjection()) HC_Rotate_Object(0, 0, 180);
  if (speed > 0.1) {
    HC_Set_Visibility("faces=on");
    // The kit turns counter-clockwise for positive angles and headings run clockwise, hence the
    // minus: a heading of 90 turns the tip from +y to +x, east.
    HC_Rotate_Object(0, 0, -heading);
  } else {
    HC_Set_Visibility("faces=off");
    // At rest there is no heading to show, so the outline points from the position to the occupied
    // station.
    if (station) HC_Rotate_Object(0, 0, -azm(&pos, &occupied));
  }
  const int client = std::max(1, host::MapClientHeight());
  // Scene units for 15 pixels: a field height of 100 over 500 client pixels gives 100 / 500 * 15 =
  // 3. The lower limit of 1 on the client height prevents a division by zero.
  const double s = h / client * 15.0;
  HC_Scale_Object(s, s, 0);
  HC_Translate_Object(local.E, local.N, local.Z);
  HC_Close_Segment();
  HC_Close_Segment();
  // The repaint of the paint request: a render of the changed marks and a present.
  if (mode == 0) UpdateMap(0);
}

// ---------------------------------------------------------------------------------------------
// Work posted by other threads

void NDCView::PostToUserInterface() {
  {
    // One outstanding run serves all requests. Callers set their pending flags before posting, and
    // RunPosted clears posted_ in the same locked block in which it reads them, so no request
    // falls between two runs.
    std::lock_guard<std::mutex> l(liveLock_);
    if (posted_) return;
    posted_ = true;
  }
  host::RequestUserInterfaceRun();
}

void NDCView::RunPosted() {
  bool nav = false, arrow = false, redraw = false, render = false, wasShown = false, clear = false;
  double v[5];
  Arrow a;
  int flags = 0;
  {
    // Takes and clears all waiting work in one step, then works unlocked, because the calls below
    // take liveLock_ again.
    std::lock_guard<std::mutex> l(liveLock_);
    posted_ = false;
    nav = navPending_;
    std::copy(nav_, nav_ + 5, v);
    arrow = arrowPending_;
    wasShown = arrowPendingShown_;
    redraw = arrowRedraw_;
    render = renderPending_;
    flags = renderFlags_;
    a = arrow_;
    clear = clearPending_;
    navPending_ = arrowPending_ = arrowRedraw_ = renderPending_ = clearPending_ = false;
    renderFlags_ = 0;
  }
  if (nav) {
    ++navigationUpdates_;
    GetMapNeighbours().UpdateNavigation(v[0], v[1], v[2], v[3], v[4]);
  }
  // A new position covers a plain redraw, and a clear counts only if no arrow has been stored
  // since.
  if (arrow && a.shown) {
    DrawArrowStored(0, wasShown, a.n, a.e, a.z, a.speed, a.heading);
  } else if (redraw && a.shown) {
    DrawArrowStored(1, true, a.n, a.e, a.z, a.speed, a.heading);
  } else if (clear && !a.shown) {
    ClearNavigation();
    // On this thread ClearNavigation changes the scene without refreshing the picture, so a
    // refresh is forced.
    render = true;
  }
  if (render) UpdateMap(flags);
}

// ---------------------------------------------------------------------------------------------
// Scale bar

void NDCView::ScaleBarStep(double b, double* step, int* decimals, double* length) {
  // Rounds b, which must be positive, up to a multiple of a step that suits its size: 0.035 gives
  // step 0.01 and length 0.04, 7 gives 2 and 8, 35 gives 10 and 40, 360 gives 50 and 400.
  double st = 1.0;
  int dec = 0;
  if (b < 1.0) {
    const double lg = std::floor(std::log10(b));
    st = std::pow(10.0, lg);
    dec = static_cast<int>(std::fabs(lg));
    // Rounding can reach a whole unit: 0.95 with step 0.1 becomes 1, which needs no decimals. The
    // 1e-9 keeps a quotient a hair above a whole number from gaining an extra step.
    if (std::ceil(b / st - 1e-9) * st >= 1.0) dec = 0;
  } else if (b < 10.0) {
    st = 2.0;
  } else if (b < 100.0) {
    st = 10.0;
  } else {
    st = 5.0 * std::pow(10.0, std::floor(std::log10(b)) - 1.0);
  }
  if (step) *step = st;
  if (decimals) *decimals = dec;
  if (length) *length = std::ceil(b / st - 1e-9) * st;
}

void NDCView::DrawScaleBar() {
  HPoint win[2] = {{-1.0f, -1.0f, 0.0f}, {1.0f, -1.0f, 0.0f}}, obj[2];
  HC_Compute_Coordinates_By_Key(GetSceneKey(), "local window", &win[0], "object", &obj[0]);
  HC_Compute_Coordinates_By_Key(GetSceneKey(), "local window", &win[1], "object", &obj[1]);
  // The window runs from -1 to 1, so half the distance between its lower corners is the scene
  // length of one window unit.
  const double t = std::sqrt(double(obj[1].x - obj[0].x) * (obj[1].x - obj[0].x) +
                             double(obj[1].y - obj[0].y) * (obj[1].y - obj[0].y) +
                             double(obj[1].z - obj[0].z) * (obj[1].z - obj[0].z)) /
                   2.0;
  HC_Open_Segment_By_Key(hud_);
  HC_Open_Segment("scalebar");
  // Flushed before the test below, so a bar that is switched off or no longer applies disappears.
  dp_flush_contents(".", "everything");
  HC_Set_Color_By_Index("geometry", 5);
  HC_Set_Line_Weight(2.0);
  HC_Set_Text_Alignment("*v");
  HC_Style_Segment("?style library/mapfont2");
  if (host::ScaleBarOn() == 1 && projectionMode_ == 2 && t > 0.0 && std::isfinite(t)) {
    double step = 0, length = 0;
    int decimals = 0;
    ScaleBarStep(0.35 * t, &step, &decimals, &length);
    // With t = 100 the request is 35, the length 40 and m = 0.4: the bar runs from 0.95 to 0.55
    // and its label is centred at 0.75.
    const double m = length / t;
    GetNDCModel()->InsertPatternedLineXYZ(0.95, -0.95, -1000.0, 0.95 - m, -0.95, -1000.0, 5, 0, 0);
    const std::string label = Narrow(host::FormatDistance(length, decimals));
    HC_Insert_Text(0.95 - m / 2.0, -0.9, -1000.0, label.c_str());
  }
  HC_Close_Segment();
  HC_Close_Segment();
}

// ---------------------------------------------------------------------------------------------
// Map rotation and north arrow

void NDCView::SetMapRotation(double azimuth, int label) {
  // Zero passes a null label, which keeps the stored one.
  SetMapRotation(azimuth, label ? L"" : static_cast<const wchar_t*>(nullptr));
}

void NDCView::SetMapRotation(double azimuth, const wchar_t* label) {
  rotation_ = azimuth;
  // The angle is measured from the reference azimuth: with a reference of 0, an azimuth of 90
  // gives the up vector (1, 0), so east is at the top.
  const double theta = (azimuth - host::ReferenceAzimuth()) * std::acos(-1.0) / 180.0;
  HC_Open_Segment_By_Key(GetSceneKey());
  HC_Set_Camera_Up_Vector(std::sin(theta), std::cos(theta), 0.0);
  HC_Close_Segment();
  std::wstring text;
  // Given text replaces the stored label, a label without characters clears it, and null shows the
  // stored one again.
  if (label && *label) {
    rotationLabel_ = label;
    text = label;
  } else if (label) {
    rotationLabel_.clear();
  } else if (!rotationLabel_.empty()) {
    text = rotationLabel_;
  }
  if (text.empty()) {
    // Only the exact quarter turns have a text of their own. Other angles, or a text that fails to
    // load, show the rounded number: 45.6 becomes 46 with a degree sign.
    const int id = azimuth == 0.0     ? 28265
                   : azimuth == 90.0  ? 28266
                   : azimuth == 180.0 ? 28267
                   : azimuth == 270.0 ? 28268
                                      : 0;
    if (id) text = host::LoadText(id);
    if (!id || text.empty()) {
      wchar_t buf[32];
      std::swprintf(buf, 32, L"%3.0f\u00B0", azimuth);
      text = buf;
    }
  }
  DrawNorthArrow(text.c_str());
}

// The reference azimuth is read afresh on the way, so a change to it takes effect here.
void NDCView::ReapplyMapRotation() { SetMapRotation(rotation_, static_cast<const wchar_t*>(nullptr)); }

void NDCView::DrawNorthArrow(const wchar_t* label) {
  HC_Open_Segment_By_Key(hud_);
  HC_Open_Segment("northarrow");
  dp_flush_contents(".", "everything");
  HC_Set_Visibility("faces=on,markers=off,edges=off,lines=off,text=on");
  HC_Set_Color_By_Index("geometry", 5);
  HC_Open_Segment("arrow");
  NDCModel* model = GetNDCModel();
  model->DrawSymbolAt(0.0, 0.0, 0.0, 2868, 0);
  int w = 0, h = 0;
  model->GetSymbolSize(2868, &w, &h);
  HPoint px{static_cast<float>(w), static_cast<float>(h), 0.0f}, p{0.0f, 0.0f, 0.0f};
  HC_Compute_Coordinates(".", "local pixels", &px, "local window", &p);
  // The hud camera spans -1 to 1, so window coordinates serve as object units. If the symbol is 40
  // pixels wide in an 800 pixel window, p.x is -0.9 and the symbol moves to x = 0.9; the label
  // below goes to 0.8.
  HC_Translate_Object(-p.x, p.y, -1000.0);
  if (label && *label && std::wstring(label) != L"N") {
    HC_Open_Segment("text");
    HC_Set_Text_Font("size=8px");
    HC_Set_Text_Alignment(">*");
    HC_Insert_Text(0.0, 0.0, 0.0, Narrow(label).c_str());
    // At (-(2 p.x + 1), p.y) in the window, just left of the symbol: the text's own move is
    // made within the symbol's, which is already at (-p.x, p.y).
    HC_Translate_Object(-(2.0 * p.x + 1.0) + p.x, 0.0, 0.0);
    HC_Close_Segment();
  }
  HC_Close_Segment();
  HC_Close_Segment();
  HC_Close_Segment();
}
