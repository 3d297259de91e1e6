// The background map manager: restoring and storing layers through the job settings file,
// the configuration texts, visibility, extents, removal, and a job saved and reopened.

#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <fstream>

#include "app/jobdata/AutomapLQ.h"
#include "app/jobdata/LXDocLQ.h"
#include "app/jobdata/ModelCollectionsLQ.h"
#include "app/jobdata/ParcelsLQ.h"
#include "app/mapview/BackGndMgrDlg.h"
#include "app/mapview/MapScreensProgram.h"
#include "app/mapview/NDCDxf.h"
#include "app/mapview/NDCModel.h"
#include "app/shell/LindquayDoc.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "platform/framework/TreeList.h"
#include "platform/graphics/db/Database.h"
#include "platform/graphics/db/tests/GkFixture.h"
#include "testing/PeerTool.h"
#include "tools/base/FeatureCodeFile.h"

namespace fs = std::filesystem;
using R = structRecTree;

namespace {

// A small drawing with four layers: Walls, Doors, 1 and Roads. The layer named 1 can be mistaken
// for a text flag in a configuration text, which one of the cases relies on. The point at (90,
// 190) and the line's end at (110, 220) set the left and top edges that the extents test expects.
const char* kSiteDxf =
    "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n0\nLAYER\n2\nWalls\n62\n1\n0\nLAYER\n2\nDoors\n62\n2\n0\nLAYER\n2\n1\n6"
    "2\n"
    "3\n0\nLAYER\n2\nRoads\n62\n4\n0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nLINE\n8\nWalls\n10\n100\n20\n200\n"
    "30\n0\n11\n110\n21\n220\n31\n0\n0\nTEXT\n8\nRoads\n10\n105\n20\n205\n30\n0\n1\nMain "
    "St\n0\nPOINT\n8\nDoors\n10\n90\n"
    "20\n190\n30\n0\n0\nENDSEC\n0\nEOF\n";

// Gives each test a job folder J1 with a drawing, a minimal LandXML file and two pictures, plus
// three feature codes and an empty model that the managers draw into.
class BackGndMgr : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // The imported drawing and the graphics database are shared by the whole program, so both are
    // emptied before the new model is made; otherwise layers of an earlier test could show up in
    // this one.
    tw::mapview::JobDxf().UnloadAll();
    gk::Database::Reset();
    model_ = std::make_unique<NDCModel>();
    TestApp().Settings().dataPath = L"\\Projects\\";
    // The job's feature-code list: three codes with a style, each in the automap list.
    fcf_done();
    // Each feature is inserted behind the previous one, which keeps the list in the order TREE,
    // FENCE, WALL. The expected configuration text TREE,WALL follows that order.
    FEATURE_CONTROL* after = nullptr;
    for (const wchar_t* code : {L"TREE", L"FENCE", L"WALL"}) {
      FEATURE_CONTROL* f = fcf_insertFeat(after, nullptr);
      wcscpy(f->code, code);
      theLXDoc().automap().AddEntry(f->code, f->code, f);
      f->styleKey = 1;  // as the map's style library gives it
      after = f;
    }
    fs::create_directories(Host("Projects/J1/maps"));
    // The unnamed stream is destroyed at the end of the statement, so the file is complete on disk
    // before anything reads it.
    std::ofstream(Host("Projects/J1/maps/site.dxf")) << kSiteDxf;
    std::ofstream(Host("Projects/J1/J1.xml")) << "<LandXML/>";
    // A 100 x 50 orthophoto made by GDAL with its world file.
    std::ofstream ppm(Host("Projects/J1/src.ppm"), std::ios::binary);
    ppm << "P6\n100 50\n255\n" << std::string(100 * 50 * 3, '\x40');
    // Closed by hand because gdal_translate, run below, has to find all 15000 bytes of pixels on
    // disk.
    ppm.close();
    // The corners span 50 by 25 units over 100 x 50 pixels, which is 0.5 units a pixel. Both
    // pictures cover the same ground, so the second never widens the extents.
    for (const char* name : {"ortho.tif", "second.tif"})
      tw::testing::RunTool("gdal_translate -q -of GTiff -co TFW=YES -a_ullr 99.75 200.25 149.75 175.25 '" +
                           Host("Projects/J1/src.ppm") + "' '" + Host(std::string("Projects/J1/") + name) + "'");
  }
  // The drawing is unloaded while the model still exists, and the automap entries go before the
  // feature list whose features they were made with.
  void TearDown() override {
    tw::mapview::JobDxf().UnloadAll();
    model_.reset();
    theLXDoc().automap().CacheUnload();
    fcf_done();
    ShellTest::TearDown();
  }
  // A new manager that has listed no files yet. It gets a plain pointer to the fixture's model, so
  // it must not be used after TearDown. One unit per metre lets the tests compare extents directly
  // with the numbers in the files.
  std::unique_ptr<CBackGndMgrDlg> Manager() {
    auto m = std::make_unique<CBackGndMgrDlg>();
    m->SetModel(model_.get());
    m->SetJobFolder(L"\\Projects\\J1\\");
    m->SetUnitsPerMetre(1.0);
    return m;
  }
  // The kind is needed besides the name, since files, layers and codes share one list. The pointer
  // belongs to the manager and is good only until that record is removed.
  static const R* Rec(const CBackGndMgrDlg& m, int kind, const std::wstring& name) {
    for (const auto& r : m.Records())
      if (r->kind == kind && r->name == name) return r.get();
    return nullptr;
  }
  // Whether the feature of a code shows its points (the manager's switch).
  static short Displayed(const wchar_t* code) {
    // A code without a feature of its own gives -1, which matches neither shown (1) nor hidden
    // (0).
    const FEATURE_CONTROL* f = fcf_findFeatNotDefault(code);
    return f ? f->displayed : -1;
  }
  std::unique_ptr<NDCModel> model_;
};

