// The surface math dispatcher, grids combined node by node, slope grids and plan transforms.
#include "surface/api/SurfaceMath.h"

#include "surface/engine/SurfaceEngine.h"
#include "surface/tin/ElevationLookup.h"
#include "surface/tin/Triangulate.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

// Carries out one surface operation and leaves its result in the working surface. surface_math
// picks the route from kind and code: a transformed copy, a slope grid, a merge, a splice, or
// arithmetic that takes points, grid and part1 in separate passes. A result is built in a local
// record, and install moves that record into g_engine.working, so its arrays change owner and are
// not copied. A second surface is sampled through the shared e.current and e.lookup_model, so code
// that redirects these puts them back and calls lowest_neighbours_discard around the switch.
int surface_merge_checked(SurfaceRecord* first, SurfaceRecord* second, SurfaceRecord* result);

namespace {

// The marker is matched by its bits, so a value that is merely close to it still counts as an
// elevation.
bool is_no_data(float z) { return std::memcmp(&z, &g_engine.grid_no_data, 4) == 0; }

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// True when node k of one grid lies at the same place as node k of the other, which lets grid_math
// pair nodes by index. The corners must agree to the last bit; a grid shifted by a rounding error
// counts as different and is sampled instead.
bool same_geometry(const SurfaceRecord* a, const SurfaceRecord* b) {
  return a->nx == b->nx && a->ny == b->ny && same_bits(a->grid_min.x, b->grid_min.x) &&
         same_bits(a->grid_min.y, b->grid_min.y) && same_bits(a->grid_max.x, b->grid_max.x) &&
         same_bits(a->grid_max.y, b->grid_max.y);
}

// nx and ny count cells, so there is one more node than cells each way: nx = 10 and ny = 5 give 11
// * 6 = 66 nodes. The casts come first so that the product is formed in size_t.
size_t node_count(const SurfaceRecord* s) { return (size_t(s->nx) + 1) * (size_t(s->ny) + 1); }

// Replaces the working surface by the result record (its list link and layer go over).
void install(SurfaceRecord& result, bool take_layer) {
  // With take_layer the working surface's layer moves into the result, and the old pointer is
  // nulled so that freeing the working surface cannot reach it. Without it the result keeps the
  // layer it came with.
  SurfaceEngineState& e = g_engine;
  result.next = e.working.next;
  if (take_layer) {
    std::free(result.layer);
    result.layer = e.working.layer;
    e.working.layer = nullptr;
  }
  if (e.current == &e.working) lowest_neighbours_discard();
  // The list link already lives in result.next. It is cleared here so that the record being freed
  // no longer refers to the rest of the list.
  e.working.next = nullptr;
  surface_free(&e.working);
  e.working = result;
  // The arrays now belong to the working surface. Emptying the caller's record keeps two records
  // from owning them.
  result = SurfaceRecord{};
}

// x' = f(x, y), y' = g(x, y) for the plan transforms.
void transform_xy(int code, double c, double& x, double& y) {
  switch (code) {
    case kOpRotate: {
      // The angle is in radians and turns counterclockwise about the origin: c = pi/2 takes (1, 0)
      // to (0, 1). Both new coordinates are computed before either is stored, because each needs
      // the old x and y.
      const double ca = std::cos(c), sa = std::sin(c);
      const double nx = x * ca - y * sa, ny = x * sa + y * ca;
      x = nx;
      y = ny;
      break;
    }
    case kOpTranslateX: x += c; break;
    case kOpTranslateY: y += c; break;
    case kOpScaleX: x *= c; break;
    case kOpScaleY: y *= c; break;
    default: break;
  }
}

void transform_record(SurfaceRecord* s, int code, double c) {
  if (!s) return;
  for (int i = 0; i < s->nvertices && s->points; ++i) transform_xy(code, c, s->points[i].x, s->points[i].y);
  // A turned lattice no longer runs along the axes, so the grid cannot be kept and is dropped. The
  // extents are measured again from the moved points, since turning two opposite corners does not
  // give the new bounding box.
  if (code == kOpRotate) {
    if (s->nvertices > 0 && s->points) {
      s->min.x = s->max.x = s->points[0].x;
      s->min.y = s->max.y = s->points[0].y;
      for (int i = 1; i < s->nvertices; ++i) {
        s->min.x = std::min(s->min.x, s->points[i].x);
        s->max.x = std::max(s->max.x, s->points[i].x);
        s->min.y = std::min(s->min.y, s->points[i].y);
        s->max.y = std::max(s->max.y, s->points[i].y);
      }
    }
    std::free(s->grid);
    s->grid = nullptr;
    s->grid_min.x = s->grid_min.y = s->grid_max.x = s->grid_max.y = 0;
  } else {
    transform_xy(code, c, s->min.x, s->min.y);
    transform_xy(code, c, s->max.x, s->max.y);
    transform_xy(code, c, s->grid_min.x, s->grid_min.y);
    transform_xy(code, c, s->grid_max.x, s->grid_max.y);
    // The nodes sit at grid_min + (i dx, j dy): the spacing scales with the corners.
    if (code == kOpScaleX) s->grid_dx *= c;
    if (code == kOpScaleY) s->grid_dy *= c;
    // A negative factor turns the extents and the lattice round; keep min below max.
    if (s->min.x > s->max.x) std::swap(s->min.x, s->max.x);
    if (s->min.y > s->max.y) std::swap(s->min.y, s->max.y);
    // Worked case: x corners 0 and 30, dx 10, nx 3, scaled by -1. The corners become 0 and -30 and
    // dx becomes -10; each row is reversed, then the swap below gives corners -30 and 0 with dx
    // 10. The elevation that stood at x = 30 is now node 0, at x = -30. This must run before the
    // spacing is made positive, because its sign is what tells that a mirror is due.
    if (s->grid && (s->grid_dx < 0 || s->grid_dy < 0)) {
      // Mirror the node array so that node (0, 0) is again the lowest, leftmost one.
      const size_t w = size_t(s->nx) + 1, h = size_t(s->ny) + 1;
      if (s->grid_dx < 0)
        for (size_t j = 0; j < h; ++j) std::reverse(s->grid + j * w, s->grid + (j + 1) * w);
      // Rows trade places in pairs from the outside in, so h / 2 swaps are enough and the middle
      // row of an odd count stays put.
      if (s->grid_dy < 0)
        for (size_t j = 0; j < h / 2; ++j)
          std::swap_ranges(s->grid + j * w, s->grid + (j + 1) * w, s->grid + (h - 1 - j) * w);
    }
    if (s->grid_dx < 0) {
      std::swap(s->grid_min.x, s->grid_max.x);
      s->grid_dx = -s->grid_dx;
    }
    if (s->grid_dy < 0) {
      std::swap(s->grid_min.y, s->grid_max.y);
      s->grid_dy = -s->grid_dy;
    }
  }
  // Rotated or stretched slopes are no longer the surface's slopes; they are estimated
  // again from the moved points when next needed.
  if (code == kOpRotate || code == kOpScaleX || code == kOpScaleY) {
    std::free(s->derivatives);
    s->derivatives = nullptr;
  }
}

// A slope grid of the first surface's grid; none when memory runs out.
float* slope_grid(int code, const SurfaceRecord* f) {
  const size_t w = size_t(f->nx) + 1, h = size_t(f->ny) + 1;
  auto* g = static_cast<float*>(std::malloc(w * h * sizeof(float)));
  if (!g) return nullptr;
  std::fill_n(g, w * h, g_engine.grid_no_data);
  const float* z = f->grid;
  // The elevation change per cell at node k: half the difference across both neighbours, a
  // one-sided difference where only one has data, and 0 where neither has. The has_ flags are
  // tested before the index is used, because at the left edge k - 1 is a node of the previous row,
  // or wraps round at k = 0.
  auto diff = [&](size_t k, bool has_lo, size_t lo, bool has_hi, size_t hi) -> double {
    const float v = z[k];
    const bool l = has_lo && !is_no_data(z[lo]);
    const bool r = has_hi && !is_no_data(z[hi]);
    if (l && r) return double((z[hi] - z[lo]) * 0.5f);
    if (l) return double(v - z[lo]);
    if (r) return double(z[hi] - v);
    return 0.0;
  };
  for (size_t j = 0; j < h; ++j)
    for (size_t i = 0; i < w; ++i) {
      const size_t k = j * w + i;
      if (is_no_data(z[k])) continue;
      // With neighbours at 10 and 14 and a dx of 2, diff gives 2 and gx is 1. If gy is 0,
      // kOpAbsSlope yields 1 and kOpDegreeSlope 45.
      const double gx = diff(k, i > 0, k - 1, i + 1 < w, k + 1) / f->grid_dx;
      const double gy = diff(k, j > 0, k - w, j + 1 < h, k + w) / f->grid_dy;
      double v = 0;
      switch (code) {
        case kOpAbsSlope: v = std::hypot(gx, gy); break;
        // The slope angle: atan of the gradient, in degrees.
        case kOpDegreeSlope: v = std::atan(std::hypot(gx, gy)) * 57.29577951308232; break;
        case kOpSlopeX: v = gx; break;
        case kOpSlopeY: v = gy; break;
        default: break;
      }
      g[k] = float(v);
    }
  return g;
}

}  // namespace

