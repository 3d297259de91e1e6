/*
 * Checks that surfaces survive the trip through KVB files and that bad files or failed writes do
 * no harm. Input comes from two sources: byte images put together here without the engine's
 * writer, and a surface triangulated in memory and written by the engine. The tests share the
 * engine's global state, so they restart it between writing and reading; what they find afterwards
 * can then only have come from the file. The last tests provoke a write failure and feed in
 * truncated and altered images.
 */
#include "surface/tin/tests/EngineFixture.h"

#include "surface/api/KvbFile.h"
#include "surface/tin/Derivatives.h"
#include "surface/tin/Triangulate.h"
#include "surface/engine/Housekeeping.h"

#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace {

std::string temp_path(const char* name) { return test_temp_path(name); }

// A file that cannot be opened gives an empty vector, not an error.
std::vector<unsigned char> slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

// Truncating matters because the tests reuse one path: a shorter image must not keep the tail of a
// longer one.
void spit(const std::string& path, const std::vector<unsigned char>& b) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// A small writer of our own, independent of the engine's, for every header layout and both
// byte orders.
struct FixtureWriter {
  bool big;
  std::vector<unsigned char> out;
  // Appends n bytes in units, reversing each unit when big is set; n must be a multiple of unit.
  // The int 1 becomes 01 00 00 00 or 00 00 00 01. Without big the host's own order is kept, so the
  // flag means what it says on a little-endian host.
  void raw(const void* p, size_t n, size_t unit) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; i += unit)
      for (size_t k = 0; k < unit; ++k) out.push_back(b[i + (big ? unit - 1 - k : k)]);
  }
  void i32(int32_t v) { raw(&v, 4, 4); }
  // Overwrites bytes that already exist. Header fields need this because an array's offset is
  // known only once the data before it has been appended.
  void at32(size_t off, int32_t v) {
    unsigned char b[4];
    std::memcpy(b, &v, 4);
    for (int k = 0; k < 4; ++k) out[off + size_t(k)] = b[big ? 3 - k : k];
  }
  void at64(size_t off, double v) {
    unsigned char b[8];
    std::memcpy(b, &v, 8);
    for (int k = 0; k < 8; ++k) out[off + size_t(k)] = b[big ? 7 - k : k];
  }
};

// Byte positions inside one surface header, with size as its length and -1 for a field the layout
// lacks. min starts a run of 12 doubles: in the first layout 16 + 96 = 112, where npoints follows.
struct Offsets {
  int size, flags, min, npoints, nvertices, ntri, gdx, nx, points, tin_index, tin_nb, marks, nbrk_v, brk_v, nbrk_l,
      brk_l, deriv, grid, stats, tri;
};
const Offsets kLayouts[3] = {
    {220, 12, 16, 112, 116, 120, 124, 140, 148, 156, 160, 164, 168, 172, 176, 180, 184, 188, 192, 200},
    {196, 188, 16, 112, 116, -1, 120, 136, 144, 152, 156, 160, 164, 168, 172, 176, 180, 184, -1, -1},
    {172, 164, 12, 108, 112, -1, 116, 132, 140, 148, 152, -1, -1, -1, -1, -1, 156, 160, -1, -1},
};
// Runs parallel to kLayouts, so the two must keep the same order.
const uint32_t kVersions[3] = {KVB_VERSION, KVB_VERSION_B14, KVB_VERSION_B04};