// Loads each kind of layer with a configuration text, checks what it shows and hides, then checks
// the text the manager would store again.
TEST_F(BackGndMgr, ConfigurationTextsRestoreWhatWasShown) {
  // The first field is the text flag and the rest name hidden layers. So 0,Walls,Doors turns text
  // off and hides two layers, while in 1,1 the second 1 is the layer of that name. An empty text
  // means the defaults: text on and nothing hidden.
  const struct {
    const wchar_t* conf;
    int text;
    std::vector<std::wstring> hidden;
  } dxfCases[] = {{L"0,Walls,Doors", 0, {L"Walls", L"Doors"}}, {L"1", 1, {}}, {L"1,1", 1, {L"1"}}, {L"", 1, {}}};
  for (const auto& c : dxfCases) {
    SCOPED_TRACE(CString(c.conf).ToUtf8());
    auto m = Manager();
    // Either the relative or the full path may load; both must end up stored relative to the job
    // folder.
    ASSERT_TRUE(m->LoadLayer(L"maps\\site.dxf" + std::wstring(), c.conf) ||
                m->LoadLayer(L"\\Projects\\J1\\maps\\site.dxf", c.conf));
    const R* file = Rec(*m, R::kDxfFile, L"site.dxf");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->textVisible, c.text);
    for (const wchar_t* layer : {L"Walls", L"Doors", L"1", L"Roads"}) {
      const bool hidden = std::find(c.hidden.begin(), c.hidden.end(), layer) != c.hidden.end();
      ASSERT_TRUE(Rec(*m, R::kDxfLayer, layer)) << CString(layer).ToUtf8();
      EXPECT_EQ(Rec(*m, R::kDxfLayer, layer)->visible, hidden ? 0 : 1) << CString(layer).ToUtf8();
    }
    // Stored as it came: the text flag, then the hidden layers.
    EXPECT_EQ(m->GetLayerPath(1), L"maps\\site.dxf");
    // The defaults are written out, so an empty text comes back as 1.
    EXPECT_EQ(m->GetLayerConf(1), c.conf[0] ? std::wstring(c.conf) : std::wstring(L"1"));
    // Drops the imported drawing too, so the next case starts from nothing.
    m->RemoveAllLayers();
  }
  // For a picture the fields are the visible flag and a percentage. A missing percentage becomes
  // 100, an unreadable flag counts as visible, and 200 ends up as 100.
  const struct {
    const wchar_t* conf;
    int visible, percent;
    const wchar_t* stored;
  } rasterCases[] = {
      {L"0,40", 0, 40, L"0,40"}, {L"0", 0, 100, L"0,100"}, {L"", 1, 100, L"1,100"}, {L"x,200", 1, 100, L"1,100"}};
  for (const auto& c : rasterCases) {
    auto m = Manager();
    ASSERT_TRUE(m->LoadLayer(L"\\Projects\\J1\\ortho.tif", c.conf)) << ShellMessages().size();
    const R* r = Rec(*m, R::kRaster, L"ortho.tif");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->visible, c.visible);
    EXPECT_EQ(r->percent, c.percent);
    EXPECT_EQ(m->GetLayerPath(1), L"ortho.tif");
    EXPECT_EQ(m->GetLayerConf(1), c.stored);
    m->RemoveAllLayers();
  }
  // The LandXML text names collections to hide: Chains turns off the geometry, Parcels the
  // parcels, and the points, not named, stay visible.
  auto m = Manager();
  ASSERT_TRUE(m->LoadLayer(L"\\Projects\\J1\\J1.xml", L"Chains,Parcels"));
  // The job document's collections, as the LandXML layer switches them.
  EXPECT_FALSE(theLXDoc().geometry().isVisible());
  EXPECT_FALSE(theLXDoc().parcels().isVisible());
  EXPECT_TRUE(theLXDoc().cgPoints().isVisible());
  // Unlike the drawing and the pictures, the LandXML path is given back in full.
  EXPECT_EQ(m->GetXmlLayerPath(), L"\\Projects\\J1\\J1.xml");
  // Database is a fixed name rather than a file; its text lists the feature codes to hide.
  ASSERT_TRUE(m->LoadLayer(L"Database", L"TREE,WALL"));
  EXPECT_EQ(Displayed(L"TREE"), 0);
  EXPECT_EQ(Displayed(L"FENCE"), 1);
  EXPECT_EQ(Displayed(L"WALL"), 0);
  // Index 0 is the database although it was loaded last, files follow from 1, and an empty path
  // marks the end of the list.
  EXPECT_EQ(m->GetLayerPath(0), L"Database");
  EXPECT_EQ(m->GetLayerConf(0), L"TREE,WALL");
  EXPECT_EQ(m->GetLayerConf(1), L"Chains,Parcels");
  EXPECT_TRUE(m->GetLayerPath(2).empty());
  EXPECT_EQ(CBackGndMgrDlg::GetConfValue(L"1,40", 1), 40);
  // A field must be a plain number: a leading line break or a letter gives -1 rather than a partly
  // read value.
  EXPECT_EQ(CBackGndMgrDlg::GetConfValue(L"\n1", 0), -1);
  EXPECT_EQ(CBackGndMgrDlg::GetConfValue(L"1,x", 1), -1);
  // Configuration texts of any length are read whole.
  std::wstring longConf = L"1";
  // Adds 300 names the drawing does not have, for a text of 2597 characters. Roads comes last, so
  // it would stay visible if the text were cut anywhere.
  for (int i = 0; i < 300; ++i) longConf += L",layer" + std::to_wstring(i);
  longConf += L",Roads";
  auto big = Manager();
  ASSERT_TRUE(big->LoadLayer(L"\\Projects\\J1\\maps\\site.dxf", longConf));
  EXPECT_EQ(Rec(*big, R::kDxfLayer, L"Roads")->visible, 0);
  big->RemoveAllLayers();
}

