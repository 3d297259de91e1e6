#include "surface/api/KvbFile.h"

#include "surface/contour/FileName.h"
#include "surface/engine/SurfaceEngine.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

void swap16(void* p) {
  auto* b = static_cast<unsigned char*>(p);
  std::swap(b[0], b[1]);
}
void swap32(void* p) {
  auto* b = static_cast<unsigned char*>(p);
  std::swap(b[0], b[3]);
  std::swap(b[1], b[2]);
}
void swap64(void* p) {
  auto* b = static_cast<unsigned char*>(p);
  for (int i = 0; i < 4; ++i) std::swap(b[i], b[7 - i]);
}

// ---------------------------------------------------------------------------------------------
// Header layouts: byte offsets of each field, -1 where a layout lacks it.

namespace {

struct Layout {
  int size;
  int flags, min, max, gmin, gmax, npoints, nvertices, ntriangles, gdx, gdy, nx, ny;
  int points, tags, tin_index, tin_nb, marks, nbrk_v, brk_v, nbrk_l, brk_l, deriv, grid, stats, option, tri, owner,
      part1, part2;
};

constexpr Layout kB05{220, 12,  16,  40,  64,  88,  112, 116, 120, 124, 132, 140, 144, 148, 152,
                      156, 160, 164, 168, 172, 176, 180, 184, 188, 192, 196, 200, 204, 208, 212};
constexpr Layout kB14{196, 188, 16,  40,  64,  88,  112, 116, -1,  120, 128, 136, 140, 144, 148,
                      152, 156, 160, 164, 168, 172, 176, 180, 184, -1,  -1,  -1,  -1,  -1,  -1};
constexpr Layout kB04{172, 164, 12, 36, 60, 84, 108, 112, -1,  116, 124, 132, 136, 140, 144,
                      148, 152, -1, -1, -1, -1, -1,  156, 160, -1,  -1,  -1,  -1,  -1,  -1};

constexpr int kMaxPartDepth = 4;

struct Header {
  unsigned char b[220];
  bool swapped;
  int32_t i32(int off) const {
    if (off < 0) return 0;
    int32_t v;
    std::memcpy(&v, b + off, 4);
    if (swapped) swap32(&v);
    return v;
  }
  double f64(int off) const {
    if (off < 0) return 0;
    double v;
    std::memcpy(&v, b + off, 8);
    if (swapped) swap64(&v);
    return v;
  }
  RPOINT pt(int off) const { return {f64(off), f64(off + 8), f64(off + 16)}; }
};

// ---- writing ----

struct Writer {
  FILE* f;
  bool ok = true;
  void put(const void* p, size_t n) {
    if (ok && n && std::fwrite(p, 1, n, f) != n) ok = false;
  }
  int32_t tell() {
    long p = std::ftell(f);
    if (p < 0 || p > INT32_MAX) ok = false;
    return int32_t(p);
  }
  void seek(long pos) {
    if (ok && std::fseek(f, pos, SEEK_SET) != 0) ok = false;
  }
};

void put32(unsigned char* h, int off, int32_t v) { std::memcpy(h + off, &v, 4); }
void put64(unsigned char* h, int off, double v) { std::memcpy(h + off, &v, 8); }
void putpt(unsigned char* h, int off, const RPOINT& p) {
  put64(h, off, p.x);
  put64(h, off + 8, p.y);
  put64(h, off + 16, p.z);
}

bool write_record(Writer& w, SurfaceRecord* s, int32_t* out_start, const char* store_name) {
  surface_extents(s);
  s->flags &= ~(SF_MODIFIED | SF_SELECT_MASK);
  const char* name = store_name ? store_name : s->name;
  int32_t start = w.tell();
  *out_start = start;
  unsigned char h[220] = {};
  const Layout& L = kB05;
  put32(h, L.flags, int32_t(s->flags));
  putpt(h, L.min, s->min);
  putpt(h, L.max, s->max);
  putpt(h, L.gmin, s->grid_min);
  putpt(h, L.gmax, s->grid_max);
  put32(h, L.npoints, s->npoints);
  put32(h, L.nvertices, s->nvertices);
  put32(h, L.ntriangles, s->triangles ? s->ntriangles : 0);
  put64(h, L.gdx, s->grid_dx);
  put64(h, L.gdy, s->grid_dy);
  put32(h, L.nx, s->grid ? s->nx : 0);
  put32(h, L.ny, s->grid ? s->ny : 0);
  put32(h, L.nbrk_v, s->brk_vertices ? s->nbrk_vertices : 0);
  put32(h, L.nbrk_l, s->brk_lines ? s->nbrk_lines : 0);
  w.put(h, 220);
  auto text = [&](int off, const char* t) {
    if (!t) return;
    put32(h, off, w.tell());
    w.put(t, std::strlen(t) + 1);
  };
  text(0, name ? name : ".");
  text(4, s->description);
  text(8, s->layer);
  auto block = [&](int off, const void* p, size_t n) {
    if (!p) return;
    put32(h, off, w.tell());
    w.put(p, n);
  };
  size_t np = size_t(std::max(s->npoints, 0)), nv = size_t(std::max(s->nvertices, 0));
  block(L.points, s->points, np * sizeof(RPOINT));
  block(L.tags, s->point_tags, np * 4);
  if (s->tin_index && nv > 0) {
    block(L.tin_index, s->tin_index, nv * 4);
    if (s->tin_neighbours) block(L.tin_nb, s->tin_neighbours, size_t(s->tin_index[nv - 1]) * 4);
  }
  block(L.marks, s->vertex_marks, size_t(vertex_marks_size(int(nv))));
  if (s->brk_lines && s->brk_vertices) {
    block(L.brk_l, s->brk_lines, size_t(s->nbrk_lines) * 4);
    block(L.brk_v, s->brk_vertices, size_t(s->nbrk_vertices) * 4);
  }
  block(L.deriv, s->derivatives, nv * 16);
  if (s->grid) block(L.grid, s->grid, size_t(s->nx + 1) * size_t(s->ny + 1) * 4);
  block(L.stats, s->stats, 48);
  if (s->triangles) block(L.tri, s->triangles, size_t(s->ntriangles) * sizeof(TriangleEntry));
  for (int k = 0; k < 2; ++k) {
    SurfaceRecord* part = k == 0 ? s->part1 : s->part2;
    if (!part) continue;
    int32_t ps = 0;
    if (!write_record(w, part, &ps, nullptr)) return false;
    put32(h, k == 0 ? L.part1 : L.part2, ps);
  }
  int32_t end = w.tell();
  w.seek(start);
  w.put(h, 220);
  w.seek(end);
  return w.ok;
}

}  // namespace

