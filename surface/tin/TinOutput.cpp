#include "surface/tin/TinOutput.h"

#include "surface/engine/EngineLock.h"
#include "surface/engine/Housekeeping.h"
#include "surface/engine/SurfaceEngine.h"
#include "surface/tin/TriangleColour.h"
#include "surface/tin/Triangulate.h"

#include <cstdlib>
#include <cstring>

void lq_u_tin(const char* name, int mode) {
  EngineLock lock;
  if (SelectSurface(name, 0) != 0) return;
  char entity[16], edge[16];
  if (mode == 2) {
    g_engine.output_mode = 2;
    std::strcpy(entity, "3DFACE");
    std::strcpy(edge, "None");
  } else if (mode == 1) {
    g_engine.output_mode = 1;
    std::strcpy(entity, " ");
    edge[0] = '\0';
  } else {
    show_message_box(21830, "Error 455GHSSEW");
    return;
  }
  tin_output(entity, edge);
}

void tin_output(char* entity_word, char* edge_word) {
  SurfaceRecord* s = g_engine.current;
  if (!s->tin_neighbours) tin_triangulate();
  if (!s->tin_neighbours) return;
  g_engine.mesh_faces_len = 0;
  g_engine.mesh_colours_len = 0;
  tin_output_faces(entity_word, edge_word);
}

static bool grow(int32_t*& list, int32_t len, int32_t& cap) {
  if (cap - len >= 5) return true;
  auto* g = static_cast<int32_t*>(std::realloc(list, size_t(cap + 100) * 4));
  if (!g) return false;
  list = g;
  cap += 100;
  return true;
}

void tin_output_faces(char* entity_word, char* edge_word) {
  SurfaceEngineState& e = g_engine;
  SurfaceRecord* s = e.current;
  std::free(e.edge_bits);
  e.edge_bits = nullptr;
  if (!s->tin_index || !s->tin_neighbours) return;
  if (e.maxside_on) {
    e.triangle_skip_mask |= TF_LONG_SIDE;
    if (!(s->flags & SF_MAXSIDE_MARKED)) tin_apply_max_side(s);
  }
  TriangleEntry* saved = nullptr;
  bool discard_after = false;
  if (e.boundary_switch) {
    if (s->ntriangles != 0 && s->triangles) {
      saved = static_cast<TriangleEntry*>(std::malloc(size_t(s->ntriangles) * sizeof(TriangleEntry)));
      if (saved) std::memcpy(saved, s->triangles, size_t(s->ntriangles) * sizeof(TriangleEntry));
    }
    discard_after = !(s->flags & SF_MAXSIDE_MARKED);
    tin_clip_to_boundary(s);
  }
  str_upper(entity_word);
  str_upper(edge_word);
  auto walk = [&](auto&& emit) {
    int t = 0;
    for (int v = 1; v < s->nvertices; ++v)
      for (int p = run_begin(s, v) + 1; p < run_end(s, v); ++p, ++t) {
        if ((s->flags & SF_TRIANGLES) && s->triangles && t < s->ntriangles &&
            (s->triangles[t].tri_flags & e.triangle_skip_mask))
          continue;
        if (!emit(v, p)) return false;
      }
    return true;
  };
  if (e.output_mode == 2) {
    int16_t saved_colour = 0;
    cad_getvar("CMDECHO", nullptr);
    cad_getvar("HIGHLIGHT", nullptr);
    cad_getvar("OSMODE", nullptr);
    cad_query_stub(&saved_colour);
    cad_setvar("CMDECHO", nullptr);
    cad_setvar("OSMODE", nullptr);
    if (entity_word[0] == '3' || entity_word[0] == 'F') {
      int last = -1;
      bool ok = walk([&](int v, int p) {
        int c = triangle_colour(v, p);
        if (c > 0 && c != last) {
          cad_command_short(int16_t(c));
          last = c;
        }
        if (c == 0) return true;
        if (!grow(e.mesh_faces, e.mesh_faces_len, e.mesh_faces_cap)) {
          show_message_box(21831, "Error 233RPJN, unable to get enough memory for building facelist");
          return false;
        }
        if (!grow(e.mesh_colours, e.mesh_colours_len, e.mesh_colours_cap)) {
          show_message_box(21832, "Error COL33RPJN, unable to get enough memory for building colorlist");
          return false;
        }
        int32_t* f = e.mesh_faces + e.mesh_faces_len;
        f[0] = 3;
        f[1] = v;
        f[2] = s->tin_neighbours[p - 1];
        f[3] = s->tin_neighbours[p];
        e.mesh_faces_len += 4;
        e.mesh_colours[e.mesh_colours_len++] = c;
        return true;
      });
      if (!ok) {
        std::free(saved);
        return;
      }
    }
    cad_grtext(-1, "", 0);
    cad_command_short(saved_colour);
    cad_setvar("OSMODE", nullptr);
    cad_setvar("CMDECHO", nullptr);
  } else if (e.output_mode == 1) {
    bool bits = e.drawing_colour == -1;
    if (bits) {
      size_t nb = size_t(s->tin_index[s->nvertices - 1]) / 8 + 2;
      e.edge_bits = static_cast<uint8_t*>(std::calloc(nb, 1));
      if (!e.edge_bits) report_no_memory();
    }
    if (!bits || e.edge_bits) {
      walk([&](int v, int p) {
        int c = triangle_colour(v, p);
        if (e.drawing_colour != -1) c = e.drawing_colour;
        if (c == 0) return true;
        int a = s->tin_neighbours[p - 1], b = s->tin_neighbours[p];
        int pos_va = p - 1, pos_bv = p;
        int pos_ab = a > b ? s->tin_index[a] - 1 : s->tin_index[b - 1];
        auto draw = [&](int x, int y, int pos) {
          if (e.edge_bits) {
            if (e.edge_bits[pos / 8] & (1 << (pos % 8))) return;
            e.edge_bits[pos / 8] |= uint8_t(1 << (pos % 8));
          }
          cad_grdraw(&s->points[x], &s->points[y], c < 0 ? -c : c, 0);
        };
        draw(v, a, pos_va);
        draw(a, b, pos_ab);
        draw(b, v, pos_bv);
        return true;
      });
    }
  }
  if (saved) {
    if (s->triangles) std::memcpy(s->triangles, saved, size_t(s->ntriangles) * sizeof(TriangleEntry));
    std::free(saved);
  } else if (discard_after) {
    std::free(s->triangles);
    s->triangles = nullptr;
    s->flags &= ~(SF_TRIANGLES | SF_MAXSIDE_MARKED);
  }
}
