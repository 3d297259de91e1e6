#pragma once
// Test fixtures with a folder of their own: TempDir is a fresh folder under the system's
// temporary folder, removed afterwards; TempDeviceRoot also makes it the device root, so
// controller paths such as L"\\Tarnwell.ini" land in the test's own folder.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/system/DevicePath.h"

namespace tw::testing {

// A new, empty folder under the system's temporary folder whose name no other test run can
// take (tests of several builds may run at once); empty when none could be made.
inline std::filesystem::path MakeTempFolder(const std::string& prefix = "twtest") {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
  return mkdtemp(pattern.data()) ? std::filesystem::path(pattern) : std::filesystem::path();
}

class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = MakeTempFolder().string();
    ASSERT_FALSE(root_.empty());
  }
  void TearDown() override {
    std::error_code ignored;
    // A test may have made its folder read-only; it still goes.
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(root_, ignored);
  }

  // The host path of a name under the folder.
  std::string Host(const std::string& relative) const { return root_ + "/" + relative; }

  std::string Read(const std::string& relative) const {
    std::ifstream in(Host(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Writes the bytes to a file under the folder, making its folders as needed.
  void Write(const std::string& relative, const std::string& bytes) const {
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(Host(relative)).parent_path(), ignored);
    std::ofstream out(Host(relative), std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  bool Exists(const std::string& relative) const { return std::filesystem::exists(Host(relative)); }

  std::string root_;
};

class TempDeviceRoot : public TempDir {
 protected:
  void SetUp() override {
    TempDir::SetUp();
    tw::SetDeviceRoot(root_);
  }
  void TearDown() override {
    tw::SetDeviceRoot("");
    TempDir::TearDown();
  }
};

}  // namespace tw::testing
