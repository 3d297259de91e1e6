// Shows the parcels list in a real window on a small LandXML file of two parcel groups for a
// look at it; it closes by itself.
//   tw_cogo_parcels_demo <width> <height> [milliseconds] [tool]
// With "tool" the parcel tool shows at the bottom of a window instead, on the first lot.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/cogo/ParcelTool.h"
#include "app/cogo/ParcelsDlg.h"
#include "app/jobdata/LXDocLQ.h"
#include "app/jobdata/ModelCollectionsLQ.h"
#include "app/jobdata/ParcelsLQ.h"
#include "app/jobdata/ProgramLandXMLFactory.h"
#include "app/shell/LindquayApp.h"
#include "platform/system/DevicePath.h"
#include "testing/FrameworkSession.h"
#include "testing/ScriptedDialog.h"

// Writes its own LandXML file under the device root, imports it into the program's document, then
// shows either the tool bar or the list on the result.
int main(int argc, char** argv) {
  const int w = argc > 2 ? std::atoi(argv[1]) : 240, h = argc > 2 ? std::atoi(argv[2]) : 320;
  if (argc > 3) g_timedQuitAfterMs = static_cast<UINT>(std::atoi(argv[3]));
  const char* env = std::getenv("TW_DEVICE_ROOT");
  const std::filesystem::path root = env ? env : std::filesystem::temp_directory_path() / "tw-parcels-demo";
  std::filesystem::create_directories(root / "Programs");
  std::filesystem::create_directories(root / "Job");
  {
    // The stream lives in its own block, so it is closed and flushed before the import reads the
    // file.
    std::ofstream out(root / "Job" / "Lots.xml", std::ios::binary);
    out << "<?xml version=\"1.0\"?>\n<LandXML xmlns=\"http://www.landxml.org/schema/LandXML-1.0\" "
           "date=\"2026-01-01\" time=\"00:00:00\" version=\"1.0\">"
           "<Parcels name=\"Hillside Lots\">";
    for (int lot = 1; lot <= 4; ++lot) {
      // Each lot begins at the easting where the one before it ends. Lot 2 runs from northing 1000
      // to 1030 at easting 2040, then across to 2060; LandXML puts the northing first.
      const int e = 2000 + 20 * lot;
      out << "<Parcel name=\"Lot " << lot << "\" desc=\"Residential lot " << lot << "\"><CoordGeom>"
          << "<Line><Start>1000 " << e << "</Start><End>1030 " << e << "</End></Line>"
          << "<Line><Start>1030 " << e << "</Start><End>1030 " << e + 20 << "</End></Line>"
          << "</CoordGeom></Parcel>";
    }
    out << "</Parcels><Parcels name=\"Road Reserves\"><Parcel name=\"Reserve A\" desc=\"Access lane\"><CoordGeom>"
           "<Line><Start>990 2000</Start><End>990 2120</End></Line></CoordGeom></Parcel></Parcels></LandXML>\n";
  }
  tw::SetDeviceRoot(root.string());
  tw::testing::StartFramework();
  auto* app = new CLindquayApp;
  app->SetProgramFolder(L"\\Programs");
  app->SetScreenSize(w, h);
  // The document is initialised and has its units before the import adds parcels to it.
  theLXDoc().Init(0);
  theLXDoc().EnsureUnits();
  tw::jobdata::ImportLandXmlFile(L"\\Job\\Lots.xml", false);
  ParcelsLQ* lots = theLXDoc().parcels().Find(L"Hillside Lots");
  // Stays null when the import did not yield the group or the lot; the owner is then skipped.
  ParcelLQ* lot = lots ? lots->parcels().Find(L"Lot 2") : nullptr;
  // The file written above has no owner, so it is set on the imported parcel.
  if (lot) lot->setOwner(L"R. Kellaway");
  if (argc > 4 && std::string(argv[4]) == "tool") {
    auto* frame = new CFrameWnd;
    frame->Create(nullptr, L"Varnel Layout", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, w, h));
    static CParcelTool bar;
    bar.Create(frame, CParcelTool::kTemplate, CBRS_BOTTOM, CParcelTool::kTemplate);
    frame->ShowControlBar(&bar, TRUE, FALSE);
    frame->RecalcLayout();
    bar.Activate(lot);
    // The condition is never true, so messages are pumped until the demo's time has run out.
    tw::PumpUntil([](void*) { return false; }, nullptr, g_timedQuitAfterMs);
    // Ends the process at once, without running destructors for the static bar or other static
    // objects.
    std::_Exit(0);
  }
  class Demo : public Timed<CParcelsDlg> {
   public:
    using Timed<CParcelsDlg>::Timed;
    BOOL OnInitDialog() override {
      const BOOL r = Timed<CParcelsDlg>::OnInitDialog();
      // The order matters: opening the group in row 0 puts its lots in rows 1 to 4, which is what
      // makes row 2 Lot 2 and row 3 Lot 3 in the next clicks.
      OnGridClick(0, 1);  // open the lots
      OnGridClick(2, 1);  // choose Lot 2
      OnGridClick(3, 0);  // highlight Lot 3
      return r;
    }
  };
  Demo dlg(nullptr);
  dlg.DoModal();
  return 0;
}
