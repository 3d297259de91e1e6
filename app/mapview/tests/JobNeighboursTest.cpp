// The map's layers and the DXF export on the job's own data: DXF layers filed in the job
// document's collection through the background map manager, a failed file taking only its
// own layers, and the job's figures written as 3D polylines that ezdxf reads back.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "app/jobdata/CgPointLQ.h"
#include "app/jobdata/CgPointsLQ.h"
#include "app/jobdata/DXFLayers.h"
#include "app/jobdata/GradeModelLQ.h"
#include "app/jobdata/LXDocLQ.h"
#include "app/jobdata/ModelCollectionsLQ.h"
#include "app/jobdata/ParcelsLQ.h"
#include "app/jobdata/ProgramLandXMLFactory.h"
#include "app/jobdata/ZonesLQ.h"
#include "app/mapview/BackGndMgrDlg.h"
#include "app/mapview/JobNeighbours.h"
#include "app/mapview/ProgramMap.h"
#include "app/mapview/NDCView.h"
#include "app/mapview/NDCDxf.h"
#include "app/mapview/NDCModel.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "platform/graphics/db/Database.h"
#include "testing/PeerTool.h"
#include "tools/base/FeatureCodeFile.h"
#include "tools/base/SegmentPnt.h"

namespace {

const char* kSiteDxf =
    "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n0\nLAYER\n2\nWalls\n62\n1\n0\nLAYER\n2\nDoors\n62\n2\n0\nENDTAB\n"
    "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nLINE\n8\nWalls\n10\n100\n20\n200\n30\n0\n11\n110\n21\n220\n31\n0\n"
    "0\nPOINT\n8\nStreet lights\n10\n90\n20\n190\n30\n0\n0\nENDSEC\n0\nEOF\n";
// Its own layer table (one name shared with the good file), then a code line that is no number.
const char* kBadDxf =
    "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n0\nLAYER\n2\nWalls\n62\n3\n0\nLAYER\n2\nFences\n62\n4\n0\nENDTAB\n"
    "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nLINE\n8\nFences\nten\n1\n0\nENDSEC\n0\nEOF\n";

// The collection's layers as "name|file" texts.
std::set<std::wstring> CollectionLayers() {
  std::set<std::wstring> out;
  for (const auto* l : theLXDoc().dxfLayers().Layers())
    out.insert(std::wstring(l->getName().GetString()) + L"|" + l->getFile().GetString());
  return out;
}

class JobNeighbours : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    tw::mapview::JobDxf().UnloadAll();
    gk::Database::Reset();
    model_ = std::make_unique<NDCModel>();
    tw::mapview::SetDxfJobSource(&source_);
    std::filesystem::create_directories(Host("Projects/J1/maps"));
  }
  void TearDown() override {
    tw::mapview::JobDxf().UnloadAll();
    tw::mapview::SetDxfJobSource(nullptr);
    model_.reset();
    ShellTest::TearDown();
  }
  // The background manager on the program's map, installed as the program does, with the job
  // model's LandXML layer.
  std::unique_ptr<CBackGndMgrDlg> ProgramMapManager(tw::mapview::ProgramMap& map) {
    map.Install();
    theLXDoc().Init(0);
    auto m = Manager();
    m->SetModel(map.Model());
    return m;
  }
  std::unique_ptr<CBackGndMgrDlg> Manager() {
    auto m = std::make_unique<CBackGndMgrDlg>();
    m->SetModel(model_.get());
    m->SetJobFolder(L"\\Projects\\J1\\");
    m->SetUnitsPerMetre(1.0);
    return m;
  }
  tw::mapview::JobDxfSource source_;
  std::unique_ptr<NDCModel> model_;
};

