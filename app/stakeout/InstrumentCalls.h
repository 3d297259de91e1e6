#pragma once
// The program's instruments as the stake-out screens use them: the total-station object
// (app/totalstation's T2, below this module, the application's one: App()->GetT2()) and the GNSS
// manager (app/gnss's G2, below this module, the one behind the application's GNSS services).
// Each answers as no instrument (0, not connected, nothing measured) and does nothing while there
// is none; the total station's commands go out only while it is connected. The calls that
// stake-out shares with measure as they are (the connection, the reflectorless mode, the target
// kind, turning, the model's code) are measure's (app/measure/InstrumentCalls.h). User-interface
// thread only.

#include "tools/calc/Crds.h"
#include "tools/calc/SurveyState.h"

namespace tw::stakeout::instrument {

int ReceiverConnected();
int HasTracking();
// Tracking and the prism lock switched (1 when there is nothing to switch).
int SetTracking(int on);
int SetLock(int on);
// Target heights in metres: 1 prism, 2 reflectorless, 4 the instrument height.
double TargetHeight(int kind);
int CanSetHorizontalAngle();
// One observation of the given kind (2 angles only); 1 when complete.
int Measure(TSObservation* obs, int kind);
// Turns to the readings to aim at (not differences from the present ones).
int TurnTo(double horizontal, double zenith);
int SetHorizontalAngle(double reading);
// The horizontal-angle tolerance in seconds of arc.
double HorizontalAngleTolerance();
// The profile's radio link (3: the Robotic's remote radio link).
int RadioConfiguration();
// The total station's last measured point; 0 when it has none with all three coordinates.
int LastPoint(PNT* out);
// The receiver's latest usable position on the job's grid (metres); 0 when none.
int LatestGridPosition(double* northing, double* easting);

}  // namespace tw::stakeout::instrument
