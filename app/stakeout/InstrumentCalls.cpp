/*
 * Passes stake-out's instrument questions and commands to the total station and the GNSS receiver.
 * Questions about the model, profile or target heights need only the total-station object, while
 * turning, switching and setting the angle go through Connected() and need a live connection.
 * Without an instrument the answers fall back to fixed values.
 */
#include "app/stakeout/InstrumentCalls.h"

#include "app/gnss/G2.h"
#include "app/gnss/G2ShellServices.h"
#include "app/gnssui/GPSPosition.h"
#include "app/shell/LindquayApp.h"
#include "app/totalstation/T2.h"
#include "app/totalstation/T2Model.h"

namespace tw::stakeout::instrument {
namespace {

// The program's total-station object, none before the application's total-station services.
T2* Ts() {
  CLindquayApp* app = GetLindquayApp();
  return app ? app->GetT2() : nullptr;
}

// The total station while it is connected.
T2* Connected() {
  T2* t2 = Ts();
  return t2 && t2->IsConnected() ? t2 : nullptr;
}

}  // namespace

int ReceiverConnected() {
  G2* g2 = ProgramReceiver();
  // Only the exact answer 1 counts as connected; any other value is taken as no receiver.
  return g2 && g2->IsConnected() == 1 ? 1 : 0;
}

int HasTracking() {
  T2* t2 = Ts();
  return t2 && t2models::HasTracking(t2->ModelCopy()) ? 1 : 0;
}

int SetTracking(int on) {
  T2* t2 = Connected();
  // Having no connected instrument counts as success here and in SetLock, so a caller can switch
  // without asking first. TurnTo and SetHorizontalAngle answer 0 in the same case.
  return t2 ? t2->SetTracking(on, 1) : 1;
}

int SetLock(int on) {
  T2* t2 = Connected();
  return t2 ? t2->SetLock(on) : 1;
}

double TargetHeight(int kind) {
  T2* t2 = Ts();
  return t2 ? t2->GetTargetHeight(kind) : 0.0;
}

int CanSetHorizontalAngle() {
  T2* t2 = Ts();
  return t2 && t2models::CanSetHorizontalAngle(t2->ModelCopy()) ? 1 : 0;
}

int Measure(TSObservation* obs, int kind) {
  T2* t2 = Ts();
  return t2 && obs ? t2->Measure(*obs, kind) : 0;
}

int TurnTo(double horizontal, double zenith) {
  T2* t2 = Connected();
  return t2 ? t2->TurnTo(horizontal, zenith, 0) : 0;
}

int SetHorizontalAngle(double reading) {
  T2* t2 = Connected();
  return t2 ? t2->SetHorizontalAngle(reading) : 0;
}

double HorizontalAngleTolerance() {
  T2* t2 = Ts();
  return t2 ? t2->CurrentProfile().toleranceHorzAngle : 0.0;
}

int RadioConfiguration() {
  T2* t2 = Ts();
  return t2 ? t2->CurrentProfile().radioConnection : 0;
}

int LastPoint(PNT* out) {
  T2* t2 = Connected();
  return t2 ? t2->GetLastPoint(out) : 0;
}

int LatestGridPosition(double* northing, double* easting) {
  G2* g2 = ProgramReceiver();
  if (!g2 || g2->IsConnected() != 1) return 0;
  G2Data data;
  // Data without a solution is refused before its latitude and longitude are used. Up to here the
  // caller's two values are unchanged.
  if (!g2->GetLatestData(data) || data.Position.SolutionType == gnss::kSolNone) return 0;
  double z = 0;
  // A converter result of 4 means no position, and any other result counts as converted. The
  // height goes in as 0.0 and the resulting z is dropped, since only northing and easting are
  // wanted.
  return TheConverter().LlhToGrid(data.Position.Latitude, data.Position.Longitude, 0.0, northing, easting, &z) == 4 ? 0
                                                                                                                    : 1;
}

}  // namespace tw::stakeout::instrument
