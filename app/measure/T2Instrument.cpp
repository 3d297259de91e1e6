/*
 * Passes the survey code's instrument requests on to a T2 object held by plain pointer, which may
 * be null. Queries then answer with a fallback value and commands do nothing, so callers need no
 * check of their own. On the way, several T2 results are narrowed to 1 or 0, and text is converted
 * between CString and std::wstring. Two operations also involve the application object: the laser
 * receiver is registered with it, and the configuration menu has it save the settings.
 */
#include "app/measure/T2Instrument.h"

#include "app/shell/LindquayApp.h"
#include "app/totalstation/T2.h"
#include "app/totalstation/T2Pages.h"
#include "tools/base/LQBaseApp.h"

using namespace tw::measure;

int T2InstrumentSeam::IsConnected() { return m_t2 ? m_t2->IsConnected() : 0; }
int T2InstrumentSeam::Connect() { return m_t2 ? m_t2->Connect() : 0; }
void T2InstrumentSeam::Disconnect() {
  if (m_t2) m_t2->Disconnect();
}

int T2InstrumentSeam::CalcPoint(const TSObservation& obs, const StationCopy& station, PNT* out) {
  if (!m_t2) return 0;
  T2Station s;
  s.occupied = station.occupied;
  s.backsightAzimuth = station.backsightAzimuth;
  s.backsightHz = station.backsightHz;
  s.instrumentHeight = station.instrumentHeight;
  // These flags declare the station complete whatever the copied values are, so the caller must
  // make sure it is ready first, as SurveyManager::PreviewPoint does with IsStationReady.
  s.occupiedSet = s.heightSet = s.backsightObserved = true;
  return m_t2->CalcPointFromObservation(obs, out, 0, &s);
}

// kNull rather than 0 marks a missing instrument, because 0 is a possible target height.
double T2InstrumentSeam::GetTargetHeight(int kind) { return m_t2 ? m_t2->GetTargetHeight(kind) : kNull; }
void T2InstrumentSeam::SetTargetHeight(double metres, int kind) {
  if (m_t2) m_t2->SetTargetHeight(metres, kind);
}
int T2InstrumentSeam::TargetKind() { return m_t2 ? m_t2->TargetKind() : 1; }
void T2InstrumentSeam::SetTargetKind(int kind) {
  if (m_t2) m_t2->SetTargetKind(kind);
}

int T2InstrumentSeam::IsReflectorlessMode() {
  if (!m_t2) return 0;
  // The answer depends on the model and on the distance mode of the current profile together, so
  // it can change when another profile is selected.
  return t2models::IsReflectorlessMode(m_t2->ModelCopy(), m_t2->CurrentProfile().edmMode) ? 1 : 0;
}

