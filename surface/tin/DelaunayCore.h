#pragma once
// Delaunay triangulation of a point set already in the engine's vertex order (by y, then x,
// no two points with equal x and y), written in the engine's run encoding.
#include "surface/engine/SurfaceRecord.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

enum class DelaunayResult { Ok, Collinear, NoMemory };

// tin_index: n entries; tin_neighbours: room for 3n entries. Both are filled completely.
DelaunayResult delaunay_runs(const RPOINT* points, int32_t n, int32_t* tin_index, int32_t* tin_neighbours);
// The same into arrays of its own, made from the triangulation's spent work memory rather than
// fresh (which the system would first fault in and clear): on Ok, *tin_index (n entries) and
// *tin_neighbours (3n) are the caller's, freed with free(); otherwise both are null. work: null,
// or delaunay_work_bytes(n) bytes from big_alloc (BigArray.h), which the triangulation takes over
// (and frees) as its triangle array: a caller with work to do first, such as the vertex-order
// sort, can do it there, in pages that are then already faulted in.
DelaunayResult delaunay_runs_alloc(const RPOINT* points, int32_t n, int32_t** tin_index, int32_t** tin_neighbours,
                                   void* work = nullptr);
size_t delaunay_work_bytes(int32_t n);

// A triangulation kept between insertions, for callers that add points in rounds (break-line
// densification) and need the run encoding only at the end. Vertices are named by their
// numbers in the caller's point array; after the caller renumbers its points (a sort by y, then
// x, that keeps the relative order of old points), renumber() follows. After every round of
// insertions the mesh is exactly the triangulation delaunay_runs gives for the same points,
// faces of cocircular points included.
class DelaunayMesh {
 public:
  DelaunayMesh();
  ~DelaunayMesh();
  DelaunayMesh(const DelaunayMesh&) = delete;
  DelaunayMesh& operator=(const DelaunayMesh&) = delete;

  // Points as for delaunay_runs.
  DelaunayResult build(const RPOINT* points, int32_t n);
  bool built() const;
  // old_to_new: for each of the old vertex numbers its new one; n_new: the new point count.
  // Vertices must keep their coordinates.
  void renumber(const int32_t* old_to_new, int32_t n_new);
  // Adds points[v] for each v of the list, then settles the cocircular faces. points: by
  // vertex number. A point with the x and y of a vertex already in the mesh is left out and
  // reported in coincident as (v, that vertex).
  DelaunayResult insert(const RPOINT* points, const int32_t* vertices, int32_t count,
                        std::vector<std::pair<int32_t, int32_t>>* coincident = nullptr);
  // Vertices whose edges changed in the last insert (sorted): only edges between two of them
  // can have gone.
  std::vector<int32_t> touched() const;
  // The run encoding of the n vertices 0..n-1 (all of them in the mesh).
  DelaunayResult runs(int32_t n, int32_t* tin_index, int32_t* tin_neighbours) const;

  // Walking the mesh. Triangles are counterclockwise; corner k of triangle t is at(t, k); the
  // triangle across the edge opposite corner k is across(t, k), -1 beyond the hull.
  int32_t triangle_of(int32_t v) const;  // a triangle with corner v, -1 when none
  int corner(int32_t t, int32_t v) const;
  int32_t at(int32_t t, int k) const;
  int32_t across(int32_t t, int k) const;
  int32_t triangles() const;
  int32_t vertices() const;  // an upper bound of triangle numbers
  bool has_edge(int32_t a, int32_t b) const;

 private:
  struct Impl;
  Impl* impl;
};
