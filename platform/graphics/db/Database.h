#pragma once
// The segment database behind the kit's calls.
//
// Locking: Database::Lock() is one process-wide recursive mutex; every entry point (the HC_
// calls, the renderer, the view classes) holds it while it touches segments, keys or thread
// state. Per-thread state (open segments, searches, the last selection) lives in the database
// keyed by thread, so it is guarded by the same lock and vanishes with the database.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/graphics/db/Attributes.h"
#include "platform/graphics/db/HC.h"
#include "platform/graphics/db/KeyBlocks.h"

namespace gk {

struct Segment;
struct GeometryGrid;

enum class GeoType { Polyline, Line, Marker, Text, Arc, Circle, Polygon, Shell, Grid, Image, Light };

// What a flush removes: one bit per geometry type (1 << GeoType), then these.
enum FlushKind : std::uint32_t {
  kFlushAllGeometry = (1u << 11) - 1,
  kFlushSegments = 1u << 16,
  kFlushIncludes = 1u << 17,
  kFlushStyles = 1u << 18,
  kFlushAttributes = 1u << 19,
  kFlushUserData = 1u << 20,
};

struct ImageData {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // 3 bytes a pixel, rows from the top
};

struct Geometry {
  HC_KEY key = 0;
  GeoType type = GeoType::Polyline;
  Segment* owner = nullptr;
  bool ink = false;
  std::vector<Vec3> points;
  std::string text;
  std::vector<int> faces;      // shells: n, i1..in, ...
  int count1 = 0, count2 = 0;  // grids
  std::shared_ptr<const ImageData> image;
  std::map<int, ColorSpec> faceColors;
  std::map<std::pair<int, int>, ColorSpec> edgeColors;
  std::vector<float> vertexParams;
  int paramsPerVertex = 0;
};

struct Include {
  HC_KEY key = 0;
  HC_KEY target = 0;
  std::uint64_t seq = 0;
};

struct StyleRef {
  HC_KEY key = 0;
  HC_KEY target = 0;
};

struct Segment {
  HC_KEY key = 0;
  std::string name;  // as given; empty for anonymous segments
  std::string folded;
  Segment* parent = nullptr;
  std::uint64_t seq = 0;
  std::vector<std::unique_ptr<Segment>> children;  // drawing order
  std::vector<std::unique_ptr<Geometry>> geometry;
  std::vector<Include> includes;
  std::vector<StyleRef> styles;
  AttrBlock attrs;
  std::map<int, std::intptr_t> userIndex;
  std::vector<std::pair<std::string, std::string>> userOptions;
  Geometry* currentInk = nullptr;
  bool isDriver = false;
  // Moves on whenever geometry is added to, removed from or reshaped in this segment; the
  // grid of where the geometry lies is rebuilt when it no longer matches.
  std::uint64_t geometryEdits = 0;
  // geometryEdits at the last change other than an item added at the end (a removal, a flush,
  // a reshape): a grid built since then can take the items added after it instead of being
  // rebuilt.
  std::uint64_t geometryRewritten = 0;
  std::shared_ptr<GeometryGrid> grid;
};

enum class KeyKind { Segment, Geometry, Include, Style };

struct KeyRef {
  KeyKind kind = KeyKind::Segment;
  Segment* segment = nullptr;  // the segment itself, or the owner
  Geometry* geometry = nullptr;
};

// What each key names, looked up by the key itself (KeyBlocks.h): one slot per key.
class KeyTable {
 public:
  KeyRef* Find(HC_KEY key) {
    KeyRef* r = refs_.Slot(key, false);
    return r && r->segment ? r : nullptr;
  }
  void Set(HC_KEY key, const KeyRef& ref) {
    KeyRef* r = ref.segment ? refs_.Slot(key, true) : nullptr;
    if (!r) return;
    if (!r->segment) refs_.Took(key);
    *r = ref;
  }
  void Erase(HC_KEY key) {
    KeyRef* r = refs_.Slot(key, false);
    if (!r || !r->segment) return;
    *r = KeyRef{};
    refs_.Freed(key);
  }

 private:
  KeyBlocks<KeyRef> refs_;
};

struct SelectionHit {
  HC_KEY key = 0;
  int offset1 = -1, offset2 = -1, offset3 = -1;
  double distance = 0.0;
  double depth = 0.0;
  std::uint64_t order = 0;
  Vec3 window;
  Vec3 world;
};

struct SearchState {
  std::vector<std::string> segments;
  std::vector<std::pair<std::string, HC_KEY>> contents;
  std::size_t next = 0;
  bool isContents = false;
};

struct ThreadState {
  std::vector<HC_KEY> openStack;
  std::vector<SearchState> searches;
  std::vector<SelectionHit> selection;
  std::size_t selectionCursor = 0;
  HC_KEY openGeometry = 0;
  int openFace = -1;
  std::pair<int, int> openEdge{-1, -1};
  bool edgeOpen = false;
  const NetAttrs* drawing = nullptr;  // set while a draw callback runs
};

struct TextureDef {
  std::string source;  // named image
  std::string definition;
};

// The Qt layer draws the pictures; the database calls it for every update.
class RenderBackend {
 public:
  virtual ~RenderBackend() = default;
  virtual void RenderDriver(HC_KEY driver) = 0;
  virtual void DriverDeleted(HC_KEY driver) = 0;
};

struct DriverState {
  int width = 640;
  int height = 480;
  bool redraw = true;
};

class Database {
 public:
  Database();
  ~Database();