int kvb_write_record(FILE* f, SurfaceRecord* s, int32_t* out_start, const char* store_name) {
  Writer w{f};
  return write_record(w, s, out_start, store_name) ? 1 : 0;
}

int kvb_write_file(char* name, const char* path, int filter, const char* store_name) {
  SurfaceEngineState& e = g_engine;
  bool all = name && std::strcmp(name, "*") == 0;
  SurfaceRecord* single = nullptr;
  int N = 0;
  if (all) {
    for (SurfaceRecord* s = &e.working; s; s = s->next)
      if (!filter || (s->flags & SF_SELECT_MASK)) ++N;
  } else {
    str_upper(name);
    single = surface_find(name);
    if (!single) {
      engine_message(20449, "\nNot found");
      return 0;
    }
    N = 1;
  }
  char buf[260] = {};
  if (path) {
    std::strncpy(buf, path, 259);
  } else {
    if (GetFileName(buf, 260, "kvb", LoadMessageText(20699, "Write KVB File").c_str(), 1) != 0) return 0;
  }
  if (!buf[0]) {
    engine_message(20447, "\nFile name needed");
    return 0;
  }
  std::string target = buf, temp = target + ".tmp~";
  FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) {
    engine_message(20451, "\nFile creation error");
    return 0;
  }
  e.kvb_directory_count = N;
  std::free(e.kvb_directory);
  e.kvb_directory = static_cast<int32_t*>(std::calloc(size_t(std::max(N, 1)), 4));
  if (!e.kvb_directory) {
    std::fclose(f);
    std::remove(temp.c_str());
    e.kvb_directory_count = 0;
    report_no_memory();
    return 0;
  }
  Writer w{f};
  w.seek(8 + 4 * long(N));
  const char* store = (!all && store_name) ? store_name : nullptr;
  if (all) {
    int k = 0;
    for (SurfaceRecord* s = &e.working; s && k < N && w.ok; s = s->next)
      if (!filter || (s->flags & SF_SELECT_MASK)) write_record(w, s, &e.kvb_directory[k++], nullptr);
  } else {
    write_record(w, single, &e.kvb_directory[0], store);
  }
  w.seek(0);
  uint32_t version = KVB_VERSION;
  int32_t count = N;
  w.put(&version, 4);
  w.put(&count, 4);
  w.put(e.kvb_directory, size_t(N) * 4);
  if (std::fflush(f) != 0) w.ok = false;
  if (std::fclose(f) != 0) w.ok = false;
  std::free(e.kvb_directory);
  e.kvb_directory = nullptr;
  e.kvb_directory_count = 0;
  if (!w.ok || std::rename(temp.c_str(), target.c_str()) != 0) {
    std::remove(temp.c_str());
    engine_message(20452, "\nFile write error");
    return 0;
  }
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Reading

