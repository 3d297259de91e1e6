// The exported calls: engine start and settings, point and break-line input, mesh output,
// statistics, elevation queries and surface files.
#include "surface/api/kv.h"

#include "platform/system/TextCodec.h"
#include "surface/api/HostMesh.h"
#include "surface/engine/EngineLock.h"
#include "surface/engine/Housekeeping.h"
#include "surface/api/KvbFile.h"
#include "surface/engine/SurfaceEngine.h"
#include "surface/api/SurfaceManager.h"
#include "surface/tin/BreakInput.h"
#include "surface/tin/Densify.h"
#include "surface/tin/ElevationLookup.h"
#include "surface/tin/Triangulate.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace {

// Implements the exported calls on top of one shared engine. Each call takes the engine lock
// first, because the engine's current surface and the input lists kept in this struct are shared
// by all threads. Calls on a named surface mostly follow one path: EnsureInMemory loads it and
// makes it current, the work runs on it, and ReestablishCurrent puts the manager's surface back.
// Points and break lines arrive one per call and are buffered here between a Start and an End
// call, so only one list of each kind can be open at a time.
struct ApiState {
  bool loaded = false;
  std::string folder;
  // Point list.
  bool point_list_open = false;
  std::string point_list_name;
  std::vector<RPOINT> point_list;
  // Refusals are counted while the list is open and reported once at its end, instead of one
  // message per point.
  int32_t refused_not_finite = 0, refused_too_large = 0;
  // Break-line list.
  std::string brk_list_name;
  // Null means that no break-line list is open or that its allocation failed; further vertices are
  // then ignored.
  std::unique_ptr<BreakListEntry[]> brk_list;
  int32_t brk_list_count = 0;
};

// The state is built at the first call. Callers hold the engine lock while they use the reference.
ApiState& api() {
  static ApiState state;
  return state;
}

// Entries buffered before a commit. kvAddBrkListPnt_multiple relies on the buffer having exactly
// this size.
constexpr int32_t kBreakListSize = 1000;

// Plan coordinates beyond this (far beyond any map grid) leave the engine's arithmetic: the
// plan and surface areas the statistics keep in single precision overflow from about 1e19,
// the smooth interpolation's fits from about 1e20, the exact predicates from about 1e70.
constexpr double kMaxPlanCoordinate = 1e15;

enum class PointFault { None, NotFinite, TooLarge };

// The finite test comes first, so an infinite x is reported as NotFinite and not as TooLarge. Only
// x and y have a limit: x = 2e15 is refused, while z = 2e15 passes.
PointFault point_fault(double x, double y, double z) {
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return PointFault::NotFinite;
  if (std::fabs(x) > kMaxPlanCoordinate || std::fabs(y) > kMaxPlanCoordinate) return PointFault::TooLarge;
  return PointFault::None;
}

void report_refused(int32_t count, PointFault fault) {
  if (count <= 0) return;
  if (fault == PointFault::NotFinite)
    cad_printf("\n%d point(s) refused: a coordinate is not a finite number", int(count));
  else cad_printf("\n%d point(s) refused: a plan coordinate is too large to triangulate", int(count));
}

bool all_finite(std::initializer_list<double> values) {
  for (double v : values)
    if (!std::isfinite(v)) return false;
  return true;
}

