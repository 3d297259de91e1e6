/*
 * Writes grade models and grade surfaces as XML and lays a surface out along the alignment it
 * names: as a plan drawing, as a template at one station, or as a cross section. A surface holds
 * its alignment only by name and looks it up again for each drawing or section. The geometry
 * itself comes from the side objects in its zone collection, so the methods here mostly walk the
 * sides, skip null entries and combine the answers. Drawing needs a segment key first, and may
 * choose the alignment's current profile alignment on the way. The last class writes the job's
 * figures as one surface element.
 */
#include "app/jobdata/GradeModelLQ.h"

#include "app/jobdata/AlignmentLQ.h"
#include "app/jobdata/CgPointsLQ.h"
#include "app/jobdata/CrossSectsLQ.h"
#include "app/jobdata/JobData.h"
#include "app/jobdata/LXDocLQ.h"
#include "app/jobdata/ModelCollectionsLQ.h"
#include "app/jobdata/ModelSeams.h"
#include "app/jobdata/ProfileLQ.h"
#include "app/jobdata/ZonesLQ.h"
#include "tools/base/LoadStr.h"
#include "tools/model/AttrIO.h"
#include "tools/model/FStream.h"
#include "tools/model/LXFeature.h"
#include "tools/model/PntList2D.h"
#include "tools/model/PointType.h"

using tw::jobdata::GetModelSeams;
using namespace tw::model;

GradeModelLQ::GradeModelLQ(Object* parent) : GradeModel(parent), surfaces_(new GradeSurfaceCollectionLQ()) {
  setType(eGradeModel);
  surfaces_->setParent(this);
}
GradeModelLQ::~GradeModelLQ() { delete surfaces_; }

void GradeModelLQ::toXml(FStream& stream) {
  stream.write(L"<GradeModel");
  if (hasValue_Desc()) WriteAttr(stream, L"desc", getDesc());
  if (hasValue_Name()) WriteAttr(stream, L"name", getName());
  // A state of 0 or less is left out even when it counts as set.
  if (hasValue_State() && getState() > 0) WriteEnumAttr<EnumStateType>(stream, L"state", getState());
  stream.write(L">");
  surfaces_->toXml(stream);
  Feature().toXml(stream);
  stream.write(L"</GradeModel>");
}

GradeSurfaceLQ::GradeSurfaceLQ(Object* parent)
    : GradeSurface(parent), zones_(new ZonesCollectionLQ(this)), looseSections_(new CrossSectCollectionLQ()) {
  setType(eGradeSurface);
}
GradeSurfaceLQ::~GradeSurfaceLQ() {
  delete zones_;
  delete looseSections_;
}

// Writes the start point, the zones and the features in that order, after the attributes. A
// surface without an alignment name adds no element at all.
void GradeSurfaceLQ::toXml(FStream& stream) {
  // The schema requires the alignment the surface follows; without one there is no surface to
  // lay out, and it is left out (the stream notes it).
  if (!hasValue_AlignmentRef()) {
    // For a surface named Ramp the note reads: GradeSurface "Ramp" (alignmentRef).
    std::wstring what = L"GradeSurface";
    if (hasValue_Name()) what += L" \"" + getName().str() + L"\"";
    stream.NoteLeftOut(what + L" (alignmentRef)");
    return;
  }
  stream.write(L"<GradeSurface");
  WriteAttr(stream, L"alignmentRef", getAlignmentRef());
  if (hasValue_StationAlignmentRef()) WriteAttr(stream, L"stationAlignmentRef", getStationAlignmentRef());
  // The schema requires a surface type; "null" is no word of it.
  WriteEnumAttr<EnumZoneSurfaceType>(stream, L"surfaceType",
                                     hasValue_SurfaceType() && getSurfaceType() > 0 ? getSurfaceType() : 1);
  if (hasValue_SurfaceRef()) WriteAttr(stream, L"surfaceRef", getSurfaceRef());
  if (hasValue_Name()) WriteAttr(stream, L"name", getName());
  if (hasValue_Desc()) WriteAttr(stream, L"desc", getDesc());
  if (hasValue_State() && getState() > 0) WriteEnumAttr<EnumStateType>(stream, L"state", getState());
  stream.write(L">");
  if (getStart()) static_cast<PointType*>(getStart())->toXml(stream);
  zones_->toXml(stream);
  Feature().toXml(stream);
  stream.write(L"</GradeSurface>");
}

