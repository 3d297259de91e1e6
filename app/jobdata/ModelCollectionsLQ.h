#pragma once
// The containers the job model holds its elements in: one small class per kind of child, all
// built the same way. A map collection keys its children by name (and keeps the order they
// were added in, so files are written the same way every time); a list collection keeps them
// in order. Every collection owns its children and deletes them when it goes.

#include "platform/framework/values/CString.h"
#include "tools/model/ModelCollections.h"
#include "tools/model/Object.h"

class CGridCtrl;
class Alignments;
class AlignmentLQ;
class CgPointsLQ;
class ParcelsLQ;
class ParcelLQ;
class ChainLQ;
class Profile;
class ProfAlignLQ;
class SurfacesLQ;
class SurfaceLQ;
class GradeModelLQ;
class GradeSurfaceLQ;
class PlanFeaturesLQ;
class PlanFeatureLQ;
class CoordGeomLQ;
class CrossSectLQ;
class CrossSectSurfLQ;
class ZonesLQ;

// A collection keyed by name that writes its children in map order.
template <class T>
class MapCollectionLQ : public Object, public OwningNameMap<T> {
 public:
  explicit MapCollectionLQ(Object* parent = nullptr) : Object(parent) {}
  void toXml(FStream& stream) override { this->WriteMembers(stream); }
  T* Find(const CString& name) const {
    T* member = nullptr;
    return this->Lookup(name, member) ? member : nullptr;
  }
};

// A collection in order that writes its non-null children in list order.
template <class T>
class ListCollectionLQ : public Object, public OwningPtrList<T> {
 public:
  explicit ListCollectionLQ(Object* parent = nullptr) : Object(parent) {}
  void toXml(FStream& stream) override { this->WriteMembers(stream); }
};

// Writes every element of a map, in map order (point groups and the document use it).
template <class Map>
void WriteMapElements(const Map& map, FStream& stream) {
  map.WriteMembers(stream);
}

class AlignmentsCollectionLQ : public MapCollectionLQ<Alignments> {
 public:
  AlignmentsCollectionLQ();
  ~AlignmentsCollectionLQ() override;
};

class AlignmentCollectionLQ : public MapCollectionLQ<AlignmentLQ> {
 public:
  AlignmentCollectionLQ();
  ~AlignmentCollectionLQ() override;
};

// The point groups read from LandXML. The job's own point collection is its current entry
// but not one of its members (the point access owns it).
class CgPointsCollectionLQ : public MapCollectionLQ<CgPointsLQ> {
 public:
  CgPointsCollectionLQ();
  ~CgPointsCollectionLQ() override;
  int OnGridClick(CGridCtrl*, int, int) override { return 0; }
  void SetJobPoints(CgPointsLQ* points);
  // Unloads every loaded group without a points table behind it.
  void UnloadGroups();
};

class ParcelsCollectionLQ : public MapCollectionLQ<ParcelsLQ> {
 public:
  ParcelsCollectionLQ();
  ~ParcelsCollectionLQ() override;
  int OnGridClick(CGridCtrl*, int, int) override { return 0; }
};

class ParcelCollectionLQ : public MapCollectionLQ<ParcelLQ> {
 public:
  ParcelCollectionLQ();
  ~ParcelCollectionLQ() override;
};

// A surface's source chains; written by its owner.
class ChainCollectionLQ : public OwningNameMap<ChainLQ> {
 public:
  ChainCollectionLQ();
  ~ChainCollectionLQ();
};

class ProfileCollection : public MapCollectionLQ<Profile> {
 public:
  ProfileCollection();
  ~ProfileCollection() override;
};

class ProfAlignCollectionLQ : public MapCollectionLQ<ProfAlignLQ> {
 public:
  explicit ProfAlignCollectionLQ(Object* parent);
  ~ProfAlignCollectionLQ() override;
};

// The document's surface groups (surface files and LandXML Surfaces elements).
class SurfacesCollectionLQ : public MapCollectionLQ<SurfacesLQ> {
 public:
  SurfacesCollectionLQ();
  ~SurfacesCollectionLQ() override;

  // Loads a surface file into the group named after the file (created when missing); the
  // group, or null when the file cannot be loaded (a group made by this call goes again; a
  // group that was there before stays as it was).
  SurfacesLQ* AddSurfaceFile(const CString& path);
  // Removes the surfaces of that source kind from the first group that holds any, and that
  // group with them.
  void RemoveSurfacesBySource(int sourceType);
  int OnGridClick(CGridCtrl* grid, int row, int column) override;

  // The object grid clicks are passed to (one for the program); it is forgotten when it is
  // deleted or the list it came from goes.
  static Object* CurrentGridObject();
  static void SetCurrentGridObject(Object* object);
  static void ForgetGridObject(const Object* object);
};

class SurfaceCollectionLQ : public MapCollectionLQ<SurfaceLQ> {
 public:
  SurfaceCollectionLQ();
  ~SurfaceCollectionLQ() override;
};

class GradeModelCollectionLQ : public ListCollectionLQ<GradeModelLQ> {
 public:
  GradeModelCollectionLQ();
  ~GradeModelCollectionLQ() override;
};

class GradeSurfaceCollectionLQ : public MapCollectionLQ<GradeSurfaceLQ> {
 public:
  GradeSurfaceCollectionLQ();
  ~GradeSurfaceCollectionLQ() override;
};

class PlanFeaturesCollectionLQ : public OwningNameMap<PlanFeaturesLQ> {
 public:
  PlanFeaturesCollectionLQ();
  ~PlanFeaturesCollectionLQ();
};

class PlanFeatureCollectionLQ : public OwningNameMap<PlanFeatureLQ> {
 public:
  PlanFeatureCollectionLQ();
  ~PlanFeatureCollectionLQ();
};

class CoordGeomCollectionLQ : public ListCollectionLQ<CoordGeomLQ> {
 public:
  explicit CoordGeomCollectionLQ(Object* parent = nullptr);
  ~CoordGeomCollectionLQ() override;
  void DeleteAll();
  CoordGeomLQ* First() const { return IsEmpty() ? nullptr : GetHead(); }
};

class CrossSectCollectionLQ : public OwningPtrList<CrossSectLQ> {
 public:
  CrossSectCollectionLQ();
  ~CrossSectCollectionLQ();
};

class CrossSectSurfCollectionLQ : public ListCollectionLQ<CrossSectSurfLQ> {
 public:
  CrossSectSurfCollectionLQ();
  ~CrossSectSurfCollectionLQ() override;
};

// The sides of a road template.
class ZonesCollectionLQ : public ListCollectionLQ<ZonesLQ> {
 public:
  explicit ZonesCollectionLQ(Object* parent = nullptr);
  ~ZonesCollectionLQ() override;
  // Appends a copy of every side of the source (parent: this list's parent).
  void CopyFrom(const ZonesCollectionLQ& source);
};
