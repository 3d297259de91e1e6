#include "surface/api/HostMesh.h"

#include "surface/engine/Housekeeping.h"
#include "surface/engine/SurfaceEngine.h"
#include "surface/tin/TinOutput.h"
#include "surface/tin/TriGrid.h"

#include <cstdlib>

int build_host_mesh(const char* name, int tgrid, int rebuild) {
  SurfaceEngineState& e = g_engine;
  std::free(e.mesh_faces);
  std::free(e.mesh_colours);
  std::free(e.mesh_vertices);
  e.mesh_faces = e.mesh_colours = nullptr;
  e.mesh_vertices = nullptr;
  e.mesh_faces_len = e.mesh_faces_cap = e.mesh_colours_len = e.mesh_colours_cap = 0;
  e.mesh_nvertices = 0;
  SurfaceRecord* s = surface_find(name);
  if (!s) {
    engine_message(20441, "\nSurface %s not found", name ? name : "");
    return -1;
  }
  int cap = s->nvertices + 1;
  e.mesh_faces = static_cast<int32_t*>(std::malloc(size_t(cap) * 4));
  e.mesh_colours = static_cast<int32_t*>(std::malloc(size_t(cap) * 4));
  if (!e.mesh_faces || !e.mesh_colours) {
    std::free(e.mesh_faces);
    std::free(e.mesh_colours);
    e.mesh_faces = e.mesh_colours = nullptr;
    report_no_memory();
    return -1;
  }
  e.mesh_faces_cap = e.mesh_colours_cap = cap;
  if (rebuild) {
    e.discard_mask = tgrid ? 0x12 : 0x02;
    surface_discard(s);
  }
  if (tgrid) lq_u_tgrd(name);
  else lq_u_tin(name, 2);
  // The selected surface stays current; its part holds the triangulated grid.
  const SurfaceRecord* c = tgrid ? e.current->part1 : e.current;
  if (c && c->nvertices > 0 && c->points) {
    e.mesh_vertices = static_cast<float*>(std::malloc(size_t(c->nvertices) * 3 * sizeof(float)));
    if (!e.mesh_vertices) {
      report_no_memory();
      return -1;
    }
    for (int i = 0; i < c->nvertices; ++i) {
      e.mesh_vertices[3 * i] = float(c->points[i].x);
      e.mesh_vertices[3 * i + 1] = float(c->points[i].y);
      e.mesh_vertices[3 * i + 2] = float(c->points[i].z);
    }
    e.mesh_nvertices = c->nvertices;
  }
  return 0;
}
