/*
 * Holds the program's LandXML document: builds its collections, ties them to drawing segments,
 * resolves names in it and writes it to a file. Init(0) sets up a whole document, while Reset
 * drops the content read from LandXML and calls Init(1) to attach the fresh collections again.
 * Saving runs from Save or Export, which set the include flags, through WriteFile, which checks
 * and prepares, to toXml, which writes the chosen parts. The include flags, the source file list
 * and the background marks are state on the document and its elements, so the steps depend on
 * their order.
 */
#include "app/jobdata/LXDocLQ.h"

#include "app/jobdata/JobDataSeams.h"

#include "app/jobdata/DXFLayers.h"

#include <ctime>

#include "app/jobdata/AlignmentLQ.h"
#include "app/jobdata/AutomapLQ.h"
#include "app/jobdata/CgPointLQ.h"
#include "app/jobdata/CgPointsLQ.h"
#include "app/jobdata/DXFLayers.h"
#include "app/jobdata/GeometryLQ.h"
#include "app/jobdata/GradeModelLQ.h"
#include "app/jobdata/JobData.h"
#include "app/jobdata/ModelCollectionsLQ.h"
#include "app/jobdata/ModelSeams.h"
#include "app/jobdata/ParcelsLQ.h"
#include "app/jobdata/ProfileLQ.h"
#include "app/jobdata/PromptCalls.h"
#include "app/jobdata/SurfaceLQ.h"
#include "app/jobdata/ZonesLQ.h"
#include "app/shell/JobPaths.h"
#include "platform/system/DevicePath.h"
#include "surface/api/kv.h"
#include "tools/base/LoadStr.h"
#include "tools/model/FStream.h"
#include "tools/model/Project.h"
#include "tools/model/Units.h"
#include "tools/model/ValueObject.h"

using tw::jobdata::GetModelSeams;
using tw::jobdata::GetModelSettings;

NDCViewCollection::~NDCViewCollection() = default;

namespace {

// The LandXML 1.0 namespace and schema the files declare.
constexpr const wchar_t* kNamespace = L"http://www.landxml.org/schema/LandXML-1.0";
constexpr const wchar_t* kSchemaLocation =
    L"http://www.landxml.org/schema/LandXML-1.0 http://www.landxml.org/schema/LandXML-1.0/LandXML-1.0.xsd";

// The new object is built by the caller before the old one is deleted, so both exist for a moment.
// Passing null disposes of the member and clears it.
template <class T>
void Replace(T*& member, T* fresh) {
  delete member;
  member = fresh;
}

template <class T>
T* FreshLoaded(T* collection) {
  collection->setCache();
  return collection;
}

// Compares the text without case and does not resolve the paths; an empty first path matches
// nothing, not even another empty one.
bool SamePath(const CString& a, const CString& b) { return !a.IsEmpty() && a.CompareNoCase(b) == 0; }

}  // namespace

LXDocLQ& theLXDoc() {
  // Reachable for the whole run; never destroyed, so nothing it holds outlives the libraries
  // it registers with.
  static LXDocLQ* doc = new LXDocLQ();
  return *doc;
}

LXDocLQ::LXDocLQ() {
  mapViews_ = new NDCViewCollection();
  automap_ = new AutomapCollectionLQ();
  stakingList_ = new StakingListLQ(this);
  setLoadFlag(kLoadNDC | kLoadCache);
  // Must come last: it clears the automap and the map views made above and creates the remaining
  // collections.
  lowInit();
}

LXDocLQ::~LXDocLQ() { DeleteInternals(); }

// Brings the document to an empty state with new collections. The automap and the map views are
// emptied in place and the staking list is left as it is, so pointers to those three objects stay
// valid; pointers to the other collections do not.
void LXDocLQ::lowInit() {
  LXDoc::lowInit();
  if (automap_) {
    automap_->CacheUnload();
    automap_->setCache();
  }
  if (mapViews_) {
    mapViews_->DeleteMembers();
    mapViews_->setCache();
  }
  Replace(figures_, FreshLoaded(new FiguresCollectionLQ()));
  Replace(alignments_, FreshLoaded(new AlignmentsCollectionLQ()));
  Replace(gradeModels_, FreshLoaded(new GradeModelCollectionLQ()));
  // The global point surface must be withdrawn while the pointer can still be compared, before the
  // collection that holds the surface is deleted. The two surface pointers are then only cleared,
  // because the objects are reached through surfaces_ and go with it.
  if (pointSurface_ && thePointSurface() == pointSurface_) SetThePointSurface(nullptr);
  Replace(surfaces_, FreshLoaded(new SurfacesCollectionLQ()));
  userSurfaces_ = nullptr;
  pointSurface_ = nullptr;
  Replace(dxfLayers_, FreshLoaded(new tw::jobdata::DXFCollectionLQ()));
  Replace(geometry_, FreshLoaded(new CoordGeomCollectionLQ(this)));
  Replace(planFeatures_, new PlanFeaturesCollectionLQ());
  Replace(parcels_, FreshLoaded(new ParcelsCollectionLQ()));
  Replace(cgPoints_, FreshLoaded(new CgPointsCollectionLQ()));
  // The job's collection belongs to the point access and outlives this call, so the new point
  // groups have to be told about it again.
  if (m_jobPoints) cgPoints_->SetJobPoints(m_jobPoints);
}

