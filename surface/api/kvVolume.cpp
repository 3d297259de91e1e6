// The exported volume calls.
#include "surface/api/SurfaceManager.h"
#include "surface/api/VolumeCommands.h"
#include "surface/api/kv.h"
#include "surface/engine/EngineLock.h"
#include "surface/engine/SurfaceEngine.h"

#include <cstdio>
#include <string>

namespace {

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
      box(LoadMessageText(21690,
                          "You have the same surface picked for\nboth the top and second surfaces.\n"
                          "No calculation will be performed."));
      return 0;
    }
    if (!ensure_available(second, "455TTP98", 22198)) return 0;
  }
  const int result =
      vol_between_surfaces(top, two ? second : "", elevation, positive, negative, net, average, plan_area);
  surface_manager().ReestablishCurrent();
  return result;
}