// Follows one manager through adding, tapping and removing layers, with the extents checked as the
// set of shown layers changes.
TEST_F(BackGndMgr, TogglingRemovingAndExtents) {
  auto m = Manager();
  ASSERT_TRUE(m->AddFile(L"\\Projects\\J1\\maps\\site.dxf"));
  EXPECT_FALSE(m->AddFile(L"\\Projects\\J1\\maps\\site.dxf"));  // listed already
  EXPECT_EQ(ShellMessages().back(), ShellText(15018));
  ASSERT_TRUE(m->AddFile(L"\\Projects\\J1\\ortho.tif"));
  // The user adds one raster; a second comes only from the job settings file.
  EXPECT_FALSE(m->AddFile(L"\\Projects\\J1\\second.tif"));
  EXPECT_EQ(ShellMessages().back(), ShellText(15011));
  ASSERT_TRUE(m->LoadLayer(L"\\Projects\\J1\\second.tif", L"1,100"));
  EXPECT_EQ(m->CountRasterLayers(), 2);
  EXPECT_FALSE(m->AddFile(L"\\Projects\\J1\\notes.txt"));
  EXPECT_EQ(ShellMessages().back(), ShellText(15265));
  // The box joins drawing and pictures: left 90 is the point and top 220 the line's end, while
  // right 149.75 and bottom 175.25 come from the pictures.
  LayerExtents e = m->GetLayerExtents();
  ASSERT_TRUE(e.valid);
  EXPECT_NEAR(e.left, 90, 1e-3);
  EXPECT_NEAR(e.right, 149.75, 1e-3);
  EXPECT_NEAR(e.bottom, 175.25, 1e-3);
  EXPECT_NEAR(e.top, 220, 1e-3);
  // Tapping a file hides all its layers; tapping it again shows them all.
  auto index = [&](int kind, const std::wstring& name) {
    // Looked up afresh for every tap, because removing a record shifts the positions of those
    // behind it.
    for (std::size_t i = 0; i < m->Records().size(); ++i)
      if (m->Records()[i]->kind == kind && m->Records()[i]->name == name) return i;
    // A name that is not listed gives an index one past the end.
    return m->Records().size();
  };
  // Hiding one layer first makes the file partly shown. The next tap must then hide everything,
  // not flip each layer, which would bring Walls back.
  m->ToggleRecord(index(R::kDxfLayer, L"Walls"));
  m->ToggleRecord(index(R::kDxfFile, L"site.dxf"));  // partly shown: hides all
  for (const wchar_t* l : {L"Walls", L"Doors", L"Roads"}) EXPECT_EQ(Rec(*m, R::kDxfLayer, l)->visible, 0);
  EXPECT_EQ(Rec(*m, R::kDxfFile, L"site.dxf")->visible, 0);
  m->ToggleRecord(index(R::kDxfFile, L"site.dxf"));
  for (const wchar_t* l : {L"Walls", L"Doors", L"Roads"}) EXPECT_EQ(Rec(*m, R::kDxfLayer, l)->visible, 1);
  // Only the rasters shown: their box. One hidden raster, the other's.
  m->ToggleRecord(index(R::kDxfFile, L"site.dxf"));
  // Hidden layers do not count: without the drawing the left edge moves from 90 to 99.75 and the
  // top from 220 to 200.25.
  e = m->GetLayerExtents();
  EXPECT_NEAR(e.left, 99.75, 1e-3);
  EXPECT_NEAR(e.top, 200.25, 1e-3);
  // Remove: only on files; the second raster keeps its picture.
  ShellMessages().clear();
  EXPECT_FALSE(m->RemoveRecord(index(R::kCodeGroup, ShellText(28838).GetString())));
  EXPECT_FALSE(m->RemoveRecord(index(R::kDxfLayer, L"Walls")));
  EXPECT_EQ(ShellMessages().size(), 2u);
  // The key is taken before ortho.tif goes, to show afterwards that the other picture's segment is
  // still in the graphics database.
  const HC_KEY second = Rec(*m, R::kRaster, L"second.tif")->raster.segment;
  EXPECT_TRUE(m->RemoveRecord(index(R::kRaster, L"ortho.tif")));
  EXPECT_FALSE(Rec(*m, R::kRaster, L"ortho.tif"));
  EXPECT_TRUE(HC_Show_Existence_By_Key(second, "self"));
  EXPECT_TRUE(m->RemoveRecord(index(R::kDxfFile, L"site.dxf")));
  EXPECT_FALSE(Rec(*m, R::kDxfLayer, L"Walls"));
  // Removing the file's record also unloads the imported drawing itself, not just its rows in the
  // list.
  EXPECT_TRUE(tw::mapview::JobDxf().Layers().empty());
  // A failed import lists nothing and leaves the others.
  std::ofstream(Host("Projects/J1/bad.dxf")) << "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\nX\n";
  // The drawing breaks off inside a LINE entity, with no end of section or file.
  EXPECT_FALSE(m->AddFile(L"\\Projects\\J1\\bad.dxf"));
  EXPECT_TRUE(Rec(*m, R::kRaster, L"second.tif"));
  m->RemoveAllLayers();
  // With no layers left there is no box, so valid has to be tested before the edges are read.
  EXPECT_FALSE(m->GetLayerExtents().valid);
}