void LXDocLQ::DeleteInternals() {
  // The cast is needed because the template deduces its type from both arguments, and a bare
  // nullptr has no matching pointer type. Each member ends up null, so a second run finds nothing
  // to delete here.
  Replace(stakingList_, static_cast<StakingListLQ*>(nullptr));
  Replace(automap_, static_cast<AutomapCollectionLQ*>(nullptr));
  Replace(mapViews_, static_cast<NDCViewCollection*>(nullptr));
  Replace(figures_, static_cast<FiguresCollectionLQ*>(nullptr));
  Replace(alignments_, static_cast<AlignmentsCollectionLQ*>(nullptr));
  Replace(gradeModels_, static_cast<GradeModelCollectionLQ*>(nullptr));
  if (pointSurface_ && thePointSurface() == pointSurface_) SetThePointSurface(nullptr);
  Replace(surfaces_, static_cast<SurfacesCollectionLQ*>(nullptr));
  userSurfaces_ = nullptr;
  pointSurface_ = nullptr;
  Replace(dxfLayers_, static_cast<tw::jobdata::DXFCollectionLQ*>(nullptr));
  Replace(geometry_, static_cast<CoordGeomCollectionLQ*>(nullptr));
  Replace(planFeatures_, static_cast<PlanFeaturesCollectionLQ*>(nullptr));
  Replace(parcels_, static_cast<ParcelsCollectionLQ*>(nullptr));
  Replace(cgPoints_, static_cast<CgPointsCollectionLQ*>(nullptr));
  // The element sits in the application collection of the base class, so the pointer is forgotten
  // here and not deleted.
  application_ = nullptr;
  LXDoc::DeleteInternals();
}

// Removes the document's drawing, then its content. The collections' segments lie below the
// document's segment, so deleting that one key takes them along, and the collections that still
// remember those keys are replaced by lowInit right after. The cache flag is cleared at the end,
// so the next Init(0) does not unload again.
void LXDocLQ::CacheUnload() {
  if (getNDCkey() != 0) {
    auto& seam = *GetModelSeams().draw;
    seam.OpenSegmentByKey(getNDCkey());
    seam.FlushContents(getNDCkey(), "everything");
    seam.CloseSegment();
    seam.DeleteByKey(getNDCkey());
    setNDCkey(0);
    resetNDC();
  }
  application_ = nullptr;
  lowInit();
  resetCache();
}

// The old values are reset first, so that a description, address or time stamp taken over from
// elsewhere does not remain beside this program's name. Does nothing while the document has no
// element of its own.
void LXDocLQ::SetApplication() {
  if (!application_) return;
  application_->resetValue_Name();
  application_->resetValue_Version();
  application_->resetValue_Desc();
  application_->resetValue_Manufacturer();
  application_->resetValue_ManufacturerURL();
  application_->resetValue_TimeStamp();
  application_->setName(L"Varnel Layout");
  application_->setManufacturer(L"Tarnwick Software, Inc.");
  // No manufacturer address is written: the program owns none it could name here.
  application_->setVersion(L"2.1.3.4");
}

