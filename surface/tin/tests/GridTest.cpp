// Rectangular and triangulated grids, kriging, number scanning and the build commands.
#include "EngineFixture.h"

#include "surface/engine/Housekeeping.h"
#include "surface/tin/BuildCommands.h"
#include "surface/tin/Grid.h"
#include "surface/tin/Krige.h"
#include "surface/tin/NumberScan.h"
#include "surface/tin/TriGrid.h"
#include "surface/tin/Triangulate.h"
#include "testing/Require.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

namespace {

using Pts = std::vector<RPOINT>;

// Draws n points over w by h and takes each elevation from f. Because f is a plain function
// pointer, callers can pass only lambdas without captures. The seed fixes the points, so a failure
// can be repeated.
Pts random_points(int n, double w, double h, unsigned seed, double (*f)(double, double)) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> ux(0, w), uy(0, h);
  Pts pts;
  for (int i = 0; i < n; ++i) {
    double x = ux(rng), y = uy(rng);
    pts.push_back({x, y, f(x, y)});
  }
  return pts;
}

// Points whose extents are exactly w by h.
Pts framed_points(int n, double w, double h) {
  // Four of the n places are kept for the corners added below, so n must be at least 4. The
  // corners fix the extents, which random draws would only approach, and lie on the same plane as
  // the rest.
  Pts pts = random_points(n - 4, w, h, 7, [](double x, double y) { return 0.1 * x + 0.2 * y; });
  for (RPOINT c : {RPOINT{0, 0, 0}, RPOINT{w, 0, 0.1 * w}, RPOINT{0, h, 0.2 * h}, RPOINT{w, h, 0.1 * w + 0.2 * h}})
    pts.push_back(c);
  return pts;
}

std::string temp_path(const std::string& name) { return test_temp_path(name); }

