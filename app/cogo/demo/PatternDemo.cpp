// Shows the point pattern dialog in a real window on a small pattern for a look at it; it
// closes by itself.
//   tw_cogo_pattern_demo <width> <height> [milliseconds] [bar]
// With "bar" the pattern tool bar shows at the bottom of a window instead, on the same file.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/cogo/PatternDlg.h"
#include "app/cogo/PatternToolbar.h"
#include "app/shell/LindquayApp.h"
#include "platform/system/DevicePath.h"
#include "testing/FrameworkSession.h"
#include "testing/ScriptedDialog.h"

int main(int argc, char** argv) {
  const int w = argc > 2 ? std::atoi(argv[1]) : 240, h = argc > 2 ? std::atoi(argv[2]) : 320;
  if (argc > 3) g_timedQuitAfterMs = static_cast<UINT>(std::atoi(argv[3]));
  const char* env = std::getenv("TW_DEVICE_ROOT");
  const std::filesystem::path root = env ? env : std::filesystem::temp_directory_path() / "tw-pattern-demo";
  std::filesystem::create_directories(root / "Programs");
  std::filesystem::create_directories(root / "Job");
  {
    // A row of three posts 5 m apart and two 4 m to the north, one offset still without Y.
    std::ofstream out(root / "Job" / "posts.pattern", std::ios::binary);
    out << "Point pattern version=1\r\n-5.000,0.000\r\n0.000,0.000\r\n5.000,0.000\r\n-2.500,4.000\r\n2.500,4.000\r\n";
  }
  tw::SetDeviceRoot(root.string());
  tw::testing::StartFramework();
  auto* app = new CLindquayApp;
  app->SetProgramFolder(L"\\Programs");
  app->SetScreenSize(w, h);
  if (argc > 4 && std::string(argv[4]) == "bar") {
    auto* frame = new CFrameWnd;
    frame->Create(nullptr, L"Varnel Layout", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, w, h));
    static CPatternToolbar bar;
    bar.Create(frame, CPatternToolbar::kTemplate, CBRS_BOTTOM, CPatternToolbar::kTemplate);
    frame->ShowControlBar(&bar, TRUE, FALSE);
    frame->RecalcLayout();
    bar.Activate(L"\\Job\\posts.pattern");
    tw::PumpUntil([](void*) { return false; }, nullptr, g_timedQuitAfterMs);
    std::_Exit(0);
  }
  class Demo : public Timed<CPatternDlg> {
   public:
    using Timed<CPatternDlg>::Timed;
    BOOL OnInitDialog() override {
      const BOOL r = Timed<CPatternDlg>::OnInitDialog();
      LoadPattern(L"\\Job\\posts.pattern");
      EndEdit(6, 0, L"7.5");  // typed X only: listed, not drawn
      return r;
    }
  };
  Demo dlg(nullptr);
  dlg.DoModal();
  return 0;
}
