// The figures in the program: opening a job opens its automap list and figures, closing it lets
// them go, the job points tell the figures about renames and deletions, the model's chains come
// from the figures' allocator, and the import and export run from the application.

#include "app/jobdata/tests/JobDataFixture.h"
#include "app/rawdata/FigureProgram.h"
#include "app/mapview/JobNeighbours.h"
#include <cmath>
#include <deque>
#include <functional>

#include "app/jobdata/AlignmentLQ.h"
#include "app/jobdata/AutomapLQ.h"
#include "app/jobdata/GeometryLQ.h"
#include "app/jobdata/LXDocLQ.h"
#include "app/jobdata/ParcelsLQ.h"
#include "app/jobdata/ProgramLandXMLFactory.h"
#include "surface/api/kv.h"
#include "app/jobdata/CgPointLQ.h"
#include "app/jobdata/SurfaceLQ.h"
#include "app/jobdata/tests/JobModelFixture.h"
#include "app/shell/LindquayDoc.h"
#include "app/shell/MainFrm.h"
#include "app/shell/MenuDlg.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "testing/Require.h"
#include "tools/base/FeatureCodeFile.h"
#include "tools/model/ModelHost.h"

namespace figures_test {
namespace {

class FigureServicesTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    auto owned = std::make_unique<CFigureJobServices>();
    services = owned.get();
    TestApp().SetJobServices(std::move(owned));
    prompts.otherwise = 1;
    prompts.Start();
    tw::jobdata::SetAlphaNumericSetting(1);
    TestApp().Settings() = ProgramSettings();
    TestApp().Settings().dataPath = L"\\Projects\\";
    Write("Projects/default.csv", "KEY,DESC TEXT\nEP,Edge of pavement,,,,,,,,,,1\nTREE,Tree\n");
  }
  void TearDown() override {
    TestApp().SetJobServices(std::make_unique<CJobServices>());
    prompts.Stop();
    tw::jobdata::SetAlphaNumericSetting(-1);
    ShellTest::TearDown();
  }
  void StorePoint(const wchar_t* name, double e, double n) {
    PNT p = jobdata_test::JobDataTest::Pnt(name, n, e, 1.0, L"EP");
    ASSERT_EQ(services->Points().StorePoint(&p, 1, 1, 0, 0, 0, 0, 0, 0), 1);
  }
  CFigureJobServices* services = nullptr;
  tw::testing::PromptKeys prompts;
};

