#include "tools/model/tests/EngineProbe.h"

#include <cstdlib>

#include "surface/engine/SurfaceEngine.h"

namespace tw::model::testing {

void EngineStart() { surface_engine_start(); }

void EngineAddSurface(const char* name) {
  auto* s = static_cast<SurfaceRecord*>(std::calloc(1, sizeof(SurfaceRecord)));
  s->name = surface_strdup(name);
  surface_link(s);
}

bool EngineHasSurface(const char* name) { return surface_find(name) != nullptr; }

void EngineSetWorkingPointCount(int count) { g_engine.working.npoints = count; }
int EngineWorkingPointCount() { return g_engine.working.npoints; }

}  // namespace tw::model::testing
