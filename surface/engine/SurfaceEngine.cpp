#include "surface/engine/SurfaceEngine.h"

#include "surface/engine/Housekeeping.h"

#include <algorithm>
#include <vector>

#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

SurfaceEngineState g_engine;
SurfaceEngineHooks g_engine_hooks;
double g_variogram_coef = 1.0;

// The built-in colours of the colour map: entries 1 to 69 in three bands of 23 palette
// numbers; entries 70 to 255 keep what they hold.
void LoadColorMapHardcoded() {
  uint8_t* t = g_engine.colour_index_table;
  int k = 0;
  // Five numbers from 200 and eighteen from 20 make the 23 of one band; the other two bands repeat
  // this with 2 and 4 added. Entry 1 of the map is t[0].
  for (int c = 200; c <= 240; c += 10) t[k++] = uint8_t(c);
  for (int c = 20; c <= 190; c += 10) t[k++] = uint8_t(c);
  for (int c = 202; c <= 242; c += 10) t[k++] = uint8_t(c);
  for (int c = 22; c <= 192; c += 10) t[k++] = uint8_t(c);
  for (int c = 204; c <= 244; c += 10) t[k++] = uint8_t(c);
  for (int c = 24; c <= 194; c += 10) t[k++] = uint8_t(c);
}

// Frees the engine's work buffers; the list of surfaces is left alone.
static void release_buffers() {
  SurfaceEngineState& e = g_engine;
  // The vertex arrays hang from the index entries, so they go before the index itself. Pointers
  // and counts are cleared afterwards, which makes a second release harmless.
  for (int i = 0; i < e.brk_index_count; ++i) std::free(e.brk_index[i].verts);
  std::free(e.brk_index);
  e.brk_index = nullptr;
  e.brk_index_count = 0;
  brk_occ_free();
  lowest_neighbours_discard();
  std::free(e.profile_buffer);
  std::free(e.arc_buffer);
  std::free(e.boundary.vertices);
  std::free(e.mesh_faces);
  std::free(e.mesh_colours);
  std::free(e.mesh_vertices);
  std::free(e.edge_bits);
  std::free(e.kvb_directory);
  std::free(e.contour_marks);
  std::free(e.krige_adjacency);
  grid_node_coords_release();
  surface_free(&e.tgrid_work);
  e.profile_buffer = e.arc_buffer = nullptr;
  e.boundary = {};
  e.mesh_faces = e.mesh_colours = nullptr;
  e.mesh_vertices = nullptr;
  e.edge_bits = nullptr;
  e.kvb_directory = nullptr;
  e.contour_marks = nullptr;
  e.krige_adjacency = nullptr;
}

// The first occurrence of each vertex lies in the brk_occ array and further ones are separate
// blocks chained by next. Only the chained ones are freed one by one; the heads go with the array.
void brk_occ_free() {
  SurfaceEngineState& e = g_engine;
  for (int v = 0; v < e.brk_occ_count; ++v) {
    BreakOccurrence* h = &e.brk_occ[v];
    std::free(h->inserted);
    BreakOccurrence* r = h->next;
    while (r) {
      BreakOccurrence* n = r->next;
      std::free(r->inserted);
      std::free(r);
      r = n;
    }
  }
  std::free(e.brk_occ);
  e.brk_occ = nullptr;
  e.brk_occ_count = 0;
}

void grid_node_coords_release() {
  std::free(g_engine.grid_node_x);
  // Only grid_node_x is freed. Code that fills these must not give grid_node_y a block of its own,
  // or it would leak here.
  g_engine.grid_node_x = g_engine.grid_node_y = nullptr;
  g_engine.grid_node_nx = g_engine.grid_node_ny = 0;
}

// Frees the listed surfaces, the content of the working surface and the work buffers. The working
// record is part of g_engine and is not freed itself.
void surface_engine_release() {
  SurfaceEngineState& e = g_engine;
  SurfaceRecord* s = e.working.next;
  while (s) {
    SurfaceRecord* n = s->next;
    surface_free(s);
    std::free(s);
    s = n;
  }
  // surface_free keeps the next pointer, so the link to the freed records has to be cut here.
  e.working.next = nullptr;
  surface_free(&e.working);
  release_buffers();
  e.current = &e.working;
}

