#pragma once
// Total-station reductions: horizontal and vertical distance of a sight and back, the
// measured point from a set-up, the observation to a known target; and the arc, turning
// and closeness helpers the other families share.
//
// State (threads: CalcModes.h): the curvature correction and the distance unit (the reductions),
// and the grid scale factor (positions, distances and arcs), all from one setting of the
// modes per call. crvdir and the closeness tests read only their arguments.

#include "tools/calc/Crds.h"
#include "tools/calc/SurveyState.h"

void tscalc_VHfromZS(double* v, double* h, double zenith, double slopeDist);
void tscalc_zenithAndSlopeFromHV(double* slopeDist, double* zenith, double h, double v);
void tscalc_corrShot(TSObservation* target, const TSObservation* source);
double hdist(const TSObservation* obs);
double vdist(const TSObservation* obs);
int calc_pt(const TSObservation* obs, double backAzimuth, double backsightReading, const PNT* occupied,
            double instrumentHeight, PNT* result);
void shotcalc_shotToPnt(TSObservation* result, double backsightReading, double backsightAzimuth, const PNT* occupied,
                        double instrumentHeight, double targetHeight, const PNT* target);

double arc_len(const PNT* p, const PNT* centre, const PNT* q);
double arc_longLen(const PNT* p, const PNT* centre, const PNT* q);
int crvdir(const PNT* a, const PNT* b, const PNT* c);
int dblsAreClose(double a, double b, double tolerance);
int realClose(double a, double b);
int prettyClose(double a, double b);

// The dormant earth curvature and refraction correction: off at load, and nothing in the
// program turns it on. Offered for completeness.
void tscalc_setCurvatureCorrection(int on);
int tscalc_getCurvatureCorrection();
