/*
 * Runs the DXF layer collection against an in-memory graphics model, so no drawing surface is
 * needed. For the sample files a Python reader dumps layers and entities as text, the dump is
 * parsed into items, and the fixture feeds those to the collection and the graphics model; each
 * item is then selected and the figure made from it is compared with the dump. Two further tests
 * use hand-made layers: one for same-named layers of different files, switching and unloading, the
 * other for turning picked line work and markers into points. The graphics model is shared state:
 * an item has to be selected there before a layer is asked for its figure.
 */
#include "app/jobdata/DXFLayers.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "app/jobdata/CgPointLQ.h"
#include "app/jobdata/JobDataSeams.h"
#include "app/jobdata/tests/JobDataFixture.h"
#include "platform/grid/GridCtrl.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "testing/FrameworkSession.h"
#include "testing/PeerTool.h"

namespace {

using tw::jobdata::DXFCollectionLQ;
using tw::jobdata::DxfGraphics;
using tw::jobdata::DXFObjectLQ;
using tw::jobdata::DxfPoint3;
using tw::jobdata::MemoryDxfGraphics;

const std::string kDxf = std::string(TW_SHARED_DATA_DIR) + "/dxf/";

// The peer's reading of a DXF file (python3-ezdxf): its layers and the entities of its model
// space, as the DXF reader hands them to the layers: POINT a marker; LWPOLYLINE, 2D/3D
// POLYLINE and LINE a polyline (a LINE of two vertices; bulges are not kept, the vertices are);
// ARC a circular arc by its start, middle and end; TEXT and MTEXT text; anything else (3DFACE,
// CIRCLE, INSERT, SOLID ...) a graphics item that is shown only.
std::string PeerDump(const std::string& file) {
  // Each output line is a kind letter, the layer and a payload, split by tabs, with all layer
  // lines first. Layers that only an entity mentions are added to the set, so every entity finds
  // its layer later. Numbers are printed with %r, which reads back to the same double, so the test
  // can compare exactly. The arc span is taken modulo 360: from 350 to 10 degrees it is 20, giving
  // points at 350, 360 and 370; equal angles give 0, which becomes a full 360.
  static const char* kScript = R"PY(
import sys, math, ezdxf
from ezdxf import recover
try:
    doc = ezdxf.readfile(sys.argv[1])
except Exception:
    doc, auditor = recover.readfile(sys.argv[1])
layers = set(l.dxf.name for l in doc.layers)
out = []
for e in doc.modelspace():
    t = e.dxftype(); lay = e.dxf.get('layer', '0'); layers.add(lay)
    if t == 'POINT':
        p = e.dxf.location; out.append('M\t%s\t%r %r %r' % (lay, p.x, p.y, p.z))
    elif t == 'LWPOLYLINE':
        el = e.dxf.get('elevation', 0.0)
        pts = [(x, y, el) for x, y, *_ in e.get_points()]
        out.append('P\t%s\t%s' % (lay, ' '.join('%r %r %r' % p for p in pts)))
    elif t == 'POLYLINE' and (e.is_2d_polyline or e.is_3d_polyline):
        pts = [(v.dxf.location.x, v.dxf.location.y, v.dxf.location.z) for v in e.vertices]
        out.append('P\t%s\t%s' % (lay, ' '.join('%r %r %r' % p for p in pts)))
    elif t == 'LINE':
        s, f = e.dxf.start, e.dxf.end
        out.append('P\t%s\t%r %r %r %r %r %r' % (lay, s.x, s.y, s.z, f.x, f.y, f.z))
    elif t == 'ARC':
        c = e.dxf.center; r = e.dxf.radius; a0 = e.dxf.start_angle; a1 = e.dxf.end_angle
        span = (a1 - a0) % 360.0 or 360.0
        pts = [(c.x + r * math.cos(math.radians(a)), c.y + r * math.sin(math.radians(a)), c.z) for a in (a0, a0 + span / 2, a0 + span)]
        out.append('A\t%s\t%s' % (lay, ' '.join('%r %r %r' % p for p in pts)))
    elif t in ('TEXT', 'MTEXT'):
        out.append('T\t%s\t' % lay)
    else:
        out.append('O\t%s\t%s' % (lay, t))
for l in sorted(layers):
    print('L\t%s\t' % l)
for o in out: print(o)
)PY";
  const std::string script = (std::filesystem::temp_directory_path() / "tw_dxf_dump.py").string();
  // The stream is a temporary, so the script is flushed and closed at the end of this statement,
  // before Python opens it.
  std::ofstream(script) << kScript;
  return tw::testing::RunTool("/usr/bin/python3 '" + script + "' '" + file + "' 2>/dev/null");
}