int grid_math(int code, float** grid, SurfaceRecord* /*result*/, SurfaceRecord* first, SurfaceRecord* second, int kind,
              int use_constant, double constant) {
  SurfaceEngineState& e = g_engine;
  *grid = nullptr;
  // The new grid has the first grid's lattice and starts out as no data throughout, so a node
  // skipped below needs no further handling. The first surface must have a grid.
  const size_t n = node_count(first);
  auto* g = static_cast<float*>(std::malloc(n * sizeof(float)));
  if (!g) {
    report_no_memory();
    return 0;
  }
  std::fill_n(g, n, e.grid_no_data);
  const bool same = second && second->grid && same_geometry(first, second);
  SurfaceRecord* saved = e.current;
  const int16_t saved_model = e.lookup_model;
  lowest_neighbours_discard();
  // surface_get_z takes no surface argument; it reads the engine's current one. The second surface
  // is therefore made current for the loop, and each exit goes through done, which undoes this and
  // either hands over the grid or frees it.
  if (second) e.current = second;
  e.lookup_model = 1;
  auto done = [&](int value) {
    lowest_neighbours_discard();
    e.current = saved;
    e.lookup_model = saved_model;
    if (!value) std::free(g);
    else *grid = g;
    return value;
  };
  const double none = double(e.grid_no_data);
  const size_t w = size_t(first->nx) + 1;
  bool any = false;
  double y = first->grid_min.y;
  for (int j = 0; j <= first->ny; ++j, y += first->grid_dy) {
    double x = first->grid_min.x;
    for (int i = 0; i <= first->nx; ++i, x += first->grid_dx) {
      const size_t k = size_t(j) * w + size_t(i);
      if (is_no_data(first->grid[k])) continue;
      const double z1 = first->grid[k];
      int present = 0;
      double z2 = 0;
      // A constant takes precedence over a second surface. On matching lattices a hole in the
      // second grid leaves present at 0 and is not filled by a lookup.
      if (use_constant) {
        present = 1;
        z2 = constant;
      } else if (same && !is_no_data(second->grid[k])) {
        present = 1;
        z2 = second->grid[k];
      } else if (second && !same) {
        RPOINT q{x, y, 0};
        if (surface_get_z(&q) == 1) {
          present = 1;
          z2 = q.z;
        }
      }
      // z starts as the no-data value, so a node stays empty when math_eval is not called or
      // leaves z alone.
      RPOINT r{x, y, none};
      int rc = 0;
      // Unary operations run whether or not there is a second value, and so do optional ones given
      // neither a surface nor a constant. The others run only where a second value was found:
      // subtracting a surface that covers half the grid fills only that half.
      if (kind == 1 || (kind == 3 && !second && !use_constant)) rc = math_eval(code, present, &r, z1, z2);
      else if (present && (kind == 2 || kind == 3)) rc = math_eval(code, present, &r, z1, z2);
      if (rc == -1) {
        engine_message(20380, "\nNot implemented");
        return done(0);
      }
      g[k] = float(r.z);
      if (r.z != none) any = true;
      // A user break discards the whole grid, including the nodes already computed.
      if (cad_usrbrk()) return done(0);
    }
  }
  return done(any ? 1 : 0);
}