TEST_F(FigureServicesTest, AJobOpensAndClosesItsFiguresAndAutomapList) {
  CLindquayDoc doc;
  ASSERT_TRUE(doc.CreateJob(L"\\Projects\\J1"));
  TestApp().OnJobOpened();
  CFigures* figs = TestApp().GetFigures();
  ASSERT_EQ(figs, &*services->Figures());
  EXPECT_TRUE(figs->IsOpen());
  EXPECT_TRUE(Exists("Projects/J1/J1_figures.dbf"));
  ASSERT_NE(TestApp().GetFcfDoc(), nullptr);
  EXPECT_EQ(TestApp().GetFcfDoc()->Entries().size(), 2u);
  FEATURE_CONTROL* ep = fcf_findFeatNotDefault(L"EP");
  ASSERT_NE(ep, nullptr);
  EXPECT_EQ(ep->connect, L'y');
  // The model's host answers for features and makes chain nodes the figures free.
  EXPECT_EQ(tw::model::GetModelHost().FeatureCodeText(ep), L"EP");
  EXPECT_EQ(tw::model::GetModelHost().fcf_findFeatNotDefault(L"tree"), fcf_findFeatNotDefault(L"TREE"));
  segment_pnt* chain =
      tw::model::GetModelHost().NewSegmentPnt(1, 2, 3, 0, tw::model::GetModelHost().NewSegmentPnt(4, 5, 6, 1, nullptr));
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(chain->next->prev, chain);
  EXPECT_EQ(chain->next->type, 1);
  tw::model::GetModelHost().FreeSegmentChain(chain);

  StorePoint(L"1", 0, 0);
  StorePoint(L"2", 10, 0);
  StorePoint(L"3", 10, 10);
  auto& edit = tw::jobdata::GetEditPointsSeam();
  PNT p = jobdata_test::JobDataTest::Pnt(L"1", 0, 0, 1.0, L"EP");
  const int number = edit.AddFigurePoint(p, 2332);
  EXPECT_EQ(number, 1);
  figs->SetCurrentFigure(number);
  p = jobdata_test::JobDataTest::Pnt(L"2", 0, 10, 1.0, L"EP");
  EXPECT_EQ(edit.AddFigurePoint(p, 2336), 1);
  EXPECT_TRUE(edit.LastNodeIsArc());
  p = jobdata_test::JobDataTest::Pnt(L"3", 10, 10, 1.0, L"EP");
  edit.AddFigurePoint(p, 2332);
  EXPECT_EQ(figs->FindFigure(1)->feature, ep);
  EXPECT_TRUE(edit.HasFeatureRecord(L"EP"));
  EXPECT_FALSE(edit.HasFeatureRecord(L"NONE"));
  EXPECT_EQ(edit.AutomapCodes(), (std::vector<CString>{L"EP", L"TREE"}));

  // The job points tell the figures: a renamed point is renamed in its nodes, a deleted one
  // leaves them.
  ASSERT_EQ(services->Points().RenamePoint(L"2", L"2b"), 1);
  EXPECT_EQ(CString(figs->FindFigure(1)->first->next->pnt.name), L"2b");
  services->Points().DeletePoint(services->Points().NameLookup(L"3"));
  EXPECT_EQ(CFigures::CountNodes(figs->FindFigure(1)), 2);

  doc.DeleteContents();
  EXPECT_EQ(figs->GetFigureCount(), 0);
  EXPECT_FALSE(figs->IsOpen());
  CLindquayDoc reopened;
  ASSERT_TRUE(reopened.OnOpenDocument(L"\\Projects\\J1"));
  ASSERT_NE(figs->FindFigure(1), nullptr);
  EXPECT_EQ(CFigures::CountNodes(figs->FindFigure(1)), 2);
  EXPECT_EQ(CString(figs->FindFigure(1)->first->next->pnt.name), L"2b");
  reopened.DeleteContents();
}

TEST_F(FigureServicesTest, ImportAndExportRunFromTheApplication) {
  CLindquayDoc doc;
  ASSERT_TRUE(doc.CreateJob(L"\\Projects\\J2"));
  TestApp().OnJobOpened();
  TestApp().Settings().coordinateOrder = 2;  // easting first
  StorePoint(L"1", 100, 200);
  StorePoint(L"2", 300, 400);
  CString exportFolder;
  services->m_chooseExportFile = [&](const CString& folder, CString& path) {
    exportFolder = folder;
    path = L"\\Projects\\J2\\pts.csv";
    return true;
  };
  EXPECT_TRUE(TestApp().ExportCoordinates());
  EXPECT_EQ(exportFolder, TestApp().GetJobFolder());
  EXPECT_EQ(
      Read("Projects/J2/pts.csv"),
      "Name,Easting,Northing,Elevation,Code\r\n1,100.0000,200.0000,1.0000,EP\r\n2,300.0000,400.0000,1.0000,EP\r\n");
  Write("Projects/in.csv", "7,1,2,3,TREE\n");
  CString importFolder;
  services->m_chooseImportFile = [&](const CString& folder, CString& path) {
    importFolder = folder;
    path = L"\\Projects\\in.csv";
    return true;
  };
  EXPECT_TRUE(TestApp().ImportCoordinates());
  EXPECT_EQ(importFolder, L"\\Projects\\");
  ASSERT_NE(services->Points().NameLookup(L"7"), nullptr);
  EXPECT_DOUBLE_EQ(services->Points().NameLookup(L"7")->getEasting(), 1.0);
  doc.DeleteContents();
}

