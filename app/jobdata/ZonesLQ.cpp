/*
 * Draws one side of a road template, holds a surface's source data and runs the job's stake list.
 * The template code walks the zones by priority, turns each zone's offset and height at a station
 * into a job point through the alignment and its profile, and sends the result to the drawing
 * layer or a cross-section surface. The stake list has no storage of its own: membership, order
 * and state are the stake order and role on the job points, so a change is made on the point,
 * rewritten to the points table, and then shown by filling the grid again.
 */
#include "app/jobdata/ZonesLQ.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <vector>

#include "app/jobdata/AlignmentLQ.h"
#include "app/jobdata/CgPointLQ.h"
#include "app/jobdata/CgPointsLQ.h"
#include "app/jobdata/CrossSectsLQ.h"
#include "app/jobdata/FindDlg.h"
#include "app/jobdata/GeometryLQ.h"
#include "app/jobdata/JobData.h"
#include "app/jobdata/ModelCollectionsLQ.h"
#include "app/jobdata/ModelSeams.h"
#include "app/jobdata/ProfileLQ.h"
#include "platform/grid/GridCtrl.h"
#include "tools/base/LoadStr.h"
#include "tools/model/FStream.h"
#include "tools/model/PntList2D.h"

using tw::jobdata::GetModelSeams;
using tw::jobdata::GetModelSettings;

// ---------------------------------------------------------------------------------------------
// Template zones

ZonesLQ::ZonesLQ(Object* parent) : Zones(parent) {}
ZonesLQ::~ZonesLQ() = default;

bool ZonesLQ::IsLeft() const { return getSide() == 2; }

// Empties the zones' drawings but keeps their segments and keys, so a later draw can reuse them. A
// zone with key 0 has no segment yet and is passed over.
void ZonesLQ::FlushZones() {
  auto& seam = *GetModelSeams().draw;
  for (POSITION pos = zone().GetHeadPosition(); pos;) {
    Zone* z = zone().GetNext(pos);
    if (!z || z->getNDCkey() == 0) continue;
    seam.OpenSegmentByKey(z->getNDCkey());
    seam.FlushContents(z->getNDCkey(), "geometry");
    seam.CloseSegment();
  }
}

void ZonesLQ::ColourZones() {
  auto& seam = *GetModelSeams().draw;
  int k = IsLeft() ? 23 : 33;
  // The zones' segments live under the side's own.
  if (zone().getNDCkey() == 0) zone().setNDCkey(getNDCkey());
  // Passing a zone's own priority fetches the zone after it, and null ends the walk. The colour
  // index goes up by one per zone: three left zones get 23, 24 and 25, three right ones 33, 34 and
  // 35. Draw relies on this loop to create the segments it then fills.
  for (Zone* z = getZoneByPriority(0); z; z = getZoneByPriority(z->getPriority())) {
    if (z->getNDCkey() == 0) z->CreateNDCSegment(nullptr);
    z->SetClrIndex(k);
    seam.OpenSegmentByKey(z->getNDCkey());
    seam.SetColorByIndex("faces", k);
    seam.SetColorByIndex("edges", seam.ForegroundColour());
    seam.SetColorByIndex("lines", 5);
    seam.CloseSegment();
    ++k;
  }
}

void ZonesLQ::DrawSection(double station, double baseHeight, double heightFactor, int mode) {
  DrawSectionAt(station, baseHeight, heightFactor, mode);
}

// Runs from the centre line outwards, one point per zone at its outer edge. Offsets come from the
// zones unsigned by side, so the left side is mirrored here: a left edge at 3.5 is drawn at -3.5.
int ZonesLQ::DrawSectionAt(double station, double baseElevation, double exaggeration, int flag) {
  if (zone().IsEmpty()) return 0;
  auto& seam = *GetModelSeams().draw;
  seam.RestartInk();
  seam.InsertSectionPoint(0.0, baseElevation, 0);
  for (Zone* z = getZoneByPriority(0); z; z = getZoneByPriority(z->getPriority())) {
    double offset = getZoneOffset(z, station, flag);
    double inner = 0.0;
    const double vert = getZoneVertOffset(z, station, &inner, flag);
    if (IsLeft()) offset = -offset;
    const double y = (vert + baseElevation) * exaggeration;
    seam.InsertSectionPoint(offset, y, 1);
  }
  return 0;
}

