/*
 * Builds the model objects for the elements the reader meets and keeps the tree that ties them
 * together, outside the document itself. Groups hang on their element type in groups_, members on
 * their owner's address in members_, and keys_ gives the name an object was filed under. An object
 * is made by MakeGroup, MakeMember, Append, NewDefinition or NewPoint, takes its attributes in
 * Start and its text in Finish. The groups and what is filed below them belong to the factory and
 * go with it; the elements of a CoordGeom belong to that object's own list instead.
 */
#include "app/jobdata/LandXMLFactory.h"

#include <algorithm>
#include <cwchar>
#include <string>

#include "tools/model/Alignment.h"
#include "tools/model/AttrIO.h"
#include "tools/model/CgPoint.h"
#include "tools/model/CgPoints.h"
#include "tools/model/Chain.h"
#include "tools/model/CoordGeom.h"
#include "tools/model/Curve.h"
#include "tools/model/Definition.h"
#include "tools/model/LXDoc.h"
#include "tools/model/LXFeature.h"
#include "tools/model/Parcels.h"
#include "tools/model/Profiles.h"
#include "tools/model/Project.h"
#include "tools/model/Spiral.h"
#include "tools/model/Surface.h"
#include "tools/model/Units.h"

namespace tw::jobdata {

namespace {

// A document of the factory's own, with its collections.
class FactoryDocument : public LXDoc {
 public:
  FactoryDocument() { lowInit(); }
  ~FactoryDocument() override { DeleteInternals(); }
};

}  // namespace

bool LandXMLFactory::KeepFeature(Object* owner, const std::wstring& xml) {
  return tw::model::KeepFeatureXml(owner, xml);
}

// The first units entry of the document, or null when it has no collections or no units. The
// collections are tested first because units() is one of them. The pointer stays the document's.
const Units* LandXMLFactory::JobUnits() {
  LXDoc& doc = Document();
  if (!doc.hasCollections() || doc.units().IsEmpty()) return nullptr;
  return doc.units().GetHead();
}

// With a null document the factory makes and owns one; otherwise the caller's document is used and
// is not deleted here.
LandXMLModelFactory::LandXMLModelFactory(LXDoc* document) {
  if (!document) {
    ownDocument_ = std::make_unique<FactoryDocument>();
    document = ownDocument_.get();
  }
  document_ = document;
}

// Deletes each group with all that is filed below it. This runs before the data members are
// destroyed, so a document of the factory's own still exists while its groups go.
LandXMLModelFactory::~LandXMLModelFactory() {
  for (auto& [type, node] : groups_) {
    for (Object* group : node.order) DeleteTree(group);
    node.order.clear();
  }
}

// Creates an empty node when the owner has none yet; lookups that must not leave one behind use
// find on members_ instead.
LandXMLModelFactory::Node& LandXMLModelFactory::NodeOf(const Object* owner) { return members_[owner]; }

// Takes the item out of the order and out of every name that leads to it, but does not delete it.
void LandXMLModelFactory::Remove(Node& node, Object* item) {
  node.order.erase(std::remove(node.order.begin(), node.order.end(), item), node.order.end());
  for (auto it = node.byName.begin(); it != node.byName.end();) {
    if (it->second == item) it = node.byName.erase(it);
    else ++it;
  }
}

// Deletes the item and, depth first, what is filed below it. The item's entries in members_ and
// keys_ must go too: both are keyed by address, and a later object at the same address would
// inherit them. The owner's node is not touched, so an item whose owner lives on has to pass
// through Remove first.
void LandXMLModelFactory::DeleteTree(Object* item) {
  auto found = members_.find(item);
  if (found != members_.end()) {
    // The children are moved out before the entry is erased, so the recursion can erase further
    // entries without relying on this one.
    std::vector<Object*> children = std::move(found->second.order);
    members_.erase(found);
    for (Object* child : children) DeleteTree(child);
  }
  keys_.erase(item);
  delete item;
}

Object* LandXMLModelFactory::FindGroup(LandXMLElemType type, const CString& key) {
  auto node = groups_.find(type);
  if (node == groups_.end()) return nullptr;
  auto it = node->second.byName.find(key.GetString());
  return it == node->second.byName.end() ? nullptr : it->second;
}

// Does not look for an existing group. A second one of the same type and key takes over the name
// while both stay in the order, so FindGroup comes first.
Object* LandXMLModelFactory::MakeGroup(LandXMLElemType type, const CString& key) {
  Object* group = nullptr;
  switch (type) {
    case eCgPoints: {
      auto* points = new CgPoints(document_);
      points->setName(key);
      group = points;
      break;
    }
    case eSurfaces: group = new Surfaces(document_); break;
    case eParcels: group = new Parcels(document_); break;
    case ePlanFeatures: group = new PlanFeatures(document_); break;
    default:
      // Alignment groups have no model class of their own: an element that keeps the key.
      group = new Object(document_);
      break;
  }
  group->setType(type);
  Node& node = groups_[type];
  node.order.push_back(group);
  node.byName[key.GetString()] = group;
  keys_[group] = key;
  return group;
}

Object* LandXMLModelFactory::FindMember(Object* owner, LandXMLElemType type, const CString& key) {
  auto node = members_.find(owner);
  if (node == members_.end()) return nullptr;
  // The name is prefixed with the element name, so members of different types under one owner may
  // share a key: a surface with key EG is looked up as "Surface/EG".
  auto it = node->second.byName.find((CString(LandXMLElemName(type)) + L"/" + key).GetString());
  return it == node->second.byName.end() ? nullptr : it->second;
}

// Like MakeGroup, makes a new member without looking for one; a repeated type and key would hide
// the earlier member from FindMember, though it is still listed and deleted with the owner.
Object* LandXMLModelFactory::MakeMember(Object* owner, LandXMLElemType type, const CString& key) {
  Object* member = nullptr;
  switch (type) {
    case eAlignment: {
      auto* a = new Alignment(owner);
      a->setName(key);
      member = a;
      break;
    }
    case eSurface: {
      auto* s = new Surface(owner);
      s->setName(key);
      member = s;
      break;
    }
    case eParcel: {
      auto* p = new Parcel(owner);
      p->setName(key);
      member = p;
      break;
    }
    case ePlanFeature: {
      auto* p = new PlanFeature(owner);
      p->setName(key);
      member = p;
      break;
    }
    case eProfAlign: {
      auto* p = new ProfAlign(owner);
      p->setName(key);
      member = p;
      break;
    }
    case eProfSurf: {
      auto* p = new ProfSurf(owner);
      p->setName(key);
      member = p;
      break;
    }
    case eCoordGeom: member = new CoordGeom(owner); break;
    case eChain: member = new Chain(owner); break;
    default:
      // Profiles: an element that keeps the key and its members.
      member = new Object(owner);
      break;
  }
  // Append and Members recognise a CoordGeom by this type, so it has to be set before either sees
  // the object.
  member->setType(type);
  Node& node = NodeOf(owner);
  node.order.push_back(member);
  node.byName[(CString(LandXMLElemName(type)) + L"/" + key).GetString()] = member;
  keys_[member] = key;
  return member;
}

// Adds an element that has no key. Returns null when the owner cannot take the type, and then
// nothing was made.
Object* LandXMLModelFactory::Append(Object* owner, LandXMLElemType type) {
  if (owner && owner->getType() == eCoordGeom) {
    // The geometry of a CoordGeom is its own list, which owns and writes it.
    Object* element = nullptr;
    switch (type) {
      case eLine: element = new Line(owner); break;
      case eCurve: element = new Curve(owner); break;
      case eSpiral: element = new Spiral(owner); break;
      case eChain: element = new Chain(owner); break;
      default: return nullptr;
    }
    element->setType(type);
    static_cast<CoordGeom*>(owner)->GeomList().AddTail(element);
    return element;
  }
  if (type != eCoordGeom || !owner) return nullptr;
  auto* geom = new CoordGeom(owner);
  geom->setType(eCoordGeom);
  // Filed in the order only: Members lists it and DeleteTree reaches it, but FindMember does not
  // find it and KeyOf gives an empty string.
  NodeOf(owner).order.push_back(geom);
  return geom;
}

Definition* LandXMLModelFactory::NewDefinition(Surface* surface) {
  // Read at once: points and faces with the rest of the file.
  auto* d = new Definition(surface);
  d->setType(eDefinition);
  // The flag is added to those already set, so the others survive.
  d->setLoadFlag(static_cast<int>(d->loadAny() | Object::kLoadCache));
  return d;
}

// The point is not filed yet: until FilePoint takes it, neither Members nor DeleteTree on the
// group reaches it.
CgPoint* LandXMLModelFactory::NewPoint(Object* group) {
  auto* p = new CgPoint(group);
  p->setType(eCgPoint);
  return p;
}

// Files a point under its name, at most one point per name in a group. Example: P is filed as 7
// and comes again as 12, which Q holds. The entry 7 is erased, Q is removed and deleted, and P
// becomes 12 at its old place in the order. A point filed before must come with the same group,
// since it is not added to an order again.
void LandXMLModelFactory::FilePoint(Object* group, CgPoint* point, const CString& name) {
  Node& node = NodeOf(group);
  const std::wstring key = name.GetString();
  // Filed before (under this name: nothing to do; under another: it moves).
  auto filed = keys_.find(point);
  const bool known = filed != keys_.end();
  if (known) {
    if (filed->second == name) return;
    auto old = node.byName.find(filed->second.GetString());
    if (old != node.byName.end() && old->second == point) node.byName.erase(old);
  }
  auto it = node.byName.find(key);
  if (it != node.byName.end()) {
    // The later point replaces the earlier one, which goes.
    Object* earlier = it->second;
    // Remove comes first because DeleteTree leaves the group's node alone; the order would
    // otherwise keep a deleted point and the destructor would delete it again.
    Remove(node, earlier);
    DeleteTree(earlier);
  }
  if (!known) node.order.push_back(point);
  node.byName[key] = point;
  keys_[point] = name;
}

// The casts are unchecked, so type must be the one the element was made for. Types without a case
// take no attributes.
void LandXMLModelFactory::Start(Object* element, LandXMLElemType type, const wchar_t** a) {
  switch (type) {
    case eCgPoints: {
      auto* points = static_cast<CgPoints*>(element);
      tw::model::ReadTextAttr(a, L"desc", [&](const CString& v) { points->setDesc(v); });
      tw::model::ReadTextAttr(a, L"code", [&](const CString& v) { points->setCode(v); });
      break;
    }
    case eCgPoint:
    case eStart:
    case eEnd:
    case eCenter:
    case ePI: static_cast<PointType*>(element)->OnStartElement(a); break;
    case eAlignment: static_cast<Alignment*>(element)->OnStartElement(a); break;
    case eSurfaces: static_cast<Surfaces*>(element)->OnStartElement(a); break;
    case eSurface: static_cast<Surface*>(element)->OnStartElement(a); break;
    case eDefinition: static_cast<Definition*>(element)->OnStartElement(a); break;
    case eCoordGeom: static_cast<CoordGeom*>(element)->OnStartElement(a); break;
    case eLine: static_cast<Line*>(element)->OnStartElement(a); break;
    case eCurve: static_cast<Curve*>(element)->OnStartElement(a); break;
    case eSpiral: static_cast<Spiral*>(element)->OnStartElement(a); break;
    case eChain: static_cast<Chain*>(element)->OnStartElement(a); break;
    case eParcels: static_cast<Parcels*>(element)->OnStartElement(a); break;
    case eParcel: static_cast<Parcel*>(element)->OnStartElement(a); break;
    case ePlanFeatures: static_cast<PlanFeatures*>(element)->OnStartElement(a); break;
    case ePlanFeature: static_cast<PlanFeature*>(element)->OnStartElement(a); break;
    case eProfAlign: static_cast<ProfAlign*>(element)->OnStartElement(a); break;
    case eProfSurf: static_cast<ProfSurf*>(element)->OnStartElement(a); break;
    case ePVI: static_cast<PVI*>(element)->OnStartElement(a); break;
    case eParaCurve: static_cast<ParaCurve*>(element)->OnStartElement(a); break;
    case eUnsymParaCurve: static_cast<UnsymParaCurve*>(element)->OnStartElement(a); break;
    case eCircCurve: static_cast<CircCurve*>(element)->OnStartElement(a); break;
    default: break;
  }
}

void LandXMLModelFactory::Finish(Object* element, LandXMLElemType type, const wchar_t* text) {
  // A copy, because the point classes take a writable buffer; null text becomes an empty string.
  std::wstring copy = text ? text : L"";
  switch (type) {
    case eCgPoint:
    case eStart:
    case eEnd:
    case eCenter:
    case ePI: static_cast<PointType*>(element)->OnEndElement(copy.data()); break;
    case eDefinition: static_cast<Definition*>(element)->OnEndElement(); break;
    case eSurfaces: static_cast<Surfaces*>(element)->OnEndElement(); break;
    case eSurface: static_cast<Surface*>(element)->OnEndElement(); break;
    case eCoordGeom: static_cast<CoordGeom*>(element)->OnEndElement(); break;
    case eChain: {
      // The text names the chain's points, separated by blanks.
      auto& names = static_cast<Chain*>(element)->getList();
      std::size_t at = 0;
      while (at < copy.size()) {
        while (at < copy.size() && std::iswspace(copy[at])) ++at;
        std::size_t end = at;
        while (end < copy.size() && !std::iswspace(copy[end])) ++end;
        // The test drops the empty piece after trailing blanks: " 12 7 " gives 12 and 7, then at
        // and end meet at 6 and nothing is added.
        if (end > at) names.AddTail(CString(copy.substr(at, end - at).c_str()));
        at = end;
      }
      break;
    }
    case eProfAlign: static_cast<ProfAlign*>(element)->OnEndElement(copy.c_str()); break;
    case ePVI:
    case eParaCurve:
    case eUnsymParaCurve:
    case eCircCurve: static_cast<VerticalElement*>(element)->OnEndElement(copy.c_str()); break;
    default: break;
  }
  // Reached for every type, including those without a case above.
  element->setCache();
}

// The vector is a copy in the order of creation, empty when the type has no group; the objects
// stay the factory's.
std::vector<Object*> LandXMLModelFactory::Groups(LandXMLElemType type) const {
  auto it = groups_.find(type);
  return it == groups_.end() ? std::vector<Object*>() : it->second.order;
}

std::vector<Object*> LandXMLModelFactory::Members(const Object* owner) const {
  // Append puts a CoordGeom's elements in its own list and not in members_, so they are read from
  // there.
  if (owner && owner->getType() == eCoordGeom) {
    std::vector<Object*> out;
    const ObjectCollection& list = static_cast<const CoordGeom*>(owner)->GeomList();
    for (POSITION pos = list.GetHeadPosition(); pos;) out.push_back(list.GetNext(pos));
    return out;
  }
  auto it = members_.find(owner);
  return it == members_.end() ? std::vector<Object*>() : it->second.order;
}

// Empty for an object that was never filed under a key, such as an element added by Append.
CString LandXMLModelFactory::KeyOf(const Object* item) const {
  auto it = keys_.find(item);
  return it == keys_.end() ? CString() : it->second;
}

}  // namespace tw::jobdata