// A partial value of 0 means the full set-up: a loaded document is unloaded first, and the
// application element, surfaces and DXF layers are prepared as well. Any other value only attaches
// the remaining collections to their segments, which is what Reset needs, since it keeps the
// surfaces and layers.
void LXDocLQ::Init(int partial) {
  const bool full = partial == 0;
  auto& seam = *GetModelSeams().draw;
  const bool mono = GetModelSettings().monoDisplay;
  if (full) {
    if (isLoadedCache()) CacheUnload();
    if (application().IsEmpty()) {
      auto* app = new Application();
      application().AddTail(app);
      application_ = app;
      SetApplication();
    }
  }
  // Segments opened here nest, and each open needs its close: the model stays open around the
  // document's segment, and the collections' segments are opened inside that. The two closes at
  // the end undo these two levels.
  seam.OpenSegmentByKey(modelKey_);
  if (full) {
    seam.SetSelectability("geometry=on");
    seam.SetVisibility("on");
  }
  const long docKey = seam.OpenSubSegment("lxdoc");
  setNDCkey(docKey);
  const int fg = seam.ForegroundColour();
  if (full) seam.SetColorByIndex("text", fg);

  // Opens or creates the named segment, lets the caller set its colours while it is open, then
  // hands its key to the collection. A null collection still gets its segment, but nothing is
  // recorded. The flags are added to those already set, so passing 0, as for grade models and
  // roadways, switches nothing on or off.
  auto attach = [&](Object* collection, const char* name, std::uint32_t flags, auto&& attributes) {
    const long key = seam.OpenSubSegment(name);
    attributes();
    seam.CloseSegment();
    if (!collection) return;
    collection->setNDCkey(key);
    collection->setNDC();
    collection->setLoadFlag(static_cast<int>(collection->loadAny() | flags));
    collection->setVisible();
  };
  auto none = [] {};
  attach(cgPoints_, "CgPoints Collection",
         Object::kFacesVisible | Object::kTextVisible | Object::kLinesVisible | Object::kMarkersVisible, none);
  if (full) {
    attach(surfaces_, "Surface Collection", Object::kLinesVisible | Object::kEdgesVisible | Object::kFacesVisible, [&] {
      if (mono) {
        seam.SetColorByIndex("edges,lines,faces", fg);
      } else {
        seam.SetColorByIndex("lines", 1);
        seam.SetColorByIndex("edges", 8);
        seam.SetColorByIndex("faces", 62);
      }
    });
    // The engine's surfaces are cleared before the point surface below is set up, so clearing
    // later would hit the new one.
    kvClearManager();
    // After an unload both pointers are null and the group and surface are made new. If they still
    // exist they are reused, and the Find checks enter them in their maps only when they are
    // missing there.
    if (!userSurfaces_) {
      userSurfaces_ = new SurfacesLQ(surfaces_);
      userSurfaces_->setName(L"User Surfaces");
      userSurfaces_->setCache();
      userSurfaces_->CreateSegment(L"User Surfaces");
    }
    if (!surfaces_->Find(L"User Surfaces")) surfaces_->SetAt(L"User Surfaces", userSurfaces_);
    if (!pointSurface_) {
      pointSurface_ = new SurfaceLQ(userSurfaces_);
      pointSurface_->setName(L"Point Database");
      pointSurface_->setCache();
      pointSurface_->setNDC();
      pointSurface_->setVisible();
      // This source type keeps the surface out of everything that looks for LandXML surfaces:
      // Reset does not remove it, and the export check and the list of losses pass over it.
      pointSurface_->setSourceType(SurfaceLQ::kFromJobPoints);
      pointSurface_->AddUserSurface();
      pointSurface_->CreateNDCSegment(CString(L"Point Database"));
      pointSurface_->UpdateVisibility();
    }
    if (!userSurfaces_->surfaces().Find(L"Point Database")) {
      userSurfaces_->surfaces().SetAt(L"Point Database", pointSurface_);
    }
    // lowInit withdrew the global pointer, so it is set again once the surface is complete and
    // listed in its group.
    SetThePointSurface(pointSurface_);
    GetModelSeams().peers->InvalidateSurfaceTree();
  }
  attach(alignments_, "Alignment Collection", Object::kEdgesVisible | Object::kLinesVisible,
         [&] { seam.SetColorByIndex("edges,lines,faces,markers", fg); });
  // Parcels carry their names as labels at their centres, so the group shows text as well;
  // hiding the group (the background manager's switch) hides lines and labels together.
  attach(parcels_, "Parcel Collections",
         Object::kLinesVisible | Object::kEdgesVisible | Object::kMarkersVisible | Object::kTextVisible,
         [&] { seam.SetColorByIndex("edges,lines,faces", mono ? fg : 68); });
  auto gradeColours = [&] {
    if (mono) {
      seam.SetColorByIndex("edges,lines,faces", fg);
    } else {
      seam.SetColorByIndex("lines", 92);
      seam.SetColorByIndex("edges", 92);
      seam.SetColorByIndex("markers", 3);
    }
  };
  attach(gradeModels_, "GradeModel Collection", 0, gradeColours);
  attach(&roadways(), "Roadway Collection", 0, gradeColours);
  if (full) {
    attach(dxfLayers_, "DXF layers", Object::kLinesVisible | Object::kEdgesVisible | Object::kMarkersVisible, [&] {
      seam.SetTextAlignment("<v");
      seam.OpenSubSegment("0");
      seam.CloseSegment();
    });
  }
  // Reset replaces the figures collection, so its type is set at each Init and not just when the
  // document is first made.
  figures_->setType(eFigures);
  figures_->setCache();
  attach(figures_, "Figure Collections", Object::kLinesVisible, none);
  attach(geometry_, "FigureGeometry", Object::kLinesVisible, none);
  seam.CloseSegment();  // lxdoc
  seam.CloseSegment();  // the model
  setNDC();
  // Marks the document as loaded; a later Init(0) relies on this to unload the old content first.
  setCache();
}