// Gives the job point at a station and offset, with the profile's elevation on the centre line as
// Z; callers add the zone's own vertical offset. Returns 0 when the station is off the alignment
// or the offset cannot be placed. The record is reset first, so a refusal does not leave old
// values in it.
int ZonesLQ::PointAt(AlignmentLQ& alignment, double station, double offset, PNT* out) {
  crds_initPnt(out);
  const double d = alignment.StationToDistance(station);
  // The 0.001 lets a station computed for the very end of the alignment pass despite rounding.
  if (d < 0.0 || d > alignment.getLength() + 0.001) return 0;
  double elevation = 0.0;
  if (ProfAlignLQ* profile = alignment.CurrentProfAlign()) {
    // Where the profile gives no elevation, that of its last element is used if it is a PVI or a
    // curve. Otherwise, and also without a current profile, the elevation is 0 and the point is
    // still returned.
    if (!profile->ElevationAtStation(&elevation, d)) {
      elevation = 0.0;
      PVIElementCollection& list = profile->PVIElements();
      Object* last = list.IsEmpty() ? nullptr : list.GetTail();
      if (last && (last->getType() == ePVI || last->getType() == eParaCurve || last->getType() == eUnsymParaCurve)) {
        elevation = ProfAlign::GetElev(last);
      }
    }
  }
  if (!alignment.getPntAtStationOffset(out, station, offset, 0)) return 0;
  out->Z = elevation;
  return 1;
}

// Appends offset and elevation in turn to the surface's first point list, so both must be added
// together or the later pairs shift. A surface without a point list is left as it is.
void ZonesLQ::MakeSectionPoints(AlignmentLQ& alignment, CrossSectSurfLQ& surface, double station) {
  if (surface.getPntList2D().IsEmpty()) return;
  Pnt2DCollection& values = surface.getPntList2D().GetHead()->getCollection();
  const double sign = IsLeft() ? -1.0 : 1.0;
  bool centre = false;
  Zone* last = nullptr;
  for (Zone* z = getZoneByPriority(0); z; z = getZoneByPriority(z->getPriority())) {
    last = z;
    const double offset = getZoneOffset(z, station, 1);
    double inner = 0.0;
    const double vert = getZoneVertOffset(z, station, &inner, 1);
    if (std::fabs(offset) < 0.001) centre = true;
    PNT p;
    if (PointAt(alignment, station, sign * offset, &p)) {
      values.Add(sign * offset);
      values.Add(p.Z + vert);
    }
  }
  // Only the left side adds the centre line, and only if no zone edge lies within 0.001 of it. It
  // goes in after the zones: left edges at 3.5 and 5 give offsets -3.5, -5, 0.
  if (IsLeft() && !centre) {
    PNT p;
    if (PointAt(alignment, station, 0.0, &p)) {
      values.Add(0.0);
      values.Add(p.Z);
    }
  }
  // Cut and fill come from the last zone in priority order. The surface keeps its former values
  // when that zone has none at this station.
  double cut = 0.0, fill = 0.0;
  if (last && last->getCutFillAtSta(station, &cut, &fill)) {
    surface.m_cut = cut;
    surface.m_fill = fill;
  }
}

