#pragma once
// Smooth line work through figure nodes: the points of a Catmull-Rom spline from one node to
// the next, given the neighbours before and after (reflected when missing, which keeps that
// stretch straight in plan). One curve at a time.
//
// State (threads: CalcModes.h): spline_init reads the grid scale factor; the curve being
// walked is the calling thread's own.

#include "tools/calc/Crds.h"

// step > 1 is a number of segments, otherwise a step length.
void spline_init(const PNT* previous, const PNT* start, const PNT* end, const PNT* next, double step);
// The next point, from the start node on; 0 when all are given (the end node never is).
int spline_getNextXY(double* easting, double* northing, double* elevation);