TEST_F(JobNeighbours, ImportedLayersLandInTheJobAndAFailedFileTakesOnlyItsOwn) {
  std::ofstream(Host("Projects/J1/maps/site.dxf")) << kSiteDxf;
  std::ofstream(Host("Projects/J1/maps/bad.dxf")) << kBadDxf;
  const std::wstring site = L"\\Projects\\J1\\maps\\site.dxf", bad = L"\\Projects\\J1\\maps\\bad.dxf";
  auto m = Manager();
  ASSERT_TRUE(m->LoadLayer(site, L"1"));
  // A layer used before (or without) the table is made like a table's layer.
  const std::set<std::wstring> good = {L"Walls|" + site, L"Doors|" + site, L"Street lights|" + site};
  EXPECT_EQ(CollectionLayers(), good);

  EXPECT_FALSE(m->LoadLayer(bad, L"1"));
  EXPECT_EQ(CollectionLayers(), good);
  EXPECT_EQ(tw::mapview::JobDxf().Layers().size(), 3u);

  // A file read again replaces its own layers; removing it empties the collection of them.
  ASSERT_TRUE(tw::mapview::JobDxf().ImportDxf(model_.get(), site) == 1);
  EXPECT_EQ(CollectionLayers(), good);
  ASSERT_TRUE(tw::mapview::JobDxf().UnloadFile(site));
  EXPECT_TRUE(CollectionLayers().empty());
}

TEST_F(JobNeighbours, TheLandXmlLayerIsReadUnderTheJobAndABrokenFileChangesNothing) {
  std::ofstream(Host("Projects/J1/J1.xml"))
      << "<?xml version=\"1.0\"?><LandXML><CgPoints><CgPoint name=\"1\">2000 1000 10</CgPoint></CgPoints></LandXML>";
  std::ofstream(Host("Projects/J1/broken.xml")) << "<?xml version=\"1.0\"?><LandXML><CgPoints>";
  tw::mapview::JobLandXmlLayer& xml = tw::mapview::JobLandXml();
  auto m = Manager();
  EXPECT_TRUE(m->LoadLayer(L"\\Projects\\J1\\J1.xml", L"Points"));
  EXPECT_TRUE(xml.Loaded());
  EXPECT_FALSE(m->LoadLayer(L"\\Projects\\J1\\broken.xml", L"Points"));
  EXPECT_TRUE(xml.Loaded());
  m->RemoveAllLayers();
  EXPECT_FALSE(xml.Loaded());
}

// Items of the kinds under a segment and all its sub-segments.
int ItemsUnder(HC_KEY segment, const char* kinds) {
  char path[1024] = "";
  HC_Show_Segment(segment, path);
  int n = 0;
  std::vector<HC_KEY> subs;
  HC_Begin_Contents_Search(path, "segments");
  char type[64];
  HC_KEY key = 0;
  while (HC_Find_Contents(type, &key)) subs.push_back(key);
  HC_End_Contents_Search();
  HC_Begin_Contents_Search(path, kinds);
  while (HC_Find_Contents(type, &key)) ++n;
  HC_End_Contents_Search();
  for (HC_KEY sub : subs) n += ItemsUnder(sub, kinds);
  return n;
}

// The first item of a kind under a segment and its sub-segments (0: none).
HC_KEY FirstItemUnder(HC_KEY segment, const char* kind) {
  char path[1024] = "";
  HC_Show_Segment(segment, path);
  std::vector<HC_KEY> subs;
  char type[64];
  HC_KEY key = 0, found = 0;
  HC_Begin_Contents_Search(path, kind);
  if (HC_Find_Contents(type, &key)) found = key;
  HC_End_Contents_Search();
  if (found) return found;
  HC_Begin_Contents_Search(path, "segments");
  while (HC_Find_Contents(type, &key)) subs.push_back(key);
  HC_End_Contents_Search();
  for (HC_KEY sub : subs)
    if ((found = FirstItemUnder(sub, kind))) return found;
  return 0;
}

