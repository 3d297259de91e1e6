/*
 * Builds the copy of a named surface apart from the list, then unlinks the record it replaces and
 * links the new one, so the list does not hold both under one name. If the replaced record was
 * current, the new one takes over that role.
 */
#include "surface/engine/SurfaceEdit.h"

#include "surface/engine/SurfaceEngine.h"

#include <cstdlib>
#include <cstring>

int surface_edit_copy(const char* source, const char* destination) {
  SurfaceEngineState& e = g_engine;
  SurfaceRecord* src = surface_find(source);
  if (!src || !destination) return -1;
  if (std::strcmp(destination, ".") == 0) {
    // Without this test, surface_free below would empty the source before it is copied.
    if (src == &e.working) return 0;
    if (e.current == &e.working) lowest_neighbours_discard();
    surface_free(&e.working);
    if (!surface_copy(&e.working, src, nullptr)) {
      report_no_memory();
      return 1;
    }
    return 0;
  }
  auto* rec = static_cast<SurfaceRecord*>(std::calloc(1, sizeof(SurfaceRecord)));
  if (!rec || !surface_copy(rec, src, destination)) {
    std::free(rec);
    report_no_memory();
    return 1;
  }
  rec->flags |= SF_MODIFIED;
  if (SurfaceRecord* prev = surface_find_prev(destination)) {
    SurfaceRecord* old = prev->next;
    prev->next = old->next;
    if (e.current == old) {
      lowest_neighbours_discard();
      e.current = rec;
    }
    surface_free(old);
    std::free(old);
  }
  rec->next = nullptr;
  surface_link(rec);
  return 0;
}
