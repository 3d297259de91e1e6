// Volume by boundaries: the volume surface, the draping of the boundary, the summation by
// area, the hand-over to the working surface, the report and the results.
#include "surface/contour/VolumeBoundaries.h"

#include "surface/engine/Housekeeping.h"
#include "surface/tin/BreakIndex.h"
#include "surface/tin/ElevationLookup.h"
#include "surface/tin/Grid.h"
#include "surface/tin/TinAddPoints.h"
#include "surface/tin/Triangulate.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// A line is 128 blanks, a newline and the terminator. left and right write over the blanks in
// place and add no terminator, so the columns they leave alone stay blank.
ReportLine::ReportLine() {
  std::memset(text, ' ', 128);
  text[128] = '\n';
  text[129] = '\0';
}

// Longer text is cut at 128 characters, which leaves the newline behind them in place.
void ReportLine::left(const char* s) {
  const size_t n = std::min<size_t>(std::strlen(s), 128);
  std::memcpy(text, s, n);
}

// The text ends just before column end_column, counted from 0: six characters with an end of 30
// fill columns 24 to 29. Text that is too long loses its front, so "12345" with an end of 4 prints
// as "2345".
void ReportLine::right(const char* s, int end_column) {
  size_t n = std::strlen(s);
  if (n > size_t(end_column)) {
    s += n - size_t(end_column);
    n = size_t(end_column);
  }
  std::memcpy(text + end_column - int(n), s, n);
}

// Cuts the line to 79 characters before the newline; whatever stood further right is lost, so the
// last column has to end by 79.
const char* ReportLine::printed() {
  text[79] = '\n';
  text[80] = '\0';
  return text;
}

namespace {

// The array holds nareas + 1 records, as allocated in vol_by_boundaries, so the loop includes the
// last index. Records without vertices hold null, which free accepts.
void free_polygons(BoundaryPolygon* polygons, int nareas) {
  if (!polygons) return;
  for (int k = 0; k <= nareas; ++k) std::free(polygons[k].vertices);
  std::free(polygons);
}

int add_polygon_vertex(BoundaryPolygon& polygon, const RPOINT& p) {
  auto* grown =
      static_cast<BoundaryVertex*>(std::realloc(polygon.vertices, size_t(polygon.count + 1) * sizeof(BoundaryVertex)));
  // When realloc fails the old array is still valid and still belongs to the polygon, whose count
  // has not changed, so free_polygons can release it as usual.
  if (!grown) return 1;
  polygon.vertices = grown;
  polygon.vertices[polygon.count++] = {p.x, p.y, 0.0};
  return 0;
}

// Starts a new break line when the last one already holds a point; an empty last one is reused.
void start_break_line(bool new_line) {
  const SurfaceEngineState& e = g_engine;
  if (!new_line) return;
  if (e.brk_index_count == 0 || e.brk_index[e.brk_index_count - 1].nverts >= 1) brk_index_add(1);
}

// Drapes the segment a-b on the current surface with planar triangles and appends its points to
// the last break line. b receives its surface elevation; new_line tells whether b is off the
// surface. 1 when a point could not be appended.
int drape_boundary_segment(const RPOINT& a, RPOINT& b, bool& new_line, int& arc_result) {
  SurfaceEngineState& e = g_engine;
  const int16_t saved_order = e.derivative_order;
  e.derivative_order = 0;
  // b is looked up with the derivative order at 0, like the points of the segment, so that both
  // follow the flat triangles.
  new_line = !surface_get_z(&b);
  std::free(e.profile_buffer);
  e.profile_buffer = nullptr;
  int32_t count = 0;
  e.derivative_order = 0;
  arc_result = arc_points(&a, &b, 0.0, &count);
  e.derivative_order = saved_order;
  int failed = 0;
  // The first point that ucs_to_world refuses ends the loop; the buffer is released either way and
  // its pointer cleared, so the next segment does not free it again.
  for (int32_t i = 0; i < count && !failed; ++i)
    if (ucs_to_world(&e.profile_buffer[i]) == -1) failed = 1;
  std::free(e.profile_buffer);
  e.profile_buffer = nullptr;
  return failed;
}

}  // namespace