// On the program's map the job's DXF layers are the reader's segments: a tapped marker becomes
// a point at its place, a tapped line the layer's figure of kind 6; taking the file away
// leaves neither layers nor segments behind.
TEST_F(JobNeighbours, TheProgramsDxfLayersAreTheReadersSegmentsAndTheirItemsBecomeJobData) {
  std::ofstream(Host("Projects/J1/maps/site.dxf")) << kSiteDxf;
  const std::wstring site = L"\\Projects\\J1\\maps\\site.dxf";
  tw::mapview::ProgramMap map;
  auto m = ProgramMapManager(map);
  ASSERT_TRUE(m->LoadLayer(site, L"1"));
  std::map<std::wstring, HC_KEY> segments;
  for (const tw::mapview::DxfLayer& l : tw::mapview::JobDxf().Layers())
    segments[std::wstring(CString::FromUtf8(l.name).GetString())] = l.segment;
  ASSERT_EQ(segments.size(), 3u);
  tw::jobdata::DXFObjectLQ *walls = nullptr, *lights = nullptr;
  for (auto* l : theLXDoc().dxfLayers().Layers()) {
    EXPECT_EQ(l->getNDCkey(), segments[l->getName().GetString()]) << l->getName().GetString();
    if (l->getName() == L"Walls") walls = l;
    if (l->getName() == L"Street lights") lights = l;
  }
  ASSERT_TRUE(walls && lights);

  tw::mapview::MapNeighbours& neighbours = map;
  const HC_KEY marker = FirstItemUnder(lights->getNDCkey(), "markers");
  const HC_KEY line = FirstItemUnder(walls->getNDCkey(), "polylines");
  ASSERT_NE(marker, 0);
  ASSERT_NE(line, 0);
  Object* point = map.MarkerToPoint(lights, marker);
  ASSERT_NE(point, nullptr);
  EXPECT_EQ(point->getType(), eDXFObject);
  auto* cg = static_cast<CgPointLQ*>(point);
  EXPECT_NEAR(cg->getEasting(), 90.0, 1e-9);
  EXPECT_NEAR(cg->getNorthing(), 190.0, 1e-9);
  EXPECT_EQ(cg->getDesc(), L"Street lights");
  EXPECT_EQ(map.MarkerToPoint(walls, line), nullptr);
  EXPECT_EQ(neighbours.DxfSelectionKind(point, marker), 1);
  EXPECT_EQ(neighbours.DxfSelectionToFigure(lights, marker), nullptr);
  EXPECT_EQ(neighbours.DxfSelectionKind(walls, line), 2);
  segment_pnt* first = neighbours.DxfSelectionToFigure(walls, line);
  ASSERT_TRUE(first && first->next && !first->next->next);
  EXPECT_EQ(first->owner->figType, 6);
  EXPECT_EQ(first->owner->code, L"Walls");
  EXPECT_NEAR(first->pnt.E, 100.0, 1e-9);
  EXPECT_NEAR(first->pnt.N, 200.0, 1e-9);
  EXPECT_NEAR(first->next->pnt.E, 110.0, 1e-9);
  EXPECT_NEAR(first->next->pnt.N, 220.0, 1e-9);

  ASSERT_TRUE(tw::mapview::JobDxf().UnloadFile(site));
  EXPECT_TRUE(CollectionLayers().empty());
  for (const auto& [name, key] : segments) EXPECT_FALSE(HC_Show_Existence_By_Key(key, "self"));
}