// The feature-code list hands its entries to the job model's automap list, which edits and
// saves the file from then on without losing the lines it could not take; a code added from
// the store dialog is filed in both; the document asks the feature-code list about features;
// the figures are written into the job's LandXML file, which validates; the current figure and
// node reach their listeners.
TEST_F(FigureServicesTest, TheJobModelTakesTheAutomapListFeaturesAndFigures) {
  TW_REQUIRE_TOOL("xmllint", "libxml2-utils");
  Write("Projects/default.csv",
        "KEY,DESC TEXT\nEP,Edge of pavement,,,,,,,,,,1\nTREE,Tree\nBAD\"CODE,kept\nTREE,second line\n");
  CLindquayDoc doc;
  ASSERT_TRUE(doc.CreateJob(L"\\Projects\\J4"));
  TestApp().OnJobOpened();
  AutomapCollectionLQ& list = theLXDoc().automap();
  AutomapObjectLQ* ep = nullptr;
  ASSERT_TRUE(list.Lookup(L"EP", ep));
  EXPECT_EQ(ep->getFeature(), fcf_findFeatNotDefault(L"EP"));
  EXPECT_EQ(ep->FieldCount(), 32);
  EXPECT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.KeptLines().size(), 2u);
  EXPECT_EQ(list.GetPath(), doc.GetJobFolder() + L"J4_automap.csv");

  // An edit goes into the feature record and the file; the skipped lines stay in the file.
  ASSERT_EQ(ep->SetDescText(L"Kerb edge"), 1);
  EXPECT_EQ(CString(fcf_findFeatNotDefault(L"EP")->desc), L"Kerb edge");
  ASSERT_EQ(ep->SetSymbolColour(3), 1);
  EXPECT_EQ(fcf_findFeatNotDefault(L"EP")->pntColor, 3);
  std::string file = Read("Projects/J4/J4_automap.csv");
  EXPECT_EQ(file.rfind("KEY,DESC TEXT\nEP,Kerb edge,", 0), 0u) << file;
  EXPECT_NE(file.find("\nBAD\"CODE,kept\n"), std::string::npos) << file;
  EXPECT_NE(file.find("\nTREE,second line\n"), std::string::npos) << file;

  // A new code from the store dialog: a feature record, an entry in both lists, the file saved.
  auto& edit = tw::jobdata::GetEditPointsSeam();
  EXPECT_FALSE(edit.AddAutomapCode(L"A,B"));
  ASSERT_TRUE(edit.AddAutomapCode(L"WALL"));
  EXPECT_TRUE(edit.HasFeatureRecord(L"WALL"));
  EXPECT_EQ(edit.AutomapCodes(), (std::vector<CString>{L"EP", L"TREE", L"WALL"}));
  EXPECT_NE(Read("Projects/J4/J4_automap.csv").find("\nWALL,,,,"), std::string::npos);

  // The document's feature questions.
  tw::jobdata::DocumentSeam& document = *tw::jobdata::GetSeams().document;
  EXPECT_EQ(document.DefaultFeature(), TestApp().GetFcfDoc()->DefaultFeature());
  FEATURE_CONTROL* tree = fcf_findFeatNotDefault(L"TREE");
  tree->surfaceFlag = 1;
  tree->displayed = 0;
  EXPECT_TRUE(document.FeatureExcludedFromSurface(tree));
  EXPECT_FALSE(document.FeatureDisplayed(tree));
  EXPECT_FALSE(document.FeatureExcludedFromSurface(fcf_findFeatNotDefault(L"EP")));

  // Figures in the job's LandXML file, which the schema accepts.
  StorePoint(L"1", 0, 0);
  StorePoint(L"2", 10, 0);
  CFigures* figs = TestApp().GetFigures();
  segment_pnt* lastSeen = nullptr;
  segment_pnt* nodeSeen = nullptr;
  int figureNotices = 0;
  services->SetCurrentFigureListeners(
      [&](segment_pnt* n) {
        ++figureNotices;
        lastSeen = n;
      },
      [&](segment_pnt* n) { nodeSeen = n; });
  // Each point added makes its figure current (the next point goes on with it).
  PNT p = jobdata_test::JobDataTest::Pnt(L"1", 0, 0, 1.0, L"EP");
  const int number = edit.AddFigurePoint(p, 2332);
  EXPECT_EQ(figs->GetCurrentFigureNumber(), number);
  p = jobdata_test::JobDataTest::Pnt(L"2", 0, 10, 1.0, L"EP");
  EXPECT_EQ(edit.AddFigurePoint(p, 2332), number);
  EXPECT_EQ(figureNotices, 2);
  EXPECT_EQ(lastSeen, figs->GetLastNode(figs->FindFigure(number)));
  figs->SetCurrentNode(figs->FindFigure(number)->first);
  EXPECT_EQ(nodeSeen, figs->FindFigure(number)->first);
  figs->SetCurrentFigure(0);
  EXPECT_EQ(lastSeen, nullptr);
  // A figure continued from the map goes to whoever takes it (the measure tool bar), first
  // node in hand; with nobody it simply becomes current.
  tw::rawdata::ProgramFigureTools tools(services);
  segment_pnt* continued = nullptr;
  tools.SetContinueListener([&](segment_pnt* n) { continued = n; });
  tools.SetCurrentFigure(figs->FindFigure(number));
  EXPECT_EQ(continued, figs->FindFigure(number)->first);
  EXPECT_EQ(figs->GetCurrentFigureNumber(), 0);
  tools.SetContinueListener(nullptr);
  tools.SetCurrentFigure(figs->FindFigure(number));
  EXPECT_EQ(figs->GetCurrentFigureNumber(), number);
  figs->SetCurrentFigure(0);
  services->SetCurrentFigureListeners(nullptr, nullptr);

  EXPECT_EQ(tw::jobdata::GetModelSeams().peers->FigureCount(), 1);
  struct JobFiles : tw::jobdata::DocumentFileSeam {
    CString folder;
    CString JobFolder() override { return folder; }
  } files;
  files.folder = doc.GetJobFolder();
  tw::jobdata::SetDocumentFileSeam(&files);
  const int saved = theLXDoc().Save(doc.GetJobFolder() + L"J4.xml", 0, 1, 1, 0, 0, 0);
  tw::jobdata::SetDocumentFileSeam(nullptr);
  ASSERT_EQ(saved, LXDocLQ::kSaved);
  const std::string xml = Read("Projects/J4/J4.xml");
  EXPECT_NE(xml.find("<SourceData><Chain name=\"1\" desc=\"Kerb edge\" code=\"EP\">1 2</Chain>"), std::string::npos)
      << xml;
  {
    int status = -1;
    const std::string out =
        jobdata_test::RunCommand("xmllint --noout --schema '" + std::string(TW_SHARED_DATA_DIR) +
                                     "/landxml/schema/LandXML-1.0.xsd' '" + Host("Projects/J4/J4.xml") + "'",
                                 &status);
    EXPECT_EQ(status, 0) << out;
  }

  // A list that cannot be read leaves the model's list empty, never an earlier list's entries
  // over freed feature records; closing the job empties it too.
  EXPECT_EQ(TestApp().GetFcfDoc()->OnOpenDocument(L"\\Projects\\none.csv"), 0);
  EXPECT_EQ(theLXDoc().automap().GetCount(), 0);
  EXPECT_TRUE(theLXDoc().automap().KeptLines().empty());
  doc.DeleteContents();
  EXPECT_EQ(theLXDoc().automap().GetCount(), 0);
}