// Empties the document of its LandXML content but keeps the surfaces from other sources, the DXF
// layers, the automap and the staking list. For each collection the segment goes first, because
// its key is stored in the object that is about to be deleted.
void LXDocLQ::Reset() {
  auto& seam = *GetModelSeams().draw;
  auto dropSegment = [&](Object* collection) {
    if (collection && collection->getNDCkey() != 0) seam.DeleteByKey(collection->getNDCkey());
  };
  dropSegment(&units());
  dropSegment(&project());
  dropSegment(&application());
  dropSegment(&roadways());
  // Units, project, application and roadways come new together; the document's own
  // Application element goes with its collection.
  LXDoc::lowInit();
  application_ = nullptr;
  dropSegment(alignments_);
  Replace(alignments_, FreshLoaded(new AlignmentsCollectionLQ()));
  dropSegment(cgPoints_);
  if (cgPoints_) cgPoints_->UnloadGroups();
  Replace(cgPoints_, FreshLoaded(new CgPointsCollectionLQ()));
  if (m_jobPoints) cgPoints_->SetJobPoints(m_jobPoints);
  dropSegment(gradeModels_);
  Replace(gradeModels_, FreshLoaded(new GradeModelCollectionLQ()));
  dropSegment(parcels_);
  Replace(parcels_, FreshLoaded(new ParcelsCollectionLQ()));
  dropSegment(geometry_);
  Replace(geometry_, FreshLoaded(new CoordGeomCollectionLQ(this)));
  dropSegment(figures_);
  Replace(figures_, FreshLoaded(new FiguresCollectionLQ()));
  if (surfaces_) {
    // Removed by source and not by replacing the collection, so that the user surfaces group and
    // the point-database surface survive with their pointers.
    surfaces_->RemoveSurfacesBySource(SurfaceLQ::kFromLandXml);
    GetModelSeams().peers->InvalidateSurfaceTree();
  }
  sourceFiles_.clear();
  // Point references may have resolved to points of the groups just deleted; the new count makes
  // chains resolve their walk again.
  tw::jobdata::BumpPointsGeneration();
  // The new collections have no segments yet; the partial set-up makes them and leaves the kept
  // surfaces alone.
  Init(1);
}

// Adds a units element only when the document has none, so units that were read in are kept. Group
// 1 gives metric, 2 and 4 give imperial, and they differ only in the linear unit: 4 writes
// "USSurveyFoot" and 2 writes "foot". For another group nothing is added.
void LXDocLQ::EnsureUnits() {
  if (!units().IsEmpty()) return;
  Object* system = nullptr;
  const int group = GetModelSettings().lengthUnitGroup;
  if (group == 1) {
    auto* metric = new Metric();
    metric->setAreaUnit(EnumMetArea::parseString(L"hectare"));
    metric->setLinearUnit(EnumMetLinear::parseString(L"meter"));
    metric->setVolumeUnit(EnumMetVolume::parseString(L"cubicMeter"));
    // The schema requires a temperature unit.
    metric->setTemperatureUnit(EnumMetTemperature::parseString(L"celsius"));
    metric->setPressureUnit(EnumMetPressure::parseString(L"mmHG"));
    metric->setAngularUnit(EnumAngularType::parseString(L"decimal degrees"));
    metric->setDirectionUnit(EnumAngularType::parseString(L"decimal degrees"));
    system = metric;
  } else if (group == 2 || group == 4) {
    auto* imperial = new Imperial();
    imperial->setAreaUnit(EnumImpArea::parseString(L"squareFoot"));
    imperial->setLinearUnit(EnumImpLinear::parseString(group == 4 ? L"USSurveyFoot" : L"foot"));
    imperial->setVolumeUnit(EnumImpVolume::parseString(L"cubicYard"));
    imperial->setTemperatureUnit(EnumImpTemperature::parseString(L"fahrenheit"));
    imperial->setPressureUnit(EnumImpPressure::parseString(L"inHG"));
    imperial->setAngularUnit(EnumAngularType::parseString(L"decimal degrees"));
    imperial->setDirectionUnit(EnumAngularType::parseString(L"decimal degrees"));
    system = imperial;
  }
  if (!system) return;
  auto* unitsElement = new Units();
  unitsElement->setSelectedUnits(system);
  units().AddHead(unitsElement);
}

