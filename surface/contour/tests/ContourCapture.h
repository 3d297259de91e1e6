#pragma once
// Runs a contour pass with its DXF form going to a temporary file in a plain line layout
// ("H level", "V x y z", "E") and reads the polylines back, for tests to compare.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "surface/contour/ContourOutput.h"
#include "surface/engine/SurfaceEngine.h"

struct Pline {
  double level = 0;
  std::vector<RPOINT> v;
  bool closed() const { return v.size() > 1 && v.front().x == v.back().x && v.front().y == v.back().y; }
};

inline std::vector<Pline> CaptureContours(double interval, const std::function<void()>& pass) {
  g_engine.contour_interval = interval;
  std::FILE* f = std::tmpfile();
  EXPECT_EQ(0, contour_define_dxf(f, "H %.17g\n", "E\n", "V %.17g %.17g %.17g\n"));
  g_contour_out.dxf_output = 1;
  pass();
  std::rewind(f);
  std::vector<Pline> out;
  char buf[256];
  while (std::fgets(buf, sizeof buf, f)) {
    if (buf[0] == 'H') {
      out.emplace_back();
      out.back().level = std::strtod(buf + 2, nullptr);
    } else if (buf[0] == 'V' && !out.empty()) {
      RPOINT p{};
      EXPECT_EQ(3, std::sscanf(buf + 2, "%lf %lf %lf", &p.x, &p.y, &p.z));
      out.back().v.push_back(p);
    }
  }
  std::fclose(f);
  return out;
}