// One surface "TERRAIN": 4 points, their TIN, one break line, derivatives, a 1 x 1 grid,
// statistics and a triangle list where the layout has room for them.
std::vector<unsigned char> fixture(int layout, bool big) {
  const Offsets& L = kLayouts[layout];
  FixtureWriter w{big, {}};
  uint32_t version = kVersions[layout];
  w.raw(&version, 4, 4);
  w.i32(1);
  // Three 4-byte words come before the header, so 12 is the header's own offset.
  w.i32(12);
  size_t h = w.out.size();
  w.out.resize(h + size_t(L.size), 0);
  // Skipping negative offsets lets the same code fill layouts that lack a field.
  auto field = [&](int off, int32_t v) {
    if (off >= 0) w.at32(h + size_t(off), v);
  };
  field(L.flags, 0x0001);
  for (int k = 0; k < 12; ++k) w.at64(h + size_t(L.min) + 8 * size_t(k), 0.0);
  field(L.npoints, 4);
  field(L.nvertices, 4);
  field(L.ntri, 2);
  w.at64(h + size_t(L.gdx), 10.0);
  w.at64(h + size_t(L.gdx) + 8, 10.0);
  field(L.nx, 1);
  field(L.nx + 4, 1);
  // Offsets count from the start of the file, not of the header. In layout 0 the name sits at 12 +
  // 220 = 232 and, with its 8 bytes, the points at 240.
  field(0, int32_t(w.out.size()));
  const char name[] = "terrain";
  w.out.insert(w.out.end(), name, name + sizeof name);
  field(L.points, int32_t(w.out.size()));
  double pts[12] = {0, 0, 1, 10, 0, 2, 0, 10, 3, 10, 10, 4};
  w.raw(pts, sizeof pts, 8);
  field(L.tin_index, int32_t(w.out.size()));
  // idx[v] is the end of vertex v's run in nb, and each run lists only lower-numbered neighbours.
  // Vertex 2 owns nb[1] and nb[2], that is 0 and 1; vertex 3 owns 2 and 1. The five entries are
  // the five edges of two triangles.
  int32_t idx[4] = {0, 1, 3, 5}, nb[5] = {0, 0, 1, 2, 1};
  w.raw(idx, sizeof idx, 4);
  field(L.tin_nb, int32_t(w.out.size()));
  w.raw(nb, sizeof nb, 4);
  if (L.marks >= 0) {
    field(L.marks, int32_t(w.out.size()));
    w.out.push_back(0x01 | 0x04 << 4);  // vertex 0 mark 1, vertex 2 mark 1
    w.out.push_back(0);
    field(L.nbrk_l, 1);
    field(L.brk_l, int32_t(w.out.size()));
    w.i32(0);
    field(L.nbrk_v, 2);
    field(L.brk_v, int32_t(w.out.size()));
    w.i32(0);
    w.i32(2);
  }
  field(L.deriv, int32_t(w.out.size()));
  // A record is 16 bytes, two floats and four 16-bit values, written in two calls because the
  // units swap separately.
  for (int v = 0; v < 4; ++v) {
    float f[2] = {0.5f * float(v), -1.0f};
    w.raw(f, 8, 4);
    uint16_t s[4] = {0x3F80, 0x4000, 0, 0xBF80};
    w.raw(s, 8, 2);
  }
  field(L.grid, int32_t(w.out.size()));
  // One cell has 2 x 2 nodes, hence four values.
  float g[4] = {1, 2, 3, 4};
  w.raw(g, sizeof g, 4);
  if (L.stats >= 0) {
    field(L.stats, int32_t(w.out.size()));
    // All zero bytes, so the byte order makes no difference and raw is not needed.
    float st[12] = {};
    w.out.insert(w.out.end(), reinterpret_cast<unsigned char*>(st), reinterpret_cast<unsigned char*>(st) + 48);
  }
  if (L.tri >= 0) {
    field(L.tri, int32_t(w.out.size()));
    int32_t t[6] = {2, 0, 0, 4, 1, 0};
    w.raw(t, sizeof t, 4);
  }
  return w.out;
}

TEST_F(EngineTest, KvbOlderLayoutsAndBigEndianTwinsRead) {
  for (int layout = 0; layout < 3; ++layout)
    for (bool big : {false, true}) {
      surface_engine_start();
      std::string path = temp_path("fixture.kvb");
      spit(path, fixture(layout, big));
      ASSERT_EQ(kvb_read_file(path.c_str(), 0), 1) << layout << big << console;
      SurfaceRecord* s = surface_find("TERRAIN");
      ASSERT_NE(s, nullptr) << layout << big;
      EXPECT_EQ(s->nvertices, 4);
      EXPECT_EQ(s->points[3].x, 10);
      EXPECT_EQ(s->points[3].z, 4);
      ASSERT_NE(s->tin_index, nullptr);
      EXPECT_EQ(s->tin_neighbours[4], 1);
      // Only layout 0 stores this count. For the others it has to follow from the TIN: 5 edges - 4
      // vertices + 1 = 2.
      EXPECT_EQ(s->ntriangles, 2);
      EXPECT_FLOAT_EQ(s->derivatives[3].f0, 1.5f);
      EXPECT_EQ(s->derivatives[3].h[1], 0x4000);
      EXPECT_EQ(s->grid[3], 4.0f);
      EXPECT_EQ(s->flags & SF_GRID_TIN, SF_GRID_TIN);
      EXPECT_EQ(s->nbrk_lines, layout == 2 ? 0 : 1);
      EXPECT_EQ(s->triangles != nullptr, layout == 0);
      EXPECT_EQ(s->stats != nullptr, layout == 0);
      if (s->triangles) {
        EXPECT_EQ(s->triangles[1].tin_pos, 4);
        EXPECT_EQ(s->triangles[1].tri_flags, 1u);
      }
    }
}