// The expected end is the number of characters taken. An exponent letter with nothing after it is
// left out, so "3E" ends at 1, but in "1.5E.5" the E is taken and the scan stops at 4, before the
// second point. A lone sign counts as one character.
TEST(NumberScan, FindsTheEndOfNumbers) {
  struct Case {
    const char* text;
    size_t end;
  } cases[] = {
      {"12.5", 4}, {"-3e+4", 5}, {"7", 1}, {"+.25", 4}, {"12abc", 2}, {"3E", 1}, {"1.5E.5", 4}, {"-", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(size_t(skip_number(c.text) - c.text), c.end) << c.text;
  // Whole means that the scan reaches the end of the text, not that the value is an integer:
  // "-3e+4" passes, while "1.5E.5" stops at 4 of its 6 characters.
  EXPECT_TRUE(is_whole_number("-3e+4"));
  EXPECT_FALSE(is_whole_number("1.5E.5"));
  EXPECT_FALSE(is_whole_number("GROUND"));
  EXPECT_EQ(size_t(skip_digits("+12x") - "+12x"), 3u);
}

TEST_F(EngineTest, BuildCommandsOnlyReportAndChangeNothing) {
  EXPECT_EQ(drawing_scale(), 1.0);
  // Three points are loaded so that a command which did touch the surface would show up in the
  // vertex count checked at the end.
  setPoints({{0, 0, 1}, {1, 0, 2}, {0, 1, 3}});
  u_build();
  EXPECT_NE(console.find("Error GHJBNSLPR"), std::string::npos);
  console.clear();
  a_build();
  // No argument list ever arrives, so the command stops at the missing number.
  EXPECT_NE(console.find("No number given"), std::string::npos);
  EXPECT_EQ(console.find("25956P99"), std::string::npos);
  EXPECT_EQ(g_engine.working.nvertices, 3);
}

// With spacing 0 the cells divide the extents exactly: 200 / 32 = 6.25. A given spacing is kept
// and the grid centred instead: 10 cells of 1 in a width of 10.5 leave 0.5, half of it on each
// side. At least 2 cells are made per axis, so spacing 2 on a width of 1 spans 4 and starts at (1
// - 4) / 2 = -1.5.
TEST_F(EngineTest, GridLayoutFollowsTheSpacingOrTheVertexCount) {
  struct Case {
    int n;
    double w, h, spacing;
    int nx, ny;
    double dx, dy, inset_x;
  } cases[] = {
      {100, 200, 100, 0, 32, 16, 6.25, 6.25, 0}, {5000, 100, 100, 0, 100, 100, 1, 1, 0},
      {1000, 4000, 1, 0, 2000, 2, 2, 0.5, 0},    {100, 10.5, 10.5, 1, 10, 10, 1, 1, 0.25},
      {100, 1, 1, 2, 2, 2, 2, 2, -1.5},
  };
  for (const Case& c : cases) {
    SurfaceRecord* s = setPoints(framed_points(c.n, c.w, c.h));
    g_engine.grid_size_x = g_engine.grid_size_y = c.spacing;
    ASSERT_NE(grid_setup(), nullptr);
    EXPECT_EQ(s->nx, c.nx) << c.n << " " << c.w;
    EXPECT_EQ(s->ny, c.ny) << c.n << " " << c.w;
    EXPECT_DOUBLE_EQ(s->grid_dx, c.dx);
    EXPECT_DOUBLE_EQ(s->grid_dy, c.dy);
    // The framed points start at x = 0, so the grid's minimum x is the inset itself.
    EXPECT_DOUBLE_EQ(s->grid_min.x, c.inset_x);
    // Columns count nodes, one more than the cells.
    EXPECT_EQ(g_engine.grid_ncols, c.nx + 1);
  }
}

// A spacing far below the extents would need more nodes than memory can address: refused.
TEST_F(EngineTest, GridWithAHopelessSpacingIsRefused) {
  setPoints(framed_points(50, 1e6, 1e6));
  // 1e6 / 1e-6 is 1e12 cells per axis, or about 1e24 nodes, more than a 64-bit count can hold. The
  // refusal must come back as a null pointer with a console message.
  g_engine.grid_size_x = g_engine.grid_size_y = 1e-6;
  EXPECT_EQ(grid_setup(), nullptr);
  EXPECT_NE(console.find("Insufficient memory for"), std::string::npos);
}

TEST_F(EngineTest, GridNodeTablesAreReusedWhileTheLayoutStays) {
  setPoints(framed_points(200, 100, 50));
  grid_build();
  const double* first = g_engine.grid_node_x;
  ASSERT_NE(first, nullptr);
  grid_build();
  // An unchanged address shows that the second build kept the table.
  EXPECT_EQ(g_engine.grid_node_x, first);
  g_engine.grid_size_x = g_engine.grid_size_y = 3;
  grid_build();
  // After a change of spacing the node distance is checked, not the address, since an allocator
  // may hand the same block out again.
  EXPECT_DOUBLE_EQ(g_engine.grid_node_x[1] - g_engine.grid_node_x[0], 3);
  EXPECT_DOUBLE_EQ(g_engine.grid_node_y[1] - g_engine.grid_node_y[0], 3);
}

TEST_F(EngineTest, GridOfAPlaneIsThePlaneAndNodesOutsideTheTinHaveNoData) {
  // A triangle: the upper-left half of the extents lies outside the TIN.
  setPoints({{0, 0, 1}, {100, 0, 11}, {100, 100, 31}, {60, 20, 1 + 6 + 4}});
  // The points all lie on z = 1 + 0.1x + 0.2y, so inside the TIN the right value is known at each
  // node. Spacing 10 gives 11 x 11 = 121 nodes: 55 above the diagonal, 55 below and 11 on it.
  g_engine.grid_size_x = g_engine.grid_size_y = 10;
  grid_build();
  SurfaceRecord* s = g_engine.current;
  ASSERT_NE(s->grid, nullptr);
  EXPECT_TRUE(s->flags & SF_GRID_TIN);
  int inside = 0, outside = 0;
  for (int j = 0; j <= s->ny; ++j)
    for (int i = 0; i <= s->nx; ++i) {
      const double x = s->grid_min.x + i * s->grid_dx, y = s->grid_min.y + j * s->grid_dy;
      const float z = s->grid[j * (s->nx + 1) + i];
      // Nodes on the diagonal y = x lie on the hull edge, where rounding decides whether they
      // count as inside. The 1e-9 margins leave them out of both checks.
      if (y > x + 1e-9) {
        EXPECT_TRUE(grid_is_no_data(z)) << i << "," << j;
        ++outside;
      } else if (y < x - 1e-9) {
        EXPECT_NEAR(z, 1 + 0.1 * x + 0.2 * y, 1e-4);
        ++inside;
      }
    }
  // The counts make sure that both branches really ran; without them a grid with no nodes would
  // pass.
  EXPECT_GT(inside, 30);
  EXPECT_GT(outside, 30);
  EXPECT_NE(console.find("10 x 10 grid built"), std::string::npos);
}

TEST_F(EngineTest, TrendGridOfAPolynomialReproducesIt) {
  // The surface has terms up to x², xy and y³. A trend that includes these terms can reproduce it,
  // so what remains is only numerical error, for which 1e-2 is allowed.
  auto f = [](double x, double y) { return 5 + 0.01 * x * x - 0.02 * x * y + 0.003 * y * y * y / 100; };
  setPoints(random_points(400, 100, 100, 3, f));
  g_engine.gridding_method = 3;
  grid_build();
  SurfaceRecord* s = g_engine.current;
  ASSERT_NE(s->grid, nullptr);
  EXPECT_TRUE(s->flags & SF_GRID_TREND);
  for (int j = 0; j <= s->ny; j += 5)
    for (int i = 0; i <= s->nx; i += 5)
      EXPECT_NEAR(s->grid[j * (s->nx + 1) + i], f(s->grid_min.x + i * s->grid_dx, s->grid_min.y + j * s->grid_dy),
                  1e-2);
  // With the points gone, grid_trend is called directly and must report the empty surface.
  setPoints({});
  grid_trend();
  EXPECT_NE(console.find("No points in current surface"), std::string::npos);
}

// Our nodes against GDAL's linear interpolation over its own Delaunay triangulation of the same
// points. GDAL's cells are centred on its pixels: a raster whose pixel centres are our nodes.
TEST_F(EngineTest, GridAtNodesMatchesGdalLinearInterpolation) {
  TW_REQUIRE_TOOL("gdal_grid", "gdal-bin");
  TW_REQUIRE_TOOL("gdal_translate", "gdal-bin");
  // Four points on one circle would let two correct Delaunay triangulations choose different
  // diagonals. Random points practically avoid that, so both sides should interpolate over the
  // same triangles. Elevations stay between 92 and 123, far from the -9999 used for no data.
  Pts pts = random_points(300, 500, 300, 11, [](double x, double y) { return 100 + std::sin(x / 40) * 8 + y * 0.05; });
  SurfaceRecord* s = setPoints(pts);
  g_engine.derivative_order = 0;  // planar inside each triangle, as GDAL's linear method
  g_engine.grid_size_x = g_engine.grid_size_y = 10;
  grid_build();
  ASSERT_NE(s->grid, nullptr);
  const std::string csv = temp_path("gridpeer.csv"), vrt = temp_path("gridpeer.vrt");
  const std::string tif = temp_path("gridpeer.tif"), xyz = temp_path("gridpeer.xyz");
  {
    std::ofstream f(csv);
    // Seventeen significant digits carry a double through text unchanged, so GDAL triangulates the
    // same coordinates.
    f.precision(17);
    f << "x,y,z\n";
    for (const RPOINT& p : pts) f << p.x << "," << p.y << "," << p.z << "\n";
    std::ofstream v(vrt);
    // The VRT file tells GDAL which columns of the CSV file are the coordinates and the elevation.
    v << "<OGRVRTDataSource><OGRVRTLayer name=\"gridpeer\"><SrcDataSource>" << csv
      << "</SrcDataSource><GeometryType>wkbPoint</GeometryType><GeometryField encoding=\"PointFromColumns\" "
         "x=\"x\" y=\"y\" z=\"z\"/></OGRVRTLayer></OGRVRTDataSource>\n";
  }
  char cmd[1024];
  // The raster's edges are moved out by half a cell: at spacing 10 the first pixel runs from 5
  // before the first node to 5 after it, which puts its centre on the node. That takes nx + 1 by
  // ny + 1 pixels. A radius of 0 keeps GDAL from falling back to the nearest point outside the
  // hull.
  std::snprintf(cmd, sizeof cmd,
                "gdal_grid -q -a linear:radius=0:nodata=-9999 -ot Float64 -txe %.17g %.17g -tye %.17g %.17g "
                "-outsize %d %d -l gridpeer %s %s && gdal_translate -q -of XYZ %s %s",
                s->grid_min.x - s->grid_dx / 2, s->grid_max.x + s->grid_dx / 2, s->grid_min.y - s->grid_dy / 2,
                s->grid_max.y + s->grid_dy / 2, s->nx + 1, s->ny + 1, vrt.c_str(), tif.c_str(), tif.c_str(),
                xyz.c_str());
  ASSERT_EQ(std::system(cmd), 0) << cmd;
  std::ifstream in(xyz);
  double x, y, z;
  int compared = 0, both_empty = 0;
  while (in >> x >> y >> z) {
    // The node is found from the coordinates, so the order in which GDAL writes its rows does not
    // matter. Rounding to the nearest index absorbs the digits lost in the text.
    const int i = int(std::lround((x - s->grid_min.x) / s->grid_dx));
    const int j = int(std::lround((y - s->grid_min.y) / s->grid_dy));
    ASSERT_TRUE(i >= 0 && i <= s->nx && j >= 0 && j <= s->ny);
    const float ours = s->grid[j * (s->nx + 1) + i];
    if (z == -9999) {
      // On the hull itself the two may disagree by rounding; strictly outside both are empty.
      if (grid_is_no_data(ours)) ++both_empty;
      continue;
    }
    // GDAL has a value here and our grid has none, the same disagreement on the hull seen from the
    // other side.
    if (grid_is_no_data(ours)) continue;
    EXPECT_NEAR(ours, z, 1e-3) << x << " " << y;
    ++compared;
  }
  // These floors keep the test from passing when the output is empty or hardly any node could be
  // compared.
  EXPECT_GT(compared, 1000);
  EXPECT_GT(both_empty, 10);
}

TEST_F(EngineTest, TriangulatedGridLayoutAndPointsFollowTheLattice) {
  SurfaceRecord* s = setPoints(framed_points(100, 200, 100));
  tgrid_make_part();
  ASSERT_NE(s->part1, nullptr);
  EXPECT_TRUE(s->flags & SF_TGRID);
  EXPECT_EQ(s->part1->nx, 32);
  EXPECT_EQ(s->part1->ny, 16);
  EXPECT_EQ(s->part1->vertex_marks, nullptr);
  EXPECT_EQ(s->part1->tin_index, nullptr);
  // The part is built from the surface but must not stay the current one, and its working tables
  // are gone by now.
  EXPECT_EQ(g_engine.current, s);
  // 33 x 17 nodes inside the rectangle's TIN plus the outline vertices not on a node.
  EXPECT_GE(s->part1->nvertices, 33 * 17);
  EXPECT_LE(s->part1->nvertices, 33 * 17 + s->nvertices);
  EXPECT_EQ(s->part1->npoints, s->part1->nvertices);
  for (int i = 0; i < s->part1->nvertices; ++i) {
    const RPOINT& p = s->part1->points[i];
    // Part points hold their z as doubles, so the plane is met to 1e-6, where grid floats are
    // allowed 1e-4.
    EXPECT_NEAR(p.z, 0.1 * p.x + 0.2 * p.y, 1e-6);
  }
  EXPECT_NE(prompts.find("Creating grid points"), std::string::npos);
}

TEST_F(EngineTest, TriangulatedGridWithASpacingIsCentred) {
  SurfaceRecord* s = setPoints(framed_points(60, 95, 42));
  g_engine.grid_size_x = g_engine.grid_size_y = 10;
  tgrid_make_part();
  ASSERT_NE(s->part1, nullptr);
  // A width of 95 holds 9 cells of 10 and leaves 5, so the lattice starts at 2.5. A height of 42
  // holds 4 cells and leaves 2, so it starts at 1.
  EXPECT_EQ(s->part1->nx, 9);
  EXPECT_EQ(s->part1->ny, 4);
  EXPECT_DOUBLE_EQ(s->part1->grid_min.x, 2.5);
  EXPECT_DOUBLE_EQ(s->part1->grid_min.y, 1);
}

TEST_F(EngineTest, TriangulatedGridOfTwoPointsIsRefused) {
  // Two points span no triangle, so neither the part nor its flag may be set.
  SurfaceRecord* s = setPoints({{0, 0, 0}, {1, 1, 1}});
  tgrid_make_part();
  EXPECT_EQ(s->part1, nullptr);
  EXPECT_FALSE(s->flags & SF_TGRID);
  EXPECT_NE(console.find("Not enough points to define a surface"), std::string::npos);
}

TEST_F(EngineTest, TriangulatedGridOfOneTriangleAddsEachCornerOnce) {
  // Each corner ends two outline edges, and the first is also the lower left of the extents, so a
  // corner could enter more than once. Exact comparison works because a corner has to arrive with
  // its coordinates unchanged.
  SurfaceRecord* s = setPoints({{0.3, 0.1, 0}, {100.7, 0.2, 0}, {50.1, 80.9, 0}});
  tgrid_make_part();
  ASSERT_NE(s->part1, nullptr);
  for (const RPOINT& c : {s->points[0], s->points[1], s->points[2]}) {
    int found = 0;
    for (int i = 0; i < s->part1->nvertices; ++i)
      if (s->part1->points[i].x == c.x && s->part1->points[i].y == c.y) ++found;
    EXPECT_EQ(found, 1);
  }
}

// Kriged nodes against an independent solve of the same ordinary kriging systems (numpy).
TEST_F(EngineTest, KrigedNodesMatchAnIndependentSolve) {
  TW_REQUIRE_PYTHON("numpy", "python3-numpy");
  Pts pts =
      random_points(60, 100, 80, 21, [](double x, double y) { return 50 + 3 * std::sin(x / 15) + std::cos(y / 10); });
  SurfaceRecord* s = setPoints(pts);
  g_engine.grid_size_x = g_engine.grid_size_y = 7;
  krige();
  ASSERT_NE(s->grid, nullptr);
  const std::string data = temp_path("krige.txt"), script = temp_path("krige.py"), out = temp_path("krige.out");
  {
    std::ofstream f(data);
    f.precision(17);
    f << s->nvertices << "\n";
    for (int v = 0; v < s->nvertices; ++v)
      f << s->points[v].x << " " << s->points[v].y << " " << s->points[v].z << "\n";
    // The triangle count must stand before the triangles in the file but is known only after
    // walking the runs, so the lines are gathered in a string first.
    int ntri = 0;
    std::ostringstream tris;
    tris.precision(17);
    for (int v = 1; v < s->nvertices; ++v)
      for (int p = run_begin(s, v) + 1; p < run_end(s, v); ++p, ++ntri)
        tris << v << " " << s->tin_neighbours[p - 1] << " " << s->tin_neighbours[p] << "\n";
    f << ntri << "\n" << tris.str();
    f << s->nx << " " << s->ny << " " << s->grid_min.x << " " << s->grid_min.y << " " << s->grid_dx << " " << s->grid_dy
      << " " << s->min.x << " " << s->min.y << " " << s->max.x << " " << s->max.y << "\n";
    std::ofstream py(script);
    // For each node the script takes the first triangle that contains it, adds three rings of
    // neighbours and solves the ordinary kriging system. Covariance is C0 minus distance, with C0
    // the diagonal of the extents, and the added row of ones makes the weights sum to 1. The three
    // rings must match the krige_rings in force, which this test leaves at its starting value.
    py << R"(import sys, numpy as np
t = open(sys.argv[1]).read().split()
k = 0
def nxt():
    global k; k += 1; return t[k - 1]
n = int(nxt()); P = np.array([[float(nxt()) for _ in range(3)] for _ in range(n)])
m = int(nxt()); T = [tuple(int(nxt()) for _ in range(3)) for _ in range(m)]
nx, ny = int(nxt()), int(nxt()); gx, gy, dx, dy, x0, y0, x1, y1 = [float(nxt()) for _ in range(8)]
adj = [set() for _ in range(n)]
for a, b, c in T:
    for u, v in ((a, b), (b, c), (c, a)): adj[u].add(v); adj[v].add(u)
C0 = np.hypot(x1 - x0, y1 - y0)
out = open(sys.argv[2], 'w')
done = set()
for a, b, c in T:
    A, B, C = P[a], P[b], P[c]
    xs, ys = (A[0], B[0], C[0]), (A[1], B[1], C[1])
    for j in range(max(0, int((min(ys) - gy) / dy - 0.0625)), min(ny, int((max(ys) - gy) / dy + 0.0625)) + 1):
        for i in range(max(0, int((min(xs) - gx) / dx - 0.0625)), min(nx, int((max(xs) - gx) / dx + 0.0625)) + 1):
            if (i, j) in done: continue
            x, y = gx + i * dx, gy + j * dy
            cr = lambda p, q: (p[0] - x) * (q[1] - y) - (q[0] - x) * (p[1] - y)
            if cr(A, B) < 0 or cr(B, C) < 0 or cr(C, A) < 0: continue
            done.add((i, j))
            S = {a, b, c}; front = {a, b, c}
            for _ in range(3):
                front = set().union(*(adj[u] for u in front)) - S; S |= front
            S = sorted(S); q = len(S)
            M = np.zeros((q + 1, q + 1)); r = np.zeros(q + 1)
            for u in range(q):
                for v in range(q): M[u, v] = C0 - np.hypot(*(P[S[u]][:2] - P[S[v]][:2]))
                M[u, q] = M[q, u] = 1.0
                r[u] = C0 - np.hypot(P[S[u]][0] - x, P[S[u]][1] - y)
            r[q] = 1.0
            w = np.linalg.solve(M, r)
            out.write("%d %d %.10f\n" % (i, j, np.dot(w[:q], P[S, 2])))
)";
  }
  const std::string cmd = "/usr/bin/python3 " + script + " " + data + " " + out;
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream in(out);
  int i, j, compared = 0;
  double z;
  while (in >> i >> j >> z) {
    // The tolerance grows with the elevation: around 50 it is 0.05.
    EXPECT_NEAR(s->grid[j * (s->nx + 1) + i], z, 1e-3 * std::max(1.0, std::fabs(z))) << i << "," << j;
    ++compared;
  }
  // Guards against a script that wrote few nodes or none, which the loop alone would accept.
  EXPECT_GT(compared, 50);
}

TEST_F(EngineTest, KrigingReproducesVerticesAndConstantSurfaces) {
  // A node on a vertex takes the vertex's elevation; a level surface stays level.
  Pts pts = {{0, 0, 10},   {30, 0, 12}, {60, 0, 9},   {0, 30, 11}, {31, 29, 15},
             {60, 30, 10}, {0, 60, 8},  {30, 60, 13}, {60, 60, 12}};
  SurfaceRecord* s = setPoints(pts);
  // Extents of 60 by 60 at spacing 30 give 3 x 3 nodes, so entries 0, 2 and 8 are the nodes at
  // (0,0), (60,0) and (60,60). The middle vertex at (31,29) is off its node, so that entry is not
  // compared.
  g_engine.grid_size_x = g_engine.grid_size_y = 30;
  g_engine.krige_rings = 0;  // counts as 1
  krige();
  ASSERT_NE(s->grid, nullptr);
  EXPECT_NEAR(s->grid[0], 10, 1e-4);
  EXPECT_NEAR(s->grid[2], 9, 1e-4);
  EXPECT_NEAR(s->grid[8], 12, 1e-4);
  // Kriging weights sum to 1, so equal elevations must come back unchanged whatever the weights
  // are. 7.25 is exact in a float.
  for (RPOINT& p : pts) p.z = 7.25;
  s = setPoints(pts);
  g_engine.krige_rings = 4;
  krige();
  ASSERT_NE(s->grid, nullptr);
  for (int k = 0; k < (s->nx + 1) * (s->ny + 1); ++k)
    if (!grid_is_no_data(s->grid[k])) { EXPECT_NEAR(s->grid[k], 7.25, 1e-4); }
}

TEST(PackedInverse, InvertsTheKrigingShapeAndRefusesSingularMatrices) {
  // Lower triangle of [[4,1,1],[1,3,1],[1,1,0]] (a zero diagonal as in the kriging system).
  double M[6] = {4, 1, 3, 1, 1, 0};
  // The inverse replaces M, which is why the full matrix is written out again below for the check.
  // The determinant is 4 * (0 - 1) - 1 * (0 - 1) + 1 * (1 - 3) = -5.
  const double det = packed_sym_invert(M, 3);
  EXPECT_NEAR(det, -5, 1e-12);
  const double full[3][3] = {{4, 1, 1}, {1, 3, 1}, {1, 1, 0}};
  // Only the lower triangle is stored, row by row, so entry (2, 1) is at 2 * 3 / 2 + 1 = 4.
  // Entries above the diagonal are read from their mirror image.
  auto inv = [&](int i, int j) { return i >= j ? M[i * (i + 1) / 2 + j] : M[j * (j + 1) / 2 + i]; };
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double sum = 0;
      for (int k = 0; k < 3; ++k) sum += full[i][k] * inv(k, j);
      EXPECT_NEAR(sum, i == j ? 1 : 0, 1e-12);
    }
  double S[3] = {1, 1, 1};  // [[1,1],[1,1]]
  // The determinant is 1 * 1 - 1 * 1 = 0, and that return value is how a caller learns that there
  // is no inverse.
  EXPECT_EQ(packed_sym_invert(S, 2), 0.0);
}

TEST_F(EngineTest, VariogramModelsFollowTheirFormulas) {
  g_engine.variogram_nugget = 1;
  g_engine.variogram_sill = 5;
  g_engine.variogram_range = 10;
  struct Case {
    int model;
    double h, expected;
  } cases[] = {
      {0, 3, 3},
      {1, 5, 1 + 4 * 0.5},
      {1, 11, 5},
      {2, 10, 1 + 4 * (1 - std::exp(-3.0))},
      {3, 10, 1 + 4 * (1 - std::exp(-3.0))},
      {4, 5, 1 + 4 * (0.75 - 0.0625)},
      {4, 20, 5},
      {7, 0, 1},
  };
  for (const Case& c : cases) {
    g_engine.variogram_model = int16_t(c.model);
    EXPECT_NEAR(variogram(c.h), c.expected, 1e-12) << c.model << " " << c.h;
  }
}

}  // namespace