// The background map manager's LandXML layer reads its file into the job's document as the
// job model's own elements, marked as the background's (not as a file the job's saves write).
TEST_F(FigureServicesTest, TheBackgroundLandXmlLayerIsTheJobModelsImport) {
  CLindquayDoc doc;
  ASSERT_TRUE(doc.CreateJob(L"\\Projects\\J5"));
  TestApp().OnJobOpened();
  const std::string sample = std::string(TW_SHARED_DATA_DIR) + "/landxml/samples/mac999_landxml_road_cl_sample.xml";
  tw::mapview::JobLandXmlLayer layer;
  ASSERT_TRUE(layer.Load(CString::FromUtf8(sample).str()));
  auto* road = dynamic_cast<AlignmentLQ*>(theLXDoc().FindAlignment(L"Main Road CL"));
  ASSERT_NE(road, nullptr);
  // The layer's road is the background's: the job's saves neither write it nor take the
  // layer's file for the job's.
  EXPECT_TRUE(road->isBackground());
  EXPECT_FALSE(theLXDoc().IsSourceFile(CString::FromUtf8(sample)));
  EXPECT_FALSE(layer.Load(CString::FromUtf8(Host("Projects/none.xml")).str()));
  doc.DeleteContents();
  EXPECT_EQ(theLXDoc().FindAlignment(L"Main Road CL"), nullptr);
}

