// The volume commands and the volume engine.
#include "surface/api/VolumeCommands.h"

#include "surface/api/SurfaceMath.h"
#include "surface/contour/Volume.h"
#include "surface/engine/SurfaceEngine.h"
#include "surface/tin/Triangulate.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

VolumeSettings g_volume;

namespace {

// A surface by name, without regard to case; the working surface "." is never a candidate.
SurfaceRecord* find_named(const char* name) {
  for (SurfaceRecord* s = g_engine.working.next; s; s = s->next)
    if (s->name && surface_name_compare(s->name, name) == 0) return s;
  return nullptr;
}

// Triangulates the surface in place when it has points but no triangulation. 1 when it has a
// triangulation afterwards.
bool ensure_tin(SurfaceRecord* s) {
  s->npoints = s->nvertices;
  if (!s->tin_index && s->points && s->npoints > 0) {
    SurfaceRecord* saved = g_engine.current;
    g_engine.current = s;
    tin_triangulate();
    g_engine.current = saved;
  }
  return s->tin_index != nullptr;
}

std::string short_name(const SurfaceRecord* s) {
  if (!s->name) return LoadMessageText(21299, "Current").substr(0, 12);
  return std::string(s->name).substr(0, 12);
}

std::string fill(const std::string& format, const std::string& a, const std::string& b, const std::string& c) {
  char buf[512];
  std::snprintf(buf, sizeof buf, format.c_str(), a.c_str(), b.c_str(), c.c_str());
  return buf;
}

std::string fill(const std::string& format, const std::string& a, const std::string& b) {
  char buf[512];
  std::snprintf(buf, sizeof buf, format.c_str(), a.c_str(), b.c_str());
  return buf;
}

}  // namespace

int vol_engine() {
  SurfaceEngineState& e = g_engine;
  SurfaceRecord* first = g_volume.first;
  SurfaceRecord* second = g_volume.mode == 2 ? g_volume.second : nullptr;
  if (!first || (g_volume.mode == 2 && !second)) return 1;
  if (!ensure_tin(first)) return 1;
  if (second && !ensure_tin(second)) return 1;
  const std::string method = LoadMessageText(21300, "a planar tin");
  const std::string top = short_name(first);
  std::string description;
  if (g_volume.mode == 2) {
    surface_math(kOpSubtract, 2, first, second, 0, 0.0);
    description = fill(LoadMessageText(21305, "Volume of %.12s-%.12s based on %s."), top, short_name(second), method);
  } else {
    // The level 0 is the elevation 0: the difference surface is the top surface itself.
    const double level = g_volume.mode == 1 ? g_volume.elevation : 0.0;
    surface_math(kOpSubtract, 2, first, nullptr, 1, level);
    if (g_volume.mode == 1) {
      char elev[64];
      std::snprintf(elev, sizeof elev, "%.4g", level);
      description = fill(LoadMessageText(21304, "Volume of %.12s-%.20s based on %s."), top, elev, method);
    } else {
      description = fill(LoadMessageText(21298, "Volume of %.12s based on %s."), top, method);
    }
  }
  SurfaceRecord* w = &e.working;
  e.current = w;
  w->npoints = w->nvertices;
  char* copy = static_cast<char*>(std::malloc(description.size() + 1));
  if (!copy) return 1;
  std::memcpy(copy, description.c_str(), description.size() + 1);
  std::free(w->description);
  w->description = copy;
  if (!w->tin_index && !w->part1 && !w->grid) {
    if (!w->points || w->nvertices < 3) return 1;
    tin_triangulate();
    if (!w->tin_index) return 1;
  }
  if (e.maxside_on && !w->triangles) tin_apply_max_side(w);
  return 0;
}

int vol_between_surfaces(const char* first, const char* second, double elevation, double* positive, double* negative,
                         double* net, double* average, double* plan_area) {
  g_volume.first = find_named(first);
  if (!g_volume.first) {
    show_message_box(22044, "Error 4AA5TTPU-98\nDid not find first surface.");
    return 0;
  }
  if (second && *second) {
    g_volume.mode = 2;
    g_volume.second = find_named(second);
    if (!g_volume.second) {
      show_message_box(22045, "Error 6A5TTPU-98\nDid not find second surface");
      return 0;
    }
  } else if (elevation == 0.0) {
    g_volume.mode = 0;
  } else {
    g_volume.mode = 1;
    g_volume.elevation = elevation;
  }
  if (vol_engine() != 0) return 0;
  SurfaceRecord* s = g_engine.current;
  if (!s->tin_index) {
    engine_message(20199, "\nNo current surface defined for volume calculation");
    return 0;
  }
  // Triangles outside a clipping boundary, and over-long ones when the limit is on, are left out.
  g_engine.triangle_skip_mask = TF_OUTSIDE | (g_engine.maxside_on ? TF_LONG_SIDE : 0u);
  double* places[5] = {positive, negative, net, average, plan_area};
  for (double* p : places)
    if (p) *p = 0.0;
  AreaTotals totals[2] = {};
  if (!vol_sum_triangles(s, totals, nullptr, 0)) return 1;
  VolumeResults r{};
  vol_results(totals, 0, 1.0, &r);
  if (positive) *positive = r.positive;
  if (negative) *negative = r.negative;
  if (net) *net = r.net;
  if (average) *average = r.average;
  if (plan_area) *plan_area = r.plan_area;
  return 1;
}