// Builds each zone's ribbon as a row of four-cornered polygons between its inner and outer edge.
// Old geometry is flushed first, so a repeated call replaces the drawing. Returns 0 when no
// segment can be made.
int ZonesLQ::Draw(AlignmentLQ& alignment, int threeD, int faces) {
  if (getNDCkey() == 0) CreateNDCSegment(nullptr);
  if (getNDCkey() == 0) return 0;
  auto& seam = *GetModelSeams().draw;
  double x0 = 0.0, y0 = 0.0, z0 = 0.0;
  seam.LocalOrigin(x0, y0, z0);
  // The step is 5 metres in job units: with feet at 0.3048 metres per unit it is about 16.4. A
  // unit factor that is not above 0 counts as 1, which avoids dividing by zero.
  const double step = 5.0 / (GetModelSettings().metresPerUnit > 0.0 ? GetModelSettings().metresPerUnit : 1.0);
  seam.OpenSegmentByKey(getNDCkey());
  seam.FlushContents(getNDCkey(), "geometry");
  seam.SetVisibility("lines=on,edges=on");
  seam.SetVisibility(faces ? "faces=on" : "faces=off");
  seam.SetColorByIndex("edges", 0);
  seam.CloseSegment();
  ColourZones();

  // Element ends along the alignment, to keep every ribbon step inside one element.
  std::vector<double> ends;
  if (CoordGeomLQ* group = alignment.coordGeoms().First()) {
    double t = 0.0;
    for (POSITION pos = group->GeomList().GetHeadPosition(); pos;) {
      auto* element = dynamic_cast<CoordGeomType*>(group->GeomList().GetNext(pos));
      if (!element) continue;
      t += element->getLength();
      ends.push_back(t);
    }
  }
  const double sign = IsLeft() ? -1.0 : 1.0;
  int quads = 0;
  for (Zone* z = getZoneByPriority(0); z; z = getZoneByPriority(z->getPriority())) {
    if (z->getNDCkey() == 0) continue;
    seam.OpenSegmentByKey(z->getNDCkey());
    seam.FlushContents(z->getNDCkey(), "geometry");
    const double staStart = z->getStaStart(), staEnd = z->getStaEnd();
    if (!IsDefinedValue(staStart) || !IsDefinedValue(staEnd)) {
      seam.CloseSegment();
      continue;
    }
    // Works out both edges of the zone at one station. The inner edge lies the zone's width nearer
    // the centre: offset 8.5 with width 3.5 gives 5. On false the arrays are not written and must
    // not be used.
    auto edges = [&](double station, double out[6], double in[6]) {
      const double offset = getZoneOffset(z, station, 1);
      double innerVert = 0.0;
      const double vert = getZoneVertOffset(z, station, &innerVert, 1);
      PNT po, pi;
      if (!PointAt(alignment, station, sign * offset, &po)) return false;
      if (!PointAt(alignment, station, sign * (offset - z->getWidthAtSta(station)), &pi)) return false;
      // The drawing calls take job coordinates and shift them into the map's local frame; a
      // flat ribbon lies at the frame's height 0.
      out[0] = po.E, out[1] = po.N, out[2] = threeD ? po.Z + vert : z0;
      in[0] = pi.E, in[1] = pi.N, in[2] = threeD ? pi.Z + innerVert : z0;
      return true;
    };
    double prevOut[3], prevIn[3];
    bool havePrev = edges(staStart, prevOut, prevIn);
    // The walk goes by distance, because the element ends are summed lengths; stations are
    // converted back just for the edge lookup.
    const double dStart = alignment.StationToDistance(staStart), dEnd = alignment.StationToDistance(staEnd);
    double d = dStart;
    size_t e = 0;
    while (e < ends.size() && ends[e] <= d) ++e;
    while (d < dEnd - 1e-9) {
      const double elementEnd = e < ends.size() ? std::min(ends[e], dEnd) : dEnd;
      // A step is cut short at an element's end, so a ribbon side does not cut across the joint.
      // With step 5 and an element ending at 12, the stops are 5, 10, 12, 17.
      double next = std::min(d + step, elementEnd);
      // An element of no length has its end at the present distance. The step then goes on towards
      // the zone's end, since d must grow on each pass.
      if (next <= d) next = std::min(d + step, dEnd);
      double newOut[3], newIn[3];
      const bool ok = edges(alignment.DistanceToStation(next), newOut, newIn);
      if (ok && havePrev) {
        // The corners go round the outline: inner and outer at the old station, then outer and
        // inner at the new one. Swapping one pair would make the polygon cross itself.
        const double quad[12] = {prevIn[0], prevIn[1], prevIn[2], prevOut[0], prevOut[1], prevOut[2],
                                 newOut[0], newOut[1], newOut[2], newIn[0],   newIn[1],   newIn[2]};
        seam.InsertPolygon(4, quad);
        ++quads;
      }
      // A station whose edges fail leaves the previous edge in place, so the next good station
      // joins up with the last good one.
      if (ok) {
        std::copy(newOut, newOut + 3, prevOut);
        std::copy(newIn, newIn + 3, prevIn);
        havePrev = true;
      }
      d = next;
      if (e < ends.size() && d >= ends[e] - 1e-9) ++e;
    }
    seam.CloseSegment();
  }
  return quads;
}

// ---------------------------------------------------------------------------------------------
// Source data