TEST_F(JobNeighbours, TheLandXmlLayerFillsTheDocumentUnderTheMapAndASaveUnderANewNameTakesItOver) {
  std::ofstream(Host("Projects/J1/site.xml"))
      << "<?xml version=\"1.0\"?><LandXML><CgPoints name=\"Control\"><CgPoint name=\"1\">2000 1000 10</CgPoint>"
         "<CgPoint name=\"2\">2010 1030 11</CgPoint></CgPoints>"
         "<Parcels><Parcel name=\"Lot 1\"><CoordGeom><Line><Start>2000 1000</Start><End>2000 1040</End></Line>"
         "<Line><Start>2000 1040</Start><End>2020 1040</End></Line></CoordGeom></Parcel></Parcels></LandXML>";
  // The map as the program installs it: the model's segments, the job data's markers and the
  // job model's drawing calls.
  tw::mapview::ProgramMap map;
  auto m = ProgramMapManager(map);
  ASSERT_TRUE(m->LoadLayer(L"\\Projects\\J1\\site.xml", L""));
  // The file's point group and parcel are filed in the document's own collections, whose
  // segments hang under the map model.
  tw::mapview::JobLandXmlLayer& xml = tw::mapview::JobLandXml();
  const HC_KEY points = xml.CollectionSegment(L"Points"), parcels = xml.CollectionSegment(L"Parcels");
  ASSERT_NE(points, 0);
  ASSERT_NE(parcels, 0);
  CgPointsLQ* control = theLXDoc().cgPoints().Find(L"Control");
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(control->pointMap().GetCount(), 2);
  EXPECT_EQ(theLXDoc().parcels().GetCount(), 1);
  char path[512] = "";
  HC_Show_Segment(parcels, path);
  char model[512] = "";
  HC_Show_Segment(map.Model()->GetModelKey(), model);
  EXPECT_EQ(std::string(path).rfind(model, 0), 0u) << path;
  // What shows: the group's two markers in its own segment under the map model, and the
  // parcel's two lines.
  ASSERT_NE(control->getNDCkey(), 0);
  EXPECT_EQ(ItemsUnder(static_cast<HC_KEY>(control->getNDCkey()), "marker"), 2);
  EXPECT_EQ(ItemsUnder(parcels, "polyline,line"), 2) << ItemsUnder(parcels, "everything");
  // Hiding a collection hides its segment.
  tw::mapview::JobLandXml().SetCollectionVisible(L"Parcels", false);
  char vis[256] = "";
  HC_Open_Segment_By_Key(parcels);
  HC_Show_Visibility(vis);
  HC_Close_Segment();
  EXPECT_NE(std::string(vis).find("off"), std::string::npos) << vis;

  // Saved under another name, the job's LandXML layer is that file (not read again).
  m->ReplaceXmlLayer(L"\\Projects\\J1\\site2.xml");
  EXPECT_EQ(m->GetXmlLayerPath(), L"\\Projects\\J1\\site2.xml");
  int xmlFiles = 0, collections = 0;
  for (const auto& r : m->Records()) {
    xmlFiles += r->kind == structRecTree::kXmlFile;
    collections += r->kind == structRecTree::kXmlCollection;
  }
  EXPECT_EQ(xmlFiles, 1);
  EXPECT_EQ(collections, 4);
  EXPECT_EQ(theLXDoc().cgPoints().Find(L"Control"), control);
  m->RemoveAllLayers();
  theLXDoc().Reset();
  EXPECT_TRUE(tw::mapview::KitErrorTrace().empty()) << tw::mapview::KitErrorTrace().front();
}

// What the kit would show of a segment's text and lines, with everything it inherits.
std::uint32_t NetVisible(HC_KEY segment) {
  gk::Segment* s = gk::Database::Get().SegmentByKey(segment);
  return s ? gk::Database::Get().NetByOwners(s).visible : 0u;
}

TEST_F(JobNeighbours, AParcelsLabelShowsWithItsLinesAndTheLayerSwitchHidesBoth) {
  std::ofstream(Host("Projects/J1/lots.xml"))
      << "<?xml version=\"1.0\"?><LandXML><Parcels name=\"Lots\"><Parcel name=\"Lot 7\"><Center>1020 2020</Center>"
         "<CoordGeom><Line><Start>1000 2000</Start><End>1000 2040</End></Line>"
         "<Line><Start>1000 2040</Start><End>1040 2040</End></Line></CoordGeom></Parcel></Parcels></LandXML>";
  tw::mapview::ProgramMap map;
  auto m = ProgramMapManager(map);
  ASSERT_TRUE(m->LoadLayer(L"\\Projects\\J1\\lots.xml", L""));
  ParcelsLQ* lots = theLXDoc().parcels().Find(L"Lots");
  ASSERT_NE(lots, nullptr);
  ParcelLQ* lot = lots->parcels().Find(L"Lot 7");
  ASSERT_NE(lot, nullptr);
  const HC_KEY parcel = static_cast<HC_KEY>(lot->getNDCkey());
  ASSERT_NE(parcel, 0);
  EXPECT_EQ(ItemsUnder(parcel, "text"), 1);
  EXPECT_EQ(ItemsUnder(parcel, "polyline,line"), 2);

  struct Case {
    const char* step;
    bool shown;
  };
  auto& layer = tw::mapview::JobLandXml();
  for (const Case& c : {Case{"as loaded", true}, Case{"hidden", false}, Case{"shown again", true}}) {
    if (std::string(c.step) != "as loaded") layer.SetCollectionVisible(L"Parcels", c.shown);
    const std::uint32_t net = NetVisible(parcel);
    EXPECT_EQ((net & gk::kText) != 0, c.shown) << c.step;
    EXPECT_EQ((net & gk::kLines) != 0, c.shown) << c.step;
    // The group's own display choice (no faces) holds after the switch too.
    EXPECT_EQ(net & gk::kFaces, 0u) << c.step;
  }
  m->RemoveAllLayers();
  theLXDoc().Reset();
  EXPECT_TRUE(tw::mapview::KitErrorTrace().empty()) << tw::mapview::KitErrorTrace().front();
}

