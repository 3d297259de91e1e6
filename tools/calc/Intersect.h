#pragma once
// Coordinate-geometry intersections from two known points: two azimuths, azimuth and
// distance, two distances, and tangents to a circle; and the crossing of two offset lines.
//
// State (threads: CalcModes.h): the grid scale factor, through the distance and traverse
// primitives; each call computes with one setting of it.

#include "tools/calc/Crds.h"

// type 1: azimuth from p1, azimuth from p2 -> one point in r1; result 1.
// type 2: azimuth from p1, distance from p2 -> two points; result 2.
// type 3: distance from p1, distance from p2 -> two points (r1 right of p1->p2); result 2.
// type 4: distance from p1, azimuth from p2 -> two points; result 2.
// type 5: radius around p1, tangents from p2 -> two points; result 2.
// 0 when there is no solution, when an input is undefined or when the type is unknown.
int intersect(const PNT* p1, const PNT* p2, int type, PNT* r1, PNT* r2, double first, double second);

int intersect_offx(PNT* r, const PNT* p1, double az1, double off1, const PNT* p2, double az2, double off2);