// Takes a job through open, change, close and reopen, with the settings file as the only carrier
// of the layers' state between the two openings.
TEST_F(BackGndMgr, AJobSavedAndReopenedGivesBackEveryLayer) {
  // The application owns the screens from the next line on; this pointer serves only for setting
  // up the manager and dies when the screens are replaced at the end.
  auto* screens = new tw::mapview::ProgramMapScreens;
  TestApp().SetMapScreens(std::unique_ptr<CMapScreens>(screens));
  screens->BackgroundMgr()->SetModel(model_.get());
  screens->BackgroundMgr()->SetUnitsPerMetre(1.0);
  // (the test's document is not the application's; the program takes the open job's folder)
  screens->BackgroundMgr()->SetJobFolder(L"\\Projects\\J1\\");
  TestApp().SetJobServices(std::make_unique<tw::mapview::WithBackgroundMaps<CJobServices>>());
  {
    // The inner block closes the stream, so the settings are on disk before the job is opened.
    std::ofstream ini(Host("Projects/J1/J1.ini"));
    // The drawing is named only under FILES, not under LAYERS. After closing it has an entry of
    // its own as File01, and the picture moves to File02.
    ini << "[FILES]\nLXML=J1.xml\nDXF=maps\\site.dxf\n[JOB]\n[SETTINGS]\n[LAYERS]\nFile00=Database\nConf00=FENCE\n"
           "File01=ortho.tif\nConf01=0,40\n";
  }
  CLindquayDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(L"\\Projects\\J1"));
  CBackGndMgrDlg* m = TestApp().GetBackgroundMgrDlg();
  ASSERT_TRUE(m);
  // Hide two layers and the text of the drawing, then close the job.
  for (std::size_t i = 0; i < m->Records().size(); ++i)
    if (m->Records()[i]->name == L"Walls" || m->Records()[i]->name == L"Roads") m->ToggleRecord(i);
  // Rec hands out const records, so the text flag is changed in place through a cast.
  const_cast<R*>(Rec(*m, R::kDxfFile, L"site.dxf"))->textVisible = 0;
  // Closing the job stores the layers and clears them from the manager, so the file is read only
  // after this.
  doc.DeleteContents();
  EXPECT_EQ(m->Records().size(), 6u);  // only the fixed items stay
  const std::string ini = [&] {
    std::ifstream in(Host("Projects/J1/J1.ini"));
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }();
  // The job's LandXML file (LXML, here the job's own J1.xml) is the job's, not a layer.
  for (const char* line : {"File00=Database", "Conf00=FENCE", "File01=maps\\site.dxf", "Conf01=0,Walls,Roads",
                           "File02=ortho.tif", "Conf02=0,40"})
    EXPECT_NE(ini.find(line), std::string::npos) << line << "\n" << ini;
  // Searches the whole file, so even the LXML entry written above must be gone.
  EXPECT_EQ(ini.find("J1.xml"), std::string::npos) << ini;
  // Reopened: every layer listed again, as it was.
  ASSERT_TRUE(doc.OnOpenDocument(L"\\Projects\\J1"));
  EXPECT_TRUE(
      std::none_of(m->Records().begin(), m->Records().end(), [](const auto& r) { return r->kind == R::kXmlFile; }));
  ASSERT_TRUE(Rec(*m, R::kDxfFile, L"site.dxf"));
  EXPECT_EQ(Rec(*m, R::kDxfFile, L"site.dxf")->textVisible, 0);
  EXPECT_EQ(Rec(*m, R::kDxfLayer, L"Walls")->visible, 0);
  EXPECT_EQ(Rec(*m, R::kDxfLayer, L"Doors")->visible, 1);
  ASSERT_TRUE(Rec(*m, R::kRaster, L"ortho.tif"));
  EXPECT_EQ(Rec(*m, R::kRaster, L"ortho.tif")->percent, 40);
  EXPECT_EQ(Rec(*m, R::kCode, L"FENCE")->visible, 0);
  EXPECT_EQ(Rec(*m, R::kCode, L"TREE")->visible, 1);
  // The job is closed while the background-map services are still in place; then the defaults
  // return. That also drops the manager before TearDown frees the model it points to.
  doc.DeleteContents();
  TestApp().SetJobServices(std::make_unique<CJobServices>());
  TestApp().SetMapScreens(std::make_unique<CMapScreens>());
}

}  // namespace