// The point-database surface takes the job's figures as break lines, leaving out the figures
// whose feature keeps them out of surfaces; an arc goes in as chords on the arc.
TEST_F(FigureServicesTest, ThePointSurfaceTakesTheFiguresAsBreakLines) {
  Write("Projects/default.csv", "KEY,DESC TEXT\nEP,Edge,,,,,,,,,,1\nTREE,Tree,,,,,,,,,,1\n");
  CLindquayDoc doc;
  ASSERT_TRUE(doc.CreateJob(L"\\Projects\\J6"));
  TestApp().OnJobOpened();
  for (int i = 0; i < 16; ++i) {
    PNT p = jobdata_test::JobDataTest::Pnt(std::to_wstring(i + 1).c_str(), (i / 4) * 10.0, (i % 4) * 10.0,
                                           100.0 + i % 3, i < 8 ? L"EP" : L"TREE");
    ASSERT_EQ(services->Points().StorePoint(&p, 1, 1, 0, 0, 0, 0, 0, 0), 1);
  }
  auto& edit = tw::jobdata::GetEditPointsSeam();
  CFigures* figs = TestApp().GetFigures();
  auto line = [&](std::vector<std::pair<int, int>> nodes) {
    figs->SetCurrentFigure(0);
    for (auto [name, command] : nodes) {
      CgPointLQ* point = services->Points().NameLookup(std::to_wstring(name).c_str());
      ASSERT_NE(point, nullptr);
      PNT p;
      crds_initPnt(&p);
      point->getPnt(&p);
      figs->SetCurrentFigure(edit.AddFigurePoint(p, command));
    }
  };
  line({{1, 2332}, {2, 2332}, {6, 2334}, {3, 2332}});  // a straight span, then an arc through 6
  line({{9, 2332}, {10, 2332}, {11, 2332}});           // TREE: kept out of surfaces
  fcf_findFeatNotDefault(L"TREE")->surfaceFlag = 1;
  ASSERT_EQ(tw::jobdata::GetModelSeams().peers->FigureCount(), 2);
  SurfaceLQ* surface = thePointSurface();
  ASSERT_NE(surface, nullptr);
  ASSERT_EQ(surface->BuildFromJobPoints(), 1);
  auto breaks = [&] { return jobdata_test::CountSurface(surface->getNameChar()).breaklines; };
  const int withoutTrees = breaks();
  EXPECT_GE(withoutTrees, 1);
  fcf_findFeatNotDefault(L"TREE")->surfaceFlag = 0;
  ASSERT_EQ(surface->BuildFromJobPoints(), 1);
  EXPECT_GT(breaks(), withoutTrees);
  doc.DeleteContents();
}

