/*
 * Both ways of running the store/edit dialog share one dialog object that lives for this call, and
 * their results are folded into IDOK or IDCANCEL; without a point to edit no dialog is run and the
 * answer is IDCANCEL.
 */
#include "app/jobdata/StoreEditHook.h"

#include "app/jobdata/DlgEditPnts.h"
#include "platform/framework/Afx.h"

namespace tw::jobdata {

int RunStoreEditDialog(StoreEditRun run, PNT* pnt, CWnd* parent, const std::function<void(const PNT&)>& pointStored) {
  CDlgEditPnts dlg(parent);
  if (run == StoreEditRun::kEnterPoints) return CDlgEditPnts::EnterPoints(dlg, pointStored) > 0 ? IDOK : IDCANCEL;
  if (!pnt) return IDCANCEL;
  return dlg.StorePoint(pnt, 0, nullptr, nullptr, CString()) == 1 ? IDOK : IDCANCEL;
}

}  // namespace tw::jobdata