// Searches group by group and returns the first match, so with the same name in two groups the one
// the map walk reaches first wins. A null name gives null.
Alignment* LXDocLQ::FindAlignment(const wchar_t* name) {
  if (!alignments_ || !name) return nullptr;
  for (POSITION pos = alignments_->GetStartPosition(); pos;) {
    CString key;
    Alignments* group = nullptr;
    alignments_->GetNextAssoc(pos, key, group);
    if (!group) continue;
    if (AlignmentLQ* found = group->alignments().Find(name)) return found;
  }
  return nullptr;
}

// The job's own points are asked first, so a job point hides a point of the same name in a LandXML
// group. The loop then skips the job's collection if it is also listed among the groups, as it has
// already been searched.
Object* LXDocLQ::ResolvePntRef(const wchar_t* name) {
  if (!name) return nullptr;
  const CString key(name);
  if (m_jobPoints) {
    if (CgPointLQ* point = m_jobPoints->pointMap().Find(key)) return point;
  }
  if (!cgPoints_) return nullptr;
  for (POSITION pos = cgPoints_->GetStartPosition(); pos;) {
    CString groupName;
    CgPointsLQ* group = nullptr;
    cgPoints_->GetNextAssoc(pos, groupName, group);
    if (!group || group == m_jobPoints) continue;
    if (CgPointLQ* point = group->pointMap().Find(key)) return point;
  }
  return nullptr;
}

// Makes a record if there is none, then renames the first one and stops. An existing record keeps
// its old key in the map, so after a rename the key and the name can differ.
void LXDocLQ::EnsureProject(const CString& jobName) {
  if (project().IsEmpty()) {
    auto* record = new Project();
    project().SetAt(jobName, record);
  }
  for (POSITION pos = project().GetStartPosition(); pos;) {
    CString key;
    Project* first = nullptr;
    project().GetNextAssoc(pos, key, first);
    if (first) first->setName(jobName);
    break;
  }
}

// Both texts come from a single clock reading in local time, so they cannot fall on different
// sides of midnight. tm_year counts from 1900 and tm_mon from 0: 124, 2 and 5 give "2024-03-05".
void LXDocLQ::NowDateTime(CString& date, CString& time) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#if defined(_WIN32)
  // The Windows call takes the result first and the time second, the reverse of the POSIX one.
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  date.Format(L"%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  time.Format(L"%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
}

// Writes the root element with its attributes, then the parts in a fixed order, each under its
// include flag. The date and time are set on the document first and read back from it, so the
// document keeps the moment of its last writing.
void LXDocLQ::toXml(FStream& stream) {
  CString date, time;
  NowDateTime(date, time);
  setDate(date);
  setTime(time);
  stream.write(L"<LandXML");
  WriteAttr(stream, L"xmlns", CString(kNamespace));
  WriteAttr(stream, L"xmlns:xsi", CString(L"http://www.w3.org/2001/XMLSchema-instance"));
  WriteAttr(stream, L"xsi:schemaLocation", CString(kSchemaLocation));
  WriteAttr(stream, L"date", getDate());
  WriteAttr(stream, L"time", getTime());
  if (hasValue_Version()) WriteAttr(stream, L"version", getVersion());
  if (hasValue_Language()) WriteAttr(stream, L"language", getLanguage());
  if (hasValue_ReadOnly()) {
    WriteAttrOpen(stream, L"readOnly");
    BooleanObject::streamOut(getReadOnly(), stream);
    WriteAttrClose(stream);
  }
  stream.write(L">");
  // A progress window over the main window, one step after each part, written or not.
  const CString text(CLoadStr(27917));
  tw::jobdata::prompts::BeginProgress(text, text, 10);
  int step = 0;
  // The writer runs only if its condition holds, which is why the lambdas below may use their
  // collection pointers without testing them again.
  auto part = [&](bool write, const auto& writer) {
    if (write) writer();
    tw::jobdata::prompts::StepProgress(++step);
  };
  part(getInclude(kIncUnits), [&] { units().toXml(stream); });
  part(getInclude(kIncProject), [&] { project().toXml(stream); });
  part(getInclude(kIncApplication), [&] { application().toXml(stream); });
  part(cgPoints_ && getInclude(kIncCgPoints), [&] { WriteMapElements(*cgPoints_, stream); });
  part(m_jobPoints && getInclude(kIncJobPoints), [&] { m_jobPoints->toXml(stream); });
  part(alignments_ && getInclude(kIncAlignments), [&] { alignments_->toXml(stream); });
  part(gradeModels_ && getInclude(kIncGradeModels), [&] { gradeModels_->toXml(stream); });
  part(parcels_ && getInclude(kIncParcels), [&] { parcels_->toXml(stream); });
  // Plan feature groups keep Object's writer, which writes nothing.
  part(planFeatures_ && getInclude(kIncPlanFeatures), [&] { WriteMapElements(*planFeatures_, stream); });
  part(surfaces_ && getInclude(kIncSurfaces), [&] { surfaces_->toXml(stream); });
  part(figures_ && getInclude(kIncFigures), [&] { figures_->toXml(stream); });
  tw::jobdata::prompts::EndProgress();
  stream.write(L"</LandXML>");
}

