/*
 * Builds and tears down the owning containers of the job model. Each destructor calls
 * DeleteMembers here, where the element headers are included, because the collections' own header
 * only forward-declares the element classes and deletion needs the complete types. The surface
 * groups do more: they load a file into a group named after it, drop surfaces by source kind and
 * pass grid clicks on to one remembered object. That object is a single pointer shared by the
 * whole program, so a group is taken out of its map and forgotten as grid object before it is
 * deleted.
 */
#include "app/jobdata/ModelCollectionsLQ.h"

#include "app/jobdata/AlignmentLQ.h"
#include "app/jobdata/CgPointsLQ.h"
#include "app/jobdata/CrossSectsLQ.h"
#include "app/jobdata/GeometryLQ.h"
#include "app/jobdata/GradeModelLQ.h"
#include "app/jobdata/JobData.h"
#include "app/jobdata/ModelSeams.h"
#include "app/jobdata/ParcelsLQ.h"
#include "app/jobdata/ProfileLQ.h"
#include "app/jobdata/SurfaceLQ.h"
#include "app/jobdata/ZonesLQ.h"
#include "platform/grid/GridCtrl.h"
#include "surface/api/kv.h"
#include "tools/model/CgPoints.h"

AlignmentsCollectionLQ::AlignmentsCollectionLQ() = default;
AlignmentsCollectionLQ::~AlignmentsCollectionLQ() { DeleteMembers(); }

AlignmentCollectionLQ::AlignmentCollectionLQ() = default;
AlignmentCollectionLQ::~AlignmentCollectionLQ() { DeleteMembers(); }

CgPointsCollectionLQ::CgPointsCollectionLQ() = default;
CgPointsCollectionLQ::~CgPointsCollectionLQ() {
  // The job's own collection is not a member (the point access owns it).
  DeleteMembers();
}

// Makes the points current without entering them in the map, so DeleteMembers does not delete
// them. The generation is bumped on each call, also when the pointer is null or unchanged.
void CgPointsCollectionLQ::SetJobPoints(CgPointsLQ* points) {
  setCurrent(points);
  tw::jobdata::BumpPointsGeneration();
}

void CgPointsCollectionLQ::UnloadGroups() {
  for (POSITION pos = GetStartPosition(); pos;) {
    CString key;
    CgPointsLQ* group = nullptr;
    GetNextAssoc(pos, key, group);
    if (group && group != getCurrent() && !group->has_Database() && group->isLoadedCache()) group->CacheUnload();
  }
}

ParcelsCollectionLQ::ParcelsCollectionLQ() = default;
ParcelsCollectionLQ::~ParcelsCollectionLQ() { DeleteMembers(); }

ParcelCollectionLQ::ParcelCollectionLQ() = default;
ParcelCollectionLQ::~ParcelCollectionLQ() { DeleteMembers(); }

ChainCollectionLQ::ChainCollectionLQ() = default;
ChainCollectionLQ::~ChainCollectionLQ() { DeleteMembers(); }

ProfileCollection::ProfileCollection() = default;
ProfileCollection::~ProfileCollection() { DeleteMembers(); }

ProfAlignCollectionLQ::ProfAlignCollectionLQ(Object* parent) : MapCollectionLQ<ProfAlignLQ>(parent) {}
ProfAlignCollectionLQ::~ProfAlignCollectionLQ() { DeleteMembers(); }

// ---------------------------------------------------------------------------------------------
// Surface groups

namespace {
// Not owned. OnGridClick calls through it with no check but for null, so an object that may be
// stored here must be passed to ForgetGridObject before it is deleted.
Object* currentGridObject = nullptr;
}

Object* SurfacesCollectionLQ::CurrentGridObject() { return currentGridObject; }
void SurfacesCollectionLQ::SetCurrentGridObject(Object* object) { currentGridObject = object; }
void SurfacesCollectionLQ::ForgetGridObject(const Object* object) {
  if (currentGridObject == object) currentGridObject = nullptr;
}

SurfacesCollectionLQ::SurfacesCollectionLQ() = default;
SurfacesCollectionLQ::~SurfacesCollectionLQ() {
  // The list the current grid object came from goes (its members with it).
  currentGridObject = nullptr;
  DeleteMembers();
}

SurfacesLQ* SurfacesCollectionLQ::AddSurfaceFile(const CString& path) {
  // For "C:\jobs\site.x" the last backslash is at 7, so the name is "site.x"; a path without a
  // backslash is used whole. Files of the same name in different folders therefore share one
  // group.
  const int cut = path.ReverseFind(L'\\');
  const CString name = cut >= 0 ? path.Mid(cut + 1) : path;
  SurfacesLQ* group = Find(name);
  const bool created = group == nullptr;
  if (created) {
    group = new SurfacesLQ(this);
    group->setName(name);
    SetAt(name, group);
    group->CreateSegment(name);
    group->setCache();
    group->setNDC();
    group->setVisible();
  }
  if (SurfacesLQ::LoadKVB(group, path)) return group;
  // Only a group this call made goes again: one that was there before keeps its surfaces.
  if (created) {
    // RemoveKey only drops the entry, so the group is still deleted here; left in the map, it
    // would be deleted again by DeleteMembers.
    RemoveKey(name);
    ForgetGridObject(group);
    delete group;
  }
  return nullptr;
}

