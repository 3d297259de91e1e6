#pragma once
// The surface engine's global state and its services: settings, message channels, the emulated
// CAD calls, the list of surfaces and the whole-record operations. The algorithms (surface/tin)
// and the exported calls (surface/api) both build on this; it calls neither.
//
// Threads: the engine is single-threaded. Every engine function works on g_engine and the
// current surface without locks; the exported calls and engine commands serialise themselves
// with the engine lock (EngineLock.h), and messages raised under it reach the hooks only after
// it is released.
#include "surface/engine/SurfaceRecord.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

struct PendingBreakLine {
  int32_t nverts;
  int32_t kind;  // bit 0: closed
  RPOINT* verts;
};

struct BoundaryVertex {
  double x, y, bulge;
};

struct BoundaryPolygon {
  int32_t count;
  int32_t kind;
  BoundaryVertex* vertices;
};

struct BreakOccurrence {
  int32_t pos;
  int32_t line;
  int32_t ninserted;
  int32_t* inserted;
  int16_t type;
  int16_t overlap;
  BreakOccurrence* next;
};

// Written by tin_triangle_test, read by tin_interpolate.
struct InterpolationState {
  int32_t vertex;
  int32_t pos;
  const RPOINT* P[3];
  double dx[3], dy[3];
  double A[3];
  double S;
};

// What the elevation lookup keeps per surface (its lowest-neighbour table and triangle buckets,
// see surface/tin/TriangleBuckets.h). The engine only owns and drops it.
struct SurfaceLookupData {
  virtual ~SurfaceLookupData() = default;
};

constexpr int kNormal = 5100;  // the emulated CAD calls' "normal"
constexpr int kNone = 5000;

struct SurfaceEngineState {
  // Surfaces.
  SurfaceRecord working;  // ".": head of the list, never freed
  SurfaceRecord* current;
  int sorted_list;

  // Settings.
  int16_t derivative_order;
  int16_t lookup_model;
  double no_value_z;
  int progress_on;
  float grid_no_data;
  int16_t gridding_method;
  double grid_size_x, grid_size_y;
  double densify_distance;
  int16_t densify_max_passes;
  double default_coord_tolerance;
  double coord_tolerance;
  double densify_limit;
  int16_t trend_order_x, trend_order_y, trend_term_layout;
  double volume_unit_factor;
  // The volume report's unit names (empty: none named) and its plan-area factor; the curve
  // error factor of area volumes.
  std::string volume_unit_name;
  std::string area_unit_name;
  double area_factor;
  double curve_error_factor;
  int second_surface_switch;
  int stacked_quiet;
  int16_t boundary_shape_rule;
  uint8_t boundary_switch;
  uint8_t boundary_edge_rule_switch;
  int16_t maxside_on;
  double maxside;
  int32_t output_mode;
  uint32_t triangle_skip_mask;
  uint8_t colour_index_table[255];
  // Face shading: the keyword naming it, the slope unit and the mode they select.
  std::string shade_keyword;
  std::string slope_unit;
  int16_t shade_mode;
  int16_t drawing_colour;
  int16_t discard_mask;

  // Break-line index and occurrence table.
  PendingBreakLine* brk_index;
  int32_t brk_index_count;
  const double* entity_axes;
  BreakOccurrence* brk_occ;
  int32_t brk_occ_count;

  // Lookup and interpolation. Each surface that answered elevation lookups keeps its lookup
  // data here until its TIN is freed or rebuilt (lookup_data_drop) or a command that may edit
  // TINs drops them all (lowest_neighbours_discard).
  std::unordered_map<const SurfaceRecord*, std::unique_ptr<SurfaceLookupData>> lookup_data;
  int16_t last_lookup_grid;
  InterpolationState interp;
  double profile_step;
  int32_t profile_start_needs_z;
  RPOINT* profile_buffer;
  RPOINT* arc_buffer;
  int32_t arc_capacity;

  BoundaryPolygon boundary;

  // Host mesh lists.
  int32_t* mesh_faces;
  int32_t mesh_faces_len, mesh_faces_cap;
  int32_t* mesh_colours;
  int32_t mesh_colours_len, mesh_colours_cap;
  float* mesh_vertices;  // x, y, z per vertex
  int32_t mesh_nvertices;
  uint8_t* edge_bits;

  // KVB directory under construction or being read.
  int32_t kvb_directory_count;
  int32_t* kvb_directory;

  // Host-visible settings (the kv* getters and setters).
  double contour_interval;  // <= 0: automatic
  double min_z;
  int16_t tin_or_tgrid;  // 0 TIN; nonzero triangulated grid

  // Entity-reading state of the input commands.
  int entity_continue;
  int32_t entity_count;

  // Rectangular grid: the node counts of the grid laid out last and the shared node
  // coordinate tables (grid_node_y lives in the same block behind grid_node_x).
  int32_t grid_ncols, grid_nrows;
  double* grid_node_x;
  double* grid_node_y;
  int32_t grid_node_nx, grid_node_ny;
  double grid_node_dx, grid_node_dy;
  uint8_t* contour_marks;  // the contour tracer's per-node marks; sized with the grid

  // Kriging.
  int16_t krige_rings;
  int16_t variogram_model;
  double variogram_nugget, variogram_sill, variogram_range;
  int32_t* krige_adjacency;

  // Scratch record of the triangulated-grid build; empty between builds.
  SurfaceRecord tgrid_work;
};

