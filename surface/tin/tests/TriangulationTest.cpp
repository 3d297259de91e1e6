/*
 * Checks the triangulation in several ways: small inputs with stated arrays, random and cocircular
 * sets against the plain reference sweep, and large sets against geometric conditions tested with
 * exact predicates. Most tests load points into the engine's record, triangulate it and read the
 * run arrays back. The mesh tests bypass the record and keep points and mesh numbering in step
 * themselves: sort, renumber, then insert. The record sort and the predicates that the other
 * checks lean on have tests of their own at the end.
 */
#include "EngineFixture.h"
#include "ReferenceSweep.h"

#include "surface/tin/DelaunayCore.h"
#include "surface/tin/Predicates.h"
#include "surface/tin/RecordSort.h"
#include "surface/tin/Triangulate.h"

#include <algorithm>
#include <array>
#include <random>
#include <map>
#include <set>

namespace {

using Pts = std::vector<RPOINT>;

class Triangulation : public EngineTest {
 protected:
  // setPoints fills the current surface and tin_triangulate, which takes no argument, works on it,
  // so the order of the two calls matters. After a successful run the points stand in vertex
  // order, not in the order of pts.
  SurfaceRecord* triangulate(const Pts& pts) {
    SurfaceRecord* s = setPoints(pts);
    tin_triangulate();
    return s;
  }
};

TEST_F(Triangulation, StatedExamplesReproduceExactly) {
  struct Case {
    const char* what;
    Pts pts;
    std::vector<int32_t> index, neighbours;
  };
  // Index entries are run ends: {0, 1, 3} gives vertex 0 no neighbours, vertex 1 the entry {0} and
  // vertex 2 the entries {0, 1}. The diamond is renumbered to (1,0), (0,1), (2,1), (1,2), so the
  // run {1, 0} of vertex 2 holds the horizontal diagonal 1-2.
  std::vector<Case> cases = {
      {"one triangle", {{0, 0, 0}, {2, 0, 0}, {1, 1, 0}}, {0, 1, 3}, {0, 0, 1}},
      {"three collinear first", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {1, 1, 0}}, {0, 1, 2, 5}, {0, 1, 0, 1, 2}},
      {"axis-parallel rectangle", {{0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {2, 1, 0}}, {0, 1, 2, 5}, {0, 0, 2, 0, 1}},
      {"cocircular diamond keeps its first diagonal",
       {{1, 0, 0}, {2, 1, 0}, {1, 2, 0}, {0, 1, 0}},
       {0, 1, 3, 5},
       {0, 1, 0, 1, 2}},
  };
  for (const auto& c : cases) {
    SurfaceRecord* s = triangulate(c.pts);
    EXPECT_EQ(index(s), c.index) << c.what;
    EXPECT_EQ(neighbours(s), c.neighbours) << c.what;
    // A run of r neighbours closes r - 1 triangles, so the total is all entries less one for each
    // vertex after the first: 5 - 3 = 2 for the rectangle.
    EXPECT_EQ(s->ntriangles, s->tin_index[s->nvertices - 1] - (s->nvertices - 1)) << c.what;
  }
}

TEST_F(Triangulation, DegenerateInputGivesNoTinAndTheRightMessage) {
  struct Case {
    const char* what;
    Pts pts;
    bool null_points;
    const char* console;
    const char* prompt;
  };
  // Inputs with three or more points but fewer than three positions get the straight-line message;
  // the shortage message is expected when only two points are listed.
  std::vector<Case> cases = {
      {"horizontal line", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {5, 0, 0}}, false, "", "All points in straight line"},
      {"vertical line", {{0, 0, 0}, {0, 1, 0}, {0, 3, 0}}, false, "", "All points in straight line"},
      {"diagonal line", {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}, {7, 7, 0}}, false, "", "All points in straight line"},
      {"one stacked position", {{1, 1, 0}, {1, 1, 1}, {1, 1, 2}}, false, "", "All points in straight line"},
      {"two positions", {{1, 1, 0}, {2, 1, 1}, {1, 1, 2}, {2, 1, 5}}, false, "", "All points in straight line"},
      {"two points", {{0, 0, 0}, {1, 0, 0}}, false, "Not enough points to define a surface", ""},
      {"no points", {}, true, "No points in current surface", ""},
  };
  for (const auto& c : cases) {
    // Both texts are emptied for each case, or a message left from the case before could satisfy
    // the check.
    console.clear();
    prompts.clear();
    SurfaceRecord* s = triangulate(c.pts);
    EXPECT_EQ(s->tin_index, nullptr) << c.what;
    EXPECT_EQ(s->tin_neighbours, nullptr) << c.what;
    EXPECT_NE(console.find(c.console), std::string::npos) << c.what << ": " << console;
    EXPECT_NE(prompts.find(c.prompt), std::string::npos) << c.what << ": " << prompts;
  }
}