static void reset_settings() {
  SurfaceEngineState& e = g_engine;
  // This overwrites the whole state, raw pointers included, without freeing what they point at.
  // Callers that may hold buffers or surfaces release or detach them first.
  e = SurfaceEngineState{};
  e.current = &e.working;
  e.sorted_list = 1;
  e.derivative_order = 2;
  e.lookup_model = 0;
  e.no_value_z = 0.0;
  e.progress_on = 1;
  // The no-data mark is set as a bit pattern, and surface_extents compares it bit by bit as well.
  // Read as a float it is about -1.7e38.
  uint32_t nodata = 0xFF000000u;
  std::memcpy(&e.grid_no_data, &nodata, 4);
  e.gridding_method = 1;
  e.densify_distance = 0.01;
  e.densify_max_passes = 6;
  e.default_coord_tolerance = 1e-13;
  e.coord_tolerance = 1e-13;
  e.densify_limit = 0.01;
  e.trend_order_x = e.trend_order_y = 4;
  e.trend_term_layout = 2;
  e.volume_unit_factor = 1.0;
  e.area_factor = 1.0;
  e.second_surface_switch = 1;
  e.boundary_shape_rule = 1;
  e.output_mode = 0;
  e.triangle_skip_mask = TF_OUTSIDE;
  // The plain numbering comes first, because the built-in colours then replace its first 69
  // entries.
  for (int k = 0; k < 255; ++k) e.colour_index_table[k] = uint8_t(k + 1);
  LoadColorMapHardcoded();
  e.shade_keyword = "Elevation";
  e.slope_unit.clear();
  e.shade_mode = 1;
  e.drawing_colour = -1;
  e.entity_continue = 1;
  e.krige_rings = 4;
}

void surface_engine_start() {
  surface_engine_release();
  reset_settings();
}

// Restores the default settings but keeps the named surfaces. The list is detached before the
// reset wipes its head and attached again afterwards; the working surface is emptied and becomes
// current.
void surface_engine_reset_keep_list() {
  SurfaceEngineState& e = g_engine;
  release_buffers();
  SurfaceRecord* list = e.working.next;
  e.working.next = nullptr;
  surface_free(&e.working);
  reset_settings();
  e.working.next = list;
}

void surface_engine_ensure_started() {
  // A null current marks an engine that has not started; reset_settings points it at the working
  // surface, so later calls change nothing.
  if (!g_engine.current) reset_settings();
}

// ---------------------------------------------------------------------------------------------
// Message channels

std::string LoadMessageText(int id, const char* default_text) {
  // A resource library without the text (or an empty one) must not blank the message.
  if (g_engine_hooks.text) {
    std::string t = g_engine_hooks.text(id);
    if (!t.empty()) return t;
  }
  return default_text ? default_text : "";
}

// Formats into a small buffer and repeats the work on the heap only when the text does not fit.
// The first pass uses a copy of ap, because a va_list cannot be read twice. A text of 511
// characters still fits beside its terminator; one of 512 takes the second pass. A format error
// gives an empty string.
static std::string vformat(const char* format, va_list ap) {
  va_list copy;
  va_copy(copy, ap);
  char small[512];
  int n = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (n < 0) return {};
  if (size_t(n) < sizeof small) return std::string(small, size_t(n));
  std::string big(size_t(n) + 1, '\0');
  std::vsnprintf(big.data(), big.size(), format, ap);
  big.resize(size_t(n));
  return big;
}

int cad_printf(const char* format, ...) {
  if (!g_engine_hooks.console) return kNormal;
  va_list ap;
  va_start(ap, format);
  std::string text = vformat(format, ap);
  va_end(ap);
  engine_post({EngineMessage::Console, std::move(text)});
  return kNormal;
}

int engine_message(int id, const char* default_text, ...) {
  if (!g_engine_hooks.console) return kNormal;
  // The text from the hook serves as the format, so a replacement must take the same arguments, in
  // the same order and types, as the default text.
  std::string fmt = LoadMessageText(id, default_text);
  va_list ap;
  va_start(ap, default_text);
  std::string text = vformat(fmt.c_str(), ap);
  va_end(ap);
  engine_post({EngineMessage::Console, std::move(text)});
  return kNormal;
}