// Puts points into the named surface (created when missing): the TIN is rebuilt lazily, or at
// once with its break lines enforced when the surface has break lines.
int add_points(const char* name, const RPOINT* pts, size_t n) {
  // Room for the points and marks is made before any count changes, so a failed allocation leaves
  // an existing surface with its old vertices and triangulation.
  SurfaceEngineState& e = g_engine;
  entity_reading_reset();
  SurfaceRecord* s = surface_find(name);
  if (!s) {
    // Zeroed memory is a valid empty record, with null pointers and zero counts. It comes from
    // calloc to match the std::free below.
    s = static_cast<SurfaceRecord*>(std::calloc(1, sizeof(SurfaceRecord)));
    if (!s) {
      report_no_memory();
      return 0;
    }
    s->name = surface_strdup(name);
    if (!s->name) {
      std::free(s);
      report_no_memory();
      return 0;
    }
    // Linked only once it has a name, because the name is what surface_find looks for.
    surface_link(s);
  }
  // An empty list still creates the surface, and succeeds.
  if (n == 0) return 1;
  const int32_t nv = std::max(s->nvertices, 0);
  // Appends behind the existing vertices, so their indexes stay valid. The result goes into a
  // separate pointer because realloc keeps the old block when it fails.
  auto* grown = static_cast<RPOINT*>(std::realloc(s->points, (size_t(nv) + n) * sizeof(RPOINT)));
  if (!grown) {
    report_no_memory();
    return 0;
  }
  s->points = grown;
  std::memcpy(s->points + nv, pts, n * sizeof(RPOINT));
  if (s->vertex_marks) {
    const int old_size = vertex_marks_size(nv), new_size = vertex_marks_size(nv + int32_t(n));
    auto* m = static_cast<uint8_t*>(std::realloc(s->vertex_marks, size_t(new_size)));
    if (!m) {
      report_no_memory();
      return 0;
    }
    // realloc leaves the added bytes undefined; zeroing them gives the new vertices no marks.
    std::memset(m + old_size, 0, size_t(new_size - old_size));
    s->vertex_marks = m;
  }
  if (s->point_tags) {
    // The tags do not cover the added points, so the whole array is dropped.
    std::free(s->point_tags);
    s->point_tags = nullptr;
  }
  // The old triangulation does not know the new points. Without break lines it is left out until a
  // call needs it, such as kvGetZ or kvGetStats.
  surface_free_tin(s);
  s->nvertices = s->npoints = nv + int32_t(n);
  s->flags |= SF_MODIFIED;
  surface_extents(s);
  if (s->nbrk_lines > 0) {
    // tin_densify works on the current surface, so s takes that place for the call. The
    // lowest-neighbour data is discarded before and after, so none of it is carried from one
    // surface to the other.
    SurfaceRecord* saved = e.current;
    lowest_neighbours_discard();
    e.current = s;
    tin_densify();
    // Brings the point count back in line with the vertex count that tin_densify leaves.
    s->npoints = s->nvertices;
    lowest_neighbours_discard();
    e.current = saved;
  }
  return 1;
}

// The engine key of a host name: its points and blanks removed.
std::string safe_name(const std::string& name) {
  // For example "Site 1.2" becomes "Site12". Letter case is kept, since name comparison ignores
  // it.
  std::string out;
  for (char c : name)
    if (c != '.' && c != ' ') out += c;
  return out;
}

// A triangle's prism volume above elevation 0, signed.
double vol_prism(const RPOINT& a, const RPOINT& b, const RPOINT& c) {
  // The area is taken without sign, so the winding of the triangle does not matter and the sign
  // comes from the heights. Corners (0,0,3), (4,0,3) and (0,2,6) give area 4 times mean height 4,
  // which is 16.
  const double area = 0.5 * std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
  return area * (a.z + b.z + c.z) / 3.0;
}