namespace {
// Counts constructions and is not lowered on destruction, so the number used in segment names does
// not go back when an object is deleted.
int sourceDataCount = 0;
}

SourceDataLQ::SourceDataLQ(Object* parent) : SourceData(parent), chains_(new ChainCollectionLQ()) {
  ++sourceDataCount;
  setType(eSourceData);
}

SourceDataLQ::~SourceDataLQ() { delete chains_; }

int SourceDataLQ::ConstructionCount() { return sourceDataCount; }

void SourceDataLQ::toXml(FStream& stream) {
  stream.write(L"<SourceData>");
  // The source chains are written with the element, so a surface written back keeps them.
  chains_->WriteMembers(stream);
  for (const std::wstring& xml : kept_) stream.write(xml.c_str());
  stream.write(L"</SourceData>");
}

// Drops the chains, the kept XML and the drawing under the segment, while the segment itself
// stays. After this toXml has no content to write until the element is loaded again.
void SourceDataLQ::CacheUnload() {
  chains_->DeleteMembers();
  kept_.clear();
  if (getNDCkey() != 0) {
    auto& seam = *GetModelSeams().draw;
    seam.OpenSegmentByKey(getNDCkey());
    seam.FlushContents(getNDCkey(), "geometry,segments");
    seam.CloseSegment();
    seam.UpdateMap();
  }
  if (isLoadedCache()) resetCache();
  else setCache();
}

void SourceDataLQ::OnStartElement(const wchar_t**) {
  CString name;
  name.Format(CString(CLoadStr(28071)), sourceDataCount);
  // A segment is made only when drawing is asked for and none exists, so a reload reuses the old
  // one.
  if (loadNDC() && getNDCkey() == 0) {
    Object::CreateNDCSegment(name);
    if (getNDCkey() != 0) {
      auto& seam = *GetModelSeams().draw;
      seam.OpenSegmentByKey(getNDCkey());
      seam.SetColorByIndex("geometry", GetModelSettings().monoDisplay ? seam.ForegroundColour() : 64);
      seam.CloseSegment();
    }
  }
}

void SourceDataLQ::OnEndElement() {
  if (loadNDC()) {
    setNDC();
    setVisible();
  }
  if (loadCache()) setCache();
}

// ---------------------------------------------------------------------------------------------
// Stake list

namespace {

CgPointsLQ* JobPoints() { return tw::jobdata::theJobPoints(); }

// Carries a change made on the point in memory over to the points table. Without it the new order
// or role would stay in memory only.
void Rewrite(CgPointLQ* point) {
  if (CgPointsLQ* points = JobPoints()) points->UpdatePoint(point);
}

// Ends a batch of rewrites: the table is forced to the disk once, and a failure is told as a
// failed rewrite would be.
void EndRewrites(CgPointsLQ* points) {
  if (points && points->SetAutoFlush(1) != 1) points->ReportWriteFailure();
}

}  // namespace

StakingListLQ::StakingListLQ(Object* parent) : StakingList(parent) {}
StakingListLQ::~StakingListLQ() = default;

// Collects the points afresh from the job on each call, so the result is a snapshot. Points with
// equal orders keep the order in which the point map gives them.
std::vector<CgPointLQ*> StakingListLQ::ListedPoints() const {
  std::vector<CgPointLQ*> listed;
  if (CgPointsLQ* points = JobPoints()) {
    points->pointMap().ForEach([&](CgPointLQ* p) {
      if (p->GetStakeOrder() > 0) listed.push_back(p);
      return true;
    });
  }
  std::stable_sort(listed.begin(), listed.end(),
                   [](CgPointLQ* a, CgPointLQ* b) { return a->GetStakeOrder() < b->GetStakeOrder(); });
  return listed;
}

