// Shows one road or surface screen in a real window for a look at it, on a job holding the
// mac999 sample road and the lutra sample surfaces; it closes by itself after the given time.
//   tw_roads_demo <list|settings|template|preview|bystation|zone|surfaces|surfsettings|volume|report|boundary>
//                 [milliseconds] [landscape 0/1]

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/jobdata/AlignmentLQ.h"
#include "app/jobdata/GradeModelLQ.h"
#include "app/jobdata/LXDocLQ.h"
#include "app/jobdata/ModelCollectionsLQ.h"
#include "app/jobdata/ModelSeams.h"
#include "app/jobdata/ProgramLandXMLFactory.h"
#include "app/jobdata/SurfaceLQ.h"
#include "app/jobdata/ZonesLQ.h"
#include "app/mapview/TextDlg.h"
#include "app/roads/AlignSettings.h"
#include "app/roads/AlignmentDlg.h"
#include "app/roads/RoadsSeams.h"
#include "app/roads/RoadsSurfaces.h"
#include "app/roads/SurfaceMgrDlg.h"
#include "app/roads/SurfaceSettingDlg.h"
#include "app/roads/SurfaceVolumeDlg.h"
#include "app/roads/TemplateTool.h"
#include "app/roads/ZoneEditorDlg.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/MainFrm.h"
#include "platform/system/DevicePath.h"
#include "surface/api/kv.h"
#include "testing/FrameworkSession.h"
#include "testing/ScriptedDialog.h"
#include "tools/model/Zones.h"

namespace {

// Builds a job from two sample LandXML files, gives its first road a template, rebuilds surfaces A
// and B, and opens the one screen named on the command line. The order of setup matters: the
// device root and the framework come before the application object, and the document is filled
// before a screen opens, since the screens work on that shared job. The modal settings screen runs
// and returns by itself; the others are modeless and stay up while the final message pump runs.
// That pump is given a condition that is always false, so only the time limit ends it.
bool Never(void*) { return false; }

// Reports shown in the viewer close by themselves too.
class DemoUi : public tw::roads::RoadsUi {
 public:
  void ShowReport(const CString& title, const CString& text, const CString&) override {
    Timed<CTextDlg> viewer;
    viewer.ShowText(title, text, 0);
  }
};

// Start and end get the same width, vertical type and value, so the zone does not vary between
// stations 0 and 100000. It is handed to the side's list, and the returned pointer is for adding
// more to it, as main does with the ditch.
Zone* AddZone(Zones* side, const wchar_t* name, int priority, double width, int type, double value) {
  auto* z = new Zone(side);
  z->setName(name);
  z->setPriority(priority);
  z->setStaStart(0.0);
  z->setStaEnd(100000.0);
  z->setStartWidth(width);
  z->setEndWidth(width);
  z->setStartVertType(type);
  z->setEndVertType(type);
  z->setStartVertValue(value);
  z->setEndVertValue(value);
  side->zone().AddTail(z);
  return z;
}

}  // namespace