TEST_F(JobNeighbours, AGradeSurfaceReadFromAFileDrawsItsRibbonsOnTheMap) {
  // A 100 m road with a 3.5 m lane on each side, read as the program reads a file.
  std::ofstream(Host("Projects/J1/road.xml"))
      << "<?xml version=\"1.0\"?><LandXML><Alignments name=\"Roads\"><Alignment name=\"CL\" length=\"100\" "
         "staStart=\"0\"><CoordGeom><Line><Start>2000 1000</Start><End>2000 1100</End></Line></CoordGeom>"
         "</Alignment></Alignments><GradeModel name=\"GM\"><GradeSurface name=\"Road\" alignmentRef=\"CL\">"
         "<Zones side=\"left\"><Zone priority=\"1\" category=\"road surface\" staStart=\"0\" staEnd=\"100\" "
         "startWidth=\"3.5\" startVertValue=\"-2\" startVertType=\"slope\"/></Zones><Zones side=\"right\">"
         "<Zone priority=\"1\" category=\"road surface\" staStart=\"0\" staEnd=\"100\" startWidth=\"3.5\" "
         "startVertValue=\"-2\" startVertType=\"slope\"/></Zones></GradeSurface></GradeModel></LandXML>";
  tw::mapview::ProgramMap map;
  map.Install();
  theLXDoc().Init(0);
  ASSERT_EQ(tw::jobdata::ImportLandXmlFile(CString(Host("Projects/J1/road.xml").c_str()), false), 1);
  ASSERT_EQ(theLXDoc().gradeModels().GetCount(), 1);
  GradeModelLQ* model = theLXDoc().gradeModels().GetHead();
  ASSERT_NE(model, nullptr);
  ASSERT_EQ(model->surfaces().GetCount(), 1);
  POSITION pos = model->surfaces().GetStartPosition();
  CString key;
  GradeSurfaceLQ* road = nullptr;
  model->surfaces().GetNextAssoc(pos, key, road);
  ASSERT_NE(road, nullptr);

  // 100 m in 5 m steps on each side, every ribbon a filled quadrilateral under the surface's
  // own segment, below the document's grade models.
  EXPECT_EQ(road->Draw(0, 1), 40);
  const HC_KEY segment = static_cast<HC_KEY>(road->getNDCkey());
  ASSERT_NE(segment, 0);
  EXPECT_EQ(ItemsUnder(segment, "polygon"), 40);
  EXPECT_EQ(ItemsUnder(static_cast<HC_KEY>(theLXDoc().gradeModels().getNDCkey()), "polygon"), 40);
  // The ribbons cover the road in the map's local frame: 100 m along it, 3.5 m to each side.
  HPoint lo, hi;
  ASSERT_TRUE(HC_Compute_Circumcuboid_By_Key(segment, &lo, &hi));
  const NDCModel* m = map.Model();
  EXPECT_NEAR(lo.x, m->ToLocalX(1000.0), 1e-3);
  EXPECT_NEAR(hi.x, m->ToLocalX(1100.0), 1e-3);
  EXPECT_NEAR(lo.y, m->ToLocalY(1996.5), 1e-3);
  EXPECT_NEAR(hi.y, m->ToLocalY(2003.5), 1e-3);
  for (POSITION z = road->zones().GetHeadPosition(); z;) {
    ZonesLQ* side = road->zones().GetNext(z);
    Zone* lane = side->getZoneByPriority(0);
    ASSERT_NE(lane, nullptr);
    const std::uint32_t net = NetVisible(static_cast<HC_KEY>(lane->getNDCkey()));
    EXPECT_NE(net & gk::kFaces, 0u);
    EXPECT_NE(net & gk::kEdges, 0u);
  }
  // Drawn again, the ribbons replace the old ones.
  EXPECT_EQ(road->Draw(0, 0), 40);
  EXPECT_EQ(ItemsUnder(segment, "polygon"), 40);

  // The template's section into a view's own segment, in the section's frame (offset, height,
  // not shifted into the map's): each side a line from the centre out to its zone's edge, the
  // edge marked by the section symbol's image.
  const HC_KEY view = HC_KCreate_Segment("/sectionview");
  HC_Open_Segment_By_Key(view);
  road->DrawTemplateAt(50.0, 1.0, 0);
  HC_Close_Segment();
  EXPECT_EQ(ItemsUnder(view, "image"), 2);
  std::vector<float> ends;
  char type[64];
  HC_KEY item = 0;
  HC_Begin_Contents_Search("/sectionview", "polyline");
  while (HC_Find_Contents(type, &item)) {
    HPoint pts[4];
    int n = 0;
    HC_Show_Polyline(item, &n, nullptr);
    ASSERT_EQ(n, 2);
    HC_Show_Polyline(item, &n, pts);
    EXPECT_FLOAT_EQ(pts[0].x, 0.0f);
    EXPECT_FLOAT_EQ(pts[0].y, 0.0f);
    EXPECT_NEAR(pts[1].y, -0.07f, 1e-6);
    ends.push_back(pts[1].x);
  }
  HC_End_Contents_Search();
  EXPECT_EQ(ends, (std::vector<float>{-3.5f, 3.5f}));
  theLXDoc().Reset();
  EXPECT_TRUE(tw::mapview::KitErrorTrace().empty()) << tw::mapview::KitErrorTrace().front();
}