namespace {
// Calls f with each surface read from a LandXML file, in every surface group, until f answers
// false.
template <class F>
void ForEachLandXmlSurface(SurfacesCollectionLQ* groups, F&& f) {
  if (!groups) return;
  for (POSITION pos = groups->GetStartPosition(); pos;) {
    CString key;
    SurfacesLQ* group = nullptr;
    groups->GetNextAssoc(pos, key, group);
    if (!group) continue;
    for (POSITION sp = group->surfaces().GetStartPosition(); sp;) {
      CString name;
      SurfaceLQ* surface = nullptr;
      group->surfaces().GetNextAssoc(sp, name, surface);
      // A background map's surfaces are its own: the job neither writes nor loses them.
      if (surface && surface->getSourceType() == SurfaceLQ::kFromLandXml && !surface->isBackground() && !f(surface))
        return;
    }
  }
}
}  // namespace

// Keeps each path once, with the latest at the end: adding "A.xml" to "a.xml", "b.xml" leaves
// "b.xml", "A.xml". The loop must stop after the erase, because the iterator is no longer valid.
void LXDocLQ::SetSourceFile(const CString& path) {
  if (path.IsEmpty()) return;
  for (auto it = sourceFiles_.begin(); it != sourceFiles_.end(); ++it) {
    if (SamePath(*it, path)) {
      sourceFiles_.erase(it);
      break;
    }
  }
  sourceFiles_.push_back(path);
}

bool LXDocLQ::IsSourceFile(const CString& path) const {
  for (const CString& file : sourceFiles_)
    if (SamePath(file, path)) return true;
  return false;
}

// Only surfaces without a source get the path, so calling this after each import leaves the
// surfaces of earlier files with their own.
void LXDocLQ::SetSurfacesSource(const CString& path) {
  ForEachLandXmlSurface(surfaces_, [&](SurfaceLQ* surface) {
    if (surface->SourceFile().IsEmpty()) surface->SetSourceFile(path);
    return true;
  });
}

namespace {
// Clears the background mark of each group of the map that holds an element of the job's.
template <class Group, class Member, class Map, class Members>
void ClaimGroups(Map* map, Members members) {
  if (!map) return;
  for (POSITION pos = map->GetStartPosition(); pos;) {
    CString key;
    Group* group = nullptr;
    map->GetNextAssoc(pos, key, group);
    if (!group || !group->isBackground()) continue;
    // The accessor returns a reference, so the group's own map is walked and not a copy of it. One
    // job element is enough to claim the group.
    const auto& inner = members(*group);
    for (POSITION ip = inner.GetStartPosition(); ip;) {
      CString name;
      Member* member = nullptr;
      inner.GetNextAssoc(ip, name, member);
      if (member && !member->isBackground()) {
        group->setBackground(false);
        break;
      }
    }
  }
}

// Whether a map of groups holds one of the job's (not of a background map).
template <class Group, class Map>
bool HoldsJobGroup(const Map& map) {
  for (POSITION pos = map.GetStartPosition(); pos;) {
    CString key;
    Group* group = nullptr;
    map.GetNextAssoc(pos, key, group);
    if (group && !group->isBackground()) return true;
  }
  return false;
}
}  // namespace

// Needed before writing with background elements left out: a group that is itself marked as
// background would otherwise be left out along with the job elements inside it. Groups holding
// nothing of the job keep their mark.
void LXDocLQ::ClaimGroupsOfJobElements() {
  ClaimGroups<Alignments, AlignmentLQ>(
      alignments_, [](Alignments & g) -> auto& { return g.alignments(); });
  ClaimGroups<ParcelsLQ, ParcelLQ>(
      parcels_, [](ParcelsLQ & g) -> auto& { return g.parcels(); });
  ClaimGroups<SurfacesLQ, SurfaceLQ>(
      surfaces_, [](SurfacesLQ & g) -> auto& { return g.surfaces(); });
  ClaimGroups<PlanFeaturesLQ, PlanFeatureLQ>(
      planFeatures_, [](PlanFeaturesLQ & g) -> auto& { return g.features(); });
}