// The statistics command: the TIN group of the surface's statistics block.
void statistics_tin(SurfaceRecord* s) {
  if (!s->stats) {
    s->stats = static_cast<SurfaceStatistics*>(std::calloc(1, sizeof(SurfaceStatistics)));
    if (!s->stats) {
      report_no_memory();
      return;
    }
    s->stats->v[1] = s->stats->v[7] = 1.0f;
  }
  // The plan area doubles as the mark that the block is filled: it is stored only when positive,
  // so a nonzero value means the figures can be reused.
  if (s->stats->v[2] != 0.0f) return;
  if (!s->tin_index) {
    SurfaceRecord* saved = g_engine.current;
    lowest_neighbours_discard();
    g_engine.current = s;
    tin_triangulate();
    lowest_neighbours_discard();
    g_engine.current = saved;
  }
  if (!s->tin_index) return;
  if (s->nvertices > 6999) ask_cancel("", "");
  double smin = 1e300, smax = -1e300, plan = 0, area3d = 0, pos = 0, neg = 0;
  // Neighbours next to each other in a vertex's run form a triangle with that vertex, so a run of
  // 4 neighbours yields 3 triangles.
  for (int v = 1; v < s->nvertices; ++v)
    for (int p = run_begin(s, v) + 1; p < run_end(s, v); ++p) {
      const RPOINT &a = s->points[v], &b = s->points[s->tin_neighbours[p - 1]], &c = s->points[s->tin_neighbours[p]];
      const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
      const double wx = c.x - a.x, wy = c.y - a.y, wz = c.z - a.z;
      // The cross product of two sides is the triangle's normal. Half its length is the surface
      // area, and half of |nz| is the plan area.
      const double nx = uy * wz - uz * wy, ny = uz * wx - ux * wz, nz = ux * wy - uy * wx;
      const double pa = 0.5 * std::fabs(nz);
      // A triangle without plan area would make the slope below divide by zero.
      if (pa <= 0) continue;
      // The angle between the normal and the vertical: a plane rising 1 over a run of 1 gives 45
      // degrees.
      const double slope = std::atan(std::hypot(nx, ny) / std::fabs(nz)) * 57.29577951308232;
      smin = std::min(smin, slope);
      smax = std::max(smax, slope);
      plan += pa;
      area3d += 0.5 * std::sqrt(nx * nx + ny * ny + nz * nz);
      // A triangle counts as a whole, by the sign of its mean height. One that crosses elevation 0
      // is not split.
      const double vol = vol_prism(a, b, c);
      (vol >= 0 ? pos : neg) += vol;
    }
  // Nothing is stored for a surface without plan area, so the next request computes again.
  if (plan <= 0) return;
  const double f = g_engine.volume_unit_factor;
  s->stats->v[0] = float(smin);
  s->stats->v[1] = float(smax);
  s->stats->v[2] = float(plan);
  s->stats->v[3] = float(area3d);
  s->stats->v[4] = float(pos * f);
  s->stats->v[5] = float(neg * f);
}

int mesh_request(const char* name, int tgrid) {
  if (!surface_manager().EnsureInMemory(name, "kvTinNew")) return 0;
  build_host_mesh(name, tgrid, 0);
  const int faces = g_engine.mesh_faces_len;
  surface_manager().ReestablishCurrent();
  return faces > 0 ? 1 : 0;
}

int list_kvb(const char* path, CStringArray& names, bool register_them) {
  // Emptied before any check, so a failed call does not leave the names of an earlier one.
  names.RemoveAll();
  if (!path) return 0;
  std::vector<std::string> found;
  if (!kvb_list_names(path, found)) return 0;
  for (const std::string& n : found) {
    // The entry "." stands for a working surface and is neither listed nor registered.
    if (n == ".") continue;
    names.Add(CString(tw::AnsiToWide(n).c_str()));
    if (register_them) surface_manager().AddFile(n, path);
  }
  return 1;
}

}  // namespace

// ---- Engine start and settings --------------------------------------------------------------

void kvLoadKv(const CString& folder) {
  EngineLock lock;
  ApiState& a = api();
  if (a.loaded) return;
  a.loaded = true;
  a.folder = tw::WideToAnsi(folder.GetString());
  surface_engine_reset_keep_list();
  int file_dialog = 0;
  cad_getvar("FILEDIA", &file_dialog);
  // FILEDIA at 0 makes the host ask for file names on the command line; 1 brings the file dialogs
  // back. The variable starts at 0 here, so a failed read also leads to setting it.
  if (file_dialog == 0) {
    file_dialog = 1;
    cad_setvar("FILEDIA", &file_dialog);
  }
}

