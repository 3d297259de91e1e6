#include "surface/tin/BreakInput.h"

#include "surface/engine/SurfaceEdit.h"
#include "surface/engine/SurfaceEngine.h"
#include "surface/tin/BreakIndex.h"
#include "surface/tin/BuildCommands.h"
#include "surface/tin/TinAddPoints.h"

#include <cstring>

int32_t brk_import(const char* name, int32_t n, const BreakListEntry* entries) {
  SurfaceEngineState& e = g_engine;
  const bool working = std::strcmp(name, ".") == 0;
  // The working surface's content waits in a record that is in no list and has no name, so
  // no surface of the user's can be mistaken for it.
  SurfaceRecord parked{};
  if (!working) {
    lowest_neighbours_discard();
    parked = e.working;
    parked.next = nullptr;
    SurfaceRecord* next = e.working.next;
    e.working = SurfaceRecord{};
    e.working.next = next;
    if (e.current == &e.working) e.current = &e.working;
    if (SurfaceRecord* src = surface_find(name))
      if (!surface_copy(&e.working, src, nullptr)) report_no_memory();
  }
  brk_add_list(n, entries);
  if (!working) surface_edit_copy(".", name);
  SelectSurface(name, 0);
  if (working) return 0;
  if (e.current == &e.working) lowest_neighbours_discard();
  SurfaceRecord* next = e.working.next;
  surface_free(&e.working);
  e.working = parked;
  e.working.next = next;
  return 0;
}

void brk_add_list(int32_t n, const BreakListEntry* entries) {
  SurfaceEngineState& e = g_engine;
  brk_index_free(0);
  entity_reading_reset();
  if (SelectSurface(".", 0) != 0) return;
  set_coord_tolerance();
  SurfaceRecord* s = &e.working;
  double curve_error = s->nvertices > 0 && s->tin_index ? 0.0005 * ((s->max.x - s->min.x) + (s->max.y - s->min.y))
                                                        : 0.0005 * drawing_scale();
  engine_message(20112, "Using a curve error of %s\n", format_fixed(curve_error));
  for (int32_t i = 0; i < n; ++i) {
    if (entries[i].new_line == 1 && brk_index_add(0) != 0) {
      show_message_box(21862, "33Z-TCEY-HMXMLYH");
      return;
    }
    RPOINT p{entries[i].x, entries[i].y, entries[i].z};
    ucs_to_world(&p);
  }
  if (e.brk_index_count > 0) {
    if (tin_add_points() == 1) s->npoints = s->nvertices;
  } else {
    engine_message(20113, "\nNo valid break lines found");
  }
}
