// Shows one road editor in a real window for a look at it, on the sample road read from a
// LandXML file and a crest-curve profile; it closes by itself after the given time.
//   tw_road_editors_demo <align|preview|line|curve|spiral|scs|chain|profile|highlow|query>
//                 <LandXML file> [milliseconds]
// TW_SCREEN=WxH gives the screen size (480x640 upright by default, 640x480 wide).

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/jobdata/AlignmentLQ.h"
#include "app/jobdata/GeometryLQ.h"
#include "app/jobdata/LXDocLQ.h"
#include "app/jobdata/ModelCollectionsLQ.h"
#include "app/jobdata/ProfileLQ.h"
#include "app/jobdata/ProgramLandXMLFactory.h"
#include "app/mapview/ProgramMap.h"
#include "app/roads/AlignEditor.h"
#include "app/roads/ChainEditor.h"
#include "app/roads/CurveEditor.h"
#include "app/roads/ProfileEditor.h"
#include "app/roads/EditorSeams.h"
#include "app/roads/SCSEditor.h"
#include "app/shell/LindquayApp.h"
#include "platform/grid/GridCtrl.h"
#include "platform/system/DevicePath.h"
#include "testing/FrameworkSession.h"
#include "tools/model/Profiles.h"

namespace {

bool Never(void*) { return false; }

// Messages go to the console so that a screen shown for a picture never waits for a tap.
class DemoUi : public tw::roads::EditorUi {
 public:
  void ShowMessage(const CString& title, const CString& text, CWnd*) override {
    std::fprintf(stderr, "%s: %s\n", title.ToUtf8().c_str(), text.ToUtf8().c_str());
  }
  int AskYesNo(const CString&, const CString&, CWnd*) override { return 0; }
  int AskOkCancel(const CString&, const CString&, CWnd*) override { return IDCANCEL; }
};

void Notify(CWnd& screen, UINT code, int row, int col, const wchar_t* text = nullptr) {
  GV_DISPINFO info;
  info.hdr.hwndFrom = nullptr;
  info.hdr.idFrom = 1150;
  info.hdr.code = code;
  info.item.row = row;
  info.item.col = col;
  if (text) info.item.strText = text;
  screen.SendMessage(WM_NOTIFY, 1150, reinterpret_cast<LPARAM>(&info));
}

// The published crest curve on the alignment: PVI 0+00 at 1067.29, a 500 curve at 2+50,
// 1070.64, PVI 5+00 at 1066.215.
ProfAlignLQ* Crest(AlignmentLQ* a) {
  auto* profile = new Profile(&a->profiles());
  a->profiles().SetAt(L"Design", profile);
  auto* v = new ProfAlignLQ(&profile->profAligns());
  v->setName(L"Crest");
  profile->profAligns().SetAt(L"Crest", v);
  auto add = [&](VerticalElement* e, double s, double z) {
    e->setStation(s);
    e->setElevation(z);
    v->PVIElements().AddTail(e);
  };
  add(new PVILQ(v), 0.0, 1067.29);
  auto* curve = new ParaCurve(v);
  curve->setLength(500.0);
  add(curve, 250.0, 1070.64);
  add(new PVILQ(v), 500.0, 1066.215);
  return v;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string screen = argc > 1 ? argv[1] : "align";
  const std::string file = argc > 2 ? argv[2] : "";
  const UINT ms = argc > 3 ? static_cast<UINT>(std::atoi(argv[3])) : 6000;
  const char* env = std::getenv("TW_DEVICE_ROOT");
  const std::filesystem::path root = env ? env : std::filesystem::temp_directory_path() / "tw-roads-demo";
  std::filesystem::create_directories(root / "Programs");
  std::filesystem::create_directories(root / "Job");
  tw::SetDeviceRoot(root.string());
  tw::testing::StartFramework();
  auto* app = new CLindquayApp;
  app->SetProgramFolder(L"\\Programs");
  int w = 480, h = 640;
  if (const char* s = std::getenv("TW_SCREEN")) std::sscanf(s, "%dx%d", &w, &h);
  app->SetScreenSize(w, h);
  app->GetSurveyUtility().SetLengthUnit(1, 0);  // metres

  // The program's map, made by a first paint into a window behind the editors, so that the
  // preview and the profile view get their small maps.
  auto* map = new tw::mapview::ProgramMap;
  map->Install();
  auto* behind = new CFrameWnd;
  behind->Create(nullptr, L"Map", WS_OVERLAPPEDWINDOW, CRect(0, 0, w, h));
  {
    CClientDC dc(behind);
    map->Paint(behind, &dc, CRect(0, 0, w, h));
  }
  static DemoUi ui;
  tw::roads::SetEditorUi(&ui);
  LXDocLQ& doc = theLXDoc();
  doc.Init(1);
  doc.EnsureUnits();
  if (file.empty() || tw::jobdata::ImportLandXmlFile(CString::FromUtf8(file), false) != 1) {
    std::fprintf(stderr, "cannot read %s\n", file.c_str());
    return 1;
  }
  auto* alignment = dynamic_cast<AlignmentLQ*>(doc.FindAlignment(L"Main Road CL"));
  if (!alignment) return 1;

  static CAlignEditor editor;
  static CProfileEditor profiles;
  if (screen == "profile" || screen == "highlow" || screen == "query") {
    profiles.ShowModeless(1);
    profiles.Open(alignment, Crest(alignment), nullptr);
    Notify(profiles, static_cast<UINT>(NM_CLICK), 2, 1);
    if (screen == "highlow") {
      profiles.SetCheck(CProfileEditor::kHighLowToggle, 1);
      profiles.OnHighLowToggle();
    } else if (screen == "query") {
      profiles.SetCheck(CProfileEditor::kQueryToggle, 1);
      profiles.GetDlgItem(CProfileEditor::kStationField)->SetWindowText(L"215.43");
      profiles.OnStationQuery();
    }
  } else {
    editor.ShowModeless(1);
    editor.Open(alignment, nullptr);
    if (screen == "preview") {
      Notify(editor, static_cast<UINT>(NM_CLICK), 3, 0);
      editor.OnTogglePreview();
    } else if (screen == "line" || screen == "curve" || screen == "spiral") {
      Notify(editor, static_cast<UINT>(NM_CLICK), screen == "line" ? 1 : screen == "spiral" ? 2 : 3, 0);
      editor.EditElement();
    } else if (screen == "scs") {
      Notify(editor, static_cast<UINT>(NM_CLICK), 5, 0);
      editor.AddElement(CAlignEditor::kAddSpiralCurveSpiral);
      CSCSEditor& scs = editor.GetSCSEditor();
      const wchar_t* values[5] = {L"Left", L"60", L"60", L"250", L"120"};
      for (int r = 0; r < 5; ++r) Notify(scs, GVN_ENDLABELEDIT, r, 1, values[r]);
    } else if (screen == "chain") {
      Notify(editor, static_cast<UINT>(NM_CLICK), 5, 0);
      editor.AddElement(CAlignEditor::kAddChain);
      for (const wchar_t* n : {L"101", L"102", L"103"}) editor.GetChainEditor().AddPoint(n, 1);
    } else {
      Notify(editor, static_cast<UINT>(NM_CLICK), 2, 0);
    }
  }
  tw::PumpUntil(Never, nullptr, ms);
  return 0;
}