double kvGetContourInterval() {
  EngineLock lock;
  return g_engine.contour_interval;
}

void kvSetContourInterval(double value) {
  EngineLock lock;
  // Every value below 0.001 (an unparsable field arrives as the null value) is refused alike.
  if (!(value >= 0.001)) {
    // The test is written as a negated comparison so that NaN, which fails every comparison, is
    // refused too.
    show_message_box(22186, "The contour interval must be at least 0.001.");
    return;
  }
  g_engine.contour_interval = value;
}

double kvGetMinZ() {
  EngineLock lock;
  return g_engine.min_z;
}

void kvSetMinZ(double value) {
  EngineLock lock;
  g_engine.min_z = value;
}

double kvGetGridSize() {
  EngineLock lock;
  // Reading can change the setting: a differing y spacing is overwritten here, because one number
  // can only describe equal spacings.
  if (g_engine.grid_size_x != g_engine.grid_size_y) {
    show_message_box(22185, "The grid spacing differs in x and y; y takes the spacing in x.");
    g_engine.grid_size_y = g_engine.grid_size_x;
  }
  return g_engine.grid_size_x;
}

void kvSetGridSize(double value) {
  EngineLock lock;
  SurfaceEngineState& e = g_engine;
  const double v = std::fabs(value);
  // An unchanged spacing returns before the discard, which spares rebuilding every grid.
  if (v == e.grid_size_x && v == e.grid_size_y) return;
  e.grid_size_x = e.grid_size_y = v;
  // Triangulated grids laid out with the old spacing are built again when next needed.
  e.discard_mask = 0x10;
  for (SurfaceRecord* s = &e.working; s; s = s->next) surface_discard(s);
  // The mask is engine state that surface_discard reads, so it is cleared again to keep this
  // choice from affecting later discards.
  e.discard_mask = 0;
}

double kvGetMaxside() {
  EngineLock lock;
  return g_engine.maxside_on ? g_engine.maxside : 0.0;
}

void kvSetMaxside(double value) {
  EngineLock lock;
  SurfaceEngineState& e = g_engine;
  const bool was_on = e.maxside_on != 0;
  const double was = e.maxside;
  // NaN needs its own test, since NaN < 0.001 is false. Switching off keeps the old number in
  // e.maxside, and kvGetMaxside reports 0 meanwhile.
  if (value < 0.001 || std::isnan(value)) {
    e.maxside_on = 0;
  } else {
    e.maxside = value;
    e.maxside_on = 1;
  }
  // Marks stay valid if the limit was off and stays off, or is on with the same length. Going from
  // 50 to 50 returns here; going from 50 to 60, or to 0, clears them.
  if (was_on == (e.maxside_on != 0) && (!was_on || was == e.maxside)) return;
  // Marks made under the old limit would keep hiding (or showing) triangles.
  auto clear = [](SurfaceRecord* s) {
    if (!s) return;
    s->flags &= ~SF_MAXSIDE_MARKED;
    for (int t = 0; s->triangles && t < s->ntriangles; ++t) s->triangles[t].tri_flags &= ~TF_LONG_SIDE;
  };
  for (SurfaceRecord* s = &e.working; s; s = s->next) {
    clear(s);
    // A surface's part1 record has triangles of its own, which carry the same marks.
    clear(s->part1);
  }
  if (!e.maxside_on) e.triangle_skip_mask &= ~TF_LONG_SIDE;
}

int kvSetTinOrTgrid(int value) {
  EngineLock lock;
  const int previous = g_engine.tin_or_tgrid != 0 ? 1 : 0;
  // Any nonzero value is stored as 2, the number kvContourX uses for the triangulated grid.
  // Callers still get 0 or 1 back.
  g_engine.tin_or_tgrid = value == 0 ? 0 : 2;
  return previous;
}