// One line of the dump. The points stay empty for layers, texts and other graphics.
struct PeerItem {
  char kind;
  std::string layer;
  std::vector<DxfPoint3> points;
};

// Turns a line such as "M, tab, WALLS, tab, 1.0 2.0 3.0" into kind M, layer WALLS and one point.
// Lines without two tabs are skipped, so empty output gives an empty list, which the caller's
// layer count check then reports.
std::vector<PeerItem> ParseDump(const std::string& dump) {
  std::vector<PeerItem> items;
  std::istringstream lines(dump);
  std::string line;
  while (std::getline(lines, line)) {
    const std::size_t a = line.find('\t'), b = line.find('\t', a + 1);
    if (a == std::string::npos || b == std::string::npos) continue;
    PeerItem item{line[0], line.substr(a + 1, b - a - 1), {}};
    // For the other kinds the third field is empty or holds an entity type name, not numbers.
    if (item.kind == 'M' || item.kind == 'P' || item.kind == 'A') {
      std::istringstream numbers(line.substr(b + 1));
      DxfPoint3 p;
      while (numbers >> p.x >> p.y >> p.z) item.points.push_back(p);
    }
    items.push_back(item);
  }
  return items;
}

// Widens byte by byte without decoding. Adding a layer and looking it up both go through here, so
// the two spellings agree.
CString Wide(const std::string& s) { return CString(std::wstring(s.begin(), s.end()).c_str()); }

class DxfLayers : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    ASSERT_TRUE(tw::testing::StartFramework(&error)) << error;
    TestApp();  // texts come through the application's resource library
  }
  void SetUp() override {
    // The seam keeps pointing at a member of this fixture, so TearDown has to reset it before the
    // member is destroyed.
    tw::jobdata::SetDxfGraphics(&graphics);
    prompts.otherwise = 1;
    prompts.Start();
  }
  void TearDown() override {
    tw::jobdata::SetDxfGraphics(nullptr);
    prompts.Stop();
  }
  // Hands a file's layers and entities to the collection as the DXF reader does; the keys
  // of the items in file order.
  std::vector<long> Feed(DXFCollectionLQ& layers, const std::string& file, const std::vector<PeerItem>& items) {
    // Layers go in first because an item is added under its layer's segment key; the map's at()
    // throws if an entity names a layer that has no layer line.
    std::map<std::string, DXFObjectLQ*> byName;
    for (const PeerItem& i : items)
      if (i.kind == 'L') byName[i.layer] = layers.AddLayer(Wide(i.layer), Wide(file));
    std::vector<long> keys;
    for (const PeerItem& i : items) {
      if (i.kind == 'L') continue;
      const DxfGraphics::Kind kind = i.kind == 'M'   ? DxfGraphics::Kind::Marker
                                     : i.kind == 'P' ? DxfGraphics::Kind::Polyline
                                     : i.kind == 'A' ? DxfGraphics::Kind::Arc
                                     : i.kind == 'T' ? DxfGraphics::Kind::Text
                                                     : DxfGraphics::Kind::Other;
      keys.push_back(graphics.AddItem(byName.at(i.layer)->getNDCkey(), kind, i.points));
    }
    return keys;
  }

  MemoryDxfGraphics graphics;
  tw::testing::PromptKeys prompts;
};

