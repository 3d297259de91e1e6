/*
 * Answers stake-out's questions about the open job by passing them on to the job's points, its
 * stake list and the current surface. Point calls go through Points(), stake-list calls test that
 * a job is open before they touch the document, and a failed query comes back as false, 0 or an
 * empty string. Nothing is kept between calls, so a job closed in the meantime is noticed on the
 * next one.
 */
#include "app/stakeout/JobCalls.h"

#include "app/jobdata/CgPointLQ.h"
#include "app/jobdata/LXDocLQ.h"
#include "app/jobdata/SurfaceLQ.h"
#include "app/jobdata/SvPnts.h"
#include "app/jobdata/ZonesLQ.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/MainFrm.h"
#include "surface/api/kv.h"

namespace tw::stakeout::job {
namespace {

CLindquayApp* App() { return GetLindquayApp(); }
bool JobOpen() {
  CLindquayApp* app = App();
  return app && app->IsJobOpened();
}
// Null covers three cases at once: no application, no open job, or a points base that is not a
// CSvPnts.
CSvPnts* Points() { return JobOpen() ? dynamic_cast<CSvPnts*>(App()->GetPointsBase()) : nullptr; }
CgPointLQ* Lookup(const CString& name) {
  CSvPnts* pts = Points();
  return pts && !name.IsEmpty() ? pts->NameLookup(name) : nullptr;
}

}  // namespace

bool ResolvePnt(const CString& name, PNT* out) {
  CgPointLQ* p = Lookup(name);
  if (!p) return false;
  p->getPnt(out);
  return true;
}

bool PointExists(const CString& name) { return Lookup(name) != nullptr; }

int NextPoint(PNT* inOut) {
  CSvPnts* pts = Points();
  return pts ? pts->NextPoint(inOut) : 0;
}

int PrevPoint(PNT* inOut) {
  CSvPnts* pts = Points();
  return pts ? pts->PrevPoint(inOut) : 0;
}

int NearestPoint(double n, double e, PNT* out) {
  CSvPnts* pts = Points();
  CgPointLQ* p = pts ? pts->NearestPoint(n, e, 0) : nullptr;
  if (!p) return 0;
  p->getPnt(out);
  return 1;
}

int BrowseSelect(PNT* out) {
  CMainFrame* frame = App() ? App()->GetMainFrame() : nullptr;
  auto* p = frame ? dynamic_cast<CgPointLQ*>(frame->DBFBrowseSelect()) : nullptr;
  if (!p) return 0;
  p->getPnt(out);
  return 1;
}

void ResetStakeOrder() {
  if (JobOpen()) theLXDoc().stakingList().m_currentStakeOrder = 0;
}

int NextToStake(PNT* out) { return JobOpen() ? theLXDoc().stakingList().NextToStake(out) : 0; }

int PrevToStake(PNT* out) { return JobOpen() ? theLXDoc().stakingList().PrevToStake(out) : 0; }

void MarkStaked(const PNT& design) {
  if (JobOpen()) theLXDoc().stakingList().MarkStaked(&design);
}

void MarkPointStaked(const CString& name) {
  CgPointLQ* p = Lookup(name);
  // A found point proves that a job is open, so the document is used below without another
  // JobOpen() test. A role other than 2 leaves the stake list alone.
  if (!p || p->getRole() != 2) return;
  PNT record;
  p->getPnt(&record);
  theLXDoc().stakingList().MarkStaked(&record);
}

std::string CurrentSurfaceName() {
  SurfaceLQ* surface = App() ? App()->m_pCurrentSurface : nullptr;
  const char* name = surface ? surface->getNameChar() : nullptr;
  return name ? std::string(name) : std::string();
}

bool SurfaceZ(double easting, double northing, double* z) {
  const std::string name = CurrentSurfaceName();
  double v = 0.0;
  // The engine writes to a local, so the caller's *z keeps its old value unless kvGetZ answers 1.
  if (name.empty() || kvGetZ(name.c_str(), easting, northing, &v) != 1) return false;
  *z = v;
  return true;
}

}  // namespace tw::stakeout::job
