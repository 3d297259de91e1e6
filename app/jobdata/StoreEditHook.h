#pragma once
// The one way the coordinate grid runs the store/edit point dialog: editing one point, or the
// manual entry loop that stores new points one after another.

#include <functional>

struct PNT;
class CWnd;

namespace tw::jobdata {

enum class StoreEditRun {
  // StorePoint on *pnt with no flags, no observation and an empty title; *pnt holds the
  // stored point after IDOK.
  kEditPoint,
  // The manual entry loop; pointStored is called after each point stored (pnt is unused).
  kEnterPoints,
};

// IDOK when the (last) point was stored, IDCANCEL otherwise.
int RunStoreEditDialog(StoreEditRun run, PNT* pnt, CWnd* parent, const std::function<void(const PNT&)>& pointStored);

}  // namespace tw::jobdata