namespace {

struct Reader {
  FILE* f;
  int64_t size;
  bool swapped;
  bool read(int64_t off, void* dst, size_t n) {
    if (off < 0 || n > size_t(size) || off > size - int64_t(n)) return false;
    if (std::fseek(f, long(off), SEEK_SET) != 0) return false;
    return std::fread(dst, 1, n, f) == n;
  }
  bool fits(int64_t off, int64_t n) const { return off > 0 && n >= 0 && n <= size && off <= size - n; }
};

const Layout* layout_of(uint32_t version) {
  switch (version) {
    case KVB_VERSION: return &kB05;
    case KVB_VERSION_B14: return &kB14;
    case KVB_VERSION_B04: return &kB04;
    default: return nullptr;
  }
}

int64_t file_size(FILE* f) {
  if (std::fseek(f, 0, SEEK_END) != 0) return -1;
  long s = std::ftell(f);
  return s < 0 ? -1 : int64_t(s);
}

bool invalid(SurfaceRecord* s, const char* why) {
  surface_free(s);
  engine_message(20381, "Invalid KVB file\n");
  if (why) cad_printf("(%s)\n", why);
  return false;
}

template <class T>
bool read_block(Reader& r, int64_t off, size_t count, T*& out) {
  size_t bytes = count * sizeof(T);
  if (!r.fits(off, int64_t(bytes))) return false;
  out = static_cast<T*>(std::malloc(bytes ? bytes : 1));
  if (!out) return false;
  return r.read(off, out, bytes);
}

int read_record(Reader& r, SurfaceRecord* s, uint32_t version, int32_t start, int prompt, int depth);

bool read_text(Reader& r, int64_t off, size_t max_keep, char*& out) {
  // Up to the first NUL or the end of the file.
  std::string t;
  char buf[256];
  int64_t pos = off;
  while (pos < r.size) {
    size_t n = size_t(std::min<int64_t>(sizeof buf, r.size - pos));
    if (!r.read(pos, buf, n)) return false;
    const void* z = std::memchr(buf, 0, n);
    size_t take = z ? size_t(static_cast<const char*>(z) - buf) : n;
    t.append(buf, take);
    if (z) break;
    pos += int64_t(n);
    if (t.size() > (1u << 20)) return false;  // no text of ours is this long
  }
  if (max_keep && t.size() > max_keep) t.resize(max_keep);
  out = surface_strdup(t.c_str());
  return out != nullptr;
}

int read_record(Reader& r, SurfaceRecord* s, uint32_t version, int32_t start, int prompt, int depth) {
  *s = SurfaceRecord{};
  const Layout* L = layout_of(version);
  Header h{};
  h.swapped = r.swapped;
  if (version == KVB_VERSION) {
    int32_t name_offset;
    if (!r.read(start, &name_offset, 4)) return invalid(s, "record outside the file");
    if (r.swapped) swap32(&name_offset);
    int64_t hl = name_offset ? int64_t(name_offset) - start : 220;
    if (hl < 4 || hl > 220) return invalid(s, "bad record header");
    if (!r.read(start, h.b, size_t(hl))) return invalid(s, "record header outside the file");
  } else {
    if (!r.read(start, h.b, size_t(L->size))) return invalid(s, "record header outside the file");
  }
  s->flags = uint32_t(h.i32(L->flags));
  s->min = h.pt(L->min);
  s->max = h.pt(L->max);
  s->grid_min = h.pt(L->gmin);
  s->grid_max = h.pt(L->gmax);
  int32_t npoints = h.i32(L->npoints), nvertices = h.i32(L->nvertices), ntri = h.i32(L->ntriangles);
  s->grid_dx = h.f64(L->gdx);
  s->grid_dy = h.f64(L->gdy);
  int32_t nx = h.i32(L->nx), ny = h.i32(L->ny);
  int32_t nbv = h.i32(L->nbrk_v), nbl = h.i32(L->nbrk_l);
  auto off = [&](int field) { return int64_t(uint32_t(h.i32(field))); };
  if (npoints < 0 || nvertices < 0 || ntri < 0 || nx < 0 || ny < 0 || nbv < 0 || nbl < 0)
    return invalid(s, "negative count");
  if (nvertices > npoints) return invalid(s, "more vertices than points");

  // Name.
  int64_t name_off = off(0);
  char name[41] = {};
  if (name_off == 0) {
    std::strcpy(name, ".");
  } else {
    if (name_off <= 0 || name_off >= r.size) return invalid(s, "name outside the file");
    size_t n = size_t(std::min<int64_t>(40, r.size - name_off));
    if (!r.read(name_off, name, n)) return invalid(s, "name outside the file");
    if (!std::memchr(name, 0, n)) {
      surface_free(s);
      surface_name_check("12345678901234567890123456789012");  // reports "Name too long"
      return 0;
    }
  }
  if (prompt) {
    char reply[132] = {};
    std::string text = LoadMessageText(20363, "'*' to not load/Surface name <%s>:");
    char promptText[256];
    std::snprintf(promptText, sizeof promptText, text.c_str(), name);
    int st = cad_getstring(1, promptText, reply, sizeof reply);
    if (st != kNormal && st != kNone) {
      surface_free(s);
      return 0;
    }
    if (reply[0] == '*') return -1;
    if (reply[0]) std::snprintf(name, sizeof name, "%.40s", reply);
  }
  str_upper(name);
  if (std::strcmp(name, ".") != 0) {
    if (surface_name_check(name)) {
      surface_free(s);
      return 0;
    }
    s->name = surface_strdup(name);
    if (!s->name) {
      report_no_memory();
      return 0;
    }
  }
  if (off(4) && !read_text(r, off(4), 0, s->description)) return invalid(s, "description");
  if (off(8) && !read_text(r, off(8), 30, s->layer)) return invalid(s, "layer");

  // Inconsistent blocks are dropped before anything is allocated.
  bool pts = npoints > 0 && nvertices > 0;
  int64_t points_off = pts ? off(L->points) : 0, tags_off = pts ? off(L->tags) : 0;
  int64_t tin_index_off = pts ? off(L->tin_index) : 0, tin_nb_off = pts ? off(L->tin_nb) : 0;
  int64_t deriv_off = pts ? off(L->deriv) : 0;
  int64_t tri_off = ntri > 0 ? off(L->tri) : 0;
  bool brk = nbl > 0 && nbv > 0;
  int64_t brk_v_off = brk ? off(L->brk_v) : 0, brk_l_off = brk ? off(L->brk_l) : 0;
  int64_t marks_off = off(L->marks);
  int64_t grid_off = off(L->grid), stats_off = off(L->stats);
  s->npoints = npoints;
  s->nvertices = nvertices;
  s->nx = nx;
  s->ny = ny;

  bool ok = true;
  auto fail_mem = [&](const char* why) {
    ok = false;
    return invalid(s, why);
  };
  if (points_off) {
    if (!read_block(r, points_off, size_t(npoints), s->points)) return fail_mem("points");
    if (r.swapped)
      for (int i = 0; i < npoints; ++i) {
        swap64(&s->points[i].x);
        swap64(&s->points[i].y);
        swap64(&s->points[i].z);
      }
  }
  if (tags_off) {
    if (!read_block(r, tags_off, size_t(npoints), s->point_tags)) return fail_mem("point tags");
    if (r.swapped)
      for (int i = 0; i < npoints; ++i) swap32(&s->point_tags[i]);
  }
  if (tin_index_off && points_off) {
    if (!read_block(r, tin_index_off, size_t(nvertices), s->tin_index)) return fail_mem("TIN index");
    if (r.swapped)
      for (int i = 0; i < nvertices; ++i) swap32(&s->tin_index[i]);
    // Non-decreasing, starting with vertex 0's empty run, at most 3 entries per vertex.
    int32_t prev = 0;
    for (int i = 0; i < nvertices; ++i) {
      int32_t t = s->tin_index[i];
      if (t < prev || (i == 0 && t != 0) || int64_t(t) > 3 * int64_t(nvertices)) return invalid(s, "TIN index");
      prev = t;
    }
    int32_t used = s->tin_index[nvertices - 1];
    if (tin_nb_off) {
      if (!read_block(r, tin_nb_off, size_t(used), s->tin_neighbours)) return fail_mem("TIN neighbours");
      if (r.swapped)
        for (int i = 0; i < used; ++i) swap32(&s->tin_neighbours[i]);
      for (int v = 1; v < nvertices; ++v)
        for (int q = s->tin_index[v - 1]; q < s->tin_index[v]; ++q)
          if (s->tin_neighbours[q] < 0 || s->tin_neighbours[q] >= v) return invalid(s, "TIN neighbours");
    } else {
      std::free(s->tin_index);  // an index without its runs is no TIN
      s->tin_index = nullptr;
    }
    if (s->tin_index) s->ntriangles = used - (nvertices - 1);
  }
  if (marks_off && nvertices > 0) {
    size_t n = size_t(vertex_marks_size(nvertices));
    if (!read_block(r, marks_off, n, s->vertex_marks)) return fail_mem("vertex marks");
  }
  if (brk_l_off && brk_v_off && nvertices > 0) {
    if (!read_block(r, brk_l_off, size_t(nbl), s->brk_lines)) return fail_mem("break lines");
    if (!read_block(r, brk_v_off, size_t(nbv), s->brk_vertices)) return fail_mem("break-line vertices");
    if (r.swapped) {
      for (int i = 0; i < nbl; ++i) swap32(&s->brk_lines[i]);
      for (int i = 0; i < nbv; ++i) swap32(&s->brk_vertices[i]);
    }
    for (int i = 0; i < nbl; ++i)
      if (s->brk_lines[i] < 0 || s->brk_lines[i] >= nbv || (i > 0 && s->brk_lines[i] < s->brk_lines[i - 1]) ||
          (i == 0 && s->brk_lines[0] != 0))
        return invalid(s, "break lines");
    for (int i = 0; i < nbv; ++i)
      if (s->brk_vertices[i] < 0 || s->brk_vertices[i] >= nvertices) return invalid(s, "break-line vertices");
    s->nbrk_lines = nbl;
    s->nbrk_vertices = nbv;
  }
  if (deriv_off) {
    if (!read_block(r, deriv_off, size_t(nvertices), s->derivatives)) return fail_mem("derivatives");
    if (r.swapped)
      for (int i = 0; i < nvertices; ++i) {
        DerivativeRecord& d = s->derivatives[i];
        swap32(&d.f0);
        swap32(&d.f1);
        // Bytes 8-15 hold two floats for a two-sided break-line vertex.
        if (s->nbrk_lines && vertex_mark(s->vertex_marks, i) == 2) {
          swap32(&d.h[0]);
          swap32(&d.h[2]);
        } else {
          for (auto& x : d.h) swap16(&x);
        }
      }
  }
  if (grid_off) {
    int64_t nodes = int64_t(nx + 1) * int64_t(ny + 1);
    if (nodes > r.size / 4) return invalid(s, "grid");
    if (!read_block(r, grid_off, size_t(nodes), s->grid)) return fail_mem("grid");
    if (r.swapped)
      for (int64_t i = 0; i < nodes; ++i) swap32(&s->grid[i]);
  } else {
    s->nx = s->ny = 0;
  }
  if (stats_off) {
    if (!read_block(r, stats_off, 1, s->stats)) return fail_mem("statistics");
    if (r.swapped) cad_printf("Error KV-SW633YZ\n");
  }
  if (tri_off && s->tin_index && s->ntriangles == ntri) {
    if (!read_block(r, tri_off, size_t(ntri), s->triangles)) return fail_mem("triangles");
    int32_t used = s->tin_index[nvertices - 1];
    for (int i = 0; i < ntri; ++i) {
      TriangleEntry& t = s->triangles[i];
      if (r.swapped) {
        swap32(&t.tin_pos);
        swap32(&t.tri_flags);
      }
      if (t.tin_pos < 1 || t.tin_pos >= used) return invalid(s, "triangles");
    }
  }
  if (L->option >= 0 && off(L->option)) engine_message(22346, "WARNING: Option Data not supported\n");
  if (L->owner >= 0 && off(L->owner)) engine_message(22347, "WARNING: Owner Data not supported\n");
  for (int k = 0; k < 2; ++k) {
    int field = k == 0 ? L->part1 : L->part2;
    if (field < 0 || !off(field)) continue;
    if (depth >= kMaxPartDepth) return invalid(s, "parts nested too deep");
    int64_t ps = off(field);
    auto* part = static_cast<SurfaceRecord*>(std::calloc(1, sizeof(SurfaceRecord)));
    if (!part) {
      report_no_memory();
      surface_free(s);
      return 0;
    }
    int rr = (ps > 0 && ps < r.size) ? read_record(r, part, version, int32_t(ps), 0, depth + 1) : 0;
    if (rr != 1) {
      surface_free(part);
      std::free(part);
      if (k == 1) {
        surface_free(s);
        report_no_memory();
        return 0;
      }
      continue;
    }
    std::free(part->name);  // parts carry no names
    part->name = nullptr;
    (k == 0 ? s->part1 : s->part2) = part;
  }
  (void)ok;
  surface_extents(s);
  return 1;
}

bool open_reader(const char* path, FILE*& f, Reader& r, uint32_t& version) {
  f = std::fopen(path, "rb");
  if (!f) return false;
  r.f = f;
  r.size = file_size(f);
  unsigned char b[4];
  if (r.size < 8 || !r.read(0, b, 4)) {
    version = 0;
    return true;
  }
  r.swapped = b[0] == 0x0A && b[2] == 0x0B;
  std::memcpy(&version, b, 4);
  if (r.swapped) swap32(&version);
  return true;
}

// Places a loaded record in the engine's list: it replaces the surface of its name (the working
// surface for no name) in place, or is linked in as a new surface.
bool place_record(SurfaceRecord& rec) {
  SurfaceRecord* old = rec.name ? surface_find(rec.name) : &g_engine.working;
  if (old) {
    if (g_engine.current == old) lowest_neighbours_discard();
    SurfaceRecord* next = old->next;
    surface_free(old);
    *old = rec;
    old->next = next;
    return true;
  }
  auto* s = static_cast<SurfaceRecord*>(std::calloc(1, sizeof(SurfaceRecord)));
  if (!s) {
    surface_free(&rec);
    report_no_memory();
    return false;
  }
  *s = rec;
  s->next = nullptr;
  surface_link(s);
  return true;
}

}  // namespace

