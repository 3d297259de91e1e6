/*
 * Passes station setup and measuring calls on to the program's total station and its instrument
 * tool bar. Each call fetches its object afresh through the application and keeps nothing between
 * calls, so an instrument or bar that appears or goes away later is picked up by the next call.
 * Without the object a call does nothing or returns a fixed neutral answer, which spares the
 * dialogs their own null checks. The tool bar half also requires a live window, because the bar
 * object can exist before or after its window does.
 */
#include "app/measure/InstrumentCalls.h"

#include "app/shell/LindquayApp.h"
#include "app/totalstation/T2.h"
#include "app/totalstation/T2DialogBar.h"
#include "app/totalstation/T2Pages.h"
#include "app/totalstation/T2Program.h"
#include "tools/base/LQBaseApp.h"

namespace tw::measure::instrument {
namespace {

// The program's total-station object, none before the application's total-station services.
T2* T2Object() {
  CLindquayApp* app = GetLindquayApp();
  return app ? app->GetT2() : nullptr;
}

}  // namespace

int IsConnected() {
  T2* t2 = T2Object();
  return t2 ? t2->IsConnected() : 0;
}
int Connect() {
  T2* t2 = T2Object();
  return t2 ? t2->Connect() : 0;
}
void Disconnect() {
  T2* t2 = T2Object();
  if (t2) t2->Disconnect();
}

// Copies the caller's station into a temporary T2Station, so the reduction uses that setup and not
// one held by the instrument object. Without an instrument it returns 0 and leaves out untouched.
int CalcPoint(const TSObservation& obs, const StationCopy& station, PNT* out) {
  T2* t2 = T2Object();
  if (!t2) return 0;
  T2Station s;
  s.occupied = station.occupied;
  s.backsightAzimuth = station.backsightAzimuth;
  s.backsightHz = station.backsightHz;
  s.instrumentHeight = station.instrumentHeight;
  // All three parts are declared present without a check here, so the caller must pass a station
  // that is fully set up.
  s.occupiedSet = s.heightSet = s.backsightObserved = true;
  return t2->CalcPointFromObservation(obs, out, 0, &s);
}

// A missing instrument gives kNull and not 0.0, because zero is a possible height and callers test
// for kNull before converting units.
double GetTargetHeight(int kind) {
  T2* t2 = T2Object();
  return t2 ? t2->GetTargetHeight(kind) : kNull;
}
void SetTargetHeight(double metres, int kind) {
  T2* t2 = T2Object();
  if (t2) t2->SetTargetHeight(metres, kind);
}
int TargetKind() {
  T2* t2 = T2Object();
  return t2 ? t2->TargetKind() : 1;
}
void SetTargetKind(int kind) {
  T2* t2 = T2Object();
  if (t2) t2->SetTargetKind(kind);
}

// The answer depends on the model together with the EDM mode of the current profile, so changing
// the profile can change it.
int IsReflectorlessMode() {
  T2* t2 = T2Object();
  if (!t2) return 0;
  return t2models::IsReflectorlessMode(t2->ModelCopy(), t2->CurrentProfile().edmMode) ? 1 : 0;
}

// A result of exactly 1 counts as success; other codes from the object are reduced to 0, so
// callers can test the answer as a plain flag.
int ReadAngles(TSObservation& obs) {
  T2* t2 = T2Object();
  return t2 && t2->ReadAngles(obs) == 1 ? 1 : 0;
}
int CanSetHorizontalAngle() {
  T2* t2 = T2Object();
  return t2 && t2->IsConnected() && t2models::CanSetHorizontalAngle(t2->ModelCopy()) ? 1 : 0;
}
int SetHorizontalAngle(double degrees) {
  T2* t2 = T2Object();
  return t2 && t2->SetHorizontalAngle(degrees) == 1 ? 1 : 0;
}
int PrismLocked() {
  T2* t2 = T2Object();
  return t2 ? t2->PrismLocked() : 0;
}
void SetLock(int on) {
  T2* t2 = T2Object();
  if (t2) t2->SetLock(on);
}
int KeepsLockOnBacksight() {
  T2* t2 = T2Object();
  constexpr unsigned kRobotic = 0x20001;
  constexpr int kRemoteControl = 3;
  return t2 && t2->ModelCode() == kRobotic && t2->CurrentProfile().radioConnection == kRemoteControl ? 1 : 0;
}
// Writes the same target kind as SetTargetKind, so a later call of either one replaces the choice.
void SetPrismTarget(int target) {
  T2* t2 = T2Object();
  if (t2) t2->SetTargetKind(target);
}
void SearchPrism() {
  T2* t2 = T2Object();
  // The search needs a cancel flag to point at; this one is local, so no caller can cancel through
  // it, and the outcome of the search is not reported.
  int cancel = 0;
  if (t2) t2->SearchPrism(1, &cancel);
}
double GetTolerance(int kind) {
  T2* t2 = T2Object();
  return t2 ? t2->GetTolerance(kind) : 0.0;
}
CString ProfileName() {
  T2* t2 = T2Object();
  return t2 ? CString(t2->GetProfileName().c_str()) : CString();
}
CString ModelName() {
  T2* t2 = T2Object();
  return t2 ? CString(t2models::ModelName(t2->ModelCode()).c_str()) : CString();
}
void SelectDemoModel() {
  T2* t2 = T2Object();
  // Takes the first entry of the model table, so the order of that table decides which model this
  // selects.
  if (t2) t2->SelectModel(t2models::At(0)->code);
}
int IsLaserMeter() {
  T2* t2 = T2Object();
  return t2 && t2->ModelCopy().distanceMeter == 1 ? 1 : 0;
}
double LaserDistance() {
  T2* t2 = T2Object();
  return t2 ? t2->GetDistoReading().distance : kNull;
}
CString LaserDevice() {
  T2* t2 = T2Object();
  return t2 ? CString(t2->GetDistoReading().device.c_str()) : CString();
}
// The program's link posts the readings to the window (the application's laser hook); the object
// announces them only while a window is registered.
void SetLaserReceiver(CWnd* window) {
  T2* t2 = T2Object();
  // The window is registered before the object starts announcing, so a first reading already has a
  // receiver. With null both steps run as well: the hook is cleared and announcing is switched
  // off.
  if (CLQBaseApp* app = LQBaseApp()) app->CEditEx_SetDistoPost(window);
  if (t2) t2->SetDistoWindow(window ? 1 : 0);
}
int ProfileCount() {
  T2* t2 = T2Object();
  return t2 ? t2->ProfileCount() : 0;
}
CString ProfileAt(int index) {
  T2* t2 = T2Object();
  // A null profile pointer, from a missing instrument or from the lookup itself, becomes an empty
  // name.
  const structProfileT2* p = t2 ? t2->ProfileAt(index) : nullptr;
  return p ? CString(p->name.c_str()) : CString();
}
int CurrentProfile() {
  T2* t2 = T2Object();
  return t2 ? t2->CurrentProfileIndex() : -1;
}
void SelectProfile(int index) {
  T2* t2 = T2Object();
  if (t2) t2->SelectProfile(index);
}
void AddProfile(const CString& name) {
  T2* t2 = T2Object();
  if (t2) t2->AddProfile(std::wstring(name.GetString()));
}
void DeleteProfile(int index) {
  T2* t2 = T2Object();
  if (t2) t2->DeleteProfile(index);
}
void ShowConfiguration() {
  T2* t2 = T2Object();
  CLindquayApp* app = GetLindquayApp();
  if (!t2 || !app) return;
  RunConfigurationMenu(*t2, app->IsLandscape());
  // Saved whenever the menu returns, with no test of whether anything was changed.
  app->SaveSettings();
}

// --- turning, searching and the search mode -------------------------------------------------------------

int CanTurn() {
  T2* t2 = T2Object();
  return t2 && t2models::CanTurn(t2->ModelCopy()) ? 1 : 0;
}
int CanSearch() {
  T2* t2 = T2Object();
  return t2 && t2models::CanSearch(t2->ModelCopy()) ? 1 : 0;
}
int TurnTo(double hz, double zenith) {
  T2* t2 = T2Object();
  return t2 && t2->TurnTo(hz, zenith, 1) == 1 ? 1 : 0;
}
int SearchMode() {
  T2* t2 = T2Object();
  return t2 ? t2->CurrentProfile().search.mode : 0;
}
void SetSearchMode(int mode) {
  T2* t2 = T2Object();
  if (!t2) return;
  // The search record is written back as a whole, so it is copied first and only the mode
  // replaced; a fresh record would lose the profile's other search settings.
  T2SearchRecord search = t2->CurrentProfile().search;
  search.mode = mode;
  t2->SetSearchParameters(search);
}
unsigned ModelCode() {
  T2* t2 = T2Object();
  return t2 ? t2->ModelCode() : 0u;
}
int CheckTolerances(const CString& title, double hzSeconds, double vSeconds, double distance) {
  T2* t2 = T2Object();
  // Without an instrument there are no tolerances to compare with, so the answer is 1 and the
  // caller's work is not held up.
  return t2 ? t2->CheckTolerances(std::wstring(title.GetString()), hzSeconds, vSeconds, distance) : 1;
}

}  // namespace tw::measure::instrument

