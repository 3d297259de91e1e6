// Shows the store/edit point dialog or the advanced point options in a real window for a look
// at them; the screen closes by itself after the given time. The screen size comes from
// TW_SCREEN ("480x640" upright, "640x480" wide), which also chooses the dialog's template.
//   tw_jobdata_editpoints_demo store|advanced [milliseconds]

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/jobdata/DlgEditPnts.h"
#include "app/jobdata/PntEditAdvanced.h"
#include "app/shell/LindquayApp.h"
#include "platform/resources/ResourceLibrary.h"
#include "platform/system/DevicePath.h"
#include "testing/FrameworkSession.h"
#include "testing/ScriptedDialog.h"

namespace {}  // namespace

int main(int argc, char** argv) {
  const std::string screen = argc > 1 ? argv[1] : "store";
  if (argc > 2) g_timedQuitAfterMs = static_cast<UINT>(std::atoi(argv[2]));
  const char* env = std::getenv("TW_DEVICE_ROOT");
  const std::filesystem::path root = env ? env : std::filesystem::temp_directory_path() / "tw-editpoints-demo";
  std::filesystem::create_directories(root / "Programs");
  tw::SetDeviceRoot(root.string());

  tw::testing::StartFramework();
  auto* app = new CLindquayApp;
  app->SetProgramFolder(L"\\Programs");
  int w = 480, h = 640;
  if (const char* s = std::getenv("TW_SCREEN")) std::sscanf(s, "%dx%d", &w, &h);
  app->SetScreenSize(w, h);
  app->GetSurveyUtility().SetLengthUnit(1, 0);

  if (screen == "advanced") {
    Timed<CPntEditAdvanced> dlg;
    dlg.SetTimeStamp(L"2026-12-17T09:41:05");
    dlg.m_nRole = 6;
    dlg.m_nDTMAttribute = 12;
    dlg.m_nPntSurv = 3;
    dlg.m_nPointGeometry = 1;
    dlg.m_nZoneNumber = 12;
    dlg.DoModal();
  } else {
    Timed<CDlgEditPnts> dlg;
    PNT pnt;
    crds_initPnt(&pnt);
    crds_copyText(pnt.name, L"1047", 33);
    crds_copyText(pnt.code, L"KERB", 66);
    crds_copyText(pnt.note, L"top of kerb", 33);
    pnt.N = 5812.431;
    pnt.E = 2204.118;
    pnt.Z = 41.207;
    dlg.StorePoint(&pnt, CDlgEditPnts::kRoleEntered | CDlgEditPnts::kKeepNameCode, nullptr, nullptr, CString());
  }
  return 0;
}
