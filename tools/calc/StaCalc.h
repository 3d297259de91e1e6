#pragma once
// Stationing on one element at a time: a line, a circular arc (by its centre or by a point on
// the curve) or a spiral-curve-spiral. Converts between positions and (station, offset),
// offsets positive to the right of increasing station, with elevations interpolated.
//
// State (threads: CalcModes.h): the grid scale factor, one setting per call. The current
// element (and the spiral a spiral-curve-spiral element sets up, Spiral.h) is the calling
// thread's own: a thread sets up the element it queries, and another thread's set-up never
// changes it. d2sta reads only its arguments.

#include "tools/calc/Crds.h"

// type 0 line, 1 arc about a centre, 2 arc through a point on the curve (passed as the
// centre argument), 3 spiral-curve-spiral (start = TS, end = ST).
int stacalc_initWithPnts(int type, int longArc, double startStation, const PNT* start, const PNT* sc,
                         const PNT* centreOrPoc, const PNT* cs, const PNT* end);
void stacalc_initPrevNext(const PNT* previous, const PNT* next);
int stacalc_xy(double station, double offset, PNT* out);
int stacalc_staoff(const PNT* p, double* station, double* offset);
double stacalc_endStation();
double stacalc_getEndStation();
double stacalc_getRadius();
int stacalc_getDir();
double stacalc_getArclen();
double stacalc_getSpirallen();
double stacalc_getTotallen();
int stacalc_getType();

// Station text such as 12+34.57; empty for the undefined value.
void d2sta(double station, wchar_t* out, int outSize);
template <int N>
void d2sta(double station, wchar_t (&out)[N]) {
  d2sta(station, out, N);
}
