// The survey manager's checks of a setup (check backsight, check shot), the benchmark shot and
// moving the instrument up to a new station: measure modes 22, 23, 21 and 24 of the
// instrument tool bar.
#include <cassert>

#include "app/measure/InstrumentCalls.h"
#include "app/measure/CheckDlgs.h"
#include "app/measure/HostCalls.h"
#include "app/measure/JobPointsCalls.h"
#include "app/measure/SurveyManager.h"
#include "app/measure/MainFrameCalls.h"
#include "app/measure/MapCalls.h"
#include "platform/framework/Wnd.h"

using namespace tw::measure;

namespace {
CString Text(int id) { return host::Text(id); }
}  // namespace

// --- check backsight ------------------------------------------------------------------------------------

void SurveyManager::StartCheckBacksight() {
  assert(tw::IsUiThread());
  // The check needs a backsight to compare with, so without a ready station the mode ends here and
  // the bar goes back before anything is turned.
  if (!IsStationReady()) {
    Message(25997, 25998);
    instrumentbar::ReturnToPersistentMode();
    return;
  }
  // A refused question or a failed turn does not stop the check: mode 22 starts either way and the
  // surveyor can aim by hand.
  if (instrument::CanTurn() && instrument::CanSearch() &&
      host::AskYesNoHelp(Text(25997), Text(15103), L"check_backsight.htm")) {
    const TSObservation& bs = m_current.m_backsightObs;
    if (instrument::TurnTo(bs.HorizAngle, bs.Zenith)) {
      // The search mode in use is saved and put back after the search, so that the check does not
      // change the surveyor's setting.
      const int mode = instrument::SearchMode();
      instrument::SetSearchMode(32);
      instrument::SearchPrism();
      instrument::SetSearchMode(mode);
    }
  }
  map::SetMessage(Text(25999));
  instrumentbar::SetMode(22);
  mainframe::ShowMain();
}

void SurveyManager::CheckBacksight(TSObservation* obs) {
  assert(tw::IsUiThread());
  map::SetMessage(CString());
  instrumentbar::ReturnToPersistentMode();
  // A null observation means the mode was left: the message is cleared, the bar goes back and no
  // dialog opens.
  if (obs) {
    CDlgCheckBs dlg(m_current, *obs);
    dlg.DoModal();
    if (dlg.m_bReset) SetupChanged();
  }
  mainframe::ShowMain();
}

// --- check shot -----------------------------------------------------------------------------------------

void SurveyManager::StartCheckShot() {
  assert(tw::IsUiThread());
  map::StartPick(Text(25995), &SurveyManager::OnCheckShotPointPicked);
}

// The map calls this without an object, so the manager is fetched through Instance(), which is
// null once the manager is gone.
void SurveyManager::OnCheckShotPointPicked(int code, CgPoint* point) {
  SurveyManager* m = Instance();
  if (!m) return;
  map::EndPick();
  if (code != map::kPicked) {
    map::ClearPickRequest();
    instrumentbar::ReturnToPersistentMode();
    return;
  }
  if (!point) return;
  // The point is copied before mode 23 starts, because CheckShot and CheckShotPosition compare
  // with m_checkPnt.
  points::GetPnt(point, &m->m_checkPnt);
  CString message;
  message.Format(Text(25982).GetString(), m->m_checkPnt.name);
  map::SetMessage(message);
  instrumentbar::SetMode(23);
}

void SurveyManager::CheckShot(TSObservation* obs) {
  assert(tw::IsUiThread());
  map::SetMessage(CString());
  instrumentbar::ReturnToPersistentMode();
  if (!obs) return;
  // Only a result of 1 stores the shot as a point; with any other result it is dropped.
  if (CDlgCheckShot::Run(m_checkPnt, obs, nullptr) == 1) StoreObservation(*obs, 120, CString());
}

// Compares a finished position instead of an observation; nothing is stored here, and the caller
// decides by the dialog's result.
int SurveyManager::CheckShotPosition(const PNT& position) {
  assert(tw::IsUiThread());
  return CDlgCheckShot::Run(m_checkPnt, nullptr, &position);
}