namespace tw::measure::instrumentbar {
namespace {

// Finds the bar in steps, any of which may fail: the application, its services being of the
// program's own kind, the bar, and its window handle. One null result covers all of them.
CT2DialogBar* Bar() {
  CLindquayApp* app = GetLindquayApp();
  auto* services = app ? dynamic_cast<CT2ProgramServices*>(&app->GetTotalStationServices()) : nullptr;
  CT2DialogBar* bar = services ? services->InstrumentBar() : nullptr;
  return bar && bar->GetSafeHwnd() ? bar : nullptr;
}

}  // namespace

void SetMode(int mode) {
  if (CT2DialogBar* b = Bar()) {
    b->SetMeasureMode(mode);
    b->UpdateButtons();
  }
}

void ReturnToPersistentMode() {
  if (CT2DialogBar* b = Bar()) {
    b->RestoreMeasureMode();
    b->UpdateButtons();
  }
}

int IsMapFollow() {
  CT2DialogBar* b = Bar();
  return b ? b->IsMapFollow() : 0;
}

void RebuildButtons(int instrumentType) {
  if (CT2DialogBar* b = Bar()) b->RebuildButtons(instrumentType);
}

void SetAngleOffsetMeasureKind(int kind) {
  // Changes the setting in the bar's core alone; the keys are not redrawn here, so UpdateKeys is
  // needed if they should show it.
  if (CT2DialogBar* b = Bar()) b->Core().Settings().angleOffset = kind;
}

void PostMeasure() {
  // Posted and not sent, so the call returns at once and the measurement starts from the message
  // loop, after the current handler has finished.
  if (CT2DialogBar* b = Bar()) b->PostMessage(WM_COMMAND, CT2DialogBar::kMeasure, 0);
}

void UpdateKeys() {
  if (CT2DialogBar* b = Bar()) b->UpdateButtons();
}

}  // namespace tw::measure::instrumentbar
