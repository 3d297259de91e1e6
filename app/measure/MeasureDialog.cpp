/*
 * Lets an installed script operate a modal dialog from inside the dialog's own message loop.
 * OnInitDialog starts a timer if there is a script, OnTimer waits for the dialog to become active
 * and then runs it, and the remaining methods are what the script uses to act on controls.
 */
#include "app/measure/MeasureDialog.h"

#include "app/measure/MeasureSeams.h"
#include "platform/grid/GridCtrl.h"
#include "platform/grid/GridList.h"

namespace {
CMeasureDialog::Script g_script;
}

void CMeasureDialog::SetScript(Script script) { g_script = std::move(script); }

BOOL CMeasureDialog::OnInitDialog() {
  const BOOL r = CXGDialog::OnInitDialog();
  if (g_script) SetTimer(kScriptTimer, 1);
  return r;
}

void CMeasureDialog::OnTimer(UINT_PTR id) {
  if (id != kScriptTimer) return CXGDialog::OnTimer(id);
  // The script starts once the dialog is the active window (at most about a second).
  if (CWnd::GetActiveWindow() != this && ++m_nWaits < 500) return;
  // Stopped before the script runs, since a script that pumps messages would otherwise be started
  // again by the next tick.
  KillTimer(kScriptTimer);
  if (Script s = g_script) s(*this);
}

void CMeasureDialog::Command(int id, UINT notification) { SendMessage(WM_COMMAND, MAKEWPARAM(id, notification), 0); }

void CMeasureDialog::Type(int id, const wchar_t* text) {
  SetDlgItemText(id, text);
  Command(id, EN_KILLFOCUS);
}

CString CMeasureDialog::ItemText(int id) {
  CString t;
  GetDlgItemText(id, t);
  return t;
}

void CMeasureDialog::ReadValue(int id, double& value, bool angle) {
  CString t;
  GetDlgItemText(id, t);
  value = tw::measure::ReadField(t, value, angle);
}

void CMeasureDialog::SetUpListGrid(CGridCtrl& g, int columns) { tw::SetUpListGrid(g, columns); }

int CMeasureDialog::ClickedGridRow(LPARAM lParam, int gridId) {
  const NMHDR* hdr = reinterpret_cast<const NMHDR*>(lParam);
  // The code is checked before the cast below, which holds only for the grid's own notification
  // record.
  if (!hdr || hdr->idFrom != static_cast<UINT_PTR>(gridId) || hdr->code != NM_CLICK) return -1;
  return reinterpret_cast<const NM_GRIDVIEW*>(lParam)->iRow;
}