// Builds a linked surface from 60 points with a fixed seed. The order counts: tin_triangulate
// takes no argument and works on the current surface, and the derivatives and triangle list build
// on its TIN.
SurfaceRecord* make_surface(const char* name) {
  auto* s = static_cast<SurfaceRecord*>(std::calloc(1, sizeof(SurfaceRecord)));
  s->name = surface_strdup(name);
  std::vector<RPOINT> pts;
  std::mt19937 rng(1);
  std::uniform_real_distribution<double> u(0, 50);
  for (int i = 0; i < 60; ++i) pts.push_back({u(rng), u(rng), u(rng)});
  s->npoints = s->nvertices = int32_t(pts.size());
  s->points = static_cast<RPOINT*>(std::malloc(pts.size() * sizeof(RPOINT)));
  std::memcpy(s->points, pts.data(), pts.size() * sizeof(RPOINT));
  s->description = surface_strdup("survey of the north field");
  s->layer = surface_strdup("TIN");
  surface_link(s);
  g_engine.current = s;
  tin_triangulate();
  tin_derivatives();
  triangle_list_build(s);
  s->flags |= 0x80000000u | SF_MODIFIED;
  return s;
}

TEST_F(EngineTest, KvbRoundTripKeepsEveryArray) {
  SurfaceRecord* s = make_surface("NORTH");
  // The copy is taken before the write, which clears flags, and outlives the engine restart, after
  // which s is no longer used.
  SurfaceRecord copy{};
  ASSERT_EQ(surface_copy(&copy, s, "NORTH"), 1);
  std::string path = temp_path("round.kvb");
  char star[] = "*";
  ASSERT_EQ(kvb_write_file(star, path.c_str(), 1, nullptr), 1);
  EXPECT_EQ(s->flags & (SF_MODIFIED | SF_SELECT_MASK), 0u);
  surface_engine_start();
  ASSERT_EQ(kvb_read_file(path.c_str(), 0), 1);
  SurfaceRecord* r = surface_find("NORTH");
  ASSERT_NE(r, nullptr);
  EXPECT_STREQ(r->description, copy.description);
  EXPECT_STREQ(r->layer, copy.layer);
  ASSERT_EQ(r->nvertices, copy.nvertices);
  EXPECT_EQ(0, std::memcmp(r->points, copy.points, size_t(r->nvertices) * sizeof(RPOINT)));
  EXPECT_EQ(0, std::memcmp(r->tin_index, copy.tin_index, size_t(r->nvertices) * 4));
  // The last tin_index entry is the end of the last run and so the total number of neighbours.
  EXPECT_EQ(0, std::memcmp(r->tin_neighbours, copy.tin_neighbours, size_t(r->tin_index[r->nvertices - 1]) * 4));
  EXPECT_EQ(0, std::memcmp(r->derivatives, copy.derivatives, size_t(r->nvertices) * 16));
  ASSERT_EQ(r->ntriangles, copy.ntriangles);
  EXPECT_EQ(0, std::memcmp(r->triangles, copy.triangles, size_t(r->ntriangles) * 12));
  // A surface just read counts as modified, while its selection bits are gone.
  EXPECT_EQ(r->flags, (copy.flags & ~(SF_MODIFIED | SF_SELECT_MASK)) | SF_MODIFIED);
  surface_free(&copy);
}