void StakingListLQ::FillGrid(CGridCtrl* grid) {
  const std::vector<CgPointLQ*> listed = ListedPoints();
  // Set before the grid test, so a call without a grid still brings the next order up to date.
  // Orders may have gaps: 2, 5 and 9 give 10.
  m_nextStakeOrder = listed.empty() ? 1 : static_cast<int>(listed.back()->GetStakeOrder()) + 1;
  if (!grid) return;
  grid->SetRowCount(1);
  int row = 1;
  for (CgPointLQ* p : listed) {
    grid->InsertRow(p->getName(), -1);
    grid->SetItemText(row, 1, p->getCode());
    grid->SetItemImage(row, 2, p->getRole() == 3 ? kStakedImage : kToStakeImage);
    CString order;
    order.Format(L"%ld", p->GetStakeOrder());
    grid->SetItemText(row, 3, order);
    // The row carries the point's address, which MoveRow and OrderByNearest read back. It holds
    // only while the point exists, so the grid has to be filled again after points are deleted.
    grid->SetItemData(row, 0, reinterpret_cast<LPARAM>(p));
    ++row;
  }
  grid->Refresh();
}

// Puts the job point with the record's name at the end of the list with role 2, still to stake.
// Returns 0 for an unknown name or a point already listed; a second pass would overwrite the kept
// role with 2.
int StakingListLQ::AddPoint(const PNT* record, CGridCtrl* grid) {
  CgPointsLQ* points = JobPoints();
  if (!record || !points) return 0;
  CgPointLQ* point = points->pointMap().Find(CString(record->name));
  if (!point || point->GetStakeOrder() > 0) return 0;
  // The role the point has now comes back when it leaves the list.
  point->setKeptRole(point->getRole());
  point->SetStakeOrder(m_nextStakeOrder);
  point->setRole(2);
  ++m_nextStakeOrder;
  ++m_addedCount;
  Rewrite(point);
  if (grid) FillGrid(grid);
  return 1;
}

void StakingListLQ::RemovePoint(CgPointLQ* point) {
  if (!point || point->GetStakeOrder() <= 0) return;
  point->SetStakeOrder(0);
  if (point->getRole() == 2) {
    const int kept = point->getKeptRole();
    // A kept role of 2 would leave the point marked as still to stake although it is off the list,
    // so it becomes 0. Any other role returns: 6 before listing is 6 again afterwards.
    point->setRole(kept == 2 ? 0 : kept);
  }
  Rewrite(point);
}

void StakingListLQ::Clear() {
  m_addedCount = 0;
  m_nextStakeOrder = 1;
  m_currentStakeOrder = 1;
  m_currentPoint = nullptr;
  CgPointsLQ* points = JobPoints();
  if (!points) return;
  points->SetAutoFlush(0);
  // The points are gathered first, so that no record is rewritten while the map is being walked.
  // Automatic flushing is off meanwhile, and EndRewrites must follow to turn it on again.
  std::vector<CgPointLQ*> all;
  points->pointMap().ForEach([&](CgPointLQ* p) {
    all.push_back(p);
    return true;
  });
  for (CgPointLQ* p : all) RemovePoint(p);
  EndRewrites(points);
}

// Trades the stake orders of a row and its neighbour and leaves other points alone: 3 and 7 become
// 7 and 3. Nothing happens when either row carries no point.
void StakingListLQ::MoveRow(CGridCtrl* grid, int row, int up) {
  if (!grid) return;
  const int other = up ? row - 1 : row + 1;
  auto* a = reinterpret_cast<CgPointLQ*>(grid->GetItemData(row, 0));
  auto* b = reinterpret_cast<CgPointLQ*>(grid->GetItemData(other, 0));
  if (!a || !b) return;
  const long orderA = a->GetStakeOrder();
  a->SetStakeOrder(b->GetStakeOrder());
  b->SetStakeOrder(orderA);
  Rewrite(a);
  Rewrite(b);
  FillGrid(grid);
}

void StakingListLQ::Renumber(CGridCtrl* grid) {
  std::vector<CgPointLQ*> listed = ListedPoints();
  std::stable_sort(listed.begin(), listed.end(), [](CgPointLQ* a, CgPointLQ* b) {
    const CString na = a->getName(), nb = b->getName();
    // Names sort by their leading number, so 2 comes before 10. A name without one counts as 0 and
    // goes ahead of 1; equal numbers are settled by the text, 10 before 10A.
    const double da = std::wcstod(na.GetString(), nullptr), db = std::wcstod(nb.GetString(), nullptr);
    if (da != db) return da < db;
    return na.Compare(nb) < 0;
  });
  CgPointsLQ* points = JobPoints();
  if (points) points->SetAutoFlush(0);
  long order = 1;
  for (CgPointLQ* p : listed) {
    p->SetStakeOrder(order++);
    Rewrite(p);
  }
  EndRewrites(points);
  FillGrid(grid);
}

