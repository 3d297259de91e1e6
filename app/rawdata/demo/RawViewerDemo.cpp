// Shows the raw file viewer on a small job's raw file, for a look at it in a real window.
//   tw_rawviewer_demo [--quit-after ms]

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "app/rawdata/RawToolbar.h"
#include "app/rawdata/TDSRaw.h"
#include "app/shell/LindquayApp.h"
#include "platform/resources/ResourceLibrary.h"
#include "platform/system/DevicePath.h"

namespace {

// Writes a small job through CTDSRaw's own writers, then shows the resulting raw file in a
// CRawToolbar window. main takes the time limit first, because AfxWinMain calls InitInstance,
// which reads it after opening the viewer. InitInstance sets the file path before the first writer
// runs, and answers TRUE so that the message loop keeps the window alive.
PNT Pnt(const wchar_t* name, double n, double e, double z, const wchar_t* code) {
  PNT p;
  crds_initPnt(&p);
  wcsncpy(p.name, name, 32);
  wcsncpy(p.code, code, 65);
  p.N = n, p.E = e, p.Z = z;
  return p;
}

// The instrument's height for the demo's shots.
class CDemoHost : public tw::rawdata::RawHost {
 public:
  double InstrumentHeight() override { return 1.55; }
};

class CDemoApp : public CLindquayApp {
 public:
  int quitAfter = 0;
  CDemoHost host;
  // Declared after host, whose address it keeps, so that it is destroyed before host.
  CTDSRaw raw{&host};
  std::unique_ptr<CRawToolbar> viewer;
  BOOL InitInstance() override {
    HINSTANCE res = tw::res::LoadDefaultModule(nullptr);
    if (!res) return FALSE;
    AfxSetResourceHandle(res);
    const std::filesystem::path root = std::filesystem::temp_directory_path() / "rawviewer_demo";
    // The writers only append, so records left from an earlier run would otherwise stay ahead of
    // the new ones.
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    tw::SetDeviceRoot(root.string());
    raw.SetFilePath(L"\\demo.raw");
    raw.WriteNote(L"Varnel Layout 2.1.3.4");
    raw.WriteMode(0, 1, 8, 1.0, 0);
    const PNT a = Pnt(L"100", 5000.0, 1000.0, 50.0, L"CP");
    const PNT b = Pnt(L"101", 5100.0, 1000.0, 51.2, L"CP");
    raw.WriteStorePoint(&a);
    raw.WriteStorePoint(&b);
    // Point b lies 100 due north of a, hence the azimuth 0.0 and the distance 100.0.
    raw.WriteOccupyBacksight(a, &b, 0.0, TSObservation{0.0, 90.0, 100.0, 1.7}, 0);
    // A comma is refused only in a point's name; in a code it is made safe and the shot is
    // written.
    raw.WriteSideShot(a, Pnt(L"1000", 0, 0, 0, L"TREE, OAK 0.4"), TSObservation{45.5, 89.25, 23.456, 1.7});
    raw.WriteSideShot(a, Pnt(L"1001", 0, 0, 0, L"FENCE"), TSObservation{88.1, 91.5, 31.2, 1.7});
    raw.WriteSideShot(a, Pnt(L"1002", 0, 0, 0, L"FENCE"), TSObservation{97.3, 91.2, 30.0, 1.7});
    raw.WriteNote(L"checked backsight, 2 mm");
    viewer = std::make_unique<CRawToolbar>(raw, nullptr);
    viewer->Open();
    m_pMainWnd = viewer.get();
    if (quitAfter > 0)
      viewer->SetTimer(7, static_cast<UINT>(quitAfter), [](HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(0); });
    return TRUE;
  }
};

CDemoApp theApp;

}  // namespace

int main(int argc, char** argv) {
  // A flag with no value after it is ignored, and text that is no number becomes 0, which sets no
  // timer.
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--quit-after") == 0) theApp.quitAfter = std::atoi(argv[i + 1]);
  return AfxWinMain(argc, argv);
}
