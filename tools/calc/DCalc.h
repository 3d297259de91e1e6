#pragma once
// Directions, distances and angles of the calculation library: the primitives every other
// coordinate-geometry routine is built from, and the grid scale factor.
//
// Angles are decimal degrees; azimuths run clockwise from north in [0, 360); E is x and N
// is y. The grid scale factor divides distances computed from coordinates and multiplies
// legs laid out from coordinates while it is in use.
//
// State (threads: CalcModes.h): the grid scale factor and whether it is in use, fields of the
// modes record (read by dist, dcalc_trav, trav, cogoCalc_samePnts, shrtang and the line
// routines; set by cogoCalc_setScaleFactor and dcalc_applyScaleFactor, each in one step).
// azm, normang, difazm, rvrs_azm and r2d read only their arguments.

#include "tools/calc/Crds.h"

double dist(const PNT* p, const PNT* q);
double azm(const PNT* p, const PNT* q);
double shrtang(const PNT* a, const PNT* b, const PNT* c);
int dcalc_trav(const PNT* p, double azimuth, double distance, PNT* r);
void trav(const PNT* p, const double* azimuth, const double* distance, PNT* r);
int cogoCalc_samePnts(const PNT* p, const PNT* q);
void stacalc_lineDistOff(const PNT* a, const PNT* b, const PNT* p, double* along, double* offset);
void stacalc_lineXYZ(double along, double offset, const PNT* a, const PNT* b, PNT* r);

double normang(double a);
double difazm(double a, double b);
double rvrs_azm(const double* a);
double r2d(const double* radians);

void cogoCalc_setScaleFactor(double* factor);
double cogoCalc_getScaleFactor();
void dcalc_applyScaleFactor(int inUse);
