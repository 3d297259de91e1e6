// Shows a COGO screen in a real window for a look at it; it closes by itself.
//   tw_cogo_demo <calculator|calculator-shift|results> <width> <height> [milliseconds]

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/cogo/CalculatorDlg.h"
#include "app/cogo/ResultsDlg.h"
#include "app/shell/LindquayApp.h"
#include "platform/system/DevicePath.h"
#include "testing/FrameworkSession.h"
#include "testing/ScriptedDialog.h"

namespace {

class DemoCalc : public Timed<CCalculatorDlg> {
 public:
  using Timed<CCalculatorDlg>::Timed;
  int shifted = 0;
  BOOL OnInitDialog() override {
    const BOOL r = Timed<CCalculatorDlg>::OnInitDialog();
    for (double v : {187.5301, 99.1024}) Engine().PushValue(v, 1);
    Engine().PushValue(12.5, 2);
    Engine().PushValue(0.3048, 3);
    SetShift(shifted);
    return r;
  }
};

}  // namespace

int main(int argc, char** argv) {
  const std::string screen = argc > 1 ? argv[1] : "calculator";
  const int w = argc > 3 ? std::atoi(argv[2]) : 240, h = argc > 3 ? std::atoi(argv[3]) : 320;
  if (argc > 4) g_timedQuitAfterMs = static_cast<UINT>(std::atoi(argv[4]));
  const char* env = std::getenv("TW_DEVICE_ROOT");
  const std::filesystem::path root = env ? env : std::filesystem::temp_directory_path() / "tw-cogo-demo";
  std::filesystem::create_directories(root / "Programs");
  tw::SetDeviceRoot(root.string());
  tw::testing::StartFramework();
  auto* app = new CLindquayApp;
  app->SetProgramFolder(L"\\Programs");
  app->SetScreenSize(w, h);
  if (screen == "results") {
    std::ofstream out(root / "Programs" / "CogoCalcs.txt", std::ios::binary);
    for (int i = 1; i <= 12; ++i)
      out << "----------------------------------------\r\nInverse " << i << " to " << i + 1
          << "\r\n----------------------------------------\r\nAzimuth 187.5301\r\nDistance 48.731 m\r\n";
    out.close();
    Timed<CDlgResults> dlg(nullptr);
    dlg.SetFile(L"\\Programs\\CogoCalcs.txt");
    dlg.SetTitle(L"COGO history");
    dlg.DoModal();
    return 0;
  }
  DemoCalc dlg(nullptr);
  dlg.shifted = screen == "calculator-shift" ? 1 : 0;
  dlg.DoModal();
  return 0;
}