int cad_grtext(int /*box*/, const char* text, int /*highlight*/) {
  if (g_engine_hooks.status) engine_post({EngineMessage::Status, text ? text : ""});
  return 0;
}

// Turns each carriage return and line feed into a blank, so the prompt stays on one line; a null
// text becomes an empty one.
static std::string blank_line_ends(const char* text) {
  std::string t = text ? text : "";
  for (char& c : t)
    if (c == '\r' || c == '\n') c = ' ';
  return t;
}

int cad_prompt(const char* text) {
  if (g_engine_hooks.prompt) engine_post({EngineMessage::Prompt, blank_line_ends(text)});
  return 0;
}

// Shows the prompt but asks for nothing: the reply buffer is not written, so a caller has to fill
// it beforehand if it reads it.
int cad_getstring(int /*flag*/, const char* prompt, char* /*reply*/, int /*reply_size*/) {
  if (g_engine_hooks.prompt) engine_post({EngineMessage::Prompt, blank_line_ends(prompt)});
  return 0;
}

void report_no_memory() { engine_message(20239, "\nERROR: Insufficient memory"); }

void show_message_box(int text_id, const char* default_text) {
  if (g_engine_hooks.message_box)
    engine_post(
        {EngineMessage::MessageBox, LoadMessageText(text_id, default_text), LoadMessageText(20042, "Tarnwick")});
}

// Writes a number without trailing zeros: 2.500000 becomes 2.5, 3.000000 becomes 3, and a tiny
// negative value that prints as -0.000000 becomes 0. The result lies in one of eight rotating
// buffers and is overwritten by the eighth call after it, so one expression can use up to eight
// results, and a longer-lived one must be copied.
const char* format_fixed(double value) {
  static char buffers[8][132];
  static int next = 0;
  char* b = buffers[next];
  next = (next + 1) % 8;
  std::snprintf(b, 132, "%f", value);
  if (std::strchr(b, '.')) {
    size_t n = std::strlen(b);
    while (n > 0 && b[n - 1] == '0') b[--n] = '\0';
    if (n > 0 && b[n - 1] == '.') b[--n] = '\0';
  }
  if (std::strcmp(b, "-0") == 0) std::strcpy(b, "0");
  return b;
}

// ---------------------------------------------------------------------------------------------
// Emulated CAD calls

int cad_usrbrk() { return 0; }
int cad_command_short(int16_t) { return kNormal; }
int cad_query_stub(void*) { return kNormal; }
int cad_getvar(const char*, void*) { return 0; }
int cad_setvar(const char*, const void*) { return 0; }

int cad_grdraw(const RPOINT* from, const RPOINT* to, int colour, int) {
  // The two empty fields are the text and caption, which a vector does not use. The points are
  // copied into the message, so they need not outlive this call.
  if (g_engine_hooks.vector) engine_post({EngineMessage::Vector, {}, {}, *from, *to, colour});
  return 0;
}

static void stub_box(const char* text) {
  if (g_engine_hooks.message_box) engine_post({EngineMessage::MessageBox, text, "Tarnwick"});
}

int cad_retnil() {
  stub_box("KV-LQEN, cad_retnil");
  return 0;
}

int cad_retvoid() {
  stub_box("KV-LQEN, cad_retvoid");
  return 0;
}

CadArgList* cad_getargs() {
  stub_box("KV-LQEN, cad_getargs");
  return nullptr;
}

int arg_get_short(const CadArgList* list, int16_t* /*out*/) {
  // The emulated interface never hands out an argument list, so there is never a number.
  if (!list) {
    engine_message(20189, "\nERROR: No number given");
    return -1;
  }
  return -1;
}

void* frame_handle() { return nullptr; }

void entity_reading_reset() {
  g_engine.entity_continue = 1;
  g_engine.entity_count = 0;
}

// Direction from p1 to p2 in radians, counted counterclockwise from the x axis. From (0,0) to
// (0,-1) atan2 gives -1.571, which becomes 4.712; equal points give 0.
double cad_angle(const RPOINT* p1, const RPOINT* p2) {
  double a = std::atan2(p2->y - p1->y, p2->x - p1->x);
  if (a < 0) a += 2 * M_PI;
  return a;
}

// ---------------------------------------------------------------------------------------------
// Surface list

