#pragma once
// Contour polyline output. The tracers hand every contour over as one start, its vertices and
// one end; the polyline goes either to the map as an ink polyline (shifted by the contour
// origin, at the level rounded to single precision) or to the host's DXF text file through
// the three templates the host defined.
#include "surface/engine/SurfaceRecord.h"

#include <cstdio>
#include <functional>

// The map's ink calls: restart begins a new polyline in the segment the host has open, insert
// adds a point to it. Unset hooks draw nothing.
struct ContourInkHooks {
  std::function<void()> restart;
  std::function<void(double x, double y, double z)> insert;
};
extern ContourInkHooks g_contour_ink;

constexpr int kDxfTemplateSize = 200;  // each template holds at most 199 characters

struct ContourOutputState {
  int dxf_output = 0;             // nonzero: DXF form
  std::FILE* dxf_file = nullptr;  // the host's; the host closes it
  char dxf_header_template[kDxfTemplateSize] = {};
  char dxf_vertex_template[kDxfTemplateSize] = {};
  char dxf_seqend_template[kDxfTemplateSize] = {};
  double origin_x = 0, origin_y = 0, origin_z = 0;

  // The polyline being written.
  double level = 0;
  float level_single = 0;
  int closed = 0;
  int first_pending = 0;
  double first_x = 0, first_y = 0;
  float first_x_single = 0, first_y_single = 0;
  RPOINT last{};  // the last vertex written in this polyline
  int have_last = 0;
};
extern ContourOutputState g_contour_out;

// Counts the printf conversions of a template: the floating conversions (a, e, f, g in either
// case, with flags, width, precision and an optional l), "%%" as none. -1 when the template
// holds any other conversion (%n, %s, %d, a '*' width, a length other than l ...) or ends
// inside one.
int dxf_template_float_conversions(const char* text);

// Defines the DXF file and templates. Each template must be shorter than 200 characters and
// the header must hold exactly one floating conversion (the level), the vertex exactly three
// (x, y, z) and the sequence end none. Returns 0; -1 when a template is missing or refused,
// which leaves no DXF file defined (the DXF form then writes nothing).
int contour_define_dxf(std::FILE* file, const char* header, const char* seqend, const char* vertex);

void contour_pline_start(int closed, int three_d, double level);
void contour_pline_vertex(const RPOINT* v);
void contour_pline_end();