// Items of the kinds in the map's scale bar.
int ScaleBarItems(NDCView* view) {
  char hud[512] = "";
  HC_Show_Segment(view->GetHudKey(), hud);
  const std::string path = std::string(hud) + "/scalebar";
  int n = 0;
  char type[64];
  HC_KEY key = 0;
  HC_Begin_Contents_Search(path.c_str(), "geometry,text");
  while (HC_Find_Contents(type, &key)) ++n;
  HC_End_Contents_Search();
  return n;
}

// The program's map draws its scale bar in plan view while the application's switch is on
// (on at start), and none across a side view.
TEST_F(JobNeighbours, TheScaleBarShowsInPlanViewWhileItsSwitchIsOn) {
  tw::mapview::ProgramMap map;
  map.Install();
  CgPointsLQ points(nullptr);
  const long seg = map.CreateSegment(&points, L"Demo");
  points.setNDCkey(seg);
  map.InsertMarker(&points, L"", 1000.0, 2000.0, 10.0);
  map.InsertMarker(&points, L"", 1100.0, 2050.0, 30.0);
  map.Paint(nullptr, nullptr, CRect(0, 0, 0, 0));
  NDCView* view = map.GetNDCView();
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(TestApp().GetScaleBar(), 1);
  struct Case {
    int projection, on;
    bool drawn;
  };
  for (const Case& c : {Case{2, 1, true}, Case{2, 0, false}, Case{4, 1, false}}) {
    TestApp().SetScaleBar(c.on);
    view->SetProjectionMode(c.projection);
    view->DrawScaleBar();
    EXPECT_EQ(ScaleBarItems(view) > 0, c.drawn) << c.projection << " " << c.on;
  }
  TestApp().SetScaleBar(1);
  map.DeleteSegment(seg);
  EXPECT_TRUE(tw::mapview::KitErrorTrace().empty()) << tw::mapview::KitErrorTrace().front();
}

// A figure of the given nodes (E, N, Z, node type), its code and feature.
struct Figures {
  ~Figures() {
    for (figure_rec* f : all) {
      segment_pnt_freeChain(f->first);
      delete f;
    }
  }
  void Add(const wchar_t* code, std::initializer_list<std::array<double, 4>> nodes) {
    auto* f = new figure_rec;
    f->code = code;
    f->feature = fcf_findFeatNotDefault(code);
    segment_pnt* last = nullptr;
    for (const auto& n : nodes) {
      segment_pnt* s = segment_pnt_new();
      s->pnt.E = n[0], s->pnt.N = n[1], s->pnt.Z = n[2];
      s->type = static_cast<short>(n[3]);
      s->owner = f;
      s->prev = last;
      (last ? last->next : f->first) = s;
      last = s;
      ++f->nodeCount;
    }
    if (!all.empty()) all.back()->next = f;
    all.push_back(f);
  }
  std::vector<figure_rec*> all;
};

