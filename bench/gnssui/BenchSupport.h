#pragma once
// What the GNSS benchmarks share: the application on a device folder of their own, a
// millisecond clock, a dialog that ends at its first paint and notes when that was, and the
// median and 95th percentile of a set of times.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "app/shell/LindquayApp.h"
#include "platform/system/DevicePath.h"
#include "testing/FrameworkSession.h"

namespace gnssbench {

// The framework and the program's application on a new device folder `folder` in the temporary
// folder (with its mapping folder when asked), its key file there, a hand-held screen.
inline std::filesystem::path BenchFolder(const char* folder) { return std::filesystem::temp_directory_path() / folder; }
inline CLindquayApp* StartApp(const char* folder, bool mapping) {
  const auto root = BenchFolder(folder);
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(mapping ? root / "Programs" / "mapping" : root / "Programs");
  tw::SetDeviceRoot(root.string());
  setenv("TW_SECRET_KEY_FILE", (root / "secret.key").string().c_str(), 1);
  tw::testing::StartFramework();
  auto* app = new CLindquayApp;
  app->SetProgramFolder(L"\\Programs");
  app->SetScreenSize(480, 640);
  return app;
}

inline double NowMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A dialog that ends at its first paint and notes when that was.
template <class D>
class FirstPaint : public D {
 public:
  using D::D;
  double paintedAt = 0;
  void OnPaint() override {
    D::OnPaint();
    if (paintedAt == 0) {
      paintedAt = NowMs();
      this->EndDialog(IDCANCEL);
    }
  }
};

struct Stats {
  double median, p95;
};
inline Stats Summarise(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return {v[v.size() / 2], v[std::min(v.size() - 1, v.size() * 95 / 100)]};
}

}  // namespace gnssbench