char* surface_strdup(const char* text) {
  // The copy comes from malloc, as surface_free releases names with free. Null is returned for a
  // null text and also when memory runs out, so a caller that passed a text has to check.
  if (!text) return nullptr;
  size_t n = std::strlen(text) + 1;
  char* c = static_cast<char*>(std::malloc(n));
  if (c) std::memcpy(c, text, n);
  return c;
}

void str_upper(char* text) {
  for (; text && *text; ++text) *text = char(std::toupper(static_cast<unsigned char>(*text)));
}

// Compares without regard to case and returns a negative, zero or positive value. The end of a
// text counts as 0, so a name sorts before a longer one that starts with it.
int surface_name_compare(const char* a, const char* b) {
  for (;; ++a, ++b) {
    const int ca = std::tolower(static_cast<unsigned char>(*a)), cb = std::tolower(static_cast<unsigned char>(*b));
    if (ca != cb || ca == 0) return ca - cb;
  }
}

// The name "." stands for the working surface, which is not searched by name; listed records
// without a name are passed over.
SurfaceRecord* surface_find(const char* name) {
  if (!name) return nullptr;
  if (std::strcmp(name, ".") == 0) return &g_engine.working;
  for (SurfaceRecord* s = g_engine.working.next; s; s = s->next)
    if (s->name && surface_name_compare(s->name, name) == 0) return s;
  return nullptr;
}

// Returns the record before the match, so the caller can unlink the match by changing one next
// pointer. The working surface serves as predecessor of the first named one.
SurfaceRecord* surface_find_prev(const char* name) {
  if (!name) return nullptr;
  for (SurfaceRecord* p = &g_engine.working; p->next; p = p->next)
    if (p->next->name && surface_name_compare(p->next->name, name) == 0) return p;
  return nullptr;
}

int SelectSurface(const char* name, int /*prompt*/) {
  SurfaceRecord* s = surface_find(name);
  if (!s) {
    // The current surface stays as it was when the name is not found.
    engine_message(20441, "\nSurface %s not found", name ? name : "");
    return -1;
  }
  g_engine.current = s;
  return 0;
}