TEST_F(JobNeighbours, TheJobsFiguresAre3DPolylinesThatEzdxfReads) {
  fcf_done();
  FEATURE_CONTROL* def = fcf_insertFeat(nullptr, nullptr);
  std::wcscpy(def->code, L"DEFAULT");
  std::wcscpy(def->lineLayer, L"DEFAULT");
  FEATURE_CONTROL* fence = fcf_insertFeat(def, nullptr);
  std::wcscpy(fence->code, L"FENCE");
  std::wcscpy(fence->lineLayer, L"Fences");
  fence->color = 6;
  FEATURE_CONTROL* kerb = fcf_insertFeat(fence, nullptr);
  std::wcscpy(kerb->code, L"KERB");
  std::wcscpy(kerb->lineLayer, L"Kerbs");
  kerb->color = 3;

  Figures figures;
  figures.Add(L"FENCE", {{{1000, 2000, 10, 0}}, {{1010, 2000, 11, 0}}, {{1010, 2010, 12.5, 0}}});
  // A quarter circle of radius 20 about (1100, 2000), anticlockwise from east to north.
  figures.Add(L"kerb", {{{1120, 2000, 5, 0}}, {{1100, 2000, 5, 1}}, {{1100, 2020, 5, 0}}});
  source_.SetFigures([&]() -> const figure_rec* { return figures.all.front(); });

  NDCDxf dxf;
  ASSERT_EQ(dxf.ExportDxf(L"\\Projects\\J1\\job.dxf", 1, 0, 0, L"", 0, L"", 0, L"", 0, L"", L"0.5", 0), 1);
  const char* script = R"PY(
import sys, math, ezdxf
d = ezdxf.readfile(sys.argv[1])
print('ERRORS', len(d.audit().errors))
print('LAYERS', ' '.join(sorted(l.dxf.name for l in d.layers if l.dxf.name != 'Defpoints')))
for e in d.modelspace():
    if e.dxftype() != 'POLYLINE':
        print('OTHER', e.dxftype())
        continue
    v = [tuple(x.dxf.location) for x in e.vertices]
    print('POLYLINE', e.dxf.layer, e.dxf.color, e.is_3d_polyline, len(v))
    if e.dxf.layer == 'Fences':
        print('VERTICES', ' '.join('%.6f,%.6f,%.6f' % p for p in v))
    else:
        r = max(abs(math.hypot(p[0] - 1100, p[1] - 2000) - 20) for p in v)
        print('ARC', '%.1e' % r, '%.6f,%.6f' % v[0][:2], '%.6f,%.6f' % v[-1][:2], all(p[2] == 5 for p in v))
)PY";
  const std::string out = tw::testing::RunTool("/usr/bin/python3 - '" + Host("Projects/J1/job.dxf") + "' <<'PYEOF'\n" +
                                               script + "\nPYEOF\n");
  fcf_done();
  for (const char* line : {"ERRORS 0\n", "LAYERS 0 DEFAULT Fences Kerbs\n", "POLYLINE Fences 6 True 3\n",
                           "VERTICES 1000.000000,2000.000000,10.000000 1010.000000,2000.000000,11.000000 "
                           "1010.000000,2010.000000,12.500000\n",
                           "POLYLINE Kerbs 3 True"})
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
  EXPECT_EQ(out.find("OTHER"), std::string::npos) << out;
  // The arc in 1-degree steps: every vertex on the circle, from its start to its end.
  const auto arc = out.find("ARC ");
  ASSERT_NE(arc, std::string::npos) << out;
  std::istringstream in(out.substr(arc + 4));
  std::string deviation, first, lastVertex, flat;
  in >> deviation >> first >> lastVertex >> flat;
  // (vertices are written to six decimals)
  EXPECT_LT(std::stod(deviation), 1e-5) << out;
  EXPECT_EQ(first, "1120.000000,2000.000000");
  EXPECT_EQ(lastVertex, "1100.000000,2020.000000");
  EXPECT_EQ(flat, "True");
  const auto kerbLine = out.substr(out.find("POLYLINE Kerbs 3 True "));
  EXPECT_GE(std::stoi(kerbLine.substr(22)), 89) << out;
}

}  // namespace