int kvb_read_record(FILE* f, SurfaceRecord* s, uint32_t version, int swapped, int32_t start, int prompt) {
  Reader r{f, file_size(f), swapped != 0};
  if (!layout_of(version)) return 0;
  return read_record(r, s, version, start, prompt, 0);
}

int kvb_read_file(const char* path, int prompt) {
  SurfaceEngineState& e = g_engine;
  FILE* f = nullptr;
  Reader r{};
  uint32_t version = 0;
  if (!path || !open_reader(path, f, r, version)) {
    engine_message(20448, "\nFile not found");
    return -1;
  }
  std::unique_ptr<FILE, int (*)(FILE*)> closer(f, std::fclose);
  if (!layout_of(version)) {
    engine_message(20381, "Invalid KVB file\n");
    return -1;
  }
  int32_t N;
  if (!r.read(4, &N, 4)) {
    engine_message(20381, "Invalid KVB file\n");
    return -1;
  }
  if (r.swapped) swap32(&N);
  if (N < 0 || int64_t(N) > (r.size - 8) / 4) {
    engine_message(20381, "Invalid KVB file\n");
    return -1;
  }
  engine_message(20362, "\n%ld surfaces in file %s\n", long(N), path);
  std::free(e.kvb_directory);
  e.kvb_directory_count = N;
  e.kvb_directory = static_cast<int32_t*>(std::malloc(size_t(std::max(N, 1)) * 4));
  if (!e.kvb_directory) {
    e.kvb_directory_count = 0;
    report_no_memory();
    return -1;
  }
  int placed = 0;
  if (!r.read(8, e.kvb_directory, size_t(N) * 4)) N = 0;
  for (int i = 0; i < N; ++i) {
    int32_t pos = e.kvb_directory[i];
    if (r.swapped) swap32(&pos);
    SurfaceRecord rec{};
    int res = (pos > 0 && pos < r.size) ? read_record(r, &rec, version, pos, prompt, 0)
                                        : (engine_message(20381, "Invalid KVB file\n"), 0);
    if (res == 0) break;
    if (res == -1) continue;
    rec.npoints = rec.nvertices;
    if (!place_record(rec)) break;
    ++placed;
  }
  std::free(e.kvb_directory);
  e.kvb_directory = nullptr;
  e.kvb_directory_count = 0;
  return placed;
}