// Returns null for a usable name, otherwise a message that is also printed. Names may have 1 to 31
// characters, and lower-case letters are not in the allowed set, so a name needs str_upper first:
// "Hill" is refused at its i. The text for an illegal character is overwritten by the next such
// call.
const char* surface_name_check(const char* name) {
  static char message[64];
  const char* error = nullptr;
  if (!name) error = "Null name";
  else if (!*name) error = "Null name";
  else if (std::strlen(name) >= 32) error = "Name too long";
  else {
    static const char allowed[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-_$ ";
    for (const char* c = name; *c; ++c)
      if (!std::strchr(allowed, *c)) {
        std::snprintf(message, sizeof message, "Illegal character: <%c>", *c);
        error = message;
        break;
      }
  }
  if (error) cad_printf("\n%s", error);
  return error;
}

void surface_link(SurfaceRecord* s) {
  SurfaceRecord* p = &g_engine.working;
  // Sorted insertion stops at the first name that is not smaller, so B goes between A and C, and
  // an equal name lands before the existing one. This relies on the list being in order already.
  // Without sorting, the record goes to the end.
  if (g_engine.sorted_list) {
    while (p->next && p->next->name && s->name && surface_name_compare(s->name, p->next->name) > 0) p = p->next;
  } else {
    while (p->next) p = p->next;
  }
  s->next = p->next;
  p->next = s;
}

// Releases what a record owns, parts included, and resets it, but not the record itself: a caller
// with a record from the heap frees that afterwards. The list link, the extents and the grid
// spacing survive, so a record can be emptied while it stays in the list.
void surface_free(SurfaceRecord* s) {
  if (!s) return;
  // The lookup data is keyed by the record's address and would otherwise be found for whatever
  // record uses that address next.
  lookup_data_drop(s);
  std::free(s->name);
  std::free(s->description);
  std::free(s->layer);
  std::free(s->points);
  std::free(s->point_tags);
  std::free(s->tin_index);
  std::free(s->tin_neighbours);
  std::free(s->vertex_marks);
  std::free(s->brk_vertices);
  std::free(s->brk_lines);
  std::free(s->derivatives);
  std::free(s->grid);
  std::free(s->stats);
  std::free(s->option_data);
  std::free(s->triangles);
  std::free(s->owner_data);
  if (s->part1) {
    surface_free(s->part1);
    std::free(s->part1);
  }
  if (s->part2) {
    surface_free(s->part2);
    std::free(s->part2);
  }
  SurfaceRecord* next = s->next;
  RPOINT mn = s->min, mx = s->max, gmn = s->grid_min, gmx = s->grid_max;
  double dx = s->grid_dx, dy = s->grid_dy;
  *s = SurfaceRecord{};
  s->next = next;
  s->min = mn;
  s->max = mx;
  s->grid_min = gmn;
  s->grid_max = gmx;
  s->grid_dx = dx;
  s->grid_dy = dy;
}

// Takes a surface back to its points: triangulation, grid and derived data go, while the name,
// points, vertex marks and break lines stay. All flags are cleared, including the modified mark.
void surface_free_tin(SurfaceRecord* s) {
  if (!s) return;
  lookup_data_drop(s);
  std::free(s->point_tags);
  std::free(s->tin_index);
  std::free(s->tin_neighbours);
  std::free(s->derivatives);
  std::free(s->grid);
  std::free(s->stats);
  std::free(s->option_data);
  std::free(s->triangles);
  s->point_tags = nullptr;
  s->tin_index = s->tin_neighbours = nullptr;
  s->derivatives = nullptr;
  s->grid = nullptr;
  s->stats = nullptr;
  s->option_data = nullptr;
  s->triangles = nullptr;
  if (s->part1) {
    surface_free(s->part1);
    std::free(s->part1);
    s->part1 = nullptr;
  }
  if (s->part2) {
    // Unlike part1, this part stays allocated and keeps its points; only its computed arrays are
    // released.
    SurfaceRecord* p = s->part2;
    std::free(p->tin_index);
    std::free(p->tin_neighbours);
    std::free(p->derivatives);
    std::free(p->grid);
    std::free(p->stats);
    std::free(p->triangles);
    std::free(p->point_tags);
    p->tin_index = p->tin_neighbours = p->point_tags = nullptr;
    p->derivatives = nullptr;
    p->grid = nullptr;
    p->stats = nullptr;
    p->triangles = nullptr;
    p->ntriangles = p->nx = p->ny = 0;
    p->flags = 0;
  }
  s->ntriangles = 0;
  s->flags = 0;
  s->nx = s->ny = 0;
}

// Copies a block, taking a null source as nothing to copy rather than as a failure. It can only
// clear ok, so a series of calls may share one flag and test it at the end. At least one byte is
// requested because malloc may return null for zero.
static void* dup_block(const void* src, size_t bytes, bool& ok) {
  if (!src) return nullptr;
  void* d = std::malloc(bytes ? bytes : 1);
  if (!d) {
    ok = false;
    return nullptr;
  }
  std::memcpy(d, src, bytes);
  return d;
}

// Makes a deep copy of source in target and returns 1, or 0 when memory runs out. The target's old
// content is overwritten without being freed, so it must be empty on entry; its list link is kept.
int surface_copy(SurfaceRecord* target, const SurfaceRecord* source, const char* name) {
  SurfaceRecord* keep_next = target->next;
  // This first copies the source's pointers too, so each owned one must be replaced below. A new
  // pointer field in the record needs its line here, or two records would free the same block.
  SurfaceRecord t = *source;
  bool ok = true;
  t.name = name ? surface_strdup(name) : nullptr;
  if (name && !t.name) ok = false;
  t.description = static_cast<char*>(
      dup_block(source->description, source->description ? std::strlen(source->description) + 1 : 0, ok));
  t.layer = static_cast<char*>(dup_block(source->layer, source->layer ? std::strlen(source->layer) + 1 : 0, ok));
  size_t np = size_t(std::max(source->npoints, 0));
  size_t nv = size_t(std::max(source->nvertices, 0));
  t.points = static_cast<RPOINT*>(dup_block(source->points, np * sizeof(RPOINT), ok));
  t.point_tags = static_cast<int32_t*>(dup_block(source->point_tags, np * 4, ok));
  t.tin_index = static_cast<int32_t*>(dup_block(source->tin_index, nv * 4, ok));
  // The last index entry is the total length of the neighbour runs.
  size_t nn = source->tin_index && nv ? size_t(source->tin_index[nv - 1]) : 0;
  t.tin_neighbours = static_cast<int32_t*>(dup_block(source->tin_neighbours, nn * 4, ok));
  t.vertex_marks = static_cast<uint8_t*>(dup_block(source->vertex_marks, size_t(vertex_marks_size(int(nv))), ok));
  t.brk_vertices = static_cast<int32_t*>(dup_block(source->brk_vertices, size_t(source->nbrk_vertices) * 4, ok));
  t.brk_lines = static_cast<int32_t*>(dup_block(source->brk_lines, size_t(source->nbrk_lines) * 4, ok));
  t.derivatives = static_cast<DerivativeRecord*>(dup_block(source->derivatives, nv * 16, ok));
  t.grid = static_cast<float*>(dup_block(source->grid, size_t(source->nx + 1) * size_t(source->ny + 1) * 4, ok));
  t.stats = static_cast<SurfaceStatistics*>(dup_block(source->stats, 48, ok));
  t.option_data = nullptr;
  t.owner_data = nullptr;
  t.triangles =
      static_cast<TriangleEntry*>(dup_block(source->triangles, size_t(source->ntriangles) * sizeof(TriangleEntry), ok));
  t.part1 = t.part2 = nullptr;
  t.next = keep_next;
  for (int k = 0; k < 2 && ok; ++k) {
    const SurfaceRecord* sp = k == 0 ? source->part1 : source->part2;
    if (!sp) continue;
    auto* p = static_cast<SurfaceRecord*>(std::calloc(1, sizeof(SurfaceRecord)));
    if (!p || !surface_copy(p, sp, nullptr)) {
      // The failed inner copy has already released its content, so only the record block remains.
      std::free(p);
      ok = false;
      break;
    }
    (k == 0 ? t.part1 : t.part2) = p;
  }
  if (!ok) {
    // Frees the duplicates made so far and leaves the target as an empty record in its list
    // position.
    surface_free(&t);
    t.next = keep_next;
    *target = t;
    return 0;
  }
  *target = t;
  return 1;
}

void surface_extents(SurfaceRecord* s) {
  if (s->nvertices > 0 && s->points) {
    s->min = s->max = s->points[0];
    for (int i = 1; i < s->nvertices; ++i) {
      const RPOINT& p = s->points[i];
      if (p.x < s->min.x) s->min.x = p.x;
      if (p.y < s->min.y) s->min.y = p.y;
      if (p.z < s->min.z) s->min.z = p.z;
      if (p.x > s->max.x) s->max.x = p.x;
      if (p.y > s->max.y) s->max.y = p.y;
      if (p.z > s->max.z) s->max.z = p.z;
    }
  }
  if (s->grid) {
    // The first real node sets both limits, so old values cannot survive in them. If the grid
    // holds nothing but no-data nodes, its height range stays unchanged.
    bool first = true;
    size_t n = size_t(s->nx + 1) * size_t(s->ny + 1);
    for (size_t i = 0; i < n; ++i) {
      float z = s->grid[i];
      if (std::memcmp(&z, &g_engine.grid_no_data, 4) == 0) continue;
      if (first || z < s->grid_min.z) s->grid_min.z = z;
      if (first || z > s->grid_max.z) s->grid_max.z = z;
      first = false;
    }
  }
  s->flags |= SF_MODIFIED;
}

void tin_apply_max_side(SurfaceRecord* s) {
  if (!s || !s->tin_index || s->nvertices <= 0 || !g_engine.maxside_on) return;
  if (!s->triangles && triangle_list_build(s) != 0) return;
  if (!s->triangles) return;
  // Lengths are compared as squares and in plan, without z. With a limit of 10, a side of 6 by 9
  // gives 117 against 100 and marks the triangle, while a side of exactly 10 passes. Marks are
  // only added, so a larger limit takes effect on a fresh triangle list.
  double lim = g_engine.maxside * g_engine.maxside;
  int t = 0;
  for (int v = 1; v < s->nvertices; ++v) {
    for (int p = run_begin(s, v) + 1; p < run_end(s, v); ++p, ++t) {
      const RPOINT& a = s->points[v];
      const RPOINT& b = s->points[s->tin_neighbours[p - 1]];
      const RPOINT& c = s->points[s->tin_neighbours[p]];
      auto d2 = [](const RPOINT& u, const RPOINT& w) { return square(u.x - w.x) + square(u.y - w.y); };
      if (d2(a, b) > lim || d2(b, c) > lim || d2(c, a) > lim) s->triangles[t].tri_flags |= TF_LONG_SIDE;
    }
  }
  s->flags |= SF_MAXSIDE_MARKED;
}

// Accepts a digit, a sign followed by a digit, or a point followed by a digit: "7", "-5" and ".5"
// pass, "-.5" does not.
int is_number_start(const char* text) {
  if (!text) return 0;
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (digit(text[0])) return 1;
  if ((text[0] == '+' || text[0] == '-') && digit(text[1])) return 1;
  if (text[0] == '.' && digit(text[1])) return 1;
  return 0;
}

// Empties the lookup data of all surfaces, not just the current one; pointers from
// lookup_data_find are invalid afterwards.
void lowest_neighbours_discard() { g_engine.lookup_data.clear(); }

SurfaceLookupData* lookup_data_find(const SurfaceRecord* s) {
  auto it = g_engine.lookup_data.find(s);
  return it == g_engine.lookup_data.end() ? nullptr : it->second.get();
}

// Replaces the surface's earlier data and returns a pointer the map still owns, good until the
// entry is dropped or replaced. Null means memory ran out, and the data is then destroyed.
SurfaceLookupData* lookup_data_store(const SurfaceRecord* s, std::unique_ptr<SurfaceLookupData> data) {
  try {
    auto& slot = g_engine.lookup_data[s];
    slot = std::move(data);
    return slot.get();
  } catch (const std::bad_alloc&) { return nullptr; }
}

void lookup_data_drop(const SurfaceRecord* s) {
  if (s) g_engine.lookup_data.erase(s);
}

// The TIN of a point set sorted by y covers its convex hull, whose outline splits into two
// y-monotone chains from the highest vertex to the lowest: one follows the first entry of each
// run, the other the last entry.
int surface_check(SurfaceRecord* s, BoundaryPolygon* polygon) {
  if (!s || !polygon || s->nvertices < 3 || !s->points || !s->tin_index || !s->tin_neighbours) return 1;
  const int n = s->nvertices;
  auto chain = [&](bool first, std::vector<int32_t>& out) {
    int u = n - 1;
    out.push_back(u);
    for (int steps = 0; u != 0; ++steps) {
      // Each step must go to a lower vertex number, so a sound chain ends at vertex 0; damaged
      // runs are refused here instead of looping or reading outside the points.
      if (steps > n) return false;
      int b = run_begin(s, u), e = run_end(s, u);
      if (e <= b) return false;
      int next = s->tin_neighbours[first ? b : e - 1];
      if (next < 0 || next >= u) return false;
      u = next;
      out.push_back(u);
    }
    return true;
  };
  std::vector<int32_t> left, right;
  if (!chain(true, left) || !chain(false, right)) {
    engine_message(20898, "%.32s: invalid surface", s->name ? s->name : ".");
    return 1;
  }
  // left runs top to bottom; the right chain closes the ring from the bottom back up.
  std::vector<int32_t> ring = left;
  // Both chains share the top and bottom vertices, so the ends of right are left out. With left 4,
  // 3, 1, 0 and right 4, 2, 0 only 2 is added, and the ring is 4, 3, 1, 0, 2.
  for (size_t k = right.size() - 1; k-- > 1;) ring.push_back(right[k]);
  auto* v = static_cast<BoundaryVertex*>(std::malloc(ring.size() * sizeof(BoundaryVertex)));
  if (!v) {
    report_no_memory();
    return 1;
  }
  for (size_t k = 0; k < ring.size(); ++k) v[k] = {s->points[ring[k]].x, s->points[ring[k]].y, 0.0};
  // The polygon is written only on success. It takes over the new block, and its previous vertex
  // pointer is overwritten, so the caller has to free an old one first.
  polygon->vertices = v;
  polygon->count = int32_t(ring.size());
  polygon->kind = 1;
  return 0;
}
