#pragma once
// The whole calculation library in one include. What state each family reads is written
// at the top of its header; the rules for threads are in CalcModes.h.

#include "tools/calc/AngleText.h"
#include "tools/calc/CalcHooks.h"
#include "tools/calc/CalcModes.h"
#include "tools/calc/CogoArea.h"
#include "tools/calc/Crds.h"
#include "tools/calc/DCalc.h"
#include "tools/calc/Intersect.h"
#include "tools/calc/Matrix.h"
#include "tools/calc/Resection.h"
#include "tools/calc/SlopeStake.h"
#include "tools/calc/Spiral.h"
#include "tools/calc/Spline.h"
#include "tools/calc/StaCalc.h"
#include "tools/calc/SurveyState.h"
#include "tools/calc/TsCalc.h"