// Walks the vertex list once and does three things for each vertex: widens the area's box, adds to
// its polygon and drapes the segment that leads to it. The box and polygon are what
// vol_sum_areas_clipped reads later; the break lines are for tin_add_points. On failure the
// polygons built so far stay with the caller, who frees them.
int vol_drape_areas(const RPOINT* list, int32_t count, int nareas, AreaTotals* totals, BoundaryPolygon* polygons) {
  SurfaceEngineState& e = g_engine;
  // The draping collects the start of a segment only where it lies on the surface.
  const int32_t saved_start_rule = e.profile_start_needs_z;
  e.profile_start_needs_z = 1;
  int failed = 0;
  int area_number = 0;
  int32_t pos = 0;
  RPOINT current{}, previous{}, first{};
  bool new_line = true;
  for (int k = 0; k < nareas && e.entity_continue == 1 && !failed; ++k) {
    ++area_number;
    char status[128];
    std::snprintf(status, sizeof status, LoadMessageText(20463, "Draping Area %d on volume surface").c_str(),
                  area_number);
    cad_grtext(-1, status, 0);
    AreaTotals& area = totals[k];
    BoundaryPolygon& polygon = polygons[k];
    area.area = area_number;
    std::free(polygon.vertices);
    polygon = {0, 0, nullptr};
    bool started = false;
    int arc_result = 1;
    // The first vertex only opens the polygon and the box; each later one drapes the segment from
    // its predecessor. Four vertices thus give three segments here and the closing one below.
    while (pos < count && !failed) {
      const RPOINT& v = list[pos++];
      if (!started) {
        started = true;
        current = first = v;
        // The box starts at the first vertex because the zeros of a fresh record would stretch it
        // to the origin.
        area.min_x = area.max_x = v.x;
        area.min_y = area.max_y = v.y;
        if (add_polygon_vertex(polygon, v)) {
          report_no_memory();
          failed = 1;
        }
        new_line = true;
      } else {
        // current is a copy, so the elevation that draping writes into it does not alter the
        // caller's list. It then serves as the start of the next segment.
        previous = current;
        current = v;
        if (v.x < area.min_x) area.min_x = v.x;
        if (v.x > area.max_x) area.max_x = v.x;
        if (v.y < area.min_y) area.min_y = v.y;
        if (v.y > area.max_y) area.max_y = v.y;
        // new_line still tells about the end of the previous segment. If that end lay off the
        // surface a new break line starts, so no break line bridges a gap in the surface.
        start_break_line(new_line);
        if (drape_boundary_segment(previous, current, new_line, arc_result)) failed = 1;
        if (arc_result == 0) e.entity_continue = 0;
        if (!failed && add_polygon_vertex(polygon, current)) {
          report_no_memory();
          failed = 1;
        }
      }
      if (cad_usrbrk()) e.entity_continue = 0;
    }
    if (failed) break;
    // Closing: back from the last vertex to the first, which is appended once more when it lies
    // on the surface.
    start_break_line(new_line);
    bool first_off = true;
    if (drape_boundary_segment(current, first, first_off, arc_result)) failed = 1;
    e.entity_continue = uint8_t(arc_result);
    new_line = first_off;
    if (!failed && !first_off && ucs_to_world(&first) == -1) failed = 1;
    if (failed) break;
    // A line needs two points. A shorter one left at the end is taken out before the list goes to
    // tin_add_points.
    if (e.brk_index_count > 0 && e.brk_index[e.brk_index_count - 1].nverts < 2) brk_index_remove(e.brk_index_count - 1);
    if (cad_usrbrk()) e.entity_continue = 0;
  }
  e.profile_start_needs_z = saved_start_rule;
  return failed;
}

