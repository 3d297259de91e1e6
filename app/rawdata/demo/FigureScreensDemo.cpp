// Shows one of the figures' list screens in a real window, for a look at it:
//   tw_figure_screens_demo figures|automap|viewer [--landscape] [--quit-after ms]
// The figure list over a small job's figures, the automap list of the sample library, or the
// report viewer on a cut-sheet-like report with quoted commas and two decimals.

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/rawdata/AutomapListDlg.h"
#include "app/rawdata/CSVViewerDlg.h"
#include "app/rawdata/EdFcfDoc.h"
#include "app/rawdata/FigureList.h"
#include "app/rawdata/Figures.h"
#include "app/shell/LindquayApp.h"
#include "platform/resources/ResourceLibrary.h"
#include "platform/system/DevicePath.h"
#include "testing/DemoMain.h"
#include "testing/ScriptedDialog.h"
#include "tools/base/FeatureCodeFile.h"

namespace {

// Builds its sample files afresh in a temporary device root, then runs one modal screen from
// InitInstance, picked by the screen string. The automap list is opened whichever screen is asked
// for, while the figures are made in memory from At's points and handed to their dialog.
// InitInstance answers FALSE even after a normal run, so the work is over before a main message
// loop could start.
PNT At(const wchar_t* name, double e, double n) {
  PNT p;
  crds_initPnt(&p);
  wcsncpy(p.name, name, 32);
  p.E = e, p.N = n, p.Z = 100;
  return p;
}

class CDemoApp : public CLindquayApp {
 public:
  std::string screen = "figures";
  int width = 480, height = 640;
  BOOL InitInstance() override {
    HINSTANCE res = tw::res::LoadDefaultModule(nullptr);
    if (!res) return FALSE;
    AfxSetResourceHandle(res);
    SetScreenSize(width, height);
    const std::filesystem::path root = std::filesystem::temp_directory_path() / "figure_screens_demo";
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    tw::SetDeviceRoot(root.string());
    {
      // The block's end closes both streams, so the text has left their buffers before the screens
      // read the files.
      std::ofstream out(root / "automap.csv", std::ios::binary);
      out << "KEY,DESC TEXT\nCL,Centre line,,,,,,,,,,1\nEP,Edge of pavement,,,,,,,,,,1\nFENCE,Fence,,,,,,,,,,1\n"
             "KERB,Kerb top,,,,,,,,,,1\nTREE,Tree\nMH,Manhole\n";
      std::ofstream report(root / "cut.csv", std::ios::binary);
      // In CSV a quoted comma stays inside its field and a doubled quote stands for one, so these
      // rows keep the header's seven fields.
      report << "Point,Code,Design N,Design E,dN,dE,dZ\r\n"
                "S100,\"EDGE, LEFT\",1000.0000,2000.0000,-0.0120,0.0050,-0.0300\r\n"
                "S101,KERB,1010.0000,2000.0000,0.0040,-0.0110,0.0120\r\n"
                "S102,\"FENCE, \"\"OLD\"\"\",1020.0000,2000.0000,0.0010,0.0000,-0.0050\r\n";
    }
    doc.OnOpenDocument(L"\\automap.csv");
    if (screen == "automap") {
      Timed<CDlgAutomapList> dlg(doc);
      dlg.DoModal(CString(L"FENCE"));
    } else if (screen == "viewer") {
      Timed<CCSVViewerDlg> dlg;
      dlg.SetFile(L"\\cut.csv", L',', 1, 2);
      dlg.DoModal();
    } else {
      CFigures figs;
      const wchar_t* codes[] = {L"EP", L"KERB", L"FENCE", L"CL"};
      for (int f = 0; f < 4; ++f) {
        figure_rec* fig = nullptr;
        // Figure f gets 3 + f points: for f = 1 these are 1100 to 1103, along N = 5 with E from 0
        // to 30.
        for (int k = 0; k < 3 + f; ++k) {
          wchar_t name[16];
          std::swprintf(name, 16, L"%d", 1000 + f * 100 + k);
          PNT p = At(name, k * 10.0, f * 5.0);
          figure_rec* got = figs.AddPoint(&p, f == 3 ? 2333 : 2332, fcf_findFeatNotDefault(codes[f]), fig, 0, 0);
          // The first call passes a null figure; the one it returns goes in with the later points,
          // so that they join it.
          if (!fig) fig = got;
        }
      }
      figs.SetCurrentFigure(2);
      Timed<CDlgFigureList> dlg(figs, 0);
      dlg.DoModal();
    }
    return FALSE;
  }
  CEdFcfDoc doc;
};

CDemoApp theApp;

}  // namespace

int main(int argc, char** argv) { return RunScreensDemo(theApp, argc, argv); }