int LoadKVBsurf(const char* path, const char* name) {
  FILE* f = nullptr;
  Reader r{};
  uint32_t version = 0;
  if (!path || !name) return 0;
  if (!open_reader(path, f, r, version)) {
    std::string alt = path;
    size_t dot = alt.rfind('.');
    if (dot == std::string::npos) return 0;
    alt = alt.substr(0, dot) + ".kvb";
    if (!open_reader(alt.c_str(), f, r, version)) return 0;
  }
  std::unique_ptr<FILE, int (*)(FILE*)> closer(f, std::fclose);
  if (!layout_of(version)) return 0;
  int32_t N;
  if (!r.read(4, &N, 4)) return 0;
  if (r.swapped) swap32(&N);
  if (N < 0 || int64_t(N) > (r.size - 8) / 4) return 0;
  for (int i = 0; i < N; ++i) {
    int32_t pos, noff;
    if (!r.read(8 + 4 * int64_t(i), &pos, 4)) return 0;
    if (r.swapped) swap32(&pos);
    if (!r.read(pos, &noff, 4)) return 0;
    if (r.swapped) swap32(&noff);
    char stored[41] = {};
    if (noff == 0) std::strcpy(stored, ".");
    else if (!r.read(noff, stored, size_t(std::min<int64_t>(40, r.size - noff)))) continue;
    if (surface_name_compare(stored, name) != 0) continue;
    SurfaceRecord rec{};
    if (read_record(r, &rec, version, pos, 0, 0) != 1) return 0;
    rec.npoints = rec.nvertices;
    return place_record(rec) ? 1 : 0;
  }
  return 0;
}

int kvb_list_names(const char* path, std::vector<std::string>& names) {
  names.clear();
  FILE* f = nullptr;
  Reader r{};
  uint32_t version = 0;
  if (!path || !open_reader(path, f, r, version)) return 0;
  std::unique_ptr<FILE, int (*)(FILE*)> closer(f, std::fclose);
  if (!layout_of(version)) return 0;
  int32_t N;
  if (!r.read(4, &N, 4)) return 0;
  if (r.swapped) swap32(&N);
  if (N < 0 || int64_t(N) > (r.size - 8) / 4) return 0;
  for (int i = 0; i < N; ++i) {
    int32_t pos, noff;
    if (!r.read(8 + 4 * int64_t(i), &pos, 4)) break;
    if (r.swapped) swap32(&pos);
    if (!r.read(pos, &noff, 4)) continue;
    if (r.swapped) swap32(&noff);
    char stored[41] = {};
    if (noff == 0) std::strcpy(stored, ".");
    else if (!r.read(noff, stored, size_t(std::min<int64_t>(40, r.size - noff)))) continue;
    names.emplace_back(stored);
  }
  return 1;
}
