#include "app/measure/MeasureDialog.h"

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
