#pragma once
// The last stage of every volume computation: the volume of the current surface (a difference
// surface) against the level 0, over the whole surface or inside one boundary polygon. The
// boundary is draped onto a private copy of the surface (the volume surface); the prisms are
// summed by area on that copy as it is, a triangle the boundary passes through cut by the
// polygon; the draped boundary then goes into the copy as break lines, the report is printed
// through cad_printf and the copy replaces the working surface ".".
#include "surface/contour/Volume.h"

#include <cstdint>

// The five result places of a volume computation; each may be absent.
struct VolumePlaces {
  double* positive = nullptr;
  double* negative = nullptr;
  double* net = nullptr;
  double* average = nullptr;
  double* plan_area = nullptr;
};

// The volume of the current surface: count 0 and no list for the whole surface, else the closed
// boundary list (its last vertex repeats the first) of count vertices as one area. The present
// places are set to 0.0 at entry and receive the results when the summation completes. Returns
// 1 when the results were written; 0 when the computation failed or was broken off, and 0 with
// a message when the area takes in no triangle of the surface (the results are then 0). After a
// completed summation the working surface "." holds the volume surface and is current; after a
// failure the surface current at entry is current again and the working surface is unchanged.
int vol_by_boundaries(int32_t count, const RPOINT* list, char* report_switch, const VolumePlaces& places);

// The draping phase on the current surface: turns the boundary list into pending break lines
// that lie on the surface, and records each area's number and plan box in totals[k] and its
// vertices in polygons[k]. 0 done (the engine's continue flag tells whether a break stopped it),
// 1 when memory ran out.
int vol_drape_areas(const RPOINT* list, int32_t count, int nareas, AreaTotals* totals, BoundaryPolygon* polygons);

// The volume report lines: a text copied into a line of 128 blanks at column 0, or ending just
// before a column (right-aligned), printed cut after column 78.
struct ReportLine {
  char text[130];
  ReportLine();
  void left(const char* s);
  void right(const char* s, int end_column);
  // The line as printed: columns 0 to 78 and a line feed.
  const char* printed();
};
