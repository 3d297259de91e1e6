#pragma once
// The area accumulator: a closed boundary of straight courses, arcs about a centre and arcs
// through a point, walked course by course; closing gives the area, the perimeter, the
// centroid easting and the turning sense. And the three-point curve (PC, POC, PT).
//
// State (threads: CalcModes.h): the grid scale factor (distances, and the closed area, which is
// divided by its square). The traverse being accumulated and the last three-point curve are
// the calling thread's own: set up and closed on one thread. tsc3ptc_calc3PntCurve with
// messages calls the application hooks.

#include "tools/calc/Crds.h"

void cogoArea_init(const PNT* p);
int cogoArea_addLine(const PNT* q);
int cogoArea_addArc(const PNT* centre, const PNT* q, int longArc);
int cogoArea_add3ptArc(const PNT* onCurve, const PNT* q);
void area_closeArea(double* area, double* perimeter, double* centroid, int* clockwise);
void cogoArea_closeArea(double* area, double* perimeter, double* centroid);

// 1 with the centre of the circle through pc, poc and pt; 0 (centre undefined) when two
// points coincide or the three are colinear, with a message when showMessages is 1.
int tsc3ptc_calc3PntCurve(int showMessages, const PNT* pc, const PNT* poc, const PNT* pt, PNT* centre);
// Describes the last computed three-point curve: direction +1 right, -1 left.
int c3ptc_getCurveInfo(double* radius, double* length, int* direction, int* largeArc);