// Makes a background alignment part of the job by clearing the mark on it and on its parents up
// to, but not including, the document. Grade models are tied to it only by name, so each
// background model with a surface that refers to this alignment's name is claimed too; one such
// surface is enough.
void LXDocLQ::TakeIntoJob(AlignmentLQ* alignment) {
  if (!alignment) return;
  for (Object* o = alignment; o && o != this; o = o->getParent()) o->setBackground(false);
  if (!gradeModels_) return;
  for (POSITION pos = gradeModels_->GetHeadPosition(); pos;) {
    GradeModelLQ* model = gradeModels_->GetNext(pos);
    if (!model || !model->isBackground()) continue;
    for (POSITION sp = model->surfaces().GetStartPosition(); sp;) {
      CString key;
      GradeSurfaceLQ* surface = nullptr;
      model->surfaces().GetNextAssoc(sp, key, surface);
      if (surface && surface->hasValue_AlignmentRef() && surface->getAlignmentRef() == alignment->getName()) {
        model->setBackground(false);
        break;
      }
    }
  }
}

// Names, separated by commas, the kinds of content that a job save would lose; an empty text means
// nothing would be. The surface walk answers true throughout, because chains may turn up only in a
// later surface. One LandXML surface with chains gives texts 27934 and 27938.
CString LXDocLQ::LossyKinds() {
  CString kinds;
  auto add = [&kinds](int text) {
    if (!kinds.IsEmpty()) kinds += L", ";
    kinds += CLoadStr(text);
  };
  bool surfaces = false, chains = false;
  ForEachLandXmlSurface(surfaces_, [&](SurfaceLQ* surface) {
    surfaces = true;
    if (surface->getSourceData() && !surface->getSourceData()->chains().IsEmpty()) chains = true;
    return true;
  });
  if (surfaces) add(27934);
  if (HoldsJobGroup<Object>(roadways())) add(27935);
  if (planFeatures_ && HoldsJobGroup<PlanFeaturesLQ>(*planFeatures_)) add(27936);
  if (chains) add(27938);
  return kinds;
}

// Writes the parts chosen by the include flags, which the caller must have set. Both refusals come
// before the stream is created, so a refused save does not touch an existing file. The order after
// that matters as well: groups are claimed and units supplied before toXml runs.
int LXDocLQ::WriteFile(const CString& path, bool userChosen) {
  auto& files = *GetModelSeams().file;
  const CString title(CLoadStr(27927));
  CString target = path;
  if (!userChosen) {
    // A path from the job settings file: only inside the job or the data folder.
    CString confined;
    if (!job_confinePath(path, files.JobFolder(), files.DataFolder(), confined) || confined.IsEmpty()) {
      CString text;
      text.Format(CString(CLoadStr(27940)), path.GetString());
      files.ShowNotice(title, text);
      return kSaveRefused;
    }
    // From here on the checked form of the path is used and not the text that was passed in.
    target = confined;
  }
  // A LandXML surface whose points were dropped from memory is read again before anything is
  // written; a surface that cannot be is never written without its points.
  if (getInclude(kIncSurfaces)) {
    SurfaceLQ* unread = nullptr;
    // The walk stops at the first surface that cannot be read again, and that one is named in the
    // notice.
    ForEachLandXmlSurface(surfaces_, [&](SurfaceLQ* surface) {
      if (surface->EnsureDefinitionLoaded()) return true;
      unread = surface;
      return false;
    });
    if (unread) {
      CString text;
      text.Format(CString(CLoadStr(27941)), unread->getName().GetString());
      files.ShowNotice(title, text);
      return kSaveRefused;
    }
  }
  // The stream writes to the host's file system; the job's file holds the job's elements, not
  // those of its background maps.
  FStream stream(CString::FromUtf8(tw::HostPath(target.str())).GetString());
  ClaimGroupsOfJobElements();
  stream.SetLeaveOutBackground(true);
  // The units element becomes part of the document and stays there after the file is written.
  EnsureUnits();
  toXml(stream);
  // The result is known only once the stream is closed, so success is not reported before this.
  if (!stream.Close()) {
    files.ShowNotice(title, CString(CLoadStr(27939)));
    return kSaveFailed;
  }
  // Elements that lack what the schema requires of them were left out: the file is valid, and
  // the user hears which ones it does not hold.
  if (!stream.LeftOut().empty()) {
    std::wstring list;
    // The separator goes in front of each entry but the first, so two entries read "a, b". The
    // result is still kSaved, as the file itself was written.
    for (const std::wstring& what : stream.LeftOut()) list += (list.empty() ? L"" : L", ") + what;
    CString text;
    text.Format(CString(CLoadStr(27942)), list.c_str());
    files.ShowNotice(title, text);
  }
  return kSaved;
}