namespace {
// Runs the manager as a real window to check its button row and that its tree stays in step with
// the records.
TEST_F(BackGndMgr, TheManagerShowsItsTreeAndButtons) {
  auto m = Manager();
  ASSERT_TRUE(m->LoadLayer(L"\\Projects\\J1\\maps\\site.dxf", L"1"));
  m->Run(1, 0);
  // Forces a paint and handles the waiting messages, so the window has settled before the buttons
  // are measured.
  m->Invalidate();
  m->UpdateWindow();
  tw::PumpMessages();
  CRect client;
  m->GetClientRect(&client);
  for (UINT id : {CBackGndMgrDlg::kAdd, CBackGndMgrDlg::kRemove, CBackGndMgrDlg::kProperties}) {
    CWnd* b = m->GetDlgItem(id);
    ASSERT_TRUE(b) << id;
    EXPECT_TRUE(b->IsWindowVisible()) << id;
    CRect r;
    b->GetWindowRect(&r);
    // GetWindowRect answers in screen coordinates, so the box is moved into the manager's own
    // before its bottom is compared with the client area.
    m->ScreenToClient(&r);
    EXPECT_EQ(r.bottom, client.bottom) << id;
    EXPECT_GT(r.Width(), 50) << id;
  }
  auto* tree = static_cast<CTreeCtrl*>(m->GetDlgItem(CBackGndMgrDlg::kTree));
  ASSERT_TRUE(tree);
  EXPECT_GE(tree->GetCount(), 10u);
  // Removing the selected raster through its button: the tree is rebuilt without it and keeps
  // no trace of the freed record (a selection pointing at it once crashed the program).
  ASSERT_TRUE(m->AddFile(L"\\Projects\\J1\\ortho.tif"));
  const R* raster = Rec(*m, R::kRaster, L"ortho.tif");
  // The record keeps the handle of its tree row; without one there would be nothing to select.
  ASSERT_TRUE(raster && raster->item);
  tree->SelectItem(static_cast<HTREEITEM>(raster->item));
  // Sends the click straight to the command handler. The raster pointer is dead afterwards, so the
  // checks below look the record up by name.
  m->OnCommand(MAKEWPARAM(CBackGndMgrDlg::kRemove, BN_CLICKED), 0);
  EXPECT_FALSE(Rec(*m, R::kRaster, L"ortho.tif"));
  // One tree row for each record, with none left over from before the removal.
  EXPECT_EQ(tree->GetCount(), m->Records().size());
  HTREEITEM selected = tree->GetSelectedItem();
  if (selected) {
    // Each row carries its record's address as item data. The address is only compared with the
    // live records, not followed, so a stale one fails the check instead of crashing.
    const auto* data = reinterpret_cast<const R*>(tree->GetItemData(selected));
    EXPECT_TRUE(std::any_of(m->Records().begin(), m->Records().end(), [&](const auto& r) { return r.get() == data; }));
  }
  m->RemoveAllLayers();
}
}  // namespace
