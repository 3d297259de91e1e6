// Multi-set rounds: the work flow between the instrument bar's rounds mode, the station setup
// and the targets list.
#include <cassert>

#include "app/measure/InstrumentCalls.h"
#include "app/measure/HostCalls.h"
#include "app/measure/MultiSetDlgs.h"
#include "app/measure/MapCalls.h"
#include "app/measure/OrientateDlgs.h"
#include "app/measure/SurveyManager.h"
#include "platform/framework/Wnd.h"

using namespace tw::measure;

CMultiSetListDlg* SurveyManager::GetMultiSetListDlg() {
  // The dialog is built on first use and then kept. The rounds depend on this: state 2 adds its
  // reading to the same list that state 0 or 1 filled before.
  if (!m_pMultiSetList) m_pMultiSetList = std::make_unique<CMultiSetListDlg>(*this);
  return m_pMultiSetList.get();
}

// Works as a small state machine: 0 starts the rounds, 1 resumes after the station setup, 2 takes
// a reading and 3 shows the list. States 0 to 2 end by calling state 3 when they have something to
// list. Only state 2 looks at obs.
void SurveyManager::MultiSet(int state, TSObservation* obs) {
  assert(tw::IsUiThread());
  CMultiSetListDlg* list = GetMultiSetListDlg();
  switch (state) {
    case 0:
      if (IsStationReady() && host::AskYesNo(host::Text(26007), host::Text(26008))) {
        const PNT* bs = m_current.GetBacksightPnt();
        list->ResetTargets(bs ? CString(bs->name) : CString());
        // ResetTargets must come first, since the backsight entry it leaves in the list supplies
        // the name for this reading.
        list->AddObservation(list->Backsight()->name, m_current.m_backsightObs);
        m_multiSet = m_current;
        MultiSet(3);
        return;
      }
      StationSetup(1);
      return;
    case 1: {
      // The record is copied out of the dialog before StationSetup(3) runs, and m_multiSet is then
      // taken from that copy.
      if (m_pSetupDlg) m_setup = m_pSetupDlg->GetRecord();
      StationSetup(3);
      m_multiSet = m_setup.m_orientate;
      DrawSetup(&m_multiSet);
      const PNT* bs = m_multiSet.GetBacksightPnt();
      list->ResetTargets(bs ? CString(bs->name) : CString());
      MultiSet(3);
      return;
    }
    case 2: {
      map::SetMessage(CString());
      const CString name = list->GetTargetName();
      if (name.IsEmpty() || !obs) return;  // no target: the reading is dropped, the list stays shut
      list->AddObservation(name, *obs);
      MultiSet(3);
      return;
    }
    case 3: {
      if (list->DoModal() == IDOK) {
        instrumentbar::SetMode(3);
        CString text;
        text.Format(host::Text(25982).GetString(), list->GetTargetName().GetString());
        map::SetMessage(text);
      } else {
        // Leaving the list removes the setup drawing from state 1 and the prompt set when a target
        // was last chosen.
        DrawSetup(nullptr);
        instrumentbar::ReturnToPersistentMode();
        map::SetMessage(CString());
        map::Update();
      }
      return;
    }
    default: return;
  }
}