TEST_F(DxfLayers, SampleLayersPolylinesAndArcsAreThoseThePeerReads) {
  // The origin is added to an item's coordinates when a figure is made, x going to E and y to N:
  // an item at 5, 7, 1 comes back as E 1005, N 2007, Z 11.
  graphics.SetSceneOrigin({1000.0, 2000.0, 10.0});
  int polylines = 0, arcs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kDxf)) {
    const std::string file = entry.path().string();
    SCOPED_TRACE(file);
    const std::vector<PeerItem> items = ParseDump(PeerDump(file));
    std::size_t layerCount = 0;
    for (const PeerItem& i : items) layerCount += i.kind == 'L';
    ASSERT_GT(layerCount, 0u);
    DXFCollectionLQ layers;
    const std::vector<long> keys = Feed(layers, file, items);
    EXPECT_EQ(layers.Layers().size(), layerCount);
    std::size_t k = 0;
    for (const PeerItem& i : items) {
      if (i.kind == 'L') continue;
      // The keys cover only the entities, so this index moves on only after layer lines have been
      // skipped.
      const long key = keys[k++];
      // The selection decides both the figure and the three static queries below, so it must be
      // set first.
      graphics.Select(key);
      DXFObjectLQ* layer = nullptr;
      ASSERT_TRUE(layers.Lookup(Wide(i.layer), layer));
      figure_rec* figure = layer->SelectionToFigure();
      EXPECT_EQ(DXFObjectLQ::IsPolylineSelected(), i.kind == 'P' ? 1 : 0);
      EXPECT_EQ(DXFObjectLQ::IsArcSelected(), i.kind == 'A' ? 1 : 0);
      EXPECT_EQ(DXFObjectLQ::IsMarkerSelected(), i.kind == 'M' ? 1 : 0);
      if (i.kind != 'P' && i.kind != 'A') {
        EXPECT_EQ(figure, nullptr);
        continue;
      }
      ASSERT_NE(figure, nullptr);
      EXPECT_EQ(figure->figType, 6);
      EXPECT_EQ(figure->code, Wide(i.layer));
      std::size_t n = 0;
      for (segment_pnt* node = figure->first; node; node = node->next, ++n) {
        // Stops a figure with too many nodes before the index runs past the peer's points; the
        // count after the loop catches one with too few.
        ASSERT_LT(n, i.points.size());
        EXPECT_EQ(node->pnt.E, i.points[n].x + 1000.0);
        EXPECT_EQ(node->pnt.N, i.points[n].y + 2000.0);
        EXPECT_EQ(node->pnt.Z, i.points[n].z + 10.0);
        // Only the middle point of an arc is marked, with type 3.
        EXPECT_EQ(node->type, i.kind == 'A' && n == 1 ? 3 : 0);
      }
      EXPECT_EQ(n, i.points.size());
      (i.kind == 'P' ? polylines : arcs)++;
    }
    layers.CacheUnload();
    EXPECT_TRUE(layers.Layers().empty());
  }
  // The sample folder holds both kinds.
  EXPECT_GT(polylines, 20);
  // These minimums keep the test from passing without having compared anything, as it would with
  // an empty folder.
  EXPECT_GT(arcs, 5);
}