int main(int argc, char** argv) {
  // A name that matches none of the branches below opens no screen; the plain frame stays up until
  // the time has run out.
  const std::string screen = argc > 1 ? argv[1] : "list";
  // One limit serves both the Timed dialogs and the final pump. Without the argument the variable
  // keeps its preset value; text that is not a number gives 0.
  if (argc > 2) g_timedQuitAfterMs = static_cast<UINT>(std::atoi(argv[2]));
  const int landscape = argc > 3 ? std::atoi(argv[3]) : 0;
  const char* env = std::getenv("TW_DEVICE_ROOT");
  const std::filesystem::path root = env ? env : std::filesystem::temp_directory_path() / "tw-roads-demo";
  std::filesystem::create_directories(root / "Programs");
  tw::SetDeviceRoot(root.string());
  tw::testing::StartFramework();
  auto* app = new CLindquayApp;
  app->SetProgramFolder(L"\\Programs");
  if (landscape) app->SetScreenSize(640, 480);
  else app->SetScreenSize(480, 640);
  app->GetSurveyUtility().m_nLengthUnit = 1;
  kvLoadKv(L"\\Programs\\");
  app->SetSurfaceDefaults();
  app->SetSurfaceScreens(std::make_unique<tw::roads::RoadsSurfaceScreens>());
  // Static because SetRoadsUi is given its address, and a report can be asked for as long as a
  // screen is up.
  static DemoUi ui;
  tw::roads::SetRoadsUi(&ui);

  LXDocLQ& doc = theLXDoc();
  doc.Init(0);
  doc.EnsureUnits();
  const std::string samples = std::string(TW_SHARED_DATA_DIR) + "/landxml/samples/";
  // Set ahead of the imports so that it is in force while the surface file is read.
  tw::jobdata::GetModelSettings().surfacePreserveTIN = true;
  tw::jobdata::ImportLandXmlFile(CString::FromUtf8(samples + "mac999_landxml_road_cl_sample.xml"), false);
  tw::jobdata::ImportLandXmlFile(CString::FromUtf8(samples + "lutra_Example_Clean.xml"), false);

  // The road and a template for it.
  AlignmentLQ* road = nullptr;
  // Takes the first alignment that the iteration yields from any group. Both loops also test road,
  // so they stop at the first find, and a null group is passed over. If there is no alignment,
  // road stays null and no template is made.
  for (POSITION pos = doc.alignments().GetStartPosition(); pos && !road;) {
    CString key;
    Alignments* g = nullptr;
    doc.alignments().GetNextAssoc(pos, key, g);
    for (POSITION ap = g ? g->alignments().GetStartPosition() : nullptr; ap && !road;) {
      CString name;
      g->alignments().GetNextAssoc(ap, name, road);
    }
  }
  GradeSurfaceLQ* tmpl = nullptr;
  if (road) {
    auto* model = new GradeModelLQ(&doc.gradeModels());
    model->setName(L"Road templates");
    doc.gradeModels().AddTail(model);
    tmpl = new GradeSurfaceLQ(model);
    tmpl->setName(L"Two lanes");
    // The template is tied to its road by name, so it must carry the road's exact name.
    tmpl->setAlignmentRef(road->getName());
    model->surfaces().SetAt(L"Two lanes", tmpl);
    // Left side (2) first, then right (1), the same order as in a template made from the road
    // settings.
    for (int side : {2, 1}) {
      auto* zones = new ZonesLQ(tmpl);
      zones->setSide(side);
      tmpl->zones().AddTail(zones);
      AddZone(zones, L"Lane", 1000, 3.5, 1, -2.5);
      AddZone(zones, L"Shoulder", 2000, 1.5, 1, -4.0);
      Zone* ditch = AddZone(zones, L"Ditch slope", 3000, 2.0, 2, -0.8);
      // Gives the ditch one entry in its width list: from 2.0 at station 0 to 3.0 at station 200.
      auto* w = new ZoneWidth(ditch);
      w->setStaStart(0.0);
      w->setStaEnd(200.0);
      w->setStartWidth(2.0);
      w->setEndWidth(3.0);
      ditch->zonewidth().AddTail(w);
    }
    // The choice of template is held on the alignment, apart from the template's own reference to
    // the road.
    road->stakeTemplate = tmpl;
  }
  // The sample's surfaces A and B built with their faces shown.
  SurfaceLQ* first = nullptr;
  for (POSITION pos = doc.surfaces().GetStartPosition(); pos;) {
    CString key;
    SurfacesLQ* g = nullptr;
    doc.surfaces().GetNextAssoc(pos, key, g);
    // A is looked up before B, so within a group first becomes A when both exist. It stays null
    // when no group holds either.
    for (const wchar_t* n : {L"A", L"B"}) {
      SurfaceLQ* s = g ? g->surfaces().Find(n) : nullptr;
      if (!s) continue;
      s->setFacesVisible();
      s->setEdgesVisible();
      s->Rebuild(1);
      if (!first) first = s;
    }
  }

  // The volume-area bar docks in the program's main frame; the other screens need a plain one.
  CFrameWnd* frame = nullptr;
  if (screen == "boundary") {
    auto* main = new CMainFrame;
    main->Create(nullptr, L"Varnel Layout", WS_OVERLAPPEDWINDOW,
                 landscape ? RECT{0, 0, 640, 480} : RECT{0, 0, 480, 640});
    // Makes this frame the one that code asking the application for its main window will get.
    app->m_pMainWnd = main;
    main->ShowWindow(SW_SHOW);
    frame = main;
  } else {
    frame = new CFrameWnd;
    frame->Create(nullptr, L"Varnel Layout", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                  landscape ? CRect(0, 0, 640, 480) : CRect(0, 0, 480, 640));
  }

  if (screen == "surfsettings") {
    // Modal, unlike the screens below: DoModal runs its own message loop until Timed closes the
    // dialog, so main can return here without the pump.
    Timed<CSurfaceSettingDlg> dlg(frame);
    dlg.DoModal();
    return 0;
  }
  if (screen == "list") {
    // Static, as are the other modeless screens made here: the window must outlive this block,
    // because the pump that drives it runs only after the whole chain of branches.
    static CAlignmentDlg list(frame);
    list.ShowModeless(1);
    list.Open(&doc.alignments(), nullptr, L"\\Job\\Job.xml");
  } else if (screen == "settings") {
    static CAlignSettings settings(frame, landscape);
    settings.ShowModeless(1);
    settings.SetAlignment(road, L"\\Job\\Job.xml");
  } else if (screen == "template" || screen == "preview" || screen == "bystation" || screen == "zone") {
    static CTemplateTool tool(frame);
    tool.ShowModeless(1);
    tool.Open(road, nullptr);
    tool.OnRowClick(2, 0);
    if (screen == "preview" || screen == "bystation") tool.ShowPreview(1);
    if (screen == "bystation") {
      tool.SetByStation(1);
      // Moves 120 on from the station the tool has chosen, so the step does not depend on where
      // the road begins.
      tool.SetStation(tool.Station() + 120.0);
      tool.OnRowClick(3, 0);
    }
    if (screen == "zone") {
      tool.OnRowClick(3, 0);
      tool.OnZoneCommand(CTemplateTool::kEditZone);
      // The pointer is tested because the editor may not have been made if the command found no
      // zone to edit. Mode 2 shows the width transitions.
      if (CZoneEditorDlg* ze = tool.ZoneEditor()) ze->SetMode(2);
    }
  } else if (screen == "surfaces") {
    tw::roads::ShowSurfaceManager();
  } else if (screen == "volume" || screen == "report") {
    // Made current before the volume screen is refreshed, so that the refresh already sees this
    // surface.
    tw::roads::SetCurrentSurface(first);
    CSurfaceVolumeDlg* v = tw::roads::VolumeDialog();
    v->ShowModeless(1);
    v->Refresh();
    // The member is written directly, so UpdateControls has to follow to bring the controls into
    // line with it.
    v->m_elevation = 0.0;
    v->UpdateControls();
    if (screen == "report") v->OnOK();
  } else if (screen == "boundary") {
    // The area switch on, then the bar that takes the boundary from a picked figure.
    tw::roads::SetCurrentSurface(first);
    CSurfaceVolumeDlg* v = tw::roads::VolumeDialog();
    v->ShowModeless(1);
    v->Refresh();
    // Checking a button from code sends no click command, so the handler has to be called by hand
    // afterwards.
    v->CheckDlgButton(CSurfaceVolumeDlg::kArea, BST_CHECKED);
    v->OnAreaCheck();
    v->OnDefineArea();
  }
  tw::PumpUntil(Never, nullptr, g_timedQuitAfterMs);
  // The kept screens outlive the graphics kit's teardown otherwise.
  std::_Exit(0);
}
