#pragma once
// A fresh surface engine per test, with its console captured.
#include "surface/engine/SurfaceEngine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

// A path in a folder of this test program's own (made when first asked, under the system's
// temporary folder, removed at exit), so that test runs side by side never share a file.
inline std::string test_temp_path(const std::string& name) {
  struct Folder {
    std::string path;
    Folder() {
      std::string pattern = (std::filesystem::temp_directory_path() / "twsurfaceXXXXXX").string();
      path = mkdtemp(pattern.data()) ? pattern : std::filesystem::temp_directory_path().string();
    }
    ~Folder() {
      std::error_code ignored;
      if (path != std::filesystem::temp_directory_path().string()) std::filesystem::remove_all(path, ignored);
    }
  };
  static const Folder folder;
  return folder.path + "/" + name;
}

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    surface_engine_start();
    g_engine_hooks = {};
    g_engine_hooks.console = [this](const std::string& t) { console += t; };
    g_engine_hooks.prompt = [this](const std::string& t) { prompts += t; };
    g_engine_hooks.message_box = [this](const std::string& t, const std::string&) { boxes.push_back(t); };
  }
  void TearDown() override {
    surface_engine_release();
    g_engine_hooks = {};
  }

  // Replaces the working surface's points (no TIN).
  SurfaceRecord* setPoints(const std::vector<RPOINT>& pts) {
    SurfaceRecord* s = &g_engine.working;
    surface_free(s);
    s->npoints = s->nvertices = int32_t(pts.size());
    if (!pts.empty()) {
      s->points = static_cast<RPOINT*>(std::malloc(pts.size() * sizeof(RPOINT)));
      std::memcpy(s->points, pts.data(), pts.size() * sizeof(RPOINT));
      surface_extents(s);
    }
    g_engine.current = s;
    return s;
  }

  static std::vector<int32_t> index(const SurfaceRecord* s) {
    return s->tin_index ? std::vector<int32_t>(s->tin_index, s->tin_index + s->nvertices) : std::vector<int32_t>{};
  }
  static std::vector<int32_t> neighbours(const SurfaceRecord* s) {
    if (!s->tin_index) return {};
    return std::vector<int32_t>(s->tin_neighbours, s->tin_neighbours + s->tin_index[s->nvertices - 1]);
  }

  std::string console, prompts;
  std::vector<std::string> boxes;
};