// The variogram's model coefficient is not an engine setting: engine start leaves it as it
// was, and only the variogram preparation rewrites it.
extern double g_variogram_coef;

extern SurfaceEngineState g_engine;

// Hooks through which the host sees the engine's messages. All optional. The message hooks
// (console, status, prompt, message_box, vector) are never called with the engine lock held:
// a message raised under the lock is queued and handed to its hook, in order, on the raising
// thread once that thread releases the lock (engine_post), so a hook may reach a window or
// wait for a thread that is itself waiting for the lock. The two hooks that answer the engine
// (text, file_name) are called where the answer is needed, lock held: they must only look up
// or ask the user, never wait for another thread that uses the engine. A message box never
// blocks the engine here: the hook decides what to show.
struct SurfaceEngineHooks {
  std::function<void(const std::string&)> console;  // cad_printf
  std::function<void(const std::string&)> status;   // cad_grtext
  std::function<void(const std::string&)> prompt;   // cad_prompt
  std::function<void(const std::string& text, const std::string& caption)> message_box;
  std::function<std::string(int id)> text;                               // resource texts by number
  std::function<void(const RPOINT&, const RPOINT&, int colour)> vector;  // cad_grdraw
  std::function<int(char* buf, int size, const char* ext, const std::string& title)> file_name;
};
extern SurfaceEngineHooks g_engine_hooks;

// One message for a hook.
struct EngineMessage {
  enum Kind { Console, Status, Prompt, MessageBox, Vector } kind;
  std::string text;
  std::string caption;  // MessageBox
  RPOINT from{}, to{};  // Vector
  int colour = 0;
};
// Hands a message to its hook: at once when this thread does not hold the engine lock, else
// once it releases it (EngineLock.cpp).
void engine_post(EngineMessage message);

// Loads the built-in colours into entries 1 to 69 of the colour map (engine start does).
void LoadColorMapHardcoded();

// Engine start: frees everything the engine holds and sets every setting to its start value.
void surface_engine_start();
// Sets every setting to its start value and releases the engine's work buffers, keeping the
// list of surfaces (the working surface is emptied, its link kept).
void surface_engine_reset_keep_list();
// Starts the engine when nothing has started it yet (the exported calls may come before the
// host's start-up call).
void surface_engine_ensure_started();
// Frees the break occurrence table.
void brk_occ_free();
// Releases the shared grid node coordinate tables.
void grid_node_coords_release();
// Frees every surface and engine buffer (engine shut-down).
void surface_engine_release();

// Message channels.
std::string LoadMessageText(int id, const char* default_text);
int cad_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
int cad_grtext(int box, const char* text, int highlight);
int cad_prompt(const char* text);
int cad_getstring(int flag, const char* prompt, char* reply, int reply_size);
void report_no_memory();
void show_message_box(int text_id, const char* default_text);
const char* format_fixed(double value);
// Prints a message given by text id and default text with printf arguments.
int engine_message(int id, const char* default_text, ...);

// Emulated CAD calls.
int cad_usrbrk();
int cad_command_short(int16_t value);
int cad_query_stub(void* result);
int cad_getvar(const char* name, void* result);
int cad_setvar(const char* name, const void* value);
int cad_grdraw(const RPOINT* from, const RPOINT* to, int colour, int highlight);
double cad_angle(const RPOINT* p1, const RPOINT* p2);
// The argument-list calls of the emulated CAD interface: there is never an argument list.
struct CadArgList;
int cad_retnil();
int cad_retvoid();
CadArgList* cad_getargs();
int arg_get_short(const CadArgList* list, int16_t* out);
// The owner window of the engine's message boxes: there is none.
void* frame_handle();
// Resets the entity-reading state (continue flag on, counter 0), as every input command does.
void entity_reading_reset();
// Traces the outer outline of the record's TIN into the polygon record (24-byte vertices, z 0,
// closed). 0 when traced; 1 with the polygon untouched when the record has no points or TIN,
// memory runs out or the outline does not close.
int surface_check(SurfaceRecord* s, BoundaryPolygon* polygon);

// Surface list and records.
int SelectSurface(const char* name, int prompt);
SurfaceRecord* surface_find(const char* name);
// Compares surface names without regard to letter case (ASCII): <0, 0, >0.
int surface_name_compare(const char* a, const char* b);
SurfaceRecord* surface_find_prev(const char* name);
const char* surface_name_check(const char* name);
void str_upper(char* text);
int surface_copy(SurfaceRecord* target, const SurfaceRecord* source, const char* name);
void surface_free(SurfaceRecord* s);
void surface_free_tin(SurfaceRecord* s);
void surface_extents(SurfaceRecord* s);
void tin_apply_max_side(SurfaceRecord* s);
// Links a new record into the engine's list as the sorted list switch says.
void surface_link(SurfaceRecord* s);
inline double square(double x) { return x * x; }
int is_number_start(const char* text);

// Drops the lookup data of every surface (before a command that may change TINs).
void lowest_neighbours_discard();
// The lookup data kept for a surface; none when it has none.
SurfaceLookupData* lookup_data_find(const SurfaceRecord* s);
// Keeps data as the surface's lookup data (replacing any) and returns it; none when memory ran out.
SurfaceLookupData* lookup_data_store(const SurfaceRecord* s, std::unique_ptr<SurfaceLookupData> data);
// Drops one surface's lookup data (its TIN is being freed or rebuilt).
void lookup_data_drop(const SurfaceRecord* s);

// Duplicates a text with the run-time allocator; none for none.
char* surface_strdup(const char* text);
