/*
 * Runs the cut sheet dialog, which picks a file path, has the raw file's stake records written
 * there and opens the result in the viewer. Both the new-report and the existing-report key get
 * their path from the same browser call, differing only in its mode.
 */
#include "app/stakeout/CutSheetRpt.h"

#include "app/stakeout/HostCalls.h"
#include "app/stakeout/StkManager.h"

CCutSheetRpt::CCutSheetRpt(StkManager& manager, CWnd* parent) : CXGDialog(kTemplate, parent), m_mgr(manager) {}

BOOL CCutSheetRpt::OnInitDialog() {
  SetTitle(tw::stakeout::host::Text(20932));
  SetKeyLayout(3);
  SetLeftKey(tw::stakeout::host::Text(20933), -1);
  SetMiddleKey(tw::stakeout::host::Text(20934), -1);
  SetRightKey(GetAltRightKeyText(), -1);
  SetHelpPage(L"cut_sheet_reports.htm");
  CXGDialog::OnInitDialog();
  for (UINT id : kHiddenKinds)
    if (CWnd* c = GetDlgItem(id)) c->ShowWindow(SW_HIDE);
  // The group runs from 1195 to 1198 although only the first button stays visible. The check
  // agrees with m_nKind, which starts at 1.
  CheckRadioButton(kStaked, kHiddenKinds[2], kStaked);
  return TRUE;
}

void CCutSheetRpt::OnOK() {
  CString path;
  // Cancelling the browser ends the key press without a message, and path is still empty then.
  if (!tw::stakeout::host::BrowseFile(tw::stakeout::host::Text(20938), tw::stakeout::host::JobFolder(), kSaveMode,
                                      &path))
    return;
  // The viewer opens only after a nonzero answer, so a failed run shows the message instead of a
  // missing or stale file.
  if (tw::stakeout::host::MakeCutSheet(path, m_nKind)) {
    tw::stakeout::host::ShowReport(path);
  } else {
    tw::stakeout::host::ShowMessage(GetTitle(), tw::stakeout::host::Text(20937));
  }
}

void CCutSheetRpt::OnViewReport() {
  CString path;
  if (tw::stakeout::host::BrowseFile(tw::stakeout::host::Text(20938), tw::stakeout::host::JobFolder(), kOpenMode,
                                     &path))
    tw::stakeout::host::ShowReport(path);
}

BOOL CCutSheetRpt::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(static_cast<DWORD>(wParam));
  const UINT code = HIWORD(static_cast<std::uintptr_t>(wParam));
  if (id == kStaked && code == BN_CLICKED) {
    m_nKind = 1;
    return TRUE;
  }
  if (id == kMiddleKey) {
    OnViewReport();
    return TRUE;
  }
  return CXGDialog::OnCommand(wParam, lParam);
}