// Writes to a path the user chose, so it is not confined to the job or data folder. An empty path
// returns before a flag is changed. The other flags stay as set here, which is harmless to Save
// because it sets its own.
int LXDocLQ::Export(const CString& path) {
  if (path.IsEmpty()) return kNotSaved;
  setInclude(kIncRoadways, 0);
  setInclude(kIncProject, 1);
  setInclude(kIncApplication, 1);
  setInclude(kIncAlignments, 1);
  setInclude(kIncJobPoints, 1);
  setInclude(kIncFigures, 1);
  setInclude(kIncCgPoints, 1);
  setInclude(kIncGradeModels, 1);
  setInclude(kIncParcels, 1);
  setInclude(kIncSurfaces, 1);
  const int result = WriteFile(path, true);
  // The job's own saves never write surfaces (they keep their own files).
  setInclude(kIncSurfaces, 0);
  return result;
}

// Settles the target first, then the include flags, then asks about losses, and only then writes.
// An empty path means the job's XML layer. Each question the user cancels ends in kNotSaved with
// nothing written; a path that is passed in skips the questions about the layer but not the one
// about losses.
int LXDocLQ::Save(CString path, int alignments, int jobPoints, int figures, int pointGroups, int gradeModels,
                  int parcels) {
  auto& files = *GetModelSeams().file;
  const CString title(CLoadStr(27927));
  bool userChosen = false;
  // A pick replaces the path, becomes the job's XML layer and sets userChosen, which turns off
  // both the question about losses and the folder check in WriteFile. An empty pick means the user
  // cancelled, and nothing is changed.
  auto browse = [&]() -> bool {
    const CString picked = files.BrowseForFile(title, files.JobFolder());
    if (picked.IsEmpty()) return false;
    path = picked;
    userChosen = true;
    files.ReplaceXmlLayer(picked);
    return true;
  };
  if (path.IsEmpty()) {
    path = files.GetXmlLayerPath();
    if (path.IsEmpty()) {
      files.ShowNotice(title, CString(CLoadStr(27928)));
      if (!browse()) return kNotSaved;
    } else if (application_ && !application_->getName().IsEmpty() && application_->getName().Find(L"Lindquay") < 0 &&
               application_->getName().Find(L"Varnel Layout") < 0) {
      const int key =
          files.AskTwoKeys(title, CString(CLoadStr(27930)), CString(CLoadStr(27932)), CString(CLoadStr(27933)));
      if (key == 1) {
        if (!browse()) return kNotSaved;
      } else if (key == 2) {
        SetApplication();
      } else {
        return kNotSaved;
      }
    }
  }
  // The flags live on the document and keep the values of the last export or save, so they are all
  // set again here, surfaces included.
  setInclude(kIncRoadways, 0);
  setInclude(kIncProject, 1);
  setInclude(kIncApplication, 1);
  setInclude(kIncAlignments, alignments);
  setInclude(kIncJobPoints, jobPoints);
  setInclude(kIncFigures, figures);
  setInclude(kIncCgPoints, pointGroups);
  setInclude(kIncGradeModels, gradeModels);
  setInclude(kIncParcels, parcels);
  setInclude(kIncSurfaces, 0);

  // Writing over the file the document read data from that this save does not write: say
  // what would be lost and overwrite only when the user chooses to.
  if (!userChosen && (IsSourceFile(path) || SamePath(path, files.GetXmlLayerPath()))) {
    const CString kinds = LossyKinds();
    if (!kinds.IsEmpty()) {
      CString text;
      text.Format(CString(CLoadStr(27931)), kinds.GetString());
      const int key = files.AskTwoKeys(title, text, CString(CLoadStr(27932)), CString(CLoadStr(27933)));
      // Key 1 sends the save to another file, and key 2 goes on with the same path. In the second
      // case userChosen stays false, so WriteFile still checks that the path lies inside the
      // permitted folders.
      if (key == 1) {
        if (!browse()) return kNotSaved;
      } else if (key != 2) {
        return kNotSaved;
      }
    }
  }
  return WriteFile(path, userChosen);
}
