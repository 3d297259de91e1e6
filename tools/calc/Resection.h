#pragma once
// Resection: the instrument station from observations to known points. The two-point form
// uses horizontal angles and distances; the three-point form horizontal directions alone.
//
// State (threads: CalcModes.h): the grid scale factor, the distance unit and the curvature
// correction (through the reductions of TsCalc.h), one setting per call; a resection that
// finds no solution calls the application hooks for its message.

#include "tools/calc/Crds.h"
#include "tools/calc/SurveyState.h"

// positionChoice / elevationChoice: 1 from P1, 2 from P2, anything else the mean / automatic.
int resect_twoPnt(PNT* station, double* azimuth, double* knownDist, double* measuredDist, double* elevCheck,
                  const TSObservation* o1, const TSObservation* o2, const PNT* p1, const PNT* p2, int positionChoice,
                  int elevationChoice);

// obs: face one to P1, P2, P3, then face two to P3, P2, P1.
int cogoResect_3ptResect2d(const TSObservation* obs, const PNT* p1, const PNT* p2, const PNT* p3, PNT* station);