// A quarter circle of radius 50 at elevation 10 (an arc through a point) on level ground at 0:
// the surface follows the arc itself, not chords across it. Halfway along one sixteenth of the
// arc the true curve lies 0.06 m outside a sixteen-chord line; with the map's curve resolution
// (96) it is a vertex of the break line.
TEST_F(FigureServicesTest, AnArcEntersTheSurfaceAtTheMapsCurveResolution) {
  Write("Projects/default.csv", "KEY,DESC TEXT\nEP,Edge,,,,,,,,,,1\n");
  CLindquayDoc doc;
  ASSERT_TRUE(doc.CreateJob(L"\\Projects\\J7"));
  TestApp().OnJobOpened();
  const double r = 50.0, rad = 3.14159265358979323846 / 180.0;
  int n = 0;
  auto store = [&](double e, double north, double z, const wchar_t* code) {
    PNT p = jobdata_test::JobDataTest::Pnt(std::to_wstring(++n).c_str(), north, e, z, code);
    EXPECT_EQ(services->Points().StorePoint(&p, 1, 1, 0, 0, 0, 0, 0, 0), 1);
    return p;
  };
  // Ground points on a 10 m lattice, none within 3 m of the circle.
  for (int i = -1; i <= 6; ++i)
    for (int j = -1; j <= 6; ++j)
      if (std::fabs(std::hypot(i * 10.0, j * 10.0) - r) > 3.0) store(i * 10.0, j * 10.0, 0.0, L"");
  const PNT start = store(r, 0.0, 10.0, L"EP");
  const PNT through = store(r * std::cos(45 * rad), r * std::sin(45 * rad), 10.0, L"EP");
  const PNT end = store(0.0, r, 10.0, L"EP");
  CFigures* figs = TestApp().GetFigures();
  auto& edit = tw::jobdata::GetEditPointsSeam();
  figs->SetCurrentFigure(0);
  figs->SetCurrentFigure(edit.AddFigurePoint(start, 2332));
  figs->SetCurrentFigure(edit.AddFigurePoint(through, 2334));
  figs->SetCurrentFigure(edit.AddFigurePoint(end, 2332));
  SurfaceLQ* surface = thePointSurface();
  ASSERT_NE(surface, nullptr);
  ASSERT_EQ(surface->BuildFromJobPoints(), 1);
  for (const double deg : {25.3125, 64.6875}) {  // the middle of a sixteenth
    double z = 0;
    ASSERT_EQ(kvGetZ(surface->getNameChar(), r * std::cos(deg * rad), r * std::sin(deg * rad), &z), 1) << deg;
    EXPECT_NEAR(z, 10.0, 0.005) << deg;
  }
  doc.DeleteContents();
}

// The import/export menu's first two items run the import and the export and come back to the
// menu (the menu answered by a timer of the main window, as a tap would).
std::deque<std::function<void(CXGDialog&)>>* g_steps = nullptr;
std::vector<CString>* g_titles = nullptr;
void Tick(HWND, UINT, UINT_PTR, DWORD) {
  if (!g_steps || g_steps->empty()) return;
  auto* dlg = dynamic_cast<CXGDialog*>(CWnd::GetActiveWindow());
  // The import's and the export's messages are the prompts' to answer.
  if (!dlg || !dlg->IsWindowVisible() || dynamic_cast<CPrompt*>(dlg)) return;
  g_titles->push_back(dlg->GetTitle());
  auto step = std::move(g_steps->front());
  g_steps->pop_front();
  step(*dlg);
}

TEST_F(FigureServicesTest, TheImportExportMenuRunsBoth) {
  CLindquayDoc doc;
  ASSERT_TRUE(doc.CreateJob(L"\\Projects\\J3"));
  TestApp().OnJobOpened();
  Write("Projects/in.csv", "8,1,2,3,TREE\n");
  int imports = 0, exports = 0;
  services->m_chooseImportFile = [&](const CString&, CString& path) {
    ++imports;
    path = L"\\Projects\\in.csv";
    return true;
  };
  services->m_chooseExportFile = [&](const CString&, CString& path) {
    ++exports;
    path = L"\\Projects\\J3\\out.csv";
    return true;
  };
  auto* frame = new CMainFrame;
  ASSERT_TRUE(frame->Create(nullptr, L"Varnel Layout", WS_OVERLAPPEDWINDOW, RECT{0, 0, 480, 640}));
  TestApp().m_pMainWnd = frame;
  frame->ShowWindow(SW_SHOW);
  auto choose = [](int position) {
    return [position](CXGDialog& d) {
      auto* menu = dynamic_cast<CMenu1Dlg*>(&d);
      ASSERT_NE(menu, nullptr);
      menu->SelectItem(position);
    };
  };
  std::deque<std::function<void(CXGDialog&)>> steps = {choose(0), choose(1), [](CXGDialog& d) { d.OnCancel(); }};
  std::vector<CString> titles;
  g_steps = &steps;
  g_titles = &titles;
  frame->SetTimer(0x4647, 5, Tick);
  EXPECT_TRUE(TestApp().GetMenuApp().ImportExportMenu());
  frame->KillTimer(0x4647);
  g_steps = nullptr;
  TestApp().m_pMainWnd = nullptr;
  frame->DestroyWindow();
  EXPECT_EQ(imports, 1);
  EXPECT_EQ(exports, 1);
  EXPECT_EQ(titles.size(), 3u);  // the menu each time
  EXPECT_NE(services->Points().NameLookup(L"8"), nullptr);
  EXPECT_TRUE(Exists("Projects/J3/out.csv"));
  // Each told the surveyor what it did, under its own title.
  EXPECT_EQ(prompts.MessageTitles(), (std::vector<CString>{ShellText(29382), ShellText(29383)}));
  EXPECT_TRUE(ShellMessages().empty());  // no "not available"
  doc.DeleteContents();
}