TEST_F(DxfLayers, SameNamedLayersOfTwoFilesAreBothKeptSwitchedAndUnloadedFileByFile) {
  DXFCollectionLQ layers;
  DXFObjectLQ* first = layers.AddLayer(L"WALLS", L"\\a.dxf");
  DXFObjectLQ* other = layers.AddLayer(L"ROADS", L"\\a.dxf");
  DXFObjectLQ* second = layers.AddLayer(L"WALLS", L"\\b.dxf");
  ASSERT_EQ(layers.Layers().size(), 3u);
  EXPECT_NE(first, second);
  EXPECT_TRUE(graphics.SegmentExists(first->getNDCkey()));
  EXPECT_TRUE(graphics.SegmentExists(second->getNDCkey()));
  CString hud;
  second->getHUDInfo(hud);
  // The last 7 characters are the five of WALLS plus the line end.
  EXPECT_EQ(std::wstring(hud.GetString()).substr(hud.GetLength() - 7), L"WALLS\r\n");

  // Both switch through the layer list.
  CGridCtrl grid;
  grid.SetRowCount(3);
  grid.SetColumnCount(2);
  // A click finds its layer through the pointer in column 0 of the row, so two rows with the same
  // name still switch separately.
  grid.SetItemData(1, 0, reinterpret_cast<LPARAM>(first));
  grid.SetItemData(2, 0, reinterpret_cast<LPARAM>(second));
  // Clicks on the header row or outside column 0 return 0 and switch nothing.
  EXPECT_EQ(layers.OnGridClick(&grid, 0, 0), 0);
  EXPECT_EQ(layers.OnGridClick(&grid, 1, 1), 0);
  EXPECT_EQ(layers.OnGridClick(&grid, 1, 0), 1);
  EXPECT_EQ(first->isVisible(), 0);
  EXPECT_FALSE(graphics.Visible(first->getNDCkey()));
  EXPECT_EQ(grid.GetItemImage(1, 0), 0);
  EXPECT_EQ(layers.OnGridClick(&grid, 2, 0), 1);
  EXPECT_EQ(second->isVisible(), 0);
  EXPECT_EQ(layers.OnGridClick(&grid, 2, 0), 1);
  EXPECT_EQ(second->isVisible(), 1);
  EXPECT_EQ(grid.GetItemImage(2, 0), 1);

  layers.SetTextVisible(1);
  // Text visibility is kept under the collection's own key, not under that of a single layer.
  EXPECT_TRUE(graphics.TextVisible(layers.getNDCkey()));
  layers.SetTextVisible(0);
  EXPECT_FALSE(graphics.TextVisible(layers.getNDCkey()));

  // Reading a file again replaces its layers; a failed file takes only its own layers.
  const long firstSegment = first->getNDCkey();
  DXFObjectLQ* again = layers.AddLayer(L"WALLS", L"\\a.dxf");
  // Still three: the new WALLS took the place of the first one, while ROADS and the second file's
  // WALLS stayed.
  EXPECT_EQ(layers.Layers().size(), 3u);
  EXPECT_FALSE(graphics.SegmentExists(firstSegment));
  const long secondSegment = second->getNDCkey();
  // Takes ROADS and the newly read WALLS, leaving only the layer of the other file.
  layers.UnloadFile(L"\\a.dxf");
  ASSERT_EQ(layers.Layers().size(), 1u);
  EXPECT_EQ(layers.Layers().front(), second);
  EXPECT_TRUE(graphics.SegmentExists(secondSegment));
  (void)again, (void)other;
  layers.CacheUnload();
  EXPECT_TRUE(layers.Layers().empty());
  EXPECT_FALSE(graphics.SegmentExists(secondSegment));
}

// Counts what FigureToPoints offers the point store and the figure it builds.
class Linework : public tw::jobdata::DxfLineworkSeam {
 public:
  int StorePoint(PNT& point, const wchar_t* note) override {
    // The store names the point, as the job's next point name would.
    std::swprintf(point.name, sizeof point.name / sizeof point.name[0], L"D%zu", stored.size() + 1);
    stored.push_back(point);
    notes.push_back(note);
    // The point is recorded before the answer is chosen, so a refused point counts too. The
    // failing call is numbered from 1, and 0 means none fails.
    return failAt == static_cast<int>(stored.size()) ? 0 : 1;
  }
  void AddPoint(FEATURE_CONTROL*, const PNT& point, int command) override {
    commands.push_back(command);
    names.emplace_back(point.name);
  }
  void SetFigureOpen(int open) override { closes.push_back(open); }
  std::vector<PNT> stored;
  std::vector<std::wstring> notes, names;
  std::vector<int> commands, closes;
  int failAt = 0;
};