int kvGetTinOrTgrid() {
  EngineLock lock;
  return g_engine.tin_or_tgrid != 0 ? 1 : 0;
}

// ---- Points and break lines ---------------------------------------------------------------------

int kvAddListStart(const char* name) {
  EngineLock lock;
  ApiState& a = api();
  // Starting again throws away a list that was never ended, together with its refusal counts.
  a.point_list.clear();
  a.point_list.shrink_to_fit();
  a.point_list_name = name ? name : "";
  a.point_list_open = true;
  a.refused_not_finite = a.refused_too_large = 0;
  return 1;
}

int kvAddListPnt(double x, double y, double z) {
  EngineLock lock;
  ApiState& a = api();
  if (!a.point_list_open) return 0;
  // A point that could never be triangulated is refused; the rest of the list is kept.
  switch (point_fault(x, y, z)) {
    case PointFault::None: break;
    case PointFault::NotFinite: ++a.refused_not_finite; return 0;
    case PointFault::TooLarge: ++a.refused_too_large; return 0;
  }
  // Running out of memory becomes a 0 result, so the exception does not leave the exported call.
  // Points already in the list stay.
  try {
    a.point_list.push_back({x, y, z});
  } catch (const std::bad_alloc&) {
    report_no_memory();
    return 0;
  }
  return 1;
}

int kvAddListEnd() {
  EngineLock lock;
  ApiState& a = api();
  // An End without a Start has nothing to do and still counts as done.
  if (!a.point_list_open) return 1;
  report_refused(a.refused_not_finite, PointFault::NotFinite);
  report_refused(a.refused_too_large, PointFault::TooLarge);
  a.refused_not_finite = a.refused_too_large = 0;
  // The points go in as one block, so the triangulation is dropped or rebuilt once and not per
  // point. A list without a surface name is discarded.
  if (!a.point_list_name.empty()) add_points(a.point_list_name.c_str(), a.point_list.data(), a.point_list.size());
  a.point_list.clear();
  a.point_list.shrink_to_fit();
  a.point_list_open = false;
  return 1;
}

int kvAddPntToSurface(const CString& name, double x, double y, double z) {
  EngineLock lock;
  if (const PointFault fault = point_fault(x, y, z); fault != PointFault::None) {
    report_refused(1, fault);
    return 0;
  }
  std::string key = tw::WideToAnsi(name.GetString());
  // The name is tried as given first. Only when neither the engine nor the manager has it is it
  // reduced to its engine key, so "Site 1.2" can find "Site12".
  if (!surface_find(key.c_str()) && !surface_manager().EnsureInMemory(key.c_str())) key = safe_name(key);
  // Asked again with the final key, this time passing the name of the call. If this fails too, no
  // point is added.
  if (!surface_manager().EnsureInMemory(key.c_str(), "kvAddPntToSurface")) return 0;
  const RPOINT p{x, y, z};
  const int r = add_points(key.c_str(), &p, 1);
  surface_manager().ReestablishCurrent();
  return r;
}

int kvAddBrkListStart_multiple(const char* name) {
  EngineLock lock;
  ApiState& a = api();
  surface_manager().EnsureInMemory(name, "kvAddBrkListStart");
  a.brk_list_name = name ? name : "";
  // The nothrow form yields null instead of an exception. The call still returns 1, and the vertex
  // calls that follow then do nothing.
  a.brk_list.reset(new (std::nothrow) BreakListEntry[kBreakListSize]);
  a.brk_list_count = 0;
  if (!a.brk_list) report_no_memory();
  return 1;
}

int kvAddBrkListPnt_multiple(int32_t new_line, double x, double y, double z) {
  EngineLock lock;
  ApiState& a = api();
  if (!a.brk_list) return 0;
  // The index stays below 1000 because a full buffer is committed and its count reset within the
  // same call.
  a.brk_list[size_t(a.brk_list_count++)] = BreakListEntry{new_line, x, y, z};
  if (a.brk_list_count < kBreakListSize) return 0;
  // The 1000th vertex raises the count to 1000 and triggers the import. The count goes back to 0,
  // and the 1 returned tells the host to begin a new line.
  brk_import(a.brk_list_name.c_str(), a.brk_list_count, a.brk_list.get());
  a.brk_list_count = 0;
  return 1;
}

