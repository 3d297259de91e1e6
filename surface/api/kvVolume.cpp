// The exported volume calls.
#include "surface/api/SurfaceManager.h"
#include "surface/api/VolumeCommands.h"
#include "surface/api/kv.h"
#include "surface/engine/EngineLock.h"
#include "surface/engine/SurfaceEngine.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr const char* kSameSurface =
    "You have the same surface picked for\nboth the top and second surfaces.\nNo calculation will be performed.";
constexpr int32_t kAreaGrowth = 25;

void box(const std::string& text) {
  engine_post({EngineMessage::MessageBox, text, LoadMessageText(20042, "Tarnwick")});
}

// Makes the named surface available in the engine, or says which surface to load. 1 when
// available.
int ensure_available(const char* name, const char* tag, int xml_text) {
  if (name && surface_manager().EnsureInMemory(name, tag)) return 1;
  const std::string shown = name ? name : "";
  const bool xml = name && surface_manager().KindOf(name) == SurfaceKind::Xml;
  const std::string format =
      xml ? LoadMessageText(xml_text, "You need to load this XML surface:\n%s\nUse the View Manager to do this.")
          : LoadMessageText(22197, "You need to load this surface:\n%s");
  char text[512];
  std::snprintf(text, sizeof text, format.c_str(), shown.c_str());
  box(text);
  return 0;
}

}  // namespace

int kvVolSurface(const char* top, const char* second, double elevation, double* positive, double* negative, double* net,
                 double* average, double* plan_area) {
  EngineLock lock;
  surface_engine_ensure_started();
  if (!ensure_available(top, "45TTP98", 22196)) return 0;
  const bool two = second && *second;
  if (two) {
    if (surface_name_compare(top, second) == 0) {
      box(LoadMessageText(21690, kSameSurface));
      return 0;
    }
    if (!ensure_available(second, "455TTP98", 22198)) return 0;
  }
  const int result = vol_between_surfaces(top, two ? second : "", elevation,
                                          VolumePlaces{positive, negative, net, average, plan_area});
  surface_manager().ReestablishCurrent();
  return result;
}

int kvVolAreaStart(const char* top, const char* second, double elevation) {
  EngineLock lock;
  VolumeSettings& v = g_volume;
  std::snprintf(v.area_top, sizeof v.area_top, "%s", top ? top : "");
  std::snprintf(v.area_second, sizeof v.area_second, "%s", second ? second : "");
  v.area_elevation = elevation;
  if (!v.area) {
    v.area = static_cast<RPOINT*>(std::malloc(kAreaGrowth * sizeof(RPOINT)));
    v.area_count = 0;
    v.area_capacity = v.area ? kAreaGrowth : 0;
  }
  return 1;
}

int kvVolAreaAddVertex(double northing, double easting, double elevation) {
  EngineLock lock;
  VolumeSettings& v = g_volume;
  if (v.area_count >= v.area_capacity) {
    auto* grown = static_cast<RPOINT*>(std::realloc(v.area, size_t(v.area_capacity + kAreaGrowth) * sizeof(RPOINT)));
    if (!grown) {
      report_no_memory();
      return 0;
    }
    v.area = grown;
    v.area_capacity += kAreaGrowth;
  }
  v.area[v.area_count++] = {easting, northing, elevation};
  return 1;
}

int kvVolAreaResetVertexList() {
  EngineLock lock;
  std::free(g_volume.area);
  g_volume.area = nullptr;
  g_volume.area_count = g_volume.area_capacity = 0;
  return 1;
}

int kvVolAreaEnd(double* positive, double* negative, double* net, double* average, double* plan_area) {
  EngineLock lock;
  surface_engine_ensure_started();
  VolumeSettings& v = g_volume;
  if (v.area_count == 0) {
    box(LoadMessageText(21691, "No boundary has been set for the Area Volume calculation."));
    return 0;
  }
  if (v.area_count < 3) {
    box(LoadMessageText(21692, "There must be at least 3 points in the boundary\nfor the Area Volume calculation."));
    return 0;
  }
  // The list is closed by a copy of its first vertex, which stays in it.
  const RPOINT first = v.area[0];
  if (kvVolAreaAddVertex(first.y, first.x, first.z) != 1) return 0;
  if (!ensure_available(v.area_top, "A45TTP98", 22196)) return 0;
  const bool two = v.area_second[0] != '\0';
  if (two) {
    if (surface_name_compare(v.area_top, v.area_second) == 0) {
      box(LoadMessageText(21690, kSameSurface));
      return 0;
    }
    if (!ensure_available(v.area_second, "AA455TTP98", 22196)) return 0;
  }
  const int result = vol_in_area(v.area, v.area_count, v.area_top, v.area_second, v.area_elevation,
                                 VolumePlaces{positive, negative, net, average, plan_area});
  surface_manager().ReestablishCurrent();
  return result;
}
