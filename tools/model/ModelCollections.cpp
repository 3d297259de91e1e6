/*
 * Gives the element collections their constructors, destructors and toXml, which hand the work to
 * the owning list or map each one derives from. Writing runs from a collection's toXml through
 * WriteMembers, which asks WritesMember about a member before calling that member's own toXml.
 * Deleting and writing turn member pointers into Object pointers, and for that the member classes
 * must be complete, which the includes here provide.
 */
#include "tools/model/ModelCollections.h"

#include "tools/model/Alignment.h"
#include "tools/model/FStream.h"
#include "tools/model/LXFeature.h"
#include "tools/model/PntList2D.h"
#include "tools/model/Profiles.h"
#include "tools/model/Project.h"
#include "tools/model/Units.h"

// Dereferences the member, so WriteMembers tests for null first. Both conditions must hold to
// skip: a background member still goes into a stream that keeps background elements.
bool WritesMember(const Object* member, const FStream& stream) {
  return !(member->isBackground() && stream.LeavesOutBackground());
}

// Out of line so that only this file needs the member classes.
UnitsCollection::UnitsCollection() : Object(nullptr) {}
ApplicationCollection::ApplicationCollection() : Object(nullptr) {}
ProjectCollection::ProjectCollection() : Object(nullptr) {}
RoadwaysCollection::RoadwaysCollection() : Object(nullptr) {}
FiguresCollection::FiguresCollection() : Object(nullptr) {}
ProfSurfCollection::ProfSurfCollection(Object* parent) : Object(parent) {}
PVIElementCollection::PVIElementCollection() : Object(nullptr) {}
StaEquationCollection::StaEquationCollection() : Object(nullptr) {}
SuperelevationCollection::SuperelevationCollection() : Object(nullptr) {}
FeatureCollection::FeatureCollection() = default;
PntList2DCollection::PntList2DCollection() = default;

// Members go while the collection is still whole; the list's own destructor then calls
// DeleteMembers again and finds it empty.
UnitsCollection::~UnitsCollection() { DeleteMembers(); }
void UnitsCollection::toXml(FStream& stream) { WriteMembers(stream); }

ApplicationCollection::~ApplicationCollection() { DeleteMembers(); }
void ApplicationCollection::toXml(FStream& stream) { WriteMembers(stream); }

ProjectCollection::~ProjectCollection() { DeleteMembers(); }
void ProjectCollection::toXml(FStream& stream) { WriteMembers(stream); }

RoadwaysCollection::~RoadwaysCollection() { DeleteMembers(); }
void RoadwaysCollection::toXml(FStream& stream) { WriteMembers(stream); }

// With no toXml of its own, a call on this collection ends in Object::toXml, which writes nothing.
FiguresCollection::~FiguresCollection() { DeleteMembers(); }

ProfSurfCollection::~ProfSurfCollection() { DeleteMembers(); }
void ProfSurfCollection::toXml(FStream& stream) { WriteMembers(stream); }

PVIElementCollection::~PVIElementCollection() { DeleteMembers(); }
void PVIElementCollection::toXml(FStream& stream) { WriteMembers(stream); }

StaEquationCollection::~StaEquationCollection() { DeleteMembers(); }
void StaEquationCollection::toXml(FStream& stream) { WriteMembers(stream); }

SuperelevationCollection::~SuperelevationCollection() { DeleteMembers(); }
void SuperelevationCollection::toXml(FStream& stream) { WriteMembers(stream); }

FeatureCollection::~FeatureCollection() { DeleteMembers(); }
void FeatureCollection::toXml(FStream& stream) const { WriteMembers(stream); }

PntList2DCollection::~PntList2DCollection() { DeleteMembers(); }
void PntList2DCollection::toXml(FStream& stream) const { WriteMembers(stream); }