int kvAddBrkListEnd_multiple() {
  EngineLock lock;
  ApiState& a = api();
  // Commits what is left after the last full buffer. After exactly 1000 vertices the count is 0
  // and nothing is imported twice.
  if (a.brk_list && a.brk_list_count > 0) brk_import(a.brk_list_name.c_str(), a.brk_list_count, a.brk_list.get());
  a.brk_list.reset();
  a.brk_list_count = 0;
  surface_manager().ReestablishCurrent();
  return 1;
}

// ---- Mesh output ----------------------------------------------------------------------------------

int kvTinNew(const char* name) {
  EngineLock lock;
  return mesh_request(name, g_engine.tin_or_tgrid != 0);
}

int kvTin(const char* name) {
  EngineLock lock;
  return mesh_request(name, 0);
}

int kvTgrd(const char* name) {
  EngineLock lock;
  return mesh_request(name, 1);
}

int kvGetPoints(int* nVerts, float** verts, int* faceLen, int** faces) {
  EngineLock lock;
  const SurfaceEngineState& e = g_engine;
  if (nVerts) *nVerts = e.mesh_nvertices;
  if (verts) *verts = e.mesh_vertices;
  // A missing face array reports length 0, so a caller that loops by the length never reads
  // through a null pointer.
  if (faceLen) *faceLen = e.mesh_faces ? e.mesh_faces_len : 0;
  if (faces) *faces = e.mesh_faces;
  return e.mesh_faces && e.mesh_faces_len > 0 ? 1 : 0;
}

int kvGetFaceColorList(int* count, int** colours) {
  EngineLock lock;
  const SurfaceEngineState& e = g_engine;
  if (count) *count = e.mesh_colours ? e.mesh_colours_len : 0;
  if (colours) *colours = e.mesh_colours;
  return e.mesh_colours && e.mesh_colours_len > 0 ? 1 : 0;
}

// ---- Statistics and elevation -----------------------------------------------------------------

int kvGetStats(const char* name, double* minX, double* minY, double* minZ, double* maxX, double* maxY, double* maxZ,
               int* nVerts, int* nBrkLines, int* nTriangles, float stats[6], char* desc, int descSize, int* memBytes) {
  EngineLock lock;
  if (!surface_manager().EnsureInMemory(name, "kvGetStats")) return 0;
  // EnsureInMemory has made the named surface current, so it is picked up from the engine.
  SurfaceRecord* s = g_engine.current;
  // Points the engine cannot compute with (read from a file, or there before such points were
  // refused) would leave the surface without a TIN, or with extents and statistics that are not
  // numbers: no statistics rather than wrong ones, and the cause named.
  PointFault fault = PointFault::None;
  // The scan stops at the first bad point, and that point decides which message is shown.
  for (int i = 0; fault == PointFault::None && s->points && i < s->nvertices; ++i)
    fault = point_fault(s->points[i].x, s->points[i].y, s->points[i].z);
  if (fault == PointFault::NotFinite) engine_message(20083, "\nInvalid point coordinates in surface");
  else if (fault == PointFault::TooLarge)
    cad_printf("\n%s: a plan coordinate is too large to triangulate", s->name ? s->name : ".");
  if (fault == PointFault::None) {
    statistics_tin(s);
    surface_extents(s);
    bool finite = s->nvertices <= 0 || all_finite({s->min.x, s->min.y, s->min.z, s->max.x, s->max.y, s->max.z});
    // Checks the six values handed out below. They are kept as float, so a finite double can
    // become infinite when stored.
    for (int k = 0; k < 6 && s->stats; ++k) finite = finite && std::isfinite(s->stats->v[k]);
    if (!finite) {
      cad_printf("\nThe statistics of %s exceed the range they are kept in", s->name ? s->name : ".");
      // Reuses the fault variable to reach the shared exit below, which restores the current
      // surface before returning 0.
      fault = PointFault::TooLarge;
    }
  }
  if (fault != PointFault::None) {
    surface_manager().ReestablishCurrent();
    return 0;
  }
  if (minX) *minX = s->min.x;
  if (minY) *minY = s->min.y;
  if (minZ) *minZ = s->min.z;
  if (maxX) *maxX = s->max.x;
  if (maxY) *maxY = s->max.y;
  if (maxZ) *maxZ = s->max.z;
  if (nVerts) *nVerts = s->nvertices;
  if (nBrkLines) *nBrkLines = s->nbrk_lines;
  int triangles = 0;
  if (s->tin_index && s->nvertices > 0)
    for (int v = 1; v < s->nvertices; ++v) triangles += std::max(0, run_end(s, v) - run_begin(s, v) - 1);
  if (nTriangles) *nTriangles = triangles;
  if (stats)
    for (int k = 0; k < 6; ++k) stats[k] = s->stats ? s->stats->v[k] : 0.0f;
  // A description longer than the buffer is cut, and the text always ends with a zero.
  if (desc && descSize > 0) { std::snprintf(desc, size_t(descSize), "%s", s->description ? s->description : ""); }
  if (memBytes) *memBytes = surface_memory_size(s);
  surface_manager().ReestablishCurrent();
  return 1;
}