// Orders the list as a chain: from the start row's point, or the first listed one, it goes each
// time to the nearest point not yet placed. Points at eastings 0, 10 and 4 on one northing,
// started at 0, come out as 0, 4, 10. Each choice is local, so the whole path need not be the
// shortest.
void StakingListLQ::OrderByNearest(CGridCtrl* grid, int startRow) {
  std::vector<CgPointLQ*> listed = ListedPoints();
  if (listed.empty()) return;
  CgPointLQ* first = grid ? reinterpret_cast<CgPointLQ*>(grid->GetItemData(startRow, 0)) : nullptr;
  if (!first) first = listed.front();
  // Order 0 marks a point as not yet placed during the search. The former order survives in the
  // listed vector, where the earlier point wins when distances are equal.
  for (CgPointLQ* p : listed) p->SetStakeOrder(0);
  CgPointsLQ* points = JobPoints();
  if (points) points->SetAutoFlush(0);
  long order = 1;
  CgPointLQ* last = first;
  last->SetStakeOrder(order++);
  Rewrite(last);
  for (size_t done = 1; done < listed.size(); ++done) {
    CgPointLQ* best = nullptr;
    double bestDistance = 0.0;
    for (CgPointLQ* p : listed) {
      if (p->GetStakeOrder() > 0) continue;
      // Distance is taken in plan; elevations play no part.
      const double d = std::hypot(p->getEasting() - last->getEasting(), p->getNorthing() - last->getNorthing());
      if (!best || d < bestDistance) {
        best = p;
        bestDistance = d;
      }
    }
    if (!best) break;
    best->SetStakeOrder(order++);
    Rewrite(best);
    last = best;
  }
  EndRewrites(points);
  FillGrid(grid);
}

// Moves on to the lowest order above the current one among points with role 2, so staked points
// are skipped: from 2, with 3 staked, it goes to 5. When none is left it returns 0 and the current
// position stays.
int StakingListLQ::NextToStake(PNT* out) {
  CgPointLQ* best = nullptr;
  if (CgPointsLQ* points = JobPoints()) {
    points->pointMap().ForEach([&](CgPointLQ* p) {
      const long order = p->GetStakeOrder();
      if (p->getRole() == 2 && order > m_currentStakeOrder && order < 9999999 &&
          (!best || order < best->GetStakeOrder())) {
        best = p;
      }
      return true;
    });
  }
  if (!best) return 0;
  m_currentStakeOrder = static_cast<int>(best->GetStakeOrder());
  m_currentPoint = best;
  if (out) best->getPnt(out);
  return 1;
}

// The counterpart of NextToStake: it takes the highest order below the current one, again among
// points still to stake.
int StakingListLQ::PrevToStake(PNT* out) {
  CgPointLQ* best = nullptr;
  if (CgPointsLQ* points = JobPoints()) {
    points->pointMap().ForEach([&](CgPointLQ* p) {
      const long order = p->GetStakeOrder();
      if (p->getRole() == 2 && order >= 1 && order < m_currentStakeOrder && (!best || order > best->GetStakeOrder())) {
        best = p;
      }
      return true;
    });
  }
  if (!best) return 0;
  m_currentStakeOrder = static_cast<int>(best->GetStakeOrder());
  m_currentPoint = best;
  if (out) best->getPnt(out);
  return 1;
}

void StakingListLQ::AddByFind(CGridCtrl* grid) {
  CFindDlg* find = tw::jobdata::GetFindDlg();
  if (!find) return;
  find->SetTarget(CFindDlg::kTargetStakeList, grid, m_nextStakeOrder);
  // FillGrid works out the next stake order again from the points, which takes in those the search
  // has added.
  if (find->DoModal() == IDOK) FillGrid(grid);
}

// Changes the role but not the stake order, so the point stays listed while NextToStake and
// PrevToStake pass it by. The grid is not refilled here; the caller has to do that to show the new
// image.
void StakingListLQ::MarkStaked(const PNT* record) {
  CgPointsLQ* points = JobPoints();
  if (!record || !points) return;
  CgPointLQ* point = points->pointMap().Find(CString(record->name));
  if (!point) return;
  point->setRole(3);
  Rewrite(point);
}