namespace {

// b may be omitted for a text with a single %s, since snprintf ignores surplus arguments. The
// result is cut at 511 characters.
std::string fill_text(int id, const char* default_text, const char* a, const char* b = "") {
  char buf[512];
  std::snprintf(buf, sizeof buf, LoadMessageText(id, default_text).c_str(), a, b);
  return buf;
}

// The columns end at 4, 30, 54 and 78, where the headings in print_report_head end too, so the two
// must be changed together. A null area_column leaves the first column blank, as for the whole
// surface.
void print_row(const char* area_column, double positive, double negative, double plan) {
  const SurfaceEngineState& e = g_engine;
  ReportLine line;
  if (area_column) line.right(area_column, 4);
  char net[64], area[64], average[64];
  format_scaled(positive + negative, net, sizeof net);
  // Only the printed plan area takes the area factor; the average below divides by the unscaled
  // one and stays a height.
  std::snprintf(area, sizeof area, "%.4g", plan * e.area_factor);
  // No counted ground gives an average of 0, never a value that is not a number.
  std::snprintf(average, sizeof average, "%.4g", plan > 0 ? (positive + negative) / plan : 0.0);
  line.right(net, 30);
  line.right(area, 54);
  line.right(average, 78);
  cad_printf("%s", line.printed());
}

void print_total_row(double positive, double negative, double plan) {
  const SurfaceEngineState& e = g_engine;
  ReportLine line;
  line.left(LoadMessageText(20080, "Total").c_str());
  char net[64], area[64], average[64];
  format_scaled(positive + negative, net, sizeof net);
  std::snprintf(area, sizeof area, "%.4g", plan * e.area_factor);
  std::snprintf(average, sizeof average, "%.4g", plan > 0 ? (positive + negative) / plan : 0.0);
  line.right(net, 30);
  line.right(area, 54);
  line.right(average, 78);
  cad_printf("%s", line.printed());
}

// An empty text still prints a line of blanks, so the report head keeps its number of lines when a
// unit has no name.
void print_line(const std::string& text) {
  ReportLine line;
  line.left(text.c_str());
  cad_printf("%s", line.printed());
}

void print_report_head(const SurfaceRecord* s) {
  const SurfaceEngineState& e = g_engine;
  cad_printf("%s", LoadMessageText(20212, "\n\nVOLUMES:\n").c_str());
  cad_printf("\n");
  cad_printf("\n");
  print_line(e.volume_unit_name.empty() ? std::string()
                                        : fill_text(21601, "Volumes reported in %s", e.volume_unit_name.c_str()));
  char factor[64];
  std::snprintf(factor, sizeof factor, "%.14g", e.volume_unit_factor);
  // Without a unit name the volume factor is still reported, in a text that needs no name, whereas
  // the area factor below is left out.
  print_line(e.volume_unit_name.empty()
                 ? fill_text(21307, "Using conversion factor of %s", factor)
                 : fill_text(21262, "Using %s cubic units/%s", factor, e.volume_unit_name.c_str()));
  cad_printf("\n");
  print_line(e.area_unit_name.empty() ? std::string()
                                      : fill_text(21602, "Plan areas reported in %s", e.area_unit_name.c_str()));
  std::snprintf(factor, sizeof factor, "%.14g", e.area_factor);
  print_line(e.area_unit_name.empty() ? std::string()
                                      : fill_text(21607, "Using %s square units/%s", factor, e.area_unit_name.c_str()));
  cad_printf("\n");
  char saved[3][16];
  cad_getvar("CMDECHO", saved[0]);
  cad_getvar("HIGHLIGHT", saved[1]);
  cad_getvar("OSMODE", saved[2]);
  const int16_t off = 0;
  cad_setvar("CMDECHO", &off);
  cad_setvar("OSMODE", &off);
  // The description is printed through %s and not as the format, so a percent sign in it comes out
  // as written.
  if (s->description) cad_printf("%s", s->description);
  cad_printf("\n\n");
  cad_printf("%s", LoadMessageText(21605,
                                   "Area                Net Volume               Plan Area               "
                                   "Average Z\n")
                       .c_str());
  cad_printf("----                ----------               ---------               ---------\n");
}

// The working surface "." takes over the volume surface's arrays; the volume surface's own
// record is released.
void hand_over(SurfaceRecord* volume) {
  SurfaceEngineState& e = g_engine;
  lookup_data_drop(volume);
  // The link belongs to the working record's place in its list, not to the surface, and the
  // structure copy below would overwrite it. It is kept here and put back afterwards.
  SurfaceRecord* link = e.working.next;
  lookup_data_drop(&e.working);
  surface_free(&e.working);
  e.working = *volume;
  e.working.next = link;
  e.current = &e.working;
  // Only the record goes: its arrays now belong to e.working, and surface_free here would release
  // them under it.
  std::free(volume);
}

// For a volume surface that was not handed over, which still owns its arrays: lookup data first,
// then the arrays, then the record.
void free_volume_surface(SurfaceRecord* volume) {
  if (!volume) return;
  lookup_data_drop(volume);
  surface_free(volume);
  std::free(volume);
}

}  // namespace

