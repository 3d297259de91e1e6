/*
 * Turns a contour, fed in as a start, its vertices and an end, into either formatted text or calls
 * on the ink hooks. The three steps share g_contour_out: the start resets it for a new polyline,
 * the vertex step records the first and last points there, and the end reads them to close the
 * loop. Templates are checked before they are stored, because they later serve as fprintf format
 * strings.
 */
#include "surface/contour/ContourOutput.h"

#include "surface/engine/SurfaceEngine.h"

#include <cctype>
#include <cstring>

ContourInkHooks g_contour_ink;
ContourOutputState g_contour_out;

// Walks each conversion in printf order: flags, width, precision, length, letter. "%-8.3lf" passes
// '-', 8, .3 and l, then counts f as 1; "%*f" stops at '*' and gives -1.
int dxf_template_float_conversions(const char* text) {
  if (!text) return -1;
  int count = 0;
  for (const char* p = text; *p; ++p) {
    if (*p != '%') continue;
    ++p;
    if (*p == '%') continue;
    while (*p && std::strchr("-+ #0", *p)) ++p;
    while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
    if (*p == '.') {
      ++p;
      while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
    }
    if (*p == 'l') ++p;
    // strchr also matches the terminating zero, so a template that ends inside a conversion needs
    // the separate !*p test.
    if (!*p || !std::strchr("aAeEfFgG", *p)) return -1;
    ++count;
  }
  return count;
}

int contour_define_dxf(std::FILE* file, const char* header, const char* seqend, const char* vertex) {
  ContourOutputState& o = g_contour_out;
  // Cleared before the checks, so a refusal also drops any earlier definition.
  o.dxf_file = nullptr;
  o.dxf_header_template[0] = o.dxf_vertex_template[0] = o.dxf_seqend_template[0] = '\0';
  const char* texts[3] = {header, seqend, vertex};
  const int wanted[3] = {1, 0, 3};
  for (int i = 0; i < 3; ++i) {
    if (!texts[i] || std::strlen(texts[i]) >= size_t(kDxfTemplateSize) ||
        dxf_template_float_conversions(texts[i]) != wanted[i]) {
      engine_message(22463, "\nContour DXF template refused");
      return -1;
    }
  }
  std::memcpy(o.dxf_header_template, header, std::strlen(header) + 1);
  std::memcpy(o.dxf_seqend_template, seqend, std::strlen(seqend) + 1);
  std::memcpy(o.dxf_vertex_template, vertex, std::strlen(vertex) + 1);
  o.dxf_file = file;
  return 0;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"

// The templates were checked by contour_define_dxf: the header takes one double, the vertex
// three, the sequence end none.
static void print_header(double level) {
  if (g_contour_out.dxf_file) std::fprintf(g_contour_out.dxf_file, g_contour_out.dxf_header_template, level);
}
static void print_vertex(double x, double y, double z) {
  if (g_contour_out.dxf_file) std::fprintf(g_contour_out.dxf_file, g_contour_out.dxf_vertex_template, x, y, z);
}
static void print_seqend() {
  if (g_contour_out.dxf_file) std::fprintf(g_contour_out.dxf_file, g_contour_out.dxf_seqend_template);
}

#pragma GCC diagnostic pop

void contour_pline_start(int closed, int /*three_d*/, double level) {
  ContourOutputState& o = g_contour_out;
  if (o.dxf_output) print_header(level);
  else if (g_contour_ink.restart) g_contour_ink.restart();
  o.level = level;
  o.level_single = static_cast<float>(level);
  o.closed = closed ? 1 : 0;
  o.first_pending = 1;
  // The repeat test works within one polyline: a contour that starts where the previous one
  // ended keeps its first vertex.
  o.have_last = 0;
}

void contour_pline_vertex(const RPOINT* v) {
  ContourOutputState& o = g_contour_out;
  // The comparison is bytewise, so points differing even in the last bit are both kept.
  if (o.have_last && std::memcmp(v, &o.last, sizeof(RPOINT)) == 0) return;
  if (o.dxf_output) print_vertex(v->x, v->y, v->z);
  else if (g_contour_ink.insert)
    g_contour_ink.insert(v->x - o.origin_x, v->y - o.origin_y, double(o.level_single) - o.origin_z);
  // first_pending stays 1 until a vertex arrives, which lets the end step skip closing an empty
  // polyline.
  if (o.first_pending) {
    o.first_x = v->x;
    o.first_y = v->y;
    o.first_x_single = static_cast<float>(v->x);
    o.first_y_single = static_cast<float>(v->y);
    o.first_pending = 0;
  }
  o.last = *v;
  o.have_last = 1;
}

void contour_pline_end() {
  ContourOutputState& o = g_contour_out;
  if (o.dxf_output) {
    // The network tracer stops without repeating its starting point, so vertices A, B, C are
    // written as A, B, C, A.
    if (o.closed && !o.first_pending) print_vertex(o.first_x, o.first_y, o.level);
    print_seqend();
  } else if (o.closed && !o.first_pending && g_contour_ink.insert) {
    // Closed with the exact first vertex, so that contours at projected coordinates close.
    g_contour_ink.insert(o.first_x - o.origin_x, o.first_y - o.origin_y, double(o.level_single) - o.origin_z);
  }
}