void surface_math(int code, int kind, SurfaceRecord* first, SurfaceRecord* second, int use_constant, double constant) {
  SurfaceEngineState& e = g_engine;
  if (!first) return;
  if (!first->points && !first->grid && !first->part1) return;
  if (code == kOpOffset) return;
  SurfaceRecord* saved_current = e.current;

  if (kind == 4) {
    // The transform runs on a copy, so the first surface's own arrays are not touched. part1 gets
    // the same transform to stay in register with the points; transform_record accepts null where
    // there is none.
    SurfaceRecord copy{};
    if (!surface_copy(&copy, first, nullptr)) {
      report_no_memory();
      return;
    }
    transform_record(&copy, code, constant);
    transform_record(copy.part1, code, constant);
    install(copy, false);
    if (saved_current == &e.working) e.current = &e.working;
    return;
  }

  // The range test relies on the four slope codes, 28 to 31, being consecutive in SurfaceOp.
  if (code >= kOpAbsSlope && code <= kOpDegreeSlope) {
    if (!first->grid) {
      engine_message(20599, "\nNo grid in selected surface");
      return;
    }
    float* g = slope_grid(code, first);
    if (!g) {
      report_no_memory();
      return;
    }
    SurfaceRecord result{};
    result.grid = g;
    result.grid_min = first->grid_min;
    result.grid_max = first->grid_max;
    result.grid_dx = first->grid_dx;
    result.grid_dy = first->grid_dy;
    result.nx = first->nx;
    result.ny = first->ny;
    install(result, true);
    surface_extents(&e.working);
    return;
  }

  if (code == kOpMerge) {
    if (!second) {
      engine_message(20700, "\nNo second surface specified");
      return;
    }
    SurfaceRecord result{};
    if (!surface_copy(&result, first, nullptr)) {
      report_no_memory();
      return;
    }
    // A merge that runs out of memory leaves the working surface as it was.
    if (!surface_merge_checked(first, second, &result)) {
      surface_free(&result);
      lowest_neighbours_discard();
      e.current = saved_current;
      return;
    }
    surface_free_tin(&result);
    // The merge leaves e.current on the local result, which install empties and which ends with
    // this block. Lookup data is discarded first, and saved_current must be back in place before
    // returning.
    lowest_neighbours_discard();
    install(result, false);
    e.current = &e.working;
    surface_extents(&e.working);
    e.working.flags |= SF_MODIFIED;
    e.current = saved_current;
    return;
  }

  if (code == kOpSplice) {
    if (!second) {
      engine_message(20700, "\nNo second surface specified");
      return;
    }
    // Both inputs are copied before install, because install frees the working surface's arrays
    // and either input may be that very surface.
    SurfaceRecord result{}, source{};
    if (!surface_copy(&result, first, nullptr) || !surface_copy(&source, second, nullptr)) {
      surface_free(&result);
      surface_free(&source);
      report_no_memory();
      return;
    }
    install(result, false);
    surface_extents(&e.working);
    SelectSurface(".", 0);
    if (!e.working.tin_index) tin_triangulate();
    BoundaryPolygon saved_polygon = e.boundary;
    BoundaryPolygon outline{};
    if (surface_check(&e.working, &outline) != 0) {
      surface_free(&source);
      return;
    }
    surface_free_tin(&e.working);
    const uint8_t saved_rule = e.boundary_edge_rule_switch, saved_switch = e.boundary_switch;
    // inside_boundary and clip_segment_to_boundary test against the engine's boundary, so the
    // first surface's outline stands in for it during the splice. saved_polygon is a shallow copy;
    // only the outline's vertices are freed here.
    e.boundary = outline;
    e.boundary_edge_rule_switch = 1;
    e.boundary_switch = 1;
    surface_splice(&e.working, &source);
    surface_free_tin(&e.working);
    surface_free(&source);
    std::free(outline.vertices);
    e.boundary = saved_polygon;
    e.boundary_edge_rule_switch = saved_rule;
    e.boundary_switch = saved_switch;
    surface_extents(&e.working);
    return;
  }

  // Arithmetic and functions.
  const int16_t saved_model = e.lookup_model, saved_order = e.derivative_order;
  e.stacked_quiet = 1;
  int count = 0;
  SurfaceRecord result{};
  float* new_grid = nullptr;
  const bool single = use_constant || kind == 1 || (kind == 3 && !second);
  if (single) {
    // Grid and part1 are detached so that this point_math call sees the points alone; each then
    // gets its own pass below. Both pointers must be put back on each path, or the first surface
    // would lose them.
    float* grid = first->grid;
    SurfaceRecord* part = first->part1;
    first->grid = nullptr;
    first->part1 = nullptr;
    if (first->points) {
      count += point_math(code, &result, first, second, kind, use_constant, constant);
      if (result.nvertices < 3)
        engine_message(20720, "\nResultant surface has only %d points, surface not defined\n", result.nvertices);
    }
    first->grid = grid;
    if (first->grid) count += grid_math(code, &new_grid, &result, first, second, kind, use_constant, constant);
    first->part1 = part;
    if (first->part1) {
      auto* rp = static_cast<SurfaceRecord*>(std::calloc(1, sizeof(SurfaceRecord)));
      if (rp && point_math(code, rp, first->part1, second ? second->part1 : nullptr, kind, use_constant, constant)) {
        ++count;
        if (rp->tin_index) {
          rp->min = first->part1->min;
          rp->max = first->part1->max;
          rp->grid_dx = first->part1->grid_dx;
          rp->grid_dy = first->part1->grid_dy;
          rp->nx = first->part1->nx;
          rp->ny = first->part1->ny;
        }
        // The result takes over the record here. In the other branch its contents and then the
        // record itself are released.
        result.part1 = rp;
        result.flags |= SF_TGRID;
      } else {
        if (rp) surface_free(rp);
        std::free(rp);
        if (!rp) report_no_memory();
      }
    }
  } else {
    // m1 and m2 are the operands for point_math: part1 if there is one, else the surface itself
    // when it has a TIN, or points and no grid. m1 stays null for a first surface with only a
    // grid, while m2 may also be a plain grid.
    SurfaceRecord* m1 = first->part1                                            ? first->part1
                        : (first->tin_index || (first->points && !first->grid)) ? first
                                                                                : nullptr;
    SurfaceRecord* m2 = nullptr;
    if (second->part1) m2 = second->part1;
    else if (second->tin_index || (second->points && !second->grid)) m2 = second;
    else if (second->grid) m2 = second;
    if (m1) {
      if (m2) count += point_math(code, &result, m1, m2, kind, 0, constant);
      if (result.nvertices < 3)
        engine_message(20720, "\nResultant surface has only %d points, surface not defined\n", result.nvertices);
    } else if (first->grid) {
      const bool m2_grid_only =
          m2 == second && second->grid && !(second->tin_index || (second->points && !second->grid));
      if (m2 && !m2_grid_only) {
        count += point_math(code, &result, first, m2, kind, 0, constant);
        if (result.nvertices < 3)
          engine_message(20720, "\nResultant surface has only %d points, surface not defined\n", result.nvertices);
      } else if (m2) {
        // Two grids are combined node by node if their lattices match or second_surface_switch is
        // off; in the latter case the second is sampled at the first's nodes. Otherwise they go
        // through point_math.
        if (same_geometry(first, second) || !e.second_surface_switch)
          count += grid_math(code, &new_grid, &result, first, second, kind, 0, constant);
        else count += point_math(code, &result, first, second, kind, 0, constant);
      }
    }
  }
  e.lookup_model = saved_model;
  e.derivative_order = saved_order;
  e.stacked_quiet = 0;
  lowest_neighbours_discard();
  e.current = saved_current;

  // count adds up the passes that produced something. With none, the working surface is emptied,
  // unlike the failures above that return before install and leave it as it was.
  if (count <= 0) {
    surface_free(&result);
    std::free(new_grid);
    if (e.current == &e.working) lowest_neighbours_discard();
    surface_free(&e.working);
    engine_message(20528, "No resulting surface");
    return;
  }
  if (new_grid) {
    // These fields are copied before install because the first surface may be the working one,
    // whose record install overwrites.
    result.grid = new_grid;
    result.grid_min = first->grid_min;
    result.grid_max = first->grid_max;
    result.grid_dx = first->grid_dx;
    result.grid_dy = first->grid_dy;
    result.nx = first->nx;
    result.ny = first->ny;
  }
  install(result, true);
  surface_extents(&e.working);
  SurfaceRecord& w = e.working;
  // A two-surface result made of bare points is triangulated at once. tin_triangulate works on the
  // current surface, so the working surface is made current for the call; fewer than three points
  // cannot form a triangle.
  if (!single && w.points && !w.tin_index && !w.grid && !w.part1 && w.nvertices >= 3) {
    lowest_neighbours_discard();
    e.current = &w;
    tin_triangulate();
    lowest_neighbours_discard();
    e.current = saved_current;
  }
}
