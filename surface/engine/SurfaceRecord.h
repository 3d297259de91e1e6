#pragma once
// The surface record and its arrays. Every array hangs off its record, is allocated with the C
// run-time allocator (several operations grow arrays in place with realloc) and is freed with
// the record by surface_free.
#include <cstdint>

struct RPOINT {
  double x, y, z;
};

// One entry per triangle, in TIN order.
struct TriangleEntry {
  int32_t tin_pos;
  uint32_t tri_flags;
  int32_t reserved;
};

// 16 bytes per vertex; two layouts chosen by the vertex mark (see Derivatives.h).
struct DerivativeRecord {
  float f0, f1;   // zx, zy  or  zx_left, zy_left
  uint16_t h[4];  // nsum, cxx, cxy, cyy  or  the bytes of zx_right, zy_right
};
static_assert(sizeof(DerivativeRecord) == 16);

struct SurfaceStatistics {
  float v[12];
};
static_assert(sizeof(SurfaceStatistics) == 48);

struct SurfaceRecord {
  char* name;
  char* description;
  char* layer;
  uint32_t flags;
  RPOINT min, max;
  RPOINT grid_min, grid_max;
  int32_t npoints;
  int32_t nvertices;
  int32_t ntriangles;
  double grid_dx, grid_dy;
  int32_t nx, ny;
  RPOINT* points;
  int32_t* point_tags;
  int32_t* tin_index;
  int32_t* tin_neighbours;
  uint8_t* vertex_marks;
  int32_t nbrk_vertices;
  int32_t* brk_vertices;
  int32_t nbrk_lines;
  int32_t* brk_lines;
  DerivativeRecord* derivatives;
  float* grid;
  SurfaceStatistics* stats;
  void* option_data;
  TriangleEntry* triangles;
  void* owner_data;
  SurfaceRecord* part1;
  SurfaceRecord* part2;
  SurfaceRecord* next;
};

// Surface flag bits.
constexpr uint32_t SF_GRID_TIN = 0x0001;
constexpr uint32_t SF_GRID_KRIGE = 0x0002;
constexpr uint32_t SF_GRID_TREND = 0x0004;
constexpr uint32_t SF_GRID_DIRECT = 0x0010;
constexpr uint32_t SF_MAXSIDE_MARKED = 0x0020;
constexpr uint32_t SF_MODIFIED = 0x1000;
constexpr uint32_t SF_TGRID = 0x2000;
constexpr uint32_t SF_TRIANGLES = 0x4000;
constexpr uint32_t SF_SELECT_MASK = 0xF0000000u;  // bits 28-31: filtered writing

// Triangle flag bits.
constexpr uint32_t TF_OUTSIDE = 0x00000001u;
constexpr uint32_t TF_LONG_SIDE = 0x80000000u;

// Break-line role of a vertex: 2 bits per vertex.
inline int vertex_mark(const uint8_t* marks, int v) { return marks ? (marks[v / 4] >> (2 * (v % 4))) & 3 : 0; }
inline void set_vertex_mark(uint8_t* marks, int v, int m) {
  int sh = 2 * (v % 4);
  marks[v / 4] = uint8_t((marks[v / 4] & ~(3 << sh)) | ((m & 3) << sh));
}
inline int vertex_marks_size(int nvertices) { return nvertices / 4 + 1; }

// Run of vertex v in tin_neighbours: [run_begin, run_end).
inline int run_begin(const SurfaceRecord* s, int v) { return v == 0 ? 0 : s->tin_index[v - 1]; }
inline int run_end(const SurfaceRecord* s, int v) { return s->tin_index[v]; }
