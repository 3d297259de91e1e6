#pragma once
// The spiral set-up: one symmetric spiral-curve-spiral (clothoid transitions) about a point
// of intersection, built from design values, from its five key points or from one LandXML
// spiral element, and evaluated along either spiral. Degree of curve uses the arc
// definition with 100-unit stations: R = 5729.578 / D, spiral angle = Ls x D / 200 degrees.
//
// State (threads: CalcModes.h): the grid scale factor, one setting per call. The set-up is
// the calling thread's own (a spiral-curve-spiral station element makes one as well).
// spiral_clothoidXY reads only its arguments.

#include "tools/calc/Crds.h"

int spiral_calcFromDesignPars(const PNT* pi, double backAzimuth, double forwardAzimuth, double degreeOfCurve,
                              double spiralLength);
int spiral_calcFromPnts(const PNT* ts, const PNT* sc, const PNT* centre, const PNT* cs, const PNT* st);
int spiral_calcFromLxmlParams(const PNT* start, const PNT* pi, const PNT* end, double length, int startOnTangent,
                              double startRadius, int endOnTangent, double endRadius, int clockwise, int clothoid);
int spiral_pntAlong(int fromStart, double distance, double offset, PNT* out);
int spiral_xy(double distance, double offset, PNT* out);
int spiral_distAlongAndOff(int fromStart, const PNT* p, double* distance, double* offset);
double spiral_getLengths(double* spiralLength, double* arcLength);

// The set-up's state (0 none, 1 design or key points, 2 entry, 3 exit spiral) and key points,
// for drawing and checks.
int spiral_getState();
int spiral_getKeyPoints(PNT* ts, PNT* sc, PNT* centre, PNT* cs, PNT* st, PNT* pi);

// Clothoid position in its own frame (x along the start tangent, y to the side) at
// distance L where the tangent has turned by theta radians.
void spiral_clothoidXY(double length, double theta, double* x, double* y);
