// The volume commands and the volume engine.
#include "surface/api/VolumeCommands.h"

#include "surface/api/SurfaceMath.h"
#include "surface/engine/SurfaceEngine.h"
#include "surface/tin/Triangulate.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Computes volumes by first turning the question into one difference surface. set_up resolves the
// names and stores the mode in the shared g_volume, vol_engine builds the difference in the
// working surface and makes it current, and vol_by_boundaries then sums it over the whole surface
// or inside a polygon. set_up must therefore run before vol_engine, which reads its input from
// g_volume alone. Failures before the summation return early, so the result places are not
// touched.
VolumeSettings g_volume;

namespace {

// A surface by name, without regard to case; the working surface "." is never a candidate.
SurfaceRecord* find_named(const char* name) {
  // The walk starts behind the working record, which heads the list. A null name matches nothing.
  for (SurfaceRecord* s = g_engine.working.next; s; s = s->next)
    if (s->name && name && surface_name_compare(s->name, name) == 0) return s;
  return nullptr;
}

// Triangulates the surface in place when it has points but no triangulation. True when it has a
// triangulation afterwards.
bool ensure_tin(SurfaceRecord* s) {
  if (!s->tin_index && s->points && s->npoints > 0) {
    // tin_triangulate works on the engine's current surface, so s is made current for the call and
    // the caller's surface is put back.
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

std::string fill(const std::string& format, const char* a, const char* b, const char* c) {
  char buf[512];
  std::snprintf(buf, sizeof buf, format.c_str(), a, b, c);
  return buf;
}

std::string fill(const std::string& format, const char* a, const char* b) {
  char buf[512];
  std::snprintf(buf, sizeof buf, format.c_str(), a, b);
  return buf;
}

// The working surface receives a deep copy of the top surface, its list link kept.
bool copy_into_working(SurfaceRecord* top) {
  SurfaceEngineState& e = g_engine;
  // The working surface cannot be its own source: the steps below free it before copying.
  if (top == &e.working) return true;
  // Resetting the record and copying into it both overwrite next. Without the saved link, the
  // surfaces listed behind the working one would be lost.
  SurfaceRecord* link = e.working.next;
  lookup_data_drop(&e.working);
  surface_free(&e.working);
  e.working = SurfaceRecord{};
  const int ok = surface_copy(&e.working, top, nullptr);
  // The link goes back even when the copy failed, so the list stays whole.
  e.working.next = link;
  return ok != 0;
}

// Returns 0 with the difference surface current, or 1 at the first step that fails. Both inputs
// need a triangulation before the subtraction can start.
int engine_steps() {
  SurfaceEngineState& e = g_engine;
  SurfaceRecord* first = g_volume.first;
  // set_up leaves second alone in modes 0 and 1, so it may still hold the surface of an earlier
  // call and must not be used then.
  SurfaceRecord* second = g_volume.mode == 2 ? g_volume.second : nullptr;
  first->npoints = first->nvertices;
  if (second) second->npoints = second->nvertices;
  if (!ensure_tin(first)) return 1;
  if (second && !ensure_tin(second)) return 1;
  const std::string method = LoadMessageText(21300, "a planar tin");
  const std::string top = short_name(first);
  std::string description;
  SurfaceRecord* w = &e.working;
  if (g_volume.mode == 1) {
    surface_math(kOpSubtract, 2, first, nullptr, 1, g_volume.elevation);
    char elev[64];
    // Four significant digits keep the description short: 1234.5678 is written as 1235.
    std::snprintf(elev, sizeof elev, "%.4g", g_volume.elevation);
    description = fill(LoadMessageText(21304, "Volume of %.12s-%.20s based on %s."), top.c_str(), elev, method.c_str());
  } else if (g_volume.mode == 2) {
    surface_math(kOpSubtract, 2, first, second, 0, 0.0);
    description = fill(LoadMessageText(21305, "Volume of %.12s-%.12s based on %s."), top.c_str(),
                       short_name(second).c_str(), method.c_str());
  } else {
    if (!copy_into_working(first)) {
      e.current = w;
      return 1;
    }
    description = fill(LoadMessageText(21298, "Volume of %.12s based on %s."), top.c_str(), method.c_str());
  }
  e.current = w;
  w->npoints = w->nvertices;
  // The new text is allocated before the old one is freed, so running out of memory keeps the old
  // description.
  char* copy = surface_strdup(description.c_str());
  if (!copy) {
    report_no_memory();
    return 1;
  }
  std::free(w->description);
  w->description = copy;
  w->npoints = w->nvertices;
  if (!w->part1 && !w->tin_index) {
    // Fewer than three vertices cannot form a triangle, so there is no volume to compute.
    if (!w->points || w->nvertices < 3) return 1;
    tin_triangulate();
    if (!w->tin_index) return 1;
  }
  if (e.maxside_on && !w->triangles) tin_apply_max_side(w);
  return 0;
}

// The command's steps 1 to 4 for both commands. False when a surface is not found (after its
// message box).
bool set_up(const char* first, const char* second, double elevation, int first_text, const char* first_default,
            int second_text, const char* second_default) {
  g_volume.first = find_named(first);
  if (!g_volume.first) {
    show_message_box(first_text, first_default);
    return false;
  }
  if (second && *second) {
    g_volume.mode = 2;
    g_volume.second = find_named(second);
    if (!g_volume.second) {
      show_message_box(second_text, second_default);
      return false;
    }
  } else if (elevation == 0.0) {
    // An elevation of exactly 0.0 is treated as not given: the top surface is then copied instead
    // of having 0 subtracted from it.
    g_volume.mode = 0;
  } else {
    g_volume.mode = 1;
    g_volume.elevation = elevation;
  }
  g_volume.area_labels = 0;
  g_volume.plan_area_report = 1;
  g_volume.report_file[0] = '\0';
  g_volume.report_switch = 'N';
  return true;
}

bool has_model(const SurfaceRecord* s) { return s->tin_index || s->grid || s->part1; }

}  // namespace

int vol_engine() {
  SurfaceEngineState& e = g_engine;
  // Dropped before the computation, which replaces the working surface and changes which surface
  // is current.
  lookup_data_drop(e.current);
  if (!g_volume.first || (g_volume.mode == 2 && !g_volume.second)) return 1;
  // Planar triangles for the whole computation.
  const int16_t saved_order = e.derivative_order;
  e.derivative_order = 0;
  const int result = engine_steps();
  // engine_steps has several failure exits. Restoring here, after its single call, covers them
  // all.
  e.derivative_order = saved_order;
  return result;
}

int vol_between_surfaces(const char* first, const char* second, double elevation, const VolumePlaces& places) {
  if (!set_up(first, second, elevation, 22044, "Error 4AA5TTPU-98\nDid not find first surface.", 22045,
              "Error 6A5TTPU-98\nDid not find second surface"))
    return 0;
  if (vol_engine() != 0) return 0;
  if (!has_model(g_engine.current)) {
    engine_message(20199, "\nNo current surface defined for volume calculation");
    return 0;
  }
  return vol_by_boundaries(0, nullptr, &g_volume.report_switch, places);
}

int vol_in_area(const RPOINT* list, int32_t count, const char* first, const char* second, double elevation,
                const VolumePlaces& places) {
  if (!set_up(first, second, elevation, 22048, "Error 45TTPU-98.\nDid not find the first surface.", 22049,
              "Error 65TTPU-98.\nDid not find the second surface."))
    return 0;
  if (vol_engine() != 0) return 0;
  if (!has_model(g_engine.current)) {
    engine_message(20199, "\nNo current surface defined for volume calculation");
    return 0;
  }
  // The prompt comes only after the difference surface exists, so a failed computation does not
  // ask for polygons.
  engine_message(21355, "\nSelect area polygons:");
  return vol_by_boundaries(count, list, &g_volume.report_switch, places);
}
