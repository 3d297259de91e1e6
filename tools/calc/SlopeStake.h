#pragma once
// Slope staking: the catch point where the design cut or fill slope from the hinge meets
// the ground, recomputed from the last two ground shots after every shot.
//
// State (threads: CalcModes.h): the grid scale factor and the distance unit; the hinge, the
// section and the last shots are the calling thread's own, from slopestk_activate on.

#include "tools/calc/Crds.h"

// side +1 right of the alignment, -1 left; slopes as rise (cut) or drop (fill) per unit.
int slopestk_activate(int side, const PNT* hinge, double sectionAzimuth, double cutSlope, double fillSlope);
int slopestk_pnt(const PNT* shot);
int slopestk_getCalcdCatchPnt(PNT* out);
int slopestk_getUsingCutSlope();
double slopestk_getCutFillToSlope(const PNT* shot);
void slopestk_done();