// Stops after the first group with a match, even if later groups match too. With no match in A,
// two of three surfaces matching in B and one in C, B goes with all three surfaces and C stays as
// it is.
void SurfacesCollectionLQ::RemoveSurfacesBySource(int sourceType) {
  auto& seam = *tw::jobdata::GetModelSeams().draw;
  for (POSITION pos = GetStartPosition(); pos;) {
    CString key;
    SurfacesLQ* group = nullptr;
    GetNextAssoc(pos, key, group);
    if (!group) continue;
    int removed = 0;
    SurfaceCollectionLQ& map = group->surfaces();
    for (POSITION sp = map.GetStartPosition(); sp;) {
      CString name;
      SurfaceLQ* surface = nullptr;
      map.GetNextAssoc(sp, name, surface);
      if (!surface || surface->getSourceType() != sourceType) continue;
      // The drawing key and the name are read from the surface, so both clean-ups must come before
      // its deletion. A key of 0 means nothing was drawn.
      if (surface->getNDCkey() != 0) seam.DeleteByKey(surface->getNDCkey());
      kvClearSurface(surface->getNameChar());
      map.RemoveKey(name);
      delete surface;
      ++removed;
    }
    if (removed > 0) {
      // The group goes with its other surfaces.
      map.DeleteMembers();
      if (group->getNDCkey() != 0) seam.DeleteByKey(group->getNDCkey());
      RemoveKey(key);
      ForgetGridObject(group);
      delete group;
      return;
    }
  }
}

// Works in two stages: with no current object, a click in any column picks the object whose
// pointer is stored as item data in column 0 of that row and answers 1. Later clicks go straight
// to that object until it is forgotten or replaced. A row without an object answers 0.
int SurfacesCollectionLQ::OnGridClick(CGridCtrl* grid, int row, int column) {
  if (currentGridObject) return currentGridObject->OnGridClick(grid, row, column);
  if (!grid) return 0;
  auto* item = reinterpret_cast<Object*>(grid->GetItemData(row, 0));
  if (!item) return 0;
  currentGridObject = item;
  return 1;
}

SurfaceCollectionLQ::SurfaceCollectionLQ() = default;
SurfaceCollectionLQ::~SurfaceCollectionLQ() { DeleteMembers(); }

GradeModelCollectionLQ::GradeModelCollectionLQ() = default;
GradeModelCollectionLQ::~GradeModelCollectionLQ() { DeleteMembers(); }

GradeSurfaceCollectionLQ::GradeSurfaceCollectionLQ() = default;
GradeSurfaceCollectionLQ::~GradeSurfaceCollectionLQ() { DeleteMembers(); }

PlanFeaturesCollectionLQ::PlanFeaturesCollectionLQ() = default;
PlanFeaturesCollectionLQ::~PlanFeaturesCollectionLQ() { DeleteMembers(); }

PlanFeatureCollectionLQ::PlanFeatureCollectionLQ() = default;
PlanFeatureCollectionLQ::~PlanFeatureCollectionLQ() { DeleteMembers(); }

CoordGeomCollectionLQ::CoordGeomCollectionLQ(Object* parent) : ListCollectionLQ<CoordGeomLQ>(parent) {
  setType(eCoordgeomCollection);
}
CoordGeomCollectionLQ::~CoordGeomCollectionLQ() { DeleteMembers(); }
void CoordGeomCollectionLQ::DeleteAll() { DeleteMembers(); }

CrossSectCollectionLQ::CrossSectCollectionLQ() = default;
CrossSectCollectionLQ::~CrossSectCollectionLQ() { DeleteMembers(); }

CrossSectSurfCollectionLQ::CrossSectSurfCollectionLQ() = default;
CrossSectSurfCollectionLQ::~CrossSectSurfCollectionLQ() { DeleteMembers(); }

ZonesCollectionLQ::ZonesCollectionLQ(Object* parent) : ListCollectionLQ<ZonesLQ>(parent) {}
ZonesCollectionLQ::~ZonesCollectionLQ() { DeleteMembers(); }

// Adds to the sides already here: one side plus a source of two gives three. The source must be
// another list, since with two or more sides of its own the walk would run on into the copies it
// appends.
void ZonesCollectionLQ::CopyFrom(const ZonesCollectionLQ& source) {
  for (POSITION pos = source.GetHeadPosition(); pos;) {
    ZonesLQ* side = source.GetNext(pos);
    if (!side) continue;
    auto* copy = new ZonesLQ(getParent());
    copy->Copy(side);
    AddTail(copy);
  }
}