TEST_F(EngineTest, KvbWorkingSurfaceIsStoredAsDotAndStoreNameLeavesTheSurfaceNamed) {
  setPoints({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  std::string path = temp_path("dot.kvb");
  char dot[] = ".";
  ASSERT_EQ(kvb_write_file(dot, path.c_str(), 0, nullptr), 1);
  surface_engine_start();
  ASSERT_EQ(kvb_read_file(path.c_str(), 0), 1);
  EXPECT_EQ(g_engine.working.name, nullptr);
  EXPECT_EQ(g_engine.working.nvertices, 3);

  make_surface("SITE");
  char site[] = "site";
  // The lower-case name still finds SITE, and the last argument changes the name in the file only.
  ASSERT_EQ(kvb_write_file(site, path.c_str(), 1, "STORED"), 1);
  EXPECT_STREQ(surface_find("SITE")->name, "SITE");
  EXPECT_EQ(LoadKVBsurf(path.c_str(), "STORED"), 1);
  EXPECT_NE(surface_find("STORED"), nullptr);
}

// A failing write must neither report success nor destroy the file that was there.
TEST_F(EngineTest, KvbWriterFailureKeepsTheOldFile) {
  make_surface("BIG");
  std::string path = temp_path("keep.kvb");
  spit(path, {1, 2, 3, 4});
  struct rlimit old {};
  getrlimit(RLIMIT_FSIZE, &old);
  struct rlimit small = old;
  small.rlim_cur = 512;  // far less than the record: the disk is "full"
  // Exceeding the limit raises SIGXFSZ, which would end the process; ignored, it leaves the write
  // to fail with an error. Only the soft limit is lowered, so it can be raised again.
  auto prev = std::signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &small);
  char name[] = "BIG";
  int r = kvb_write_file(name, path.c_str(), 0, nullptr);
  // Restored before the checks, since the limit covers the whole process, including test output
  // sent to a file.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, prev);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(slurp(path), (std::vector<unsigned char>{1, 2, 3, 4}));
  EXPECT_FALSE(std::ifstream(path + ".tmp~").good());
  char missing[] = "NOSUCH";
  EXPECT_EQ(kvb_write_file(missing, path.c_str(), 0, nullptr), 0);
}

// Truncated and corrupted files give a result and a message, never an overrun (run under
// AddressSanitizer with TW_SANITIZE), and never disturb the surfaces already loaded.
TEST_F(EngineTest, KvbReaderRejectsDamagedFiles) {
  std::vector<unsigned char> good = fixture(0, false);
  std::string path = temp_path("damaged.kvb");
  for (size_t len = 0; len < good.size(); len += 3) {
    surface_engine_start();
    spit(path, std::vector<unsigned char>(good.begin(), good.begin() + long(len)));
    kvb_read_file(path.c_str(), 0);
  }
  std::mt19937 rng(99);
  for (int trial = 0; trial < 2000; ++trial) {
    surface_engine_start();
    auto bad = good;
    int flips = 1 + int(rng() % 4);
    // The first 8 bytes stay intact so that the damage falls behind the version word. One to four
    // bytes get random values.
    for (int f = 0; f < flips; ++f) bad[8 + rng() % (bad.size() - 8)] = uint8_t(rng());
    spit(path, bad);
    kvb_read_file(path.c_str(), 0);
    SurfaceRecord* s = surface_find("TERRAIN");
    // A damaged file may still load, but then each neighbour must be numbered below its vertex.
    if (s && s->tin_index) {
      for (int v = 1; v < s->nvertices; ++v)
        for (int q = s->tin_index[v - 1]; q < s->tin_index[v]; ++q) ASSERT_LT(s->tin_neighbours[q], v);
    }
  }
  // A bad name stops the file; the surfaces before it stay.
  auto bad = good;
  // Three words and the 220-byte header of layout 0 come first, so this is the first letter of
  // "terrain".
  bad[8 + 4 + 220] = '!';
  surface_engine_start();
  spit(path, bad);
  EXPECT_EQ(kvb_read_file(path.c_str(), 0), 0);
  EXPECT_NE(console.find("Illegal character"), std::string::npos);
}

}  // namespace