// Only a T2 result of exactly 1 counts as success; any other value becomes 0.
int T2InstrumentSeam::ReadAngles(TSObservation& obs) { return m_t2 && m_t2->ReadAngles(obs) == 1 ? 1 : 0; }
int T2InstrumentSeam::CanSetHorizontalAngle() {
  // Unlike CanTurn and CanSearch, which ask only about the model, this also requires a live
  // connection.
  return m_t2 && m_t2->IsConnected() && t2models::CanSetHorizontalAngle(m_t2->ModelCopy()) ? 1 : 0;
}
int T2InstrumentSeam::SetHorizontalAngle(double degrees) {
  return m_t2 && m_t2->SetHorizontalAngle(degrees) == 1 ? 1 : 0;
}
int T2InstrumentSeam::PrismLocked() { return m_t2 ? m_t2->PrismLocked() : 0; }
void T2InstrumentSeam::SetLock(int on) {
  if (m_t2) m_t2->SetLock(on);
}
int T2InstrumentSeam::KeepsLockOnBacksight() {
  constexpr unsigned kRobotic = 0x20001;
  constexpr int kRemoteControl = 3;
  // Both conditions must hold: the same model with another radio connection in its profile gives
  // 0.
  return m_t2 && m_t2->ModelCode() == kRobotic && m_t2->CurrentProfile().radioConnection == kRemoteControl ? 1 : 0;
}
void T2InstrumentSeam::SetPrismTarget(int target) {
  // This makes the same T2 call as SetTargetKind, so either one changes what TargetKind reports.
  if (m_t2) m_t2->SetTargetKind(target);
}
void T2InstrumentSeam::SearchPrism() {
  int cancel = 0;
  if (m_t2) m_t2->SearchPrism(1, &cancel);
}
double T2InstrumentSeam::GetTolerance(int kind) { return m_t2 ? m_t2->GetTolerance(kind) : 0.0; }
CString T2InstrumentSeam::ProfileName() { return m_t2 ? CString(m_t2->GetProfileName().c_str()) : CString(); }
CString T2InstrumentSeam::ModelName() {
  return m_t2 ? CString(t2models::ModelName(m_t2->ModelCode()).c_str()) : CString();
}
void T2InstrumentSeam::SelectDemoModel() {
  // The demo model is the first entry of the model table, so the order of that table matters here.
  if (m_t2) m_t2->SelectModel(t2models::At(0)->code);
}
int T2InstrumentSeam::IsLaserMeter() { return m_t2 && m_t2->ModelCopy().distanceMeter == 1 ? 1 : 0; }
double T2InstrumentSeam::LaserDistance() { return m_t2 ? m_t2->GetDistoReading().distance : kNull; }
CString T2InstrumentSeam::LaserDevice() { return m_t2 ? CString(m_t2->GetDistoReading().device.c_str()) : CString(); }
// The program's link posts the readings to the window (the application's laser hook); the object
// announces them only while a window is registered.
void T2InstrumentSeam::SetLaserReceiver(CWnd* window) {
  // The window is registered before the announcements are switched on, so a receiver is in place
  // for the first reading. A null window undoes both: it is passed to the application and the T2
  // object gets 0.
  if (CLQBaseApp* app = LQBaseApp()) app->CEditEx_SetDistoPost(window);
  if (m_t2) m_t2->SetDistoWindow(window ? 1 : 0);
}
int T2InstrumentSeam::ProfileCount() { return m_t2 ? m_t2->ProfileCount() : 0; }
CString T2InstrumentSeam::ProfileAt(int index) {
  const structProfileT2* p = m_t2 ? m_t2->ProfileAt(index) : nullptr;
  // A missing instrument and an index for which T2 returns no profile both give an empty name.
  return p ? CString(p->name.c_str()) : CString();
}
// Without an instrument the index is -1, while ProfileCount gives 0.
int T2InstrumentSeam::CurrentProfile() { return m_t2 ? m_t2->CurrentProfileIndex() : -1; }
void T2InstrumentSeam::SelectProfile(int index) {
  if (m_t2) m_t2->SelectProfile(index);
}
void T2InstrumentSeam::AddProfile(const CString& name) {
  if (m_t2) m_t2->AddProfile(std::wstring(name.GetString()));
}
void T2InstrumentSeam::DeleteProfile(int index) {
  if (m_t2) m_t2->DeleteProfile(index);
}
void T2InstrumentSeam::ShowConfiguration() {
  CLindquayApp* app = GetLindquayApp();
  // Both objects are checked before the menu opens, since the application supplies the screen
  // orientation and saves the settings afterwards.
  if (!m_t2 || !app) return;
  RunConfigurationMenu(*m_t2, app->IsLandscape());
  app->SaveSettings();
}

// --- turning, searching and the search mode -------------------------------------------------------------

int T2InstrumentSeam::CanTurn() { return m_t2 && t2models::CanTurn(m_t2->ModelCopy()) ? 1 : 0; }
int T2InstrumentSeam::CanSearch() { return m_t2 && t2models::CanSearch(m_t2->ModelCopy()) ? 1 : 0; }
int T2InstrumentSeam::TurnTo(double hz, double zenith) { return m_t2 && m_t2->TurnTo(hz, zenith, 1) == 1 ? 1 : 0; }
int T2InstrumentSeam::SearchMode() { return m_t2 ? m_t2->CurrentProfile().search.mode : 0; }
void T2InstrumentSeam::SetSearchMode(int mode) {
  if (!m_t2) return;
  // The whole search record is read, changed in one field and written back, so the profile's other
  // search parameters survive a change of mode.
  T2SearchRecord search = m_t2->CurrentProfile().search;
  search.mode = mode;
  m_t2->SetSearchParameters(search);
}
unsigned T2InstrumentSeam::ModelCode() { return m_t2 ? m_t2->ModelCode() : 0u; }
int T2InstrumentSeam::CheckTolerances(const CString& title, double hzSeconds, double vSeconds, double distance) {
  // Without an instrument the result is 1, not the 0 that CanTurn or TurnTo would give.
  return m_t2 ? m_t2->CheckTolerances(std::wstring(title.GetString()), hzSeconds, vSeconds, distance) : 1;
}
