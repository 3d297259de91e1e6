/*
 * Supplies the LandXML reader with the program's own element classes and files them in a document.
 * Keyed elements are looked up with the Find methods and created with the Make methods, while
 * Append adds children to ordered lists; Start then hands an element its attributes, and Finish
 * completes it and draws it on the map. The document, the background mark and the re-read flag are
 * fixed at construction and steer these steps. The two functions at the end run the reader for an
 * import and for a later second read of a file.
 */
#include "app/jobdata/ProgramLandXMLFactory.h"

#include "app/jobdata/AlignmentLQ.h"
#include "app/jobdata/CgPointLQ.h"
#include "app/jobdata/CgPointsLQ.h"
#include "app/jobdata/CrossSectsLQ.h"
#include "app/jobdata/GradeModelLQ.h"
#include "app/jobdata/GeometryLQ.h"
#include "app/jobdata/LXDocLQ.h"
#include "app/jobdata/LandXML.h"
#include "app/jobdata/ModelCollectionsLQ.h"
#include "app/jobdata/ModelFactory.h"
#include "app/jobdata/ParcelsLQ.h"
#include "app/jobdata/ProfileLQ.h"
#include "app/jobdata/SurfaceLQ.h"
#include "app/jobdata/ZonesLQ.h"
#include "tools/model/Definition.h"
#include "tools/model/LXFeature.h"
#include "tools/model/Profiles.h"