int kvGetZ(const char* name, double x, double y, double* z) {
  EngineLock lock;
  if (!surface_manager().EnsureInMemory(name, "kvGetZ")) return 0;
  // The TIN is built when first needed: points arrive without one.
  if (g_engine.lookup_model == 0 && !g_engine.current->tin_index) tin_triangulate();
  // surface_get_z takes the plan position from the point and puts the elevation into its z.
  RPOINT p{x, y, 0};
  // An elevation that is not a number (points beyond the engine's range read from a file) is
  // no answer.
  const int found = surface_get_z(&p) == 1 && std::isfinite(p.z);
  surface_manager().ReestablishCurrent();
  // A position off the surface gives 0, not a leftover value. The earlier return for an
  // unavailable surface leaves *z alone.
  if (z) *z = found ? p.z : 0.0;
  return found ? 1 : 0;
}

// ---- Surface files ----------------------------------------------------------------------------------

int kvWriteKVBfile(const char* name, const char* path, const char* storeName) {
  EngineLock lock;
  if (!name || !path) return 0;
  char n[64] = {};
  char p[256] = {};
  // Copies one character less than the zeroed buffer holds, so a long name or path is cut but
  // still terminated.
  std::strncpy(n, name, 63);
  std::strncpy(p, path, 255);
  // A surface from a file that has not been loaded yet can be saved all the same.
  surface_manager().EnsureInMemory(n, "kvWriteKVBfile");
  // Loading the surface made it current. The manager's choice is restored before writing, since
  // the writer gets the surface by name.
  surface_manager().ReestablishCurrent();
  // An empty storage name means the surface's own name: a record without a name could not be
  // read back.
  const char* store = storeName && *storeName ? storeName : nullptr;
  return kvb_write_file(n, p, 1, store);
}

int kvReadKvb(const char* path, CStringArray& names) {
  EngineLock lock;
  return list_kvb(path, names, true);
}

int ListKVBfile(const char* path, CStringArray& names) {
  EngineLock lock;
  // Only lists the names. Unlike kvReadKvb it registers nothing, so the surfaces are not tied to
  // the file.
  return list_kvb(path, names, false);
}

int kvLoadSurfaceKVB(const char* path, const char* name) {
  EngineLock lock;
  return LoadKVBsurf(path, name);
}