TEST_F(Triangulation, LatticeCellsSplitFromLowerLeftToUpperRight) {
  Pts pts;
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) pts.push_back({double(x), double(y), 0});
  std::shuffle(pts.begin(), pts.end(), std::mt19937(5));
  SurfaceRecord* s = triangulate(pts);
  ASSERT_NE(s->tin_index, nullptr);
  // With 9 points, 8 of them on the hull, this is 8: two triangles for each of the four cells.
  EXPECT_EQ(s->ntriangles, 2 * 9 - 2 - 8);
  // Vertex 4 is the centre (1,1): its run must hold vertex 0 (0,0), and vertex 8 (2,2) must
  // hold vertex 4: the diagonals run from lower left to upper right.
  auto run = [&](int v) {
    return std::vector<int>(s->tin_neighbours + (v ? s->tin_index[v - 1] : 0), s->tin_neighbours + s->tin_index[v]);
  };
  auto r4 = run(4), r8 = run(8);
  EXPECT_NE(std::find(r4.begin(), r4.end(), 0), r4.end());
  EXPECT_NE(std::find(r8.begin(), r8.end(), 4), r8.end());
}

TEST_F(Triangulation, RunningTwiceGivesIdenticalArrays) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(0, 100);
  Pts pts;
  for (int i = 0; i < 500; ++i) pts.push_back({u(rng), u(rng), u(rng)});
  SurfaceRecord* s = triangulate(pts);
  // Copies of the arrays, since the second run starts from a record that already has a TIN and
  // sorted points and may replace them.
  auto i1 = index(s), n1 = neighbours(s);
  tin_triangulate();
  EXPECT_EQ(index(s), i1);
  EXPECT_EQ(neighbours(s), n1);
}

// The engine must give the arrays of the literal sweep, cocircular ties included.
TEST_F(Triangulation, MatchesTheReferenceSweepOnRandomAndCocircularSets) {
  std::mt19937 rng(2024);
  for (int trial = 0; trial < 300; ++trial) {
    Pts pts;
    int kind = trial % 4;
    int n = 4 + int(rng() % 60);
    if (kind == 0) {  // random reals
      std::uniform_real_distribution<double> u(-50, 50);
      for (int i = 0; i < n; ++i) pts.push_back({u(rng), u(rng), 0});
    } else if (kind == 1) {  // random subsets of a small lattice: many cocircular quadruples
      // With up to 63 points on 42 positions, stacked points occur here too.
      for (int i = 0; i < n; ++i) pts.push_back({double(rng() % 7), double(rng() % 6), 0});
    } else if (kind == 2) {  // rectangular lattice with unequal spacing
      int w = 2 + int(rng() % 6), h = 2 + int(rng() % 6);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) pts.push_back({0.5 * x, 0.25 * y, 0});
    } else {  // integer points on circles x^2 + y^2 = 25 and 65 plus a few others
      // Squares and products of these small whole numbers are exact in double, so cocircular ties
      // reach the reference as true ties.
      int circle[][2] = {{5, 0},   {4, 3},  {3, 4},  {0, 5},  {-3, 4}, {-4, 3}, {-5, 0}, {-4, -3},
                         {-3, -4}, {0, -5}, {3, -4}, {4, -3}, {1, 8},  {8, 1},  {-7, 4}, {4, -7}};
      for (auto& c : circle)
        if (rng() % 3) pts.push_back({double(c[0]), double(c[1]), 0});
      // The cast comes before the subtraction because rng() is unsigned; the values run from -10
      // to 9.
      for (int i = 0; i < 3; ++i) pts.push_back({double(int(rng() % 20) - 10), double(int(rng() % 20) - 10), 0});
    }
    std::shuffle(pts.begin(), pts.end(), rng);
    SurfaceRecord* s = triangulate(pts);
    Pts sorted(s->points, s->points + s->nvertices);
    std::vector<int> idx, nb;
    bool ok = reference_sweep(sorted, idx, nb);
    // Both must also agree on refusing a set, as when all its points are collinear; there are then
    // no arrays to compare.
    ASSERT_EQ(ok, s->tin_index != nullptr) << "trial " << trial;
    if (!ok) continue;
    ASSERT_EQ(std::vector<int>(idx.begin(), idx.end()), index(s)) << "trial " << trial << " kind " << kind;
    ASSERT_EQ(std::vector<int>(nb.begin(), nb.end()), neighbours(s)) << "trial " << trial << " kind " << kind;
  }
}