// A parcel stored as points with its figure line: the points go in as job points and one new
// figure joins them, finished at the end; stored without the figure, no figure is made.
TEST_F(FigureServicesTest, AParcelStoredAsPointsIsJoinedByOneFinishedFigure) {
  // Next point IDs 1, 2, 3... as the survey manager hands them out.
  struct NextIds : tw::jobdata::SurveySeam {
    CString GetNextPointId() override { return CString::Formatted(L"%d", next); }
    void SetNextPointId(const CString&) override { ++next; }
    int next = 1;
  } ids;
  tw::jobdata::SetSurveySeam(&ids);
  CSvPnts::ForgetSamePlaceAnswer();
  CLindquayDoc doc;
  ASSERT_TRUE(doc.CreateJob(L"\\Projects\\J5"));
  TestApp().OnJobOpened();
  std::string xml =
      "<?xml version=\"1.0\"?>\n<LandXML xmlns=\"http://www.landxml.org/schema/LandXML-1.0\" date=\"2026-01-01\" "
      "time=\"00:00:00\" version=\"1.0\"><Parcels name=\"Lots\"><Parcel name=\"Lot 1\"><CoordGeom>";
  const int square[5][2] = {{1000, 2000}, {1000, 2020}, {1020, 2020}, {1020, 2000}, {1000, 2000}};
  for (int i = 0; i < 4; ++i)
    xml += "<Line><Start>" + std::to_string(square[i][0]) + " " + std::to_string(square[i][1]) + "</Start><End>" +
           std::to_string(square[i + 1][0]) + " " + std::to_string(square[i + 1][1]) + "</End></Line>";
  xml += "</CoordGeom></Parcel></Parcels></LandXML>\n";
  Write("Projects/J5/Lots.xml", xml);
  ASSERT_EQ(tw::jobdata::ImportLandXmlFile(L"\\Projects\\J5\\Lots.xml", false), 1);
  ParcelsLQ* group = theLXDoc().parcels().Find(L"Lots");
  ParcelLQ* lot = group ? group->parcels().Find(L"Lot 1") : nullptr;
  ASSERT_TRUE(lot && lot->getCoordGeom());
  CFigures* figs = services->Figures();
  // The lines' ends, each once in a row; the last end is the first corner, whose point is
  // taken again (the question of a point in the same place answered yes): the figure closes.
  ASSERT_EQ(lot->getCoordGeom()->StoreAsPoints(0), 5);
  EXPECT_EQ(services->Points().PointCount(), 4);
  ASSERT_EQ(figs->GetFigureCount(), 1);
  figure_rec* fig = figs->GetFirstFigure();
  ASSERT_EQ(CFigures::CountNodes(fig), 5);
  int i = 0;
  for (const segment_pnt* n = fig->first; n; n = n->next, ++i) {
    EXPECT_DOUBLE_EQ(n->pnt.N, square[i][0]);
    EXPECT_DOUBLE_EQ(n->pnt.E, square[i][1]);
    EXPECT_NE(services->Points().NameLookup(n->pnt.name), nullptr) << i;
  }
  EXPECT_EQ(fig->closed, 1);
  EXPECT_EQ(fig->status, 1);  // finished: the next point starts a figure of its own
  EXPECT_EQ(figs->GetCurrentFigure(), nullptr);
  // Points only (all in places taken already): no figure.
  ASSERT_EQ(lot->getCoordGeom()->StoreAsPoints(1), 5);
  EXPECT_EQ(figs->GetFigureCount(), 1);
  doc.DeleteContents();
  CSvPnts::ForgetSamePlaceAnswer();
  tw::jobdata::SetSurveySeam(nullptr);
}

}  // namespace
}  // namespace figures_test