  static Database& Get();
  static std::recursive_mutex& Lock();
  // Drops every segment, key, alias and registration (key numbers still never repeat).
  static void Reset();

  ThreadState& Thread();

  // Errors go to the handler: category 1 (database), specific code, severity 2.
  void Error(const char* routine, const std::string& message, int specific = 1, int severity = 2);

  Segment* root() { return root_.get(); }
  Segment* SegmentByKey(HC_KEY key);
  Geometry* GeometryByKey(HC_KEY key);
  const KeyRef* Ref(HC_KEY key);
  Segment* OpenSegment(const char* routine);  // top of the stack, or an error

  // Paths: absolute ("/a/b"), aliases ("?style library/x"), relative to `base`, "." and "..".
  // `create` makes missing segments; "" is handled by the caller (anonymous child).
  Segment* Resolve(std::string_view path, Segment* base, bool create, std::string* error);
  Segment* ResolveFromOpen(const char* routine, const char* path, bool create);
  Segment* CreateChild(Segment* parent, std::string_view name);
  std::string PathOf(const Segment* s) const;
  void DefineAlias(const std::string& alias, const std::string& expansion);

  HC_KEY NewKey(const char* routine);
  void Register(HC_KEY key, const KeyRef& ref) { keys_.Set(key, ref); }
  void Unregister(HC_KEY key) { keys_.Erase(key); }
  Geometry* AddGeometry(Segment* s, GeoType t, const char* routine);
  void DeleteSegment(Segment* s);
  void DeleteGeometry(Geometry* g);
  void FlushContents(Segment* s, std::uint32_t kinds);
  void Rename(Segment* s, Segment* newParent, const std::string& newName);
  void EndInk(Segment* s) { s->currentInk = nullptr; }
  // Call after changing the points or text of geometry already in a segment.
  static void GeometryChanged(Segment* s) {
    s->geometryRewritten = ++s->geometryEdits;
    Get().Touch(s);
  }
  // Picture revisions: every change that can alter a picture moves baseRevision, except a
  // change inside a segment with the heuristic "quick moves" (or below one), which is drawn
  // over a cached picture of the rest and moves overlayRevision. Changes of unknown reach move
  // baseRevision.
  std::uint64_t baseRevision = 1;
  std::uint64_t overlayRevision = 1;
  void Touch(Segment* s);
  static bool IsOverlay(const Segment* s);

  std::uint64_t NextSeq() { return ++seq_; }

  // Net values along the owner chain (what the Show_Net calls see).
  NetAttrs NetByOwners(Segment* s);
  void ApplySegment(NetAttrs& net, Segment* s, int depth = 0);
  const Camera* NetCameraByOwners(Segment* s);
  Mat4 NetMatrixByOwners(Segment* s);
  Segment* DriverOf(Segment* s);
  DriverState& Driver(HC_KEY key) { return drivers_[key]; }
  std::vector<HC_KEY> DriverKeys() const;
  View ViewFor(Segment* s);

  // Global tables.
  HC_Error_Handler errorHandler = nullptr;
  bool quietErrors = false;
  std::map<std::string, HIC_Polyline_Callback> polylineCallbacks;
  std::map<std::string, HIC_Marker_Callback> markerCallbacks;
  std::map<std::string, std::shared_ptr<const ImageData>> namedImages;
  std::map<std::string, TextureDef> textures;
  std::unordered_map<HC_KEY, HC_KEY> userKeys;  // renumbered user key -> kit key
  std::unordered_set<HC_KEY> highlighted;
  RGB highlightColor{0.0f, 0.0f, 1.0f};
  double highlightMarkerScale = 2.0;
  RenderBackend* backend = nullptr;

 private:
  void Unregister(Segment* s);
  void UnregisterGeometry(Geometry* g);

  std::unique_ptr<Segment> root_;
  KeyTable keys_;
  std::map<std::string, std::string> aliases_;
  std::map<std::thread::id, ThreadState> threads_;
  std::map<HC_KEY, DriverState> drivers_;
  std::uint64_t seq_ = 0;
};

// Holds the lock for one call and gives the database.
class Locked {
 public:
  Locked() : lock_(Database::Lock()) {}
  Database& db() { return Database::Get(); }

 private:
  std::lock_guard<std::recursive_mutex> lock_;
};

void SetRenderBackend(RenderBackend* backend);
// The output size of a driver segment, in pixels (the Qt layer sets it when it binds a window).
void SetDriverSize(HC_KEY driver, int width, int height);

// Copies text into a caller's buffer, truncating and terminating.
void CopyOut(const std::string& text, char* buffer, std::size_t size);

}  // namespace gk
