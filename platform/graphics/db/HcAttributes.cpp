// Attribute setters on the open segment, modelling matrices and cameras.

#include <cmath>

#include "platform/graphics/db/Database.h"

using gk::AttrBlock;
using gk::Database;
using gk::Locked;
using gk::Segment;

namespace {

// Runs a parser over the open segment's attributes; on failure nothing changes.
template <typename Fn>
void Edit(const char* routine, const char* text, Fn fn) {
  Locked l;
  Database& db = l.db();
  Segment* s = db.OpenSegment(routine);
  if (!s) return;
  if (!text) return db.Error(routine, "no option string");
  std::string err;
  if (!fn(s->attrs, std::string_view(text), &err)) db.Error(routine, err);
}

// A face or edge opened on a shell takes the colour instead of the segment.
bool ColorToOpenGeometry(Database& db, const char* routine, std::uint32_t slots, const gk::ColorSpec& colour) {
  gk::ThreadState& t = db.Thread();
  if (!t.openGeometry) return false;
  gk::Geometry* g = db.GeometryByKey(t.openGeometry);
  if (!g) {
    db.Error(routine, "the open geometry has been deleted");
    return true;
  }
  if (t.openFace >= 0 && (slots & (1u << gk::kCFaces))) g->faceColors[t.openFace] = colour;
  else if (t.edgeOpen && (slots & ((1u << gk::kCEdges) | (1u << gk::kCLines)))) g->edgeColors[t.openEdge] = colour;
  else db.Error(routine, "open a face or an edge to colour it");
  return true;
}

// Setting one part of a camera starts from the camera in force, as a new local camera.
gk::Camera& LocalCamera(Database& db, Segment* s) {
  if (!s->attrs.camera) {
    const gk::Camera* net = db.NetCameraByOwners(s);
    s->attrs.camera = net ? *net : gk::Camera{};
  }
  return *s->attrs.camera;
}

void ToHPoint(const gk::Vec3& v, HPoint* p) {
  if (p) *p = HPoint{static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

gk::Vec3 FromH(const HPoint& p) { return {p.x, p.y, p.z}; }

}  // namespace

void HC_Set_Visibility(const char* list) {
  Edit("Set_Visibility", list,
       [](AttrBlock& a, std::string_view t, std::string* e) { return gk::ParseOnOffList(t, &a.visibility, e); });
}

void HC_UnSet_Visibility() {
  Locked l;
  if (Segment* s = l.db().OpenSegment("UnSet_Visibility")) s->attrs.visibility = {};
}

void HC_UnSet_One_Visibility(const char* type) {
  Edit("UnSet_One_Visibility", type, [](AttrBlock& a, std::string_view t, std::string* e) {
    std::uint32_t bits = 0;
    if (!gk::ParseTypeList(t, &bits, e)) return false;
    a.visibility.Clear(bits);
    return true;
  });
}

void HC_Show_Visibility(char* list, std::size_t size) {
  Locked l;
  if (Segment* s = l.db().OpenSegment("Show_Visibility")) gk::CopyOut(gk::FormatOnOff(s->attrs.visibility), list, size);
}

void HC_Set_Selectability(const char* list) {
  Edit("Set_Selectability", list,
       [](AttrBlock& a, std::string_view t, std::string* e) { return gk::ParseOnOffList(t, &a.selectability, e); });
}

void HC_UnSet_Selectability() {
  Locked l;
  if (Segment* s = l.db().OpenSegment("UnSet_Selectability")) s->attrs.selectability = {};
}

void HC_Show_Selectability(char* list, std::size_t size) {
  Locked l;
  if (Segment* s = l.db().OpenSegment("Show_Selectability"))
    gk::CopyOut(gk::FormatOnOff(s->attrs.selectability), list, size);
}

void HC_Set_Color(const char* list) {
  Locked l;
  Database& db = l.db();
  if (db.Thread().openGeometry) {
    AttrBlock tmp;
    std::string err;
    if (!list || !gk::ParseColorList(list, &tmp, &err)) return db.Error("Set_Color", err);
    for (int s = 0; s < gk::kColorSlots; ++s)
      if (tmp.colors[s]) ColorToOpenGeometry(db, "Set_Color", 1u << s, *tmp.colors[s]);
    return;
  }
  Edit("Set_Color", list,
       [](AttrBlock& a, std::string_view t, std::string* e) { return gk::ParseColorList(t, &a, e); });
}

void HC_Set_Color_By_Index(const char* types, int index) {
  Locked l;
  Database& db = l.db();
  std::uint32_t slots = 0;
  std::string err;
  if (!types || !gk::ParseColorTypes(types, &slots, &err)) return db.Error("Set_Color_By_Index", err);
  if (index < 0) return db.Error("Set_Color_By_Index", "negative colour index");
  gk::ColorSpec colour;
  colour.kind = gk::ColorSpec::Kind::Index;
  colour.index = index;
  if (ColorToOpenGeometry(db, "Set_Color_By_Index", slots, colour)) return;
  Segment* s = db.OpenSegment("Set_Color_By_Index");
  if (!s) return;
  for (int i = 0; i < gk::kColorSlots; ++i)
    if (slots & (1u << i)) s->attrs.colors[i] = colour;
}

void HC_UnSet_Color() {
  Locked l;
  if (Segment* s = l.db().OpenSegment("UnSet_Color"))
    for (auto& c : s->attrs.colors) c.reset();
}

void HC_Set_Color_Map_By_Value(const char* color_space, int count, const HRGB* values) {
  Locked l;
  Database& db = l.db();
  Segment* s = db.OpenSegment("Set_Color_Map_By_Value");
  if (!s) return;
  if (!color_space || gk::Lower(gk::Trim(color_space)) != "rgb")
    return db.Error("Set_Color_Map_By_Value", "only the RGB colour space is known");
  if (count <= 0 || !values) return db.Error("Set_Color_Map_By_Value", "no colours");
  auto map = std::make_shared<gk::ColorMap>(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    auto clamp = [](float v) { return std::isfinite(v) ? std::fmin(1.0f, std::fmax(0.0f, v)) : 0.0f; };
    (*map)[i] = {clamp(values[i].red), clamp(values[i].green), clamp(values[i].blue)};
  }
  s->attrs.colorMap = std::move(map);
}

void HC_Set_Marker_Symbol(const char* symbol) {
  Edit("Set_Marker_Symbol", symbol, [](AttrBlock& a, std::string_view t, std::string* e) {
    const std::string sym = gk::Trim(t);
    if (sym.empty()) {
      *e = "empty marker symbol";
      return false;
    }
    a.markerSymbol = sym;
    return true;
  });
}

void HC_Set_Marker_Size(double size) {
  Locked l;
  Segment* s = l.db().OpenSegment("Set_Marker_Size");
  if (!s) return;
  if (!(size >= 0.0) || !std::isfinite(size)) return l.db().Error("Set_Marker_Size", "marker size must be 0 or more");
  s->attrs.markerSize = size;
}

void HC_Show_Marker_Size(float* size) {
  Locked l;
  Database& db = l.db();
  if (!size) return db.Error("Show_Marker_Size", "no output");
  gk::ThreadState& t = db.Thread();
  if (t.drawing && t.openStack.empty()) {
    *size = static_cast<float>(t.drawing->markerSize);
    return;
  }
  Segment* s = db.OpenSegment("Show_Marker_Size");
  if (!s) return;
  if (t.drawing) *size = static_cast<float>(t.drawing->markerSize);
  else if (s->attrs.markerSize) *size = static_cast<float>(*s->attrs.markerSize);
  else *size = static_cast<float>(db.NetByOwners(s).markerSize);
}

void HC_Set_Line_Pattern(const char* pattern) {
  Edit("Set_Line_Pattern", pattern, [](AttrBlock& a, std::string_view t, std::string* e) {
    const std::string p = gk::Trim(t);
    if (p.empty()) {
      *e = "empty line pattern";
      return false;
    }
    a.linePattern = p;
    return true;
  });
}

void HC_Set_Line_Weight(double weight) {
  Locked l;
  Segment* s = l.db().OpenSegment("Set_Line_Weight");
  if (!s) return;
  if (!(weight >= 0.0) || !std::isfinite(weight))
    return l.db().Error("Set_Line_Weight", "line weight must be 0 or more");
  s->attrs.lineWeight = weight;
}

void HC_Set_Text_Font(const char* font) {
  Edit("Set_Text_Font", font,
       [](AttrBlock& a, std::string_view t, std::string* e) { return gk::ParseTextFont(t, &a.font, e); });
}

void HC_Set_Text_Alignment(const char* alignment) {
  Edit("Set_Text_Alignment", alignment, [](AttrBlock& a, std::string_view t, std::string* e) {
    const std::string v = gk::Trim(t);
    const std::string_view h = "<*>", vert = "^*v";
    if (v.empty() || v.size() > 3 || h.find(v[0]) == std::string_view::npos ||
        (v.size() > 1 && vert.find(v[1]) == std::string_view::npos)) {
      *e = "cannot read text alignment '" + v + "'";
      return false;
    }
    a.textAlignment = v;
    return true;
  });
}

void HC_Set_Handedness(const char* handedness) {
  Edit("Set_Handedness", handedness, [](AttrBlock& a, std::string_view t, std::string* e) {
    const std::string v = gk::Lower(gk::Trim(t));
    if (v == "right") a.rightHanded = true;
    else if (v == "left") a.rightHanded = false;
    else {
      *e = "handedness is left or right, not '" + v + "'";
      return false;
    }
    return true;
  });
}

void HC_Set_Rendering_Options(const char* options) {
  Edit("Set_Rendering_Options", options,
       [](AttrBlock& a, std::string_view t, std::string* e) { return gk::ParseRenderingOptions(t, &a, e); });
}

void HC_UnSet_Rendering_Options() {
  Locked l;
  if (Segment* s = l.db().OpenSegment("UnSet_Rendering_Options")) {
    s->attrs.renderingOptions.clear();
    s->attrs.colorLock.reset();
  }
}

void HC_Set_Heuristics(const char* heuristics) {
  Edit("Set_Heuristics", heuristics,
       [](AttrBlock& a, std::string_view t, std::string* e) { return gk::ParseHeuristics(t, &a, e); });
}

void HC_Set_Driver_Options(const char* options) {
  Edit("Set_Driver_Options", options,
       [](AttrBlock& a, std::string_view t, std::string* e) { return gk::ParseDriverOptions(t, &a.driver, e); });
}

void HC_Set_Callback(const char* callbacks) {
  Edit("Set_Callback", callbacks,
       [](AttrBlock& a, std::string_view t, std::string* e) { return gk::ParseCallbacks(t, &a, e); });
}

void HC_UnSet_Callback() {
  Locked l;
  if (Segment* s = l.db().OpenSegment("UnSet_Callback")) {
    s->attrs.dcMarkerCallback.reset();
    s->attrs.dcPolylineCallback.reset();
  }
}

void HC_Show_Callback(char* callbacks, std::size_t size) {
  Locked l;
  std::string out;
  if (Segment* s = l.db().OpenSegment("Show_Callback")) {
    if (s->attrs.dcPolylineCallback) out = "draw dc polyline = " + *s->attrs.dcPolylineCallback;
    if (s->attrs.dcMarkerCallback) {
      if (!out.empty()) out += ", ";
      out += "draw dc marker = " + *s->attrs.dcMarkerCallback;
    }
  }
  gk::CopyOut(out, callbacks, size);
}

void HC_Define_Texture(const char* name, const char* definition) {
  Locked l;
  Database& db = l.db();
  if (!name || !definition || gk::Trim(name).empty())
    return db.Error("Define_Texture", "no texture name or definition");
  gk::TextureDef def;
  def.definition = definition;
  for (const gk::OptionItem& it : gk::SplitOptions(definition))
    if (it.name == "source") def.source = gk::Lower(gk::Trim(it.value));
  if (def.source.empty()) return db.Error("Define_Texture", "a texture needs a source image");
  db.textures[gk::Lower(gk::Trim(name))] = def;
  ++db.baseRevision;
}

void HC_UnDefine_Texture(const char* name) {
  Locked l;
  ++l.db().baseRevision;
  if (!name || !l.db().textures.erase(gk::Lower(gk::Trim(name)))) l.db().Error("UnDefine_Texture", "no such texture");
}

// ---------------------------------------------------------------------------------------------

namespace {
void ApplyMatrix(const char* routine, const gk::Mat4& op) {
  Locked l;
  Segment* s = l.db().OpenSegment(routine);
  if (!s) return;
  s->attrs.matrix = op * s->attrs.matrix.value_or(gk::Mat4{});
}
bool Finite(double a, double b, double c) { return std::isfinite(a) && std::isfinite(b) && std::isfinite(c); }
}  // namespace

void HC_Translate_Object(double x, double y, double z) {
  if (!Finite(x, y, z)) {
    Locked l;
    return l.db().Error("Translate_Object", "not a number");
  }
  ApplyMatrix("Translate_Object", gk::Mat4::Translation(x, y, z));
}

void HC_Rotate_Object(double theta_x, double theta_y, double theta_z) {
  if (!Finite(theta_x, theta_y, theta_z)) {
    Locked l;
    return l.db().Error("Rotate_Object", "not a number");
  }
  ApplyMatrix("Rotate_Object", gk::Mat4::RotationZ(gk::Radians(theta_z)) * gk::Mat4::RotationY(gk::Radians(theta_y)) *
                                   gk::Mat4::RotationX(gk::Radians(theta_x)));
}

void HC_Scale_Object(double x, double y, double z) {
  if (!Finite(x, y, z)) {
    Locked l;
    return l.db().Error("Scale_Object", "not a number");
  }
  ApplyMatrix("Scale_Object", gk::Mat4::Scaling(x, y, z));
}

void HC_UnSet_Modelling_Matrix() {
  Locked l;
  if (Segment* s = l.db().OpenSegment("UnSet_Modelling_Matrix")) s->attrs.matrix.reset();
}

// ---------------------------------------------------------------------------------------------

void HC_Set_Camera(const HPoint* position, const HPoint* target, const HPoint* up, double width, double height,
                   const char* projection) {
  Locked l;
  Database& db = l.db();
  Segment* s = db.OpenSegment("Set_Camera");
  if (!s) return;
  gk::Projection p;
  if (!position || !target || !up || !gk::ParseProjection(projection, &p) || !(width > 0.0) || !(height > 0.0))
    return db.Error("Set_Camera", "incomplete camera");
  gk::Camera c;
  c.position = FromH(*position);
  c.target = FromH(*target);
  c.up = FromH(*up);
  c.width = width;
  c.height = height;
  c.projection = p;
  s->attrs.camera = c;
}

void HC_Set_Camera_By_Volume(const char* projection, double xmin, double xmax, double ymin, double ymax) {
  Locked l;
  Database& db = l.db();
  Segment* s = db.OpenSegment("Set_Camera_By_Volume");
  if (!s) return;
  gk::Projection p;
  if (!gk::ParseProjection(projection, &p)) return db.Error("Set_Camera_By_Volume", "unknown projection");
  if (!(xmax != xmin) || !(ymax != ymin) || !Finite(xmin, xmax, ymin) || !std::isfinite(ymax))
    return db.Error("Set_Camera_By_Volume", "empty volume");
  s->attrs.camera = gk::CameraByVolume(p, db.NetByOwners(s).rightHanded, xmin, xmax, ymin, ymax);
}

void HC_Set_Camera_Position(double x, double y, double z) {
  Locked l;
  if (Segment* s = l.db().OpenSegment("Set_Camera_Position")) LocalCamera(l.db(), s).position = {x, y, z};
}

void HC_Set_Camera_Target(double x, double y, double z) {
  Locked l;
  if (Segment* s = l.db().OpenSegment("Set_Camera_Target")) LocalCamera(l.db(), s).target = {x, y, z};
}

void HC_Set_Camera_Up_Vector(double x, double y, double z) {
  Locked l;
  if (Segment* s = l.db().OpenSegment("Set_Camera_Up_Vector")) {
    if (x == 0.0 && y == 0.0 && z == 0.0) return l.db().Error("Set_Camera_Up_Vector", "zero vector");
    LocalCamera(l.db(), s).up = {x, y, z};
  }
}

void HC_Set_Camera_Field(double width, double height) {
  Locked l;
  if (Segment* s = l.db().OpenSegment("Set_Camera_Field")) {
    if (!(width > 0.0) || !(height > 0.0)) return l.db().Error("Set_Camera_Field", "the field must be positive");
    auto& c = LocalCamera(l.db(), s);
    c.width = width;
    c.height = height;
  }
}

void HC_Set_Camera_Projection(const char* projection) {
  Locked l;
  if (Segment* s = l.db().OpenSegment("Set_Camera_Projection")) {
    gk::Projection p;
    if (!gk::ParseProjection(projection, &p)) return l.db().Error("Set_Camera_Projection", "unknown projection");
    LocalCamera(l.db(), s).projection = p;
  }
}

void HC_UnSet_Camera() {
  Locked l;
  if (Segment* s = l.db().OpenSegment("UnSet_Camera")) s->attrs.camera.reset();
}

namespace {
// The open segment's own camera (local) or the one in force (net).
const gk::Camera* CameraOf(Database& db, const char* routine, bool net) {
  Segment* s = db.OpenSegment(routine);
  if (!s) return nullptr;
  if (net) {
    static thread_local gk::Camera fallback;
    const gk::Camera* c = db.NetCameraByOwners(s);
    fallback = c ? *c : gk::Camera{};
    return &fallback;
  }
  if (!s->attrs.camera) {
    db.Error(routine, "no camera is set on this segment");
    return nullptr;
  }
  return &*s->attrs.camera;
}
}  // namespace

void HC_Show_Camera_Position(HPoint* p) {
  Locked l;
  if (auto c = CameraOf(l.db(), "Show_Camera_Position", false)) ToHPoint(c->position, p);
}
void HC_Show_Camera_Target(HPoint* p) {
  Locked l;
  if (auto c = CameraOf(l.db(), "Show_Camera_Target", false)) ToHPoint(c->target, p);
}
void HC_Show_Camera_Up_Vector(HPoint* p) {
  Locked l;
  if (auto c = CameraOf(l.db(), "Show_Camera_Up_Vector", false)) ToHPoint(c->up, p);
}
void HC_Show_Camera_Field(float* w, float* h) {
  Locked l;
  if (auto c = CameraOf(l.db(), "Show_Camera_Field", false)) {
    if (w) *w = static_cast<float>(c->width);
    if (h) *h = static_cast<float>(c->height);
  }
}
void HC_Show_Camera_Projection(char* projection, std::size_t size) {
  Locked l;
  if (auto c = CameraOf(l.db(), "Show_Camera_Projection", false))
    gk::CopyOut(gk::ProjectionName(c->projection), projection, size);
}
void HC_Show_Net_Camera_Position(HPoint* p) {
  Locked l;
  if (auto c = CameraOf(l.db(), "Show_Net_Camera_Position", true)) ToHPoint(c->position, p);
}
void HC_Show_Net_Camera_Target(HPoint* p) {
  Locked l;
  if (auto c = CameraOf(l.db(), "Show_Net_Camera_Target", true)) ToHPoint(c->target, p);
}
void HC_Show_Net_Camera_Up_Vector(HPoint* p) {
  Locked l;
  if (auto c = CameraOf(l.db(), "Show_Net_Camera_Up_Vector", true)) ToHPoint(c->up, p);
}
void HC_Show_Net_Camera_Field(float* w, float* h) {
  Locked l;
  if (auto c = CameraOf(l.db(), "Show_Net_Camera_Field", true)) {
    if (w) *w = static_cast<float>(c->width);
    if (h) *h = static_cast<float>(c->height);
  }
}
void HC_Show_Net_Camera_Projection(char* projection, std::size_t size) {
  Locked l;
  if (auto c = CameraOf(l.db(), "Show_Net_Camera_Projection", true))
    gk::CopyOut(gk::ProjectionName(c->projection), projection, size);
}

void HC_Orbit_Camera(double theta, double phi) {
  Locked l;
  Segment* s = l.db().OpenSegment("Orbit_Camera");
  if (!s) return;
  if (!std::isfinite(theta) || !std::isfinite(phi)) return l.db().Error("Orbit_Camera", "not a number");
  const bool right = l.db().NetByOwners(s).rightHanded;
  gk::OrbitCamera(LocalCamera(l.db(), s), right, theta, phi);
}

void HC_Roll_Camera(double theta) {
  Locked l;
  Segment* s = l.db().OpenSegment("Roll_Camera");
  if (!s) return;
  if (!std::isfinite(theta)) return l.db().Error("Roll_Camera", "not a number");
  const bool right = l.db().NetByOwners(s).rightHanded;
  gk::RollCamera(LocalCamera(l.db(), s), right, theta);
}

void HC_Zoom_Camera(double zoom) {
  Locked l;
  Segment* s = l.db().OpenSegment("Zoom_Camera");
  if (!s) return;
  if (!(zoom > 0.0) || !std::isfinite(zoom)) return l.db().Error("Zoom_Camera", "the zoom factor must be positive");
  gk::ZoomCamera(LocalCamera(l.db(), s), zoom);
}
