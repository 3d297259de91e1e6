#include "app/jobdata/StoreEditHook.h"

#include "platform/framework/Afx.h"

namespace tw::jobdata {

// Answered by the store/edit point dialog once it is part of the program.
int RunStoreEditDialog(StoreEditRun run, PNT* pnt, CWnd* parent, const std::function<void(const PNT&)>& pointStored) {
  (void)run, (void)pnt, (void)parent, (void)pointStored;
  return IDCANCEL;
}

}  // namespace tw::jobdata
