// Shows one screen of the shell in a real window for a look at it: the project manager over a
// data folder of sample jobs, the program settings, the keyboard map or the on-screen keypad. The screen closes by
// itself after the given time.
//   tw_shell2_demo manager|settings|keymap|keypad|keypad-landscape [milliseconds]

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "app/shell/KeyMapDlg.h"
#include "app/shell/KeyPadDlg.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/DlgStart.h"
#include "app/shell/SettingsDlg.h"
#include "platform/resources/ResourceLibrary.h"
#include "platform/system/DevicePath.h"
#include "testing/FrameworkSession.h"
#include "testing/ScriptedDialog.h"

namespace {

// The modeless settings dialog gets a modal run of its own here, so that the demo has a loop.
class TimedSettings : public Timed<CSettingsDlg> {
 public:
  using Timed<CSettingsDlg>::Timed;
  void OnCancel() override { EndDialog(IDCANCEL); }
};

void SampleJobs(const std::filesystem::path& root) {
  const char* jobs[] = {"Bridge_North", "Harbour_Wall", "Lot_17", "Quarry_2024"};
  int age = 0;
  for (const char* name : jobs) {
    const auto folder = root / "Projects" / name;
    std::filesystem::create_directories(folder);
    std::ofstream(folder / (std::string(name) + ".ini")) << "[FILES]\n";
    std::filesystem::last_write_time(folder / (std::string(name) + ".ini"),
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(age += 30));
  }
}
}  // namespace

int main(int argc, char** argv) {
  const std::string screen = argc > 1 ? argv[1] : "manager";
  if (argc > 2) g_timedQuitAfterMs = static_cast<UINT>(std::atoi(argv[2]));
  const char* env = std::getenv("TW_DEVICE_ROOT");
  const std::filesystem::path root = env ? env : std::filesystem::temp_directory_path() / "tw-shell2-demo";
  std::filesystem::create_directories(root / "Programs");
  tw::SetDeviceRoot(root.string());
  SampleJobs(root);

  tw::testing::StartFramework();
  auto* app = new CLindquayApp;
  app->SetProgramFolder(L"\\Programs");
  app->SetScreenSize(480, 640);
  app->Settings().recentProject = L"Lot_17";

  if (screen == "settings") {
    TimedSettings dlg;
    dlg.SetGroup(0);
    dlg.DoModal();
  } else if (screen == "keypad" || screen == "keypad-landscape") {
    if (screen == "keypad-landscape") app->SetScreenSize(640, 480);
    Timed<CKeyPadDlg> dlg;
    dlg.DoModal(L"12.5", 0, 0, -1, 0);
  } else if (screen == "keymap") {
    Timed<CKeyMapDlg> dlg;
    dlg.DoModal();
  } else {
    Timed<CDlgStart> dlg;
    dlg.SetDataPath(L"\\Projects\\");
    dlg.SetRecentProject(L"Lot_17");
    dlg.DoModal(0);
  }
  return 0;
}