// Works on a copy of the current surface, the volume surface, and makes it the working surface at
// the end. Returns 1 when the results were measured, and 0 after a failure, a break or an area
// that misses the surface. Up to the hand-over each failing path makes the entry surface current
// again; after it the working surface stays current, even when the sum was broken off.
int vol_by_boundaries(int32_t count, const RPOINT* list, char* /*report_switch: no report file here*/,
                      const VolumePlaces& places) {
  SurfaceEngineState& e = g_engine;
  // 1. Entry.
  const int32_t nverts = list ? count : 0;
  const int nareas = list ? 1 : 0;
  double* result_places[5] = {places.positive, places.negative, places.net, places.average, places.plan_area};
  // Each result place may be null. The others are cleared at once, so an early return leaves zeros
  // and not old figures.
  for (double* p : result_places)
    if (p) *p = 0.0;
  SurfaceRecord* const entry = e.current;
  lookup_data_drop(entry);
  // The mask must be set before either sum runs: triangles flagged as outside are always left out,
  // those with a long side only while the maximum side is switched on.
  e.triangle_skip_mask = TF_OUTSIDE | (e.maxside_on ? TF_LONG_SIDE : 0u);
  if (e.maxside_on && !(entry->flags & SF_MAXSIDE_MARKED)) tin_apply_max_side(entry);

  // 2. Break lines left by an earlier insertion would be taken in by this one: the pending list
  // starts empty for the whole surface as for an area.
  brk_index_free(0);
  if (nareas > 0) {
    set_coord_tolerance();
    e.curve_error_factor = 0.0005;
    // The error is 0.0005 of the width and height together: an extent of 1000 by 600 gives 0.8. A
    // surface without vertices counts as a length of 1.
    const double curve_error =
        entry->nvertices > 0 ? 0.0005 * (entry->max.x + entry->max.y - entry->min.x - entry->min.y) : 0.0005 * 1.0;
    engine_message(20112, "Using a curve error of %s\n", format_fixed(curve_error));
  }

  // 3. Status.
  cad_grtext(-1, LoadMessageText(20200, "Extracting Boundaries").c_str(), 0);
  cad_grtext(-1, " ", 0);
  e.entity_continue = 1;
  {
    char status[128];
    // The suffix completes the word in the text below, giving " 1 entity" or " 0 entities" with
    // the default texts.
    const std::string suffix = nareas == 1 ? LoadMessageText(20109, "y") : LoadMessageText(20110, "ies");
    std::snprintf(status, sizeof status, LoadMessageText(20202, " %ld entit%s").c_str(), long(nareas), suffix.c_str());
    cad_grtext(-1, status, 0);
  }

  // 4. Working records.
  auto* volume = static_cast<SurfaceRecord*>(std::calloc(1, sizeof(SurfaceRecord)));
  if (!volume) {
    report_no_memory();
    e.current = entry;
    return 0;
  }
  // Two records more than there are areas, for the remainder and the overall sum. With no area
  // these two are the whole array, and totals[0] is the remainder.
  auto* totals = static_cast<AreaTotals*>(std::calloc(size_t(nareas + 2), sizeof(AreaTotals)));
  if (!totals) {
    std::free(volume);
    report_no_memory();
    e.current = entry;
    return 0;
  }
  BoundaryPolygon* polygons = nullptr;
  if (nareas > 0) {
    polygons = static_cast<BoundaryPolygon*>(std::calloc(size_t(nareas + 1), sizeof(BoundaryPolygon)));
    if (!polygons) {
      std::free(totals);
      std::free(volume);
      report_no_memory();
      e.current = entry;
      return 0;
    }
  }
  // The common way out once all records exist; the allocation failures above have less to release
  // and do it by hand. The captures are references, so it frees what the pointers hold at the time
  // of the call.
  auto fail = [&]() {
    free_polygons(polygons, nareas);
    std::free(totals);
    free_volume_surface(volume);
    e.current = entry;
    return 0;
  };

  // 5, 6. The volume surface.
  cad_grtext(-1, LoadMessageText(20079, "Creating volume surface").c_str(), 0);
  // The volume surface comes from the first source present: the triangulation of the entry
  // surface, else that of its part1, else its grid. With none of them it has no tin_index and
  // fails the test before draping.
  if (entry->tin_index) {
    DerivativeRecord* derivatives = entry->derivatives;
    float* grid = entry->grid;
    SurfaceStatistics* stats = entry->stats;
    // These three are detached so that surface_copy does not meet them, and put back right after,
    // because the entry surface still owns them.
    entry->derivatives = nullptr;
    entry->grid = nullptr;
    entry->stats = nullptr;
    surface_copy(volume, entry, nullptr);
    entry->derivatives = derivatives;
    entry->grid = grid;
    entry->stats = stats;
  } else if (entry->part1) {
    surface_copy(volume, entry->part1, nullptr);
    // The copy came with the description of part1, which is released and replaced by that of the
    // entry surface.
    std::free(volume->description);
    volume->description = surface_strdup(entry->description);
  } else if (entry->grid) {
    // nx and ny count cells, so each row has one node more: 10 by 5 cells have 11 * 6 = 66 nodes.
    // That is the upper limit, since nodes without data are passed over below.
    const size_t room = size_t(entry->nx + 1) * size_t(entry->ny + 1);
    volume->points = static_cast<RPOINT*>(std::malloc(room * sizeof(RPOINT)));
    if (!volume->points) {
      report_no_memory();
      return fail();
    }
    int32_t n = 0;
    for (int i = 0; i <= entry->ny; ++i) {
      const double y = entry->grid_min.y + i * entry->grid_dy;
      double x = entry->grid_min.x;
      for (int j = 0; j <= entry->nx; ++j, x += entry->grid_dx) {
        const float z = entry->grid[size_t(i) * size_t(entry->nx + 1) + size_t(j)];
        if (grid_is_no_data(z)) continue;
        volume->points[n++] = {x, y, double(z)};
      }
    }
    volume->npoints = volume->nvertices = n;
    surface_extents(volume);
    // tin_triangulate takes no surface and works on the current one, so the volume surface is made
    // current just for this call.
    e.current = volume;
    tin_triangulate();
    e.current = entry;
    volume->description = surface_strdup(entry->description);
  }

  // 7. Step size of the draping.
  if (entry->grid_dx != 0) e.profile_step = entry->grid_dx / 2;
  else e.profile_step = (volume->max.x - volume->min.x) / 200;
  engine_message(20193, "\nUsing a step size of %s", format_fixed(e.profile_step));

  // 8. Draping.
  const int16_t saved_model = e.lookup_model;
  const int16_t saved_order = e.derivative_order;
  e.lookup_model = 0;
  if (entry->part1) e.derivative_order = 0;
  // From here the lookup model and derivative order are changed, so each failing exit restores
  // them before it calls fail.
  if (!volume->tin_index) {
    e.lookup_model = saved_model;
    e.derivative_order = saved_order;
    return fail();
  }
  e.current = volume;
  volume->npoints = volume->nvertices;
  lookup_data_drop(volume);
  if (nareas > 0 && vol_drape_areas(list, nverts, nareas, totals, polygons) != 0) {
    brk_index_free(0);
    e.lookup_model = saved_model;
    e.derivative_order = saved_order;
    lookup_data_drop(volume);
    return fail();
  }

  // 9. The boundary break lines go into the volume surface.
  e.lookup_model = saved_model;
  e.derivative_order = saved_order;
  lookup_data_drop(volume);
  e.current = volume;
  // The areas are summed on the surface as it is, each triangle the boundary passes through cut
  // by the polygon: inserting the boundary re-triangulates the surface, and where that turns an
  // edge the surface would change its shape.
  bool complete = false, summed = false;
  // If draping was stopped, entity_continue is no longer 1 and nothing is summed; complete then
  // stays false and the function ends without a report.
  if (nareas > 0 && e.entity_continue == 1) {
    // The long-side marks must exist before the sum, which skips triangles by them. They are set
    // again after the insertion below, as that changes the triangles.
    if (e.maxside_on) tin_apply_max_side(volume);
    complete = vol_sum_areas_clipped(volume, totals, polygons, nareas) == 1;
    if (!complete) e.entity_continue = 0;
    summed = true;
  }
  // A return of 1 counts as a failure only while break lines are still pending.
  if (e.brk_index_count > 0 && tin_add_points() == 1 && e.brk_index_count > 0) {
    brk_index_free(0);
    return fail();
  }
  brk_index_free(0);
  if (e.maxside_on) tin_apply_max_side(volume);

  // 10. Summation.
  if (!volume->tin_index) return fail();
  // Meant for the whole surface. An area summed above must not pass through here as well, since
  // both functions add to the same totals records.
  if (!summed && e.entity_continue == 1) {
    complete = vol_sum_triangles(volume, totals, polygons, nareas) == 1;
    if (!complete) e.entity_continue = 0;
  }
  free_polygons(polygons, nareas);
  polygons = nullptr;
  hand_over(volume);
  volume = nullptr;
  // After a break the volume surface has already become the working surface, but nothing is
  // reported and the result places keep their zeros.
  if (!complete) {
    std::free(totals);
    return 0;
  }

  // Report and results.
  totals[nareas].area = -1;
  totals[nareas + 1].area = -1;
  print_report_head(e.current);
  VolumeResults r{};
  double counted_plan = totals[0].plan_area;
  if (nareas == 0) {
    print_row(nullptr, totals[0].positive, totals[0].negative, totals[0].plan_area);
  } else {
    double pos = 0, neg = 0, plan = 0;
    for (int k = 0; k < nareas; ++k) {
      if (totals[k].area == -1) continue;
      char column[16];
      std::snprintf(column, sizeof column, "%d", k + 1);
      print_row(column, totals[k].positive, totals[k].negative, totals[k].plan_area);
      pos += totals[k].positive;
      neg += totals[k].negative;
      plan += totals[k].plan_area;
    }
    // The Total row and the results come from the area rows alone, whatever lies outside.
    cad_printf("\n");
    print_total_row(pos, neg, plan);
    // Kept apart from totals[0] because with areas the measured ground is the sum over their rows.
    counted_plan = plan;
  }
  // Adds up the same records as the rows above. The volumes are stored as summed, while the plan
  // area takes the area factor.
  vol_results(totals, nareas, e.area_factor, &r);
  const int16_t on = 1;
  cad_setvar("CMDECHO", &on);
  cad_setvar("OSMODE", &on);
  int taken = 1;
  // Written as a negated test so that a plan area that is not a number is caught too. The results
  // are still stored below, but the return value tells the caller not to use them as a
  // measurement.
  if (nareas > 0 && !(counted_plan > 0)) {
    // No triangle of the surface lies inside the area: 0 is no volume, but no measurement either.
    engine_message(22465, "\nThe area boundary does not overlap the surface");
    taken = 0;
  }
  if (places.positive) *places.positive = r.positive;
  if (places.negative) *places.negative = r.negative;
  if (places.net) *places.net = r.net;
  if (places.average) *places.average = r.average;
  if (places.plan_area) *places.plan_area = r.plan_area;
  std::free(totals);
  lookup_data_drop(&e.working);
  return taken;
}