TEST_F(DxfLayers, PickedLineWorkAndMarkersBecomeJobData) {
  DXFCollectionLQ layers;
  DXFObjectLQ* layer = layers.AddLayer(L"FENCE", L"\\site.dxf");
  const long seg = layer->getNDCkey();
  const long polyline =
      graphics.AddItem(seg, DxfGraphics::Kind::Polyline, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 20, 1}});
  const long arc = graphics.AddItem(seg, DxfGraphics::Kind::Arc, {{0, 0, 0}, {5, 5, 0}, {10, 0, 0}});
  const long marker = graphics.AddItem(seg, DxfGraphics::Kind::Marker, {{3, 4, 5}});

  // Five vertices, first answer: eight points offered (two per segment), no figure.
  graphics.Select(polyline);
  figure_rec* figure = layer->SelectionToFigure();
  ASSERT_NE(figure, nullptr);
  EXPECT_EQ(figure->nodeCount, 5);
  prompts.otherwise = 1;
  Linework points;
  EXPECT_EQ(tw::jobdata::FigureToPoints(figure, points), 1);
  // Five vertices make four segments, each offering its start and its end.
  EXPECT_EQ(points.stored.size(), 8u);
  EXPECT_TRUE(points.commands.empty());
  EXPECT_EQ(points.stored[1].E, points.stored[2].E);  // inner vertices come twice

  // An arc with the other answer: three points and a figure of straight, arc middle, straight.
  graphics.Select(arc);
  figure = layer->SelectionToFigure();
  ASSERT_NE(figure, nullptr);
  EXPECT_EQ(figure->nodeCount, 3);
  EXPECT_EQ(figure->first->next->type, 3);
  EXPECT_EQ(figure->first->next->kind2, 2);
  // The answer 0 takes the other branch, which stores each vertex once and builds a figure.
  prompts.otherwise = 0;
  Linework built;
  EXPECT_EQ(tw::jobdata::FigureToPoints(figure, built), 1);
  EXPECT_EQ(built.stored.size(), 3u);
  EXPECT_EQ(built.commands, (std::vector<int>{2332, 2334, 2332}));
  // The new figure runs through the points just stored, by their names.
  EXPECT_EQ(built.names, (std::vector<std::wstring>{L"D1", L"D2", L"D3"}));
  EXPECT_FALSE(built.closes.empty());
  for (int open : built.closes) EXPECT_EQ(open, 0);

  // A failed store ends the walk with 0.
  graphics.Select(polyline);
  figure = layer->SelectionToFigure();
  Linework failing;
  failing.failAt = 3;
  EXPECT_EQ(tw::jobdata::FigureToPoints(figure, failing), 0);
  // The refused third point is the last one offered; the remaining two vertices are not tried.
  EXPECT_EQ(failing.stored.size(), 3u);

  // A marker: no figure, a point named by its text with the layer's name as description.
  graphics.SetSceneOrigin({100, 200, 0});
  graphics.Select(marker);
  EXPECT_EQ(layer->SelectionToFigure(), nullptr);
  // The caller owns the returned point, so the smart pointer frees it.
  std::unique_ptr<CgPointLQ> p(layer->MarkerToPoint(marker));
  ASSERT_NE(p, nullptr);
  // Marker 3, 4, 5 plus origin 100, 200, 0 gives easting 103, northing 204 and elevation 5.
  EXPECT_EQ(p->getEasting(), 103.0);
  EXPECT_EQ(p->getNorthing(), 204.0);
  EXPECT_EQ(p->getElevation(), 5.0);
  EXPECT_EQ(p->getDesc(), CString(L"FENCE"));
  // The key of an item that is not a marker gives no point.
  EXPECT_EQ(layer->MarkerToPoint(polyline), nullptr);
}

}  // namespace
