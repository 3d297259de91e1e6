/*
 * Gives measuring access to the open job's points: looking up, listing and storing them, directly
 * or through the store dialog. The point access object is fetched on each call and may be missing,
 * or present without a points table, so both cases are tested where the table is needed. After a
 * successful store, the record's name is the link back to the stored job point.
 */
#include "app/measure/JobPointsCalls.h"

#include <algorithm>

#include "app/jobdata/CgPointLQ.h"
#include "app/jobdata/CgPointsLQ.h"
#include "app/jobdata/DlgEditPnts.h"
#include "app/jobdata/SvPnts.h"
#include "app/measure/ProgramObjects.h"
#include "tools/model/CgPoint.h"

namespace tw::measure::points {

using program::App;
using program::JobPoints;

int IsOpen() {
  CSvPnts* p = JobPoints();
  return p && p->GetPoints() ? 1 : 0;
}

long PointCount() {
  CSvPnts* p = JobPoints();
  return p && p->GetPoints() ? p->PointCount() : 0;
}

CgPoint* Lookup(const CString& name) {
  CSvPnts* p = JobPoints();
  return p && !name.IsEmpty() ? p->NameLookup(name.GetString()) : nullptr;
}

void GetPnt(CgPoint* point, PNT* out) {
  // Initialised before the null test, so a missing point leaves a clean record and not the
  // caller's old values.
  crds_initPnt(out);
  if (point) point->getPnt(out);
}

int NameExists(const CString& name) {
  CSvPnts* p = JobPoints();
  return p ? p->NameExists(name.GetString()) : 0;
}

int AlphaNumericIds() { return App() ? App()->Settings().alphaNumericIds : 0; }
// The lower bound is raised to at least 1: a setting of 0 gives 1, a setting of 100 stays 100.
int PointIdRangeMin() { return App() ? std::max(1, App()->Settings().pointIdRangeMin) : 1; }
int PointIdRangeMax() { return App() ? App()->Settings().pointIdRangeMax : 999999; }

int StorePoint(PNT* pnt, int overwrite, int surface, int role, int dtm, int pntSurv, int zone, int line, int undo) {
  CSvPnts* p = JobPoints();
  return p ? p->StorePoint(pnt, overwrite, surface, role, dtm, pntSurv, zone, line, undo) : 0;
}

// Callers' flags go to the dialog unchanged, so both constants must keep the same value.
static_assert(kOfferTraverse == CDlgEditPnts::kOfferTraverse);

int StoreWithDialog(PNT* pnt, unsigned flags, TSObservation* obs, const CString& prompt, int* traverse) {
  // Cleared before the dialog runs, so a cancelled store does not leave an earlier traverse answer
  // behind.
  if (traverse) *traverse = 0;
  CDlgEditPnts dlg;
  if (dlg.StorePoint(pnt, flags, obs, nullptr, prompt) != 1) return 0;
  if (traverse) *traverse = dlg.StoredAsTraverse();
  return 1;
}

CgPoint* StoredPoint(const PNT& pnt) { return Lookup(pnt.name); }

void ForEachPoint(const std::function<void(CgPoint*)>& visit) {
  CSvPnts* p = JobPoints();
  if (!p || !p->GetPoints()) return;
  p->GetPoints()->pointMap().ForEach([&](CgPointLQ* point) {
    visit(point);
    return true;
  });
}

}  // namespace tw::measure::points
