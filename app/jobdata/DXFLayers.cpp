/*
 * Keeps DXF layers as objects tied to graphics segments and turns picked graphics into points and
 * figures. A reader calls AddLayer for a layer; a marker then becomes a point through
 * MarkerToPoint, while a polyline or arc goes through SelectionToFigure and on to FigureToPoints,
 * which stores its vertices. Drawing and picking go through the object GetDxfGraphics returns, the
 * in-memory one until another is set. Scene coordinates become job coordinates by adding the scene
 * origin. The collection owns its layers, and a layer's segment is released by CacheUnload, not by
 * the layer's destructor.
 */
#include "app/jobdata/DXFLayers.h"

#include <algorithm>

#include "app/jobdata/CgPointLQ.h"
#include "app/jobdata/JobData.h"
#include "app/jobdata/JobDataSeams.h"
#include "app/jobdata/PromptCalls.h"
#include "app/jobdata/SvPnts.h"
#include "platform/grid/GridCtrl.h"
#include "tools/base/FeatureCodeFile.h"
#include "tools/base/LoadStr.h"
#include "tools/calc/Crds.h"
#include "platform/system/SeamInstalls.h"

namespace tw::jobdata {

namespace {

MemoryDxfGraphics& DefaultGraphics() {
  static MemoryDxfGraphics graphics;
  return graphics;
}
// Null means the in-memory default is in use. The pointer is not owned and not deleted here, so an
// installed object has to outlive its use or be replaced by null first.
DxfGraphics* gGraphics = nullptr;
// Without the map's scene the layers live in memory only and the map shows none of them.
const bool graphicsDeclared = tw::DeclareSeams({"jobdata::DxfGraphics"});

// Figure-line node commands of the line-work model.
constexpr int kStraightNode = 2332;
constexpr int kArcMiddleNode = 2334;

}  // namespace

DxfGraphics& GetDxfGraphics() { return gGraphics ? *gGraphics : DefaultGraphics(); }
void SetDxfGraphics(DxfGraphics* graphics) {
  gGraphics = tw::MarkSeam("jobdata::DxfGraphics", graphics) ? graphics : nullptr;
}

// --- MemoryDxfGraphics ---

long MemoryDxfGraphics::CreateSegment(long parent, const CString& name) {
  // Segments and items draw their keys from the same counter, so a key names one or the other.
  // Counting starts at 1, which leaves 0 free for "none".
  const long key = next_++;
  segments_[key] = Segment{parent, name, true, true};
  return key;
}

void MemoryDxfGraphics::DeleteSegment(long key) {
  FlushSegment(key);
  std::vector<long> children;
  for (const auto& [k, s] : segments_)
    if (s.parent == key) children.push_back(k);
  for (long child : children) DeleteSegment(child);
  segments_.erase(key);
}

// Removes the segment's items and its child segments but keeps the segment with its name and
// switches. Children go through DeleteSegment, which flushes them in turn, so the whole subtree is
// emptied.
void MemoryDxfGraphics::FlushSegment(long key) {
  for (auto it = items_.begin(); it != items_.end();) {
    if (it->second.segment == key) {
      // The selection must not outlive its item, or the selection queries would go on using a key
      // that no longer exists.
      if (selection_ == it->first) selection_ = 0;
      it = items_.erase(it);
    } else {
      ++it;
    }
  }
  // The child keys are collected first because DeleteSegment erases from segments_, which would
  // upset a loop still running over that map.
  std::vector<long> children;
  for (const auto& [k, s] : segments_)
    if (s.parent == key) children.push_back(k);
  for (long child : children) DeleteSegment(child);
}

void MemoryDxfGraphics::SetTextVisible(long key, bool on) {
  auto it = segments_.find(key);
  if (it != segments_.end()) it->second.text = on;
}

void MemoryDxfGraphics::SetVisible(long key, bool on) {
  auto it = segments_.find(key);
  if (it != segments_.end()) it->second.visible = on;
}

bool MemoryDxfGraphics::TextVisible(long key) const {
  auto it = segments_.find(key);
  return it != segments_.end() && it->second.text;
}

bool MemoryDxfGraphics::Visible(long key) const {
  auto it = segments_.find(key);
  return it != segments_.end() && it->second.visible;
}

DxfGraphics::Kind MemoryDxfGraphics::KindOf(long key) const {
  auto it = items_.find(key);
  return it == items_.end() ? Kind::None : it->second.kind;
}

// The output point is left untouched when the key is unknown, is not a marker or has no point.
bool MemoryDxfGraphics::Marker(long key, DxfPoint3& at) const {
  auto it = items_.find(key);
  if (it == items_.end() || it->second.kind != Kind::Marker || it->second.points.empty()) return false;
  at = it->second.points.front();
  return true;
}

std::vector<DxfPoint3> MemoryDxfGraphics::Polyline(long key) const {
  auto it = items_.find(key);
  if (it == items_.end() || it->second.kind != Kind::Polyline) return {};
  return it->second.points;
}

bool MemoryDxfGraphics::Arc(long key, DxfPoint3& start, DxfPoint3& middle, DxfPoint3& end) const {
  auto it = items_.find(key);
  if (it == items_.end() || it->second.kind != Kind::Arc || it->second.points.size() != 3) return false;
  start = it->second.points[0];
  middle = it->second.points[1];
  end = it->second.points[2];
  return true;
}

long MemoryDxfGraphics::AddItem(long segment, Kind kind, std::vector<DxfPoint3> points) {
  const long key = next_++;
  items_[key] = Item{segment, kind, std::move(points)};
  return key;
}

// Lists the segment's own items in ascending key order, which is the order they were added. Items
// of child segments are not included.
std::vector<long> MemoryDxfGraphics::ItemsIn(long segment) const {
  std::vector<long> out;
  for (const auto& [k, item] : items_)
    if (item.segment == segment) out.push_back(k);
  return out;
}

// --- DXFObjectLQ ---

DXFObjectLQ::DXFObjectLQ(Object* parent) : DXFObject(parent) {}

DXFObjectLQ::~DXFObjectLQ() { ClearNodes(); }

int DXFObjectLQ::OnGridClick(CGridCtrl* grid, int row, int column) {
  (void)grid, (void)row, (void)column;
  return 0;
}

void DXFObjectLQ::getHUDInfo(CString& text) {
  text = CLoadStr(27826);
  text += CLoadStr(27827);
  text += getName();
  text += L"\r\n";
}

// The key is set to 0 after the segment is deleted, so a second call does not delete it again.
void DXFObjectLQ::CacheUnload() {
  if (getNDCkey()) {
    GetDxfGraphics().DeleteSegment(getNDCkey());
    setNDCkey(0);
    resetNDC();
  }
  resetCache();
}

// Returns null unless the key is a marker. The layer's name becomes the description, and the scene
// origin is added: x 12.5 with an origin of 500000 gives the easting 500012.5.
CgPointLQ* DXFObjectLQ::MarkerToPoint(long key) {
  DxfGraphics& g = GetDxfGraphics();
  DxfPoint3 at;
  if (g.KindOf(key) != DxfGraphics::Kind::Marker || !g.Marker(key, at)) return nullptr;
  const DxfPoint3 origin = g.SceneOrigin();
  auto* p = new CgPointLQ;
  p->setName(CLoadStr(27820));
  p->setDesc(getName());
  p->setEasting(at.x + origin.x);
  p->setNorthing(at.y + origin.y);
  p->setElevation(at.z + origin.z);
  return p;
}

int DXFObjectLQ::IsMarkerSelected() {
  const long key = GetDxfGraphics().Selection();
  return key && GetDxfGraphics().KindOf(key) == DxfGraphics::Kind::Marker ? 1 : 0;
}

int DXFObjectLQ::IsPolylineSelected() {
  const long key = GetDxfGraphics().Selection();
  return key && GetDxfGraphics().KindOf(key) == DxfGraphics::Kind::Polyline ? 1 : 0;
}

int DXFObjectLQ::IsArcSelected() {
  const long key = GetDxfGraphics().Selection();
  return key && GetDxfGraphics().KindOf(key) == DxfGraphics::Kind::Arc ? 1 : 0;
}

void DXFObjectLQ::ClearNodes() {
  for (segment_pnt* n = figure_.first; n;) {
    segment_pnt* next = n->next;
    delete n;
    n = next;
  }
  figure_.first = nullptr;
  figure_.nodeCount = 0;
}

// Appends at the end of the linked list, walking it from the first node. Node numbers start at 0,
// as nodeCount is raised after the number is taken, and the key of the picked item is repeated on
// its nodes.
void DXFObjectLQ::AppendNode(long key, const DxfPoint3& at, short type, short kind2) {
  const DxfPoint3 origin = GetDxfGraphics().SceneOrigin();
  auto* node = new segment_pnt;
  crds_initPnt(&node->pnt);
  node->owner = &figure_;
  node->key = key;
  node->pnt.E = at.x + origin.x;
  node->pnt.N = at.y + origin.y;
  node->pnt.Z = at.z + origin.z;
  node->type = type;
  node->kind2 = kind2;
  node->nodeNum = static_cast<short>(figure_.nodeCount);
  if (!figure_.first) {
    figure_.first = node;
  } else {
    segment_pnt* last = figure_.first;
    while (last->next) last = last->next;
    last->next = node;
    node->prev = last;
  }
  ++figure_.nodeCount;
}

// The returned figure belongs to the layer and is refilled by the next successful pick, so a
// caller must finish with it before then.
figure_rec* DXFObjectLQ::SelectionToFigure() {
  DxfGraphics& g = GetDxfGraphics();
  const long key = g.Selection();
  if (!key) return nullptr;
  const DxfGraphics::Kind kind = g.KindOf(key);
  if (kind != DxfGraphics::Kind::Polyline && kind != DxfGraphics::Kind::Arc) return nullptr;
  // The old nodes go once the selection is known to be a polyline or arc; a selection of another
  // kind leaves the earlier figure as it was.
  ClearNodes();
  figure_.figType = 6;
  figure_.feature = fcf_findFeat(getName().GetString());
  figure_.code = getName();
  if (kind == DxfGraphics::Kind::Polyline) {
    for (const DxfPoint3& v : g.Polyline(key)) AppendNode(key, v, 0, 0);
  } else {
    DxfPoint3 start, middle, end;
    if (!g.Arc(key, start, middle, end)) return nullptr;
    AppendNode(key, start, 0, 0);
    // Type 3 marks the middle of an arc. FigureToPoints looks for this value to take start, middle
    // and end together.
    AppendNode(key, middle, 3, 2);
    AppendNode(key, end, 0, 0);
  }
  return &figure_;
}

// --- DXFCollectionLQ ---

DXFCollectionLQ::DXFCollectionLQ() : Object(nullptr) {
  setType(eDXFObject);
  InitHashTable(17);
}

DXFCollectionLQ::~DXFCollectionLQ() {
  for (POSITION pos = GetStartPosition(); pos;) {
    CString key;
    DXFObjectLQ* layer = nullptr;
    GetNextAssoc(pos, key, layer);
    delete layer;
  }
  RemoveAll();
}

// With ROAD loaded from a.dxf, ROAD from b.dxf is filed as "ROAD|b.dxf". Reading b.dxf again finds
// that key, removes the earlier layer and puts the new one in its place.
DXFObjectLQ* DXFCollectionLQ::AddLayer(const CString& name, const CString& file, long segment) {
  DxfGraphics& g = GetDxfGraphics();
  // The common DXF segment is made on the first layer that brings no segment of its own.
  if (!segment && !getNDCkey()) {
    setNDCkey(g.CreateSegment(0, L"DXF"));
    setNDC();
  }
  // The key: the name, or name and file when another file's layer has the name.
  CString key = name;
  DXFObjectLQ* earlier = nullptr;
  if (Lookup(key, earlier) && earlier->getFile() != file) key = name + L"|" + file;
  if (Lookup(key, earlier)) RemoveLayer(key, earlier);

  auto* layer = new DXFObjectLQ(this);
  layer->setName(name);
  layer->setFile(file);
  // A segment handed in by the reader is treated like one made here: the layer's CacheUnload will
  // delete it.
  layer->setNDCkey(segment ? segment : g.CreateSegment(getNDCkey(), name));
  layer->setLoadFlag(static_cast<int>(layer->loadAny() | kLoadedNDC | kLoadedCache | kEdgesVisible | kLinesVisible |
                                      kMarkersVisible | kTextVisible));
  SetAt(key, layer);
  return layer;
}

// The key leaves the map before the layer is deleted, so the map holds no dangling pointer.
// CacheUnload has to run before the delete, since the destructor frees just the figure nodes.
void DXFCollectionLQ::RemoveLayer(const CString& key, DXFObjectLQ* layer) {
  RemoveKey(key);
  layer->CacheUnload();
  delete layer;
}

// The file's layers are collected first and removed afterwards, because removing entries during
// the walk would disturb the map's position. The map view is updated once, and not at all when the
// file had no layers.
void DXFCollectionLQ::UnloadFile(const CString& file) {
  std::vector<std::pair<CString, DXFObjectLQ*>> gone;
  for (POSITION pos = GetStartPosition(); pos;) {
    CString key;
    DXFObjectLQ* layer = nullptr;
    GetNextAssoc(pos, key, layer);
    if (layer->getFile() == file) gone.emplace_back(key, layer);
  }
  for (auto& [key, layer] : gone) RemoveLayer(key, layer);
  if (!gone.empty()) GetDxfGraphics().UpdateMap();
}

// The setting is kept even when no segment exists yet. The value 1 turns the texts on; other
// values turn them off.
void DXFCollectionLQ::SetTextVisible(int on) {
  textVisible_ = on;
  if (getNDCkey()) GetDxfGraphics().SetTextVisible(getNDCkey(), on == 1);
  GetDxfGraphics().UpdateMap();
}

// Handles clicks in column 0 from row 1 down and returns 0 for the rest. Visibility is toggled
// when the item's graphics are loaded; the tick image also needs its cache to be loaded.
int DXFCollectionLQ::OnGridClick(CGridCtrl* grid, int row, int column) {
  if (!grid || row < 1 || column != 0) return 0;
  // The cast is unchecked, so whoever fills the grid must store an Object pointer as the item data
  // of column 0.
  auto* item = reinterpret_cast<Object*>(grid->GetItemData(row, 0));
  if (!item) return 0;
  if (item->isLoadedNDC()) {
    if (item->isVisible()) item->resetVisible();
    else item->setVisible();
    if (item->getNDCkey()) GetDxfGraphics().SetVisible(item->getNDCkey(), item->isVisible() == 1);
  }
  grid->SetItemImage(row, 0, item->isLoadedCache() && item->isVisible() ? 1 : 0);
  grid->RedrawCell(row, 0);
  GetDxfGraphics().UpdateMap();
  return 1;
}

// The layers delete their own segments first. The common segment is emptied but keeps its key, so
// a later AddLayer can draw under it again.
void DXFCollectionLQ::CacheUnload() {
  for (POSITION pos = GetStartPosition(); pos;) {
    CString key;
    DXFObjectLQ* layer = nullptr;
    GetNextAssoc(pos, key, layer);
    layer->CacheUnload();
    delete layer;
  }
  RemoveAll();
  if (getNDCkey()) {
    GetDxfGraphics().FlushSegment(getNDCkey());
    GetDxfGraphics().FlushBlockLibrary();
    GetDxfGraphics().UpdateMap();
  }
  resetNDC();
}

std::vector<DXFObjectLQ*> DXFCollectionLQ::Layers() const {
  std::vector<std::pair<CString, DXFObjectLQ*>> all;
  for (POSITION pos = GetStartPosition(); pos;) {
    CString key;
    DXFObjectLQ* layer = nullptr;
    GetNextAssoc(pos, key, layer);
    all.emplace_back(key, layer);
  }
  // The hash map gives no useful order, so the pairs are sorted by key to keep the list steady
  // between calls.
  std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first.Compare(b.first) < 0; });
  std::vector<DXFObjectLQ*> out;
  for (auto& [key, layer] : all) out.push_back(layer);
  return out;
}