namespace tw::jobdata {

namespace {

// An empty key leaves the name as the constructor set it, so an element without a name in the file
// is not marked as having an empty one.
template <class T>
T* Named(T* item, LandXMLElemType type, const CString& key) {
  item->setType(type);
  if (!key.IsEmpty()) item->setName(key);
  return item;
}

}  // namespace

// Without a document the program's global one is used. The base class and doc_ are given the same
// object, so elements made by either end up in one document.
ProgramLandXMLFactory::ProgramLandXMLFactory(LXDocLQ* document, bool rereading, bool background)
    : LandXMLModelFactory(document ? document : &theLXDoc()),
      doc_(document ? *document : theLXDoc()),
      rereading_(rereading),
      background_(background) {}

// Null means either that nothing is filed under the key or that the kind is not grouped by key.
// For the second sort each MakeGroup call creates another element.
Object* ProgramLandXMLFactory::FindGroup(LandXMLElemType type, const CString& key) {
  switch (type) {
    case eAlignments: return doc_.alignments().Find(key);
    case eSurfaces: return doc_.surfaces().Find(key);
    case eParcels: return doc_.parcels().Find(key);
    case eCgPoints: return doc_.cgPoints().Find(key);
    // This map reports success apart from the pointer, so the pointer counts just when Lookup says
    // so.
    case ePlanFeatures: {
      PlanFeaturesLQ* found = nullptr;
      return doc_.planFeatures().Lookup(key, found) ? found : nullptr;
    }
    default: return nullptr;
  }
}

// The background mark is set here in one place, so a kind added to MakeGroupOf gets it without
// further code.
Object* ProgramLandXMLFactory::MakeGroup(LandXMLElemType type, const CString& key) {
  Object* group = MakeGroupOf(type, key);
  if (group) group->setBackground(background_);
  return group;
}

// Each group is filed in the document under its key at once, which is how FindGroup can return it
// later. There is no check for an element already filed under the key, so FindGroup should be
// asked first.
Object* ProgramLandXMLFactory::MakeGroupOf(LandXMLElemType type, const CString& key) {
  switch (type) {
    case eAlignments: {
      // Alignment and point groups also take the key as their name; the other groups here get
      // their type and are known by the key in the map.
      auto* g = Named(NewAlignments(&doc_.alignments()), type, key);
      doc_.alignments().SetAt(key, g);
      return g;
    }
    case eSurfaces: {
      auto* g = NewSurfaces(&doc_.surfaces());
      g->setType(type);
      doc_.surfaces().SetAt(key, g);
      return g;
    }
    case eParcels: {
      auto* g = NewParcels(&doc_.parcels());
      g->setType(type);
      doc_.parcels().SetAt(key, g);
      return g;
    }
    case eCgPoints: {
      auto* g = Named(new CgPointsLQ(&doc_.cgPoints()), type, key);
      doc_.cgPoints().SetAt(key, g);
      return g;
    }
    case ePlanFeatures: {
      auto* g = NewPlanFeatures(nullptr);
      g->setType(type);
      doc_.planFeatures().SetAt(key, g);
      return g;
    }
    default: {
      // Kinds the builder does not group: kept by the document's geometry list so that they
      // are deleted with it.
      auto* g = NewCoordGeom(&doc_.geometry());
      g->setType(type);
      doc_.geometry().AddTail(g);
      return g;
    }
  }
}

// An owner of the wrong kind, or none, fails its cast and gives null, just like a key that is not
// found. The key has no part in the lookup of a parcel's geometry, an alignment's cross sections
// and a surface's source data, since the owner holds one of each.
Object* ProgramLandXMLFactory::FindMember(Object* owner, LandXMLElemType type, const CString& key) {
  switch (type) {
    case eAlignment:
      if (auto* g = dynamic_cast<Alignments*>(owner)) return g->alignments().Find(key);
      return nullptr;
    case eSurface:
      if (auto* g = dynamic_cast<SurfacesLQ*>(owner)) return g->surfaces().Find(key);
      return nullptr;
    case eParcel:
      if (auto* g = dynamic_cast<ParcelsLQ*>(owner)) return g->parcels().Find(key);
      return nullptr;
    case ePlanFeature:
      if (auto* g = dynamic_cast<PlanFeaturesLQ*>(owner)) {
        PlanFeatureLQ* found = nullptr;
        return g->features().Lookup(key, found) ? found : nullptr;
      }
      return nullptr;
    case eProfile:
      if (auto* a = dynamic_cast<AlignmentLQ*>(owner)) return a->profiles().Find(key);
      return nullptr;
    case eProfAlign:
      if (auto* p = dynamic_cast<Profile*>(owner)) return p->profAligns().Find(key);
      return nullptr;
    case eProfSurf:
      if (auto* p = dynamic_cast<Profile*>(owner)) {
        ProfSurf* found = nullptr;
        return p->profSurfs().Lookup(key, found) ? found : nullptr;
      }
      return nullptr;
    case eCoordGeom:
      if (auto* p = dynamic_cast<ParcelLQ*>(owner)) return p->getCoordGeom();
      return nullptr;
    case eCrossSects:
      if (auto* a = dynamic_cast<AlignmentLQ*>(owner)) return a->crossSects();
      return nullptr;
    case eGradeSurface:
      if (auto* g = dynamic_cast<GradeModelLQ*>(owner)) return g->surfaces().Find(key);
      return nullptr;
    case eSourceData:
      if (auto* s = dynamic_cast<SurfaceLQ*>(owner)) return s->getSourceData();
      return nullptr;
    case eChain:
      if (auto* d = dynamic_cast<SourceDataLQ*>(owner)) {
        ChainLQ* found = nullptr;
        return d->chains().Lookup(key, found) ? found : nullptr;
      }
      return nullptr;
    default: return nullptr;
  }
}

// The test goes by the requested kind, not by the type of the element returned. An element made
// for an unsuitable owner is therefore marked too when one of the four kinds was asked for.
Object* ProgramLandXMLFactory::MakeMember(Object* owner, LandXMLElemType type, const CString& key) {
  Object* member = MakeMemberOf(owner, type, key);
  // The members a group files under their names are the background's like the group.
  if (member && (type == eAlignment || type == eSurface || type == eParcel || type == ePlanFeature))
    member->setBackground(background_);
  return member;
}

// Never returns null: a case whose owner does not fit breaks out of the switch to the fallback at
// the end, so reading can go on below the element. As with groups, filing does not look for an
// earlier element under the key. Cross sections have no case, since FindMember hands out those of
// the alignment.
Object* ProgramLandXMLFactory::MakeMemberOf(Object* owner, LandXMLElemType type, const CString& key) {
  switch (type) {
    case eAlignment:
      if (auto* g = dynamic_cast<Alignments*>(owner)) {
        auto* a = Named(NewAlignment(owner), type, key);
        g->alignments().SetAt(key, a);
        return a;
      }
      break;
    case eSurface:
      if (auto* g = dynamic_cast<SurfacesLQ*>(owner)) {
        auto* s = Named(NewSurface(owner), type, key);
        g->surfaces().SetAt(key, s);
        return s;
      }
      break;
    case eParcel:
      if (auto* g = dynamic_cast<ParcelsLQ*>(owner)) {
        auto* p = Named(NewParcel(owner), type, key);
        g->parcels().SetAt(key, p);
        return p;
      }
      break;
    case ePlanFeature:
      if (auto* g = dynamic_cast<PlanFeaturesLQ*>(owner)) {
        auto* p = Named(NewPlanFeature(owner), type, key);
        g->features().SetAt(key, p);
        return p;
      }
      break;
    case eProfile:
      if (auto* a = dynamic_cast<AlignmentLQ*>(owner)) {
        auto* p = Named(NewProfile(owner), type, key);
        a->profiles().SetAt(key, p);
        return p;
      }
      break;
    case eProfAlign:
      if (auto* p = dynamic_cast<Profile*>(owner)) {
        auto* pa = Named(NewProfAlign(owner), type, key);
        p->profAligns().SetAt(key, pa);
        return pa;
      }
      break;
    case eProfSurf:
      if (auto* p = dynamic_cast<Profile*>(owner)) {
        auto* ps = Named(new ProfSurf(owner), type, key);
        p->profSurfs().SetAt(key, ps);
        return ps;
      }
      break;
    case eGradeSurface:
      if (auto* g = dynamic_cast<GradeModelLQ*>(owner)) {
        auto* gs = Named(NewGradeSurface(owner), type, key);
        g->surfaces().SetAt(key, gs);
        return gs;
      }
      break;
    case eCoordGeom:
      if (auto* p = dynamic_cast<ParcelLQ*>(owner)) {
        auto* g = NewCoordGeom(owner);
        g->setType(type);
        // A parcel has a single geometry, so it is set on the parcel instead of being added to a
        // list; alignments and plan features get theirs through Append.
        p->setCoordGeom(g);
        return g;
      }
      break;
    case eSourceData:
      // The surface owns its source data (and writes it back with the surface).
      if (auto* s = dynamic_cast<SurfaceLQ*>(owner)) {
        auto* d = NewSourceData(owner);
        d->setType(type);
        s->setSourceData(d);
        return d;
      }
      break;
    case eChain:
      if (auto* d = dynamic_cast<SourceDataLQ*>(owner)) {
        auto* c = Named(NewChain(owner), type, key);
        d->chains().SetAt(key, c);
        return c;
      }
      break;
    default: break;
  }
  // An owner of another kind than the builder gives: an element that reads nothing, kept by
  // the document's geometry list.
  auto* g = NewCoordGeom(&doc_.geometry());
  // The unknown type matters: Append accepts lines and curves just for owners of type eCoordGeom,
  // so children of this element are not added to it as geometry.
  g->setType(eUnknownElem);
  doc_.geometry().AddTail(g);
  return g;
}

// Adds children that are kept in the order of the file and have no key. Null means that the owner
// cannot hold this kind, or that the kind is not handled here; nothing has been created in that
// case.
Object* ProgramLandXMLFactory::Append(Object* owner, LandXMLElemType type) {
  // The class alone is not enough, because the fallback elements of MakeGroup and MakeMember are
  // geometry objects as well but carry another type.
  if (auto* geom = dynamic_cast<CoordGeomLQ*>(owner); geom && owner->getType() == eCoordGeom) {
    Object* element = nullptr;
    switch (type) {
      case eLine: element = NewLine(owner); break;
      case eCurve: element = NewCurve(owner); break;
      case eSpiral: element = NewSpiral(owner); break;
      case eChain: element = NewChain(owner); break;
      default: return nullptr;
    }
    element->setType(type);
    geom->GeomList().AddTail(element);
    return element;
  }
  if (type == eCrossSect) {
    auto* sections = dynamic_cast<CrossSectsLQ*>(owner);
    if (!sections) return nullptr;
    auto* section = NewCrossSect(owner);
    section->setType(type);
    sections->crossSections().AddTail(section);
    return section;
  }
  if (type == eCrossSectSurf) {
    auto* section = dynamic_cast<CrossSectLQ*>(owner);
    if (!section) return nullptr;
    auto* surface = NewCrossSectSurf(owner);
    surface->setType(type);
    section->surfaces().AddTail(surface);
    return surface;
  }
  if (type == eZones) {
    auto* surface = dynamic_cast<GradeSurfaceLQ*>(owner);
    if (!surface) return nullptr;
    auto* side = NewZones(owner);
    side->setType(type);
    surface->zones().AddTail(side);
    return side;
  }
  // The cast is to the base class, so vertices can be added to a vertical alignment that is not
  // the program's own class.
  if (type == ePVI) {
    // The program's own vertex class; the curves of a profile are the model's.
    auto* profile = dynamic_cast<ProfAlign*>(owner);
    if (!profile) return nullptr;
    auto* pvi = NewPVI(owner);
    pvi->setType(type);
    profile->PVIElements().AddTail(pvi);
    return pvi;
  }
  // A grade model belongs directly to the document, so a request with an owner is refused as well.
  if (type == eGradeModel) {
    // Grade models have no key to find them by: a second read of the file (a surface's
    // points) adds none.
    if (owner || rereading_) return nullptr;
    auto* model = NewGradeModel(&doc_.gradeModels());
    model->setType(type);
    model->setBackground(background_);
    doc_.gradeModels().AddTail(model);
    return model;
  }
  // What remains is geometry for an owner that keeps a list of it. The list is found before the
  // element is created, so a refusal leaves no element without an owner.
  if (type != eCoordGeom) return nullptr;
  CoordGeomCollectionLQ* list = nullptr;
  if (auto* a = dynamic_cast<AlignmentLQ*>(owner)) list = &a->coordGeoms();
  else if (auto* p = dynamic_cast<PlanFeatureLQ*>(owner)) list = &p->coordGeoms();
  if (!list) return nullptr;
  auto* geom = NewCoordGeom(owner);
  geom->setType(eCoordGeom);
  list->AddTail(geom);
  return geom;
}

Definition* ProgramLandXMLFactory::NewDefinition(Surface* surface) {
  // Points and faces wait until the surface needs them (a second load of the file).
  auto* d = new Definition(surface);
  d->setType(eDefinition);
  // Just the cache bit is cleared; the other load flags of the definition keep their values.
  d->setLoadFlag(static_cast<int>(d->loadAny() & ~Object::kLoadCache));
  return d;
}

// The point has the group as its parent but is not in the group's map yet; FilePoint puts it there
// once the name is known.
CgPoint* ProgramLandXMLFactory::NewPoint(Object* group) {
  auto* p = new CgPointLQ(group);
  p->setType(eCgPoint);
  return p;
}

// Files a point under its name, and may be called again for the same point when its name changes.
// filed_ remembers the name each point was last filed under, so the old entry can be found. A
// point filed as 7 and then as 12 leaves entry 7 and takes entry 12, replacing another point that
// held it.
void ProgramLandXMLFactory::FilePoint(Object* group, CgPoint* point, const CString& name) {
  auto* points = dynamic_cast<CgPointsLQ*>(group);
  auto* p = dynamic_cast<CgPointLQ*>(point);
  if (!points || !p) return;
  CgPointCollectionLQ& map = points->pointMap();
  auto filed = filed_.find(point);
  if (filed != filed_.end()) {
    // Filing again under the same name changes nothing, so repeated calls do no harm.
    if (filed->second == name) return;
    // Filed before under another name: it moves.
    if (map.Find(filed->second) == p) map.Remove(filed->second);
  }
  // The test against p keeps a point from being deleted in favour of itself when the map already
  // holds it under this name.
  if (CgPointLQ* earlier = map.Find(name); earlier && earlier != p) {
    // The later point replaces the earlier one, which goes with its marker.
    map.Remove(name);
    // The entry has to go before the point is deleted. Otherwise filed_ would keep the address of
    // a dead point, and a new point created at that address would seem to be filed already.
    filed_.erase(earlier);
    delete earlier;
  }
  map.Add(name, p);
  filed_[point] = name;
}

bool ProgramLandXMLFactory::KeepFeature(Object* owner, const std::wstring& xml) {
  // The program's own element classes with Features of their own; the rest are the model's.
  auto keep = [&](FeatureCollection& list) {
    // The XML is put into a feature object whose parent is the owner, and the owner's list takes
    // the pointer. For a profile this is the list that toXml writes back after its surfaces and
    // vertical alignments.
    auto* feature = new LXFeature(owner);
    feature->AppendXml(xml);
    list.AddTail(feature);
    return true;
  };
  if (auto* g = dynamic_cast<Alignments*>(owner)) return keep(g->Feature());
  if (auto* p = dynamic_cast<Profile*>(owner)) return keep(p->Feature());
  return LandXMLModelFactory::KeepFeature(owner, xml);
}

// False tells the caller that the text was not kept because the element is not the program's
// source data class.
bool ProgramLandXMLFactory::KeepSourceData(Object* sourceData, const std::wstring& xml) {
  auto* d = dynamic_cast<SourceDataLQ*>(sourceData);
  if (!d) return false;
  d->KeepXml(xml);
  return true;
}

// Passes the attributes to the class that reads them. The casts are needed because MakeMember can
// return a plain geometry element for a requested kind; such an element fails the cast and its
// attributes are dropped.
void ProgramLandXMLFactory::Start(Object* element, LandXMLElemType type, const wchar_t** attributes) {
  switch (type) {
    case eAlignments:
      if (auto* g = dynamic_cast<Alignments*>(element)) g->OnStartElement(attributes);
      break;
    case eProfile:
      if (auto* p = dynamic_cast<Profile*>(element)) p->OnStartElement(attributes);
      break;
    case eCrossSects:
      if (auto* c = dynamic_cast<CrossSects*>(element)) c->OnStartElement(attributes);
      break;
    case eCrossSect:
      if (auto* c = dynamic_cast<CrossSect*>(element)) c->OnStartElement(attributes);
      break;
    case eCrossSectSurf:
      if (auto* c = dynamic_cast<CrossSectSurfLQ*>(element)) c->OnStartElement(attributes);
      break;
    case eGradeModel:
      if (auto* g = dynamic_cast<GradeModel*>(element)) g->OnStartElement(attributes);
      break;
    case eGradeSurface:
      if (auto* g = dynamic_cast<GradeSurface*>(element)) g->OnStartElement(attributes);
      break;
    case eZones:
      if (auto* z = dynamic_cast<Zones*>(element)) z->OnStartElement(attributes);
      break;
    case eSourceData:
      if (auto* d = dynamic_cast<SourceDataLQ*>(element)) d->OnStartElement(attributes);
      break;
    case eCgPoints:
      // A point group of the file gets its own map segment, which its points' markers go into.
      if (auto* g = dynamic_cast<CgPointsLQ*>(element)) g->ReadAttributes(attributes);
      else LandXMLModelFactory::Start(element, type, attributes);
      break;
    // Unknown elements are stopped here, so the base class does not try to read their attributes.
    case eUnknownElem: break;
    default: LandXMLModelFactory::Start(element, type, attributes); break;
  }
}

// Source data and point groups finish through their own methods and return early, so neither the
// base class nor the drawing below sees them.
void ProgramLandXMLFactory::Finish(Object* element, LandXMLElemType type, const wchar_t* text) {
  if (type == eSourceData) {
    if (auto* d = dynamic_cast<SourceDataLQ*>(element)) d->OnEndElement();
    return;
  }
  if (type == eCgPoints) {
    if (auto* g = dynamic_cast<CgPointsLQ*>(element)) g->FinishLoad(text);
    return;
  }
  LandXMLModelFactory::Finish(element, type, text);
  // What the file brings is drawn on the map as it is read: an alignment as a whole when it
  // ends, the lines and arcs of parcels and plan features each in its own segment, a parcel's
  // name at its centre. A re-read (a surface's points) draws nothing again.
  if (rereading_ || !element) return;
  switch (type) {
    case eAlignment:
      if (auto* a = dynamic_cast<AlignmentLQ*>(element)) {
        // The flags are read before OnLoaded runs, so the decision to draw rests on the state the
        // alignment had before that call.
        const bool draw = a->loadNDC() && !a->isLoadedNDC();
        a->OnLoaded();
        if (draw) a->Draw();
      }
      break;
    // The parents are searched up to the top, not just one level, since the geometry list or a
    // chain may stand between the element and the alignment. Drawing here as well would put the
    // same line on the map twice.
    case eLine:
    case eCurve:
    case eSpiral:
    case eChain: {
      // Elements of an alignment are drawn with it.
      for (Object* up = element->getParent(); up; up = up->getParent())
        if (up->getType() == eAlignment) return;
      if (auto* line = dynamic_cast<LineLQ*>(element)) line->OnLoaded();
      else if (auto* curve = dynamic_cast<CurveLQ*>(element)) curve->FinishRead();
      else if (auto* spiral = dynamic_cast<SpiralLQ*>(element)) spiral->OnEndElement();
      else if (auto* chain = dynamic_cast<ChainLQ*>(element); chain && chain->loadNDC() && !chain->isLoadedNDC()) {
        // As with the vertical alignment, the chain is marked after it is drawn, and the check
        // above skips a chain that carries the mark.
        chain->Draw();
        chain->setNDC();
      }
      break;
    }
    case eParcel:
      if (auto* parcel = dynamic_cast<ParcelLQ*>(element)) parcel->DrawLabel();
      break;
    default: break;
  }
}

// Reads a file into the global document and returns the reader's result. A background file marks
// its elements as background and does not become the document's source file; neither does a file
// that failed to load. The path for the surfaces is recorded in either case.
int ImportLandXmlFile(const CString& path, bool showMessages, bool background) {
  LXDocLQ& doc = theLXDoc();
  ProgramLandXMLFactory factory(&doc, false, background);
  LandXML reader(factory);
  reader.SetShowMessages(showMessages);
  const int ok = reader.Load(path);
  // The surfaces this file brought are read again from it, whatever files come later.
  doc.SetSurfacesSource(path);
  if (ok && !background) doc.SetSourceFile(path);
  return ok;
}

// Reads a file a second time into the given document. With the re-read flag set, Append adds no
// further grade models and Finish skips the drawing, while elements filed under a key can be found
// again through the Find methods.
int LandXmlReaderSeam::Load(const CString& path, LXDocLQ& document) {
  ProgramLandXMLFactory factory(&document, true);
  LandXML reader(factory);
  // The caller says what a failed re-read means (a refused write).
  reader.SetShowMessages(false);
  return reader.Load(path);
}

}  // namespace tw::jobdata
