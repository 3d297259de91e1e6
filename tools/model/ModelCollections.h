#pragma once
// The collections that hold an element's children. Every collection owns its members and
// deletes them when it goes; removing a member hands it to whoever removed it. Lists keep
// the order members were added in, which is the order they are written in; name-keyed maps
// hold one member per name (letter case counts) and are addressed by name.
//
// An element collection is an Object too (first base), so it can be a member's parent.

#include "platform/framework/values/Collections.h"
#include "tools/model/Object.h"

class FStream;

// Whether a collection writes the member into the stream: not when the stream leaves out the
// elements of background maps and the member is one.
bool WritesMember(const Object* member, const FStream& stream);

// A typed list that owns its members.
template <class T>
class OwningPtrList : public CTypedPtrList<CPtrList, T*> {
 public:
  OwningPtrList() = default;
  ~OwningPtrList() { DeleteMembers(); }
  OwningPtrList(const OwningPtrList&) = delete;
  OwningPtrList& operator=(const OwningPtrList&) = delete;

  // Deletes every member and empties the list.
  void DeleteMembers() {
    while (!this->IsEmpty()) {
      Object* member = this->RemoveHead();
      delete member;
    }
  }
  // Each member's toXml in list order; nothing of its own.
  void WriteMembers(FStream& stream) const {
    for (POSITION pos = this->GetHeadPosition(); pos;) {
      Object* member = this->GetNext(pos);
      if (member && WritesMember(member, stream)) member->toXml(stream);
    }
  }
};

// A name-keyed map that owns its members.
template <class T>
class OwningNameMap : public CTypedPtrMap<CMapStringToPtr, CString, T*> {
 public:
  OwningNameMap() = default;
  ~OwningNameMap() { DeleteMembers(); }
  OwningNameMap(const OwningNameMap&) = delete;
  OwningNameMap& operator=(const OwningNameMap&) = delete;

  void DeleteMembers() {
    for (POSITION pos = this->GetStartPosition(); pos;) {
      CString key;
      T* member = nullptr;
      this->GetNextAssoc(pos, key, member);
      delete static_cast<Object*>(member);
    }
    this->RemoveAll();
  }
  void WriteMembers(FStream& stream) const {
    for (POSITION pos = this->GetStartPosition(); pos;) {
      CString key;
      T* member = nullptr;
      this->GetNextAssoc(pos, key, member);
      if (member && WritesMember(member, stream)) static_cast<Object*>(member)->toXml(stream);
    }
  }
};

class Units;
class Application;
class Project;
class ProfSurf;
class StaEquation;
class LXFeature;
class PntList2D;

// Element collections.
class UnitsCollection : public Object, public OwningPtrList<Units> {
 public:
  UnitsCollection();
  ~UnitsCollection() override;
  void toXml(FStream& stream) override;
};

class ApplicationCollection : public Object, public OwningPtrList<Application> {
 public:
  ApplicationCollection();
  ~ApplicationCollection() override;
  void toXml(FStream& stream) override;
};

class ProjectCollection : public Object, public OwningNameMap<Project> {
 public:
  ProjectCollection();
  ~ProjectCollection() override;
  void toXml(FStream& stream) override;
};

// The document's roadway groups, keyed by name.
class RoadwaysCollection : public Object, public OwningNameMap<Object> {
 public:
  RoadwaysCollection();
  ~RoadwaysCollection() override;
  void toXml(FStream& stream) override;
};

// The figure elements of the program's figures group; never written as LandXML.
class FiguresCollection : public Object, public OwningNameMap<Object> {
 public:
  FiguresCollection();
  ~FiguresCollection() override;
};

class ProfSurfCollection : public Object, public OwningNameMap<ProfSurf> {
 public:
  explicit ProfSurfCollection(Object* parent);
  ~ProfSurfCollection() override;
  void toXml(FStream& stream) override;
};

// PVI, ParaCurve, UnsymParaCurve and CircCurve mixed, in document order.
class PVIElementCollection : public Object, public OwningPtrList<Object> {
 public:
  PVIElementCollection();
  ~PVIElementCollection() override;
  void toXml(FStream& stream) override;
};

class StaEquationCollection : public Object, public OwningPtrList<StaEquation> {
 public:
  StaEquationCollection();
  ~StaEquationCollection() override;
  void toXml(FStream& stream) override;
};

class SuperelevationCollection : public Object, public OwningPtrList<Object> {
 public:
  SuperelevationCollection();
  ~SuperelevationCollection() override;
  void toXml(FStream& stream) override;
};

// Plain containers held by their owner.
class FeatureCollection : public OwningPtrList<LXFeature> {
 public:
  FeatureCollection();
  ~FeatureCollection();
  void toXml(FStream& stream) const;
};

class PntList2DCollection : public OwningPtrList<PntList2D> {
 public:
  PntList2DCollection();
  ~PntList2DCollection();
  void toXml(FStream& stream) const;
};

// Number pairs of a PntList2D, as a flat array read two by two.
using Pnt2DCollection = CArray<double, double>;