// --- Figure to points ---

int DxfLineworkSeam::StorePoint(PNT& point, const wchar_t* note) {
  // Without a current point store the result is 0, which FigureToPoints treats as a failed store.
  CSvPnts* points = CurrentPointAccess();
  return points ? points->StoreWithNextId(&point, note) : 0;
}

// Walks the nodes in pieces, a straight one of two nodes or an arc of three. A figure with fewer
// than two nodes stores nothing and returns 1. When a store fails the walk stops with 0, and
// points stored up to then remain.
int FigureToPoints(figure_rec* figure, DxfLineworkSeam& linework) {
  if (!figure) return 0;
  // The feature found for the layer's name takes precedence over the one currently being measured.
  FEATURE_CONTROL* feature = figure->feature ? figure->feature : linework.CurrentFeature();
  // The first answer stores points only; the other also builds a new figure.
  const bool build = tw::jobdata::prompts::AskYesNo(CLoadStr(27802), CLoadStr(27803)) != 1;
  const CString note = CLoadStr(27806);
  // Each vertex is stored under its new name; the new figure runs through the stored points.
  auto store = [&](const segment_pnt* n, PNT& p) {
    crds_initPnt(&p);
    p.E = n->pnt.E;
    p.N = n->pnt.N;
    p.Z = n->pnt.Z;
    return linework.StorePoint(p, note.GetString()) != 0;
  };
  auto add = [&](const PNT& p, int command) {
    if (build) linework.AddPoint(feature, p, command);
  };
  PNT a, b, c;
  for (const segment_pnt* n = figure->first; n && n->next;) {
    const segment_pnt* s = n->next;
    if (s->type == 0) {
      if (!store(n, a) || !store(s, b)) return 0;
      add(a, kStraightNode);
      add(b, kStraightNode);
      n = s;
    } else if (s->type == 3 && s->next) {
      const segment_pnt* t = s->next;
      if (!store(n, a) || !store(s, b) || !store(t, c)) return 0;
      add(a, kStraightNode);
      add(b, kArcMiddleNode);
      add(c, kStraightNode);
      // An arc finishes the figure being built, so a piece that follows it goes into a new one.
      if (build) linework.SetFigureOpen(0);
      n = t;
    } else {
      // A node of another type, or an arc middle with nothing after it, is stepped over without
      // storing.
      n = s;
    }
  }
  if (build) linework.SetFigureOpen(0);
  return 1;
}

}  // namespace tw::jobdata
