#pragma once
// A device root in a fresh temporary folder with the program folder the port trace goes to, for
// tests that read the trace ("TraceGPS.txt") a driver wrote; removed again by Remove.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "testing/TempDeviceRoot.h"

namespace tw::testing {

class TraceFolder {
 public:
  // Makes the folder and points the device root at it; false when it could not be made.
  bool Make() {
    root_ = MakeTempFolder().string();
    if (root_.empty()) return false;
    tw::SetDeviceRoot(root_);
    std::filesystem::create_directories(root_ + "/Programs");
    return true;
  }
  void Remove() {
    tw::SetDeviceRoot("");
    std::error_code ignored;
    if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
  }
  // Everything the port traced so far (the port closed first, so the file is complete).
  std::string Trace() const {
    std::ifstream in(root_ + "/Programs/TraceGPS.txt", std::ios::binary);
    std::stringstream t;
    t << in.rdbuf();
    return t.str();
  }

 private:
  std::string root_;
};

}  // namespace tw::testing