// Attributes the source has not set keep their present value here, while the start point and the
// zones are made to match the source entirely. The source must be another surface, because this
// one's zones are deleted before the copying starts.
void GradeSurfaceLQ::CopyFrom(const GradeSurfaceLQ& source) {
  setNDCkey(source.getNDCkey());
  if (source.hasValue_AlignmentRef()) setAlignmentRef(source.getAlignmentRef());
  if (source.hasValue_Desc()) setDesc(source.getDesc());
  if (source.hasValue_Name()) setName(source.getName());
  if (source.hasValue_State()) setState(source.getState());
  if (source.hasValue_StationAlignmentRef()) setStationAlignmentRef(source.getStationAlignmentRef());
  if (source.hasValue_SurfaceRef()) setSurfaceRef(source.getSurfaceRef());
  if (source.hasValue_SurfaceType()) setSurfaceType(source.getSurfaceType());
  // The cast only gives access to getStart(); the source's start point is copied by content, so
  // each surface keeps its own.
  auto& src = const_cast<GradeSurfaceLQ&>(source);
  if (src.getStart()) {
    if (!getStart()) setStart(new Start());
    static_cast<PointType*>(getStart())->Copy(static_cast<PointType*>(src.getStart()));
  } else if (getStart()) {
    delete getStart();
    setStart(nullptr);
  }
  zones_->DeleteMembers();
  zones_->CopyFrom(*source.zones_);
}

namespace {

// Null when no alignment is named, when the document finds none, or when the one found is not an
// AlignmentLQ; callers must test for it.
AlignmentLQ* AlignmentOf(GradeSurfaceLQ& surface) {
  if (!surface.hasValue_AlignmentRef()) return nullptr;
  return dynamic_cast<AlignmentLQ*>(theLXDoc().FindAlignment(surface.getAlignmentRef()));
}

}  // namespace

// Returns the sum of what the sides report, or 0 when there is no segment key or no alignment.
int GradeSurfaceLQ::Draw(int threeD, int faces) {
  if (getNDCkey() == 0) {
    // A grade surface read from a file or made by the road editors belongs to its grade
    // model, which has no segment of its own until one of its surfaces is drawn: it gets one
    // under the document's grade models.
    Object* model = getParent();
    // The model's segment has to exist before the surface's own is created below, and is made only
    // when the model's parent already has a key.
    if (model && model->getNDCkey() == 0 && model->getParent() && model->getParent()->getNDCkey() != 0)
      model->CreateNDCSegment(nullptr);
    CreateNDCSegment(nullptr);
  }
  if (getNDCkey() == 0) return 0;
  AlignmentLQ* alignment = AlignmentOf(*this);
  if (!alignment) return 0;
  // Without a current profile alignment, the first one of the first profile that has any is made
  // current. The choice stays on the alignment after drawing; one already set is left alone.
  if (!alignment->CurrentProfAlign() && !alignment->profiles().IsEmpty()) {
    for (POSITION pos = alignment->profiles().GetStartPosition(); pos;) {
      CString key;
      Profile* profile = nullptr;
      alignment->profiles().GetNextAssoc(pos, key, profile);
      if (!profile || profile->profAligns().IsEmpty()) continue;
      POSITION first = profile->profAligns().GetStartPosition();
      CString name;
      ProfAlignLQ* profAlign = nullptr;
      profile->profAligns().GetNextAssoc(first, name, profAlign);
      alignment->SetCurrentProfAlign(profAlign, name);
      break;
    }
  }
  int quads = 0;
  for (POSITION pos = zones_->GetHeadPosition(); pos;) {
    if (ZonesLQ* side = zones_->GetNext(pos)) quads += side->Draw(*alignment, threeD, faces);
  }
  return quads;
}

void GradeSurfaceLQ::ClearZones() {
  for (POSITION pos = zones_->GetHeadPosition(); pos;) {
    if (ZonesLQ* side = zones_->GetNext(pos)) side->Clear();
  }
}

