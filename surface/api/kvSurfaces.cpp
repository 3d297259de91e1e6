// Registering and dropping surfaces.
#include "surface/api/kv.h"
#include "surface/api/kvSurfaceList.h"

#include "platform/system/TextCodec.h"
#include "surface/engine/EngineLock.h"
#include "surface/engine/SurfaceEngine.h"
#include "surface/api/SurfaceManager.h"

#include <cstdlib>
#include <cstring>

namespace {

int register_wide(const wchar_t* name, SurfaceKind kind) {
  EngineLock lock;
  if (!name) return 1;
  surface_manager().Add(tw::WideToAnsi(name), kind);
  return 1;
}

}  // namespace

int kvAddXMLSurface(const wchar_t* name) { return register_wide(name, SurfaceKind::Xml); }

int kvAddUserSurface(const wchar_t* name) { return register_wide(name, SurfaceKind::Realtime); }

int kvClearSurface(const char* name) {
  EngineLock lock;
  SurfaceEngineState& e = g_engine;
  if (!name || !*name) return 1;
  if (std::strcmp(name, ".") == 0) {
    // The working surface is the list head: it is emptied, never unlinked.
    if (e.current == &e.working) lowest_neighbours_discard();
    surface_free(&e.working);
    return 1;
  }
  // The registration goes with the surface; a name the engine does not hold leaves every
  // other surface, the working surface included, as it is.
  surface_manager().Remove(name);
  SurfaceRecord* prev = surface_find_prev(name);
  if (!prev) return 1;
  SurfaceRecord* s = prev->next;
  prev->next = s->next;
  s->next = nullptr;
  if (e.current == s) {
    lowest_neighbours_discard();
    e.current = &e.working;
  }
  surface_free(s);
  std::free(s);
  return 1;
}

int kvGetSurfaceKind(const char* name) {
  EngineLock lock;
  return name ? int(surface_manager().KindOf(name)) : 0;
}

int kvClearManager() {
  EngineLock lock;
  surface_manager().Clear();
  SurfaceEngineState& e = g_engine;
  SurfaceRecord* s = e.working.next;
  e.working.next = nullptr;
  while (s) {
    SurfaceRecord* n = s->next;
    surface_free(s);
    std::free(s);
    s = n;
  }
  surface_free(&e.working);
  lowest_neighbours_discard();
  e.current = &e.working;
  grid_node_coords_release();
  return 1;
}