// Every run lists lower-numbered neighbours counterclockwise, every triangle passes the exact
// empty-circle test against its neighbours, and the count is 2n - 2 - h.
void check_delaunay(const SurfaceRecord* s) {
  const RPOINT* P = s->points;
  int n = s->nvertices;
  std::set<std::pair<int, int>> edges;
  std::map<std::pair<int, int>, std::vector<int>> opposite;
  for (int v = 1; v < n; ++v) {
    for (int q = run_begin(s, v); q < run_end(s, v); ++q) {
      int a = s->tin_neighbours[q];
      ASSERT_LT(a, v);
      edges.insert({a, v});
      if (q > run_begin(s, v)) {
        int b0 = s->tin_neighbours[q - 1];
        // Two successive neighbours in the run of v form a triangle with v. Passing &P[v].x hands
        // over x and y as a pair, which relies on y following x in RPOINT.
        ASSERT_GT(orient2d(&P[v].x, &P[b0].x, &P[a].x), 0);
        int tri[3] = {v, b0, a};
        for (int e = 0; e < 3; ++e) {
          // Each edge is filed under its ordered vertex pair together with the vertex opposite, so
          // two triangles sharing an edge meet in one entry.
          int x = tri[e], y = tri[(e + 1) % 3], z = tri[(e + 2) % 3];
          opposite[{std::min(x, y), std::max(x, y)}].push_back(z);
        }
      }
    }
  }
  for (auto& [e, opp] : opposite) {
    ASSERT_LE(opp.size(), 2u);
    if (opp.size() < 2) continue;
    const double* a = &P[e.first].x;
    const double* b = &P[e.second].x;
    const double* c = &P[opp[0]].x;
    const double* d = &P[opp[1]].x;
    // (a, b, c) counterclockwise or not: orient the circle test accordingly.
    double o = orient2d(a, b, c);
    // incircle is positive for a point inside only when the first three run counterclockwise, so a
    // and b change places otherwise. Zero passes, since cocircular points allow either diagonal.
    double ic = o > 0 ? incircle(a, b, c, d) : incircle(b, a, c, d);
    ASSERT_LE(ic, 0) << "edge " << e.first << "-" << e.second << " fails the empty-circle test";
  }
  // Hull size h (collinear hull points included): edges with one triangle are hull edges.
  int hull_edges = 0;
  for (auto& [e, opp] : opposite)
    if (opp.size() == 1) ++hull_edges;
  EXPECT_EQ(s->ntriangles, 2 * n - 2 - hull_edges);
}

TEST_F(Triangulation, RandomAndLatticeSetsAreDelaunay) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(0, 1);
  std::vector<Pts> sets(4);
  for (int i = 0; i < 20000; ++i) sets[0].push_back({u(rng), u(rng), 0});
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 90; ++x) sets[1].push_back({500000.0 + x, 4000000.0 + y, 0});
  // Shifts of up to 1e-9 turn the cocircular cells into nearly cocircular ones, where rounding
  // errors could decide the sign of a plain determinant.
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 90; ++x) sets[2].push_back({x + 1e-9 * u(rng), y + 1e-9 * u(rng), 0});
  for (int i = 0; i < 20000; ++i) sets[3].push_back({100 * u(rng), u(rng), 0});  // a 100:1 strip
  for (auto& pts : sets) {
    SurfaceRecord* s = triangulate(pts);
    ASSERT_NE(s->tin_index, nullptr);
    check_delaunay(s);
  }
}

// Points sorted into vertex order, as the surface keeps them; where[i]: new number of point i.
Pts in_vertex_order(const Pts& pts, std::vector<int32_t>& where) {
  // order lists input numbers by place and where is its inverse: y values 3, 1, 2 give order {1,
  // 2, 0} and where {2, 0, 1}. Equal points are kept.
  std::vector<int32_t> order(pts.size());
  EXPECT_TRUE(sort_point_order(pts.data(), int32_t(pts.size()), order.data()));
  Pts out(pts.size());
  where.assign(pts.size(), -1);
  for (size_t k = 0; k < order.size(); ++k) {
    out[k] = pts[size_t(order[k])];
    where[size_t(order[k])] = int32_t(k);
  }
  return out;
}