// --- benchmark ------------------------------------------------------------------------------------------

void SurveyManager::StartShootBenchmark() {
  assert(tw::IsUiThread());
  map::SetMessage(Text(25993));
  instrumentbar::SetMode(21);
  // m_checkPnt is shared with the check shot, so it is emptied here or the last check's point
  // would show up as the benchmark.
  crds_initPnt(&m_checkPnt);
  const double hi = instrument::GetTargetHeight(4);
  m_dCheckHI = defined(hi) ? host::MetresToJob(hi) : 0.0;
}

void SurveyManager::ShootBenchmark(TSObservation* obs) {
  assert(tw::IsUiThread());
  map::SetMessage(CString());
  instrumentbar::ReturnToPersistentMode();
  if (!obs) return;
  // The shot is kept so that it outlives the dialog during a map pick. OnBenchmarkPointPicked
  // passes m_checkObs itself, which needs no copy.
  if (obs != &m_checkObs) m_checkObs = *obs;
  CDlgShootBm dlg(m_checkPnt, m_checkObs, m_dCheckHI, m_current);
  const INT_PTR r = dlg.DoModal();
  if (r == IDOK) SetupChanged();
  if (r == CDlgShootBm::kPickResult) map::StartPick(Text(25994), &SurveyManager::OnBenchmarkPointPicked);
}

void SurveyManager::OnBenchmarkPointPicked(int code, CgPoint* point) {
  SurveyManager* m = Instance();
  if (!m) return;
  map::EndPick();
  // A cancelled pick leaves m_checkPnt as it was; the dialog still opens again with the same shot.
  if (code == map::kPicked && point) points::GetPnt(point, &m->m_checkPnt);
  else if (code != map::kPicked) map::ClearPickRequest();
  m->ShootBenchmark(&m->m_checkObs);
}

// --- move instrument ------------------------------------------------------------------------------------

void SurveyManager::MoveInstrument(int state, const PNT* station) {
  assert(tw::IsUiThread());
  const CString title = Text(26000);
  auto ask = [&](int textId) { return host::AskYesNoHelp(title, Text(textId), L"Move_Instrument.htm"); };
  // State 0 ends the mode, 1 starts it and 2 follows the stored foresight. A "no" stops the move
  // where it stands, except at the reconnect question, where it only ends the retries.
  switch (state) {
    case 0:
      instrumentbar::ReturnToPersistentMode();
      map::SetMessage(CString());
      break;
    case 1:
      map::SetMessage(CString());
      if (!ask(26001)) return;
      instrumentbar::SetMode(24);
      map::SetMessage(Text(26002));
      break;
    case 2: {
      map::SetMessage(CString());
      if (!ask(26003)) return;
      if (!ask(26004)) return;
      // Reconnect after the instrument was carried; the surveyor may try again.
      for (;;) {
        instrument::Disconnect();
        if (instrument::Connect()) break;
        if (!ask(26005)) break;
      }
      if (!ask(26006)) return;
      if (!station) return;
      PNT* old = m_current.GetOccupiedPnt();
      // The new station becomes the occupied point and the one occupied until now its backsight,
      // so the old name must be looked up while m_current still holds it.
      CgPoint* occupied = points::Lookup(station->name);
      CgPoint* backsight = old ? points::Lookup(old->name) : nullptr;
      StationSetup(0, nullptr, nullptr, occupied, backsight);
      break;
    }
    default: break;
  }
}

int SurveyManager::MeasureMoveStation(TSObservation& obs) {
  PNT stored;
  crds_initPnt(&stored);
  // The stored copy carries the name as the store dialog left it, and state 2 finds the station by
  // that name. A refused store only ends the mode.
  const int done = StoreObservation(obs, 120, CString(), &stored);
  MoveInstrument(0);
  if (done) MoveInstrument(2, &stored);
  return done;
}