// Offsets on a left side are negated, so left zones at 3.5 and 5.0 give m_left = -5.0, and a right
// zone at 4.0 gives m_right = 4.0. Heights of both sides share m_low and m_high. A bound that no
// zone reaches keeps its start value of plus or minus 99999999, so a surface with left zones only
// leaves m_right at -99999999.
void GradeSurfaceLQ::ComputeExtents(double station, int flag) {
  m_left = m_low = 99999999.0;
  m_right = m_high = -99999999.0;
  for (POSITION pos = zones_->GetHeadPosition(); pos;) {
    ZonesLQ* side = zones_->GetNext(pos);
    if (!side) continue;
    for (POSITION zp = side->zone().GetHeadPosition(); zp;) {
      Zone* z = side->zone().GetNext(zp);
      if (!z) continue;
      double offset = side->getZoneOffset(z, station, flag);
      double inner = 0.0;
      const double height = side->getZoneVertOffset(z, station, &inner, flag);
      if (height < m_low) m_low = height;
      if (height > m_high) m_high = height;
      if (side->IsLeft()) {
        offset = -offset;
        if (offset < m_left) m_left = offset;
      } else if (offset > m_right) {
        m_right = offset;
      }
    }
  }
}

// Refreshes the extents for this station, then draws each side. The result is that of the last
// side drawn, not a sum as in Draw, and 0 without sides.
int GradeSurfaceLQ::DrawTemplateAt(double station, double verticalScale, int flag) {
  ComputeExtents(station, flag);
  int result = 0;
  for (POSITION pos = zones_->GetHeadPosition(); pos;) {
    if (ZonesLQ* side = zones_->GetNext(pos)) result = side->DrawSectionAt(station, 0.0, verticalScale, flag);
  }
  return result;
}

// Each call adds a new surface to the section at the station, and the returned pointer stays in
// that section's list. Null when the alignment or its cross section group is absent.
CrossSectSurfLQ* GradeSurfaceLQ::MakeCrossSection(double station, int addToAlignment) {
  AlignmentLQ* alignment = AlignmentOf(*this);
  if (!alignment || !alignment->crossSects()) return nullptr;
  CrossSectsLQ* group = alignment->crossSects();
  // A section already found at the station is reused where it is, whatever addToAlignment says;
  // the flag only decides where a new one is kept.
  CrossSectLQ* section = group->FindAtStation(station);
  if (!section) {
    section = new CrossSectLQ(group);
    section->setSta(station);
    // A section kept outside the alignment's list stays this grade surface's own and goes
    // with it.
    if (addToAlignment) group->crossSections().AddTail(section);
    else looseSections_->AddTail(section);
  }
  auto* surface = new CrossSectSurfLQ(section);
  section->surfaces().AddTail(surface);
  // The list is attached before the sides run because they are handed only the surface, not the
  // list.
  auto* list = new PntList2D(surface);
  surface->getPntList2D().AddTail(list);
  ZonesLQ* left = nullptr;
  ZonesLQ* right = nullptr;
  for (POSITION pos = zones_->GetHeadPosition(); pos;) {
    ZonesLQ* side = zones_->GetNext(pos);
    if (!side) continue;
    // Side 2 is left and side 1 is right; when several share a side, the first in the list is
    // used.
    if (side->getSide() == 2 && !left) left = side;
    if (side->getSide() == 1 && !right) right = side;
  }
  if (left) left->MakeSectionPoints(*alignment, *surface, station);
  if (right) right->MakeSectionPoints(*alignment, *surface, station);
  // Sorting waits until both sides have added their points, so the list is ordered across the
  // whole section.
  list->Sort();
  surface->m_fromTemplate = 1;
  return surface;
}

FiguresCollectionLQ::FiguresCollectionLQ() { setType(eFigures); }
FiguresCollectionLQ::~FiguresCollectionLQ() = default;

// The surface takes the name of the job's point collection, or an empty name without one; the
// figures inside come from the peers seam.
void FiguresCollectionLQ::toXml(FStream& stream) {
  CgPointsLQ* points = tw::jobdata::theJobPoints();
  stream.write(L"<Surfaces><Surface");
  WriteAttr(stream, L"name", points ? points->getName() : CString());
  WriteAttr(stream, L"desc", CString(CLoadStr(27641)));
  stream.write(L"><SourceData>");
  GetModelSeams().peers->WriteFigures(stream);
  stream.write(L"</SourceData></Surface></Surfaces>");
}