TEST_F(Triangulation, PointsAddedInRoundsGiveTheTriangulationOfTheWholeSet) {
  // Each case: a first set, then rounds of points added to the mesh, with the points renumbered
  // into vertex order after every round as densification does. The runs must equal those of a
  // triangulation of the final set from scratch, cocircular faces included.
  std::mt19937 rng(9);
  std::uniform_real_distribution<double> u(0, 1);
  auto random = [&](int n, double lo, double hi) {
    Pts p;
    for (int i = 0; i < n; ++i) p.push_back({lo + (hi - lo) * u(rng), lo + (hi - lo) * u(rng), 0});
    return p;
  };
  auto lattice = [](int nx, int ny, double x0, double y0, double step) {
    Pts p;
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i) p.push_back({x0 + i * step, y0 + j * step, 0});
    return p;
  };
  auto circle = [](int n, double r) {
    Pts p;
    // Rounding to eighths gives mirrored points exactly mirrored coordinates, so groups of them
    // remain truly cocircular.
    for (int i = 0; i < n; ++i)
      p.push_back(
          {std::round(r * std::cos(i * 2 * M_PI / n) * 8) / 8, std::round(r * std::sin(i * 2 * M_PI / n) * 8) / 8, 0});
    return p;
  };
  struct Case {
    const char* what;
    Pts first;
    std::vector<Pts> rounds;
  };
  std::vector<Case> cases = {
      {"random points inside", random(300, 0, 100), {random(200, 10, 90), random(50, 40, 60)}},
      {"points outside the hull", random(100, 40, 60), {random(100, 0, 100), random(30, -50, 150)}},
      // Every cell of a lattice is a cocircular face: the vertex-order rule must hold for the
      // cells the rounds fill in as well as for the ones built first.
      {"lattice filled in", lattice(10, 10, 0, 0, 2), {lattice(9, 9, 1, 1, 2), lattice(10, 9, 0, 1, 2)}},
      {"lattice rows added", lattice(12, 3, 0, 0, 1), {lattice(12, 3, 0, 3, 1), lattice(12, 4, 0, 6, 1)}},
      {"points on a circle", random(40, -30, 30), {circle(24, 20), circle(24, 10)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<int32_t> where;
    Pts pts = in_vertex_order(c.first, where);
    DelaunayMesh mesh;
    ASSERT_EQ(mesh.build(pts.data(), int32_t(pts.size())), DelaunayResult::Ok);
    for (const Pts& round : c.rounds) {
      size_t old = pts.size();
      Pts all = pts;
      all.insert(all.end(), round.begin(), round.end());
      pts = in_vertex_order(all, where);
      // where starts with the old vertices, because all lists them first, so it maps their old
      // numbers to the new ones. This has to come before insert, which is given the points by
      // their new numbers.
      mesh.renumber(where.data(), int32_t(pts.size()));
      std::vector<int32_t> added;
      for (size_t k = old; k < all.size(); ++k) added.push_back(where[k]);
      ASSERT_EQ(mesh.insert(pts.data(), added.data(), int32_t(added.size())), DelaunayResult::Ok);
    }
    int32_t n = int32_t(pts.size());
    const size_t nn = static_cast<size_t>(n);
    std::vector<int32_t> index(nn), neighbours(3 * nn), index2(nn), neighbours2(3 * nn);
    ASSERT_EQ(mesh.runs(n, index.data(), neighbours.data()), DelaunayResult::Ok);
    ASSERT_EQ(delaunay_runs(pts.data(), n, index2.data(), neighbours2.data()), DelaunayResult::Ok);
    EXPECT_EQ(index, index2);
    // The arrays have room for 3n entries; those past the last run end are not part of the result.
    neighbours.resize(size_t(index[size_t(n) - 1]));
    neighbours2.resize(size_t(index2[size_t(n) - 1]));
    EXPECT_EQ(neighbours, neighbours2);
  }
}

TEST_F(Triangulation, APointOnAVertexOfTheMeshIsReportedNotAdded) {
  Pts pts = {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {4, 4, 0}, {2, 1, 0}};
  std::vector<int32_t> where;
  Pts sorted = in_vertex_order(pts, where);
  DelaunayMesh mesh;
  ASSERT_EQ(mesh.build(sorted.data(), 5), DelaunayResult::Ok);
  // Two more points, the first on vertex (2, 1) and the second new.
  sorted.push_back({2, 1, 5});
  sorted.push_back({1, 3, 0});
  // In order the five points are (0,0), (4,0), (2,1), (0,4), (4,4), and they keep their numbers.
  // The list covers the existing vertices only, while 7 is the new number of points.
  std::vector<int32_t> keep(5);
  for (int i = 0; i < 5; ++i) keep[size_t(i)] = i;
  mesh.renumber(keep.data(), 7);
  std::vector<std::pair<int32_t, int32_t>> coincident;
  int32_t added[2] = {5, 6};
  ASSERT_EQ(mesh.insert(sorted.data(), added, 2, &coincident), DelaunayResult::Ok);
  ASSERT_EQ(coincident.size(), 1u);
  EXPECT_EQ(coincident[0].first, 5);
  EXPECT_EQ(sorted[size_t(coincident[0].second)].x, 2);
  EXPECT_EQ(sorted[size_t(coincident[0].second)].y, 1);
  // Five vertices and the one new point: number 5 was reported as lying on vertex 2 and not added.
  EXPECT_EQ(mesh.vertices(), 6);
  EXPECT_TRUE(mesh.has_edge(6, 2) || mesh.has_edge(6, 3));
}

TEST_F(Triangulation, NonFiniteCoordinatesGiveNoTin) {
  SurfaceRecord* s = triangulate({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {std::nan(""), 2, 0}});
  EXPECT_EQ(s->tin_index, nullptr);
}

TEST(RecordSort, StableMergeSortKeepsEqualRecordsInOrder) {
  struct Rec {
    double x, y;
    int tag;
  };
  std::vector<Rec> r;
  std::mt19937 rng(3);
  // 1000 records share 25 keys, and tag holds the input place, so rising tags within equal keys
  // prove stability.
  for (int i = 0; i < 1000; ++i) r.push_back({double(rng() % 5), double(rng() % 5), i});
  sort_records(r.data(), int32_t(r.size()), int32_t(sizeof(Rec)), cmp_point_yx);
  for (size_t i = 1; i < r.size(); ++i) {
    int c = cmp_point_yx(&r[i - 1], &r[i]);
    ASSERT_LE(c, 0);
    if (c == 0) { ASSERT_LT(r[i - 1].tag, r[i].tag); }
  }
  std::vector<Rec> two = {{1, 1, 0}, {0, 0, 1}};
  sort_records(two.data(), 2, int32_t(sizeof(Rec)), cmp_point_yx);
  EXPECT_EQ(two[0].tag, 1);
  sort_records(nullptr, 0, 24, cmp_point_yx);
  // a and b tie on y, so x decides; a and c differ in z alone, which the comparison ignores.
  RPOINT a{1, 2, 0}, b{0, 2, 0}, c{1, 2, 5};
  EXPECT_EQ(cmp_point_yx(&a, &b), 1);
  EXPECT_EQ(cmp_point_yx(&a, &c), 0);
  EXPECT_EQ(cmp_point_yx_desc(&a, &b), -1);
}

TEST(Predicates, ExactSignsWhereFloatingPointFails) {
  // Nearly collinear points far from the origin: the naive determinant is unreliable.
  double a[2] = {0.5, 0.5}, b[2] = {12, 12}, c[2] = {24, 24};
  EXPECT_EQ(orient2d(a, b, c), 0);
  // p lies one step of a double to the right of the line. 12 - p[0] rounds to 11.5, so a
  // determinant of rounded differences would give 0.
  double p[2] = {0.5 + 0x1p-53, 0.5};
  EXPECT_LT(orient2d(p, b, c), 0);
  double q0[2] = {0, 0}, q1[2] = {1, 0}, q2[2] = {1, 1}, q3[2] = {0, 1};
  EXPECT_EQ(incircle(q0, q1, q2, q3), 0);
  double q4[2] = {0, 1 - 0x1p-52};
  EXPECT_GT(incircle(q0, q1, q2, q4), 0);
  // These decimals are rounded, but the corners share the same two x and two y values, so they
  // form an exact rectangle and lie on one circle.
  double big0[2] = {500000.1, 4000000.3}, big1[2] = {500001.1, 4000000.3}, big2[2] = {500001.1, 4000001.3},
         big3[2] = {500000.1, 4000001.3};
  EXPECT_EQ(incircle_exact(big0, big1, big2, big3), 0);
  // Differences that round to whole numbers are not exact ones: a point 2^-60 inside the circle
  // through three lattice points (and beside the line through two) is still inside (beside).
  double r0[2] = {1, 0}, r1[2] = {2, 1}, r2[2] = {1, 2}, inside[2] = {0x1p-60, 1};
  // The circle has centre (1,1) and radius 1; 1 - 2^-60 rounds to 1, which would put the point on
  // it.
  EXPECT_GT(incircle(r0, r1, r2, inside), 0);
  double l0[2] = {1, 0}, l1[2] = {-1, 2}, beside[2] = {0x1p-60, 1};
  EXPECT_LT(orient2d(l0, l1, beside), 0);
  EXPECT_EQ(incircle(r0, r1, r2, std::array<double, 2>{0, 1}.data()), 0);
}

}  // namespace
