// Shows the coordinate-system choice in a real window for a look at it, on the catalogue of
// PROJ's database and a mapping folder holding EGM96; it closes by itself after the given time.
//   tw_geoselect_demo [milliseconds] [portrait|landscape]

#include <cstdlib>
#include <filesystem>

#include "app/gnssui/GeoSelectDlg.h"
#include "app/shell/LindquayApp.h"
#include "platform/resources/ResourceLibrary.h"
#include "platform/system/DevicePath.h"
#include "testing/FrameworkSession.h"
#include "testing/ScriptedDialog.h"

namespace {
class TimedGeoSelect : public Timed<CGeoSelectDlg> {
 protected:
  int AskQuestion(const CString&) override { return 0; }
};
}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) g_timedQuitAfterMs = static_cast<UINT>(std::atoi(argv[1]));
  const bool landscape = argc > 2 && std::string(argv[2]) == "landscape";
  const char* env = std::getenv("TW_DEVICE_ROOT");
  const std::filesystem::path root = env ? env : std::filesystem::temp_directory_path() / "tw-geoselect-demo";
  std::filesystem::create_directories(root / "Programs" / "mapping");
  std::error_code ignored;
  std::filesystem::create_symlink("/usr/share/proj/egm96_15.gtx", root / "Programs" / "mapping" / "egm96_15.gtx",
                                  ignored);
  tw::SetDeviceRoot(root.string());

  tw::testing::StartFramework();
  auto* app = new CLindquayApp;
  app->SetProgramFolder(L"\\Programs");
  landscape ? app->SetScreenSize(640, 480) : app->SetScreenSize(480, 640);
  app->Settings().datumHorz = L"EPSG:2154";
  app->Settings().datumVert = L"egm96_15.gtx";

  TimedGeoSelect dlg;
  dlg.DoModal(0);
  return 0;
}
