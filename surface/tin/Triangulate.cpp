#include "surface/tin/Triangulate.h"

#include "surface/engine/SurfaceEngine.h"
#include "surface/tin/BigArray.h"
#include "surface/tin/DelaunayCore.h"
#include "surface/tin/StackedPoints.h"

#include <cmath>
#include <cstdlib>

int tin_triangulate() { return tin_triangulate_from(nullptr); }

int tin_triangulate_from(const DelaunayMesh* mesh) {
  SurfaceRecord* s = g_engine.current;
  std::free(s->tin_neighbours);
  std::free(s->tin_index);
  std::free(s->triangles);
  s->tin_neighbours = s->tin_index = nullptr;
  s->triangles = nullptr;
  s->flags &= ~(SF_TRIANGLES | SF_MAXSIDE_MARKED);
  lowest_neighbours_discard();

  if (s->nvertices < 3) {
    if (s->points) engine_message(20721, "Not enough points to define a surface\n");
    else engine_message(20059, "\nNo points in current surface");
    return 0;
  }
  if (s->stats) s->stats->v[2] = 0;

  // Without a mesh to read, the triangulation's triangle array is taken now, and the vertex-order
  // sort works in it first: pages the triangulation would fault in anyway (a third of its fresh
  // memory otherwise).
  bool from_mesh = mesh && mesh->built();
  BigArray<unsigned char> work;
  size_t work_bytes = from_mesh ? 0 : delaunay_work_bytes(s->nvertices);
  if (work_bytes) work.reset(static_cast<unsigned char*>(big_alloc(work_bytes)));
  if (!work) work_bytes = 0;
  int r = brk_drop_stacked(work.get(), work_bytes);
  if (r != 0) return r;
  int n = s->nvertices;

  // Coordinates that are not finite cannot be ordered or triangulated; such a surface gets
  // no TIN rather than a corrupt one.
  for (int i = 0; i < n; ++i) {
    if (!std::isfinite(s->points[i].x) || !std::isfinite(s->points[i].y)) {
      engine_message(20083, "\nInvalid point coordinates in surface");
      return 0;
    }
  }

  if (g_engine.progress_on) cad_grtext(-1, LoadMessageText(20421, "Triangulating").c_str(), 0);
  DelaunayResult d = DelaunayResult::Collinear;
  if (from_mesh) {
    // Filled whole by the triangulation (in huge pages where the system gives them).
    s->tin_index = static_cast<int32_t*>(big_alloc(size_t(n) * 4));
    if (!s->tin_index) {
      engine_message(20086, "\nInsufficient memory for %lu TIN indexes", (unsigned long)n);
      return 0;
    }
    s->tin_neighbours = static_cast<int32_t*>(big_alloc(size_t(n) * 3 * 4));
    if (!s->tin_neighbours) {
      std::free(s->tin_index);
      s->tin_index = nullptr;
      engine_message(20085, "\nInsufficient memory for %lu TIN vertices", (unsigned long)n);
      return 0;
    }
    d = mesh->runs(n, s->tin_index, s->tin_neighbours);
    if (d != DelaunayResult::Ok) {
      std::free(s->tin_index);
      std::free(s->tin_neighbours);
      s->tin_index = s->tin_neighbours = nullptr;
    }
  }
  // A mesh that does not hold exactly these points is not used. Without one, the triangulation
  // makes the two arrays itself, from memory it is done with.
  if (d != DelaunayResult::Ok) d = delaunay_runs_alloc(s->points, n, &s->tin_index, &s->tin_neighbours, work.release());
  if (d != DelaunayResult::Ok) {
    std::free(s->tin_index);
    std::free(s->tin_neighbours);
    s->tin_index = s->tin_neighbours = nullptr;
    if (d == DelaunayResult::Collinear) cad_prompt(LoadMessageText(20082, "\nAll points in straight line").c_str());
    else report_no_memory();
    return 0;
  }
  s->ntriangles = s->tin_index[n - 1] - (n - 1);
  s->flags |= SF_MODIFIED;
  return 0;
}
